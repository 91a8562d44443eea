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
enum class Side { kClient, kServer };
// Lines a game keeps for a tool that has not connected yet.
constexpr size_t kMaxQueuedLogs = 10000;
}  // namespace

const char kKRLinkResetLine[] = "Reset by the development link";
const char kKRLinkStoppedLine[] = "The game stopped at a script error; push a fix or restart it";

// Loopback unless a host is told otherwise: nothing announces itself to the
// network or listens on it by default.
KRLinkConfig krLinkDefaultConfig() { return {"127.0.0.1", "127.0.0.1", 14091, 10000}; }

static struct {
  std::unique_ptr<KRClientConnection> client;
  // From krClientInit to krClientStop, across the connections in between,
  // so a line logged while the game announces itself again waits for a tool.
  bool client_side = false;
  std::unique_ptr<KRServerConnection> server;
  CommandQueue client_command_queue;
  CommandQueue server_command_queue;
  std::deque<std::string> client_logs;
  int server_retries = 0;
  KRLinkConfig config = krLinkDefaultConfig();
} LINK;

void krLinkSetConfig(const KRLinkConfig& config) { LINK.config = config; }
const KRLinkConfig& krLinkGetConfig() { return LINK.config; }

// --- stepping ---

// Log lines go from the game to the tool, everything else the other way; a
// peer cannot make a tool reset or write files.
static bool meant_for(Side side, KRCommandCode code) { return (code == KR_COMMAND_LOG) == (side == Side::kServer); }

static void run_received(KRLinkConnection* connection, Side side) {
  std::vector<uint8_t> message;
  while (connection->isReady() && connection->recvMsg(&message)) {
    std::unique_ptr<KRCommand> command = decode_command(message.data(), message.size());
    if (!command) continue;
    if (meant_for(side, command->code)) {
      command->doCommand();
    } else {
      krLog("Development link: ignored a '%c' command, which the %s does not take", command->code,
            side == Side::kClient ? "game" : "tool");
    }
  }
}

static void send_queued(KRLinkConnection* connection, CommandQueue* queue) {
  while (connection->isReady() && !queue->empty()) {
    std::vector<uint8_t> payload = encode_command(*queue->front());
    connection->sendMsg(payload.data(), static_cast<int32_t>(payload.size()));
    if (connection->isError()) return;
    queue->pop_front();
  }
}

// One step of a side; true when its connection has failed.
static bool step_side(KRLinkConnection* connection, CommandQueue* queue, Side side) {
  if (!connection->isReady() && !connection->isError()) {
    connection->connectStep();
    // Reported in this step, so a host that starts over when the
    // connection is neither ready nor trying never drops the message.
    return connection->isError();
  }
  run_received(connection, side);
  send_queued(connection, queue);
  return connection->isError();
}

// --- game side ---

void krClientInit() {
  LINK.client_side = true;
  if (!LINK.client) LINK.client = std::make_unique<KRClientConnection>();
}

void krClientStep() {
  if (!LINK.client || !step_side(LINK.client.get(), &LINK.client_command_queue, Side::kClient)) return;
  std::string error = LINK.client->error;
  // Gone before the line is written, so the line is not queued for a tool
  // that is no longer there.
  LINK.client.reset();
  krLog("Client connection error: %s", error.c_str());
}

void krClientFlush() {
  if (LINK.client) send_queued(LINK.client.get(), &LINK.client_command_queue);
}

void krClientShutdown() { LINK.client.reset(); }

void krClientStop() {
  LINK.client.reset();
  LINK.client_side = false;
  LINK.client_command_queue.clear();
}
bool krAmClient() { return LINK.client != nullptr; }
bool krClientIsReady() { return LINK.client && LINK.client->isReady(); }
bool krClientIsTryingToConnect() { return LINK.client && LINK.client->state < KRLinkConnection::kReady; }
const char* krClientStateStr() { return LINK.client ? LINK.client->stateStr() : "Uninitialized"; }

void krClientLog(const char* text) {
  if (!LINK.client_side) return;
  CommandQueue& queue = LINK.client_command_queue;
  if (queue.size() >= kMaxQueuedLogs) queue.pop_front();
  size_t length = strnlen(text, kKRLinkMaxMessage - 2);
  queue.push_back(std::make_unique<KRCommandLog>(std::string(text, length)));
}

// --- tool side ---

void krServerInit() {
  if (!LINK.server) LINK.server = std::make_unique<KRServerConnection>();
}

void krServerStep() {
  if (!LINK.server || !step_side(LINK.server.get(), &LINK.server_command_queue, Side::kServer)) return;
  krLog("Server connection error: %s", LINK.server->error.c_str());
  ++LINK.server_retries;
  krLog("Retrying...");
  LINK.server = std::make_unique<KRServerConnection>();
}

void krServerShutdown() { LINK.server.reset(); }
bool krAmServer() { return LINK.server != nullptr; }
bool krServerIsReady() { return LINK.server && LINK.server->isReady(); }
const char* krServerStateStr() { return LINK.server ? LINK.server->stateStr() : "Uninitialized"; }
int krServerRetries() { return LINK.server_retries; }

bool krServerClientUpdateFile(const char* path) {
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
  LINK.server_command_queue.push_back(
      std::make_unique<KRCommandUpdateFile>(std::move(name), std::vector<uint8_t>(first, first + size)));
  free(bytes);
  return true;
}

void krServerClientReset() { LINK.server_command_queue.push_back(std::make_unique<KRCommandReset>()); }
void krServerClientSuspend() { LINK.server_command_queue.push_back(std::make_unique<KRCommandSuspend>()); }
void krServerClientResume() { LINK.server_command_queue.push_back(std::make_unique<KRCommandResume>()); }

std::unique_ptr<char[]> krPopClientLog() {
  if (LINK.client_logs.empty()) return nullptr;
  const std::string& text = LINK.client_logs.front();
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);
  LINK.client_logs.pop_front();
  return copy;
}

void krLinkReceiveLog(const std::string& text) { LINK.client_logs.push_back(text); }
