// Wrappers that turn the 2D scene graph into a simple 3D one: a perspective
// projection fitted to the viewport, a tilt about the x axis, face culling,
// the depth buffer's test and writes, and linear fog. Each switches its
// piece of fixed-function state for its child and puts it back afterwards
// (fog ends switched off; the tilt, like every transform node, is undone by
// the parent). Everything reaches OpenGL through the device layer.
#pragma once

#include "gfx/krtypes.h"
#include "scene/krscene.h"

// The plane z = 0 keeps its 2D size, seen from distance origin; near and
// far clip. No point maps back through it.
class KRPerspective : public KRWrapNode {
 public:
  void draw() override;
  bool inverse_transform(float* x, float* y) override;
  float near = 1, origin = 2, far = 10;
  float vanish_x = 0, vanish_y = 0;
};
KR_DECLARE_CLASS(KRPerspective);

// Rotates by pitch degrees about the x axis; no point maps back through it.
class KRPitch : public KRWrapNode {
 public:
  void draw() override;
  bool inverse_transform(float* x, float* y) override;
  float pitch = 0;
};
KR_DECLARE_CLASS(KRPitch);

class KRCullFace : public KRWrapNode {
 public:
  void draw() override;
  KRCullMode mode = KR_CULL_BACK;
};
KR_DECLARE_CLASS(KRCullFace);

class KRDepthTest : public KRWrapNode {
 public:
  void draw() override;
  bool on = true;
};
KR_DECLARE_CLASS(KRDepthTest);

class KRDepthMask : public KRWrapNode {
 public:
  void draw() override;
  bool on = true;
};
KR_DECLARE_CLASS(KRDepthMask);

// Linear fog from fstart to fend in eye distance, towards the colour.
// An inner fog node switches fog off for the rest of an outer one's child.
class KRFog : public KRWrapNode {
 public:
  void draw() override;
  float fstart = 0, fend = 0;
  float red = 0, green = 0, blue = 0;
};
KR_DECLARE_CLASS(KRFog);

// Undoes what a node set for its child's draw when it goes, also when the
// draw throws (a scene nested too deep, caught by a script's pcall), so
// nothing a node switched on outlives its draw.
template <typename Undo>
class KRUndoAfterDraw {
 public:
  explicit KRUndoAfterDraw(Undo undo) : undo_(undo) {}
  ~KRUndoAfterDraw() { undo_(); }
  KRUndoAfterDraw(const KRUndoAfterDraw&) = delete;
  KRUndoAfterDraw& operator=(const KRUndoAfterDraw&) = delete;

 private:
  Undo undo_;
};

// A piece of on/off device state with the value the nodes last asked for.
struct KRRecordedSwitch {
  bool on;
  void (*enable)();
  void (*disable)();
};

// Draws the node's child with the switch set to on, then sets it back to
// what it was.
void krDrawSwitched(KRWrapNode* node, KRRecordedSwitch* state, bool on);
