// Records, creation failures, the HTTP check, and what reaches the setup log and the trace.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "WcpFixture.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "peers/HttpPeer.h"

using namespace tessara::peers;

// A string field that was never set has no value, while one set to none holds an empty string, so
// the two can be told apart. A record made through initWithNetInfo loses that difference, since it
// turns absent strings into empty ones whether its source is null or merely incomplete.
TEST(WcpRecords, StringSettersStoreEmptyForNoneAndNetInfoCopies) {
  deviceWCPInfo d;
  EXPECT_FALSE(d.mac().has_value());
  EXPECT_EQ(d.hasPW(), -1);
  d.setMac(std::nullopt);
  EXPECT_EQ(d.mac(), "");
  auto empty = deviceNetInfo::initWithNetInfo(nullptr);
  EXPECT_EQ(empty->ssid(), "");
  EXPECT_EQ(empty->curSecDNS(), "");
  EXPECT_FALSE(empty->dhcp());
  EXPECT_EQ(empty->httpPort(), 0u);
  deviceNetInfo src;
  src.setSsid("Net");
  src.setDhcp(true);
  src.setHttpsPort(8443);
  auto copy = deviceNetInfo::initWithNetInfo(&src);
  EXPECT_EQ(copy->ssid(), "Net");
  EXPECT_EQ(copy->mac(), "") << "absent strings become empty";
  EXPECT_TRUE(copy->dhcp());
  EXPECT_EQ(copy->httpsPort(), 8443u);
}

// 0, 15 and 23 are named events, 2 is a gap inside that range, and 24 and -1 lie just outside it.
// Numbers without a name must give the fallback text rather than index past a table.
TEST(WcpEvents, Names) {
  EXPECT_EQ(tessaraWCPController::eventString(0), "WCP_EVENT_FAIL");
  EXPECT_EQ(tessaraWCPController::eventString(2), "WCP_EVENT_UNKNOWN_KEY");
  EXPECT_EQ(tessaraWCPController::eventString(15), "WCP_EVENT_SEARCH_AP_SUCCESS");
  EXPECT_EQ(tessaraWCPController::eventString(23), "WCP_EVENT_SUCCESS");
  EXPECT_EQ(tessaraWCPController::eventString(24), "WCP_EVENT_UNKNOWN_KEY");
  EXPECT_EQ(tessaraWCPController::eventString(-1), "WCP_EVENT_UNKNOWN_KEY");
}

TEST_F(WcpTest, ControllerIsNotCreatedWhenItsPortIsTaken) {
  tessaraWCPTransport t = transport;
  t.bindAddress = "127.0.0.1";
  // SO_REUSEADDR lets a second UDP socket share a port on Linux, so take one the way another
  // program would: bound without reuse.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one and getsockname reads it back. A
  // fixed number could already be in use on the machine running the tests.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  t.bindPort = ntohs(a.sin_port);
  // A failed bind must show as a null pointer, so a caller never holds a controller that has no
  // socket.
  EXPECT_EQ(tessaraWCPController::initWithDelegate(rec, t), nullptr);
  t.bindAddress = "not-an-address";
  EXPECT_EQ(tessaraWCPController::initWithDelegate(rec, t), nullptr);
  ::close(fd);
}

// The simulated network's sockets are its own as well: another home network beside it (or a test's
// phone) asking for a port with address reuse on must not share one and take its datagrams.
TEST_F(WcpTest, TheSimulatedNetworksSocketsAreNotSharedWithAReusingSocket) {
  // Two kinds of socket are probed: the one that receives the network's broadcasts and the
  // device's own.
  auto& dev = lan.addDevice(WcpDeviceConfig{});
  for (const auto& [address, port] :
       {std::pair{lan.broadcastAddress(), lan.port()}, std::pair{dev.address(), dev.port()}}) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &a.sin_addr), 1);
    // Linux lets two UDP sockets share an address and port through SO_REUSEADDR only when both
    // have set it. This socket has, so the bind fails only if the simulated network bound its own
    // without it.
    EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << address << ":" << port << " is shared";
    ::close(fd);
  }
}

// No device is added or searched for, so the results come from checking the arguments alone. An
// empty MAC, model or new password gives -2, which is distinct from the -1 for a text that is too
// long.
TEST_F(WcpTest, CommandsRefuseMissingArgumentsAndTooLongTexts) {
  makeController();
  EXPECT_EQ(ctl->getDeviceToken("", "M", "p"), -2);
  EXPECT_EQ(ctl->setDevicePassword("00:00:00:00:00:01", "M", "p", ""), -2);
  EXPECT_EQ(ctl->searchAP("00:00:00:00:00:01", "", "p", 1), -2);
  EXPECT_EQ(ctl->checkDeviceNetwork("", "M"), -2);
  // A text past 1122 bytes does not fit the 1500-byte datagram text: -1 and nothing is sent.
  const uint64_t sent = ctl->sentDatagramCount();
  EXPECT_EQ(ctl->getDeviceToken("00:00:00:00:00:01", std::string(1100, 'M'), "p"), -1);
  // With 1000 characters the whole text stays under the limit, so this command is accepted even
  // though no device will answer it.
  EXPECT_EQ(ctl->getDeviceToken("00:00:00:00:00:01", std::string(1000, 'M'), "p"), 0);
  advance(0.1);
  // Only the accepted command may raise the counter. The clock moves just 0.1 s, so one datagram
  // is expected for it.
  EXPECT_EQ(ctl->sentDatagramCount(), sent + 1);
}

class WcpHttpCheckTest : public WcpTest {
 protected:
  std::unique_ptr<HttpPeer> http;
  WcpDeviceConfig cfg;
  // Leaves a controller that has already discovered the device, whose web page is served from the
  // same address. The order matters: the peer must exist before its port is known, and the port
  // must be in the transport before makeController() hands the transport over.
  void found(const std::string& page) {
    cfg.mac = "00:1A:2B:3C:4D:01";
    auto& dev = lan.addDevice(cfg);
    HttpPeer::Options o;
    o.bindAddress = dev.address();
    http = std::make_unique<HttpPeer>(o);
    http->serveText("/common/info.cgi", page);
    transport.httpCheckPort = http->port();
    makeController();
    ASSERT_EQ(ctl->discovery(2, false, false, false, std::nullopt), 0);
    advance(2);
    ASSERT_EQ(ctl->discoveredDevices().size(), 1u);
    // The search's own result is dropped here, otherwise waitEvent() would return at once on that
    // old event.
    rec->events.clear();
    resetClock();
  }
  // sync() counts datagrams only and knows nothing of HTTP traffic, so a check's outcome has to be
  // awaited through its event.
  bool waitEvent() {
    return wcpLoop().runUntil([&] { return !rec->events.empty(); }, std::chrono::seconds(10));
  }
};

TEST_F(WcpHttpCheckTest, InfoPageOfTheSameDeviceGivesARecord) {
  found("version=2.0.7\r\nmodel=tc-3000\r\nmacaddr=00:1a:2b:3c:4d:01\r\n");
  ASSERT_EQ(ctl->checkDeviceNetwork(cfg.mac, "TC-3000"), 0);
  ASSERT_TRUE(waitEvent());
  EXPECT_EQ(last()->event, WCP_EVENT_DIRECT_CHECK_RESULT);
  const auto r = lastResult<std::shared_ptr<deviceNetInfo>>();
  // The page gives the address in lower case with colons and the command gives it in upper case.
  // They still match, and the record holds it in upper case without colons. The model is likewise
  // raised from tc-3000 to TC-3000.
  EXPECT_EQ(r->mac(), "001A2B3C4D01");
  EXPECT_EQ(r->model(), "TC-3000");
  // The page contains neither an IP address nor a port, so the address must agree with the
  // discovered device, and the port is 80 although the peer listens on another one.
  EXPECT_EQ(r->curIP(), ctl->discoveredDevices()[0]->ip());
  EXPECT_EQ(r->httpPort(), 80u);
}

TEST_F(WcpHttpCheckTest, AnotherDeviceOrAPageWithoutLinesGivesNone) {
  found("model=tc-3000\r\nmacaddr=00:1a:2b:3c:4d:99\r\n");
  ASSERT_EQ(ctl->checkDeviceNetwork(cfg.mac, "TC-3000"), 0);
  ASSERT_TRUE(waitEvent());
  EXPECT_EQ(last()->event, WCP_EVENT_DIRECT_CHECK_RESULT);
  EXPECT_FALSE(last()->result.has_value());
  // Without this the next waitEvent() would be satisfied by the first check's event and the second
  // page would go untested.
  rec->events.clear();
  // Model and address are the right ones this time, but a space stands where the line break should
  // be, so they cannot be read as separate fields.
  http->serveText("/common/info.cgi", "model=tc-3000 macaddr=00:1a:2b:3c:4d:01");
  ASSERT_EQ(ctl->checkDeviceNetwork(cfg.mac, "TC-3000"), 0);
  ASSERT_TRUE(waitEvent());
  EXPECT_FALSE(last()->result.has_value());
}

TEST_F(WcpHttpCheckTest, StalledDeviceTimesOutAfterThreeSeconds) {
  found("");
  http->misbehave("/", {HttpPeer::Misbehaviour::Stall});
  ASSERT_EQ(ctl->checkDeviceNetwork(cfg.mac, "TC-3000"), 0);
  // The request must have arrived before the clock moves, so that what runs out is the wait for an
  // answer and not the time to connect.
  ASSERT_TRUE(wcpLoop().runUntil([&] { return http->requestCount() > 0; }, std::chrono::seconds(10)));
  advance(2.9);
  EXPECT_TRUE(rec->events.empty());
  // 2.9 s and 0.2 s make 3.1 s, so the two steps enclose the three-second limit: nothing before
  // it, one empty result after it.
  advance(0.2);
  ASSERT_TRUE(waitEvent());
  EXPECT_EQ(last()->event, WCP_EVENT_DIRECT_CHECK_RESULT);
  EXPECT_FALSE(last()->result.has_value());
}

namespace {
std::vector<std::string> g_trace;
// The sink is a plain function without state of its own, so the lines are gathered in a variable
// outside it for the test to read later.
void captureTrace(const char* line) {
  g_trace.emplace_back(line);
}
}  // namespace

// Runs a search and three commands that carry passwords and keys while both outputs are fully on,
// then looks for every secret in the combined text. The return values only show that the commands
// were accepted; their outcomes are not examined.
TEST_F(WcpTest, SecretsNeverReachTheSetupLogOrTheTrace) {
  WcpDeviceConfig cfg;
  cfg.password = "Adm1n-S3cret";
  auto& dev = lan.addDevice(cfg);
  (void)dev;
  const std::string path = myDebug::initLogger();
  ASSERT_FALSE(path.empty());
  mytrace::setSink(captureTrace);
  mytrace::setMask(0xFFFFFFFF);
  makeController();
  ctl->setIsSetupLoggingActivate(true);
  ASSERT_EQ(ctl->discovery(2, false, false, false, std::nullopt), 0);
  advance(2);
  auto want = deviceNetInfo::initWithNetInfo(nullptr);
  want->setDhcp(true);
  want->setWireless(true);
  want->setSsid("Home");
  want->setWirelessEncKey("WiFiKey-Secret");
  want->setPppoe(true);
  want->setPppoeUser("user");
  want->setPppoePw("Pppoe-Secret");
  ASSERT_EQ(ctl->setDeviceNetwork(cfg.mac, cfg.model, "Adm1n-S3cret", want), 0);
  advance(0.1);
  ASSERT_EQ(ctl->setDevicePassword(cfg.mac, cfg.model, "Adm1n-S3cret", "N3w-S3cret"), 0);
  advance(0.1);
  // The password was changed just before, so the new one is used to sign from here on and gets its
  // own chance to leak.
  ASSERT_EQ(ctl->getDeviceToken(cfg.mac, cfg.model, "N3w-S3cret"), 0);
  advance(0.1);
  mytrace::setMask(0);
  mytrace::setSink(nullptr);
  // Lines still held in a buffer would be missing from the file read below, and a leak in them
  // would go unnoticed.
  myDebug::flushLogger();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  for (const auto& l : g_trace) all += l;
  myDebug::removeLogger();
  // Guards against an empty pass: a log that recorded nothing would contain no secrets either.
  // Only the log's text is searched here, not the trace.
  ASSERT_NE(ss.str().find("C["), std::string::npos) << "commands were logged";
  // Some values are sought in Base64 too, because an encoded secret would slip past a search for
  // its plain text and is just as readable.
  for (const std::string& secret :
       {std::string("Adm1n-S3cret"), std::string("N3w-S3cret"), std::string("WiFiKey-Secret"),
        std::string("Pppoe-Secret"), wcpwire::b64("WiFiKey-Secret"), wcpwire::b64("Pppoe-Secret"),
        wcpwire::b64("N3w-S3cret"), std::string("dfp-7f3a9c")})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}
