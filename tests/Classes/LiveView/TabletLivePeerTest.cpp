// The tablet live page against a simulated camera on 127.0.0.1 with its settings side, over the
// real hub and integrator: the camera's own privacy answer covers the picture and locks the
// toolbar (and leaving privacy gives back only full screen, recording and info until the camera's
// data), its brightness answer reaches the brightness button, its status stream lights the
// motion indicator, and a locked toolbar is drawn dimmed.
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/PrivacyView.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Render.h"

using platform::Value;
using namespace platform::ui;
namespace cam = tessara::peers::camera;

namespace {

constexpr const char* kMac = "B0:C5:54:12:34:56";

class TabletLivePeerTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(true);
    platform::UserDefaults::standard().removeObjectForKey("pt_tutorial");
  }
  void TearDown() override {
    page_.reset();
    for (const auto& d : hub->tsi()->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    HubTestBase::TearDown();
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  // The camera on 127.0.0.1 with its settings side, a local device of the integrator, streaming
  // drawn MJPEG frames and keeping its status stream open.
  void startCamera(int rounds = 0, std::vector<std::string> notify = {}) {
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304}) : Value::array();
    };
    q.featureArray = [](const Value& codes, const std::string&, int64_t, const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes)
        if (platform::intValue(c) == 304) {
          out.push_back("GANTO");
          out.push_back("STATUS");
        }
      return out;
    };
    hub->tsi()->setFeatureQueries(q);
    cam_ = std::make_unique<tessara::peers::CameraPeer>(tessara::peers::CameraPeer::Options{.family = "GANTO"});
    cam_->setStreamInfo(
        "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
        "vprofileres1=640x480\r\n");
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(cam::makeJpeg(64, 48, i));
    cam_->setJpegFrames(frames, rounds);
    cam_->setFrameInterval(std::chrono::milliseconds(15));
    if (!notify.empty()) cam_->setNotifyChunks(std::move(notify));
    settings_ = std::make_unique<tessara::peers::CameraSettingsPeer>(*cam_);
    ASSERT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kMac, "TC-2100", "127.0.0.1",
                                                 cam_->http().port(), cam_->https().port(), "cam-secret"));
  }
  // The page beside the list for the camera, shown, asking for its video.
  void openPage() {
    const Value info{{"mac", kMac},
                     {"name", "Desk"},
                     {"model", "TC-2100"},
                     {"group", "CAMERA"},
                     {"online", "1"},
                     {"feature", Value::array({"PRIVACY", "STATUS", "IR", "PTZ"})},
                     {"device_feature", Value::array({"PRIVACY", "STATUS", "IR", "PTZ"})}};
    page_ = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", info, IPCamLiveVC::kModePage, 1, true, 300, 300);
    window->setRootViewController(page_);
    page_->beginAppearanceTransition(true, false);
    page_->endAppearanceTransition();
    platform::RunLoop::main().runUntilIdle();
  }
  std::vector<std::pair<const char*, std::shared_ptr<Button>>> privacyLocked() const {
    auto& p = *page_;
    return {{"view mode", p._ptzButtonViewMode}, {"HD", p._ptzButtonHD},           {"IR", p._ptzButtonIR},
            {"lullaby", p._ptzButtonLullaby},    {"presets", p._ptzButtonPT},      {"pt mode", p._ptzButtonPTMode},
            {"snapshot", p._ptzButtonSnapshot},  {"talk", p._ptzButtonWalkieTalkie}, {"white light", p._ptzButtonWLED},
            {"mute", p._ptzButtonMute},          {"speaker", p._ptzButtonSpeaker}, {"brightness", p._ptzButtonBrightness}};
  }

  std::unique_ptr<tessara::peers::CameraPeer> cam_;
  std::unique_ptr<tessara::peers::CameraSettingsPeer> settings_;
  std::shared_ptr<IPCamLiveVC> page_;
};

TEST_F(TabletLivePeerTest, TheCamerasPrivacyAnswerCoversAndLocksThenGivesBackTheFixedThree) {
  // One round of pictures: a camera in privacy mode sends none, so none may come after the answer.
  startCamera(1);
  settings_->set("/config/privacy.cgi", "enable", "yes");
  openPage();
  ASSERT_TRUE(page_->hasPrivacyView());
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() >= 4 && cam_->openStreams() == cam_->openNotifyStreams(); }))
      << "the page streams first";
  ASSERT_TRUE(waitFor([&] { return page_->_ptzButtonSnapshot->isEnabled(); })) << "and applies the camera's data";
  for (const auto& [name, b] : privacyLocked())
    if (b) b->setEnabled(true);

  // The page's privacy query, answered by the camera: privacy on.
  ASSERT_TRUE(hub->camGetPrivacyModeWithKey(kMac));
  ASSERT_TRUE(waitFor([&] { return !page_->_privacyView->isHidden(); })) << "the camera's answer shows the cover";
  EXPECT_FALSE(page_->_liveImage->image()) << "the picture is cleared under the cover";
  for (const auto& [name, b] : privacyLocked())
    if (b) EXPECT_FALSE(b->isEnabled()) << name;
  for (const auto& b : {page_->_ptzButtonFullScreen, page_->_ptzButtonMRecording, page_->_ptzButtonInfo})
    EXPECT_FALSE(b->isEnabled());

  // A locked toolbar reads as locked: its pictures are drawn dimmed.
  const auto& info = page_->_ptzButtonInfo;
  const auto locked = render::renderView(*info);
  info->setEnabled(true);
  const auto open = render::renderView(*info);
  info->setEnabled(false);
  EXPECT_GT(render::meanAbsoluteDifference(*open, *locked), 5) << "a disabled button must not look like an enabled one";

  // Privacy off at the camera: the answer gives back the three buttons that do not depend on the
  // camera's data at once; the others come back with the configuration the camera is read for.
  settings_->set("/config/privacy.cgi", "enable", "no");
  ASSERT_TRUE(hub->camGetPrivacyModeWithKey(kMac));
  ASSERT_TRUE(waitFor([&] { return page_->_privacyView->isHidden(); }));
  for (const auto& b : {page_->_ptzButtonFullScreen, page_->_ptzButtonMRecording, page_->_ptzButtonInfo})
    EXPECT_TRUE(b->isEnabled());
  EXPECT_TRUE(waitFor([&] { return page_->_ptzButtonSnapshot->isEnabled(); })) << "back with the camera's data";
  EXPECT_TRUE(waitFor([&] { return page_->_liveImage->image() != nullptr; })) << "the picture shows again";
}

TEST_F(TabletLivePeerTest, TheCamerasBrightnessAnswerReachesTheButtonButNotDuringARecording) {
  startCamera();
  openPage();
  ASSERT_TRUE(page_->_ptzButtonBrightness);
  page_->_ptzButtonBrightness->setEnabled(false);
  page_->handleBrightnessChange(7);
  ASSERT_TRUE(waitFor([&] { return page_->_ptzButtonBrightness->tag() == 7; }));
  EXPECT_EQ(settings_->value("/config/sensor.cgi", "BrightnessControl"), "7") << "the camera took the value";
  EXPECT_TRUE(page_->_ptzButtonBrightness->isEnabled());

  // During a recording the answer only marks the button for afterwards; it keeps its old value.
  page_->_liveRecording = true;
  page_->lockToolBarForRecording(true);
  page_->handleBrightnessChange(3);
  ASSERT_TRUE(waitFor([&] { return settings_->value("/config/sensor.cgi", "BrightnessControl") == "3"; }));
  ASSERT_TRUE(waitFor([&] { return page_->shouldBrightnessEnable; }));
  EXPECT_FALSE(page_->_ptzButtonBrightness->isEnabled());
  page_->_liveRecording = false;
  page_->lockToolBarForRecording(false);
  EXPECT_TRUE(page_->_ptzButtonBrightness->isEnabled());
  EXPECT_EQ(page_->_ptzButtonBrightness->tag(), 7);
}

TEST_F(TabletLivePeerTest, TheCamerasMotionReportLightsTheIndicatorForThreeSeconds) {
  startCamera(0, {"md1=on\r\n"});
  openPage();
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0 && cam_->openNotifyStreams() > 0; }));
  auto lit = [&] {
    const auto img = page_->_ptzImageMD->image();
    return img && img->name() == "liveview_indicator_motion_active";
  };
  ASSERT_TRUE(waitFor(lit)) << "the camera's motion report lights the indicator";
  platform::RunLoop::main().advanceSeconds(3.1);
  EXPECT_FALSE(lit()) << "the light goes back after 3 s";
}

}  // namespace
