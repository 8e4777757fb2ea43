// The two roots: the phone's navigation with the menu under the main tabs, the tablet's split view;
// the base navigation's transition guard, the detail pop with its hint and block, isModal.
#include <gtest/gtest.h>

#include "ContentController.h"
#include "HubFixture.h"
#include "TessaraLauncher.h"
#include "platform/ui/Render.h"
#include "support/StandInPages.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraTabBarItem.h"

using namespace platform::ui;
using platform::Value;

class PhoneRoots : public HubTestBase {
 protected:
  void SetUp() override { startHub(false); }
};

TEST_F(PhoneRoots, StackIsMenuUnderTabsWithTheCloudTabSelected) {
  auto nav = hub->mainNavigationController();
  auto tabs = hub->mainTabBarController();
  auto stack = nav->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0], hub->settingTableViewController());
  EXPECT_EQ(stack[1], tabs);
  EXPECT_EQ(tabs->selectedIndex(), 1);
  // Signed out: the sign-in stand-in at index 1 and no navigation bar.
  ASSERT_EQ(tabs->viewControllers().size(), 2u);
  EXPECT_EQ(tabs->viewControllers()[0]->className(), "LocalDeviceListViewController");
  EXPECT_EQ(tabs->viewControllers()[1]->className(), "tessaraSignInViewController");
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(tabs->tabBarItemLocal()->tessaraTabBarItemControlState(), 0);
  EXPECT_EQ(tabs->tabBarItemRemote()->tessaraTabBarItemControlState(), 1);
  // Choosing the local tab shows the bar again.
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(tabs->tabBarItemLocal())) << driver.lastError();
  advance(1);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(tabs->tabBarItemLocal()->tessaraTabBarItemControlState(), 1);
  EXPECT_EQ(tabs->tabBarItemRemote()->tessaraTabBarItemControlState(), 0);
}

TEST_F(PhoneRoots, TabItemsPerState) {
  auto tabs = hub->mainTabBarController();
  auto local = tabs->tabBarItemLocal();
  auto remote = tabs->tabBarItemRemote();
  EXPECT_EQ(local->tag(), 0);
  EXPECT_EQ(remote->tag(), 1);
  Rect bar = tabs->tabBar()->frame();
  EXPECT_EQ(local->frame(), (Rect{bar.x(), 0, bar.width() / 2, bar.height()}));
  EXPECT_EQ(remote->frame(), (Rect{bar.x() + bar.width() / 2, 0, bar.width() / 2, bar.height()}));
  EXPECT_EQ(local->superview(), tabs->tabBar());
  EXPECT_EQ(tabs->tabBar()->subviews().back(), remote);  // above the platform's own buttons
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(remote->backgroundColor(), tessaraBaseNavigationController::barBlue());
  EXPECT_EQ(local->backgroundColor(), tessaraliteMainTabBarController::itemGrey());
  EXPECT_TRUE(driver.findByText(platform::localizedString("MODE_REMOTE"), remote));
  EXPECT_TRUE(driver.findByText(platform::localizedString("MODE_LOCAL"), local));
}

TEST_F(PhoneRoots, SignInSwapsTheCloudListInAndSignOutSwapsItBack) {
  auto tabs = hub->mainTabBarController();
  auto remote = std::dynamic_pointer_cast<StandInDeviceList>(tabs->remoteDeviceListVC());
  ASSERT_TRUE(remote);
  signIn();
  hub->setCheckAccountInfo();
  hub->setRemoteDevice(std::make_shared<tessaraDevices>());
  tabs->switchViewControllerWithNewData(true, true);
  EXPECT_EQ(tabs->viewControllers()[1], remote);
  EXPECT_EQ(remote->devices(), hub->remoteDevice());
  EXPECT_FALSE(hub->mainNavigationController()->isNavigationBarHidden());
  // Selecting the cloud tab asked for the account information once; the request cleared the flag.
  EXPECT_EQ(seam->count("getAccountInfo"), 1u);
  EXPECT_FALSE(hub->isNeedCheckAccountInfo());
  tabs->setSelectedIndex(1);
  EXPECT_EQ(seam->count("getAccountInfo"), 1u);

  hub->signOutWithClearAccount(false);
  EXPECT_EQ(tabs->viewControllers()[1], tabs->signInVC());
  EXPECT_FALSE(remote->devices());
  EXPECT_EQ(remote->calls().back(), "clearDeviceArray");
  EXPECT_TRUE(hub->mainNavigationController()->isNavigationBarHidden());
}

// Signed out from the menu (the profile page's sign-out): the tabs come back with the sign-in page,
// which hides the bar above as it appears. The page then takes the taller room, drawn down to the
// tab bar with no white band between them, though its own layout does not stretch by itself.
TEST_F(PhoneRoots, AfterSignOutFromTheMenuTheSignInPageReachesDownToTheTabBar) {
  auto nav = hub->mainNavigationController();
  auto tabs = hub->mainTabBarController();
  auto signInPage = tabs->signInVC();
  // The sign-in page's layout keeps its size; its colour tells it from the white beneath.
  const Color pageColour = Color::rgba(0.2, 0.6, 0.3);
  signInPage->view()->setAutoresizingMask(AutoresizingNone);
  signInPage->view()->setBackgroundColor(pageColour);
  signIn();
  hub->setRemoteDevice(std::make_shared<tessaraDevices>());
  tabs->switchViewControllerWithNewData(true, true);
  ASSERT_FALSE(nav->isNavigationBarHidden());
  window->layoutIfNeeded();

  // In the menu, under the tabs: the account goes, then the tabs come back on the cloud tab.
  nav->popToRootViewControllerAnimated(false);
  hub->signOutWithClearAccount(true);
  nav->pushViewController(tabs, true);
  nav->setNavigationBarHidden(true);  // what the sign-in page does as it appears in the tabs
  tabs->setSelectedIndex(1);
  advance(1);
  ASSERT_EQ(tabs->selectedViewController(), signInPage);
  window->layoutIfNeeded();
  auto img = render::renderView(*window);
  ASSERT_TRUE(img);
  const int barTop = static_cast<int>(tabs->tabBar()->toWindow({0, 0}).y);
  ASSERT_GT(barTop, 60);
  // Every row from the top of the screen down to the tab bar is the page's, at both edges and in
  // the middle.
  for (int y : {1, barTop / 2, barTop - 50, barTop - 2})
    for (int x : {2, img->pixelWidth() / 2, img->pixelWidth() - 3}) {
      const Color c = img->pixelAt(x, y);
      EXPECT_NEAR(c.r, pageColour.r, 0.02) << "(" << x << "," << y << ") is not the sign-in page's";
      EXPECT_NEAR(c.g, pageColour.g, 0.02) << "(" << x << "," << y << ")";
    }
}

TEST_F(PhoneRoots, WhatIsNewComesOverTheTabsOnANewVersion) {
  platform::UserDefaults::standard().removeObjectForKey("Settings.LastVersionRun");
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  window = CoreGallery::installRoots(hub);
  auto presented = hub->mainTabBarController()->presentedViewController();
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->className(), "NewFeatureVC");
}

// Another application that opened this one wants its own page on screen, whatever the version.
TEST_F(PhoneRoots, NoWhatIsNewWhenLaunchedByAnotherApplication) {
  platform::UserDefaults::standard().removeObjectForKey("Settings.LastVersionRun");
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  const auto key = launchargs::launchKey();
  ASSERT_TRUE(hub->startLaunch("tessaralite://?arg=" + *launchargs::encrypt({"a", "p", "12"}, key) +
                               "&arg2=" + *launchargs::encrypt({"s", "t", "someapp", "ping", "m"}, key)));
  ASSERT_TRUE(hub->isLaunched());
  window = CoreGallery::installRoots(hub);
  EXPECT_FALSE(hub->mainTabBarController()->presentedViewController());
}

TEST_F(PhoneRoots, TheGuardIsSetOnlyWhenAPushOrPopStarts) {
  auto nav = tessaraBaseNavigationController::create(standin_pages::page("A"));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // one page: nothing to pop
  EXPECT_FALSE(nav->isTransitioning());
  auto b = standin_pages::page("B");
  nav->pushViewController(b, true);
  EXPECT_TRUE(nav->isTransitioning());
  advance(1);
  EXPECT_FALSE(nav->isTransitioning());
  nav->pushViewController(b, true);  // already on the stack
  EXPECT_FALSE(nav->isTransitioning());
  nav->popViewControllerAnimated(true);
  EXPECT_TRUE(nav->isTransitioning());
  advance(1);
  EXPECT_FALSE(nav->isTransitioning());
  nav->pushViewController(standin_pages::page("C"), false);
  advance(0);
  EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(PhoneRoots, IsModalCases) {
  EXPECT_FALSE(hub->mainNavigationController()->isModal());
  auto presented = tessaraBaseNavigationController::create(standin_pages::page("A"));
  hub->mainNavigationController()->presentViewController(presented, false);
  EXPECT_TRUE(presented->isModal());
  // A navigation inside a presented tab bar.
  auto tabs = std::make_shared<TabBarController>();
  auto inner = tessaraBaseNavigationController::create(standin_pages::page("B"));
  tabs->setViewControllers({inner});
  presented->presentViewController(tabs, false);
  EXPECT_FALSE(inner->isModal());  // its tab bar was presented by a navigation, not a tab bar
  auto outerTabs = std::make_shared<TabBarController>();
  auto host = standin_pages::page("Host");
  outerTabs->setViewControllers({host});
  auto tabs2 = std::make_shared<TabBarController>();
  auto inner2 = tessaraBaseNavigationController::create(standin_pages::page("C"));
  tabs2->setViewControllers({inner2});
  auto w2 = std::make_shared<Window>(Rect{0, 0, 320, 568});
  w2->setRootViewController(outerTabs);
  w2->makeKeyAndVisible();
  outerTabs->presentViewController(tabs2, false);
  EXPECT_TRUE(inner2->isModal());
}

class TabletRoots : public HubTestBase {
 protected:
  void SetUp() override { startHub(true); }
  std::shared_ptr<ContentController> detail() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
};

TEST_F(TabletRoots, SplitViewLayout) {
  auto root = hub->mainRootController();
  auto split = root->splitViewController();
  ASSERT_EQ(root->childViewControllers().size(), 1u);
  EXPECT_EQ(root->childViewControllers()[0], split);
  ASSERT_EQ(split->viewControllers().size(), 2u);
  EXPECT_EQ(split->viewControllers()[0]->className(), "ServiceController");
  EXPECT_EQ(split->viewControllers()[1], detail());
  EXPECT_EQ(detail()->viewControllers().front()->className(), "ContentRootVC");
  EXPECT_EQ(root->supportedInterfaceOrientations(), MaskLandscape);
  EXPECT_FALSE(root->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
  EXPECT_TRUE(root->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
}

TEST_F(TabletRoots, PopToRootVCWithAndWithoutDevices) {
  // The cloud list on the master, no devices: the hint (cloud kind) stays over the logo page.
  master()->switchViewControllerWithServiceMode(2, false);
  detail()->pushViewController(standin_pages::page("Live"), false);
  detail()->popToRootVC();
  auto stack = detail()->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  auto hint = std::dynamic_pointer_cast<NoDeviceHintPage>(stack[1]);
  ASSERT_TRUE(hint);
  EXPECT_FALSE(hint->isLocal());
  EXPECT_TRUE(stack[1]->navigationItem().hidesBackButton());
  // With one device only the logo page.
  setCloudList({"02AABBCCDDEE"});
  detail()->popToRootVC();
  EXPECT_EQ(detail()->viewControllers().size(), 1u);
  // The local list on the master, no local devices: the local hint.
  master()->switchViewControllerWithServiceMode(1, false);
  detail()->popToRootVC();
  stack = detail()->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<NoDeviceHintPage>(stack[1])->isLocal());
  // A local list with a header view needs no hint.
  std::dynamic_pointer_cast<StandInDeviceList>(master()->localList())->setHasTableHeaderView(true);
  detail()->popToRootVC();
  EXPECT_EQ(detail()->viewControllers().size(), 1u);
  // Any other master page: only the pop.
  master()->switchViewControllerWithServiceMode(3, false);
  detail()->pushViewController(standin_pages::page("Live"), false);
  detail()->popToRootVC();
  EXPECT_EQ(detail()->viewControllers().size(), 1u);
}

TEST_F(TabletRoots, PopToRootBlockRunsOnceAfterTheSettleDelayOrWhenTheHintIsShown) {
  master()->switchViewControllerWithServiceMode(2, false);
  setCloudList({"02AABBCCDDEE"});
  detail()->pushViewController(standin_pages::page("Live"), false);
  int runs = 0;
  detail()->popToRootVCWithCompletionBlock([&] { ++runs; });
  advance(0.29);
  EXPECT_EQ(runs, 0);
  advance(0.01);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(detail()->isContentLoaded());
  advance(5);
  EXPECT_EQ(runs, 1);

  hub->setRemoteDevice(std::make_shared<tessaraDevices>());
  detail()->pushViewController(standin_pages::page("Live"), false);
  runs = 0;
  detail()->popToRootVCWithCompletionBlock([&] { ++runs; });
  advance(0.01);
  EXPECT_EQ(runs, 1);  // the hint has been shown
  EXPECT_FALSE(detail()->hasCompletionBlock());
  advance(5);
  EXPECT_EQ(runs, 1);
  // A later page shown does not run it again.
  detail()->pushViewController(standin_pages::page("Live"), true);
  advance(1);
  EXPECT_EQ(runs, 1);
}

// A page presented over the whole split view (the sign-in flow) covers the detail: a hint pushed
// there is not shown, so the block cannot wait for that and runs after the settle delay, once.
TEST_F(TabletRoots, PopToRootBlockRunsWhileAPageCoversTheSplitView) {
  master()->switchViewControllerWithServiceMode(1, false);
  detail()->pushViewController(standin_pages::page("Live"), false);
  auto split = hub->mainRootController()->splitViewController();
  split->presentViewController(standin_pages::page("Cover"), false);
  int runs = 0;
  detail()->popToRootVCWithCompletionBlock([&] { ++runs; });
  ASSERT_EQ(detail()->viewControllers().size(), 2u) << "the local list's hint";
  EXPECT_FALSE(detail()->hasCompletionBlock());
  advance(ContentController::kSettleDelay + 0.01);
  EXPECT_EQ(runs, 1);
  split->dismissViewControllerAnimated(false);
  detail()->pushViewController(standin_pages::page("Live"), false);
  advance(5);
  EXPECT_EQ(runs, 1);
}
