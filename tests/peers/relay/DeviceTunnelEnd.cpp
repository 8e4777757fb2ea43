#include "peers/relay/DeviceTunnelEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "libs/tunnel/tsa_settings.h"

namespace relaypeer {
namespace {
uint32_t field(const uint8_t* p, int i) {
  uint32_t v;
  std::memcpy(&v, p + i * 4, 4);
  return v;
}
}  // namespace

DeviceTunnelEnd::DeviceTunnelEnd(Options opt, Sink sink) : opt_(std::move(opt)), sink_(std::move(sink)) {
  dynamic_ = opt_.dynamic;
}

DeviceTunnelEnd::~DeviceTunnelEnd() {
  stop();
}

void DeviceTunnelEnd::stop() {
  // The relay's own thread and its owner may both stop it: one at a time, descriptors closed
  // only once every channel thread has been joined.
  std::lock_guard<std::mutex> sg(stopMu_);
  stop_ = true;
  fds_.shutdownAll();
  threads_.joinAll();
  fds_.closeAll();
  std::lock_guard<std::mutex> g(chMu_);
  channels_.clear();
}

void DeviceTunnelEnd::appendPacket(std::vector<uint8_t>& out, uint32_t f0, uint32_t id, uint32_t state,
                                   const uint8_t* payload, uint32_t n, int padTo) {
  const size_t at = out.size();
  const size_t total = std::max<size_t>(16 + n, padTo > 0 ? static_cast<size_t>(padTo) : 0);
  out.resize(at + total, 0);
  uint8_t* pkt = out.data() + at;
  std::memcpy(pkt, &f0, 4);
  std::memcpy(pkt + 4, &id, 4);
  std::memcpy(pkt + 8, &state, 4);
  std::memcpy(pkt + 12, &n, 4);
  if (n > 0 && payload) std::memcpy(pkt + 16, payload, n);
}

bool DeviceTunnelEnd::sendPacket(uint32_t f0, uint32_t id, uint32_t state, const uint8_t* payload, uint32_t n,
                                 int padTo) {
  std::vector<uint8_t> pkt;
  appendPacket(pkt, f0, id, state, payload, n, padTo);
  std::lock_guard<std::mutex> g(sendMu_);
  return sink_(pkt.data(), pkt.size());
}

bool DeviceTunnelEnd::sendSession(int rel) {
  return sendPacket(tsa_session_code(rel), 0, 0, nullptr, 0, dynamic_ ? 16 : 1024);
}

bool DeviceTunnelEnd::sendCreate(uint16_t dport, uint32_t id) {
  return sendPacket((0xCDADu << 16) | dport, id, 1, nullptr, 0, dynamic_ ? 16 : 1024);
}

bool DeviceTunnelEnd::sendCapCommand(uint32_t features) {
  uint8_t cmd[1024] = {};
  uint32_t v[5] = {tsa_session_code(TSA_SC_CAPCMD), 1, 1, 4, features};
  std::memcpy(cmd, v, sizeof v);
  bool ok;
  {
    std::lock_guard<std::mutex> g(sendMu_);
    ok = sink_(cmd, sizeof cmd);
  }
  dynamic_ = (clientFeatures_.load() & 1) && (features & 1);
  return ok;
}

bool DeviceTunnelEnd::feed(const uint8_t* p, size_t n) {
  std::lock_guard<std::mutex> fg(feedMu_);
  in_.insert(in_.end(), p, p + n);
  size_t off = 0;
  bool alive = true;
  const uint32_t cap = tsa_session_code(TSA_SC_CAPCMD);
  while (in_.size() - off >= 16) {
    const uint8_t* h = in_.data() + off;
    uint32_t f0 = field(h, 0);
    size_t total = 1024;
    if (f0 != cap && dynamic_) total = 16 + std::min<uint32_t>(field(h, 3), 8176);
    if (in_.size() - off < total) break;
    if (f0 == tsa_session_code(TSA_SC_BYE) || f0 == tsa_session_code(TSA_SC_CLOSE)) alive = false;
    // Consecutive data of one channel goes to its service in one write; anything else first
    // delivers what was gathered, so the order of data and other packets is kept.
    if (!gatherData(h, total)) {
      flushData();
      handle(h, total);
    }
    off += total;
  }
  flushData();
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(off));
  return alive;
}

bool DeviceTunnelEnd::gatherData(const uint8_t* pkt, size_t total) {
  const uint32_t len = field(pkt, 3);
  if (field(pkt, 0) != tsa_config().channel_marker || field(pkt, 2) != 2 || len + 16 > total) return false;
  const uint32_t id = field(pkt, 1);
  if (!gathered_.empty() && gatheredId_ != id) flushData();
  gatheredId_ = id;
  toDevice_ += len;
  if (static_cast<int>(len) > maxPayload_.load()) maxPayload_ = static_cast<int>(len);
  gathered_.insert(gathered_.end(), pkt + 16, pkt + 16 + len);
  return true;
}

void DeviceTunnelEnd::flushData() {
  if (gathered_.empty()) return;
  std::shared_ptr<Channel> ch;
  {
    std::lock_guard<std::mutex> g(chMu_);
    auto it = channels_.find(gatheredId_);
    if (it != channels_.end()) ch = it->second;
  }
  if (ch) writeAll(ch->fd, gathered_.data(), gathered_.size());
  gathered_.clear();
}

void DeviceTunnelEnd::handle(const uint8_t* pkt, size_t total) {
  uint32_t f0 = field(pkt, 0);
  uint32_t id = field(pkt, 1);
  uint32_t state = field(pkt, 2);
  uint32_t len = field(pkt, 3);
  if (f0 == tsa_session_code(TSA_SC_CAPCMD)) {
    capCmds_++;
    uint32_t theirs = field(pkt, 4);
    clientFeatures_ = theirs;
    // Reply with ours first, in the form in force, then switch.
    if (opt_.answerCapCommand) sendCapCommand(opt_.features);
    return;
  }
  if ((f0 >> 16) == 0xCDAD && state == 1) {
    openChannel(id, static_cast<uint16_t>(f0 & 0xFFFF));
    return;
  }
  if (f0 != tsa_config().channel_marker) return;  // session codes of the client: nothing to do
  switch (state) {
    case 2: {
      std::shared_ptr<Channel> ch;
      {
        std::lock_guard<std::mutex> g(chMu_);
        auto it = channels_.find(id);
        if (it != channels_.end()) ch = it->second;
      }
      if (!ch || len + 16 > total) return;
      toDevice_ += len;
      if (static_cast<int>(len) > maxPayload_.load()) maxPayload_ = static_cast<int>(len);
      writeAll(ch->fd, pkt + 16, len);
      return;
    }
    case 3:
      exits_++;
      closeChannel(id);
      return;
    case 4:
      heldLogins_++;
      return;
    default:
      return;
  }
}

void DeviceTunnelEnd::openChannel(uint32_t id, uint16_t dport) {
  uint16_t port = opt_.targetPort;
  if (auto it = opt_.portMap.find(dport); it != opt_.portMap.end()) port = it->second;
  int fd = connectLoopback(port);
  if (fd < 0) {
    sendPacket(tsa_config().channel_marker, id, 3, nullptr, 0, dynamic_ ? 16 : 1024);
    return;
  }
  auto ch = std::make_shared<Channel>();
  ch->id = id;
  ch->fd = fd;
  fds_.add(fd);
  {
    std::lock_guard<std::mutex> g(chMu_);
    channels_[id] = ch;
  }
  opened_++;
  int now = ++openNow_;
  int prev = maxOpen_.load();
  while (now > prev && !maxOpen_.compare_exchange_weak(prev, now)) {
  }
  threads_.spawn([this, ch] {
    // What the service wrote is read in one go and sent as consecutive data packets in one write,
    // as a device's relay agent does; the packets on the wire are the same as one by one.
    // Not zeroed: it is only read into, and a zeroed 128 KiB per channel was a tenth of a relayed
    // test's page faults under the sanitizers.
    constexpr size_t kPackets = 16;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[8176 * kPackets]);
    std::vector<uint8_t> out;
    for (;;) {
      const size_t payload = dynamic_ ? 8176 : 1008;
      long n = readSome(ch->fd, buf.get(), payload * kPackets, stop_);
      if (n <= 0) break;
      fromDevice_ += n;
      out.clear();
      for (size_t off = 0; off < static_cast<size_t>(n); off += payload) {
        const size_t len = std::min(payload, static_cast<size_t>(n) - off);
        appendPacket(out, tsa_config().channel_marker, ch->id, 2, buf.get() + off, static_cast<uint32_t>(len),
                     dynamic_ ? 0 : 1024);
      }
      std::lock_guard<std::mutex> g(sendMu_);
      if (!sink_(out.data(), out.size())) break;
    }
    if (!ch->closedByClient.load() && !stop_.load())
      sendPacket(tsa_config().channel_marker, ch->id, 3, nullptr, 0, dynamic_ ? 16 : 1024);
    openNow_--;
  });
}

void DeviceTunnelEnd::closeChannel(uint32_t id) {
  std::shared_ptr<Channel> ch;
  {
    std::lock_guard<std::mutex> g(chMu_);
    auto it = channels_.find(id);
    if (it == channels_.end()) return;
    ch = it->second;
    channels_.erase(it);
  }
  ch->closedByClient = true;
  ::shutdown(ch->fd, SHUT_RDWR);
}

}  // namespace relaypeer
