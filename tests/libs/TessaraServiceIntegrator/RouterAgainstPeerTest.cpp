// The router facade with the real router controller (through its adapter) over real sockets,
// against the simulated router: reads queued before the tunnel, the sign-in's one log, the e-mail
// test, a time-out through a relay tunnel with its error text, and the apply whose restart answer
// closes the tunnel 10 s later. The tunnel worker is the fake (the router is reached directly on
// loopback); timers run on the virtual clock.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeModules.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_router.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/HttpPeer.h"
#include "peers/router/RouterPeer.h"
#include "platform/foundation/RunLoop.h"

using platform::Value;
using tessara::peers::HttpPeer;
using tessara::peers::RouterPeer;
using TSI = TessaraServiceIntegrator;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNo = "12345678";

class RouterRecorder : public TSIRouterDelegate {
 public:
  struct Event {
    int64_t code;
    std::string errText;
    int64_t connType;
    Value param;
  };
  void onTSIRouter(const std::string&, int64_t code, const std::string& err, int64_t connType,
                   const std::any& param) override {
    const auto* v = std::any_cast<Value>(&param);
    events.push_back({code, err, connType, v ? *v : Value()});
  }
  void onTSIRouter(const std::string&, const std::any& response, int64_t requestType) override {
    responses.emplace_back(requestType, std::any_cast<Value>(response));
  }
  std::vector<Event> events;
  std::vector<std::pair<int64_t, Value>> responses;
};

platform::RunLoop& mainLoop() {
  return platform::RunLoop::main();
}

class RouterAgainstPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainLoop().useVirtualClock(true);
    TSIModuleFactories f = fakes.factories();
    f.routerController = makeRouterControllerFactory();
    integrator = TSI::initService(f);
    integrator->renewTunnelWorker();
  }
  void TearDown() override {
    integrator->releaseService();
    integrator.reset();
    mainLoop().runUntilIdle();
    mainLoop().useVirtualClock(false);
  }
  std::shared_ptr<tessaraDevice> addRouter(const RouterPeer& peer) {
    auto d = tessaraDevice::initWithDict(Value{{"tessara_id", kNo},
                                               {"mac", "B0:C5:54:00:00:99"},
                                               {"device_model", "TR-100"},
                                               {"online", "1"},
                                               {"auth_key", "key-1"},
                                               {"signal_addr", "sig.test"},
                                               {"password", peer.config()["PASSWORD"]}});
    d->findDeviceType("ROUTER");
    d->device_cap = 0;
    d->device_property = 0x1A;
    integrator->loginResult().push_back(d);
    integrator->setRouterDelegate(kNo, rec);
    return d;
  }
  // The tunnel comes up with the path to the simulated router (127.0.0.1 is a relay tunnel's end).
  void tunnelUp(const std::shared_ptr<tessaraDevice>& d, const RouterPeer& peer) {
    d->enable_Tunnel = true;
    d->connectionType = platform::stringValue(peer.connInfo()["HTTP"], "servip") == "127.0.0.1" ? 3 : 1;
    d->tunnel_info = peer.connInfo();
    d->tunnel_info["PASSWORD"] = d->device_info["device_password"];
    integrator->routerTunnelReady(d);
  }
  bool waitFor(const std::function<bool()>& pred) { return mainLoop().runUntil(pred, std::chrono::seconds(10)); }
  // Real-time socket work interleaved with virtual time, bounded by rounds.
  bool pumpVirtual(const std::function<bool()>& pred, std::chrono::milliseconds step, int rounds) {
    for (int i = 0; i < rounds && !pred(); ++i) {
      if (mainLoop().runUntil(pred, 30ms)) break;
      mainLoop().advance(step);
    }
    return pred();
  }
  std::vector<std::string> logTexts() {
    std::vector<std::string> out;
    for (const auto& c : fakes.logs().callsOf("sendReqToSignalSev")) out.push_back(c.args[0].get<std::string>());
    return out;
  }

  static RouterPeer::Options local() {
    RouterPeer::Options o;
    o.bindAddress = "127.0.0.2";
    return o;
  }

  tessara::fakes::FakeModules fakes;
  std::shared_ptr<TSI> integrator;
  std::shared_ptr<RouterRecorder> rec = std::make_shared<RouterRecorder>();
};

TEST_F(RouterAgainstPeerTest, TwoReadsBeforeTheTunnelAreAnsweredInOrderAfterOneSignIn) {
  RouterPeer peer(local());
  auto router = addRouter(peer);
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x106));  // MAC filter
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x100));  // network
  EXPECT_EQ(router->cmdQueue, Value::parse("[11, 2]"));
  tunnelUp(router, peer);
  ASSERT_TRUE(router->deviceObject.router());
  ASSERT_TRUE(waitFor([&] { return rec->responses.size() == 2; }));
  // Both asked for in queue order; the pages travel on connections of their own, so either may
  // be answered first.
  const Value* network = nullptr;
  const Value* filter = nullptr;
  for (const auto& [type, data] : rec->responses) {
    if (type == 0x100) network = &data;
    if (type == 0x106) filter = &data;
  }
  ASSERT_TRUE(network && filter);
  EXPECT_EQ(network->at("router_name"), "TR-1200");
  EXPECT_TRUE(filter->contains("list"));
  EXPECT_EQ(peer.loginsAccepted(), 1u);
  EXPECT_TRUE(rec->events.empty());  // the sign-in is not reported
  EXPECT_TRUE(router->device_login);
  const auto logs = logTexts();
  ASSERT_EQ(logs.size(), 1u);  // the sign-in's log, once
  EXPECT_NE(logs[0].find("&status=1&ctype=Local&"), std::string::npos);
  EXPECT_NE(logs[0].find("]0.70_1_4_2_0_001A"), std::string::npos);
  EXPECT_EQ(logs[0].find(peer.config()["PASSWORD"].get<std::string>()), std::string::npos);

  // More reads after the reuse window sign in again, and log nothing more.
  mainLoop().advance(11s);
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x101));
  ASSERT_TRUE(waitFor([&] { return rec->responses.size() == 3; }));
  EXPECT_EQ(rec->responses[2].first, 0x101);
  EXPECT_EQ(peer.loginsAccepted(), 2u);
  EXPECT_EQ(logTexts().size(), 1u);
}

TEST_F(RouterAgainstPeerTest, TheEmailTestResult) {
  RouterPeer peer(local());
  auto router = addRouter(peer);
  tunnelUp(router, peer);
  peer.setEmailTestAnswer("TEST OK\r\n");
  const Value mail{{"email_to_addr", "me@example.com"}, {"email_port", "25"}};
  ASSERT_TRUE(integrator->routerTestEmail(kNo, mail));
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  EXPECT_EQ(rec->events[0].code, 0x407);
  EXPECT_EQ(rec->events[0].connType, 1);
  EXPECT_EQ(rec->events[0].param, (Value{{"test_result", "1"}}));
  peer.setEmailTestAnswer("authentication failed\r\n");
  ASSERT_TRUE(integrator->routerTestEmail(kNo, mail));
  ASSERT_TRUE(waitFor([&] { return rec->events.size() == 2; }));
  EXPECT_EQ(rec->events[1].param, (Value{{"test_result", "0"}}));
  EXPECT_EQ(peer.emailTests(), 2u);
}

TEST_F(RouterAgainstPeerTest, ATimeOutThroughTheRelayCarriesItsErrorText) {
  RouterPeer peer;  // on 127.0.0.1: the end of a relay tunnel
  auto router = addRouter(peer);
  tunnelUp(router, peer);
  ASSERT_EQ(router->connectionType, 3);
  peer.http().misbehave("/tessara/get_Macfilter.asp", {HttpPeer::Misbehaviour::Stall, 0, 0, -1});
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x106));
  ASSERT_TRUE(waitFor([&] { return peer.http().requestCount("/tessara/get_Macfilter.asp") == 1; }));
  ASSERT_TRUE(pumpVirtual([&] { return !rec->events.empty(); }, 1s, 40));
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, 0x403);
  EXPECT_EQ(rec->events[0].errText, "0.70_4_4_3_5");
  EXPECT_EQ(rec->events[0].connType, 3);
  EXPECT_EQ(rec->events[0].param, (Value{{"query_type", 0x106}}));
  const auto logs = logTexts();
  ASSERT_EQ(logs.size(), 2u);  // the sign-in, then the time-out
  EXPECT_NE(logs[1].find("&status=0&ctype=Relay&"), std::string::npos);
  EXPECT_NE(logs[1].find("]0.70_4_4_3_5_001A"), std::string::npos);
}

TEST_F(RouterAgainstPeerTest, TheApplysRestartClosesTheTunnelTenSecondsLater) {
  RouterPeer peer(local());
  auto router = addRouter(peer);
  tunnelUp(router, peer);
  ASSERT_TRUE(
      integrator->routerSetConfig(kNo, 6, Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8080"}}));
  ASSERT_TRUE(integrator->routerApplySettingAndReboot(kNo));
  ASSERT_TRUE(waitFor([&] { return integrator->pendingRouterCloses() == 1; }));
  EXPECT_EQ(peer.reboots(), 1u);
  EXPECT_EQ(peer.formsTo("/goform/form_admin").size(), 1u);
  // The restart taken is told to the router page (so its changes are done with), not logged.
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, 0x400);
  mainLoop().advance(std::chrono::milliseconds(9900));
  EXPECT_TRUE(router->enable_Tunnel);
  mainLoop().advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(router->enable_Tunnel);
  EXPECT_FALSE(router->deviceObject);
  EXPECT_EQ(fakes.worker().callsOf("stopRelay").size(), 1u);

  // The next read waits for a new tunnel and is answered by a new controller.
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x104));
  tunnelUp(router, peer);
  ASSERT_TRUE(waitFor([&] { return !rec->responses.empty(); }));
  EXPECT_EQ(rec->responses[0].first, 0x104);
  EXPECT_EQ(rec->responses[0].second.at("server_wan_port_http"), "8080");
}

TEST_F(RouterAgainstPeerTest, ARouterWithoutPasswordCannotBeSignedInToAndSaysSo) {
  RouterPeer peer(local());
  auto router = addRouter(peer);
  router->enable_Tunnel = true;
  router->connectionType = 1;
  router->tunnel_info = peer.connInfo();  // no password anywhere: the controller cannot be made
  ASSERT_TRUE(integrator->routerGetConfig(kNo, 0x100));
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  EXPECT_EQ(rec->events[0].code, 0x404);
  EXPECT_EQ(rec->events[0].param, (Value{{"query_type", 0x100}}));
  EXPECT_FALSE(router->deviceObject);
  EXPECT_EQ(peer.http().requestCount("/goform/form_login"), 0u);
}

TEST_F(RouterAgainstPeerTest, NoCloseOnceTheAccountSignedOut) {
  RouterPeer peer(local());
  auto router = addRouter(peer);
  tunnelUp(router, peer);
  ASSERT_TRUE(integrator->routerApplySettingAndReboot(kNo));
  ASSERT_TRUE(waitFor([&] { return integrator->pendingRouterCloses() == 1; }));
  integrator->releaseCloudDevices(true);  // what sign-out does with the devices
  EXPECT_EQ(integrator->pendingRouterCloses(), 0u);
  // The next sign-in brings the router back with a tunnel of its own.
  auto again = addRouter(peer);
  tunnelUp(again, peer);
  const size_t stops = fakes.worker().callsOf("stopRelay").size();
  mainLoop().advance(15s);
  EXPECT_TRUE(again->enable_Tunnel);
  EXPECT_TRUE(again->deviceObject);
  EXPECT_EQ(fakes.worker().callsOf("stopRelay").size(), stops);
}

}  // namespace
