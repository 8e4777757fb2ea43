#pragma once
// The real hub and integrator signed in to the simulated home network on 127.0.0.1 (cloud over
// HTTPS with a test CA, the feature file with the maker's other applications and their icons, a
// relay per device), its roots in a key window on a phone or a tablet, the device folder's pages
// registered. Device lists of the tests derive from the list base (TestDeviceList below) and stand
// in the hub's roots under the list names.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TSIRealModules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/home/HomeNetwork.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"
#include "support/IdiomName.h"
#include "support/StandInPages.h"

namespace devicetests {

using platform::Value;

inline std::string homeText(const Value& v, const std::string& key) {
  return platform::stringValue(v, key);
}
inline std::string homePort(const Value& home, const std::string& key) {
  return std::to_string(platform::intValue(home.is_object() && home.contains(key) ? home.at(key) : Value()));
}
inline Value demo() {
  const Value& peers = platform::settings("peers");
  return peers.is_object() && peers.contains("demo") ? peers.at("demo") : Value();
}
// The devices of the demo account's cloud list: its camera, router and recorder, then its further
// cloud cameras.
inline size_t homeDeviceCount() {
  const Value d = demo();
  const Value cams = d.is_object() && d.contains("cloud_cameras") ? d.at("cloud_cameras").value("cameras", Value())
                                                                   : Value();
  return 3 + (cams.is_array() ? cams.size() : 0);
}

// A list on the base with one row per container entry (the row is the index), as the cloud and
// local lists map theirs; it notes the hooks the base calls.
class TestDeviceList : public DeviceListViewController {
 public:
  explicit TestDeviceList(bool local) : DeviceListViewController(local) {}
  std::string className() const override {
    return isLocal() ? "LocalDeviceListViewController" : "RemoteDeviceListViewController";
  }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return devicesArray() ? static_cast<int64_t>(devicesArray()->count()) : 0;
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override {
    auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
        tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
    if (!cell) cell = DeviceListViewCell::loadFromLayout();
    cell->updateLargeTableCellWithDetail(true);
    if (const auto* d = devicesArray()->dictionaryAt(ip.row)) {
      cell->primaryLabel->setText(platform::stringValue(*d, "name"));
      cell->detailLabel->setText(platform::stringValue(*d, "model"));
    } else if (const auto* r = devicesArray()->recordAt(ip.row)) {
      cell->primaryLabel->setText(r->name().value_or(""));
      cell->detailLabel->setText(r->model().value_or(""));
    }
    return cell;
  }
  int64_t getDeviceRealIndexWithSelectedIndex(int64_t row) override { return row; }
  int64_t getOffsetIndexWithDeviceRealIndex(int64_t index) override {
    return index >= 0 && devicesArray() && index < static_cast<int64_t>(devicesArray()->count()) ? index : -1;
  }
  void updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status) override {
    statuses.push_back(status.mac());
  }
  void onClickedRefreshButton(platform::ui::Control* sender) override { refreshes.push_back(sender != nullptr); }
  std::vector<std::string> statuses;
  std::vector<bool> refreshes;  // true: tapped, false: asked by the page itself
};

// Names of the posts of one notification and their number objects.
struct PostLog {
  std::vector<std::any> objects;
  std::string name;
  explicit PostLog(std::string n) : name(std::move(n)) {
    NotificationCenterHandler::sharedInstance().addObserver(
        this, name, nullptr, [this](const platform::Notification& x) { objects.push_back(x.object); });
  }
  ~PostLog() { NotificationCenterHandler::sharedInstance().removeObserver(this); }
  std::vector<int64_t> numbers() const {
    std::vector<int64_t> out;
    for (const auto& o : objects) {
      if (const auto* i = std::any_cast<int64_t>(&o))
        out.push_back(*i);
      else
        out.push_back(-999);
    }
    return out;
  }
};

struct AccountAnswers : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};

class DeviceListHome : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    savedName() = platform::app::infoString("CFBundleName");
    // The lite edition: the home network's cloud takes its client, as the application's does.
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    folder() = std::filesystem::temp_directory_path() / ("devicelists-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder());
    home() = std::make_unique<tessara::peers::HomeNetwork>(folder());
    home()->scriptAccount(64);
    description() = home()->describe();
  }
  static void TearDownTestSuite() {
    home().reset();
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    platform::app::setInfo("CFBundleName", savedName());
  }

  // A hub on the idiom with the test lists in its roots (the application's own with realLists);
  // signed in when asked.
  void startHub(bool tablet, bool signIn = true, bool realLists = false) {
    auto& loop = freshIdiom(tablet);
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"signin", "username", "password", "oa_token", "oa_host", "oa_usersite"})
      d.removeObjectForKey(k);
    d.setObject("Settings.LastVersionRun", platform::app::version());
    const Value desc = description();
    TessaraGlobalHandler::setIntegratorMaker([desc, atHome = discoveryAtHome] {
      TSIModuleFactories f = defaultModuleFactories();
      f.featureManager = [desc](std::shared_ptr<FeatureManagerDelegate> delegate) {
        auto o = FeatureManager::Options::fromSettings();
        const std::string host = "content." + homeText(desc, "domain");
        o.server = "https://" + host + ":" + homePort(desc, "content_port");
        o.net.caFile = homeText(desc, "ca_file");
        o.net.resolve = {host + ":" + homePort(desc, "content_port") + ":" + homeText(desc, "address")};
        return FeatureManager::initWithDelegate(std::move(delegate), o);
      };
      if (atHome) {
        tessaraWCPTransport wcp;
        wcp.bindAddress = homeText(desc, "address");
        wcp.broadcastAddress = homeText(desc, "wcp_address");
        wcp.broadcastPort = static_cast<uint16_t>(platform::intValue(desc.value("wcp_port", Value(0))));
        f.wcpController = makeWCPControllerFactory(wcp);
      }
      auto tsi = TessaraServiceIntegrator::initService(std::move(f));
      if (atHome) {
        // Discovered models are shown by what the home's feature file lets this application open.
        std::weak_ptr<TessaraServiceIntegrator> weak = tsi;
        TessaraServiceIntegrator::WCPFeatureSource source;
        source.featureManager = [weak] {
          auto t = weak.lock();
          return t ? t->featureManager() : nullptr;
        };
        tsi->setWCPFeatureSource(source);
      }
      auto o = OpenAccessAPI::NetOptions::fromSettings();
      const std::string domain = homeText(desc, "domain");
      o.trustedSuffixes = {domain};
      o.caFile = homeText(desc, "ca_file");
      for (const char* name : {"api.", "eu.", "us.", "www.", "wwwapi."})
        o.resolve.push_back(name + domain + ":" + homePort(desc, "cloud_port") + ":" + homeText(desc, "address"));
      tsi->setCloudNetOptions(o, "api." + domain + ":" + homePort(desc, "cloud_port"));
      if (!tsi->theWorker()) tsi->renewTunnelWorker();
      return tsi;
    });
    standin_pages::reset();
    registerDevicePages();
    if (!realLists) {
      HubPages::registerPage("RemoteDeviceListViewController", [] { return std::make_shared<TestDeviceList>(false); });
      HubPages::registerPage("LocalDeviceListViewController", [] { return std::make_shared<TestDeviceList>(true); });
    }
    DeviceListViewCell::setIconNetworkOptions({{"content." + homeText(desc, "domain") + ":" +
                                                homePort(desc, "content_port") + ":" + homeText(desc, "address")},
                                               homeText(desc, "ca_file")});
    resetPresenter();
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    if (auto root = hub->mainRootController()) {
      if (auto master =
              std::dynamic_pointer_cast<ServiceControllerPage>(root->splitViewController()->serviceNavController()))
        master->switchViewControllerWithServiceMode(2, false);
    }
    loop.runUntilIdle();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    if (signIn) signInToHome();
  }

  // The cloud list's size after the sign-in: the home's account, unless a test scripts its own list.
  size_t expectedDevices = homeDeviceCount();
  // Local discovery speaks to the home network's cameras on loopback (set before startHub).
  bool discoveryAtHome = false;

  void signInToHome() {
    auto& tsi = hub->tsi();
    ASSERT_TRUE(waitFor([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); }));
    hub->signInToTessaraByAccount(homeText(demo(), "account"), homeText(demo(), "password"), answers);
    ASSERT_TRUE(waitFor([&] { return !answers->events.empty(); }));
    ASSERT_TRUE(answers->events.front() == 0x100 || answers->events.front() == 0x10D)
        << "answer " << answers->events.front();
    hub->forceCloseProgressHUD();
    ASSERT_TRUE(hub->remoteDevice());
    ASSERT_EQ(hub->remoteDevice()->count(), expectedDevices);
    ASSERT_TRUE(waitFor([&] { return hub->dicAppList().is_object() && hub->dicAppList().size() >= 8; }))
        << hub->dicAppList().dump();
    // What the sign-in page does with a new cloud list on a phone: the cloud tab shows the list.
    if (auto tabs = hub->mainTabBarController()) tabs->switchViewControllerWithNewData(true, true);
    platform::RunLoop::main().runUntilIdle();
  }

  void TearDown() override {
    driver.reset();
    if (hub) {
      if (auto& tsi = hub->tsi()) tsi->releaseCloudDevices(false);
      hub->unInit();
    }
    hub.reset();
    TessaraGlobalHandler::resetSharedInstance();
    TessaraGlobalHandler::setIntegratorMaker({});
    resetPresenter();
    window.reset();
    standin_pages::reset();
    platform::RunLoop::main().runUntilIdle();
    platform::ui::Application::shared().reset();
  }

  static void resetPresenter() {
    auto p = myUIString::sharedInstance();
    p->discardQueuedAlerts();
    platform::ui::Application::shared().dismissAllAlerts();
    p->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
  }
  // Waits for what a peer or the hub does: socket work in real time, the hub's and the tunnel
  // road's timers on the virtual clock, which moves in small steps while nothing else is ready.
  // Bounded in steps (at most 30 s of virtual time) and in real time.
  static bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int step = 0; step < 600 && std::chrono::steady_clock::now() < end; ++step) {
      if (loop.runUntil(pred, std::chrono::milliseconds(20))) return true;
      loop.advanceSeconds(0.05);
    }
    return pred();
  }

  // The test lists the hub's roots show.
  std::shared_ptr<TestDeviceList> cloudList() const {
    if (auto tabs = hub->mainTabBarController()) {
      for (auto& vc : tabs->viewControllers())
        if (auto l = std::dynamic_pointer_cast<TestDeviceList>(vc); l && !l->isLocal()) return l;
      return nullptr;
    }
    auto master = serviceController();
    return master ? std::dynamic_pointer_cast<TestDeviceList>(master->remoteList()) : nullptr;
  }
  std::shared_ptr<TestDeviceList> localList() const {
    if (auto tabs = hub->mainTabBarController()) {
      for (auto& vc : tabs->viewControllers())
        if (auto l = std::dynamic_pointer_cast<TestDeviceList>(vc); l && l->isLocal()) return l;
      return nullptr;
    }
    auto master = serviceController();
    return master ? std::dynamic_pointer_cast<TestDeviceList>(master->localList()) : nullptr;
  }
  std::shared_ptr<StandInServiceController> serviceController() const {
    auto root = hub->mainRootController();
    return root ? std::dynamic_pointer_cast<StandInServiceController>(
                      root->splitViewController()->serviceNavController())
                : nullptr;
  }
  // The index of the cloud device of the group ("CAMERA", "ROUTER", "NVR") in the hub's container.
  int64_t cloudIndexOfGroup(const std::string& group) const {
    auto list = hub->remoteDevice();
    for (size_t i = 0; list && i < list->count(); ++i)
      if (const auto* d = list->dictionaryAt(static_cast<int64_t>(i)); d && platform::stringValue(*d, "group") == group)
        return static_cast<int64_t>(i);
    return -1;
  }

  static std::string& savedName() {
    static std::string s;
    return s;
  }
  static std::filesystem::path& folder() {
    static std::filesystem::path p;
    return p;
  }
  static std::unique_ptr<tessara::peers::HomeNetwork>& home() {
    static std::unique_ptr<tessara::peers::HomeNetwork> h;
    return h;
  }
  static Value& description() {
    static Value v;
    return v;
  }

  std::shared_ptr<TessaraGlobalHandler> hub;
  std::shared_ptr<platform::ui::Window> window;
  std::unique_ptr<platform::ui::testing::Driver> driver;
  std::shared_ptr<AccountAnswers> answers = std::make_shared<AccountAnswers>();
};

class DeviceListHomeOnIdiom : public DeviceListHome, public ::testing::WithParamInterface<bool> {
 protected:
  bool tablet() const { return GetParam(); }
};

}  // namespace devicetests
