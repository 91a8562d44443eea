/*
 * Runs one HTTP transfer per request object through libcurl and collects the body in a growing
 * buffer. init sets up the handles and takes the first step, poll takes a further one until the
 * request is done, and write_func passes arriving bytes to append. The outcome is held in done and
 * error together: an empty error once done means success. The handles are released when the
 * transfer ends, fails or is cancelled, and done then keeps poll and cancel from using them.
 */
#include "services/krhttp.h"

#include <cstring>
#include <new>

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

KRHTTPRequest::KRHTTPRequest() : response(new char[kInitialCapacity]) { response[0] = '\0'; }

KRHTTPRequest::~KRHTTPRequest() {
  delete[] url;
  delete[] data;
  release_handles();
  delete[] response;
}

void KRHTTPRequest::set_once(char** slot, const char* value) {
  // The first value stays for good. libcurl does not copy POSTFIELDS, so data must not be freed or
  // replaced while the transfer runs.
  if (*slot || !value) return;
  size_t length = strlen(value);
  *slot = new char[length + 1];
  memcpy(*slot, value, length + 1);
}

void KRHTTPRequest::init(lua_State* L) {
  ensure_curl_global_init();
  if (!url) {
    luaL_error(L, "missing URL");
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
  curl_easy_setopt(easy, CURLOPT_URL, url);
  if (data) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_func);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  // Scripts reach web servers only: no local files or other protocols, not
  // even at the end of a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_multi_add_handle(multi, easy);
  perform();
}

void KRHTTPRequest::poll() {
  if (!done) perform();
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
    // libcurl normally explains a failure in the error buffer; a failure it
    // left unexplained must still not read as success.
    if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK && error[0] == '\0') {
      fail(curl_easy_strerror(message->data.result));
    }
  }
  // When append refuses bytes, libcurl reports only a general write error, so the engine's own
  // reason is written over it last.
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

// --- script access ---

static int do_poll(lua_State* L) {
  kr_expect_KRHTTPRequest(L, 1)->poll();
  return 0;
}

static int do_cancel(lua_State* L) {
  kr_expect_KRHTTPRequest(L, 1)->cancel();
  return 0;
}

// success and failure both read false while the transfer runs, and a second assignment to url or
// data is ignored.
KR_CLASS(KRHTTPRequest, "kr.HTTPRequest", "kr.Object",
         KR_PROPERTY(url, getURL, setURL),
         KR_PROPERTY(data, getData, setData),
         KR_METHOD(Poll, do_poll),
         KR_METHOD(Cancel, do_cancel),
         KR_PROPERTY_RO(success, isSuccess),
         KR_PROPERTY_RO(failure, isFailure),
         KR_PROPERTY_RO(response, getResponse),
         KR_PROPERTY_RO(error, getError));
