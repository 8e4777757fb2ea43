/*
 * Checks the helpers that style stock controls: buttons and bar items, navigation pops by index,
 * the table's fading reload, label sizing and the underlined button. Each test lets the helper
 * build or change a control and then reads the result back from that control's own properties.
 * Taps arrive as control events, as window touches or through the bar item, and are counted in a
 * local that the action captures by reference. The fixture resets the shared application before
 * and after each test, so a test may switch the idiom without switching it back.
 */
#include <gtest/gtest.h>

#include "Classes/UIKit/NSNull_string.h"
#include "Classes/UIKit/TransparentUIToolBar.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UIButton_StyledButton.h"
#include "Classes/UIKit/UIImage_Color.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UILabel_AutoShrink.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/UITableView_Extend.h"
#include "Classes/UIKit/UIUnderlinedButton.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

class StyledControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    // With an empty table a lookup gives back the key, which is why the cancel item below is
    // expected to be titled "UI_BTN_CANCEL" in whatever language the tests run.
    platform::setLocalizedStrings("{}");
    Application::shared().reset();
  }
  void TearDown() override {
    Application::shared().reset();
    // Draining after the reset also runs whatever the reset itself may have queued, so no block is
    // left over for the next test.
    platform::RunLoop::main().runUntilIdle();
    platform::reloadLocalizedStrings();
  }
};

TEST_F(StyledControlsTest, StyledButtonSizesItselfFromTitleAndBackground) {
  Font f = Font::boldSystemFont(15);
  int taps = 0;
  auto b = UIButton_StyledButton::styledButtonWithBackgroundImage(Image::named("button_square"), nullptr, f, "Go",
                                                                  &taps, [&](Control&) { ++taps; });
  // The width follows the title plus 20 points, while the height is the picture's own, so the
  // title's font has no say in it.
  EXPECT_EQ(b->frame(), (Rect{0, 0, f.widthOfText("Go") + 20, Image::named("button_square")->size().height}));
  EXPECT_EQ(b->titleForState(StateNormal), "Go");
  EXPECT_EQ(b->titleLabel()->font(), f);
  // The highlighted state answers with the same image as the normal one.
  EXPECT_EQ(b->backgroundImageForState(StateHighlighted), b->backgroundImageForState(StateNormal));
  // The event goes straight to the control, with no window or hit test involved; the next test
  // covers real touches.
  b->sendActionsForControlEvents(TouchUpInside);
  EXPECT_EQ(taps, 1);
}

TEST_F(StyledControlsTest, SubmitItemWithoutBackgroundIsTouchedWhereItsTitleIsDrawn) {
  int taps = 0;
  auto item =
      UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle("Save", nullptr, [&](Control&) { ++taps; });
  // The item holds its button as a plain view. The cast gives null for another type, hence the
  // assertion before the first use.
  auto b = std::dynamic_pointer_cast<Button>(item->customView());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->frame().width(), Font::systemFont(15).widthOfText("Save") + 20);
  // Without a background picture there is no image height to take over. At least one line of text
  // keeps the title inside the bounds, where a hit test can find it.
  EXPECT_GE(b->frame().height(), Font::systemFont(15).lineHeight());
  EXPECT_EQ(b->titleColorForState(StateNormal), Color::white());
  EXPECT_EQ(b->titleColorForState(StateDisabled), Color::gray());
  // In a navigation bar the title is drawn inside the button, and a touch there reaches it.
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto bar = std::make_shared<NavigationBar>(Rect{0, 20, 320, NavigationBar::kHeight});
  window->addSubview(bar);
  NavigationItem navItem;
  navItem.setTitle("Page");
  navItem.setRightBarButtonItem(item);
  bar->show(&navItem, std::nullopt, {});
  // The title label's frame, read next, is only settled by layout, so this has to come first.
  window->layoutIfNeeded();
  const Rect title = b->titleLabel()->frame();
  EXPECT_GT(title.height(), 0);
  EXPECT_LE(title.maxY(), b->bounds().height());
  // The centre and two opposite corners are tried, the corners moved one point inwards so that the
  // outcome doesn't hang on how an edge counts.
  for (const Point at : {Point{title.midX(), title.midY()}, Point{title.minX() + 1, title.minY() + 1},
                         Point{title.maxX() - 1, title.maxY() - 1}}) {
    const Point inWindow = b->toWindow(at);
    EXPECT_EQ(window->hitTest(inWindow), b) << at.x << "," << at.y;
    // The hit test only shows which view is found; a touch that begins and ends at the same point
    // shows that the action runs too. Three points give the three taps counted below.
    ASSERT_TRUE(window->touchBegan(inWindow));
    window->touchEnded(inWindow);
  }
  EXPECT_EQ(taps, 3);
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  // Built after the idiom is switched: this item gets a 20-point title, where the one made on the
  // phone was measured at 15.
  auto padItem = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle("Save", nullptr, {});
  auto padButton = std::dynamic_pointer_cast<Button>(padItem->customView());
  EXPECT_EQ(padButton->titleLabel()->font().pointSize(), 20);
  EXPECT_GE(padButton->frame().height(), Font::systemFont(20).lineHeight());
}

TEST_F(StyledControlsTest, BarItemsUseTheirPicturesAndRunTheirActions) {
  int backs = 0;
  auto back = UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(nullptr, [&](Control&) { ++backs; });
  auto b = std::dynamic_pointer_cast<Button>(back->customView());
  EXPECT_EQ(b->backgroundImageForState(StateNormal)->name(), "back_button_normal");
  EXPECT_EQ(b->backgroundImageForState(StateNormal)->leftCapWidth(), 30);
  EXPECT_EQ(b->backgroundImageForState(StateHighlighted)->name(), "back_button_focus");
  // Performing the bar item reaches the action given to its button, without a touch.
  EXPECT_TRUE(back->perform());
  EXPECT_EQ(backs, 1);
  auto cancel = UIBarButtonItem_StyledButton::styledCancelBarButtonItemWithTarget(nullptr, {});
  auto cb = std::dynamic_pointer_cast<Button>(cancel->customView());
  EXPECT_EQ(cb->titleForState(StateNormal), "UI_BTN_CANCEL");
  EXPECT_EQ(cb->titleColorForState(StateNormal), Color::rgba(0.208, 0.302, 0.388, 1));
  EXPECT_EQ(cb->backgroundImageForState(StateNormal)->topCapHeight(), 20);
  auto refresh = UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(nullptr, {});
  EXPECT_EQ(std::dynamic_pointer_cast<Button>(refresh->customView())->backgroundImageForState(StateNormal)->name(),
            "devicelist_refresh_button_normal");
  auto right = UIBarButtonItem_StyledButton::styledRightBarButtonItemWithImage(Image::named("gear"), {0, 0, 44, 30},
                                                                               nullptr, {});
  // The frame is the one passed in, not one measured from the picture.
  EXPECT_EQ(right->customView()->frame(), (Rect{0, 0, 44, 30}));
}

TEST_F(StyledControlsTest, PopByIndexAndCountDown) {
  // depthAfter is how many controllers remain of the four; 4 means the stack was left alone,
  // either because the index names the top or because it is out of range.
  struct Case {
    int64_t arg;
    bool countDown;
    size_t depthAfter;
  };
  // Stack of four: index 0 is the root; count down 1 names the top, 2 the one below it.
  std::vector<Case> cases = {{0, false, 1}, {2, false, 3}, {4, false, 4}, {-1, false, 4}, {3, false, 4},
                             {1, true, 4},  {2, true, 3},  {0, true, 4},  {5, true, 4},   {4, true, 1}};
  // Popping to index 2 keeps 0, 1 and 2, so three remain; 4 and -1 lie outside the stack. Counting
  // down, 4 names index 4 - 4 = 0, the root, and leaves one, while 0 and 5 name nothing.
  for (auto& c : cases) {
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    // Three pushes above the root make four. They are not animated, so the stack has its full
    // depth before the pop.
    for (int i = 0; i < 3; ++i) nav->pushViewController(std::make_shared<ViewController>(), false);
    if (c.countDown)
      UINavigationController_Extend::popToViewControllerCountDownAtIndex(*nav, c.arg, false);
    else
      UINavigationController_Extend::popToViewControllerAtIndex(*nav, c.arg, false);
    EXPECT_EQ(nav->viewControllers().size(), c.depthAfter) << c.arg << (c.countDown ? " counting down" : "");
  }
}

TEST_F(StyledControlsTest, AnimatedReloadAddsTheFadeUnderItsKey) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
  UITableView_Extend::reloadData(*table, false);
  EXPECT_EQ(table->reloadCount(), 1);
  EXPECT_FALSE(table->layer().animationForKey("UITableViewReloadDataAnimationKey"));
  // This reload goes through the other class name but counts on the same table, so the total
  // becomes 2.
  UITableView_StlyedReload::reloadData(*table, true);
  EXPECT_EQ(table->reloadCount(), 2);
  auto t = table->layer().animationForKey("UITableViewReloadDataAnimationKey");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->type, "fade");
  EXPECT_EQ(t->subtype, "fromBottom");
  EXPECT_EQ(t->timingFunction, "easeInEaseOut");
  EXPECT_EQ(t->fillMode, "both");
  EXPECT_DOUBLE_EQ(t->duration, 0.3);
}

TEST_F(StyledControlsTest, LabelHeightsAndShrinking) {
  Label l(Rect{10, 20, 100, 30});
  l.setNumberOfLines(0);
  std::string text = "a long text that needs several lines at a narrow width";
  // The expected height is measured at a width of 320 although the label is 100 wide;
  // heightForFont, in contrast, measures at the width it is given.
  EXPECT_EQ(UILabel_AutoHeight::heightForLabel(l, text), l.font().sizeOfText(text, 320).height);
  EXPECT_EQ(UILabel_AutoHeight::heightForFont(l.font(), 100, text), l.font().sizeOfText(text, 100).height);
  UILabel_AutoHeight::resizeHeightToFitForLabel(l, text);
  EXPECT_EQ(l.text(), text);
  // Fitting the height must leave the origin and the width as they were.
  EXPECT_EQ(l.frame().origin, (Point{10, 20}));
  EXPECT_EQ(l.frame().width(), 100);
  EXPECT_EQ(l.frame().height(), l.font().sizeOfText(text, 320).height);

  Label fits(Rect{0, 0, 200, 30});
  fits.setText("ok");
  fits.setMinimumScaleFactor(5);
  UILabel_AutoShrink::adjustFontSize(fits);
  // The label was never given a font, so 17 is the size it starts with; text that already fits
  // keeps it.
  EXPECT_EQ(fits.font().pointSize(), 17);

  Label shrink(Rect{0, 0, 80, 20});
  shrink.setText("much too long for this label");
  shrink.setMinimumScaleFactor(5);
  UILabel_AutoShrink::adjustFontSize(shrink);
  double s = shrink.font().pointSize();
  EXPECT_LT(s, 17);
  // These two checks bracket the result: at size s the text, wrapped at 80, fits the height of 20,
  // and one point larger it no longer does. Shrinking further than needed would fail the second.
  EXPECT_LE(shrink.font().sizeOfText(shrink.text(), 80).height, 20);
  EXPECT_GT(shrink.font().withSize(s + 1).sizeOfText(shrink.text(), 80).height, 20);
}

TEST_F(StyledControlsTest, UnderlineSitsAtTheTitlesDescender) {
  auto b = UIUnderlinedButton::underlinedButton();
  b->setFrame({0, 0, 120, 40});
  b->setTitle("Forgot?");
  auto& l = b->titleLabel();
  // By UIKit's convention the descender is negative, so adding it goes up from the label's bottom
  // edge to the baseline.
  double base = l->frame().maxY() + l->font().descender();
  EXPECT_DOUBLE_EQ(b->underlineY(), base);
  // A positive offset moves the line down.
  b->setUnderlinOffset(3);
  EXPECT_DOUBLE_EQ(b->underlineY(), base + 3);
  EXPECT_GT(render::statsOf(*render::renderView(*b)).nonBackgroundFraction, 0);
}

TEST_F(StyledControlsTest, SmallHelpers) {
  auto img = UIImage_Color::imageWithColor(Color::rgba(1, 0, 0, 0.5));
  EXPECT_EQ(img->size(), (Size{1, 1}));
  // The tolerance leaves room for rounding: in eight bits, 0.5 becomes 127/255 or 128/255, about
  // 0.498 or 0.502.
  EXPECT_NEAR(img->pixelAt(0, 0).a, 0.5, 0.01);
  // A default-constructed value is the null one. An empty string is still a string and must not be
  // taken for null.
  EXPECT_TRUE(NSNull_string::isEqualToString(platform::Value()));
  EXPECT_FALSE(NSNull_string::isEqualToString(platform::Value("")));
  EXPECT_FALSE(NSNull_string::isEqualToString(platform::Value("x")));
  TransparentUIToolBar bar(Rect{0, 0, 100, 44});
  EXPECT_TRUE(bar.backgroundColor().isClear());
}
