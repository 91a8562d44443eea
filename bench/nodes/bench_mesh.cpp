// Mesh costs: a frame of 1,000 meshes of 100 triangles each, drawn from
// their vertex buffers and swapped, and reading an OBJ model of 100,000
// faces. The frame reports the device calls it issues (gl_calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../../tests/unit/support/temp_dir.h"
#include "nodes/krloadmodels.h"
#include "nodes/krmesh.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// Each mesh is a strip of 100 triangles over two rows of 51 vertices, with
// vertex colours; indexed, or (range 1) the same triangles unindexed as a
// model file would give them, with normals.
const char kMeshes[] =
    "layer = kr.Layer()\n"
    "for m = 0, 999 do\n"
    "  local xys, rgbs, indices = {}, {}, {}\n"
    "  for i = 0, 50 do\n"
    "    for row = 0, 1 do\n"
    "      xys[#xys + 1] = i * 0.002; xys[#xys + 1] = row * 0.05\n"
    "      rgbs[#rgbs + 1] = m / 999; rgbs[#rgbs + 1] = i / 50; rgbs[#rgbs + 1] = row\n"
    "    end\n"
    "  end\n"
    "  for t = 0, 99 do\n"
    "    indices[#indices + 1] = t + 1; indices[#indices + 1] = t + 2; indices[#indices + 1] = t + 3\n"
    "  end\n"
    "  local mesh = kr.Mesh()\n"
    "  mesh:SetXYs(xys); mesh:SetRGBs(rgbs); mesh:SetIndices(indices)\n"
    "  if unindexed then\n"
    "    local flat = {}\n"
    "    for _, k in ipairs(indices) do\n"
    "      flat[#flat + 1] = xys[2 * k - 1]; flat[#flat + 1] = xys[2 * k]; flat[#flat + 1] = 0\n"
    "    end\n"
    "    mesh = kr.Mesh(); mesh:SetXYZs(flat); mesh:ComputeNormals()\n"
    "  end\n"
    "  local x, y = (m % 25) * 0.12 - 1.5, math.floor(m / 25) * 0.05 - 1\n"
    "  kr.InsertLayerFront(layer, kr.Translate(mesh, x, y))\n"
    "end\n";

void BM_DrawThousandMeshes(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  lua.run(std::string(state.range(0) ? "unindexed = true\n" : "") + kMeshes);
  lua_getglobal(lua.L, "layer");
  auto* layer = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  // The first frame uploads every buffer; the benchmark measures the others.
  krInitGraphics();
  layer->draw();
  window.swap();
  unsigned long calls = 0;
  for (auto _ : state) {
    unsigned long before = krGLCallCount();
    krInitGraphics();
    layer->draw();
    calls += krGLCallCount() - before;
    window.swap();
  }
  state.counters["gl_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  state.counters["triangles"] = 100000;
}
BENCHMARK(BM_DrawThousandMeshes)->ArgName("unindexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100,000 triangles over a 225 x 225 grid of positions, two to a cell,
// each corner with its texture coordinate and normal, as exporters write them.
std::string model_text() {
  const int side = 225, faces = 100000;
  std::string text = "# benchmark model\n";
  char line[96];
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01 - 1.12, j * 0.01 - 1.12, (i ^ j) * 0.0001);
      text += line;
      snprintf(line, sizeof line, "vt %.6f %.6f\n", i / (side - 1.0), j / (side - 1.0));
      text += line;
    }
  }
  text += "vn 0 0 1\n";
  for (int f = 0; f < faces; ++f) {
    const int cell = f / 2, i = cell % (side - 1), j = cell / (side - 1);
    const int a = j * side + i + 1, b = a + 1, c = a + side, d = c + 1;
    const int corners[2][3] = {{a, b, d}, {a, d, c}};  // both counter-clockwise
    const int* t = corners[f % 2];
    snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1\n", t[0], t[0], t[1], t[1], t[2], t[2]);
    text += line;
  }
  return text;
}

void BM_LoadModel100kFaces(benchmark::State& state) {
  TempDir dir;
  const std::string text = model_text();
  const std::string path = dir.write("model.obj", text);
  KRMesh mesh;
  for (auto _ : state) {
    if (!krReadWavefrontMesh(path.c_str(), &mesh)) {
      state.SkipWithError("the model did not load");
      return;
    }
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["faces"] = mesh.num_vertices() / 3;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadModel100kFaces)->Unit(benchmark::kMillisecond);

}  // namespace
