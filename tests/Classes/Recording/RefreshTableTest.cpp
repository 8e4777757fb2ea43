// The pull-to-load table base as a table in a window: which drags arm which strip, that hidden
// strips never arm, that a loading cycle ignores further scrolls, and that the base ends a cycle
// by itself after 2 s. Drags are the toolkit's own; timers run on the virtual clock.
#include <gtest/gtest.h>

#include "Classes/Recording/RefreshTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace platform::ui;

// Twenty rows of 60 points; notes each loading cycle it is asked for.
class CountingTable : public RefreshTableViewController {
 public:
  int pages = 0;
  int64_t numberOfRowsInSection(TableView&, int64_t) override { return 20; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
    return std::make_shared<TableViewCell>();
  }
  void refreshNextPage() override {
    ++pages;
    RefreshTableViewController::refreshNextPage();
  }
};

class RefreshTable : public ::testing::Test {
 protected:
  void SetUp() override {
    page = std::make_shared<CountingTable>();
    window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    window->setRootViewController(std::make_shared<NavigationController>(page));
    window->makeKeyAndVisible();
    platform::RunLoop::main().runUntilIdle();
    table = page->tableView();
    ASSERT_TRUE(table);
    table->reloadData();
    table->layoutIfNeeded();
  }
  void TearDown() override {
    window.reset();
    page.reset();
    platform::RunLoop::main().runUntilIdle();
  }
  // The offset beyond the bottom edge at which a pull-up counts.
  double bottomEdge() const {
    return table->contentSize().height + table->contentInset().bottom - table->bounds().height();
  }
  // Drags from the top so that the content offset ends at y.
  void dragTo(double y) {
    table->setContentOffset({0, 0});
    driver.drag(table, {0, -y});
  }

  std::shared_ptr<CountingTable> page;
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  platform::ui::testing::Driver driver;
};

TEST_F(RefreshTable, StripsStartHiddenAtTheirPlacesAndPullHeightFollowsTheRelease) {
  ASSERT_TRUE(page->headerView() && page->footerView());
  EXPECT_TRUE(page->headerView()->isHidden());
  EXPECT_TRUE(page->footerView()->isHidden());
  EXPECT_EQ(page->headerView()->frame().y(), -RefreshTableViewController::kStripHeight);
  EXPECT_EQ(page->headerView()->frame().height(), RefreshTableViewController::kStripHeight);
  EXPECT_EQ(page->headerView()->superview().get(), table.get());
  EXPECT_EQ(page->pullHeight(), 124);
  EXPECT_EQ(page->direction(), RefreshTableViewController::kNone);
}

struct ArmCase {
  const char* name;
  bool header, footer;  // strips shown
  double offset;        // where the drag ends, relative to the top (or, when atBottom, beyond the bottom edge)
  bool atBottom;
  bool loads;
  uint64_t direction;
};

TEST_F(RefreshTable, DragsArmOnlyShownStripsPastThePullHeight) {
  const ArmCase cases[] = {
      {"header exactly at the pull height", true, false, -124, false, true, RefreshTableViewController::kHeader},
      {"header past it", true, false, -200, false, true, RefreshTableViewController::kHeader},
      {"header short of it", true, false, -123, false, false, RefreshTableViewController::kNone},
      {"hidden header far past it", false, true, -400, false, false, RefreshTableViewController::kNone},
      {"footer past it", false, true, 125, true, true, RefreshTableViewController::kFooter},
      {"footer exactly at it (strictly beyond counts)", false, true, 124, true, false,
       RefreshTableViewController::kNone},
      {"hidden footer far past it", true, false, 400, true, false, RefreshTableViewController::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    page->showPullView(c.header, RefreshTableViewController::kHeader);
    page->showPullView(c.footer, RefreshTableViewController::kFooter);
    const double y = c.atBottom ? bottomEdge() + c.offset : c.offset;
    dragTo(y);
    EXPECT_EQ(page->pages, c.loads ? 1 : 0);
    EXPECT_EQ(page->isLoading(), c.loads);
    if (c.loads) {
      EXPECT_EQ(page->direction(), c.direction);
      auto strip = c.direction == RefreshTableViewController::kHeader ? page->headerView() : page->footerView();
      EXPECT_EQ(strip->statusLabel()->text(), "Loading...") << strip->statusLabel()->text();
      const EdgeInsets widened = c.direction == RefreshTableViewController::kHeader ? EdgeInsets{124, 0, 0, 0}
                                                                                   : EdgeInsets{0, 0, 60, 0};
      platform::RunLoop::main().advanceSeconds(0.6);
      EXPECT_EQ(table->contentInset(), widened);
    }
    TearDown();
  }
}

TEST_F(RefreshTable, ScrollsWhileLoadingChangeNothingAndTheBaseStopsItselfAfterTwoSeconds) {
  page->showPullView(true, RefreshTableViewController::kHeader);
  page->showPullView(true, RefreshTableViewController::kFooter);
  dragTo(-200);
  ASSERT_TRUE(page->isLoading());
  ASSERT_EQ(page->pages, 1);
  const std::string loading = page->headerView()->statusLabel()->text();
  // A second pull either way starts nothing and moves no strip.
  dragTo(bottomEdge() + 300);
  dragTo(-300);
  EXPECT_EQ(page->pages, 1);
  EXPECT_EQ(page->direction(), RefreshTableViewController::kHeader);
  EXPECT_EQ(page->headerView()->statusLabel()->text(), loading);
  EXPECT_FALSE(page->isDragging());

  platform::RunLoop::main().advanceSeconds(1.9);
  EXPECT_TRUE(page->isLoading());
  platform::RunLoop::main().advanceSeconds(0.2);
  EXPECT_FALSE(page->isLoading());
  platform::RunLoop::main().advanceSeconds(0.4);
  EXPECT_EQ(table->contentInset(), (EdgeInsets{0, 0, 0, 0}));
  EXPECT_EQ(page->headerView()->statusLabel()->text(), "Pull down to refresh") << page->headerView()->statusLabel()->text();
  // Idle again: the next pull loads.
  dragTo(-200);
  EXPECT_EQ(page->pages, 2);
}

TEST_F(RefreshTable, OtherDirectionsChangeNoStrip) {
  const Rect header = page->headerView()->frame(), footer = page->footerView()->frame();
  for (uint64_t d : {uint64_t{0}, uint64_t{3}}) {
    page->showPullView(true, d);
    page->reloadPullLayout(500, d);
  }
  EXPECT_TRUE(page->headerView()->isHidden());
  EXPECT_TRUE(page->footerView()->isHidden());
  EXPECT_EQ(page->headerView()->frame(), header);
  EXPECT_EQ(page->footerView()->frame(), footer);
  page->reloadPullLayout(1200, RefreshTableViewController::kFooter);
  EXPECT_EQ(page->footerView()->frame(), (Rect{0, 1200, table->bounds().width(), 160}));
}

}  // namespace
