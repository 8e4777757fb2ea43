#pragma once
// Blocking-socket helpers of the simulated relay peers: loopback listeners, exact reads that give up
// when the peer is stopped, and a group of threads joined on stop.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace relaypeer {

// Socket buffer sizes of every peer socket (0: the kernel's own, growing ones). Tests of
// back-pressure make them small so that the chain of buffers is short.
void setPeerSocketBuffers(int bytes);

// Listens on 127.0.0.1:port (0: the kernel chooses); the descriptor, or -1. bound gets the port.
int listenLoopback(uint16_t port, uint16_t* bound);
// Starts listening on a socket already bound (a held port handed over); the descriptor, or -1.
int listenBound(int fd, uint16_t* bound);
// Waits for a connection while !stop and !hold (a held listener leaves connections in the
// kernel's queue); -1 when stopped or failed.
int acceptUntil(int lfd, const std::atomic<bool>& stop, const std::atomic<bool>& hold);
// Connects to 127.0.0.1:port; the descriptor, or -1.
int connectLoopback(uint16_t port);
// Waits for a connection while !stop; -1 when stopped or failed.
int acceptUntil(int lfd, const std::atomic<bool>& stop);
// Reads exactly n bytes; false on close, error or stop.
bool readExact(int fd, void* dst, size_t n, const std::atomic<bool>& stop);
// Reads up to n bytes once data is there; 0 on close, -1 on error or stop.
long readSome(int fd, void* dst, size_t n, const std::atomic<bool>& stop);
// Reads an HTTP header up to its blank line (at most 8 KiB); empty on failure.
std::string readHttpHeader(int fd, const std::atomic<bool>& stop);
bool writeAll(int fd, const void* src, size_t n);
// The value of a header field (case-insensitive name), or empty.
std::string headerValue(const std::string& header, const std::string& name);

// Descriptors that stop() shuts down to wake their blocked readers and writers.
class FdSet {
 public:
  void add(int fd);
  void remove(int fd);  // closes it
  void shutdownAll();
  void closeAll();

 private:
  std::mutex mu_;
  std::set<int> fds_;
};

class ThreadGroup {
 public:
  template <class F>
  void spawn(F&& f) {
    std::lock_guard<std::mutex> g(mu_);
    threads_.emplace_back(std::forward<F>(f));
  }
  void joinAll();
  ~ThreadGroup() { joinAll(); }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

}  // namespace relaypeer
