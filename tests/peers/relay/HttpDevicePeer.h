#pragma once
// A small HTTP/1.1 service on 127.0.0.1 standing for a device's web interface behind the tunnel:
// each GET of a known path gets its body; connections are kept open between requests.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class HttpDevicePeer {
 public:
  explicit HttpDevicePeer(std::map<std::string, std::string> pages);
  ~HttpDevicePeer();
  uint16_t port() const { return port_; }
  int requests() const { return requests_.load(); }
  void stop();

 private:
  std::map<std::string, std::string> pages_;
  int lfd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  FdSet fds_;
  ThreadGroup threads_;
};

}  // namespace relaypeer
