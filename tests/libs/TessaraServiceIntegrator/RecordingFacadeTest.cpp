// The recording facades: local recording commands through the integrator to the simulated
// cameras and routers (the controller's worker scripted), answered through TSILRDelegate with the
// integrator's codes; cloud timeline and event paging against the simulated cloud, delivered on
// the main loop; a launcher's site.
#include <gtest/gtest.h>

#include <thread>

#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "CameraMediaFixture.h"
#include "libs/recording/LRControllerFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraPeer.h"
#include "peers/cloud/CloudPeer.h"
#include "support/TestHome.h"

using namespace lrtest;
using platform::Value;

namespace {

// Keeps the answers in order of arrival. The tests compare the length of the list before and after
// a request to tell whether an answer came, so nothing here may drop, merge or reorder entries.
class LRCodes : public TSILRDelegate {
 public:
  struct Event {
    int64_t code;
    Value param;
  };
  std::vector<Event> events;
  void onTSILR(int64_t code, const std::any& param) override {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. A parameter
    // of another type is then recorded as a text that matches no expected result, so the test
    // fails at its comparison rather than inside the callback.
    const Value* v = std::any_cast<Value>(&param);
    events.push_back({code, v ? *v : Value("not a Value")});
  }
};

// Sets up one integrator with local recording loaded and the worker scripted. No real tunnel
// exists: a login stays waiting until the test itself reports a path through pathTo.
class RecordingFacadeTest : public LRTest {
 protected:
  void SetUp() override {
    LRTest::SetUp();
    integrator = TessaraServiceIntegrator::initService();
    // The factory must be set before the loading below, since the devices are handed to the worker
    // during it. It also stores the worker in the fixture, so that the tests can count the
    // commands sent to it.
    integrator->setLocalRecordingWorkerFactory([this](std::weak_ptr<myTunnelWorkerDelegate>, uint64_t) {
      worker = std::make_shared<ScriptedWorker>();
      return worker;
    });
    codes = std::make_shared<LRCodes>();
    integrator->setLRDelegate(codes);
    account = standardAccount();
    // The account is passed as the fixture's own object because loading changes its entries in
    // place; a test below looks at the MAC address afterwards.
    integrator->loadLocalRecording(TessaraServiceIntegrator::localRecordingPolicy(true, false), account);
    ctrl = integrator->localRecordingController();
    // The scripted worker reports nothing by itself, so the fixture plays its device callback once
    // for each listed device before a test starts.
    for (const auto& e : ctrl->deviceList()) ctrl->onGetDeviceInfo(platform::stringValue(*e, "tessara_no"), 0, 0);
  }
  void TearDown() override {
    // The fixture's hold on the controller goes before the integrator's, so no test reference
    // keeps the controller alive once the integrator is gone. The base class tears down last
    // because its environment is used until then.
    ctrl.reset();
    integrator.reset();
    LRTest::TearDown();
  }
  // Plays the worker's report that a tunnel is up, leading straight to the simulated device. The
  // peer gives its port as text, which must be numeric for stoull.
  void pathTo(const std::string& no, tessara::peers::LRDevicePeer& peer) {
    tunnelInfoDic map;
    map["011"] = tunnelInfo{peer.host(), std::stoull(peer.httpPort())};
    ctrl->onGetTunnelState(no, 1, 1, map, 0, 0);
  }
  // Logs in to a device and waits for the 0x852 answer. The login has to be requested before the
  // path is reported. The ASSERT macros only leave this helper, not the calling test, so a failed
  // login still lets the test run on to its own checks.
  void open(const std::string& no, bool isSetting, tessara::peers::LRDevicePeer& peer) {
    // Taken before the request, so that an answer given during the call itself is counted too.
    const size_t before = codes->events.size();
    ASSERT_TRUE(integrator->lrInitDeviceWithTessaraId(no, isSetting));
    pathTo(no, peer);
    ASSERT_TRUE(lrtest::lrWaitFor([&] { return codes->events.size() > before; }));
    ASSERT_EQ(codes->events.back().code, 0x852);
    ASSERT_EQ(codes->events.back().param["result"], "success");
  }
  // Runs a request and waits for its one answer.
  LRCodes::Event ask(const std::function<bool()>& request) {
    const size_t before = codes->events.size();
    EXPECT_TRUE(request());
    EXPECT_TRUE(lrtest::lrWaitFor([&] { return codes->events.size() > before; }));
    // The condition is never true, so the loop runs for the full 20 ms. That gives a surplus
    // second answer the time to show up before the count is compared with exactly one more.
    lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(codes->events.size(), before + 1);
    return codes->events.back();
  }

  // The simulated devices are declared before the integrator and so are destroyed after it, since
  // members go in reverse order. Keep them above it.
  tessara::peers::LRRouterPeer router1{kRouterPw};
  tessara::peers::LRCameraPeer camera1{kCamPw};
  std::shared_ptr<TessaraServiceIntegrator> integrator;
  std::shared_ptr<tessaraLRController> ctrl;
  std::shared_ptr<ScriptedWorker> worker;
  std::shared_ptr<LRCodes> codes;
  Value account;
};

TEST_F(RecordingFacadeTest, CodesOfEveryCommandType) {
  // The mapping is not one to one: types 10 and 11 share 0x85A, types 0 and 13 give 0, and 17
  // comes back unchanged as 17. A change to the mapping has to keep these cases apart from the
  // regular ones.
  const std::pair<uint64_t, int64_t> table[] = {
      {1, 0x852},  {2, 0x853},  {3, 0x850},  {4, 0x854}, {5, 0x855},  {6, 0x856},  {7, 0x857},  {8, 0x858}, {9, 0x859},
      {10, 0x85A}, {11, 0x85A}, {12, 0x85B}, {13, 0},    {14, 0x85C}, {15, 0x85D}, {16, 0x85E}, {17, 17},   {0, 0}};
  for (const auto& [type, code] : table) EXPECT_EQ(TessaraServiceIntegrator::lrEventCode(type), code) << type;
  // With both flags off the policy is still 1, and with both on it is 7, so the two flags together
  // contribute 6 on top of a part that is there in both cases.
  EXPECT_EQ(TessaraServiceIntegrator::localRecordingPolicy(false, false), 1u);
  EXPECT_EQ(TessaraServiceIntegrator::localRecordingPolicy(true, true), 7u);
}

TEST_F(RecordingFacadeTest, LoadingGivesTheListsAndRewritesTheCallersEntries) {
  // The three lists have 2 + 1 + 4 = 7 entries while the worker sees six adds below, so the list
  // sizes must not be used to work out the number of worker commands.
  EXPECT_EQ(integrator->lrGetPairedCamList().size(), 2u);
  EXPECT_EQ(integrator->lrGetUnpairCamList().size(), 1u);
  EXPECT_EQ(integrator->lrGetPairableRouterList().size(), 4u);
  EXPECT_EQ(account[0]["mac_address"], "B0:C5:54:00:00:01");
  EXPECT_EQ(worker->countPrefix("add "), 6u);
  // Sign-out stops the module: every device leaves the worker and logins are refused.
  integrator->stopLocalRecording();
  // Six removals answer the six adds from loading, so no device is left behind in the worker.
  EXPECT_EQ(worker->countPrefix("del "), 6u);
  EXPECT_FALSE(integrator->lrInitDeviceWithTessaraId(kRouter1, false));
}

TEST_F(RecordingFacadeTest, CameraCommandsAnswerWithTheirCodes) {
  // Free 100 of total 250 is chosen so that the disk usage further down has a used part of 150 to
  // compute.
  const Value volume = {{"no", kRouter1}, {"UID", "vol-1"}, {"free", 100}, {"total", 250}, {"mac", "x"}, {"ip", "y"}};
  camera1.addVolume(volume);
  // Nothing open yet: refused, nothing answered.
  EXPECT_FALSE(integrator->lrAutoDiscover());
  EXPECT_FALSE(integrator->lrGetCamConfig());
  open(kCam1, true, camera1);

  const auto scan = ask([&] { return integrator->lrAutoDiscover(); });
  EXPECT_EQ(scan.code, 0x850);
  // The scan hands on the volume as the camera reported it, with every field kept.
  EXPECT_EQ(scan.param, (Value{{"result", "success"}, {"data", Value::array({volume})}}));

  const auto bind = ask([&] { return integrator->lrSetCamConfig("vol-1", kRouter1, 2, false, true); });
  EXPECT_EQ(bind.code, 0x854);
  EXPECT_EQ(bind.param, (Value{{"result", "success"}}));
  // Compares the whole configuration the camera received. The call names only the volume, the
  // storage device, the policy and two flags; the password and MAC address are those of the
  // storage device and are filled in on the way, as are the day mask and the period.
  EXPECT_EQ(camera1.config(), (Value{{"enable", "1"},
                                     {"policy", "2"},
                                     {"day", "1010101"},
                                     {"period", "14301730"},
                                     {"UID", "vol-1"},
                                     {"overwrite", "1"},
                                     {"account", "admin"},
                                     {"password", kRouterPw},
                                     {"no", kRouter1},
                                     {"mac", "B0:C5:54:00:00:01"}}));
  // A binding naming no storage device of the account, or no volume, is refused.
  EXPECT_FALSE(integrator->lrSetCamConfig("vol-1", "TX000000", 2, false, true));
  EXPECT_FALSE(integrator->lrSetCamConfig("", kRouter1, 2, false, true));

  const auto conf = ask([&] { return integrator->lrGetCamConfig(); });
  EXPECT_EQ(conf.code, 0x855);
  EXPECT_EQ(conf.param["streamer"], kCam1);
  EXPECT_EQ(conf.param["UID"], "vol-1");
  EXPECT_EQ(conf.param["result"], "success");

  const auto usage = ask([&] { return integrator->lrGetPairedDiskUsageWithTessaraId(kRouter1); });
  EXPECT_EQ(usage.code, 0x85D);
  // The camera reports free and total, the answer carries free and used: 250 - 100 = 150.
  EXPECT_EQ(usage.param, (Value{{"result", "success"}, {"free", 100}, {"used", 150.0}}));
  // A storage device without a volume on the camera is no error: the answer is still a success,
  // only without free and used. Callers must therefore not expect both fields in every success.
  const auto unknown = ask([&] { return integrator->lrGetPairedDiskUsageWithTessaraId("TX000000"); });
  EXPECT_EQ(unknown.param, (Value{{"result", "success"}}));

  // The unbinding acts only for the camera that is open for settings.
  EXPECT_FALSE(integrator->lrSetUnbindMappingWithTessaraId(kCam2, "vol-1"));
  // Unbinding clears the camera's whole configuration, not only the volume, which is why the
  // comparison is with an empty object.
  const auto unbind = ask([&] { return integrator->lrSetUnbindMappingWithTessaraId(kCam1, "vol-1"); });
  EXPECT_EQ(unbind.code, 0x85A);
  EXPECT_EQ(camera1.config(), Value::object());

  // A camera refusing the password: its status, no relogin, the command's own code.
  camera1.script("queryconf.cgi", 403, "Forbidden", "text/plain");
  const auto refused = ask([&] { return integrator->lrGetCamConfig(); });
  // A failure keeps the code of the command that was asked, so a receiver has to look at the
  // result field and not at the code to tell the two apart.
  EXPECT_EQ(refused.code, 0x855);
  EXPECT_EQ(refused.param["result"], "fail");
  EXPECT_EQ(platform::stringValue(refused.param, "statusCode"), "403");

  integrator->lrCloseDeviceWithTessaraId(kCam1);
  // No waiting here: the close is answered during the call. Its parameter is a real null Value,
  // which differs from the text recorded for a parameter of the wrong type.
  EXPECT_EQ(codes->events.back().code, 0x853);
  EXPECT_TRUE(codes->events.back().param.is_null());
}

TEST_F(RecordingFacadeTest, StorageCommandsAnswerWithTheirCodes) {
  // Footage from 1000 to 2000 with two events inside it, for the first camera only. The second
  // camera stays without any, for the empty answer below.
  router1.addSpan(kCam1, {1000, 2000});
  router1.addEvent(kCam1, {1500, "ev-1"});
  router1.addEvent(kCam1, {1600, "ev-2"});
  router1.setRecordRange(
      kCam1, Value::array({{{"clip-begin", 1000}, {"clip-end", 2000}}, {{"event-begin", 1500}, {"event-end", 1600}}}));
  EXPECT_FALSE(integrator->lrGetTimelineListWithTessaraId(kCam1, 0, 5000));
  open(kRouter1, false, router1);
  // The session of this login is kept because preview and event answers must carry the same one as
  // their cookie.
  const std::string session = router1.lastSession();

  const auto playlist = ask([&] { return integrator->lrGetPlaylistWithTessaraId(kCam1, 1000.4, 9000); });
  EXPECT_EQ(playlist.code, 0x856);
  const std::string path = platform::stringValue(playlist.param, "path");
  EXPECT_NE(path.find("no=TC000001"), std::string::npos) << path;
  // The start goes out in milliseconds with its fraction dropped first: 1000.4 becomes 1000 and
  // then 1000000. Scaling before cutting would give 1000400 and fail here.
  EXPECT_NE(path.find("target=1000000"), std::string::npos) << path;
  // The end time is not sent (only the query is looked at: the router's port may hold "9000", and
  // the request's clock stamp "trigger" any digits).
  std::string query = path.substr(path.find('?') == std::string::npos ? 0 : path.find('?'));
  // Cuts the clock stamp out of the query, from its name up to the next ampersand or, if it is the
  // last parameter, to the end. Otherwise the search for 9000 could hit digits of the time by
  // chance.
  if (const size_t t = query.find("trigger="); t != std::string::npos)
    query.erase(t, query.find('&', t) == std::string::npos ? std::string::npos : query.find('&', t) - t);
  EXPECT_EQ(query.find("9000"), std::string::npos) << path;

  const auto preview = ask([&] { return integrator->lrGetPreviewImageWithTessaraId(kCam1, 1500); });
  EXPECT_EQ(preview.code, 0x857);
  EXPECT_NE(platform::stringValue(preview.param, "preview").find("preimage?no=TC000001&time=1500"), std::string::npos);
  EXPECT_EQ(preview.param["cookie"], session);

  const auto timeline = ask([&] { return integrator->lrGetTimelineListWithTessaraId(kCam1, 0, 5000); });
  EXPECT_EQ(timeline.code, 0x858);
  EXPECT_EQ(timeline.param["data"], Value::array({{{"time-from", 1000}, {"time-to", 2000}}}));

  const auto events = ask([&] { return integrator->lrGetEventListWithTessaraId(kCam1, 0, 5000); });
  EXPECT_EQ(events.code, 0x859);
  ASSERT_EQ(events.param["data"].size(), 2u);
  // Event times arrive as text, unlike the timeline's times above, which are numbers.
  EXPECT_EQ(events.param["data"][0]["timestamp"], "1500");
  EXPECT_EQ(events.param["data"][0]["UID"], "ev-1");
  EXPECT_EQ(events.param["data"][1]["cookie"], session);
  const auto none = ask([&] { return integrator->lrGetEventListWithTessaraId(kCam2, 0, 5000); });
  // A camera without events gives an empty array and not a missing field.
  EXPECT_EQ(none.param["data"], Value::array());

  const auto range = ask([&] { return integrator->lrGetRecordRangeWithTessaraId(kCam1); });
  EXPECT_EQ(range.code, 0x85C);
  EXPECT_EQ(range.param["data"][1]["event-end"], 1600);

  EXPECT_TRUE(integrator->lrGetSnapshotWithTessaraId(kCam1, 1));

  // The time-out of a request: a connection failure, 0x85E.
  router1.misbehave("querytimerange", {tessara::peers::HttpPeer::Misbehaviour::Stall});
  const size_t before = codes->events.size();
  ASSERT_TRUE(integrator->lrGetTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(lrtest::lrWaitFor(
      [&] {
        // Each check moves the loop's clock on by one second, so the request's time-out passes
        // without the test waiting that long. The stalled router never answers, which leaves the
        // time-out as the only way to an event.
        lrLoop().advanceSeconds(1);
        return codes->events.size() > before;
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(codes->events.back().code, 0x85E);
  EXPECT_EQ(platform::stringValue(codes->events.back().param, "statusCode"), "-1001");
}

TEST_F(RecordingFacadeTest, DiskUsageAndSubscriptionGoThroughTheCloudClient) {
  // A client whose host answers nothing: only what is queued is looked at.
  auto api = OpenAccessAPI::initWithSite("127.0.0.1:1");
  // The seam returns the test's own client, so its queue can be inspected. The second function,
  // which would make a client for a site, is not needed here.
  integrator->setRecordingCloudSeam({[&] { return api; }, nullptr});
  auto has = [&](int64_t cmd) {
    const auto q = api->queuedCommands();
    return std::count(q.begin(), q.end(), cmd);
  };
  // The account's devices are asked for every time, also when no camera is open to ask.
  EXPECT_FALSE(integrator->lrGetPairedDiskUsageWithTessaraId(kRouter1));
  // The call above returned false, yet the command was queued: the refusal concerns the camera,
  // not the cloud request.
  EXPECT_EQ(has(39), 1);
  tsiCNVRService plan;
  plan.uid = kCam1;
  plan.plan = "basic";
  plan.state = "1";
  integrator->subscribeCNVRService({plan});
  EXPECT_EQ(has(32), 1);
  // The plan is kept by the integrator as soon as the subscription is queued, before any reply
  // could have come.
  ASSERT_EQ(integrator->tmpCNVRServiceDevices().size(), 1u);
  EXPECT_EQ(integrator->tmpCNVRServiceDevices()[0].plan, "basic");
  api->cancel();
}

TEST_F(RecordingFacadeTest, RouterSettingCommandsAnswerWithTheirCodes) {
  // The third router gets a peer of its own with one mapping, so the combined list can only be
  // complete if that router was really asked.
  tessara::peers::LRRouterPeer router3{kRouterPw};
  router1.addMapping(kCam1, "vol-1");
  router3.addMapping(kCam2, "vol-2");
  open(kRouter1, true, router1);
  const auto set = ask([&] { return ctrl->setUnbindMappingWithTessaraId(kCam2, "vol-9"); });
  EXPECT_EQ(set.code, 0x85A);
  EXPECT_EQ(set.param["result"], "success") << set.param.dump();
  // One mapping was there from the start and the new one for the second camera joins it, which
  // makes two.
  EXPECT_EQ(router1.mappings().size(), 2u);
  // All routers: router 1 (held), router 2 offline, router 3 logged in on the way.
  ASSERT_TRUE(integrator->lrGetUnbindMappingList());
  // The path may be reported only once the controller has asked the worker for it; this command
  // shows that the walk over the routers has reached the third one.
  ASSERT_TRUE(lrtest::lrWaitFor([&] { return worker->countPrefix(std::string("get ") + kRouter3) == 1; }));
  const size_t before = codes->events.size();
  pathTo(kRouter3, router3);
  ASSERT_TRUE(lrtest::lrWaitFor([&] { return codes->events.size() > before; }));
  EXPECT_EQ(codes->events.back().code, 0x85B);
  // Two mappings from the first router and one from the third make three. The offline router adds
  // none and does not turn the answer into a failure.
  EXPECT_EQ(codes->events.back().param["unmapping_list"].size(), 3u);
}

// The camera's settings reads ride on the tunnel the local recording controller opened for it.
// That tunnel closes when the settings move on (the setup logs in to the storage device) and a
// new one, on another port, comes when the camera is opened again: the reads must follow it and
// never go to the closed port, which may meanwhile serve something else.
class CameraReadsOverTheSettingsTunnel : public RecordingFacadeTest {
 protected:
  void SetUp() override {
    RecordingFacadeTest::SetUp();
    integrator->setFeatureQueries(tessara::testing::featureStandIns());
    record = tessaraDevice::initWithDict(Value{{"tessara_id", kCam1},
                                               {"mac", "B0:C5:54:00:00:01"},
                                               {"device_model", "TC-5020"},
                                               {"online", "1"},
                                               {"auth_key", "key-1"},
                                               {"signal_addr", "sig.test"},
                                               {"password", earlier.options().password},
                                               {"features", {302}}});
    record->findDeviceType("CAMERA");
    record->device_cap = tessaraDevice::kCapRegistrationPending;
    record->delegate = screen;  // the trigger page waiting for the camera's answers
    // The record is shared with the integrator, not copied, so the tests can watch its controller,
    // tunnel information and flags change while the integrator works on it.
    integrator->loginResult().push_back(record);
  }
  void TearDown() override {
    // The controller is disconnected while the integrator, its delegate, still exists. Both guards
    // are needed, as a closed settings tunnel leaves the record without a controller.
    if (record && record->deviceObject) record->deviceObject.disconnect();
    record.reset();
    RecordingFacadeTest::TearDown();
  }
  // The worker's path for the camera's settings login leads to the given simulated camera.
  // Gives the record its own tunnel (a live view's) to the earlier camera, with its controller.
  std::shared_ptr<tessaraCameraController> ownTunnelToTheEarlierCamera(int64_t connectionType) {
    record->enable_Tunnel = true;
    record->connectionType = connectionType;
    Value info = earlier.connInfo();
    // Without this entry the controller has no HTTPS port to pick, so the reads go to the plain
    // HTTP port whose requests are counted.
    info.erase("HTTPS");
    record->tunnel_info = info;
    record->deviceObject = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(integrator), info, record->tmp_Dic, kCam1);
    // Returned so that a test can check by identity that the controller was not replaced by an
    // equal one.
    return record->deviceObject.camera();
  }
  // Opens the camera for settings like open does, but lets the tunnel end at any given camera.
  // Calling it again with another peer is how a new tunnel on another port comes about.
  void openThrough(tessara::peers::CameraPeer& camera) {
    const size_t before = codes->events.size();
    ASSERT_TRUE(integrator->lrInitDeviceWithTessaraId(kCam1, true));
    tunnelInfoDic map;
    map["011"] = tunnelInfo{"127.0.0.1", camera.http().port()};
    ctrl->onGetTunnelState(kCam1, 1, 1, map, 0, 0);
    ASSERT_TRUE(lrtest::lrWaitFor([&] { return codes->events.size() > before; }));
    ASSERT_EQ(codes->events.back().code, 0x852);
  }
  // Counts the requests for one page as the mark of a configuration read; one read of the
  // configuration shows up as one request here.
  static size_t reads(tessara::peers::CameraPeer& camera) { return camera.requestCount("/config/datetime.cgi"); }
  // Asks for the camera's configuration and lets the wait before the read pass.
  void readConfiguration() {
    ASSERT_TRUE(integrator->camGetFeatureConfigure(kCam1));
    // Half a second more than the wait, so the delayed read is surely due when the clock stops.
    lrLoop().advanceSeconds(TessaraServiceIntegrator::kFeatureConfigureWaitSeconds + 0.5);
  }

  struct Screen : TSIIPCamDelegate {
    void onTSIIPCam(const std::string&, int64_t code, const std::string&, int64_t, const std::any&) override {
      events.push_back(code);
    }
    std::vector<int64_t> events;
  };
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  // Without a password challenge: a request is counted once, as it arrives.
  tessara::peers::CameraPeer earlier{{.auth = tessara::peers::HttpPeer::Auth::None}};
  tessara::peers::CameraPeer later{{.auth = tessara::peers::HttpPeer::Auth::None}};
  std::shared_ptr<tessaraDevice> record;
};

TEST_F(CameraReadsOverTheSettingsTunnel, ReadsFollowTheNewTunnelAndStopWithTheClosedOne) {
  openThrough(earlier);
  readConfiguration();
  ASSERT_TRUE(lrtest::lrWaitFor([&] { return reads(earlier) == 1; }));

  // The setup moves on to the storage device: the camera's tunnel closes, and with it the reads.
  integrator->lrCloseDeviceWithTessaraId(kCam1);
  // One close has three effects: a stop for the worker, the record's controller gone and its
  // tunnel flag cleared. With any of them missing a later read could still be accepted.
  EXPECT_EQ(worker->countPrefix(std::string("stop ") + kCam1), 1u);
  EXPECT_FALSE(record->deviceObject);
  EXPECT_FALSE(record->enable_Tunnel);
  EXPECT_FALSE(integrator->camGetFeatureConfigure(kCam1)) << "accepted for a tunnel that is gone";

  // Opened again on another port while the old one still answers (reused by another tunnel).
  openThrough(later);
  readConfiguration();
  ASSERT_TRUE(lrtest::lrWaitFor([&] { return reads(later) == 1; }));
  // Runs the loop for the whole 50 ms so that a read sent to the old port by mistake would have
  // arrived. The count of one checked next is the read from before the close.
  lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reads(earlier), 1u);
  EXPECT_EQ(platform::stringValue(record->tunnel_info["HTTP"], "servport"), std::to_string(later.http().port()));
}

TEST_F(CameraReadsOverTheSettingsTunnel, ATunnelOfTheRecordsOwnStaysInCharge) {
  // The record's own tunnel (a live view) leads to the earlier camera.
  const auto own = ownTunnelToTheEarlierCamera(1);
  ASSERT_TRUE(own);

  openThrough(later);
  // Opening the settings must not swap the record's controller when it already has one, and
  // closing them must not remove it.
  EXPECT_EQ(record->deviceObject.camera(), own);
  integrator->lrCloseDeviceWithTessaraId(kCam1);
  EXPECT_EQ(record->deviceObject.camera(), own);
  EXPECT_TRUE(record->enable_Tunnel);
  readConfiguration();
  ASSERT_TRUE(lrtest::lrWaitFor([&] { return reads(earlier) == 1; }));
  // The read after the close went to the record's own camera; the settings tunnel's camera was
  // never asked, not even while that tunnel was open.
  EXPECT_EQ(reads(later), 0u);
}

TEST_F(CameraReadsOverTheSettingsTunnel, FailuresOfTheSettingsTunnelLeaveTheRecordsOwnAlone) {
  // The record's own tunnel (a live view) is up with its controller.
  const auto own = ownTunnelToTheEarlierCamera(3);
  ASSERT_TRUE(own);
  // Only the login is requested and no path is reported, so the failures below meet a settings
  // tunnel that is still being set up.
  ASSERT_TRUE(integrator->lrInitDeviceWithTessaraId(kCam1, true));
  struct Case {
    const char* what;
    int64_t event, errorCode;
  };
  // A relay session that ended (restored quietly, by closing the tunnel), a lost relay connection
  // and a time-out: each would be the record's news if it rode on that tunnel.
  for (const Case& c : {Case{"session ended", 1, 0x81}, Case{"relay lost", 1, 0x71}, Case{"time-out", 3, 0}}) {
    // Reports a failed state with no ports, differing from case to case only in the event and the
    // error code.
    ctrl->onGetTunnelState(kCam1, -1, 3, tunnelInfoDic{}, c.event, c.errorCode);
    // Checked both at once and after the clock has moved, since a restore would first be scheduled
    // and only later close the tunnel.
    EXPECT_EQ(integrator->pendingRestores(), 0u) << c.what;
    lrLoop().advanceSeconds(3);  // past the wait before a restore
    EXPECT_EQ(record->deviceObject.camera(), own) << c.what;
    EXPECT_TRUE(record->enable_Tunnel) << c.what;
    EXPECT_EQ(record->connectionType, 3) << c.what;
    // The message reads the first event only when the check fails, because the macro does not
    // evaluate its streamed text otherwise. With an empty list that access is therefore not
    // reached.
    EXPECT_TRUE(screen->events.empty()) << c.what << ": " << screen->events.front();
  }
}

// ---- cloud recording ----

class CloudRecordingFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    integrator = TessaraServiceIntegrator::initService();
    auto& m = integrator->duduvEDIModule();
    // This switch and the site below belong together: the site is asked for without HTTPS, so the
    // module has to use plain HTTP as well.
    m->setUseHTTPS(false);
    m->setSite(cloud.site(false));
    m->setAccess_token(cloud.token());
  }
  void TearDown() override {
    integrator.reset();
    // Runs what is still queued on the main loop after the integrator has gone, so that no
    // leftover delivery reaches into the next test.
    platform::RunLoop::main().runUntilIdle();
  }
  tessara::testing::TestHome home;
  tessara::peers::CloudPeer cloud;
  std::shared_ptr<TessaraServiceIntegrator> integrator;
};

TEST_F(CloudRecordingFacadeTest, TimelineIsPagedOnTheQueueUntilAPageAddsNothing) {
  // Three pages saying there is more, then an empty one that still says so.
  std::atomic<int> asked{0};
  std::vector<int64_t> starts;
  // The handler runs on the simulated cloud's side while the test thread waits, hence the lock and
  // the atomic counter. The list is read without the lock at the end because the paging is over
  // once the result has arrived.
  std::mutex mu;
  cloud.http().handle("/me/nvr/info/timeline", [&](tessara::peers::HttpExchange& ex) {
    const Value body = Value::parse(ex.request().body, nullptr, false);
    {
      std::lock_guard lk(mu);
      starts.push_back(body["data"].value("start_ts", int64_t(0)));
    }
    // The number of the request selects the page. From the fourth on the list stays empty while
    // has_more is still 1, so only an empty page can end the paging.
    const int n = ++asked;
    Value info = Value::array();
    if (n == 1) info = Value::array({Value::array({100, 200}), Value::array({300, 400})});
    if (n == 2) info = Value::array({Value::array({500, 600})});
    if (n == 3) info = Value::array({Value::array({700, 800})});
    ex.respond(200, Value{{"data", {{"tessara_id", "TC000001"}, {"info", info}, {"has_more", 1}}}}.dump(),
               "application/json");
  });
  std::optional<std::vector<tsiTimelineInfo>> result;
  bool onLoop = false;
  integrator->getDuduvEDITimelineListWithTessaraId("TC000001", 0, 10000, [&](std::vector<tsiTimelineInfo> r) {
    onLoop = platform::RunLoop::main().isLoopThread();
    result = std::move(r);
  });
  // The delivery needs the main loop, which has not run since the request, so a result at this
  // point would mean that the callback was run during the call.
  EXPECT_FALSE(result.has_value());  // the caller is not blocked
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(onLoop);
  EXPECT_EQ(asked.load(), 4);
  // Each page starts one after the last end of the page before: 400 gives 401, 600 gives 601 and
  // 800 gives 801. Starting at the end itself could bring the last segment again.
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 401, 601, 801}));
  // Two segments from the first page and one each from the second and third; the empty page adds
  // none. Times come out as text.
  ASSERT_EQ(result->size(), 4u);
  EXPECT_EQ((*result)[0].startTime, "100");
  EXPECT_EQ((*result)[3].endTime, "800");
  EXPECT_EQ((*result)[3].uid, "0");
}

TEST_F(CloudRecordingFacadeTest, AServiceThatDoesNotMoveOnEndsThePaging) {
  cloud.addEvent("TC000001", {4711, 1000});
  cloud.addEvent("TC000001", {4712, 2000});
  cloud.setRecordingFault("/me/device/events", tessara::peers::CloudPeer::RecordingFault::StuckMore);
  std::optional<std::vector<tsiEventInfo>> result;
  integrator->getDuduvEDIEventListWithTessaraId("TC000001", 0, 5000,
                                                [&](std::vector<tsiEventInfo> r) { result = std::move(r); });
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
  // The second page repeats the first: the start would not move on, so the paging ends there.
  EXPECT_EQ(cloud.windows("/me/device/events").size(), 2u);
  // Only the first event is pinned down. Whether the repeated page adds its events a second time
  // is left open, so no size is compared.
  ASSERT_FALSE(result->empty());
  EXPECT_EQ((*result)[0].uid, "4711");
  EXPECT_EQ((*result)[0].timestamp, "1000");
}

TEST_F(CloudRecordingFacadeTest, EventsOfSeveralPagesCarryTheServicesEventNumbers) {
  // Five events numbered 9000 to 9004 at times 1000 to 1400. With two to a page they need three
  // requests: two, two and one.
  for (int i = 0; i < 5; ++i) cloud.addEvent("TC000001", {9000 + i, 1000 + 100 * i, "sound", "Sound", "2"});
  cloud.setPageSize(2);
  std::optional<std::vector<tsiEventInfo>> result;
  integrator->getDuduvEDIEventListWithTessaraId("TC000001", 0, 5000,
                                                [&](std::vector<tsiEventInfo> r) { result = std::move(r); });
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
  EXPECT_EQ(cloud.windows("/me/device/events").size(), 3u);
  ASSERT_EQ(result->size(), 5u);
  // The last event comes from the third page, so its number, source and policy show that later
  // pages are converted like the first.
  EXPECT_EQ((*result)[4].uid, "9004");
  EXPECT_EQ((*result)[4].source(), "sound");
  EXPECT_EQ((*result)[4].policy(), "2");
}

TEST_F(CloudRecordingFacadeTest, NothingIsDeliveredAfterTheIntegratorHasGone) {
  cloud.addSegment("TC000001", {100, 200});
  bool called = false;
  integrator->getDuduvEDITimelineListWithTessaraId("TC000001", 0, 1000, [&](auto) { called = true; });
  integrator.reset();  // waits for the paging, whose delivery then finds nobody
  // A delivery that was queued would run here, while the flag it writes to is still in scope.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(called);
}

TEST(TsiEventInfo, NamedByTheEventNumberOrElseTheRow) {
  EventInfo e;
  // Zero counts as no event number, so the name falls back to the row, 42. Further down the number
  // 7 wins although the row is still set.
  e.event_id = 0;
  e.ID = 42;
  e.previewImg_url = {{"s", "a"}, {"ss", "b"}};
  const tsiEventInfo t = tsiEventInfo::initWithEventInfo(e);
  EXPECT_EQ(t.uid, "42");
  EXPECT_EQ(t.preview, (Value{{"s", "a"}, {"ss", "b"}}));
  e.event_id = 7;
  EXPECT_EQ(tsiEventInfo::initWithEventInfo(e).uid, "7");
}

TEST_F(CloudRecordingFacadeTest, AForeignLaunchHostChangesNothing) {
  // Counts the clients made. The current client starts as null and is set only by the making
  // function, so a refused site leaves both untouched.
  int made = 0;
  std::shared_ptr<OpenAccessAPI> current;
  integrator->setRecordingCloudSeam({[&] { return current; },
                                     [&](const std::string& site) {
                                       ++made;
                                       current = OpenAccessAPI::initWithSite(site);
                                       return current;
                                     }});
  // Each entry differs from the accepted host in its own way: another host, the right name
  // followed by more labels, a port, a path, and nothing at all. A check by prefix or by substring
  // would let some of them through, so the whole name has to match.
  for (const char* site :
       {"evil.example.com", "api.tessaracloud.com.evil.example", "127.0.0.1:8080", "api.tessaracloud.com/path", ""})
    integrator->initLauncherWithSite(site, "stolen-token");
  EXPECT_EQ(made, 0);
  EXPECT_EQ(current, nullptr);
  integrator->initLauncherWithSite("api.tessaracloud.com", "launch-token");
  EXPECT_EQ(made, 1);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->serverHost(), "api.tessaracloud.com");
}

TEST_F(CloudRecordingFacadeTest, PlaylistAndPreviewArriveOnTheLoopWithoutBlockingIt) {
  // The outer optional tells whether the callback ran, the inner one whether there was a result.
  // Both are needed to tell a delivered failure from an answer still to come.
  std::optional<std::optional<std::string>> playlist;
  std::optional<std::optional<Value>> preview;
  bool onLoop = true;
  integrator->getDuduvEDIPlaylistWithTessaraId("TC000001", 1000, 2000, [&](std::optional<std::string> a) {
    // Joined with the earlier value, so one callback on the wrong thread is enough to leave the
    // flag false, whichever of the two comes first.
    onLoop = onLoop && platform::RunLoop::main().isLoopThread();
    playlist = std::move(a);
  });
  integrator->getDuduvEDIPreviewImageWithTessaraId("TC000001", 1000, 2000, true, [&](std::optional<Value> l) {
    onLoop = onLoop && platform::RunLoop::main().isLoopThread();
    preview = std::move(l);
  });
  EXPECT_FALSE(playlist.has_value());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return playlist && preview; }, std::chrono::seconds(20)));
  EXPECT_TRUE(onLoop);
  ASSERT_TRUE(*playlist);
  EXPECT_NE((*playlist)->find("video.m3u8?session=sess-TC000001"), std::string::npos) << **playlist;
  ASSERT_TRUE(*preview);
  EXPECT_EQ((**preview).size(), 1u);
  // A failing cloud: none, still delivered.
  cloud.setRecordingFault("", tessara::peers::CloudPeer::RecordingFault::Status500);
  // Clears the first answer, as the wait below would otherwise end at once on the old one.
  playlist.reset();
  integrator->getDuduvEDIPlaylistWithTessaraId("TC000001", 1000, 2000,
                                               [&](std::optional<std::string> a) { playlist = std::move(a); });
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return playlist.has_value(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(*playlist);
}

TEST_F(CloudRecordingFacadeTest, TheUpdateStartsOnlyForDevicesWithAPlan) {
  // No plan was given to the simulated cloud for this device, so it is left out of the returned
  // list, and with no device remaining the update does not start.
  EXPECT_TRUE(integrator->startDuduvEDIUpdate({"TC000001"}).empty());
  EXPECT_FALSE(integrator->duduvEDIModule()->isUpdateRunning());
  EXPECT_TRUE(integrator->duduvEDIModule()->timelineDeviceList().empty());
}

}  // namespace
