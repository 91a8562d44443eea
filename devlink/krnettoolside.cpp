// The tool's end of the development link: wait for a game's announcement and
// connect back to the game that sent it.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "devlink/krnet.h"
#include "devlink/krnetconnection.h"

const char* KRToolSideConnection::state_str() const {
  static const char* const names[] = {"Initialized", "Waiting for broadcast", "Connecting to the game",
                                      "Ready",       "Error",                 "Closed"};
  return state >= 0 && state <= kClosed ? names[state] : "unknown";
}

void KRToolSideConnection::connect_step() {
  switch (state) {
    case kInitialized:
      open_receiver();
      break;
    case kWaitingForBroadcast:
      receive_announcement();
      break;
    case kConnectingToGame:
      finish_connecting();
      break;
  }
}

void KRToolSideConnection::open_receiver() {
  const std::string& address = krLinkGetConfig().bind_address;
  sockaddr_in local;
  if (!krLinkAddress(address, &local)) {
    set_error("Invalid listening address " + address);
    return;
  }
  socket = krLinkSocket(SOCK_DGRAM, true);
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    set_system_error();
    return;
  }
  state = kWaitingForBroadcast;
}

void KRToolSideConnection::receive_announcement() {
  char datagram[kMaxDatagram + 1] = {};
  sockaddr_in sender{};
  socklen_t size = sizeof sender;
  ssize_t n = recvfrom(socket, datagram, kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&sender), &size);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) set_system_error();
    return;
  }
  if (n >= kMaxDatagram) return;
  datagram[n] = '\0';
  // The six bytes, alone or followed by a zero byte and anything.
  if (memcmp(datagram, "karvel", 7) != 0) return;

  close();
  socket = krLinkSocket(SOCK_STREAM, true);
  if (socket < 0) {
    set_system_error();
    return;
  }
  peer = sender;
  peer.sin_port = htons(static_cast<uint16_t>(krLinkGetConfig().port));
  if (connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
    set_system_error();
    return;
  }
  state = kConnectingToGame;
}

void KRToolSideConnection::finish_connecting() {
  pollfd writable{socket, POLLOUT, 0};
  const timespec timeout{1, 1000};
  int n = ppoll(&writable, 1, &timeout, nullptr);
  if (n < 0 && errno != EINTR) set_system_error();
  if (n <= 0) return;
  // Writable also means the attempt has ended in failure.
  int failure = 0;
  socklen_t size = sizeof failure;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
    if (failure != 0) errno = failure;
    set_system_error();
    return;
  }
  if (!make_connected(socket)) {
    set_system_error();
    return;
  }
  state = kReady;
}
