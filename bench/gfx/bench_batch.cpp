// Frames of many small draws as games build them: image nodes, tinted rect
// nodes, glyphs laid out as kr.Text lays them out, sprites of three atlases
// interleaved, line shapes, and sprites through a shader. One frame per iteration: set up, drawn, swapped and
// finished, so the time is the whole frame; the CPU time is the main
// thread's. After the timed frames one more is drawn to count its draw calls
// and its GL calls through the device layer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../tests/unit/support/png_fixture.h"
#include "../../tests/unit/support/temp_dir.h"
#include "base/krresource.h"
#include "scene/krscene.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// A 32 x 32 opaque square with a pattern of its own for every seed.
PngFixture sprite(int seed) {
  std::vector<uint32_t> pixels(32 * 32);
  for (int i = 0; i < 32 * 32; ++i) pixels[i] = 0xFF000000u | ((seed * 2654435761u + i * 40503u) & 0xFFFFFF);
  return PngFixture::rgba(32, 32, pixels);
}

// Ten 6 x 8 glyphs, each followed by an empty column.
PngFixture font() {
  const int width = 70, height = 8;
  std::vector<uint32_t> pixels(width * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x % 7 != 6) pixels[y * width + x] = 0xFFFFFFFFu;
    }
  }
  return PngFixture::rgba(width, height, pixels);
}

// Builds `scene` from the chunk in a 960 x 640 window showing x -1.5..1.5.
class Scene {
 public:
  explicit Scene(const std::string& chunk) {
    for (int i = 1; i <= 3; ++i) sprite(i).write(dir_.file("sprite" + std::to_string(i) + ".png"));
    font().write(dir_.file("font.png"));
    krSetResourcePrefix(dir_.path().c_str());
    lua_.run(
        "math.randomseed(7)\n"
        "function place() return math.random() * 3 - 1.5, math.random() * 2 - 1 end\n"
        "sprites = {}\n"
        "for i = 1, 3 do sprites[i] = kr.LoadImages({'sprite' .. i})['sprite' .. i] end\n"
        "glyphs = kr.LoadImages({{font = 'font', glyphs = 'ABCDEFGHIJ'}}).font\n"
        "scene = kr.Layer()\n" +
        chunk);
    lua_getglobal(lua_.L, "scene");
    scene_ = static_cast<KRSceneNode*>(lua_touserdata(lua_.L, -1));
    lua_pop(lua_.L, 1);
  }
  ~Scene() { krSetResourcePrefix(""); }

  void frame(BenchWindow& window) {
    krInitGraphics();
    scene_->draw();
    window.swap();
  }

 private:
  TempDir dir_;
  BenchLuaState lua_;
  KRSceneNode* scene_ = nullptr;
};

int g_draw_calls = 0;

void count_draw_calls(const char* call) {
  if (strncmp(call, "glDraw", 6) == 0) ++g_draw_calls;
}

void run(benchmark::State& state, const std::string& chunk) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  Scene scene(chunk);
  for (int i = 0; i < 3; ++i) scene.frame(window);
  for (auto _ : state) scene.frame(window);
  g_draw_calls = 0;
  const unsigned long before = krGLCallCount();
  krSetGLTrace(count_draw_calls);
  scene.frame(window);
  krSetGLTrace(nullptr);
  state.counters["draw_calls"] = g_draw_calls;
  state.counters["gl_calls"] = static_cast<double>(krGLCallCount() - before);
}

void BM_FrameOfImageNodes(benchmark::State& state) {
  run(state, "for i = 1, " + std::to_string(state.range(0)) +
                 " do kr.InsertLayerFront(scene, kr.Translate(sprites[1], place())) end\n");
}
BENCHMARK(BM_FrameOfImageNodes)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FrameOfTintedRectNodes(benchmark::State& state) {
  run(state,
      "for i = 1, 10000 do\n"
      "  local rect = kr.Tint(kr.Rect(0, 0, 0.03, 0.03), math.random(), math.random(), math.random(), 1)\n"
      "  kr.InsertLayerFront(scene, kr.Translate(rect, place()))\n"
      "end\n");
}
BENCHMARK(BM_FrameOfTintedRectNodes)->Unit(benchmark::kMillisecond);

// 100 lines of 100 glyphs: a layer of translated glyphs per line, the lines
// translated in one block, as kr.Text builds them.
void BM_FrameOfTextGlyphs(benchmark::State& state) {
  run(state,
      "local letters = 'ABCDEFGHIJ'\n"
      "for row = 0, 99 do\n"
      "  local line = kr.Layer()\n"
      "  for column = 0, 99 do\n"
      "    local k = (row + column) % 10 + 1\n"
      "    kr.InsertLayerFront(line, kr.Translate(glyphs[letters:sub(k, k)], column * 0.03 - 1.5, 0))\n"
      "  end\n"
      "  kr.InsertLayerFront(scene, kr.Translate(line, 0, row * 0.02 - 1))\n"
      "end\n");
}
BENCHMARK(BM_FrameOfTextGlyphs)->Unit(benchmark::kMillisecond);

// 10,000 sprites, the three atlases taking turns.
void BM_FrameOfThreeAtlasesInterleaved(benchmark::State& state) {
  run(state, "for i = 1, 10000 do kr.InsertLayerFront(scene, kr.Translate(sprites[i % 3 + 1], place())) end\n");
}
BENCHMARK(BM_FrameOfThreeAtlasesInterleaved)->Unit(benchmark::kMillisecond);

// 10,000 line segments 20 pixels long and 2 wide, each a shape node.
void BM_FrameOfLineShapes(benchmark::State& state) {
  run(state,
      "local pixel = 3 / 960\n"
      "for i = 1, 10000 do\n"
      "  local x, y = place()\n"
      "  local a = math.random() * 2 * math.pi\n"
      "  local line = kr.Shape('line', x, y, x + 20 * pixel * math.cos(a), y + 20 * pixel * math.sin(a), 2 * pixel)\n"
      "  kr.InsertLayerFront(scene, line)\n"
      "end\n");
}
BENCHMARK(BM_FrameOfLineShapes)->Unit(benchmark::kMillisecond);

// 1,000 sprites drawn through one shader that turns them grey.
void BM_FrameOfSpritesThroughAShader(benchmark::State& state) {
  run(state,
      "for i = 1, 1000 do kr.InsertLayerFront(scene, kr.Translate(sprites[1], place())) end\n"
      "scene = kr.ShaderNode(scene, kr.Shader[[\n"
      "void main() {\n"
      "  vec4 c = kr_pixel();\n"
      "  float v = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
      "  gl_FragColor = vec4(v, v, v, c.a);\n"
      "}\n"
      "]])\n");
}
BENCHMARK(BM_FrameOfSpritesThroughAShader)->Unit(benchmark::kMillisecond);

}  // namespace
