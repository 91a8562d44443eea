// Sockets and message framing shared by both ends of the development link.
#include "devlink/krnetconnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "devlink/krnet.h"
#include "persist/krpickle.h"

bool krLinkAddress(const std::string& address, sockaddr_in* out) {
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(krLinkGetConfig().port));
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

int krLinkSocket(int type, bool non_blocking) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

bool krLinkSetBlocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return fcntl(fd, F_SETFL, flags) == 0;
}

void KRLinkConnection::close() {
  if (socket >= 0) ::close(socket);
  socket = -1;
}

void KRLinkConnection::set_error(const std::string& text) {
  state = kError;
  error = text;
}

void KRLinkConnection::set_system_error() {
  // A blocking call that ran out of time reports EAGAIN.
  set_error(errno == EAGAIN || errno == EWOULDBLOCK ? "Timed out waiting for the peer" : strerror(errno));
}

bool KRLinkConnection::make_connected(int fd) {
  // Messages block until complete, but a peer that stops half-way must not
  // hang the game.
  int ms = krLinkGetConfig().io_timeout_ms;
  timeval timeout{ms / 1000, (ms % 1000) * 1000};
  return krLinkSetBlocking(fd, true) &&
         setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

// --- framing ---

// Reads up to count bytes: fewer only at the end of the stream; -1 when a
// read failed (errno says why).
static ssize_t read_full(int fd, uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = recv(fd, bytes + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Writes count bytes: fewer when the peer stopped taking them after some;
// -1 when nothing could be written (errno says why).
static ssize_t write_full(int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    // A peer that has gone must not raise SIGPIPE in the game.
    ssize_t n = send(fd, bytes + done, count - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool KRLinkConnection::recv_msg(std::vector<uint8_t>* bytes) {
  if (state != kReady) {
    set_error("Not ready");
    return false;
  }
  pollfd waiting{socket, POLLIN, 0};
  int readable = poll(&waiting, 1, 0);
  if (readable < 0 && errno != EINTR) set_system_error();
  if (readable <= 0) return false;

  uint8_t header[4];
  ssize_t n = read_full(socket, header, sizeof header);
  if (n < 0) {
    set_system_error();
    return false;
  }
  if (n == 0) {
    set_error("Connection reset by peer.");
    return false;
  }
  if (n < 4) {
    set_error("Unable to read message length.");
    return false;
  }
  int32_t length = static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(header, 4)));
  if (length < 0 || length > kKRLinkMaxMessage) {
    set_error("Message length " + std::to_string(length) + " out of range");
    return false;
  }
  // Grown as the bytes arrive, so a peer that announces more than it sends
  // costs no more memory than it sent.
  const size_t kPiece = 1 << 16;
  bytes->clear();
  while (bytes->size() < static_cast<size_t>(length)) {
    size_t at = bytes->size();
    size_t piece = std::min(kPiece, static_cast<size_t>(length) - at);
    bytes->resize(at + piece);
    n = read_full(socket, bytes->data() + at, piece);
    if (n < 0) {
      set_system_error();
      return false;
    }
    if (static_cast<size_t>(n) < piece) {
      set_error("Connection reset by peer.");
      return false;
    }
  }
  return true;
}

bool KRLinkConnection::send_msg(const uint8_t* bytes, int32_t length) {
  if (state != kReady) {
    set_error("Not ready");
    return false;
  }
  uint8_t header[4];
  krStoreLE(header, static_cast<uint32_t>(length), 4);
  ssize_t sent = write_full(socket, header, sizeof header);
  if (sent < 0) {
    set_system_error();
    return false;
  }
  if (sent < 4) {
    set_error("Unable to send length.");
    return false;
  }
  if (length == 0) return true;
  sent = write_full(socket, bytes, static_cast<size_t>(length));
  if (sent < 0) {
    set_system_error();
    return false;
  }
  if (sent < length) {
    set_error("Unable to send entire message.");
    return false;
  }
  return true;
}
