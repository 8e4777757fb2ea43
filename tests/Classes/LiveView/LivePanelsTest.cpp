// The panels over the live picture as a user meets them: the preset list (sorted, a grid without
// gaps in landscape, the tick only where the camera is, entries that are not positions left out),
// the lullaby panel with its settings kept by the hub (timer, loop, volume, song source and its
// alerts) and the SD-card music list. None talks to a camera: every action reaches the page.
#include <gtest/gtest.h>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PresetListView.h"
#include "Classes/LiveView/SDCardMusicList.h"
#include "Classes/Utility/myUIString.h"
#include "LiveFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using platform::Value;
using Strings = std::vector<std::string>;

namespace {

// One device the panels are laid out on. The size is given for portrait even for the tablet, and
// the orientation is set apart from it in panelWindowOn.
struct PanelScreen {
  const char* name;
  bool tablet;
  Size portrait;
};
// The names become the suffixes of the test names, so they must be unique and hold only letters,
// digits and underscores, or GoogleTest rejects them.
const PanelScreen kPanelScreens[] = {
    {"phone480", false, {320, 480}}, {"phone568", false, {320, 568}}, {"tablet", true, {768, 1024}}};

// Rebuilds the shared Application for one screen. The reset comes first, so nothing set by an
// earlier test remains, and the window is made last, because its frame is taken from the screen
// bounds after idiom, size and orientation are set. A tablet is put in landscape even when the
// argument is false.
std::shared_ptr<Window> panelWindowOn(const PanelScreen& s, bool landscape = false) {
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(s.tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  app.setScreenSize(s.portrait);
  if (landscape || s.tablet) app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  auto w = std::make_shared<Window>(app.screenBounds());
  w->makeKeyAndVisible();
  return w;
}

// The page behind a panel: every call written down.
class PanelRecordingPage : public FeatureMenuViewDelegate,
                           public PresetListViewDelegate,
                           public LullabyPanelDelegate,
                           public SDCardMusicListDelegate {
 public:
  // One list for all four delegate interfaces, so a test can compare the order of calls across
  // them, such as "stop" before "source 0 b.mp3".
  Strings calls;
  void didFeatureMenuViewRemoved() override { calls.push_back("removed"); }
  void didPresetClicked(const std::string& n) override { calls.push_back("preset " + n); }
  void onPlayClicked(const std::string& n) override { calls.push_back("play " + n); }
  void onStopClicked() override { calls.push_back("stop"); }
  void onNowPlayingChanged(const std::string& n) override { calls.push_back("now " + n); }
  void onTimerClickedWithType(uint64_t t) override { calls.push_back("timer " + std::to_string(t)); }
  void onLoopClickedWithType(uint64_t t) override { calls.push_back("loop " + std::to_string(t)); }
  void onVolumeDidChangeWithScale(uint64_t v) override { calls.push_back("volume " + std::to_string(v)); }
  void onSongTypeDidChanged(uint64_t t, const std::string& n) override {
    calls.push_back("source " + std::to_string(t) + " " + n);
  }
  void onOpenSDSongList() override { calls.push_back("songList"); }
  void closeSDcardMusicList(SDCardMusicList&) override { calls.push_back("close"); }
  void didSelectSDMusic(const std::string& n) override { calls.push_back("pick " + n); }
};

// A page that only hears the panel slide away.
class RemovalOnlyPage : public FeatureMenuViewDelegate {
 public:
  // This page implements the removal call alone. Handed to a PresetListView, it makes the panel
  // cope with a page that has no didPresetClicked.
  int removed = 0;
  void didFeatureMenuViewRemoved() override { ++removed; }
};

// Builds an entry the preset list accepts as a position: both x and y present, and both numbers.
Value point(double x, double y) {
  return Value{{"x", x}, {"y", y}};
}

// Gives the titles in cell order. A cell without one reads "?", so it shows up in the comparison
// instead of stopping the test.
Strings titles(const PresetListView& v) {
  Strings out;
  for (const auto& c : v.presetCells()) out.push_back(c->title().value_or("?"));
  return out;
}

class PresetTest : public LiveViewTest, public ::testing::WithParamInterface<PanelScreen> {};

// Six entries go in and three cells come out. The other tests on this panel rely on the same rule
// that cells follow the sorted names, not the order of the dictionary.
TEST_P(PresetTest, SortedPointsOnlyAndPortraitRows) {
  auto window = panelWindowOn(GetParam());
  Value dict = {{"b", point(1, 1)}, {"A", point(2, 2)}, {"a", point(3, 3)}};
  // What the camera's answer can leave beside the positions.
  dict["presets"] = "a,b,A";
  // Each of the three extra entries fails differently: "presets" is plain text, "half" has no y,
  // and "text" has both coordinates but as strings.
  dict["half"] = Value{{"x", 4}};
  dict["text"] = Value{{"x", "4"}, {"y", "5"}};
  auto page = std::make_shared<PanelRecordingPage>();
  auto panel = PresetListView::initWithFrame({0, 200, 320, 220}, dict, true, page);
  EXPECT_EQ(titles(*panel), (Strings{"A", "a", "b"}));
  std::vector<double> ys;
  for (const auto& c : panel->presetCells()) ys.push_back(c->frame().y());
  // Rows are 44 high, so three of them fill 132, and the content height below adds the tip label
  // under them. The scroll view starts at 30, which leaves 190 of the panel's 220.
  EXPECT_EQ(ys, (std::vector<double>{0, 44, 88}));
  // The separator is inset by 45 between rows and runs from the left edge under the last one, so
  // it depends on a cell's place in the sorted list.
  EXPECT_EQ(panel->presetCells()[0]->lineStartX(), 45);
  EXPECT_EQ(panel->presetCells()[2]->lineStartX(), 0);
  EXPECT_TRUE(panel->fillerCells().empty());
  EXPECT_EQ(panel->scrollView()->frame(), (Rect{0, 30, 320, 190}));
  EXPECT_EQ(panel->scrollView()->contentSize().height, 132 + panel->tipLabel()->frame().height());

  window->addSubview(panel);
  platform::ui::testing::Driver driver(window);
  // The tick only on the preset exactly at the camera's position.
  panel->setCurrentPos({2, 2});
  // Collected as a list rather than checked on one cell, so a second tick anywhere would fail too.
  Strings ticked;
  for (const auto& c : panel->presetCells())
    if (c->isPresetSelected()) ticked.push_back(*c->title());
  EXPECT_EQ(ticked, Strings{"A"});
  // The comparison has no tolerance: 0.0001 off in y is enough to clear the tick from "A".
  panel->setCurrentPos({2, 2.0001});
  for (const auto& c : panel->presetCells()) EXPECT_FALSE(c->isPresetSelected());
  // The tap moves the tick without a new setCurrentPos: the page answers presets, so the panel
  // marks the choice itself. Index 2 is "b" after sorting.
  ASSERT_TRUE(driver.tap(driver.findByTestId("preset:b")));
  EXPECT_EQ(page->calls, Strings{"preset b"});
  EXPECT_TRUE(panel->presetCells()[2]->isPresetSelected());
  EXPECT_FALSE(panel->presetCells()[0]->isPresetSelected());
  // The title bar slides the panel away in portrait too.
  ASSERT_TRUE(driver.tap(driver.findByTestId("featureMenuTitle")));
  // The slide runs on the driver's clock. The panel leaves its superview and reports "removed" by
  // the end of it, so both checks need this advance.
  driver.advance(0.6);
  EXPECT_FALSE(panel->superview());
  EXPECT_EQ(page->calls.back(), "removed");
}

// The tap itself succeeds, but with no page to take the preset the tick stays on "a", where
// setCurrentPos({1, 1}) put it. A tick on "b" would claim a move nobody was asked to make.
TEST_P(PresetTest, APageThatDoesNotAnswerPresetsChangesNothing) {
  auto window = panelWindowOn(GetParam());
  auto page = std::make_shared<RemovalOnlyPage>();
  auto panel =
      PresetListView::initWithFrame({0, 200, 320, 220}, Value{{"a", point(1, 1)}, {"b", point(2, 2)}}, true, page);
  panel->setCurrentPos({1, 1});
  window->addSubview(panel);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(driver.findByTestId("preset:b")));
  EXPECT_TRUE(panel->presetCells()[0]->isPresetSelected());
  EXPECT_FALSE(panel->presetCells()[1]->isPresetSelected());
}

TEST_P(PresetTest, LandscapeGridHasNoGap) {
  // The window is not kept; the call is made for the orientation and size it sets on the shared
  // Application.
  panelWindowOn(GetParam(), true);
  struct Case {
    size_t presets, fillers, columns;
  };
  // Two rows, at least three columns, and fillers for the cells left over. No presets still give 3
  // columns and 6 fillers; 7 presets need 4 columns, so 8 cells and 1 filler; 8 presets fill the
  // same grid exactly.
  for (const Case c : {Case{0, 6, 3}, {3, 3, 3}, {6, 0, 3}, {7, 1, 4}, {8, 0, 4}}) {
    Value dict = Value::object();
    for (size_t i = 0; i < c.presets; ++i) dict["p" + std::to_string(i)] = point(double(i), 0);
    auto panel = PresetListView::initWithFrame({0, 150, 500, 170}, dict, false, {});
    EXPECT_EQ(panel->fillerCells().size(), c.fillers) << c.presets;
    // A column is the panel's width divided by 2.5, here 200, so two and a half columns show at
    // once. Three columns make a content width of 600 and four make 800.
    EXPECT_DOUBLE_EQ(panel->scrollView()->contentSize().width, double(c.columns) * 500 / 2.5) << c.presets;
    EXPECT_EQ(panel->tipLabel()->frame().size, (Size{0, 0}));
    // Column by column, two rows.
    if (c.presets >= 3) {
      // The second preset lies below the first, at (170 - 34) / 2 = 68, and the third starts the
      // next column at x = 200.
      EXPECT_EQ(panel->presetCells()[1]->frame().origin, (Point{0, (170 - 34) / 2.0}));
      EXPECT_EQ(panel->presetCells()[2]->frame().origin, (Point{200, 0}));
    }
    for (const auto& cell : panel->presetCells()) EXPECT_FALSE(cell->isBottom());
    // Back in portrait the fillers go.
    panel->setFrame(Rect{0, 200, 320, 220}, true);
    EXPECT_TRUE(panel->fillerCells().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PresetTest, ::testing::ValuesIn(kPanelScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- lullabies ----

class LullabyTest : public LiveViewTest, public ::testing::WithParamInterface<PanelScreen> {
 protected:
  // The settings are kept in UserDefaults, which outlives a single test, so the key is removed to
  // start each run from an empty store. The base is set up first, and the window and page are made
  // fresh for the screen under test.
  void SetUp() override {
    LiveViewTest::SetUp();
    platform::UserDefaults::standard().removeObjectForKey("lullaby_config");
    window = panelWindowOn(GetParam());
    page = std::make_shared<PanelRecordingPage>();
  }
  // The alerts belong to a shared instance. One left showing or queued by a failed test would
  // otherwise meet the next test's driver.
  void TearDown() override {
    myUIString::sharedInstance()->reSetAlert();
    myUIString::sharedInstance()->discardQueuedAlerts();
    LiveViewTest::TearDown();
  }
  // The panel as the phone page opens it, in its call order.
  std::shared_ptr<LullabyPanelView> open(const LullabyConfig& config, const Strings& songs, const Strings& sd = {},
                                         int64_t sdStatus = 1, bool playing = false) {
    // The panel takes the bottom 230 points of the window: on the 568 high phone it starts at y =
    // 338.
    auto panel = LullabyPanelView::initWithFrame({0, window->bounds().height() - 230, 320, 230}, true, page);
    panel->setLullabyPanelDelegate(page);
    panel->setSDCardPlayList(sd);
    // The card's list is already set at this point, so a configuration that names an SD song meets
    // the list it refers to. The songs passed here are the camera's built-in ones.
    panel->setLullabyConfig(config, songs);
    panel->setSdcardStatus(sdStatus);
    panel->setIsPlayingMusic(playing);
    panel->setIsSupportSDCard(true);
    window->addSubview(panel);
    window->layoutIfNeeded();
    // Made anew for every panel, so a test that opens several goes on with the latest driver.
    // Earlier panels stay in the window unless the test removes them.
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    return panel;
  }
  // Names the picture a button shows in its normal state, which is how the tests read timer, loop,
  // play and source. Without a picture it is the empty string, so the comparison fails readably.
  static std::string bg(const std::shared_ptr<Button>& b) {
    auto img = b->backgroundImageForState(StateNormal);
    return img ? img->name() : "";
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<PanelRecordingPage> page;
  std::unique_ptr<platform::ui::testing::Driver> driver;
};

TEST_P(LullabyTest, SettingsRoundTripThroughTheHubsStore) {
  LullabyConfig c;
  c.nowPlaying = "brahms.mp3";
  // The "|f" is part of the raw file name and must survive storing. The music list hides it when
  // it shows a name.
  c.nowSDPlaying = "rain|f.mp3";
  c.volumeScale = 40;
  c.timerType = LullabyConfig::kTimerFull;
  c.loopType = LullabyConfig::kLoopAll;
  c.songType = LullabyConfig::kSongSDCard;
  // Both flags are set so that their return as false means something: they describe a running
  // session and are not restored.
  c.isPlaying = c.isConfiguring = true;
  // Saved under the MAC with colons and capitals, loaded under the bare lower-case form. Both
  // spellings have to lead to the same record.
  ASSERT_TRUE(TessaraGlobalHandler::saveDeviceLullabyConfig(c, "B0:C5:54:12:34:56"));
  platform::UserDefaults::resetStandard();  // the application starts again
  const LullabyConfig back = TessaraGlobalHandler::loadDeviceLullabyConfigByMac("b0c554123456");
  EXPECT_EQ(back.nowPlaying, c.nowPlaying);
  EXPECT_EQ(back.nowSDPlaying, c.nowSDPlaying);
  EXPECT_EQ(back.volumeScale, 40u);
  // The literals pin the stored values: 4 for the full timer, 0 for looping all, 1 for the SD
  // card. Renumbering the constants would change the meaning of settings already saved, and these
  // checks would fail.
  EXPECT_EQ(back.timerType, 4u);
  EXPECT_EQ(back.loopType, 0u);
  EXPECT_EQ(back.songType, 1u);
  EXPECT_FALSE(back.isPlaying);
  EXPECT_FALSE(back.isConfiguring);
}

// A MAC that was never saved still gives a usable record: first timer step, one song played once,
// volume 0 and the built-in songs.
TEST_P(LullabyTest, AFreshRecordsPanel) {
  auto panel = open(TessaraGlobalHandler::loadDeviceLullabyConfigByMac("11:22:33:44:55:66"), {"one.mp3", "two.mp3"});
  EXPECT_EQ(bg(panel->timerButton), "liveview_lullaby_playing_timer_15_normal");
  EXPECT_EQ(bg(panel->loopButton), "liveview_lullaby_single_once_normal");
  // The timer is off because the default plays a single song once; TimerAndLoopCycles shows it
  // enabled in the two looping modes.
  EXPECT_FALSE(panel->timerButton->isEnabled());
  EXPECT_EQ(panel->volumeSlider->value(), 0);
  EXPECT_EQ(panel->songLabel->text(), "one.mp3");
  EXPECT_FALSE(panel->songLabel->isHidden());
  EXPECT_EQ(bg(panel->actionButton), "liveview_lullaby_control_play_normal");
  EXPECT_FALSE(panel->previousButton->isHidden());
  // Stepping buttons and the song list button exclude each other: built-in songs are stepped
  // through, card songs are picked from the list. The list button is held weakly, hence the
  // lock().
  EXPECT_TRUE(panel->songListButton.lock()->isHidden());
  // The source button shows the source a tap would switch to, so the SD card picture means the
  // built-in songs are in use.
  EXPECT_EQ(bg(panel->songTypeButton.lock()), "liveview_lullaby_control_SDcard_normal");
  EXPECT_FALSE(panel->busyMask());
  EXPECT_EQ(panel->container->frame(), (Rect{0, 0, 320, 230}));
  // The page stepped through nothing yet.
  EXPECT_TRUE(page->calls.empty());
}

TEST_P(LullabyTest, AnEmptyDefaultListDisablesStepping) {
  auto panel = open(LullabyConfig{}, {});
  EXPECT_EQ(panel->songLabel->text(), "");
  EXPECT_FALSE(panel->nextButton->isEnabled());
  EXPECT_FALSE(panel->previousButton->isEnabled());
  // The driver refuses a disabled button, so the handlers are also called directly below to show
  // that they check for an empty list themselves.
  EXPECT_FALSE(driver->tap(panel->nextButton));
  panel->onForwardClicked();  // even sent from code, nothing is stepped to
  panel->onBackwardClicked();
  EXPECT_TRUE(page->calls.empty());
  // A stored song not among the camera's songs still shows, and stepping starts at the first.
  LullabyConfig c;
  c.nowPlaying = "gone.mp3";
  // The same panel takes a new list. The stored name is not in it, so the label falls back to the
  // first song, and stepping is enabled again.
  panel->setLullabyConfig(c, {"a.mp3", "b.mp3"});
  EXPECT_EQ(panel->songLabel->text(), "a.mp3");
  EXPECT_TRUE(panel->nextButton->isEnabled());
}

TEST_P(LullabyTest, NextAndPreviousWrap) {
  LullabyConfig c;
  c.nowPlaying = "c.mp3";
  auto panel = open(c, {"a.mp3", "b.mp3", "c.mp3"});
  EXPECT_EQ(panel->songLabel->text(), "c.mp3");
  // From index 2 of three songs, next wraps to 0, "a.mp3". The first previous wraps back to 2,
  // "c.mp3", and the second goes to 1, "b.mp3". Each step is reported to the page once.
  ASSERT_TRUE(driver->tap(panel->nextButton));
  EXPECT_EQ(panel->songLabel->text(), "a.mp3");
  ASSERT_TRUE(driver->tap(panel->previousButton));
  ASSERT_TRUE(driver->tap(panel->previousButton));
  EXPECT_EQ(page->calls, (Strings{"now a.mp3", "now c.mp3", "now b.mp3"}));
}

TEST_P(LullabyTest, TimerAndLoopCycles) {
  LullabyConfig c;
  // A looping mode is needed from the start: in the modes that play once the timer button is
  // disabled and the taps below would be refused.
  c.loopType = LullabyConfig::kLoopSingle;
  auto panel = open(c, {"a.mp3"});
  // Five taps over five timer types, 0 to 4, so the last one wraps to 0 and its picture is the
  // first again.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(driver->tap(panel->timerButton));
  EXPECT_EQ(page->calls, (Strings{"timer 1", "timer 2", "timer 3", "timer 4", "timer 0"}));
  EXPECT_EQ(bg(panel->timerButton), "liveview_lullaby_playing_timer_15_normal");
  page->calls.clear();
  struct Shown {
    const char* word;
    bool timerEnabled, labelHidden;
  };
  // The order starts after single loop, which is type 1, so it runs 2, 3, 0, 1. The timer is
  // enabled in the two looping modes, and the song label is hidden in the two modes that play all
  // songs, where no single song is chosen.
  const Shown loops[] = {
      {"all_once", false, true}, {"single_once", false, false}, {"loop_all", true, true}, {"loop_single", true, false}};
  for (const auto& s : loops) {
    ASSERT_TRUE(driver->tap(panel->loopButton));
    EXPECT_EQ(bg(panel->loopButton), std::string("liveview_lullaby_") + s.word + "_normal");
    EXPECT_EQ(panel->timerButton->isEnabled(), s.timerEnabled) << s.word;
    EXPECT_EQ(panel->songLabel->isHidden(), s.labelHidden) << s.word;
  }
  EXPECT_EQ(page->calls, (Strings{"loop 2", "loop 3", "loop 0", "loop 1"}));
}

TEST_P(LullabyTest, VolumeSnapsAndIsReportedOnceOnLift) {
  auto panel = open(LullabyConfig{}, {"a.mp3"});
  struct Case {
    double slid;
    uint64_t snapped;
  };
  // A value rounds up to the next ten, so 10.01 gives 20 and 90.5 gives 100, while 90 stays. The
  // low end differs: 0.5 drops to 0, so the slider can be brought to silence, and 1 already counts
  // as 10.
  for (const auto& c : {Case{0.5, 0}, {1, 10}, {10.01, 20}, {90, 90}, {90.5, 100}}) {
    page->calls.clear();
    ASSERT_TRUE(driver->slide(panel->volumeSlider, c.slid)) << driver->lastError();
    EXPECT_EQ(panel->volumeSlider->value(), double(c.snapped)) << c.slid;
    // The whole list is compared, so a report for a value passed during the slide would fail as
    // well as a missing one.
    EXPECT_EQ(page->calls, Strings{"volume " + std::to_string(c.snapped)}) << c.slid;
  }
  // Called directly to reach values outside 0 to 100 too, which are held to the ends: -3 gives 0
  // and 1e9 gives 100.
  for (const auto& c : {Case{0.5, 0}, {1, 10}, {10.01, 20}, {90, 90}, {90.5, 100}, {-3, 0}, {1e9, 100}})
    EXPECT_EQ(LullabyPanelView::snapVolume(c.slid), c.snapped) << c.slid;
}

TEST_P(LullabyTest, PlayStopAndTheBusyMask) {
  auto panel = open(LullabyConfig{}, {"a.mp3", "b.mp3"});
  ASSERT_TRUE(driver->tap(panel->actionButton));
  EXPECT_EQ(bg(panel->actionButton), "liveview_lullaby_control_stop_normal");
  panel->setIsEnable(false);  // the page waits for the camera
  ASSERT_TRUE(panel->busyMask());
  // The mask takes the tap, so it is refused and no "stop" is recorded. That is why the list below
  // holds a single "stop", from the tap after the mask is gone.
  EXPECT_FALSE(driver->tap(panel->actionButton));
  panel->setIsEnable(true);
  EXPECT_FALSE(panel->busyMask());
  ASSERT_TRUE(driver->tap(panel->actionButton));
  EXPECT_EQ(page->calls, (Strings{"play a.mp3", "stop"}));
  // An SD song that is no longer on the card is not sent.
  LullabyConfig sd;
  sd.songType = LullabyConfig::kSongSDCard;
  sd.nowSDPlaying = "gone.mp3";
  auto sdPanel = open(sd, {"a.mp3"}, {"x.mp3"});
  // The card's content changes after the configuration was applied. Playing checks the song
  // against the new list, finds it missing, and shows the alert instead of asking the camera for
  // it.
  sdPanel->setSDCardPlayList({"y.mp3"});
  page->calls.clear();
  ASSERT_TRUE(driver->tap(sdPanel->actionButton));
  EXPECT_TRUE(page->calls.empty());
  EXPECT_EQ(driver->alertTag(), LullabyPanelView::kNoMusicTag);
  EXPECT_EQ(driver->alertTitle(), "Notice");
  EXPECT_EQ(driver->alertMessage(), "There is no music file on your microSD card for playback");
  // The alert has to be answered: it lives in the shared instance, and the check below confirms
  // that nothing is left showing.
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
}

TEST_P(LullabyTest, SourceSwitchAndItsAlerts) {
  LullabyConfig c;
  c.nowPlaying = "b.mp3";
  c.nowSDPlaying = "sea.mp3";
  const Strings songs = {"a.mp3", "b.mp3"}, sd = {"sea.mp3", "rain.mp3"};
  struct Refused {
    int64_t status;
    Strings list;
    int64_t tag;
    const char* title;
  };
  // The card's state is judged before its content: with status 0, 5 or 6 two listed songs do not
  // help and the alert is 2386. Status 1 with an empty list gives 2387.
  for (const auto& r : {Refused{0, sd, 2386, "title_no_sd_music"}, Refused{5, sd, 2386, "title_no_sd_music"},
                        Refused{6, sd, 2386, "title_no_sd_music"}, Refused{1, {}, 2387, "title_no_mp3"}}) {
    auto panel = open(c, songs, r.list, r.status);
    ASSERT_TRUE(driver->tap(panel->songTypeButton.lock()));
    EXPECT_EQ(driver->alertTag(), r.tag) << r.status;
    EXPECT_EQ(driver->alertTitle(), platform::localizedString(r.title));
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    // Lets the answer to the alert run its course before the source is checked. Otherwise a switch
    // made late would go unnoticed.
    driver->runUntilIdle();
    EXPECT_EQ(panel->songType(), 0u);
    EXPECT_TRUE(page->calls.empty());
    // Removed so that the next round's panel does not share the window with this one.
    panel->removeFromSuperview();
  }
  // Idle: switches at once; the list button appears and stepping hides.
  auto panel = open(c, songs, sd, 1);
  ASSERT_TRUE(driver->tap(panel->songTypeButton.lock()));
  // The report carries the new source and the song remembered for it, "sea.mp3" from nowSDPlaying,
  // so the page need not ask for the name.
  EXPECT_EQ(page->calls, Strings{"source 1 sea.mp3"});
  EXPECT_EQ(panel->songLabel->text(), "sea.mp3");
  EXPECT_TRUE(panel->nextButton->isHidden());
  EXPECT_FALSE(panel->songListButton.lock()->isHidden());
  EXPECT_EQ(bg(panel->songTypeButton.lock()), "liveview_lullaby_control_default_music_normal");
  ASSERT_TRUE(driver->tap(panel->songListButton.lock()));
  EXPECT_EQ(page->calls.back(), "songList");
  // Back to the built-in songs while one plays: Cancel keeps both the source and the music.
  page->calls.clear();
  // Music now plays, so the next tap on the source button asks first instead of switching at once
  // as it did above.
  ASSERT_TRUE(driver->tap(panel->actionButton));
  ASSERT_TRUE(driver->tap(panel->songTypeButton.lock()));
  EXPECT_EQ(driver->alertTag(), 2388);
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("title_sw_sd_native"));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  driver->runUntilIdle();
  EXPECT_EQ(page->calls, Strings{"play sea.mp3"});
  EXPECT_EQ(panel->songType(), 1u);
  // OK stops first, then switches back to the remembered built-in song.
  ASSERT_TRUE(driver->tap(panel->songTypeButton.lock()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  driver->runUntilIdle();
  // The "stop" must come before the "source": the camera is still playing the card's song when the
  // switch is confirmed. After Cancel neither was sent.
  EXPECT_EQ(page->calls, (Strings{"play sea.mp3", "stop", "source 0 b.mp3"}));
  EXPECT_EQ(panel->songType(), 0u);
  // Index 1 is "b.mp3", the built-in song remembered in nowPlaying. Next therefore wraps from the
  // last of two songs to "a.mp3".
  EXPECT_EQ(panel->position(), 1);
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
  // Stepping goes on from the song shown.
  ASSERT_TRUE(driver->tap(panel->nextButton));
  EXPECT_EQ(page->calls.back(), "now a.mp3");
}

INSTANTIATE_TEST_SUITE_P(Screens, LullabyTest, ::testing::ValuesIn(kPanelScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the SD-card music list ----

class SDMusicTest : public LiveViewTest, public ::testing::WithParamInterface<PanelScreen> {};

std::string rowText(const std::shared_ptr<TableView>& t, int64_t row) {
  auto cell = t->cellForRowAtIndexPath({0, row});
  return cell ? cell->textLabel()->text() : "<none>";
}

TEST_P(SDMusicTest, NamesChoiceAndClose) {
  auto window = panelWindowOn(GetParam());
  auto page = std::make_shared<PanelRecordingPage>();
  // Names chosen for what display could spoil: the "|f" before the extension is hidden, while "&",
  // "%", "/" and the angle brackets must appear as they are, not as a format, a path or markup.
  const Strings songs = {"lullaby|f.mp3", "Sea & Stars 100%.mp3", "AC/DC.mp3", "<b>bold</b>.mp3"};
  auto list = SDCardMusicList::initWithSuperView(window, songs, page, "AC/DC.mp3");
  window->addSubview(list);
  platform::ui::testing::Driver driver(window);
  window->layoutIfNeeded();
  EXPECT_EQ(rowText(list->tableView, 0), "1. lullaby.mp3");
  EXPECT_EQ(rowText(list->tableView, 1), "2. Sea & Stars 100%.mp3");
  EXPECT_EQ(rowText(list->tableView, 2), "3. AC/DC.mp3");
  EXPECT_EQ(rowText(list->tableView, 3), "4. <b>bold</b>.mp3");
  EXPECT_TRUE(driver.findByText("2. Sea & Stars 100%.mp3"));
  auto chosen = list->tableView->cellForRowAtIndexPath({0, 2});
  EXPECT_TRUE(chosen->isSelected());
  EXPECT_TRUE(chosen->isHighlighted());
  EXPECT_FALSE(list->tableView->cellForRowAtIndexPath({0, 1})->isHighlighted());
  // A new order reuses the cells: the mark follows the chosen song, not the row.
  list->updateSongList({"AC/DC.mp3", "lullaby|f.mp3", "Sea & Stars 100%.mp3", "x.mp3"});
  // The cells are filled anew during layout, so the marks are read after it. Without it the old
  // order could still be in place.
  window->layoutIfNeeded();
  EXPECT_TRUE(list->tableView->cellForRowAtIndexPath({0, 0})->isHighlighted());
  // Row 2 held the chosen song before the new order, so a reused cell that is not cleared would
  // show up here.
  for (int64_t r = 1; r < 4; ++r) {
    EXPECT_FALSE(list->tableView->cellForRowAtIndexPath({0, r})->isHighlighted()) << r;
    EXPECT_FALSE(list->tableView->cellForRowAtIndexPath({0, r})->isSelected()) << r;
  }
  ASSERT_TRUE(driver.selectRow(list->tableView, {0, 1}));
  // The page gets the raw name with "|f", not the row's text "2. lullaby.mp3", because the name
  // has to match the file on the card.
  EXPECT_EQ(page->calls, Strings{"pick lullaby|f.mp3"});
  ASSERT_TRUE(driver.tap(driver.findByTestId("sdMusicListClose")));
  EXPECT_EQ(page->calls.back(), "close");
}

// No songs means no rows, but the header and its close button must still work, or the user could
// not leave the list.
TEST_P(SDMusicTest, AnEmptyListShowsTheHeaderOnly) {
  auto window = panelWindowOn(GetParam());
  auto page = std::make_shared<PanelRecordingPage>();
  auto list = SDCardMusicList::initWithSuperView(window, {}, page, "");
  window->addSubview(list);
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(driver.findByText("  " + platform::localizedString("title_sd_musiclist")));
  EXPECT_TRUE(page->calls.empty());
  ASSERT_TRUE(driver.tap(driver.findByTestId("sdMusicListClose")));
  EXPECT_EQ(page->calls, Strings{"close"});
}

INSTANTIATE_TEST_SUITE_P(Screens, SDMusicTest, ::testing::ValuesIn(kPanelScreens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveViewTest, SDMusicListAreaOnAPhoneInPortrait) {
  auto& app = Application::shared();
  app.setScreenSize({320, 568});
  auto host = make<View>(Rect{0, 0, 320, 568});
  auto list = SDCardMusicList::initWithSuperView(host, {"a.mp3"}, {}, "");
  // The area is 0.9 of the width and 0.8 of a height of 504, which is 568 less 64. That gives 288
  // by 403.2, centred with margins of 16 and 50.4.
  const Rect area = list->adjustTableSize();
  EXPECT_NEAR(area.x(), 16, 1e-4);
  EXPECT_NEAR(area.y(), 50.4, 1e-4);
  EXPECT_NEAR(area.width(), 288, 1e-4);
  EXPECT_NEAR(area.height(), 403.2, 1e-4);
  EXPECT_NEAR(list->header->frame().y(), 50.4, 1e-4);
  // The header takes the top 44 of the area and the table the rest, so together they fill it
  // exactly.
  EXPECT_NEAR(list->tableView->frame().height(), 403.2 - 44, 1e-4);

  // Landscape: the overlay takes the screen as it lies, the area 0.8 wide and 0.6 high, centred.
  app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  auto wide = SDCardMusicList::initWithSuperView(host, {"a.mp3"}, {}, "");
  EXPECT_EQ(wide->frame().size, (Size{568, 320}));
  // Worked out on 568 by 320: 0.8 of the width is 454.4, leaving 56.8 on either side, and 0.6 of
  // the height is 192, leaving 64 above and below.
  const Rect w = wide->adjustTableSize();
  EXPECT_NEAR(w.x(), 56.8, 1e-4);
  EXPECT_NEAR(w.y(), 64, 1e-4);
  EXPECT_NEAR(w.width(), 454.4, 1e-4);
  EXPECT_NEAR(w.height(), 192, 1e-4);
  // A tablet: the superview's frame, the area moved up by 64.
  app.setIdiom(UserInterfaceIdiom::Pad);
  // Sized unlike the screen, so the frame check shows that on a tablet the overlay follows its
  // superview. Centring would put the area at y = 120, and moving it up by 64 leaves 56.
  auto pane = make<View>(Rect{0, 0, 700, 600});
  auto tab = SDCardMusicList::initWithSuperView(pane, {"a.mp3"}, {}, "");
  EXPECT_EQ(tab->frame(), (Rect{0, 0, 700, 600}));
  EXPECT_NEAR(tab->adjustTableSize().y(), 120 - 64, 1e-4);
}

}  // namespace
