// The hub's router road with the real integrator and router controller over real sockets, against
// the simulated router, on the virtual clock: the configuration read by the router's features, the
// internet speeds, the client merge, apply-and-reboot with its count-down, and the retry rule for a
// failing router. A tunnel failure is the tunnel worker's answer handed to the integrator.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/RouterHanlder.h"
#include "Classes/Core/routerDataPool.h"
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_router.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/router/RouterPeer.h"

using platform::Value;
using tessara::peers::RouterPeer;
using TSI = TessaraServiceIntegrator;
using namespace std::chrono_literals;

namespace {

constexpr const char* kRouterNo = "12345678";
constexpr int64_t kWorkerTimeout = 3;  // the tunnel worker's time-out answer (tunnel event 0x203)

struct ProgressCall {
  uint64_t kind;
  bool running;
  Value device, info;
};

class RouterRoad : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    startHub(GetParam());
    TSIModuleFactories f;
    f.routerController = makeRouterControllerFactory();
    integrator = TSI::initService(f);
    handler = RouterHanlder::initWithTSI(integrator);
    hub->setRouterHandler(handler);
    hub->setDeviceProgressRecorder([this](uint64_t kind, bool running, const Value& device, const Value& info) {
      progress.push_back({kind, running, device, info});
    });
    RouterPeer::Options o;
    o.bindAddress = "127.0.0.2";  // a router on the local network
    peer = std::make_unique<RouterPeer>(o);
  }
  void TearDown() override {
    handler.reset();
    integrator->releaseService();
    integrator.reset();
    peer.reset();
    HubTestBase::TearDown();
  }
  std::shared_ptr<tessaraDevice> addRouter() {
    auto d = tessaraDevice::initWithDict(Value{{"tessara_id", kRouterNo},
                                               {"mac", "B0:C5:54:00:00:99"},
                                               {"device_model", "TR-100"},
                                               {"online", "1"},
                                               {"auth_key", "key-1"},
                                               {"signal_addr", "sig.test"},
                                               {"password", peer->config()["PASSWORD"]}});
    d->findDeviceType("ROUTER");
    d->device_cap = 0;
    d->device_property = 0x1A;
    integrator->loginResult().push_back(d);
    router = d;
    return d;
  }
  // The router's tunnel comes up (as the tunnel worker reports it) and takes the queued reads.
  void tunnelUp() {
    router->enable_Tunnel = true;
    router->connectionType = 1;
    router->tunnel_info = peer->connInfo();
    router->tunnel_info["PASSWORD"] = router->device_info["device_password"];
    integrator->routerTunnelReady(router);
  }
  // Pages travel in real time; the controller paces its requests on the virtual clock, which
  // moves on in steps of 0.1 s while the condition is not met (at most 5 s, well inside the
  // progress display's time-out).
  bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 50; ++i) {
      if (loop.runUntil(pred, 100ms)) return true;
      loop.advance(100ms);
    }
    return loop.runUntil(pred, 2s);
  }
  std::shared_ptr<routerDataPool> poolOf(size_t answer) const {
    const auto* p = std::any_cast<std::shared_ptr<routerDataPool>>(&screen->data.at(answer));
    return p ? *p : nullptr;
  }
  Value features(std::initializer_list<Value> f) const { return Value(f); }
  void tunnelTimeout() { integrator->onGetTunnelState(kRouterNo, -1, 3, {}, kWorkerTimeout, 0); }

  std::shared_ptr<TSI> integrator;
  std::shared_ptr<tessaraDevice> router;
  std::shared_ptr<RouterHanlder> handler;
  std::unique_ptr<RouterPeer> peer;
  std::shared_ptr<RouterScreen> screen = std::make_shared<RouterScreen>();
  std::vector<ProgressCall> progress;
};

TEST_P(RouterRoad, TheFeaturesChooseTheReadsAndTheLastAnswerBringsThePool) {
  addRouter();
  // A phone names the features, a tablet gives the configuration types (texts there are skipped).
  const Value f = GetParam() ? Value::array({0x101, 0x103, "Internet"}) : Value::array({"Internet", "5G"});
  hub->routerGetConfiguration(kRouterNo, f, screen);
  tunnelUp();
  EXPECT_EQ(handler->iCountRequest(), 10);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Fu);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  ASSERT_TRUE(waitFor([&] { return !screen->events.empty(); }));
  EXPECT_EQ(screen->events, std::vector<uint64_t>{0x100});
  EXPECT_EQ(handler->iCountResponse(), 10);
  auto pool = poolOf(0);
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool, handler->routerData());
  EXPECT_EQ(pool->lanDictionary.value("router_name", ""), "TR-1200");
  EXPECT_EQ(pool->netDictionary.value("uploadSpeedUnit", ""), "kbps");  // 678 bytes/s
  EXPECT_EQ(pool->netDictionary.value("uploadSpeed", ""), "5.3");
  EXPECT_FALSE(pool->lan5gDictionary.empty());
  EXPECT_FALSE(pool->connDictionary.empty());
  EXPECT_TRUE(pool->postCGIDictionary.empty());
  EXPECT_EQ(handler->dictSelObject(), (Value{{"object1", kRouterNo}, {"object2", f}}));
  EXPECT_EQ(handler->tryLinkAfterReboot(), 0);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  ASSERT_EQ(progress.size(), 1u);  // the reboot of this router is over
  EXPECT_FALSE(progress[0].running);
  EXPECT_EQ(progress[0].kind, 2u);
}

TEST_P(RouterRoad, WithoutFeaturesEightReadsAreAsked) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  EXPECT_EQ(handler->iCountRequest(), 8);
  ASSERT_TRUE(waitFor([&] { return !screen->events.empty(); }));
  EXPECT_EQ(screen->events, std::vector<uint64_t>{0x100});
  EXPECT_TRUE(poolOf(0)->lan5gDictionary.empty());
}

struct SpeedCase {
  const char* bytesPerSecond;
  const char* shown;
  const char* unit;
};

TEST_P(RouterRoad, InternetSpeedsAreShownInTheirUnit) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 1; }));
  const SpeedCase cases[] = {
      {"200000", "1.5", "mbps"}, {"100", "800.0", "bps"}, {"128", "1.0", "kbps"}, {"0", "0.0", "bps"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytesPerSecond);
    auto state = peer->state();
    state.internet["up_value"] = c.bytesPerSecond;
    state.internet["down_value"] = c.bytesPerSecond;
    peer->setState(state);
    const size_t before = screen->events.size();
    hub->routerGetInternet(kRouterNo, screen);
    EXPECT_EQ(handler->iCountRequest(), 1);
    ASSERT_TRUE(waitFor([&] { return screen->events.size() == before + 1; }));
    EXPECT_EQ(screen->events.back(), 0x100u);
    const auto& net = handler->routerData()->netDictionary;
    EXPECT_EQ(net.value("uploadSpeed", ""), c.shown);
    EXPECT_EQ(net.value("uploadSpeedUnit", ""), c.unit);
    EXPECT_EQ(net.value("downloadSpeed", ""), c.shown);
    EXPECT_EQ(net.value("downloadSpeedUnit", ""), c.unit);
  }
}

TEST_P(RouterRoad, AnswersTheRunningReadDidNotAskForAreNotCounted) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  // An internet read takes over before the configuration's answers are in: only its own answer
  // ends it, however many late configuration answers arrive first.
  hub->routerGetInternet(kRouterNo, screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return !screen->events.empty(); }));
  EXPECT_EQ(screen->events, std::vector<uint64_t>{0x100});
  EXPECT_EQ(handler->iCountResponse(), 1);
  EXPECT_TRUE(handler->routerData()->netDictionary.contains("uploadSpeed"));
  // A visit history is passed on by itself and counts toward nothing.
  hub->routerGetClientVisitHistory(kRouterNo, screen);
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 2; }));
  EXPECT_EQ(screen->events[1], 0x102u);
  EXPECT_EQ(handler->iCountResponse(), 1);
  // Late configuration answers keep arriving; none of them answers the screen again.
  platform::RunLoop::main().runUntil([] { return false; }, 300ms);
  EXPECT_EQ(screen->events.size(), 2u);
}

TEST_P(RouterRoad, ApplySendsTheGroupsThenRebootsWithACountDown) {
  addRouter();
  hub->setCurrRemoteDeviceMac("B0:C5:54:00:00:99");
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 1; }));
  progress.clear();
  hub->routerAddModifiedSettings(Value{{"wl_ssid", "new-2g"}}, "wireless");
  hub->routerAddModifiedSettings(Value{{"config.smtp_email_addr", "me@example.com"}}, "email");
  auto countdown = std::make_shared<CountdownScreen>();
  ASSERT_TRUE(hub->routerApplySettingsAndReboot(kRouterNo, 60, nullptr, countdown));
  // The changes are the user's until the router answered: a progress, then the count-down.
  EXPECT_EQ(handler->routerData()->postCGIDictionary.size(), 2u);
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRouterApply);
  EXPECT_TRUE(progress.empty());
  // A tunnel coming up meanwhile is no outcome of the apply.
  const size_t answered = screen->events.size();
  handler->onTSIRouter(kRouterNo, 0x20A, "", 1, std::any(Value{{"query_type", 0}}));
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRouterApply);
  EXPECT_EQ(screen->events.size(), answered);
  ASSERT_TRUE(waitFor([&] { return hub->isCountDownProgressHUDShowing(); }));
  EXPECT_TRUE(handler->routerData()->postCGIDictionary.empty());
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_TRUE(progress[0].running);
  EXPECT_EQ(progress[0].device.value("korvono", ""), kRouterNo);
  EXPECT_EQ(progress[0].info, (Value{{"reboot_time", 60}}));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  EXPECT_EQ(peer->formsTo("/goform/form_wireless").size(), 1u);
  EXPECT_EQ(peer->formsTo("/goform/form_emailsetting").size(), 1u);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
}

TEST_P(RouterRoad, AnUnknownGroupKeepsEverythingFromTheRouter) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 1; }));
  hub->routerAddModifiedSettings(Value{{"wl_ssid", "new-2g"}}, "wireless");
  hub->routerAddModifiedSettings(Value{{"x", "1"}}, "firewall");
  hub->routerApplySettingsAndReboot(kRouterNo, 60, nullptr, {});
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_TRUE(progress.size() == 1 && !progress[0].running);  // only the read's end
  EXPECT_EQ(handler->routerData()->postCGIDictionary.size(), 2u);
  // Removing the unknown group lets the apply go out.
  hub->routerRemoveModifiedSettingsForKey("firewall");
  hub->routerApplySettingsAndReboot(kRouterNo, 60, nullptr, {});
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  EXPECT_EQ(peer->formsTo("/goform/form_wireless").size(), 1u);
}

TEST_P(RouterRoad, ARefusedSetNeverReboots) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 1; }));
  // The router's controller is gone (its tunnel closed): the set is refused.
  integrator->closeTunnel(kRouterNo);
  hub->routerAddModifiedSettings(Value{{"wl_ssid", "new-2g"}}, "wireless");
  hub->routerApplySettingsAndReboot(kRouterNo, 60, nullptr, {});
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  platform::RunLoop::main().runUntil([] { return false; }, 200ms);
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_TRUE(peer->formsTo("/goform/form_wireless").empty());
  EXPECT_EQ(handler->routerData()->postCGIDictionary.size(), 1u);
}

TEST_P(RouterRoad, AFailingRouterIsAskedThreeTimesMoreThenTheAlertShows) {
  addRouter();  // no tunnel: the reads wait for one that never comes
  hub->routerGetConfiguration(kRouterNo, Value::array({"Internet"}), screen);
  ASSERT_EQ(hub->iProgressHUDStackCount(), 1);
  for (int repeat = 1; repeat <= RouterHanlder::kMaxRetries; ++repeat) {
    SCOPED_TRACE(repeat);
    tunnelTimeout();
    EXPECT_TRUE(screen->events.empty());  // held back
    EXPECT_TRUE(handler->hasRetryTimer());
    advance(9.9);
    EXPECT_EQ(handler->retriesOfRunningRead(), repeat - 1);
    advance(0.1);
    EXPECT_EQ(handler->retriesOfRunningRead(), repeat);
    EXPECT_FALSE(handler->hasRetryTimer());  // the repeat was accepted
    EXPECT_EQ(handler->tryLinkAfterReboot(), 0);
  }
  tunnelTimeout();
  EXPECT_FALSE(handler->hasRetryTimer());
  ASSERT_EQ(screen->events, std::vector<uint64_t>{0x101});
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2322);
  advance(30);
  EXPECT_EQ(handler->retriesOfRunningRead(), RouterHanlder::kMaxRetries);  // no more repeats
}

TEST_P(RouterRoad, ATunnelReadyOrAPageReadGivesTheRepeatsBack) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelTimeout();
  advance(10);
  EXPECT_EQ(handler->retriesOfRunningRead(), 1);
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  EXPECT_EQ(handler->retriesOfRunningRead(), 0);
  hub->routerClose(kRouterNo);
  EXPECT_EQ(handler->tryLinkAfterReboot(), 3);
  EXPECT_FALSE(hub->routerDelegate());
}

// After an apply the handler repeats the last read on its own when the restarting router's tunnel
// fails. A setup scan that took the command slot meanwhile keeps it and its progress: the repeat's
// answer still reaches the router page, but the scan's own answer finds its command.
TEST_P(RouterRoad, ARepeatAfterAnApplyLeavesAScansSlot) {
  addRouter();
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 1; }));
  hub->routerAddModifiedSettings(Value{{"wl_ssid", "new-2g"}}, "wireless");
  ASSERT_TRUE(hub->routerApplySettingsAndReboot(kRouterNo, 60, nullptr, std::make_shared<CountdownScreen>()));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  hub->forceCloseProgressHUD();
  constexpr uint64_t kScanSetupDevice = 0x10E;
  hub->setCurrExecuteCommand(kScanSetupDevice);
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  // The restart takes the tunnel down: its error is held back and the read repeated 10 s later,
  // over a tunnel built anew once the router is back.
  integrator->closeTunnel(kRouterNo);
  handler->onTSIRouter(kRouterNo, 0x201, "", 1, std::any(Value::object()));
  ASSERT_TRUE(handler->hasRetryTimer());
  advance(10);
  EXPECT_EQ(handler->retriesOfRunningRead(), 1);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return screen->events.size() >= 3; }));
  EXPECT_EQ(screen->events[1], 0x109u);  // the router took the apply
  EXPECT_EQ(screen->events.back(), 0x100u);
  EXPECT_EQ(hub->currExecuteCommand(), kScanSetupDevice);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
}

// Closing the road ends a read still running: its slot and its progress are free again.
TEST_P(RouterRoad, ClosingTheRoadEndsItsRunningRead) {
  addRouter();  // no tunnel: the read stays outstanding
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  ASSERT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRouterConfiguration);
  ASSERT_EQ(hub->iProgressHUDStackCount(), 1);
  hub->routerClose(kRouterNo);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  advance(45);  // no progress time-out comes for it
  EXPECT_TRUE(screen->events.empty());
  EXPECT_FALSE(platform::ui::testing::Driver(window).hasAlert());
  // Another's command is not the road's to end.
  hub->setCurrExecuteCommand(0x10E);
  hub->routerClose(kRouterNo);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Eu);
}

// A router page behind the setup wizard reads again on its own (a restart's count-down ended) while
// the binding holds the slot: the read waits, so the binding's list still finds its command, and
// goes out once the slot is free.
TEST_P(RouterRoad, APagesReadWaitsForABindingsSlot) {
  addRouter();
  constexpr uint64_t kBind = 0x103;
  hub->setCurrExecuteCommand(kBind);
  hub->showProgressHUD(true, 5, std::string("0.7"), nullptr);
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  EXPECT_EQ(hub->currExecuteCommand(), kBind);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  EXPECT_EQ(handler->iCountRequest(), 0);
  advance(5);
  EXPECT_EQ(handler->iCountRequest(), 0);
  // The binding ends; the read starts at the next look and brings its pool.
  hub->setCurrExecuteCommand(0x100);
  hub->showProgressHUD(false, 5, std::nullopt, nullptr);
  advance(1);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRouterConfiguration);
  EXPECT_EQ(handler->iCountRequest(), 8);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return !screen->events.empty(); }));
  EXPECT_EQ(screen->events, std::vector<uint64_t>{0x100});
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
}

// A waiting read ends with the page's road or with the page; a slot that never frees is taken
// after the longest command time-out, as before.
TEST_P(RouterRoad, AWaitingReadEndsWithItsRoadOrTakesAStuckSlot) {
  addRouter();
  hub->setCurrExecuteCommand(0x10E);
  hub->routerGetInternet(kRouterNo, screen);
  hub->routerClose(kRouterNo);
  advance(200);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Eu);
  EXPECT_EQ(handler->iCountRequest(), 0);
  auto gone = std::make_shared<RouterScreen>();
  hub->routerGetConfiguration(kRouterNo, Value::array(), gone);
  gone.reset();
  hub->setCurrExecuteCommand(0x100);
  advance(1);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(handler->iCountRequest(), 0);
  hub->setCurrExecuteCommand(0x10E);
  hub->routerGetConfiguration(kRouterNo, Value::array(), screen);
  advance(170);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Eu);
  advance(11);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRouterConfiguration);
  EXPECT_EQ(handler->iCountRequest(), 8);
}

// Event by command: which answer the page gets and whether the progress stays.
struct EventCase {
  uint64_t command;
  int64_t event;  // tunnel or router event as the integrator reports it
  int64_t connType;
  uint64_t answer;  // 0: none sent
  int progressLeft;
  int64_t alertTag;  // the alert shown, 0: none
  uint64_t commandAfter;
};

TEST_P(RouterRoad, EventsReachThePageByCommand) {
  const EventCase cases[] = {
      {0x10F, 0x204, 1, 0x101, 0, 2323, 0x10F},  // too many connections
      {0x10F, 0x406, 1, 0x101, 0, 2323, 0x10F},  // wrong parameter
      {0x10F, 0x203, 1, 0x101, 0, 2322, 0x10F},  // tunnel time-out
      // Router errors ask for tag 2305; the alert presenter puts its own tag on these two codes.
      {0x10F, 0x404, 1, 0x101, 0, 0x404, 0x10F},
      {0x10F, 0x403, 1, 0x101, 0, 2322, 0x10F},
      {0x10F, 0x408, 1, 0x108, 1, 0, 0x10F},
      {0x10F, 0x20A, 1, 0, 1, 0, 0x10F},
      {0x10F, 0x202, 1, 0, 1, 0, 0x10F},  // not added, with a connection type
      {0x110, 0x20A, 1, 0x104, 1, 0, 0x100},
      {0x110, 0x404, 1, 0x104, 0, 0, 0x100},
      {0x100, 0x405, 1, 0x104, 0, 0, 0x100},
      // A setup scan holds the slot: the router's event reaches the page, the scan keeps its slot
      // and its progress.
      {0x10E, 0x405, 1, 0x104, 1, 0, 0x10E},
      {0x10E, 0x20A, 1, 0x104, 1, 0, 0x10E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + "/" + std::to_string(c.event));
    resetPresenter();
    screen->events.clear();
    hub->forceCloseProgressHUD();
    hub->setRouterDelegate(screen);
    hub->setCurrExecuteCommand(c.command);
    hub->showProgressHUD(true, 1, std::nullopt, nullptr);
    handler->routerCloseTunnel(kRouterNo);  // counter 3: nothing held back
    handler->onTSIRouter(kRouterNo, c.event, "0.70_4_4_3_5", c.connType, std::any(Value{{"query_type", 0x100}}));
    if (c.answer == 0) {
      EXPECT_EQ(screen->events, std::vector<uint64_t>{0});  // "unset": the read goes on
    } else {
      EXPECT_EQ(screen->events, std::vector<uint64_t>{c.answer});
    }
    EXPECT_EQ(hub->iProgressHUDStackCount(), c.progressLeft);
    EXPECT_EQ(hub->currExecuteCommand(), c.commandAfter);
    platform::ui::testing::Driver driver(window);
    EXPECT_EQ(driver.hasAlert(), c.alertTag != 0);
    if (c.alertTag != 0 && driver.hasAlert()) {
      EXPECT_EQ(driver.alertTag(), c.alertTag);
    }
  }
}

TEST_P(RouterRoad, TheEventMessageCarriesTheErrorText) {
  struct Seen : RouterHanlderDelegate {
    std::vector<RouterEventData> events;
    void didReceiveEventData(const RouterEventData& e) override { events.push_back(e); }
  };
  auto seen = std::make_shared<Seen>();
  handler->setDelegate(seen);
  handler->onTSIRouter(kRouterNo, 0x204, "0.70_2_4", 3, std::any());
  ASSERT_EQ(seen->events.size(), 1u);
  EXPECT_EQ(seen->events[0].routerEventType(), 7u);
  EXPECT_EQ(seen->events[0].strMessage(),
            platform::localizedString("TSI_EVENT_TUNNEL_EXCEED_MAX_CONNS") + "(0.70_2_4)");
  const Value& data = std::any_cast<const Value&>(seen->events[0].data());
  EXPECT_EQ(
      data,
      (Value{{"TSI Event", 0x204}, {"TSI Error Code", "0.70_2_4"}, {"TSI Connect Type", 3}, {"Device_ID", kRouterNo}}));
  handler->onTSIRouter(kRouterNo, 0x202, "x", 0, std::any());
  EXPECT_EQ(seen->events[1].routerEventType(), 7u);
  handler->onTSIRouter(kRouterNo, 0x202, "x", 2, std::any());
  EXPECT_EQ(seen->events[2].routerEventType(), 8u);
  EXPECT_TRUE(seen->events[2].strMessage().empty());
}

// A page of the read that the router answers with something that is not that page: after the
// handler's repeats the user sees one alert and the page one failure (0x101); no pool is delivered.
// A page never answered ends in the progress time-out's alert instead.
TEST_P(RouterRoad, APageThatIsNotThePageEndsInOneAlert) {
  using Fault = RouterPeer::Fault;
  for (const Fault fault : {Fault::LoginPage, Fault::Binary, Fault::Empty, Fault::HalfPage, Fault::HttpError,
                            Fault::ErrorPage, Fault::Silent}) {
    SCOPED_TRACE(static_cast<int>(fault));
    screen = std::make_shared<RouterScreen>();
    peer = std::make_unique<RouterPeer>([] {
      RouterPeer::Options o;
      o.bindAddress = "127.0.0.2";
      return o;
    }());
    integrator->loginResult().clear();
    addRouter();
    peer->answerWith("/tessara/get_Internet.asp", fault);
    hub->routerGetConfiguration(kRouterNo, GetParam() ? Value::array({0x101}) : Value::array({"Internet"}), screen);
    tunnelUp();
    platform::ui::testing::Driver driver(window);
    // Answers travel in real time; the repeats and time-outs wait on the clock, moved in small
    // steps so that a late answer on a busy machine is still an answer.
    for (int step = 0; step < 400 && !driver.hasAlert(); ++step) {
      platform::RunLoop::main().runUntil([&] { return driver.hasAlert(); }, 30ms);
      advance(0.25);
    }
    ASSERT_TRUE(driver.hasAlert());
    ASSERT_FALSE(screen->events.empty());
    if (fault == Fault::Silent) {
      // Each request's time-out, or the progress's own 40 s, whichever ends the wait first.
      EXPECT_TRUE(screen->events.front() == 0x107u || screen->events.front() == 0x101u);
    } else {
      // The router error's alert (its tag is the router event), not the progress time-out's.
      EXPECT_NE(driver.alertTag(), TessaraGlobalHandler::kTagCommandTimeout);
      EXPECT_EQ(screen->events.front(), 0x101u);
    }
    for (uint64_t e : screen->events) EXPECT_NE(e, 0x100u);  // no pool of empty values
    EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
    driver.answerAlert("UI_BTN_OK");
    hub->routerClose(kRouterNo);
    platform::RunLoop::main().runUntilIdle();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, RouterRoad, ::testing::Bool(), idiomName);

// ---- the client merge ----

struct MergeCase {
  const char* name;
  std::vector<Value> lists;  // each a "list" answer
  Value expected;            // connDictionary after all of them
};

Value client(const char* mac, int group, const char* host) {
  return Value{{"mac", mac}, {"group", group}, {"host_name", host}};
}
Value merged(const char* mac, int group, const char* host, const char* block) {
  return Value{{"mac", mac}, {"group", group}, {"host_name", host}, {"new_block", block}, {"ori_block", block}};
}

TEST(RouterDataPoolMerge, AClientInSeveralListsKeepsTheStrongestGroup) {
  const MergeCase cases[] = {
      {"1 then 3",
       {Value::array({client("aa", 1, "pc")}), Value::array({client("aa", 3, "pc")})},
       Value::array({merged("aa", 3, "pc", "1")})},
      {"3 then 4",
       {Value::array({client("aa", 3, "pc")}), Value::array({client("aa", 4, "pc")})},
       Value::array({merged("aa", 3, "pc", "1")})},
      {"1 then 4",
       {Value::array({client("aa", 1, "pc")}), Value::array({client("aa", 4, "pc")})},
       Value::array({merged("aa", 4, "pc", "0")})},
      {"4 then 2",
       {Value::array({client("aa", 4, "pc")}), Value::array({client("aa", 2, "pc")})},
       Value::array({merged("aa", 2, "pc", "1")})},
      {"2 then 1",
       {Value::array({client("aa", 2, "pc")}), Value::array({client("aa", 1, "pc")})},
       Value::array({merged("aa", 2, "pc", "1")})},
      {"placeholder name replaced",
       {Value::array({client("aa", 1, "wireless device")}), Value::array({client("aa", 1, "phone")})},
       Value::array({merged("aa", 1, "phone", "0")})},
      {"empty name keeps the placeholder",
       {Value::array({client("aa", 1, "wireless device")}), Value::array({client("aa", 1, "")})},
       Value::array({merged("aa", 1, "wireless device", "0")})},
      {"two clients in order",
       {Value::array({client("aa", 1, "pc"), client("bb", 3, "tv")})},
       Value::array({merged("aa", 1, "pc", "0"), merged("bb", 3, "tv", "1")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    routerDataPool pool;
    for (const auto& l : c.lists) pool.addToConnDictionary(l);
    EXPECT_EQ(pool.connDictionary, c.expected);
  }
}

TEST(RouterDataPoolMerge, ANewPoolHasEveryGroupEmpty) {
  routerDataPool pool;
  for (const Value* g : {&pool.suspectDictionary, &pool.notiDictionary, &pool.netDictionary, &pool.lanDictionary,
                         &pool.lan5gDictionary, &pool.emailDictionary, &pool.postCGIDictionary})
    EXPECT_EQ(*g, Value::object());
  EXPECT_EQ(pool.connDictionary, Value::array());
  pool.addToConnDictionary(Value::array({42, "x"}));  // entries that are no client are skipped
  EXPECT_TRUE(pool.connDictionary.empty());
}

}  // namespace
