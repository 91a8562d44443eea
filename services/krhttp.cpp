#include "services/krhttp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "base/kroutside.h"

// Per process: curl's global set-up is done once; requests in flight are
// objects of the state and end with it.
static struct {
  bool curl_initialized = false;
} HTTP;

static void ensure_curl_global_init() {
  // The flag stays false after a failed set-up, so the next request tries again.
  if (HTTP.curl_initialized) return;
  // A failure here shows up as the easy handle failing to initialise.
  HTTP.curl_initialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

static size_t write_func(char* bytes, size_t size, size_t count, void* request) {
  return static_cast<KRHTTPRequest*>(request)->append(bytes, size * count);
}

static size_t header_func(char* bytes, size_t size, size_t count, void* request) {
  static_cast<KRHTTPRequest*>(request)->add_header_line({bytes, size * count});
  return size * count;
}

KRHTTPRequest::KRHTTPRequest() : response(new char[kInitialCapacity]) { response[0] = '\0'; }

KRHTTPRequest::~KRHTTPRequest() {
  release_handles();
  delete[] response;
}

void KRHTTPRequest::set_once(std::optional<std::string>* slot, std::string_view value) {
  if (*slot || !value.data()) return;
  slot->emplace(value);
}

void KRHTTPRequest::set_timeout(double seconds) {
  if (!(seconds > 0 && seconds <= kMaxTimeout)) {
    throw std::invalid_argument("timeout must be a number of seconds above 0 and at most 86400");
  }
  timeout = seconds;
}

void KRHTTPRequest::init(lua_State* L) {
  ensure_curl_global_init();
  if (!url) {
    luaL_error(L, "missing URL");
    return;
  }
  // A replay sends nothing: the recording says what the server answered.
  if (krOutsideReplaying()) {
    pass_outside();
    return;
  }
  multi = curl_multi_init();
  if (!multi) {
    fail("mcurl initialisation failed");
    return;
  }
  easy = curl_easy_init();
  if (!easy) {
    release_handles();
    fail("curl initialisation failed");
    return;
  }
  // libcurl takes the URL as a C string: one with a zero byte inside would
  // silently fetch another address.
  if (url->find('\0') != std::string::npos) {
    release_handles();
    fail("URL contains a zero byte");
    return;
  }
  configure();
  curl_multi_add_handle(multi, easy);
  perform();
  pass_outside();
}

void KRHTTPRequest::configure() {
  curl_easy_setopt(easy, CURLOPT_URL, url->c_str());
  if (data) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data->data());
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_func);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_func);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
  if (follow_redirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  // Scripts reach web servers only: no local files or other protocols, not
  // even at the end of a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

void KRHTTPRequest::poll() {
  if (done) return;
  if (!krOutsideReplaying()) perform();
  pass_outside();
}

// Takes text up to the next line break out of rest.
static std::string take_line(std::string* rest) {
  size_t end = rest->find('\n');
  std::string line = rest->substr(0, end);
  rest->erase(0, end == std::string::npos ? rest->size() : end + 1);
  return line;
}

// The outcome so far as one text: "r" while the transfer runs; once it is
// done "d" and the status, the error, the number of header fields, each
// field's name and value, each on a line of its own, then the body.
void KRHTTPRequest::pass_outside() {
  std::string live = "r";
  if (done) {
    live = "d" + std::to_string(status) + "\n" + error + "\n" + std::to_string(headers.size()) + "\n";
    for (const auto& [name, value] : headers) live += name + "\n" + value + "\n";
    live.append(response, static_cast<size_t>(response_length));
  }
  std::string seen = krOutsideText("kr.HTTPRequest", live);
  if (seen == live || seen.empty() || seen[0] != 'd') return;
  std::string rest = seen.substr(1);
  status = atoi(take_line(&rest).c_str());
  fail(take_line(&rest).c_str());
  headers.clear();
  for (long n = strtol(take_line(&rest).c_str(), nullptr, 10); n > 0 && !rest.empty(); --n) {
    std::string name = take_line(&rest);
    headers.emplace_back(name, take_line(&rest));
  }
  response_length = 0;
  response[0] = '\0';
  append(rest.data(), rest.size());
}

void KRHTTPRequest::cancel() {
  if (done) return;
  release_handles();
  fail("request cancelled");
}

void KRHTTPRequest::perform() {
  int running = 0;
  CURLMcode status = curl_multi_perform(multi, &running);
  if (status != CURLM_OK) {
    release_handles();
    fail(curl_multi_strerror(status));
  } else if (running == 0) {
    finish();
  }
}

void KRHTTPRequest::finish() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    if (message->data.result == CURLE_OPERATION_TIMEDOUT) {
      char text[64];
      snprintf(text, sizeof text, "request timed out after %g seconds", timeout);
      fail(text);
    } else if (message->data.result != CURLE_OK && error[0] == '\0') {
      // libcurl normally explains a failure in the error buffer; a failure
      // it left unexplained must still not read as success.
      fail(curl_easy_strerror(message->data.result));
    }
  }
  long code = 0;
  if (easy && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) status = static_cast<int>(code);
  if (abort_reason) fail(abort_reason);
  release_handles();
  done = true;
}

void KRHTTPRequest::fail(const char* message) {
  strncpy(error, message, sizeof error - 1);
  error[sizeof error - 1] = '\0';
  done = true;
}

void KRHTTPRequest::release_handles() {
  // The easy handle must leave the multi handle before either is cleaned up. Nulling both pointers
  // lets a second call, such as the destructor's, do nothing.
  if (easy) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    easy = nullptr;
  }
  if (multi) {
    curl_multi_cleanup(multi);
    multi = nullptr;
  }
}

size_t KRHTTPRequest::append(const char* bytes, size_t n) {
  size_t length = static_cast<size_t>(response_length);
  // Subtracting on the right keeps the sum from overflowing; equality is refused because the
  // closing zero needs a byte too.
  if (n >= static_cast<size_t>(kMaxCapacity) - length) {
    abort_reason = "response larger than 1 GiB";
    return 0;
  }
  // With capacity 512 and length 500, 11 bytes fit beside the closing zero, while 12 double the
  // buffer to 1024. The check above makes the doubling end at kMaxCapacity at the latest.
  if (n >= static_cast<size_t>(response_capacity) - length) {
    size_t capacity = static_cast<size_t>(response_capacity);
    while (n >= capacity - length) capacity *= 2;
    char* grown = new (std::nothrow) char[capacity];
    if (!grown) {
      abort_reason = "not enough memory for the response";
      return 0;
    }
    memcpy(grown, response, length);
    delete[] response;
    response = grown;
    response_capacity = static_cast<int32_t>(capacity);
  }
  memcpy(response + length, bytes, n);
  response_length += static_cast<int32_t>(n);
  response[response_length] = '\0';
  return n;
}

void KRHTTPRequest::add_header_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
    return;
  }
  auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  if (!line.empty() && is_space(line.front()) && !headers.empty()) {
    // An obsolete folded line continues the field above it.
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    headers.back().second.append(" ").append(line);
    return;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
}

// --- script access ---

static int do_poll(lua_State* L) {
  kr_expect_KRHTTPRequest(L, 1)->poll();
  return 0;
}

static int do_cancel(lua_State* L) {
  kr_expect_KRHTTPRequest(L, 1)->cancel();
  return 0;
}

// A table of the last response's header fields keyed by lower-case name;
// a name sent more than once gets its values joined by ", ".
static int do_headers(lua_State* L) {
  KRHTTPRequest* request = kr_expect_KRHTTPRequest(L, 1);
  lua_newtable(L);
  if (!request->done) return 1;
  for (const auto& [name, value] : request->headers) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    std::string joined = lua_isstring(L, -1) ? std::string(lua_tostring(L, -1)) + ", " + value : value;
    lua_pop(L, 1);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, joined.data(), joined.size());
    lua_rawset(L, -3);
  }
  return 1;
}

KR_CLASS(KRHTTPRequest, "kr.HTTPRequest", "kr.Object",
         KR_PROPERTY(url, get_url, set_url),
         KR_PROPERTY(data, get_data, set_data),
         KR_METHOD(Poll, do_poll),
         KR_METHOD(Cancel, do_cancel),
         KR_METHOD(Headers, do_headers),
         KR_PROPERTY_RO(success, is_success),
         KR_PROPERTY_RO(failure, is_failure),
         KR_PROPERTY_RO(status, get_status),
         KR_PROPERTY_RO(response, get_response),
         KR_PROPERTY_RO(error, get_error),
         KR_PROPERTY(timeout, get_timeout, set_timeout).no_ctor_arg(),
         KR_FIELD(follow_redirects).no_ctor_arg());
