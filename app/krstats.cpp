/*
 * Turns the renderer's running draw counters into per-frame figures, keeps a bounded history of
 * them and hands both to Lua as a table. The counts go from the snapshot taken before the game
 * draws, through drawing_ends, into the record that frame_ends completes with the timings.
 * krStatsAfterRender closes the game's counts before it draws the overlay, and the overlay reads
 * the figures frame_ends stored last, not those of the picture beneath it.
 */
#include "app/krstats.h"

#include <cstring>
#include <map>
#include <string>

#include "app/krframeloop.h"
#include "app/krstatsoverlay.h"
#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "binding/krluacall.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "runtime/krlua.h"
#include "scene/krscene.h"

// Per process: the overlay is the player's (F3, --stats), the figures the frame loop's.
KRProfiler kr_profiler;

// Needs the snapshot from drawing_begins, since the counters run on from frame to frame: with 1200
// quads then and 1350 now, the frame drew 150.
void KRProfiler::drawing_ends() {
  const KRDrawCounts& now = krDrawCounts();
  drawing_.draw_calls = now.draw_calls - before_.draw_calls;
  drawing_.quads = now.quads - before_.quads;
  drawing_.texture_switches = now.texture_switches - before_.texture_switches;
}

void KRProfiler::frame_ends(double frame_seconds, double step_seconds, int steps) {
  last_ = drawing_;
  last_.frame_ms = frame_seconds * 1000;
  last_.step_ms = step_seconds * 1000;
  last_.steps = steps;
  history_.push_back(last_);
  // At 181 entries the oldest goes, so at most 180 remain.
  if (history_.size() > kHistory) history_.pop_front();
}

// --- the figures as a table ---

namespace {
// Counts the active nodes below a node, the node included.
class ActiveCount : public KRSceneNodeVisitor {
 public:
  void visit(KRSceneNode* node) override {
    // Returning here leaves out the whole subtree: active children of an inactive node are not
    // counted.
    if (node->active <= 0) return;
    ++count;
    node->visit_children(this, false);
  }
  int count = 0;
};
}  // namespace

static void set_number(lua_State* L, const char* name, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, name);
}

// The member pointer picks the figure, so one loop serves both histories. Lua arrays start at 1:
// history[0], the oldest, lands at index 1.
static void set_history(lua_State* L, const char* name, double KRFrameFigures::*figure) {
  const std::deque<KRFrameFigures>& history = kr_profiler.history();
  lua_createtable(L, static_cast<int>(history.size()), 0);
  for (size_t i = 0; i < history.size(); ++i) {
    lua_pushnumber(L, history[i].*figure);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setfield(L, -2, name);
}

void krPushStats(lua_State* L) {
  const KRFrameFigures& last = kr_profiler.last();
  lua_createtable(L, 0, 17);
  set_number(L, "fps", kr_frame_rate.per_second());
  set_number(L, "frame_ms", last.frame_ms);
  set_number(L, "step_ms", last.step_ms);
  set_number(L, "steps", last.steps);
  set_number(L, "draw_calls", static_cast<double>(last.draw_calls));
  set_number(L, "quads", static_cast<double>(last.quads));
  set_number(L, "texture_switches", static_cast<double>(last.texture_switches));
  // Lua reports whole KiB and the remaining bytes separately: 300 and 512 give 300.5.
  set_number(L, "lua_kib", lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
  ActiveCount active;
  lua_getglobal(L, "kr");
  // A script can replace the global kr or its root; the count then stays 0. The pops bring the
  // stats table back to the top, where set_number expects it.
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "root");
    if (kr_is_KRSceneNode(L, -1)) active.visit(kr_expect_KRSceneNode(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  set_number(L, "nodes", active.count);
  lua_createtable(L, 0, 8);
  for (const auto& [name, count] : krLuaLiveObjectsByClass(L)) set_number(L, name.c_str(), count);
  lua_setfield(L, -2, "objects");
  const KRGLObjectCounts& gl = krGLObjectCounts();
  lua_createtable(L, 0, 5);
  set_number(L, "textures", gl.textures);
  set_number(L, "buffers", gl.buffers);
  set_number(L, "framebuffers", gl.framebuffers);
  set_number(L, "renderbuffers", gl.renderbuffers);
  set_number(L, "programs", gl.programs);
  lua_setfield(L, -2, "gl_objects");
  set_history(L, "frame_times", &KRFrameFigures::frame_ms);
  set_history(L, "step_times", &KRFrameFigures::step_ms);
}

KR_FUNCTION(GetStats) {
  krPushStats(L);
  return 1;
}

// --- the overlay ---

// The overlay's drawing function, made once per script state and kept in
// its registry.
static const char kOverlayKey[] = "karvel.stats_overlay";

void krStatsAfterRender() {
  // Must come before the count, so that what the game has batched is not left to be drawn with the
  // overlay.
  krFlushBatch();
  kr_profiler.drawing_ends();
  lua_State* L = krLuaState();
  if (!kr_profiler.overlay || !L) return;
  lua_getfield(L, LUA_REGISTRYINDEX, kOverlayKey);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    // The chunk runs once and its single result is the drawing function. The copy goes to the
    // registry, because lua_setfield pops what it stores, and the original stays for the call
    // below.
    if (luaL_loadbuffer(L, kr_stats_overlay_text, strlen(kr_stats_overlay_text), "=karvel stats overlay") != 0) {
      krLog("%s", lua_tostring(L, -1));
      krAbort();
    }
    krLuaCallProtected(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kOverlayKey);
  }
  // The window's top-left corner and the size of one window pixel, in
  // world units.
  float left = krGetViewPortX(0), top = krGetViewPortY(0);
  krPushStats(L);
  lua_pushnumber(L, left);
  lua_pushnumber(L, top);
  lua_pushnumber(L, krGetViewPortX(1) - left);
  krLuaCallProtected(L, 4, 0);
}
