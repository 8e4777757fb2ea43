// The tablet live page's answers over the real hub on the virtual clock, fed the records the hub
// delivers: each event's own step and the common alert (one alert per failure, none stacked), the
// camera's data on the toolbar (pictures, enabled state, sub-menu defaults, ignored values),
// status reports on the indicators, frames and snapshots counted, and audio heard through a
// loopback output.
#include <cmath>
#include <numbers>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/AudioMan.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/LiveView/SubMenuButtonCreater.h"
#include "Classes/LiveView/SubMenuIconViewController.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/G711.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RGBImage.h"
#include "peers/camera/CameraMedia.h"

using platform::Value;
using namespace platform::ui;
namespace media = platform::media;

namespace {

// The loopback device needs no sound system; keep OpenAL Soft from probing one.
const bool kNullSoundDriver = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

// The same number is built into the records, the events and the media calls below. Two
// expectations spell it out as text, the saved resolution's key "10000001_SavedResolution" and the
// info panel's device number, so a change here has to be made there too.
constexpr const char* kAnswerCameraKey = "10000001";

// With no arguments the camera reports no features. A test that needs a control to work names its
// feature in both lists; PRIVACY, for instance, is given in the first list alone.
Value cloudCamera(Value feature = Value::array(), Value deviceFeature = Value::array()) {
  return Value{{"korvono", kAnswerCameraKey},
               {"name", "Porch"},
               {"model", "TC-5020"},
               {"online", "1"},
               {"feature", std::move(feature)},
               {"device_feature", std::move(deviceFeature)}};
}

// The code goes in twice, as the struct's own field and as "TSI Event" in the record, so that
// whichever the page reads agrees with the other. Without others the event carries an empty
// dictionary, that is, no camera data. The default connection type 3 is what the event table reads
// back through lastConnType().
CameraResponseData event(int64_t code, Value others = Value::object(), int64_t connType = 3) {
  return CameraResponseData{static_cast<uint64_t>(code),
                            Value{{"Device_ID", kAnswerCameraKey},
                                  {"TSI Event", code},
                                  {"TSI Error Code", "-1"},
                                  {"TSI Connect Type", connType},
                                  {"Others", std::move(others)}},
                            "", connType};
}

// The small default size is for tests that need just some picture; the counting test asks for 320
// x 240 because it checks the resolution text made from it.
TSIImage videoFrame(int w = 64, int h = 36) {
  return media::RGBImage::make(w, h);
}

// The device list's bar: records which page it was asked to enable.
struct Bar : PageCTLDelegate {
  // Holds the enabled pages in the order of the calls. A call that disables a page leaves no
  // trace, so an empty list means that nothing was enabled, not that the bar was left alone.
  std::vector<int64_t> pages;
  void setSegmentEnable(bool enable, int64_t page, ViewController&) override {
    if (enable) pages.push_back(page);
  }
  void jumpToPage(int64_t, bool, ViewController&) override {}
};

// A button without a picture gives an empty name, so a missing picture shows up as a failed
// comparison instead of a null access.
std::string imageOf(const std::shared_ptr<Button>& b) {
  auto image = b->backgroundImageForState(StateNormal);
  return image ? image->name() : std::string();
}

class TabletLiveAnswersTest : public HubTestBase {
 protected:
  // setenv is called without overwriting, so a driver already chosen in the environment stays and
  // still counts as success. A failed assertion here makes GoogleTest skip the test body but still
  // run TearDown. The mute flag is a global that outlives a page, so a test must not inherit it.
  void SetUp() override {
    ASSERT_TRUE(kNullSoundDriver);
    startHub(true);
    isAudioMuted = false;
  }
  // Live audio is stopped before the output factory goes. The factory has to be cleared because
  // the one from the loopback test refers to a vector local to that test's body, which no longer
  // exists when another test would ask for an output.
  void TearDown() override {
    AudioMan::stopLiveAudio(true);
    media::setOpenALOutputFactory(nullptr);
    isAudioMuted = false;
    HubTestBase::TearDown();
  }
  // Mode 3 is the tile, modes 2 and 5 load the full-screen layout, and the rest, such as the page
  // beside the list (1) and a recorder channel (4), share the standard one. The page is not put
  // into the window; tests hand it events directly.
  std::shared_ptr<IPCamLiveVC> make(int64_t mode, const Value& info = cloudCamera()) {
    const char* nib = mode == 3 ? "IPCamLiveVC_Simple_iPad"
                      : (mode == 2 || mode == 5) ? "IPCamLiveVC_Fullscreen_iPad"
                                                 : "IPCamLiveVC_Standard_iPad";
    auto page = IPCamLiveVC::create(nib, info, mode, 0, false, 300, 300);
    // The bar is set before view() makes the page load its view, so enabling calls made during
    // loading are recorded too. The event table clears the list before it calls make, which means
    // that such calls would count against its expected pages.
    page->setPageCTLDelegate(bar);
    page->view();
    return page;
  }
  // One bar serves the pages of a whole test, so a test that makes several pages has to clear the
  // list between them.
  std::shared_ptr<Bar> bar = std::make_shared<Bar>();
};

TEST_F(TabletLiveAnswersTest, EachEventsOwnStepAndTheCommonAlert) {
  platform::ui::testing::Driver driver(window);
  struct Case {
    const char* name;
    int64_t code, mode;
    // The exact list expected: 0 comes from the page beside the list (mode 1) and 8 from a
    // recorder channel (mode 4). An empty list demands that no page is enabled, as in full screen
    // or on a video time-out.
    std::vector<int64_t> barPages;
    // Depends on the mode as well as the event: the tunnel report 0x20A leaves the flag false in
    // mode 1 but sets it in modes 2 and 4.
    bool notifyDone;
    // In the rows that expect an alert, the tag is the event code itself, so 0x50E shows an alert
    // tagged 0x50E.
    int64_t alertTag;  // 0: none
  };
  // The channel's own number is 30000001, while event() names camera 10000001. The channel rows
  // therefore rely on the page accepting an event handed straight to it without comparing the
  // device number.
  const Value channel{{"korvono", "30000001"}, {"nvrCamIndex", "2"}, {"model", "Driveway"}};
  const std::vector<Case> cases = {
      {"tunnel up, page", 0x20A, 1, {0}, false, 0},
      {"tunnel up, channel", 0x20A, 4, {8}, true, 0},
      {"tunnel up, full screen", 0x20A, 2, {}, true, 0},
      {"config timed out, page", 0x50E, 1, {0}, true, 0x50E},
      {"config timed out, channel", 0x50E, 4, {8}, true, 0x50E},
      {"config read, page", 0x512, 1, {0}, true, 0},
      {"config failed ends at its step", 0x50F, 1, {0}, true, 0},
      {"config failed, channel: no alert", 0x50F, 4, {8}, true, 0},
      {"video time-out", 0x504, 1, {}, false, 0x504},
      {"video error in a tile", 0x505, 3, {}, true, 0x505},
  };
  for (const auto& c : cases) {
    // An alert or a bar entry left by the previous row would otherwise be taken for this row's
    // result.
    resetPresenter();
    bar->pages.clear();
    auto page = c.mode == 4 ? make(4, channel) : make(c.mode);
    page->onCameraDidReceiveData(event(c.code));
    EXPECT_EQ(bar->pages, c.barPages) << c.name;
    EXPECT_EQ(page->isCamNotifyDone(), c.notifyDone) << c.name;
    EXPECT_EQ(page->lastConnType(), 3) << c.name;
    if (c.alertTag == 0)
      EXPECT_FALSE(driver.hasAlert()) << c.name << ": alert " << driver.alertTag();
    else
      EXPECT_EQ(driver.alertTag(), c.alertTag) << c.name;
  }
  // No phone-side recording may lose its page bar to a tunnel report.
  resetPresenter();
  bar->pages.clear();
  auto recording = make(1);
  // Setting the flag by hand stands for a running phone-side recording without starting the movie
  // writer. The event is that of the table's first row, which enabled page 0; here the list has to
  // stay empty.
  recording->_liveRecording = true;
  recording->onCameraDidReceiveData(event(0x20A));
  EXPECT_TRUE(bar->pages.empty());
}

TEST_F(TabletLiveAnswersTest, TalkFailureShowsOneAlertAndRepeatsStackNone) {
  platform::ui::testing::Driver driver(window);
  auto presenter = myUIString::sharedInstance();
  for (const int64_t code : {0x517, 0x518, 0x519}) {
    resetPresenter();
    auto page = make(1);
    // Set beforehand so that the false below can only come from the event's handling.
    page->_audioRecording = true;
    page->onCameraDidReceiveData(event(code));
    EXPECT_FALSE(page->_audioRecording) << code;
    EXPECT_EQ(driver.alertTag(), IPCamLiveVC::kTagNotice) << code;
    // The queue holds the alerts waiting behind the one on screen. A shown alert together with a
    // count of 0 therefore means exactly one alert in total.
    EXPECT_EQ(presenter->queuedAlertCount(), 0u) << code << ": the common end added a second alert";
  }
  // The same failure five times (a talk failure, a video error): one alert, nothing queued.
  for (const int64_t code : {0x518, 0x505}) {
    resetPresenter();
    auto page = make(1);
    // Five equal events must end as one alert shown and none waiting; without the check for
    // repeats, four more would wait their turn.
    for (int i = 0; i < 5; ++i) page->onCameraDidReceiveData(event(code));
    EXPECT_TRUE(driver.hasAlert()) << code;
    EXPECT_EQ(presenter->queuedAlertCount(), 0u) << code;
  }
  // Talking: the button shows it, and the recording note follows once the event call is over.
  resetPresenter();
  auto page = make(1, cloudCamera(Value::array({"2WA"}), Value::array({"2WA"})));
  page->onCameraDidReceiveData(event(0x515));
  EXPECT_TRUE(page->_audioRecording);
  EXPECT_EQ(imageOf(page->_ptzButtonWalkieTalkie), "liveview_control_2way_focus_engaged");
  EXPECT_TRUE(page->_liveLabel->isHidden());
  // The label is checked on both sides of a turn of the main loop: still hidden when the event
  // call returns, shown after 10 ms of virtual time.
  advance(0.01);
  EXPECT_FALSE(page->_liveLabel->isHidden());
  EXPECT_FALSE(driver.hasAlert()) << "the talk report has texts but never an alert";
}

TEST_F(TabletLiveAnswersTest, PrivacyBrightnessMusicAndCardEvents) {
  auto page = make(1, cloudCamera(Value::array({"PRIVACY", "LULLABY"}), Value::array({"LULLABY"})));
  // Enabled by hand first, since otherwise a button that was disabled from the start would pass
  // the privacy check without the lock doing anything.
  page->_ptzButtonMute->setEnabled(true);
  page->onCameraDidReceiveData(event(0x527, Value{{"PRIVACY", true}}));
  EXPECT_TRUE(page->privacyCoverShown());
  EXPECT_TRUE(page->toolbarLockedForPrivacy());
  EXPECT_FALSE(page->_ptzButtonMute->isEnabled());
  EXPECT_FALSE(page->isStreaming());
  page->onCameraDidReceiveData(event(0x527, Value{{"PRIVACY", false}}));
  EXPECT_FALSE(page->privacyCoverShown());
  EXPECT_FALSE(page->toolbarLockedForPrivacy());
  EXPECT_TRUE(page->startRequestPending()) << "out of privacy: video asked for";
  EXPECT_TRUE(page->isConnecting());

  // The brightness report stores the value and enables its button. The empty report that follows
  // shows that a missing key is not read as 0: the 40 remains.
  page->onCameraDidReceiveData(event(0x530, Value{{"Brightness", 40}}));
  EXPECT_EQ(page->brightnessValue(), 40);
  EXPECT_TRUE(page->_ptzButtonBrightness->isEnabled());
  page->onCameraDidReceiveData(event(0x52F, Value::object()));
  EXPECT_EQ(page->brightnessValue(), 40) << "no value: nothing changes";

  // The card's status comes as the text "2" inside its own dictionary and is stored as the number
  // 2.
  page->onCameraDidReceiveData(event(0x511, Value{{"TYPE", "SDCARD"}, {"SDCARD", Value{{"SDCARD_Status", "2"}}}}));
  EXPECT_EQ(page->_camSDcardStatus, 2);
  ASSERT_TRUE(page->_lullabyPanelView);
  // The panel is locked by hand so that its unlocking can be seen. The event that follows carries
  // no data, so its code alone has to unlock the panel.
  page->_lullabyPanelView->setIsEnable(false);
  page->onCameraDidReceiveData(event(0x526));
  EXPECT_TRUE(page->_lullabyPanelView->isEnable());
}

TEST_F(TabletLiveAnswersTest, FullScreenAppliesEveryEventsDataFirst) {
  const Value ir = Value{{"IR", Value{{"IR_Status", 3}}}};
  auto full = make(2);
  // 0x504 is the video time-out, which has no camera data of its own. It makes the difference
  // between the modes visible: full screen takes the night-view value 3 from it, while the page in
  // mode 1 below stays at 0.
  full->onCameraDidReceiveData(event(0x504, ir));
  EXPECT_EQ(full->_IR_Status, 3) << "mode 2: any event's data reaches the toolbar";
  EXPECT_TRUE(full->_ptzButtonIR->isEnabled());
  resetPresenter();
  auto page = make(1);
  page->onCameraDidReceiveData(event(0x504, ir));
  EXPECT_EQ(page->_IR_Status, 0) << "mode 1: only the events that carry data for it";
}

TEST_F(TabletLiveAnswersTest, CameraDataRowsOnTheToolbar) {
  SubMenuButtonCreater creater;
  // One page goes through the whole sequence and keeps its state, so later checks build on earlier
  // reports. A block moved or removed can change what an "ignored" report is expected to leave
  // behind.
  auto page = make(1, cloudCamera(Value::array({"PTZ", "FISHEYE", "IR", "WLED", "2WA"}),
                                  Value::array({"PTZ", "FISHEYE", "IR", "WLED", "2WA"})));
  // Resolution: picture, default, saved key; the HD menu rebuilt from the list.
  page->buttonStatusUpdateByDataParam(
      Value{{"PROFILE", Value{{"CURR_RESOLUTION", "480P"}, {"ALL_RESOLUTION", Value::array({Value{{"RESOLUTION", "480P"}, {"format", 1}},
                                                                   Value{{"RESOLUTION", "720P"}, {"format", 1}}})}}}});
  EXPECT_EQ(imageOf(page->_ptzButtonHD), "liveview_control_480p_normal");
  EXPECT_TRUE(page->_ptzButtonHD->isEnabled());
  // The menu's state is compared with the tag from the creator's own mapping, so the test holds no
  // tag numbers that would have to follow a change there.
  EXPECT_EQ(page->_hdModeView->state(), creater.getHDMappingValue("480P"));
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("10000001_SavedResolution"), "480P");
  EXPECT_EQ(page->_HD_TotalResolutionCount, 2);
  EXPECT_EQ(page->_HD_AllResolutionArray, (std::vector<std::string>{"480P", "720P"}));
  // Loads the menu's view, which the count of its buttons on the next line depends on.
  page->_hdModeView->view();
  EXPECT_EQ(page->_hdModeView->buttonArray().size(), 2u) << "the menu offers the camera's two";
  page->buttonStatusUpdateByDataParam(Value{{"PROFILE", Value{{"CURR_RESOLUTION", "4K"}}}});
  EXPECT_EQ(imageOf(page->_ptzButtonHD), "liveview_control_1080p_normal") << "any other name: the 1080p picture";

  // Fisheye: "1O3R" is mode 4 though it holds "1O"; a dictionary of three keys changes nothing.
  page->buttonStatusUpdateByDataParam(
      Value{{"FISHEYE", Value{{"FishEye_MountType", "wall"}, {"FishEye_ViewMode", "1O3R"}}}});
  EXPECT_EQ(page->_fishEyeViewMode, 4);
  EXPECT_EQ(page->_mountType, 2);
  EXPECT_EQ(imageOf(page->_ptzButtonViewMode), "main_viewmode_1o3r_normal");
  // The view mode is saved as text, and its key has no camera number in it, unlike the saved
  // resolution's, so cameras share this one value.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("g_runtimeViewMode"), "4");
  page->buttonStatusUpdateByDataParam(Value{
      {"FISHEYE", Value{{"FishEye_MountType", "Ceiling"}, {"FishEye_ViewMode", "1R"}, {"Extra", 1}}}});
  EXPECT_EQ(page->_fishEyeViewMode, 4);
  EXPECT_EQ(page->_mountType, 2);
  page->buttonStatusUpdateByDataParam(
      Value{{"FISHEYE", Value{{"FishEye_MountType", "DESKTOP"}, {"FishEye_ViewMode", "2P"}}}});
  // The mount type is recognised in lower case ("wall", 2) as well as in upper case ("DESKTOP",
  // 1).
  EXPECT_EQ(page->_mountType, 1);
  EXPECT_EQ(page->_fishEyeViewMode, 3);

  // Night view: table of reported values.
  struct Ir {
    Value report;
    // The value held after the row, not the one reported: 1 and 4 are stored as 0. The rows depend
    // on their order, because -2 and the empty report are ignored for the stored value and leave
    // the 7 of the row before them.
    int64_t stored;
    const char* image;
    // -1 means that the report left the menu's default alone, since the loop writes -1 before each
    // row. The reports 3 and 2 pick "night" and "day", and an empty dictionary picks "auto"
    // although the stored status stays as it was.
    int64_t menuDefault;
  };
  const int64_t autoTag = creater.getIRMappingValue("auto");
  const std::vector<Ir> irs = {
      {Value{{"IR_Status", 3}}, 3, "liveview_control_nightview_on_normal", creater.getIRMappingValue("night")},
      {Value{{"IR_Status", 1}}, 0, "liveview_control_nightview_auto_normal", -1},
      {Value{{"IR_Status", 2}}, 2, "liveview_control_nightview_off_normal", creater.getIRMappingValue("day")},
      {Value{{"IR_Status", 4}}, 0, "liveview_control_nightview_auto_normal", -1},
      {Value{{"IR_Status", 7}}, 7, "liveview_control_nightview_auto_normal", -1},
      {Value{{"IR_Status", -2}}, 7, "liveview_control_nightview_auto_normal", -1},
      {Value::object(), 7, "liveview_control_nightview_auto_normal", autoTag},
  };
  for (const auto& c : irs) {
    // Clears what the previous row chose; without it, an untouched default could not be told from
    // one set again.
    page->_irModeView->setDefaultValue(-1);
    page->buttonStatusUpdateByDataParam(Value{{"IR", c.report}});
    EXPECT_EQ(page->_IR_Status, c.stored) << platform::describe(c.report);
    EXPECT_EQ(imageOf(page->_ptzButtonIR), c.image) << platform::describe(c.report);
    EXPECT_EQ(page->_irModeView->state(), c.menuDefault) << platform::describe(c.report);
  }

  // White light: 0-2 shown; 5 ignored.
  page->buttonStatusUpdateByDataParam(Value{{"WLED", Value{{"WLED_Status", 2}}}});
  EXPECT_EQ(imageOf(page->_ptzButtonWLED), "liveview_control_whitelight_auto_normal");
  EXPECT_EQ(page->_wledModeView->state(), creater.getWLEDMappingValue("auto"));
  page->buttonStatusUpdateByDataParam(Value{{"WLED", Value{{"WLED_Status", 5}}}});
  EXPECT_EQ(page->_wLedMode, 2);
  EXPECT_EQ(imageOf(page->_ptzButtonWLED), "liveview_control_whitelight_auto_normal");

  // Camera speaker: 2 is off, and the talk button takes its warning mark.
  page->buttonStatusUpdateByDataParam(Value{{"SPEAKER", Value{{"Speaker_Enable", 2}}}});
  EXPECT_FALSE(page->_speakerOn);
  // A camera speaker that is off does not disable the talk button. It stays usable with status 1,
  // the value the feature buttons' test sets to make a tap answer with a warning.
  EXPECT_TRUE(page->_ptzButtonWalkieTalkie->isEnabled());
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*page->_ptzButtonWalkieTalkie), 1u);

  // Pan/tilt: the miniature only for a full position with non-empty ranges.
  page->buttonStatusUpdateByDataParam(Value{{"PTZ", Value{{"CurrentX", 5}, {"MaxX", 10}, {"MinX", 0}}}});
  // An incomplete position is enough to enable the pan/tilt mode button, although the miniature
  // needs the six values for both axes.
  EXPECT_TRUE(page->_ptzButtonPTMode->isEnabled());
  ASSERT_TRUE(page->ptMini);
  EXPECT_TRUE(page->ptMini->isHidden()) << "no Y keys: nowhere to show";
  EXPECT_FALSE(page->_startPan);
  page->buttonStatusUpdateByDataParam(Value{
      {"PTZ", Value{{"CurrentX", 5}, {"CurrentY", 2}, {"MinX", 0}, {"MaxX", 10}, {"MinY", 3}, {"MaxY", 3}}}});
  // MinY and MaxY are both 3, a range of width 0 in which no position can be placed. The next
  // report has widths of 10 and 4, and the miniature appears.
  EXPECT_TRUE(page->ptMini->isHidden()) << "an empty Y range";
  page->buttonStatusUpdateByDataParam(Value{
      {"PTZ", Value{{"CurrentX", 5}, {"CurrentY", 2}, {"MinX", 0}, {"MaxX", 10}, {"MinY", 0}, {"MaxY", 4}}}});
  EXPECT_FALSE(page->ptMini->isHidden());
  EXPECT_TRUE(page->_startPan) << "level 2 beside the list: the picture pans";

  // Audio per key; indicators.
  page->buttonStatusUpdateByDataParam(Value{{"AUDIO", Value{{"Audio_Enable", 0}}}});
  EXPECT_FALSE(page->_audioEnable);
  EXPECT_FALSE(page->_ptzButtonMute->isEnabled());
  EXPECT_EQ(page->infoLine(7), "Audio: NO");
  page->buttonStatusUpdateByDataParam(
      Value{{"AUDIO", Value{{"Audio_Enable", 1}}}, {"MD", Value{{"MotionDetection_Status", "yes"}}},
            {"SD", Value{{"SoundDetection_Status", 0}}}});
  EXPECT_TRUE(page->_audioEnable);
  EXPECT_TRUE(page->_ptzButtonMute->isEnabled());
  // The text "yes" counts as detection switched on and the number 0 as switched off, so the motion
  // indicator is listed and the sound one is not.
  EXPECT_EQ(page->_ptIndicatorArray, std::vector<std::string>{"MD_status"});
}

TEST_F(TabletLiveAnswersTest, DuringARecordingOnlyTheDeferredFlagsChange) {
  auto page = make(1, cloudCamera(Value::array({"IR", "WLED"}), Value::array({"IR", "WLED"})));
  page->_liveRecording = true;
  page->_ptzButtonMute->setEnabled(false);
  page->buttonStatusUpdateByDataParam(Value{{"IR", Value{{"IR_Status", 2}}},
                                            {"WLED", Value{{"WLED_Status", 1}}},
                                            {"PROFILE", Value{{"CURR_RESOLUTION", "720P"}}},
                                            {"AUDIO", Value{{"Audio_Enable", 1}}}});
  for (const auto& b : {page->_ptzButtonIR, page->_ptzButtonWLED, page->_ptzButtonHD, page->_ptzButtonMute})
    EXPECT_FALSE(b->isEnabled()) << b->testId();
  // These flags keep the enabled state the report would have given the buttons, while the buttons
  // themselves stay locked for the length of the recording.
  EXPECT_TRUE(page->shouldIREnable);
  EXPECT_TRUE(page->shouldWLEDEnable);
  EXPECT_TRUE(page->shouldHDEnable);
  EXPECT_TRUE(page->shouldMuteEnable);
  EXPECT_EQ(imageOf(page->_ptzButtonIR), "liveview_control_nightview_off_normal") << "pictures still follow";
}

TEST_F(TabletLiveAnswersTest, StatusReportsLightTheIndicators) {
  auto page = make(1, cloudCamera(Value::array({"STATUS", "LULLABY"}), Value::array({"LULLABY"})));
  // Wraps a status dictionary as the hub's status event does, so the checks below go through the
  // page's event handling rather than calling its update step directly.
  auto report = [&](Value status) { page->onCameraDidReceiveData(event(0x524, Value{{"UPDATE_CAM_STATUS", status}})); };
  auto motion = [&] { return page->_ptzImageMD->image() ? page->_ptzImageMD->image()->name() : std::string(); };
  report(Value{{"md1", 0}});
  EXPECT_NE(motion(), "liveview_indicator_motion_active");
  report(Value{{"md1", 1}});
  EXPECT_EQ(motion(), "liveview_indicator_motion_active");
  advance(2);
  report(Value{{"md1", 1}});  // the same value within 3 s: the timer is not restarted
  // This is 3.01 s after the first report but 1.01 s after the repeat. Had the repeat restarted
  // the 3 s timer, the indicator would still be active here.
  advance(1.01);
  EXPECT_EQ(motion(), "liveview_indicator_motion_normal") << "back 3 s after the first report";
  report(Value{{"md1", 1}});
  EXPECT_EQ(motion(), "liveview_indicator_motion_active") << "after the reset a detection lights again";
  advance(3.01);
  EXPECT_EQ(motion(), "liveview_indicator_motion_normal");
  // The value 2 lights the sound indicator, so detection is not tied to the value 1.
  report(Value{{"audio_detected", 2}});
  EXPECT_EQ(page->_ptzImageSD->image()->name(), "liveview_indicator_sound_active");

  // Temperature only in the camera's unit, the camera's own text kept.
  report(Value{{"tpC", 21.5}});
  EXPECT_EQ(page->_temperature, "") << "unit not known yet";
  // The unit comes with the camera's settings, not with its status. Once it is known, the next
  // report may hold both readings and the Celsius one is taken.
  page->buttonStatusUpdateByDataParam(Value{{"Thermal_Detect_Config", Value{{"enable", 1}, {"unit", "C"}}}});
  report(Value{{"tpC", 21.5}, {"tpF", 70}});
  EXPECT_EQ(page->_temperature, "21.5°C");
  EXPECT_EQ(page->_ptzLabelTD->text(), "21.5°C");
  // 21.5 and 21.9 share the whole degree 21, so a status report leaves the text alone. A
  // configuration answer behaves differently: the test after this one expects 21 to become 21.4.
  report(Value{{"tpC", 21.9}});
  EXPECT_EQ(page->_temperature, "21.5°C") << "the same whole degrees: no change";

  // Music into the lullaby panel; a report without it says none plays.
  ASSERT_TRUE(page->_lullabyPanelView);
  report(Value{{"playing_music", 1}});
  EXPECT_TRUE(page->_camIsPlayingMusic);
  // This status is present but says nothing about music, which counts as music stopped.
  report(Value{{"md1", 0}});
  EXPECT_FALSE(page->_camIsPlayingMusic);
}

// A configuration answer (the camera's settings with its latest status) shows the temperature only
// when both readings and the unit are there, as the camera gave it (fraction included, no
// comparison with what shows), and says music plays only when the status says so.
TEST_F(TabletLiveAnswersTest, ConfigurationAnswersShowTheTemperatureWithBothReadingsAndTheUnit) {
  struct Case {
    const char* name;
    const char* unit;  // nullptr: the configuration holds no thermal settings
    Value status;
    const char* shown;  // the label afterwards ("" untouched)
    bool playing;
  };
  // Both readings are required even though one is shown: 23 °C alone with the unit C leaves the
  // label empty. Music is judged separately, so that same row still expects it to be playing.
  const std::vector<Case> cases = {
      {"Celsius", "C", Value{{"tpC", 25}, {"tpF", 77}, {"playing_music", 1}}, "25°C", true},
      {"Fahrenheit", "F", Value{{"tpC", 25}, {"tpF", 77}}, "77°F", false},
      {"a fraction", "C", Value{{"tpC", 21.5}, {"tpF", 70.7}, {"playing_music", 0}}, "21.5°C", false},
      {"a fraction as text", "C", Value{{"tpC", "21.5"}, {"tpF", "70.7"}}, "21.5°C", false},
      {"no Fahrenheit reading", "C", Value{{"tpC", 23}, {"playing_music", 1}}, "", true},
      {"no Celsius reading", "F", Value{{"tpF", 73}}, "", false},
      {"no unit", nullptr, Value{{"tpC", 23}, {"tpF", 73}}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = make(1, cloudCamera(Value::array({"STATUS", "LULLABY", "HEAT"}), Value::array({"LULLABY", "HEAT"})));
    ASSERT_TRUE(page->_lullabyPanelView);
    Value config{{"TYPE", "UPDATE_CAM_STATUS"}};
    // Without a unit the whole settings dictionary is left out, rather than sent with an empty
    // unit.
    if (c.unit) config["Thermal_Detect_Config"] = Value{{"enable", 1}, {"unit", c.unit}};
    config["UPDATE_CAM_STATUS"] = c.status;
    page->onCameraDidReceiveData(event(0x511, config));
    EXPECT_EQ(page->_ptzLabelTD->text(), c.shown);
    EXPECT_EQ(page->_temperature, c.shown) << "what a full-screen page is handed";
    // Tests the first character, so the block is skipped for rows that show nothing. Rows with a
    // text also have a unit, which keeps the null unit away from the string made below.
    if (*c.shown) {
      // The unit is made a std::string because comparing two C strings with == would compare their
      // addresses.
      const char* key = std::string(c.unit) == "C" ? "tpC" : "tpF";
      EXPECT_EQ(page->_ptIndicatorStatusDict.value(key, Value()), c.status.at(key)) << "kept as the camera gave it";
    }
    EXPECT_EQ(page->_camIsPlayingMusic, c.playing);
    EXPECT_EQ(page->_lullabyPanelView->actionButton->tag(), c.playing ? 1 : 0) << "the panel offers stop or play";
  }

  // A later configuration shows the new reading even within the same whole degrees.
  auto page = make(1, cloudCamera(Value::array({"STATUS", "HEAT"}), Value::array({"HEAT"})));
  const Value thermal{{"enable", 1}, {"unit", "C"}};
  page->onCameraDidReceiveData(event(
      0x511, Value{{"Thermal_Detect_Config", thermal}, {"UPDATE_CAM_STATUS", Value{{"tpC", 21}, {"tpF", 69.8}}}}));
  EXPECT_EQ(page->_ptzLabelTD->text(), "21°C");
  page->onCameraDidReceiveData(event(
      0x511, Value{{"Thermal_Detect_Config", thermal}, {"UPDATE_CAM_STATUS", Value{{"tpC", 21.4}, {"tpF", 70.5}}}}));
  EXPECT_EQ(page->_ptzLabelTD->text(), "21.4°C");
  // An answer without the camera's status leaves the label.
  page->onCameraDidReceiveData(event(0x511, Value{{"MD", Value{{"MotionDetection_Status", "1"}}}}));
  EXPECT_EQ(page->_ptzLabelTD->text(), "21.4°C");
}

TEST_F(TabletLiveAnswersTest, FramesAndSnapshotsCounted) {
  struct Case {
    int64_t mode;
    bool audioAsked;
  };
  for (const Case c : {Case{1, true}, Case{4, false}}) {
    auto page = c.mode == 4 ? make(4, Value{{"korvono", "30000001"}, {"nvrCamIndex", "1"}, {"model", "Gate"}})
                            : make(1);
    // The overlay is started by hand so that the first frame has something to end.
    page->startConnectingOverlay();
    page->didIPCamVideoImg(page->deviceKey(), videoFrame(320, 240), 1, 1000, Value());
    EXPECT_FALSE(page->isConnecting()) << c.mode;
    EXPECT_TRUE(page->firstVideoCome()) << c.mode;
    // The byte count is -1 cast to unsigned, the largest 64-bit value, which stands for unknown.
    // The frame still counts, giving 2, but adding the number itself would ruin the total of 1000.
    page->didIPCamVideoImg(page->deviceKey(), videoFrame(320, 240), 0, static_cast<uint64_t>(-1), Value());
    EXPECT_EQ(page->framesCounted(), 2) << c.mode;
    // Despite its name the counter rises by bytes: a frame reported with 1000 bytes adds 1000, and
    // in the audio test an 800-byte packet adds 800.
    EXPECT_EQ(page->bitsCounted(), 1000) << c.mode << ": an unknown byte count adds no bytes";
    EXPECT_EQ(page->infoLine(3), "Resolution: 320 x 240") << c.mode;
    EXPECT_EQ(page->infoLine(4), "Video type: mjpg") << c.mode;
    EXPECT_TRUE(page->_ptzButtonSnapshot->isEnabled());
  }
  // A snapshot while live video shows is dropped; one on a tile without video is shown.
  auto page = make(1);
  page->didIPCamVideoImg(kAnswerCameraKey, videoFrame(), 1, 10, Value());
  const std::string jpegText = tessara::peers::camera::makeJpeg(32, 24, 1);
  const std::vector<uint8_t> jpeg(jpegText.begin(), jpegText.end());
  page->didIPCamSnapshot(kAnswerCameraKey, jpeg, Value());
  EXPECT_EQ(page->snapshotsShown(), 0u);
  auto tile = make(3);
  // The tile has no video and would accept a picture, so the foreign device key alone is the
  // reason for dropping this one.
  tile->didIPCamSnapshot("other", jpeg, Value());
  EXPECT_EQ(tile->snapshotsShown(), 0u) << "another camera's picture";
  tile->didIPCamSnapshot(kAnswerCameraKey, jpeg, Value());
  EXPECT_EQ(tile->snapshotsShown(), 1u);
  EXPECT_EQ(tile->infoLine(3), "Resolution: 32 x 24");
  // A snapshot that is shown counts as a frame.
  EXPECT_EQ(tile->framesCounted(), 1);

  // The recording button waits for both a frame and an audio packet.
  auto rec = make(1);
  EXPECT_FALSE(rec->_ptzButtonMRecording->isEnabled());
  rec->didIPCamVideoImg(kAnswerCameraKey, videoFrame(), 1, 10, Value());
  EXPECT_FALSE(rec->_ptzButtonMRecording->isEnabled()) << "video without audio";
  isAudioMuted = true;  // the packet needs no player to count as come
  rec->didIPCamAudioData(kAnswerCameraKey, std::vector<uint8_t>(160, 0xFF), media::AudioStreamBasicDescription{},
                         Value());
  EXPECT_TRUE(rec->_ptzButtonMRecording->isEnabled());
}

// A camera's mu-law tone, as its audio packets come.
std::vector<uint8_t> cameraUlawTone(size_t n) {
  // A 1000 Hz tone at 8000 samples per second has 8 samples per cycle. Sample 0 is 0 and sample 2
  // is the peak, 16384, half of the 16-bit range.
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 1000 * i / 8000.0)));
  // Mu-law packs each 16-bit sample into one byte, so n samples give n bytes; the 800 used below
  // are 100 ms of sound.
  std::vector<uint8_t> out(n);
  media::muLawEncode(pcm, out);
  return out;
}

TEST_F(TabletLiveAnswersTest, AudioHeardThroughTheLoopbackDevice) {
  std::vector<std::shared_ptr<media::OpenALOutput>> outputs;
  // The list keeps the outputs the player asks for, so the test can check that one packet opened
  // exactly one and can then pull the sound out of it.
  media::setOpenALOutputFactory([&outputs] {
    auto out = std::make_shared<media::OpenALOutput>(media::OpenALOutput::Kind::Loopback, 8000);
    outputs.push_back(out);
    return out;
  });
  media::AudioStreamBasicDescription ulaw;
  ulaw.mSampleRate = 8000;
  ulaw.mFormatID = media::kAudioFormatULaw;
  ulaw.mChannelsPerFrame = 1;
  ulaw.mBitsPerChannel = 16;
  const auto packet = cameraUlawTone(800);

  auto page = make(1);
  page->didIPCamAudioData(kAnswerCameraKey, packet, ulaw, Value());
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(page->audioPacketsPlayed(), 1u);
  EXPECT_EQ(page->bitsCounted(), 800);
  EXPECT_EQ(page->infoLine(7), "Audio: YES");
  std::vector<int16_t> heard(800);
  // A loopback device produces sound when it is asked to render. 800 samples at 8000 Hz cover the
  // length of the packet just given.
  ASSERT_TRUE(outputs[0]->render(heard));
  int peak = 0;
  for (int16_t s : heard) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // The limit is deliberately loose: silence would give 0 and the tone was made with a peak of
  // 16384, so the check needs no exact level.
  EXPECT_GT(peak, 1000) << "the first packet is heard";

  // Muted: dropped, not counted; line 7 says so and the text given is kept.
  isAudioMuted = true;
  page->didIPCamAudioData(kAnswerCameraKey, packet, ulaw, Value());
  EXPECT_EQ(page->audioPacketsPlayed(), 1u);
  EXPECT_EQ(page->bitsCounted(), 800);
  EXPECT_EQ(page->infoLine(7), "Audio: MUTE");
  EXPECT_EQ(page->_audioInfo, "YES");
  isAudioMuted = false;
  // A camera that streams no audio: packets ignored.
  page->buttonStatusUpdateByDataParam(Value{{"AUDIO", Value{{"Audio_Enable", 0}}}});
  // The mute was lifted before this, so the packet is dropped because the camera reports no audio,
  // not because of the mute flag.
  page->didIPCamAudioData(kAnswerCameraKey, packet, ulaw, Value());
  EXPECT_EQ(page->audioPacketsPlayed(), 1u);

  // The mute pictures of a baby camera and of any other.
  auto baby = make(1, cloudCamera(Value::array({"LULLABY"}), Value::array({"LULLABY"})));
  // The three toggles below work on one global flag shared by both pages: the first mutes, the
  // second unmutes, and the third, on the other page, mutes again and shows that page's own
  // picture.
  baby->displayMuteButtonWithToggle(true);
  EXPECT_TRUE(isAudioMuted);
  EXPECT_EQ(imageOf(baby->_ptzButtonMute), "liveview_control_mobile_sound_mute");
  baby->displayMuteButtonWithToggle(true);
  EXPECT_EQ(imageOf(baby->_ptzButtonMute), "liveview_control_mobile_sound_unmute");
  page->displayMuteButtonWithToggle(true);
  EXPECT_EQ(imageOf(page->_ptzButtonMute), "liveview_control_sound_off_normal");
}

TEST_F(TabletLiveAnswersTest, InfoPanelShowsDeviceAndStream) {
  auto page = make(1);
  EXPECT_TRUE(page->_infoView->isHidden());
  EXPECT_EQ(page->_infoView->frame(), (Rect{0, 0, 200, 180}));
  EXPECT_EQ(page->infoLine(0), "Name: Porch");
  EXPECT_EQ(page->infoLine(1), "Model: TC-5020");
  EXPECT_EQ(page->infoLine(2), "Device number: 10000001");
  // No frame has come, so the rate shows a placeholder instead of 0.
  EXPECT_EQ(page->infoLine(5), "Frame rate: ---");
  page->toggleInfoView();
  EXPECT_FALSE(page->_infoView->isHidden());
  // The overlay type follows the panel: 257 while it is open, 256 once it is closed again.
  EXPECT_EQ(page->hudType(), 257);
  page->toggleInfoView();
  EXPECT_EQ(page->hudType(), 256);
  // An absent text leaves the line as it was instead of blanking it.
  page->setInfoText(std::nullopt, 0);
  EXPECT_EQ(page->infoLine(0), "Name: Porch");
  // A recorder channel without a name: its model, else unknown.
  auto gate = make(4, Value{{"korvono", "30000001"}, {"nvrCamIndex", "1"}, {"model", "Gate"}});
  EXPECT_EQ(gate->infoLine(0), "Name: Gate");
  auto unknown = make(4, Value{{"korvono", "30000001"}, {"nvrCamIndex", "1"}});
  EXPECT_EQ(unknown->infoLine(0), "Name: Unknown device");
  // A local camera has no device number.
  auto local = make(1, Value{{"mac", "B0:C5:54:12:34:56"}, {"name", "Hall"}});
  // The line keeps its caption and ends after it; it is not removed and does not fall back to the
  // camera's MAC.
  EXPECT_EQ(local->infoLine(2), "Device number: ");
}

}  // namespace
