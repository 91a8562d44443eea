// Culling for layers: every entry's drawn bounds kept in the layer's space,
// and over a big layer's entries a uniform grid, so that a draw finds the
// entries that meet the view without visiting the others. A change to an
// entry costs the work for that entry; a layer whose entries change by the
// thousand every frame is drawn whole and tries again later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/krbounds.h"

class KRLayer;
class KRSceneNode;
struct KRLayerNodeRefPair;

// Where one entry stands for culling. Kept beside the list, not in it, so
// that the walks down the list (activation, events) touch only what they
// need.
struct KRLayerEntryPlace {
  KRSceneNode* node = nullptr;
  int64_t order = 0;  // grows from the bottom entry to the top one
  KRBounds bounds;    // of the entry's node when it was last placed
  // The grid cells that hold the entry, none when cell_x2 < cell_x1.
  int cell_x1 = 0, cell_y1 = 0, cell_x2 = -1, cell_y2 = -1;
  int loose_slot = -1;  // in the entries tested one by one, or -1
  unsigned seen = 0;    // the last query that met it
};

class KRLayerCull {
 public:
  // The entry was just put into the layer's list between below and above
  // (null at either end); gives it its slot.
  void inserted(KRLayer& layer, KRLayerNodeRefPair* entry, const KRLayerNodeRefPair* below,
                const KRLayerNodeRefPair* above);
  // The entry is about to leave the list.
  void removing(const KRLayerNodeRefPair& entry);
  // Every entry has left.
  void cleared();
  // The child's bounds went stale; it has entries among entry_count.
  void note(KRSceneNode* child, size_t entry_count);

  // Brings the entries' bounds up to date; false when the layer changes too
  // much to be worth culling for now.
  bool refresh(KRLayer& layer);
  // What every entry draws, after a refresh that succeeded; it may be more.
  const KRBounds& all_bounds() const { return all; }
  // After a refresh that succeeded: draws the entries that meet view, in
  // their order, each between a matrix push and pop; false, drawing
  // nothing, when every entry may meet it.
  bool draw(KRLayer& layer, const KRBounds& view);

 private:
  void renumber(KRLayer& layer);
  void rebuild(KRLayer& layer);
  void lay_grid(KRLayer& layer);
  void place(int slot);
  void unplace(int slot);
  void update(int slot);
  void collect_visible(const KRBounds& view, std::vector<int>* out);
  int cell_column(float x) const;
  int cell_row(float y) const;

  std::vector<KRSceneNode*> stale;  // children whose entries need new bounds
  bool stale_overflow = true;       // too many to list: every entry needs them
  bool rebuilt_last = false;        // the last successful refresh rebuilt everything
  int wait = 0, backoff = 1;        // draws to skip culling in, and the next such wait
  size_t built_count = 0;           // entries at the last rebuild
  size_t updates = 0;               // entries updated since then
  KRBounds all = KRBounds::empty();
  // The grid: cells of side cell from (grid_x, grid_y); entries outside it
  // sit in its border cells. No grid in a small layer.
  float grid_x = 0, grid_y = 0, cell = 1;
  int columns = 0, rows = 0;
  std::vector<std::vector<int>> cells;  // of slots
  std::vector<int> loose;               // unbounded, or too big for the cells
  std::vector<KRLayerEntryPlace> places;  // by slot
  std::vector<int> free_slots;
  unsigned query = 0;
  std::vector<int> visible;  // reused between draws
};

// Off when the environment sets KARVEL_CULL=0, for comparing; tests switch
// it with krSetCulling.
void krSetCulling(bool on);
bool krCulling();
