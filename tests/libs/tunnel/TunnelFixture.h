#pragma once
// Shared helpers of the relay tunnel library's tests: waiting on conditions, plain loopback
// clients, and process resource counts.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Sends `bytes` on every connection at once (non-blocking, each write at most `maxWrite` bytes)
// and reads the echo back, checking every byte against what was sent at that position. Each
// connection sends the pattern starting at its own offset `offsets[i]` (modulo the pattern's
// length; `pat` holds the pattern twice so any window is contiguous). Returns the seconds taken,
// or a negative number with `error` set on a mismatch, a lost connection or a 10-second stall.
inline double verifiedEcho(const std::vector<int>& fds, const std::vector<size_t>& offsets, size_t bytes,
                           const std::vector<uint8_t>& pat, size_t maxWrite, std::string* error) {
  struct Flow {
    int fd;
    size_t seed, sent = 0, received = 0;
  };
  const size_t period = pat.size() / 2;
  std::vector<Flow> flows;
  for (size_t i = 0; i < fds.size(); ++i) {
    ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL, 0) | O_NONBLOCK);
    flows.push_back(Flow{fds[i], offsets[i] % period});
  }
  std::vector<uint8_t> buf(period);
  std::vector<pollfd> pfds(flows.size());
  size_t done = 0;
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  while (done < flows.size() && err.empty()) {
    for (size_t i = 0; i < flows.size(); ++i) {
      const Flow& f = flows[i];
      short ev = f.received < bytes ? POLLIN : 0;
      if (f.sent < bytes) ev |= POLLOUT;
      pfds[i] = pollfd{ev ? f.fd : -1, ev, 0};
    }
    if (::poll(pfds.data(), pfds.size(), 10000) <= 0) {
      err = "transfer stalled";
      break;
    }
    for (size_t i = 0; i < flows.size() && err.empty(); ++i) {
      Flow& f = flows[i];
      if ((pfds[i].revents & POLLOUT) && f.sent < bytes) {
        size_t at = (f.seed + f.sent) % period;
        size_t n = std::min({period, maxWrite, bytes - f.sent});
        ssize_t k = ::send(f.fd, pat.data() + at, n, MSG_NOSIGNAL);
        if (k > 0) f.sent += static_cast<size_t>(k);
      }
      if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) || f.received >= bytes) continue;
      ssize_t k = ::recv(f.fd, buf.data(), std::min(buf.size(), bytes - f.received), 0);
      if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (k <= 0) {
        err = "connection " + std::to_string(i) + " lost after " + std::to_string(f.received) + " bytes";
        break;
      }
      size_t at = (f.seed + f.received) % period;
      if (std::memcmp(buf.data(), pat.data() + at, static_cast<size_t>(k)) != 0) {
        err = "connection " + std::to_string(i) + ": echoed bytes differ after offset " + std::to_string(f.received);
        break;
      }
      f.received += static_cast<size_t>(k);
      if (f.received == bytes) ++done;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (int fd : fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  if (!err.empty()) {
    if (error) *error = err;
    return -1;
  }
  return seconds;
}

// A pattern of n bytes stored twice, for verifiedEcho.
inline std::vector<uint8_t> patternTwice(size_t n, uint32_t seed) {
  auto one = pattern(n, seed);
  // Sized first and copied into: GCC 12's array-bounds check misreads the insert form at -O2.
  std::vector<uint8_t> two(2 * one.size());
  std::copy(one.begin(), one.end(), two.begin());
  std::copy(one.begin(), one.end(), two.begin() + static_cast<std::ptrdiff_t>(one.size()));
  return two;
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
