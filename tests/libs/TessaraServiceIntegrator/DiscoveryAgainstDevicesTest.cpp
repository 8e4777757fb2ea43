// The discovery facade with the real discovery controller (through its adapter) over UDP on
// loopback, against simulated devices: the discovery list, the registration, password, network
// change and forced token chains, the quick read falling back to the full read, and a restart whose
// new controller comes a second later while timers keep firing. The controller's timers run on the
// virtual clock, the datagrams in real time.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/TcpEchoPeer.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/ProcessQuiet.h"

using platform::Value;
using tessara::peers::HeldPort;
using tessara::peers::WcpDeviceConfig;
using tessara::peers::WcpDevicePeer;
using tessara::peers::WcpLan;
using TSI = TessaraServiceIntegrator;

namespace {

constexpr const char* kDiscoveredMac = "00:1A:2B:3C:4D:01";
constexpr const char* kModel = "TC-3000";
constexpr const char* kPassword = "admin123";

// Keeps the facade's events in arrival order, each with its still type-erased parameter. A test
// takes the parameter out with the exact type it expects; a different type makes std::any_cast
// throw, which fails the test.
class WCPRecorder : public TSIWCPDelegate {
 public:
  struct Event {
    int64_t code;
    std::any param;
  };
  void onTSIWCP(int64_t code, const std::any& param) override { events.push_back({code, param}); }
  bool has(int64_t code) const {
    for (const auto& e : events)
      if (e.code == code) return true;
    return false;
  }
  std::vector<int64_t> codes() const {
    std::vector<int64_t> out;
    for (const auto& e : events) out.push_back(e.code);
    return out;
  }
  std::vector<Event> events;
};

platform::RunLoop& loop() {
  return platform::RunLoop::main();
}

// Holds one simulated network with one device, and an integrator whose controller factory points
// at it. Each test starts with no controller running: the first wcpDiscoveryTessaraDevice call
// brings one up, so tests of other commands go through discover() first.
class DiscoveryAgainstDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is switched before the integrator exists, so timers scheduled from here on follow
    // virtual time.
    loop().useVirtualClock(true);
    WcpDeviceConfig c;
    c.mac = kDiscoveredMac;
    c.model = kModel;
    c.password = kPassword;
    // The second name holds spaces and an ampersand, so it shows whether such characters survive
    // the way to the delegate. With one access point per message, the two cannot arrive together,
    // yet the search test expects a single list holding both.
    c.accessPoints = {{"home", 0, 3, 2, -48}, {"Cafe & co", 0, 0, 0, -71}};
    c.apsPerMessage = 1;
    // The device belongs to the LAN object; this pointer is usable just as long as lan exists.
    device = &lan.addDevice(c);
    // Nothing answers the quick read over HTTP at the device's address.
    httpCheck = std::make_unique<HeldPort>(device->address());
    tessaraWCPTransport t;
    t.bindAddress = "127.0.0.1";
    t.broadcastAddress = lan.broadcastAddress();
    t.broadcastPort = lan.port();
    t.httpCheckPort = httpCheck->port();
    TSIModuleFactories f;
    f.wcpController = makeWCPControllerFactory(t);
    integrator = TSI::initService(f);
    integrator->setWCPDelegate(rec);
    // The feature document is put in by hand below, so no test here depends on a server answering
    // at this address.
    FeatureManager::Options o;
    o.server = "https://127.0.0.1:9";
    features = std::make_shared<FeatureManager>(FeatureManager::Token{}, nullptr, o);
    // The key TC-3000 has to equal kModel and the app list has to hold "tessara": a device whose
    // model is not in the document, or which this application does not open, is left out of the
    // discovery list, and discover() would then fail.
    features->setConfigDict(Value::parse(R"({"Device": {"Camera": {"TC-3000": {
        "Hardware": {"B1": {"Feature": {"default": [1]}, "xhdpi": {"image": "tc3000.png"}}},
        "Config": {"iPhone_app": ["tessara"]}}}}})"));
    TSI::WCPFeatureSource source;
    // The lambda reads the member when it is called and captures this, so the integrator must let
    // go of it before the fixture is destroyed. TearDown sees to that.
    source.featureManager = [this] { return features; };
    integrator->setWCPFeatureSource(source);
  }
  void TearDown() override {
    // The order matters: the service is released first, then work still queued on the loop runs
    // while the fixture's members exist, and then the clock goes back to real time for the next
    // test.
    integrator->releaseService();
    integrator.reset();
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }

  // Datagrams travel in real time; the controller's timers move on in steps of 0.1 s of virtual
  // time only while the condition is not met yet. Bounded in virtual and in real time.
  bool pump(const std::function<bool()>& done, double maxVirtualSeconds) {
    return testsupport::stepUntil(done, maxVirtualSeconds, std::chrono::milliseconds(20));
  }
  bool until(int64_t code, double maxVirtualSeconds = 15) {
    // This looks at all recorded events, so an older event with the same code satisfies it at
    // once. Tests that wait for a code a second time clear rec->events first.
    return pump([&] { return rec->has(code); }, maxVirtualSeconds);
  }
  // Brings up a controller and waits for its first list. The ASSERT macros need a void function
  // and leave just this one when they fail. The events are cleared at the end so that later
  // comparisons of codes() start from nothing.
  void discover() {
    ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(2, false, false, false, ""));
    ASSERT_TRUE(until(TSI::kWCPEventList, 5));
    ASSERT_EQ(integrator->localResult().size(), 1u);
    rec->events.clear();
  }
  // Takes the "info" record from the first event with this code, or gives null when there is no
  // such event. An event that has the code but no "info" entry makes at() throw.
  template <class T>
  std::shared_ptr<T> info(int64_t code) const {
    for (const auto& e : rec->events)
      if (e.code == code)
        return std::any_cast<std::shared_ptr<T>>(std::any_cast<const TSI::TSIRecordDictionary&>(e.param).at("info"));
    return nullptr;
  }
  // By default this counts requests whose signature the device accepted, so an expected count of 1
  // also proves that the right password was used. Passing false counts the ones with a bad
  // signature instead.
  size_t requestsOf(const std::string& type, bool signedWell = true) const {
    size_t n = 0;
    for (const auto& r : device->requests()) n += r.type == type && r.signatureOk == signedWell;
    return n;
  }

  // Members are destroyed in reverse order, so lan, declared first, goes last and outlives the
  // pointer and the objects below that work with it.
  WcpLan lan;
  WcpDevicePeer* device = nullptr;
  std::unique_ptr<HeldPort> httpCheck;
  std::shared_ptr<WCPRecorder> rec = std::make_shared<WCPRecorder>();
  std::shared_ptr<FeatureManager> features;
  std::shared_ptr<TSI> integrator;
};

TEST_F(DiscoveryAgainstDevicesTest, TheDeviceIsListedWithItsModelsFacts) {
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(2, false, false, false, ""));
  ASSERT_TRUE(until(TSI::kWCPEventList, 5));
  ASSERT_EQ(integrator->localResult().size(), 1u);
  const auto& d = *integrator->localResult()[0];
  EXPECT_EQ(d.mac(), kDiscoveredMac);
  EXPECT_EQ(d.model(), kModel);
  EXPECT_EQ(d.name(), "Front door");
  EXPECT_EQ(d.ip(), device->address());
  EXPECT_EQ(d.agentVer(), "3.2");
  EXPECT_EQ(d.fwVer(), "2.0.7");
  EXPECT_EQ(d.group(), "CAMERA");
  EXPECT_EQ(d.image(), "tc3000.png");
  EXPECT_EQ(d.openApp(), std::vector<std::string>{"tessara"});
}

TEST_F(DiscoveryAgainstDevicesTest, RegistrationRestartsTheDevicesNetwork) {
  discover();
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kDiscoveredMac, kModel, kPassword, true));
  ASSERT_TRUE(until(TSI::kWCPEventRegisterSuccess));
  // Comparing the whole vector shows that the device's answer to the registration itself was not
  // reported: the delegate hears one event, after the restart.
  EXPECT_EQ(rec->codes(), std::vector<int64_t>{TSI::kWCPEventRegisterSuccess});
  EXPECT_TRUE(device->state().registered);
  EXPECT_EQ(requestsOf("9"), 1u);  // the network restart, signed with the device's password
  // The restart ends the chain, so it is the last request the device saw. The text ;N=1 marks a
  // restart of the network, while the password test looks for ;L=1, the HTTP restart.
  const auto restart = device->requests().back();
  EXPECT_NE(restart.text.find(";N=1"), std::string::npos);
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
}

TEST_F(DiscoveryAgainstDevicesTest, PasswordChangeRestartsHttpWithTheNewPassword) {
  discover();
  ASSERT_TRUE(integrator->wcpSetDevicePassword(kDiscoveredMac, kModel, kPassword, "n3w-pass"));
  ASSERT_TRUE(until(TSI::kWCPEventPasswordSuccess));
  EXPECT_EQ(device->state().password, "n3w-pass");
  // By now the device has taken the new password and checks signatures against it, so a restart
  // signed with the old one would arrive with signatureOk false.
  const auto restart = device->requests().back();
  EXPECT_EQ(restart.type, "9");
  EXPECT_TRUE(restart.signatureOk);  // signed with the new password
  EXPECT_NE(restart.text.find(";L=1"), std::string::npos);
}

TEST_F(DiscoveryAgainstDevicesTest, NetworkChangeReadEditWriteAndRestart) {
  discover();
  ASSERT_TRUE(integrator->wcpGetDeviceNetwork(kDiscoveredMac, kModel, kPassword));
  ASSERT_TRUE(until(TSI::kWCPEventNetInfo));
  auto settings = info<tsiDeviceNetInfo>(TSI::kWCPEventNetInfo);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->dhcp());
  EXPECT_EQ(settings->curIP(), "192.168.1.77");
  // The edit is made on a copy, because the recorded event shares ownership of the record that was
  // read.
  auto edited = std::make_shared<tsiDeviceNetInfo>(*settings);
  edited->setDhcp(false);
  edited->setStaticIP("192.168.1.60");
  // Without this the read's kWCPEventNetInfo would still be in the vector compared after the
  // write.
  rec->events.clear();
  ASSERT_TRUE(integrator->wcpSetDeviceNetwork(kDiscoveredMac, kModel, kPassword, edited));
  ASSERT_TRUE(until(TSI::kWCPEventSetNetwork));
  EXPECT_EQ(rec->codes(), std::vector<int64_t>{TSI::kWCPEventSetNetwork});
  EXPECT_FALSE(device->state().dhcp);
  EXPECT_EQ(device->state().staticIP, "192.168.1.60");
  EXPECT_EQ(requestsOf("9"), 1u);
  // The finished restart leaves this flag set; the next forced token request looks at it to decide
  // whether the token is kept.
  EXPECT_TRUE(integrator->localRestartNet());
}

TEST_F(DiscoveryAgainstDevicesTest, ForcedTokenRestartsTheAgentThenAsksForTheToken) {
  discover();
  ASSERT_TRUE(integrator->wcpGetDeviceToken(kDiscoveredMac, kModel, kPassword, true));
  ASSERT_TRUE(until(TSI::kWCPEventTokenSuccess));
  EXPECT_EQ(requestsOf("S"), 1u);
  // At least one rather than exactly one, so a token request that is sent again before its answer
  // arrives does not fail the test.
  EXPECT_GE(requestsOf("2"), 1u);
  auto token = info<tsiTessaraInfo>(TSI::kWCPEventTokenSuccess);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->deviceToken(), "dfp-7f3a9c");
  EXPECT_EQ(token->tessaraID(), "31415926");
}

TEST_F(DiscoveryAgainstDevicesTest, QuickReadWithoutAnswerFallsBackToTheFullRead) {
  discover();
  // The held port gives no HTTP answer, so the controller reports a check without a record and the
  // facade asks again over UDP. The delegate hears nothing of the first attempt, hence the single
  // event below.
  ASSERT_TRUE(integrator->wcpSpeedGetDeviceNetwork(kDiscoveredMac, kModel, kPassword));
  ASSERT_TRUE(until(TSI::kWCPEventNetInfo));
  EXPECT_EQ(rec->codes(), std::vector<int64_t>{TSI::kWCPEventNetInfo});
  EXPECT_EQ(requestsOf("3"), 1u);  // the full read over the discovery protocol
  auto settings = info<tsiDeviceNetInfo>(TSI::kWCPEventNetInfo);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mac(), kDiscoveredMac);
  EXPECT_EQ(settings->httpPort(), 80u);
}

TEST_F(DiscoveryAgainstDevicesTest, AccessPointSearchAndItsRefusal) {
  discover();
  ASSERT_TRUE(integrator->wcpSearchAP(kDiscoveredMac, kModel, kPassword, 20));
  ASSERT_TRUE(until(TSI::kWCPEventSearchAP));
  // This is a reference into the recorded event and dangles once the events are cleared further
  // down. The list is copied out, so it stays valid.
  const auto& param = std::any_cast<const TSI::TSIRecordDictionary&>(rec->events.back().param);
  const auto list = std::any_cast<std::vector<std::shared_ptr<tsiAPInfo>>>(param.at("list"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->ssid(), "home");
  EXPECT_EQ(list[0]->wirelessSecuType(), 3u);
  EXPECT_EQ(list[1]->ssid(), "Cafe & co");

  rec->events.clear();
  device->refuse("4", 1);
  ASSERT_TRUE(integrator->wcpSearchAP(kDiscoveredMac, kModel, kPassword, 20));
  ASSERT_TRUE(until(TSI::kWCPEventSearchAPFail));
  // A failure carries a plain Value with the MAC, not the record dictionary that a successful
  // search carries.
  EXPECT_EQ(std::any_cast<Value>(rec->events.back().param), (Value{{"mac", kDiscoveredMac}}));
}

TEST_F(DiscoveryAgainstDevicesTest, ARestartStartsANewControllerASecondLater) {
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(2, false, false, false, ""));
  // Waiting for a handled datagram makes sure the first discovery really went out; otherwise the
  // second start would not interrupt anything on the network.
  ASSERT_TRUE(loop().runUntil([&] { return lan.datagramsHandled() >= 1; }));
  bool timerFired = false;
  auto timer = platform::Timer::scheduled(0.5, false, [&](platform::Timer&) { timerFired = true; });
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(2, false, false, false, ""));
  const size_t before = lan.datagramsHandled();
  // The wait is one second. Half of it fires the 0.5 s timer while the facade is still waiting,
  // and the second half below reaches 1.0 s and starts the new controller.
  loop().advance(std::chrono::milliseconds(500));
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(integrator->wcpRestartWaiting());
  EXPECT_EQ(lan.datagramsHandled(), before);  // nothing is sent while waiting
  loop().advance(std::chrono::milliseconds(500));
  EXPECT_FALSE(integrator->wcpRestartWaiting());
  ASSERT_TRUE(until(TSI::kWCPEventList, 5));
  // The first discovery was closed before its report: one list only.
  pump([] { return false; }, 3);
  EXPECT_EQ(rec->codes(), std::vector<int64_t>{TSI::kWCPEventList});
  ASSERT_EQ(integrator->localResult().size(), 1u);
  // The new controller takes commands as well, so the restart left the facade fully usable.
  EXPECT_TRUE(integrator->wcpCheckDeviceInternet(kDiscoveredMac, kModel, kPassword, 5));
  ASSERT_TRUE(until(TSI::kWCPEventInternet));
}

}  // namespace

namespace {

// Needs no simulated network, just the virtual clock, because the controller in its test gets no
// working socket.
class NoDiscoverySocketTest : public ::testing::Test {
 protected:
  void SetUp() override { loop().useVirtualClock(true); }
  void TearDown() override {
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }
};

TEST_F(NoDiscoverySocketTest, AControllerWhoseSocketCannotBeSetUpLeavesCommandsRefused) {
  tessaraWCPTransport t;
  t.bindAddress = "203.0.113.1";  // not an address of this machine: the bind fails, nothing is sent
  TSIModuleFactories f;
  f.wcpController = makeWCPControllerFactory(t);
  auto integrator = TSI::initService(f);
  auto rec = std::make_shared<WCPRecorder>();
  integrator->setWCPDelegate(rec);
  // Starting a discovery still answers yes although the socket could not be bound. The failure
  // shows in the next command, which is refused and leaves nothing pending.
  EXPECT_TRUE(integrator->wcpDiscoveryTessaraDevice(2, false, false, false, ""));
  EXPECT_FALSE(integrator->wcpSetDeviceRegister(kDiscoveredMac, kModel, kPassword, true));
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
  // Five virtual seconds are enough for a list in the other tests; here not even an empty one may
  // be reported.
  loop().advance(std::chrono::seconds(5));
  EXPECT_TRUE(rec->events.empty());
}

}  // namespace
