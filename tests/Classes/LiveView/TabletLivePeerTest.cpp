// The tablet live page against a simulated camera on 127.0.0.1 with its settings side, over the
// real hub and integrator: the camera's own privacy answer covers the picture and locks the
// toolbar (and leaving privacy gives back only full screen, recording and info until the camera's
// data), its brightness answer reaches the brightness button, its status stream lights the
// motion indicator, and a locked toolbar is drawn dimmed.
#include <cmath>
#include <fstream>

#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/LiveView/PrivacyView.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using platform::Value;
using namespace platform::ui;
namespace cam = tessara::peers::camera;

namespace {

constexpr const char* kPeerCameraMac = "B0:C5:54:12:34:56";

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
  // A bound only for a failing test: connecting a camera with its configuration reads takes
  // several seconds under the sanitizers on two busy cores, so ten were once not enough.
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(30));
  }
  // The camera on 127.0.0.1 with its settings side, a local device of the integrator, streaming
  // drawn MJPEG frames and keeping its status stream open.
  // With `privacy`, the camera's firmware lists privacy mode: every start of its video asks for
  // its privacy state first.
  void startCamera(int rounds = 0, std::vector<std::string> notify = {}, bool privacy = false) {
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304, 12}) : Value::array();
    };
    q.featureArray = [privacy, fisheye = fisheye_, heat = heat_](const Value& codes, const std::string&, int64_t,
                                                                 const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes)
        if (platform::intValue(c) == 304) {
          out.push_back("GANTO");
          out.push_back("STATUS");
          for (const char* f : {"MUSIC", "IR", "WLED"}) out.push_back(f);
          if (privacy) out.push_back("PRIVACY");
          if (fisheye) out.push_back("FISHEYE");
          if (heat) out.push_back("HEAT");
        } else if (platform::intValue(c) == 12) {
          out.push_back("PTZ");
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
    ASSERT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kPeerCameraMac, "TC-2100", "127.0.0.1",
                                                 cam_->http().port(), cam_->https().port(), "cam-secret"));
  }
  // The page beside the list for the camera, shown, asking for its video (or, in full screen,
  // taking over the running stream).
  void openPage(int64_t mode = IPCamLiveVC::kModePage) {
    const Value info{{"mac", kPeerCameraMac},
                     {"name", "Desk"},
                     {"model", "TC-2100"},
                     {"group", "CAMERA"},
                     {"online", "1"},
                     {"feature", Value::array({"PRIVACY", "STATUS", "IR", "PTZ"})},
                     {"device_feature", Value::array({"PRIVACY", "STATUS", "IR", "PTZ"})}};
    const bool full = mode == IPCamLiveVC::kModeFullScreen;
    page_ = IPCamLiveVC::create(full ? "IPCamLiveVC_Fullscreen_iPad" : "IPCamLiveVC_Standard_iPad", info, mode, 1,
                                !full, 300, 300);
    window->setRootViewController(page_);
    page_->beginAppearanceTransition(true, false);
    page_->endAppearanceTransition();
    platform::RunLoop::main().runUntilIdle();
  }
  size_t requests(const char* path) const { return cam_->http().requestCount(path) + cam_->https().requestCount(path); }
  // The newest request of the path once there are more than `before` of them, its query and form
  // decoded ("" before).
  std::string newestRequest(const char* path, size_t before) {
    if (requests(path) <= before) return "";
    std::optional<tessara::peers::HttpPeerRequest> req = cam_->https().lastRequest(path);
    if (!req) req = cam_->http().lastRequest(path);
    if (!req) return "";
    std::string in = req->target + "&" + req->body, out;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] == '%' && i + 2 < in.size()) {
        out.push_back(static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(in[i] == '+' ? ' ' : in[i]);
      }
    }
    return out;
  }
  std::vector<std::pair<const char*, std::shared_ptr<Button>>> privacyLocked() const {
    auto& p = *page_;
    return {{"view mode", p._ptzButtonViewMode}, {"HD", p._ptzButtonHD},           {"IR", p._ptzButtonIR},
            {"lullaby", p._ptzButtonLullaby},    {"presets", p._ptzButtonPT},      {"pt mode", p._ptzButtonPTMode},
            {"snapshot", p._ptzButtonSnapshot},  {"talk", p._ptzButtonWalkieTalkie}, {"white light", p._ptzButtonWLED},
            {"mute", p._ptzButtonMute},          {"speaker", p._ptzButtonSpeaker}, {"brightness", p._ptzButtonBrightness}};
  }

  // The camera's firmware lists the fisheye view modes (its configuration read takes longer).
  bool fisheye_ = false;
  // The camera's firmware lists the temperature sensor (its thermal settings are read).
  bool heat_ = false;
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
  ASSERT_TRUE(hub->camGetPrivacyModeWithKey(kPeerCameraMac));
  ASSERT_TRUE(waitFor([&] { return !page_->_privacyView->isHidden(); })) << "the camera's answer shows the cover";
  EXPECT_FALSE(page_->_liveImage->image()) << "the picture is cleared under the cover";
  for (const auto& [name, b] : privacyLocked())
    if (b) {
      EXPECT_FALSE(b->isEnabled()) << name;
    }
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
  ASSERT_TRUE(hub->camGetPrivacyModeWithKey(kPeerCameraMac));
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

// The full-screen page reads the camera's configuration as it appears: the temperature its status
// stream reported, in the unit of its thermal settings, and the lullaby it plays.
TEST_F(TabletLivePeerTest, FullScreenShowsTheTemperatureAndMusicOfTheCamerasConfiguration) {
  heat_ = true;
  startCamera(0, {"tpC=24\r\ntpF=75\r\nplaying_music=on\r\n"});
  openPage();
  const auto opener = page_;
  auto configured = [&] {
    const Value c = hub->camGetConfigureInfo(kPeerCameraMac);
    const Value& status = c.is_object() ? c.value("UPDATE_CAM_STATUS", Value()) : Value();
    return c.is_object() && c.contains("Thermal_Detect_Config") && status.is_object() &&
           status.contains("playing_music") && status.contains("tpF");
  };
  ASSERT_TRUE(waitFor([&] { return opener->framesShown() > 0 && configured(); }))
      << platform::describe(hub->camGetConfigureInfo(kPeerCameraMac));
  // Over the page beside the list, which keeps its stream (as its full-screen button leaves it).
  auto full = IPCamLiveVC::create("IPCamLiveVC_Fullscreen_iPad", opener->device(), IPCamLiveVC::kModeFullScreen, 1,
                                  false, 300, 300);
  full->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  opener->presentViewController(full, false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(full->_ptzLabelTD->text(), "24°C");
  EXPECT_TRUE(full->_camIsPlayingMusic);
  full->dismissViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
}

// Swipes on the full-screen picture move the camera by the page's steps: 283 pt is a whole step of
// 68 one way and 67 the other (the half step is added to the signed offset before the direction
// is applied). A swipe that ends zoomed, a cancelled one, or one without the camera's own position
// sends nothing and leaves no start or marker behind; presets go by their stored place, and a
// name the list does not hold sends nothing.
TEST_F(TabletLivePeerTest, SwipesAndPresetsMoveTheCameraOrNothing) {
  startCamera();
  platform::UserDefaults::standard().removeObjectForKey("pt_ui_mode");
  openPage(IPCamLiveVC::kModeFullScreen);
  ASSERT_EQ(page_->featureLevels().ptz, 2);
  page_->stopPTTutorialTimer();
  platform::ui::testing::Driver driver(window);
  const auto moved = [&] {
    return std::pair{settings_->value("/config/ptz_pos.cgi", "p"), settings_->value("/config/ptz_pos.cgi", "t")};
  };
  const auto untouched = std::pair{std::string("0"), std::string("0")};
  settings_->set("/config/ptz_pos.cgi", "p", "0");
  settings_->set("/config/ptz_pos.cgi", "t", "0");
  ASSERT_EQ(moved(), untouched);
  enum class End { Ended, Zoomed, Cancelled };
  struct Case {
    const char* name;
    double dx;         // finger movement measured by the recogniser
    bool same;         // the camera moves with the finger ("pt_pan_direction")
    const char* drop;  // a key taken from the camera's position, or none
    bool emptyTiltRange;
    End end;
    std::optional<std::pair<std::string, std::string>> move;
  } cases[] = {
      // (68 x 1 x 10 + 0.5) / 10 = 68.05, then the direction: 68 or -68 from X 10.
      {"283 left", -283, false, nullptr, false, End::Ended, std::pair{std::string("78"), std::string("5")}},
      {"283 left, with the finger", -283, true, nullptr, false, End::Ended,
       std::pair{std::string("-58"), std::string("5")}},
      // (-68 x 10 + 0.5) / 10 = -67.95: -67 or 67.
      {"283 right", 283, false, nullptr, false, End::Ended, std::pair{std::string("-57"), std::string("5")}},
      {"283 right, with the finger", 283, true, nullptr, false, End::Ended,
       std::pair{std::string("77"), std::string("5")}},
      {"ended zoomed", -283, false, nullptr, false, End::Zoomed, std::nullopt},
      {"cancelled", -283, false, nullptr, false, End::Cancelled, std::nullopt},
      // The move needs the camera's own position only; the ranges place the miniature.
      {"no MinY", -283, false, "MinY", false, End::Ended, std::pair{std::string("78"), std::string("5")}},
      {"no tilt range", -283, false, nullptr, true, End::Ended, std::pair{std::string("78"), std::string("5")}},
      {"no CurrentY", -283, false, "CurrentY", false, End::Ended, std::nullopt},
      {"after all those, from its own start", -141.5, false, nullptr, false, End::Ended,
       std::pair{std::string("44"), std::string("5")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::UserDefaults::standard().setObject("pt_pan_direction", c.same);
    page_->_liveScrollView->setZoomScale(1.0, false);
    page_->_ptDic = Value{{"CurrentX", 10}, {"CurrentY", 5}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
    if (c.drop) page_->_ptDic.erase(c.drop);
    if (c.emptyTiltRange) page_->_ptDic["MaxY"] = -30;
    ASSERT_TRUE(page_->ptMini);
    const Rect redFrame = page_->ptMini->redFrame->frame();
    page_->scrollViewDidZoom(true);  // the bounce back to the smallest zoom makes the swipe recogniser
    ASSERT_TRUE(page_->_startPan);
    const Rect b = page_->_liveScrollView->bounds();
    const Point mid{b.midX(), b.midY()};
    if (c.end == End::Cancelled) {
      page_->panGestureCaptured(GestureState::Began, mid);
      ASSERT_TRUE(page_->_draggingImg) << "the marker shows while the finger moves";
      page_->panGestureCaptured(GestureState::Cancelled, {mid.x + c.dx, mid.y});
    } else if (c.end == End::Zoomed) {
      page_->panGestureCaptured(GestureState::Began, mid);
      page_->_liveScrollView->setZoomScale(2.0, false);
      page_->panGestureCaptured(GestureState::Ended, {mid.x + c.dx, mid.y});
    } else {
      // Two steps: the recogniser begins at the middle point, so the swipe is measured from there.
      ASSERT_TRUE(driver.pan(page_->_liveScrollView, {mid.x - c.dx, mid.y}, {mid.x + c.dx, mid.y}, 2))
          << driver.lastError();
    }
    EXPECT_FALSE(page_->_draggingImg) << "no marker stays";
    EXPECT_EQ(page_->swipeStart().x, 0) << "no start stays";
    EXPECT_EQ(page_->swipeStart().y, 0);
    const Rect now = page_->ptMini->redFrame->frame();
    EXPECT_TRUE(std::isfinite(now.x()) && std::isfinite(now.y()));
    if (c.emptyTiltRange || c.drop) {
      EXPECT_EQ(now.x(), redFrame.x()) << "a position without its ranges has nowhere to show the move";
      EXPECT_EQ(now.y(), redFrame.y());
    }
    if (!c.move) {
      EXPECT_FALSE(page_->_isPTZOperating) << "nothing sent";
      continue;
    }
    EXPECT_TRUE(waitFor([&] { return moved() == *c.move; })) << moved().first << "," << moved().second;
    // The camera's answer (its new position) frees the next swipe.
    EXPECT_TRUE(waitFor([&] { return !page_->_isPTZOperating; }));
    settings_->set("/config/ptz_pos.cgi", "p", "0");
    settings_->set("/config/ptz_pos.cgi", "t", "0");
  }
  // Nothing reached the camera from the cases that send nothing: each sending case was reset.
  EXPECT_EQ(moved(), untouched);

  // Presets: a stored name moves the camera there; a name the list does not hold sends nothing.
  page_->_isPTZOperating = false;
  page_->_presetDic = Value{{"Door", Value{{"x", 40}, {"y", -12}}}};
  page_->didPresetClicked("Gate");
  page_->didPresetClicked("Door");
  EXPECT_TRUE(waitFor([&] { return moved() == std::pair{std::string("40"), std::string("-12")}; }))
      << moved().first << "," << moved().second;
}

// The sub menus', lullaby panel's and SD-card list's answers become the camera's requests; the
// resolution already in use asks for nothing, another one asks for the video again.
TEST_F(TabletLivePeerTest, PanelAnswersBecomeTheCamerasRequests) {
  fisheye_ = true;
  startCamera();
  openPage();
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0; }));
  struct Case {
    const char* name;
    std::function<void()> answer;
    const char* path;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"night view: night", [&] { page_->handleIRClick("night"); }, "/config/icr.cgi", "mode=night"},
      {"night view: day", [&] { page_->handleIRClick("day"); }, "/config/icr.cgi", "mode=day"},
      {"night view: auto", [&] { page_->handleIRClick("auto"); }, "/config/icr.cgi", "mode=auto"},
      {"white light on", [&] { page_->handleWLEDClick("on"); }, "/config/light_ctrl.cgi", "mode=active"},
      {"white light auto", [&] { page_->handleWLEDClick("auto"); }, "/config/light_ctrl.cgi", "mode=auto"},
      {"view mode", [&] { page_->handleFEClick("2p"); }, "/config/displaymode.cgi", "mode=2P"},
      {"camera speaker volume", [&] { page_->handleCameraVolumeChange(7); }, "/config/speaker.cgi", "volume=7"},
      {"lullaby play", [&] { page_->onPlayClicked("rain.mp3"); }, "/music/sys_music_play.cgi", "file=rain.mp3"},
      {"lullaby song changed while playing", [&] { page_->onNowPlayingChanged("waves.mp3"); },
       "/music/sys_music_play.cgi", "file=waves.mp3"},
      {"lullaby stop", [&] { page_->onStopClicked(); }, "/music/music_stop.cgi", ""},
      {"SD-card song", [&] { page_->didSelectSDMusic("mine.mp3|f"); }, "/music/sdcard_play.cgi", "file=mine.mp3&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = requests(c.path);
    c.answer();
    std::string req;
    EXPECT_TRUE(waitFor([&] {
      req = newestRequest(c.path, before);
      return !req.empty() && req.find(c.expect) != std::string::npos;
    })) << req;
  }
  // The resolution in use, as the camera reported it: the stream goes on, nothing is asked of the
  // camera.
  ASSERT_TRUE(waitFor([&] { return page_->isCamNotifyDone() && page_->_HD_NowResolution.has_value(); }));
  const std::string current = *page_->_HD_NowResolution;
  ASSERT_EQ(platform::UserDefaults::standard().stringForKey("resolution"), current);
  const size_t streams = requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi");
  page_->handleHDClick(current);
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_TRUE(page_->isStreaming());
  EXPECT_FALSE(page_->isConnecting());
  EXPECT_EQ(requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi"), streams);
  // Another resolution: the stream stops and is asked for again, and its pictures come back.
  const size_t frames = page_->framesShown();
  page_->handleHDClick(current == "720P" ? "480P" : "720P");
  EXPECT_TRUE(page_->isConnecting());
  platform::RunLoop::main().advanceSeconds(0.3);
  EXPECT_TRUE(waitFor([&] {
    return requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi") > streams && page_->framesShown() > frames;
  }));
  platform::UserDefaults::standard().removeObjectForKey("resolution");
}

// The used-up relay time's resume (2339, second button) asks the camera for the video again, and
// the page counts from a fresh budget; the first button asks for nothing.
TEST_F(TabletLivePeerTest, TheRelayResumeAsksForTheVideoAgainWithAFreshBudget) {
  startCamera();
  openPage();
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0; }));
  const auto videos = [&] { return requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi"); };
  const size_t before = videos();
  page_->setLeftRelayTime(0);
  page_->answerAlert(IPCamLiveVC::kTagRelayExpired, 0, true);
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_EQ(videos(), before) << "the first button asks for nothing";
  EXPECT_EQ(page_->getLeftRelayTime(), 0);

  page_->answerAlert(IPCamLiveVC::kTagRelayExpired, 1, false);
  EXPECT_EQ(page_->getLeftRelayTime(), page_->getInitRelayTime());
  EXPECT_TRUE(page_->isConnecting());
  const size_t frames = page_->framesShown();
  EXPECT_TRUE(waitFor([&] { return videos() > before && page_->framesShown() > frames; }))
      << "requests " << videos() << ", frames " << page_->framesShown();
  EXPECT_TRUE(waitFor([&] { return !page_->isConnecting(); }));
}

// The stream message's retry (2345, second button) starts the video over through the camera's
// privacy state: a camera in privacy mode gets the query and no video request, and its cover
// shows; one out of it gets the query, then the video request, and its pictures show again.
TEST_F(TabletLivePeerTest, TheStreamMessagesRetryGoesThroughThePrivacyQuery) {
  startCamera(0, {}, true);
  // The local list's record of the camera, as discovery found it: a model with privacy mode.
  DeviceWCPInfo record;
  record.decode(Value{{"mac", kPeerCameraMac},
                      {"model", "TC-2100"},
                      {"name", "Desk"},
                      {"feature", Value::array({"PRIVACY", "STATUS"})}});
  hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{record}));
  settings_->set("/config/privacy.cgi", "enable", "no");
  openPage();
  // Streaming, and the camera's configuration (which reads its privacy state too) all read.
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0 && page_->isCamNotifyDone(); }));
  ASSERT_TRUE(hub->camCheckPrivacyMode(page_->cameraType(), page_->deviceKey()));
  struct Case {
    const char* privacy;
    bool streams;
  } cases[] = {{"no", true}, {"yes", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.privacy);
    settings_->set("/config/privacy.cgi", "enable", c.privacy);
    const size_t queries = requests("/config/privacy.cgi");
    const size_t videos = requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi");
    const size_t frames = page_->framesShown();
    page_->answerAlert(IPCamLiveVC::kTagMessageRetry, 1, false);
    ASSERT_FALSE(page_->privacyCoverShown());
    ASSERT_TRUE(waitFor([&] { return requests("/config/privacy.cgi") > queries; })) << "the privacy query first";
    if (c.streams) {
      EXPECT_TRUE(waitFor([&] { return page_->framesShown() > frames && !page_->privacyCoverShown(); }));
      EXPECT_GT(requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi"), videos);
    } else {
      EXPECT_TRUE(waitFor([&] { return page_->privacyCoverShown(); })) << "the cover shows";
      platform::RunLoop::main().advanceSeconds(1);
      EXPECT_EQ(requests("/video/mjpeg.cgi") + requests("/dgvideo.mjpg.cgi"), videos)
          << "a camera in privacy mode is not asked for video";
    }
  }
}

// Snapshots of the shown picture: a denied album shows its alert (2346), whose answer changes
// nothing; an allowed one gets one picture per tap, each with the shutter sound; an album that
// cannot be written says so ("Snapshot Error", 2346) and keeps nothing. ("Saved!" is not looked at
// here: any camera event the page ends without an alert clears the video label, and the camera
// reports its status meanwhile.)
TEST_F(TabletLivePeerTest, SnapshotsReachTheAlbumOnePerTapOrTheDeniedAlbumsAlert) {
  namespace media = platform::media;
  startCamera();
  openPage();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0 && page_->_ptzButtonSnapshot->isEnabled(); }));
  media::PhotoAlbum::setAuthorizationStatus(media::PhotoAlbum::kAuthorizationDenied);
  ASSERT_TRUE(driver.tap(page_->_ptzButtonSnapshot)) << driver.lastError();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), IPCamLiveVC::kTagAlbumError);
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("ERR_MSG_TITLE_SNAPSHOT_ERROR"));
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("MSG_SET_PHOTOALBUM_PERMISSIOIN"));
  const auto buttons = driver.alertButtons();
  ASSERT_FALSE(buttons.empty());
  ASSERT_TRUE(driver.answerAlert(buttons.front())) << driver.lastError();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(driver.hasAlert());
  EXPECT_TRUE(page_->savedSnapshots().empty());
  EXPECT_TRUE(page_->isShowingVideo()) << "the answer leaves the stream alone";

  media::PhotoAlbum::setAuthorizationStatus(media::PhotoAlbum::kAuthorizationAuthorized);
  media::clearSystemSoundPlays();
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(driver.tap(page_->_ptzButtonSnapshot)) << driver.lastError();
    ASSERT_TRUE(waitFor([&] { return page_->savedSnapshots().size() == n; }));
    EXPECT_TRUE(std::filesystem::exists(media::PhotoAlbum::folder() / page_->savedSnapshots().back()));
    EXPECT_EQ(media::systemSoundPlays(), std::vector<std::string>(n, "camera.wav"));
  }
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_EQ(page_->savedSnapshots().size(), 2u) << "one picture per tap";

  // The album's folder taken by a plain file: the picture cannot be written.
  const auto album = media::PhotoAlbum::folder();
  std::filesystem::remove_all(album);
  { std::ofstream(album) << "not a folder"; }
  ASSERT_TRUE(driver.tap(page_->_ptzButtonSnapshot)) << driver.lastError();
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  EXPECT_EQ(driver.alertTag(), IPCamLiveVC::kTagAlbumError);
  EXPECT_EQ(driver.alertTitle(), "Snapshot Error");
  ASSERT_TRUE(driver.answerAlert(driver.alertButtons().front())) << driver.lastError();
  EXPECT_EQ(page_->savedSnapshots().size(), 2u);
  EXPECT_EQ(media::systemSoundPlays().size(), 2u) << "no shutter for a picture not saved";
  std::filesystem::remove(album);
}

// The retry of a feature's "not working now" warning asks the camera for that feature's state
// again; "not now" asks nothing.
TEST_F(TabletLivePeerTest, AWarningsRetryAsksTheCameraForItsFeatureAgain) {
  startCamera();
  openPage();
  ASSERT_TRUE(waitFor([&] { return page_->framesShown() > 0 && page_->isCamNotifyDone(); }));
  struct Case {
    int64_t tag;
    const char* path;
  } cases[] = {{IPCamLiveVC::kTagNoPTZ, "/config/ptz_preset_list.cgi"},
               {IPCamLiveVC::kTagNoIR, "/config/icr.cgi"},
               {IPCamLiveVC::kTagNoWLed, "/config/light_ctrl.cgi"},
               {IPCamLiveVC::kTagNoLullaby, "/music/sys_music_list.cgi"},
               {IPCamLiveVC::kTagNoTalk, "/config/speaker.cgi"},
               {IPCamLiveVC::kTagNoFishEye, "/config/displaymode.cgi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const size_t before = requests(c.path);
    page_->answerAlert(c.tag, 0, true);
    platform::RunLoop::main().advanceSeconds(0.5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(requests(c.path), before) << "not now asks nothing";
    page_->answerAlert(c.tag, 1, false);
    EXPECT_TRUE(waitFor([&] { return requests(c.path) > before; })) << "the retry asks the camera again";
  }
}

}  // namespace
