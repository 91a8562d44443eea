/*
 * Measures how fast the Lua global `document` is pickled to bytes and unpickled again, with
 * throughput counted in pickled bytes both ways.
 */
#include <benchmark/benchmark.h>

#include "persist/krpickle.h"
#include "support/bench_lua.h"

static void BM_PickleWrite(benchmark::State& state) {
  BenchDocumentState lua;
  lua_getglobal(lua.L, "document");
  int64_t bytes = 0;
  for (auto _ : state) {
    KRPickler pickler;
    // Leaves the document on the stack, so the one push before the loop serves every iteration.
    krPickleValue(lua.L, &pickler);
    bytes = pickler.size;
    benchmark::DoNotOptimize(pickler.data);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PickleWrite)->Unit(benchmark::kMillisecond);

static void BM_PickleRead(benchmark::State& state) {
  BenchDocumentState lua;
  lua_getglobal(lua.L, "document");
  KRPickler pickler;
  krPickleValue(lua.L, &pickler);
  lua_pop(lua.L, 1);
  for (auto _ : state) {
    KRUnpickler unpickler(pickler.data, pickler.size);
    krUnpickleValue(lua.L, &unpickler);
    lua_pop(lua.L, 1);
    state.PauseTiming();
    // Collects the popped copy while the clock is stopped, so garbage does not pile up into later
    // timed reads.
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * pickler.size);
  state.counters["MB"] = pickler.size / 1e6;
}
BENCHMARK(BM_PickleRead)->Unit(benchmark::kMillisecond);
