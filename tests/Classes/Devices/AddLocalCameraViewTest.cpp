// The local list's empty-list panel: its texts, the Wi-Fi prompt moving the button once, the
// button's handler, and the button centred on its title.
#include <gtest/gtest.h>

#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Devices/DevicePages.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace platform::ui;

// Each test gets a fresh panel in a 320 by 568 window. SetUp builds it with a handler that adds to
// taps, and the tests then drive it through its own methods or through the driver's touches. They
// compare labels and frames with the localized strings and with positions measured on the panel
// itself, so no wording or absolute position is fixed here.
class AddLocalCameraViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    Application::shared().reset();
    registerDeviceLayouts();
    window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    panel = AddLocalCameraView::initWithOnAddCameraClickHandler([this] { ++taps; });
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use these three
    // views without null checks.
    ASSERT_TRUE(panel && panel->btAddCamera && panel->lbNoCameraPrompt && panel->lbSwitchToWifiPrompt);
    window->addSubview(panel);
    driver = std::make_unique<platform::ui::testing::Driver>(window);
  }
  void TearDown() override { Application::shared().reset(); }
  std::shared_ptr<Window> window;
  std::shared_ptr<AddLocalCameraView> panel;
  std::unique_ptr<platform::ui::testing::Driver> driver;
  int taps = 0;
};

TEST_F(AddLocalCameraViewTest, StartsScanningWithTheAddButton) {
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_CAMERAS_SCANNING"));
  EXPECT_EQ(panel->lbSwitchToWifiPrompt->text(), platform::localizedString("PROMPT_SWITCH_TO_WIFI"));
  EXPECT_TRUE(panel->lbSwitchToWifiPrompt->isHidden());
  EXPECT_EQ(panel->btAddCamera->titleForState(StateNormal), platform::localizedString("PROMPT_ADD_CAMERAS"));
  EXPECT_EQ(panel->btAddCamera->titleForState(StateHighlighted), platform::localizedString("PROMPT_ADD_CAMERAS"));
  EXPECT_EQ(panel->btAddCamera->backgroundColor(), Color::rgba(0, 0.69, 0.816, 1));
}

// The flag works both ways: true shows the no-device text, and false brings the scanning text
// back.
TEST_F(AddLocalCameraViewTest, NoDeviceAndScanningTexts) {
  panel->updateToNoDevice(true);
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_NO_DEVICE"));
  panel->updateToNoDevice(false);
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_CAMERAS_SCANNING"));
}

TEST_F(AddLocalCameraViewTest, WifiPromptMovesTheButtonOnlyOnAChange) {
  // Measured while the prompt is still hidden, so each expected position is relative to the
  // button's resting place.
  const double y0 = panel->btAddCamera->frame().minY();
  struct Step {
    bool show;
    bool hidden;
    double y;
  };
  // Every row count asks; only a change moves the button.
  const std::vector<Step> steps = {{true, false, y0 + 40}, {true, false, y0 + 40}, {false, true, y0},
                                   {false, true, y0},      {true, false, y0 + 40}, {false, true, y0}};
  // The repeated calls matter most: a second true must stay at y0 + 40, not reach y0 + 80, and a
  // second false must stay at y0, not y0 - 40.
  for (size_t i = 0; i < steps.size(); ++i) {
    panel->showSwitchToWifiPrompt(steps[i].show);
    EXPECT_EQ(panel->lbSwitchToWifiPrompt->isHidden(), steps[i].hidden) << "step " << i;
    EXPECT_DOUBLE_EQ(panel->btAddCamera->frame().minY(), steps[i].y) << "step " << i;
  }
}

TEST_F(AddLocalCameraViewTest, ButtonRunsTheHandlerAndIsCentredOnItsTitle) {
  const auto f = panel->btAddCamera->frame();
  const double titleWidth =
      panel->btAddCamera->titleLabel()->font().widthOfText(platform::localizedString("PROMPT_ADD_CAMERAS"));
  // The button is its title plus 20 points: a title 100 wide gives a width of 120.
  EXPECT_DOUBLE_EQ(f.width(), titleWidth + 20);
  EXPECT_NEAR(f.midX(), panel->bounds().width() / 2, 0.01);
  ASSERT_TRUE(driver->tap(panel->btAddCamera)) << driver->lastError();
  ASSERT_TRUE(driver->tap(panel->btAddCamera));
  EXPECT_EQ(taps, 2);
  // Without a handler a tap does nothing.
  auto bare = AddLocalCameraView::initWithOnAddCameraClickHandler({});
  // The first panel stays in the window, so an unchanged count of 2 also shows that this tap did
  // not reach its handler.
  window->addSubview(bare);
  EXPECT_TRUE(driver->tap(bare->btAddCamera));
  EXPECT_EQ(taps, 2);
}

}  // namespace
