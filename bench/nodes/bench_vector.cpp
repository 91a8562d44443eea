// Many sprites, two ways, in one run: a layer of image nodes, each under its
// own translate node (as the sprite benchmark of the real binary draws them),
// against one draw-vector node whose vector holds the same image quads at
// the same places. One frame per iteration: set-up, draw, swap and wait for
// OpenGL. The counter is the device layer's GL calls per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../tests/unit/support/png_fixture.h"
#include "../../tests/unit/support/temp_dir.h"
#include "base/krresource.h"
#include "gfx/kropengl.h"
#include "scene/krscene.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// The sprite benchmark's 32 x 32 picture, opaque inside a 2-pixel margin,
// and its crowd: n places spread over the world with math.randomseed(7).
const char* const kPlaces =
    "sprite = kr.LoadImages({'sprite'}).sprite\n"
    "math.randomseed(7)\n"
    "places = {}\n"
    "for i = 1, n do\n"
    "  places[i] = {-1.5 + math.random() * 3, -1 + math.random() * 2}\n"
    "end\n";

const char* const kNodes =
    "scene = kr.Layer()\n"
    "for _, p in ipairs(places) do kr.InsertLayerFront(scene, kr.Translate(sprite, p[1], p[2])) end\n";

const char* const kVector =
    "local quads = kr.Vector(4 * n, 4)\n"
    "quads:FillWithImage(1, sprite, kr.Vector(places), 1)\n"
    "scene = kr.DrawVector(quads, 'quads', 2, 0, 3, sprite)\n";

void write_sprite(const TempDir& dir) {
  std::vector<uint32_t> pixels(32 * 32, 0);
  for (int y = 2; y < 30; ++y) {
    for (int x = 2; x < 30; ++x) pixels[y * 32 + x] = 0xFF000000u | uint32_t(x * 8 << 16 | y * 8 << 8 | 0x80);
  }
  PngFixture::rgba(32, 32, pixels).write(dir.file("sprite.png"));
}

void draw_frames(benchmark::State& state, const char* build) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  TempDir dir;
  write_sprite(dir);
  krSetResourcePrefix(dir.path().c_str());
  BenchLuaState lua;
  // The vector methods come from the library; bind the two used here.
  lua.run("kr_metatables['kr.VectorImpl'].FillWithImage = kr.FillVectorColumnsWithImageQuads");
  lua.run("n = " + std::to_string(state.range(0)) + "\n" + kPlaces + build);
  lua_getglobal(lua.L, "scene");
  auto* scene = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  unsigned long calls = 0;
  for (auto _ : state) {
    unsigned long before = krGLCallCount();
    krInitGraphics();
    scene->draw();
    calls += krGLCallCount() - before;
    window.swap();
  }
  state.counters["gl_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  krSetResourcePrefix("");
}

void BM_FrameWithImageNodeLayer(benchmark::State& state) { draw_frames(state, kNodes); }
BENCHMARK(BM_FrameWithImageNodeLayer)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FrameWithVectorOfImageQuads(benchmark::State& state) { draw_frames(state, kVector); }
BENCHMARK(BM_FrameWithVectorOfImageQuads)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
