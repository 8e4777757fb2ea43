#pragma once
// The cloud device list on screen over the real hub and integrator, signed in at the simulated
// cloud (HTTPS on 127.0.0.1, names under "cloud.test") on the virtual clock, on a phone or a
// tablet. The account's devices come from the cloud's list; the feature file's part of each
// dictionary (group, applications) is written into the hub's container as the feature file would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubIntegratorSeam.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/KeychainHelper.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"
#include "support/IdiomName.h"
#include "support/StandInPages.h"

namespace cloudlist {

using platform::Value;
using tessara::peers::CloudRestPeer;

// One device of the account as the test wants it listed.
struct Device {
  std::string number, name, group, online;
  Value apps;  // the "app" list (null: none)
  std::string mac;
};

inline std::vector<Device> threeDevices() {
  const Value ours = Value::array({"tessara Lite", "tessara+"});
  return {{"10000001", "Hall", "CAMERA", "1", ours, "B0:C5:54:00:00:01"},
          {"10000002", "Gate", "ROUTER", "1", ours, "B0:C5:54:00:00:02"},
          {"10000003", "Store", "NVR", "0", ours, "B0:C5:54:00:00:03"}};
}

// The integrator's own operations, with the page addresses and the maker's application table the
// feature file would give.
struct PagesSeam : HubIntegratorSeam {
  static constexpr const char* kComingSoon = "https://www.cloud.test/coming_soon.html";
  Value getConfigMobilePages(Tsi&) override {
    return Value{{"ComingSoon_Portrait", kComingSoon}, {"ComingSoon_Landscape", kComingSoon}};
  }
  Value getAppList(Tsi&) override {
    return Value{{"tessara+", {{"LID", "tessaraplus"}}}, {"Tessara Cam", {{"LID", "tessaracam"}}}};
  }
};

class Fixture : public ::testing::TestWithParam<bool> {
 protected:
  bool tablet() const { return GetParam(); }

  void SetUp() override { start(threeDevices()); }
  void TearDown() override {
    // Transitions a test left running end before the pages go.
    advance(1);
    list.reset();
    platform::net::setFlagsProvider(nullptr);
    platform::net::setRadioAccessTechnologyProvider(nullptr);
    pendingTessaraNo.clear();
    TessaraGlobalHandler::resetSharedInstance();
    hub.reset();
    auto p = myUIString::sharedInstance();
    p->discardQueuedAlerts();
    platform::ui::Application::shared().dismissAllAlerts();
    p->reSetAlert();
    platform::ui::Application::shared().reset();
    window.reset();
    HubIntegratorSeam::install(nullptr);
    standin_pages::reset();
    platform::RunLoop::main().runUntilIdle();
    cloud.reset();
    clearAccountState();
    platform::app::setInfo("CFBundleName", savedBundleName);
  }

  static void clearAccountState() {
    tessara::testing::clearStoredAccount(
        {"mute", "g_runtimeViewMode", "rating_existed", "rating_count", "status_indicator", "firsttap"});
  }

  // The cloud's list and details answers for the devices.
  void scriptAccount(const std::vector<Device>& devices) {
    Value list = Value::array(), info = Value::array();
    for (const auto& d : devices) {
      list.push_back(Value{{"tessara_id", d.number}, {"mac", d.mac}});
      info.push_back(Value{{"tessara_id", d.number},
                           {"device_model", "TC-" + d.number.substr(6)},
                           {"online", d.online},
                           {"hw_ver", "A1"},
                           {"auth_key", "ak-" + d.number},
                           {"signal_addr", "sig.cloud.test"},
                           {"password", "pw"},
                           {"device_name", d.name}});
    }
    peer->script("/me/user/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", list}}.dump()});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", info}}.dump()});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
  }

  void start(const std::vector<Device>& devices) {
    savedBundleName = platform::app::infoString("CFBundleName");
    platform::app::setInfo("CFBundleName", "tessara Lite");
    clearAccountState();
    auto& loop = platform::RunLoop::main();
    loop.useVirtualClock(true);
    platform::reloadLocalizedStrings();
    auto& app = platform::ui::Application::shared();
    app.reset();
    app.setIdiom(tablet() ? platform::ui::UserInterfaceIdiom::Pad : platform::ui::UserInterfaceIdiom::Phone);
    if (tablet()) app.setScreenSize({768, 1024});
    platform::UserDefaults::standard().setObject("Settings.LastVersionRun", platform::app::version());
    // Wi-Fi unless a test says otherwise.
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) -> std::optional<uint32_t> {
      return platform::net::kReachabilityReachable;
    });
    HubIntegratorSeam::install(std::make_shared<PagesSeam>());
    standin_pages::reset();
    registerDevicePages();
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    cloud = std::make_unique<tessara::testing::TestCloud>("cloudlist", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    cloud->connect(*hub->tsi());
    scriptAccount(devices);
    account = std::make_shared<Answers>();
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", account);
    ASSERT_TRUE(waitFor([&] { return !account->events.empty(); })) << "no sign-in answer";
    ASSERT_EQ(account->events.front(), 0x100u);
    hub->forceCloseProgressHUD();
    enrich(devices);
    showList();
  }

  // The hub's container as the account road makes it from the cloud's answer with the feature
  // file's part (group, applications, features); the integrator keeps the signed-in records.
  void enrich(const std::vector<Device>& devices) {
    ASSERT_EQ(hub->tsi()->loginResult().size(), devices.size());
    tessaraDevices::Entries entries;
    for (const auto& d : devices) {
      Value v{{"korvono", d.number},
              {"mac", d.mac},
              {"name", d.name},
              {"model", "TC-" + d.number.substr(6)},
              {"hw_ver", "A1"},
              {"group", d.group},
              {"online", d.online},
              {"feature", Value::array({"SDCARD"})},
              {"device_feature", Value::array({"SDCARD"})}};
      if (!d.apps.is_null()) v["app"] = d.apps;
      entries.emplace_back(std::move(v));
    }
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(entries)));
  }

  // Puts the cloud list on screen as the roots do after a sign-in.
  void showList() {
    if (tablet()) {
      auto master = hub->mainRootController()->splitViewController()->serviceNavController();
      auto service = std::dynamic_pointer_cast<ServiceControllerPage>(master);
      ASSERT_TRUE(service);
      service->switchViewControllerWithServiceMode(2, true);
      list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(master->topViewController());
    } else {
      auto tabs = hub->mainTabBarController();
      tabs->switchViewControllerWithNewData(true, true);
      tabs->setSelectedIndex(1);
      list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(tabs->remoteDeviceListVC());
    }
    ASSERT_TRUE(list) << "the cloud list is not the registered page";
    list->view();
    list->reloadData(hub->remoteDevice());

    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }

  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
  std::shared_ptr<platform::ui::TableView> table() const { return list->listtableView(); }
  size_t requests(const std::string& path) const { return peer->requestCount(path); }
  std::shared_ptr<platform::ui::NavigationController> phoneNavigation() const {
    return hub->mainNavigationController();
  }
  std::shared_ptr<ContentController> contentNav() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  // The top page where the list pushes: the phone's navigation or the tablet's content area.
  std::shared_ptr<platform::ui::ViewController> topPage() const {
    return tablet() ? contentNav()->topViewController() : phoneNavigation()->topViewController();
  }
  std::string alertMessage() const { return driver().hasAlert() ? driver().alertMessage() : std::string(); }
  platform::ui::testing::Driver driver() const { return platform::ui::testing::Driver(window); }
  // Answers the account check of a tap with success (the cloud's details for the device).
  void scriptCheckPasses(const std::string& number) {
    peer->script("/me/device/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  Value{{"data", Value::array({Value{{"tessara_id", number}, {"auth_key", "ak-" + number}}})}}.dump()});
  }
  // Taps the row and waits for the account check's end: the hub's display closes, or the device's
  // page is pushed (a router's or recorder's page keeps the display up while it connects itself).
  void tapAndWait(int64_t row) {
    const auto before = topPage();
    driver().selectRow(table(), platform::ui::IndexPath::forRow(row, 0));
    waitFor([&] { return !hub->isShowProgressHUD() || topPage() != before; });
    platform::RunLoop::main().runUntilIdle();
    advance(0.5);
  }

  // A long press on the first row, as a user starts ordering.
  void longPress() {
    ASSERT_EQ(list->longPressRecognizerCount(), 1u);
    const platform::ui::Point at{table()->bounds().width() / 2, table()->bounds().y() + 30};
    ASSERT_TRUE(driver().longPress(table(), 1.0, at)) << driver().lastError();
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(list->isOrdering()) << driver().dump(table());
  }

  struct Answers : TessaraAccountDelegate {
    std::vector<uint64_t> events;
    void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
  };

  std::string savedBundleName;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  std::shared_ptr<TessaraGlobalHandler> hub;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<Answers> account;
  std::shared_ptr<RemoteDeviceListViewController> list;
};

}  // namespace cloudlist
