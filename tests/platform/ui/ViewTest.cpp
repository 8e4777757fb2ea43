/*
 * Builds small view trees and checks how they route touches, convert points, order and resize
 * their subviews, and time their animations. Where touches matter, a Driver supplies the window
 * and performs the taps, and a counter in the button's action shows whether they arrived. The
 * rules that make a button untouchable run as one parameterized test, with a function per row that
 * spoils a button already shown to work. Animations are measured on the virtual clock, which the
 * base fixture turns on, by stepping just short of the due time and then just past it.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class ViewTest : public UiTest {};

// Whatever makes a view untouchable, the touch must not reach it (nor its action).
struct Untouchable {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  // A plain function pointer, so rows can only use lambdas that capture nothing; they get both
  // views and change either one.
  void (*apply)(Button& b, View& holder);
};

class HitTestRules : public ViewTest, public ::testing::WithParamInterface<Untouchable> {};

TEST_P(HitTestRules, TouchDoesNotReachTheButton) {
  Driver d;
  auto holder = std::make_shared<View>(Rect{0, 0, 320, 568});
  d.window().addSubview(holder);
  auto button = std::make_shared<Button>(Rect{100, 100, 80, 40});
  int taps = 0;
  button->addTarget(
      nullptr, [&](Control&) { ++taps; }, TouchUpInside);
  holder->addSubview(button);
  // The button is tapped once before the rule is applied. Otherwise a button that never worked
  // would pass every row.
  ASSERT_TRUE(d.tap(button)) << d.lastError();
  ASSERT_EQ(taps, 1);

  GetParam().apply(*button, *holder);
  EXPECT_FALSE(d.tap(button));
  // (140, 120) is the button's centre: 100 + 80 / 2 across and 100 + 40 / 2 down.
  EXPECT_NE(d.window().hitTest({140, 120}), button);
  // This tap goes by position alone, so it lands on whatever is there instead of being turned down
  // for the button.
  d.tapAt({140, 120});
  EXPECT_EQ(taps, 1);
}

// The rows spoil the button itself, its parent, or the way to it. An alpha of 0.005 already counts
// as invisible, while the next test shows that 0.5 does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, HitTestRules,
    ::testing::Values(Untouchable{"hidden", [](Button& b, View&) { b.setHidden(true); }},
                      Untouchable{"transparent", [](Button& b, View&) { b.setAlpha(0); }},
                      Untouchable{"nearlyTransparent", [](Button& b, View&) { b.setAlpha(0.005); }},
                      Untouchable{"disabled", [](Button& b, View&) { b.setEnabled(false); }},
                      Untouchable{"noInteraction", [](Button& b, View&) { b.setUserInteractionEnabled(false); }},
                      Untouchable{"hiddenParent", [](Button&, View& h) { h.setHidden(true); }},
                      Untouchable{"parentWithoutInteraction",
                                  [](Button&, View& h) { h.setUserInteractionEnabled(false); }},
                      Untouchable{"covered",
                                  [](Button&, View& h) {
                                    // Added last, the new view lies in front of the button and
                                    // takes the touch, though the button itself is unchanged.
                                    h.addSubview(std::make_shared<View>(Rect{0, 0, 320, 568}));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, SemiTransparentViewsAndTheirSubviewsStillTakeTouches) {
  Driver d;
  auto b = std::make_shared<Button>(Rect{10, 10, 50, 50});
  b->setAlpha(0.5);
  d.window().addSubview(b);
  EXPECT_TRUE(d.tap(b)) << d.lastError();
}

TEST_F(ViewTest, PointsConvertThroughFramesAndScrolledBounds) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto a = std::make_shared<View>(Rect{10, 20, 200, 200});
  auto b = std::make_shared<View>(Rect{5, 5, 50, 50});
  root->addSubview(a);
  a->addSubview(b);
  // Each frame's origin is added on the way up: 1 + 5 + 10 = 16 and 1 + 5 + 20 = 26. The way down
  // subtracts the same.
  EXPECT_EQ(b->convertPointToView({1, 1}, root.get()), (Point{16, 26}));
  EXPECT_EQ(root->convertPointToView({16, 26}, b.get()), (Point{1, 1}));
  a->setBounds({0, 100, 200, 200});  // scrolled by 100
  // The bounds' origin is subtracted as well, so y becomes 26 - 100 = -74.
  EXPECT_EQ(b->convertPointToView({1, 1}, root.get()), (Point{16, -74}));
  // b now spans y from -75 to -25 in the root, while the point still lies inside a's frame.
  EXPECT_EQ(root->hitTest({16, 26}), a);  // b has scrolled out of reach
}

// A view that builds its subviews in its constructor (before a shared pointer owns it): once it is
// in a window its subviews know their way up, so their window position and a tap there are right.
TEST_F(ViewTest, SubviewsMadeInTheConstructorFindTheirWindow) {
  // addSubview() runs here while no shared pointer to the panel exists yet, so the child's link to
  // its parent cannot be taken from one at that moment.
  struct Panel : View {
    Panel() : View(Rect{0, 0, 200, 100}) {
      button = std::make_shared<Button>(Rect{100, 50, 60, 44});
      addSubview(button);
    }
    std::shared_ptr<Button> button;
  };
  Driver d;
  auto holder = std::make_shared<View>(Rect{20, 30, 300, 300});
  auto panel = std::make_shared<Panel>();
  holder->addSubview(panel);
  d.window().addSubview(holder);
  EXPECT_EQ(panel->button->superview(), panel);
  EXPECT_EQ(panel->button->window(), &d.window());
  // The origins add up through panel and holder: 20 + 0 + 100 = 120 and 30 + 0 + 50 = 80.
  EXPECT_EQ(panel->button->toWindow({0, 0}), (Point{120, 80}));
  int taps = 0;
  panel->button->addTarget(
      nullptr, [&](Control&) { ++taps; }, TouchUpInside);
  ASSERT_TRUE(d.tap(panel->button)) << d.lastError();
  EXPECT_EQ(taps, 1);
}

TEST_F(ViewTest, SubviewOrderAndTags) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  a->setTag(1);
  b->setTag(2);
  c->setTag(3);
  root->addSubview(a);
  root->addSubview(b);
  // The list runs from back to front, so index 0 puts c behind the others.
  root->insertSubview(c, 0);
  EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c, a, b}));
  // From c, a, b this gives a, b, c, and sending b to the back then gives b, a, c.
  root->bringSubviewToFront(c);
  root->sendSubviewToBack(b);
  EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{b, a, c}));
  // Put one level down, so that the search by tag has to go deeper than the root's own subviews.
  a->addSubview(std::make_shared<View>());
  a->subviews()[0]->setTag(42);
  EXPECT_EQ(root->viewWithTag(42), a->subviews()[0]);
  EXPECT_EQ(root->viewWithTag(7), nullptr);
  c->removeFromSuperview();
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(root->subviews().size(), 2u);
}

TEST_F(ViewTest, AutoresizingKeepsMarginsOrStretches) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto stretch = std::make_shared<View>(Rect{10, 10, 300, 40});
  stretch->setAutoresizingMask(FlexibleWidth);
  auto pinnedRight = std::make_shared<View>(Rect{270, 10, 40, 40});
  pinnedRight->setAutoresizingMask(FlexibleLeftMargin);
  root->addSubview(stretch);
  root->addSubview(pinnedRight);
  // The root grows 160 wider. The first view takes that into its width, 300 + 160 = 460, and the
  // second into its left margin, 270 + 160 = 430. The height shrinks by 160, but neither mask has
  // a vertical part, so y and height stay.
  root->setFrame({0, 0, 480, 320});
  EXPECT_EQ(stretch->frame(), (Rect{10, 10, 460, 40}));
  EXPECT_EQ(pinnedRight->frame(), (Rect{430, 10, 40, 40}));
}

TEST_F(ViewTest, AnimationAppliesAtOnceAndCompletesAfterItsDuration) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::vector<bool> done;
  View::animate(
      0.5, [&] { v->setAlpha(0.2); }, [&](bool finished) { done.push_back(finished); });
  // The property holds its final value straight away; only the completion waits for the duration.
  EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
  EXPECT_TRUE(done.empty());
  advance(0.49);
  EXPECT_TRUE(done.empty());
  advance(0.02);
  EXPECT_EQ(done, std::vector<bool>{true});

  done.clear();
  // Here 0.3 and 0.2 add up to 0.5 s, so the completion is due at the same moment as above.
  View::animate(
      0.3, 0.2, 0, [&] { v->setAlpha(1); }, [&](bool f) { done.push_back(f); });
  advance(0.49);
  EXPECT_TRUE(done.empty());
  advance(0.02);
  EXPECT_EQ(done.size(), 1u);

  // A zero duration still completes on the loop, never inside the call.
  done.clear();
  View::animate(
      0, [] {}, [&](bool f) { done.push_back(f); });
  EXPECT_TRUE(done.empty());
  // Runs what is already due without moving the clock, which is enough for a zero duration.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(done.size(), 1u);
}

TEST_F(ViewTest, LayerTransitionIsReadableForItsDuration) {
  auto v = std::make_shared<View>();
  LayerTransition t;
  t.duration = 0.3;
  v->layer().addAnimation(t, "k");
  ASSERT_TRUE(v->layer().animationForKey("k"));
  // Just past the 0.3 s, when the layer must have dropped the transition without being told to.
  advance(0.31);
  EXPECT_FALSE(v->layer().animationForKey("k"));
}

TEST_F(ViewTest, DumpShowsTheTreeWithTexts) {
  Driver d;
  auto l = std::make_shared<Label>(Rect{1, 2, 30, 40});
  l->setText("hello");
  l->setTag(5);
  d.window().addSubview(l);
  auto text = d.dump();
  // The two leading spaces are the indent of a view one level below the window.
  EXPECT_NE(text.find("  Label (1,2 30x40) tag=5 text=\"hello\""), std::string::npos) << text;
  EXPECT_EQ(d.findByText("hello"), l);
  EXPECT_EQ(d.findByTag(5), l);
}
