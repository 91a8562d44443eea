// The development link's module state and the steps that drive either side:
// connect, run what arrives, send what is queued, and start over after an
// error.
#include "devlink/krnet.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "base/krresource.h"
#include "base/krutil.h"
#include "devlink/krnetconnection.h"
#include "devlink/krprotocol.h"

namespace {
using CommandQueue = std::deque<std::unique_ptr<KRCommand>>;
enum class Side { kGame, kTool };
// Lines a game keeps for a tool that has not connected yet.
constexpr size_t kMaxQueuedLogs = 10000;
}  // namespace

const char kKRLinkResetLine[] = "Reset by the development link";
const char kKRLinkStoppedLine[] = "The game stopped at a script error; push a fix or restart it";

// Loopback unless a host is told otherwise: nothing announces itself to the
// network or listens on it by default.
KRLinkConfig krLinkDefaultConfig() { return {"127.0.0.1", "127.0.0.1", 14091, 10000}; }

// Per process: the link outlives the runs it resets.
static struct {
  std::unique_ptr<KRGameSideConnection> game;
  // From krGameSideInit to krGameSideStop, across the connections in between,
  // so a line logged while the game announces itself again waits for a tool.
  bool client_side = false;
  std::unique_ptr<KRToolSideConnection> tool;
  CommandQueue game_queue;
  CommandQueue tool_queue;
  std::deque<std::string> logs_from_game;
  int tool_retries = 0;
  KRLinkConfig config = krLinkDefaultConfig();
} LINK;

void krLinkSetConfig(const KRLinkConfig& config) { LINK.config = config; }
const KRLinkConfig& krLinkGetConfig() { return LINK.config; }

// --- stepping ---

// Log lines go from the game to the tool, everything else the other way; a
// peer cannot make a tool reset or write files.
static bool meant_for(Side side, KRCommandCode code) { return (code == KR_COMMAND_LOG) == (side == Side::kTool); }

static void run_received(KRLinkConnection* connection, Side side) {
  std::vector<uint8_t> message;
  while (connection->is_ready() && connection->recv_msg(&message)) {
    std::unique_ptr<KRCommand> command = krDecodeCommand(message.data(), message.size());
    if (!command) continue;
    if (meant_for(side, command->code)) {
      command->do_command();
    } else {
      krLog("Development link: ignored a '%c' command, which the %s does not take", command->code,
            side == Side::kGame ? "game" : "tool");
    }
  }
}

static void send_queued(KRLinkConnection* connection, CommandQueue* queue) {
  while (connection->is_ready() && !queue->empty()) {
    std::vector<uint8_t> payload = krEncodeCommand(*queue->front());
    connection->send_msg(payload.data(), static_cast<int32_t>(payload.size()));
    if (connection->is_error()) return;
    queue->pop_front();
  }
}

// One step of a side; true when its connection has failed.
static bool step_side(KRLinkConnection* connection, CommandQueue* queue, Side side) {
  if (!connection->is_ready() && !connection->is_error()) {
    connection->connect_step();
    // Reported in this step, so a host that starts over when the
    // connection is neither ready nor trying never drops the message.
    return connection->is_error();
  }
  run_received(connection, side);
  send_queued(connection, queue);
  return connection->is_error();
}

// --- game side ---

void krGameSideInit() {
  LINK.client_side = true;
  if (!LINK.game) LINK.game = std::make_unique<KRGameSideConnection>();
}

void krGameSideStep() {
  if (!LINK.game || !step_side(LINK.game.get(), &LINK.game_queue, Side::kGame)) return;
  std::string error = LINK.game->error;
  // Gone before the line is written, so the line is not queued for a tool
  // that is no longer there.
  LINK.game.reset();
  // The documented message (docs/reference/devlink.md) names the game side the client.
  krLog("Client connection error: %s", error.c_str());
}

void krGameSideFlush() {
  if (LINK.game) send_queued(LINK.game.get(), &LINK.game_queue);
}

void krGameSideShutdown() { LINK.game.reset(); }

void krGameSideStop() {
  LINK.game.reset();
  LINK.client_side = false;
  LINK.game_queue.clear();
}
bool krGameSideRunning() { return LINK.game != nullptr; }
bool krGameSideIsReady() { return LINK.game && LINK.game->is_ready(); }
bool krGameSideIsTryingToConnect() { return LINK.game && LINK.game->state < KRLinkConnection::kReady; }
const char* krGameSideStateStr() { return LINK.game ? LINK.game->state_str() : "Uninitialized"; }

void krGameSideLog(const char* text) {
  if (!LINK.client_side) return;
  CommandQueue& queue = LINK.game_queue;
  if (queue.size() >= kMaxQueuedLogs) queue.pop_front();
  size_t length = strnlen(text, kKRLinkMaxMessage - 2);
  queue.push_back(std::make_unique<KRCommandLog>(std::string(text, length)));
}

// --- tool side ---

void krToolSideInit() {
  if (!LINK.tool) LINK.tool = std::make_unique<KRToolSideConnection>();
}

void krToolSideStep() {
  if (!LINK.tool || !step_side(LINK.tool.get(), &LINK.tool_queue, Side::kTool)) return;
  krLog("Server connection error: %s", LINK.tool->error.c_str());
  ++LINK.tool_retries;
  krLog("Retrying...");
  LINK.tool = std::make_unique<KRToolSideConnection>();
}

void krToolSideShutdown() { LINK.tool.reset(); }
bool krToolSideRunning() { return LINK.tool != nullptr; }
bool krToolSideIsReady() { return LINK.tool && LINK.tool->is_ready(); }
const char* krToolSideStateStr() { return LINK.tool ? LINK.tool->state_str() : "Uninitialized"; }
int krToolSideRetries() { return LINK.tool_retries; }

bool krToolSideUpdateFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    krLog("Cannot stat %s: %s", path, strerror(errno));
    return false;
  }
  KRResource* resource = krOpenResource(path);
  if (!resource) {
    krLog("Unable to open %s for reading: %s", path, strerror(errno));
    return false;
  }
  const char* slash = strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  if (st.st_size > static_cast<off_t>(kKRLinkMaxMessage - name.size() - 2)) {
    krLog("Unable to send %s: %lld bytes is more than a message holds", path, static_cast<long long>(st.st_size));
    krCloseResource(resource);
    return false;
  }
  int size = 0;
  void* bytes = krReadResourceAll(resource, &size);
  krCloseResource(resource);
  if (!bytes || size != st.st_size) {
    free(bytes);
    krLog("Unable to read %s", path);
    return false;
  }
  const uint8_t* first = static_cast<const uint8_t*>(bytes);
  LINK.tool_queue.push_back(
      std::make_unique<KRCommandUpdateFile>(std::move(name), std::vector<uint8_t>(first, first + size)));
  free(bytes);
  return true;
}

void krToolSideReset() { LINK.tool_queue.push_back(std::make_unique<KRCommandReset>()); }
void krToolSideSuspend() { LINK.tool_queue.push_back(std::make_unique<KRCommandSuspend>()); }
void krToolSideResume() { LINK.tool_queue.push_back(std::make_unique<KRCommandResume>()); }

std::unique_ptr<char[]> krToolSidePopLog() {
  if (LINK.logs_from_game.empty()) return nullptr;
  const std::string& text = LINK.logs_from_game.front();
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);
  LINK.logs_from_game.pop_front();
  return copy;
}

void krLinkReceiveLog(const std::string& text) { LINK.logs_from_game.push_back(text); }
