// The hub's recording services: cameras by service type and the yes/no questions over the cloud
// list, the update bookkeeping, the local recording connection against the simulated devices, the
// local recording answers code by code, and the service changes.
#include <gtest/gtest.h>

#include "RecordingFixture.h"
#include "TestCloud.h"

namespace {

using namespace rectest;
using platform::Value;

// Keeps the order of the list, so the comparisons below fix the order of the cameras as well as
// which ones are found.
std::vector<std::string> numbers(const std::vector<std::shared_ptr<DeviceObject>>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d->streamerTessaraNumber);
  return out;
}

class RecordingServices : public RecordingHubTest {};

// The expected numbers follow the order of standardCloudList. TC000007 stands in rows 0 and 1: its
// state 2 is neither "subscribed already" nor 0, so both types take it. TC000008 is listed under
// type 1 although it is offline. An unknown type such as 4 gives an empty list.
TEST_F(RecordingServices, CamerasByServiceType) {
  struct Row {
    uint64_t type;
    std::vector<std::string> expected;
  };
  // 0: could subscribe (state 1 is subscribed already); 1: state not 0; 2/3: the controller's lists
  // that the account still holds (TC000009 is only the controller's).
  for (const Row& row : {Row{0, {lrtest::kCam2, "TC000007"}}, Row{1, {lrtest::kCam1, "TC000007", "TC000008"}},
                         Row{2, {lrtest::kCam2}}, Row{3, {lrtest::kCam1}}, Row{4, {}}})
    EXPECT_EQ(numbers(hub->getCameraByRecordingServiceType(row.type)), row.expected) << row.type;

  // Index 0 is TC000002 and index 1 is TC000007, as the first row above establishes. Type 0 yields
  // DuduvEDICam objects, while types 2 and 3 yield LocalRecordingDevObject, hence the casts.
  const auto couldSubscribe = hub->getCameraByRecordingServiceType(0);
  auto cam2 = std::dynamic_pointer_cast<DuduvEDICam>(couldSubscribe[0]);
  ASSERT_TRUE(cam2);
  EXPECT_TRUE(cam2->fwNeedUpgrade);  // its firmware lacks "CNVR"
  EXPECT_EQ(cam2->planType, 0);
  EXPECT_EQ(cam2->billingCycle, 2);
  EXPECT_FALSE(cam2->selected);
  EXPECT_EQ(cam2->recorderTessaraNumber, "");
  EXPECT_FALSE(std::dynamic_pointer_cast<DuduvEDICam>(couldSubscribe[1])->fwNeedUpgrade);

  const auto unpaired = hub->getCameraByRecordingServiceType(2);
  ASSERT_TRUE(std::dynamic_pointer_cast<LocalRecordingDevObject>(unpaired[0]));
  EXPECT_TRUE(unpaired[0]->fwNeedUpgrade);
  const auto paired = hub->getCameraByRecordingServiceType(3);
  // The recorder's number comes out of the pairing: the target in the camera's lvr_info names
  // TR000001. TC000002 was never paired, and a cloud camera keeps this field empty.
  EXPECT_EQ(paired[0]->recorderTessaraNumber, lrtest::kRouter1);
  EXPECT_FALSE(paired[0]->fwNeedUpgrade);
  EXPECT_EQ(paired[0]->deviceStatus, 1);
  // The model of the cloud entry, which cloudDevice sets to TC-5020 for the group CAMERA, not the
  // display name "dev TC000001".
  EXPECT_EQ(paired[0]->module, "TC-5020");
}

TEST_F(RecordingServices, QuestionsOverTheCloudList) {
  EXPECT_FALSE(hub->isSupportRecordingService(0));
  EXPECT_FALSE(hub->isSupportRecordingService(1));
  // This question goes by MAC, not by device number. cloudDevice builds the MAC from the number's
  // characters after the sixth, so TC000001 becomes B0:C5:54:00:01.
  EXPECT_TRUE(hub->isDeviceSubscribedRecordingService(0, "B0:C5:54:00:01"));
  EXPECT_FALSE(hub->isDeviceSubscribedRecordingService(0, "B0:C5:54:00:07"));  // state 2
  // The same camera is paired for local recording, yet type 1 is answered NO here; the question
  // whether local recording is in use at all is isRecordingSubscribed(1), which is answered YES
  // below.
  EXPECT_FALSE(hub->isDeviceSubscribedRecordingService(1, "B0:C5:54:00:01"));
  EXPECT_TRUE(hub->isRecordingSubscribed(0));
  EXPECT_TRUE(hub->isRecordingSubscribed(1));
  EXPECT_FALSE(hub->isRecordingSubscribed(2));
  EXPECT_TRUE(hub->isAnyRecordingDeviceReadyToUse(0));
  EXPECT_TRUE(hub->isAnyRecordingDeviceReadyToUse(1));
  EXPECT_FALSE(hub->isAnyRecordingDeviceReadyToUse(2));

  struct Row {
    uint64_t type;
    const char* no;
    bool available;
  };
  // Type 1 needs a pairing, so TC000002 and a number outside the list fail. Type 0 needs a camera
  // that is online with a state other than 0: TC000008 fails for being offline, TC000002 for state
  // 0. TC000007 passes with state 2, although isDeviceSubscribedRecordingService says NO for it.
  for (const Row& row :
       {Row{1, lrtest::kCam1, true}, Row{1, lrtest::kCam2, false}, Row{1, "TX000000", false},
        Row{0, lrtest::kCam1, true}, Row{0, "TC000008", false}, Row{0, lrtest::kCam2, false}, Row{0, "TC000007", true}})
    EXPECT_EQ(hub->isDeviceAvailableForShowingRecordingData(row.type, row.no), row.available)
        << row.type << " " << row.no;

  // The recorder offline: no local recording camera is ready.
  auto list = standardCloudList();
  // Index 4 is TR000001, the recorder TC000001 is paired with. The camera itself stays online, so
  // the change of answer comes from the recorder alone. The hub sees the edit only after setList
  // hands it a new list.
  list[4]["online"] = "0";
  setList(list);
  EXPECT_FALSE(hub->isDeviceAvailableForShowingRecordingData(1, lrtest::kCam1));
  EXPECT_FALSE(hub->isAnyRecordingDeviceReadyToUse(1));
  // The target stays in the entry and only the flag is turned off, so a pairing that is named but
  // disabled does not count. No other camera of the list has one.
  list[0]["lvr_info"]["streamer"]["enabled"] = false;
  setList(list);
  EXPECT_FALSE(hub->isRecordingSubscribed(1));
}

// An update has two halves, time and event. isRecordingUpdateFinished answers 2 until both names
// have been heard for the device, then 1 if either half brought data and 0 if neither did.
TEST_F(RecordingServices, UpdateBookkeeping) {
  NotificationLog log({kDuduvEDIDataStatusNotification});
  // One call and its expected answer. The steps of a row run in order against the same hub and
  // depend on the ones before them.
  struct Step {
    const char* name;
    int64_t hasNewData;
    int result;
  };
  struct Row {
    const char* title;
    std::vector<Step> steps;
  };
  // All rows use TC000001, so each must complete its pair or the next would start half way. In the
  // last row time arrives with 1, then again with 0: the repeat neither completes the pair nor
  // wipes the 1, so the event with 0 still ends in 1.
  const Row rows[] = {
      {"both, no data", {{"cloud_nvr_time", 0, 2}, {"cloud_nvr_event", 0, 0}}},
      {"either with data", {{"cloud_nvr_event", 0, 2}, {"cloud_nvr_time", 1, 1}}},
      {"a repeated name waits", {{"cloud_nvr_time", 1, 2}, {"cloud_nvr_time", 0, 2}, {"cloud_nvr_event", 0, 1}}},
  };
  for (const Row& row : rows)
    for (const Step& s : row.steps)
      EXPECT_EQ(hub->isRecordingUpdateFinished("TC000001", s.name, s.hasNewData), s.result)
          << row.title << " " << s.name;
  EXPECT_FALSE(hub->isDeviceUpdatingRecodingData(0, "TC000001"));

  // The notifications: a device with no plan ends at once, with nothing new.
  EXPECT_FALSE(hub->updateRecordingDataWithDevices({}, 0));
  // An empty list starts nothing and returns false; a list with devices returns true. Both devices
  // have finished by the time the call returns, which is why nothing is updating on the next line.
  EXPECT_TRUE(hub->updateRecordingDataWithDevices({"TC000001", "TC000002"}, 0));
  EXPECT_FALSE(hub->isDeviceUpdatingRecodingData(0, "TC000001"));
  // One notification for each of the two devices. The log has listened since the top of the test,
  // so the direct calls to isRecordingUpdateFinished must not have posted any.
  ASSERT_EQ(log.count(kDuduvEDIDataStatusNotification), 2u);

  // Through the notification centre, as the cloud client posts them.
  platform::Value info;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The lambda writes to the local variable info, so the observer has to be removed before the
  // test returns. Keep fatal assertions out of the stretch up to removeObserver: their early
  // return would leave a reference to a dead variable in the centre.
  center.addObserver(this, kDuduvEDIDataStatusNotification,
                     [&](const platform::Notification& n) { info = n.userInfo; });
  // Only the time half at first, with data, so TC000007 counts as updating. The same object is
  // then sent as the event half without data, which completes the pair.
  Value object{{"ID", "TC000007"}, {"isUpdated", true}, {"hasNewData", 1}};
  hub->onReceiveRecordingUpdateNotification({kCloudNvrTimeNotification, std::any(object), {}});
  EXPECT_TRUE(hub->isDeviceUpdatingRecodingData(0, "TC000007"));
  object["hasNewData"] = 0;
  hub->onReceiveRecordingUpdateNotification({kCloudNvrEventNotification, std::any(object), {}});
  EXPECT_FALSE(hub->isDeviceUpdatingRecodingData(0, "TC000007"));
  // The posted status has its own numbering: time with data and event without give 2 here, where
  // isRecordingUpdateFinished answers 1 for such a pair.
  EXPECT_EQ(info, (Value{{"DuduvEDIDataStatus", 2}, {"DuduvEDIDataTargetDevice", "TC000007"}}));
  center.removeObserver(this);
}

// ---- the connection ----

TEST_F(RecordingServices, ConnectionOpensOnceAndRunsEveryWaiter) {
  // Both requests are made before any path to the router exists, so the second meets a connection
  // still being set up. It must join the first: the worker is asked for the path once, and both
  // completions run with the same result.
  std::vector<bool> results;
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { results.push_back(ok); });
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { results.push_back(ok); });
  EXPECT_TRUE(hub->isShowProgressHUD());
  pathTo(lrtest::kRouter1, router1);
  ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<bool>{true, true}));
  EXPECT_EQ(worker->countPrefix(std::string("get ") + lrtest::kRouter1), 1u);
  EXPECT_FALSE(hub->isLRNeedInitial());
  EXPECT_FALSE(hub->isShowProgressHUD());
  // Open: runs at once.
  bool again = false;
  // No run loop is turned between this call and the check, so the completion has to run inside the
  // call itself.
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { again = ok; });
  EXPECT_TRUE(again);
}

// The steps share one hub and build on each other: each starts from the connection state the
// previous one left behind, so their order matters.
TEST_F(RecordingServices, ConnectionSequences) {
  // A refused password: NO, and the next request logs in again.
  router1.script("form_login", 200, "<html>refused</html>", "text/html", 1);
  // The refusal comes as status 200 with an HTML page, so the log-in has to be judged by the
  // content of the reply and not by its status.
  EXPECT_FALSE(open(lrtest::kRouter1, router1));
  EXPECT_TRUE(hub->isLRNeedInitial());
  EXPECT_FALSE(hub->isLRConnecting());
  // open() notes how often the worker was asked before and waits for one more request, so this
  // passes only if the hub asks for a fresh path after the refusal.
  EXPECT_TRUE(open(lrtest::kRouter1, router1));

  // Another device: the connection moves, the first device is closed.
  EXPECT_TRUE(open(lrtest::kRouter3, router3));
  EXPECT_EQ(hub->currLRConnectedKorvoNumber(), std::optional<std::string>(lrtest::kRouter3));

  // The worker refuses the path: NO at once, no display left behind.
  worker->refuse.insert(lrtest::kRouter1);
  // No path is delivered in this step. The completion can only come from the worker's refusal,
  // which arrives through the run loop.
  std::optional<bool> refused;
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { refused = ok; });
  ASSERT_TRUE(waitFor([&] { return refused.has_value(); }));
  EXPECT_FALSE(*refused);
  EXPECT_FALSE(hub->isLRConnecting());
  worker->refuse.clear();

  // The tunnel is lost while logging in: the waiters hear NO instead of waiting for ever.
  std::optional<bool> lost;
  // The path is withheld on purpose, so the request is still pending when the tunnel failure is
  // handed to the hub by hand. The completion must then run within onTSILR, as no run loop
  // follows.
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { lost = ok; });
  ASSERT_FALSE(lost.has_value());
  hub->onTSILR(0x85E, std::any(Value{{"statusCode", "-1001"}, {"message", "tunnel fail"}, {"result", "fail"}}),
               lrtest::kRouter1);
  ASSERT_TRUE(lost.has_value());
  EXPECT_FALSE(*lost);
  EXPECT_TRUE(hub->isLRNeedInitial());
}

// Code 0x852 is the answer to a log-in. A success for TR000003 must not complete the request for
// TR000001. The second answer is for the right device and is written in capitals, so the result is
// compared without regard to case.
TEST_F(RecordingServices, AStaleLogInAnswerOfAnotherDeviceCompletesNothing) {
  std::optional<bool> result;
  hub->initLocalRecordingDeviceWithKorvoNumber(lrtest::kRouter1, false, [&](bool ok) { result = ok; });
  hub->onTSILR(0x852, std::any(Value{{"result", "success"}}), lrtest::kRouter3);
  EXPECT_FALSE(result.has_value());
  hub->onTSILR(0x852, std::any(Value{{"result", "SUCCESS"}}), lrtest::kRouter1);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
}

// ---- the local recording answers, code by code ----

struct CodeRow {
  // Also becomes the name of the generated test, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  int64_t code;
  const char* param;  // JSON
  // The events the screen hears, in order. Empty means the code is handled without telling the
  // screen.
  std::vector<uint64_t> answers;
  // Whether the progress display, which the test puts up beforehand, is still there afterwards.
  bool hudStays;
};

class RecordingAnswers : public RecordingHubTest, public ::testing::WithParamInterface<CodeRow> {};

// Each row gets its own fixture and hub, so no code sees what another left behind. The display is
// shown by hand first, since only then can a row tell a code that takes it down from one that
// leaves it.
TEST_P(RecordingAnswers, ByCode) {
  const CodeRow& row = GetParam();
  hub->setRecordingDelegate(screen);
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  hub->onTSILR(row.code, std::any(Value::parse(row.param)), lrtest::kRouter1);
  advance(21);  // the waits of a written pairing
  EXPECT_EQ(screen->events(), row.answers);
  EXPECT_EQ(hub->isShowProgressHUD(), row.hudStays);
}

// Volumes (0x106) and unbound cameras (0x107) answer with the same event on success and failure,
// while writing a pairing and reading a configuration have separate failure events, 0x101 and
// 0x103. A successful unbinding says nothing and keeps the display, because its answer waits for
// the reloaded device list.
INSTANTIATE_TEST_SUITE_P(
    Codes, RecordingAnswers,
    ::testing::Values(CodeRow{"volumesOk",
                              0x850,
                              R"({"result":"success","data":[{"no":"TR000001","UID":"v","total":9,"free":1}]})",
                              {0x106},
                              false},
                      CodeRow{"volumesFailed", 0x850, R"({"result":"fail"})", {0x106}, false},
                      CodeRow{"volumesNoData", 0x850, R"({"result":"success"})", {0x106}, false},
                      CodeRow{"logout", 0x853, R"({})", {}, true},
                      CodeRow{"pairingWritten", 0x854, R"({"result":"Success"})", {0x100}, false},
                      CodeRow{"pairingWrittenUpper", 0x854, R"({"result":"SUCCESS"})", {0x100}, false},
                      CodeRow{"pairingFailed", 0x854, R"({"result":"fail"})", {0x101}, false},
                      CodeRow{"pairingNoResult", 0x854, R"({})", {0x101}, false},
                      CodeRow{"configRead",
                              0x855,
                              R"({"result":"success","streamer":"TC000001","no":"TR000001","policy":"2",
                 "enable":"1","UID":"vol-1","overwrite":"1"})",
                              {0x102},
                              false},
                      CodeRow{"configFailed", 0x855, R"({"result":"fail"})", {0x103}, false},
                      CodeRow{"unbindFailed", 0x85A, R"({"result":"fail"})", {0x101}, false},
                      CodeRow{"unbindOk", 0x85A, R"({"result":"success"})", {}, true},
                      CodeRow{"unbound",
                              0x85B,
                              R"({"result":"success","unmapping_list":[{"no":"TC000002","router_no":"TR000001",
                 "UID":"v2"},{"no":"TX000000","router_no":"TR000001","UID":"v3"}]})",
                              {0x107},
                              false},
                      CodeRow{"unboundFailed", 0x85B, R"({"result":"fail"})", {0x107}, false},
                      CodeRow{"range",
                              0x85C,
                              R"({"result":"Success","data":[{"clip-begin":100,"clip-end":900},
                 {"event-begin":0,"event-end":800}]})",
                              {0x108},
                              false},
                      CodeRow{"diskUsage", 0x85D, R"({"result":"success"})", {}, false},
                      CodeRow{"tunnelFailed", 0x85E, R"({"result":"fail","statusCode":"-1001"})", {}, true},
                      CodeRow{"unknown", 0x851, R"({})", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingServices, AnswerDataOfTheConfigurationCodes) {
  hub->setRecordingDelegate(screen);
  // The recorder's fields arrive as strings and must come out typed: policy "2" as the number 2,
  // enable "1" as true, overwrite "1" as full policy 1.
  hub->onTSILR(0x855,
               std::any(Value{{"result", "success"},
                              {"streamer", "TC000001"},
                              {"no", "TR000001"},
                              {"policy", "2"},
                              {"enable", "1"},
                              {"UID", "vol-1"},
                              {"overwrite", "1"}}),
               lrtest::kCam1);
  // any_cast throws if the payload has another type, so this line also fixes the exact type a
  // screen has to ask for.
  auto config = std::any_cast<std::shared_ptr<LocalRecordingConfig>>(screen->answers.back().data);
  EXPECT_EQ(config->getStreamerKorvoNo(), "TC000001");
  EXPECT_EQ(config->getRecorderKorvoNo(), "TR000001");
  EXPECT_EQ(config->getPolicy(), 2u);
  EXPECT_TRUE(config->isEnable());
  EXPECT_EQ(config->getVolume()->getVolumeID(), "vol-1");
  EXPECT_EQ(config->getVolume()->getFullPolicy(), 1u);
  EXPECT_EQ(screen->answers.back().recordingType, 1u);

  hub->onTSILR(0x85B,
               std::any(Value{
                   {"result", "success"},
                   {"unmapping_list", Value::array({{{"no", "TC000002"}, {"router_no", "TR000001"}, {"UID", "v2"}}})}}),
               lrtest::kRouter1);
  auto cams = std::any_cast<std::vector<std::shared_ptr<LocalRecordingDevObject>>>(screen->answers.back().data);
  ASSERT_EQ(cams.size(), 1u);
  // The name is put together from camera, recorder and volume, not taken from the cloud's "dev
  // TC000002". The MAC is not part of the recorder's answer and comes from the cloud entry.
  EXPECT_EQ(cams[0]->name, "TC000002 TR000001 v2");
  EXPECT_EQ(cams[0]->recorderTessaraNumber, "TR000001");
  EXPECT_EQ(cams[0]->mac, "B0:C5:54:00:02");
  EXPECT_EQ(cams[0]->deviceStatus, 1);
  // Kept once: the cache answers the first time, then asks the recorder again.
  hub->getUnbindedCameraByIsCache(true, screen);
  EXPECT_EQ(std::any_cast<std::vector<std::shared_ptr<LocalRecordingDevObject>>>(screen->answers.back().data).size(),
            1u);
  // The cached list was used up by the call before, so this one must add no answer at once.
  const size_t answers = screen->answers.size();
  hub->getUnbindedCameraByIsCache(true, screen);
  EXPECT_EQ(screen->answers.size(), answers);
}

TEST_F(RecordingServices, VolumesByRecorderWithTheFilterAndSafeUsage) {
  auto list = standardCloudList();
  list.push_back(cloudDevice(lrtest::kRouter3, "ROUTER", Value::object()));
  setList(list);
  // Four volumes lead to two recorders. They are grouped by recorder in order of first appearance,
  // so v2 joins v1 although v3 lies between them, and TX000000 is dropped because the cloud list
  // does not hold it. Sizes come as strings or as numbers.
  const Value data = Value::array({
      {{"no", lrtest::kRouter1}, {"UID", "v1"}, {"total", "9223372036854775807"}, {"free", -5}},
      {{"no", lrtest::kRouter3}, {"UID", "v3"}, {"total", 100}, {"free", 40}},
      {{"no", lrtest::kRouter1}, {"UID", "v2"}, {"total", 10}, {"free", 50}},
      {{"no", "TX000000"}, {"UID", "vx"}, {"total", 10}, {"free", 5}},
  });
  hub->setRecordingDelegate(screen);
  hub->onTSILR(0x850, std::any(Value{{"result", "success"}, {"data", data}}), lrtest::kCam1);
  auto recorders = std::any_cast<std::vector<std::shared_ptr<Recorder>>>(screen->answers.back().data);
  ASSERT_EQ(recorders.size(), 2u);
  EXPECT_EQ(recorders[0]->getKorvoNumber(), lrtest::kRouter1);
  // The recorder carries its model as name, not the "dev TR000001" of the cloud entry.
  EXPECT_EQ(recorders[0]->getName(), "TR-7000");
  ASSERT_EQ(recorders[0]->getVolumes().size(), 2u);
  // Usage is total minus free. For v1 that would be the largest 64-bit value plus 5, so it stays
  // at the limit; for v2 it is 10 - 50 = -40, so it becomes 0; for v3 it is 100 - 40 = 60.
  EXPECT_EQ(recorders[0]->getVolumes()[0]->getUsage(), "9223372036854775807");  // no wrap-around
  EXPECT_EQ(recorders[0]->getVolumes()[1]->getUsage(), "0");                    // never below nothing
  EXPECT_EQ(recorders[1]->getVolumes()[0]->getUsage(), "60");
  EXPECT_EQ(recorders[1]->getVolumes()[0]->getSize(), "100");
}

// ---- volumes and pairing through the simulated camera ----

TEST_F(RecordingServices, VolumesOfTheCamerasOwnRecorderOnly) {
  // TR000003 has to be in the account. Otherwise it would be dropped as unknown, and the first
  // half could not show that it is left out for not being the camera's own recorder.
  auto list = standardCloudList();
  list.push_back(cloudDevice(lrtest::kRouter3, "ROUTER", Value::object()));
  setList(list);
  camera1.addVolume({{"no", lrtest::kRouter1}, {"UID", "vol-1"}, {"free", 100}, {"total", 250}});
  camera1.addVolume({{"no", lrtest::kRouter3}, {"UID", "vol-3"}, {"free", 10}, {"total", 20}});
  hub->getAvailableVolumesWithKorvoNo(lrtest::kCam1, false, screen);
  pathTo(lrtest::kCam1, camera1);
  // The connection is up but the volumes are not in yet, so the progress display must outlast the
  // connecting.
  ASSERT_TRUE(waitFor([&] { return !hub->isLRConnecting(); }));
  EXPECT_TRUE(hub->isShowProgressHUD());
  // The cloud's refresh of the local recording devices ends in the hub's storage scan.
  hub->didTriggerAccountDevices();
  // answered() runs the loop a little longer after the first answer, so a surplus one would be
  // counted too.
  ASSERT_EQ(answered(1), 1u);
  auto recorders = std::any_cast<std::vector<std::shared_ptr<Recorder>>>(screen->answers[0].data);
  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_EQ(recorders[0]->getKorvoNumber(), lrtest::kRouter1);
  // 250 in total less 100 free.
  EXPECT_EQ(recorders[0]->getVolumes()[0]->getUsage(), "150");

  // Pairing: every recorder.
  const size_t before = asked(lrtest::kCam1);
  hub->getAvailableVolumesWithKorvoNo(lrtest::kCam1, true, screen);
  pathTo(lrtest::kCam1, camera1, before);
  ASSERT_TRUE(waitFor([&] { return !hub->isLRConnecting(); }));
  hub->didTriggerAccountDevices();
  ASSERT_EQ(answered(2), 2u);
  EXPECT_EQ(std::any_cast<std::vector<std::shared_ptr<Recorder>>>(screen->answers[1].data).size(), 2u);
}

// The written configuration reaches the camera quickly, but the screen is told only after a wait
// on the virtual clock. Nothing has come after 19 seconds and the answer is there after 21; until
// then the command stays the current one.
TEST_F(RecordingServices, APairingIsWrittenAndAnsweredAfterTheCameraHasAppliedIt) {
  auto config = std::make_shared<LocalRecordingConfig>();
  config->setIsEnable(true);
  config->setStreamerKorvoNo(lrtest::kCam1);
  config->setRecorderKorvoNo(lrtest::kRouter1);
  config->getVolume()->setVolumeID("vol-1");
  config->getVolume()->setFullPolicy(0);
  const size_t before = asked(lrtest::kCam1);
  hub->setRecordingService(std::vector<std::shared_ptr<LocalRecordingConfig>>{config}, 1, screen);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandRecordingService);
  pathTo(lrtest::kCam1, camera1, before);
  // The answer's wait starts once the camera has taken the configuration, so both conditions must
  // hold before the clock is moved.
  ASSERT_TRUE(waitFor([&] { return camera1.config().contains("UID"); }));
  ASSERT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
  EXPECT_EQ(camera1.config()["overwrite"], "0");  // full policy 0: overwrite the oldest
  EXPECT_EQ(camera1.config()["no"], lrtest::kRouter1);
  advance(19);
  EXPECT_TRUE(screen->answers.empty());
  advance(2);
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  EXPECT_EQ(screen->answers[0].recordingType, 1u);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
}

TEST_F(RecordingServices, AnUnbindingEndsWithTheReloadedList) {
  // The camera starts out paired; without this, waiting for an empty configuration below would
  // prove nothing.
  camera1.setConfig({{"UID", "vol-1"}, {"no", lrtest::kRouter1}});
  // Neither a recorder nor the enable flag is set. Such a configuration is carried out as an
  // unbinding, through unbindsetting.cgi, instead of being written.
  auto config = std::make_shared<LocalRecordingConfig>();
  config->setStreamerKorvoNo(lrtest::kCam1);
  hub->setRecordingService(std::vector<std::shared_ptr<LocalRecordingConfig>>{config}, 1, screen);
  pathTo(lrtest::kCam1, camera1);
  ASSERT_TRUE(waitFor([&] { return camera1.config().empty(); }));
  ASSERT_TRUE(waitFor([&] { return camera1.requestCount("unbindsetting.cgi") > 0; }));
  // The condition is never true, so the loop runs for the full 50 ms and gives a premature answer
  // time to show up.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(screen->answers.empty());
  EXPECT_TRUE(hub->isShowProgressHUD());  // stays until the list is in
  // The reloaded list (as the account road delivers it) confirms the unbinding, once.
  auto list = standardCloudList();
  // Index 0 is TC000001. Without lvr_info the reloaded list shows it as no longer paired.
  list[0].erase("lvr_info");
  Value arr = Value::array();
  for (auto& d : list) arr.push_back(d);
  hub->onSignInSucceededWithDeviceArray(arr, Value{{"isAccountVerified", true}});
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
}

// ---- the cloud service change, against the cloud simulator ----

class CloudServiceChange : public RecordingHubTest {
 protected:
  // The edition and the cleared account come first because the base SetUp starts the hub. The
  // simulated cloud is connected last, since it needs the hub's integrator.
  void SetUp() override {
    edition.emplace();
    tessara::testing::clearStoredAccount();
    RecordingHubTest::SetUp();
    rest = std::make_unique<tessara::testing::TestCloud>("recordingservice", "wwwapi.cloud.test");
    peer = rest->peer.get();
    rest->connect(*hub->tsi());
  }
  // The base goes first so that the hub is finished before the cloud it talks to. The peer pointer
  // is cleared before rest, which owns the object, is released.
  void TearDown() override {
    RecordingHubTest::TearDown();
    peer = nullptr;
    rest.reset();
    tessara::testing::clearStoredAccount();
    edition.reset();
  }
  // Replies for one complete load of the account: user, device list, device details and services.
  // Each further load needs another call, so a test calls this once for every load it expects.
  void scriptAccount() {
    peer->script("/me/user/info",
                 {tessara::peers::CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    peer->script("/me/device/list", {tessara::peers::CloudRestPeer::ReplyKind::Json, 200,
                                     R"({"data": [{"tessara_id": "T1", "mac": "B0:C5:54:00:00:01"}]})"});
    peer->script("/me/device/info", {tessara::peers::CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Hall"}]})"});
    peer->script("/me/user/services",
                 {tessara::peers::CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"services": [{"name": "mpn", "devices": []}, {"name": "cnvr", "devices": []}]}})"});
  }
  void signIn() {
    scriptAccount();
    auto account = std::make_shared<AccountScreen>();
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", account);
    ASSERT_TRUE(waitFor([&] { return !account->events.empty(); }));
    ASSERT_EQ(account->events, std::vector<uint64_t>{0x100});
  }
  // The uid must be that of the camera in scriptAccount, and the test searches the posted document
  // for both the uid and the plan.
  std::vector<tsiCNVRService> plans() const {
    tsiCNVRService p;
    p.uid = "T1";
    p.plan = "plan-30";
    p.state = "1";
    return {p};
  }

  // Optional so that SetUp and TearDown, not the fixture's construction, decide when the edition
  // begins and ends.
  std::optional<tessara::testing::LiteEditionScope> edition;
  std::unique_ptr<tessara::testing::TestCloud> rest;
  // Borrowed from rest and valid only as long as rest lives.
  tessara::peers::CloudRestPeer* peer = nullptr;
};

// Replies of a path are served in the order they were scripted, so for /me/user/services the order
// is sign-in, reading the services, the reply to the change, then the reload. Moving a script call
// would hand a step the wrong reply.
TEST_F(CloudServiceChange, OneAnswerOnceTheListIsReloaded) {
  signIn();
  scriptAccount();  // the GET of the services
  peer->script("/me/user/services", {tessara::peers::CloudRestPeer::ReplyKind::Json, 200, R"({"data": {}})"});
  scriptAccount();  // the reload after the change
  hub->setRecordingService(plans(), 0, screen);
  EXPECT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(waitFor([&] { return !screen->answers.empty(); }));
  // Time for a second answer to arrive: the accepted change and the finished reload must lead to
  // one event between them.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  // The document the cloud received: the camera's plan in the recording service, no push service.
  std::string posted;
  // The path serves both reading and changing, so the method tells them apart. The services read
  // earlier included "mpn", so its absence below shows that it was left out of the posted
  // document.
  for (const auto& r : peer->requests())
    if (r.path == "/me/user/services" && r.method == "POST") posted = r.body;
  EXPECT_NE(posted.find("T1"), std::string::npos) << posted;
  EXPECT_NE(posted.find("plan-30"), std::string::npos) << posted;
  EXPECT_EQ(posted.find("mpn"), std::string::npos) << posted;
}

// 257 is 0x101. The refusal takes the place of the reply to the change, after the services have
// been read, and no reload is scripted because a refused change ends here. The command and the
// display must be cleared all the same.
TEST_F(CloudServiceChange, ARefusalAnswers257WithTheCloudsReason) {
  signIn();
  scriptAccount();
  peer->script("/me/user/services",
               {tessara::peers::CloudRestPeer::ReplyKind::Json, 400,
                R"({"error": {"code": 20, "message": "plan not available"}})"});
  hub->setRecordingService(plans(), 0, screen);
  ASSERT_TRUE(waitFor([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x101});
  // The cloud's reason as the account road words it.
  EXPECT_FALSE(screen->answers[0].strMessage.empty());
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
}

}  // namespace
