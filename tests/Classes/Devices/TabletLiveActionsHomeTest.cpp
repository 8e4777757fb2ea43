// The tablet live page's actions over the real hub against the simulated home network: swipes and
// presets move the camera by what reaches its pan/tilt CGI, the full-screen page takes over the
// running stream and hands its state back, sub-menu answers become the camera's settings requests,
// and a phone-side recording locks the real device list.
#include <cmath>

#include "Classes/Core/AppGlobals.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "DeviceListHome.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "support/PeerWait.h"

using namespace devicetests;
using platform::Value;
using namespace platform::ui;

using testsupport::waitForPeer;

namespace {

constexpr const char* kVideoPath = "/video/mjpg.cgi";
constexpr const char* kMovePath = "/config/ptz_move.cgi";

class TabletLiveActionsHome : public DeviceListHome {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startHub(true)); }
  void TearDown() override {
    resetPresenter();
    DeviceListHome::TearDown();
  }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  // The demo camera, with pan/tilt in its model's list and its firmware's.
  Value ptzCamera() const {
    Value d = *hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
    for (const char* list : {"device_feature", "feature"}) {
      if (!d[list].is_array()) d[list] = Value::array();
      d[list].push_back("PTZ");
    }
    return d;
  }
  std::shared_ptr<IPCamLiveVC> openStreaming(const Value& info) {
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", info, 1, 0, true, 300, 300);
    content()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(waitForPeer([&] { return page->framesShown() > 0; }));
    return page;
  }
  static size_t moves() { return home()->camera().requestCount(kMovePath); }
  static std::optional<std::string> lastMoveParam(const char* name) {
    for (auto* peer : {&home()->camera().http(), &home()->camera().https()})
      if (auto r = peer->lastRequest(kMovePath)) return r->param(name);
    return std::nullopt;
  }
  static size_t videoRequests() { return home()->camera().requestCount(kVideoPath); }
  static void leave(const std::shared_ptr<NavigationController>& nav) {
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
  }
};

// The camera's pan/tilt position as the settings side reports it (ptz_info, ptz_pos).
Value cameraPosition() {
  return Value{{"CurrentX", 0}, {"CurrentY", 0}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
}

TEST_F(TabletLiveActionsHome, SwipesAndPresetsMoveTheCameraByWhatReachesIt) {
  platform::UserDefaults::standard().setObject("pt_ui_mode", 0);
  auto page = openStreaming(ptzCamera());
  ASSERT_EQ(page->featureLevels().ptz, 2);
  // Full screen (mode 2): the swipe spans 283 points for the whole step of 68.
  page->ptzButtonFullScreenClick(page->_ptzButtonFullScreen.get());
  ASSERT_TRUE(waitForPeer([&] { return page->fullScreenPage() && page->fullScreenPage()->isViewLoaded(); }));
  auto full = page->fullScreenPage();
  ASSERT_EQ(full->mode(), IPCamLiveVC::kModeFullScreen);
  full->_ptDic = cameraPosition();
  const bool same = TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture();
  auto swipe = [&](double fromX, double toX, GestureState end = GestureState::Ended) {
    full->_isPTZOperating = false;
    full->panGestureCaptured(GestureState::Began, {fromX, 300});
    full->panGestureCaptured(GestureState::Changed, {toX, 300});
    full->panGestureCaptured(end, {toX, 300});
  };
  struct Case {
    const char* name;
    double from, to;
    int64_t sign;  // of the offset S.x - P.x
  } cases[] = {{"283 pt left", 500, 217, +1}, {"283 pt right", 217, 500, -1}};
  for (const auto& c : cases) {
    const size_t before = moves();
    swipe(c.from, c.to);
    ASSERT_TRUE(waitForPeer([&] { return moves() > before; })) << c.name;
    // Half a step is added before the direction turns the step: 68 one way, 67 the other.
    EXPECT_EQ(lastMoveParam("p"), std::to_string((c.sign > 0 ? 68 : -67) * (same ? -1 : 1))) << c.name;
    EXPECT_EQ(lastMoveParam("t"), "0") << c.name;
    EXPECT_EQ(full->swipeStart().x, 0) << c.name << ": the next swipe measures from its own start";
    EXPECT_TRUE(full->_isPTZOperating) << c.name;
  }

  // Ended zoomed: nothing is sent, and the next swipe starts afresh.
  size_t before = moves();
  full->_isPTZOperating = false;
  full->panGestureCaptured(GestureState::Began, {600, 300});
  full->_liveScrollView->setZoomScale(2.0);
  full->panGestureCaptured(GestureState::Ended, {100, 300});
  full->_liveScrollView->setZoomScale(1.0);
  EXPECT_EQ(full->swipeStart().x, 0);
  // Cancelled: no marker stays, nothing is sent.
  full->panGestureCaptured(GestureState::Began, {600, 300});
  ASSERT_TRUE(driver->findByTestId("live-swipe-marker", full->_liveScrollView));
  full->panGestureCaptured(GestureState::Cancelled, {100, 300});
  EXPECT_FALSE(driver->findByTestId("live-swipe-marker", full->_liveScrollView));
  // A position without its Y keys: nothing is sent either.
  full->_ptDic = Value{{"CurrentX", 0}, {"MinX", -170}, {"MaxX", 170}};
  swipe(500, 217);
  // The next full swipe is the first request after all of these.
  full->_ptDic = cameraPosition();
  swipe(217, 500);
  ASSERT_TRUE(waitForPeer([&] { return moves() > before; }));
  EXPECT_EQ(moves(), before + 1) << "zoomed, cancelled and partial swipes sent nothing";
  EXPECT_EQ(lastMoveParam("p"), std::to_string(-67 * (same ? -1 : 1)));

  // Presets: by the list and by the pad's centre; a name the list lacks sends nothing.
  full->_presetDic = Value{{"door", Value{{"x", 20}, {"y", 5}}},
                           {platform::localizedString("PTZ_PRESET_CENTER"), Value{{"x", 10}, {"y", 5}}}};
  before = moves();
  full->didPresetClicked("garage");
  full->didPresetClicked("door");
  ASSERT_TRUE(waitForPeer([&] { return moves() > before; }));
  EXPECT_EQ(lastMoveParam("p"), "20");
  EXPECT_EQ(lastMoveParam("t"), "5");
  full->PTZwithDirection(0);
  ASSERT_TRUE(waitForPeer([&] { return moves() > before + 1; }));
  EXPECT_EQ(lastMoveParam("p"), "10");
  EXPECT_EQ(moves(), before + 2) << "the missing name sent nothing";
  full->fullScreenBackButtonClick(nullptr);
  platform::RunLoop::main().runUntilIdle();
  leave(content());
}

TEST_F(TabletLiveActionsHome, FullScreenTakesTheStreamOverAndHandsItsStateBack) {
  auto page = openStreaming(ptzCamera());
  const size_t requests = videoRequests();
  page->_ptzButtonFullScreen->setEnabled(true);
  page->_ptzButtonFullScreen->sendActionsForControlEvents(TouchUpInside);
  ASSERT_TRUE(waitForPeer([&] {
    return page->fullScreenPage() && hub->getExistedCamDelegate(page->deviceKey()) == page->fullScreenPage();
  }));
  auto full = page->fullScreenPage();
  EXPECT_EQ(full->mode(), IPCamLiveVC::kModeFullScreen);
  EXPECT_FALSE(full->startStreamFlag());
  ASSERT_TRUE(waitForPeer([&] { return full->framesShown() > 0; })) << "the running stream reaches the new page";
  EXPECT_EQ(videoRequests(), requests) << "mode 2 sends no start";

  // Back while recording asks first.
  full->_liveRecording = true;
  full->fullScreenBackButtonClick(nullptr);
  EXPECT_EQ(driver->alertTag(), IPCamLiveVC::kTagStopRecording);
  resetPresenter();
  full->_liveRecording = false;

  // The state it hands back (the camera's own data, read again as the opener shows, may correct
  // the rest).
  full->setLeftRelayTime(123);
  full->_audioRecording = true;
  full->fullScreenBackButtonClick(nullptr);
  ASSERT_TRUE(waitForPeer([&] { return hub->getExistedCamDelegate(page->deviceKey()) == page; }))
      << "the opener registered again";
  EXPECT_FALSE(page->fullScreenPage());
  EXPECT_LE(page->getLeftRelayTime(), 123);
  EXPECT_GE(page->getLeftRelayTime(), 100) << "the relay time came back, not the opener's old budget";
  EXPECT_TRUE(page->_audioRecording);
  EXPECT_TRUE(page->hdFlag());
  EXPECT_TRUE(page->camTimerRunning());
  EXPECT_EQ(videoRequests(), requests) << "the opener's stream was never stopped nor asked again";
  const size_t frames = page->framesShown();
  EXPECT_TRUE(waitForPeer([&] { return page->framesShown() > frames; })) << "frames reach the opener again";
  leave(content());
}

TEST_F(TabletLiveActionsHome, WarningRetryAsksTheCameraAndTheStoredResolutionChangesNothing) {
  auto page = openStreaming(ptzCamera());
  auto& cam = home()->camera();
  // "Not now" asks nothing; the retry of the presets' warning reads the camera's preset list again.
  const size_t presets = cam.requestCount("/config/ptz_preset_list.cgi");
  page->answerAlert(IPCamLiveVC::kTagNoPTZ, 0, true);
  page->answerAlert(IPCamLiveVC::kTagNoPTZ, 1, false);
  ASSERT_TRUE(waitForPeer([&] { return cam.requestCount("/config/ptz_preset_list.cgi") > presets; }));
  EXPECT_EQ(cam.requestCount("/config/ptz_preset_list.cgi"), presets + 1);

  // The resolution already stored: the stream is left alone.
  platform::UserDefaults::standard().setObject("resolution", "720P");
  const size_t requests = videoRequests();
  page->handleHDClick("720P");
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_TRUE(page->isShowingVideo());
  EXPECT_FALSE(page->isConnecting());
  EXPECT_EQ(videoRequests(), requests);
  leave(content());
}

TEST_F(TabletLiveActionsHome, RecordingLocksTheRealListUntilItEnds) {
  auto list = cloudList();
  ASSERT_TRUE(list);
  auto page = openStreaming(ptzCamera());
  page->applyRecordingEvent(256);
  EXPECT_TRUE(list->isLockRequested());
  EXPECT_TRUE(page->isRecording());
  EXPECT_FALSE(page->_ptzButtonInfo->isEnabled()) << "the toolbar is locked";
  page->applyRecordingEvent(258);
  EXPECT_FALSE(list->isLockRequested());
  EXPECT_FALSE(page->isRecording());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("RECORDING_FAIL_MSG"));
  resetPresenter();
  leave(content());
}

}  // namespace
