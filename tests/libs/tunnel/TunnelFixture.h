#pragma once
// Shared helpers of the relay tunnel library's tests: waiting on conditions, plain loopback
// clients, and process resource counts.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "libs/tunnel/tsa.h"

namespace tunneltest {

inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

inline int fdCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n - 3;  // ".", ".." and the directory itself
}

inline int threadCount() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A blocking loopback client socket.
class Client {
 public:
  explicit Client(int port, int sndbuf = 0, int rcvbuf = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sndbuf) setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    if (rcvbuf) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  bool send(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
      ssize_t k = ::send(fd_, b, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      b += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }
  bool send(const std::string& s) { return send(s.data(), s.size()); }
  // Reads exactly n bytes within the time-out.
  bool recvExact(void* p, size_t n, int timeoutMs = 5000) {
    auto* b = static_cast<uint8_t*>(p);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd pf{fd_, POLLIN, 0};
      if (::poll(&pf, 1, left) <= 0) return false;
      ssize_t k = ::recv(fd_, b, n, 0);
      if (k <= 0) return false;
      b += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }
  // True when the other side closed (EOF or reset) within the time-out.
  bool closedWithin(int timeoutMs) {
    pollfd pf{fd_, POLLIN, 0};
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (::poll(&pf, 1, 20) > 0) {
        char c;
        ssize_t k = ::recv(fd_, &c, 1, MSG_DONTWAIT);
        if (k <= 0) return true;
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

inline std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Test configuration: protocol constants from the settings file, short time-outs.
inline tsa_config_t testConfig() {
  tsa_config_t c = tsa_config_from_settings();
  c.connect_wait_ms = 2000;
  c.relay_connect_idle_ms = 2000;
  c.relay_handshake_idle_ms = 2000;
  c.relay_restart_deadline_ms = 10000;
  c.relay_restart_delay_ms = 50;
  c.relay_restart_delay_max_ms = 200;
  c.http_connect_idle_ms = 2000;
  c.close_linger_ms = 2000;
  return c;
}

}  // namespace tunneltest
