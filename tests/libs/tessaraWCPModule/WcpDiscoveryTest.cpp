// Discovery against several simulated devices: the broadcast schedule, the records, the
// has-password probe, real-time reports, early ends, lost and duplicated datagrams, and replies
// from an address that is not the device's.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WcpFixture.h"

using namespace tessara::peers;

namespace {
WcpDeviceConfig newDevice(const std::string& mac, const std::string& password = {}) {
  WcpDeviceConfig c;
  c.mac = mac;
  c.password = password;
  return c;
}
WcpDeviceConfig oldDevice(const std::string& mac, const std::string& password = {}) {
  WcpDeviceConfig c = newDevice(mac, password);
  c.wcpVer = 1.0f;
  c.model = "TC-1000";
  c.agentVer = "1.4";
  c.hwVer = "0";
  return c;
}
std::vector<std::string> macsOf(const WCPDeviceList& l) {
  std::vector<std::string> out;
  for (const auto& d : l) out.push_back(d->mac().value_or("?"));
  return out;
}
}  // namespace

TEST_F(WcpTest, DiscoveryOfTenSecondsBroadcastsSixTimesAndReportsEveryDeviceOnce) {
  auto& a = lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  auto& b = lan.addDevice(oldDevice("00:1A:2B:3C:4D:02"));
  a.setDuplicateReplies(true);
  makeController();
  ASSERT_EQ(ctl->discovery(10, false, false, false, std::nullopt), 0);
  advance(9.9);
  EXPECT_EQ(a.requestCount("1"), 6u);
  EXPECT_EQ(b.requestCount("1"), 6u);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].event, WCP_EVENT_DISCOVERY_RESULT);
  EXPECT_NEAR(rec->events[0].at, 10.0, 1e-6);
  const auto list = std::any_cast<WCPDeviceList>(rec->events[0].result);
  ASSERT_EQ(macsOf(list), (std::vector<std::string>{"00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02"}));
  const auto& n = *list[0];
  EXPECT_EQ(n.model(), "TC-3000");
  EXPECT_EQ(n.name(), "Front door");
  EXPECT_EQ(n.ip(), a.address());
  EXPECT_EQ(n.agentVer(), "3.2");  // "V=VERSION=3.2"
  EXPECT_EQ(n.hwVer(), "B");       // "H=B1"
  EXPECT_EQ(n.fwVer(), "2.0.7");
  EXPECT_FLOAT_EQ(n.wcpVer(), 2.0f);
  EXPECT_EQ(n.hasPW(), -1);
  const auto& o = *list[1];
  EXPECT_FLOAT_EQ(o.wcpVer(), 1.0f);
  EXPECT_EQ(o.hwVer(), "A");  // "H=0"
  EXPECT_EQ(o.agentVer(), "1.4");
}

TEST_F(WcpTest, DiscoveryScheduleForShortSearches) {
  auto& a = lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  makeController();
  ASSERT_EQ(ctl->discovery(5, false, false, false, std::nullopt), 0);
  advance(0.7);
  EXPECT_EQ(a.requestCount("1"), 1u);
  advance(0.1);
  EXPECT_EQ(a.requestCount("1"), 2u);  // 0.8
  advance(0.8);
  EXPECT_EQ(a.requestCount("1"), 3u);  // 1.6
  advance(3.4);
  EXPECT_EQ(a.requestCount("1"), 3u);
  ASSERT_EQ(rec->count(WCP_EVENT_DISCOVERY_RESULT), 1u);
  EXPECT_NEAR(rec->events[0].at, 5.0, 1e-6);

  // One second or less sends nothing and reports an empty list after that second.
  rec->events.clear();
  ASSERT_EQ(ctl->discovery(1, false, false, false, std::nullopt), 0);
  advance(1.0);
  EXPECT_EQ(a.requestCount("1"), 3u);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_TRUE(std::any_cast<WCPDeviceList>(rec->events[0].result).empty());
}

TEST_F(WcpTest, DiscoveryWithPasswordCheckProbesEveryDeviceAndListsThoseAnswered) {
  auto& withPw = lan.addDevice(newDevice("00:1A:2B:3C:4D:01", "admin123"));
  auto& noPw = lan.addDevice(newDevice("00:1A:2B:3C:4D:02"));
  auto& oldPw = lan.addDevice(oldDevice("00:1A:2B:3C:4D:03", "old-pass"));
  auto& mute = lan.addDevice(newDevice("00:1A:2B:3C:4D:04"));
  mute.dropRequests("7", 1000);  // found, but never answers the probe
  makeController();
  ASSERT_EQ(ctl->discovery(20, true, false, false, std::nullopt), 0);
  advance(10.0);
  EXPECT_EQ(withPw.requestCount("7"), 1u);  // probes at 10, 13, 16
  EXPECT_EQ(oldPw.requestCount("2"), 1u);   // old devices are probed with "2"
  advance(6.0);
  EXPECT_EQ(noPw.requestCount("7"), 3u);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(4.0);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_NEAR(rec->events[0].at, 20.0, 1e-6);
  const auto list = std::any_cast<WCPDeviceList>(rec->events[0].result);
  ASSERT_EQ(macsOf(list), (std::vector<std::string>{"00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:03"}));
  EXPECT_EQ(list[0]->hasPW(), 1);
  EXPECT_EQ(list[1]->hasPW(), 0);
  EXPECT_EQ(list[2]->hasPW(), 1);
  for (const auto& r : noPw.requests())
    if (r.type == "7") {
      EXPECT_TRUE(r.signatureOk) << "the probe is signed with the empty password";
    }
}

TEST_F(WcpTest, RealTimeDiscoveryReportsEveryFiveSecondsAndProbesNewDevices) {
  auto& a = lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  makeController();
  ASSERT_EQ(ctl->discovery(45, false, false, true, std::nullopt), 0);
  advance(50);
  ASSERT_EQ(rec->count(WCP_EVENT_DISCOVERY_RESULT), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(rec->events[i].at, 5.0 * static_cast<double>(i + 1), 1e-6);
  EXPECT_EQ(a.requestCount("7"), 1u) << "probed once, on its first answer";
  EXPECT_EQ(std::any_cast<WCPDeviceList>(rec->events[0].result)[0]->hasPW(), 0);
}

TEST_F(WcpTest, OneTargetAndFilteredRunsEndAtTheFirstMatch) {
  lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  lan.addDevice(newDevice("00:1A:2B:3C:4D:02"));
  makeController();
  ASSERT_EQ(ctl->discovery(10, false, true, false, std::nullopt), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_LT(rec->events[0].at, 0.2);
  advance(12);
  EXPECT_EQ(rec->events.size(), 1u) << "repeats and the end report were cancelled";

  rec->events.clear();
  ASSERT_EQ(ctl->discovery(10, false, false, false, std::string("001A2B3C4D02")), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  const auto list = std::any_cast<WCPDeviceList>(rec->events[0].result);
  EXPECT_EQ(list.back()->mac(), "00:1A:2B:3C:4D:02");
  advance(12);
  EXPECT_EQ(rec->events.size(), 1u);

  // One target with a filter: the device answering first is not the one wanted; the run ends at the
  // filtered device's answer.
  rec->events.clear();
  ASSERT_EQ(ctl->discovery(10, false, true, false, std::string("001A2B3C4D02")), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  const auto one = std::any_cast<WCPDeviceList>(rec->events[0].result);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.back()->mac(), "00:1A:2B:3C:4D:02");
  advance(12);
  EXPECT_EQ(rec->events.size(), 1u);

  // The same with the password check: the report waits for the filtered device's probe answer, not
  // for the first answer of any device.
  rec->events.clear();
  ASSERT_EQ(ctl->discovery(10, true, true, false, std::string("001A2B3C4D02")), 0);
  advance(10);
  ASSERT_EQ(rec->events.size(), 1u);
  const auto probed = std::any_cast<WCPDeviceList>(rec->events[0].result);
  const auto wanted = std::find_if(probed.begin(), probed.end(),
                                   [](const auto& d) { return d->mac() == "00:1A:2B:3C:4D:02"; });
  ASSERT_NE(wanted, probed.end()) << "the filtered device is reported";
  EXPECT_EQ((*wanted)->hasPW(), 0);
}

TEST_F(WcpTest, LostDiscoveryDatagramsAreCoveredByTheRepeats) {
  auto& a = lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  a.dropReplies("1", 3);
  lan.loseNext(2);
  makeController();
  ASSERT_EQ(ctl->discovery(10, false, false, false, std::nullopt), 0);
  advance(10);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(std::any_cast<WCPDeviceList>(rec->events[0].result).size(), 1u);
}

TEST_F(WcpTest, RepliesFromAnotherAddressThanTheDevicesAreDropped) {
  WcpDeviceConfig cfg = newDevice("00:1A:2B:3C:4D:01");
  auto& dev = lan.addDevice(cfg);
  dev.setSilent(false);
  makeController();
  ASSERT_EQ(ctl->discovery(3, false, false, false, std::nullopt), 0);
  advance(3);
  ASSERT_EQ(rec->events.size(), 1u);
  dev.dropReplies("2", 1);
  ASSERT_EQ(ctl->getDeviceToken(cfg.mac, cfg.model, ""), 0);
  advance(0.1);
  // Someone else on the network answers in the device's name, with a token of its choosing.
  const auto phone = std::vector<uint8_t>(ctl->myMac().begin(), ctl->myMac().end());
  const auto forged = wcpwire::datagram("2;M=" + cfg.mac + ";D=" + cfg.model + ";R=1;Y=evil;U=66666666", phone,
                                        wcpwire::macBytes(cfg.mac));
  ASSERT_TRUE(wcpwire::sendFrom("127.0.0.99", forged, "127.0.0.1", ctl->localPort()));
  ++extraDatagrams;
  ASSERT_TRUE(sync());
  EXPECT_EQ(rec->events.size(), 1u);
  // The real device's answer to the resend is taken.
  ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_DEVICE_TOKEN_SUCCESS, 7));
  EXPECT_EQ(lastResult<std::shared_ptr<tessaraInfo>>()->deviceToken(), "dfp-7f3a9c");
}

// Another program's datagram socket on the same address asks for the controller's port with address
// reuse on, as a discovery socket does: Linux would let it share the port (a port it is given when it
// asks for none can be the controller's too), and the newer socket of two receives every datagram
// sent to the port, so the controller heard no device at all. The controller's port is its own.
TEST_F(WcpTest, AnotherReusingSocketGetsNeitherTheControllersPortNorItsAnswers) {
  auto& dev = lan.addDevice(newDevice("00:1A:2B:3C:4D:01"));
  makeController();
  const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  int one = 1;
  ASSERT_EQ(::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(ctl->localPort());
  EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << "the port is shared";
  ASSERT_EQ(ctl->discovery(3, false, false, false, std::nullopt), 0);
  ASSERT_TRUE(wcpLoop().runUntil([&] { return dev.repliesSent() >= 1; }));
  const bool heard = wcpLoop().runUntil([&] { return ctl->receivedDatagramCount() >= 1; }, std::chrono::seconds(5));
  ::close(other);
  ASSERT_TRUE(heard) << "the device's answer went to the other socket";
  advance(3);
  ASSERT_EQ(rec->count(WCP_EVENT_DISCOVERY_RESULT), 1u);
  EXPECT_EQ(macsOf(lastResult<WCPDeviceList>()), (std::vector<std::string>{"00:1A:2B:3C:4D:01"}));
}

// A list that discovers in real time shares the controller with a binding: a device that turns up
// while the binding's token request waits is probed, and neither the probe nor its answer may take
// the token request's place (its resend, its answer, its event). The newcomer speaks the new form
// (its probe answered with "7") or the old one (answered with a "2", as the token request is).
class WcpProbeBesideCommand : public WcpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WcpProbeBesideCommand, ProbeOfANewDeviceLeavesAWaitingCommandItsAnswer) {
  const bool oldNewcomer = GetParam();
  const std::string probeType = oldNewcomer ? "2" : "7";
  const WcpDeviceConfig bound = newDevice("00:1A:2B:3C:4D:01", "admin123");
  auto& a = lan.addDevice(bound);
  makeController();
  ASSERT_EQ(ctl->discovery(30, false, false, true, std::nullopt), 0);
  advance(1);
  ASSERT_EQ(ctl->discoveredDevices().size(), 1u);
  a.dropRequests("2", 1);  // the first token request is lost: only its resend can be answered
  ASSERT_EQ(ctl->getDeviceToken(bound.mac, bound.model, "admin123"), 0);
  auto& b = lan.addDevice(oldNewcomer ? oldDevice("00:1A:2B:3C:4D:02") : newDevice("00:1A:2B:3C:4D:02"));
  advance(1.5);
  ASSERT_EQ(ctl->discoveredDevices().size(), 2u);
  EXPECT_EQ(b.requestCount(probeType), 1u);
  EXPECT_EQ(ctl->pendingCommand(), 5) << "the token request still holds the slot";

  ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_DEVICE_TOKEN_SUCCESS, 8));
  EXPECT_EQ(a.requestCount("2"), 2u);
  EXPECT_EQ(rec->count(WCP_EVENT_DEVICE_TOKEN_SUCCESS), 1u);
  EXPECT_EQ(rec->count(WCP_EVENT_DEVICE_TOKEN_FAIL), 0u);
  EXPECT_EQ(b.requestCount(probeType), 1u) << "the token's resend is not a probe";
  EXPECT_EQ(lastResult<std::shared_ptr<tessaraInfo>>()->mac(), bound.mac);

  // The probe's answer, read beside the command, reaches the next real-time report.
  rec->events.clear();
  ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_DISCOVERY_RESULT, 6));
  const auto list = std::any_cast<WCPDeviceList>(rec->events.back().result);
  ASSERT_EQ(macsOf(list), (std::vector<std::string>{bound.mac, "00:1A:2B:3C:4D:02"}));
  EXPECT_EQ(list[0]->hasPW(), 1);
  EXPECT_EQ(list[1]->hasPW(), 0);
}

INSTANTIATE_TEST_SUITE_P(Newcomer, WcpProbeBesideCommand, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "old" : "new"; });
