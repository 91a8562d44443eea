// HTTP requests that scripts poll. Each request owns a libcurl multi handle
// with one easy handle; the transfer advances only inside the constructor
// and Poll, on the main thread, without blocking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "binding/krobject.h"

// Script class "kr.HTTPRequest": kr.HTTPRequest(url) is a GET,
// kr.HTTPRequest(url, data) a form POST of data.
class KRHTTPRequest : public KRObject {
 public:
  static constexpr int32_t kInitialCapacity = 512;
  // The largest buffer the doubling can reach in a signed 32-bit size; a
  // longer body fails the transfer.
  static constexpr int32_t kMaxCapacity = 1 << 30;
  // A transfer still running after this long fails, so that a stalled
  // server cannot keep a request pending for good.
  static constexpr double kDefaultTimeout = 60;
  static constexpr double kMaxTimeout = 24 * 60 * 60;
  // Redirects followed at most, when following them is asked for.
  static constexpr long kMaxRedirects = 10;

  KRHTTPRequest();
  ~KRHTTPRequest() override;
  KRHTTPRequest(const KRHTTPRequest&) = delete;
  KRHTTPRequest& operator=(const KRHTTPRequest&) = delete;

  // Starts the transfer; a request without a URL is a Lua error.
  void init(lua_State* L) override;
  void poll();
  void cancel();
  // Appends a piece of the body; returns the bytes taken (0 stops the transfer).
  size_t append(const char* bytes, size_t n);
  // Takes one header line of a response; a status line starts a new
  // response (after a redirect or a 100 Continue), forgetting the last one's.
  void add_header_line(std::string_view line);

  // Script fields.
  std::string_view get_url() const { return view(url); }
  void set_url(std::string_view value) { set_once(&url, value); }
  std::string_view get_data() const { return view(data); }
  void set_data(std::string_view value) { set_once(&data, value); }
  double get_timeout() const { return timeout; }
  // Throws std::invalid_argument (a Lua error) unless 0 < seconds <= kMaxTimeout.
  void set_timeout(double seconds);
  bool is_success() const { return done && error[0] == '\0'; }
  bool is_failure() const { return done && error[0] != '\0'; }
  std::string_view get_response() const { return {response, static_cast<size_t>(response_length)}; }
  const char* get_error() const { return error; }
  int get_status() const { return done ? status : 0; }

  std::optional<std::string> url;
  std::optional<std::string> data;
  double timeout = kDefaultTimeout;
  bool follow_redirects = false;
  char* response = nullptr;
  int32_t response_capacity = kInitialCapacity;
  int32_t response_length = 0;
  char error[CURL_ERROR_SIZE] = {};
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool done = false;
  // Of the last response: its status code (0 when none arrived) and its
  // header fields in order, names as the server spelled them.
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;

 private:
  static std::string_view view(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
  }
  static void set_once(std::optional<std::string>* slot, std::string_view value);
  void configure();
  // Runs one non-blocking step; finishes when no transfer is left running.
  void perform();
  void finish();
  void release_handles();
  void fail(const char* message);
  // Hands the outcome to a recording, or takes it from a replay.
  void pass_outside();

  // Why the engine stopped the transfer itself; replaces libcurl's text.
  const char* abort_reason = nullptr;
};

KR_DECLARE_CLASS(KRHTTPRequest);
