#pragma once
// The application menu and its pages on the real hub and integrator against the simulated home
// network (AccountHome), phone or tablet. The platform says the application is registered for
// remote notifications and holds a push token, unless a test says otherwise; the cloud starts with
// no push entries and accepts them.
#include "AccountHome.h"
#include "Classes/Account/MyAppsVC.h"
#include "Classes/Account/MyProfileViewController.h"
#include "Classes/Account/SettingAboutController.h"
#include "Classes/Account/SettingHintVC.h"
#include "Classes/Account/SettingPushNotificationViewController.h"
#include "Classes/Account/SettingRootController.h"
#include "Classes/Account/SettingTableViewController.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Controls.h"

namespace accounttests {

inline constexpr const char* kPushToken = "menu-phone-token";

class SettingMenuHome : public AccountHome, public ::testing::WithParamInterface<bool> {
 protected:
  bool tablet() const { return GetParam(); }

  void SetUp() override {
    realMaster_ = true;
    lifecycle::reset();
    lifecycle::registerForRemoteNotifications();
    lifecycle::deliverDeviceToken({0x0a, 0x1b, 0x2c, 0x3d});
    auto& d = platform::UserDefaults::standard();
    d.setObject("push_token", kPushToken);
    d.removeObjectForKey("mute");
    cloud().setPushEntries(nlohmann::ordered_json::array());
    cloud().setRefusePushSettings(false);
    savedIdentifier_ = platform::app::infoString("CFBundleIdentifier");
    platform::app::setInfo("CFBundleIdentifier", "com.example.tessaralite");
  }
  void TearDown() override {
    AccountHome::TearDown();
    lifecycle::reset();
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"push_token", "mute", "firsttap"}) d.removeObjectForKey(k);
    cloud().setPushEntries(nlohmann::ordered_json::array());
    cloud().setRefusePushSettings(false);
    platform::app::setInfo("CFBundleIdentifier", savedIdentifier_);
    platform::AnalyticsClient::sharedInstance().reset();
  }

  // Web pages of the user's site (the news items) come from the simulated cloud.
  void webPagesFromUserSite() {
    auto web = WebView::loadOptions().value_or(WebLoadOptions::fromSettings());
    const Value& d = description();
    web.resolve.push_back("us." + devicetests::homeText(d, "domain") + ":" + devicetests::homePort(d, "cloud_port") +
                          ":" + devicetests::homeText(d, "address"));
    WebView::setLoadOptions(web);
  }
  std::shared_ptr<SettingTableViewController> menu() const {
    return std::dynamic_pointer_cast<SettingTableViewController>(hub->settingTableViewController());
  }
  std::shared_ptr<ServiceController> master() const {
    auto root = hub->mainRootController();
    return root ? std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController())
                : nullptr;
  }
  std::shared_ptr<ContentController> detail() const {
    auto root = hub->mainRootController();
    return root ? root->splitViewController()->contentNavController() : nullptr;
  }
  // The list of the origin, shown, then its settings button: the menu shows.
  void openMenu(bool local) {
    std::shared_ptr<DeviceListViewController> list;
    if (auto tabs = hub->mainTabBarController()) {
      tabs->setSelectedIndex(local ? 0 : 1);
      driver->runUntilIdle();
      list = local ? std::static_pointer_cast<DeviceListViewController>(localList())
                   : std::static_pointer_cast<DeviceListViewController>(cloudList());
    } else {
      auto m = master();
      ASSERT_TRUE(m);
      m->switchViewControllerWithServiceMode(local ? 1 : 2, false);
      // The master slides the list in: it ends before the menu replaces it.
      driver->advance(1);
      list =
          std::dynamic_pointer_cast<DeviceListViewController>(local ? m->localDeviceListVC() : m->remoteDeviceListVC());
    }
    ASSERT_TRUE(list) << (local ? "local" : "cloud") << " list";
    list->onClickedSettingButton(nullptr);
    driver->advance(1);
    window->layoutIfNeeded();
    if (tablet()) {
      ASSERT_EQ(master()->topViewController(), hub->settingTableViewController());
    } else {
      ASSERT_EQ(hub->mainNavigationController()->topViewController(), hub->settingTableViewController());
    }
  }
  // Taps the menu's row of the key; what the selection answered.
  std::optional<IndexPath> tapRow(const std::string& key) {
    auto m = menu();
    const auto& keys = m->rowKeys();
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) return std::nullopt;
    auto got = driver->selectRow(m->settingTable(), IndexPath::forRow(it - keys.begin(), 0));
    driver->advance(1);
    window->layoutIfNeeded();
    return got;
  }
  // The page a tap put on top: above the menu (phone) or the detail pane's bottom page (tablet).
  std::shared_ptr<ViewController> shownPage() const {
    auto nav = tablet() ? std::static_pointer_cast<NavigationController>(detail())
                        : std::static_pointer_cast<NavigationController>(hub->mainNavigationController());
    return nav ? nav->topViewController() : nullptr;
  }
  std::vector<std::shared_ptr<ViewController>> pageStack() const {
    auto nav = tablet() ? std::static_pointer_cast<NavigationController>(detail())
                        : std::static_pointer_cast<NavigationController>(hub->mainNavigationController());
    return nav ? nav->viewControllers() : std::vector<std::shared_ptr<ViewController>>{};
  }
  // Back from a page above the menu (phone), so the next row opens above the menu again.
  void backToMenu() {
    if (tablet()) return;
    auto nav = hub->mainNavigationController();
    nav->popToViewController(hub->settingTableViewController(), false);
    driver->runUntilIdle();
  }
  // The push page opened from the menu of the cloud list.
  std::shared_ptr<SettingPushNotificationViewController> openPushPage() {
    openMenu(false);
    tapRow(SettingTableViewController::kPush);
    auto page = std::dynamic_pointer_cast<SettingPushNotificationViewController>(shownPage());
    if (page) page->tableView()->layoutIfNeeded();
    return page;
  }
  std::vector<std::shared_ptr<Switch>> pushSwitches(
      const std::shared_ptr<SettingPushNotificationViewController>& page) {
    std::vector<std::shared_ptr<Switch>> out;
    for (int64_t i = 0; i < page->tableView()->numberOfRowsInSection(0); ++i) {
      auto cell = page->tableView()->cellForRowAtIndexPath(IndexPath::forRow(i, 0));
      out.push_back(cell ? std::dynamic_pointer_cast<Switch>(cell->accessoryView()) : nullptr);
    }
    return out;
  }
  size_t pushPosts() const {
    size_t n = 0;
    for (const auto& r : cloud().requests())
      if (r.path == "/me/user/services" && r.method == "POST") ++n;
    return n;
  }
  std::vector<platform::Value> pushPostBodies() const {
    std::vector<platform::Value> out;
    for (const auto& r : cloud().requests())
      if (r.path == "/me/user/services" && r.method == "POST") out.push_back(platform::Value::parse(r.body));
    return out;
  }
  // The demo camera's dictionary in the hub's cloud list.
  platform::Value* cloudCamera() {
    const int64_t i = cloudIndexOfGroup("CAMERA");
    return i < 0 ? nullptr : hub->remoteDevice()->dictionaryAt(i);
  }

  std::string savedIdentifier_;
};

}  // namespace accounttests
