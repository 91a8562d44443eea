// The desktop host with the game side of the development link running, for
// the real-binary tests:
//
//   karvel_devlink_host <address> <port> <game dir>
//
// The game announces itself to <address> and listens there, so the link stays
// wherever the test puts it. Every log line also goes to the connected tool.
#include <cstdio>
#include <cstdlib>

#include "host/krclient.h"
#include "host/krhost.h"
#include "host/krutil.h"
#include "services/krnet.h"

static void log_line(const char* line) {
  fprintf(stderr, "%s\n", line);
  fflush(stderr);
  krClientLog(line);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <address> <port> <game dir>\n", argv[0]);
    return 2;
  }
  KRLinkConfig config = krLinkDefaultConfig();
  config.broadcast_address = config.bind_address = argv[1];
  config.port = atoi(argv[2]);
  krLinkSetConfig(config);
  krSetLogSink(log_line);

  KRClient client;
  char* client_argv[] = {argv[0], argv[3]};
  if (int status = client.start(2, client_argv)) return status;
  krClientInit();
  client.loop().start_clock();
  while (!kr_quit) {
    client.loop().run_frame();
    // A game that nobody answered, or whose tool went away, announces itself again.
    if (!krClientIsReady() && !krClientIsTryingToConnect()) {
      krClientShutdown();
      krClientInit();
    }
    krClientStep();
  }
  int status = client.shutdown();
  krClientShutdown();
  krSetLogSink(nullptr);
  return status;
}
