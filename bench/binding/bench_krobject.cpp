// Costs of script access to engine objects, measured from Lua loops run by a
// real state: each case runs its operation 1000 times per iteration and
// reports the time per operation in the per_op column ("75n" is 75 ns). The plain table
// cases are the floor an engine field is compared with.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "binding/krobject.h"

namespace {

class BenchNode : public KRObject {
 public:
  float x = 0, y = 0, z = 0;
};

class BenchWrap : public BenchNode {
 public:
  BenchNode* child = nullptr;
};

int bench_touch(lua_State*) { return 0; }

}  // namespace

KR_DECLARE_CLASS(BenchNode);
KR_DECLARE_CLASS(BenchWrap);

KR_CLASS(BenchNode, "bench.Node", "kr.Object",
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(z),
         KR_METHOD(Touch, bench_touch));

KR_CLASS(BenchWrap, "bench.Wrap", "bench.Node",
         KR_FIELD(child));

namespace {

const int kOpsPerIteration = 1000;

const char* kSetUp = R"(
  plain = {x = 1}
  node = bench.Node(1, 2, 3)
  wrapped = bench.Node(4, 5, 6)
  wrapper = bench.Wrap{child = wrapped}
)";

// Runs `body` (a statement using the loop variable i) in a Lua loop.
void run_lua_loop(benchmark::State& state, const char* body) {
  krLuaSetWrapperClasses("bench.Node", "bench.Wrap");
  lua_State* L = luaL_newstate();
  krLuaInitFFI(L);
  luaL_openlibs(L);
  std::string chunk = std::string("local plain, node, wrapper, Node = plain, node, wrapper, bench.Node\n") +
                      "return function(n) local v for i = 1, n do " + body + " end return v end";
  if (luaL_dostring(L, kSetUp) || luaL_loadstring(L, chunk.c_str()) || lua_pcall(L, 0, 1, 0)) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kOpsPerIteration);
    lua_call(L, 1, 0);
  }
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOpsPerIteration,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  lua_close(L);
  krLuaSetWrapperClasses("kr.SceneNode", "kr.Wrap");
}

void BM_TableFieldRead(benchmark::State& state) { run_lua_loop(state, "v = plain.x"); }
void BM_TableFieldWrite(benchmark::State& state) { run_lua_loop(state, "plain.x = i"); }
void BM_EngineFloatRead(benchmark::State& state) { run_lua_loop(state, "v = node.x"); }
void BM_EngineFloatWrite(benchmark::State& state) { run_lua_loop(state, "node.x = i"); }
void BM_ReadThroughWrapper(benchmark::State& state) { run_lua_loop(state, "v = wrapper.x"); }
void BM_MethodCall(benchmark::State& state) { run_lua_loop(state, "node:Touch()"); }
void BM_ConstructorThreeArguments(benchmark::State& state) { run_lua_loop(state, "v = Node(i, 2, 3)"); }

}  // namespace

BENCHMARK(BM_TableFieldRead);
BENCHMARK(BM_TableFieldWrite);
BENCHMARK(BM_EngineFloatRead);
BENCHMARK(BM_EngineFloatWrite);
BENCHMARK(BM_ReadThroughWrapper);
BENCHMARK(BM_MethodCall);
BENCHMARK(BM_ConstructorThreeArguments);
