/*
 * Checks the table pages, their cells and the underlined section header on phone and tablet. Tests
 * that need touches or navigation call show(), which pushes the page above an empty root page in
 * the driver's window, so that going back has something to return to. The others build a cell,
 * header or page directly and read its geometry. Idiom and system version live in the shared
 * application, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include "Classes/UIKit/BaseTableViewController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/SingleSelectionTableViewController.h"
#include "Classes/UIKit/TitleandSwitchCell.h"
#include "Classes/UIKit/TitleandTextFieldCell.h"
#include "Classes/UIKit/TitlewithDetailLabelCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class TableKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::setLocalizedStrings("{}");
    Application::shared().reset();
  }
  void TearDown() override {
    Application::shared().reset();
    platform::RunLoop::main().runUntilIdle();
    platform::reloadLocalizedStrings();
  }
  // A window showing the page in a navigation controller above a root page.
  std::shared_ptr<NavigationController> show(const std::shared_ptr<ViewController>& page) {
    // Held as a member because the tests go on tapping through it after show() returns; a second
    // call replaces it.
    driver = std::make_unique<Driver>();
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    driver->window().setRootViewController(nav);
    // The push is not animated and layout follows at once, so a test can read cells and frames
    // without moving the clock.
    nav->pushViewController(page, false);
    driver->window().layoutIfNeeded();
    return nav;
  }
  // Null until show() is called, so a test that doesn't show a page must not use it.
  std::unique_ptr<Driver> driver;
};

TEST_F(TableKitTest, PaddingNarrowsTheFrameOnBothSides) {
  auto cell = std::make_shared<PaddingTableViewCell>();
  EXPECT_EQ(cell->padding(), 0);
  // The padding is set before the frame, since it is the frame passed in that gets narrowed: 700 -
  // 2 * 50 = 600, starting at 0 + 50.
  cell->setPadding(50);
  cell->setFrame({0, 0, 700, 44});
  EXPECT_EQ(cell->frame(), (Rect{50, 0, 600, 44}));
}

TEST_F(TableKitTest, UnderlinedHeaderGeometry) {
  // The sum follows from the frames below: the title starts at 40 and is 20 high, then come the
  // spacing of 5 and the underline of 2, so 40 + 20 + 5 + 2 = 67.
  EXPECT_EQ(UnderlinedTableViewHeader::getHeightWithSpacing(5), 67);
  auto h = UnderlinedTableViewHeader::create(768, 35, 5);
  // The header itself is inset by 35 on both sides of the width it is given: 768 - 70 = 698.
  EXPECT_EQ(h->frame(), (Rect{35, 0, 698, 67}));
  // Inside the header: P in from either side of it (not running P past its right edge).
  EXPECT_EQ(h->underline()->frame(), (Rect{35, 65, 628, 2}));
  // Title and underline are inset by 35 once more, within the header's own 698: 698 - 70 = 628,
  // ending at 663.
  EXPECT_EQ(h->titleLabel()->frame(), (Rect{35, 40, 628, 20}));
  EXPECT_LE(h->underline()->frame().maxX(), h->bounds().width());
  EXPECT_EQ(h->underline()->backgroundColor(), Color::rgba(0, 0.69, 0.816, 1));
  h->setText("Title");
  h->setTextAlignment(TextAlignment::Center);
  h->setHiddenUnderline(true);
  EXPECT_EQ(h->titleLabel()->text(), "Title");
  EXPECT_EQ(h->titleLabel()->textAlignment(), TextAlignment::Center);
  EXPECT_TRUE(h->underline()->isHidden());
}

TEST_F(TableKitTest, SingleSelectionMovesTheCheckMarkAndReportsEachTap) {
  std::vector<std::string> reported;
  auto page = std::make_shared<SingleSelectionTableViewController>(
      std::vector<std::string>{"Low", "Mid", "High"}, "Unknown", [&](const std::string& o) { reported.push_back(o); });
  show(page);
  auto tv = page->tableView();
  // Reads the marks from the cells afresh on each call and returns every marked row, so a mark
  // left behind on the former choice would show up as a second entry.
  auto checked = [&] {
    std::vector<int64_t> rows;
    for (int64_t r = 0; r < tv->numberOfRowsInSection(0); ++r)
      if (tv->cellForRowAtIndexPath({0, r})->accessoryType() == TableViewCellAccessory::Checkmark) rows.push_back(r);
    return rows;
  };
  EXPECT_TRUE(checked().empty());  // the chosen option is not among them
  // The first choice is a real touch on the cell; the later ones go through selectRow.
  ASSERT_TRUE(driver->tap(tv->cellForRowAtIndexPath({0, 2}))) << driver->lastError() << driver->dump();
  EXPECT_EQ(reported, std::vector<std::string>{"High"});
  EXPECT_EQ(checked(), std::vector<int64_t>{2});
  EXPECT_EQ(page->selectedOption(), "High");
  driver->selectRow(tv, {0, 2});
  EXPECT_EQ(reported.size(), 2u);  // the same option again is reported again
  driver->selectRow(tv, {0, 0});
  // The mark has moved from row 2 to row 0 and is gone from the old row.
  EXPECT_EQ(checked(), std::vector<int64_t>{0});
  EXPECT_EQ(tv->cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "CheckMarkCell");
  EXPECT_EQ(tv->rowHeight(), 44);
  EXPECT_EQ(tv->headerViewForSection(0), nullptr);  // no header view on a phone
}

TEST_F(TableKitTest, SingleSelectionOnATabletHasAnUnderlinedHeaderWithThePageTitle) {
  // The idiom is set before the page is built, so the page and its cells are made for a tablet
  // from the start.
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  auto page = std::make_shared<SingleSelectionTableViewController>(std::vector<std::string>{"A", "B"}, "B",
                                                                   [](const std::string&) {});
  // Both titles are set on purpose: the tablet header must take the page's title and leave the
  // section title out.
  page->setTitle("Resolution");
  page->setSectionTitle("not shown");
  show(page);
  auto tv = page->tableView();
  EXPECT_EQ(tv->rowHeight(), 66);
  auto header = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(tv->headerViewForSection(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleLabel()->text(), "Resolution");
  // The same 67 as getHeightWithSpacing(5), so the table reserves just the height that a header
  // with that spacing needs.
  EXPECT_EQ(tv->rectForHeaderInSection(0).height(), 67);
  // Row 1 is "B", the option passed in as chosen, so it carries the mark without any tap.
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->padding(), 50);
  EXPECT_EQ(cell->frame().x(), 50);
  EXPECT_EQ(cell->accessoryType(), TableViewCellAccessory::Checkmark);
}

TEST_F(TableKitTest, SingleSelectionBackButtonPops) {
  auto page = std::make_shared<SingleSelectionTableViewController>(std::vector<std::string>{"A"}, "A",
                                                                   [](const std::string&) {});
  auto nav = show(page);
  ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem())) << driver->lastError();
  // Moves the virtual clock on by a second so that the pop has finished before the stack is
  // counted.
  driver->advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(TableKitTest, BaseTableBackButtonRowsAndRotation) {
  auto page = std::make_shared<BaseTableViewController>();
  EXPECT_TRUE(page->groups().is_array());
  EXPECT_TRUE(page->devices().empty());
  // Alone on its stack, going back does nothing.
  auto lone = std::make_shared<NavigationController>(page);
  // Asking for the view loads it, so going back is tried on a page that is fully set up.
  page->view();
  page->clickBack();
  EXPECT_EQ(lone->viewControllers().size(), 1u);

  auto other = std::make_shared<BaseTableViewController>();
  auto nav = show(other);
  ASSERT_TRUE(other->backButton());
  EXPECT_EQ(other->backButton()->frame().size, (Size{40, 40}));
  EXPECT_EQ(other->backButton()->imageForState(StateNormal)->name(), "button_back");
  EXPECT_EQ(other->navigationItem().leftBarButtonItem()->customView(), other->backButton());
  EXPECT_EQ(other->tableView()->separatorInset(), (EdgeInsets{0, 0, 0, 0}));
  EXPECT_EQ(other->heightForRowAtIndexPath(*other->tableView(), {0, 3}), 60);
  ASSERT_TRUE(driver->tap(other->backButton())) << driver->lastError();
  driver->advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  // The page has been popped, but the test still holds it and can ask it. The answers follow the
  // idiom at the time of the call: the same object gives the tablet's answers after the switch
  // below.
  EXPECT_FALSE(other->shouldAutorotate());
  // The mask is converted to unsigned so that both sides of the comparison have the same type.
  EXPECT_EQ(other->supportedInterfaceOrientations(), unsigned(MaskPortrait));
  EXPECT_TRUE(other->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
  EXPECT_FALSE(other->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  EXPECT_TRUE(other->shouldAutorotate());
  EXPECT_EQ(other->supportedInterfaceOrientations(), unsigned(MaskLandscape));
  EXPECT_TRUE(other->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
  EXPECT_FALSE(other->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
}

TEST_F(TableKitTest, BackButtonInsetsOnOldSystems) {
  // The version has to be set before the view loads, because that is when the back button is made.
  Application::shared().setSystemVersion(6);
  auto page = std::make_shared<BaseTableViewController>();
  page->view();
  // Opposite insets of 13 on the left and right move the button's content 13 points to the left
  // without changing the room it has.
  EXPECT_EQ(page->backButton()->contentEdgeInsets(), (EdgeInsets{0, -13, 0, 13}));
}

TEST_F(TableKitTest, DetailCellStyleAndHeight) {
  auto phone = std::make_shared<TitlewithDetailLabelCell>("detail");
  EXPECT_EQ(phone->style(), TableViewCellStyle::Subtitle);
  EXPECT_EQ(phone->accessoryType(), TableViewCellAccessory::DisclosureIndicator);
  phone->setFrame({0, 0, 320, 44});
  phone->textLabel()->setText("Title");
  phone->detailTextLabel()->setText("A detail text long enough to wrap over more than one line on a phone");
  // Both texts are measured at the cell's width less one indentation, so the frame must be set
  // before the height is asked for.
  double width = 320 - phone->indentationWidth();
  // The expected height is the title's at bold 18, plus 20, plus the wrapped detail text's at 14.
  double expect = Font::boldSystemFont(18).sizeOfText("Title", width).height + 20 +
                  Font::systemFont(14).sizeOfText(phone->detailTextLabel()->text(), width).height;
  // The sum is worked out in double and narrowed here, as EXPECT_FLOAT_EQ compares two floats and
  // allows for rounding.
  EXPECT_FLOAT_EQ(phone->getCellHeight(), static_cast<float>(expect));
  EXPECT_GT(phone->getCellHeight(), 20 + 2 * Font::systemFont(14).lineHeight());
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  // The style is checked on a cell built after the switch, not on the earlier phone cell.
  EXPECT_EQ(std::make_shared<TitlewithDetailLabelCell>("d")->style(), TableViewCellStyle::Value1);
}

TEST_F(TableKitTest, ReadyCellsComeFromTheirLayouts) {
  auto sw = TitleandSwitchCell::loadFromLayout();
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->reuseIdentifier(), "TitleandSwitchCell");
  // These members point at views from the layout; a null one would mean that the layout and the
  // cell no longer match.
  ASSERT_TRUE(sw->title);
  ASSERT_TRUE(sw->switchBtn);
  // The tablet layout is asked for by name; the idiom is not switched in this test.
  auto pad = TitleandSwitchCell::loadFromLayout("TitleandSwitchCell_iPad");
  ASSERT_TRUE(pad);
  EXPECT_GT(pad->frame().width(), sw->frame().width());
  auto tf = TitleandTextFieldCell::loadFromLayout();
  ASSERT_TRUE(tf);
  EXPECT_EQ(tf->reuseIdentifier(), "TitleandTextFieldCell");
  EXPECT_TRUE(tf->title());
  EXPECT_TRUE(tf->textField());
}
