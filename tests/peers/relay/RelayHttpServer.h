#pragma once
// A simulated HTTP relay server: "connect" (nonce and session), one long "download" GET answered
// as a multipart stream, and "upload" POSTs of exactly PL bytes each, every request checked for
// its Auth-Key. Behind it, the device's end of the tunnel. It can misbehave on demand.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/relay/DeviceTunnelEnd.h"
#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class RelayHttpServer {
 public:
  enum class Fault { None, PeerNotFound, NoPL, DownloadTimeout, RejectKey };
  struct Options {
    uint16_t port = 0;
    std::string peerId;
    int pl = 4096;  // upload budget announced (with NoPL: none)
    bool expectKey = false;
    std::vector<uint8_t> key = std::vector<uint8_t>(16, 0);
    uint16_t targetPort = 0;
    uint32_t deviceFeatures = 1;
    Fault fault = Fault::None;
  };
  explicit RelayHttpServer(Options opt);
  ~RelayHttpServer();
  void stop();

  uint16_t port() const { return port_; }
  int uploads() const { return uploads_.load(); }
  int authFailures() const { return authFailures_.load(); }
  int badUploadSizes() const { return badUploads_.load(); }
  bool dynamicChunk() const { return dynamicChunk_.load(); }
  std::shared_ptr<DeviceTunnelEnd> device();
  void dropDownload();

 private:
  void serve(int fd);
  std::string nextNonce();
  bool checkAuth(const std::string& header, const std::string& nonce);
  bool sendPart(const uint8_t* p, size_t n);

  Options opt_;
  int lfd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> uploads_{0}, authFailures_{0}, badUploads_{0};
  std::atomic<bool> dynamicChunk_{false};
  std::mutex mu_;
  std::string nonce_;  // the latest nonce we gave out
  std::string session_;
  int downloadFd_ = -1;
  bool helloDone_ = false;
  std::vector<uint8_t> hello_;
  std::shared_ptr<DeviceTunnelEnd> device_;
  std::mutex sendMu_;
  FdSet fds_;
  ThreadGroup threads_;
};

}  // namespace relaypeer
