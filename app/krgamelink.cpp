#include "app/krgamelink.h"

#include <cstdio>
#include <cstdlib>

#include "base/krutil.h"
#include "runtime/krlua.h"

void KRRuntimeControl::reset() { krLuaReset(); }
void KRRuntimeControl::suspend() { krLuaSuspend(); }
void KRRuntimeControl::resume() { krLuaResume(); }
void KRRuntimeControl::file_changed() { krLuaFileChanged(); }

static void log_to_tool(const char* line) {
  fprintf(stderr, "%s\n", line);
  fflush(stderr);
  krGameSideLog(line);
}

KRLinkConfig KRGameLink::config(const std::string& address, int port) {
  KRLinkConfig config = krLinkDefaultConfig();
  if (!address.empty()) {
    config.broadcast_address = address;
    config.bind_address = "0.0.0.0";
  }
  config.port = port;
  return config;
}

void KRGameLink::start(const KRLinkConfig& config) {
  krLinkSetConfig(config);
  krSetGameControl(&control_);
  krSetLogSink(log_to_tool);
  // Lines logged from here on wait for a tool, also those of the game's
  // set-up, which runs before the first step.
  krGameSideInit();
  // A script error stops the game, not the process: the window shows the
  // report until a fix or a restart arrives.
  krLuaStopAtScriptErrors([] { krLog("%s", kKRLinkStoppedLine); });
  // Other fatal errors end the process: their lines still go to the tool.
  atexit(krGameSideFlush);
  running_ = true;
  retry_at_ = 0;
}

void KRGameLink::stop() {
  if (!running_) return;
  krGameSideFlush();
  krGameSideStop();
  krSetLogSink(nullptr);
  krSetGameControl(nullptr);
  running_ = false;
}

void KRGameLink::step(double now) {
  if (!running_ || now < retry_at_) return;
  krGameSideInit();
  krGameSideStep();
  if (!krGameSideRunning()) {
    // The step has reported the failure and let the connection go.
    retry_at_ = now + kRetryPause;
  } else if (!krGameSideIsReady() && !krGameSideIsTryingToConnect()) {
    // Nobody answered in time: announce again on the next frame.
    krGameSideShutdown();
  }
}
