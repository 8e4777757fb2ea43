// The setup step page base on its own, phone and tablet: the panel by its titles and the index
// each button reports, the rows and their style and alignment, the text column (the tablet's
// follows the picture, or keeps the phone's margins without one), the header space, and the fade
// mask: none when the content fits, one after a push and pop, hidden near the end of a scroll.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

// Records each index the base page reports instead of acting on it, so a test can compare the
// whole sequence of taps, order included.
class StepPage : public SetupViewController {
 public:
  using SetupViewController::SetupViewController;
  void clickPanelButton(int64_t index) override { clicks.push_back(index); }
  std::vector<int64_t> clicks;
};

// The bool parameter is true for the tablet and false for the phone. Window and navigation
// controller are fixture members, so one test can show several pages in turn on the same window.
class SetupStep : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    // The application object is shared by the whole program, so it is reset before the idiom is
    // set and again in TearDown, keeping one test's idiom and orientation out of the next.
    auto& app = Application::shared();
    app.reset();
    app.setIdiom(GetParam() ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    const Size size = GetParam() ? Size{1024, 768} : Size{320, 568};
    if (GetParam()) {
      // The screen size is given in portrait while the window is 1024 by 768; the landscape
      // orientation below reconciles the two.
      app.setScreenSize({768, 1024});
      app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    }
    window = std::make_shared<Window>(Rect{{0, 0}, size});
  }
  void TearDown() override {
    window.reset();
    Application::shared().reset();
  }
  // Each call puts a new page in a new navigation controller and makes that the window's root, so
  // the previous page leaves the screen. Titles of nullopt and an empty vector are different
  // inputs, and an empty picture name means no picture.
  std::shared_ptr<StepPage> show(std::optional<std::vector<std::string>> titles, std::string picture,
                                 std::vector<std::string> lines) {
    auto page = std::make_shared<StepPage>("TC-3000", "B1", std::move(titles));
    // What a subclass sets in its viewDidLoad, in place before the page shows.
    page->imageName = std::move(picture);
    page->arDescription = std::move(lines);
    nav = std::make_shared<NavigationController>(page);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // One virtual second lets work scheduled by the page's appearance run; the second layout then
    // places whatever it changed before the test reads frames.
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
    return page;
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<NavigationController> nav;
};

struct PanelCase {
  const char* name;
  std::optional<std::vector<std::string>> titles;
  bool panel;
  std::vector<int64_t> clicks;  // tapping back, next, full in turn (visible ones only)
};
[[maybe_unused]] void PrintTo(const PanelCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(SetupStep, ThePanelFollowsItsTitles) {
  // A missing list and an unsupported count of three both give no panel, while an empty list gives
  // a panel with nothing to tap. A single title reports 1, the same index as Next in a pair.
  const std::vector<PanelCase> cases = {
      {"nil", std::nullopt, false, {}},
      {"empty", std::vector<std::string>{}, true, {}},
      {"one", std::vector<std::string>{"Go"}, true, {1}},
      {"two", std::vector<std::string>{"Back", "Next"}, true, {0, 1}},
      {"three", std::vector<std::string>{"a", "b", "c"}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = show(c.titles, "setup_last_page", {"one line"});
    EXPECT_EQ(page->buttonsView() != nullptr, c.panel);
    // The view must also sit in a hierarchy; having been created is not enough.
    EXPECT_EQ(page->buttonsView() && page->buttonsView()->superview() != nullptr, c.panel);
    platform::ui::testing::Driver d(window);
    // The list order fixes the expected click order. Absent, hidden or untitled buttons are
    // skipped, so the "empty" case ends with no clicks.
    for (const auto& b : {page->backButton(), page->nextButton(), page->fullButton()})
      if (c.panel && b && !b->isHidden() && !b->titleForState(StateNormal).value_or("").empty()) d.tap(b);
    EXPECT_EQ(page->clicks, c.clicks);
    if (c.titles && c.titles->size() == 2) {
      EXPECT_EQ(page->backButton()->titleForState(StateNormal).value_or(""), "Back");
      EXPECT_EQ(page->nextButton()->titleForState(StateNormal).value_or(""), "Next");
    }
  }
}

TEST_P(SetupStep, AButtonWithAnotherTagReportsNothing) {
  auto page = show(std::vector<std::string>{"Back", "Next"}, "setup_last_page", {});
  // The reported index comes from the button's tag, not from which button it is, so the tap on tag
  // 7 matches no index and is dropped.
  page->nextButton()->setTag(7);
  platform::ui::testing::Driver(window).tap(page->nextButton());
  EXPECT_TRUE(page->clicks.empty());
}

// Element i of every vector describes line i, which the table shows in row i + 1 because row 0 is
// the picture.
struct StyleCase {
  const char* name;
  std::optional<std::vector<uint64_t>> styles, alignments;
  std::vector<bool> bold, accent, taps;
  std::vector<TextAlignment> align;
};
[[maybe_unused]] void PrintTo(const StyleCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(SetupStep, EachLineHasItsStyleAndAlignment) {
  // Style 0 is bold, 1 is accented but not bold, 2 is bold, accented and touchable. Values outside
  // 0 to 2 fall back to style 0 and to left alignment.
  const std::vector<StyleCase> cases = {
      {"defaults", std::nullopt, std::nullopt, {true, true, true}, {false, false, false}, {false, false, false},
       {TextAlignment::Left, TextAlignment::Left, TextAlignment::Left}},
      {"styles", std::vector<uint64_t>{0, 1, 2}, std::vector<uint64_t>{0, 1, 2}, {true, false, true},
       {false, true, true}, {false, false, true},
       {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}},
      {"out_of_range", std::vector<uint64_t>{7, 7, 7}, std::vector<uint64_t>{5, 3, 9}, {true, true, true},
       {false, false, false}, {false, false, false},
       {TextAlignment::Left, TextAlignment::Left, TextAlignment::Left}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built by hand because show() takes no styles or alignments.
    auto page = std::make_shared<StepPage>("TC-3000", "B1", std::nullopt);
    nav = std::make_shared<NavigationController>(page);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    page->imageName = "setup_last_page";
    page->arDescription = {"first", "second", "third"};
    page->arStyle = c.styles;
    page->arAlignment = c.alignments;
    window->layoutIfNeeded();
    auto& tv = *page->tableView();
    EXPECT_EQ(page->numberOfRowsInSection(tv, 0), 4);
    const double size = GetParam() ? 20 : 15;
    for (int64_t row = 1; row <= 3; ++row) {
      // Asking the page for the cell directly also covers rows that are scrolled out of view.
      auto cell = page->cellForRowAtIndexPath(tv, IndexPath::forRow(row, 0));
      // The text label is found by tag 998, so the page's cells must keep that tag.
      auto label = std::dynamic_pointer_cast<Label>(cell->contentView()->viewWithTag(998));
      ASSERT_TRUE(label);
      const size_t i = static_cast<size_t>(row - 1);
      EXPECT_EQ(label->font().isBold(), c.bold[i]) << row;
      EXPECT_EQ(label->font().pointSize(), size);
      EXPECT_EQ(label->textColor() == SetupViewController::getColorByStyle(1), c.accent[i]) << row;
      EXPECT_EQ(label->textAlignment(), c.align[i]) << row;
      EXPECT_EQ(cell->isUserInteractionEnabled(), c.taps[i]) << row;
    }
  }
}

TEST_P(SetupStep, TheTextColumnAndTheHeaderSpace) {
  auto page = show(std::nullopt, "setup_last_page", {"a line that is long enough to wrap on a phone's narrow column"});
  const double pictureWidth = Image::named("setup_last_page")->size().width;
  if (GetParam())
    EXPECT_EQ(page->textPadding(), static_cast<uint64_t>((page->view()->bounds().width() - pictureWidth) / 2));
  else
    EXPECT_EQ(page->textPadding(), 17u);
  auto& tv = *page->tableView();
  EXPECT_EQ(page->heightForRowAtIndexPath(tv, IndexPath::forRow(0, 0)), Image::named("setup_last_page")->size().height + 20);
  page->imageSpaceTop = 0.01;
  EXPECT_DOUBLE_EQ(page->heightForHeaderInSection(tv, 0), 0.01);
  // Without a picture the text keeps the phone's margins on a tablet too, so it stays readable.
  auto bare = show(std::nullopt, "", {"text without a picture"});
  EXPECT_EQ(bare->textPadding(), 17u);
  EXPECT_EQ(bare->heightForRowAtIndexPath(*bare->tableView(), IndexPath::forRow(0, 0)), 20);
  platform::ui::testing::Driver d(window);
  auto label = d.findByTestId("setup-line-0");
  ASSERT_TRUE(label);
  // On the phone the margins leave 320 - 2 * 17 = 286 points. On the tablet, centring on a picture
  // of zero width would give a padding of 512 and leave no room for text.
  EXPECT_GT(label->frame().width(), 200);
  // No lines: one row, the picture.
  auto empty = show(std::nullopt, "setup_last_page", {});
  EXPECT_EQ(empty->numberOfRowsInSection(*empty->tableView(), 0), 1);
}

TEST_P(SetupStep, TheFadeMaskShowsOnlyForLongContentOnceAfterPushAndPop) {
  auto fits = show(std::nullopt, "setup_last_page", {"short"});
  EXPECT_FALSE(fits->maskView());
  std::vector<std::string> many(30, "A line of the long description that scrolls.");
  auto page = show(std::nullopt, "setup_last_page", many);
  ASSERT_TRUE(page->maskView());
  // Covering and uncovering the page makes it appear a second time, which must not add a second
  // mask.
  nav->pushViewController(std::make_shared<ViewController>(), false);
  window->layoutIfNeeded();
  nav->popViewControllerAnimated(false);
  window->layoutIfNeeded();
  platform::RunLoop::main().advanceSeconds(1);
  platform::ui::testing::Driver d(window);
  // Counted in the window's views, since maskView() returns just one and would not reveal a
  // duplicate.
  EXPECT_EQ(d.findAll([](const View& v) { return v.testId() == "setup-fade-mask"; }).size(), 1u);
  // Scrolled to the end the mask goes; back up it shows again.
  auto& tv = *page->tableView();
  // The largest offset without overscroll: the content's last line meets the table's bottom edge.
  tv.setContentOffset({0, tv.contentSize().height - tv.bounds().height()});
  // Called directly, so the check does not depend on setContentOffset notifying the page.
  page->scrollViewDidScroll(tv);
  EXPECT_TRUE(page->maskView()->isHidden());
  tv.setContentOffset({0, 0});
  page->scrollViewDidScroll(tv);
  EXPECT_FALSE(page->maskView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Idioms, SetupStep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
