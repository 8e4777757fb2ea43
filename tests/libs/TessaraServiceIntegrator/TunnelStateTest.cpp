// The tunnel worker's answers as the integrator takes them: the connection information handed to
// a device's controllers, the controllers made per device type, the tunnel events with their error
// texts and device logs, the capability report, and relay session ends restored on the virtual
// clock.
#include "CameraMediaFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;
using tessara::testing::IntegratorTest;
using tessara::testing::MediaDelegate;
using tessara::testing::RecorderOnlyDelegate;
using tessara::testing::RouterOnlyDelegate;

namespace {

// Fixture for tests that play the tunnel worker's side. They report through the fake worker, drain
// the main run loop so that the posted answer arrives, then read the delegate's events, the fake
// log connection and the device's fields. Without the drain the checks would run before the
// integrator has heard anything.
class TunnelStateTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    integrator->setFeatureQueries(tessara::testing::featureStandIns());
    integrator->renewTunnelWorker();
    // fakes.worker() is the last worker made, so it is read after the renewal. The pointer does
    // not follow later changes: a test that renews the worker again must fetch it anew.
    worker = &fakes.worker();
  }
  void TearDown() override {
    integrator->releaseCloudDevices(false);
    IntegratorTest::TearDown();
  }
  // A cloud device as the sign-in registers it, its capabilities reported.
  std::shared_ptr<tessaraDevice> registered(const std::string& no, const std::string& group, int64_t cap,
                                            Value extra = Value::object()) {
    auto d = addCloud(no, group, std::move(extra));
    d->delegate = cam;
    // The fake answers getTunnel with 0 only for a number that was both added here and reported
    // below. Leave out either step and later tunnel requests get -1.
    worker->addDevice(no, "key-" + no, "sig-" + no + ".test");
    // The property sits in the upper 16 bits: 0x1A0000 >> 16 is 0x1A, which the device logs later
    // show as the ending "_001A".
    worker->reportDeviceInfo(no, cap, 0x1A0000);
    platform::RunLoop::main().runUntilIdle();
    return d;
  }
  std::vector<tessara::fakes::Call> logs() { return fakes.logs().callsOf("sendReqToSignalSev"); }

  // registered() gives this one delegate to each device it makes. Tests with other device types
  // replace it, and can then check that nothing strayed into its event list.
  std::shared_ptr<MediaDelegate> cam = std::make_shared<MediaDelegate>();
  tessara::fakes::FakeTunnelWorker* worker = nullptr;
};

// In the keys used here the middle digit matches the connection type, the first tells the first
// tunnel (0) from the second (1), and the last is the service. With type 3, "031" becomes HTTP,
// "131" HTTP_2, "032" HTTPS and "034" LIVEVIEW.
TSIServcInfo pathMap(const std::map<std::string, uint64_t>& ports) {
  TSIServcInfo map;
  for (const auto& [k, p] : ports) map[k] = tunnelInfo{"127.0.0.1", p};
  return map;
}

// The port is expected as text although the path map holds a number: 5001 becomes "5001".
Value entry(uint64_t port) {
  return Value{{"servip", "127.0.0.1"}, {"servport", std::to_string(port)}};
}

// Calls tunnelConnInfo directly, with no worker answer involved, so each row depends only on the
// device entry, its capability, the connection type and the path map.
TEST_F(TunnelStateTest, ConnectionInformationByDeviceTypeCapabilityAndPath) {
  const auto relayMap = pathMap({{"031", 5001}, {"131", 5002}, {"032", 5003}, {"132", 5004}, {"034", 5005}});
  // The second-tunnel keys "131" and "132" are present on purpose: with connection type 1 they
  // must not turn into HTTP_2 or HTTPS_2.
  const auto localMap = pathMap({{"011", 80}, {"012", 443}, {"131", 5002}, {"132", 5004}});
  const auto recorderMap = pathMap({{"031", 5001}});
  const Value cameraFeatures = Value::array({302, 10});
  struct Case {
    const char* name;
    const char* group;
    const char* model;
    int64_t cap;
    int64_t connType;
    const TSIServcInfo* map;
    // Compared as a whole, so an additional key fails the case just as a missing one does.
    Value expected;
  };
  const Case cases[] = {
      {"camera 0x12 over relay: both tunnels, both services",
       "CAMERA",
       "TC-5020",
       0x12,
       3,
       &relayMap,
       {{"HTTP", entry(5001)},
        {"HTTP_2", entry(5002)},
        {"HTTPS", entry(5003)},
        {"HTTPS_2", entry(5004)},
        {"PASSWORD", "pw-12345678"},
        {"FEATURE", {"TAVRA", "2WA"}},
        {"MODEL", "TC-5020"}}},
      {"the same camera on the local network: no second tunnel",
       "CAMERA",
       "TC-5020",
       0x12,
       1,
       &localMap,
       {{"HTTP", entry(80)},
        {"HTTPS", entry(443)},
        {"PASSWORD", "pw-12345678"},
        {"FEATURE", {"TAVRA", "2WA", "HLS"}},
        {"MODEL", "TC-5020"}}},
      {"a model without HTTPS never gets it",
       "CAMERA",
       "TC-1100",
       0x12,
       3,
       &relayMap,
       {{"HTTP", entry(5001)},
        {"HTTP_2", entry(5002)},
        {"PASSWORD", "pw-12345678"},
        {"FEATURE", {"TAVRA", "2WA"}},
        {"MODEL", "TC-1100"}}},
      {"no HTTPS bit",
       "CAMERA",
       "TC-5020",
       0x10,
       3,
       &relayMap,
       {{"HTTP", entry(5001)},
        {"HTTP_2", entry(5002)},
        {"PASSWORD", "pw-12345678"},
        {"FEATURE", {"TAVRA", "2WA"}},
        {"MODEL", "TC-5020"}}},
      {"recorder without a live view path: an empty LIVEVIEW",
       "NVR",
       "TN-300",
       0,
       3,
       &recorderMap,
       {{"HTTP", entry(5001)}, {"LIVEVIEW", Value::object()}, {"FEATURE", {"TAVRA", "2WA"}}, {"MODEL", "TN-300"}}},
      {"recorder with its live view path",
       "NVR",
       "TN-300",
       0,
       3,
       &relayMap,
       {{"HTTP", entry(5001)}, {"LIVEVIEW", entry(5005)}, {"FEATURE", {"TAVRA", "2WA"}}, {"MODEL", "TN-300"}}},
      {"router serving HTTPS: no second tunnel, its password",
       "ROUTER",
       "TR-900",
       0x12,
       3,
       &relayMap,
       {{"HTTP", entry(5001)},
        {"HTTPS", entry(5003)},
        {"PASSWORD", "pw-12345678"},
        {"FEATURE", {"TAVRA", "2WA"}},
        {"MODEL", "TR-900"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case registers the number 12345678 again, so the previous case's entry has to go first.
    integrator->loginResult().clear();
    auto d = addCloud("12345678", c.group, {{"device_model", c.model}, {"features", cameraFeatures}});
    // Set by hand because no capability report runs here. 0x12 is 0x10 plus 0x02; the row with
    // 0x10 lacks the 0x02 bit and loses HTTPS and HTTPS_2 even though the map has paths for them.
    d->device_cap = c.cap;
    EXPECT_EQ(integrator->tunnelConnInfo(*d, c.connType, *c.map), c.expected);
  }
}

// Runs a table of failures through one device, then a ready tunnel. Each answer must give exactly
// one delegate event and one log, and both carry the same text.
TEST_F(TunnelStateTest, WorkerEventsAndClassesBecomeTunnelEventsWithTextAndLog) {
  struct Case {
    int64_t event, errorCode;
    // The text spells this code out digit by digit, followed by the low byte of the error code in
    // hex. Event 4 with 0x1C2 gives 0x204, so the text ends in "2_4_C2".
    int64_t code;
    const char* text;
  };
  // For event 1 the upper digit of the error code picks the result: 0x60 gives 0x206, 0x71 gives
  // 0x208, 0x80 gives 0x209, while 0x30 and 0x20 fall back to 0x201. Event 4 gives 0x205 for 0x10
  // and 0x204 for the other rows, and the unlisted event 7 ends at 0x201.
  const Case cases[] = {
      {1, 0x60, 0x206, "0.70_0_2_6_60"},
      {1, 0x71, 0x208, "0.70_0_2_8_71"},
      {1, 0x80, 0x209, "0.70_0_2_9_80"},
      {1, 0x30, 0x201, "0.70_0_2_1_30"},
      {1, 0x20, 0x201, "0.70_0_2_1_20"},
      {2, 0x20, 0x207, "0.70_0_2_7_20"},
      {3, 0x30, 0x203, "0.70_0_2_3_30"},
      {4, 0x40, 0x204, "0.70_0_2_4_40"},
      {4, 0x10, 0x205, "0.70_0_2_5_10"},
      {4, 0x1C2, 0x204, "0.70_0_2_4_C2"},
      {7, 0x1FF, 0x201, "0.70_0_2_1_FF"},
      // A failed answer without an event is not a ready tunnel.
      {0, 0x100, 0x201, "0.70_0_2_1_0"},
  };
  auto d = registered("12345678", "CAMERA", 0x12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cam->events.clear();
    fakes.logs().clear();
    d->protectTimes = 3;  // a relay session end is reported, not restored
    worker->reportFailure("12345678", c.event, c.errorCode);
    platform::RunLoop::main().runUntilIdle();
    // An assertion that stops the test, since the lines after it index the first event.
    ASSERT_EQ(cam->events.size(), 1u);
    EXPECT_EQ(cam->events[0].key, "12345678");
    EXPECT_EQ(cam->events[0].code, c.code);
    EXPECT_EQ(cam->events[0].errText, c.text);
    EXPECT_FALSE(cam->events[0].param.has_value());
    const auto sent = logs();
    ASSERT_EQ(sent.size(), 1u);
    const std::string log = sent[0].args[0].get<std::string>();
    // The log carries the full text (device property 0x1A) and the failure status.
    EXPECT_NE(log.find("&status=0&"), std::string::npos) << log;
    // "_001A" is five characters long, so for the 13 characters of "0.70_0_2_6_60" the last 18 of
    // the log are compared. The log must end there, not merely contain the text.
    EXPECT_EQ(log.substr(log.size() - std::string(c.text).size() - 5), std::string(c.text) + "_001A");
    EXPECT_EQ(d->cmdQueue, Value::array());
  }
  // Ready over relay: 0x20A, status 1, the relay written 4.
  cam->events.clear();
  fakes.logs().clear();
  worker->reportPath("12345678", 3, {{"031", 1}});
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(cam->events.size(), 1u);
  EXPECT_EQ(cam->events[0].code, 0x20A);
  EXPECT_EQ(cam->events[0].errText, "0.70_4_2_A_0");
  EXPECT_EQ(cam->events[0].connType, 3);
  ASSERT_EQ(logs().size(), 1u);
  EXPECT_NE(logs()[0].args[0].get<std::string>().find("&status=1&ctype=Relay&"), std::string::npos);
  // The loop left the count at 3; the ready tunnel has put it back to 0.
  EXPECT_EQ(d->protectTimes, 0u);
}

TEST_F(TunnelStateTest, EventsGoThroughTheFirstInterfaceTheDelegateAnswers) {
  auto recorderDelegate = std::make_shared<RecorderOnlyDelegate>();
  auto routerDelegate = std::make_shared<RouterOnlyDelegate>();
  auto nvr = registered("11111111", "NVR", 0);
  // Replaces the delegate set by registered() before any failure is reported. The final check on
  // cam shows that neither event went to the old one.
  nvr->delegate = recorderDelegate;
  auto router = registered("22222222", "ROUTER", 0x2);
  router->delegate = routerDelegate;
  worker->reportFailure("11111111", 3, 0x30);
  worker->reportFailure("22222222", 3, 0x30);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorderDelegate->events.size(), 1u);
  EXPECT_EQ(recorderDelegate->events[0].code, 0x203);
  ASSERT_EQ(routerDelegate->events.size(), 1u);
  EXPECT_EQ(routerDelegate->events[0].code, 0x203);
  EXPECT_TRUE(cam->events.empty());
}

// A capability of -2 is the failed registration. The camera, recorder and router delegates hear of
// it as 0x202, while the NAS device only has the value stored.
TEST_F(TunnelStateTest, CapabilityReportByDeviceType) {
  auto recorderDelegate = std::make_shared<RecorderOnlyDelegate>();
  auto routerDelegate = std::make_shared<RouterOnlyDelegate>();
  // Starting at -1 keeps the devices apart from the failure value: the fake treats -2 alone as
  // failed, so the -2 checked later comes from the second report.
  auto camera = registered("11111111", "CAMERA", -1);
  auto nvr = registered("22222222", "NVR", -1);
  nvr->delegate = recorderDelegate;
  auto router = registered("33333333", "ROUTER", -1);
  router->delegate = routerDelegate;
  auto storage = registered("44444444", "NAS", -1);
  auto storageDelegate = std::make_shared<tessara::testing::RecordingDelegate>();
  storage->delegate = storageDelegate;
  for (const char* no : {"11111111", "22222222", "33333333", "44444444"}) worker->reportDeviceInfo(no, -2, 0);
  worker->reportDeviceInfo("99999999", -2, 0);  // not in the list: nothing
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(cam->events.size(), 1u);
  EXPECT_EQ(cam->events[0].code, 0x202);
  EXPECT_EQ(cam->events[0].errText, "0.70_0_2_2_0");
  EXPECT_EQ(cam->events[0].connType, 0);
  ASSERT_EQ(recorderDelegate->events.size(), 1u);
  EXPECT_EQ(recorderDelegate->events[0].code, 0x202);
  ASSERT_EQ(routerDelegate->events.size(), 1u);
  EXPECT_EQ(routerDelegate->events[0].errText, "0.70_0_2_2_0");
  EXPECT_TRUE(storageDelegate->events.empty());
  EXPECT_EQ(storage->device_cap, -2);
  // Registration failures are not logged.
  EXPECT_TRUE(logs().empty());

  // Capabilities: the property is the code's upper half; waiting work asks for its tunnel.
  camera->initObject = true;
  // The -2 report made the fake forget this number. It must be added again, or the fake would
  // refuse the tunnel request that follows.
  worker->addDevice("11111111", "key-11111111", "sig");
  worker->reportDeviceInfo("11111111", 0x12, 0x2B0000);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(camera->device_cap, 0x12);
  EXPECT_EQ(camera->device_property, 0x2Bu);
  ASSERT_EQ(worker->count("getTunnel"), 1u);
  // In order: the number, the service mask, the time-out, seamless off and the number of tunnels
  // to build.
  EXPECT_EQ(worker->callsOf("getTunnel")[0].args, Value::array({"11111111", 3, 20, false, 2}));
}

// Three devices become ready in one drain of the loop. The paths are chosen to satisfy the fake
// factories: the recorder needs a LIVEVIEW entry, and the router needs HTTP or HTTPS, here HTTPS
// alone through "012".
TEST_F(TunnelStateTest, ReadyMakesTheControllersOfTheDeviceType) {
  auto camera = registered("11111111", "CAMERA", 0x12, {{"features", {302, 10}}});
  auto nvr = registered("22222222", "NVR", 0);
  nvr->device_info["device_username"] = "admin";
  auto router = registered("33333333", "ROUTER", 0x2);
  // Queued before the path is reported, because becoming ready is what runs a router's queue: one
  // getConfig for 2, then one for 10.
  router->cmdQueue = Value::array({2, 10});
  nvr->cmdQueue = Value::array({1});
  worker->reportPath("11111111", 3, {{"031", 1}});
  worker->reportPath("22222222", 2, {{"021", 1}, {"024", 2}});
  worker->reportPath("33333333", 1, {{"012", 1}});
  platform::RunLoop::main().runUntilIdle();

  EXPECT_TRUE(camera->enable_Tunnel);
  EXPECT_EQ(camera->connectionType, 3);
  ASSERT_NE(camera->deviceObject.camera(), nullptr);
  ASSERT_NE(camera->h264Object, nullptr);
  EXPECT_TRUE(camera->firstH264);
  ASSERT_EQ(fakes.talkbacks.size(), 1u);  // "2WA"
  EXPECT_EQ(camera->twowayObject, fakes.talkbacks[0]);
  EXPECT_EQ(fakes.talkbacks[0]->connInfo(), camera->tunnel_info);

  ASSERT_EQ(fakes.recorders.size(), 1u);
  EXPECT_EQ(nvr->deviceObject.recorder(), fakes.recorders[0]);
  ASSERT_NE(nvr->h264Object, nullptr);
  ASSERT_EQ(fakes.recorders[0]->count("deviceLogin"), 1u);
  EXPECT_EQ(fakes.recorders[0]->callsOf("deviceLogin")[0].args, Value::array({"admin", "pw-22222222"}));
  EXPECT_EQ(nvr->cmdQueue, Value::array({1}));  // a recorder's queue waits for its sign-in

  ASSERT_EQ(fakes.routers.size(), 1u);
  EXPECT_EQ(router->deviceObject.router(), fakes.routers[0]);
  ASSERT_EQ(fakes.routers[0]->count("getConfig"), 2u);
  EXPECT_EQ(fakes.routers[0]->callsOf("getConfig")[1].args, Value::array({10}));
  EXPECT_TRUE(router->cmdQueue.empty());

  // A second ready keeps the controllers it has.
  const auto controller = camera->deviceObject.camera();
  worker->reportPath("11111111", 1, {{"011", 1}});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(camera->deviceObject.camera(), controller);
  EXPECT_EQ(fakes.talkbacks.size(), 1u);
  EXPECT_EQ(camera->connectionType, 1);
}

TEST_F(TunnelStateTest, AnswersForANumberNotInTheListDoNothing) {
  worker->reportPath("99999999", 3, {{"031", 1}});
  // Event 1 with 0x80 is the relay session end that would schedule a restore for a listed device,
  // which is why pending restores are checked too.
  worker->reportFailure("99999999", 1, 0x80);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(cam->events.empty());
  EXPECT_TRUE(logs().empty());
  EXPECT_EQ(integrator->pendingRestores(), 0u);
}

// Three relay session ends without a tunnel coming up are each restored 2 s later (the tunnel
// closed, the running work queued, the tunnel asked for again); the fourth is reported. A tunnel
// that comes up starts the count again.
TEST_F(TunnelStateTest, RelaySessionEndsAreRestoredThreeTimesThenReported) {
  auto& loop = platform::RunLoop::main();
  // Switched on before the first restore is scheduled, so the two seconds pass only when the test
  // advances the clock.
  loop.useVirtualClock(true);
  auto d = registered("12345678", "CAMERA", 0x12);
  // Paths without HTTP: no camera controller can be made, so nothing leaves the process and the
  // queue stays visible.
  const std::map<std::string, uint64_t> noHttp = {{"034", 1}};
  worker->reportPath("12345678", 3, noHttp);
  loop.runUntilIdle();
  ASSERT_EQ(cam->count(0x20A), 1u);
  // Stands for running work. Each restore has to queue it again, which shows as "720P" at the back
  // of the command queue.
  d->mainConn = true;
  d->lastResolution = "720P";
  for (uint64_t round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Counted before the failure, so each round checks for exactly one further request whatever
    // the earlier rounds added.
    const size_t asks = worker->count("getTunnel");
    worker->reportFailure("12345678", 1, 0x80);
    loop.runUntilIdle();
    EXPECT_EQ(d->connectionType, 0);
    EXPECT_EQ(integrator->pendingRestores(), 1u);
    // 1.9 s and then 0.1 s bracket the delay: no request just before the two seconds are up, one
    // as they are reached.
    loop.advanceSeconds(1.9);
    EXPECT_EQ(worker->count("getTunnel"), asks);
    loop.advanceSeconds(0.1);
    EXPECT_EQ(worker->count("getTunnel"), asks + 1);
    EXPECT_EQ(d->protectTimes, round);
    EXPECT_FALSE(d->enable_Tunnel);
    EXPECT_EQ(d->cmdQueue.back(), "720P");
  }
  // Only the first restore found a tunnel to close.
  EXPECT_EQ(worker->count("stopRelay"), 1u);
  EXPECT_EQ(cam->count(0x209), 0u);
  EXPECT_EQ(fakes.logs().count("sendReqToSignalSev"), 1u);  // the ready only
  // The count now stands at 3, so this end goes to the delegate and the log, and leaves no restore
  // pending.
  worker->reportFailure("12345678", 1, 0x80);
  loop.runUntilIdle();
  ASSERT_EQ(cam->count(0x209), 1u);
  EXPECT_EQ(cam->last(0x209)->errText, "0.70_0_2_9_80");
  EXPECT_EQ(integrator->pendingRestores(), 0u);
  EXPECT_EQ(fakes.logs().count("sendReqToSignalSev"), 2u);

  // The tunnel comes up again: the count starts over and the next end is restored quietly.
  worker->reportPath("12345678", 3, noHttp);
  loop.runUntilIdle();
  EXPECT_EQ(d->protectTimes, 0u);
  worker->reportFailure("12345678", 1, 0x80);
  loop.runUntilIdle();
  EXPECT_EQ(cam->count(0x209), 1u);
  EXPECT_EQ(integrator->pendingRestores(), 1u);
  loop.advanceSeconds(2);
  EXPECT_EQ(d->protectTimes, 1u);
}

}  // namespace
