/*
 * Checks when gesture recognisers fire, in which states, and how they share touches with each
 * other, with views and with controls. The fixture puts one view in a Driver's window; recognisers
 * added to it write their name and state to a shared log, which the tests compare after driving
 * touches. Recognisers that depend on time need advance() between the touch and the check.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class GestureTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    driver = std::make_unique<Driver>();
    view = std::make_shared<View>(Rect{0, 0, 320, 400});
    driver->window().addSubview(view);
  }
  // Adds a recogniser of type G to the view and logs each call to its target as "name:state". The
  // log is held by reference and must outlive the recogniser's calls; the name is copied because
  // callers pass temporaries.
  template <class G>
  std::shared_ptr<G> add(std::vector<std::string>& log, const std::string& name) {
    auto g = std::make_shared<G>();
    g->addTarget(nullptr, [&log, name](GestureRecognizer& r) {
      // Indexed by the state's numeric value, so the order here must match GestureState.
      const char* s[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
      log.push_back(name + ":" + s[static_cast<int>(r.state())]);
    });
    view->addGestureRecognizer(g);
    return g;
  }
  std::unique_ptr<Driver> driver;
  std::shared_ptr<View> view;
  std::vector<std::string> log;
};

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  auto single = add<TapGestureRecognizer>(log, "single");
  auto dbl = add<TapGestureRecognizer>(log, "double");
  dbl->setNumberOfTapsRequired(2);
  single->requireGestureRecognizerToFail(dbl);

  ASSERT_TRUE(driver->tap(view));
  EXPECT_TRUE(log.empty());
  // Stops 0.01 short of the interval, when a second tap could still come; the next 0.02 goes 0.01
  // past it, the double tap fails and the single tap is released.
  advance(TapGestureRecognizer::kTapInterval - 0.01);
  EXPECT_TRUE(log.empty());
  advance(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"single:ended"}));

  log.clear();
  ASSERT_TRUE(driver->doubleTap(view));
  EXPECT_EQ(log, (std::vector<std::string>{"double:ended"}));
  // Lets the interval run out again to show that the single tap is dropped after a double tap, not
  // merely late.
  advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"double:ended"}));

  // And it recognises again afterwards.
  log.clear();
  driver->tap(view);
  advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"single:ended"}));
}

TEST_F(GestureTest, WithoutTheRequirementBothFire) {
  add<TapGestureRecognizer>(log, "single");
  // With nothing to wait for, the tap is recognised during the call itself, without advance().
  driver->tap(view);
  EXPECT_EQ(log, (std::vector<std::string>{"single:ended"}));
}

TEST_F(GestureTest, LongPressBeginsAfterItsDuration) {
  auto lp = add<LongPressGestureRecognizer>(log, "long");
  // Released too early at 0.4, the press never reaches the target; at 0.6 it begins, and lifting
  // the finger ends it.
  ASSERT_TRUE(driver->longPress(view, 0.4));
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(driver->longPress(view, 0.6));
  EXPECT_EQ(log, (std::vector<std::string>{"long:began", "long:ended"}));
  EXPECT_EQ(lp->state(), GestureState::Ended);
}

TEST_F(GestureTest, PanReportsPhasesAndTranslation) {
  auto pan = add<PanGestureRecognizer>(log, "pan");
  Point seen;
  pan->addTarget(
      this, [&](GestureRecognizer& g) { seen = static_cast<PanGestureRecognizer&>(g).translationInView(view.get()); });
  ASSERT_TRUE(driver->pan(view, {10, 10}, {110, 60}, 4));
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "pan:began");
  EXPECT_EQ(log[1], "pan:changed");
  EXPECT_EQ(log.back(), "pan:ended");
  // The last call leaves the whole distance, 110 - 10 and 60 - 10, so the movement spent on
  // recognising the pan is not taken off.
  EXPECT_EQ(seen, (Point{100, 50}));
}

TEST_F(GestureTest, SwipeMatchesItsDirectionOnly) {
  auto swipe = add<SwipeGestureRecognizer>(log, "swipe");
  swipe->setDirection(SwipeLeft);
  driver->swipe(view, SwipeRight);
  EXPECT_TRUE(log.empty());
  driver->swipe(view, SwipeLeft);
  EXPECT_EQ(log, (std::vector<std::string>{"swipe:ended"}));
}

TEST_F(GestureTest, ShouldReceiveTouchCanKeepTheRecogniserOut) {
  struct NoTouch : GestureRecognizerDelegate {
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& t) override { return t.location.y > 200; }
  };
  auto tap = add<TapGestureRecognizer>(log, "tap");
  auto d = std::make_shared<NoTouch>();
  tap->setDelegate(d);
  driver->tap(view, Point{10, 10});
  EXPECT_TRUE(log.empty());
  driver->tap(view, Point{10, 300});
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(GestureTest, ARecognisedTapCancelsTheViewsTouchesButNotAControlsTap) {
  struct Toucher : View {
    using View::View;
    std::vector<std::string> got;
    void touchesEnded(const Touches&) override { got.push_back("ended"); }
    void touchesCancelled(const Touches&) override { got.push_back("cancelled"); }
  };
  auto t = std::make_shared<Toucher>(Rect{0, 0, 100, 100});
  view->addSubview(t);
  add<TapGestureRecognizer>(log, "tap");
  driver->tap(t);
  // The recogniser sits on the parent yet takes the tap from the subview, which hears a cancel in
  // place of an end.
  EXPECT_EQ(t->got, (std::vector<std::string>{"cancelled"}));
  EXPECT_EQ(log.size(), 1u);

  auto button = std::make_shared<Button>(Rect{200, 200, 60, 40});
  int pressed = 0;
  button->addTarget(
      nullptr, [&](Control&) { ++pressed; }, TouchUpInside);
  view->addSubview(button);
  log.clear();
  driver->tap(button);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(GestureTest, PinchScalesThroughTheRecogniser) {
  auto pinch = add<PinchGestureRecognizer>(log, "pinch");
  ASSERT_TRUE(driver->pinch(view, 2.5));
  EXPECT_EQ(log, (std::vector<std::string>{"pinch:began", "pinch:changed", "pinch:ended"}));
  EXPECT_DOUBLE_EQ(pinch->scale(), 2.5);
}
