// Sprite drawing and image loading in the real binary: generates a game with
// 200 distinct 64 x 64 PNG files and one 32 x 32 sprite, runs karvel on it
// once (vsync off, on the benchmark's X display), timestamps the "bench"
// lines the game writes as they arrive, and reports each phase's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../tests/unit/support/png_fixture.h"
#include "../../tests/unit/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 64 x 64 picture with a transparent margin, different for every seed.
PngFixture picture(int side, int seed) {
  std::vector<uint32_t> pixels(side * side, 0);
  for (int y = 2; y < side - 2; ++y) {
    for (int x = 2; x < side - 2; ++x) {
      uint32_t v = uint32_t(seed * 2654435761u + x * 40503u + y * 9973u);
      pixels[y * side + x] = 0xFF000000u | (v & 0xFFFFFF);
    }
  }
  return PngFixture::rgba(side, side, pixels);
}

void copy_file(const std::string& from, const std::string& to) {
  std::string command = "cp '" + from + "' '" + to + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot copy %s\n", from.c_str());
}

struct Phase {
  Clock::time_point begin, end;
  long cpu_begin = 0, cpu_end = 0;  // main-thread clock ticks
  int frames = 1;
  double seconds() const { return std::chrono::duration<double>(end - begin).count() / frames; }
  double cpu_seconds() const {
    return double(cpu_end - cpu_begin) / sysconf(_SC_CLK_TCK) / frames;
  }
};

// Runs the game; the phases by name ("load", "frames 1000", ...).
std::map<std::string, Phase> run_game() {
  TempDir game, home;
  std::string source(__FILE__);
  std::string bench_game = source.substr(0, source.rfind('/')) + "/game";
  copy_file(bench_game + "/config.lua", game.file("config.lua"));
  copy_file(bench_game + "/main.lua", game.file("main.lua"));
  copy_file(bench_game + "/../../support/cputicks.lua", game.file("cputicks.lua"));
  picture(32, 0).write(game.file("sprite.png"));
  for (int i = 1; i <= 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "load%03d.png", i);
    picture(64, i).write(game.file(name));
  }
  std::string command = "HOME='" + home.path() + "' '" KARVEL_BINARY "' '" + game.path() + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  std::map<std::string, Phase> phases;
  char line[1024];
  while (out && std::fgets(line, sizeof line, out)) {
    Clock::time_point now = Clock::now();
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    // "<file>:<line>: bench <name...> begin <cpu>" or "... bench <name...> end <cpu> <frames>"
    size_t first = 0;
    while (first < tokens.size() && tokens[first] != "bench") ++first;
    if (first + 2 >= tokens.size()) {
      std::fputs(line, stderr);
      continue;
    }
    for (size_t i = first + 2; i < tokens.size(); ++i) {
      if (tokens[i] != "begin" && tokens[i] != "end") continue;
      std::string name = tokens[first + 1];
      for (size_t k = first + 2; k < i; ++k) name += " " + tokens[k];
      Phase& phase = phases[name];
      long cpu = i + 1 < tokens.size() ? std::atol(tokens[i + 1].c_str()) : 0;
      if (tokens[i] == "begin") {
        phase.begin = now;
        phase.cpu_begin = cpu;
      } else {
        phase.end = now;
        phase.cpu_end = cpu;
        if (i + 2 < tokens.size()) phase.frames = std::atoi(tokens[i + 2].c_str());
      }
      break;
    }
  }
  if (!out || pclose(out) != 0) std::fprintf(stderr, "karvel did not finish cleanly\n");
  return phases;
}

const std::map<std::string, Phase>& game_phases() {
  static const std::map<std::string, Phase> phases = run_game();
  return phases;
}

void report(benchmark::State& state, const std::string& name) {
  auto it = game_phases().find(name);
  if (it == game_phases().end() || it->second.end < it->second.begin) {
    state.SkipWithError(("the game did not report phase '" + name + "'").c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(it->second.seconds());
  state.counters["main_thread_cpu_ms"] = it->second.cpu_seconds() * 1000;
}

void BM_LoadImages200Files(benchmark::State& state) { report(state, "load"); }
BENCHMARK(BM_LoadImages200Files)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Mean time of a whole frame, swap included; the counter is the part the
// main thread spent computing (engine plus the driver's command processing).
void BM_FrameWithImageNodes(benchmark::State& state) {
  report(state, "frames " + std::to_string(state.range(0)));
}
BENCHMARK(BM_FrameWithImageNodes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 10,000 sprites each turned (drawn as two triangles each) or scaled (still
// upright rectangles): the rasterizer sets tilted quads up the slow way.
void BM_FrameWithRotatedImageNodes(benchmark::State& state) { report(state, "frames 10000 rotated"); }
BENCHMARK(BM_FrameWithRotatedImageNodes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameWithScaledImageNodes(benchmark::State& state) { report(state, "frames 10000 scaled"); }
BENCHMARK(BM_FrameWithScaledImageNodes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
