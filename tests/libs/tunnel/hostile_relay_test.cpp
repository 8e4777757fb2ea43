// Relays and peers that lie about lengths, lose connections or stall, over real loopback sockets:
// each case ends in the event the relay protocol names (the client closed, or the service given up
// before it was ready), without a hang, a crash or a buffer overrun, and with every socket released.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libs/tunnel/tsa.h"
#include "libs/tunnel/x_sock.h"
#include "peers/TcpEchoPeer.h"
#include "peers/relay/EchoPeer.h"
#include "peers/relay/RelayHttpServer.h"
#include "peers/relay/RelayTcpServer.h"
#include "tests/libs/tunnel/TunnelFixture.h"

namespace {

using relaypeer::EchoPeer;
using relaypeer::RelayHttpServer;
using relaypeer::RelayTcpServer;
using tunneltest::Client;
using tunneltest::pattern;
using tunneltest::waitFor;
using Clock = std::chrono::steady_clock;

constexpr const char* kMyId = "CLIENT0000000000000000000000007";
constexpr const char* kOtherId = "CLIENT0000000000000000000000008";
constexpr const char* kPeerId = "DEVICE0000000000000000000000042";
constexpr int kDevicePort = 80;

bool gone(const char* id = kMyId) {
  return tsa_get_status(id) == TSA_ERR_TUNNEL_INVALIDPARAM;
}
int statusOf(const char* id = kMyId) {
  int s = tsa_get_status(id);
  return s < 0 ? s : s >> 8;
}
long msSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

class HostileRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = tunneltest::testConfig();
    echo_ = std::make_unique<EchoPeer>();
  }
  void TearDown() override {
    if (inited_) tsa_uninit();
    tcp_.reset();
    http_.reset();
    echo_.reset();
  }
  void init() {
    tsa_set_config(cfg_);
    ASSERT_EQ(tsa_init(4, 32768, 262144), 0);
    inited_ = true;
  }
  int create(const char* id, uint16_t caps, uint16_t ctrl, uint16_t data) {
    tsa_input_cb_t in;
    in.myid = id;
    in.peerid = kPeerId;
    in.role = 2;
    in.host = "127.0.0.1";
    in.ctrl_port = ctrl;
    in.data_port = data;
    in.capability = caps;
    return tsa_create_clnt(&in);
  }
  RelayTcpServer::Options tcpOptions() {
    RelayTcpServer::Options o;
    o.peerId = kPeerId;
    o.targetPort = echo_->port();
    return o;
  }
  RelayHttpServer::Options httpOptions(RelayHttpServer::Fault fault = RelayHttpServer::Fault::None,
                                       std::string text = {}) {
    RelayHttpServer::Options o;
    o.peerId = kPeerId;
    o.targetPort = echo_->port();
    o.fault = fault;
    o.faultText = std::move(text);
    return o;
  }
  // A ready tunnel of kMyId through the TCP relay; the local port of device port 80.
  int tcpTunnel(uint16_t caps) {
    tcp_ = std::make_unique<RelayTcpServer>(tcpOptions());
    init();
    EXPECT_EQ(create(kMyId, caps, tcp_->controlPort(), tcp_->dataPort()), 0);
    EXPECT_EQ(tsa_start(kMyId, 2), 0);
    EXPECT_EQ(tsa_add_dest_port(kMyId, kDevicePort), 0);
    EXPECT_TRUE(waitFor([] { return statusOf() == TUNNEL_STATUS_READY; }, 8000));
    EXPECT_TRUE(tcp_->waitForTunnels(1));
    return tsa_get_dest_port(kMyId, kDevicePort);
  }
  // A ready tunnel of kMyId through the HTTP relay.
  int httpTunnel(RelayHttpServer::Options o, uint16_t caps = 0x1000) {
    http_ = std::make_unique<RelayHttpServer>(std::move(o));
    cfg_.http_relay_port = http_->port();
    init();
    EXPECT_EQ(create(kMyId, caps, 1, 1), 0);
    EXPECT_EQ(tsa_start(kMyId, 1), 0);
    EXPECT_EQ(tsa_add_dest_port(kMyId, kDevicePort), 0);
    EXPECT_TRUE(waitFor([] { return statusOf() == TUNNEL_STATUS_READY; }, 8000));
    return tsa_get_dest_port(kMyId, kDevicePort);
  }
  // An HTTP relay service that must give up before it is ready: it lets every socket go and the
  // client stays switched on but not ready (no local port was asked for, so nothing is left).
  void expectHttpServiceGivesUp(RelayHttpServer::Options o, int stage) {
    http_ = std::make_unique<RelayHttpServer>(std::move(o));
    cfg_.http_relay_port = http_->port();
    init();
    ASSERT_EQ(create(kMyId, 0x1000, 1, 1), 0);
    ASSERT_EQ(tsa_start(kMyId, 1), 0);
    EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; }, 5000)) << "the service let its sockets go";
    EXPECT_EQ(statusOf(), TUNNEL_STATUS_ON);
    if (stage != 0) {
      EXPECT_EQ(tsa_get_status(kMyId) & 0xFF, stage);
    }
  }

  tsa_config_t cfg_;
  bool inited_ = false;
  std::unique_ptr<EchoPeer> echo_;
  std::unique_ptr<RelayTcpServer> tcp_;
  std::unique_ptr<RelayHttpServer> http_;
};

void roundTrip(Client& c, size_t n, uint32_t seed) {
  auto d = pattern(n, seed);
  ASSERT_TRUE(c.send(d.data(), d.size()));
  std::vector<uint8_t> back(n);
  ASSERT_TRUE(c.recvExact(back.data(), n, 10000));
  EXPECT_EQ(back, d);
}

// ---- TCP relay: the length field of tunnel packets ----

struct LengthCase {
  const char* name;
  uint16_t caps;   // 0: fixed 1024-byte packets; 0x1000: dynamic lengths
  uint32_t state;  // 2 data, 3 exit
  uint32_t len;
};
[[maybe_unused]] void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

class TunnelPacketLengths : public HostileRelayTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(TunnelPacketLengths, OutOfRangeLengthClosesTheClient) {
  const LengthCase lc = GetParam();
  int lport = tcpTunnel(lc.caps);
  Client c(lport);
  ASSERT_TRUE(c.ok());
  roundTrip(c, 2000, 1);  // channel 0 is open: the packet below names a live channel
  std::vector<uint8_t> pkt(lc.caps ? 16 + 64 : 1024, 0x5A);
  const uint32_t fields[4] = {tsa_config().channel_marker, 0, lc.state, lc.len};
  std::memcpy(pkt.data(), fields, sizeof fields);
  ASSERT_TRUE(tcp_->sendRaw(pkt));
  EXPECT_TRUE(waitFor([] { return gone(); }, 5000)) << "status " << tsa_get_status(kMyId);
  EXPECT_TRUE(c.closedWithin(3000)) << "the channel ends with its client";
  EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Tcp, TunnelPacketLengths,
                         ::testing::Values(LengthCase{"FixedJustOverRange", 0, 2, 1009},
                                           LengthCase{"FixedTwoToThe31", 0, 2, 0x80000000u},
                                           LengthCase{"FixedAllOnes", 0, 2, 0xFFFFFFFFu},
                                           LengthCase{"DynamicJustOverRange", 0x1000, 2, 8177},
                                           LengthCase{"DynamicTwoToThe31", 0x1000, 2, 0x80000000u},
                                           LengthCase{"DynamicAllOnes", 0x1000, 2, 0xFFFFFFFFu},
                                           LengthCase{"DynamicExitWithHugeLength", 0x1000, 3, 0x80000010u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileRelayTest, ChannelClosedWhileTheTunnelWaitsForItLetsTheTunnelReadAgain) {
  // A local program that stops reading fills its channel's output: the tunnel stops reading for
  // it. When that program goes away instead of draining, the tunnel must read again.
  relaypeer::setPeerSocketBuffers(65536);  // a short chain of buffers between relay and client
  int lport = tcpTunnel(0x1000);
  auto slow = std::make_unique<Client>(lport, 0, 4096);
  ASSERT_TRUE(slow->ok());
  roundTrip(*slow, 100, 2);
  auto dev = tcp_->device();
  ASSERT_TRUE(dev);
  // Bounded: far more than the local socket, its buffers and the tunnel's input can take. The
  // writes block once the tunnel stops reading, so they run on their own thread.
  std::atomic<int> sent{0};
  std::thread flood([&] {
    std::vector<uint8_t> chunk(8000, 0x11);
    for (int i = 0; i < 400; ++i) {
      if (!dev->sendPacket(tsa_config().channel_marker, 0, 2, chunk.data(), 8000)) return;
      sent++;
    }
  });
  // The flood stalls: the tunnel has stopped reading for the slow channel.
  int last = -1;
  bool stalled = false;
  for (int i = 0; i < 100 && !stalled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // sampling the writer's progress
    stalled = sent.load() == last && last < 400;
    last = sent.load();
  }
  EXPECT_TRUE(stalled) << sent.load() << " packets went through";
  slow.reset();
  Client fresh(lport);
  ASSERT_TRUE(fresh.ok());
  roundTrip(fresh, 3000, 3);
  EXPECT_EQ(statusOf(), TUNNEL_STATUS_READY);
  EXPECT_TRUE(waitFor([&] { return sent.load() == 400; })) << "the rest of the flood was read and dropped";
  tsa_uninit();
  inited_ = false;
  tcp_->stop();  // ends a flood still blocked in a write
  flood.join();
  relaypeer::setPeerSocketBuffers(0);
}

// ---- HTTP relay: part lengths, the connect answer, the upload budget ----

class DownloadPartLengths : public HostileRelayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DownloadPartLengths, MalformedPartLengthOnAReadyTunnelClosesTheClient) {
  int lport = httpTunnel(httpOptions());
  Client c(lport);
  ASSERT_TRUE(c.ok());
  roundTrip(c, 3000, 4);
  std::string part =
      "\r\n--tsa-relay-part\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::string(GetParam()) +
      "\r\n\r\n" + std::string(4096, 'B');
  ASSERT_TRUE(http_->sendRawDownload(part));
  EXPECT_TRUE(waitFor([] { return gone(); }, 5000)) << "status " << tsa_get_status(kMyId);
  EXPECT_TRUE(c.closedWithin(3000));
  EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Http, DownloadPartLengths,
                         ::testing::Values("2147483648", "4294967296", "4294967297", "18446744073709551616",
                                           "99999999999999999999999999", "-1", "12abc", "0x10", ""));

class HelloPartLengths : public HostileRelayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelloPartLengths, MalformedPartLengthBeforeReadyEndsTheService) {
  // The answer to our key packet arrives in a part that lies about its length, with 16 KiB more
  // behind it than the 1 KiB answer buffer holds.
  expectHttpServiceGivesUp(httpOptions(RelayHttpServer::Fault::HelloPartLength, GetParam()), 0);
  EXPECT_GE(http_->downloadsAnswered(), 1);
}

INSTANTIATE_TEST_SUITE_P(Http, HelloPartLengths,
                         ::testing::Values("2147483648", "4294967295", "4294967296", "-2", "abc"));

class ConnectAnswerLengths : public HostileRelayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConnectAnswerLengths, ConnectAnswerOverTheLimitEndsTheService) {
  expectHttpServiceGivesUp(httpOptions(RelayHttpServer::Fault::ConnectLength, GetParam()), 12);
  EXPECT_EQ(http_->downloadsAnswered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Http, ConnectAnswerLengths,
                         ::testing::Values("1000", "2147483648", "4294967296", "9223372036854775807",
                                           "18446744073709551615", "18446744073709551616", "-1", "7x"));

TEST_F(HostileRelayTest, UploadBudgetOverAnUploadLengthEndsTheService) {
  for (const char* pl : {"2147483648", "99999999999999999999999"}) {
    SCOPED_TRACE(pl);
    expectHttpServiceGivesUp(httpOptions(RelayHttpServer::Fault::BudgetText, pl), 12);
    EXPECT_EQ(http_->downloadsAnswered(), 0);
    tsa_uninit();
    inited_ = false;
    http_.reset();
  }
}

TEST_F(HostileRelayTest, UploadLostBeforeItsAnswerClosesTheClientInsteadOfStalling) {
  int lport = httpTunnel(httpOptions(RelayHttpServer::Fault::CloseUpload));
  Client c(lport);
  ASSERT_TRUE(c.ok());
  auto d = pattern(20000, 5);  // several 4 KiB uploads: the second is closed without an answer
  ASSERT_TRUE(c.send(d.data(), d.size()));
  EXPECT_TRUE(waitFor([] { return gone(); }, 5000)) << "status " << tsa_get_status(kMyId);
  EXPECT_TRUE(c.closedWithin(3000));
  EXPECT_GE(http_->uploads(), 2);
}

// ---- HTTP relay: the upload's connect does not hold the socket thread ----

TEST_F(HostileRelayTest, PendingUploadConnectLeavesOtherTunnelsRunningAndEndsAtItsDeadline) {
  cfg_.connect_wait_ms = 1500;
  tcp_ = std::make_unique<RelayTcpServer>(tcpOptions());
  http_ = std::make_unique<RelayHttpServer>(httpOptions(RelayHttpServer::Fault::StallUploadConnect));
  cfg_.http_relay_port = http_->port();
  init();
  // Another tunnel, through the TCP relay, with one open channel.
  ASSERT_EQ(create(kOtherId, 0x1000, tcp_->controlPort(), tcp_->dataPort()), 0);
  ASSERT_EQ(tsa_start(kOtherId, 2), 0);
  ASSERT_EQ(tsa_add_dest_port(kOtherId, kDevicePort), 0);
  ASSERT_TRUE(waitFor([] { return statusOf(kOtherId) == TUNNEL_STATUS_READY; }, 8000));
  Client c(tsa_get_dest_port(kOtherId, kDevicePort));
  ASSERT_TRUE(c.ok());
  roundTrip(c, 64, 6);
  const int baseline = x_sock_count_in_use();

  // The HTTP relay answers the download, then neither accepts nor refuses the upload.
  ASSERT_EQ(create(kMyId, 0x1000, 1, 1), 0);
  ASSERT_EQ(tsa_start(kMyId, 1), 0);
  ASSERT_TRUE(waitFor([&] { return http_->downloadsAnswered() == 1; }));
  const auto t0 = Clock::now();
  long worstTrip = 0, worstStatus = 0;
  int trips = 0;
  while (x_sock_count_in_use() > baseline && msSince(t0) < 6000) {
    auto r0 = Clock::now();
    roundTrip(c, 64, 7 + trips);
    worstTrip = std::max(worstTrip, msSince(r0));
    auto s0 = Clock::now();
    EXPECT_EQ(statusOf(), TUNNEL_STATUS_ON);
    worstStatus = std::max(worstStatus, msSince(s0));
    ++trips;
  }
  const long took = msSince(t0);
  if (http_->uploads() > 0) GTEST_SKIP() << "this kernel completed the held connect anyway";
  EXPECT_EQ(x_sock_count_in_use(), baseline) << "the HTTP service gave up its sockets";
  EXPECT_GE(took, 1300) << "the connect had its full wait";
  EXPECT_LT(took, 4000) << "and not much more";
  EXPECT_GE(trips, 5);
  // With the connect blocking the socket thread, a round trip would wait the whole 1.5 s.
  EXPECT_LT(worstTrip, 750);
  EXPECT_LT(worstStatus, 750);
  EXPECT_EQ(statusOf(kOtherId), TUNNEL_STATUS_READY);
}

// ---- Release at exit ----

TEST_F(HostileRelayTest, ExitWithTheLibraryRunningIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const tsa_config_t cfg = cfg_;
  // No relay peer in the exiting process (its threads would still run while the process's
  // statics go): the client retries against a held port, with its socket thread and a listening
  // port alive when exit() comes.
  EXPECT_EXIT(
      {
        tessara::peers::HeldPort relay;
        tsa_set_config(cfg);
        if (tsa_init(4, 32768, 262144) != 0) std::_Exit(3);
        if (create(kMyId, 0, relay.port(), relay.port()) != 0 || tsa_add_dest_port(kMyId, kDevicePort) != 0)
          std::_Exit(4);
        if (tsa_start(kMyId, 2) != 0) std::_Exit(5);
        if (!x_sock_running() || x_sock_count_in_use() < 1) std::_Exit(6);
        std::exit(0);  // the library is still initialised
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
