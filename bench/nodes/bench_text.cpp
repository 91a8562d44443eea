// Text as games use it: 2,000 labels of 20 characters from a vector font
// drawn every frame, one label whose text changes every frame, and what a
// label (kr.Label, what kr.Text returns) costs in memory per character (C heap and Lua heap together), for a
// vector font and for the default bitmap font.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "../../tests/unit/support/temp_dir.h"
#include "base/krresource.h"
#include "scene/krscene.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// A game directory holding the repository's vector font, as the working
// directory of the benchmarks (the build directory) reaches it.
class FontGame {
 public:
  FontGame() {
    std::string source(__FILE__);
    std::string root = source.substr(0, source.rfind("/bench/"));
    std::ifstream font(root + "/examples/arcade/DejaVuSans.ttf", std::ios::binary);
    std::ofstream(dir_.file("sans.ttf"), std::ios::binary) << font.rdbuf();
    krSetResourcePrefix(dir_.path().c_str());
  }
  ~FontGame() { krSetResourcePrefix(""); }

 private:
  TempDir dir_;
};

KRSceneNode* global_node(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  KRSceneNode* node = static_cast<KRSceneNode*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return node;
}

void BM_FrameOf2000VectorLabels(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) return state.SkipWithError("no OpenGL window");
  FontGame game;
  BenchLuaState lua;
  lua.run(
      "font = kr.LoadFont('sans.ttf', 16)\n"
      "math.randomseed(7)\n"
      "scene = kr.Layer()\n"
      "for i = 1, 2000 do\n"
      "  local label = kr.Label(string.format('Label %04d abcdefghi', i), font)\n"
      "  kr.InsertLayerFront(scene, kr.Translate(label, math.random() * 3 - 1.5, math.random() * 2 - 1))\n"
      "end\n");
  KRSceneNode* scene = global_node(lua.L, "scene");
  for (auto _ : state) {
    krInitGraphics();
    scene->draw();
    window.swap();
  }
  state.counters["glyphs_per_frame"] = 2000 * 19;
}
BENCHMARK(BM_FrameOf2000VectorLabels)->Unit(benchmark::kMillisecond);

void BM_FrameOfALabelChangingEveryFrame(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) return state.SkipWithError("no OpenGL window");
  FontGame game;
  BenchLuaState lua;
  lua.run(
      "font = kr.LoadFont('sans.ttf', 24)\n"
      "label = kr.Label('', font, 'center')\n"
      "frame = 0\n"
      "function step()\n"
      "  frame = frame + 1\n"
      "  label:SetText(string.format('SCORE %08d  TIME %6.2f', frame * 37, frame / 60))\n"
      "end\n");
  KRSceneNode* label = global_node(lua.L, "label");
  for (auto _ : state) {
    lua.call("step");
    krInitGraphics();
    label->draw();
    window.swap();
  }
}
BENCHMARK(BM_FrameOfALabelChangingEveryFrame)->Unit(benchmark::kMillisecond);

// 10,000 labels of 20 or 100 characters (up to 1 MB of text): the heap the
// labels take, C and Lua together, per character. Each label's text
// differs, as a game's strings do, and is kept by the label.
void label_memory(benchmark::State& state, const char* font) {
  const int length = static_cast<int>(state.range(0));
  BenchWindow window(960, 640);
  if (!window.ok()) return state.SkipWithError("no OpenGL window");
  FontGame game;
  BenchLuaState lua;
  lua.run(std::string("font = ") + font + "\n"
          "lines = {}\n"
          "for i = 1, 10000 do\n"
          "  lines[i] = (string.format('%05d ', i) .. string.rep('The quick brown fox. ', 5)):sub(1, " +
          std::to_string(length) + ")\n"
          "end\n"
          "kr.Label(lines[1], font)\n"
          "collectgarbage('collect')\n");
  double bytes_per_char = 0;
  for (auto _ : state) {
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
    double c_before = static_cast<double>(mallinfo2().uordblks);
    double lua_before = lua_gc(lua.L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(lua.L, LUA_GCCOUNTB, 0);
    lua.run("labels = {} for i = 1, 10000 do labels[i] = kr.Label(lines[i], font) end");
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
    double c_after = static_cast<double>(mallinfo2().uordblks);
    double lua_after = lua_gc(lua.L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(lua.L, LUA_GCCOUNTB, 0);
    bytes_per_char = ((c_after - c_before) + (lua_after - lua_before)) / (10000.0 * length);
    lua.run("labels = nil");
  }
  state.counters["bytes_per_char"] = bytes_per_char;
}

void BM_LabelMemoryVectorFont(benchmark::State& state) { label_memory(state, "kr.LoadFont('sans.ttf', 16)"); }
BENCHMARK(BM_LabelMemoryVectorFont)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LabelMemoryDefaultFont(benchmark::State& state) { label_memory(state, "kr.DefaultFont()"); }
BENCHMARK(BM_LabelMemoryDefaultFont)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
