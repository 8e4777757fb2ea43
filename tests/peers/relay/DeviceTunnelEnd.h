#pragma once
// The device's end of a relay tunnel: it reads the client's packets, opens a connection to a local
// service for each channel the client creates, and sends the service's bytes back as channel
// packets. Also answers the capability command, and can misbehave on demand.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "peers/relay/RelayPeerUtil.h"

namespace relaypeer {

class DeviceTunnelEnd {
 public:
  using Sink = std::function<bool(const uint8_t*, size_t)>;  // bytes towards the client, blocking
  struct Options {
    uint16_t targetPort = 0;               // local service for every device port...
    std::map<uint16_t, uint16_t> portMap;  // ...unless mapped here
    uint32_t features = 1;                 // our capability bits (bit 0: dynamic lengths)
    bool dynamic = false;                  // packet form before the capability command
    bool answerCapCommand = true;          // false: tests send it themselves
  };
  DeviceTunnelEnd(Options opt, Sink sink);
  ~DeviceTunnelEnd();
  // Bytes from the client; false once the client said bye or close.
  bool feed(const uint8_t* p, size_t n);
  void stop();

  // Misbehaviour and control, from tests.
  bool sendSession(int rel);  // session code B+rel in a 1024-byte (or 16-byte) packet
  bool sendPacket(uint32_t f0, uint32_t id, uint32_t state, const uint8_t* payload, uint32_t n, int padTo = 0);
  static void appendPacket(std::vector<uint8_t>& out, uint32_t f0, uint32_t id, uint32_t state, const uint8_t* payload,
                           uint32_t n, int padTo = 0);
  bool sendCreate(uint16_t dport, uint32_t id);
  bool sendCapCommand(uint32_t features);

  bool dynamic() const { return dynamic_.load(); }
  int channelsOpened() const { return opened_.load(); }
  int channelsOpen() const { return openNow_.load(); }
  int maxOpen() const { return maxOpen_.load(); }
  int heldLogins() const { return heldLogins_.load(); }
  int exitsReceived() const { return exits_.load(); }
  int capCommands() const { return capCmds_.load(); }
  uint32_t clientFeatures() const { return clientFeatures_.load(); }
  long long bytesToDevice() const { return toDevice_.load(); }
  int maxPayload() const { return maxPayload_.load(); }  // largest data payload from the client
  long long bytesFromDevice() const { return fromDevice_.load(); }

 private:
  struct Channel {
    uint32_t id = 0;
    int fd = -1;
    std::atomic<bool> closedByClient{false};
  };
  void handle(const uint8_t* pkt, size_t total);
  bool gatherData(const uint8_t* pkt, size_t total);  // feed lock held
  void flushData();                                   // feed lock held
  void openChannel(uint32_t id, uint16_t dport);
  void closeChannel(uint32_t id);

  Options opt_;
  Sink sink_;
  std::mutex sendMu_;
  std::mutex chMu_;
  std::mutex feedMu_;
  std::vector<uint8_t> gathered_;  // data of one channel not yet written to its service
  uint32_t gatheredId_ = 0;
  std::mutex stopMu_;  // feeds may come from successive upload threads
  std::map<uint32_t, std::shared_ptr<Channel>> channels_;
  std::vector<uint8_t> in_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dynamic_{false};
  std::atomic<int> opened_{0}, openNow_{0}, maxOpen_{0}, heldLogins_{0}, exits_{0}, capCmds_{0};
  std::atomic<uint32_t> clientFeatures_{0};
  std::atomic<long long> toDevice_{0}, fromDevice_{0};
  std::atomic<int> maxPayload_{0};
  FdSet fds_;
  ThreadGroup threads_;
};

}  // namespace relaypeer
