// Render checks of the application menu and its pages, drawn from the real pages on the real hub
// against the simulated home network: the menu signed in and out (phone and tablet, the tablet's
// hint page beside it), the settings page, the push switches with a camera that does not offer
// the service, and the about page; the other applications (the tablet's grid of one and of five
// with its hint, the phone's rows, an introduction page), the help pages, the news list and an
// item, and the what-is-new page. Each picture has the screen's size, real content and passes
// the layout check; it is kept as a PNG.
#include "Classes/Account/MyAppsWebVC.h"
#include "Classes/Account/NewFeatureVC.h"
#include "Classes/Account/SettingAppController.h"
#include "Classes/Account/SettingHelpController.h"
#include "Classes/Account/SettingNewsController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "SettingMenuFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/SplitViewController.h"

namespace accounttests {
namespace {

using Menu = SettingTableViewController;

class SettingRenders : public SettingMenuHome {
 protected:
  void check(const std::string& state) {
    SCOPED_TRACE(state);
    driver->advance(1);
    window->layoutIfNeeded();
    auto img = render::renderView(*window);
    ASSERT_TRUE(img);
    const Rect screen = window->bounds();
    EXPECT_EQ(img->pixelWidth(), static_cast<int>(screen.width()));
    EXPECT_EQ(img->pixelHeight(), static_cast<int>(screen.height()));
    const auto st = render::statsOf(*img);
    EXPECT_GT(st.distinctColors, 8u) << "a blank or flat picture";
    EXPECT_GT(st.nonBackgroundFraction, 0.02);
    const std::string name = std::string(tablet() ? "tablet/" : "phone/") + "setting-" + state;
    const auto findings = layout::AllowList::standard().filter(name, layout::check(*window, img.get(), 1));
    for (const auto& f : findings) ADD_FAILURE() << name << ": " << f.line();
    const auto file =
        platform::paths::temporaryDirectory() / ("setting-" + state + (tablet() ? "-tablet" : "") + ".png");
    EXPECT_TRUE(render::writePNG(*img, file.string()));
  }
};

TEST_P(SettingRenders, MenuSignedOutAndInWithItsPages) {
  start(tablet());
  openMenu(true);
  check(tablet() ? "menu-signedout-hint" : "menu-signedout");
  menu()->onClickBackButton();
  driver->advance(1);
  signInToHome();
  openMenu(false);
  check("menu");
  tapRow(Menu::kSettings);
  check("settings");
  backToMenu();
  // One camera that does not offer the service: its row greyed out.
  Value* camera = cloudCamera();
  ASSERT_TRUE(camera);
  const Value kept = *camera;
  (*camera)["push_enable"] = "0";
  tapRow(Menu::kPush);
  check("push-unavailable");
  *camera = kept;
  backToMenu();
  tapRow(Menu::kAbout);
  check("about");
}

INSTANTIATE_TEST_SUITE_P(Idioms, SettingRenders, ::testing::Bool(), idiomName);
// The pages of the menu's second half and the pages no menu row opens.
class InfoPageRenders : public SettingRenders {
 protected:
  void TearDown() override {
    DeviceListViewCell::setIconNetworkOptions({});
    platform::UserDefaults::standard().removeObjectForKey("newsQueryTime");
    // A tablet's end of the what-is-new pages presents the sign-in flow: it ends before the hub goes.
    if (driver) driver->advance(1);
    SettingRenders::TearDown();
  }
  // The icons of the maker's applications come from the content server, under its test CA.
  void iconsFromContentServer() {
    const Value& d = description();
    DeviceListViewCell::setIconNetworkOptions(
        {{"content." + devicetests::homeText(d, "domain") + ":" + devicetests::homePort(d, "content_port") + ":" +
          devicetests::homeText(d, "address")},
         devicetests::homeText(d, "ca_file")});
  }
  std::shared_ptr<NavigationController> pageNav() const {
    return tablet() ? std::static_pointer_cast<NavigationController>(detail())
                    : std::static_pointer_cast<NavigationController>(hub->mainNavigationController());
  }
  // The first n applications of the feature file's table, as the tablet's grid shows them.
  std::shared_ptr<MyAppsVC> grid(size_t n) {
    Value names = Value::array();
    for (const auto& [name, entry] : hub->dicAppList().items())
      if (names.size() < n) names.push_back(name);
    auto page = std::make_shared<MyAppsVC>();
    page->setPageArguments(Value{{"useDefaltTitle", true}, {"titleAlignment", 1}, {"myAppsKeys", names}});
    pageNav()->pushViewController(page, false);
    driver->runUntilIdle();
    // An icon fetched before comes from the image cache at once; the others redraw as they arrive.
    EXPECT_TRUE(waitFor([&] {
      return std::none_of(page->buttons().begin(), page->buttons().end(),
                          [](const auto& b) { return b->faceView()->m_appImage->isLoading(); });
    })) << "the icons of " << n << " applications";
    return page;
  }
  bool webPageShown(const std::shared_ptr<WebView>& web) {
    return waitFor([&] { return !web->isLoading() && !web->page().title.empty(); });
  }
};

TEST_P(InfoPageRenders, OtherApplications) {
  start(tablet());
  signInToHome();
  iconsFromContentServer();
  ASSERT_GE(hub->dicAppList().size(), 5u);
  if (!tablet()) {
    openMenu(false);
    ASSERT_TRUE(tapRow(SettingTableViewController::kApps));
    ASSERT_TRUE(std::dynamic_pointer_cast<SettingAppController>(shownPage()));
    ASSERT_TRUE(waitFor([&] {
      for (const auto& icon : driver->findAllOf<AsyncImageView>())
        if (icon->isLoading()) return false;
      return true;
    }));
    check("apps-rows");
    return;
  }
  auto one = grid(1);
  ASSERT_EQ(one->buttons().size(), 1u);
  check("apps-grid-1");
  pageNav()->popViewControllerAnimated(false);
  auto five = grid(5);
  ASSERT_EQ(five->buttons().size(), 5u);
  check("apps-grid-5");
  // The hint a device page points at the grid with, in its popover.
  auto hint = std::dynamic_pointer_cast<MyAppsHintVC>(HubPages::make("MyAppsHintVC"));
  ASSERT_TRUE(hint);
  auto popover = std::make_shared<PopoverController>(hint);
  popover->setPopoverContentSize(hint->view()->frame().size);
  popover->presentPopoverFromRect({700, 60, 44, 44}, window.get(), 1, false);
  driver->runUntilIdle();
  check("apps-hint");
  popover->dismissPopoverAnimated(false);
  driver->runUntilIdle();
  // None of them is installed here: a tap opens the introduction page.
  ASSERT_TRUE(driver->tap(five->buttons()[0]));
  driver->advance(1);
  auto intro = std::dynamic_pointer_cast<MyAppsWebVC>(pageNav()->topViewController());
  ASSERT_TRUE(intro);
  ASSERT_TRUE(webPageShown(intro->webView()));
  check("apps-intro");
}

TEST_P(InfoPageRenders, HelpPages) {
  start(tablet());
  auto help = std::dynamic_pointer_cast<SettingHelpController>(HubPages::make("SettingHelpController"));
  ASSERT_TRUE(help);
  pageNav()->pushViewController(help, false);
  driver->runUntilIdle();
  ASSERT_TRUE(webPageShown(help->helpView()));
  check("help");
  for (int64_t type : {1, 2}) {
    pageNav()->pushViewController(SettingHelpDetailController::initWithFrame(pageNav()->view()->bounds(), type), false);
    driver->runUntilIdle();
    check("help-builtin-" + std::to_string(type));
  }
}

TEST_P(InfoPageRenders, NewsListAndItem) {
  cloud().setNewsFile(tessara::peers::CloudRestPeer::defaultNewsFile());
  start(tablet());
  signInToHome();
  webPagesFromUserSite();
  openMenu(false);
  ASSERT_TRUE(tapRow(SettingTableViewController::kNews));
  auto news = std::dynamic_pointer_cast<SettingNewsController>(hub->newsViewController());
  ASSERT_TRUE(news);
  ASSERT_TRUE(waitFor([&] { return !news->isLoading(); }));
  ASSERT_EQ(news->newsArray().size(), 3u);
  check("news");
  ASSERT_TRUE(driver->selectRow(news->mainTable(), IndexPath::forRow(0, 0))) << driver->lastError();
  driver->advance(1);
  auto item = std::dynamic_pointer_cast<SettingNewsDetailController>(shownPage());
  ASSERT_TRUE(item);
  ASSERT_TRUE(webPageShown(item->webView()));
  check("news-item");
}

TEST_P(InfoPageRenders, WhatIsNew) {
  start(tablet());
  platform::UserDefaults::standard().removeObjectForKey("Settings.LastVersionRun");
  auto page = std::dynamic_pointer_cast<NewFeatureVC>(HubPages::make("NewFeatureVC"));
  ASSERT_TRUE(page);
  window->rootViewController()->presentViewController(page, false);
  driver->runUntilIdle();
  ASSERT_TRUE(webPageShown(page->webView()));
  check("whatsnew");
  // Followed to the last page, the page goes.
  ASSERT_TRUE(page->webView()->followLink("Next"));
  ASSERT_TRUE(waitFor([&] {
    return page->webView()->currentURL().find("page2.html") != std::string::npos && !page->webView()->isLoading();
  }));
  page->webView()->followLink("Start");
  driver->runUntilIdle();
  EXPECT_FALSE(window->rootViewController()->presentedViewController() == page);
}

INSTANTIATE_TEST_SUITE_P(Idioms, InfoPageRenders, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
