/*
 * Checks the activity overlay, a view that owns a small progress HUD and drives it. Starting shows
 * the overlay and HUD together and stopping undoes both, while the overlay's own hidden flag
 * decides whether it counts as animating. Each test gets a new overlay, a reset application and a
 * run loop on virtual time.
 */
#include <gtest/gtest.h>

#include "Classes/Utility/myActivityIndicatorView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

class myActivityIndicatorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    Application::shared().reset();
    overlay = myActivityIndicatorView::create({0, 0, 300, 200}, 0.7, Color::black());
  }
  std::shared_ptr<myActivityIndicatorView> overlay;
};

TEST_F(myActivityIndicatorViewTest, BuildsAHiddenOverlayWithASmallCentredHud) {
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_FALSE(overlay->isAnimating());
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0.7);
  // The HUD is 40 by 40 in a 300 by 200 overlay, so centring gives x = (300 - 40) / 2 = 130 and y
  // = (200 - 40) / 2 = 80.
  EXPECT_EQ(overlay->hudView()->frame(), (Rect{130, 80, 40, 40}));
  EXPECT_EQ(overlay->hudView()->mode(), HUDMode::Indeterminate);
  EXPECT_EQ(overlay->hudView()->superview(), overlay);
  EXPECT_EQ(overlay->autoresizingMask(),
            unsigned(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin));
}

TEST_F(myActivityIndicatorViewTest, StartAndStop) {
  overlay->startAnimatingWithString("Loading");
  EXPECT_TRUE(overlay->isAnimating());
  EXPECT_TRUE(overlay->hudView()->isShowing());
  EXPECT_EQ(overlay->hudView()->labelText(), "Loading");
  overlay->stopAnimating();
  EXPECT_FALSE(overlay->isAnimating());
  EXPECT_FALSE(overlay->hudView()->isShowing());
  EXPECT_EQ(overlay->hudView()->labelText(), "");
}

TEST_F(myActivityIndicatorViewTest, StopOnAHiddenOverlayLeavesTheLabel) {
  // The overlay was not started, so stopping must return before the step that clears the label.
  overlay->setLabel("kept");
  overlay->stopAnimating();
  EXPECT_EQ(overlay->hudView()->labelText(), "kept");
  EXPECT_TRUE(overlay->isHidden());
}

TEST_F(myActivityIndicatorViewTest, AnimatingFollowsTheOverlayNotTheHud) {
  overlay->startAnimating();
  // Hiding the HUD directly bypasses the overlay, whose hidden flag stays as it was.
  overlay->hudView()->hide(false);
  EXPECT_TRUE(overlay->isAnimating());
  overlay->setHidden(true);
  EXPECT_FALSE(overlay->isAnimating());
}

TEST_F(myActivityIndicatorViewTest, ReleasingTheOverlayHidesItsHud) {
  overlay->startAnimating();
  std::weak_ptr<ProgressHUD> hud = overlay->hudView();
  // This strong reference keeps the HUD alive past its overlay, so its state can still be read.
  auto keep = overlay->hudView();
  overlay.reset();
  EXPECT_FALSE(keep->isShowing());
  EXPECT_TRUE(keep->delegate().expired());
  platform::RunLoop::main().advanceSeconds(1);
}
