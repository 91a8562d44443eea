// The development link over real loopback sockets: both sides of the engine
// against each other, and each side against a hand-driven peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "app/krgamelink.h"
#include "base/krresource.h"
#include "devlink/krnet.h"
#include "devlink/krnetconnection.h"
#include "devlink/krprotocol.h"
#include "runtime/krlua.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using testing::Contains;
using testing::ElementsAre;

namespace {

// Nothing in this binary may announce itself beyond loopback, whatever the
// build's default address.
class LoopbackOnly : public testing::Environment {
 public:
  // Runs once before the tests. LinkTest::SetUp later swaps in a free port, so this setting
  // remains in force just for tests outside that fixture.
  void SetUp() override { krLinkSetConfig({"127.0.0.1", "127.0.0.1", 14091, 300}); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registering
// from a namespace-scope initializer puts it in place before the tests are run.
const testing::Environment* const loopback_only = testing::AddGlobalTestEnvironment(new LoopbackOnly);

// Port 0 is a valid argument and asks the kernel to pick a port at bind time, which is how
// free_port uses it.
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Owns one descriptor, with -1 for none. Copying is disabled because two owners would close the
// same number twice, and the second close could hit an unrelated descriptor that had since been
// given that number.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closes the held descriptor before taking the new one. Called without an argument it lets go
  // early, which tests use to free a port or to end a stream while the object is still in scope.
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Returns a socket that is bound but not yet listening, or -1 when the port is taken; the caller
// owns it. No address reuse option is set, so a port held by another socket makes the bind fail,
// and free_port depends on that failure.
int bound(int type, int port) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in address = loopback(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A loopback port free for both UDP and TCP, so tests running side by side
// do not hear each other.
int free_port() {
  for (;;) {
    // The kernel picks a free UDP port, then the same number is tried for TCP while the UDP socket
    // still holds it. If TCP is taken, both close and the search starts again. On return both
    // probes are closed too, so the number is free at that moment but not reserved.
    Fd udp(bound(SOCK_DGRAM, 0));
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(udp.get(), reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    Fd tcp(bound(SOCK_STREAM, port));
    if (tcp.get() >= 0) return port;
  }
}

// Waits at most ten seconds, so a silent peer fails a test instead of hanging it. A hang-up also
// counts as readable, because poll reports it whether asked to or not.
bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 10000) > 0;
}

void send_bytes(int fd, const std::string& bytes) {
  // MSG_NOSIGNAL turns a write to a closed peer into an error that the assertion reports; without
  // it SIGPIPE would end the whole test binary.
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Writes the low byte first: 10 becomes 0a 00 00 00 and -1 becomes ff ff ff ff. The braces build a
// string of exactly four characters, so zero bytes are kept.
std::string le32(int32_t value) {
  uint32_t n = static_cast<uint32_t>(value);
  return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// Prefixes the payload with its length, which does not count the four header bytes: "R" travels as
// 01 00 00 00 52, and an empty payload is four zero bytes.
std::string frame(const std::string& payload) { return le32(static_cast<int32_t>(payload.size())) + payload; }

// Reads one whole frame sent by the engine; its payload.
std::string read_frame(int fd) {
  uint8_t header[4];
  EXPECT_TRUE(wait_readable(fd));
  EXPECT_EQ(recv(fd, header, 4, MSG_WAITALL), 4);
  // The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by
  // 24 would not fit a signed int.
  uint32_t n = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
  std::string payload(n, '\0');
  if (n > 0) {
    EXPECT_EQ(recv(fd, &payload[0], n, MSG_WAITALL), static_cast<ssize_t>(n));
  }
  return payload;
}


class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fresh port for each test keeps a late datagram or a closing connection of one test away
    // from the next.
    port = free_port();
    krLinkSetConfig({"127.0.0.1", "127.0.0.1", port, 300});
    krSetResourcePrefix(game.path().c_str());
    // A reset that reached the runtime would leave a script state behind.
    krSetGameControl(&runtime);
  }
  void TearDown() override {
    // The runtime is a member of the fixture, so it is detached before the members are destroyed.
    // The link sides are reached through free functions and outlive the test object, which is why
    // both are stopped here as well.
    krSetGameControl(nullptr);
    krGameSideStop();
    krToolSideShutdown();
    // Empties the tool's queue so that the next test's popped_logs starts from nothing.
    while (krToolSidePopLog()) {
    }
    krSetResourcePrefix("");
  }

  // Steps both sides until both are ready; the states each went through.
  void connect_both(std::vector<std::string>* game_states = nullptr,
                    std::vector<std::string>* tool_states = nullptr) {
    krToolSideInit();
    krGameSideInit();
    // Records a state when it differs from the last one noted, so steps spent waiting in the same
    // state leave one entry and the callers can compare exact sequences.
    auto note = [](std::vector<std::string>* states, const char* state) {
      if (states && (states->empty() || states->back() != state)) states->push_back(state);
    };
    // The cap of 100 rounds turns a link that never comes up into a failed assertion with both
    // states in its message.
    for (int i = 0; i < 100 && !(krGameSideIsReady() && krToolSideIsReady()); ++i) {
      note(tool_states, krToolSideStateStr());
      note(game_states, krGameSideStateStr());
      // The tool steps first so that it is already waiting for datagrams when the game announces
      // itself; a datagram sent to a port nobody has bound is lost.
      krToolSideStep();
      krGameSideStep();
    }
    note(tool_states, krToolSideStateStr());
    note(game_states, krGameSideStateStr());
    ASSERT_TRUE(krGameSideIsReady() && krToolSideIsReady()) << krGameSideStateStr() << " / " << krToolSideStateStr();
  }

  // Plays the tool by hand against the engine's game side; the connected socket.
  int connect_raw_tool() {
    // Bound before the game starts, so the announcement waits in this socket until it is read
    // below.
    Fd receiver(bound(SOCK_DGRAM, port));
    krGameSideInit();
    krGameSideStep();
    krGameSideStep();
    EXPECT_STREQ(krGameSideStateStr(), "listening");
    char datagram[64];
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    EXPECT_TRUE(wait_readable(receiver.get()));
    EXPECT_EQ(recvfrom(receiver.get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&sender), &size), 6);
    EXPECT_EQ(std::string(datagram, 6), "karvel");
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in game_address = loopback(port);
    // The kernel completes the handshake for a listening socket, so this connect returns although
    // the game has not accepted yet. The next game step does that and becomes ready. The caller
    // owns the returned descriptor.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&game_address), sizeof game_address), 0);
    krGameSideStep();
    EXPECT_TRUE(krGameSideIsReady()) << krGameSideStateStr();
    return fd;
  }

  // Plays the game by hand against the engine's tool side; the connected socket.
  int connect_raw_game() {
    // Must be listening before the tool tries to connect. The connection then waits in the
    // backlog, which lets the tool report ready before the accept on the last line. Closing the
    // listener on return does not affect the accepted socket.
    Fd listener(bound(SOCK_STREAM, port));
    listen(listener.get(), 1);
    krToolSideInit();
    krToolSideStep();
    EXPECT_STREQ(krToolSideStateStr(), "Waiting for broadcast");
    announce("karvel");
    // Receiving the announcement and connecting are separate steps: this one just changes the
    // state, and the next one makes the connection.
    krToolSideStep();
    EXPECT_STREQ(krToolSideStateStr(), "Connecting to the game");
    krToolSideStep();
    EXPECT_TRUE(krToolSideIsReady()) << krToolSideStateStr();
    return accept(listener.get(), nullptr, nullptr);
  }

  // Sends one datagram from a throwaway socket. An empty string is a valid datagram too, and
  // sendto then returns 0, which still matches the expected size.
  void announce(const std::string& datagram) {
    Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in to = loopback(port);
    ASSERT_EQ(sendto(sender.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  // Takes the queued lines in order until the pop returns null, which leaves the queue empty for a
  // later call.
  std::vector<std::string> popped_logs() {
    std::vector<std::string> lines;
    while (std::unique_ptr<char[]> line = krToolSidePopLog()) lines.push_back(line.get());
    return lines;
  }

  int port = 0;
  KRRuntimeControl runtime;
  TempDir game;
  TempDir tool;
  LogCapture log;
};
}  // namespace

// --- both sides of the engine ---

TEST_F(LinkTest, BothSidesConnectAndCarryLogsAndFiles) {
  std::vector<std::string> game_states, tool_states;
  EXPECT_STREQ(krToolSideStateStr(), "Uninitialized");
  connect_both(&game_states, &tool_states);
  // The match is exact, so a skipped, repeated or extra state fails on either side.
  EXPECT_THAT(game_states, ElementsAre("initialized", "broadcasting", "listening", "ready"));
  EXPECT_THAT(tool_states, ElementsAre("Initialized", "Waiting for broadcast", "Connecting to the game", "Ready"));

  krGameSideLog("first line");
  krGameSideLog("second line");
  std::string script = "return {answer = 42}\n";
  krToolSideUpdateFile(tool.write("answer.lua", script).c_str());
  krToolSideUpdateFile(tool.write("empty.lua", "").c_str());
  // The game goes first: round one carries the log lines across and lets the tool send the files,
  // and round two lets the game write them. The third round is slack.
  for (int i = 0; i < 3; ++i) {
    krGameSideStep();
    krToolSideStep();
  }
  EXPECT_THAT(popped_logs(), ElementsAre("first line", "second line"));
  EXPECT_EQ(krToolSidePopLog(), nullptr);
  EXPECT_EQ(game.read("answer.lua"), script);
  EXPECT_EQ(game.read("empty.lua"), "");
  EXPECT_THAT(log.captured(), Contains("Synced answer.lua"));
  EXPECT_THAT(log.captured(), Contains("Synced empty.lua"));
  EXPECT_TRUE(krGameSideIsReady() && krToolSideIsReady());
}

TEST_F(LinkTest, TheToolRetriesWhenTheGameGoesAway) {
  connect_both();
  krGameSideShutdown();
  EXPECT_FALSE(krGameSideRunning());
  // A single step notices the loss, logs it, counts the retry and returns to the initial state.
  // The step after it opens the wait for the next announcement.
  krToolSideStep();
  EXPECT_THAT(log.captured(), ElementsAre("Server connection error: Connection reset by peer.", "Retrying..."));
  EXPECT_EQ(krToolSideRetries(), 1);
  EXPECT_STREQ(krToolSideStateStr(), "Initialized");
  krToolSideStep();
  EXPECT_STREQ(krToolSideStateStr(), "Waiting for broadcast");

  // The tool is already waiting here, so connect_both initializes a tool side that is in use, and
  // the link has to come up all the same.
  connect_both();
  krGameSideLog("after the retry");
  krGameSideStep();
  krToolSideStep();
  EXPECT_THAT(popped_logs(), ElementsAre("after the retry"));
}

TEST_F(LinkTest, ALineLoggedBetweenTwoAnnouncementsReachesTheNextTool) {
  // The game announces itself, nobody answers, and it starts over.
  krGameSideInit();
  krGameSideStep();
  krGameSideShutdown();
  // A shutdown closes the link but the game side still takes lines, and this one stays queued
  // until a tool connects. krGameSideStop behaves differently, as the next test shows.
  krGameSideLog("while nobody listened");
  connect_both();
  krGameSideStep();
  krToolSideStep();
  EXPECT_THAT(popped_logs(), ElementsAre("while nobody listened"));
}

TEST_F(LinkTest, StoppingTheGameSideDropsWhatIsQueued) {
  krGameSideInit();
  krGameSideLog("never sent");
  // Stopping discards the queued line and also ends queueing, so the line logged after it is
  // dropped as well. The link itself can be started again, but it then has nothing to deliver.
  krGameSideStop();
  krGameSideLog("after the end");
  connect_both();
  krGameSideStep();
  krToolSideStep();
  EXPECT_THAT(popped_logs(), ElementsAre());
}

TEST_F(LinkTest, TheGameReportsALostToolAndStopsBeingClient) {
  connect_both();
  krToolSideShutdown();
  // Unlike the tool, the game does not retry by itself: after this step it is neither running nor
  // trying to connect, and it takes another krGameSideInit to start over.
  krGameSideStep();
  EXPECT_THAT(log.captured(), ElementsAre("Client connection error: Connection reset by peer."));
  EXPECT_FALSE(krGameSideRunning());
  EXPECT_FALSE(krGameSideIsTryingToConnect());
  krGameSideLog("nobody listens");
  krGameSideInit();
  EXPECT_STREQ(krGameSideStateStr(), "initialized");
}

TEST_F(LinkTest, CommandsQueuedBeforeTheConnectionWaitForIt) {
  krToolSideUpdateFile(tool.write("early.lua", "early").c_str());
  krToolSideReset();
  krToolSideSuspend();
  krToolSideResume();
  Fd game_side(connect_raw_game());
  // One step sends the whole queue in the order it was filled. The first payload is 16 bytes: the
  // letter U, nine for the name, a zero and five for the contents.
  krToolSideStep();
  EXPECT_EQ(read_frame(game_side.get()), std::string("Uearly.lua\0early", 16));
  EXPECT_EQ(read_frame(game_side.get()), "R");
  EXPECT_EQ(read_frame(game_side.get()), "S");
  EXPECT_EQ(read_frame(game_side.get()), "P");
}

// --- the game side against a hand-driven tool ---

TEST_F(LinkTest, AGameNobodyAnswersGivesUpAfterSixtyOneListeningSteps) {
  Fd receiver(bound(SOCK_DGRAM, port));
  krGameSideInit();
  EXPECT_TRUE(krGameSideRunning());
  EXPECT_TRUE(krGameSideIsTryingToConnect());
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "broadcasting");
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "listening");
  // Sixty steps leave the game listening and the sixty-first closes it. Giving up is not an error,
  // so the log stays empty, and stepping a closed game changes nothing.
  for (int i = 0; i < 60; ++i) krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "listening");
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "closed");
  EXPECT_FALSE(krGameSideIsTryingToConnect());
  EXPECT_FALSE(krGameSideIsReady());
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "closed");
  EXPECT_TRUE(log.captured().empty());

  char datagram[64];
  ASSERT_TRUE(wait_readable(receiver.get()));
  EXPECT_EQ(recv(receiver.get(), datagram, sizeof datagram, 0), 6) << "one announcement, six bytes";
  EXPECT_EQ(std::string(datagram, 6), "karvel");
  pollfd more{receiver.get(), POLLIN, 0};
  // A poll with no wait finds nothing more, so the listening steps did not repeat the
  // announcement.
  EXPECT_EQ(poll(&more, 1, 0), 0);
}

TEST_F(LinkTest, AGameWhosePortIsTakenReportsItInTheFailingStep) {
  // Holds the TCP port alone. UDP ports are separate, so the game still reaches broadcasting, and
  // the conflict shows in the step that would have made it listen.
  Fd holder(bound(SOCK_STREAM, port));
  ASSERT_EQ(listen(holder.get(), 1), 0);
  krGameSideInit();
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "broadcasting");
  krGameSideStep();
  EXPECT_THAT(log.captured(), ElementsAre("Client connection error: Address already in use"));
  EXPECT_FALSE(krGameSideRunning()) << "reported and let go in the same step, never left in error for a host to replace";

  // Frees the port, after which a new init has to work: the failed attempt must leave nothing
  // behind that blocks the next one.
  holder.reset();
  Fd receiver(bound(SOCK_DGRAM, port));
  krGameSideInit();
  krGameSideStep();
  krGameSideStep();
  EXPECT_STREQ(krGameSideStateStr(), "listening");
}

TEST_F(LinkTest, TheGameRunsWhatTheToolSendsAndIgnoresTheRest) {
  Fd tool_side(connect_raw_tool());
  // Seven frames in one write, handled by one step, give three log lines. The empty frame, the "L"
  // and "U" without a zero and the unknown "X" do not decode and pass silently; the complete "L"
  // decodes but is not meant for the game.
  send_bytes(tool_side.get(), frame("") + frame("L") + frame("Uname without zero") + frame("Xjunk") +
                                  frame(std::string("Lto the game\0", 13)) + frame(std::string("Ufresh.lua\0", 11)) +
                                  frame(std::string("Ubad/name\0data", 14)));
  krGameSideStep();
  EXPECT_TRUE(krGameSideIsReady());
  EXPECT_THAT(log.captured(), ElementsAre("Development link: ignored a 'L' command, which the game does not take",
                                          "Synced fresh.lua",
                                          "Refused to sync \"bad/name\": not a plain file name"));
  EXPECT_EQ(game.read("fresh.lua"), "");

  krGameSideLog("from the game");
  krGameSideStep();
  EXPECT_EQ(read_frame(tool_side.get()), std::string("Lfrom the game\0", 15));

  // Larger than the pieces a message is read in, zero bytes and all.
  std::string big(100000, '\0');
  // The pattern repeats every 251 bytes and takes each value from 0 to 250. As 251 is prime,
  // losing or repeating a block of a power-of-two size would shift the pattern and show in the
  // comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  // The send blocks and nobody reads until the next step, so the payload has to fit in the
  // kernel's socket buffers. A much larger one would hang here.
  send_bytes(tool_side.get(), frame(std::string("Ubig.bin\0", 9) + big));
  krGameSideStep();
  EXPECT_EQ(game.read("big.bin"), big);
}

TEST_F(LinkTest, BrokenFramesFailTheGameSideWithTheirMessage) {
  // The expected message depends on where the stream ends: between messages, inside the length or
  // inside the body, and on whether the peer hangs up or just stalls. The limit is 67108864: one
  // more is out of range, while the limit itself passes the length check and fails later for want
  // of a full body.
  const struct {
    std::string bytes;
    bool hang_up;
    std::string error;
  } cases[] = {
      {"", true, "Connection reset by peer."},
      {"\x03\x00", true, "Unable to read message length."},
      {le32(-1), false, "Message length -1 out of range"},
      {le32(kKRLinkMaxMessage + 1), false, "Message length 67108865 out of range"},
      {le32(INT32_MIN), false, "Message length -2147483648 out of range"},
      {le32(10) + "abc", true, "Connection reset by peer."},
      {le32(kKRLinkMaxMessage) + std::string(100000, 'x'), true, "Connection reset by peer."},
      {le32(10) + "abc", false, "Timed out waiting for the peer"},
      {"\x03\x00", false, "Timed out waiting for the peer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.hang_up ? " then hang up" : " then stall"));
    Fd tool_side(connect_raw_tool());
    send_bytes(tool_side.get(), c.bytes);
    // Ends the stream after the bytes already sent, so the game reads those first and then meets
    // the end. Without it the socket stays open and the game's step has to run into its timeout.
    if (c.hang_up) shutdown(tool_side.get(), SHUT_WR);
    // The log grows over all cases, so the count is taken after connecting and exactly one new
    // line is expected.
    size_t before = log.captured().size();
    krGameSideStep();
    EXPECT_FALSE(krGameSideRunning());
    ASSERT_EQ(log.captured().size(), before + 1);
    EXPECT_EQ(log.captured().back(), "Client connection error: " + c.error);
  }
}

// A seeded stream of frames, some well formed and some not, ends either
// cleanly or in the error state: never a crash or a hang (the ASan build
// checks the memory).
TEST_F(LinkTest, FuzzedStreamsNeverBreakTheReceiver) {
  // The fixed seed gives the same streams on each run, so a failing round can be repeated and the
  // counts checked at the end do not vary.
  std::mt19937 random(777);
  const char* pieces[] = {"L", "U", "R", "S", "P", "X", "main.lua", "../x", "/abs", "a/b"};
  int errors = 0, messages = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    int frames = 1 + random() % 6;
    for (int f = 0; f < frames; ++f) {
      std::string payload;
      int parts = random() % 4;
      for (int p = 0; p < parts; ++p) {
        payload += pieces[random() % (sizeof pieces / sizeof *pieces)];
        if (random() % 2) payload += '\0';
      }
      // Two values of six damage the stream: a bare random length, or a frame cut anywhere from
      // nothing to its full size. For the payload "R" the frame has 5 bytes and the cut keeps 0 to
      // 5 of them.
      switch (random() % 6) {
        case 0:
          stream += le32(static_cast<int32_t>(random()));
          break;
        case 1:
          stream += frame(payload).substr(0, random() % (payload.size() + 5));
          break;
        default:
          stream += frame(payload);
      }
    }
    // A socket pair and a state set by hand skip the announcement and the handshake, which keeps
    // 2000 rounds quick and needs no port.
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    Fd writer(ends[1]);
    KRGameSideConnection connection;
    connection.state = KRLinkConnection::kReady;
    connection.socket = ends[0];
    send_bytes(writer.get(), stream);
    // Closing the writer before reading gives the receiver an end of stream to find; left open, an
    // incomplete frame would make it wait for more.
    writer.reset();
    std::vector<uint8_t> message;
    while (connection.recv_msg(&message)) {
      ++messages;
      krDecodeCommand(message.data(), message.size());
    }
    errors += connection.is_error();
    // A false return from recv_msg does not say why the loop stopped, so the state is checked as
    // well.
    ASSERT_TRUE(connection.is_error() || connection.is_ready());
  }
  // These floors show that the generator reached both the accepting and the failing paths; without
  // them a stream of nothing but rubbish would pass too.
  EXPECT_GT(messages, 1000);
  EXPECT_GT(errors, 100);
}

// --- the tool side against a hand-driven game ---

TEST_F(LinkTest, TheToolConnectsOnlyToAnAnnouncement) {
  // An announcement is the exact word, alone or followed by a zero and anything else, up to 63
  // bytes in total: 7 + 56 is answered and 7 + 57 is not. Case matters, and other text directly
  // after the word is refused.
  const struct {
    std::string datagram;
    bool answered;
  } cases[] = {
      {"karvel", true},
      {std::string("karvel\0", 7), true},
      {std::string("karvel\0anything after", 21), true},
      {std::string("karvel\0", 7) + std::string(56, 'x'), true},
      {std::string("karvel\0", 7) + std::string(57, 'x'), false},
      {std::string(200, 'k'), false},
      {"karvelx", false},
      {"karvel karvel", false},
      {"karve", false},
      {"KARVEL", false},
      {"", false},
  };
  Fd listener(bound(SOCK_STREAM, port));
  listen(listener.get(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.datagram));
    krToolSideInit();
    krToolSideStep();
    ASSERT_STREQ(krToolSideStateStr(), "Waiting for broadcast");
    announce(c.datagram);
    krToolSideStep();
    EXPECT_STREQ(krToolSideStateStr(), c.answered ? "Connecting to the game" : "Waiting for broadcast");
    if (c.answered) {
      krToolSideStep();
      EXPECT_STREQ(krToolSideStateStr(), "Ready");
      Fd accepted(accept(listener.get(), nullptr, nullptr));
      EXPECT_GE(accepted.get(), 0);
    }
    // Returns the tool to a state from which the next case can initialize it, whether or not this
    // one connected.
    krToolSideShutdown();
  }
  EXPECT_TRUE(log.captured().empty());
}

TEST_F(LinkTest, TheToolTakesLogLinesOnlyAndNeverWritesOrResets) {
  Fd game_side(connect_raw_game());
  send_bytes(game_side.get(), frame(std::string("Ugame.lua\0data", 14)) + frame("R") + frame("S") + frame("P") +
                                  frame(std::string("Ltool line\0", 11)));
  krToolSideStep();
  EXPECT_THAT(log.captured(), ElementsAre("Development link: ignored a 'U' command, which the tool does not take",
                                          "Development link: ignored a 'R' command, which the tool does not take",
                                          "Development link: ignored a 'S' command, which the tool does not take",
                                          "Development link: ignored a 'P' command, which the tool does not take"));
  // The game directory is the resource prefix here, so a file command carried out by mistake would
  // have written there. A reset carried out by mistake would have left a script state, because
  // SetUp attached a runtime.
  EXPECT_FALSE(krFileExists(game.file("game.lua").c_str()));
  EXPECT_EQ(krLuaState(), nullptr);
  EXPECT_THAT(popped_logs(), ElementsAre("tool line"));
  EXPECT_TRUE(krToolSideIsReady());
}

TEST_F(LinkTest, TheToolRefusesToConnectToAGameThatIsNotListening) {
  krToolSideInit();
  krToolSideStep();
  announce("karvel");
  krToolSideStep();
  EXPECT_STREQ(krToolSideStateStr(), "Connecting to the game");
  // Nobody listens on the TCP port, so the attempt fails in this step, which also logs the error
  // and puts the tool back at its start.
  krToolSideStep();
  EXPECT_THAT(log.captured(), ElementsAre("Server connection error: Connection refused", "Retrying..."));
  EXPECT_STREQ(krToolSideStateStr(), "Initialized");
}

TEST_F(LinkTest, QueueingAFileReportsWhatCannotBeRead) {
  // A folder can be examined but not read as a file, so it reaches a later check than the absent
  // path and gives the other message.
  ASSERT_EQ(mkdir(tool.file("folder").c_str(), 0755), 0);
  krToolSideUpdateFile(tool.file("absent.lua").c_str());
  krToolSideUpdateFile(tool.file("folder").c_str());
  EXPECT_THAT(log.captured(), ElementsAre("Cannot stat " + tool.file("absent.lua") + ": No such file or directory",
                                          "Unable to read " + tool.file("folder")));
  Fd game_side(connect_raw_game());
  // The reset serves as a marker: commands leave in order, so reading it first proves that neither
  // failed file put anything in the queue.
  krToolSideReset();
  krToolSideStep();
  EXPECT_EQ(read_frame(game_side.get()), "R") << "nothing else was queued";
}

TEST(LinkConnection, MessagesNeedAReadyConnectionAndStateNamesCoverEveryValue) {
  KRGameSideConnection client;
  std::vector<uint8_t> message;
  // A new connection has no peer, and using it is an error that moves it to the error state with a
  // message.
  EXPECT_FALSE(client.recv_msg(&message));
  EXPECT_TRUE(client.is_error());
  EXPECT_EQ(client.error, "Not ready");
  KRToolSideConnection server;
  EXPECT_FALSE(server.send_msg(reinterpret_cast<const uint8_t*>("R"), 1));
  EXPECT_EQ(server.error, "Not ready");

  // Indexed by the numeric state, so the order must follow the state values. Index 6 is one past
  // the last named state and, like -1 below, has to give "unknown" instead of reading outside a
  // table.
  const char* client_names[] = {"initialized", "broadcasting", "listening", "ready", "error", "closed", "unknown"};
  const char* server_names[] = {"Initialized", "Waiting for broadcast", "Connecting to the game", "Ready", "Error",
                                "Closed", "unknown"};
  for (int32_t state = 0; state <= 6; ++state) {
    client.state = server.state = state;
    EXPECT_STREQ(client.state_str(), client_names[state]);
    EXPECT_STREQ(server.state_str(), server_names[state]);
  }
  client.state = server.state = -1;
  EXPECT_STREQ(client.state_str(), "unknown");
  EXPECT_STREQ(server.state_str(), "unknown");
}
