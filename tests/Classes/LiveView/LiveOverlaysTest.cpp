// The views laid over the live picture: the status strip, the connecting and privacy covers, the
// information overlay and the zoom bar's knob, as their owners drive them.
#include <gtest/gtest.h>

#include "Classes/LiveView/ConnectingView.h"
#include "Classes/LiveView/InfoView.h"
#include "Classes/LiveView/PrivacyView.h"
#include "Classes/LiveView/ZoomBarIcon.h"
#include "Classes/LiveView/indicatorView.h"
#include "LiveFixture.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

namespace {

// Adds nothing to LiveViewTest; the derived name gives these tests a suite of their own in the
// test runner.
class LiveOverlaysTest : public LiveViewTest {};

// Marks are 26 wide and step left by 28, so a strip 200 wide has places at x 174, 146 and 118.
// Sound comes first, then motion, then temperature, and a missing mark leaves no gap: with sound
// and temperature on, temperature moves up to 146. The order and repeats in indicatorArray must
// not matter.
TEST_F(LiveOverlaysTest, StripLaysItsMarksOutFromTheRightInAFixedOrder) {
  const double w = 200;
  const struct {
    const char* name;
    std::vector<std::string> on;
    std::optional<double> sd, md, td;  // x of each mark shown
  } cases[] = {
      {"none", {}, {}, {}, {}},
      {"temperature only", {"TD_status"}, {}, {}, w - 26},
      {"motion only", {"MD_status"}, {}, w - 26, {}},
      {"sound and temperature", {"TD_status", "SD_status"}, w - 26, {}, w - 54},
      {"all three, any order", {"TD_status", "MD_status", "SD_status"}, w - 26, w - 54, w - 82},
      {"all three, listed twice", {"MD_status", "SD_status", "TD_status", "MD_status"}, w - 26, w - 54, w - 82},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The strip's own origin is off zero on purpose: the marks' frames are relative to the strip,
    // so 60 and 10 must not show up in the expected positions.
    auto strip = indicatorView::initWithFrame({60, 10, w, 25});
    strip->indicatorArray = c.on;
    strip->reArrangeIndicator(false);
    auto check = [&](const std::shared_ptr<View>& v, std::optional<double> x) {
      // No x in the table means the mark must be hidden; its frame is then left unchecked, since a
      // hidden mark may keep an old place.
      EXPECT_EQ(!v->isHidden(), x.has_value());
      if (x) {
        EXPECT_EQ(v->frame(), (Rect{*x, 0, 26, 25}));
      }
    };
    check(strip->sdImg, c.sd);
    check(strip->mdImg, c.md);
    check(strip->tdLabel, c.td);
    // The temperature picture is never on the strip, even when its mark is on.
    EXPECT_FALSE(strip->tdImg->superview());
    // Switching everything off again hides every mark.
    strip->indicatorArray.clear();
    // The flag is true here and false above. The hidden states are read straight after the call,
    // with no run loop turn between, so both ways must take effect at once.
    strip->reArrangeIndicator(true);
    EXPECT_TRUE(strip->sdImg->isHidden() && strip->mdImg->isHidden() && strip->tdLabel->isHidden());
  }
  auto strip = indicatorView::initWithFrame({0, 0, 100, 25});
  EXPECT_EQ(strip->mdImg->image()->name(), "liveview_indicator_motion_normal~iphone");
  EXPECT_EQ(strip->sdImg->image()->name(), "liveview_indicator_sound_normal~iphone");
  EXPECT_FALSE(strip->mdImg->image()->isPlaceholder());
  EXPECT_FALSE(strip->sdImg->image()->isPlaceholder());
  EXPECT_EQ(strip->tdLabel->font().pointSize(), 10);
  EXPECT_EQ(strip->tdLabel->textColor(), Color::white());
}

TEST_F(LiveOverlaysTest, ConnectingCoverSpinnerCaptionAndTip) {
  auto cover = ConnectingView::initWithFrame({0, 0, 320, 240});
  // The spinner is centred across, (320 - 30) / 2 = 145, and starts 20 above the middle, 240 / 2 -
  // 20 = 100. The caption starts 6 below its bottom edge: 100 + 30 + 6 = 136.
  EXPECT_EQ(cover->bigindicator->frame(), (Rect{145, 100, 30, 30}));
  EXPECT_TRUE(cover->bigindicator->isAnimating());
  EXPECT_EQ(cover->conninglabel->frame(), (Rect{0, 136, 320, 17}));
  EXPECT_EQ(cover->conninglabel->text(), platform::localizedString("INDICATOR_CONNECTING"));
  EXPECT_EQ(cover->conninglabel->font().fontName(), "Arial");
  EXPECT_EQ(cover->conninglabel->textAlignment(), TextAlignment::Center);
  EXPECT_TRUE(cover->tiplabel->isHidden());
  // Tip and caption share one place, which works because showTip swaps them and does not show
  // both.
  EXPECT_EQ(cover->tiplabel->frame(), (Rect{0, 136, 320, 17}));
  ASSERT_EQ(cover->subviews().size(), 3u);
  EXPECT_EQ(cover->subviews()[0], cover->bigindicator);
  EXPECT_EQ(cover->subviews()[2], cover->tiplabel);

  // The tip's size: the talk-back notice measured in the caption's font in a 320 x 2000 box.
  const std::string notice = platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING");
  const Font arial = Font::fontWithName("Arial", 15);
  // The size is already there before any tip has been shown, and showTip takes the tip label's
  // height from it, whatever text it is given.
  EXPECT_EQ(cover->labelsize, arial.sizeOfText(notice, 320));
  EXPECT_EQ(arial.wrapLines(notice, 320).size(), 2u) << "the talk-back notice takes two lines";
  EXPECT_GT(cover->labelsize.height, arial.lineHeight());

  cover->showTip(true, notice);
  EXPECT_FALSE(cover->tiplabel->isHidden());
  EXPECT_TRUE(cover->bigindicator->isHidden());
  EXPECT_TRUE(cover->conninglabel->isHidden());
  EXPECT_EQ(cover->tiplabel->frame(), (Rect{0, 136, 320, cover->labelsize.height}));
  EXPECT_EQ(cover->tiplabel->text(), notice);

  // A longer tip keeps the measured height: it is cut, not drawn over the picture.
  cover->showTip(true, notice + " " + notice + " " + notice);
  // Three notices in a row need more than the two lines measured for one, so a height that
  // followed the text would fail here.
  EXPECT_EQ(cover->tiplabel->frame().height(), cover->labelsize.height);
  EXPECT_TRUE(cover->tiplabel->clipsToBounds());

  // NO hides the tip whatever its text, and the spinner and caption come back.
  cover->showTip(false, "anything");
  EXPECT_TRUE(cover->tiplabel->isHidden());
  EXPECT_FALSE(cover->bigindicator->isHidden());
  EXPECT_FALSE(cover->conninglabel->isHidden());

  cover->setString("Reconnecting");
  EXPECT_EQ(cover->conninglabel->text(), "Reconnecting");

  // A new frame after rotation: the parts follow once asked to.
  cover->setFrame({0, 0, 568, 320});
  cover->updateFrame();
  // The same rules in the new size: (568 - 30) / 2 = 269, 320 / 2 - 20 = 140, and the caption at
  // 140 + 36 = 176.
  EXPECT_EQ(cover->bigindicator->frame(), (Rect{269, 140, 30, 30}));
  EXPECT_EQ(cover->conninglabel->frame(), (Rect{0, 176, 568, 17}));
  EXPECT_EQ(cover->tiplabel->frame(), (Rect{0, 176, 568, cover->labelsize.height}));
}

TEST_F(LiveOverlaysTest, PrivacyCoverIconAndCaption) {
  auto cover = PrivacyView::initWithFrame({0, 64, 320, 240});
  // Centred in the cover's own bounds: (320 - 100) / 2 = 110 and (240 - 100) / 2 = 70. The cover's
  // y of 64 plays no part. The caption below starts 10 under the icon, at 70 + 100 + 10 = 180.
  EXPECT_EQ(cover->privacyIcon->frame(), (Rect{110, 70, 100, 100}));
  EXPECT_EQ(cover->privacyIcon->image()->name(), "liveview_privacy_icon");
  EXPECT_FALSE(cover->privacyIcon->image()->isPlaceholder());
  EXPECT_EQ(cover->descriptLabel->frame(), (Rect{70, 180, 200, 20.5}));
  EXPECT_EQ(cover->descriptLabel->text(), platform::localizedString("privacy_mode_activated"));
  // The check above compares two lookups of the same key, so it would also pass if a missing key
  // came back as its own text.
  EXPECT_NE(cover->descriptLabel->text(), "privacy_mode_activated") << "the string table has the key";
  EXPECT_EQ(cover->descriptLabel->textColor(), Color::white());
  EXPECT_LE(cover->descriptLabel->font().widthOfText(cover->descriptLabel->text()), 200) << "the caption fits";
  EXPECT_EQ(cover->backgroundColor(), Color::clear()) << "the owner sets the background";
}

TEST_F(LiveOverlaysTest, InformationOverlayLinesAndAudioStates) {
  auto info = InfoView::initWithFrame({0, 0, 320, 240});
  EXPECT_FALSE(info->isUserInteractionEnabled());
  EXPECT_EQ(info->infoBackground->frame(), (Rect{0, 0, 180, 125}));
  EXPECT_DOUBLE_EQ(info->infoBackground->alpha(), 0.4);
  // The order matters: the index gives each line's y and its starting text in the list below, and
  // the reset check at the end relies on the stream lines beginning at index 3.
  const std::vector<std::shared_ptr<Label>> lines = {info->nameLabel, info->modelLabel, info->dnoLabel,
                                                     info->resLabel,  info->vtypeLabel, info->frLabel,
                                                     info->brLabel,   info->audioLabel};
  const std::vector<std::string> first = {
      "Device Name: [device name]", "Model: [model name]",   "tessara No.: [tessara no.]",
      "Resolution: [resolution]",   "Type: [type]",          "Frame Rate: [fps]",
      "Bit Rate: [kbps]",           "Audio Stream: [Yes/No]"};
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines are 12 high and 14 apart from y 7, so the last one, at 7 + 14 * 7 = 105, ends at 117,
    // inside the 125 high background.
    EXPECT_EQ(lines[i]->frame(), (Rect{4, 7 + 14.0 * i, 180, 12})) << i;
    EXPECT_EQ(lines[i]->text(), first[i]);
    EXPECT_TRUE(lines[i]->font().isBold());
    EXPECT_EQ(lines[i]->font().pointSize(), 12);
    EXPECT_EQ(lines[i]->numberOfLines(), i < 5 ? 1 : 0);
  }

  // A local device has no number.
  info->firstUpdateName("Garden", "TC-D100", "");
  EXPECT_EQ(info->dnoLabel->text(), "tessara No.: ");
  // A second update replaces the values and keeps the captions, so nothing of the first device may
  // remain.
  info->firstUpdateName("Front door", "TC-D100", "b0c5541234");
  info->thenUpdateResolution("1280 x 720", "H.264");
  info->alwaysUpdateFrameRate("15.0", "812.4");
  EXPECT_EQ(info->nameLabel->text(), "Device Name: Front door");
  EXPECT_EQ(info->modelLabel->text(), "Model: TC-D100");
  EXPECT_EQ(info->dnoLabel->text(), "tessara No.: b0c5541234");
  EXPECT_EQ(info->resLabel->text(), "Resolution: 1280 x 720");
  EXPECT_EQ(info->vtypeLabel->text(), "Type: H.264");
  EXPECT_EQ(info->frLabel->text(), "Frame Rate: 15.0 fps");
  EXPECT_EQ(info->brLabel->text(), "Bit Rate: 812.4 kbps");

  // States 0 to 4 have words of their own; 7 and -1 stand for values outside that range, which
  // fall back to the starting text.
  const std::pair<int64_t, const char*> states[] = {{0, "Waiting"}, {1, "Timeout"},  {2, "YES"},      {3, "NO"},
                                                    {4, "MUTE"},    {7, "[Yes/No]"}, {-1, "[Yes/No]"}};
  for (const auto& [state, text] : states) {
    info->setAudioStreamStatus(state);
    EXPECT_EQ(info->audioLabel->text(), std::string("Audio Stream: ") + text) << state;
  }

  // After a stream stops: the stream lines go back, the device's lines stay.
  info->setAudioStreamStatus(2);
  info->resetLabel();
  for (size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i]->text(), first[i]) << i;
  EXPECT_EQ(info->nameLabel->text(), "Device Name: Front door");
  EXPECT_EQ(info->dnoLabel->text(), "tessara No.: b0c5541234");
}

// Keeps all reports in one log, so the tests can check their order as well as their content.
// Coordinates are cut to whole numbers: 59.5 is logged as 59.
struct ZoomReports : ZoomBarIconDelegate {
  std::vector<std::string> log;
  static std::string at(Point p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; }
  void iconMovingBeginWithPoint(Point p) override { log.push_back("begin" + at(p)); }
  void iconMovingWithPoint(Point p) override { log.push_back("move" + at(p)); }
  void iconMovingEndWithPoint(Point p) override { log.push_back("end" + at(p)); }
  void levelChangeWithLevel(int64_t l) override { log.push_back("level " + std::to_string(l)); }
};

TEST_F(LiveOverlaysTest, ZoomKnobTurnsWhereTheFingerLiftsIntoALevel) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  // The bar in the knob's superview, which sits 100 points down the window.
  auto holder = make<View>(Rect{0, 100, 320, 100});
  window->addSubview(holder);
  // Given in the coordinates of the knob's superview, like the points reported. The level changes
  // at 1, 3 and 5 sixths of the width: x 20 + 40 = 60, 20 + 120 = 140 and 20 + 200 = 220. A point
  // on a boundary belongs to the higher level.
  const Rect bar{20, 40, 240, 20};  // w / 6 = 40
  auto knob = ZoomBarIcon::initWithFrame({20, 40, 30, 20});
  EXPECT_EQ(knob->getZoomLevel(), 1);
  EXPECT_EQ(knob->image()->name(), "zoom_slider");
  EXPECT_TRUE(knob->isUserInteractionEnabled());
  EXPECT_TRUE(knob->isMultipleTouchEnabled());
  knob->setBarFrame(bar);
  auto reports = std::make_shared<ZoomReports>();
  knob->setDelegate(reports);
  holder->addSubview(knob);

  // Each boundary is tried exactly and half a point below it. The x values 5 and 300 lie past the
  // bar's ends and are held to levels 1 and 4.
  const struct {
    double endX;
    int64_t level;
  } ends[] = {{60, 2}, {59.5, 1}, {220, 4}, {219.5, 3}, {140, 3}, {139.5, 2}, {5, 1}, {300, 4}, {20, 1}, {260, 4}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.endX);
    reports->log.clear();
    // Window y 150 is 50 in the holder, inside both knob and bar. The knob is not put back between
    // rounds, so a drag by itself must leave it under this point.
    ASSERT_TRUE(window->touchBegan({30, 150}));
    window->touchMoved({100, 152});
    window->touchEnded({e.endX, 150});
    // Begin, move, end, then level: the level comes last, and it is reported even when it equals
    // the one before, as with 300 after 5 and 260 after 20 in later rounds.
    ASSERT_EQ(reports->log.size(), 4u);
    EXPECT_EQ(reports->log[0], "begin(30,50)") << "points are in the knob's superview";
    EXPECT_EQ(reports->log[1], "move(100,52)");
    EXPECT_EQ(reports->log[3], "level " + std::to_string(e.level));
    EXPECT_EQ(knob->getZoomLevel(), e.level);
    EXPECT_FALSE(knob->isMoving());
  }

  // A drag that begins on the knob but outside the bar reports nothing, however it ends.
  knob->setFrame({0, 30, 30, 40});
  // Level 3 makes a wrong change visible: a lift at x 100 would otherwise give level 2.
  knob->setZoomLevel(3);
  reports->log.clear();
  ASSERT_TRUE(window->touchBegan({10, 135}));  // (10, 35): left of and above the bar
  // This point, (100, 50) in the holder, is inside the bar; the drag still stays silent because
  // the place where it began decides.
  window->touchMoved({100, 150});
  window->touchEnded({100, 150});
  EXPECT_TRUE(reports->log.empty());
  EXPECT_EQ(knob->getZoomLevel(), 3);
  // Its edges count as inside.
  ASSERT_TRUE(window->touchBegan({20, 140}));
  window->touchEnded({20, 140});
  EXPECT_EQ(reports->log.size(), 3u);  // begin, end, level
  EXPECT_EQ(knob->getZoomLevel(), 1);
}

}  // namespace
