// The phone's feature bar, the pan/tilt tool bar with its direction pad and position miniature, as a
// user meets them: which buttons a camera gets and where, each tap reaching the page once, the pad's
// codes, the two pan/tilt modes kept by the hub, and a miniature that keeps its frames when the
// camera reports no usable range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/LiveViewScrollView.h"
#include "Classes/LiveView/LiveViewToolBar.h"
#include "Classes/LiveView/PTButtonView.h"
#include "Classes/LiveView/PTMiniature.h"
#include "LiveFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The page as the bars see it: every call written down.
class BarRecordingPage : public StandardLiveViewControllerDelegate, public PTZDirectionDelegate {
 public:
  // Calls are kept in arrival order, so comparing the whole vector catches a missing call, a wrong
  // order and a tap delivered twice. Tests that tap repeatedly clear it between steps.
  std::vector<std::string> calls;
  void doMuteClick(const ButtonPtr&) override { calls.push_back("mute"); }
  // The flag and value go into the text, so a comparison also checks the arguments passed, not
  // just which method ran.
  void doCamSpeakerClick(const ButtonPtr&, bool full, int64_t v) override {
    calls.push_back("camSpeaker " + flag(full) + " " + std::to_string(v));
  }
  void doSnapshotClick(const ButtonPtr&) override { calls.push_back("snapshot"); }
  void doHDClick(const ButtonPtr&, bool full) override { calls.push_back("hd " + flag(full)); }
  void doLullabyClick(const ButtonPtr&) override { calls.push_back("lullaby"); }
  void doStartStopLiveViewRecording(const ButtonPtr&) override { calls.push_back("recording"); }
  void doPTUIModeClick(const ButtonPtr&, bool full) override { calls.push_back("ptUIMode " + flag(full)); }
  void doPTZClick(const ButtonPtr&) override { calls.push_back("ptz"); }
  void do2WAYClick(const ButtonPtr&) override { calls.push_back("2way"); }
  void doIRClick(const ButtonPtr&, bool full) override { calls.push_back("ir " + flag(full)); }
  void doFEClick(const ButtonPtr&, bool full) override { calls.push_back("fe " + flag(full)); }
  void doWLedClick(const ButtonPtr&, bool full) override { calls.push_back("wled " + flag(full)); }
  void doBrightnessClick(const ButtonPtr&, bool full, int64_t v) override {
    calls.push_back("brightness " + flag(full) + " " + std::to_string(v));
  }
  void doInfoClick(const ButtonPtr&) override { calls.push_back("info"); }
  void doQnaClick(LiveViewToolBar&) override { calls.push_back("qna"); }
  // Pad codes arrive through the second interface but land in the same list, with a "dir " prefix
  // that keeps them apart from the button calls.
  void PTZwithDirection(uint64_t d) override { calls.push_back("dir " + std::to_string(d)); }
  static std::string flag(bool b) { return b ? "1" : "0"; }
};

// The size is given in portrait; tests that need the landscape width take the longer of the two
// sides.
struct Screen {
  const char* name;
  bool tablet;
  Size portrait;
};
// Only phone568 has a long side of 568. The tablet, with 1024, is expected to get the same
// 480-wide full-screen layout as phone480.
const Screen kScreens[] = {
    {"phone480", false, {320, 480}}, {"phone568", false, {320, 568}}, {"tablet", true, {768, 1024}}};

// The reset comes first so that the idiom and screen size set after it are the ones in force. The
// window size is independent of the screen size, and some tests drop the returned window because
// they only need the application set up.
std::shared_ptr<Window> windowOn(const Screen& s, Size size) {
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(s.tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  app.setScreenSize(s.portrait);
  auto w = std::make_shared<Window>(Rect{{0, 0}, size});
  w->makeKeyAndVisible();
  return w;
}

// A button as the bar shows it: its picture's name, then "!" for the warning mark (enabled so its
// tap can offer the upgrade), "-" for disabled until the camera answers, "+" for enabled.
std::vector<std::string> shown(const LiveViewScrollView& bar) {
  std::vector<std::string> out;
  // The accessor is not const, hence the cast; the buttons are only read here.
  auto& buttons = const_cast<LiveViewScrollView&>(bar).arBtnFeature();
  for (const auto& b : buttons) {
    // A marked button that is disabled gives "!?". No expected list contains that text, so such a
    // button fails the comparison.
    const char* state =
        UIButton_TessaraFeatureButton::status(*b) ? (b->isEnabled() ? "!" : "!?") : (b->isEnabled() ? "+" : "-");
    out.push_back(b->testId() + state);
  }
  return out;
}

// One row of the rule table: the inputs to initWithFrame and the buttons expected from left to
// right, in the text form that shown() produces.
struct RuleCase {
  const char* name;
  bool local;
  Value model, firmware;
  std::string group;
  std::vector<std::string> buttons;
};

// The state suffix is part of these names so they compare directly with the output of shown().
// Info alone is enabled from the start; the other four wait for the camera.
const char* kMute = "liveview_control_soundon_normal-";
const char* kSnap = "liveview_control_snapshot_normal-";
const char* kHD = "liveview_control_240p_normal-";
const char* kRec = "liveview_control_manual_recording_normal-";
const char* kInfo = "liveview_control_info_normal+";

// A feature in both lists gives a button that waits for the camera. One in the model list only
// gives a marked button on a cloud camera and no button on a local one.
std::vector<RuleCase> ruleCases() {
  using V = Value;
  // Bar order is fixed and ignores list order: in featureOrder, WLED, FISHEYE, IR, 2WA come out as
  // two-way, IR, fisheye, WLED, and only IR, which the firmware lists too, lacks the mark.
  // Brightness appears only beside LULLABY, even when both lists name it. A value that is not an
  // array counts as no features, and the NVR group drops everything but snapshot and info.
  return {
      {"cloudModelOnlyPTZ",
       false,
       V::array({"PTZ"}),
       V::array(),
       "CAMERA",
       {kMute, kSnap, kHD, kRec, "liveview_control_pt_gesture_normal!", "liveview_control_pt_preset_normal!", kInfo}},
      {"localModelOnlyPTZ", true, V::array({"PTZ"}), V::array(), "CAMERA", {kMute, kSnap, kHD, kRec, kInfo}},
      {"localBothLists",
       true,
       V::array({"PTZ", "2WF"}),
       V::array({"PTZ", "2WF"}),
       "CAMERA",
       {kMute, kSnap, kHD, kRec, "liveview_control_pt_gesture_normal-", "liveview_control_pt_preset_normal-",
        "liveview_control_2way_normal-", kInfo}},
      {"cloudBabyCamera",
       false,
       V::array({"LULLABY", "Brightness"}),
       V::array(),
       "",
       {"liveview_control_mobile_sound_unmute-", "liveview_control_camera_speaker_normal-", kSnap, kHD,
        "liveview_control_lullaby_normal!", kRec, "liveview_control_brightness_normal!", kInfo}},
      {"localLullabyModelOnly", true, V::array({"LULLABY"}), V::array(), "", {kMute, kSnap, kHD, kRec, kInfo}},
      {"brightnessWithoutBaby",
       false,
       V::array({"Brightness"}),
       V::array({"Brightness"}),
       "",
       {kMute, kSnap, kHD, kRec, kInfo}},
      {"featureOrder",
       false,
       V::array({"WLED", "FISHEYE", "IR", "2WA"}),
       V::array({"IR"}),
       "CAMERA",
       {kMute, kSnap, kHD, kRec, "liveview_control_2way_normal!", "liveview_control_nightview_auto_normal-",
        "main_viewmode_1o_normal!", "liveview_control_wled!", kInfo}},
      {"listsNotArrays", false, V("PTZ"), V(), "CAMERA", {kMute, kSnap, kHD, kRec, kInfo}},
      {"recorderChannel",
       false,
       V::array({"PTZ"}),
       V::array({"PTZ"}),
       "NVR",
       {"liveview_control_snapshot_normal+", kInfo}},
  };
}

// LiveViewTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class FeatureBarTest : public LiveViewTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(FeatureBarTest, RuleTableGivesButtonsInOrderWithTheirState) {
  windowOn(GetParam(), {320, 480});
  for (const auto& c : ruleCases()) {
    auto bar = LiveViewScrollView::initWithFrame({0, 0, 320, 65}, c.model, c.firmware, c.local, false, c.group);
    EXPECT_EQ(shown(*bar), c.buttons) << c.name;
    EXPECT_EQ(bar->isNVR, c.group == "NVR") << c.name;
  }
}

TEST_P(FeatureBarTest, FiveButtonsCentredAndRecorderBar) {
  windowOn(GetParam(), {320, 480});
  auto bar = LiveViewScrollView::initWithFrame({0, 0, 320, 65}, Value::array(), Value::array(), false, false, "");
  ASSERT_EQ(bar->arBtnFeature().size(), 5u);
  // The 319 is five buttons of 55 plus four gaps of 11. The result is wider than the 320 frame
  // passed in, so the width follows the content here.
  EXPECT_FLOAT_EQ(bar->getFrameWidth(), 341);  // 319 of buttons and two margins of 11
  std::vector<double> xs;
  for (const auto& b : bar->arBtnFeature()) {
    xs.push_back(b->frame().x());
    EXPECT_EQ(b->frame().y(), 5);
    EXPECT_EQ(b->frame().size, (Size{55, 55}));
  }
  // Each step is 55 + 11 = 66. The last button ends at 275 + 55 = 330, which leaves the right
  // margin of 11 within 341.
  EXPECT_EQ(xs, (std::vector<double>{11, 77, 143, 209, 275}));

  auto nvr = LiveViewScrollView::initWithFrame({0, 0, 320, 65}, Value(), Value(), false, false, "NVR");
  EXPECT_FLOAT_EQ(nvr->getFrameWidth(), 320);
  // The two recorder buttons keep the same spacing: 94 + 55 + 11 = 160, so info starts at the
  // middle of the 320 width.
  EXPECT_EQ(nvr->snapshotButton->frame().x(), 94);
  EXPECT_EQ(nvr->infoButton->frame().x(), 160);
}

TEST_P(FeatureBarTest, FullScreenBarCentresInTheLongSide) {
  const Screen s = GetParam();
  windowOn(s, {568, 320});
  auto bar = LiveViewScrollView::initWithFrame({0, 0, 568, 80}, Value::array(), Value::array(), false, true, "");
  // The width comes from the screen's long side, not from the 568 frame passed in, so phone480 and
  // the tablet both expect 480.
  const double W = std::max(s.portrait.width, s.portrait.height) == 568 ? 568 : 480;
  const double m = (W - 319) / 2;
  // Snapshot is the second button, one step of 66 after the margin: 124.5 + 66 = 190.5 on the 568
  // screen, 80.5 + 66 = 146.5 on the others.
  EXPECT_DOUBLE_EQ(bar->snapshotButton->frame().x(), m + 66);
  EXPECT_EQ(bar->snapshotButton->frame().y(), 15);
  EXPECT_FLOAT_EQ(bar->getFrameWidth(), static_cast<float>(W));
}

TEST_P(FeatureBarTest, EachButtonSendsItsCallOnce) {
  // The fourteen buttons and their gaps take 14 * 55 + 13 * 11 = 913, so a window of 1100 has room
  // for the whole row without scrolling.
  auto window = windowOn(GetParam(), {1100, 200});
  auto page = std::make_shared<BarRecordingPage>();
  // Passing the same list as model and firmware keeps the upgrade mark off, and LULLABY is needed
  // for the camera speaker and brightness buttons to exist.
  const Value all = Value::array({"LULLABY", "Brightness", "PTZ", "2WA", "IR", "FISHEYE", "WLED"});
  auto bar = LiveViewScrollView::initWithFrame({0, 0, 1100, 80}, all, all, false, true, "");
  bar->setFrame({0, 0, bar->getFrameWidth(), 80});
  bar->liveViewControllerDelegate = page;
  window->addSubview(bar);
  // The tag is the value sent with the tap. Two different numbers show that each button passes on
  // its own tag.
  bar->CameraSpeakerButton->setTag(40);
  bar->BrightnessButton->setTag(70);
  platform::ui::testing::Driver driver(window);
  // Disabled until the camera answers: a tap does nothing.
  EXPECT_FALSE(driver.tap(bar->hdButton));
  EXPECT_TRUE(page->calls.empty());
  for (const auto& b : bar->arBtnFeature()) {
    // Enabling by hand takes the place of the camera's answer; without it the driver would refuse
    // the tap, as it did for the HD button above.
    b->setEnabled(true);
    ASSERT_TRUE(driver.tap(b)) << driver.lastError();
  }
  // The calls follow the bar's left-to-right order because the loop taps in that order. The 1
  // after a name is the full-screen flag the bar was created with.
  EXPECT_EQ(page->calls, (std::vector<std::string>{"mute", "camSpeaker 1 40", "snapshot", "hd 1", "lullaby",
                                                   "recording", "ptUIMode 1", "ptz", "2way", "ir 1", "fe 1", "wled 1",
                                                   "brightness 1 70", "info"}));
  ASSERT_TRUE(bar->indicator);
  EXPECT_EQ(bar->indicator->superview().get(), static_cast<View*>(bar->talkButton.get()));
  // Centred across the 55-wide button, as 12.5 + 15 = 27.5, but two above the middle vertically,
  // as 10.5 + 15 = 25.5.
  EXPECT_EQ(bar->indicator->frame(), (Rect{12.5, 10.5, 30, 30}));
}

INSTANTIATE_TEST_SUITE_P(Screens, FeatureBarTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the direction pad ----

class PadTest : public LiveViewTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(PadTest, GridCodesAndTapsBetweenCells) {
  auto window = windowOn(GetParam(), {320, 480});
  auto page = std::make_shared<BarRecordingPage>();
  auto pad = PTButtonView::initWithFrame({0, 100, 320, 240}, false);
  pad->m_dPTZDelegate = page;
  window->addSubview(pad->view());
  struct Cell {
    std::shared_ptr<Button> b;
    double x, y;
    uint64_t code;
  };
  // Codes 1 to 4 are up, down, right and left; 5 to 8 are the diagonals right-up, left-up,
  // right-down and left-down; 0 is the centre. The cells leave a margin of 10 at the pad's edges,
  // for example 270 + 40 = 310 of 320.
  const Cell cells[] = {{pad->luButton, 10, 10, 6},  {pad->uButton, 140, 10, 1},   {pad->ruButton, 270, 10, 5},
                        {pad->lButton, 10, 100, 4},  {pad->hoButton, 140, 100, 0}, {pad->rButton, 270, 100, 3},
                        {pad->ldButton, 10, 190, 8}, {pad->dButton, 140, 190, 2},  {pad->rdButton, 270, 190, 7}};
  platform::ui::testing::Driver driver(window);
  for (const auto& c : cells) {
    EXPECT_EQ(c.b->frame(), (Rect{c.x, c.y, 40, 40}));
    page->calls.clear();
    ASSERT_TRUE(driver.tap(c.b));
    EXPECT_EQ(page->calls, (std::vector<std::string>{"dir " + std::to_string(c.code)}));
    EXPECT_EQ(pad->direction(), c.code);
  }
  page->calls.clear();
  // This calls the hit test directly, in the pad's own coordinates: (160, 120) is the middle of
  // the centre cell, which spans 140 to 180 and 100 to 140.
  pad->detectTouchButton({160, 120});
  EXPECT_EQ(page->calls, (std::vector<std::string>{"dir 0"}));
  page->calls.clear();
  // The left column ends at x 50 and the middle one starts at 140, so x 95 is in no cell. A miss
  // must send nothing, not even code 0, which is a real command.
  pad->detectTouchButton({95, 120});  // between the left and the centre button
  driver.tapAt({95, 220});
  driver.tapAt({160, 165});  // between the centre and the bottom row
  EXPECT_TRUE(page->calls.empty());
  pad->enablePTZ(false);
  EXPECT_FALSE(driver.tap(pad->uButton));
  pad->updatePTZlayout(false);
  EXPECT_TRUE(pad->dButton->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Screens, PadTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the miniature ----

TEST_F(LiveViewTest, MiniatureCornersCentreAndUnusableFractions) {
  auto mini = PTMiniature::init();
  EXPECT_EQ(mini->frame().size, (Size{85, 57}));
  struct Case {
    float x, y;
    Point origin;
  };
  // The white frame stays 3.25 inside the edges, and y is turned over: fraction 0 is the bottom.
  // It can travel 85 - 20 - 6.5 = 58.5 across and 57 - 13 - 6.5 = 37.5 down, so one half gives
  // 3.25 + 29.25 = 32.5 and 3.25 + 18.75 = 22.
  const Case cases[] = {{0, 0, {3.25, 57 - 13 - 3.25}}, {1, 1, {85 - 20 - 3.25, 3.25}}, {0.5f, 0.5f, {32.5, 22}}};
  for (const auto& c : cases) {
    // The red frame is first shown somewhere else, so the checks below prove that a white update
    // hides it and brings it back onto the white one.
    mini->updateRedFrametoX(0.9f, 0.1f);
    EXPECT_FALSE(mini->redFrame->isHidden());
    mini->updateWhiteFrametoX(c.x, c.y);
    EXPECT_EQ(mini->currentPTFrame->frame(), (Rect{c.origin, {20, 13}})) << c.x << "," << c.y;
    EXPECT_TRUE(mini->redFrame->isHidden());
    EXPECT_EQ(mini->redFrame->frame(), mini->currentPTFrame->frame());
  }
  // A camera with an empty range gives 0/0: the frames stay where they are.
  const Rect white = mini->currentPTFrame->frame();
  // Red is moved away from white so the two differ. A refused white update must then also skip its
  // usual step of pulling red along.
  mini->updateRedFrametoX(0.2f, 0.2f);
  const Rect red = mini->redFrame->frame();
  // A nonzero position divided by an empty range gives an infinity rather than a NaN, so both
  // kinds are tried.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Only one coordinate is bad in each pair: a single unusable fraction must reject the whole
  // update, not move the frame along the other axis.
  for (auto [x, y] : {std::pair{nan, 0.5f}, {0.5f, nan}, {inf, 0.5f}, {0.5f, -inf}}) {
    mini->updateWhiteFrametoX(x, y);
    mini->updateRedFrametoX(x, y);
    EXPECT_EQ(mini->currentPTFrame->frame(), white);
    EXPECT_EQ(mini->redFrame->frame(), red);
    EXPECT_FALSE(std::isnan(mini->redFrame->frame().x()));
  }
  auto pad = PTMiniature::initWithiPad();
  EXPECT_EQ(pad->frame().size, (Size{96, 74}));
  // Before any update the frame sits at the top left, which is not where fractions 0, 0 would put
  // it on the phone's miniature.
  EXPECT_EQ(pad->currentPTFrame->frame(), (Rect{3.25, 3.25, 22, 18}));
}

// ---- the tool bar ----

class ToolBarTest : public LiveViewTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // The defaults outlive a test, and ModesAreKeptByTheHub leaves mode 1 and a false pan direction
  // behind. Without the removal its first checks would fail on the next screen.
  void SetUp() override {
    LiveViewTest::SetUp();
    auto& d = platform::UserDefaults::standard();
    d.removeObjectForKey("pt_ui_mode");
    d.removeObjectForKey("pt_pan_direction");
  }
};

TEST_P(ToolBarTest, ModesAreKeptByTheHub) {
  auto window = windowOn(GetParam(), {320, 568});
  // The getter must run before the stored value is read, because the getter itself writes the
  // default. The pan direction below works the same way.
  EXPECT_EQ(TessaraGlobalHandler::getPTUImode(), 0);  // stored as 0 when never set
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("pt_ui_mode"), Value(0));
  EXPECT_TRUE(TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture());
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("pt_pan_direction"), Value(true));
  platform::UserDefaults::standard().setObject("pt_pan_direction", false);
  EXPECT_FALSE(TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture());

  // The first flag gives the bar its miniature and pad, the second selects the full-screen layout.
  auto bar = LiveViewToolBar::initWithFrame({0, 392, 320, 176}, true, false);
  window->addSubview(bar);
  // Mode 0 shows the miniature and hides the pad; mode 1 does the reverse. isPTZThumbnailHidden()
  // follows the miniature.
  bar->switchPTModeto(0);
  EXPECT_FALSE(bar->ptMini->isHidden());
  EXPECT_TRUE(bar->ptBtnView->view()->isHidden());
  EXPECT_FALSE(bar->isPTZThumbnailHidden());
  bar->switchPTModeto(1);
  EXPECT_TRUE(bar->ptMini->isHidden());
  EXPECT_FALSE(bar->ptBtnView->view()->isHidden());
  EXPECT_TRUE(bar->isPTZThumbnailHidden());
  EXPECT_EQ(bar->ptMode, 1);
  // The next use of the application starts in the mode chosen last.
  platform::UserDefaults::resetStandard();
  // The test never writes this key itself, so reading 1 shows that switchPTModeto stored the mode.
  EXPECT_EQ(TessaraGlobalHandler::getPTUImode(), 1);

  // The panel keeps both pieces hidden until it shows them; the pad then takes no touches itself.
  bar->updatePTZUIwithMode(1, false);
  EXPECT_TRUE(bar->ptMini->isHidden());
  EXPECT_TRUE(bar->ptBtnView->view()->isHidden());
  EXPECT_FALSE(bar->ptBtnView->view()->isUserInteractionEnabled());
  EXPECT_TRUE(bar->isPTZThumbnailHidden());
}

TEST_P(ToolBarTest, GeometryAndHelpButton) {
  const Screen s = GetParam();
  auto window = windowOn(s, {568, 400});
  const bool tall = std::max(s.portrait.width, s.portrait.height) == 568;
  auto page = std::make_shared<BarRecordingPage>();
  auto full = LiveViewToolBar::initWithFrame({0, 300, 568, 81}, true, true);
  // The button moves right by half the extra screen length: (568 - 480) / 2 = 44, and 135 + 44 =
  // 179. Its negative y puts it above the bar, overlapping the top edge by 1.
  EXPECT_EQ(full->qnaButton->frame(), (Rect{tall ? 179.0 : 135.0, -29, 30, 30}));
  // The pad's bottom edge meets the bar's top, as -239 + 239 = 0. Its width follows the screen,
  // while the background below fills the frame passed in.
  EXPECT_EQ(full->ptBtnView->view()->frame(), (Rect{0, -239, tall ? 568.0 : 480.0, 239}));
  EXPECT_EQ(full->ptMini->frame(), (Rect{12.5, -227.5, 85, 57}));
  EXPECT_DOUBLE_EQ(full->alpha(), 0.8);
  EXPECT_EQ(full->toolBarbg()->frame().size, (Size{568, 81}));

  auto bar = LiveViewToolBar::initWithFrame({0, 200, 320, 176}, false, false);
  // Without pan/tilt these two pointers stay null, so code using them has to check first.
  EXPECT_FALSE(bar->ptMini);
  EXPECT_FALSE(bar->ptBtnView);
  EXPECT_EQ(bar->toolBarbg()->frame(), (Rect{0, 0, 320, 176}));
  EXPECT_EQ(bar->qnaButton->frame(), (Rect{135, 6, 30, 30}));
  bar->m_dQnaDelegate = page;
  window->addSubview(bar);
  platform::ui::testing::Driver driver(window);
  EXPECT_FALSE(driver.tap(bar->qnaButton));  // hidden until the relay time runs short
  bar->qnaButton->setHidden(false);
  ASSERT_TRUE(driver.tap(bar->qnaButton));
  EXPECT_EQ(page->calls, (std::vector<std::string>{"qna"}));
  auto pt = LiveViewToolBar::initWithFrame({0, 392, 320, 176}, true, false);
  // Outside full screen, the 568 phone leaves a gap of 44 between pad and bar, as -284 + 240 =
  // -44; on the other screens the pad touches the bar.
  EXPECT_EQ(pt->ptBtnView->view()->frame(), (Rect{0, tall ? -284.0 : -240.0, 320, 240}));
}

INSTANTIATE_TEST_SUITE_P(Screens, ToolBarTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
