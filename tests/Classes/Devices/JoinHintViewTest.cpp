// The small hint views: the live page's join bar and its tap, the add-camera row and the phone's
// reordering header with their prompts.
#include <gtest/gtest.h>

#include "Classes/Devices/DeviceListAddCameraView.h"
#include "Classes/Devices/DeviceListSortingHintView.h"
#include "Classes/Devices/DeviceListSortingHintViewController.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/Devices/JoinHintView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace platform::ui;

class HintViewsTest : public ::testing::Test {
 protected:
  // The application object is shared by the whole process and one test here changes its idiom, so
  // it is reset before and after each test. The layouts are registered before any view is created.
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    Application::shared().reset();
    registerDeviceLayouts();
    window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    driver = std::make_unique<platform::ui::testing::Driver>(window);
  }
  void TearDown() override { Application::shared().reset(); }
  std::shared_ptr<Window> window;
  std::unique_ptr<platform::ui::testing::Driver> driver;
};

TEST_F(HintViewsTest, JoinBarTapRunsTheHandler) {
  int joins = 0;
  // In the 568 high window the bar's top lies at 568 - 40 = 528 and its bottom at 563, so the
  // prompt is inside the window and can be tapped.
  auto bar = JoinHintView::initWithOnJoinClickHandler([&] { ++joins; });
  // As the live page places it: 35 high, its top 40 above the bottom edge, tag 999.
  bar->setFrame({0, 568 - JoinHintView::kBarTopAboveBottom, 320, JoinHintView::kBarHeight});
  bar->setTag(JoinHintView::kBarTag);
  window->addSubview(bar);
  ASSERT_TRUE(bar->lbPrompt());
  EXPECT_EQ(bar->lbPrompt()->text(), platform::localizedString("LABEL_VIEW_CAMERA_ANYWHERE"));
  // The tap below goes to the label itself, so the label has to accept touches.
  EXPECT_TRUE(bar->lbPrompt()->isUserInteractionEnabled());
  ASSERT_TRUE(driver->tap(driver->findByText(platform::localizedString("LABEL_VIEW_CAMERA_ANYWHERE"))))
      << driver->lastError();
  EXPECT_EQ(joins, 1);
  // A bar without a handler ignores the tap.
  auto bare = JoinHintView::initWithOnJoinClickHandler({});
  // Placed at the top edge, well away from the first bar at 528, so this tap cannot land on the
  // bar that has a handler.
  bare->setFrame({0, 0, 320, 35});
  window->addSubview(bare);
  EXPECT_TRUE(driver->tap(bare->lbPrompt()));
  // Still 1 from the first bar.
  EXPECT_EQ(joins, 1);
}

TEST_F(HintViewsTest, AddCameraRowAndSortingHeaderCarryTheirPrompt) {
  for (bool tablet : {false, true}) {
    // The idiom has to be set before create(), since the row's height follows it: 76 on a phone
    // and 87 on a tablet.
    Application::shared().setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    auto row = DeviceListAddCameraView::create();
    ASSERT_TRUE(row->lbPrompt());
    EXPECT_DOUBLE_EQ(row->frame().height(), tablet ? 87 : 76);
    row->lbPrompt()->setText(platform::localizedString("PROMPT_ADD_CAMERAS"));
    window->addSubview(row);
    EXPECT_TRUE(driver->findByText(platform::localizedString("PROMPT_ADD_CAMERAS"), row));
    // Both passes share one window, so the phone's row is taken out before the tablet's is added.
    row->removeFromSuperview();
  }
  // The loop's last pass leaves the tablet idiom set, so the header and the page below are created
  // under it.
  auto header = DeviceListSortingHintView::create();
  ASSERT_TRUE(header->lbPrompt());
  // Base initialisation alone carries no layout.
  EXPECT_TRUE(DeviceListSortingHintView().subviews().empty());
  auto page = std::make_shared<DeviceListSortingHintViewController>();
  // Called for its effect only: asking for the view loads it, and lbHint is read after that.
  page->view();
  ASSERT_TRUE(page->lbHint());
  EXPECT_EQ(page->lbHint()->text(), platform::localizedString("PROMPT_CHANGE_ORDER"));
}

}  // namespace
