// Physics costs on a game's per-frame paths: stepping a pile of bodies (with
// and without contact callbacks) and chains of joints, reading their state
// back into scripts, drawing them (with and without debug outlines) and the
// three queries. Everything runs through the
// script interface, as a game would call it.
#include <benchmark/benchmark.h>

#include <string>

#include "scene/krscene.h"
#include "support/bench_lua.h"
#include "support/bench_window.h"

namespace {

// n boxes and circles (that never sleep) piled in a walled pit, stepped 3 s
// so the pile has formed. World units are pixels, 100 to the metre.
std::string pile(int n) {
  return "world = box2d.World(0, -10, true, 100)\n"
         "local pit = world:Body({type = 'static'})\n"
         "pit:Chain({-1600, 4000, -1600, 0, 1600, 0, 1600, 4000})\n"
         "bodies = {}\n"
         "for i = 0, " + std::to_string(n - 1) + " do\n"
         "  local b = world:Body({x = (i % 40) * 70 - 1380, y = 40 + math.floor(i / 40) * 70, can_sleep = false})\n"
         "  if i % 2 == 0 then b:Polygon({-25, -25, 25, -25, 25, 25, -25, 25}) else b:Circle(25, 0, 0) end\n"
         "  b.child = kr.Rect(-25, -25, 25, 25)\n"
         "  bodies[#bodies + 1] = b\n"
         "end\n"
         "for i = 1, 180 do world:Step(1/60) end\n"
         "function step() world:Step(1/60) end\n";
}

void BM_StepPile(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(pile(static_cast<int>(state.range(0))));
  for (auto _ : state) lua.call("step");
  state.counters["bodies"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StepPile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Stepping a pile into which half the bodies keep falling again (lifted
// every 2 s), so contacts begin and end all the time; with range(1) 1 the
// game also reads the contact events after each step, which records them
// during the step and builds the script's tables.
void BM_StepFallingPile(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(pile(static_cast<int>(state.range(0))));
  bool read = state.range(1) == 1;
  lua.run(std::string("events = 0\n") + (read ? "world:Contacts()\n" : "") +
          "function step() world:Step(1/60) " + (read ? "events = events + #world:Contacts() " : "") + "end\n"
          "function lift() for i = 1, #bodies, 2 do local b = bodies[i] b.y = b.y + 300 end end\n");
  int steps = 0;
  for (auto _ : state) {
    if (steps++ % 120 == 0) {
      state.PauseTiming();
      lua.call("lift");
      state.ResumeTiming();
    }
    lua.call("step");
  }
  lua_getglobal(lua.L, "events");
  state.counters["events_per_step"] = lua_tonumber(lua.L, -1) / steps;
  lua_pop(lua.L, 1);
  state.counters["bodies"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StepFallingPile)->ArgsProduct({{100, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The pile of 1,000 stepped with contact callbacks that count their calls:
// range(0) 1 sets a pre-solve callback, 2 a post-solve one as well.
void BM_StepPileWithCallbacks(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(pile(1000));
  lua.run("calls = 0\nworld:PreSolve(function(c) calls = calls + 1 end)\n");
  if (state.range(0) == 2) lua.run("world:PostSolve(function(c) calls = calls + 1 end)\n");
  int steps = 0;
  for (auto _ : state) {
    lua.call("step");
    ++steps;
  }
  lua_getglobal(lua.L, "calls");
  state.counters["calls_per_step"] = lua_tonumber(lua.L, -1) / steps;
  lua_pop(lua.L, 1);
}
BENCHMARK(BM_StepPileWithCallbacks)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 100 chains of 20 links on revolute joints, swinging from their anchors
// (links of a chain never collide); one step per iteration.
void BM_StepChains(benchmark::State& state) {
  BenchLuaState lua;
  lua.run("world = box2d.World(0, -10)\n"
          "for c = 0, 99 do\n"
          "  local x0, above = (c - 50) * 0.6, nil\n"
          "  above = world:Body({type = 'static', x = x0, y = 10})\n"
          "  for i = 1, 20 do\n"
          "    local link = world:Body({x = x0 + (i - 0.5) * 0.25, y = 10})\n"
          "    link:Polygon({-0.125, -0.025, 0.125, -0.025, 0.125, 0.025, -0.125, 0.025}, {group = -1})\n"
          "    world:RevoluteJoint({a = above, b = link, x = x0 + (i - 1) * 0.25, y = 10})\n"
          "    above = link\n"
          "  end\n"
          "end\n"
          "function step() world:Step(1/60) end\n");
  for (auto _ : state) lua.call("step");
  state.counters["joints"] = 2000;
}
BENCHMARK(BM_StepChains)->Unit(benchmark::kMillisecond);

// What a game does every frame to follow its bodies: x, y and angle of each.
void BM_ReadBodyState(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(pile(1000));
  lua.run("function read() local s = 0 for i = 1, #bodies do local b = bodies[i] s = s + b.x + b.y + b.angle end "
          "return s end");
  for (auto _ : state) lua.call("read");
  state.counters["fields_read"] = 3000;
}
BENCHMARK(BM_ReadBodyState)->Unit(benchmark::kMicrosecond);

// 1,000 bodies, each drawing a rect child, in one layer; with range 1 the
// world's debug outlines are drawn as well. One frame per iteration.
void BM_DrawBodies(benchmark::State& state) {
  BenchWindow window(960, 640);
  if (!window.ok()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  BenchLuaState lua;
  lua.run(pile(1000));
  lua.run(std::string("world.debug = ") + (state.range(0) ? "true" : "false") +
          "\nlayer = kr.Scale(kr.Layer(unpack(bodies)), 1 / 1600)");
  lua_getglobal(lua.L, "layer");
  auto* layer = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  for (auto _ : state) {
    krInitGraphics();
    krClear(true, false);
    layer->draw();
    window.swap();
  }
  state.counters["bodies"] = 1000;
}
BENCHMARK(BM_DrawBodies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The queries over the formed pile of 1,000: a ray across the whole pit
// just above the floor, a 400 x 200 box in the middle, and the touching
// fixtures of one body in the pile.
void BM_Queries(benchmark::State& state) {
  BenchLuaState lua;
  lua.run(pile(1000));
  const char* queries[] = {
      "function query() return world:RayCast(-1700, 30, 1700, 30) end",
      "function query() return world:FixturesIn(-200, 100, 200, 300) end",
      "touched = world:FixturesIn(-10, 150, 10, 170)[1] "
      "function query() return touched:Touching() end",
  };
  lua.run(queries[state.range(0)]);
  lua.run("found = #query()");
  for (auto _ : state) lua.call("query");
  lua_getglobal(lua.L, "found");
  state.counters["results"] = lua_tonumber(lua.L, -1);
  lua_pop(lua.L, 1);
}
BENCHMARK(BM_Queries)->Arg(0)->Arg(1)->Arg(2)->ArgName("raycast_box_touching")->Unit(benchmark::kMicrosecond);

}  // namespace
