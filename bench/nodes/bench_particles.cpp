// A particle system of 10,000 live particles, as a fountain keeps it: every
// particle fading, growing and flying under gravity and radial acceleration,
// with or without spin (spinning quads cost a sine and cosine each). One
// iteration is one 1/60 s step: advancing alone, or advancing and drawing a
// frame (swapped and finished). Counters: live particles, and per frame the
// device layer's GL calls and draw calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/unit/support/png_fixture.h"
#include "../../tests/unit/support/temp_dir.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "gfx/kropengl.h"
#include "nodes/krparticles.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

const float kStep = 1 / 60.0f;

struct {
  unsigned long draw_calls = 0;
} COUNT;

void count_draw_calls(const char* call) {
  if (std::strncmp(call, "glDraw", 6) == 0) ++COUNT.draw_calls;
}

// Capacity 10,000 and life 2: the default rate, 5,000 a second, keeps the
// system full.
std::string fountain(bool spin) {
  return std::string(
             "ps = kr.ParticleSystem{img = kr.LoadImages({'spark'}).spark, max_particles = 10000, life = 2,"
             " life_variance = 0.2, source_position_variance_x = 0.1, angle = 90, angle_variance = 30,"
             " speed = 1, speed_variance = 0.3, gravity_y = -1, radial_accel = 0.2, damping = 0.1,"
             " start_size = 0.5, end_size = 1.5, start_color_red = 1, start_color_green = 0.6,"
             " start_color_blue = 0.2, end_color_alpha = 0, start_color_variance_green = 0.2") +
         (spin ? ", start_spin = 0, start_spin_variance = 180, end_spin = 360, end_spin_variance = 180}" : "}");
}

void run_fountain(benchmark::State& state, bool draw) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  TempDir dir;
  PngFixture::rgba(16, 16, std::vector<uint32_t>(16 * 16, 0xFFFFFFFF)).write(dir.file("spark.png"));
  krSetResourcePrefix(dir.path().c_str());
  BenchLuaState lua;
  srandom(1);
  lua.run(fountain(state.range(0) != 0));
  lua_getglobal(lua.L, "ps");
  auto* ps = static_cast<KRParticleSystem*>(lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  for (int i = 0; i < 150; ++i) ps->advance(kStep);

  unsigned long gl_calls = 0;
  long particles = 0;
  COUNT.draw_calls = 0;
  if (draw) krSetGLTrace(count_draw_calls);
  for (auto _ : state) {
    ps->advance(kStep);
    particles += ps->count;
    if (!draw) continue;
    krInitGraphics();
    unsigned long before = krGLCallCount();
    ps->draw();
    gl_calls += krGLCallCount() - before;
    window.swap();
  }
  krSetGLTrace(nullptr);
  using benchmark::Counter;
  state.counters["particles"] = Counter(static_cast<double>(particles), Counter::kAvgIterations);
  if (draw) {
    state.counters["gl_calls"] = Counter(static_cast<double>(gl_calls), Counter::kAvgIterations);
    state.counters["draw_calls"] = Counter(static_cast<double>(COUNT.draw_calls), Counter::kAvgIterations);
  }
  krSetResourcePrefix("");
}

void BM_Advance10000Particles(benchmark::State& state) { run_fountain(state, false); }
BENCHMARK(BM_Advance10000Particles)->ArgName("spin")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AdvanceAndDraw10000Particles(benchmark::State& state) { run_fountain(state, true); }
BENCHMARK(BM_AdvanceAndDraw10000Particles)->ArgName("spin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
