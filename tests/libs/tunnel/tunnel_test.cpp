// The relay tunnel end to end over real loopback sockets: a local program connects to the
// tunnel's 127.0.0.1 port and talks to a service behind the simulated device, through the TCP
// relay and through the HTTP relay.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "libs/tunnel/tsa.h"
#include "libs/tunnel/x_log.h"
#include "libs/tunnel/x_sock.h"
#include "peers/TcpEchoPeer.h"
#include "peers/relay/EchoPeer.h"
#include "peers/relay/HttpDevicePeer.h"
#include "peers/relay/RelayHttpServer.h"
#include "peers/relay/RelayTcpServer.h"
#include "tests/libs/tunnel/TunnelFixture.h"

namespace {

using relaypeer::DeviceTunnelEnd;
using relaypeer::EchoPeer;
using relaypeer::RelayHttpServer;
using relaypeer::RelayTcpServer;
using tunneltest::Client;
using tunneltest::pattern;
using tunneltest::waitFor;

// Runs the tunnel client against simulated relays and a simulated device inside one process. The
// fixture starts an echo service, then a relay server pointed at it, initialises the library,
// creates a client and asks for a local port. A test then sends bytes through that port and
// compares what comes back, while counters kept by the peers show how the bytes travelled. The
// order matters: the relay's port must be known before the client is created, and configuration
// changes must be made before the library starts. Teardown stops the library before the peers it
// talks to.
constexpr const char* kMyIdTunnel = "CLIENT0000000000000000000000001";
constexpr const char* kPeerIdTunnel = "DEVICE0000000000000000000000042";
constexpr int kDevicePortTunnel = 80;
const std::vector<uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

enum class Relay { Tcp, Http };

// The raw status is either a negative error, passed on unchanged, or a state shifted left by 8
// with a detail code in the low byte. A raw 0x100 therefore gives 1, and tests can compare with
// the TUNNEL_STATUS values whatever the detail says.
int statusOfTunnel(const char* id = kMyIdTunnel) {
  int s = tsa_get_status(id);
  return s < 0 ? s : s >> 8;
}

class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = tunneltest::testConfig();
    echo_ = std::make_unique<EchoPeer>();
  }
  void TearDown() override {
    // The library goes first, while the relay and the echo service still exist, so its threads do
    // not run on against destroyed peers. The flag keeps the init and uninit calls balanced for a
    // test that never initialised or has already released the library itself.
    if (inited_) tsa_uninit();
    tcp_.reset();
    http_.reset();
    echo_.reset();
  }
  // Hands over cfg_ as it is at this moment, so a test must change its time-outs or the HTTP relay
  // port before calling this. A failed assertion returns from this helper alone and leaves inited_
  // false, which makes TearDown skip the release.
  void init() {
    tsa_set_config(cfg_);
    ASSERT_EQ(tsa_init(4, 32768, 262144), 0);
    inited_ = true;
  }
  // Reads the echo port at the time of the call, so a test that replaces echo_ must do so before
  // asking for options. Bit 0x200 of the capabilities decides whether the relay expects the key;
  // both sides must be given the same bits or the handshake does not match.
  RelayTcpServer::Options tcpOptions(uint16_t caps) {
    RelayTcpServer::Options o;
    o.peerId = kPeerIdTunnel;
    o.targetPort = echo_->port();
    o.expectKey = (caps & 0x200) != 0;
    o.key = kKey;
    return o;
  }
  RelayHttpServer::Options httpOptions(uint16_t caps) {
    RelayHttpServer::Options o;
    o.peerId = kPeerIdTunnel;
    o.targetPort = echo_->port();
    o.expectKey = (caps & 0x200) != 0;
    o.key = kKey;
    return o;
  }
  int create(uint16_t caps, uint16_t ctrl, uint16_t data, const char* id = kMyIdTunnel) {
    tsa_input_cb_t in;
    in.myid = id;
    in.peerid = kPeerIdTunnel;
    in.role = 2;
    in.host = "127.0.0.1";
    in.ctrl_port = ctrl;
    in.data_port = data;
    in.capability = caps;
    // The key is passed whatever the capabilities are. The forms test relies on this: the relay
    // must see a key with bit 0x200 and none without it.
    in.tunnel_key = kKey.data();
    return tsa_create_clnt(&in);
  }
  // Builds a ready tunnel through the chosen relay; the local port of device port 80.
  int openTunnel(Relay kind, uint16_t caps, RelayTcpServer::Options* to = nullptr,
                 RelayHttpServer::Options* ho = nullptr) {
    // A relay is built first because its port numbers are inputs to the steps below. The options
    // pointer for the relay kind not chosen is ignored, so parameterised tests can pass both.
    if (kind == Relay::Tcp) {
      tcp_ = std::make_unique<RelayTcpServer>(to ? *to : tcpOptions(caps));
      init();
      EXPECT_EQ(create(caps, tcp_->controlPort(), tcp_->dataPort()), 0);
      EXPECT_EQ(tsa_start(kMyIdTunnel, 2), 0);
    } else {
      http_ = std::make_unique<RelayHttpServer>(ho ? *ho : httpOptions(caps));
      // The HTTP relay's port reaches the library through the configuration and not through
      // create(), so it has to be set before init(). The control and data ports given to create()
      // are just placeholders of 1 on this path.
      cfg_.http_relay_port = http_->port();
      init();
      EXPECT_EQ(create(caps, 1, 1), 0);
      EXPECT_EQ(tsa_start(kMyIdTunnel, 1), 0);
    }
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // After a failure the function carries on, so callers find out from the returned port or from
    // a client that fails to connect.
    EXPECT_EQ(tsa_add_dest_port(kMyIdTunnel, kDevicePortTunnel), 0);
    EXPECT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_READY; }, 8000)) << "status " << tsa_get_status(kMyIdTunnel);
    // The client's ready state and the relay's record of the device end are reached on different
    // threads. Waiting for both lets callers use device() straight away.
    EXPECT_TRUE(waitFor([&] { return device() != nullptr; }));
    return tsa_get_dest_port(kMyIdTunnel, kDevicePortTunnel);
  }
  // Prefers the TCP relay when both exist, and needs at least one of them. A test that runs both
  // relays has to ask each server directly.
  std::shared_ptr<DeviceTunnelEnd> device() { return tcp_ ? tcp_->device() : http_->device(); }

  // Opens a connection of its own, so each call uses a new channel; tests count on this when they
  // compare channel numbers before and after. A failed ASSERT ends this helper but not the calling
  // test.
  static void roundTrip(int lport, size_t n, uint32_t seed) {
    Client c(lport);
    ASSERT_TRUE(c.ok());
    auto d = pattern(n, seed);
    ASSERT_TRUE(c.send(d.data(), d.size()));
    std::vector<uint8_t> back(n);
    ASSERT_TRUE(c.recvExact(back.data(), n, 10000));
    EXPECT_EQ(back, d);
  }

  // Starts as the shared test configuration and may be adjusted by a test until init() copies it
  // into the library.
  tsa_config_t cfg_;
  bool inited_ = false;
  std::unique_ptr<EchoPeer> echo_;
  std::unique_ptr<RelayTcpServer> tcp_;
  std::unique_ptr<RelayHttpServer> http_;
};

// One combination to run: the relay kind and the capability bits given to both sides. In these
// tests 0x1000 selects dynamic packet lengths and 0x200 the tunnel key, so 0x1200 asks for both.
struct Form {
  Relay relay;
  uint16_t caps;
  const char* name;
};
// GoogleTest finds this overload through the argument's namespace. Without it the struct would be
// printed as raw bytes, including the address held in the name pointer.
[[maybe_unused]] static void PrintTo(const Form& f, std::ostream* os) {
  *os << f.name;
}

class TunnelForms : public TunnelTest, public ::testing::WithParamInterface<Form> {};

TEST_P(TunnelForms, EchoesThroughTheTunnel) {
  const Form f = GetParam();
  int lport = openTunnel(f.relay, f.caps);
  ASSERT_GT(lport, 0);
  roundTrip(lport, 3000, 1);
  // Both sizes exceed one fixed packet. At 1008 bytes a packet, 3000 bytes need at least 3 packets
  // and 200000 need at least 199, so splitting and joining are exercised and the largest payload
  // seen can reach its limit.
  roundTrip(lport, 200000, 2);
  auto dev = device();
  ASSERT_TRUE(dev);
  if (f.caps & 0x1000) {
    EXPECT_EQ(dev->capCommands(), 1);
    EXPECT_EQ(dev->clientFeatures() & 1u, 1u);
    EXPECT_GT(dev->maxPayload(), 1008) << "dynamic lengths carry more than a fixed packet";
    EXPECT_LE(dev->maxPayload(), 8176);
  } else {
    EXPECT_EQ(dev->capCommands(), 0);
    EXPECT_EQ(dev->maxPayload(), 1008) << "fixed packets carry at most 1008 bytes";
  }
  if (tcp_) {
    EXPECT_EQ(tcp_->aokCapFlag(), (f.caps & 0x1000) != 0);
    EXPECT_EQ(tcp_->keySeen(), (f.caps & 0x200) != 0);
    EXPECT_EQ(tcp_->badAnswers(), 0);
  } else {
    // With the budget named in the message, the 203000 bytes sent above need at least 50 uploads,
    // so the bound of 3 leaves ample slack and just proves that the client moved on to new
    // uploads.
    EXPECT_GT(http_->uploads(), 3) << "4 KiB budgets: many uploads";
    EXPECT_EQ(http_->badUploadSizes(), 0);
    EXPECT_EQ(http_->authFailures(), 0);
    EXPECT_EQ(http_->dynamicChunk(), (f.caps & 0x1000) != 0);
  }
}

// Sustained load: one channel with large writes, then eight at once with odd-sized writes that
// split packets anywhere. Every echoed byte is checked in order; the socket thread moves many
// receives and sends per cycle, so buffer boundaries fall everywhere.
TEST_P(TunnelForms, SustainedLoadKeepsEveryByteInOrder) {
  const Form f = GetParam();
  auto ho = httpOptions(f.caps);
  // A larger upload budget than the default options give, so that the load is spread over fewer,
  // bigger uploads. It has no effect when the form uses the TCP relay.
  ho.pl = 256 * 1024;
  int lport = openTunnel(f.relay, f.caps, nullptr, &ho);
  ASSERT_GT(lport, 0);
  const auto pat = tunneltest::patternTwice(64 * 1024, 5);
  struct Phase {
    int channels;
    size_t bytes, maxWrite;
  };
  for (Phase ph : {Phase{1, 6u << 20, 65536}, Phase{8, 1u << 20, 3001}}) {
    std::vector<std::unique_ptr<Client>> cs;
    std::vector<int> fds;
    std::vector<size_t> offsets;
    for (int i = 0; i < ph.channels; ++i) {
      cs.push_back(std::make_unique<Client>(lport));
      ASSERT_TRUE(cs.back()->ok());
      fds.push_back(cs.back()->fd());
      // Channels start at different places in the pattern: 0, 10007, 20014 and so on up to 70049
      // for the eighth. Bytes delivered to the wrong channel then fail the comparison instead of
      // matching by chance.
      offsets.push_back(static_cast<size_t>(i) * 10007);
    }
    std::string error;
    // A result above zero means success; otherwise the reason is in error, which the failure
    // message prints along with the number of channels.
    double s = tunneltest::verifiedEcho(fds, offsets, ph.bytes, pat, ph.maxWrite, &error);
    EXPECT_GT(s, 0) << ph.channels << " channel(s): " << error;
  }
  if (tcp_) {
    EXPECT_EQ(tcp_->badAnswers(), 0);
  } else {
    EXPECT_EQ(http_->badUploadSizes(), 0);
  }
}

// The last argument turns each form's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Relays, TunnelForms,
                         ::testing::Values(Form{Relay::Tcp, 0, "TcpFixed"}, Form{Relay::Tcp, 0x1000, "TcpDynamic"},
                                           Form{Relay::Tcp, 0x200, "TcpKey"}, Form{Relay::Tcp, 0x1200, "TcpKeyDynamic"},
                                           Form{Relay::Http, 0, "HttpFixed"}, Form{Relay::Http, 0x1000, "HttpDynamic"},
                                           Form{Relay::Http, 0x1200, "HttpKeyDynamic"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Varies the relay alone. Its tests choose their own capabilities, and all of them use dynamic
// lengths (0x1000).
class TunnelKinds : public TunnelTest, public ::testing::WithParamInterface<Relay> {};

TEST_P(TunnelKinds, HttpServiceBehindTheDeviceAnswers) {
  relaypeer::HttpDevicePeer web(std::map<std::string, std::string>{{"/common/info.cgi", "name=cam1\nmodel=T100\n"}});
  auto to = tcpOptions(0x1000);
  auto ho = httpOptions(0x1000);
  // Replaces the echo service as the target in both option sets, since which of them is used
  // depends on the parameter.
  to.targetPort = ho.targetPort = web.port();
  int lport = openTunnel(GetParam(), 0x1000, &to, &ho);
  Client c(lport);
  ASSERT_TRUE(c.ok());
  // The body is 10 bytes for the first line and 11 for the second, newlines included, which gives
  // the length of 21. The exact size matters: the loop reads precisely this many bytes, so a
  // longer answer would spill into the next request's comparison.
  const std::string want =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 21\r\n\r\nname=cam1\nmodel=T100\n";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(c.send("GET /common/info.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string got(want.size(), '\0');
    ASSERT_TRUE(c.recvExact(got.data(), got.size())) << "request " << i;
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(web.requests(), 3);
}

TEST_P(TunnelKinds, ThirtyTwoChannelsAtOnceAndTheThirtyThirdIsRefused) {
  int lport = openTunnel(GetParam(), 0x1000);
  std::vector<std::unique_ptr<Client>> cs;
  for (int i = 0; i < 32; ++i) {
    cs.push_back(std::make_unique<Client>(lport));
    ASSERT_TRUE(cs.back()->ok());
  }
  // Every channel carries its own bytes while all 32 are open.
  for (int i = 0; i < 32; ++i) {
    // The seed depends on the channel, so bytes that crossed over to another channel would not
    // match. Everything is sent before anything is read back, which keeps the channels busy at the
    // same time.
    auto d = pattern(20000, 100 + i);
    ASSERT_TRUE(cs[i]->send(d.data(), d.size()));
  }
  for (int i = 0; i < 32; ++i) {
    auto d = pattern(20000, 100 + i);
    std::vector<uint8_t> back(d.size());
    ASSERT_TRUE(cs[i]->recvExact(back.data(), back.size(), 10000)) << "channel " << i;
    EXPECT_EQ(back, d) << "channel " << i;
  }
  auto dev = device();
  EXPECT_EQ(dev->maxOpen(), 32);
  Client extra(lport);
  // The connection itself succeeds because the kernel completes it on the listening port. The
  // refusal shows afterwards, when the tunnel closes it, and the device's count staying at 32
  // proves that no channel was requested for it.
  ASSERT_TRUE(extra.ok());
  EXPECT_TRUE(extra.closedWithin(3000)) << "no channel for a 33rd connection";
  EXPECT_EQ(dev->channelsOpened(), 32);
  // Closing one frees its entry for a new connection.
  cs[5].reset();
  // The new connection has to wait for the device to get the exit. Sooner than that, the entry
  // might still be taken and the connection would be turned away like the 33rd.
  EXPECT_TRUE(waitFor([&] { return dev->exitsReceived() >= 1; }));
  roundTrip(lport, 5000, 7);
}

TEST_P(TunnelKinds, SlowReaderStallsTheWriterAndLosesNothing) {
  // Must come before the echo service and the relay are created, because the point is to give
  // their sockets small buffers. Large ones could swallow much of the data and hide whether the
  // stall travels back to the writer.
  relaypeer::setPeerSocketBuffers(65536);
  echo_ = std::make_unique<EchoPeer>();  // with the small buffers
  auto ho = httpOptions(0x1000);
  ho.pl = 256 * 1024;
  int lport = openTunnel(GetParam(), 0x1000, nullptr, &ho);
  const size_t total = 6u << 20;
  auto data = pattern(total, 99);
  Client c(lport, 16384, 16384);
  ASSERT_TRUE(c.ok());
  std::atomic<size_t> sent{0};
  std::thread writer([&] {
    size_t off = 0;
    while (off < total) {
      size_t n = std::min<size_t>(8192, total - off);
      // A blocking send: it stops returning once the buffers along the path are full, which is the
      // stall this test looks for. MSG_NOSIGNAL turns a closed connection into an error return
      // instead of a signal that would end the process.
      ssize_t k = ::send(c.fd(), data.data() + off, n, MSG_NOSIGNAL);
      if (k <= 0) break;
      off += static_cast<size_t>(k);
      sent = off;
    }
  });
  // Not reading: the writer must come to a stop well before everything is sent.
  size_t last = 0;
  // Compares the count with the previous sample and then stores it, so each call changes what the
  // next one compares with. With samples of 0, 500000 and 500000 the third is the first to report
  // a stall; a count of 0 never does, as the writer may not have started.
  auto stalled = [&] {
    size_t now = sent.load();
    bool same = now == last && now > 0;
    last = now;
    return same;
  };
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // sampling the writer's progress
    stopped = stalled() && stalled();
  }
  EXPECT_TRUE(stopped);
  // Half of the total is 3 MiB. Staying below it shows that a reader who stops limits what the
  // tunnel stores, instead of letting its memory grow with the data sent.
  EXPECT_LT(sent.load(), total / 2) << "the chain buffered " << sent.load() << " bytes";
  // Now read everything slowly: nothing is lost or reordered.
  std::vector<uint8_t> back(total);
  size_t got = 0;
  while (got < total) {
    size_t n = std::min<size_t>(4096, total - got);
    ASSERT_TRUE(c.recvExact(back.data() + got, n, 10000)) << "at " << got;
    got += n;
  }
  // Joining is possible only after the reading: until the buffers drain, the writer may be blocked
  // in send and the join would wait forever.
  writer.join();
  EXPECT_TRUE(back == data);
  relaypeer::setPeerSocketBuffers(0);
}

TEST_P(TunnelKinds, CleanReleaseLeavesNoThreadOrDescriptor) {
  // SetUp has already started an echo service. It is removed so that its thread and descriptors
  // are not part of the baseline, then started again; at the end the counts are taken with it gone
  // too.
  echo_.reset();
  int fds = tunneltest::fdCount();
  int threads = tunneltest::threadCount();
  echo_ = std::make_unique<EchoPeer>();
  int lport = openTunnel(GetParam(), 0x1000);
  {
    std::vector<std::unique_ptr<Client>> cs;
    for (int i = 0; i < 4; ++i) cs.push_back(std::make_unique<Client>(lport));
    for (auto& c : cs) {
      auto d = pattern(10000, 5);
      ASSERT_TRUE(c->send(d.data(), d.size()));
      std::vector<uint8_t> back(d.size());
      ASSERT_TRUE(c->recvExact(back.data(), back.size()));
    }
  }
  tsa_free_clnt(kMyIdTunnel);
  EXPECT_EQ(tsa_get_status(kMyIdTunnel), TSA_ERR_TUNNEL_INVALIDPARAM);
  tsa_uninit();
  // The library has just been released here, so TearDown must not release it a second time.
  inited_ = false;
  EXPECT_FALSE(x_sock_running());
  tcp_.reset();
  http_.reset();
  echo_.reset();
  // Polls because the counts may settle slightly after the objects are gone. Equality is required,
  // so a leak of a single descriptor fails the test.
  EXPECT_TRUE(waitFor([&] { return tunneltest::fdCount() == fds; })) << tunneltest::fdCount() << " vs " << fds;
  EXPECT_TRUE(waitFor([&] { return tunneltest::threadCount() == threads; }))
      << tunneltest::threadCount() << " vs " << threads;
}

TEST_P(TunnelKinds, ByeFromThePeerEndsTheClientAndKeepAlivesDoNot) {
  int lport = openTunnel(GetParam(), 0x1000);
  auto dev = device();
  ASSERT_TRUE(dev->sendSession(TSA_SC_KEEPALIVE));
  // The echo comes back over the same tunnel after the keep-alive was sent, so it shows that the
  // client took the session packet in its stride and that later packets are still framed
  // correctly.
  roundTrip(lport, 1000, 3);
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
  ASSERT_TRUE(dev->sendSession(TSA_SC_BYE));
  // An ended client is removed, not kept in a closed state, so its id becomes as unknown as one
  // that was never created.
  EXPECT_TRUE(waitFor([] { return tsa_get_status(kMyIdTunnel) == TSA_ERR_TUNNEL_INVALIDPARAM; }));
  EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; })) << "the listening port is gone with the client";
}

TEST_P(TunnelKinds, OversizePacketClosesTheClientButUnknownChannelsAreDropped) {
  int lport = openTunnel(GetParam(), 0x1000);
  auto dev = device();
  std::vector<uint8_t> junk(100, 0x33);
  ASSERT_TRUE(dev->sendPacket(tsa_config().channel_marker, 9999, 2, junk.data(), 100));
  // Getting an echo after the stray packet proves that its 100 bytes were consumed in full.
  // Leftover bytes would be read as the next header and break the tunnel.
  roundTrip(lport, 2000, 4);
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
  // 9000 bytes are more than the 8176 that the forms test accepts as the largest dynamic payload.
  // Here the whole client ends, where the unknown channel cost just the one packet.
  std::vector<uint8_t> big(9000, 0x44);
  ASSERT_TRUE(dev->sendPacket(tsa_config().channel_marker, 0, 2, big.data(), 9000));
  EXPECT_TRUE(waitFor([] { return tsa_get_status(kMyIdTunnel) == TSA_ERR_TUNNEL_INVALIDPARAM; }));
}

TEST_P(TunnelKinds, PeerCannotCreateChannels) {
  int lport = openTunnel(GetParam(), 0x1000);
  auto dev = device();
  // Taken after the tunnel is ready and before the peer's request. The round trip below adds one
  // connection of its own, so a total of before + 1 leaves no room for one made on the peer's
  // behalf.
  int before = echo_->connections();
  ASSERT_TRUE(dev->sendCreate(kDevicePortTunnel, 4242));
  EXPECT_TRUE(waitFor([&] { return dev->exitsReceived() == 1; })) << "refused with an exit";
  roundTrip(lport, 500, 8);
  EXPECT_EQ(echo_->connections(), before + 1) << "only our own channel reached the service";
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
}

TEST_P(TunnelKinds, IdleTunnelIsClosedUnlessKeptAlive) {
  // Set ahead of openTunnel, which copies the configuration into the library.
  cfg_.tunnel_idle_ms = 1000;
  openTunnel(GetParam(), 0x1000);
  auto dev = device();
  // Keep-alives every 100 ms keep it up for twice the idle time-out.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(dev->sendSession(TSA_SC_KEEPALIVE));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the keep-alive period
  }
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitFor([] { return tsa_get_status(kMyIdTunnel) == TSA_ERR_TUNNEL_INVALIDPARAM; }, 5000));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The last keep-alive went out about 100 ms before t0, so with a time-out of 1000 ms the close
  // is due roughly 900 ms after t0. The limit of 700 leaves slack for timing but still catches a
  // close that ignored the keep-alives.
  EXPECT_GE(ms, 700);
}

TEST_P(TunnelKinds, RoundTripsAreNotPacedByThePollInterval) {
  int lport = openTunnel(GetParam(), 0x1000);
  Client c(lport);
  ASSERT_TRUE(c.ok());
  uint8_t msg[64] = {9}, back[64];
  // One exchange before the clock starts, so that opening the channel and connecting to the
  // service are not measured.
  ASSERT_TRUE(c.send(msg, sizeof msg));
  ASSERT_TRUE(c.recvExact(back, sizeof back));
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(c.send(msg, sizeof msg));
    ASSERT_TRUE(c.recvExact(back, sizeof back));
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The socket thread waits up to 100 ms when idle; a round trip must not wait for that.
  EXPECT_LT(ms, 20 * 100 / 2);
}

INSTANTIATE_TEST_SUITE_P(Relays, TunnelKinds, ::testing::Values(Relay::Tcp, Relay::Http),
                         [](const auto& info) { return info.param == Relay::Tcp ? "Tcp" : "Http"; });

TEST_F(TunnelTest, HeldLoginAbortsTheWholeLocalConnection) {
  // In this test bit 0x400 is what makes the client hold back login requests. openTunnel sends no
  // channel data itself, so the device's byte count can be expected to be exactly 0 later.
  int lport = openTunnel(Relay::Tcp, 0x400);
  auto dev = device();
  Client c(lport);
  ASSERT_TRUE(c.ok());
  std::string req = "POST /goform/form_LOGIN HTTP/1.0\r\nContent-Length: 2000\r\n\r\n" + std::string(2000, 'x');
  ASSERT_TRUE(c.send(req));
  EXPECT_TRUE(c.closedWithin(3000));
  EXPECT_TRUE(waitFor([&] { return dev->heldLogins() == 1; }));
  EXPECT_EQ(dev->bytesToDevice(), 0) << "no part of the login request crossed the tunnel";
  // A new connection through the same port still works, so the abort hits the one local connection
  // and not the tunnel.
  roundTrip(lport, 1500, 11);
}

TEST_F(TunnelTest, WaitsForThePeersCapabilityCommandBeforeBeingReady) {
  auto o = tcpOptions(0x1000);
  // The device stays silent about capabilities, so openTunnel cannot be used: it would wait for a
  // ready state that does not come until the test sends the answer itself.
  o.answerCapCommand = false;
  tcp_ = std::make_unique<RelayTcpServer>(o);
  init();
  ASSERT_EQ(create(0x1000, tcp_->controlPort(), tcp_->dataPort()), 0);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 2), 0);
  ASSERT_EQ(tsa_add_dest_port(kMyIdTunnel, kDevicePortTunnel), 0);
  ASSERT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_WAIT_CAPS; }));
  ASSERT_TRUE(waitFor([&] { return tcp_->device() && tcp_->device()->capCommands() == 1; }));
  // Local programs may already use the tunnel.
  roundTrip(tsa_get_dest_port(kMyIdTunnel, kDevicePortTunnel), 3000, 21);
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_WAIT_CAPS);
  // The device turns dynamic lengths down: the client falls back to fixed packets.
  ASSERT_TRUE(tcp_->device()->sendCapCommand(0));
  ASSERT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_READY; }));
  auto dev = tcp_->device();
  int before = dev->maxPayload();
  // Payloads above 1008 bytes have already arrived, which shows that the client used dynamic
  // lengths while still waiting for the answer.
  EXPECT_GT(before, 1008);
  roundTrip(tsa_get_dest_port(kMyIdTunnel, kDevicePortTunnel), 3000, 22);
  EXPECT_EQ(dev->maxPayload(), before) << "no packet above 1008 bytes after the switch";
}

TEST_F(TunnelTest, ApiRefusesBadInputAndReportsFreshStatus) {
  init();
  EXPECT_EQ(tsa_create_clnt(nullptr), TSA_ERR_TUNNEL_INVALIDPARAM);
  tsa_input_cb_t in;
  in.myid = kMyIdTunnel;
  in.peerid = kPeerIdTunnel;
  in.role = 3;
  in.host = "127.0.0.1";
  EXPECT_EQ(tsa_create_clnt(&in), TSA_ERR_ATTRIBUTE);
  EXPECT_EQ(tsa_get_status("nobody"), TSA_ERR_TUNNEL_INVALIDPARAM);
  EXPECT_EQ(tsa_start("nobody", 2), TSA_ERR_TUNNEL_INVALIDPARAM);
  EXPECT_EQ(tsa_add_dest_port("nobody", 80), TSA_ERR_TUNNEL_INVALIDPARAM);
  // Created but not started, so no relay is contacted and the ports 1 and 2 do not matter. The
  // sockets counted further down are therefore just the listening ones.
  ASSERT_EQ(create(0, 1, 2), 0);
  EXPECT_EQ(tsa_get_status(kMyIdTunnel), 0x100);
  EXPECT_EQ(tsa_start(kMyIdTunnel, 0), TSA_ERR_TUNNEL_INVALIDPARAM);
  // Device ports 1000 to 1007 fill the client's eight places, and each gets a local listening
  // socket. That is why eight sockets are in use below, and why port 2000 has nothing to look up.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(tsa_add_dest_port(kMyIdTunnel, 1000 + p), 0);
  EXPECT_LT(tsa_add_dest_port(kMyIdTunnel, 2000), 0) << "a ninth port is refused";
  EXPECT_LT(tsa_add_dest_port(kMyIdTunnel, 70000), 0);
  for (int p = 0; p < 8; ++p) EXPECT_GT(tsa_get_dest_port(kMyIdTunnel, 1000 + p), 0);
  EXPECT_EQ(tsa_get_dest_port(kMyIdTunnel, 2000), TSA_ERR_TUNNEL_INVALIDPARAM);
  EXPECT_EQ(x_sock_count_in_use(), 8);
  // Re-creating the same id closes the first client: its ports go away.
  ASSERT_EQ(create(0, 1, 2), 0);
  EXPECT_EQ(tsa_get_dest_port(kMyIdTunnel, 1000), TSA_ERR_TUNNEL_INVALIDPARAM);
  // The old client's ports stop being found at once, but its sockets are released a little later,
  // so this has to poll.
  EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; }));
  EXPECT_EQ(tsa_get_status(kMyIdTunnel), 0x100);
}

TEST_F(TunnelTest, SecondUserKeepsItsTunnelWhenTheFirstReleases) {
  int lport = openTunnel(Relay::Tcp, 0);
  // Calls to init and uninit are counted in pairs. This one is matched by the next line, and the
  // fixture's own init by TearDown, which is the call that really stops the library.
  ASSERT_EQ(tsa_init(4, 32768, 262144), 0);  // a second user of the library
  tsa_uninit();                              // ...releases: the first user's tunnel stays
  EXPECT_TRUE(x_sock_running());
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
  roundTrip(lport, 4000, 12);
}

// A handshake fault for the relay to play and the capabilities it needs. Only the rejected key
// uses 0x200, since without that bit no key is exchanged.
struct FaultCase {
  RelayTcpServer::Fault fault;
  uint16_t caps;
  const char* name;
};
// Printed by name so that test titles stay the same from run to run.
[[maybe_unused]] static void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class RelayFaults : public TunnelTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RelayFaults, SessionIsRestartedAfterAFailedHandshake) {
  // Shortens the wait for a relay that never answers. In the silent case this is what ends the
  // first session soon enough for the second to be ready within openTunnel's 8 seconds.
  cfg_.relay_handshake_idle_ms = 300;
  auto o = tcpOptions(GetParam().caps);
  o.fault = GetParam().fault;
  // The first session fails and the next is served normally, so reaching the ready state takes at
  // least two control connections and leaves one tunnel.
  o.faultySessions = 1;
  int lport = openTunnel(Relay::Tcp, GetParam().caps, &o);
  EXPECT_GE(tcp_->controlConnections(), 2);
  EXPECT_TRUE(waitFor([&] { return tcp_->tunnels() == 1; }));
  roundTrip(lport, 3000, 13);
}

INSTANTIATE_TEST_SUITE_P(Tcp, RelayFaults,
                         ::testing::Values(FaultCase{RelayTcpServer::Fault::RefuseAuth, 0, "RefuseAuth"},
                                           FaultCase{RelayTcpServer::Fault::CloseAtAuth, 0, "CloseAtAuth"},
                                           FaultCase{RelayTcpServer::Fault::Silent, 0, "Silent"},
                                           FaultCase{RelayTcpServer::Fault::PairAnswer11, 0, "PairAnswer11"},
                                           FaultCase{RelayTcpServer::Fault::WrongOk, 0, "WrongOk"},
                                           FaultCase{RelayTcpServer::Fault::RejectKey, 0x200, "RejectKey"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelTest, SplitPairAnswerWaitsForItsLastByte) {
  auto o = tcpOptions(0);
  o.fault = RelayTcpServer::Fault::PairAnswerSplit;
  o.faultySessions = 1;
  int lport = openTunnel(Relay::Tcp, 0, &o);
  // One control connection means the client waited for the rest of the answer. Treating the
  // partial answer as a failure would have restarted the session and made it two.
  EXPECT_EQ(tcp_->controlConnections(), 1);
  roundTrip(lport, 100, 14);
}

TEST_F(TunnelTest, RelayThatComesBackIsReachedAgain) {
  auto o = tcpOptions(0);
  // The relay's ports are held (bound, not listening) while it is away: refused, and no parallel
  // test can take them before it comes back on them.
  tessara::peers::HeldPort control, data;
  const uint16_t cport = control.port(), dport = data.port();
  init();
  ASSERT_EQ(create(0, cport, dport), 0);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 2), 0);
  ASSERT_EQ(tsa_add_dest_port(kMyIdTunnel, kDevicePortTunnel), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few refused attempts
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_ON);
  // The bound descriptors pass to the server, so the ports stay taken throughout and the relay
  // appears on the numbers the client was created with.
  o.controlFd = control.release();
  o.dataFd = data.release();
  tcp_ = std::make_unique<RelayTcpServer>(o);
  ASSERT_EQ(tcp_->controlPort(), cport);
  ASSERT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_READY; }, 5000));
  roundTrip(tsa_get_dest_port(kMyIdTunnel, kDevicePortTunnel), 3000, 15);
}

TEST_F(TunnelTest, RestartsBackOffAndStopAtTheDeadline) {
  cfg_.relay_restart_deadline_ms = 700;
  cfg_.relay_restart_delay_ms = 50;
  cfg_.relay_restart_delay_max_ms = 200;
  auto o = tcpOptions(0);
  o.fault = RelayTcpServer::Fault::RefuseAuth;
  // Far more than the number of attempts possible here, so no session succeeds and the deadline
  // alone ends the retries.
  o.faultySessions = 1000;
  tcp_ = std::make_unique<RelayTcpServer>(o);
  init();
  ASSERT_EQ(create(0, tcp_->controlPort(), tcp_->dataPort()), 0);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 2), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well past the deadline
  int attempts = tcp_->controlConnections();
  EXPECT_GE(attempts, 3);
  // With instant refusals the attempts fall near 0, 50, 150, 350 and 550 ms; the next, at 750, is
  // past the 700 ms deadline. That makes about 5, and the range of 3 to 8 allows for slow or
  // uneven scheduling.
  EXPECT_LE(attempts, 8) << "back-off: 50, 100, 200, 200 ms...";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(tcp_->controlConnections(), attempts) << "no attempt after the deadline";
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_ON);
  EXPECT_GE(tcp_->closePackets(), 1);
}

TEST_F(TunnelTest, TcpRelayReplacesAnActiveHttpRelayButNotTheOtherWayRound) {
  http_ = std::make_unique<RelayHttpServer>(httpOptions(0x1000));
  tcp_ = std::make_unique<RelayTcpServer>(tcpOptions(0x1000));
  cfg_.http_relay_port = http_->port();
  init();
  ASSERT_EQ(create(0x1000, tcp_->controlPort(), tcp_->dataPort()), 0);
  ASSERT_EQ(tsa_add_dest_port(kMyIdTunnel, kDevicePortTunnel), 0);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 1), 0);
  ASSERT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_READY; }, 5000));
  // The local port belongs to the client and not to a relay. The same number is used for the rest
  // of the test, so programs need not look it up again after the switch.
  int lport = tsa_get_dest_port(kMyIdTunnel, kDevicePortTunnel);
  roundTrip(lport, 1000, 16);
  EXPECT_EQ(http_->device()->channelsOpened(), 1);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 2), 0);
  // The state is still ready from the HTTP tunnel, so waiting for it alone could succeed before
  // the switch. The capability command arriving at the TCP device shows that the new tunnel has
  // taken over.
  ASSERT_TRUE(waitFor([&] { return tcp_->device() && tcp_->device()->capCommands() == 1; }, 5000));
  ASSERT_TRUE(waitFor([] { return statusOfTunnel() == TUNNEL_STATUS_READY; }, 5000));
  roundTrip(lport, 1000, 17);
  EXPECT_EQ(tcp_->device()->channelsOpened(), 1) << "the new channel went through the TCP relay";
  EXPECT_EQ(http_->device()->channelsOpened(), 1);
  // Starting the HTTP relay again does not take the tunnel from the TCP relay.
  ASSERT_EQ(tsa_start(kMyIdTunnel, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for the HTTP relay to come up
  roundTrip(lport, 1000, 18);
  EXPECT_EQ(tcp_->device()->channelsOpened(), 2);
  // Starting the active relay again leaves its tunnel as it is.
  ASSERT_EQ(tsa_start(kMyIdTunnel, 2), 0);
  roundTrip(lport, 1000, 23);
  EXPECT_EQ(tcp_->device()->channelsOpened(), 3);
  EXPECT_EQ(tcp_->tunnels(), 1);
}

TEST_F(TunnelTest, HttpRelayWithoutThePeerIsNeverReady) {
  auto o = httpOptions(0);
  o.fault = RelayHttpServer::Fault::PeerNotFound;
  http_ = std::make_unique<RelayHttpServer>(o);
  cfg_.http_relay_port = http_->port();
  init();
  // openTunnel would wait in vain for the ready state, so the steps are done by hand. No device
  // port is added either, which means that the sockets counted below can belong to the relay
  // connection alone.
  ASSERT_EQ(create(0, 1, 1), 0);
  ASSERT_EQ(tsa_start(kMyIdTunnel, 1), 0);
  EXPECT_TRUE(waitFor([] { return x_sock_count_in_use() == 0; }, 3000)) << "the service let its sockets go";
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_ON);
  // Reads the detail in the low byte, which statusOfTunnel shifts away. It distinguishes this
  // outcome from a client that is merely still trying.
  EXPECT_EQ(tsa_get_status(kMyIdTunnel) & 0xFF, 12);
}

TEST_F(TunnelTest, HttpRelayWithoutABudgetUsesHalfAMegabyte) {
  auto o = httpOptions(0);
  o.fault = RelayHttpServer::Fault::NoPL;
  int lport = openTunnel(Relay::Http, 0, nullptr, &o);
  roundTrip(lport, 5000, 19);
  // With a 4096-byte budget these 5000 bytes would need at least two uploads, so a single one
  // shows that the larger fallback was used.
  EXPECT_EQ(http_->uploads(), 1);
  EXPECT_EQ(http_->badUploadSizes(), 0);
}

// Global because the log sink is a plain function and cannot carry a test's state, and atomic
// because the library may log from its own thread while the test reads it.
std::atomic<int> g_spareDrops{0};
void countSpareDrops(const char* line) {
  // Depends on the wording of the library's log line. If that text changes, the counter stays at 0
  // and the wait for it times out.
  if (std::strstr(line, "spare upload connection dropped") != nullptr) g_spareDrops++;
}

// While an upload waits for its answer the next upload's connection is opened ahead. A relay that
// closes it before it carried a request costs nothing: the next upload connects as before, and
// every byte arrives.
TEST_F(TunnelTest, UploadConnectionOpenedAheadAndClosedByTheRelayLosesNothing) {
  auto o = httpOptions(0);
  o.pl = 8192;
  int lport = openTunnel(Relay::Http, 0, nullptr, &o);
  g_spareDrops = 0;
  x_log_set_sink(countSpareDrops);
  // Set before anything is sent, so the very first upload is left without its answer and the
  // client has a reason to open the next connection ahead.
  http_->holdAnswers(true);
  Client c(lport);
  ASSERT_TRUE(c.ok());
  // The payload is four full budgets, 32768 bytes, so it cannot fit into the upload that is being
  // held and at least four are needed.
  auto d = pattern(4 * 8192, 22);
  ASSERT_TRUE(c.send(d.data(), d.size()));
  // The first upload's budget is spent and its answer held: one connection waits, silent.
  ASSERT_TRUE(waitFor([&] { return http_->silentConnections() == 1; }));
  EXPECT_EQ(http_->dropSilent(), 1);
  // The client has to notice the lost connection before the answers are let go. Otherwise it might
  // try to use that connection, and the test would cover a different case.
  ASSERT_TRUE(waitFor([] { return g_spareDrops.load() == 1; }));
  http_->holdAnswers(false);
  std::vector<uint8_t> back(d.size());
  EXPECT_TRUE(c.recvExact(back.data(), back.size(), 10000));
  EXPECT_EQ(back, d);
  EXPECT_EQ(statusOfTunnel(), TUNNEL_STATUS_READY);
  EXPECT_GE(http_->uploads(), 4);
  EXPECT_EQ(http_->badUploadSizes(), 0);
  // Detaches the counter so that log lines from teardown and later tests no longer reach it.
  x_log_set_sink(nullptr);
}

TEST_F(TunnelTest, LostDownloadEndsTheHttpTunnel) {
  int lport = openTunnel(Relay::Http, 0);
  roundTrip(lport, 5000, 20);
  http_->dropDownload();
  // Unlike a failed TCP handshake, which is retried, losing the download of a working HTTP tunnel
  // removes the client, and its id is then unknown.
  EXPECT_TRUE(waitFor([] { return tsa_get_status(kMyIdTunnel) == TSA_ERR_TUNNEL_INVALIDPARAM; }, 3000));
}

}  // namespace
