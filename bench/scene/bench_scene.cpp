// Scene graph costs: drawing a large layer, activating a large tree and
// propagating one mouse move through it. Each case also reports the C++
// heap allocations made per iteration (cpp_allocs): the scene makes none on
// these paths, and script handlers allocate only their Lua event object.
// Drawing counts those of the software OpenGL driver, which allocates inside
// glDrawArrays.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "scene/krevent.h"
#include "scene/krlayercull.h"
#include "scene/krscene.h"
#include "scene/krtransform.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions. GCC cannot see
// that new and delete here pair malloc with free, and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

KRSceneNode* global_node(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  auto* node = static_cast<KRSceneNode*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return node;
}

void report_allocations(benchmark::State& state, long before) {
  state.counters["cpp_allocs"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// A layer of 10,000 small squares in a 100 x 100 grid, each under its own
// translate node.
const char kTranslatedRects[] =
    "layer = kr.Layer()\n"
    "for i = 0, 9999 do\n"
    "  local x, y = (i % 100) * 0.03 - 1.5, math.floor(i / 100) * 0.02 - 1\n"
    "  kr.InsertLayerFront(layer, kr.Translate(kr.Rect(0, 0, 0.02, 0.015), x, y))\n"
    "end\n";

// The squares; one frame drawn, swapped and finished per iteration.
void BM_DrawLayerOfTranslatedRects(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  lua.run(kTranslatedRects);
  KRSceneNode* layer = global_node(lua.L, "layer");
  long engine_allocations = 0;
  for (auto _ : state) {
    krInitGraphics();
    krClear(true, false);
    long before = g_allocations.load();
    layer->draw();
    engine_allocations += g_allocations.load() - before;
    window.swap();
  }
  // The swap is left out: the driver allocates there too.
  state.counters["cpp_allocs"] =
      benchmark::Counter(static_cast<double>(engine_allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawLayerOfTranslatedRects)->Unit(benchmark::kMillisecond);

// A 200 x 200 map of tiles (the Lua expression tile makes each), each under
// its own translate in one layer, under a camera translate that scrolls it
// every iteration, as a script's field write does: a few hundred tiles are
// in the view. With culling off (argument 0) every tile is visited.
void draw_scrolled_map(benchmark::State& state, const std::string& tile) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  lua.run(
      "function tile() return " + tile + " end\n"
      "map = kr.Layer()\n"
      "for j = 0, 199 do\n"
      "  for i = 0, 199 do\n"
      "    kr.InsertLayerFront(map, kr.Translate(tile(), i * 0.1, j * 0.1))\n"
      "  end\n"
      "end\n"
      "camera = kr.Translate(map, 0, 0)");
  auto* camera = static_cast<KRTranslateNode*>(global_node(lua.L, "camera"));
  krSetCulling(state.range(0) != 0);
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    camera->x = -static_cast<float>(frame % 170) * 0.1f;
    camera->y = -static_cast<float>(frame % 180) * 0.1f;
    camera->field_written();
    krInitGraphics();
    krClear(true, false);
    camera->draw();
    window.swap();
  }
  krSetCulling(true);
}

void BM_DrawScrolledTileMap(benchmark::State& state) { draw_scrolled_map(state, "kr.Rect(0, 0, 0.09, 0.09)"); }
BENCHMARK(BM_DrawScrolledTileMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same map of shape outlines and of flat meshes.
void BM_DrawScrolledShapeMap(benchmark::State& state) {
  draw_scrolled_map(state, "kr.Shape('rect_outline', 0, 0, 0.09, 0.09, 0.01)");
}
BENCHMARK(BM_DrawScrolledShapeMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawScrolledMeshMap(benchmark::State& state) {
  draw_scrolled_map(state, "(function() local m = kr.Mesh(); m:SetXYs({0, 0, 0.09, 0, 0.09, 0.09}); return m end)()");
}
BENCHMARK(BM_DrawScrolledMeshMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 translated squares, every one moved by a field write each
// iteration and then drawn: what culling costs a layer that changes
// wholly every frame (argument 1) against none (0).
void BM_MoveEveryEntryAndDraw(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  lua.run(std::string(kTranslatedRects) + "moved = kr.LayerNodes(layer)");
  std::vector<KRTranslateNode*> nodes;
  lua_getglobal(lua.L, "moved");
  for (int i = 1; i <= 10000; ++i) {
    lua_rawgeti(lua.L, -1, i);
    nodes.push_back(static_cast<KRTranslateNode*>(lua_touserdata(lua.L, -1)));
    lua_pop(lua.L, 1);
  }
  lua_pop(lua.L, 1);
  KRSceneNode* layer = global_node(lua.L, "layer");
  krSetCulling(state.range(0) != 0);
  float dx = 0.001f;
  for (auto _ : state) {
    dx = -dx;
    for (KRTranslateNode* node : nodes) {
      node->x += dx;
      node->field_written();
    }
    krInitGraphics();
    krClear(true, false);
    layer->draw();
    window.swap();
  }
  krSetCulling(true);
}
BENCHMARK(BM_MoveEveryEntryAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 sprites in an active layer, each a wrapper showing one of 8 frames
// that all the sprites share, each stepped to its next frame every
// iteration: a child link broken and another made per sprite, the shared
// frames with 1,250 parents each.
void BM_StepSpritesOverSharedFrames(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(
      "frames = {}\n"
      "for f = 1, 8 do frames[f] = kr.Rect(0, 0, 0.01 * f, 0.01) end\n"
      "layer = kr.Layer()\n"
      "sprites = {}\n"
      "for i = 1, 10000 do\n"
      "  sprites[i] = kr.Wrap(frames[i % 8 + 1])\n"
      "  kr.InsertLayerFront(layer, kr.Translate(sprites[i], (i % 100) * 0.03 - 1.5, math.floor(i / 100) * 0.02 - 1))\n"
      "end\n"
      "layer:Activate()\n"
      "shown = 0\n"
      "function step()\n"
      "  shown = shown + 1\n"
      "  for i = 1, 10000 do sprites[i].child = frames[(i + shown) % 8 + 1] end\n"
      "end");
  for (auto _ : state) lua.call("step");
}
BENCHMARK(BM_StepSpritesOverSharedFrames)->Unit(benchmark::kMillisecond);

// 10,000 nodes: a layer of 4,999 translate nodes, each wrapping a square;
// one handler with its square's box on each of 1,000 squares.
const char* const kTree =
    "root = kr.Layer()\n"
    "calls = 0\n"
    "local function handler(e, node) calls = calls + 1; return pass_on end\n"
    "for i = 1, 4999 do\n"
    "  local x, y = (i % 100) * 0.03 - 1.5, math.floor(i / 100) * 0.04 - 1\n"
    "  local square = kr.Rect(0, 0, 0.02, 0.02)\n"
    "  kr.InsertLayerFront(root, kr.Translate(square, x, y))\n"
    "  if i % 5 == 1 then kr.AddMouseMoveHandler(square, handler, lo, lo, hi, hi) end\n"
    "end\n";

void BM_ActivateTree(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(std::string("lo, hi = 0, 0.02\n") + kTree);
  KRSceneNode* root = global_node(lua.L, "root");
  long before = g_allocations.load();
  for (auto _ : state) {
    root->enter(nullptr);
    state.PauseTiming();
    root->exit(nullptr);
    state.ResumeTiming();
  }
  report_allocations(state, before);
  state.counters["nodes"] = 10000;
}
BENCHMARK(BM_ActivateTree)->Unit(benchmark::kMicrosecond);

// One mouse move through the active tree. With range 0 the point is inside
// one handler's box; with range 1 every box covers the whole world and every
// handler passes the event on, so all 1,000 are called.
void BM_MouseMovePropagation(benchmark::State& state) {
  bool all = state.range(0) == 1;
  BenchLuaState lua;
  lua.run(std::string(all ? "lo, hi = -1e6, 1e6; pass_on = false\n" : "lo, hi = 0, 0.02\n") + kTree);
  KRSceneNode* root = global_node(lua.L, "root");
  root->enter(nullptr);
  KREvent event;
  event.code = KR_EVENT_MOUSE_MOVE;
  // Inside the square of i = 506: x = 6 * 0.03 - 1.5, y = 5 * 0.04 - 1.
  event.x = event.orig_x = event.prev_x = -1.32f + 0.01f;
  event.y = event.orig_y = event.prev_y = -0.8f + 0.01f;
  long before = g_allocations.load();
  for (auto _ : state) krPropagateEvent(lua.L, root, &event);
  report_allocations(state, before);
  lua_getglobal(lua.L, "calls");
  state.counters["handler_calls"] =
      benchmark::Counter(lua_tonumber(lua.L, -1), benchmark::Counter::kAvgIterations);
  lua_pop(lua.L, 1);
  root->exit(nullptr);
}
BENCHMARK(BM_MouseMovePropagation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
