#pragma once
// A local echo service on 127.0.0.1: every byte received is sent back on the same connection.
#include <atomic>
#include <cstdint>

#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class EchoPeer {
 public:
  EchoPeer();
  ~EchoPeer();
  uint16_t port() const { return port_; }
  int connections() const { return connections_.load(); }
  int open() const { return open_.load(); }
  void stop();

 private:
  int lfd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  FdSet fds_;
  ThreadGroup threads_;
};

}  // namespace relaypeer
