// The motion and sound detection pages on the real hub and integrator against the simulated home
// network's camera over 127.0.0.1, opened as the event-trigger pages open them (no delegate): the
// active area drawn over the camera's snapshot and applied, the motion group reaching the camera
// before the recorder group and read back; the sound level page fed by the camera's level stream,
// the level dragged and applied.
#include <functional>

#include "../Devices/DevicePagesHome.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/CameraSettings/IPCamSetting_MDActiveArea.h"
#include "Classes/CameraSettings/IPCamSetting_SDThredsholdVC.h"
#include "peers/camera/CameraMedia.h"
#include "platform/foundation/Settings.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"

namespace devicetests {
namespace {

class DetectionHome : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    registerCameraSettingsPages();
    camera = cloudDevice("CAMERA");
    key = platform::stringValue(camera, "korvono");
    ASSERT_FALSE(key.empty());
    cam().set("/config/motion.cgi", "enable", "no");
    cam().set("/config/motion.cgi", "sensitivity", "50");
    cam().set("/config/motion.cgi", "mbmask", std::string(300, '0'));
    cam().set("/config/audio_detection.cgi", "enable", "no");
    cam().set("/config/audio_detection.cgi", "sensitivity", "60");
    viewer = std::make_shared<Viewer>();
    hub->camSetDelegate(2, key, viewer);
    hub->camStartVideo(2, key, std::nullopt);
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(key);
      // The connection's reading of the camera has come to the groups the pages edit: a group
      // answer arriving after a page opened would replace what the test set on the page.
      if (!(c.is_object() && c.contains("MD") && c.contains("SD") && c.contains("RECORDER"))) return false;
      // ... and its reading of every group has ended: no answer of it is still to come.
      const auto d = hub->tsi()->findDevice(key);
      const auto controller = d ? d->deviceObject.camera() : nullptr;
      return controller && controller->totalConfReqCount() == 0;
    })) << hub->camGetConfigureInfo(key).dump();
    hub->forceCloseProgressHUD();
    settle();
  }
  tessara::peers::CameraSettingsPeer& cam() { return home()->cameraSettings(); }
  // Turns a detection page's switch on once and opens its first setting row. With a late read, a
  // configuration answer the page did not ask for comes in between (the connection reads the group
  // again, after the camera's state changed behind the page): the switch the user turned stays on.
  template <class Page>
  void switchOnAndOpenTheFirstRow(const std::shared_ptr<Page>& page, bool (*on)(const IPCamSettingData&),
                                  const std::function<bool()>& lateRead = {},
                                  const std::function<bool()>& lateAnswerTaken = {}) {
    ASSERT_FALSE(on(page->modifiedData()));
    ASSERT_TRUE(driver->toggleSwitch(page->enableSwitch())) << driver->lastError();
    settle();
    ASSERT_TRUE(on(page->modifiedData()));
    if (lateRead) {
      ASSERT_TRUE(lateRead());
      ASSERT_TRUE(waitFor(lateAnswerTaken)) << "the late answer did not reach the page";
      settle();
      EXPECT_TRUE(on(page->modifiedData())) << "the late answer took the user's change back";
      EXPECT_TRUE(page->enableSwitch()->isOn());
      EXPECT_TRUE(page->isModified());
    }
    ASSERT_TRUE(driver->selectRow(page->table(), {1, 0}).has_value()) << driver->lastError();
  }
  template <class Page>
  std::shared_ptr<Page> openForm(const std::string& name) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    IPCamSettingData r;
    r.parseAllData(hub->camGetConfigureInfo(key));
    page->setPageArguments(Value{{"infoDict", camera}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(r));
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  template <class Page>
  std::shared_ptr<Page> top() {
    std::shared_ptr<Page> p;
    EXPECT_TRUE(waitFor([&] { return (p = std::dynamic_pointer_cast<Page>(nav()->topViewController())) != nullptr; }));
    return p;
  }
  // Index of the first request to a path the camera took with a body (a write), or -1.
  int64_t writeIndex(const std::string& path) {
    const auto all = home()->camera().http().requests();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].path == path && !all[i].body.empty()) return static_cast<int64_t>(i);
    return -1;
  }
  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  Value camera;
  std::string key;
  std::shared_ptr<CameraDelegate> viewer;
};

// The user turns detection on; before the area is drawn, another viewer changes the camera's area
// and the connection reads the motion group again. The page keeps the switch and the sensitivity
// the user set and takes the camera's new area, which the user then draws on.
TEST_P(DetectionHome, ActiveAreaOverTheSnapshotReachesTheCamera) {
  auto md = openForm<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC");
  ASSERT_NE(md, nullptr);
  const std::string jpeg = tessara::peers::camera::makeJpeg(320, 240, 0);
  auto snapshot = platform::ui::Image::fromData(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
  md->setSnapshotImage(snapshot);
  ASSERT_FALSE(md->modifiedData().MD_status);
  const bool recorder = md->originData().recorder_isSetting;
  // The bottom-right cell on (its pair in each of the six lines of the last cell row).
  std::string lastRow;
  for (int i = 0; i < 6; ++i) lastRow += "00000000FF";
  const std::string otherArea = std::string(240, '0') + lastRow;
  ASSERT_NO_FATAL_FAILURE(switchOnAndOpenTheFirstRow(
      md, +[](const IPCamSettingData& d) { return d.MD_status; },
      [&] {
        cam().set("/config/motion.cgi", "mbmask", otherArea);
        return hub->tsi()->camGetMotionMode(key);
      },
      [&] { return md->originData().MD_mask == otherArea; }));
  EXPECT_EQ(md->modifiedData().MD_sensitivity, "30") << "the user's switch set it";
  EXPECT_EQ(md->originData().MD_sensitivity, "50");
  EXPECT_FALSE(md->originData().MD_status);
  EXPECT_EQ(md->modifiedData().MD_mask, otherArea) << "untouched: the camera's new area";
  settle();
  auto area = top<IPCamSetting_MDActiveArea>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->imageView()->image(), snapshot);
  auto grid = area->mdView();
  ASSERT_EQ(grid->cells().size(), 25u);
  EXPECT_TRUE(grid->cells()[24]->getActivation());
  const auto c0 = grid->cells()[0]->frame();
  ASSERT_TRUE(driver->tap(grid, platform::ui::Point{c0.midX(), c0.midY()})) << driver->lastError();
  ASSERT_TRUE(driver->slide(area->slider(), 72)) << driver->lastError();
  area->onBack();
  settle();
  ASSERT_EQ(nav()->topViewController(), md);
  EXPECT_TRUE(md->isModified());
  ASSERT_TRUE(driver->tap(md->controlPanel()->buttons()[1])) << driver->lastError();
  std::string firstRow;
  for (int i = 0; i < 6; ++i) firstRow += "FF00000000";
  const std::string expected = firstRow + std::string(180, '0') + lastRow;
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/motion.cgi", "sensitivity") == "72"; }))
      << cam().value("/config/motion.cgi", "sensitivity");
  EXPECT_EQ(cam().value("/config/motion.cgi", "mbmask"), expected);
  // The camera's confirmation is adopted: nothing left to apply.
  ASSERT_TRUE(waitFor([&] { return md->originData().MD_status && !md->isModified(); }));
  EXPECT_EQ(md->originData().MD_sensitivity, "72");
  EXPECT_EQ(md->modifiedData().MD_mask, expected);
  const int64_t motion = writeIndex("/config/motion.cgi");
  ASSERT_GE(motion, 0);
  if (recorder) {
    // The recorder group goes only after the camera has answered the motion group.
    ASSERT_TRUE(waitFor([&] { return writeIndex("/cgi/admin/recorder.cgi") >= 0; }));
    EXPECT_GT(writeIndex("/cgi/admin/recorder.cgi"), motion);
  } else {
    EXPECT_EQ(writeIndex("/cgi/admin/recorder.cgi"), -1) << "no recorder group, no recorder request";
  }
}

TEST_P(DetectionHome, LevelPageShowsTheLiveLevelAndTheLevelIsApplied) {
  auto sd = openForm<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC");
  ASSERT_NE(sd, nullptr);
  // A late read of the sound group, after another viewer set the camera's level: the switch and
  // the level the user's switch set stay.
  ASSERT_NO_FATAL_FAILURE(switchOnAndOpenTheFirstRow(
      sd, +[](const IPCamSettingData& d) { return d.SD_status; },
      [&] {
        cam().set("/config/audio_detection.cgi", "sensitivity", "45");
        return hub->tsi()->camGetSoundDetMode(key);
      },
      [&] { return sd->originData().SD_DB != 60; }));
  EXPECT_EQ(sd->originData().SD_DB, 45);
  EXPECT_FALSE(sd->originData().SD_status);
  EXPECT_EQ(sd->modifiedData().SD_DB, 70) << "the user's switch set it";
  settle();
  auto level = top<IPCamSetting_SDThredsholdVC>();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->currentLevel(), 70);
  // The demo camera's first reported levels arrive, newest leftmost.
  ASSERT_TRUE(waitFor([&] {
    const auto& s = level->chart()->samples();
    return std::find(s.begin(), s.end(), 42) != s.end() && std::find(s.begin(), s.end(), 55) != s.end();
  }));
  const auto& s = level->chart()->samples();
  EXPECT_LT(std::find(s.begin(), s.end(), 55), std::find(s.begin(), s.end(), 42));
  const double y = IPCamSetting_SDThredsholdVC::positionOfLevel(80) - 0.01;
  level->iconMovingBeginWithPoint({0, y});
  level->iconMovingWithPoint({0, y});
  level->iconMovingEndWithPoint({0, y});
  ASSERT_EQ(level->currentLevel(), 80);
  ASSERT_TRUE(driver->tapBarButton(level->navigationItem().leftBarButtonItem())) << driver->lastError();
  settle();
  ASSERT_EQ(nav()->topViewController(), sd);
  EXPECT_EQ(sd->modifiedData().SD_DB, 80);
  sd->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/audio_detection.cgi", "enable") == "yes"; }));
  EXPECT_EQ(cam().value("/config/audio_detection.cgi", "sensitivity"), "80");
  ASSERT_TRUE(waitFor([&] { return sd->originData().SD_status && !sd->isModified(); }));
  EXPECT_EQ(sd->callBackCount(), 0);
}

// The camera's level stream lives only while the level page is up: leaving it closes the stream at
// the camera, though the camera still had levels to send.
TEST_P(DetectionHome, LeavingTheLevelPageClosesTheStreamAtTheCamera) {
  auto& camera = home()->camera();
  // Long enough to outlast the test by far (40 ms a level), and put back for the suite's others.
  std::vector<std::string> demo, many;
  for (const auto& v : platform::settings("peers")["demo"]["camera"]["sound_levels"])
    demo.push_back(std::string(1, static_cast<char>(platform::intValue(v))));
  ASSERT_FALSE(demo.empty());
  for (int i = 0; i < 3000; ++i) many.push_back(std::string(1, static_cast<char>(40 + i % 40)));
  camera.setSoundLevelChunks(many);
  struct Restore {
    tessara::peers::CameraPeer& c;
    std::vector<std::string> levels;
    ~Restore() { c.setSoundLevelChunks(levels); }
  } restore{camera, demo};
  ASSERT_EQ(camera.openSoundLevelStreams(), 0);

  auto sd = openForm<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC");
  ASSERT_NE(sd, nullptr);
  ASSERT_NO_FATAL_FAILURE(switchOnAndOpenTheFirstRow(sd, +[](const IPCamSettingData& d) { return d.SD_status; }));
  settle();
  auto level = top<IPCamSetting_SDThredsholdVC>();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(waitFor([&] { return camera.openSoundLevelStreams() == 1 && level->chart()->samples().size() >= 3; }))
      << camera.openSoundLevelStreams();
  ASSERT_TRUE(driver->tapBarButton(level->navigationItem().leftBarButtonItem())) << driver->lastError();
  settle();
  ASSERT_EQ(nav()->topViewController(), sd);
  EXPECT_TRUE(waitFor([&] { return camera.openSoundLevelStreams() == 0; })) << "the stream is still open";
  // And it stays closed: nothing reopens it behind the page.
  settle();
  EXPECT_EQ(camera.openSoundLevelStreams(), 0);
}

// A change made while an Apply is being answered (the motion answer, and the recorder request
// held back for it) is the user's next change: the answers leave it in place.
TEST_P(DetectionHome, AChangeMadeWhileTheApplyIsAnsweredStays) {
  auto md = openForm<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC");
  ASSERT_NE(md, nullptr);
  ASSERT_TRUE(md->originData().recorder_isSetting);
  ASSERT_TRUE(driver->toggleSwitch(md->enableSwitch())) << driver->lastError();
  settle();
  ASSERT_TRUE(driver->tap(md->controlPanel()->buttons()[1])) << driver->lastError();
  // Before any answer: the area page hands back a new sensitivity.
  ASSERT_FALSE(md->originData().MD_status);
  md->updateSensitivity("45", md->modifiedData().MD_mask.value_or(""));
  ASSERT_TRUE(waitFor([&] { return writeIndex("/cgi/admin/recorder.cgi") >= 0 && md->originData().MD_status; }));
  settle();
  EXPECT_EQ(cam().value("/config/motion.cgi", "sensitivity"), "30") << "the Apply's value went out";
  EXPECT_EQ(md->originData().MD_sensitivity, "30");
  EXPECT_EQ(md->modifiedData().MD_sensitivity, "45") << "the later change stays";
  EXPECT_TRUE(md->modifiedData().MD_status);
  EXPECT_TRUE(md->isModified());
  hub->forceCloseProgressHUD();
}

// The hub refuses the sound request but takes the recorder request: both count as answers to wait
// for, so the recorder's answer is not adopted and the change stays to apply. Coming back into view
// resets the count, and the next apply is adopted.
TEST_P(DetectionHome, SoundRefusedRecorderTakenAdoptsNeither) {
  auto sd = openForm<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC");
  ASSERT_NE(sd, nullptr);
  ASSERT_TRUE(sd->originData().recorder_isSetting);
  ASSERT_TRUE(driver->toggleSwitch(sd->enableSwitch())) << driver->lastError();
  settle();
  ASSERT_TRUE(sd->isModified());
  ASSERT_TRUE(sd->controlPanel()->isShow());
  const auto originBefore = sd->originData();
  auto handler = hub->cameraHandler();
  handler->setCommandSeam([this](std::string_view op, const std::string& k, const Value& args) -> Value {
    if (op == "camSetRecorder:withSwitch:withParam:")
      return hub->tsi()->camSetRecorder(k, platform::boolValue(args.at(0)), args.at(1));
    return false;  // the sound request, and anything else meanwhile
  });
  ASSERT_TRUE(driver->tap(sd->controlPanel()->buttons()[1])) << driver->lastError();
  handler->setCommandSeam(nullptr);
  EXPECT_EQ(sd->callBackCount(), 2) << "the refused request counts";
  EXPECT_TRUE(driver->hasAlert()) << "the refusal is said";
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("apply_failed"));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // The recorder's answer comes and is one of the two awaited: nothing is adopted.
  ASSERT_TRUE(waitFor([&] { return writeIndex("/cgi/admin/recorder.cgi") >= 0 && sd->callBackCount() == 1; }))
      << sd->callBackCount();
  settle();
  EXPECT_EQ(cam().value("/config/audio_detection.cgi", "enable"), "no");
  EXPECT_FALSE(sd->originData().SD_status);
  EXPECT_TRUE(sd->modifiedData().SD_status);
  EXPECT_TRUE(sd->isModified());
  EXPECT_TRUE(sd->controlPanel()->isShow()) << "the change is still to apply";

  // Covered and shown again: the count starts over, and the next apply is adopted.
  nav()->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  settle();
  nav()->popViewControllerAnimated(false);
  settle();
  ASSERT_EQ(nav()->topViewController(), sd);
  EXPECT_EQ(sd->callBackCount(), 0);
  ASSERT_TRUE(driver->tap(sd->controlPanel()->buttons()[1])) << driver->lastError();
  EXPECT_EQ(sd->callBackCount(), 2);
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/audio_detection.cgi", "enable") == "yes"; }));
  ASSERT_TRUE(waitFor([&] { return sd->originData().SD_status && !sd->isModified(); }));
  EXPECT_EQ(sd->callBackCount(), 0);
  EXPECT_EQ(sd->originData().SD_DB, 70);
  hub->forceCloseProgressHUD();
}

INSTANTIATE_TEST_SUITE_P(Idioms, DetectionHome, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests
