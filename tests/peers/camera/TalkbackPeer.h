#pragma once
// The talk-back endpoint of the simulated camera: "POST /dev2/dgtalkie.cgi" on a raw TCP port of
// 127.0.0.1. The first request is answered 401 with a Digest challenge, the next one's Digest answer
// is checked against the account "admin" and the password; then control packets are read and
// audio packets (ACS audio headers) decoded back to 16-bit PCM. On demand it answers 409 (busy),
// refuses every answer (401), ends the upload with 200 or resets the connection after a number of
// audio packets.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessara::peers {

class TalkbackPeer {
 public:
  // Silent: reads everything and never answers, not even the first request.
  enum class Ending { None, Busy409, End200, Reset, Silent };
  struct Options {
    std::string password = "cam-secret";
    Ending ending = Ending::None;
    int afterAudioPackets =
        0;  // End200 and Reset: after this many audio packets (End200 with 0: on the authenticated request)
  };
  struct Packet {
    uint32_t sequence;
    uint32_t controlType;  // 0 for audio
    uint16_t codingType;   // audio: 1 mu-law, 16 PCM
    uint16_t sampleRate;
    uint32_t length;
  };

  explicit TalkbackPeer(Options options);
  ~TalkbackPeer();
  TalkbackPeer(const TalkbackPeer&) = delete;
  TalkbackPeer& operator=(const TalkbackPeer&) = delete;

  uint16_t port() const { return port_; }
  size_t connectionsAccepted() const { return accepted_.load(); }
  size_t openConnections() const { return open_.load(); }
  size_t challenges() const { return challenges_.load(); }
  size_t authorized() const { return authorized_.load(); }
  size_t refused() const { return refused_.load(); }
  std::vector<Packet> packets() const;
  std::vector<uint32_t> controlTypes() const;
  // The decoded audio so far.
  std::vector<int16_t> samples() const;
  size_t sampleCount() const;

 private:
  struct Conn;
  void acceptLoop();
  void serve(const std::shared_ptr<Conn>& c);
  bool readPackets(Conn& c, std::string& pending);

  Options options_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> accepted_{0}, open_{0}, challenges_{0}, authorized_{0}, refused_{0};
  mutable std::mutex mu_;
  std::vector<Packet> packets_;
  std::vector<int16_t> samples_;
  int audioPackets_ = 0;
  std::thread acceptThread_;
  std::list<std::thread> threads_;
  std::list<std::shared_ptr<Conn>> conns_;
};

}  // namespace tessara::peers
