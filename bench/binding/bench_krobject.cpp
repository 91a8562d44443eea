// Costs of script code, measured from Lua loops (bench/support/workloads.lua)
// run by a state set up as the runtime's: plain tables, engine fields read
// directly and through a wrapper, method calls, constructors and a particle
// script in pure Lua. Each loop case runs its operation 1000 times per
// iteration and reports the time per operation in the per_op column ("75n"
// is 75 ns). tools/bench-lua-builds.sh runs the same loops in LÖVE.
#include <benchmark/benchmark.h>

#include <string>

#include "../../tests/unit/support/test_classes.h"
#include "binding/krobject.h"
#include "support/bench_lua.h"

namespace {

class BenchNode : public KRObject {};

class BenchPoint : public BenchNode {
 public:
  float x = 0, y = 0, z = 0;
};

class BenchWrap : public BenchNode {
 public:
  KRRef<BenchNode> child{"child"};
};

int bench_touch(lua_State*) { return 0; }

}  // namespace

KR_DECLARE_CLASS(BenchNode);
KR_DECLARE_CLASS(BenchPoint);
KR_DECLARE_CLASS(BenchWrap);

KR_CLASS(BenchNode, "bench.Node", "kr.Object",
         KR_METHOD(Touch, bench_touch));
KR_TEST_CLASS(BenchNode);

KR_CLASS(BenchPoint, "bench.Point", "bench.Node",
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(z));
KR_TEST_CLASS(BenchPoint);

KR_CLASS(BenchWrap, "bench.Wrap", "bench.Node",
         KR_FIELD(child));
KR_TEST_CLASS(BenchWrap);

namespace {

const int kOpsPerIteration = 1000;

// The wrapper's x is its child's: bench.Wrap has no field of that name.
const char* const kObjects =
    "workloads = dofile('" KARVEL_BENCH_WORKLOADS "')\n"
    "subjects = {plain = {x = 1}, point = bench.Point(1, 2, 3),\n"
    "            wrapper = bench.Wrap{child = bench.Point(4, 5, 6)}, Point = bench.Point}\n";

// The bench classes stand in for the node and wrapper classes while the
// state lives (the state closes first).
struct BenchWrapperClasses {
  BenchWrapperClasses() { krLuaSetWrapperClasses("bench.Node", "bench.Wrap"); }
  ~BenchWrapperClasses() { krLuaSetWrapperClasses("kr.SceneNode", "kr.Wrap"); }
};

class WorkloadState : private BenchWrapperClasses, public BenchLuaState {
 public:
  WorkloadState() { run(kObjects); }

  // Pushes workloads[loop] and the subject it runs on.
  void push_loop(const char* loop, const char* subject) {
    lua_getglobal(L, "workloads");
    lua_getfield(L, -1, loop);
    lua_remove(L, -2);
    lua_getglobal(L, "subjects");
    lua_getfield(L, -1, subject);
    lua_remove(L, -2);
  }
};

void run_loop(benchmark::State& state, const char* loop, const char* subject) {
  WorkloadState lua;
  for (auto _ : state) {
    lua.push_loop(loop, subject);
    lua_pushinteger(lua.L, kOpsPerIteration);
    bench_check(lua.L, lua_pcall(lua.L, 2, 0, 0));
  }
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOpsPerIteration,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EmptyLoop(benchmark::State& state) { run_loop(state, "empty_loop", "plain"); }
void BM_TableFieldRead(benchmark::State& state) { run_loop(state, "table_read", "plain"); }
void BM_TableFieldWrite(benchmark::State& state) { run_loop(state, "table_write", "plain"); }
void BM_TableFieldReadWrite(benchmark::State& state) { run_loop(state, "table_read_write", "plain"); }
void BM_EngineFloatRead(benchmark::State& state) { run_loop(state, "field_read", "point"); }
void BM_EngineFloatWrite(benchmark::State& state) { run_loop(state, "field_write", "point"); }
void BM_EngineFloatReadWrite(benchmark::State& state) { run_loop(state, "field_read_write", "point"); }
void BM_ReadThroughWrapper(benchmark::State& state) { run_loop(state, "field_read", "wrapper"); }
void BM_MethodCall(benchmark::State& state) { run_loop(state, "method_call", "point"); }
void BM_ConstructorThreeArguments(benchmark::State& state) { run_loop(state, "construct", "Point"); }

// One 1/60 s step of 10,000 particles moved by a script.
void BM_ScriptMovesTenThousandParticles(benchmark::State& state) {
  WorkloadState lua;
  lua.run("particles = workloads.make_particles(10000)");
  for (auto _ : state) {
    lua_getglobal(lua.L, "workloads");
    lua_getfield(lua.L, -1, "move_particles");
    lua_getglobal(lua.L, "particles");
    lua_pushinteger(lua.L, 1);
    bench_check(lua.L, lua_pcall(lua.L, 2, 0, 0));
    lua_pop(lua.L, 1);
  }
}

}  // namespace

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_TableFieldRead);
BENCHMARK(BM_TableFieldWrite);
BENCHMARK(BM_TableFieldReadWrite);
BENCHMARK(BM_EngineFloatRead);
BENCHMARK(BM_EngineFloatWrite);
BENCHMARK(BM_EngineFloatReadWrite);
BENCHMARK(BM_ReadThroughWrapper);
BENCHMARK(BM_MethodCall);
BENCHMARK(BM_ConstructorThreeArguments);
BENCHMARK(BM_ScriptMovesTenThousandParticles)->Unit(benchmark::kMicrosecond);
