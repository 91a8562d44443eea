// The game's end of the development link: announce, listen, accept one tool.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "devlink/krnet.h"
#include "devlink/krnetconnection.h"

static const char announcement[] = "karvel";

const char* KRGameSideConnection::state_str() const {
  static const char* const names[] = {"initialized", "broadcasting", "listening", "ready", "error", "closed"};
  return state >= 0 && state <= kClosed ? names[state] : "unknown";
}

void KRGameSideConnection::connect_step() {
  switch (state) {
    case kInitialized:
      state = kBroadcasting;
      break;
    case kBroadcasting:
      // Listening before announcing: a tool that answers at once finds the
      // listener already there.
      if (listen_for_tool() && announce()) {
        listen_attempts = 0;
        state = kListening;
      }
      break;
    case kListening:
      accept_tool();
      break;
  }
}

bool KRGameSideConnection::listen_for_tool() {
  const std::string& address = krLinkGetConfig().bind_address;
  sockaddr_in local;
  if (!krLinkAddress(address, &local)) {
    set_error("Invalid listening address " + address);
    return false;
  }
  socket = krLinkSocket(SOCK_STREAM, true);
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(socket, 1) != 0) {
    set_system_error();
    return false;
  }
  return true;
}

bool KRGameSideConnection::announce() {
  const std::string& address = krLinkGetConfig().broadcast_address;
  sockaddr_in to;
  if (!krLinkAddress(address, &to)) {
    set_error("Invalid broadcast address " + address);
    return false;
  }
  int fd = krLinkSocket(SOCK_DGRAM, true);
  int on = 1;
  bool sent = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
              sendto(fd, announcement, sizeof announcement - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                  static_cast<ssize_t>(sizeof announcement - 1);
  if (!sent) set_system_error();
  if (fd >= 0) ::close(fd);
  return sent;
}

void KRGameSideConnection::accept_tool() {
  // accept() sets up a new socket before it finds nobody waiting; polling
  // first keeps a frame without a tool cheap.
  pollfd waiting{socket, POLLIN, 0};
  int pending = poll(&waiting, 1, 0);
  if (pending < 0 && errno != EINTR) {
    set_system_error();
    return;
  }
  int fd = pending > 0 ? accept4(socket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (fd < 0) {
    if (pending > 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      set_system_error();
    } else if (++listen_attempts > kMaxListenAttempts) {
      close();
      state = kClosed;
    }
    return;
  }
  close();
  socket = fd;
  if (!make_connected(fd)) {
    set_system_error();
    return;
  }
  state = kReady;
}
