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

  virtual void connectStep() = 0;
  virtual const char* stateStr() const = 0;
  bool isReady() const { return state == kReady; }
  bool isError() const { return state == kError; }
  // Sends one message; a failure puts the connection into the error state.
  bool sendMsg(const uint8_t* bytes, int32_t length);
  // True when a message was waiting and has been read whole into bytes.
  bool recvMsg(std::vector<uint8_t>* bytes);
  void close();

  int32_t state = 0;
  int socket = -1;
  std::string error;

 protected:
  void setError(const std::string& text);
  // The failing call's text from errno.
  void setSystemError();
  // A connected socket blocks for at most the configured time per call.
  bool makeConnected(int fd);
};

class KRClientConnection : public KRLinkConnection {
 public:
  enum : int32_t { kInitialized = 0, kBroadcasting = 1, kListening = 2 };
  // Listening steps without a caller before the client gives up.
  static constexpr int kMaxListenAttempts = 60;

  void connectStep() override;
  const char* stateStr() const override;

  int listen_attempts = 0;

 private:
  bool announce();
  bool listen_for_tool();
  void accept_tool();
};

class KRServerConnection : public KRLinkConnection {
 public:
  enum : int32_t { kInitialized = 0, kWaitingForBroadcast = 1, kConnectingToClient = 2 };
  // Datagrams this long or longer are not announcements.
  static constexpr int kMaxDatagram = 64;

  void connectStep() override;
  const char* stateStr() const override;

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
