// The wizard's first page in its least form: made by class name once registered, under the
// idiom's layout name, showing the scanner frame and its prompt.
#include "Classes/Setup/QRCodeViewController.h"

#include <gtest/gtest.h>

#include "Classes/Core/HubPages.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

class QRCodePage : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Application::shared().reset();
    Application::shared().setIdiom(GetParam() ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    HubPages::resetRegistrations();
  }
  void TearDown() override {
    HubPages::resetRegistrations();
    Application::shared().reset();
  }
};

TEST_P(QRCodePage, RegisteredPageLoadsTheIdiomsLayoutWithTheScanner) {
  registerSetupPages();
  auto page = std::dynamic_pointer_cast<QRCodeViewController>(HubPages::make("QRCodeViewController"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->nibName(), GetParam() ? "QRCodeViewController_iPad" : "QRCodeViewController");
  auto window = std::make_shared<Window>(Application::shared().screenBounds());
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  platform::ui::testing::Driver driver(window);
  EXPECT_TRUE(driver.findByTestId("qr-scanner-frame"));
  EXPECT_TRUE(driver.findByTestId("qr-prompt"));
}

TEST_P(QRCodePage, WithoutRegistrationTheHubMakesAStandIn) {
  EXPECT_FALSE(std::dynamic_pointer_cast<QRCodeViewController>(HubPages::make("QRCodeViewController")));
}

INSTANTIATE_TEST_SUITE_P(Idioms, QRCodePage, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "tablet" : "phone"); });

}  // namespace
