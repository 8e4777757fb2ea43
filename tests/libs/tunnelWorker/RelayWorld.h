#pragma once
// A small world for the tunnel worker: a signalling server, devices on their own loopback
// addresses for the direct paths, and relay servers whose device end reaches a service on
// 127.0.0.1. Each test builds the paths it needs.
#include <memory>
#include <string>
#include <vector>

#include "WorkerFixture.h"
#include "libs/tunnel/tsa.h"
#include "libs/tunnel/tsa_settings.h"
#include "peers/relay/RelayHttpServer.h"
#include "peers/relay/RelayTcpServer.h"
#include "peers/signalling/DirectDevicePeer.h"
#include "peers/signalling/SignallingPeer.h"
#include "platform/crypto/Digest.h"

namespace workertest {

inline constexpr const char* kNo = "TS012345";
inline constexpr const char* kKey = "b3f1c2d4e5a697887766554433221100";
inline constexpr const char* kMac = "001122AABBCC";
inline constexpr const char* kMacShown = "00:11:22:AA:BB:CC";
inline constexpr const char* kToken = "tok-5d1f";

// Relay session ids: hexadecimal, as the signalling service hands them out.
inline std::string did(int n) {
  return "D1D0000000000" + std::to_string(100 + n);
}
inline std::string bid(int n) {
  return "B1B0000000000" + std::to_string(100 + n);
}

inline std::vector<uint8_t> tunnelKey() {
  const auto d = platform::crypto::md5(std::string(kKey) + kToken);
  return {d.begin(), d.end()};
}

// Short library time-outs; protocol constants from the settings file.
inline tsa_config_t relayTestConfig() {
  tsa_config_t c = tsa_config_from_settings();
  c.connect_wait_ms = 2000;
  c.relay_connect_idle_ms = 2000;
  c.relay_handshake_idle_ms = 60000;
  c.relay_restart_deadline_ms = 0;
  c.relay_restart_delay_ms = 50;
  c.relay_restart_delay_max_ms = 200;
  c.http_connect_idle_ms = 2000;
  c.close_linger_ms = 2000;
  return c;
}

class WorkerTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    tsa_set_config(relayTestConfig());
    signalling_ = std::make_unique<tessara::peers::SignallingPeer>(address(2));
    signalling_->addDevice(kNo, kKey);
    user_ = std::make_shared<RecordingUser>();
    worker_ = myTunnelWorker::initWithDelegate(user_, 2);
  }
  void TearDown() override {
    worker_.reset();
    tcpRelays_.clear();
    httpRelay_.reset();
    signalling_.reset();
    devices_.clear();
    VirtualClockTest::TearDown();
  }

  // A device answering the direct tests on its own address (0: 127.0.0.1, behind the relays).
  tessara::peers::DirectDevicePeer& device(int n, bool tls = false) {
    devices_.push_back(std::make_unique<tessara::peers::DirectDevicePeer>(
        tessara::peers::DirectDevicePeer::Options{n == 0 ? "127.0.0.1" : address(n), kMacShown, tls}));
    return *devices_.back();
  }
  // A TCP relay whose device end reaches targetPort; the signalling server names it in its next
  // trigger reply (one-shot) or in every one (standing).
  relaypeer::RelayTcpServer& tcpRelay(int n, uint16_t targetPort, uint64_t caps, bool standing = true,
                                      relaypeer::RelayTcpServer::Fault fault = relaypeer::RelayTcpServer::Fault::None,
                                      bool hold = false) {
    return tcpRelayFor(kNo, n, targetPort, caps, standing, fault, hold);
  }
  // The same for the device numbered `no`.
  relaypeer::RelayTcpServer& tcpRelayFor(const std::string& no, int n, uint16_t targetPort, uint64_t caps,
                                         bool standing = true,
                                         relaypeer::RelayTcpServer::Fault fault = relaypeer::RelayTcpServer::Fault::None,
                                         bool hold = false) {
    relaypeer::RelayTcpServer::Options o;
    o.peerId = did(n);
    o.targetPort = targetPort;
    o.expectKey = (caps & 0x200) != 0;
    o.key = tunnelKey();
    o.fault = fault;
    o.faultySessions = fault == relaypeer::RelayTcpServer::Fault::None ? 0 : 1000;
    tcpRelays_.push_back(std::make_unique<relaypeer::RelayTcpServer>(o));
    auto& r = *tcpRelays_.back();
    tessara::peers::SignallingPeer::Reply reply;
    reply.body = tessara::peers::SignallingPeer::triggerReply("127.0.0.1", did(n), bid(n), r.controlPort(),
                                                              r.dataPort(), kToken);
    reply.encoded = true;
    reply.hold = hold;
    if (standing)
      signalling_->setStanding("/tssmw.php", no, reply);
    else
      signalling_->push("/tssmw.php", no, reply);
    return r;
  }
  relaypeer::RelayHttpServer& httpRelay(int n, uint16_t targetPort, uint64_t caps) {
    relaypeer::RelayHttpServer::Options o;
    o.peerId = did(n);
    o.targetPort = targetPort;
    o.expectKey = (caps & 0x200) != 0;
    o.key = tunnelKey();
    httpRelay_ = std::make_unique<relaypeer::RelayHttpServer>(o);
    tsa_config_t c = relayTestConfig();
    c.http_relay_port = httpRelay_->port();
    tsa_set_config(c);
    return *httpRelay_;
  }
  void infoReply(const std::string& text) {
    signalling_->setStanding("/tssmi.php", kNo, {.body = text, .encoded = true});
  }
  // Registers the device and waits for its information.
  void registerDevice(const std::string& info) {
    infoReply(info);
    ASSERT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), 0);
    ASSERT_TRUE(workerWaitFor([&] { return !user_->infos.empty(); }));
  }
  // Until the worker has answered n times, moving virtual time in 0.1 s steps.
  bool answered(size_t n, double budget = 30) {
    return pump([&] { return user_->answers.size() >= n; }, budget);
  }
  const deviceConnInfo& conn() { return *worker_->connInfoOf(kNo); }
  // Until the relay tunnel library holds client n ready (real time only: the worker's relay polls it
  // on the virtual clock afterwards).
  bool relayReady(int n) {
    return workerWaitFor([&] { return tsa_get_status(bid(n).c_str()) >= 0 && (tsa_get_status(bid(n).c_str()) >> 8) == 2; },
                   std::chrono::seconds(20));
  }
  // Until the direct tests of the device have all come back.
  bool directTestsDone() {
    return workerWaitFor([&] { return worker_ && testsRunning() == 0; });
  }
  size_t testsRunning() { return worker_->directConnection().runningTests(); }

  std::unique_ptr<tessara::peers::SignallingPeer> signalling_;
  std::vector<std::unique_ptr<tessara::peers::DirectDevicePeer>> devices_;
  std::vector<std::unique_ptr<relaypeer::RelayTcpServer>> tcpRelays_;
  std::unique_ptr<relaypeer::RelayHttpServer> httpRelay_;
  std::shared_ptr<RecordingUser> user_;
  std::shared_ptr<myTunnelWorker> worker_;
};

}  // namespace workertest
