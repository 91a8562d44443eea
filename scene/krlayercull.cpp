// Culling for layers: the entries' bounds, the grid over them and the draw
// of the entries that meet the view.
#include "scene/krlayercull.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/kropengl.h"
#include "scene/krlayer.h"

static bool culling_from_environment() {
  const char* setting = getenv("KARVEL_CULL");
  return !(setting && setting[0] == '0');
}

// Per process: set from the environment (or by a benchmark), never by a game.
static struct {
  bool on = culling_from_environment();
} CULLING;

void krSetCulling(bool on) { CULLING.on = on; }
bool krCulling() { return CULLING.on; }

// Below this many entries each entry's box is tested in turn.
static const size_t kGridMinEntries = 32;
// An entry over more cells than this is tested on its own at every draw.
static const int kMaxCellsPerEntry = 64;
static const int kMaxCellsPerSide = 1024;
// Room between two entries' orders for entries inserted between them later.
static const int64_t kOrderGap = int64_t{1} << 20;
static const int kMaxBackoff = 64;

// --- contents ---

void KRLayerCull::inserted(KRLayer& layer, KRLayerNodeRefPair* entry, const KRLayerNodeRefPair* below,
                           const KRLayerNodeRefPair* above) {
  if (free_slots.empty()) {
    entry->slot = static_cast<int>(places.size());
    places.emplace_back();
  } else {
    entry->slot = free_slots.back();
    free_slots.pop_back();
    places[entry->slot] = KRLayerEntryPlace();
  }
  KRLayerEntryPlace& place = places[entry->slot];
  place.node = entry->node.get();
  const int64_t low = below ? places[below->slot].order : 0, high = above ? places[above->slot].order : 0;
  if (!below && !above) {
    place.order = 0;
  } else if (!below) {
    place.order = high - kOrderGap;
  } else if (!above) {
    place.order = low + kOrderGap;
  } else if (high - low >= 2) {
    place.order = low + (high - low) / 2;
  } else {
    renumber(layer);
  }
  note(entry->node.get(), layer.nodes.size());
}

void KRLayerCull::renumber(KRLayer& layer) {
  int64_t order = 0;
  for (const KRLayerNodeRefPair& entry : layer.nodes) {
    places[entry.slot].order = order;
    order += kOrderGap;
  }
}

void KRLayerCull::removing(const KRLayerNodeRefPair& entry) {
  unplace(entry.slot);
  places[entry.slot].node = nullptr;
  free_slots.push_back(entry.slot);
}

void KRLayerCull::cleared() {
  cells.clear();
  columns = rows = 0;
  loose.clear();
  places.clear();
  free_slots.clear();
  stale.clear();
  stale_overflow = true;
  all = KRBounds::empty();
}

void KRLayerCull::note(KRSceneNode* child, size_t entry_count) {
  if (stale_overflow) return;
  stale.push_back(child);
  if (stale.size() > entry_count / 4 + 16) {
    stale.clear();
    stale_overflow = true;
  }
}

// --- refreshing ---

bool KRLayerCull::refresh(KRLayer& layer) {
  const size_t n = layer.nodes.size();
  const bool misfit = (n >= kGridMinEntries) != (built_count >= kGridMinEntries) || n > 2 * built_count + 64 ||
                      updates > 2 * n + 64;
  if (stale_overflow || misfit) {
    // Everything changed again right after the last rebuild: the layer is
    // drawn whole for a while, longer each time it happens.
    if (stale_overflow && rebuilt_last) {
      backoff = std::min(backoff * 2, kMaxBackoff);
      wait = backoff;
      rebuilt_last = false;
    }
    if (wait > 0) {
      --wait;
      return false;
    }
    rebuild(layer);
    rebuilt_last = true;
    return true;
  }
  if (stale.empty()) return true;
  for (KRSceneNode* child : stale) {
    auto range = layer.index.equal_range(child);
    for (auto it = range.first; it != range.second; ++it) update(it->second->slot);
  }
  stale.clear();
  rebuilt_last = false;
  backoff = 1;
  return true;
}

// Nothing that can fail runs before the old places are forgotten, so a
// rebuild cut short by an error leaves a layer that rebuilds next time.
void KRLayerCull::rebuild(KRLayer& layer) {
  stale_overflow = true;
  cells.clear();
  columns = rows = 0;
  loose.clear();
  for (KRLayerEntryPlace& place : places) {
    place.cell_x2 = place.cell_x1 - 1;
    place.loose_slot = -1;
  }
  all = KRBounds::empty();
  for (const KRLayerNodeRefPair& entry : layer.nodes) {
    KRLayerEntryPlace& place = places[entry.slot];
    place.bounds = entry.node->bounds();
    all.add(place.bounds);
  }
  built_count = layer.nodes.size();
  updates = 0;
  stale.clear();
  stale_overflow = false;
  if (built_count >= kGridMinEntries) lay_grid(layer);
}

// Cells about twice the size of a typical entry, or finer when the entries
// are spread thin, so that a cell holds a few entries and an entry a few
// cells.
void KRLayerCull::lay_grid(KRLayer& layer) {
  KRBounds area = KRBounds::empty();
  double width_sum = 0, height_sum = 0;
  int boxes = 0;
  for (const KRLayerNodeRefPair& entry : layer.nodes) {
    const KRBounds& box = places[entry.slot].bounds;
    if (!box.is_rect()) continue;
    area.add(box);
    width_sum += box.x2 - box.x1;
    height_sum += box.y2 - box.y1;
    ++boxes;
  }
  if (!area.is_rect()) return;
  const double width = double(area.x2) - area.x1, height = double(area.y2) - area.y1;
  double side = std::max({2 * width_sum / boxes, 2 * height_sum / boxes, std::sqrt(width * height / boxes),
                          width / kMaxCellsPerSide, height / kMaxCellsPerSide});
  if (!(side > 0) || !std::isfinite(side)) side = 1;
  grid_x = area.x1;
  grid_y = area.y1;
  cell = static_cast<float>(side);
  columns = std::min(kMaxCellsPerSide, static_cast<int>(width / side) + 1);
  rows = std::min(kMaxCellsPerSide, static_cast<int>(height / side) + 1);
  cells.assign(static_cast<size_t>(columns) * rows, {});
  for (const KRLayerNodeRefPair& entry : layer.nodes) place(entry.slot);
}

void KRLayerCull::update(int slot) {
  const KRBounds box = places[slot].node->bounds();
  unplace(slot);
  places[slot].bounds = box;
  all.add(box);
  place(slot);
  ++updates;
}

// --- the grid ---

int KRLayerCull::cell_column(float x) const {
  const float c = (x - grid_x) / cell;
  if (!(c > 0)) return 0;
  return c >= columns - 1 ? columns - 1 : static_cast<int>(c);
}

int KRLayerCull::cell_row(float y) const {
  const float r = (y - grid_y) / cell;
  if (!(r > 0)) return 0;
  return r >= rows - 1 ? rows - 1 : static_cast<int>(r);
}

void KRLayerCull::place(int slot) {
  if (columns == 0) return;
  KRLayerEntryPlace& place = places[slot];
  const KRBounds& box = place.bounds;
  if (box.kind == KRBounds::kEmpty) return;
  if (box.is_rect()) {
    const int x1 = cell_column(box.x1), x2 = cell_column(box.x2);
    const int y1 = cell_row(box.y1), y2 = cell_row(box.y2);
    if ((x2 - x1 + 1) * (y2 - y1 + 1) <= kMaxCellsPerEntry) {
      place.cell_x1 = x1;
      place.cell_x2 = x2;
      place.cell_y1 = y1;
      place.cell_y2 = y2;
      for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) cells[static_cast<size_t>(y) * columns + x].push_back(slot);
      }
      return;
    }
  }
  place.loose_slot = static_cast<int>(loose.size());
  loose.push_back(slot);
}

void KRLayerCull::unplace(int slot) {
  KRLayerEntryPlace& place = places[slot];
  if (place.loose_slot >= 0) {
    const int last = loose.back();
    loose[place.loose_slot] = last;
    places[last].loose_slot = place.loose_slot;
    loose.pop_back();
    place.loose_slot = -1;
  }
  for (int y = place.cell_y1; y <= place.cell_y2 && place.cell_x1 <= place.cell_x2; ++y) {
    for (int x = place.cell_x1; x <= place.cell_x2; ++x) {
      std::vector<int>& held = cells[static_cast<size_t>(y) * columns + x];
      auto it = std::find(held.begin(), held.end(), slot);
      *it = held.back();
      held.pop_back();
    }
  }
  place.cell_x2 = place.cell_x1 - 1;
}

// --- drawing ---

void KRLayerCull::collect_visible(const KRBounds& view, std::vector<int>* out) {
  if (++query == 0) {
    for (KRLayerEntryPlace& place : places) place.seen = 0;
    query = 1;
  }
  const int x1 = cell_column(view.x1), x2 = cell_column(view.x2);
  const int y1 = cell_row(view.y1), y2 = cell_row(view.y2);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      for (int slot : cells[static_cast<size_t>(y) * columns + x]) {
        KRLayerEntryPlace& place = places[slot];
        if (place.seen == query) continue;
        place.seen = query;
        if (place.bounds.meets(view)) out->push_back(slot);
      }
    }
  }
  for (int slot : loose) {
    if (places[slot].bounds.meets(view)) out->push_back(slot);
  }
  std::sort(out->begin(), out->end(), [this](int a, int b) { return places[a].order < places[b].order; });
}

bool KRLayerCull::draw(KRLayer& layer, const KRBounds& view) {
  if (view.contains(all)) return false;
  const int64_t viewed_cells = int64_t{cell_column(view.x2) - cell_column(view.x1) + 1} *
                               (cell_row(view.y2) - cell_row(view.y1) + 1);
  const int64_t grid_cells = int64_t{columns} * rows;
  // Nearly all of the grid in view: the few entries outside cost less to
  // draw (the batch drops them) than testing every entry would.
  if (columns > 0 && viewed_cells * 4 >= grid_cells * 3) return false;
  // Over a quarter of it: going down the list, testing each entry, costs
  // less than gathering and sorting the many that show.
  if (columns == 0 || viewed_cells * 4 >= grid_cells) {
    for (const KRLayerNodeRefPair& entry : layer.nodes) {
      if (places[entry.slot].bounds.meets(view)) KRLayer::draw_entry(entry.node.get());
    }
    return true;
  }
  // A draw below may draw this layer again (a render target showing it).
  std::vector<int> shown;
  shown.swap(visible);
  shown.clear();
  collect_visible(view, &shown);
  for (int slot : shown) KRLayer::draw_entry(places[slot].node);
  shown.swap(visible);
  return true;
}
