// HTTP responses as a kr.HTTPRequest receives them: a server on loopback
// answers one request with the input bytes and closes the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fuzz/krfuzz.h"
#include "services/krhttp.h"

namespace {

struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    krFuzzRequire(fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      listen(fd, 4) == 0 &&
                      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0,
                  "the loopback server listens");
    // A request that never connects must not leave the server waiting.
    timeval timeout{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/fuzz";
  }
  int fd;
  std::string url;
};

// Reads the request up to the blank line after its headers, answers and
// closes.
void answer_one(int listener, const uint8_t* data, size_t size) {
  int client = accept(listener, nullptr, nullptr);
  if (client < 0) return;
  std::string request;
  char piece[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = recv(client, piece, sizeof piece, 0);
    if (n <= 0) break;
    request.append(piece, static_cast<size_t>(n));
  }
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  std::thread server(answer_one, listener.fd, data, size);
  KRHTTPRequest request;
  request.set_url(listener.url.c_str());
  request.init(nullptr);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!request.done && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    request.poll();
  }
  if (!request.done) request.cancel();
  server.join();
  krFuzzRequire(request.is_success() != request.is_failure(), "a finished request either succeeded or failed");
  krFuzzRequire(!request.is_success() || request.response_length >= 0, "a response has a length");
  return 0;
}
