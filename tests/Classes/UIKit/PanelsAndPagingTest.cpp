/*
 * Drives three views through their states: a button panel that slides over the bottom of its
 * parent, a pull-to-refresh strip, and a horizontal pager. The fixture swaps in short texts and a
 * virtual clock, so animations move when a test advances the run loop. The panel tests follow one
 * cycle, from building with titles through fading in to fading out, and check what each stage
 * leaves on the parent, the buttons and a list underneath. Taps, drags and row selections go
 * through a driver attached to a window.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/UIKit/ControlPanel.h"
#include "Classes/UIKit/RefreshView.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

class PanelsAndPagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    // Fixed texts let the strip's states be compared literally, whatever the language of the
    // machine. TearDown loads the regular strings again, since the table is shared by the whole
    // process.
    platform::setLocalizedStrings(
        R"({"DISPLAY_PULL_TO_REFRESH":"Pull","DISPLAY_RELEASE_TO_REFRESH":"Release","SIGNAL_LOADING":"Loading"})");
    Application::shared().reset();
  }
  void TearDown() override {
    // Work still pending on the loop is run off before the application is reset, so it cannot run
    // during the next test.
    platform::RunLoop::main().runUntilIdle();
    Application::shared().reset();
    platform::reloadLocalizedStrings();
  }
};

// One row of expectations: width, xs and y describe the buttons, while parentWidth and panelHeight
// describe the panel around them.
struct GeometryCase {
  UserInterfaceIdiom idiom;
  double parentWidth, width, panelHeight;
  std::vector<double> xs;
  double y;
};

TEST_F(PanelsAndPagingTest, ControlPanelButtonGeometryPerIdiom) {
  // The buttons share what the side margins and gaps leave. Phone: 320 less two margins of 10 and
  // two gaps of 12 is 276, so 92 each, at 10, 114 and 218. Pad: 768 less two margins of 50 and two
  // gaps of 20 is 628, so 209.333 each. The panel is the 40 high button plus the top margin twice:
  // 60 or 80.
  const GeometryCase cases[] = {
      {UserInterfaceIdiom::Phone, 320, 92, 60, {10, 114, 218}, 10},
      {UserInterfaceIdiom::Pad, 768, 209.333, 80, {50, 279.333, 508.667}, 20},
  };
  for (const auto& c : cases) {
    // The idiom has to be set before the panel is built and shown, as margins, gaps and height all
    // depend on it.
    Application::shared().setIdiom(c.idiom);
    auto parent = std::make_shared<View>(Rect{0, 0, c.parentWidth, 480});
    auto panel = ControlPanel::initWithButtonTitle({"A", "B", "C"}, {});
    panel->fadeIn(parent, false);
    EXPECT_EQ(panel->frame(), (Rect{0, 480 - c.panelHeight, c.parentWidth, c.panelHeight}));
    EXPECT_EQ(panel->alpha(), 1);
    ASSERT_EQ(panel->buttons().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      Rect f = panel->buttons()[i]->frame();
      EXPECT_NEAR(f.x(), c.xs[i], 0.01) << i;
      EXPECT_NEAR(f.width(), c.width, 0.01);
      EXPECT_EQ(f.y(), c.y);
      EXPECT_EQ(f.height(), 40);
      EXPECT_EQ(panel->buttons()[i]->cornerRadius(), 7);
    }
  }
}

TEST_F(PanelsAndPagingTest, ControlPanelSlidesInAndOutOnTheClock) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto parent = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(parent);
  auto panel = ControlPanel::initWithButtonTitle({"OK"}, {});
  EXPECT_EQ(panel->alpha(), 0);
  panel->fadeIn(parent);
  EXPECT_TRUE(panel->isShow());
  // The final frame is readable as soon as the slide starts, without advancing the clock: 480 less
  // the panel's 60 gives 420.
  EXPECT_EQ(panel->frame(), (Rect{0, 420, 320, 60}));
  EXPECT_EQ(panel->superview(), parent);
  panel->fadeIn(parent);  // already shown: nothing new
  EXPECT_EQ(panel->buttons().size(), 1u);

  panel->fadeOut();
  platform::RunLoop::main().advanceSeconds(0.25);  // half-way: still on screen and shown
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->superview(), parent);
  // The second quarter second completes the half second fade. Only now is the panel detached and
  // emptied of its buttons; until then it still counts as shown.
  platform::RunLoop::main().advanceSeconds(0.25);
  EXPECT_FALSE(panel->isShow());
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_TRUE(panel->subviews().empty());
  EXPECT_TRUE(panel->buttons().empty());
  panel->fadeOut();  // hidden: nothing
  EXPECT_FALSE(panel->isShow());

  // Shown again after a removal, each show builds fresh buttons.
  panel->fadeIn(parent, false);
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->buttons().size(), 1u);
}

// A list under the panel: its last row can be scrolled above the panel and touched there; the
// room goes with the panel.
TEST_F(PanelsAndPagingTest, ControlPanelLeavesTheLastRowOfTheListBelowItReachable) {
  struct Rows : TableViewDataSource, TableViewDelegate {
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
      auto c = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
      c->textLabel()->setText("row " + std::to_string(ip.row));
      return c;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip.row); }
    std::vector<int64_t> selected;
  };
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto page = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(page);
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
  page->addSubview(table);
  auto rows = std::make_shared<Rows>();
  table->setDataSource(rows);
  table->setDelegate(rows);
  table->reloadData();
  window->layoutIfNeeded();
  auto panel = ControlPanel::initWithButtonTitle({"Apply", "Reset"}, {});
  panel->fadeIn(page, false);
  // The panel covers the lowest 60 points of the page, so the list gains a bottom inset of the
  // same size. Without it the last row could not be scrolled clear of the panel.
  EXPECT_EQ(table->contentInset().bottom, 60);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.selectRow(table, IndexPath::forRow(19, 0))) << driver.lastError();
  EXPECT_EQ(rows->selected, (std::vector<int64_t>{19}));
  // The row's rectangle is in content coordinates; subtracting the scroll offset brings it into
  // the page, where the panel starts at 420.
  const Rect last = table->rectForRowAtIndexPath(IndexPath::forRow(19, 0));
  EXPECT_LE(last.maxY() - table->contentOffset().y, panel->frame().minY()) << "the last row shows above the panel";
  panel->fadeOutWithAnimated(false);
  EXPECT_EQ(table->contentInset().bottom, 0);
  // With the inset gone, the offset that showed row 19 above the panel lies past the end of the
  // content. Comparing it with its own clamped value proves that the list was moved back into
  // range.
  EXPECT_EQ(table->contentOffset(), table->clampedOffset(table->contentOffset()));
}

TEST_F(PanelsAndPagingTest, LateFadeOutCompletionDoesNotRemoveANewerPanel) {
  auto parent = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto panel = ControlPanel::initWithButtonTitle({"OK"}, {});
  panel->fadeIn(parent, false);
  // The animated fade is still running when the immediate one removes the panel and a new show
  // begins. One second later the first fade's half second is long over, and its completion must
  // not take down the panel shown since.
  panel->fadeOut();
  panel->fadeOutWithAnimated(false);
  panel->fadeIn(parent, false);
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->superview(), parent);
}

TEST_F(PanelsAndPagingTest, ControlPanelKeepsToTheBottomWhenItsPageIsLaidOutShorter) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto parent = std::make_shared<View>(Rect{0, 0, 320, 568});
    window->addSubview(parent);
    bool tapped = false;
    auto panel = ControlPanel::initWithButtonTitle({"Apply"}, [&](const std::string&) { tapped = true; });
    panel->fadeIn(parent, animated);
    // The navigation puts the page under its bar afterwards.
    parent->setFrame({0, 44, 320, 524});
    platform::RunLoop::main().advanceSeconds(1);
    // The panel was placed for a height of 568 and has to follow the page to 524, in the page's
    // own coordinates. Left where it was, its lower 44 points would hang below the page, so the
    // tap that follows checks that the button can still be reached.
    EXPECT_EQ(panel->frame().maxY(), 524);
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.tap(panel->buttons()[0])) << driver.lastError();
    EXPECT_TRUE(tapped);
  }
}

TEST_F(PanelsAndPagingTest, ControlPanelTellsTheExactTitleOfTheTappedButton) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  platform::ui::testing::Driver driver(window);
  std::vector<std::string> got;
  // The trailing space in "Remove " is deliberate: the callback must receive the title as it was
  // given, not a trimmed copy.
  auto panel =
      ControlPanel::initWithButtonTitle({"Remove ", "Cancel"}, [&](const std::string& t) { got.push_back(t); });
  panel->fadeIn(window, false);
  ASSERT_TRUE(driver.tap(panel->buttons()[0])) << driver.lastError();
  ASSERT_TRUE(driver.tap(panel->buttons()[1])) << driver.lastError();
  EXPECT_EQ(got, (std::vector<std::string>{"Remove ", "Cancel"}));
}

TEST_F(PanelsAndPagingTest, RefreshStripStates) {
  auto strip = RefreshView::loadFromLayout("HeaderView");
  ASSERT_TRUE(strip);
  ASSERT_TRUE(RefreshView::loadFromLayout("FooterView"));
  strip->initialize(RefreshView::kStateNormal);
  ASSERT_TRUE(strip->statusLabel());
  ASSERT_TRUE(strip->spinner());
  EXPECT_EQ(strip->backgroundColor(), Color::rgba(0.886, 0.906, 0.929));
  EXPECT_EQ(strip->statusLabel()->textColor(), Color::rgba(0.3, 0.66, 0.75));
  struct Case {
    int32_t state;
    std::string text;
    bool spinning;
  } cases[] = {{1, "Pull", false},    {4, "Loading", true}, {5, "Loading", true},
               {3, "Release", false}, {2, "Pull", false},   {0, "Pull", false}};
  for (const auto& c : cases) {
    strip->updateStatus(c.state);
    EXPECT_EQ(strip->statusLabel()->text(), c.text) << c.state;
    EXPECT_EQ(strip->spinner()->isAnimating(), c.spinning) << c.state;
  }
}

TEST_F(PanelsAndPagingTest, PagerLaysPagesSideBySideAndClosesGaps) {
  auto pager = UIScrollPagingView::create({0, 0, 300, 200});
  auto sv = pager->scrollView();
  EXPECT_TRUE(sv->touchesShouldCancelInContentView(nullptr));
  EXPECT_FALSE(sv->delaysContentTouches());
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  pager->removeContentView(a);  // none added: nothing
  pager->addContentView(a);
  pager->removeContentView(a);  // one page: nothing
  EXPECT_EQ(pager->totalPage(), 1);
  EXPECT_EQ(a->superview(), sv);
  pager->addContentView(b);
  pager->addContentView(c);
  EXPECT_EQ(c->frame(), (Rect{600, 0, 300, 200}));
  EXPECT_EQ(sv->contentSize(), (Size{900, 200}));
  pager->removeContentView(std::make_shared<View>());  // not a page: nothing
  EXPECT_EQ(pager->totalPage(), 3);
  // Taking out the middle page moves the one after it from 600 to 300 and shrinks the content from
  // 900 to 600, so no empty page stays between them.
  pager->removeContentView(b);
  EXPECT_EQ(pager->totalPage(), 2);
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(c->frame(), (Rect{300, 0, 300, 200}));
  EXPECT_EQ(sv->contentSize(), (Size{600, 200}));
}

TEST_F(PanelsAndPagingTest, PagerDragClearsPageControlInUse) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  platform::ui::testing::Driver driver(window);
  auto pager = UIScrollPagingView::create({0, 0, 300, 200});
  window->addSubview(pager);
  pager->addContentView(std::make_shared<View>());
  pager->addContentView(std::make_shared<View>());
  // The drag covers half of the 300 wide page. Once it has ended the flag must be down again.
  EXPECT_TRUE(driver.drag(pager->scrollView(), {-150, 0}, {-10, 0})) << driver.lastError();
  EXPECT_FALSE(pager->pageControlBeingUsed());
}

}  // namespace
