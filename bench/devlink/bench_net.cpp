// What the network services cost a frame: polling HTTP requests that are in
// flight, and stepping the development link with and without traffic. All
// traffic stays on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "../../tests/unit/support/loopback_port.h"
#include "app/krgamelink.h"
#include "base/krutil.h"
#include "devlink/krnet.h"
#include "support/bench_lua.h"

// A loopback socket that takes connections and never answers: requests sent
// to it stay in flight.
class SilentServer {
 public:
  SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 512) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      krLog("bench: cannot listen on loopback");
      krAbort();
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// state.range(0) requests in flight, each polled once per iteration (a frame).
static void BM_HTTPPollInFlight(benchmark::State& state) {
  SilentServer server;
  BenchLuaState lua;
  std::string setup = "requests = {} for i = 1, " + std::to_string(state.range(0)) +
                      " do requests[i] = kr.HTTPRequest('http://127.0.0.1:" + std::to_string(server.port()) +
                      "/') end\n"
                      "function frame() for _, r in ipairs(requests) do r:Poll() end end";
  if (luaL_dostring(lua.L, setup.c_str()) != 0) {
    state.SkipWithError(lua_tostring(lua.L, -1));
    return;
  }
  for (auto _ : state) {
    lua_getglobal(lua.L, "frame");
    lua_call(lua.L, 0, 0);
  }
  if (luaL_dostring(lua.L, "for _, r in ipairs(requests) do if r.failure then error(r.error) end end") != 0) {
    state.SkipWithError(lua_tostring(lua.L, -1));
  }
  state.counters["requests"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HTTPPollInFlight)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);


// Both sides of the link in this process, connected over loopback.
static bool connect_link() {
  krLinkSetConfig({"127.0.0.1", "127.0.0.1", free_loopback_tcp_port(), 1000});
  krToolSideInit();
  krGameSideInit();
  for (int i = 0; i < 100 && !(krGameSideIsReady() && krToolSideIsReady()); ++i) {
    krToolSideStep();
    krGameSideStep();
  }
  return krGameSideIsReady() && krToolSideIsReady();
}

static void disconnect_link() {
  krGameSideShutdown();
  krToolSideShutdown();
  while (krToolSidePopLog()) {
  }
}

// The game's step when the tool sends nothing: what every frame pays.
static void BM_LinkClientStepIdle(benchmark::State& state) {
  if (!connect_link()) {
    state.SkipWithError("the link did not connect");
    return;
  }
  for (auto _ : state) krGameSideStep();
  disconnect_link();
}
BENCHMARK(BM_LinkClientStepIdle);

// One log line from the game to the tool: queue, send, receive, pop.
static void BM_LinkLogLine(benchmark::State& state) {
  if (!connect_link()) {
    state.SkipWithError("the link did not connect");
    return;
  }
  const char line[] = "main.lua:12: a log line of ordinary length from the running game";
  for (auto _ : state) {
    krGameSideLog(line);
    krGameSideStep();
    krToolSideStep();
    benchmark::DoNotOptimize(krToolSidePopLog());
  }
  disconnect_link();
}
BENCHMARK(BM_LinkLogLine);

// karvel --link with no tool: what every frame pays while the game announces
// itself and listens (a listening step, and every 61st a new announcement).
static void BM_GameLinkStepWithoutTool(benchmark::State& state) {
  KRGameLink link;
  link.start(KRGameLink::config("", free_loopback_tcp_port()));
  double now = 0;
  for (auto _ : state) link.step(now += 1.0 / 60);
  bool listening = krGameSideIsTryingToConnect();
  link.stop();
  if (!listening) state.SkipWithError("the link was not announcing");
}
BENCHMARK(BM_GameLinkStepWithoutTool);

// karvel --link with karvel-push connected and nothing to send.
static void BM_GameLinkStepConnectedIdle(benchmark::State& state) {
  if (!connect_link()) {
    state.SkipWithError("the link did not connect");
    return;
  }
  KRGameLink link;
  link.start(krLinkGetConfig());
  double now = 0;
  for (auto _ : state) link.step(now += 1.0 / 60);
  bool ready = krGameSideIsReady();
  link.stop();
  disconnect_link();
  if (!ready) state.SkipWithError("the link lost its tool");
}
BENCHMARK(BM_GameLinkStepConnectedIdle);
