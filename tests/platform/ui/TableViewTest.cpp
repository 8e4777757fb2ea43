#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

namespace {

class Source : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<int64_t> rows{3};
  int made = 0, reused = 0;
  std::optional<int64_t> refuseRow, redirectFrom;
  std::vector<IndexPath> selected, deselected, displayed;

  int64_t numberOfSectionsInTableView(TableView&) override { return static_cast<int64_t>(rows.size()); }
  int64_t numberOfRowsInSection(TableView&, int64_t s) override { return rows[static_cast<size_t>(s)]; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
    auto c = tv.dequeueReusableCellWithIdentifier("Cell");
    if (c)
      ++reused;
    else {
      ++made;
      c = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Cell");
    }
    c->textLabel()->setText("row " + std::to_string(ip.section) + "." + std::to_string(ip.row));
    return c;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int64_t s) override {
    if (s == 1) return "Second";
    return std::nullopt;
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    if (refuseRow && ip.row == *refuseRow) return std::nullopt;
    if (redirectFrom && ip.row == *redirectFrom) return IndexPath{ip.section, ip.row + 1};
    return ip;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
  void didDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override { deselected.push_back(ip); }
  void willDisplayCell(TableView&, TableViewCell&, const IndexPath& ip) override { displayed.push_back(ip); }
};

}  // namespace

class TableViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    driver = std::make_unique<Driver>();
    table = std::make_shared<TableView>(Rect{0, 0, 320, 568});
    source = std::make_shared<Source>();
    table->setDataSource(source);
    table->setDelegate(source);
    driver->window().addSubview(table);
    table->reloadData();
  }
  std::unique_ptr<Driver> driver;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Source> source;
};

TEST_F(TableViewTest, WillSelectRefusalBlocksDidSelect) {
  source->refuseRow = 1;
  EXPECT_FALSE(driver->selectRow(table, {0, 1}));
  EXPECT_TRUE(source->selected.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  // A tap on the cell goes the same way.
  ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 1})));
  EXPECT_TRUE(source->selected.empty());
  ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 0})));
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 0}}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isSelected());
}

TEST_F(TableViewTest, WillSelectMayRedirectTheSelection) {
  source->redirectFrom = 0;
  auto got = driver->selectRow(table, {0, 0});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (IndexPath{0, 1}));
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
}

TEST_F(TableViewTest, SelectingAnotherRowDeselectsThePreviousOne) {
  driver->selectRow(table, {0, 0});
  driver->selectRow(table, {0, 2});
  EXPECT_EQ(source->deselected, (std::vector<IndexPath>{{0, 0}}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  // Selection from code tells no delegate.
  table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
  EXPECT_EQ(source->selected.size(), 2u);
  EXPECT_EQ(source->deselected.size(), 1u);
}

TEST_F(TableViewTest, MultipleSelectionTogglesRows) {
  table->setAllowsMultipleSelection(true);
  driver->selectRow(table, {0, 0});
  driver->selectRow(table, {0, 2});
  EXPECT_EQ(table->indexPathsForSelectedRows().size(), 2u);
  driver->selectRow(table, {0, 0});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(source->deselected, (std::vector<IndexPath>{{0, 0}}));
}

TEST_F(TableViewTest, ReloadReusesCellsByIdentifier) {
  EXPECT_EQ(source->made, 3);
  source->rows = {2, 3};
  table->reloadData();
  EXPECT_EQ(source->made, 5);  // three came back from the queue, two are new
  EXPECT_EQ(source->reused, 3);
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRowsInSection(1), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 2})->textLabel()->text(), "row 1.2");
  table->reloadData();
  EXPECT_EQ(source->made, 5);
  // Reloading forgets the selection; every row was displayed.
  driver->selectRow(table, {1, 0});
  table->reloadData();
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(source->displayed.size(), 3u + 5u + 5u + 5u);
}

TEST_F(TableViewTest, LayoutPlacesHeadersAndRowsAndAnswersPoints) {
  source->rows = {2, 2};
  table->reloadData();
  // Section 0 has no title on a plain table: no header; section 1 has one of the header height.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 44, 320, 44}));
  EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 88, 320, 22}));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), 110);
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 120}), (IndexPath{1, 0}));
  EXPECT_FALSE(table->indexPathForRowAtPoint({5, 100}));
  EXPECT_EQ(table->contentSize().height, 198);
  ASSERT_TRUE(table->headerViewForSection(1));
  EXPECT_TRUE(driver->findByText("Second"));
}

TEST_F(TableViewTest, ScrollingToARowMovesTheOffset) {
  source->rows = {30};
  table->reloadData();
  table->scrollToRowAtIndexPath({0, 10}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 10 * 44);
  auto visible = table->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.front(), (IndexPath{0, 10}));
  table->scrollToRowAtIndexPath({0, 29}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 30 * 44 - 568);  // clamped to the end
}

TEST_F(TableViewTest, DragDeceleratesOnTheClock) {
  source->rows = {30};
  table->reloadData();
  struct Events : Source {
    std::vector<std::string> log;
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool d) override { log.push_back(d ? "end+decel" : "end"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("stopped"); }
  };
  auto ev = std::make_shared<Events>();
  table->setDataSource(ev);
  table->setDelegate(ev);
  ev->rows = {30};
  table->reloadData();
  driver->drag(table, {0, -200}, {0, -500});
  EXPECT_EQ(ev->log, (std::vector<std::string>{"begin", "end+decel"}));
  EXPECT_EQ(table->contentOffset().y, 300);
  advance(ScrollView::kDeceleration);
  EXPECT_EQ(ev->log.back(), "stopped");
}

TEST_F(TableViewTest, TableViewControllerLoadsOnFirstAppearance) {
  struct Page : TableViewController {
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 4; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
      return std::make_shared<TableViewCell>();
    }
  };
  auto page = std::make_shared<Page>();
  auto window = std::make_shared<Window>(Application::shared().screenBounds());
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 4);
  EXPECT_EQ(page->tableView()->reloadCount(), 1);
}

namespace {

// A scroll view's delegate that records the drag's calls in order.
class DragLog : public ScrollViewDelegate {
 public:
  std::vector<std::string> calls;
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("will-begin"); }
  void scrollViewDidEndDragging(ScrollView&, bool) override { calls.push_back("did-end"); }
};

}  // namespace

// A finger dragged up a long list scrolls it by the distance it travelled after it started to
// scroll; nothing is selected, not the row it began on nor the row under the release, and no row
// stays highlighted.
TEST_F(TableViewTest, ADragScrollsTheListAndSelectsNoRow) {
  source->rows = {40};
  table->reloadData();
  auto log = std::make_shared<DragLog>();
  table->setScrollDelegate(log);
  auto& w = driver->window();
  ASSERT_TRUE(w.touchBegan({160, 410}));
  auto first = table->cellForRowAtIndexPath({0, 9});
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isHighlighted());
  w.touchMoved({160, 405});  // a wobble: still the row's touch
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_TRUE(first->isHighlighted());
  w.touchMoved({160, 390});
  EXPECT_FALSE(first->isHighlighted());
  EXPECT_TRUE(table->isDragging());
  EXPECT_EQ(table->contentOffset().y, 8);  // from the point 12 above where it began
  w.touchMoved({160, 190});
  EXPECT_EQ(table->contentOffset().y, 208);
  w.touchEnded({160, 190});
  EXPECT_FALSE(table->isDragging());
  EXPECT_EQ(table->contentOffset().y, 208);
  EXPECT_TRUE(source->selected.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
  for (const auto& c : table->visibleCells()) EXPECT_FALSE(c->isHighlighted()) << c->textLabel()->text();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"will-begin", "did-end"}));
  // A tap still selects the row it touches.
  ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 10})));
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 10}}));
}

// A short list is pulled down past its top (to refresh) and springs back when let go; a sideways
// drag on a list that does not scroll sideways stays the row's touch and, ending on another row,
// selects neither.
TEST_F(TableViewTest, AShortListPullsDownAndASlideToAnotherRowSelectsNothing) {
  auto& w = driver->window();
  ASSERT_TRUE(w.touchBegan({160, 20}));
  w.touchMoved({160, 120});
  EXPECT_EQ(table->contentOffset().y, -88);  // the 12 points before the drag took over do not count
  w.touchEnded({160, 120});
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_TRUE(source->selected.empty());

  ASSERT_TRUE(w.touchBegan({100, 22}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isHighlighted());
  w.touchMoved({160, 30});  // sideways, still on the row
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isHighlighted());
  w.touchMoved({300, 66});  // sideways onto the next row: no scroll, the highlight goes
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isHighlighted());
  w.touchEnded({300, 66});
  EXPECT_TRUE(source->selected.empty());
  for (const auto& c : table->visibleCells()) EXPECT_FALSE(c->isHighlighted());
  // A tap's highlight ends with the tap.
  ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 2})));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isHighlighted());
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 2}}));
}
