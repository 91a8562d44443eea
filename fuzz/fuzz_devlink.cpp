// A byte stream arriving on the development link: framed messages, each
// decoded into a command; received file names go through the name check.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "devlink/krnetconnection.h"
#include "devlink/krprotocol.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  krFuzzRequire(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "a socket pair opens");
  // What fits the pair's buffer without a reader; longer streams add nothing.
  size_t sent = 0, limit = std::min<size_t>(size, 100000);
  while (sent < limit) {
    ssize_t n = send(ends[1], data + sent, limit - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(ends[1], SHUT_WR);
  KRGameSideConnection connection;
  connection.state = KRLinkConnection::kReady;
  connection.socket = ends[0];
  std::vector<uint8_t> message;
  while (connection.is_ready() && connection.recv_msg(&message)) {
    std::unique_ptr<KRCommand> command = krDecodeCommand(message.data(), message.size());
    if (command && command->code == KR_COMMAND_UPDATE_FILE) {
      krLinkFileNameAllowed(static_cast<KRCommandUpdateFile*>(command.get())->name);
    }
    if (command) {
      std::vector<uint8_t> again = krEncodeCommand(*command);
      std::unique_ptr<KRCommand> decoded = krDecodeCommand(again.data(), again.size());
      krFuzzRequire(decoded && decoded->code == command->code, "an encoded command decodes to itself");
    }
  }
  close(ends[1]);
  return 0;
}
