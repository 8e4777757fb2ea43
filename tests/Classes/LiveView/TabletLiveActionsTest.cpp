// The tablet live page's own answers to the user and to its panels over the real hub on the
// virtual clock: the feature buttons' guard, offer and warning, buttons that wait for a frame,
// alert follow-ups, the recording events and their time limit, the overlay layouts and the
// auto-hide delays, the lullaby and SD-card answers, and a refused microphone.
#include <thread>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/media/RGBImage.h"
#include "platform/media/RecordPermission.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"

using platform::Value;
using namespace platform::ui;

namespace {

Value camera(Value feature = Value::array(), Value deviceFeature = Value::array()) {
  return Value{{"korvono", "10000001"}, {"name", "Porch"}, {"model", "TC-5020"}, {"mac", "00:11:22:33:44:55"},
               {"group", "CAMERA"},     {"online", "1"},   {"feature", std::move(feature)},
               {"device_feature", std::move(deviceFeature)}};
}

class TabletLiveActionsTest : public HubTestBase {
 protected:
  void SetUp() override { startHub(true); }
  void TearDown() override {
    platform::media::setRecordPermissionResponder(nullptr);
    IPCamLiveVC::setFreeSpaceForTesting(std::nullopt);
    HubTestBase::TearDown();
  }
  std::shared_ptr<IPCamLiveVC> make(int64_t mode, const Value& info = camera()) {
    const char* nib = mode == 3 ? "IPCamLiveVC_Simple_iPad"
                      : (mode == 2 || mode == 5) ? "IPCamLiveVC_Fullscreen_iPad"
                                                 : "IPCamLiveVC_Standard_iPad";
    auto page = IPCamLiveVC::create(nib, info, mode, 0, false, 300, 300);
    page->view();
    return page;
  }
  static void showFrame(IPCamLiveVC& page) {
    page.didIPCamVideoImg(page.deviceKey(), platform::media::RGBImage::make(64, 36), 1, 100, Value());
  }
  void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
};

TEST_F(TabletLiveActionsTest, FeatureButtonsOfferTheUpgradeWarnOrOpenTheirMenu) {
  platform::ui::testing::Driver driver(window);
  // IR at level 1 (model only, cloud); white light and presets at level 2.
  const Value info = camera(Value::array({"IR", "WLED", "PTZ", "LULLABY"}), Value::array({"WLED", "PTZ", "LULLABY"}));
  struct Case {
    const char* name;
    void (IPCamLiveVC::*tap)(Button*);
    std::shared_ptr<Button> IPCamLiveVC::* button;
    bool warned;
    int64_t alertTag;  // 0: the menu opens
  } cases[] = {
      {"IR at level 1", &IPCamLiveVC::ptzButtonIRClick, &IPCamLiveVC::_ptzButtonIR, false, IPCamLiveVC::kTagFirmware},
      {"white light warned", &IPCamLiveVC::ptzButtonWLedClick, &IPCamLiveVC::_ptzButtonWLED, true,
       IPCamLiveVC::kTagNoWLed},
      {"presets warned", &IPCamLiveVC::ptzButtonPTClick, &IPCamLiveVC::_ptzButtonPT, true, IPCamLiveVC::kTagNoPTZ},
      {"lullaby warned", &IPCamLiveVC::ptzButtonLullabyClick, &IPCamLiveVC::_ptzButtonLullaby, true,
       IPCamLiveVC::kTagNoLullaby},
      {"white light opens", &IPCamLiveVC::ptzButtonWLedClick, &IPCamLiveVC::_ptzButtonWLED, false, 0},
      {"HD opens", &IPCamLiveVC::ptzButtonHDClick, &IPCamLiveVC::_ptzButtonHD, false, 0},
  };
  for (const auto& c : cases) {
    resetPresenter();
    auto page = make(1, info);
    window->setRootViewController(page);
    Button& b = *((*page).*c.button);
    UIButton_TessaraFeatureButton::setStatus(b, c.warned ? 1 : 0);
    ((*page).*c.tap)(&b);
    if (c.alertTag != 0) {
      EXPECT_EQ(driver.alertTag(), c.alertTag) << c.name;
      const char* message = c.alertTag == IPCamLiveVC::kTagFirmware ? "NEW_FW_AVAILABLE" : "FUNCTION_NOT_WORK_NOW";
      EXPECT_EQ(driver.alertMessage(), platform::localizedString(message)) << c.name;
      EXPECT_FALSE(page->activeSubMenu()) << c.name;
    } else {
      EXPECT_FALSE(driver.hasAlert()) << c.name;
      EXPECT_TRUE(page->activeSubMenu()) << c.name;
      EXPECT_TRUE(page->isSubMenuAnimating()) << c.name;
    }
    EXPECT_TRUE(page->autoHideTimerRunning()) << c.name;
    advance(1.0);
  }

  // While a menu slides, a tap does nothing, not even restart the auto-hide timer.
  resetPresenter();
  auto page = make(1, info);
  window->setRootViewController(page);
  page->ptzButtonHDClick(page->_ptzButtonHD.get());
  ASSERT_TRUE(page->isSubMenuAnimating());
  const auto menu = page->activeSubMenu();
  advance(0.1);
  page->_timerHideComponent->invalidate();
  page->ptzButtonWLedClick(page->_ptzButtonWLED.get());
  EXPECT_EQ(page->activeSubMenu(), menu);
  EXPECT_FALSE(page->autoHideTimerRunning());
}

TEST_F(TabletLiveActionsTest, ButtonsThatNeedAFrameWaitForIt) {
  platform::ui::testing::Driver driver(window);
  auto page = make(1, camera(Value::array({"FISHEYE", "2WA"}), Value::array({"FISHEYE", "2WA"})));
  window->setRootViewController(page);
  page->ptzButtonViewModeClick(page->_ptzButtonViewMode.get());
  page->ptzButtonPTModeClick(page->_ptzButtonPTMode.get());
  page->ptzButtonSnapshotClick(page->_ptzButtonSnapshot.get());
  page->ptzButtonWalkieTalieClick(page->_ptzButtonWalkieTalkie.get());
  const bool muted = isAudioMuted;
  page->ptzButtonMuteClick(page->_ptzButtonMute.get());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(page->activeSubMenu());
  EXPECT_FALSE(driver.hasAlert());
  EXPECT_EQ(isAudioMuted, muted);
  EXPECT_TRUE(page->autoHideTimerRunning()) << "the taps still restarted the auto-hide timer";
  showFrame(*page);
  page->ptzButtonViewModeClick(page->_ptzButtonViewMode.get());
  EXPECT_TRUE(page->activeSubMenu());
}

TEST_F(TabletLiveActionsTest, RefusedMicrophoneShowsItsAlertAndStartsNoTalk) {
  platform::ui::testing::Driver driver(window);
  // The answer comes from another thread, after the tap returned.
  platform::media::setRecordPermissionResponder([](platform::media::RecordPermissionCallback answer) {
    std::thread([answer] { answer(false); }).detach();
  });
  auto page = make(1, camera(Value::array({"2WA"}), Value::array({"2WA"})));
  window->setRootViewController(page);
  showFrame(*page);
  page->ptzButtonWalkieTalieClick(page->_ptzButtonWalkieTalkie.get());
  EXPECT_FALSE(page->_twoWayAudioIndicatorView) << "nothing starts before the answer";
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return driver.hasAlert(); }, std::chrono::seconds(10)));
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("IPCAM_MICROPHONE_DENIED_ALERT_TITLE"));
  EXPECT_FALSE(page->_twoWayAudioIndicatorView) << "no talk-back was started";
  resetPresenter();
  // Granted: the talk starts (its spinner turns until the camera reports talking).
  platform::media::setRecordPermissionResponder(nullptr);
  page->ptzButtonWalkieTalieClick(page->_ptzButtonWalkieTalkie.get());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return page->_twoWayAudioIndicatorView != nullptr; },
                                                 std::chrono::seconds(10)));
  EXPECT_FALSE(driver.hasAlert());
}

TEST_F(TabletLiveActionsTest, AlertAnswersByTagAndButton) {
  NotificationLog posts({kNeedShowEmptyContentNotification});
  struct Case {
    const char* name;
    int64_t mode, tag, button;
    size_t emptyContentPosts;
  } cases[] = {
      {"2344 button 0", 1, IPCamLiveVC::kTagMessage, 0, 1},   {"2345 button 1 retries", 1, IPCamLiveVC::kTagMessageRetry, 1, 0},
      {"2346 does nothing", 1, IPCamLiveVC::kTagAlbumError, 0, 0}, {"untagged", 1, 0, 0, 1},
      {"unknown tag from 2304", 1, 2399, 0, 0},
  };
  for (const auto& c : cases) {
    posts.names.clear();
    auto page = make(c.mode);
    page->answerAlert(c.tag, c.button, c.button == 0);
    EXPECT_EQ(posts.count(kNeedShowEmptyContentNotification), c.emptyContentPosts) << c.name;
    if (c.tag == IPCamLiveVC::kTagMessageRetry) {
      EXPECT_TRUE(page->startRequestPending()) << c.name;
    }
  }
  // 2339 resumes with a fresh budget.
  auto page = make(1);
  page->setLeftRelayTime(0);
  page->answerAlert(IPCamLiveVC::kTagRelayExpired, 1, false);
  EXPECT_EQ(page->getLeftRelayTime(), page->getInitRelayTime());
  EXPECT_TRUE(page->isConnecting());
  EXPECT_TRUE(IPCamLiveVC::timeoutHiddenFlag());
}

TEST_F(TabletLiveActionsTest, RecordingFollowsItsEventsAndItsLimit) {
  platform::ui::testing::Driver driver(window);
  auto page = make(1);
  window->setRootViewController(page);
  showFrame(*page);
  page->_ptzButtonInfo->setEnabled(true);
  page->_ptzButtonSpeaker->setEnabled(true);
  page->doStartStopLiveViewRecording(nullptr);
  EXPECT_FALSE(page->isRecording()) << "the request alone does not make a recording";
  ASSERT_TRUE(page->recordingTimerRunning());
  EXPECT_FALSE(page->_ptzButtonMRecording->isEnabled());
  page->applyRecordingEvent(256);
  EXPECT_TRUE(page->isRecording());
  EXPECT_TRUE(page->_ptzButtonMRecording->isEnabled());
  EXPECT_FALSE(page->_ptzButtonInfo->isEnabled());
  EXPECT_TRUE(page->_ptzButtonSpeaker->isEnabled()) << "the camera speaker stays usable";
  ASSERT_TRUE(page->_recordingTime);
  ASSERT_TRUE(page->_recordingIndicatorFrame);
  EXPECT_FALSE(page->_recordingIndicatorFrame->isHidden()) << "the recording display shows";
  advance(65);
  EXPECT_EQ(page->_recordingTime->text(), "1:05");
  // The writer fails: unlocked, the limit cancelled, the display gone, the failure said.
  page->applyRecordingEvent(258);
  EXPECT_FALSE(page->isRecording());
  EXPECT_TRUE(page->_recordingIndicatorFrame->isHidden());
  EXPECT_FALSE(page->recordingTimerRunning());
  EXPECT_TRUE(page->_ptzButtonInfo->isEnabled());
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("RECORDING_FAIL_MSG"));
  resetPresenter();
  // A new recording gets its whole 180 s: the first one's limit cannot cut it short.
  page->doStartStopLiveViewRecording(nullptr);
  page->applyRecordingEvent(256);
  EXPECT_FALSE(page->_recordingIndicatorFrame->isHidden());
  EXPECT_EQ(page->_recordingTime->text(), "0:00") << "the new recording counts from 0";
  advance(179);
  EXPECT_TRUE(page->isRecording());
  EXPECT_FALSE(driver.hasAlert());
  advance(1.5);
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("OVER_RECORDING_ALERT_MSG"));
  page->applyRecordingEvent(257);
  EXPECT_FALSE(page->isRecording());
  EXPECT_TRUE(page->_recordingIndicatorFrame->isHidden());
}

// A phone-side recording ends when the relay time is used up (then the alert offers to resume,
// and swipes stop moving the camera whose video stopped) and when the page beside the list is left.
TEST_F(TabletLiveActionsTest, UsedUpRelayTimeOrLeavingEndsTheRecording) {
  platform::ui::testing::Driver driver(window);
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "leaving" : "relay time used up");
    resetPresenter();
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", camera(Value::array({"PTZ"}), Value::array({"PTZ"})),
                                    IPCamLiveVC::kModePage, 3, false, 300, 1);
    nav->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    showFrame(*page);
    page->_ptDic = Value{{"CurrentX", 0}, {"CurrentY", 0}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
    page->scrollViewDidZoom(true);
    ASSERT_TRUE(page->_startPan);
    page->doStartStopLiveViewRecording(nullptr);
    page->applyRecordingEvent(256);
    ASSERT_TRUE(page->isRecording());
    ASSERT_TRUE(page->_ptzButtonMRecording->isEnabled());
    if (leave) {
      nav->popViewControllerAnimated(false);
      platform::RunLoop::main().runUntilIdle();
    } else {
      page->triggerCamTimer();
      EXPECT_EQ(page->getLeftRelayTime(), 0);
    }
    // The camera's first sound arrives only now: it doesn't offer the button while the writer stops.
    page->_hasAudioStreaming = false;
    page->didIPCamAudioData(page->deviceKey(), std::vector<uint8_t>(160, 0xFF),
                            platform::media::AudioStreamBasicDescription{}, Value());
    EXPECT_FALSE(page->_ptzButtonMRecording->isEnabled()) << "the writer was asked to stop";
    EXPECT_FALSE(page->recordingTimerRunning());
    page->applyRecordingEvent(257);
    EXPECT_FALSE(page->isRecording());
    if (!leave) {
      EXPECT_EQ(driver.alertTag(), IPCamLiveVC::kTagRelayExpired);
      EXPECT_FALSE(page->_startPan) << "no swipe moves the camera until the video is resumed";
    }
  }
}

// A recording needs 150 MiB free, counted to the byte: one byte short is the capacity alert and no
// recording; exactly the limit starts the phone's movie writer under its 180 s limit.
TEST_F(TabletLiveActionsTest, RecordingNeedsItsFreeSpaceToTheByte) {
  platform::ui::testing::Driver driver(window);
  auto page = make(1);
  window->setRootViewController(page);
  showFrame(*page);
  page->_ptzButtonMRecording->setEnabled(true);
  IPCamLiveVC::setFreeSpaceForTesting(IPCamLiveVC::kRecordingMinFreeBytes - 1);
  page->doStartStopLiveViewRecording(nullptr);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("CAPACITY_ALERT_MSG"));
  EXPECT_FALSE(page->recordingTimerRunning());
  EXPECT_TRUE(page->_ptzButtonMRecording->isEnabled()) << "no start was asked for";
  advance(1);
  EXPECT_FALSE(page->isRecording());
  resetPresenter();

  IPCamLiveVC::setFreeSpaceForTesting(IPCamLiveVC::kRecordingMinFreeBytes);
  page->doStartStopLiveViewRecording(nullptr);
  EXPECT_TRUE(page->recordingTimerRunning());
  EXPECT_FALSE(driver.hasAlert()) << driver.alertMessage();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return page->isRecording(); }, std::chrono::seconds(10)))
      << "the movie writer reported its start";
  page->doStartStopLiveViewRecording(nullptr);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !page->isRecording(); }, std::chrono::seconds(10)));
}

TEST_F(TabletLiveActionsTest, OverlayLayoutsAndAutoHideDelays) {
  auto full = make(2, camera(Value::array({"PTZ"}), Value::array({"PTZ"})));
  window->setRootViewController(full);
  full->setLiveViewHudType(IPCamLiveVC::kHudInfo);
  EXPECT_FALSE(full->_infoView->isHidden());
  EXPECT_TRUE(full->_ptzButtonInfo->isSelected());
  EXPECT_FALSE(full->_ptzScrollView->isHidden());
  full->resetAutomaticallyHideTimer();
  advance(4.9);
  EXPECT_FALSE(full->_infoView->isHidden());
  advance(0.2);
  EXPECT_EQ(full->hudType(), IPCamLiveVC::kHudNone) << "the info panel goes after 5 s";
  EXPECT_TRUE(full->_infoView->isHidden());
  EXPECT_TRUE(full->_ptzScrollView->isHidden());
  // With a move pending, 8 s.
  full->setLiveViewHudType(IPCamLiveVC::kHudInfo);
  full->_isPTZOperating = true;
  full->resetAutomaticallyHideTimer();
  advance(7.9);
  EXPECT_EQ(full->hudType(), IPCamLiveVC::kHudInfo);
  advance(0.2);
  EXPECT_EQ(full->hudType(), IPCamLiveVC::kHudNone);
  // The pad style: 258 shows the pad instead of the miniature.
  full->updatePTModeto(1);
  EXPECT_EQ(full->hudType(), IPCamLiveVC::kHudPT);
  ASSERT_TRUE(full->ptBtnView);
  EXPECT_TRUE(full->ptBtnView->view()->superview());
  EXPECT_TRUE(full->ptMini->isHidden());
  full->updatePTModeto(0);
  EXPECT_FALSE(full->ptBtnView->view()->superview());
  EXPECT_FALSE(full->ptMini->isHidden());
}

// In full screen the picture fills the screen: a tap on it brings the hidden bars back (their
// snapshot and back buttons are reachable no other way).
TEST_F(TabletLiveActionsTest, FullScreenTapOnThePictureBringsTheBarsBack) {
  auto full = make(2, camera(Value::array({"PTZ"}), Value::array({"PTZ"})));
  window->setRootViewController(full);
  window->layoutIfNeeded();
  full->setLiveViewHudType(IPCamLiveVC::kHudNone);
  full->_ptzScrollView->setHidden(true);
  ASSERT_EQ(full->featureLevels().ptz, 2) << "a pan/tilt camera: its picture toggles the pan/tilt miniature";
  full->singleTapGestureCaptured({10, 10}, full->_liveImage.get());
  EXPECT_FALSE(full->_ptzScrollView->isHidden());
}

TEST_F(TabletLiveActionsTest, TheOpenerTakesTheFullScreensStateBack) {
  struct Case {
    int64_t ir, kept;
    const char* image;
  } cases[] = {{0, 0, "liveview_control_nightview_auto_normal"}, {1, 0, "liveview_control_nightview_auto_normal"},
               {2, 2, "liveview_control_nightview_off_normal"},  {3, 3, "liveview_control_nightview_on_normal"},
               {4, 0, "liveview_control_nightview_auto_normal"}, {7, 7, "liveview_control_nightview_off_normal"}};
  for (const auto& c : cases) {
    auto page = make(1);
    // The image before: "off", so an unchanged image shows.
    page->_ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_off_normal"));
    auto full = make(2);
    IPCamLiveVCBackState state;
    state.leftRelayTime = 42;
    state.zoomLevel = 2;
    state.irStatus = c.ir;
    state.hdResolution = "480P";
    state.hdTotalCount = 2;
    state.hdTotalArray = std::vector<std::string>{"480P", "720P"};
    state.recording = true;
    page->onBackFromFullScreen(state, *full);
    EXPECT_EQ(page->_IR_Status, c.kept) << c.ir;
    EXPECT_EQ(page->_ptzButtonIR->backgroundImageForState(StateNormal)->name(), c.image) << c.ir;
    EXPECT_EQ(page->getLeftRelayTime(), 42);
    EXPECT_EQ(page->zoomLevel(), 2);
    EXPECT_EQ(page->_HD_NowResolution, std::optional<std::string>("480P"));
    EXPECT_EQ(page->_HD_AllResolutionArray, (std::vector<std::string>{"480P", "720P"}));
    EXPECT_EQ(page->_ptzButtonHD->backgroundImageForState(StateNormal)->name(), "liveview_control_480p_normal");
    EXPECT_TRUE(page->_ptzButtonHD->isEnabled());
    EXPECT_TRUE(page->_audioRecording);
  }
  // During a recording the HD button only keeps its later state.
  auto page = make(1);
  page->_liveRecording = true;
  page->_ptzButtonHD->setEnabled(false);
  page->onBackFromFullScreen(IPCamLiveVCBackState{}, *page);
  EXPECT_FALSE(page->_ptzButtonHD->isEnabled());
  EXPECT_TRUE(page->shouldHDEnable);
}

TEST_F(TabletLiveActionsTest, MusicStateAndSDCardChoice) {
  auto page = make(1, camera(Value::array({"LULLABY"}), Value::array({"LULLABY"})));
  ASSERT_TRUE(page->_lullabyPanelView);
  // The panel's action button offers "stop" (tag 1) while the camera plays, "play" (0) otherwise.
  const auto offered = [&] { return page->_lullabyPanelView->actionButton->tag(); };
  page->updateDeviceStatus(Value{{"UPDATE_CAM_STATUS", Value{{"playing_music", 1}}}});
  EXPECT_TRUE(page->_camIsPlayingMusic);
  EXPECT_EQ(offered(), 1);
  // Status updates without the camera's status keep the music playing.
  page->updateDeviceStatus(Value{{"MD", Value{{"MotionDetection_Status", "1"}}}});
  page->updateDeviceStatus(Value{{"SD", Value{{"SoundDetection_Status", "0"}}}});
  EXPECT_TRUE(page->_camIsPlayingMusic);
  EXPECT_EQ(offered(), 1) << "the panel still offers stop";
  page->updateDeviceStatus(Value{{"UPDATE_CAM_STATUS", Value{{"playing_music", 0}}}});
  EXPECT_FALSE(page->_camIsPlayingMusic);
  EXPECT_EQ(offered(), 0);

  page->didSelectSDMusic("rain|f.mp3|f");
  EXPECT_FALSE(page->_lullabyPanelView->isEnable()) << "waits for the camera's answer";
  page->updateDeviceStatus(Value{{"PlaySystemMusic", Value::object()}});
  EXPECT_TRUE(page->_lullabyPanelView->isEnable());
}

}  // namespace

namespace {

struct Opener : IPCamLiveVCDelegate {
  int backs = 0;
  void onBackFromFullScreen(const IPCamLiveVCBackState&, IPCamLiveVC&) override { ++backs; }
};

// Back from full screen while the phone records asks first: cancelled, the page stays and records
// on; confirmed, the recording stops and the opener takes the state back.
TEST_F(TabletLiveActionsTest, BackWhileRecordingAsksFirst) {
  platform::ui::testing::Driver driver(window);
  for (const bool confirm : {false, true}) {
    resetPresenter();
    auto opener = std::make_shared<Opener>();
    auto full = make(2);
    full->setDelegate(opener);
    window->setRootViewController(full);
    showFrame(*full);
    full->doStartStopLiveViewRecording(nullptr);
    // The phone's movie writer reports its start on the main loop: a start reported after the
    // answer below would mark the page recording again.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return full->isRecording(); }, std::chrono::seconds(10)));
    full->fullScreenBackButtonClick(nullptr);
    ASSERT_EQ(driver.alertTag(), IPCamLiveVC::kTagStopRecording) << confirm;
    EXPECT_EQ(driver.alertMessage(), platform::localizedString("STOP_RECORDING_ALERT_MSG"));
    EXPECT_EQ(opener->backs, 0) << "nothing goes back before the answer";
    const auto buttons = driver.alertButtons();
    ASSERT_FALSE(buttons.empty());
    ASSERT_TRUE(driver.answerAlert(confirm ? buttons.back() : buttons.front())) << driver.lastError();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(opener->backs, confirm ? 1 : 0) << confirm;
    EXPECT_EQ(full->isRecording(), !confirm) << confirm;
    if (!confirm) {
      // The recording the page kept is ended as its button would, and the writer reports its end
      // before the next round starts one.
      full->doStartStopLiveViewRecording(nullptr);
      ASSERT_TRUE(
          platform::RunLoop::main().runUntil([&] { return !full->isRecording(); }, std::chrono::seconds(10)));
    }
    EXPECT_FALSE(full->recordingTimerRunning());
  }
}

}  // namespace

namespace {

// A recording on the page beside the list locks the real device list through "handleManualRecording"
// and each of its ends unlocks it.
TEST_F(TabletLiveActionsTest, RecordingLocksAndUnlocksTheDeviceList) {
  auto list = std::make_shared<RemoteDeviceListViewController>();
  auto page = make(1);
  auto split = std::make_shared<SplitViewController>();
  split->setViewControllers({std::make_shared<NavigationController>(list), std::make_shared<NavigationController>(page)});
  window->setRootViewController(split);
  window->layoutIfNeeded();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(list->view()->window()) << "the list is on screen";
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  struct Step {
    uint64_t event;
    bool locked;
  } steps[] = {{256, true}, {257, false}, {256, true}, {259, false}};
  for (const auto& s : steps) {
    resetPresenter();
    page->applyRecordingEvent(s.event);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(!list->view()->isUserInteractionEnabled(), s.locked) << s.event;
    if (auto refresh = list->navigationItem().rightBarButtonItem()) {
      EXPECT_EQ(!refresh->isEnabled(), s.locked) << s.event;
    }
  }
}

}  // namespace

namespace {

// The hub's configuration with the new generation's promotion published and its store address.
struct PromotionSeam : RecordingSeam {
  Value getTessaraConfig(Tsi&) override {
    return Value{{"published", true}, {"ios", "https://store.example.test/gen2"}};
  }
};

// A promoted model's first start offers the new generation (2384) before anything is asked. Any
// answer but the first forgets the offer for the camera, leaves the page for the list and opens the
// store; the first goes on to the firmware offer (2311) when the firmware lags, and otherwise asks
// for the video.
TEST_F(TabletLiveActionsTest, ThePromotionsAnswersLeaveForTheStoreOrGoOn) {
  platform::ui::testing::Driver driver(window);
  auto app = tessaraLiteAppDelegate::create();
  HubIntegratorSeam::install(std::make_shared<PromotionSeam>());
  struct Case {
    const char* name;
    const char* firmwareUpToDate;
    bool leave;           // the second button
    int64_t next;         // the alert that follows, 0: none
    bool videoAsked;
  } cases[] = {
      {"to the store", "1", true, 0, false},
      {"not now, firmware lags", "0", false, IPCamLiveVC::kTagFirmware, false},
      {"not now, firmware up to date", "1", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetPresenter();
    for (const char* k : {"firsttap", "promote_gen2"}) platform::UserDefaults::standard().removeObjectForKey(k);
    Value info = camera();
    info["model"] = "TC-2100";
    info["fw_uptodate"] = c.firmwareUpToDate;
    auto root = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(root);
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", info, 1, 0, true, 300, 300);
    window->setRootViewController(nav);
    nav->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(driver.alertTag(), IPCamLiveVC::kTagPromotion);
    EXPECT_FALSE(page->startRequestPending()) << "nothing is asked before the answer";
    const size_t opened = Application::shared().openedURLs().size();
    const auto buttons = driver.alertButtons();
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(driver.answerAlert(c.leave ? buttons.back() : buttons.front())) << driver.lastError();
    platform::RunLoop::main().advanceSeconds(1);
    if (c.next != 0) {
      EXPECT_EQ(driver.alertTag(), c.next);
    } else {
      EXPECT_FALSE(driver.hasAlert()) << driver.alertMessage();
    }
    EXPECT_EQ(page->startRequestPending(), c.videoAsked);
    EXPECT_EQ(nav->topViewController() == root, c.leave) << "only the store answer leaves the page";
    if (c.leave) {
      ASSERT_EQ(Application::shared().openedURLs().size(), opened + 1);
      EXPECT_EQ(Application::shared().openedURLs().back(), "https://store.example.test/gen2");
      // The offer was forgotten for the camera: the next start offers it again.
      EXPECT_TRUE(app->checkPromoteGen2FirstTap(page->deviceKey(), false));
    } else {
      EXPECT_EQ(Application::shared().openedURLs().size(), opened);
    }
  }
  HubIntegratorSeam::install(seam);
}

}  // namespace
