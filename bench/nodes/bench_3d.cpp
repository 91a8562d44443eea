// The cost of the depth, fog, perspective and lighting wrappers on the
// frame path: 2,000 small squares drawn plain, inside all nine wrappers at
// once, and each under its own nine; and the plain squares again after one
// frame inside the nine, which a 2D frame after a 3D one should cost no more
// than before any. Each reports the OpenGL calls the device layer issued
// per frame (gl_calls); one frame drawn, swapped and finished per iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "base/krutil.h"
#include "gfx/kropengl.h"
#include "scene/krscene.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// The nine around a node; the library's node methods are not loaded here.
const char* const kAllNine =
    "function all_nine(node)\n"
    "  return kr.Perspective(kr.CullFace(kr.DepthTest(kr.DepthMask(kr.Fog(kr.Lighting(kr.Light(\n"
    "    kr.Material(kr.Pitch(node, 20), {diffuse_red = 1}), {fixed = true})), 1, 5)))))\n"
    "end\n"
    "function plain(node) return node end\n";

// wrap_each goes around every square, wrap_all around the layer; with
// first_in_3d one frame inside the nine comes before the measured ones.
void draw_frames(benchmark::State& state, const std::string& wrap_each, const std::string& wrap_all,
                 bool first_in_3d = false) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  std::string chunk = std::string(kAllNine) +
                      "layer = kr.Layer()\n"
                      "for i = 0, 1999 do\n"
                      "  local x, y = (i % 50) * 0.06 - 1.5, math.floor(i / 50) * 0.05 - 1\n"
                      "  kr.InsertLayerFront(layer, " + wrap_each + "(kr.Translate(kr.Rect(0, 0, 0.04, 0.03), x, y)))\n"
                      "end\n"
                      "scene = " + wrap_all + "(layer)\n"
                      "deep = all_nine(kr.Rect(0, 0, 0.5, 0.5))\n";
  lua.run(chunk);
  auto node = [&](const char* name) {
    lua_getglobal(lua.L, name);
    auto* found = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
    lua_pop(lua.L, 1);
    return found;
  };
  KRSceneNode* scene = node("scene");
  if (first_in_3d) {
    krInitGraphics();
    node("deep")->draw();
    window.swap();
  }
  unsigned long calls = 0;
  for (auto _ : state) {
    krInitGraphics();
    unsigned long before = krGLCallCount();
    scene->draw();
    calls += krGLCallCount() - before;
    window.swap();
  }
  state.counters["gl_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

void BM_DrawPlainSquares(benchmark::State& state) { draw_frames(state, "plain", "plain"); }
BENCHMARK(BM_DrawPlainSquares)->Unit(benchmark::kMillisecond);

void BM_DrawPlainSquaresAfterA3DFrame(benchmark::State& state) { draw_frames(state, "plain", "plain", true); }
BENCHMARK(BM_DrawPlainSquaresAfterA3DFrame)->Unit(benchmark::kMillisecond);

void BM_DrawSquaresInsideAllNineWrappers(benchmark::State& state) { draw_frames(state, "plain", "all_nine"); }
BENCHMARK(BM_DrawSquaresInsideAllNineWrappers)->Unit(benchmark::kMillisecond);

void BM_DrawSquaresEachUnderAllNineWrappers(benchmark::State& state) { draw_frames(state, "all_nine", "plain"); }
BENCHMARK(BM_DrawSquaresEachUnderAllNineWrappers)->Unit(benchmark::kMillisecond);

}  // namespace
