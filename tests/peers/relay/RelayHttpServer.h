#pragma once
// A simulated HTTP relay server: "connect" (nonce and session), one long "download" GET answered
// as a multipart stream, and "upload" POSTs of exactly PL bytes each, every request checked for
// its Auth-Key. Behind it, the device's end of the tunnel. It can misbehave on demand.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "peers/relay/DeviceTunnelEnd.h"
#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class RelayHttpServer {
 public:
  enum class Fault {
    None,
    PeerNotFound,
    NoPL,
    DownloadTimeout,
    RejectKey,
    ConnectLength,       // the connect answer announces "Content-Length: <faultText>"
    BudgetText,          // the connect answer's body is "PL=<faultText>"
    HelloPartLength,     // the answer to the hello comes in a part of "Content-Length: <faultText>"
                         // followed by 16 KiB more than that answer
    CloseUpload,         // the second upload is read whole and closed without an answer
    StallUploadConnect,  // once the download is answered nothing more is accepted and the
                         // listen queue is kept full: the next connect stays pending
  };
  struct Options {
    uint16_t port = 0;
    int listenFd = -1;  // a socket already bound (a held port handed over) to listen on
    std::string peerId;
    int pl = 4096;  // upload budget announced (with NoPL: none)
    bool expectKey = false;
    std::vector<uint8_t> key = std::vector<uint8_t>(16, 0);
    uint16_t targetPort = 0;
    uint32_t deviceFeatures = 1;
    Fault fault = Fault::None;
    std::string faultText;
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
  // Closes the download stream; before there is one, the next download right after its answer.
  void dropDownload();
  // Raw bytes on the download stream (part headers are the caller's); before there is one, they
  // follow the next download's answer. False when a write failed.
  bool sendRawDownload(const std::string& bytes);
  int downloadsAnswered() const { return downloads_.load(); }
  // Uploads are still read whole, but answered only once released (a slow relay).
  void holdAnswers(bool hold) { holdAnswers_ = hold; }
  // Connections that have not sent their request yet (one a client opened ahead).
  int silentConnections();
  // Shuts those down, as a relay closing idle connections does; how many.
  int dropSilent();

 private:
  void serve(int fd);
  std::string nextNonce();
  bool checkAuth(const std::string& header, const std::string& nonce);
  bool sendPart(const uint8_t* p, size_t n);

  Options opt_;
  int lfd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> uploads_{0}, authFailures_{0}, badUploads_{0}, downloads_{0};
  std::atomic<bool> holdAccept_{false};
  std::atomic<bool> holdAnswers_{false};
  std::set<int> silent_;      // under mu_
  std::vector<int> fillers_;  // connections that keep a held listen queue full
  bool dropNext_ = false;
  std::string pendingRaw_;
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
