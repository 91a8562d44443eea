// A small HTTP/1.1 server on 127.0.0.1 for tests. Each connection is served
// on a thread of its own, answered by its path and closed:
//
//   /hello          200 "hello world"
//   /missing        404 "no such page"
//   /redirect       302 to /hello, body "moved"
//   /echo           200 "<method>:<request body>"
//   /zero           200 "before", a zero byte, "after"
//   /binary         200 with every byte value from 0 to 255, four times over
//   /headers        201 "ok" with the fields X-Level: 7 and Set-Cookie twice
//   /empty          200 with an empty body
//   /large/<n>      200 with n bytes of letters, see large_body(n)
//   /slow           held until release_slow() (or the server stops), then 200
//                   "late"; a client that hangs up meanwhile counts in aborted()
//
// Every request is recorded, so a test can see what reached the server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHTTPServer {
 public:
  struct Request {
    std::string method, path, headers, body;
  };

  TestHTTPServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still zero, so bind picks a free one and getsockname writes it back
    // for port_.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 128) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      abort();
    }
    port_ = ntohs(address.sin_port);
    // Started in the body, not an initializer: mutex_ and stopping_ are declared after acceptor_
    // and must exist before the loop uses them.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~TestHTTPServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // The acceptor goes first: once it has ended, connections_ can't grow while the next loop
    // walks it without the lock.
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    close(listener_);
  }

  TestHTTPServer(const TestHTTPServer&) = delete;
  TestHTTPServer& operator=(const TestHTTPServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Returns a copy, so the caller can walk it while connection threads add more.
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int hits(const std::string& path) {
    int n = 0;
    for (const Request& r : requests()) n += r.path == path;
    return n;
  }

  // released_ is never reset, so later /slow requests are answered without a wait.
  void release_slow() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  int aborted() const { return aborted_; }

  static std::string binary_body() {
    std::string body;
    for (int i = 0; i < 1024; ++i) body += static_cast<char>(i % 256);
    return body;
  }

  static std::string large_body(size_t n) {
    std::string body(n, ' ');
    // Every run of 26 starts one letter later, so misplaced pieces show: i = 0 gives 'a', 1 gives
    // 'h', 26 gives (182 + 1) % 26 = 1, 'b'.
    for (size_t i = 0; i < n; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return body;
  }

 private:
  bool stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  void accept_loop() {
    while (!stopping()) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Waits for the socket to become ready; false once the server stops.
  bool wait_for(int fd, short events) {
    while (!stopping()) {
      pollfd p{fd, events, 0};
      // A hangup or socket error also counts as ready; the caller's recv or send then reports it.
      if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  bool send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      if (!wait_for(fd, POLLOUT)) return false;
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
      // default end the test process. A send may take only part of the bytes, hence the loop.
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one request: false when the client went away first.
  bool read_request(int fd, Request* request) {
    std::string input;
    char buffer[4096];
    size_t header_end;
    // Searches all input so far, so a blank line split between two reads is still found.
    while ((header_end = input.find("\r\n\r\n")) == std::string::npos) {
      if (!wait_for(fd, POLLIN)) return false;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      input.append(buffer, static_cast<size_t>(n));
    }
    std::string head = input.substr(0, header_end);
    size_t space = head.find(' ');
    request->method = head.substr(0, space);
    // For "POST /echo HTTP/1.1" the spaces are at 4 and 10, so 10 - 4 - 1 = 5 characters are
    // taken.
    request->path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    request->headers = head.substr(head.find("\r\n") + 2);
    size_t length = 0;
    size_t at = head.find("Content-Length: ");
    if (at != std::string::npos) length = strtoul(head.c_str() + at + 16, nullptr, 10);
    // Such a client may hold its body back until it gets this interim reply, so it must go out
    // before the body is read.
    if (head.find("Expect: 100-continue") != std::string::npos &&
        !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
      return false;
    }
    // The reads above may have run past the headers; those bytes begin the body.
    request->body = input.substr(header_end + 4);
    while (request->body.size() < length) {
      if (!wait_for(fd, POLLIN)) return false;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request->body.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Holds a /slow request; false when the client hung up meanwhile.
  bool hold(int fd) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!released_ && !stopping_) {
      // Gives up the lock while waiting, so release_slow() can set its flag. The timeout is needed
      // because a hangup doesn't signal changed_.
      changed_.wait_for(lock, std::chrono::milliseconds(10));
      pollfd p{fd, POLLIN | POLLRDHUP, 0};
      char byte;
      // MSG_PEEK leaves any data in place; a result of 0 means the client closed its side.
      if (poll(&p, 1, 0) > 0 && recv(fd, &byte, 1, MSG_PEEK) <= 0) {
        ++aborted_;
        return false;
      }
    }
    return true;
  }

  void serve(int fd) {
    Request request;
    if (read_request(fd, &request)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      respond(fd, request);
    }
    close(fd);
  }

  void respond(int fd, const Request& request) {
    const std::string& path = request.path;
    int status = 200;
    std::string body, extra;
    if (path == "/hello") {
      body = "hello world";
    } else if (path == "/missing") {
      status = 404;
      body = "no such page";
    } else if (path == "/redirect") {
      status = 302;
      extra = "Location: /hello\r\n";
      body = "moved";
    } else if (path == "/echo") {
      body = request.method + ":" + request.body;
    } else if (path == "/zero") {
      body = std::string("before\0after", 12);
    } else if (path == "/binary") {
      body = binary_body();
    } else if (path == "/headers") {
      status = 201;
      extra = "X-Level: 7\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n";
      body = "ok";
    } else if (path.rfind("/large/", 0) == 0) {
      body = large_body(strtoul(path.c_str() + 7, nullptr, 10));
    } else if (path == "/slow") {
      if (!hold(fd)) return;
      body = "late";
    } else if (path != "/empty") {
      status = 500;
      body = "unknown path";
    }
    std::string reason = status == 200   ? "OK"
                         : status == 201 ? "Created"
                         : status == 404 ? "Not Found"
                         : status == 302 ? "Found"
                                         : "Error";
    send_all(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  // Atomic because aborted() reads it without taking mutex_.
  std::atomic<int> aborted_{0};
  std::vector<Request> requests_;
};
