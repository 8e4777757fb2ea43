#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Render.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class ControlsTest : public UiTest {};

namespace {
struct Limit : TextFieldDelegate {
  std::vector<std::string> log;
  bool allowReturn = false;
  bool textFieldShouldBeginEditing(TextField&) override {
    log.push_back("shouldBegin");
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
  bool textFieldShouldChangeCharacters(TextField& f, TextRange r, const std::string& s) override {
    log.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" + s + "'");
    return f.text().size() - r.length + s.size() <= 3;
  }
  bool textFieldShouldReturn(TextField&) override {
    log.push_back("return");
    return allowReturn;
  }
  void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
};
}  // namespace

TEST_F(ControlsTest, TypingGoesThroughShouldChangeOneCharacterAtATime) {
  Driver d;
  auto f = std::make_shared<TextField>(Rect{10, 10, 200, 30});
  d.window().addSubview(f);
  auto lim = std::make_shared<Limit>();
  f->setDelegate(lim);
  int changes = 0;
  f->addTarget(
      nullptr, [&](Control&) { ++changes; }, EditingChanged);
  EXPECT_EQ(d.typeText(f, "abcd"), 3u);
  EXPECT_EQ(f->text(), "abc");
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(lim->log[0], "shouldBegin");
  EXPECT_EQ(lim->log[1], "didBegin");
  EXPECT_EQ(lim->log[2], "change 0+0 'a'");
  EXPECT_TRUE(d.deleteBackward(f));
  EXPECT_EQ(f->text(), "ab");
  EXPECT_FALSE(d.paste(f, "xy"));
  EXPECT_FALSE(d.pressReturn(f));
  lim->allowReturn = true;
  EXPECT_TRUE(d.pressReturn(f));
  EXPECT_TRUE(f->resignFirstResponder());
  EXPECT_EQ(lim->log.back(), "didEnd");
  f->setEnabled(false);
  EXPECT_EQ(d.typeText(f, "z"), 0u);
}

TEST_F(ControlsTest, SwitchSliderAndSegmentsReportValueChanges) {
  Driver d;
  auto sw = std::make_shared<Switch>(Rect{10, 10, 0, 0});
  auto slider = std::make_shared<Slider>(Rect{10, 60, 200, 30});
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"A", "B", "C"}, Rect{10, 120, 300, 30});
  for (ViewPtr v : std::vector<ViewPtr>{sw, slider, seg}) d.window().addSubview(v);
  int changed = 0;
  for (Control* c : std::vector<Control*>{sw.get(), slider.get(), seg.get()})
    c->addTarget(
        nullptr, [&](Control&) { ++changed; }, ValueChanged);
  ASSERT_TRUE(d.toggleSwitch(sw));
  EXPECT_TRUE(sw->isOn());
  sw->setOn(false);  // from code: no event
  EXPECT_EQ(changed, 1);
  slider->setMaximumValue(10);
  ASSERT_TRUE(d.slide(slider, 7.5));
  EXPECT_NEAR(slider->value(), 7.5, 1e-9);
  EXPECT_GE(changed, 2);
  changed = 0;
  ASSERT_TRUE(d.tap(seg, Point{250, 15}));
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  EXPECT_EQ(changed, 1);
}

// A segment with a picture shows the picture's shape in the control's ink, white on the selected
// segment and the tint on the others, where its title would be.
TEST_F(ControlsTest, SegmentPicturesAreDrawnInTheSegmentsInk) {
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"", ""}, Rect{0, 0, 160, 30});
  seg->setBackgroundColor(Color::black());
  seg->setTintColor(Color::rgba(0, 0, 1));
  seg->setImage(Image::withColor(Color::rgba(1, 0, 0), {16, 16}), 0);  // only its shape counts
  seg->setImage(Image::withColor(Color::rgba(1, 0, 0), {16, 16}), 1);
  seg->setSelectedSegmentIndex(0);
  auto img = render::renderView(*seg);
  ASSERT_TRUE(img);
  auto at = [&](int x, int y) { return img->pixelAt(x, y); };
  // The middle of each segment is the picture's square, in that segment's ink.
  const Color selected = at(40, 15), other = at(120, 15);
  EXPECT_GT(selected.r, 0.95);
  EXPECT_GT(selected.g, 0.95);
  EXPECT_GT(selected.b, 0.95);
  EXPECT_LT(other.r, 0.05);
  EXPECT_LT(other.g, 0.05);
  EXPECT_GT(other.b, 0.95);
  // Beside the picture, inside the segment: the selected fill, and the black beneath the other.
  EXPECT_GT(at(10, 15).b, 0.95);
  EXPECT_LT(at(10, 15).r, 0.05);
  EXPECT_LT(at(90, 15).b, 0.05);
  EXPECT_EQ(seg->imageForSegment(2), nullptr);
  seg->insertSegment("C", 0);
  EXPECT_EQ(seg->imageForSegment(0), nullptr);
  EXPECT_TRUE(seg->imageForSegment(1));
}

// A slider reports its value while the finger moves and once more as it lifts; only the last
// report carries the ended phase, so a control that acts on the final value waits for it.
TEST_F(ControlsTest, SliderValueChangesCarryTheTouchPhase) {
  Driver d;
  auto slider = std::make_shared<Slider>(Rect{10, 60, 252, 33});
  slider->setMinimumValueImage(Image::withColor(Color::black(), {20, 20}));
  slider->setMaximumValueImage(Image::withColor(Color::black(), {20, 20}));
  slider->setMaximumValue(100);
  d.window().addSubview(slider);
  std::vector<std::pair<std::optional<TouchPhase>, double>> seen;
  slider->addTarget(
      nullptr, [&](Control& c) { seen.emplace_back(c.touchPhase(), static_cast<Slider&>(c).value()); }, ValueChanged);
  const Rect track = slider->trackRect();
  EXPECT_EQ(track.x(), 24);
  EXPECT_EQ(track.width(), 252 - 48);
  auto at = [&](double v) { return slider->toWindow({track.x() + track.width() * v / 100, 16}); };

  ASSERT_TRUE(d.window().touchBegan(at(10)));
  d.window().touchMoved(at(30));
  d.window().touchMoved(at(57.9));
  ASSERT_FALSE(seen.empty());
  for (const auto& [phase, value] : seen) {
    ASSERT_TRUE(phase.has_value());
    EXPECT_NE(*phase, TouchPhase::Ended) << value;
  }
  const size_t whileMoving = seen.size();
  d.window().touchEnded(at(57.9));
  ASSERT_EQ(seen.size(), whileMoving + 1) << "one report as the finger lifts, though the value stayed";
  EXPECT_EQ(seen.back().first, TouchPhase::Ended);
  EXPECT_NEAR(seen.back().second, 57.9, 1e-9);
  EXPECT_FALSE(slider->touchPhase()) << "the phase lasts only while the actions run";

  seen.clear();
  slider->sendActionsForControlEvents(ValueChanged);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].first) << "sent from code: no touch";

  seen.clear();
  ASSERT_TRUE(d.slide(slider, 25));
  EXPECT_NEAR(slider->value(), 25, 1e-9) << "the driver slides along the track between the end pictures";
  EXPECT_EQ(seen.back().first, TouchPhase::Ended);

  seen.clear();
  slider->setEnabled(false);
  EXPECT_FALSE(d.slide(slider, 80));
  EXPECT_TRUE(seen.empty());
  EXPECT_NEAR(slider->value(), 25, 1e-9);
}

TEST_F(ControlsTest, ButtonTapsCarryBeganAndEndedPhases) {
  Driver d;
  auto b = std::make_shared<Button>(Rect{10, 10, 80, 40});
  d.window().addSubview(b);
  std::vector<std::pair<unsigned, std::optional<TouchPhase>>> seen;
  for (unsigned e : {unsigned(TouchDown), unsigned(TouchUpInside)})
    b->addTarget(
        nullptr, [&seen, e](Control& c) { seen.emplace_back(e, c.touchPhase()); }, e);
  ASSERT_TRUE(d.tap(b));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, TouchPhase::Began);
  EXPECT_EQ(seen[1].second, TouchPhase::Ended);
}

TEST_F(ControlsTest, CopiedTargetActionsRunOnTheCopy) {
  Control a, b;
  int n = 0;
  a.addTarget(
      &n, [&](Control&) { ++n; }, TouchUpInside, "tap:");
  b.copyTargetActionsFrom(a);
  EXPECT_EQ(b.targetActions().size(), 1u);
  EXPECT_EQ(b.targetActions()[0].selector, "tap:");
  a.removeTarget(&n);
  EXPECT_FALSE(a.hasActionsFor(TouchUpInside));
}

TEST_F(ControlsTest, HudGraceAndMinimumShowTimeRunOnTheClock) {
  auto host = std::make_shared<View>(Rect{0, 0, 320, 480});
  struct Hidden : ProgressHUDDelegate {
    int n = 0;
    void hudWasHidden(ProgressHUD&) override { ++n; }
  };
  auto del = std::make_shared<Hidden>();
  auto hud = std::make_shared<ProgressHUD>(host->bounds());
  host->addSubview(hud);
  hud->setDelegate(del);
  hud->setGraceTime(0.5);
  hud->setMinShowTime(1.0);
  hud->show(true);
  EXPECT_FALSE(hud->isShowing());
  advance(0.5);
  EXPECT_TRUE(hud->isShowing());
  advance(0.2);
  hud->hide(true);  // too soon: waits for the minimum show time
  EXPECT_TRUE(hud->isShowing());
  advance(0.79);
  EXPECT_TRUE(hud->isShowing());
  advance(0.02);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(del->n, 0);  // the fade-out still runs
  advance(ProgressHUD::kAnimationDuration);
  EXPECT_EQ(del->n, 1);

  // Hidden within its grace time, it never shows.
  hud->show(false);
  hud->hide(false);
  advance(1);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(del->n, 2);
}

// A success or error mark is set after the HUD is shown (the order the application uses), on
// phone and tablet sizes, with and without a text: it sits centred in the box's indicator slot.
TEST_F(ControlsTest, HudCustomViewSitsInsideTheBox) {
  struct Case {
    Rect host;
    std::string label;
  };
  for (const Case& c : {Case{{0, 0, 320, 480}, "Done"}, Case{{0, 0, 1024, 768}, ""}, Case{{0, 0, 320, 480}, ""}}) {
    SCOPED_TRACE(c.label + " on " + std::to_string(c.host.width()));
    auto host = std::make_shared<View>(c.host);
    auto hud = ProgressHUD::showHUDAddedTo(host, true);
    hud->setCustomView(std::make_shared<View>(Rect{0, 0, 37, 37}));
    hud->setMode(HUDMode::CustomView);
    hud->setLabelText(c.label);
    const Rect box = hud->boxRect(), mark = hud->customView()->frame();
    EXPECT_DOUBLE_EQ(mark.midX(), box.midX());
    EXPECT_DOUBLE_EQ(mark.y(), box.y() + 20);
    EXPECT_GE(mark.x(), box.x());
    EXPECT_LE(mark.x() + mark.width(), box.x() + box.width());
    // A HUD that grows with its host (a rotation) takes the mark along.
    hud->setFrame({0, 0, c.host.height(), c.host.width()});
    host->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(hud->customView()->frame().midX(), hud->boxRect().midX());
    EXPECT_DOUBLE_EQ(hud->customView()->frame().y(), hud->boxRect().y() + 20);
  }
}

TEST_F(ControlsTest, HudForViewAndHideAll) {
  auto host = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto a = ProgressHUD::showHUDAddedTo(host, false);
  auto b = ProgressHUD::showHUDAddedTo(host, false);
  b->setLabelText("x");
  EXPECT_EQ(ProgressHUD::HUDForView(host), b);
  EXPECT_TRUE(ProgressHUD::hideHUDForView(host, false));
  EXPECT_EQ(ProgressHUD::HUDForView(host), a);
  EXPECT_EQ(ProgressHUD::hideAllHUDsForView(host, false), 1u);
  EXPECT_EQ(host->subviews().size(), 0u);
  EXPECT_FALSE(ProgressHUD::hideHUDForView(host, false));
}

namespace {

// Pixels of a picture near the system tint (the focus ring and the caret are drawn in it).
int tintPixels(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = img.pixels()[static_cast<size_t>(y) * img.pixelWidth() + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += r < 80 && g > 80 && g < 170 && b > 200;
    }
  return n;
}

}  // namespace

// The field that takes the keys shows it: a ring along its edge and a caret just after the text;
// a field that does not shows neither.
TEST_F(UiTest, ATextFieldWithTheKeyboardShowsARingAndACaret) {
  Driver d;
  auto field = std::make_shared<TextField>(Rect{10, 10, 200, 32});
  field->setBorderStyle(BorderStyle::RoundedRect);
  field->setText("abc");
  auto other = std::make_shared<TextField>(Rect{10, 60, 200, 32});
  other->setBorderStyle(BorderStyle::RoundedRect);
  d.window().addSubview(field);
  d.window().addSubview(other);
  const double textEnd = 7 + field->font().widthOfText("abc");
  auto idle = platform::ui::render::renderView(*field);
  EXPECT_EQ(tintPixels(*idle, 0, 0, 200, 32), 0);
  ASSERT_TRUE(d.tap(field));
  ASSERT_TRUE(field->isFirstResponder());
  auto focused = platform::ui::render::renderView(*field);
  EXPECT_GT(tintPixels(*focused, 0, 0, 200, 3), 100);    // the ring's top edge
  EXPECT_GT(tintPixels(*focused, 0, 29, 200, 32), 100);  // and its bottom edge
  const int caret = static_cast<int>(textEnd);
  EXPECT_GT(tintPixels(*focused, caret - 1, 8, caret + 4, 24), 10);  // the caret after "abc"
  EXPECT_EQ(tintPixels(*focused, caret + 6, 8, 190, 24), 0);         // nothing further on
  EXPECT_EQ(tintPixels(*platform::ui::render::renderView(*other), 0, 0, 200, 32), 0);
  // The keys move to the other field: so do the ring and the caret.
  ASSERT_TRUE(d.tap(other));
  EXPECT_EQ(tintPixels(*platform::ui::render::renderView(*field), 0, 0, 200, 32), 0);
  EXPECT_GT(tintPixels(*platform::ui::render::renderView(*other), 0, 0, 200, 32), 200);
}
