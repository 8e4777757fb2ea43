// The tablet live page on a tablet over the real hub on the virtual clock, fed the camera's answers
// as the hub delivers them: feature levels, the toolbar per mode and level, the relay count-down,
// the snapshot cycle's timing, sliding sub menus, messages per mode, leaving and freeing.
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/InfoView.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "platform/media/RGBImage.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Eight characters, below the limit of nine in device(), so this key is stored under "korvono" and
// the page treats the camera as a cloud one; the 17 characters of the MAC below put that one under
// "mac".
constexpr const char* kCloudKey = "10000001";
constexpr const char* kLocalMac = "B0:C5:54:12:34:56";

// Builds the description a page is created from. The two lists are kept apart because a feature
// level depends on both: "feature" is what the model lists and "device_feature" what the firmware
// lists.
Value device(const std::string& key, Value feature, Value deviceFeature) {
  Value d{{"name", "Porch"}, {"model", "TC-5020"}, {"online", "1"}, {"feature", std::move(feature)},
          {"device_feature", std::move(deviceFeature)}};
  // The key's length picks the field, so a description from here never holds both. A test that
  // needs both adds the second one by hand.
  d[key.size() < 9 ? "korvono" : "mac"] = key;
  return d;
}

TSIImage frame(int w = 64, int h = 36) {
  return platform::media::RGBImage::make(w, h);
}

// Records which pages asked to be unselected. The entries are plain pointers compared for
// identity, so a recorded page is not kept alive and the lifetime checks below still hold.
struct Owner : IPCamLiveVCDelegate, IPCamLiveVCUnselectDelegate {
  std::vector<IPCamLiveVC*> unselected;
  void unSelectMe(IPCamLiveVC& page) override { unselected.push_back(&page); }
};

class TabletLivePageTest : public HubTestBase {
 protected:
  void SetUp() override { startHub(true); }
  // Makes a page with its view loaded but without an appearance, so a test can place buttons and
  // call methods before any appearance step has run. The last value passed to create is the relay
  // time left, which getLeftRelayTime reports.
  std::shared_ptr<IPCamLiveVC> make(const Value& info, int64_t mode, bool start = false, int64_t left = 300,
                                    int64_t connType = 0) {
    // The layout has to match the mode: 3 is the tile, 2 and 5 are full screen, and other modes
    // such as 1 and 4 take the standard page.
    const char* nib = mode == 3 ? "IPCamLiveVC_Simple_iPad"
                      : (mode == 2 || mode == 5) ? "IPCamLiveVC_Fullscreen_iPad"
                                                 : "IPCamLiveVC_Standard_iPad";
    auto page = IPCamLiveVC::create(nib, info, mode, connType, start, 300, left);
    // Loads the view now, since the tests reach straight into the buttons, labels and scroll
    // views. The feature level test needs none of these and calls create alone.
    page->view();
    return page;
  }
  // Runs both halves of an appearance by hand, without putting the page in a window. Tests of what
  // an appearance starts, such as the camera timer or the offline message, must call this after
  // make.
  static void appear(const std::shared_ptr<IPCamLiveVC>& page) {
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
  }
  static double x(const std::shared_ptr<Button>& b) { return b->frame().x(); }
};

// A code in both lists gives level 2. In the model list alone it gives 1 for a cloud camera and 0
// for a local one, and in the firmware list alone 0. HD stays at 2 in every case, even with both
// lists empty.
TEST_F(TabletLivePageTest, FeatureLevelsByListPlaceAndCase) {
  using L = IPCamLiveVC::FeatureLevels;
  struct Case {
    const char* name;
    std::string key;
    Value feature, deviceFeature;
    // The values stand in the order the failure message prints them: ptz, fish eye, hd, lullaby,
    // two-way, ir, wled, brightness. In the lower case row, L{2, 0, 2, 0, 0, 2, 0, 1} therefore
    // means ptz 2, hd 2, ir 2 and brightness 1, because brightness is missing from the firmware
    // list.
    L want;
    bool wide;
  };
  const Value all = Value::array({"LULLABY", "PTZ", "FISHEYE", "IR", "WLED", "Brightness", "2WA"});
  const std::vector<Case> cases = {
      {"cloud, model and firmware", kCloudKey, all, all, L{2, 2, 2, 2, 2, 2, 2, 2}, false},
      {"local, model and firmware", kLocalMac, all, all, L{2, 2, 2, 2, 2, 2, 2, 2}, false},
      {"cloud, model only: the upgrade is offered", kCloudKey, all, Value::array(), L{1, 1, 2, 1, 1, 1, 1, 1}, false},
      {"local, model only: nothing", kLocalMac, all, Value::array(), L{0, 0, 2, 0, 0, 0, 0, 0}, false},
      {"firmware only: nothing", kCloudKey, Value::array(), all, L{0, 0, 2, 0, 0, 0, 0, 0}, false},
      {"lower case codes count", kCloudKey, Value::array({"ptz", "ir", "brightness"}), Value::array({"Ptz", "iR"}),
       L{2, 0, 2, 0, 0, 2, 0, 1}, false},
      {"2WF in the model, 2WA in the firmware", kCloudKey, Value::array({"2WF"}), Value::array({"2WA"}),
       L{0, 0, 2, 0, 2, 0, 0, 0}, false},
      {"2WF alone in a local model", kLocalMac, Value::array({"2WF"}), Value::array(), L{0, 0, 2, 0, 0, 0, 0, 0}, false},
      {"PTZ and PIR: wide picture", kCloudKey, Value::array({"PTZ", "PIR"}), Value::array(), L{1, 0, 2, 0, 0, 0, 0, 0},
       true},
      {"PIR without pan/tilt: not wide", kLocalMac, Value::array({"PTZ", "PIR"}), Value::array(),
       L{0, 0, 2, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    // The levels are ready as soon as the page is created; no view is loaded here.
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", device(c.key, c.feature, c.deviceFeature), 1, 0, false,
                                    300, 300);
    const L& got = page->featureLevels();
    EXPECT_EQ(got, c.want) << c.name << ": ptz " << got.ptz << " fe " << got.fishEye << " hd " << got.hd << " lullaby "
                           << got.lullaby << " 2way " << got.walkieTalkie << " ir " << got.ir << " wled " << got.wled
                           << " brightness " << got.brightness;
    // The wide picture follows the resulting pan/tilt level, not the bare list. PTZ and PIR in the
    // model alone give a cloud camera level 1 and a wide picture, while the same lists give a
    // local camera level 0 and a normal one.
    EXPECT_EQ(page->wideRatio(), c.wide) << c.name;
  }
  // Both keys: the device number wins, camera type 2.
  Value both = device(kCloudKey, Value::array(), Value::array());
  // A description from device() holds one key, so the second is added to see which one the page
  // prefers for its ID, its type and its saved resolution.
  both["mac"] = kLocalMac;
  auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", both, 1, 0, false, 0, 0);
  EXPECT_EQ(page->getTessaraID(), kCloudKey);
  EXPECT_EQ(page->cameraType(), 2u);
  EXPECT_EQ(page->getSavedResolutionKey(), std::optional<std::string>("10000001_SavedResolution"));
  // With neither key there is nothing to build the name from, so the result is empty rather than a
  // bare "_SavedResolution" that several cameras would share.
  auto none = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", Value::object(), 1, 0, false, 0, 0);
  EXPECT_EQ(none->getSavedResolutionKey(), std::nullopt);
}

TEST_F(TabletLivePageTest, ToolbarPerModeAndLevel) {
  const Value all = Value::array({"LULLABY", "PTZ", "FISHEYE", "IR", "WLED", "Brightness", "2WA"});
  // Mode 1, every feature at level 2: one row from 15, 70 apart, wider than the page.
  auto full = make(device(kCloudKey, all, all), 1);
  full->adjustPosition();
  // The order of this list is the order on screen, left to right. A button is 55 wide with a gap
  // of 15, hence steps of 70: index 0 stands at 15 and index 14 at 995.
  const std::vector<std::shared_ptr<Button>> row = {
      full->_ptzButtonMute,    full->_ptzButtonSpeaker,      full->_ptzButtonSnapshot, full->_ptzButtonHD,
      full->_ptzButtonLullaby, full->_ptzButtonMRecording,   full->_ptzButtonPTMode,   full->_ptzButtonPT,
      full->_ptzButtonWalkieTalkie, full->_ptzButtonIR,      full->_ptzButtonViewMode, full->_ptzButtonWLED,
      full->_ptzButtonFullScreen,   full->_ptzButtonBrightness, full->_ptzButtonInfo};
  for (size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(x(row[i]), 15 + 70.0 * i) << row[i]->testId();
    EXPECT_EQ(row[i]->frame().y(), 64) << row[i]->testId();
    EXPECT_FALSE(row[i]->isHidden()) << row[i]->testId();
  }
  // Left margin 15, fourteen steps of 70, the last button's 55 and a right margin of 15 make 1065.
  EXPECT_EQ(full->_ptzScrollView->scrollView()->contentSize().width, 15 + 70.0 * 14 + 55 + 15);

  // Nothing but the fixed buttons: the rest parked at -100 or hidden; the content keeps its width.
  auto bare = make(device(kLocalMac, Value::array(), Value::array()), 1);
  // Read before the layout, because this short row would need just 365 + 55 + 15 = 435 and the
  // content must not shrink to that.
  const double before = bare->_ptzScrollView->scrollView()->contentSize().width;
  bare->adjustPosition();
  EXPECT_EQ(x(bare->_ptzButtonMute), 15);
  EXPECT_EQ(x(bare->_ptzButtonSnapshot), 85);
  EXPECT_EQ(x(bare->_ptzButtonHD), 155);
  EXPECT_EQ(x(bare->_ptzButtonMRecording), 225);
  EXPECT_EQ(x(bare->_ptzButtonFullScreen), 295);
  EXPECT_EQ(x(bare->_ptzButtonInfo), 365);
  for (const auto& b : {bare->_ptzButtonLullaby, bare->_ptzButtonPTMode, bare->_ptzButtonPT, bare->_ptzButtonIR,
                        bare->_ptzButtonViewMode, bare->_ptzButtonWLED}) {
    // A button without its feature is both moved out of the row and hidden, so it leaves no gap:
    // HD at 155 is followed directly by recording at 225, where lullaby would otherwise stand.
    EXPECT_EQ(x(b), -100) << b->testId();
    EXPECT_TRUE(b->isHidden()) << b->testId();
  }
  EXPECT_TRUE(bare->_ptzButtonSpeaker->isHidden());
  EXPECT_TRUE(bare->_ptzButtonBrightness->isHidden()) << "no lullaby: no brightness";
  EXPECT_TRUE(bare->_ptzButtonWalkieTalkie->isHidden());
  EXPECT_EQ(bare->_ptzScrollView->scrollView()->contentSize().width, before);

  // Level 1 (a cloud model whose firmware lacks IR): placed, enabled, marked.
  auto warned = make(device(kCloudKey, Value::array({"IR"}), Value::array()), 1);
  // Disabled first, so that the check for an enabled button proves that adjustPosition enables it
  // and does not pass on its starting state.
  warned->_ptzButtonIR->setEnabled(false);
  warned->adjustPosition();
  EXPECT_FALSE(warned->_ptzButtonIR->isHidden());
  EXPECT_TRUE(warned->_ptzButtonIR->isEnabled());
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*warned->_ptzButtonIR), 1u);
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*full->_ptzButtonIR), 0u);
  // A two-way button at level 2 with the camera speaker off gets the mark.
  full->_speakerOn = false;
  full->adjustPosition();
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*full->_ptzButtonWalkieTalkie), 1u);

  // Mode 2 at y 48: no resolution yet, the HD slot stays empty; view mode before IR.
  auto fs = make(device(kCloudKey, all, all), 2);
  fs->adjustPosition();
  EXPECT_EQ(fs->_ptzButtonMute->frame().y(), 48);
  EXPECT_TRUE(fs->_ptzButtonHD->isHidden());
  // The hidden HD button still takes its slot: mute 15, speaker 85, snapshot 155, HD 225, lullaby
  // 295. The row therefore does not shift when the resolution arrives later.
  EXPECT_EQ(x(fs->_ptzButtonHD), 225);
  EXPECT_EQ(x(fs->_ptzButtonLullaby), 295);
  EXPECT_LT(x(fs->_ptzButtonViewMode), x(fs->_ptzButtonIR));
  fs->_HD_NowResolution = "720P";
  fs->adjustPosition();
  EXPECT_FALSE(fs->_ptzButtonHD->isHidden());
  EXPECT_EQ(fs->_liveScrollView->frame(), (Rect{0, 0, 1024, 768}));

  // Mode 4: snapshot, full screen and info centred; the rest hidden.
  auto channel = make(Value{{"korvono", "30000001"}, {"nvrCamIndex", "2"}, {"model", "Driveway"}}, 4);
  channel->adjustPosition();
  const double width = channel->_ptzScrollView->frame().width();
  // Three buttons of 55 and two gaps of 15 are 195 wide, and half of the remaining width goes on
  // each side. A toolbar 703 wide would start the row at 254.
  const double start = (width - (3 * 55 + 2 * 15)) / 2;
  EXPECT_EQ(x(channel->_ptzButtonSnapshot), start);
  EXPECT_EQ(x(channel->_ptzButtonFullScreen), start + 70);
  EXPECT_EQ(x(channel->_ptzButtonInfo), start + 140);
  EXPECT_EQ(channel->_ptzButtonInfo->frame().y(), 64);
  for (const auto& b : {channel->_ptzButtonHD, channel->_ptzButtonMute, channel->_ptzButtonWalkieTalkie,
                        channel->_ptzButtonPT, channel->_ptzButtonMRecording})
    EXPECT_TRUE(b->isHidden()) << b->testId();

  // The content grows to the widest row and never shrinks.
  full->ChangControlPanelContentSize({2000, full->_ptzView->frame().height()});
  full->adjustPosition();
  EXPECT_EQ(full->_ptzScrollView->scrollView()->contentSize().width, 2000);
  // The relay help anchor follows the help button.
  const Rect help = full->_ptzButtonRelayHelp->frame();
  // The anchor starts 26 - 160 = 134 left of the help button and 5 above it. For a button at x 500
  // it runs from 366 to 666.
  EXPECT_EQ(full->_ptzRectRelayHelpPop, (Rect{help.x() + 26 - 160, help.y() - 5, 300, 30}));
}

TEST_F(TabletLivePageTest, IndicatorsAndInfoPanelPerMode) {
  auto page = make(device(kCloudKey, Value::array({"STATUS"}), Value::array()), 1);
  page->_ptIndicatorArray = {"MD_status", "SD_status"};
  page->adjustStatusIndicator();
  EXPECT_TRUE(page->_ptzImageSD->isHidden()) << "no picture yet: nothing placed";
  // The indicators are placed against the shown picture, so an image with known proportions is
  // needed; its black content does not matter.
  page->_liveImage->setImage(Image::fromRGB24(64, 48, std::vector<uint8_t>(64 * 48 * 3)));
  page->adjustStatusIndicator();
  const Rect f = page->_liveImage->frame();
  // The picture is fitted into the view with its proportions kept, so the smaller scale decides.
  // In a view of 704 x 600 the scales are 11 and 12.5; the picture is 528 high and the indicators
  // start at (600 - 528) / 2 + 26 = 62.
  const double shown = std::min(f.width() / 64, f.height() / 48) * 48;
  const double top = (f.height() - shown) / 2 + 26;
  // Horizontally the view's own width counts, not the picture's. The SD indicator is 40 wide and
  // ends 26 before the right edge; the motion indicator stands 10 to its left.
  EXPECT_EQ(page->_ptzImageSD->frame(), (Rect{f.width() - 66, top, 40, 40}));
  EXPECT_EQ(page->_ptzImageMD->frame(), (Rect{f.width() - 116, top, 40, 40}));
  page->_ptIndicatorArray = {"MD_status"};
  page->adjustStatusIndicator();
  EXPECT_TRUE(page->_ptzImageSD->isHidden());
  EXPECT_EQ(page->_ptzImageMD->frame().x(), f.width() - 66) << "motion alone takes the right-hand place";

  auto fs = make(device(kCloudKey, Value::array(), Value::array()), 2);
  fs->adjustInfoView();
  EXPECT_EQ(fs->_infoView->frame().y(), 64);
  // The version is set on the shared application, so the tile made further down is laid out under
  // 6.1 as well.
  Application::shared().setSystemVersion(6.1);
  fs->adjustInfoView();
  EXPECT_EQ(fs->_infoView->frame().y(), 44);
  auto tile = make(device(kCloudKey, Value::array(), Value::array()), 3);
  // Moved away from the corner first, so that the origin checked below can only come from
  // adjustInfoView.
  tile->_infoView->setFrame({30, 30, 100, 100});
  tile->adjustInfoView();
  EXPECT_EQ(tile->_infoView->frame().origin, (Point{0, 0}));
}

// Counting needs a cloud camera, a relayed connection and a first picture. The test brings these
// in one after the other and then checks the two limits: 60 s, where the label appears, and 0,
// where the video stops.
TEST_F(TabletLivePageTest, RelayCountDownRunsOnlyWhileRelayedVideoShows) {
  auto page = make(device(kCloudKey, Value::array(), Value::array()), 1, true, 62);
  page->setMultiViewFocus(true);
  appear(page);
  ASSERT_TRUE(page->camTimerRunning());
  // The last value is the connection type: 3 is relayed, while the local path further down reports
  // 1. The type alone must not start the count.
  page->onCameraDidReceiveData(CameraResponseData{0x20A, Value::object(), "", 3});
  advance(3);
  EXPECT_EQ(page->getLeftRelayTime(), 62) << "no frame yet: the budget is not spent";
  // The first picture starts the count, so the second that follows takes the budget from 62 to 61.
  page->didIPCamVideoImg(kCloudKey, frame(), 1, 1000, Value());
  advance(1);
  EXPECT_EQ(page->getLeftRelayTime(), 61);
  EXPECT_TRUE(page->_ptzLabelRelayTimeout->isHidden()) << "61 s left: hidden";
  EXPECT_TRUE(page->_ptzButtonRelayHelp->isHidden());
  advance(1);
  EXPECT_EQ(page->getLeftRelayTime(), 60);
  EXPECT_FALSE(page->_ptzLabelRelayTimeout->isHidden()) << "60 s left: shown";
  EXPECT_FALSE(page->_ptzButtonRelayHelp->isHidden());
  EXPECT_EQ(page->_ptzLabelRelayTimeout->text(), "Timeout:  60 sec");
  EXPECT_TRUE(page->_ptzButtonRelayResume->isHidden());
  // Jumps to the last second instead of waiting out the minute; the next tick takes the ordinary
  // way to 0, with the stop, the resume button and the alert.
  page->setLeftRelayTime(1);
  advance(1);
  EXPECT_EQ(page->getLeftRelayTime(), 0);
  EXPECT_FALSE(page->isShowingVideo());
  EXPECT_FALSE(page->_ptzButtonRelayResume->isHidden()) << "at 0 the resume button shows";
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(driver.alertTag(), IPCamLiveVC::kTagRelayExpired);
  advance(5);
  EXPECT_EQ(page->getLeftRelayTime(), 0) << "stopped: no more counting";

  // A local path never counts, nor does a local camera.
  resetPresenter();
  auto lan = make(device(kCloudKey, Value::array(), Value::array()), 1, true, 62);
  appear(lan);
  lan->onCameraDidReceiveData(CameraResponseData{0x20A, Value::object(), "", 1});
  lan->didIPCamVideoImg(kCloudKey, frame(), 1, 1000, Value());
  advance(3);
  EXPECT_EQ(lan->getLeftRelayTime(), 62);
  // Only 5 s are left, well under the limit of 60, so a count-down that ran here would show its
  // label. The hidden label is therefore a real result.
  auto local = make(device(kLocalMac, Value::array(), Value::array()), 1, true, 5);
  appear(local);
  local->onCameraDidReceiveData(CameraResponseData{0x20A, Value::object(), "", 3});
  local->didIPCamVideoImg(kLocalMac, frame(), 1, 1000, Value());
  advance(3);
  EXPECT_TRUE(local->_ptzLabelRelayTimeout->isHidden()) << "a local camera shows no count-down";
  EXPECT_TRUE(local->isShowingVideo());
}

// Each check stands 0.1 s before or after a due time, so a cycle that runs early or late fails.
// Type 1 asks at 5 s and 10 s, types 2 and 3 at 10 s and 20 s.
TEST_F(TabletLivePageTest, SnapshotCycleTiming) {
  struct Case {
    int64_t connType;
    double interval;
  };
  for (const Case c : {Case{1, 5}, Case{3, 10}, Case{2, 10}}) {
    auto tile = make(device(kCloudKey, Value::array(), Value::array()), 3, false, 300, c.connType);
    tile->startSnapshot();
    EXPECT_TRUE(tile->shouldSnapshot());
    advance(c.interval - 0.1);
    EXPECT_EQ(tile->snapshotsAsked(), 0u) << c.connType;
    advance(0.2);
    EXPECT_EQ(tile->snapshotsAsked(), 1u) << c.connType;
    advance(c.interval);
    EXPECT_EQ(tile->snapshotsAsked(), 2u) << c.connType;
    tile->stopSnapshot();
    // Three whole intervals, so that a timer left running after the stop would surely have asked
    // again.
    advance(3 * c.interval);
    EXPECT_EQ(tile->snapshotsAsked(), 2u) << c.connType << ": stopped";
  }
  // Type 0: one at once; at 50 s the tunnel is closed and tried again every 10 s; once the type
  // is known the cycle runs at its interval.
  auto tile = make(device(kCloudKey, Value::array(), Value::array()), 3);
  tile->startSnapshot();
  // With the type unknown the first snapshot does not wait for an interval; a hundredth of a
  // second is enough for it.
  advance(0.01);
  EXPECT_EQ(tile->snapshotsAsked(), 1u);
  advance(49.9);
  EXPECT_EQ(tile->tunnelsClosed(), 0u);
  // The steps add up to 50.11 s, just past the limit. The tunnel is closed and a new snapshot is
  // asked for in the same step, so both counters move together.
  advance(0.2);
  EXPECT_EQ(tile->tunnelsClosed(), 1u);
  EXPECT_EQ(tile->snapshotsAsked(), 2u);
  advance(10);
  EXPECT_EQ(tile->tunnelsClosed(), 2u);
  // The answer names the connection type, which has to end the retries: the 10 s that follow would
  // otherwise close a third tunnel.
  tile->onCameraDidReceiveData(CameraResponseData{0x20A, Value::object(), "", 1});
  advance(10);
  EXPECT_EQ(tile->tunnelsClosed(), 2u);
  EXPECT_TRUE(tile->shouldSnapshot());
  // Counted afresh, since the wait above already held snapshots of the new cycle. At an interval
  // of 5 s, the next 5 s bring exactly one more, wherever in the cycle the count is taken.
  const size_t asked = tile->snapshotsAsked();
  advance(5);
  EXPECT_EQ(tile->snapshotsAsked(), asked + 1);
  // An offline tile waits for nothing.
  Value offline = device(kCloudKey, Value::array(), Value::array());
  offline["online"] = "0";
  auto off = make(offline, 3);
  off->startSnapshot();
  // Far beyond the 50 s after which an online tile of unknown type closes its tunnel.
  advance(120);
  EXPECT_EQ(off->tunnelsClosed(), 0u);
  // A destroyed page: none of its timers fires.
  std::weak_ptr<IPCamLiveVC> gone = tile;
  tile.reset();
  EXPECT_TRUE(gone.expired());
  advance(60);
}

TEST_F(TabletLivePageTest, SubMenusSlideOneAtATime) {
  auto page = make(device(kCloudKey, Value::array(), Value::array()), 1);
  auto first = std::make_shared<View>(Rect{0, 704, 703, 80});
  auto second = std::make_shared<View>(Rect{0, 704, 703, 80});
  // Taken before the first menu is added, because the slides move the toolbar and later places are
  // measured from here.
  const Rect bar = page->_ptzScrollView->frame();
  page->addSubMenuView(first, true, false);
  EXPECT_TRUE(page->isSubMenuAnimating());
  // Two slides of 0.5 s follow each other: the toolbar down by its own height, then the menu up by
  // its 80, from 704 to 624. At 0.51 s the first is over and the second still runs.
  advance(0.51);
  EXPECT_EQ(page->_ptzScrollView->frame().y(), bar.y() + bar.height()) << "landscape: the toolbar slides away";
  EXPECT_TRUE(page->isSubMenuAnimating());
  advance(0.5);
  EXPECT_EQ(first->frame().y(), 704 - 80);
  EXPECT_FALSE(page->isSubMenuAnimating());
  EXPECT_EQ(page->activeSubMenu(), first);
  // A second one first takes the shown one away (the toolbar comes back and leaves again), then
  // slides in: four slides of 0.5 s.
  page->addSubMenuView(second, true, false);
  advance(1.01);
  EXPECT_EQ(first->superview(), nullptr);
  // Between the two menus the test asks just that the old one is no longer active; the new one
  // must be active after its own slide.
  EXPECT_NE(page->activeSubMenu(), first);
  advance(1.0);
  EXPECT_EQ(page->activeSubMenu(), second);
  EXPECT_EQ(second->frame().y(), 704 - 80);
  EXPECT_FALSE(page->isSubMenuAnimating());
  EXPECT_EQ(page->_ptzScrollView->frame().y(), bar.y() + bar.height());
  // The answer comes at once while the slide still runs, so the menu is gone only after the next
  // half second.
  EXPECT_TRUE(page->closeCurrentSubMenuAnimated(true));
  advance(0.51);
  EXPECT_EQ(page->activeSubMenu(), nullptr);
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_TRUE(page->closeCurrentSubMenuAnimated(true)) << "nothing shown: still YES";
}

// Pages in modes 1 and 2 show an alert whose tag tells whether a retry is offered, 2345 with and
// 2344 without. Mode 4 uses 2343 even when a retry is asked for. A tile writes into its label and
// asks its delegate to unselect it.
TEST_F(TabletLivePageTest, MessagesPerMode) {
  platform::ui::testing::Driver driver(window);
  struct Case {
    int64_t mode;
    bool retry;
    int64_t tag;
  };
  for (const Case c : {Case{1, true, 2345}, Case{1, false, 2344}, Case{2, true, 2345}, Case{4, true, 2343}}) {
    resetPresenter();
    auto page = c.mode == 4 ? make(Value{{"korvono", "30000001"}, {"nvrCamIndex", "1"}}, 4)
                            : make(device(kCloudKey, Value::array(), Value::array()), c.mode);
    page->showMessage("Lost", "", c.retry);
    EXPECT_EQ(driver.alertTag(), c.tag) << c.mode;
  }
  resetPresenter();
  auto owner = std::make_shared<Owner>();
  auto tile = make(device(kCloudKey, Value::array(), Value::array()), 3);
  tile->setDelegate(owner);
  tile->showMessage("10000001 offline", "", true);
  EXPECT_FALSE(driver.hasAlert()) << "a tile shows no alert";
  EXPECT_EQ(tile->_liveLabel->text(), "10000001 offline");
  ASSERT_EQ(owner->unselected.size(), 1u);
  EXPECT_EQ(owner->unselected[0], tile.get());
  // The delegate does not keep the tile alive, nor the tile its owner.
  std::weak_ptr<IPCamLiveVC> weakTile = tile;
  std::weak_ptr<Owner> weakOwner = owner;
  // The owner goes first, while the tile still lives, which shows that the tile does not hold it;
  // the tile's own release is checked after that.
  owner.reset();
  EXPECT_TRUE(weakOwner.expired());
  tile.reset();
  EXPECT_TRUE(weakTile.expired());

  // A fade of 0 s lasts 2 s.
  auto page = make(device(kCloudKey, Value::array(), Value::array()), 1);
  page->showFadeMessage("Saved!", 0, Color::white());
  // The animation is read from the layer under its key, so its length can be checked without
  // running the clock.
  auto fade = page->_liveLabel->layer().animationForKey("fadeout");
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->duration, 2.0);
  EXPECT_FALSE(page->_liveLabel->isHidden());
  EXPECT_EQ(page->_liveLabel->text(), "Saved!");
}

TEST_F(TabletLivePageTest, OfflineTileShowsItsMessageAndRunsNoTimer) {
  Value offline = device(kCloudKey, Value::array(), Value::array());
  // A number here and the text "0" in the snapshot test: the page has to take both forms as
  // offline.
  offline["online"] = 0;
  auto owner = std::make_shared<Owner>();
  auto tile = make(offline, 3, true);
  // Set before the appearance, because it is the appearance that reports the offline tile; exactly
  // one call is expected.
  tile->setDelegate(owner);
  appear(tile);
  EXPECT_EQ(tile->_liveLabel->text(), "10000001 offline");
  EXPECT_FALSE(tile->camTimerRunning());
  EXPECT_EQ(owner->unselected.size(), 1u);
}

}  // namespace

namespace {

// The pan/tilt tutorial shows on three appearances per camera; a tap ends it at once, else its
// 3 s time-out does. The other-applications hint is built in its popover on the first appearance
// after installation only, and not shown.
TEST_F(TabletLivePageTest, TutorialEndsOnATapOrAfterThreeSecondsAndTheHintIsBuiltOnce) {
  auto& defaults = platform::UserDefaults::standard();
  // Stored settings outlive a page. A leftover count or version would make the first opening below
  // behave like a later one.
  defaults.removeObjectForKey("pt_tutorial");
  defaults.removeObjectForKey("MYAPP_VIRGIN");
  platform::ui::testing::Driver driver(window);
  // PTZ has to stand in both lists: for a local camera the model list alone gives pan/tilt level
  // 0.
  const Value info = device(kLocalMac, Value::array({"PTZ"}), Value::array({"PTZ"}));
  std::vector<std::shared_ptr<IPCamLiveVC>> pages;
  for (int opening = 1; opening <= 4; ++opening) {
    auto page = make(info, 1);
    pages.push_back(page);
    window->setRootViewController(page);
    appear(page);
    auto tutorial = driver.findByTestId("live-tutorial");
    if (opening == 4) {
      EXPECT_FALSE(tutorial) << "three appearances per camera";
      break;
    }
    ASSERT_TRUE(tutorial) << "opening " << opening;
    if (opening == 1) {
      EXPECT_TRUE(page->_MyAppHintPop) << "built on the first appearance after installation";
      EXPECT_FALSE(page->_MyAppHintPop->isPopoverVisible()) << "built, not shown";
      ASSERT_TRUE(page->_MyAppHint);
      EXPECT_EQ(page->_MyAppHint->className(), "MyAppsHintVC");
    } else {
      EXPECT_FALSE(page->_MyAppHintPop) << "not again once the version is stored";
    }
    // The second opening is left to its time-out, just past 3 s; the first and third are ended by
    // a tap.
    if (opening == 2) {
      platform::RunLoop::main().advanceSeconds(3.1);
    } else {
      ASSERT_TRUE(driver.tap(tutorial)) << driver.lastError();
      platform::RunLoop::main().runUntilIdle();
    }
    EXPECT_FALSE(driver.findByTestId("live-tutorial")) << "opening " << opening;
    // The test still holds the view, so its missing parent shows that it was taken out of the page
    // and not just hidden from the search.
    EXPECT_FALSE(tutorial->superview());
  }
}

}  // namespace

namespace {

// Pinching zooms the picture in a tile as on a page; a double tap on a zoomed picture only resets
// the zoom.
TEST_F(TabletLivePageTest, PinchZoomsThePictureInEveryModeAndADoubleTapResetsIt) {
  platform::ui::testing::Driver driver(window);
  for (int64_t mode : {int64_t{1}, int64_t{3}}) {
    auto page = make(device(kCloudKey, Value::array(), Value::array()), mode);
    window->setRootViewController(page);
    // Gives the page a picture to zoom, passed under the page's own key.
    page->didIPCamVideoImg(page->deviceKey(), frame(320, 240), 1, 100, Value());
    window->layoutIfNeeded();
    ASSERT_TRUE(driver.pinch(page->_liveScrollView, 2.5)) << mode << ": " << driver.lastError();
    platform::RunLoop::main().runUntilIdle();
    // A loose limit below the pinch factor of 2.5: the test asks for a clear zoom, not for an
    // exact scale. The reset below must give exactly 1.
    EXPECT_GT(page->_liveScrollView->zoomScale(), 1.5) << "mode " << mode;
    ASSERT_TRUE(driver.doubleTap(page->_liveScrollView)) << driver.lastError();
    platform::RunLoop::main().advanceSeconds(0.5);
    EXPECT_EQ(page->_liveScrollView->zoomScale(), 1) << "mode " << mode;
  }
}

}  // namespace
