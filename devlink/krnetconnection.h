// The two ends of the development link and the framing they share: a
// message is a 4-byte little-endian signed length, then that many bytes.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

class KRLinkConnection {
 public:
  // The states both ends share; the others are their own.
  static constexpr int32_t kReady = 3;
  static constexpr int32_t kError = 4;
  static constexpr int32_t kClosed = 5;

  KRLinkConnection() = default;
  virtual ~KRLinkConnection() { close(); }
  KRLinkConnection(const KRLinkConnection&) = delete;
  KRLinkConnection& operator=(const KRLinkConnection&) = delete;

  virtual void connect_step() = 0;
  virtual const char* state_str() const = 0;
  bool is_ready() const { return state == kReady; }
  bool is_error() const { return state == kError; }
  // Sends one message; a failure puts the connection into the error state.
  bool send_msg(const uint8_t* bytes, int32_t length);
  // True when a message was waiting and has been read whole into bytes.
  bool recv_msg(std::vector<uint8_t>* bytes);
  void close();

  int32_t state = 0;
  int socket = -1;
  std::string error;

 protected:
  void set_error(const std::string& text);
  // The failing call's text from errno.
  void set_system_error();
  // A connected socket blocks for at most the configured time per call.
  bool make_connected(int fd);
};

class KRGameSideConnection : public KRLinkConnection {
 public:
  enum : int32_t { kInitialized = 0, kBroadcasting = 1, kListening = 2 };
  // Listening steps without a caller before the game side gives up.
  static constexpr int kMaxListenAttempts = 60;

  void connect_step() override;
  const char* state_str() const override;

  int listen_attempts = 0;

 private:
  bool announce();
  bool listen_for_tool();
  void accept_tool();
};

class KRToolSideConnection : public KRLinkConnection {
 public:
  enum : int32_t { kInitialized = 0, kWaitingForBroadcast = 1, kConnectingToGame = 2 };
  // Datagrams this long or longer are not announcements.
  static constexpr int kMaxDatagram = 64;

  void connect_step() override;
  const char* state_str() const override;

  sockaddr_in peer{};

 private:
  void open_receiver();
  void receive_announcement();
  void finish_connecting();
};

// Parses a dotted IPv4 address with the configured port.
bool krLinkAddress(const std::string& address, sockaddr_in* out);
// A socket of the given type with address reuse, optionally non-blocking.
int krLinkSocket(int type, bool non_blocking);
bool krLinkSetBlocking(int fd, bool blocking);
