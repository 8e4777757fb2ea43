#pragma once
// A simulated TCP relay server: the control handshake (challenge and answer, peer request, pair
// answer), the data handshake (adopt, OK/AOK, key), then the device's end of the tunnel on the
// data connection. It can misbehave on demand for a number of sessions.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/relay/DeviceTunnelEnd.h"
#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class RelayTcpServer {
 public:
  enum class Fault {
    None,
    Silent,           // never answers the authentication request
    CloseAtAuth,      // closes the control connection on the authentication request
    RefuseAuth,       // answers 'Q'
    PairAnswer11,     // an 11-byte pair answer
    PairAnswerSplit,  // the pair answer in two writes (9 bytes, then 1)
    WrongOk,          // a wrong session code in the OK packet
    RejectKey,        // refuses the tunnel key
  };
  struct Options {
    uint16_t controlPort = 0;  // 0: chosen by the kernel
    uint16_t dataPort = 0;
    // Sockets already bound (held ports handed over, see tessara::peers::HeldPort): the relay
    // listens on them instead of binding, so a client refused there meets it on the same port.
    int controlFd = -1;
    int dataFd = -1;
    std::string peerId;  // the device the client must ask for
    bool expectKey = false;
    std::vector<uint8_t> key = std::vector<uint8_t>(16, 0);
    uint16_t targetPort = 0;  // the device's local service
    uint32_t deviceFeatures = 1;
    bool answerCapCommand = true;
    Fault fault = Fault::None;
    int faultySessions = 0;  // sessions that misbehave before the relay behaves
  };
  explicit RelayTcpServer(Options opt);
  ~RelayTcpServer();
  void stop();

  uint16_t controlPort() const { return controlPort_; }
  uint16_t dataPort() const { return dataPort_; }
  int controlConnections() const { return controlConns_.load(); }
  int badAnswers() const { return badAnswers_.load(); }
  int closePackets() const { return closePackets_.load(); }
  int tunnels() const { return tunnels_.load(); }
  // Tunnels that were up and have ended since (the client closed the data connection, or the
  // relay stopped). A client closing a ready tunnel sends no close packet: its control connection
  // ended with the handshake.
  int endedTunnels() const { return endedTunnels_.load(); }
  bool aokCapFlag() const { return aokCap_.load(); }
  bool keySeen() const { return keySeen_.load(); }
  // The device end of the latest tunnel (none before the first).
  std::shared_ptr<DeviceTunnelEnd> device();
  // Waits until n tunnels have completed their handshake (true), or the time-out passes.
  bool waitForTunnels(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Closes the data connection of the latest tunnel; before there is one, the next tunnel is
  // closed as soon as its handshake is done.
  void dropTunnel();
  // From the next session on, misbehaves so for this many sessions, then behaves again (a running
  // home network's relay made to fail while the application is asking it).
  void misbehave(Fault f, int sessions);
  // Writes raw bytes on the latest data connection; before there is one, they are sent on the next
  // tunnel right after its handshake (before anything else of it). False when a write failed.
  bool sendRaw(const std::vector<uint8_t>& bytes);

 private:
  void control(int fd);
  void data(int fd);
  bool faulty(Fault f);

  Options opt_;
  int cfd_ = -1, dfd_ = -1;
  uint16_t controlPort_ = 0, dataPort_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> controlConns_{0}, badAnswers_{0}, closePackets_{0}, tunnels_{0}, endedTunnels_{0}, sessions_{0};
  std::atomic<bool> aokCap_{false}, keySeen_{false};
  std::atomic<Fault> fault_{Fault::None};
  std::atomic<int> faultUntil_{0};  // the last session that misbehaves
  std::mutex mu_;
  std::condition_variable tunnelCv_;
  std::vector<uint8_t> pairChallenge_;
  std::shared_ptr<DeviceTunnelEnd> device_;
  int dataFd_ = -1;
  bool dropNext_ = false;
  std::vector<uint8_t> pendingRaw_;
  std::mutex sendMu_;
  FdSet fds_;
  ThreadGroup threads_;
};

}  // namespace relaypeer
