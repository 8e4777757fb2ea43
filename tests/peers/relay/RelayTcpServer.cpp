/*
 * Plays the relay's end of the tunnel over plain TCP, with one listener for control and one for
 * data. control() challenges the client, checks the peer it names and leaves a second challenge in
 * pairChallenge_; data() accepts a connection that answers it, trades session codes and then joins
 * the socket to a DeviceTunnelEnd, feeding it what arrives and writing out what it sends. mu_
 * guards the shared state; sendMu_ orders tunnel writes and is taken before mu_. Faults are
 * switched by session number, counted per control connection.
 */
#include "peers/relay/RelayTcpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "libs/tunnel/tsa_settings.h"

namespace relaypeer {

RelayTcpServer::RelayTcpServer(Options opt) : opt_(std::move(opt)) {
  fault_ = opt_.fault;
  faultUntil_ = opt_.faultySessions;
  cfd_ = opt_.controlFd >= 0 ? listenBound(opt_.controlFd, &controlPort_)
                             : listenLoopback(opt_.controlPort, &controlPort_);
  dfd_ = opt_.dataFd >= 0 ? listenBound(opt_.dataFd, &dataPort_) : listenLoopback(opt_.dataPort, &dataPort_);
  threads_.spawn([this] {
    for (;;) {
      int fd = acceptUntil(cfd_, stop_);
      if (fd < 0) return;
      fds_.add(fd);
      threads_.spawn([this, fd] { control(fd); });
    }
  });
  threads_.spawn([this] {
    for (;;) {
      int fd = acceptUntil(dfd_, stop_);
      if (fd < 0) return;
      fds_.add(fd);
      threads_.spawn([this, fd] { data(fd); });
    }
  });
}

RelayTcpServer::~RelayTcpServer() {
  stop();
}

// Sockets are shut down before dev->stop(), which frees a sink stuck in writeAll(), and closed
// after the join, when no thread uses them.
void RelayTcpServer::stop() {
  stop_ = true;
  std::shared_ptr<DeviceTunnelEnd> dev;
  {
    std::lock_guard<std::mutex> g(mu_);
    dev = device_;
  }
  fds_.shutdownAll();
  if (dev) dev->stop();
  threads_.joinAll();
  fds_.closeAll();
  if (cfd_ >= 0) ::close(cfd_);
  if (dfd_ >= 0) ::close(dfd_);
  cfd_ = dfd_ = -1;
  std::lock_guard<std::mutex> g(mu_);
  device_.reset();
}

// Looks at the count of sessions so far, not at the caller's own number, so data connections can
// ask too.
bool RelayTcpServer::faulty(Fault f) {
  return fault_.load() == f && sessions_.load() <= faultUntil_.load();
}

void RelayTcpServer::misbehave(Fault f, int sessions) {
  // After 3 sessions, a call with 2 sets the limit to 5: sessions 4 and 5 misbehave and 6 does
  // not. The limit is stored first, so that no thread pairs the new fault with the old limit.
  faultUntil_ = sessions_.load() + sessions;
  fault_ = f;
}

std::shared_ptr<DeviceTunnelEnd> RelayTcpServer::device() {
  std::lock_guard<std::mutex> g(mu_);
  return device_;
}

bool RelayTcpServer::waitForTunnels(int n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> g(mu_);
  // tunnels_ is raised under mu_, so no wakeup is lost between the test and the wait. It counts
  // tunnels opened so far, ended ones included.
  return tunnelCv_.wait_for(g, timeout, [&] { return tunnels_.load() >= n; });
}

void RelayTcpServer::dropTunnel() {
  std::lock_guard<std::mutex> g(mu_);
  if (dataFd_ >= 0)
    ::shutdown(dataFd_, SHUT_RDWR);
  else
    dropNext_ = true;
}

bool RelayTcpServer::sendRaw(const std::vector<uint8_t>& bytes) {
  // data() holds sendMu_ while it publishes the descriptor and sends what was pending, so these
  // bytes follow those; and while it withdraws the descriptor before closing it, so no write here
  // reaches a closed (or reused) descriptor.
  std::lock_guard<std::mutex> sending(sendMu_);
  int fd;
  {
    std::lock_guard<std::mutex> g(mu_);
    fd = dataFd_;
    if (fd < 0) {
      pendingRaw_.insert(pendingRaw_.end(), bytes.begin(), bytes.end());
      return true;
    }
  }
  return writeAll(fd, bytes.data(), bytes.size());
}

void RelayTcpServer::control(int fd) {
  controlConns_++;
  int session = ++sessions_;
  (void)session;
  uint8_t req[34];
  auto done = [&] { fds_.remove(fd); };
  if (!readExact(fd, req, 2, stop_) || req[0] != 0x01 || req[1] != 0x0B) return done();
  if (faulty(Fault::CloseAtAuth)) return done();
  if (faulty(Fault::Silent)) {
    uint8_t sink[64];
    while (readSome(fd, sink, sizeof sink, stop_) > 0) {
    }
    return done();
  }
  std::mt19937 rng{std::random_device{}()};
  uint8_t chall[10] = {0x01, 0x0C};
  for (int i = 2; i < 10; ++i) chall[i] = static_cast<uint8_t>(rng());
  if (!writeAll(fd, chall, sizeof chall)) return done();
  if (!readExact(fd, req, 34, stop_) || req[1] != 0x48) return done();
  uint8_t want[32];
  tsa_challenge_answer(chall + 2, want);
  bool good = std::memcmp(want, req + 2, 32) == 0 && !faulty(Fault::RefuseAuth);
  if (std::memcmp(want, req + 2, 32) != 0) badAnswers_++;
  uint8_t ans[2] = {0x01, static_cast<uint8_t>(good ? 'A' : 'Q')};
  if (!writeAll(fd, ans, 2) || !good) {
    // After a refusal the connection stays open until the client ends it, so that its close
    // packets can be counted.
    uint8_t buf[34];
    while (readExact(fd, buf, 34, stop_)) {
      if (buf[0] == 0x01 && buf[1] == 0x20) closePackets_++;
    }
    return done();
  }
  if (!readExact(fd, req, 34, stop_) || req[1] != 0x29) return done();
  // A name that fills all 32 bytes has no terminator, so the search is bounded.
  std::string peer(reinterpret_cast<char*>(req + 2), strnlen(reinterpret_cast<char*>(req + 2), 32));
  if (peer != opt_.peerId) return done();
  // Two header bytes, eight random ones and a spare zero, which is sent just for PairAnswer11.
  uint8_t pair[11] = {0x01, 'P'};
  for (int i = 2; i < 10; ++i) pair[i] = static_cast<uint8_t>(rng());
  {
    // Stored before it is sent, as the client may open its data connection right after reading it.
    std::lock_guard<std::mutex> g(mu_);
    pairChallenge_.assign(pair + 2, pair + 10);
  }
  if (faulty(Fault::PairAnswer11)) {
    writeAll(fd, pair, 11);
  } else if (faulty(Fault::PairAnswerSplit)) {
    writeAll(fd, pair, 9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the client see the short answer
    writeAll(fd, pair + 9, 1);
  } else {
    writeAll(fd, pair, 10);
  }
  // The client closes this connection (after a close packet when it gives up).
  uint8_t buf[34];
  while (readExact(fd, buf, 34, stop_)) {
    if (buf[0] == 0x01 && buf[1] == 0x20) closePackets_++;
  }
  done();
}

void RelayTcpServer::data(int fd) {
  auto done = [&] { fds_.remove(fd); };
  uint8_t req[34];
  if (!readExact(fd, req, 34, stop_) || req[0] != 0x00 || req[1] != 0x3D) return done();
  std::vector<uint8_t> chall;
  {
    std::lock_guard<std::mutex> g(mu_);
    chall = pairChallenge_;
  }
  uint8_t want[32];
  if (chall.size() != 8) return done();
  tsa_challenge_answer(chall.data(), want);
  if (std::memcmp(want, req + 2, 32) != 0) {
    badAnswers_++;
    return done();
  }
  uint8_t pkt[1024] = {};
  uint32_t ok = tsa_session_code(TSA_SC_OK);
  if (faulty(Fault::WrongOk)) ok ^= 0x5A5A;
  std::memcpy(pkt, &ok, 4);
  if (!writeAll(fd, pkt, sizeof pkt)) return done();
  if (!readExact(fd, pkt, 1024, stop_)) return done();
  uint32_t aok;
  std::memcpy(&aok, pkt, 4);
  if (aok != tsa_session_code(TSA_SC_AOK)) return done();
  uint16_t capflag;
  // Bytes 4 and 5 hold the flag in host byte order; 1 selects dynamic mode below.
  std::memcpy(&capflag, pkt + 4, 2);
  aokCap_ = capflag == 1;
  if (opt_.expectKey) {
    if (!readExact(fd, pkt, 1024, stop_) || pkt[0] != 0x01 || pkt[1] != 0x50) return done();
    keySeen_ = true;
    bool match = std::memcmp(pkt + 2, opt_.key.data(), 16) == 0 && !faulty(Fault::RejectKey);
    uint8_t ans[1024] = {0x01, static_cast<uint8_t>(match ? 'P' : 'Q')};
    if (!writeAll(fd, ans, sizeof ans) || !match) return done();
  }
  DeviceTunnelEnd::Options dopt;
  dopt.targetPort = opt_.targetPort;
  dopt.features = opt_.deviceFeatures;
  dopt.dynamic = capflag == 1;
  dopt.answerCapCommand = opt_.answerCapCommand;
  // Writers to the device's end (its channel threads, tests) may still be sending when this
  // connection ends: they stop under sendMu_ before the descriptor is closed.
  auto open = std::make_shared<bool>(true);
  // The sink shares ownership of open, so the flag outlives data() if the device's end is still
  // held elsewhere, as through device().
  auto dev = std::make_shared<DeviceTunnelEnd>(dopt, [this, fd, open](const uint8_t* p, size_t n) {
    std::lock_guard<std::mutex> g(sendMu_);
    return *open && writeAll(fd, p, n);
  });
  {
    // Held from publishing the descriptor until the pending bytes are out, so neither the device
    // nor sendRaw() can write ahead of them.
    std::lock_guard<std::mutex> sending(sendMu_);
    std::vector<uint8_t> pending;
    bool drop;
    {
      std::lock_guard<std::mutex> g(mu_);
      device_ = dev;
      dataFd_ = fd;
      pending.swap(pendingRaw_);
      drop = dropNext_;
      dropNext_ = false;
      tunnels_++;
    }
    tunnelCv_.notify_all();
    if (!pending.empty()) writeAll(fd, pending.data(), pending.size());
    if (drop) ::shutdown(fd, SHUT_RDWR);
  }
  uint8_t buf[16384];
  for (;;) {
    long n = readSome(fd, buf, sizeof buf, stop_);
    if (n <= 0 || !dev->feed(buf, static_cast<size_t>(n))) break;
  }
  ::shutdown(fd, SHUT_RDWR);  // a write blocked in the sink returns
  {
    std::lock_guard<std::mutex> sending(sendMu_);
    *open = false;
    std::lock_guard<std::mutex> g(mu_);
    // A newer tunnel may already own dataFd_. device_ is left in place, so device() returns this
    // end until another replaces it or the server stops.
    if (dataFd_ == fd) dataFd_ = -1;
  }
  // No lock is held here, since the sink may be waiting for sendMu_.
  dev->stop();
  endedTunnels_++;
  done();
}

}  // namespace relaypeer
