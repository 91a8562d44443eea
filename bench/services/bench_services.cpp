/*
 * Measures the throughput of JSON encoding and decoding, in bytes of JSON text made from the Lua
 * global `document`, and of SHA-1 over a 10 MB buffer.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "formats/krsha1.h"
#include "support/bench_lua.h"

static void BM_JSONEncode(benchmark::State& state) {
  BenchDocumentState lua;
  size_t bytes = 0;
  for (auto _ : state) {
    lua_getglobal(lua.L, "document");
    lua.call_kr("ToJSON");
    lua_tolstring(lua.L, -1, &bytes);
    lua_pop(lua.L, 1);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_JSONEncode)->Unit(benchmark::kMillisecond);

static void BM_JSONDecode(benchmark::State& state) {
  BenchDocumentState lua;
  lua_getglobal(lua.L, "document");
  lua.call_kr("ToJSON");
  size_t bytes;
  lua_tolstring(lua.L, -1, &bytes);
  int text = lua_gettop(lua.L);
  for (auto _ : state) {
    // call_kr replaces its argument with the result, so it gets a pushed copy and the text itself
    // stays at its index for the next iteration.
    lua_pushvalue(lua.L, text);
    lua.call_kr("FromJSON");
    lua_pop(lua.L, 1);
    state.PauseTiming();
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_JSONDecode)->Unit(benchmark::kMillisecond);

static void BM_SHA1(benchmark::State& state) {
  std::vector<uint8_t> data(10 * 1000 * 1000);
  // 131 is odd, so all 256 byte values occur before the pattern repeats; i = 2 gives 262, stored
  // as 6.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131);
  for (auto _ : state) {
    KRSHA1Digest digest;
    krSHA1(&digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest.bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_SHA1)->Unit(benchmark::kMillisecond);
