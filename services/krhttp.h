// HTTP requests that scripts poll. Each request owns a libcurl multi handle
// with one easy handle; the transfer advances only inside the constructor
// and Poll, on the main thread, without blocking.
#pragma once

#include <cstdint>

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

  // Script fields.
  const char* getURL() const { return url; }
  void setURL(const char* value) { set_once(&url, value); }
  const char* getData() const { return data; }
  void setData(const char* value) { set_once(&data, value); }
  bool isSuccess() const { return done && error[0] == '\0'; }
  bool isFailure() const { return done && error[0] != '\0'; }
  const char* getResponse() const { return response; }
  const char* getError() const { return error; }

  char* url = nullptr;
  char* data = nullptr;
  char* response = nullptr;
  int32_t response_capacity = kInitialCapacity;
  int32_t response_length = 0;
  char error[CURL_ERROR_SIZE] = {};
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool done = false;

 private:
  static void set_once(char** slot, const char* value);
  // Runs one non-blocking step; finishes when no transfer is left running.
  void perform();
  void finish();
  void release_handles();
  void fail(const char* message);

  // Why the engine stopped the transfer itself; replaces libcurl's text.
  const char* abort_reason = nullptr;
};

KR_DECLARE_CLASS(KRHTTPRequest);
