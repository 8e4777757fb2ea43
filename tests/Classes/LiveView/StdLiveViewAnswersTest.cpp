// The phone live panel's answer side over the real hub and integrator on the virtual clock: camera
// events reach the panel through the hub's own dispatch, the configuration walk sets and marks the
// feature buttons, feature commands reach a simulated camera as its requests, the recording and
// privacy locks, the status strip's detection marks, snapshots into the album, the recording
// events and the lullaby panel's answers.
#include <filesystem>

#include "Classes/LiveView/StdLiveViewFixture.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/SystemSound.h"

namespace {

using namespace stdlive_testing;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;

// Decodes percent-escapes and turns "+" into a space, so "mode%3Dnight+on" becomes "mode=night
// on". The two characters after "%" must be hex digits, because std::stoi throws when it finds
// none to convert.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the string: in "a%2" the "%" sits at index 1 and 1 + 2 is not
    // below 3, so it is copied as plain text instead of being decoded.
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i] == '+' ? ' ' : s[i]);
    }
  }
  return out;
}

// Logs the recording callbacks in the order they arrive. The tests compare the whole list, so a
// repeated or misplaced callback fails them just as a missing one does.
struct RecordingAsker : StdLiveViewRecordingDelegate {
  std::vector<std::string> calls;
  void stdLiveViewRecordingReady() override { calls.push_back("ready"); }
  void stdLiveViewRecordingSuccess() override { calls.push_back("success"); }
  void stdLiveViewRecordingFailed() override { calls.push_back("failed"); }
};

class StdLiveViewAnswersTest : public StdLiveViewFixture {
 protected:
  // The alert holder and the album's permission outlive a single test. A test that leaves an alert
  // queued or the album denied would change the next one, so both are put back before the base
  // fixture goes down.
  void TearDown() override {
    myUIString::sharedInstance()->reSetAlert();
    myUIString::sharedInstance()->discardQueuedAlerts();
    platform::media::PhotoAlbum::setAuthorizationStatus(platform::media::PhotoAlbum::kAuthorizationAuthorized);
    StdLiveViewFixture::TearDown();
  }
  // A local panel for a camera with every picture feature, registered at the hub for the MAC.
  std::shared_ptr<StdLiveView> registeredPanel(bool local = true) {
    auto p = panelFor(camera({"PTZ", "IR", "WLED", "FISHEYE", "LULLABY", "2WA"}), local);
    // The connection type must match the panel: 1 for a local one, 2 for a cloud one. Events are
    // sent with the same pair of key and type, which is why the cloud test passes "10000001" and 2
    // instead of the defaults of event().
    hub->camSetDelegate(local ? 1 : 2, p->deviceKey(), p, nullptr);
    return p;
  }
  // The hub's own event road to the registered panel (the record the integrator's events make).
  void event(int64_t code, Value others = Value::object(), const std::string& key = kMac, int64_t connType = 1) {
    // The event's name is built from the decimal code, so 0x503 travels as "E1283".
    hub->didTSIEvent(key, code, "E" + std::to_string(code), connType, others);
  }
  // "TYPE" names the group that was asked for, while the other keys are the groups that came back.
  // Keeping the two apart lets a test send an answer whose requested group is missing, as
  // config("IR", Value::object()) does.
  static Value config(const char* type, Value groups) {
    groups["TYPE"] = type;
    return groups;
  }
  // The request the camera logged last on the path, decoded; "" when none came.
  std::string awaitRequest(const char* path, size_t before) {
    // The caller must read the count for "before" ahead of the command. Taken afterwards, it could
    // already include the request, and the wait would run out although the camera had been
    // reached.
    if (!waitFor([&] { return cam_->requestCount(path) > before; })) return "";
    const auto req = cam_->http().lastRequest(path);
    // Target and body are joined with "&", so a parameter is found whether the command sent it in
    // the query or in the body.
    return req ? unescape(req->target + "&" + req->body) : "";
  }
  // The pointer to member picks the same button on the normal and the full-screen bar. A button
  // that a bar does not have counts as disabled, and a difference between the bars is reported
  // without ending the test.
  static bool enabled(const std::shared_ptr<StdLiveView>& p, std::shared_ptr<Button> LiveViewScrollView::* b) {
    const bool a = (*p->stdscrollView).*b && ((*p->stdscrollView).*b)->isEnabled();
    const bool f = (*p->fullscrollView).*b && ((*p->fullscrollView).*b)->isEnabled();
    EXPECT_EQ(a, f) << "both bars alike";
    return a;
  }
  // The loop is drained first, so an alert that was queued on it is up before the check. A null
  // result means that no alert is showing.
  std::shared_ptr<platform::ui::AlertView> shownAlert() {
    platform::RunLoop::main().runUntilIdle();
    return myUIString::sharedInstance()->isAlertShowing() ? myUIString::sharedInstance()->errorAlert() : nullptr;
  }
  // Dismisses with button 0, clears the shared alert state and then drains the loop, so that
  // whatever the dismissal queued has run before the next case starts.
  void dismissAlert() {
    if (auto a = myUIString::sharedInstance()->errorAlert()) a->dismissWithClickedButtonIndex(0, false);
    myUIString::sharedInstance()->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
  }

};

// ---- events ----

TEST_F(StdLiveViewAnswersTest, EventsFromTheHubsRoad) {
  // One event code with the alert it should raise and whether it ends the panel's tick. In
  // alertTag, kTagMainTimer stands for the whole group of stopping alerts, whose real tag is the
  // event code.
  struct Case {
    int64_t code;
    int64_t alertTag;  // 0: none
    bool stops;
  };
  // Three outcomes are covered: five codes stop the tick and raise an alert, three talk-back
  // errors raise an alert but leave the tick running, and two codes do neither.
  for (const Case& c : {Case{0x504, StdLiveView::kTagMainTimer, true}, Case{0x505, StdLiveView::kTagMainTimer, true},
                        Case{0x510, StdLiveView::kTagMainTimer, true}, Case{0x304, StdLiveView::kTagMainTimer, true},
                        Case{0x30A, StdLiveView::kTagMainTimer, true}, Case{0x517, StdLiveView::kTagTwoWayError, false},
                        Case{0x518, StdLiveView::kTagTwoWayError, false},
                        Case{0x519, StdLiveView::kTagTwoWayError, false}, Case{0x305, 0, false},
                        Case{0x512, 0, false}}) {
    SCOPED_TRACE(c.code);
    // A fresh panel takes over the registration in each round, so a tick stopped by one code
    // cannot decide the result of the next.
    auto p = registeredPanel();
    event(0x503);
    // The tick has to be running before the tested code arrives. Otherwise a stopping code would
    // seem to work on a timer that had not been started.
    ASSERT_TRUE(p->infotimer) << "video connected starts the tick";
    EXPECT_FALSE(p->mainTimer);
    EXPECT_EQ(p->tunnelConnType, 1);
    event(c.code);
    auto alert = shownAlert();
    EXPECT_EQ(static_cast<bool>(alert), c.alertTag != 0);
    // The stopping alerts carry their event code as the tag (their dismissal leaves the live view).
    if (alert) {
      // For 0x504 the tag must be 1284, the code itself; for 0x517 it must be kTagTwoWayError as
      // the table says.
      EXPECT_EQ(alert->tag(), c.alertTag == StdLiveView::kTagMainTimer ? c.code : c.alertTag);
    }
    EXPECT_EQ(static_cast<bool>(p->infotimer), !c.stops) << "stopped, or the panel stays";
    dismissAlert();
  }
}

TEST_F(StdLiveViewAnswersTest, OtherDevicesAndTunnelReadyChangeNothing) {
  auto p = registeredPanel();
  // The panel is local: an event naming the camera by its number is another device's.
  hub->camSetDelegate(2, "10000001", p, nullptr);
  // The panel is registered under this key too, so the event does reach it, and the panel itself
  // has to turn it down. The connection type is stored before that decision, which is why it
  // changes to 2 while the tick stays off.
  event(0x503, Value::object(), "10000001", 2);
  EXPECT_FALSE(p->infotimer);
  EXPECT_EQ(p->tunnelConnType, 2) << "the connection type is kept from every event";
  int posted = 0;
  auto observer = std::make_shared<int>(0);
  // The address of the heap int serves only as the observer's identity. The callback counts into a
  // local variable by reference, so it must be removed before the test returns.
  NotificationCenterHandler::sharedInstance().addObserver(observer.get(), "enableMenuButton", nullptr,
                                                          [&](const platform::Notification&) { ++posted; });
  event(0x20A);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(p->infotimer);
  EXPECT_FALSE(shownAlert());
  NotificationCenterHandler::sharedInstance().removeObserver(observer.get());
}

// ---- the configuration walk ----

TEST_F(StdLiveViewAnswersTest, ConfigurationWalkSetsAndMarksTheButtons) {
  auto p = registeredPanel();
  // Reads the mark of the button on the normal bar: 0 is unmarked, 1 is marked. The mark is
  // separate from being enabled, and a marked button can still be tapped.
  auto status = [](const std::shared_ptr<StdLiveView>& panel, std::shared_ptr<Button> LiveViewScrollView::* b) {
    return UIButton_TessaraFeatureButton::status(*((*panel->stdscrollView).*b));
  };
  // "PRIVACY" true: the cover, and no other group applies.
  p->_privacyView = PrivacyView::initWithFrame(p->cameraLiveView->frame());
  // The cover is put in place by hand and hidden, so that only the event can be what shows it.
  p->cameraLiveView->addSubview(p->_privacyView);
  p->_privacyView->setHidden(true);
  // Privacy and a night view group arrive in one answer. The same IR group enables the button when
  // it comes alone just below, so a button that stays off here shows that privacy ends the walk
  // early.
  event(0x511, config("IR", Value{{"PRIVACY", true}, {"IR", {{"IR_Status", 3}}}}));
  EXPECT_FALSE(p->_privacyView->isHidden());
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::irButton)) << "nothing else applied";

  // Night view: 0/2/3 pick the image, 1 (manual) and 4 (schedule) change nothing.
  event(0x511, config("IR", Value{{"IR", {{"IR_Status", 3}}}}));
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::irButton));
  // The image chosen for status 3 is the reference for the next two answers: 1 and 4 must leave
  // exactly this one in place.
  const auto night = p->stdscrollView->irButton->backgroundImageForState(StateNormal);
  ASSERT_TRUE(night);
  for (int unchanged : {1, 4}) {
    event(0x511, config("IR", Value{{"IR", {{"IR_Status", unchanged}}}}));
    EXPECT_EQ(p->stdscrollView->irButton->backgroundImageForState(StateNormal), night) << unchanged;
  }
  EXPECT_EQ(status(p, &LiveViewScrollView::irButton), 0u);
  // A group asked for and missing marks its buttons.
  event(0x511, config("IR", Value::object()));
  EXPECT_EQ(status(p, &LiveViewScrollView::irButton), 1u);
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::irButton));

  // Fisheye: exactly two keys, else ignored.
  p->enableToolBarFishEye(false);
  event(0x511, config("FISHEYE", Value{{"FISHEYE", {{"FishEye_MountType", "C"}, {"FishEye_ViewMode", "1R"}, {"X", 1}}}}));
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::feButton)) << "three keys: ignored";
  event(0x511, config("FISHEYE", Value{{"FISHEYE", {{"FishEye_MountType", "C"}, {"FishEye_ViewMode", "1R"}}}}));
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::feButton));
  EXPECT_EQ(p->mountType, "C");

  // Pan/tilt: all six keys with ranges give the miniature; a missing key marks the mode button.
  event(0x511, config("PTZ", Value{{"PTZ", {{"CurrentX", 10}, {"MinX", 0}, {"MaxX", 100}, {"CurrentY", 5}}}}));
  EXPECT_EQ(status(p, &LiveViewScrollView::ptUIButton), 1u) << "Y range missing";
  // All six keys are here, but MinY and MaxY are both 5. A range of zero length is handled like a
  // missing key.
  event(0x511, config("PTZ", Value{{"PTZ",
                                    {{"CurrentX", 10}, {"MinX", 0}, {"MaxX", 100}, {"CurrentY", 5}, {"MinY", 5},
                                     {"MaxY", 5}}}}));
  EXPECT_EQ(status(p, &LiveViewScrollView::ptUIButton), 1u) << "empty Y range";
  // X 10 lies in 0 to 100 and Y 5 in 0 to 10, so the answer is usable. It also has to clear the
  // mark left by the two answers before it.
  event(0x511, config("PTZ", Value{{"PTZ",
                                    {{"CurrentX", 10}, {"MinX", 0}, {"MaxX", 100}, {"CurrentY", 5}, {"MinY", 0},
                                     {"MaxY", 10}}}}));
  EXPECT_EQ(status(p, &LiveViewScrollView::ptUIButton), 0u);
  EXPECT_TRUE(p->_startPan);

  // Resolution: the user default, the images, and the resolution button may be enabled.
  event(0x511, config("PROFILE", Value{{"PROFILE", {{"CURR_RESOLUTION", "480P"}, {"ALL_RESOLUTION", {"240P", "480P"}}}}}));
  // The current resolution goes into the user defaults as well as the panel. updateHDButton later
  // compares against this stored value to decide whether a choice is a change.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("resolution"), "480P");
  EXPECT_TRUE(p->bHDenable);
  EXPECT_EQ(p->hdButtonArray, (std::vector<std::string>{"240P", "480P"}));
  EXPECT_EQ(p->stdscrollView->hdButton->backgroundImageForState(StateNormal),
            Image::named("liveview_control_480p_normal"));
  // The camera road hands the camera's stream profiles, one dictionary each: their names count.
  event(0x511,
        config("PROFILE", Value{{"PROFILE",
                                 {{"CURR_RESOLUTION", "240P"},
                                  {"ALL_RESOLUTION", Value::array({Value{{"RESOLUTION", "240P"}, {"format", 1}},
                                                                   Value{{"RESOLUTION", "720P"}, {"format", 2}}})}}}}));
  EXPECT_EQ(p->hdButtonArray, (std::vector<std::string>{"240P", "720P"}));
}

TEST_F(StdLiveViewAnswersTest, SpeakerOffRemovesTheTalkButtonLocallyAndWarnsOnACloudCamera) {
  auto local = registeredPanel(true);
  ASSERT_TRUE(local->stdscrollView->talkButton);
  // The size is taken before the answer, because a local panel drops the button from its feature
  // list as well as hiding it; the list must shrink by exactly one.
  const size_t before = local->stdscrollView->arBtnFeature().size();
  event(0x511, config("SPEAKER", Value{{"SPEAKER", {{"Speaker_Enable", false}}}}));
  EXPECT_TRUE(local->stdscrollView->talkButton->isHidden());
  EXPECT_EQ(local->stdscrollView->arBtnFeature().size(), before - 1);

  auto cloud = registeredPanel(false);
  // The same answer goes to the cloud panel under its own key. Here the button stays visible and
  // enabled and only gets the mark, so the user can still tap it.
  event(0x511, config("SPEAKER", Value{{"SPEAKER", {{"Speaker_Enable", false}}}}), "10000001", 2);
  EXPECT_FALSE(cloud->stdscrollView->talkButton->isHidden());
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*cloud->stdscrollView->talkButton), 1u);
  EXPECT_TRUE(cloud->stdscrollView->talkButton->isEnabled());
}

// ---- commands to the camera ----

TEST_F(StdLiveViewAnswersTest, PictureCommandsReachTheCamera) {
  // The simulated camera must be serving its settings paths before the first command, since the
  // checks below read the requests it logged.
  startSettingsCamera();
  auto p = registeredPanel();
  p->bHDenable = true;
  p->enableToolBarPTZ(true);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* path;
    const char* expect;
  };
  // The words are matched with their case: "auto" sends mode=auto, while "AUTO" falls through to
  // action=off. An unknown night view word such as "dusk" becomes auto, and "4r" is sent as 4R.
  // Each expected text is looked for inside the decoded request.
  const std::vector<Case> cases = {
      {"night", [&] { p->updateIRButton("night", true); }, "/config/icr.cgi", "mode=night"},
      {"day", [&] { p->updateIRButton("day", true); }, "/config/icr.cgi", "mode=day"},
      {"night view other", [&] { p->updateIRButton("dusk", true); }, "/config/icr.cgi", "mode=auto"},
      {"fisheye 1O", [&] { p->updateFishEyeButton("1O", true); }, "/config/displaymode.cgi", "mode=1O"},
      {"fisheye 4r", [&] { p->updateFishEyeButton("4r", true); }, "/config/displaymode.cgi", "mode=4R"},
      {"white light on", [&] { p->updateWLEDButton("on", true); }, "/config/light_ctrl.cgi", "mode=active"},
      {"white light auto", [&] { p->updateWLEDButton("auto", true); }, "/config/light_ctrl.cgi", "mode=auto"},
      {"white light AUTO", [&] { p->updateWLEDButton("AUTO", true); }, "/config/light_ctrl.cgi", "action=off"},
      {"brightness", [&] { p->updateBrightness(70, false); }, "/config/sensor.cgi", "BrightnessControl=70"},
      {"speaker volume", [&] { p->updateCamSpeakerVolume(40, false); }, "/config/speaker.cgi", "volume=40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = cam_->requestCount(c.path);
    c.call();
    // The camera may log a command's unanswered first try and its retry: the newest request of the
    // path is read once it holds what this command sends (or the wait ends and the check fails).
    std::string req = awaitRequest(c.path, before);
    // The count is already above "before" at this point, so each poll returns at once with the
    // newest request. req keeps the last one read, which the failure message then prints.
    waitFor([&] { return (req = awaitRequest(c.path, before)).find(c.expect) != std::string::npos; });
    EXPECT_NE(req.find(c.expect), std::string::npos) << req;
    // The busy flag and the buttons would otherwise wait for the camera's answer. They are reset
    // by hand so that each command starts from an idle panel.
    p->_isPTZOperating = false;
    p->enableToolBarPTZ(true);
  }
  // The brightness answer closes the hub's display and sets the button's value.
  event(0x52F, Value{{"Brightness", 70}});
  EXPECT_EQ(p->stdscrollView->BrightnessButton ? p->stdscrollView->BrightnessButton->tag() : 70, 70);

  // An unknown fisheye word is mode 6, which the camera does not take: nothing is sent.
  const size_t fe = cam_->requestCount("/config/displaymode.cgi");
  // The small "o" matters: "1O" was accepted above, "1o" is not. The clock then moves one second,
  // giving a request that was wrongly sent time to be logged before the counts are compared.
  p->updateFishEyeButton("1o", true);
  advance(1);
  EXPECT_EQ(cam_->requestCount("/config/displaymode.cgi"), fe);
  p->_isPTZOperating = false;

  // The resolution restarts video only when it differs from the stored one.
  platform::UserDefaults::standard().setObject("resolution", "720P");
  p->enableToolBarPTZ(true);
  p->updateHDButton("720P", true);
  EXPECT_FALSE(p->_isPTZOperating) << "the same resolution sends nothing";
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::snapshotButton));
  p->updateHDButton("1080P", true);
  EXPECT_TRUE(p->_isPTZOperating);
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::snapshotButton)) << "buttons wait for the answer";
  // No answer within 10 s: the buttons come back.
  advance(StdLiveView::kPictureAnswerWait - 0.5);
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::snapshotButton));
  advance(1);
  EXPECT_FALSE(p->_isPTZOperating);
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::snapshotButton));
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::hdButton));
}

TEST_F(StdLiveViewAnswersTest, PresetsMoveTheCameraOnlyToKnownNames) {
  startSettingsCamera();
  auto p = registeredPanel();
  // The preset's x is sent as "p" and its y as "t", so 120.7 must give a text beginning with p=120
  // and -40.2 one beginning with t=-40.
  p->_presetDic = Value{{"door", {{"x", 120.7}, {"y", -40.2}}}};
  const size_t before = cam_->requestCount("/config/ptz_move.cgi");
  p->didPresetClicked("window");
  // Proving that nothing was sent needs time to pass first; checked at once, the count would be
  // unchanged even if a request were on its way.
  advance(1);
  EXPECT_EQ(cam_->requestCount("/config/ptz_move.cgi"), before) << "an unknown name sends nothing";
  EXPECT_FALSE(p->_isPTZOperating);
  p->didPresetClicked("door");
  const std::string req = awaitRequest("/config/ptz_move.cgi", before);
  EXPECT_NE(req.find("p=120"), std::string::npos) << req;
  EXPECT_NE(req.find("t=-40"), std::string::npos) << req;
  // No answer event is sent in this test, so the panel is still busy with the move.
  EXPECT_TRUE(p->_isPTZOperating);
}

TEST_F(StdLiveViewAnswersTest, LullabyAnswersBecomeTheCamerasMusicRequests) {
  startSettingsCamera();
  auto p = registeredPanel();
  const size_t plays = cam_->requestCount("/music/sys_music_play.cgi");
  // A play request sets isConfiguring, and it stays set until event 0x526 reports the camera's
  // answer.
  p->onPlayClicked("brahms.mp3");
  std::string req = awaitRequest("/music/sys_music_play.cgi", plays);
  EXPECT_NE(req.find("brahms.mp3"), std::string::npos) << req;
  EXPECT_TRUE(p->_lullabyConfig.isConfiguring);
  event(0x526);
  EXPECT_FALSE(p->_lullabyConfig.isConfiguring) << "the camera's answer ends the wait";
  // A new song while playing plays it; the SD card's choice plays without its "|f" marker.
  const size_t sdPlays = cam_->requestCount("/music/sdcard_play.cgi");
  // The marker is removed wherever it stands, not just at the end: "night|f.mp3|f" becomes
  // "night.mp3". The cleaned name is both what the camera gets and what the panel keeps as the
  // song now playing.
  p->didSelectSDMusic("night|f.mp3|f");
  req = awaitRequest("/music/sdcard_play.cgi", sdPlays);
  EXPECT_NE(req.find("night.mp3"), std::string::npos) << req;
  EXPECT_EQ(p->_lullabyConfig.songType, LullabyConfig::kSongSDCard);
  EXPECT_EQ(p->_lullabyConfig.nowSDPlaying, "night.mp3");
  const size_t stops = cam_->requestCount("/music/music_stop.cgi");
  p->onStopClicked();
  // An empty text would mean that the wait ran out without a stop request.
  EXPECT_FALSE(awaitRequest("/music/music_stop.cgi", stops).empty());
  EXPECT_FALSE(p->_lullabyConfig.isPlaying);
  // Stopped: a timer choice is saved, not played.
  const size_t after = cam_->requestCount("/music/sys_music_play.cgi");
  p->onTimerClickedWithType(LullabyConfig::kTimer30);
  advance(1);
  EXPECT_EQ(cam_->requestCount("/music/sys_music_play.cgi"), after);
  // Reads the configuration back from the store by MAC instead of from the panel, which shows that
  // the choice was really saved.
  EXPECT_EQ(TessaraGlobalHandler::loadDeviceLullabyConfigByMac(kMac).timerType, LullabyConfig::kTimer30);
}

// ---- locks ----

TEST_F(StdLiveViewAnswersTest, RecordingLockRestoresWhatEachButtonHad) {
  auto p = registeredPanel();
  p->bHDenable = true;
  p->enableToolBarPTZ(true);
  // Brightness starts disabled with the value 30. Both halves matter at the end, where the enabled
  // state has changed but the value has not.
  p->enableBrightness(false, 30);
  p->setButtons(&LiveViewScrollView::mRecordingButton, true);
  // The panel keeps its delegate through a weak pointer, so the test has to hold the asker for as
  // long as callbacks are expected.
  auto asker = std::make_shared<RecordingAsker>();
  p->startLiveViewRecordingWithDelegate(asker);
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::mRecordingButton)) << "a request under way";
  // Status 256 moves the request to a running recording. The answer is handled on the main loop,
  // so the state is read only after the loop has been drained.
  p->onLiveViewRecordingDidReceiveData(LiveViewRecordingResponseData{256, {}, ""});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(p->isRecording);
  EXPECT_EQ(asker->calls, std::vector<std::string>{"ready"});
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::snapshotButton));
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::mRecordingButton)) << "the user can stop";
  EXPECT_FALSE(p->_recordingIndicatorFrame->isHidden());
  // Answers during the recording move only the flags.
  p->enableToolBarIR(false);
  // These two answers arrive under the lock. After the recording IR must be off and brightness on,
  // as reported here, yet the brightness value must still be 30 and not 90.
  p->enableBrightness(true, 90);
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::irButton));
  advance(1);
  EXPECT_EQ(p->_recordingTime->text(), "0:01");
  // One tick came from the clock above and 59 more are called directly, which makes 60 seconds and
  // tests the step from seconds to minutes.
  for (int i = 1; i < 60; ++i) p->blinkIndicatorFrame();
  EXPECT_EQ(p->_recordingTime->text(), "1:00");
  p->stopLiveViewRecording();
  // Status 259 ends the recording and reaches the asker as "failed". The lock is released on this
  // path too, so the buttons come back even when the recording did not succeed.
  p->onLiveViewRecordingDidReceiveData(LiveViewRecordingResponseData{259, {}, ""});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(p->isRecording);
  EXPECT_EQ(asker->calls, (std::vector<std::string>{"ready", "failed"}));
  EXPECT_TRUE(p->_recordingIndicatorFrame->isHidden());
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::snapshotButton));
  EXPECT_TRUE(enabled(p, &LiveViewScrollView::hdButton));
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::irButton)) << "the camera's latest";
  if (p->stdscrollView->BrightnessButton) {
    EXPECT_TRUE(p->stdscrollView->BrightnessButton->isEnabled());
    EXPECT_EQ(p->stdscrollView->BrightnessButton->tag(), 30) << "the value of a recording's answer is not kept";
  }
  EXPECT_FALSE(p->shouldSnapshotEnable) << "flags cleared";
  // A start while the button is off is ignored.
  p->setButtons(&LiveViewScrollView::mRecordingButton, false);
  auto ignored = std::make_shared<RecordingAsker>();
  p->startLiveViewRecordingWithDelegate(ignored);
  // The first asker is still registered, so the refused start returned before it could replace the
  // delegate.
  EXPECT_TRUE(p->_manualRecordingDelegate.lock() == asker);
}

TEST_F(StdLiveViewAnswersTest, PrivacyOnAndOff) {
  startSettingsCamera();
  auto p = registeredPanel();
  p->_privacyView = PrivacyView::initWithFrame(p->cameraLiveView->frame());
  p->cameraLiveView->addSubview(p->_privacyView);
  // The buttons are enabled beforehand. Without that, finding them off under privacy would prove
  // nothing, and there would be no earlier state to bring back.
  p->bHDenable = true;
  p->enableToolBarPTZ(true);
  p->setButtons(&LiveViewScrollView::mRecordingButton, true);
  event(0x527, Value{{"PRIVACY", true}});
  EXPECT_FALSE(p->_privacyView->isHidden());
  for (auto b : {&LiveViewScrollView::snapshotButton, &LiveViewScrollView::infoButton,
                 &LiveViewScrollView::mRecordingButton, &LiveViewScrollView::ptButton})
    EXPECT_FALSE(enabled(p, b));
  const size_t before = cam_->requestCount("/dgvideo.mjpg.cgi") + cam_->requestCount("/video/mjpeg.cgi");
  // Turning privacy off restores the earlier states except for the snapshot button, which stays
  // off.
  event(0x527, Value{{"PRIVACY", false}});
  EXPECT_TRUE(p->_privacyView->isHidden());
  for (auto b : {&LiveViewScrollView::infoButton, &LiveViewScrollView::mRecordingButton, &LiveViewScrollView::ptButton})
    EXPECT_TRUE(enabled(p, b));
  EXPECT_FALSE(enabled(p, &LiveViewScrollView::snapshotButton)) << "until the camera reports again";
  (void)before;
}

// ---- status notifications ----

TEST_F(StdLiveViewAnswersTest, MotionLightsThreeSecondsAndAgainAfterTheReset) {
  auto p = registeredPanel();
  auto motion = [&](Value v) { event(0x524, Value{{"UPDATE_CAM_STATUS", {{"md1", v}}}}); };
  const auto lit = Image::named("liveview_indicator_motion_active");
  motion(1);
  EXPECT_EQ(p->indicatorview->mdImg->image(), lit);
  // Checked on both sides of the limit: still lit at 2.5 s, back to normal at 3.5 s.
  advance(StdLiveView::kDetectionLitTime - 0.5);
  EXPECT_EQ(p->indicatorview->mdImg->image(), lit);
  advance(1);
  EXPECT_EQ(p->indicatorview->mdImg->image(), Image::named("liveview_indicator_motion_normal"));
  // The value is 1 again, the same as before. It lights the mark only because the reset also
  // forgets the last value; otherwise it would pass for an unchanged status.
  motion(1);
  EXPECT_EQ(p->indicatorview->mdImg->image(), lit) << "a repeated detection after the reset lights again";
  advance(StdLiveView::kDetectionLitTime + 0.5);
  motion(0);
  motion(0);
  EXPECT_NE(p->indicatorview->mdImg->image(), lit);
}

TEST_F(StdLiveViewAnswersTest, TemperatureFollowsTheStoredUnit) {
  auto p = registeredPanel();
  // The unit must be stored before a status arrives, because it decides which of the two readings
  // is shown. This answer also puts the temperature on the indicator strip.
  event(0x511, config("Thermal_Detect_Config", Value{{"Thermal_Detect_Config", {{"enable", "1"}, {"unit", "F"}}}}));
  EXPECT_EQ(p->indicatorview->indicatorArray, std::vector<std::string>{indicatorView::kTemperatureStatus});
  event(0x524, Value{{"UPDATE_CAM_STATUS", {{"tpC", 21.6}, {"tpF", 70.9}}}});
  // The fraction is cut off, not rounded: 70.9 shows as 70°F.
  EXPECT_EQ(p->indicatorview->tdLabel->text(), "70°F");
  event(0x511, config("Thermal_Detect_Config", Value{{"Thermal_Detect_Config", {{"enable", "1"}, {"unit", "C"}}}}));
  event(0x524, Value{{"UPDATE_CAM_STATUS", {{"tpC", 22}}}});
  EXPECT_EQ(p->indicatorview->tdLabel->text(), "22°C");
  // A configuration answer shows the temperature only with both values and the unit.
  event(0x511, config("UPDATE_CAM_STATUS", Value{{"UPDATE_CAM_STATUS", {{"tpC", 25}}}}));
  EXPECT_EQ(p->indicatorview->tdLabel->text(), "22°C");
}

TEST_F(StdLiveViewAnswersTest, IndicatorListChangesOnlyOnANewText) {
  auto p = registeredPanel();
  // The result says whether the text differs from the last one, not whether the mark is listed.
  // "yes" and then "1" both count as new, and a repeated "1" does not.
  EXPECT_TRUE(p->updateIndicatorArray("MD_status", "yes"));
  EXPECT_TRUE(p->updateIndicatorArray("MD_status", "1"));
  EXPECT_EQ(p->indicatorview->indicatorArray, std::vector<std::string>{"MD_status"});
  EXPECT_FALSE(p->updateIndicatorArray("MD_status", "1"));
  // A null value is ignored and does not replace the remembered "1", so the "0" that follows is a
  // change and takes the mark off the list.
  EXPECT_FALSE(p->updateIndicatorArray("MD_status", Value()));
  EXPECT_TRUE(p->updateIndicatorArray("MD_status", "0"));
  EXPECT_TRUE(p->indicatorview->indicatorArray.empty());
}

// ---- snapshot ----

TEST_F(StdLiveViewAnswersTest, SnapshotIntoTheAlbumOrTheDeniedAlert) {
  namespace fs = std::filesystem;
  auto p = registeredPanel();
  p->snapshotFired();  // no picture: nothing
  // Clearing the log here means that the sound waited for below can come only from the snapshot
  // with a picture.
  platform::media::clearSystemSoundPlays();
  auto frame = platform::media::RGBImage::make(64, 48);
  // Each row gets its own grey level. The largest is 47 * 5 = 235, which still fits into a byte.
  for (int y = 0; y < 48; ++y) std::fill(frame->row(y).begin(), frame->row(y).end(), static_cast<uint8_t>(y * 5));
  p->cameraLiveView->setImage(liveImageOf(*frame));
  // Counts the PNG files in the album's folder. Only differences are compared, so pictures that
  // were already there do no harm.
  auto count = [] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(platform::media::PhotoAlbum::folder()))
      if (e.path().extension() == ".png") ++n;
    return n;
  };
  const size_t before = count();
  p->snapshotFired();
  // Saving finishes later, and the shutter sound marks its end. Counting the files before it could
  // miss the new one.
  ASSERT_TRUE(waitFor([&] { return !platform::media::systemSoundPlays().empty(); })) << "saved: the shutter";
  EXPECT_EQ(count(), before + 1);

  platform::media::PhotoAlbum::setAuthorizationStatus(platform::media::PhotoAlbum::kAuthorizationDenied);
  p->snapshotFired();
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), StdLiveView::kTagMainTimer);
  // Gives a save that was wrongly started time to finish before the files are counted again.
  advance(1);
  EXPECT_EQ(count(), before + 1) << "nothing saved";
}

}  // namespace

// ---- talk-back and audio ----

namespace {

// Adds nothing to the base fixture; it gives the talk-back tests a suite name of their own while
// they keep its helpers.
class StdLiveViewTalkTest : public StdLiveViewAnswersTest {};

TEST_F(StdLiveViewTalkTest, TalkBackStartsRunsAndGuardsThreeSeconds) {
  auto p = registeredPanel();
  p->talkButtonTapped();
  EXPECT_FALSE(p->isTalking()) << "the microphone's answer comes on the loop";
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(p->isTalking());
  // The flag reads the other way round from its name: false means that a new start is held back,
  // true that it is allowed.
  EXPECT_FALSE(p->b2WayProtect);
  EXPECT_FALSE(p->stdscrollView->talkButton->isEnabled()) << "busy until the camera answers";
  EXPECT_TRUE(p->stdscrollView->indicator->isAnimating());
  EXPECT_FALSE(p->talkFullDuplex()) << "the hub's default: push-to-talk";

  event(0x515);
  // The tip over the picture says that the camera now plays what the user says: talk-back runs.
  EXPECT_FALSE(p->connectingview->tiplabel->isHidden());
  const std::string tip = p->connectingview->tiplabel->text();
  EXPECT_EQ(tip, platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"));
  EXPECT_NE(tip.find("talking"), std::string::npos) << tip;
  // The tip must read as good news, so besides the exact text its wording is checked for phrases
  // that would sound like a refusal.
  for (const char* refusal : {"not possible", "unavailable", "cannot", "while the camera is recording"})
    EXPECT_EQ(tip.find(refusal), std::string::npos) << "reads as a refusal: " << tip;
  EXPECT_TRUE(p->stdscrollView->talkButton->isEnabled());
  EXPECT_FALSE(p->stdscrollView->indicator->isAnimating());
  EXPECT_TRUE(p->bMute) << "half duplex: the camera's sound is off while talking";
  // The two steps bracket the guard time: the start is still blocked at 2.9 s and allowed at 3.1
  // s.
  advance(StdLiveView::kTalkGuardTime - 0.1);
  EXPECT_FALSE(p->b2WayProtect);
  advance(0.2);
  EXPECT_TRUE(p->b2WayProtect) << "a new start is allowed 3 s after talk-back began";

  p->talkButtonTapped();
  EXPECT_FALSE(p->isTalking()) << "a tap while talking stops";
  // Stopping also gives the camera's sound back, which half duplex had muted for the talk.
  EXPECT_FALSE(p->bMute);
}

TEST_F(StdLiveViewTalkTest, NotSupportedGivesTheButtonsBackWithItsNotice) {
  auto p = registeredPanel();
  p->talkieStart();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(p->isTalking());
  // This answer ends talk-back by itself, before any alert is dismissed. The start guard is lifted
  // at once too, although the clock has not moved.
  event(0x516);
  EXPECT_FALSE(p->isTalking());
  EXPECT_TRUE(p->stdscrollView->talkButton->isEnabled());
  EXPECT_FALSE(p->stdscrollView->indicator->isAnimating());
  EXPECT_TRUE(p->b2WayProtect);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), StdLiveView::kTagTwoWayError);
}

TEST_F(StdLiveViewTalkTest, TalkBackErrorAlertResetsTalkBackWhenDismissed) {
  auto p = registeredPanel();
  p->talkieStart();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(p->isTalking());
  event(0x518);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), StdLiveView::kTagTwoWayError);
  EXPECT_TRUE(p->isTalking()) << "the live view stays until the alert is answered";
  // The alert's answer is handed to the panel directly. Its tag selects the talk-back reset, so
  // talking, the start guard and the button change here and not when the error arrived.
  p->alertViewClickedButtonAtIndex(*alert, 0);
  EXPECT_FALSE(p->isTalking());
  EXPECT_TRUE(p->b2WayProtect);
  EXPECT_TRUE(p->stdscrollView->talkButton->isEnabled());
}

}  // namespace

namespace {

using StdLiveViewPageTest = StdLiveViewAnswersTest;

TEST_F(StdLiveViewPageTest, TurningThePhoneTurnsThePanel) {
  auto page = std::make_shared<StandardLiveViewController>();
  page->setPageArguments(Value{{"tessaraDevice", camera({"PTZ"})}});
  hub->mainNavigationController()->pushViewController(page, false);
  // The page has its live view only after the push has been worked off, so the loop is drained
  // before the panel is fetched.
  platform::RunLoop::main().runUntilIdle();
  auto p = page->liveView();
  ASSERT_TRUE(p);
  auto nav = hub->mainNavigationController();
  struct Case {
    InterfaceOrientation to;
    bool portrait;
  };
  // The order of the cases matters. Upside down follows a landscape turn, so "changes nothing"
  // means that the panel stays in landscape; placed after Portrait, the same turn would have to
  // expect true.
  for (const Case& c : {Case{InterfaceOrientation::LandscapeRight, false}, Case{InterfaceOrientation::Portrait, true},
                        Case{InterfaceOrientation::LandscapeLeft, false},
                        Case{InterfaceOrientation::PortraitUpsideDown, false}}) {
    SCOPED_TRACE(static_cast<int>(c.to));
    page->willRotateToInterfaceOrientation(c.to, 0.3);
    EXPECT_EQ(p->bPortrait, c.portrait) << "upside down changes nothing";
    EXPECT_EQ(p->stdtoolBar->isHidden(), !c.portrait);
    EXPECT_EQ(nav->isNavigationBarHidden(), !c.portrait);
    EXPECT_EQ(Application::shared().isStatusBarHidden(), !c.portrait);
  }
  // Turns back to portrait, because the status bar belongs to the shared application and would
  // stay hidden for later tests.
  page->willRotateToInterfaceOrientation(InterfaceOrientation::Portrait, 0.3);
}

}  // namespace
