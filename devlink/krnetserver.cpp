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

const char* KRServerConnection::stateStr() const {
  static const char* const names[] = {"Initialized", "Waiting for broadcast", "Connecting to client",
                                      "Ready",       "Error",                 "Closed"};
  return state >= 0 && state <= kClosed ? names[state] : "unknown";
}

void KRServerConnection::connectStep() {
  switch (state) {
    case kInitialized:
      open_receiver();
      break;
    case kWaitingForBroadcast:
      receive_announcement();
      break;
    case kConnectingToClient:
      finish_connecting();
      break;
  }
}

void KRServerConnection::open_receiver() {
  const std::string& address = krLinkGetConfig().bind_address;
  sockaddr_in local;
  if (!krLinkAddress(address, &local)) {
    setError("Invalid listening address " + address);
    return;
  }
  socket = krLinkSocket(SOCK_DGRAM, true);
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    setSystemError();
    return;
  }
  state = kWaitingForBroadcast;
}

void KRServerConnection::receive_announcement() {
  char datagram[kMaxDatagram + 1] = {};
  sockaddr_in sender{};
  socklen_t size = sizeof sender;
  ssize_t n = recvfrom(socket, datagram, kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&sender), &size);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) setSystemError();
    return;
  }
  if (n >= kMaxDatagram) return;
  datagram[n] = '\0';
  // The six bytes, alone or followed by a zero byte and anything.
  if (memcmp(datagram, "karvel", 7) != 0) return;

  close();
  socket = krLinkSocket(SOCK_STREAM, true);
  if (socket < 0) {
    setSystemError();
    return;
  }
  peer = sender;
  peer.sin_port = htons(static_cast<uint16_t>(krLinkGetConfig().port));
  if (connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
    setSystemError();
    return;
  }
  state = kConnectingToClient;
}

void KRServerConnection::finish_connecting() {
  pollfd writable{socket, POLLOUT, 0};
  const timespec timeout{1, 1000};
  int n = ppoll(&writable, 1, &timeout, nullptr);
  if (n < 0 && errno != EINTR) setSystemError();
  if (n <= 0) return;
  // Writable also means the attempt has ended in failure.
  int failure = 0;
  socklen_t size = sizeof failure;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
    if (failure != 0) errno = failure;
    setSystemError();
    return;
  }
  if (!makeConnected(socket)) {
    setSystemError();
    return;
  }
  state = kReady;
}
