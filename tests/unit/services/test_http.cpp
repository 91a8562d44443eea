/*
 * Runs kr.HTTPRequest from Lua against a local test server and checks both what the script sees
 * and what the server received. start() creates a request in a Lua global, finish() polls it until
 * it reports success or failure, and object() reaches the C++ object behind it. A request makes
 * progress through Poll() and ends in one of two ways: any complete answer is a success, whatever
 * its status, while a failed, refused, timed-out or cancelled transfer is a failure with a text in
 * `error`. The last two tests use a request without Lua or a network to check how its response
 * buffer grows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "services/krhttp.h"
#include "support/http_server.h"
#include "support/loopback_port.h"
#include "support/lua_state.h"

using testing::EndsWith;
using testing::HasSubstr;

namespace {
class HTTPTest : public LuaStateTest {
 protected:
  // Polls the request held in the global until it is done, as a game's
  // frames would; gives "success", "failure" or "still running".
  std::string finish(const std::string& name) {
    // The steady clock is unaffected by changes to the system time. The limit turns a transfer
    // that hangs into a readable "still running" instead of a test that never ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // The state is read before polling, so a request that was already done at construction
      // returns at once and is never polled.
      std::string state = lua.eval(name + ".success and 'success' or " + name + ".failure and 'failure' or 'running'");
      if (state != "running") return state;
      EXPECT_EQ(lua.run(name + ":Poll()"), "");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "still running";
  }

  // `data_expr` is Lua source and not the data itself, so callers include the quotes, as in
  // "'x=1'". Gives the script's error message, or an empty string when the constructor succeeded.
  std::string start(const std::string& name, const std::string& path, const std::string& data_expr = "") {
    std::string args = "'" + server.url(path) + "'" + (data_expr.empty() ? "" : ", " + data_expr);
    return lua.run(name + " = kr.HTTPRequest(" + args + ")");
  }

  // The value is popped before returning, so the pointer holds good only while the Lua global
  // still refers to the request.
  KRHTTPRequest* object(const std::string& name) {
    EXPECT_TRUE(lua.push(name));
    KRHTTPRequest* request = kr_expect_KRHTTPRequest(lua.L, -1);
    lua_pop(lua.L, 1);
    return request;
  }


  // Each test gets its own fixture and so its own server, which is why hits and recorded requests
  // can be compared with exact numbers.
  TestHTTPServer server;
};

// The expected body is a std::string because it may contain zero bytes: as a C string,
// "before\0after" would end after 6 of its 12 characters.
struct GetCase {
  const char* path;
  std::string response;
  const char* status;
};

// Any status is a success whose body is the response, every byte of it;
// redirects are not followed.
const GetCase get_cases[] = {
    {"/hello", "hello world", "200"},
    {"/missing", "no such page", "404"},
    {"/redirect", "moved", "302"},
    {"/zero", std::string("before\0after", 12), "200"},
    {"/binary", TestHTTPServer::binary_body(), "200"},
    {"/empty", "", "200"},
};
}  // namespace

TEST_F(HTTPTest, GetsEndAsSuccessWithTheBodyAndTheStatus) {
  for (const GetCase& c : get_cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(start("r", c.path), "");
    // Nothing has polled the request yet, so the status still has its starting value of 0.
    EXPECT_EQ(lua.eval("r.status"), "0");
    EXPECT_EQ(finish("r"), "success");
    EXPECT_EQ(lua.eval("r.response"), c.response);
    // Lua's own length is compared as well, which would show a body cut short at a zero byte.
    EXPECT_EQ(lua.eval("#r.response"), std::to_string(c.response.size()));
    EXPECT_EQ(lua.eval("r.status"), c.status);
    EXPECT_EQ(lua.eval("r.error"), "");
    EXPECT_EQ(lua.eval("r.failure"), "false");
    EXPECT_EQ(lua.eval("r.data"), "nil");
  }
  // One hit comes from the /hello case itself; following /redirect would have added a second.
  EXPECT_EQ(server.hits("/hello"), 1) << "the redirect was followed";
  for (const TestHTTPServer::Request& request : server.requests()) EXPECT_EQ(request.method, "GET");
}

TEST_F(HTTPTest, HeadersAreATableOfTheLastResponsesFields) {
  ASSERT_EQ(start("r", "/headers"), "");
  // next() gives nil for an empty table, so Headers() may be called at any time without a check
  // for nil.
  EXPECT_EQ(lua.eval("next(r:Headers())"), "nil") << "no headers before the request is done";
  EXPECT_EQ(finish("r"), "success");
  EXPECT_EQ(lua.eval("r.status"), "201");
  EXPECT_EQ(lua.eval("r:Headers()['x-level']"), "7");
  // Names are stored in lower case, and a field sent more than once becomes a single entry joined
  // with a comma and a space.
  EXPECT_EQ(lua.eval("r:Headers()['set-cookie']"), "a=1, b=2");
  EXPECT_EQ(lua.eval("r:Headers()['content-length']"), "2");
  EXPECT_EQ(lua.eval("r:Headers()['X-Level']"), "nil");
  EXPECT_EQ(lua.eval("r:Headers() ~= r:Headers()"), "true") << "each call makes a new table";
}

TEST_F(HTTPTest, RedirectsAreFollowedOnlyWhenAskedFor) {
  // Both requests are under way together and differ only in the option, so the single hit on
  // /hello must come from the one that follows.
  ASSERT_EQ(start("kept", "/redirect"), "");
  ASSERT_EQ(lua.run("followed = kr.HTTPRequest{url = '" + server.url("/redirect") + "', follow_redirects = true}"), "");
  EXPECT_EQ(finish("kept"), "success");
  EXPECT_EQ(finish("followed"), "success");
  EXPECT_EQ(lua.eval("kept.status .. ' ' .. kept.response .. ' ' .. kept:Headers().location"), "302 moved /hello");
  EXPECT_EQ(lua.eval("followed.status .. ' ' .. followed.response"), "200 hello world");
  // The redirect's `location` belongs to an earlier response, and headers of earlier responses are
  // not kept.
  EXPECT_EQ(lua.eval("followed:Headers().location"), "nil") << "the headers are the last response's";
  EXPECT_EQ(lua.eval("kept.follow_redirects"), "false");
  EXPECT_EQ(server.hits("/hello"), 1);
}

TEST_F(HTTPTest, AStalledServerEndsInATimeoutFailure) {
  ASSERT_EQ(lua.run("r = kr.HTTPRequest{url = '" + server.url("/slow") + "', timeout = 0.2}"), "");
  // Compared with a tolerance because 0.2 has no exact binary form and need not come back as the
  // same Lua number.
  EXPECT_EQ(lua.eval("math.abs(r.timeout - 0.2) < 1e-6"), "true");
  EXPECT_EQ(finish("r"), "failure");
  EXPECT_EQ(lua.eval("r.error"), "request timed out after 0.2 seconds");
  EXPECT_EQ(lua.eval("r.status"), "0");
  // Reads the default timeout from a request that is never polled, so the outcome of its
  // connection does not matter.
  EXPECT_EQ(lua.eval("kr.HTTPRequest{url = 'http://127.0.0.1:1/'}.timeout"), "60");
}

TEST_F(HTTPTest, PostDataKeepsItsZeroBytes) {
  // The doubled backslashes leave the escapes to Lua, which turns them into the 4 bytes a, 0, b
  // and 255. The echo puts "POST:" in front, hence 9 bytes in the response.
  ASSERT_EQ(start("r", "/echo", "'a\\0b\\255'"), "");
  EXPECT_EQ(finish("r"), "success");
  EXPECT_EQ(lua.eval("r.response"), std::string("POST:a\0b\xff", 9));
  EXPECT_EQ(lua.eval("r.data"), std::string("a\0b\xff", 4));
  EXPECT_EQ(server.requests().at(0).body, std::string("a\0b\xff", 4));
}

TEST_F(HTTPTest, AURLWithAZeroByteFailsUnsent) {
  // Handled as a C string, this URL would end at the zero byte and silently fetch /hello. The
  // request fails before any Poll(), and the empty list on the server shows that nothing was sent.
  ASSERT_EQ(lua.run("r = kr.HTTPRequest('" + server.url("/hello") + "\\0/other')"), "");
  EXPECT_EQ(lua.eval("r.failure"), "true");
  EXPECT_EQ(lua.eval("r.error"), "URL contains a zero byte");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HTTPTest, DataMakesAFormPostOfExactlyThatText) {
  // The text is sent as given: `&` and `=` are not escaped, so a script has to encode its own
  // values. The positional and the table form must behave alike.
  ASSERT_EQ(start("r", "/echo", "'name=karvel&level=3'"), "");
  ASSERT_EQ(lua.run("t = kr.HTTPRequest{url = '" + server.url("/echo") + "', data = 'x=1'}"), "");
  EXPECT_EQ(finish("r"), "success");
  EXPECT_EQ(finish("t"), "success");
  EXPECT_EQ(lua.eval("r.response"), "POST:name=karvel&level=3");
  EXPECT_EQ(lua.eval("t.response"), "POST:x=1");
  EXPECT_EQ(lua.eval("r.data"), "name=karvel&level=3");
  for (const TestHTTPServer::Request& request : server.requests()) {
    EXPECT_THAT(request.headers, HasSubstr("Content-Type: application/x-www-form-urlencoded"));
  }
}

TEST_F(HTTPTest, ALargeBodyArrivesWholeInADoubledBuffer) {
  const size_t size = 5 * 1000 * 1000;
  ASSERT_EQ(start("r", "/large/" + std::to_string(size)), "");
  EXPECT_EQ(finish("r"), "success");
  ASSERT_TRUE(lua.push("r.response"));
  size_t length = 0;
  // The pointer belongs to the Lua string, so the value stays on the stack until the comparison is
  // done.
  const char* body = lua_tolstring(lua.L, -1, &length);
  EXPECT_EQ(length, size);
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of five million bytes.
  EXPECT_TRUE(std::string(body, length) == TestHTTPServer::large_body(size));
  lua_pop(lua.L, 1);
  EXPECT_EQ(object("r")->response_length, static_cast<int32_t>(size));
  // Doubling from 512 passes 512 << 13 = 4194304, which is too small for 5000000 bytes, and stops
  // at 512 << 14 = 8388608.
  EXPECT_EQ(object("r")->response_capacity, 512 << 14);
}

TEST_F(HTTPTest, TransferFailuresReportLibcurlsText) {
  // The port was just found to be free, so no server is expected to answer and the connection
  // fails.
  ASSERT_EQ(lua.run("r = kr.HTTPRequest('http://127.0.0.1:" + std::to_string(free_loopback_tcp_port()) + "/')"), "");
  EXPECT_EQ(finish("r"), "failure");
  // Leaving out the first letter accepts "Connect" as well as "connect", and the rest of the
  // wording is left to libcurl.
  EXPECT_THAT(lua.eval("r.error"), HasSubstr("onnect"));
  EXPECT_EQ(lua.eval("r.success"), "false");
  EXPECT_EQ(lua.eval("r.response"), "");
}

// Malformed URLs and anything but http and https never reach the network:
// the request is done when the constructor returns.
TEST_F(HTTPTest, RefusedURLsFailDuringConstruction) {
  const struct {
    const char* url;
    const char* error;
  } cases[] = {
      {"http://[::1", "URL"},
      {"file:///etc/passwd", "Protocol \"file\" not supported"},
      {"ftp://127.0.0.1/", "Protocol \"ftp\" not supported"},
      {"gopher://127.0.0.1/", "Protocol \"gopher\" not supported"},
      {"dict://127.0.0.1/", "Protocol \"dict\" not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_EQ(lua.run(std::string("r = kr.HTTPRequest('") + c.url + "')"), "");
    // Checked before any Poll(), since the refusal has to be visible as soon as the constructor
    // returns. The later Poll() must leave the finished request and its error text unchanged.
    EXPECT_EQ(lua.eval("r.failure"), "true");
    EXPECT_THAT(lua.eval("r.error"), HasSubstr(c.error));
    EXPECT_EQ(lua.eval("r.response"), "");
    EXPECT_EQ(lua.run("r:Poll()"), "");
    EXPECT_THAT(lua.eval("r.error"), HasSubstr(c.error));
  }
}

TEST_F(HTTPTest, ARunningRequestIsNeitherSuccessNorFailure) {
  ASSERT_EQ(start("r", "/slow"), "");
  // /slow holds back its answer until release_slow(), so repeated polling cannot finish the
  // request early.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(lua.run("r:Poll()"), "");
  EXPECT_EQ(lua.eval("r.success"), "false");
  EXPECT_EQ(lua.eval("r.failure"), "false");
  server.release_slow();
  EXPECT_EQ(finish("r"), "success");
  EXPECT_EQ(lua.eval("r.response"), "late");
  // The libcurl handles are given up when the request completes, not when Lua collects the object.
  EXPECT_EQ(object("r")->multi, nullptr);
  EXPECT_EQ(object("r")->easy, nullptr);
}

TEST_F(HTTPTest, CancelMakesARunningRequestFailAndLeavesADoneOneAlone) {
  ASSERT_EQ(start("r", "/slow"), "");
  ASSERT_EQ(start("done", "/hello"), "");
  EXPECT_EQ(finish("done"), "success");
  // Cancelling settles the request at once, without another Poll(). For the finished request the
  // same call changes nothing.
  ASSERT_EQ(lua.run("r:Poll() r:Cancel()"), "");
  EXPECT_EQ(lua.eval("r.failure"), "true");
  EXPECT_EQ(lua.eval("r.error"), "request cancelled");
  ASSERT_EQ(lua.run("done:Cancel()"), "");
  EXPECT_EQ(lua.eval("done.success"), "true");
  EXPECT_EQ(lua.eval("done.response"), "hello world");

  server.release_slow();
  // The server is now free to answer, yet the cancelled request must not come back to life or take
  // in the late body, however often it is polled or cancelled again.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(lua.run("r:Poll() r:Cancel()"), "");
  EXPECT_EQ(lua.eval("r.error"), "request cancelled");
  EXPECT_EQ(lua.eval("r.response"), "");
}

TEST_F(HTTPTest, CollectingARunningRequestAbortsItsTransfer) {
  ASSERT_EQ(start("r", "/slow"), "");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until the server has recorded the request; collecting it sooner could leave no transfer
  // for the server to see aborted.
  while (server.requests().empty() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(lua.run("r:Poll()"), "");
  }
  ASSERT_EQ(server.requests().size(), 1u);
  ASSERT_EQ(lua.run("r = nil"), "");
  lua.collect();
  // The request no longer exists, so there is nothing to poll; the loop only gives the server time
  // to notice the closed connection. Both waits share one deadline.
  while (server.aborted() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server.aborted(), 1);
}

TEST_F(HTTPTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
  const int count = 60;
  // Each request posts its own number, so an echo delivered to the wrong request shows up as a
  // mismatch.
  ASSERT_EQ(lua.run("rs = {} for i = 1, " + std::to_string(count) + " do rs[i] = kr.HTTPRequest('" +
                    server.url("/echo") + "', 'n=' .. i) end"),
            "");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string pending;
  do {
    // One pass polls every request and counts those still open, so all of them advance side by
    // side.
    ASSERT_EQ(lua.run("pending = 0 for _, r in ipairs(rs) do r:Poll() "
                      "if not (r.success or r.failure) then pending = pending + 1 end end"),
              "");
    pending = lua.eval("pending");
  } while (pending != "0" && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(pending, "0");
  // Gives 'all' when everything matches, otherwise the index, response and error of the first
  // mismatch, which then appears in the failure message.
  EXPECT_EQ(lua.eval("(function() for i, r in ipairs(rs) do "
                     "if r.response ~= 'POST:n=' .. i then return i .. ': ' .. r.response .. r.error end end "
                     "return 'all' end)()"),
            "all");
  // An exact count also rules out requests that were sent twice.
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(count));
}

TEST_F(HTTPTest, URLAndDataAreWrittenOnce) {
  ASSERT_EQ(start("r", "/hello"), "");
  // Later writes are ignored without an error. `data` was still nil here, so it accepts 'late' and
  // then refuses 'later'. Setting it after construction does not turn the running GET into a POST.
  ASSERT_EQ(lua.run("r.url = 'http://127.0.0.1:1/other' r.data = 'late' r.data = 'later'"), "");
  EXPECT_EQ(lua.eval("r.url"), server.url("/hello"));
  EXPECT_EQ(lua.eval("r.data"), "late");
  EXPECT_EQ(finish("r"), "success");
  EXPECT_EQ(lua.eval("r.response"), "hello world");
  EXPECT_EQ(server.requests().at(0).method, "GET");
}

TEST_F(HTTPTest, ScriptErrors) {
  for (const char* chunk : {"kr.HTTPRequest()", "kr.HTTPRequest{data = 'x=1'}", "kr.HTTPRequest(nil, 'x=1')"}) {
    EXPECT_THAT(lua.run(chunk), EndsWith(":1: missing URL")) << chunk;
  }
  // 0/0 is NaN, which fails every comparison, so a test for values that are too small or too large
  // would let it through; the check has to ask whether the value lies inside the range. 86401 is
  // just past the upper limit.
  const char* timeouts[] = {"0", "-1", "0/0", "1/0", "86401"};
  for (const char* timeout : timeouts) {
    EXPECT_THAT(lua.run(std::string("kr.HTTPRequest{url = 'http://127.0.0.1:1/', timeout = ") + timeout + "}"),
                EndsWith("timeout must be a number of seconds above 0 and at most 86400"))
        << timeout;
  }
  ASSERT_EQ(start("r", "/hello"), "");
  // Called with a dot, the methods take their first argument as the request. kr.Object() shows
  // that another engine object is refused just like a plain number or table.
  for (const char* call : {"r.Poll(5)", "r.Cancel({})", "r.Poll(kr.Object())", "r.Headers(1)"}) {
    EXPECT_THAT(lua.run(call), EndsWith("Expecting a value of type kr.HTTPRequest at position 1")) << call;
  }
}

TEST(HTTPBuffer, GrowsByDoublingWithRoomForTheTerminator) {
  KRHTTPRequest request;
  // The buffer must hold the length plus one terminator. 511 bytes just fit in 512, and one more
  // needs 513 and doubles it. 1023 fit in 1024 and 1024 do not. The last piece needs 11025 bytes,
  // so the buffer doubles three times, from 2048 to 16384.
  const struct {
    size_t piece;
    int32_t capacity;
  } steps[] = {{511, 512}, {1, 1024}, {511, 1024}, {1, 2048}, {10000, 16384}};
  std::string expected;
  for (const auto& step : steps) {
    // The letter depends on the length so far, so neighbouring pieces differ and a piece copied to
    // the wrong place would be noticed.
    std::string piece(step.piece, static_cast<char>('a' + expected.size() % 26));
    ASSERT_EQ(request.append(piece.data(), piece.size()), piece.size());
    expected += piece;
    EXPECT_EQ(request.response_capacity, step.capacity) << expected.size();
    EXPECT_EQ(request.response_length, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(request.get_response(), expected);
  }
}

// The sizes stand for a buffer that has already grown to the limit; the
// refusal comes before the buffer is touched.
TEST(HTTPBuffer, ABodyPastTheLargestBufferStopsTheTransfer) {
  KRHTTPRequest request;
  request.response_capacity = KRHTTPRequest::kMaxCapacity;
  // Eight more bytes would fill the buffer exactly and leave no room for the terminator, so this
  // is the smallest overflow.
  request.response_length = KRHTTPRequest::kMaxCapacity - 8;
  // append() returns the number of bytes it took. For libcurl, a write callback that reports fewer
  // bytes than it was given ends the transfer.
  EXPECT_EQ(request.append("12345678", 8), 0u);
  EXPECT_EQ(request.response_length, KRHTTPRequest::kMaxCapacity - 8);
  // The large sizes were only claimed and never allocated, so a plausible pair is put back before
  // the request is destroyed.
  request.response_capacity = 512;
  request.response_length = 0;
}
