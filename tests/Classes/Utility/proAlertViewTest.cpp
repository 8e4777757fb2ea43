/*
 * Checks an alert that paints its own background, can refuse dismissal by button index, can close
 * itself after a delay and can shake. The fixture shows one alert with two buttons, and the tests
 * move virtual time forward to reach each timed step.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "Classes/Utility/proAlertView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class proAlertViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    Application::shared().reset();
    driver = std::make_unique<Driver>();
    // OK is the cancel button at index 0, and Again is index 1.
    alert = std::make_shared<proAlertView>("Test e-mail", "sent", std::weak_ptr<AlertViewDelegate>{}, "OK",
                                           std::vector<std::string>{"Again"});
    alert->show();
  }
  void TearDown() override {
    Application::shared().reset();
    platform::RunLoop::main().runUntilIdle();
  }
  std::unique_ptr<Driver> driver;
  std::shared_ptr<proAlertView> alert;
};

TEST_F(proAlertViewTest, DrawsItsOwnBackgroundInTheClassColours) {
  for (auto& v : alert->subviews()) {
    const View& view = *v;
    // The exact type is compared, so an untagged plain ImageView fails while a subclass of it
    // passes.
    EXPECT_FALSE(typeid(view) == typeid(ImageView) && v->tag() == 0);
  }
  // The setter is static, so the colours belong to the class and reach an alert that already
  // exists.
  proAlertView::setBackgroundColor(Color::rgba(0, 0, 1, 1), Color::rgba(1, 0, 0, 1));
  auto img = render::renderView(*alert);
  // Inside the rounded rectangle, below the gloss: the fill colour at 0.8.
  Color c = img->pixelAt(img->pixelWidth() / 2, img->pixelHeight() - 8);
  // Blue reads as 1 and not 0.8, so the colour is not multiplied by its alpha.
  EXPECT_NEAR(c.b, 1, 0.02);
  EXPECT_NEAR(c.a, 0.8, 0.02);
  EXPECT_NEAR(c.r, 0, 0.02);
  EXPECT_EQ(img->pixelAt(0, 0).a, 0);  // the corners stay clear
}

TEST_F(proAlertViewTest, DismissalCanBeRefusedForOneIndex) {
  // Index 0 is what dismissAlert and hideAfter use, so both must leave the alert up.
  alert->disableDismissForIndex(0);
  alert->dismissAlert();
  EXPECT_TRUE(alert->isVisible());
  alert->hideAfter(1);
  driver->advance(1.1);
  EXPECT_TRUE(alert->isVisible());
  ASSERT_TRUE(driver->answerAlert("OK"));  // the click is reported, the alert stays
  EXPECT_TRUE(alert->isVisible());
  // Index 1 was not barred, so this button still closes the alert.
  ASSERT_TRUE(driver->answerAlert("Again"));
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(proAlertViewTest, HideAfterDismissesWithTheCancelButton) {
  alert->hideAfter(2);
  // The checks sit at 1.9 and 2.1 seconds, on either side of the 2-second delay.
  driver->advance(1.9);
  EXPECT_TRUE(alert->isVisible());
  driver->advance(0.2);
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(proAlertViewTest, ShakesLeftAndRightThenRestsCentred) {
  alert->vibrateAlert(0.5f);
  EXPECT_TRUE(alert->isVibrating());
  // The first offset is applied at once; after that the sign flips every 0.05 seconds.
  EXPECT_EQ(alert->transform().tx, 10);
  driver->advance(0.05);
  EXPECT_EQ(alert->transform().tx, -10);
  driver->advance(0.05);
  EXPECT_EQ(alert->transform().tx, 10);
  // The total is now 0.51 seconds, just past the requested 0.5.
  driver->advance(0.41);
  EXPECT_FALSE(alert->isVibrating());
  EXPECT_EQ(alert->transform().tx, 0);
  // A further second shows that no leftover timer moves the alert again.
  driver->advance(1);
  EXPECT_EQ(alert->transform().tx, 0);
}
