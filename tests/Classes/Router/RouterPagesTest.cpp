// The router pages the cloud list opens: what they keep of the router's dictionary, the reboot
// question, the "jumpToList" road back, and the settings page's hint for a router of another
// application.
#include <gtest/gtest.h>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Router/CloudGateViewController.h"
#include "Classes/Router/RouterNewSettingVC.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Records the page number of each setSegmentEnable call, in order, so a test can see which bar a
// page asks for. Jumps are ignored.
struct BarList : PageCTLDelegate {
  std::vector<int64_t> pages;
  void setSegmentEnable(bool, int64_t page, ViewController&) override { pages.push_back(page); }
  void jumpToPage(int64_t, bool, ViewController&) override {}
};

class RouterPagesTest : public ::testing::Test {
 protected:
  // The reset comes before the window is made, so each test starts with a fresh application and
  // its own key window. The virtual clock lets a test pass a second without waiting.
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    Application::shared().reset();
    window = std::make_shared<Window>(Application::shared().screenBounds());
    window->makeKeyAndVisible();
  }
  // Queued alerts go first, so that dismissing the visible one cannot bring up the next. The run
  // loop is drained before the last reset, which keeps leftover work out of the next test.
  void TearDown() override {
    myUIString::sharedInstance()->discardQueuedAlerts();
    Application::shared().dismissAllAlerts();
    myUIString::sharedInstance()->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
    Application::shared().reset();
  }
  const Value router{{"korvono", "20000001"}, {"name", "Gate"}, {"model", "TR-100"}};
  std::shared_ptr<Window> window;
};

TEST_F(RouterPagesTest, StatusPageKeepsTheRouterAndAsksBeforeRebooting) {
  auto page = std::make_shared<RouterStatusVC>();
  page->setPageArguments(Value{{"InfoDict", router}});
  EXPECT_EQ(page->tessaraNo(), "20000001");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("g_tessarano"), "20000001");
  auto list = std::make_shared<BarList>();
  // Set before the page is shown, because the request for bar 10 comes while it appears and would
  // otherwise find no delegate.
  page->setPageCTLDelegate(list);
  auto nav = std::make_shared<NavigationController>(page);
  window->setRootViewController(nav);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(list->pages, (std::vector<int64_t>{10}));

  platform::ui::testing::Driver driver(window);
  // Both questions have the same tag, so only the message tells whether unapplied settings would
  // be lost.
  for (bool unapplied : {false, true}) {
    page->setHasUnappliedSettings(unapplied);
    page->runRebootRouter();
    ASSERT_TRUE(driver.hasAlert());
    EXPECT_EQ(driver.alertTag(), RouterStatusVC::kTagReboot);
    EXPECT_EQ(driver.alertMessage(),
              platform::localizedString(unapplied ? "ROUTER_NO_APPLY_AND_REBOOT" : "ROUTER_APPLY_AND_REBOOT"));
    // Answers the question so that the second pass finds a new alert and not this one.
    driver.topAlertView()->tapButtonAtIndex(0);
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(RouterPagesTest, JumpToListTakesThePhoneRouterPageOff) {
  auto root = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  window->setRootViewController(nav);
  auto gate = std::make_shared<CloudGateViewController>();
  gate->setPageArguments(Value{{"routerData", router}});
  EXPECT_EQ(gate->routerData(), router);
  nav->pushViewController(gate, false);
  platform::RunLoop::main().runUntilIdle();
  // Hidden on purpose: leaving the page must show the status bar again, which could not be seen if
  // it were visible all along.
  Application::shared().setStatusBarHidden(true);
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_FALSE(Application::shared().isStatusBarHidden());
  // Gone: a later post reaches nothing.
  std::weak_ptr<CloudGateViewController> weak = gate;
  // Drops the test's own reference. If the weak pointer has not expired after this, the navigation
  // controller or the notification centre still holds the page.
  gate.reset();
  EXPECT_TRUE(weak.expired());
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
}

TEST_F(RouterPagesTest, SettingsPageAsksForItsBar) {
  auto page = std::make_shared<RouterNewSettingVC>();
  page->setPageArguments(Value{{"InfoDict", router}});
  EXPECT_EQ(page->tessaraNo(), "20000001");
  auto list = std::make_shared<BarList>();
  page->setPageCTLDelegate(list);
  window->setRootViewController(std::make_shared<NavigationController>(page));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(list->pages.empty());
  // The page may ask for its bar more than once, so each request is checked instead of a fixed
  // list.
  for (int64_t p : list->pages) EXPECT_EQ(p, 12);
  // A router whose "app" list names none of our applications is not read: the hint shows instead.
  ASSERT_TRUE(page->hintLabel());
  EXPECT_FALSE(page->hintLabel()->isHidden());
  EXPECT_TRUE(page->table()->isHidden());
  // The fixture's router has no "app" key at all, so nothing is read and no load timer may be left
  // running.
  EXPECT_FALSE(page->isLoadTimerRunning());
}

}  // namespace
