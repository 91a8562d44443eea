// What references between engine objects cost on the paths scripts take
// every frame: writing and reading an object field, putting a node into a
// layer and taking it out again, and a tween set taking and releasing its
// objects. Each loop runs its operation 1000 times per iteration; per_op
// is the time of one operation.
#include <benchmark/benchmark.h>

#include "support/bench_lua.h"

namespace {

const int kOpsPerIteration = 1000;

const char* const kLoops =
    "a, b = kr.Rect(0, 0, 1, 1), kr.Rect(0, 0, 1, 1)\n"
    "wrapper = kr.Translate(a)\n"
    "layer = kr.Layer()\n"
    "for i = 1, 100 do kr.InsertLayerFront(layer, kr.Rect(0, 0, 1, 1)) end\n"
    "set = kr.TweenSet()\n"
    "targets = {}\n"
    "for i = 1, 100 do targets[i] = kr.Translate(kr.Rect(0, 0, 1, 1)) end\n"
    "loops = {}\n"
    "function loops.child_write(n)\n"
    "  local w, a, b = wrapper, a, b\n"
    "  for i = 1, n / 2 do w.child = b; w.child = a end\n"
    "end\n"
    "function loops.child_read(n)\n"
    "  local w, c = wrapper\n"
    "  for i = 1, n do c = w.child end\n"
    "end\n"
    "function loops.layer_insert_remove(n)\n"
    "  local layer, node, insert, remove = layer, b, kr.InsertLayerFront, kr.RemoveFromLayer\n"
    "  for i = 1, n do insert(layer, node); remove(layer, node) end\n"
    "end\n"
    "function loops.tween_add_finish(n)\n"
    "  local set, targets, add = set, targets, kr.AddTween\n"
    "  for round = 1, n / 100 do\n"
    "    for i = 1, 100 do add(set, targets[i], 'x', 1, 1) end\n"
    "    set:Advance(2)\n"
    "    set:Advance(2)\n"
    "  end\n"
    "end\n";

void run_loop(benchmark::State& state, const char* loop) {
  BenchLuaState lua;
  lua.run(kLoops);
  for (auto _ : state) {
    lua_getglobal(lua.L, "loops");
    lua_getfield(lua.L, -1, loop);
    lua_remove(lua.L, -2);
    lua_pushinteger(lua.L, kOpsPerIteration);
    bench_check(lua.L, lua_pcall(lua.L, 1, 0, 0));
  }
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOpsPerIteration,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ObjectFieldWrite(benchmark::State& state) { run_loop(state, "child_write"); }
void BM_ObjectFieldRead(benchmark::State& state) { run_loop(state, "child_read"); }
void BM_LayerInsertRemove(benchmark::State& state) { run_loop(state, "layer_insert_remove"); }
void BM_TweenAddFinish(benchmark::State& state) { run_loop(state, "tween_add_finish"); }

}  // namespace

BENCHMARK(BM_ObjectFieldWrite);
BENCHMARK(BM_ObjectFieldRead);
BENCHMARK(BM_LayerInsertRemove);
BENCHMARK(BM_TweenAddFinish);
