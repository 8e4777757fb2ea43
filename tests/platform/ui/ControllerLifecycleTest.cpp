/*
 * Pins down the order and timing of appearance messages as controllers are pushed, popped,
 * presented, switched between tabs or replaced, and then the layout of tabs and navigation bar
 * items. Pages write each message to a log shared through the fixture; start() puts a root on
 * screen and empties that log, so a test sees only what its own steps cause. For animated changes
 * the "will" messages come within the call and the "did" messages once the clock has passed the
 * transition's duration. Without animation both come before the call returns.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;
using Log = std::vector<std::string>;

namespace {

// Logs each message under the page's name. "(a)" marks an animated change, and "[leaving]" marks a
// page that is being removed from its parent, not merely covered. The log is held by reference, so
// it must outlive the page.
class Page : public ViewController {
 public:
  Page(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool a) override { log_.push_back(name_ + ".willAppear" + (a ? "(a)" : "")); }
  void viewDidAppear(bool a) override { log_.push_back(name_ + ".didAppear" + (a ? "(a)" : "")); }
  void viewWillDisappear(bool a) override {
    log_.push_back(name_ + ".willDisappear" + (a ? "(a)" : "") +
                   (isMovingFromParentViewController() ? "[leaving]" : ""));
  }
  void viewDidDisappear(bool a) override { log_.push_back(name_ + ".didDisappear" + (a ? "(a)" : "")); }

 private:
  std::string name_;
  Log& log_;
};

// Names controllers by title, which is why page() sets the title to the same text as the log name.
class NavLog : public NavigationControllerDelegate {
 public:
  explicit NavLog(Log& log) : log_(log) {}
  void navigationControllerWillShowViewController(NavigationController&, ViewController& vc, bool) override {
    log_.push_back("nav.willShow " + vc.title());
  }
  void navigationControllerDidShowViewController(NavigationController&, ViewController& vc, bool) override {
    log_.push_back("nav.didShow " + vc.title());
  }

 private:
  Log& log_;
};

}  // namespace

class LifecycleTest : public UiTest {
 protected:
  std::shared_ptr<Page> page(const std::string& name) {
    auto p = std::make_shared<Page>(name, log);
    p->setTitle(name);
    return p;
  }
  // The log is cleared last, so the load and appearance messages of the root's own first showing
  // do not count in the tests.
  void start(std::shared_ptr<ViewController> root) {
    window = std::make_shared<Window>(Application::shared().screenBounds());
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    log.clear();
  }
  // Declared before window and therefore destroyed after it: pages that the window still owns can
  // write to the log until they are gone.
  Log log;
  std::shared_ptr<Window> window;
};

TEST_F(LifecycleTest, ViewLoadsLazilyOnFirstAccess) {
  auto a = page("A");
  EXPECT_FALSE(a->isViewLoaded());
  EXPECT_TRUE(log.empty());
  a->view();
  // The second access must not load again; the log below holds a single didLoad.
  a->view();
  EXPECT_EQ(log, Log{"A.didLoad"});
}

TEST_F(LifecycleTest, AnimatedPushDeliversWillsAtOnceAndDidsAfterTheTransition) {
  auto a = page("A"), b = page("B");
  auto nav = std::make_shared<NavigationController>(a);
  auto delegate = std::make_shared<NavLog>(log);
  nav->setDelegate(delegate);
  start(nav);
  nav->pushViewController(b, true);
  // B's view is loaded between the two "will" messages, since it is first needed when B is about
  // to appear. The delegate hears of the change after both pages.
  EXPECT_EQ(log, (Log{"A.willDisappear(a)", "B.didLoad", "B.willAppear(a)", "nav.willShow B"}));
  EXPECT_EQ(nav->topViewController(), b);  // the stack changes at once
  log.clear();
  // Stops 0.01 s short of the end, then the next step goes 0.01 s past it, so a "did" sent too
  // early or too late fails the test.
  advance(ViewController::kTransitionDuration - 0.01);
  EXPECT_TRUE(log.empty());
  advance(0.02);
  EXPECT_EQ(log, (Log{"A.didDisappear(a)", "B.didAppear(a)", "nav.didShow B"}));
}

TEST_F(LifecycleTest, NonAnimatedPushAndPopCompleteInTheSameCall) {
  auto a = page("A"), b = page("B");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, false);
  // A carries no "[leaving]" mark: it is covered by B but stays in the stack.
  EXPECT_EQ(log, (Log{"A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  log.clear();
  EXPECT_EQ(nav->popViewControllerAnimated(false), b);
  // Here B does leave its parent, so its message has the mark, and the parent link is gone when
  // the call returns.
  EXPECT_EQ(log, (Log{"B.willDisappear[leaving]", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
}

TEST_F(LifecycleTest, AnimatedPopMarksTheLeavingPageAndReleasesItAfterwards) {
  auto a = page("A"), b = page("B");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, false);
  log.clear();
  nav->popViewControllerAnimated(true);
  EXPECT_EQ(log, (Log{"B.willDisappear(a)[leaving]", "A.willAppear(a)"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // The stack shrinks at once, but B keeps its leaving mark until the transition ends; only then
  // are the mark and its link to the navigation cleared.
  EXPECT_TRUE(b->isMovingFromParentViewController());
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(log, (Log{"B.willDisappear(a)[leaving]", "A.willAppear(a)", "B.didDisappear(a)", "A.didAppear(a)"}));
  EXPECT_FALSE(b->isMovingFromParentViewController());
  EXPECT_EQ(b->navigationController(), nullptr);
}

TEST_F(LifecycleTest, PopToRootSkipsThePagesInBetween) {
  auto a = page("A"), b = page("B"), c = page("C");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  log.clear();
  auto popped = nav->popToRootViewControllerAnimated(false);
  // The popped pages come in stack order, lowest first and without the root. B is returned and
  // loses its parent, yet it logs nothing because C already covered it.
  EXPECT_EQ(popped, (std::vector<ViewControllerPtr>{b, c}));
  EXPECT_EQ(log, (Log{"C.willDisappear[leaving]", "A.willAppear", "C.didDisappear", "A.didAppear"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  // With only the root left there is nothing to pop, and the result is empty.
  EXPECT_TRUE(nav->popToRootViewControllerAnimated(false).empty());
}

TEST_F(LifecycleTest, AnimatedPopToRootCallsOnlyTheTopAndTheRoot) {
  auto a = page("A"), b = page("B"), c = page("C");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  log.clear();
  nav->popToRootViewControllerAnimated(true);
  // B stays silent in the animated case too, both now and after the transition.
  EXPECT_EQ(log, (Log{"C.willDisappear(a)[leaving]", "A.willAppear(a)"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(log, (Log{"C.willDisappear(a)[leaving]", "A.willAppear(a)", "C.didDisappear(a)", "A.didAppear(a)"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(c->parentViewController(), nullptr);
}

TEST_F(LifecycleTest, ANewPushFinishesTheTransitionStillUnderWay) {
  auto a = page("A"), b = page("B"), c = page("C");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, true);
  nav->pushViewController(c, true);
  // The second push first completes the running one, so A.didDisappear and B.didAppear arrive
  // before B is told to leave. The clock has not moved at this point; each "will" still gets its
  // "did" before the opposite message starts.
  EXPECT_EQ(log, (Log{"A.willDisappear(a)", "B.didLoad", "B.willAppear(a)", "A.didDisappear(a)", "B.didAppear(a)",
                      "B.willDisappear(a)", "C.didLoad", "C.willAppear(a)"}));
  advance(1);
  EXPECT_EQ(log.back(), "C.didAppear(a)");
}

// A wizard closed while its last page still slides in: the navigation and its pages go with it,
// and the transition's timer later finds nothing to end.
TEST_F(LifecycleTest, ANavigationLetGoDuringItsTransitionIsFreedWithItsPages) {
  // Weak pointers watch the objects without keeping them alive. The inner block ends the test's
  // own strong references, which leaves the window's root as what holds the navigation.
  std::weak_ptr<ViewController> weakNav, weakA, weakB;
  {
    auto a = page("A"), b = page("B");
    auto nav = std::make_shared<NavigationController>(a);
    start(nav);
    nav->pushViewController(b, true);
    weakNav = nav;
    weakA = a;
    weakB = b;
  }
  // Replacing the root in mid-transition must release everything at once. If the pending
  // transition held a strong reference, the three checks below would fail.
  window->setRootViewController(page("X"));
  EXPECT_TRUE(weakNav.expired());
  EXPECT_TRUE(weakA.expired());
  EXPECT_TRUE(weakB.expired());
  // Drops the messages caused by X's arrival, so anything logged afterwards could only come from
  // the abandoned transition.
  log.clear();
  advance(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, ModalPresentAndDismissAnimated) {
  auto a = page("A"), m = page("M");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  int presented = 0, dismissed = 0;
  a->presentViewController(m, true, [&] { ++presented; });
  // Unlike a push, a presentation loads the new view before the old page hears that it will
  // disappear.
  EXPECT_EQ(log, (Log{"M.didLoad", "A.willDisappear(a)", "M.willAppear(a)"}));
  EXPECT_EQ(presented, 0);
  // Both links are set when the call returns, while the completion handler waits for the end of
  // the transition.
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(m->presentingViewController(), a);
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(log, (Log{"M.didLoad", "A.willDisappear(a)", "M.willAppear(a)", "A.didDisappear(a)", "M.didAppear(a)"}));
  log.clear();
  // Dismissal is asked of the presented page itself here; the test without animation asks the
  // presenter, and either way M is closed.
  m->dismissViewControllerAnimated(true, [&] { ++dismissed; });
  // M has no "[leaving]" mark: a modal page is presented, not a child of A, so its dismissal does
  // not count as moving from a parent. The link from A is cleared at once, before the completion
  // runs.
  EXPECT_EQ(log, (Log{"M.willDisappear(a)", "A.willAppear(a)"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(dismissed, 0);
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(log, (Log{"M.willDisappear(a)", "A.willAppear(a)", "M.didDisappear(a)", "A.didAppear(a)"}));
}

TEST_F(LifecycleTest, ModalPresentAndDismissNotAnimated) {
  auto a = page("A"), m = page("M");
  start(a);
  bool done = false;
  a->presentViewController(m, false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(log, (Log{"M.didLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
  // The modal view is placed directly in the window, not inside A's view, and is taken out again
  // by the dismissal.
  EXPECT_EQ(m->view()->superview().get(), window.get());
  log.clear();
  done = false;
  a->dismissViewControllerAnimated(false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
  EXPECT_EQ(m->view()->superview(), nullptr);
}

TEST_F(LifecycleTest, PresentingWhilePresentingIsRefused) {
  auto a = page("A"), m = page("M"), n = page("N");
  start(a);
  a->presentViewController(m, false);
  bool called = false;
  a->presentViewController(n, false, [&] { called = true; });
  // A refused presentation does not call its completion handler, so a caller cannot rely on that
  // handler to learn the outcome.
  EXPECT_FALSE(called);
  EXPECT_EQ(a->presentedViewController(), m);
}

TEST_F(LifecycleTest, FormSheetOnATabletLeavesThePresenterOnScreen) {
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  auto a = page("A"), m = page("M");
  start(a);
  m->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  a->presentViewController(m, false);
  // A logs nothing because a form sheet does not cover it; the presenter is still visible around
  // the 540 by 620 sheet.
  EXPECT_EQ(log, (Log{"M.didLoad", "M.willAppear", "M.didAppear"}));
  EXPECT_EQ(m->view()->frame().size, (Size{540, 620}));
}

TEST_F(LifecycleTest, TabSwitchAndTheShouldSelectDelegate) {
  auto a = page("A"), b = page("B");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  start(tabs);
  // Refuses until allow is set, and counts the selections that went through.
  struct Refuse : TabBarControllerDelegate {
    bool allow = false;
    int did = 0;
    bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) override { return allow; }
    void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) override { ++did; }
  };
  auto d = std::make_shared<Refuse>();
  tabs->setDelegate(d);
  Driver driver(window);
  // The refusal comes before any change: the index stays 0 and no page receives a message.
  EXPECT_FALSE(driver.selectTab(tabs, 1));
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_TRUE(log.empty());
  d->allow = true;
  // A real tap on the bar's button takes the same path through the delegate and now passes. The
  // switch is not animated, so its messages are complete without advancing the clock.
  ASSERT_TRUE(driver.tap(tabs->tabBar()->buttons()[1])) << driver.lastError();
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(d->did, 1);
  EXPECT_EQ(log, (Log{"A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
}

TEST_F(LifecycleTest, ATabChosenWhileTheTabsSlideInAppearsAndTheOldOneLeaves) {
  auto r = page("R"), a = page("A"), b = page("B");
  auto nav = std::make_shared<NavigationController>(r);
  start(nav);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  nav->pushViewController(tabs, true);
  advance(ViewController::kTransitionDuration / 2);
  // Halfway through the push the tabs have had their "will" but not their "did", which is the
  // state this test needs.
  ASSERT_EQ(tabs->appearance(), Appearance::Appearing);
  log.clear();
  // A person taps the second tab while the slide is still going.
  tabs->setSelectedIndex(1);
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(tabs->appearance(), Appearance::Appeared);
  EXPECT_EQ(b->appearance(), Appearance::Appeared);
  EXPECT_EQ(a->appearance(), Appearance::Disappeared);
  // A's pending didAppear is sent first, so its appearance is complete before it is told to leave.
  // B then loads and gets willAppear, but its didAppear waits until the tabs themselves have
  // appeared, after R has gone. B's messages lack "(a)" because the tab switch is not animated,
  // though the push around it is.
  EXPECT_EQ(log, (Log{"A.didAppear(a)", "A.willDisappear", "A.didDisappear", "B.didLoad", "B.willAppear",
                      "R.didDisappear(a)", "B.didAppear"}));
  EXPECT_TRUE(b->view()->superview());
  EXPECT_FALSE(a->view()->superview());
}

TEST_F(LifecycleTest, ATabChosenWhileTheTabsLeaveNeverAppears) {
  auto a = page("A"), b = page("B"), c = page("C");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  auto nav = std::make_shared<NavigationController>(tabs);
  start(nav);
  nav->pushViewController(c, true);
  advance(ViewController::kTransitionDuration / 2);
  ASSERT_EQ(tabs->appearance(), Appearance::Disappearing);
  // The tabs are already on their way out, so choosing B changes the selection without bringing B
  // on screen. All three controllers must end as Disappeared; a page left as Appeared would
  // believe it is visible under C.
  tabs->setSelectedIndex(1);
  advance(ViewController::kTransitionDuration);
  EXPECT_EQ(a->appearance(), Appearance::Disappeared);
  EXPECT_EQ(b->appearance(), Appearance::Disappeared);
  EXPECT_EQ(tabs->appearance(), Appearance::Disappeared);
}

TEST_F(LifecycleTest, ReplacingTheShownTabTakesItsViewOffTheScreen) {
  auto a = page("A"), b = page("B"), c = page("C");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  start(tabs);
  tabs->setSelectedIndex(1);
  window->layoutIfNeeded();
  ASSERT_TRUE(b->view()->superview());
  // The shown page is replaced (a list giving way to a sign-in page): it leaves the screen.
  tabs->setViewControllers({a, c});
  // B was selected at index 1 and is not in the new list. The selection falls back to index 0 and
  // does not pass to C, which now has B's old place.
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_FALSE(b->view()->superview()) << "the replaced page is still drawn";
  tabs->setSelectedIndex(1);
  window->layoutIfNeeded();
  EXPECT_TRUE(c->view()->superview());
  EXPECT_FALSE(a->view()->superview());
  EXPECT_FALSE(b->view()->superview());
  // Kept pages stay where they are.
  tabs->setViewControllers({a, c});
  // C is selected and present in both lists, so setting the same pages again must not detach its
  // view.
  EXPECT_TRUE(c->view()->superview());
}

// Tabs under a navigation whose bar goes (the signed-out cloud tab hides it): the shown page fills
// the taller area down to the tab bar even when its view does not stretch by itself, and the
// smaller one again when the bar comes back.
TEST_F(LifecycleTest, TheShownTabFillsTheAreaAboveTheTabBarWhenTheNavigationBarGoes) {
  auto a = page("A"), b = page("B");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  auto nav = std::make_shared<NavigationController>(tabs);
  start(nav);
  // With no autoresizing the view keeps its size when its parent changes, so the heights below are
  // right only if the tab controller sets the frame itself.
  b->view()->setAutoresizingMask(AutoresizingNone);  // a layout's view, as a sign-in page's
  tabs->setSelectedIndex(1);
  window->layoutIfNeeded();
  const double screen = window->bounds().height();
  // Both bars take their height from the screen: the navigation bar above the page, the tab bar
  // below it.
  EXPECT_EQ(b->view()->frame().height(), screen - NavigationBar::kHeight - TabBar::kHeight);
  nav->setNavigationBarHidden(true);
  window->layoutIfNeeded();
  // Window coordinates show where the page really is: its top at 0 once the bar is hidden and,
  // below, its bottom edge exactly at the tab bar's top.
  EXPECT_EQ(b->view()->toWindow({0, 0}).y, 0);
  EXPECT_EQ(b->view()->frame().height(), screen - TabBar::kHeight) << "a band is left above the tab bar";
  EXPECT_EQ(b->view()->toWindow({0, b->view()->bounds().height()}).y, tabs->tabBar()->toWindow({0, 0}).y);
  nav->setNavigationBarHidden(false);
  window->layoutIfNeeded();
  EXPECT_EQ(b->view()->frame().height(), screen - NavigationBar::kHeight - TabBar::kHeight);
}

TEST_F(LifecycleTest, SplitViewShowsBothColumns) {
  // Set before start(), which takes the window's size from the screen bounds; the tablet's width
  // of 1024 is what the right column must reach.
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  auto m = page("M"), d = page("D");
  auto split = std::make_shared<SplitViewController>();
  split->setViewControllers({m, d});
  start(split);
  EXPECT_EQ(m->appearance(), Appearance::Appeared);
  EXPECT_EQ(d->appearance(), Appearance::Appeared);
  EXPECT_EQ(m->view()->frame().width(), SplitViewController::kMasterWidth);
  EXPECT_EQ(d->view()->frame().maxX(), 1024);
  auto d2 = page("D2");
  split->setViewControllers({m, d2});
  // M is in both lists and logs nothing. D finishes leaving before D2 is even loaded, unlike a
  // push, where the two pages' messages interleave.
  EXPECT_EQ(log, (Log{"D.willDisappear", "D.didDisappear", "D2.didLoad", "D2.willAppear", "D2.didAppear"}));
  EXPECT_EQ(d2->splitViewController(), split);
}

TEST_F(LifecycleTest, BackButtonPopsAndRotationFollowsTheRootsRules) {
  auto a = page("A"), b = page("B");
  auto nav = std::make_shared<NavigationController>(a);
  start(nav);
  nav->pushViewController(b, false);
  Driver d(window);
  ASSERT_TRUE(d.tapBack(nav)) << d.lastError() << d.dump();
  // One second is longer than the transition, so the pop is complete before the rotation is tried.
  advance(1);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_FALSE(d.rotate(InterfaceOrientation::PortraitUpsideDown));  // phones do not turn upside down
  EXPECT_TRUE(d.rotate(InterfaceOrientation::LandscapeLeft)) << d.lastError();
  // The turn swaps the sides of the 320 by 568 window, and the page's view follows the new width.
  EXPECT_EQ(window->bounds().size, (Size{568, 320}));
  EXPECT_EQ(a->view()->bounds().width(), 568);
}

// A right-hand item as tall as the bar is a strip of buttons: it runs to the bar's edge, where the
// usual margin would leave a sliver of the bar beside it. Smaller items keep the margin.
TEST(NavigationBarItems, AStripAsTallAsTheBarReachesItsEdge) {
  struct Case {
    double height;
    double maxX;
  };
  // The bar is 320 wide. A strip of height 44 ends at 320, while one of height 30 ends at 312,
  // which leaves a margin of 8.
  for (const Case c : {Case{44, 320}, Case{30, 312}}) {
    NavigationBar bar({0, 0, 320, NavigationBar::kHeight});
    NavigationItem item;
    auto strip = std::make_shared<View>(Rect{0, 0, 120, c.height});
    item.setRightBarButtonItem(std::make_shared<BarButtonItem>(strip));
    bar.show(&item, std::nullopt, {});
    EXPECT_EQ(strip->frame().maxX(), c.maxX) << c.height;
  }
}

// A page bar wider than half the bar leaves no centred room: the title then takes the room between
// the items instead of vanishing, and still never reaches under them. A title that fits centred
// stays centred.
TEST(NavigationBarItems, TitleBesideAWideStripTakesTheRoomBetweenTheItems) {
  // The bar is 704 wide, so its middle is at 352. A strip of 360 reaches past the middle and
  // leaves no centred room. A strip of 120 leaves more than 200 to the right of the middle, and a
  // 200 wide view needs only 100 on each side.
  struct Case {
    const char* name;
    double stripWidth;
    double titleViewWidth;  // 0: a text title
    bool centred;
  } cases[] = {
      {"view beside a wide strip", 360, 704, false},
      {"text beside a wide strip", 360, 0, false},
      {"view that fits centred", 120, 200, true},
      {"text that fits centred", 120, 0, true},
  };
  for (const auto& c : cases) {
    NavigationBar bar({0, 0, 704, NavigationBar::kHeight});
    NavigationItem item;
    auto strip = std::make_shared<View>(Rect{0, 0, c.stripWidth, NavigationBar::kHeight});
    item.setRightBarButtonItem(std::make_shared<BarButtonItem>(strip));
    std::shared_ptr<View> title;
    if (c.titleViewWidth > 0) {
      title = std::make_shared<Label>(Rect{0, 0, c.titleViewWidth, 20});
      item.setTitleView(title);
    } else {
      item.setTitle("Front door");
    }
    bar.show(&item, std::nullopt, {});
    // A text title is drawn by a label that the bar makes itself, so it has to be found among the
    // subviews by its text. If the bar made none, the assertion below stops the test before title
    // is used.
    if (!title)
      for (const auto& v : bar.subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->text() == "Front door") title = l;
    ASSERT_TRUE(title) << c.name;
    const Rect f = title->frame();
    // The text's width is the least room accepted for a title view as well, so a title squeezed to
    // a sliver fails even when it does not overlap the strip.
    EXPECT_GE(f.width(), Font::boldSystemFont(17).widthOfText("Front door")) << c.name << ": the title shows";
    EXPECT_GE(f.x(), 0) << c.name;
    EXPECT_LE(f.maxX(), strip->frame().x()) << c.name << ": never under the strip";
    if (c.centred) {
      // Half of 704; the title is centred on the whole bar, not on the room left beside the strip.
      EXPECT_DOUBLE_EQ(f.midX(), 352) << c.name;
    }
  }
}
