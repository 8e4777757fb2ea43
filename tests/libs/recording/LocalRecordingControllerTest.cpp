// The local recording controller: loading, roles and their logins, the record range, the relogin
// after a router's 401 and the collection over all routers, against the simulated devices.
#include <gtest/gtest.h>

#include "LRControllerFixture.h"

using namespace lrtest;
using platform::Value;

namespace {

// Keeps the order of the list, so the comparisons below check the controller's order as well as
// its choice of devices.
std::vector<std::string> numbers(const Value& list) {
  std::vector<std::string> out;
  for (const Value& v : list) out.push_back(platform::stringValue(v, "tessara_no"));
  return out;
}

using Numbers = std::vector<std::string>;

// ---- loading ----

struct LoadCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and hold
  // only characters that gtest accepts there.
  const char* name;
  Value list;
  // The cases use 1, 3 and 7. Compared over the table, 1 keeps routers out of the storage lists, 3
  // lets them in, and the added bit of value 4 makes a cloud plan count.
  uint64_t policy;
  // The cases fill these by position, so a new list must go in at the same place in the struct and
  // in each LoadCase.
  Numbers registered, pairedCams, unpairedCams, storage, pairedRouters;
};

class LoadingTable : public LRControllerTest, public ::testing::WithParamInterface<LoadCase> {};

// One load fills several lists at once, and a device may stand in more than one. In AllStorage,
// kCamStore is both a paired camera and a storage device.
TEST_P(LoadingTable, SortsDevicesByFeatureAndPolicy) {
  const LoadCase& c = GetParam();
  load(c.list, c.policy);
  Numbers added;
  // Drops the four characters of "add ". A recorded "get " or any other call during loading would
  // show up as an extra or odd entry and fail the comparison, so this also checks that loading
  // asks for no path.
  for (const auto& call : worker->calls) added.push_back(call.substr(4));
  EXPECT_EQ(added, c.registered);
  EXPECT_EQ(numbers(ctrl->getPairedCamList()), c.pairedCams);
  EXPECT_EQ(numbers(ctrl->getUnpairCamList()), c.unpairedCams);
  Numbers storage;
  // The storage list holds pointers, not a Value array, so numbers() can't read it and the numbers
  // are gathered here.
  for (const auto& e : ctrl->storageMgrList()) storage.push_back(platform::stringValue(*e, "tessara_no"));
  EXPECT_EQ(storage, c.storage);
  EXPECT_EQ(numbers(ctrl->getPairedRouterList()), c.pairedRouters);
}

// Takes the device by value, so the plan is added to a copy that goes straight into a case's list.
Value withPlan(Value d) {
  d["cnvr_service"] = {{"plan", "basic"}};
  return d;
}

// The first two cases load the same account and differ only in the policy: 3 gives three routers
// and kCamStore as storage, 1 leaves kCamStore alone and empties the paired router list too. In
// the third, kCam1 and kRouter1 lack feature 1100 and aren't even registered, while kCam2 is
// registered but, having no pairing data, is neither paired nor unpaired. The last two show the
// plan: under 7 kCamStore leaves the storage list but stays a paired camera, under 3 the planned
// router stays in both router lists.
INSTANTIATE_TEST_SUITE_P(
    Controller, LoadingTable,
    ::testing::Values(
        LoadCase{"AllStorage",
                 standardAccount(),
                 3,
                 {kCam1, kCam2, kRouter1, kRouter2, kRouter3, kCamStore},
                 {kCam1, kCamStore},
                 {kCam2},
                 {kRouter1, kRouter2, kRouter3, kCamStore},
                 {kRouter1, kRouter2, kRouter3}},
        LoadCase{"CameraStorageOnly",
                 standardAccount(),
                 1,
                 {kCam1, kCam2, kRouter1, kRouter2, kRouter3, kCamStore},
                 {kCam1, kCamStore},
                 {kCam2},
                 {kCamStore},
                 {}},
        LoadCase{"NoLocalRecordingFeature",
                 Value::array({lrDevice(kCam1, {1101}, "CAMERA", paired(true), kCamPw),
                               lrDevice(kRouter1, {1102}, "ROUTER", sources(1), kRouterPw),
                               lrDevice(kCam2, {1100, 1101}, "CAMERA", Value::object(), kCamPw)}),
                 3,
                 {kCam2},
                 {},
                 {},
                 {},
                 {}},
        LoadCase{"RouterWithoutSourcesIsNotPaired",
                 Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", Value::object(), kRouterPw)}),
                 3,
                 {kRouter1},
                 {},
                 {},
                 {kRouter1},
                 {}},
        // A storage device with a cloud plan is kept out of the storage lists only: the devices
        // after it are loaded.
        LoadCase{"CloudPlanSkipsOnlyThatDevice",
                 Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
                               withPlan(lrDevice(kCamStore, {1100, 1101, 1102}, "CAMERA", paired(true), kCamPw)),
                               lrDevice(kRouter3, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
                               lrDevice(kCam2, {1100, 1101}, "CAMERA", paired(false), kCamPw)}),
                 7,
                 {kRouter1, kCamStore, kRouter3, kCam2},
                 {kCamStore},
                 {kCam2},
                 {kRouter1, kRouter3},
                 {kRouter1, kRouter3}},
        LoadCase{"CloudPlanCountsOnlyWithBitFour",
                 Value::array({withPlan(lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw))}),
                 3,
                 {kRouter1},
                 {},
                 {},
                 {kRouter1},
                 {kRouter1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller writes into the list it is given, so the caller's own copy changes. A caller that
// compares or stores MAC addresses afterwards must expect the colon form.
TEST_F(LRControllerTest, LoadingRewritesMacsInTheCallersListAndPairableRoutersHaveAtMostTwoSources) {
  // The source counts sit on both sides of the limit: kRouter1 has two and can still be paired,
  // kRouter3 has three and can't.
  Value list = Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(2), kRouterPw),
                             lrDevice(kRouter3, {1100, 1102}, "ROUTER", sources(3), kRouterPw),
                             lrDevice(kCam1, {1101}, "CAMERA", paired(true), kCamPw)});
  list[2]["mac_address"] = "B0C55400001";  // odd length: left alone
  load(list);
  // Read from the fixture's account, not from the local list, because that is where the rewritten
  // values are to be seen.
  EXPECT_EQ(account[0]["mac_address"], "B0:C5:54:00:00:01");
  EXPECT_EQ(account[0]["tunnel_retry"], 0);
  EXPECT_EQ(account[2]["mac_address"], "B0C55400001");
  EXPECT_EQ(account[2]["tunnel_retry"], 0);  // also outside local recording
  EXPECT_EQ(numbers(ctrl->getPairableRouterList()), Numbers{kRouter1});
  // A reload sees the colon form and keeps it.
  Value again = account;
  // Called directly with a list that is already rewritten. The address now has 17 characters, so
  // the twelve-digit rule no longer applies and colons aren't inserted twice.
  ctrl->initWithDeviceList(again);
  EXPECT_EQ(again[0]["mac_address"], "B0:C5:54:00:00:01");
}

// Needs no fixture, since the conversion is a static function. The inputs cover lengths of 11 and
// 13 next to 12, a twelve-character string with a G in it, and lower case letters, which keep
// their case.
TEST(LRMacFormat, OnlyTwelveHexDigitsAreRewritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"001122AABBCC", "00:11:22:AA:BB:CC"},
      {"001122aabbcc", "00:11:22:aa:bb:cc"},
      {"", ""},
      {"0011", "0011"},
      {"001122AABBC", "001122AABBC"},
      {"001122AABBCCD", "001122AABBCCD"},
      {"00:11:22:AA:BB:CC", "00:11:22:AA:BB:CC"},
      {"00112GAABBCC", "00112GAABBCC"},
  };
  // The input is streamed into the message because the loop would otherwise not show which pair
  // failed.
  for (const auto& [in, out] : cases) EXPECT_EQ(tessaraLRController::convertMacFormat(in), out) << in;
}

// ---- roles ----

TEST_F(LRControllerTest, ANewStorageLoginBuildsItsTunnelAndLogsInThroughIt) {
  load();
  // The device information comes before the login, so the login can be carried out at once with a
  // known capability.
  info(kRouter1, 0);
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  // The first number after the device is the set of services asked for: 1 here, 3 for a device
  // with capability 0x2 in the next test.
  EXPECT_EQ(worker->count(std::string("get ") + kRouter1 + " 1 45 1"), 1u);
  // The role belongs to the router as soon as the login is accepted, but its client exists only
  // once a path has arrived. Code that needs the client can't go by the number alone.
  EXPECT_EQ(ctrl->storageMgrNo(), kRouter1);
  EXPECT_FALSE(ctrl->hasStorageMgrClient());
  // Delivers the path to the simulated router. This is what sets off the form login, whose result
  // becomes the answer awaited next.
  pathTo(kRouter1, router1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdLogin);
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_EQ(last().response["tessara_no"], kRouter1);
  EXPECT_EQ(last().response["result"], "success");
  EXPECT_EQ(router1.requestCount("form_login"), 1u);
}

TEST_F(LRControllerTest, HttpsCapableDevicesAreAskedForBothServices) {
  load();
  // Bit 0x2 in the capability is the only difference from the test before, and it turns the
  // service set from 1 into 3.
  info(kRouter1, 0x2);
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  EXPECT_EQ(worker->count(std::string("get ") + kRouter1 + " 3 45 1"), 1u);
  pathTo(kRouter1, router1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().response["result"], "success");
  // The login went to the TLS port.
  EXPECT_EQ(router1.https().requestCount("/localrecording/form_login"), 1u);
}

// The sections build on each other: roles, relays and the answer count carry over from one to the
// next, so they can't be reordered or run apart. Where the log is cleared, the counting starts
// again from zero.
TEST_F(LRControllerTest, RoleOpeningTable) {
  load();
  // Information is given for every device used below, so none of these logins has to wait for it.
  for (const char* no : {kCam1, kRouter1, kRouter3}) info(no);

  // Pending: a second login of the same number does nothing more.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  // Matches by prefix, so a repeated request with other services or another time limit would be
  // counted too.
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), 1u);
  EXPECT_TRUE(log->answers.empty());

  // Open: the path arrives, one login answer; asking again answers success at once.
  pathTo(kRouter1, router1);
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  // Checked without running the loop: the second answer must have been given inside the call
  // itself. The login count of 1 below shows that the router wasn't asked again.
  ASSERT_EQ(log->answers.size(), 2u);
  EXPECT_EQ(last().response, (Value{{"login", "success"}, {"tessara_no", kRouter1}, {"result", "success"}}));
  EXPECT_EQ(router1.requestCount("form_login"), 1u);

  // Switch: another storage device takes the role; the previous device's relay stops.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter3, false));
  // No other role uses kRouter1 at this point, so its relay can go. A later test covers the case
  // where another role still needs it.
  EXPECT_EQ(worker->count(std::string("stop ") + kRouter1), 1u);
  EXPECT_EQ(worker->count(std::string("stop ") + kRouter3), 0u);
  EXPECT_EQ(ctrl->storageMgrNo(), kRouter3);
  pathTo(kRouter3, router3);
  // Three answers so far: the first login, the repeated one answered at once, and this one for
  // kRouter3.
  ASSERT_TRUE(answered(3));
  EXPECT_EQ(last().no, kRouter3);

  // Setting over the storage manager: the storage-manager role of that router closes first (2).
  log->answers.clear();
  // The second argument asks for the settings side. For a router that is the storage setting role,
  // for a camera, as further down, the streamer role.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter3, true));
  ASSERT_EQ(log->answers.size(), 1u);
  EXPECT_EQ(last().type, lrCmdLogout);
  EXPECT_EQ(last().no, kRouter3);
  // A logout answer has no body. A receiver has to take the device from the answer's number, not
  // from a field of the response.
  EXPECT_TRUE(last().response.is_null());
  EXPECT_EQ(ctrl->storageMgrNo(), "");
  // The same router has moved from one role to the other, so both numbers are checked: the old
  // role must be empty before the new one is used.
  EXPECT_EQ(ctrl->storageSettingNo(), kRouter3);
  // The new role needs a path delivered again even though the router had one a moment ago. The
  // second answer is its login, after the logout.
  pathTo(kRouter3, router3);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(last().type, lrCmdLogin);
  EXPECT_TRUE(ctrl->hasStorageSettingClient());

  // A camera for settings: the streamer's tunnel is passed on, login success without waiting.
  log->answers.clear();
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kCam1, true));
  pathTo(kCam1, camera1);
  // Checked without waiting, as the camera's success doesn't depend on any request to the device.
  // What the receiver gets is the tunnel, recorded in log->tunnels.
  ASSERT_EQ(log->answers.size(), 1u);
  EXPECT_EQ(last().response, (Value{{"login", "success"}, {"tessara_no", kCam1}, {"result", "success"}}));
  EXPECT_EQ(log->tunnels, std::vector<std::string>{kCam1});
}

// The relay belongs to the device, not to the role. When a role changes hands, the old device's
// relay may stop only if no other role holds that device, otherwise playback would lose its path.
TEST_F(LRControllerTest, ASwitchKeepsTheRelayOfADeviceThatHoldsAnotherRole) {
  load();
  for (const char* no : {kCamStore, kCam2}) info(no);
  open(kCamStore, false, store);  // the camera storing its own recordings, for playback
  // Not a router: it opens the streamer role as well, over the same tunnel.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kCamStore, true));
  pathTo(kCamStore, camera1);
  ASSERT_TRUE(ctrl->hasStreamerClient());
  // Forgets the calls made while opening, so the count below concerns the switch alone.
  worker->calls.clear();
  // Another camera takes the streamer role: the storage manager still uses the first camera's relay.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kCam2, true));
  EXPECT_EQ(worker->count(std::string("stop ") + kCamStore), 0u);
  EXPECT_EQ(ctrl->storageMgrNo(), kCamStore);
}

// A number outside the loaded list is turned down by the return value, before the worker is asked
// for anything. Logging it out gives no logout answer either, since no role was closed.
TEST_F(LRControllerTest, UnknownNumbersAreRefusedAndLogoutOfNobodyStopsOnlyThePolling) {
  load();
  EXPECT_FALSE(ctrl->deviceLogInWithTessaraId("TX999999", false));
  EXPECT_EQ(worker->countPrefix("get"), 0u);
  ctrl->deviceLogOutWithTessaraId("TX999999");
  EXPECT_TRUE(log->answers.empty());
}

// ---- login failures: each answered exactly once ----

struct LoginFailure {
  const char* name;
  // Drives the controller from a fresh load up to the failure. It must make exactly one login for
  // kRouter1, because the test then expects one answer.
  std::function<void(LRControllerTest&, tessaraLRController&, ScriptedWorker&)> play;
  // Compared as a string, which is how the status stands in the answer.
  const char* statusCode;
};

class LoginFailures : public LRControllerTest, public ::testing::WithParamInterface<LoginFailure> {};

// In these cases the login call itself returns true, and the failure comes later as an answer. A
// caller therefore has to wait for the answer and can't take the return value as success.
TEST_P(LoginFailures, AreAnsweredOnce) {
  load();
  GetParam().play(*this, *ctrl, *worker);
  // The number of answers is printed on failure, which tells a missing answer from a doubled one.
  ASSERT_TRUE(answered(1)) << log->answers.size();
  EXPECT_EQ(last().type, lrCmdLogin);
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_EQ(last().response, (Value{{"tessara_no", kRouter1},
                                    {"statusCode", GetParam().statusCode},
                                    {"message", "tunnel fail"},
                                    {"result", "fail"}}));
  // The role is free again: a new login asks for a path afresh.
  worker->refuse.clear();
  // Good information is given once more because CapabilityMinusTwo leaves the device with a
  // negative capability.
  info(kRouter1);
  // Taken after info(), and compared as a difference, so requests made during the case don't count
  // and just the new login's request is measured.
  const size_t gets = worker->countPrefix(std::string("get ") + kRouter1);
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), gets + 1);
}

// Two cases fail because the worker refuses the request, four because a tunnel state of -2 arrives
// with different failure classes. The outcome is the same for all six: a login answer with "401".
// Once a role is open, a lost relay is treated differently, as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Controller, LoginFailures,
    ::testing::Values(LoginFailure{"RefusedAfterTheInformation",
                                   [](LRControllerTest& t, tessaraLRController& c, ScriptedWorker& w) {
                                     (void)t;
                                     // The information is there before the refusal, so there is
                                     // nothing left to wait for and the refusal is final. With the
                                     // order turned round, the login would stay pending.
                                     c.onGetDeviceInfo(kRouter1, 0, 0);
                                     w.refuse.insert(kRouter1);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                   },
                                   "401"},
                      LoginFailure{"CapabilityMinusTwo",
                                   [](LRControllerTest&, tessaraLRController& c, ScriptedWorker& w) {
                                     // Refused while the capability is still unknown, so the login
                                     // waits. The -2 that follows is what ends it, as no usable
                                     // information will come from it.
                                     w.refuse.insert(kRouter1);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                     c.onGetDeviceInfo(kRouter1, -2, 0);
                                   },
                                   "401"},
                      LoginFailure{"RelayFailureBeforeTheClient",
                                   [](LRControllerTest&, tessaraLRController& c, ScriptedWorker&) {
                                     c.onGetDeviceInfo(kRouter1, 0, 0);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                     // Comes while the role has no client yet. The same class 0x80
                                     // on an open role would start a rebuild instead of ending the
                                     // login.
                                     c.onGetTunnelState(kRouter1, -2, 0, {}, 1, 0x80);
                                   },
                                   "401"},
                      LoginFailure{"SignallingFailure",
                                   [](LRControllerTest&, tessaraLRController& c, ScriptedWorker&) {
                                     c.onGetDeviceInfo(kRouter1, 0, 0);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                     c.onGetTunnelState(kRouter1, -2, 0, {}, 2, 0x20);
                                   },
                                   "401"},
                      LoginFailure{"TimeOut",
                                   [](LRControllerTest&, tessaraLRController& c, ScriptedWorker&) {
                                     c.onGetDeviceInfo(kRouter1, 0, 0);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                     c.onGetTunnelState(kRouter1, -2, 0, {}, 3, 0x30);
                                   },
                                   "401"},
                      LoginFailure{"RefusedByTheDevice",
                                   [](LRControllerTest&, tessaraLRController& c, ScriptedWorker&) {
                                     c.onGetDeviceInfo(kRouter1, 0, 0);
                                     EXPECT_TRUE(c.deviceLogInWithTessaraId(kRouter1, false));
                                     c.onGetTunnelState(kRouter1, -2, 0, {}, 4, 0x40);
                                   },
                                   "401"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal before the information is known isn't a failure: the login is kept and the arriving
// information sets off a second request. The refused request is recorded as well, hence the counts
// 1 and then 2.
TEST_F(LRControllerTest, ALoginRefusedBeforeTheInformationIsAskedAgainWhenItArrives) {
  load();
  worker->refuse.insert(kRouter1);
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), 1u);
  worker->refuse.clear();
  info(kRouter1);
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), 2u);
  pathTo(kRouter1, router1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().response["result"], "success");
  // A later refresh of the information asks nothing more.
  info(kRouter1);
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), 2u);
}

// Compares the whole list of calls, so the order counts too: the device is registered first and
// only then asked for a path.
TEST_F(LRControllerTest, AfterCapabilityMinusTwoTheNextLoginRegistersTheDeviceAgain) {
  load();
  info(kRouter1, -2);
  worker->calls.clear();
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  EXPECT_EQ(worker->calls,
            (std::vector<std::string>{std::string("add ") + kRouter1, std::string("get ") + kRouter1 + " 1 45 1"}));
}

TEST_F(LRControllerTest, ALostRelayIsRebuiltThreeTimesThenAnsweredAsConnectionFailure) {
  load();
  info(kRouter1);
  open(kRouter1, false, router1);
  log->answers.clear();
  // The opening login made the first request. The three losses bring the total to 2, 3 and 4,
  // without an answer to the delegate.
  for (int i = 0; i < 3; ++i) {
    tunnelEvent(kRouter1, 1, 0x80);
    EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), static_cast<size_t>(2 + i));
  }
  EXPECT_TRUE(log->answers.empty());
  // The fourth loss in a row is over the limit. It is reported as a connection failure with
  // "-1001", not as a login failure with "401".
  tunnelEvent(kRouter1, 1, 0x80);
  ASSERT_EQ(log->answers.size(), 1u);
  EXPECT_EQ(last().type, lrCmdConnectionFail);
  EXPECT_EQ(last().response,
            (Value{{"tessara_no", kRouter1}, {"statusCode", "-1001"}, {"message", "tunnel fail"}, {"result", "fail"}}));
  // Other relay failure classes of an open role change nothing.
  tunnelEvent(kRouter1, 1, 0x30);
  EXPECT_EQ(log->answers.size(), 1u);
  // A usable path resets the count.
  pathTo(kRouter1, router1);
  ASSERT_TRUE(answered(2));
  // Only the first loss of a new count, so it is rebuilt silently. Had the path not reset the
  // count, a third answer would be here.
  tunnelEvent(kRouter1, 1, 0x80);
  EXPECT_EQ(log->answers.size(), 2u);
}

TEST_F(LRControllerTest, AfterStopLoginsAreRefusedUntilTheNextLoad) {
  load();
  info(kRouter1);
  open(kRouter1, false, router1);
  open(kCam1, true, camera1);
  worker->calls.clear();
  // Remembered before the stop, because the controller gives up its worker there and the calls
  // made while stopping are checked afterwards.
  auto stoppedWorker = worker;
  ctrl->stopLocalRecording();
  EXPECT_EQ(stoppedWorker->count(std::string("stop ") + kRouter1), 1u);
  EXPECT_EQ(stoppedWorker->count(std::string("stop ") + kCam1), 1u);
  // One removal for each registered device. Six is also the number the loading table expects for
  // the standard account.
  EXPECT_EQ(stoppedWorker->countPrefix("del "), 6u);
  EXPECT_EQ(ctrl->tunnelWorker(), nullptr);
  // Taken after the stop, so whatever the stop itself reports is left out and the check below
  // covers the two refused calls.
  const size_t n = log->answers.size();
  EXPECT_FALSE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  EXPECT_FALSE(ctrl->scanPairingStorage());
  EXPECT_EQ(log->answers.size(), n);
  load();
  EXPECT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
}

TEST_F(LRControllerTest, ALateLoginAnswerCarriesTheNumberItWasMadeFor) {
  load();
  info(kRouter1);
  info(kRouter3);
  // Holds back the body of the login reply, so router 1's login is still under way when the role
  // changes hands.
  router1.http().misbehave("/localrecording/form_login",
                           {tessara::peers::HttpPeer::Misbehaviour::StallBody, 200, 0, 1});
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  pathTo(kRouter1, router1);
  // Waits until the request has reached the router. Switching earlier would test a login that was
  // never sent.
  ASSERT_TRUE(lrWaitFor([&] { return router1.requestCount("form_login") == 1; }));
  // The role passes to router 3 while router 1's login is under way.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter3, false));
  pathTo(kRouter3, router3);
  ASSERT_TRUE(lrWaitFor([&] { return log->countType(lrCmdLogin) >= 1; }));
  EXPECT_EQ(last().no, kRouter3);
  // Router 1's login ends (the client's time-out): its answer names router 1.
  ASSERT_TRUE(lrWaitFor(
      [&] {
        // Moves the loop's clock by one second per try until the client's time-out is due. The 20
        // seconds are the limit for the wait as a whole.
        lrLoop().advanceSeconds(1);
        return log->countType(lrCmdLogin) >= 2;
      },
      std::chrono::seconds(20)));
  // Checks each login answer against itself: the number in the body must be the one the answer is
  // addressed to. If the number were read from the role when the reply ends, router 1's failure
  // would carry router 3's number.
  for (const auto& a : log->answers) {
    if (a.type == lrCmdLogin) {
      EXPECT_EQ(platform::stringValue(a.response, "tessara_no"), a.no);
    }
  }
  EXPECT_EQ(log->answers.back().no, kRouter1);
  EXPECT_EQ(log->answers.back().response["result"], "fail");
}

// ---- record range ----

TEST_F(LRControllerTest, RecordRangeIsCachedPerCameraAndThePollRefreshesSilently) {
  load();
  info(kRouter1);
  // The two cameras get ranges that don't overlap, 100 to 200 and 500 to 600, so an answer taken
  // from the wrong camera's cache shows at once.
  router1.setRecordRange(
      kCam1, Value::array({{{"clip-begin", 100}, {"clip-end", 200}}, {{"event-begin", 110}, {"event-end", 190}}}));
  router1.setRecordRange(
      kCam2, Value::array({{{"clip-begin", 500}, {"clip-end", 600}}, {{"event-begin", 510}, {"event-end", 590}}}));
  // No client and nothing cached: refused, and nothing polls.
  EXPECT_FALSE(ctrl->getRecordRangeWithTessaraId(kCam1));
  EXPECT_FALSE(ctrl->recordRangePolling());
  open(kRouter1, false, router1);
  log->answers.clear();

  ASSERT_TRUE(ctrl->getRecordRangeWithTessaraId(kCam1));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdRecordRange);
  // The question names the camera, but the answer is addressed to the router that holds the
  // recordings.
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_EQ(last().response["data"][0]["clip-begin"], 100);
  EXPECT_TRUE(ctrl->recordRangePolling());

  // The second camera is asked for on its own, not answered from the first camera's range.
  ASSERT_TRUE(ctrl->getRecordRangeWithTessaraId(kCam2));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(last().response["data"][0]["clip-begin"], 500);
  EXPECT_EQ(router1.requestCount("getrecordrange"), 2u);

  // The poll (for the camera asked last) refreshes the cache and answers nothing.
  router1.setRecordRange(
      kCam2, Value::array({{{"clip-begin", 500}, {"clip-end", 700}}, {{"event-begin", 510}, {"event-end", 690}}}));
  // One poll interval. The third request comes from the poll, while the answer count stays at two.
  lrLoop().advanceSeconds(60);
  ASSERT_TRUE(lrWaitFor([&] { return router1.requestCount("getrecordrange") == 3; }));
  ASSERT_TRUE(answered(2));

  // From the cache now: at once, "Success", without asking the router.
  ASSERT_TRUE(ctrl->getRecordRangeWithTessaraId(kCam2));
  ASSERT_EQ(log->answers.size(), 3u);
  EXPECT_EQ(last().response, (Value{{"result", "Success"},
                                    {"data", Value::array({{{"clip-begin", 500}, {"clip-end", 700}},
                                                           {{"event-begin", 510}, {"event-end", 690}}})}}));
  // Camera 1 still has its first range, since the poll refreshed just camera 2. The request count
  // stays at 3, so this answer came from the cache too.
  ASSERT_TRUE(ctrl->getRecordRangeWithTessaraId(kCam1));
  EXPECT_EQ(last().response["data"][0]["clip-begin"], 100);
  EXPECT_EQ(router1.requestCount("getrecordrange"), 3u);

  // A failing refresh after the cache is filled is dropped; a logout stops the polling.
  router1.script("getrecordrange", 500, "oops", "text/plain");
  lrLoop().advanceSeconds(60);
  ASSERT_TRUE(lrWaitFor([&] { return router1.requestCount("getrecordrange") == 4; }));
  // Two answers from the router and two from the cache. The failed refresh adds none.
  ASSERT_TRUE(answered(4));
  // Camera 1 holds no role here, as only the router was opened. The polling stops all the same.
  ctrl->deviceLogOutWithTessaraId(kCam1);
  EXPECT_FALSE(ctrl->recordRangePolling());
}

// ---- relogin after a router's 401 ----

TEST_F(LRControllerTest, A401RelogsInOnceAndRepeatsTheCommand) {
  load();
  info(kRouter1);
  router1.addSpan(kCam1, {1000, 2000});
  open(kRouter1, false, router1);
  log->answers.clear();
  // The router drops its sessions while the controller still believes it is logged in, so the next
  // command meets a 401.
  router1.expireSessions();
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  // The caller sees one answer, that of the timeline. The login in between isn't reported.
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdTimeline);
  EXPECT_EQ(last().response["result"], "success");
  EXPECT_EQ(last().response["data"][0]["time-from"], 1000);
  // One login from the opening and one after the 401. Likewise two queries: the refused one and
  // its repeat.
  EXPECT_EQ(router1.requestCount("form_login"), 2u);
  EXPECT_EQ(router1.requestCount("querytimerange"), 2u);
  // The flag limits a command to one relogin. Left set, it would make the next 401 count as a
  // second one and be answered as a failure.
  EXPECT_FALSE(ctrl->isRetry());
}

TEST_F(LRControllerTest, ASecond401IsAnsweredAsTheFailure) {
  load();
  info(kRouter1);
  open(kRouter1, false, router1);
  log->answers.clear();
  // The script refuses the query whatever the session, so the relogin succeeds and the repeat
  // still fails.
  router1.script("querytimerange", 401, "Unauthorized", "text/plain");
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdTimeline);
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_EQ(platform::stringValue(last().response, "statusCode"), "401");
  EXPECT_EQ(last().response["result"], "fail");
  // Two logins and two queries show that the controller stops after one repeat and doesn't go
  // round in circles.
  EXPECT_EQ(router1.requestCount("form_login"), 2u);
  EXPECT_EQ(router1.requestCount("querytimerange"), 2u);
  EXPECT_FALSE(ctrl->isRetry());
}

TEST_F(LRControllerTest, AHealedPlaylistLeavesNoRetryFlagSoTheNext401RelogsInAgain) {
  load();
  info(kRouter1);
  router1.addSpan(kCam1, {1000, 2000});
  open(kRouter1, false, router1);
  log->answers.clear();
  // A 401 through the failure handling of a playlist (built locally, so played by hand).
  ctrl->requestErrorHandlingWIthCommandType(
      lrCmdPlaylist, false,
      Value{{"tessara_no", kCam1}, {"startTime", "10"}, {"endTime", "20"}, {"targetTessaraNo", kRouter1}}, "401",
      "Unauthorized");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdPlaylist);
  EXPECT_NE(platform::stringValue(last().response, "path").find("target=10000"), std::string::npos);
  EXPECT_FALSE(ctrl->isRetry());
  router1.expireSessions();
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(last().response["result"], "success");
  // The opening, the relogin for the playlist and the one for the timeline. With the flag left
  // over from the playlist, the third would be missing.
  EXPECT_EQ(router1.requestCount("form_login"), 3u);
}

TEST_F(LRControllerTest, ARetryThatFailsOtherwiseEndsTheRelogin) {
  load();
  info(kRouter1);
  open(kRouter1, false, router1);
  log->answers.clear();
  router1.expireSessions();
  // The first request is refused for its session; the repeat meets a broken disk.
  router1.script("querytimerange", 500, "disk on fire", "text/plain", -1);
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(answered(1));
  // The second login shows that the 401 came first and the 500 only on the repeat. The caller gets
  // the status of the repeat.
  EXPECT_EQ(router1.requestCount("form_login"), 2u);
  EXPECT_EQ(platform::stringValue(last().response, "statusCode"), "500");
  EXPECT_FALSE(ctrl->isRetry());
  // So the next 401 relogs in again.
  router1.unscript("querytimerange");
  // Both steps are needed: the script is taken away so that the query can succeed, and the
  // sessions expire so that it first meets a new 401.
  router1.expireSessions();
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(router1.requestCount("form_login"), 3u);
}

TEST_F(LRControllerTest, EventsWhosePreviewCannotBeHadAreKeptWithoutIt) {
  load();
  info(kRouter1);
  router1.addEvent(kCam1, {1500, "ev-1"});
  open(kRouter1, false, router1);
  log->answers.clear();
  ASSERT_TRUE(ctrl->getEventListWithTessaraId(kCam1, 0, 5000));
  // The role closes while the list is on its way: no client is left to make the preview address.
  ctrl->deviceLogOutWithTessaraId(kRouter1);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(log->answers[0].type, lrCmdLogout);
  const LRAnswer& a = log->answers[1];
  EXPECT_EQ(a.type, lrCmdEventList);
  EXPECT_EQ(a.no, kRouter1);
  // Compares whole entries, so a preview field left empty would fail as well. The timestamp goes
  // in as the number 1500 and comes out as a string.
  EXPECT_EQ(a.response["data"], Value::array({{{"timestamp", "1500"}, {"UID", "ev-1"}}}));
}

TEST_F(LRControllerTest, ARouterSettingCommandRelogsInThroughItsOwnRole) {
  load();
  info(kRouter1);
  router1.addMapping(kCam1, "vol-1");
  open(kRouter1, true, router1);  // storage setting; no storage-manager client exists
  log->answers.clear();
  router1.expireSessions();
  // The 401 has to be healed with the client of the storage setting role. A relogin through the
  // storage manager would find no client and the command would never be repeated.
  ASSERT_TRUE(ctrl->getRouterUnbindMappingList(kRouter1));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().type, lrCmdRouterUnbindList);
  EXPECT_EQ(last().response["result"], "success");
  EXPECT_EQ(last().response["data"][0]["UID"], "vol-1");
  EXPECT_FALSE(ctrl->isRetry());
}

TEST_F(LRControllerTest, NegativeCodesAreAnsweredAsConnectionFailureForTheTargetDevice) {
  load();
  info(kRouter1);
  open(kRouter1, false, router1);
  log->answers.clear();
  // The router takes the request and doesn't reply, so the command ends by the client's time-out
  // and not with an HTTP status.
  router1.misbehave("querytimerange", {tessara::peers::HttpPeer::Misbehaviour::Stall});
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 5000));
  ASSERT_TRUE(lrWaitFor([&] { return router1.requestCount("querytimerange") == 1; }));
  ASSERT_TRUE(lrWaitFor(
      [&] {
        lrLoop().advanceSeconds(1);
        return !log->answers.empty();
      },
      std::chrono::seconds(20)));
  // The command's own type is lost here: a timeline that times out is reported as a connection
  // failure of the router, while a 401 or 500 is answered as a timeline.
  EXPECT_EQ(last().type, lrCmdConnectionFail);
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_EQ(platform::stringValue(last().response, "statusCode"), "-1001");
}

// ---- the collection over all routers ----

TEST_F(LRControllerTest, CollectionOverThreeRoutersSkipsTheOfflineOneAndLetsOtherAnswersThrough) {
  load();
  // Router 2 gets no information, and that is what makes it offline for the collection.
  for (const char* no : {kRouter1, kRouter3}) info(no);
  router1.addMapping(kCam1, "vol-a");
  router3.addMapping(kCam2, "vol-b");
  router3.addMapping(kCamStore, "vol-c");
  // Gives the storage camera something to answer with when the timeline is asked for in the middle
  // of the collection.
  store.addSpan(kCam1, {1, 2});
  open(kCamStore, false, store);  // a storage manager that is not a router
  log->answers.clear();
  worker->calls.clear();

  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  // Router 1: login; offline router 2 is skipped; router 3 follows after router 1's logout.
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter1), 1u);
  EXPECT_EQ(worker->countPrefix(std::string("get ") + kRouter2), 0u);
  // A second call while it runs changes nothing.
  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  pathTo(kRouter1, router1);
  // Router 3 is asked for a path only once router 1 is finished, because the routers take turns in
  // the one storage setting role.
  ASSERT_TRUE(lrWaitFor([&] { return worker->countPrefix(std::string("get ") + kRouter3) == 1; }));
  // A timeline asked meanwhile reaches the delegate as itself.
  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId(kCam1, 0, 10));
  ASSERT_TRUE(lrWaitFor([&] { return log->countType(lrCmdTimeline) == 1; }));
  pathTo(kRouter3, router3);
  ASSERT_TRUE(lrWaitFor([&] { return log->countType(lrCmdRouterUnbindList) == 1; }));
  // Runs the loop for 20 milliseconds with a condition that is never met, so that a stray answer
  // would have time to arrive before the count.
  lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(20));
  // The timeline and the combined list. The logins, logouts and single lists of the steps stay
  // inside the collection.
  ASSERT_EQ(log->answers.size(), 2u);
  const LRAnswer& all = log->answers[1];
  // The numbers of the routers asked, each followed by a semicolon, also the last. The skipped
  // router 2 isn't among them.
  EXPECT_EQ(all.no, std::string(kRouter1) + ";" + kRouter3 + ";");
  EXPECT_EQ(all.response["result"], "success");
  // Each entry gains the router it came from, since entries of several routers stand in one list.
  EXPECT_EQ(all.response["unmapping_list"],
            Value::array({{{"no", kCam1}, {"UID", "vol-a"}, {"router_no", kRouter1}},
                          {{"no", kCam2}, {"UID", "vol-b"}, {"router_no", kRouter3}},
                          {{"no", kCamStore}, {"UID", "vol-c"}, {"router_no", kRouter3}}}));
  // When the collection is over, the role is free and no combined command is left, so a new one
  // can start.
  EXPECT_EQ(ctrl->storageSettingNo(), "");
  EXPECT_EQ(ctrl->comboCmd(), nullptr);
}

TEST_F(LRControllerTest, CollectionWithNothingToAskAnswersAtOnce) {
  // The account has a camera and no router, so the answer comes inside the call, with an empty
  // list and success.
  load(Value::array({lrDevice(kCam1, {1100, 1101}, "CAMERA", paired(true), kCamPw)}));
  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  ASSERT_EQ(log->answers.size(), 1u);
  EXPECT_EQ(last().type, lrCmdRouterUnbindList);
  EXPECT_EQ(last().no, "");
  EXPECT_EQ(last().response, (Value{{"unmapping_list", Value::array()}, {"result", "success"}}));
}

TEST_F(LRControllerTest, ALonePairedRouterIsAskedAlsoWhileTheSettingRoleHoldsAnother) {
  // Router 3 has no sources and so doesn't count as paired, which leaves router 1 as the only
  // paired one.
  load(Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
                     lrDevice(kRouter3, {1100, 1102}, "ROUTER", Value::object(), kRouterPw)}));
  info(kRouter1);
  info(kRouter3);
  router1.addMapping(kCam1, "vol-a");
  open(kRouter3, true, router3);
  log->answers.clear();
  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  ASSERT_TRUE(lrWaitFor([&] { return worker->countPrefix(std::string("get ") + kRouter1) == 1; }));
  pathTo(kRouter1, router1);
  ASSERT_TRUE(lrWaitFor([&] { return log->countType(lrCmdRouterUnbindList) == 1; }));
  // The router already held for settings is asked first and then router 1. Router 3 has no
  // mappings, so it is named here but adds nothing to the list.
  EXPECT_EQ(last().no, std::string(kRouter3) + ";" + kRouter1 + ";");
  EXPECT_EQ(last().response["unmapping_list"],
            Value::array({{{"no", kCam1}, {"UID", "vol-a"}, {"router_no", kRouter1}}}));
}

// With the one paired router already in the settings role there is nothing to combine, and the
// command goes out as a plain one. A receiver must handle both forms: this one has "data" and a
// bare number, the combined one "unmapping_list" and numbers with semicolons.
TEST_F(LRControllerTest, ALonePairedRouterHeldForSettingsIsAskedPlainly) {
  load(Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw)}));
  info(kRouter1);
  router1.addMapping(kCam1, "vol-a");
  open(kRouter1, true, router1);
  log->answers.clear();
  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(last().no, kRouter1);
  EXPECT_FALSE(last().response.contains("unmapping_list"));
  EXPECT_EQ(last().response["data"][0]["UID"], "vol-a");
}

TEST_F(LRControllerTest, ARouterThatCannotBeReachedStillEndsTheCollection) {
  load(Value::array({lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
                     lrDevice(kRouter3, {1100, 1102}, "ROUTER", sources(1), kRouterPw)}));
  info(kRouter1);
  info(kRouter3);
  router3.addMapping(kCam2, "vol-b");
  ASSERT_TRUE(ctrl->getAllRouterUnbindMappingList());
  tunnelEvent(kRouter1, 3, 0x30);  // router 1's path times out
  // The failed login counts as router 1's turn, and the collection moves on. Without that step it
  // would wait for a list that never comes.
  ASSERT_TRUE(lrWaitFor([&] { return worker->countPrefix(std::string("get ") + kRouter3) == 1; }));
  pathTo(kRouter3, router3);
  ASSERT_TRUE(lrWaitFor([&] { return log->countType(lrCmdRouterUnbindList) == 1; }));
  lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(20));
  ASSERT_EQ(log->answers.size(), 1u);  // router 1's failure was the collection's step
  // Router 1 is named although it gave nothing, so a number here means that the router was tried,
  // not that it answered.
  EXPECT_EQ(last().no, std::string(kRouter1) + ";" + kRouter3 + ";");
  EXPECT_EQ(last().response["unmapping_list"].size(), 1u);
}

}  // namespace
