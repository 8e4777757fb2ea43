// The driver's taps reach a control only where a person could touch it: at its drawn position,
// through the window's hit testing. A control that is zero-sized, covered or off screen fails with
// a line naming it.
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int64_t count = 30;
  std::optional<int64_t> refuse;
  std::vector<int64_t> selected;
  int64_t numberOfRowsInSection(TableView&, int64_t) override { return count; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    auto c = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    c->textLabel()->setText("row " + std::to_string(ip.row));
    // Every row carries a switch at its end: a touch there is the switch's, not the row's.
    c->setAccessoryView(std::make_shared<Switch>());
    return c;
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    if (refuse && ip.row == *refuse) return std::nullopt;
    return ip;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip.row); }
};

std::shared_ptr<Button> button(Rect frame, int& taps) {
  auto b = std::make_shared<Button>(frame, ButtonType::System);
  b->setTitle("Go");
  b->addTarget(
      nullptr, [&taps](Control&) { ++taps; }, TouchUpInside);
  return b;
}

}  // namespace

class DriverTapTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    driver = std::make_unique<Driver>(window);
  }
  std::shared_ptr<Window> window;
  std::unique_ptr<Driver> driver;
};

// A bar item is touched where the bar draws it: a zero-high custom view (its title drawn, nothing to
// touch) and an item no bar shows fail, naming the button.
TEST_F(DriverTapTest, BarButtonsAreTouchedWhereTheBarDrawsThem) {
  auto page = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(page);
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  int taps = 0, flatTaps = 0;
  auto item = std::make_shared<BarButtonItem>(button({0, 0, 60, 44}, taps));
  auto flat = std::make_shared<BarButtonItem>(button({0, 0, 60, 0}, flatTaps));
  auto offBar = std::make_shared<BarButtonItem>(button({0, 0, 60, 44}, taps));
  page->navigationItem().setRightBarButtonItem(item);
  page->navigationItem().setLeftBarButtonItem(flat);
  window->layoutIfNeeded();

  ASSERT_TRUE(driver->tapBarButton(item)) << driver->lastError();
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(driver->tapBarButton(flat));
  EXPECT_NE(driver->lastError().find("\"Go\""), std::string::npos) << driver->lastError();
  EXPECT_NE(driver->lastError().find("60x0"), std::string::npos) << driver->lastError();
  EXPECT_EQ(flatTaps, 0) << "a touch cannot reach a zero-high button";
  EXPECT_FALSE(driver->tapBarButton(offBar));
  EXPECT_NE(driver->lastError().find("not on screen"), std::string::npos) << driver->lastError();
  item->setEnabled(false);
  EXPECT_FALSE(driver->tapBarButton(item));
  EXPECT_EQ(taps, 1);
  // Covered by a view over the bar: the touch would be that view's.
  item->setEnabled(true);
  auto cover = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(cover);
  EXPECT_FALSE(driver->tapBarButton(item));
  EXPECT_NE(driver->lastError().find("covered by View"), std::string::npos) << driver->lastError();
  EXPECT_EQ(taps, 1);
}

// Back is the bar's own back button, or the page's left item drawn where it would be; a page with
// neither has no back a person could touch, and a zero-high left item cannot be touched.
TEST_F(DriverTapTest, BackIsTheBarsBackOrThePagesOwnLeftItem) {
  auto root = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  auto plain = std::make_shared<ViewController>();
  nav->pushViewController(plain, false);
  window->layoutIfNeeded();
  ASSERT_TRUE(driver->tapBack(nav)) << driver->lastError();
  driver->runUntilIdle();
  EXPECT_EQ(nav->topViewController(), root);

  auto own = std::make_shared<ViewController>();
  int backs = 0;
  own->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(button({0, 0, 60, 44}, backs)));
  nav->pushViewController(own, false);
  window->layoutIfNeeded();
  ASSERT_TRUE(driver->tapBack(nav)) << driver->lastError();
  EXPECT_EQ(backs, 1) << "the page's own back item took the touch";

  int flatBacks = 0;
  own->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(button({0, 0, 60, 0}, flatBacks)));
  window->layoutIfNeeded();
  EXPECT_FALSE(driver->tapBack(nav));
  EXPECT_NE(driver->lastError().find("60x0"), std::string::npos) << driver->lastError();
  EXPECT_EQ(flatBacks, 0);

  nav->popToRootViewControllerAnimated(false);
  window->layoutIfNeeded();
  EXPECT_FALSE(driver->tapBack(nav)) << "the first page has no back";
  EXPECT_NE(driver->lastError().find("no back button"), std::string::npos) << driver->lastError();
}

// A page that shows and hides its bar over a full-size picture: with the bar translucent the page
// keeps the whole screen while the bar comes and goes, the bar lies over it and its item is
// touched there; while the bar is hidden the picture lies where its item was. An opaque bar puts
// the page below itself.
TEST_F(DriverTapTest, ATranslucentBarLiesOverItsPageAndItsItemsAreTouchedThere) {
  auto page = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(page);
  nav->setNavigationBarTranslucent(true);
  nav->setNavigationBarHidden(true);
  window->setRootViewController(nav);
  int backTaps = 0, pictureTaps = 0;
  auto picture = button({0, 0, 320, 480}, pictureTaps);
  page->view()->addSubview(picture);
  auto back = std::make_shared<BarButtonItem>(button({0, 0, 50, 30}, backTaps));
  page->navigationItem().setLeftBarButtonItem(back);
  window->layoutIfNeeded();

  EXPECT_FALSE(driver->tapBarButton(back)) << "a hidden bar has nothing to touch";
  EXPECT_NE(driver->lastError().find("covered by Button \"Go\" 320x480"), std::string::npos) << driver->lastError();
  EXPECT_EQ(backTaps, 0);
  nav->setNavigationBarHidden(false);
  window->layoutIfNeeded();
  EXPECT_EQ(page->view()->toWindow({0, 0}).y, 0) << "the page stays under the bar";
  EXPECT_EQ(page->view()->bounds().height(), 480);
  ASSERT_TRUE(driver->tapBarButton(back)) << driver->lastError();
  EXPECT_EQ(backTaps, 1);
  EXPECT_EQ(pictureTaps, 0) << "the touch on the bar was not the picture's";
  nav->setNavigationBarHidden(true);
  nav->setNavigationBarHidden(false);
  ASSERT_TRUE(driver->tapBarButton(back)) << "shown again: " << driver->lastError();
  EXPECT_EQ(backTaps, 2);

  nav->setNavigationBarTranslucent(false);
  window->layoutIfNeeded();
  EXPECT_EQ(page->view()->toWindow({0, 0}).y, NavigationBar::kHeight) << "an opaque bar puts the page below it";
  EXPECT_EQ(page->view()->bounds().height(), 480 - NavigationBar::kHeight);
}

// A row is scrolled into sight and touched off its cell's own control; a row refused by
// will-select, and a row under a view lying over the list, are not selected.
TEST_F(DriverTapTest, RowsAreScrolledIntoSightAndTouchedOffTheirControls) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
  auto rows = std::make_shared<Rows>();
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  table->reloadData();
  window->layoutIfNeeded();

  ASSERT_EQ(driver->selectRow(table, IndexPath::forRow(25, 0)), IndexPath::forRow(25, 0)) << driver->lastError();
  EXPECT_EQ(rows->selected, (std::vector<int64_t>{25}));
  EXPECT_GT(table->contentOffset().y, 0) << "the row was scrolled to";
  for (const auto& cell : table->visibleCells())
    EXPECT_FALSE(std::dynamic_pointer_cast<Switch>(cell->accessoryView())->isOn()) << "no switch was touched";

  rows->refuse = 3;
  EXPECT_FALSE(driver->selectRow(table, IndexPath::forRow(3, 0)));
  EXPECT_NE(driver->lastError().find("refused"), std::string::npos) << driver->lastError();
  EXPECT_EQ(rows->selected.size(), 1u);

  auto cover = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(cover);
  EXPECT_FALSE(driver->selectRow(table, IndexPath::forRow(5, 0)));
  EXPECT_NE(driver->lastError().find("row 0.5 \"row 5\" cannot be touched (covered by View"), std::string::npos)
      << driver->lastError();
  EXPECT_EQ(rows->selected.size(), 1u);
  cover->removeFromSuperview();
  table->removeFromSuperview();
  EXPECT_FALSE(driver->selectRow(table, IndexPath::forRow(5, 0)));
  EXPECT_NE(driver->lastError().find("not on screen"), std::string::npos) << driver->lastError();
}

// A control inside a scrolled view is touched where it is drawn now: the driver scrolls it into
// sight first and the touch lands on it, not on what lies at its unscrolled place.
TEST_F(DriverTapTest, ControlsInAScrolledViewAreTouchedWhereTheyAreDrawn) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
  scroll->setContentSize({320, 2000});
  window->addSubview(scroll);
  int low = 0, high = 0;
  scroll->addSubview(button({20, 40, 100, 44}, high));
  auto far = button({20, 1500, 100, 44}, low);
  scroll->addSubview(far);
  ASSERT_TRUE(driver->tap(far)) << driver->lastError();
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 0);
  // Scrolled so far that the first button lies where the second was drawn before: still the second.
  scroll->setContentOffset({0, 1460});
  ASSERT_TRUE(driver->tap(far)) << driver->lastError();
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 0);
}

// Tabs are touched in the tab bar; an alert's buttons where the alert draws them.
TEST_F(DriverTapTest, TabsAndAlertButtonsAreTouchedWhereDrawn) {
  auto tabs = std::make_shared<TabBarController>();
  auto first = std::make_shared<ViewController>(), second = std::make_shared<ViewController>();
  second->tabBarItem().title = "Second";
  tabs->setViewControllers({first, second});
  window->setRootViewController(tabs);
  window->layoutIfNeeded();
  ASSERT_TRUE(driver->selectTab(tabs, 1)) << driver->lastError();
  EXPECT_EQ(tabs->selectedIndex(), 1);
  tabs->setTabBarHidden(true);
  EXPECT_FALSE(driver->selectTab(tabs, 0));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  tabs->setTabBarHidden(false);

  struct Answers : AlertViewDelegate {
    std::vector<int64_t> clicked;
    void alertViewClickedButtonAtIndex(AlertView&, int64_t i) override { clicked.push_back(i); }
  };
  auto answers = std::make_shared<Answers>();
  auto alert = std::make_shared<AlertView>("Title", "Message", answers, "Cancel", std::vector<std::string>{"OK"});
  alert->show();
  window->layoutIfNeeded();
  ASSERT_FALSE(alert->buttonViews().empty());
  ASSERT_TRUE(driver->answerAlert("OK")) << driver->lastError();
  EXPECT_EQ(answers->clicked, (std::vector<int64_t>{1}));
  advance(1);
  EXPECT_FALSE(driver->hasAlert());
}
