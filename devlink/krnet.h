// The development link: a running game (the game side) announces itself
// with a UDP datagram and accepts one TCP connection from a workstation tool
// (the tool side), which pushes files, resets, suspends and resumes while
// the game sends its log lines back. A host runs one side by calling its
// step regularly, outside any script call: karvel --link runs the game side,
// karvel-push the tool side.
#pragma once

#include <memory>
#include <string>

// Where the link talks. The defaults are loopback for both addresses and
// port 14091.
struct KRLinkConfig {
  std::string broadcast_address;  // where the game sends its announcement
  std::string bind_address;       // local address of the game's listener and the tool's receiver
  int port;                       // of the announcement and of the connection
  int io_timeout_ms;              // the longest wait for the rest of a started message
};
void krLinkSetConfig(const KRLinkConfig& config);
const KRLinkConfig& krLinkGetConfig();
KRLinkConfig krLinkDefaultConfig();

// Lines the game side logs that a tool acts on: the game restarted for the
// link, and a script error stopped the game until a fix or a restart.
extern const char kKRLinkResetLine[];
extern const char kKRLinkStoppedLine[];

// The largest payload either side sends or accepts.
constexpr int kKRLinkMaxMessage = 64 << 20;

// --- game side ---

void krGameSideInit();
void krGameSideStep();
// Sends what is queued without running anything that arrived, for a game
// that is ending; a failure is not reported.
void krGameSideFlush();
// Closes the connection; what is queued waits for the next one.
void krGameSideShutdown();
// Ends the game side: closes the connection and drops what is queued.
void krGameSideStop();
bool krGameSideRunning();
bool krGameSideIsReady();
bool krGameSideIsTryingToConnect();
const char* krGameSideStateStr();
// Queues a line for the tool from the first krGameSideInit until krGameSideStop,
// with or without a connection; the oldest lines go when a tool has not
// taken them for long.
void krGameSideLog(const char* text);

// --- tool side ---

void krToolSideInit();
void krToolSideStep();
void krToolSideShutdown();
bool krToolSideRunning();
bool krToolSideIsReady();
const char* krToolSideStateStr();
int krToolSideRetries();
// Queues the file for the game under its name without the directory;
// false (and logged) when it cannot be read or is too large to send.
bool krToolSideUpdateFile(const char* path);
void krToolSideReset();
void krToolSideSuspend();
void krToolSideResume();
// The oldest log line received from the game, or null.
std::unique_ptr<char[]> krToolSidePopLog();

// Called by a received Log command.
void krLinkReceiveLog(const std::string& text);
