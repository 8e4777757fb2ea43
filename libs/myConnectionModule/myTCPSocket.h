#pragma once
// The TCP client of the talk-back sender and the recorder client: one connection to a host and
// port. Connecting and writing never block the main thread: connect returns at once (0 accepted,
// -1 refused, -2 not idle) and its outcome arrives as an event; writes are queued and sent as the
// peer takes them. Received bytes collect in a 512 KiB buffer handed to the owner after each read.
// Stream end, stream errors and time-outs are events; the socket never closes itself.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "myBuffer.h"
#include "platform/foundation/Timer.h"

enum : int64_t {
  MYSOCKET_STATE_IDLE = 0,
  MYSOCKET_STATE_CONNECTING = 1,
  MYSOCKET_STATE_CONNECTED = 2,
  MYSOCKET_STATE_DISCONNECTING = 3,
  MYSOCKET_STATE_FAILED = 5,
};

enum : int64_t {
  MYSOCKET_EVENT_READ_TIMEOUT = 0,
  MYSOCKET_EVENT_WRITE_TIMEOUT = 1,
  MYSOCKET_EVENT_CONNECTED = 2,  // the connect accepted by connectToHost succeeded
  MYSOCKET_EVENT_END = 3,
  MYSOCKET_EVENT_ERROR = 4,            // also: the read buffer is full and the owner consumes nothing
  MYSOCKET_EVENT_CONNECT_FAILED = 5,   // refused, unreachable, or the host has no address
  MYSOCKET_EVENT_CONNECT_TIMEOUT = 6,  // no connection within the connect time-out
};

class myTCPSocket;

class myTCPSocketDelegate {
 public:
  virtual ~myTCPSocketDelegate() = default;
  // After every read: consume from the read index; what is left stays for the next read.
  virtual void onSocket(myTCPSocket&, myBuffer& /*data*/) {}
  virtual void onSocket(myTCPSocket&, int64_t /*event*/) {}
};

class myTCPSocket : public std::enable_shared_from_this<myTCPSocket> {
 public:
  // Writes waiting for the peer beyond this are refused (-1): the peer is not reading.
  static constexpr size_t kMaxPendingWrite = 8 * 1024 * 1024;

  static std::shared_ptr<myTCPSocket> initWithDelegate(std::weak_ptr<myTCPSocketDelegate> delegate);
  ~myTCPSocket();
  void setDelegate(std::weak_ptr<myTCPSocketDelegate> delegate) { delegate_ = std::move(delegate); }

  // 0: connecting (event 2, 5 or 6 follows); -2: not idle; -1: no host, a port outside 1-65535,
  // a time-out of 0 or less, or no socket.
  int64_t connectToHost(std::string_view host, int64_t port, double timeout);
  void disconnect();
  void setReadTimeout(double seconds);
  // Queues the buffer's `length` bytes from the start of its storage; returns that count, or -1
  // for a missing or empty buffer, no connection, or a peer that stopped taking bytes.
  int64_t dataWrite(const myBuffer* buffer);
  int64_t clientState() const { return clientState_; }
  size_t pendingWriteBytes() const { return pendingBytes_; }
  double readTimeout() const { return readTimeout_; }
  double writeTimeout() const { return writeTimeout_; }

  struct Token {};
  myTCPSocket(Token, std::weak_ptr<myTCPSocketDelegate> delegate);

 private:
  void myStateMgr(int64_t request);
  void startConnect(const asio::ip::tcp::endpoint& endpoint);
  void resolved(const std::vector<asio::ip::tcp::endpoint>& endpoints);
  void startRead();
  void startWrite();
  void fail(int64_t event);
  void report(int64_t event);
  void armReadTimer();
  void stopTimer(std::shared_ptr<platform::Timer>& timer);

  std::weak_ptr<myTCPSocketDelegate> delegate_;
  std::optional<asio::ip::tcp::socket> socket_;
  std::optional<asio::ip::tcp::resolver> resolver_;
  std::shared_ptr<platform::Timer> connectTimer_, readTimer_, writeTimer_;
  std::shared_ptr<myBuffer> readBuffer_;
  double connectTimeout_ = 0, readTimeout_ = 0, writeTimeout_ = 0;
  int64_t clientState_ = MYSOCKET_STATE_IDLE;
  uint64_t generation_ = 0;  // handlers of an older connection do nothing
  bool reading_ = false;
  bool writing_ = false;
  bool streamOver_ = false;
  std::deque<std::shared_ptr<std::vector<uint8_t>>> writeQueue_;
  size_t pendingBytes_ = 0;
};
