#pragma once
// A TCP peer on 127.0.0.1 with a kernel-chosen port for socket clients: echoes what it receives,
// and on demand greets first, stays silent, stops reading (so the client's writes back up), or
// closes (or resets) the connection once it has received a given number of bytes.
//
// A client's connect completes in the kernel's listen queue before this peer has accepted it: a
// test that acts on "every connection" waits for waitForAccepted(n) first, and sendToAll/closeAll
// also reach connections accepted after the call, so nothing depends on that order.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tessara::peers {

class TcpEchoPeer {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;
    bool echo = true;             // send back what arrives
    std::string greeting;         // sent as soon as a client connects
    size_t closeAfterBytes = 0;   // close once this many bytes arrived (0: never)
    bool resetOnClose = true;     // close with a reset (the client sees an error) or a clean end
    size_t stopReadingAfter = 0;  // stop reading once this many bytes arrived (0: never)
  };

  TcpEchoPeer();
  explicit TcpEchoPeer(Options options);
  ~TcpEchoPeer();
  TcpEchoPeer(const TcpEchoPeer&) = delete;
  TcpEchoPeer& operator=(const TcpEchoPeer&) = delete;

  uint16_t port() const { return port_; }
  void stop();

  // Thread-safe observations for RunLoop::runUntil predicates.
  size_t connectionsAccepted() const { return accepted_.load(); }
  size_t bytesReceived() const { return received_.load(); }
  size_t openConnections() const { return open_.load(); }
  std::string receivedData() const;
  // Waits until n connections have been accepted (true), or the time-out passes (false).
  bool waitForAccepted(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Sends bytes to every open connection, and to every connection accepted later (after the
  // greeting), in call order.
  void sendToAll(std::string_view bytes);
  // Closes every open connection cleanly; connections accepted later are closed at once.
  void closeAll();

 private:
  struct Conn;
  void acceptLoop();
  void serve(std::shared_ptr<Conn> c);

  Options options_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> accepted_{0};
  std::atomic<size_t> received_{0};
  std::atomic<size_t> open_{0};
  mutable std::mutex mu_;
  mutable std::condition_variable acceptedCv_;
  std::string data_;
  std::string broadcast_;  // everything sendToAll sent, for connections accepted later
  bool closedAll_ = false;
  std::list<std::pair<std::thread, std::shared_ptr<Conn>>> workers_;
  std::thread acceptThread_;
};

// A loopback port that is bound but not listening: connecting to it is refused, and no other test
// can take it while it is held (a port just released could be reused by a parallel test).
class HeldPort {
 public:
  explicit HeldPort(std::string bindAddress = "127.0.0.1");
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  uint16_t port() const { return port_; }
  // Hands the bound socket over (for a server that starts listening on this very port later).
  int release();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace tessara::peers
