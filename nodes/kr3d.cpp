// Perspective, pitch, culling, depth and fog wrappers. The cull mode and
// the two depth switches are recorded here, shared by every node of a kind,
// so that a node can put back exactly what it found.
#include "nodes/kr3d.h"

#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"

// Matches the device state each frame starts with.
static struct {
  KRCullMode cull_mode = KR_CULL_OFF;
  KRRecordedSwitch depth_test = {false, krEnableDepthTest, krDisableDepthTest};
  KRRecordedSwitch depth_mask = {true, krEnableDepthMask, krDisableDepthMask};
} STATE3D;

static void set_switch(KRRecordedSwitch* state, bool on) {
  state->on = on;
  (on ? state->enable : state->disable)();
}

void krDrawSwitched(KRWrapNode* node, KRRecordedSwitch* state, bool on) {
  bool outer = state->on;
  set_switch(state, on);
  KRUndoAfterDraw restore([state, outer] {
    if (state->on != outer) set_switch(state, outer);
  });
  node->KRWrapNode::draw();
}

// --- perspective and pitch ---

void KRPerspective::draw() {
  if (!child) return;
  krPushPerspective(near, origin, far, vanish_x, vanish_y);
  KRUndoAfterDraw pop(krPopPerspective);
  KRWrapNode::draw();
}

bool KRPerspective::inverse_transform(float*, float*) { return false; }

KR_CLASS(KRPerspective, "kr.Perspective", "kr.Wrap",
         KR_FIELD(near),
         KR_FIELD(origin),
         KR_FIELD(far),
         KR_FIELD(vanish_x),
         KR_FIELD(vanish_y));

void KRPitch::draw() {
  if (!child) return;
  krRotate(pitch, 1, 0, 0);
  KRWrapNode::draw();
}

bool KRPitch::inverse_transform(float*, float*) { return false; }

KR_CLASS(KRPitch, "kr.Pitch", "kr.Wrap",
         KR_FIELD(pitch));

// --- culling and depth ---

static void set_cull_mode(KRCullMode mode) {
  STATE3D.cull_mode = mode;
  krCullFace(mode);
}

void KRCullFace::draw() {
  if (!child) return;
  KRCullMode outer = STATE3D.cull_mode;
  set_cull_mode(mode);
  KRUndoAfterDraw restore([outer] { set_cull_mode(outer); });
  KRWrapNode::draw();
}

KR_CLASS(KRCullFace, "kr.CullFace", "kr.Wrap",
         KR_ENUM(mode, kr_cull_mode_names));

void KRDepthTest::draw() {
  if (child) krDrawSwitched(this, &STATE3D.depth_test, on);
}

KR_CLASS(KRDepthTest, "kr.DepthTest", "kr.Wrap",
         KR_FIELD(on));

void KRDepthMask::draw() {
  if (child) krDrawSwitched(this, &STATE3D.depth_mask, on);
}

KR_CLASS(KRDepthMask, "kr.DepthMask", "kr.Wrap",
         KR_FIELD(on));

// --- fog ---

void KRFog::draw() {
  if (!child) return;
  krEnableFog();
  krFogColor(red, green, blue);
  krFogStart(fstart);
  krFogEnd(fend);
  KRUndoAfterDraw off(krDisableFog);
  KRWrapNode::draw();
}

KR_CLASS(KRFog, "kr.Fog", "kr.Wrap",
         KR_FIELD(fstart),
         KR_FIELD(fend),
         KR_FIELD(red),
         KR_FIELD(green),
         KR_FIELD(blue));

// The draws put the switches back as they unwind; the next run starts from
// the defaults whatever the last one left.
void krReset3DRunState() { STATE3D = decltype(STATE3D){}; }
