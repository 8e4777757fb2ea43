#pragma once
// The real hub and integrator on the virtual clock, phone or tablet, whose discovery controller
// speaks to simulated devices on a loopback LAN. Models "TC-3000" (opens in this application) and
// "TC-0000" (no application) come from a small feature document.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubFixture.h"
#include "Classes/Core/WCPHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/LocalDevicePages.h"
#include "Classes/Devices/ServiceController.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/TcpEchoPeer.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "platform/foundation/SecretStore.h"
#include "platform/net/NetworkReachability.h"
#include "support/ProcessQuiet.h"
#include "support/StandInPages.h"

namespace devicetest {

using namespace std::chrono_literals;

inline tessara::peers::WcpDeviceConfig device(const std::string& mac, const std::string& name,
                                              const std::string& password, bool registered,
                                              const std::string& model = "TC-3000") {
  tessara::peers::WcpDeviceConfig c;
  c.mac = mac;
  c.name = name;
  c.model = model;
  c.password = password;
  c.registered = registered;
  return c;
}

class LocalNetworkHub : public HubTestBase {
 protected:
  // The feature file as the application has it: the discovery list, the model's group and the
  // camera family (304), which lets the integrator make a prepared camera's controller.
  static constexpr const char* kFeatureDocument = R"({"Device": {"Camera": {
        "TC-3000": {"Hardware": {"B1": {"Feature": {"default": [1, 304]}}}, "Config": {"iPhone_app": ["tessara"]}},
        "TC-0000": {"Hardware": {"B1": {"Feature": {"default": [1]}}}, "Config": {"iPhone_app": []}}}}})";

  // Devices join the LAN before the hub starts; the hub's own discovery handler speaks to them.
  void startOnLan(bool tablet, const char* featureDocument = kFeatureDocument) {
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kPasswordDefaultsKey);
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kDeviceDefaultsKey);
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    httpCheck = std::make_unique<tessara::peers::HeldPort>("127.0.0.1");
    tessaraWCPTransport t;
    t.bindAddress = "127.0.0.1";
    t.broadcastAddress = lan.broadcastAddress();
    t.broadcastPort = lan.port();
    t.httpCheckPort = httpCheck->port();
    const std::string document = featureDocument;
    TessaraGlobalHandler::setIntegratorMaker([t, document] {
      TSIModuleFactories f;
      f.wcpController = makeWCPControllerFactory(t);
      f.featureManager = [document](std::shared_ptr<FeatureManagerDelegate> delegate) {
        FeatureManager::Options o;
        o.server = "https://127.0.0.1:9";
        auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, o);
        m->setConfigDict(platform::Value::parse(document));
        return m;
      };
      return TessaraServiceIntegrator::initService(f);
    });
    startAppHub(tablet);
  }
  // The hub as the application starts it, with this folder's real pages (the tab bar's and the
  // split view's local list, the tablet master).
  void startAppHub(bool tablet) {
    auto& loop = freshIdiom(tablet);
    auto& d = platform::UserDefaults::standard();
    for (const char* k :
         {"signin", "rating_existed", "rating_count", "AppleLanguages", "status_indicator", "firsttap", "full_duplex",
          "username", "password", "oa_usersite", "email_verified", "account_expired", "keyCountdown", "mute"})
      d.removeObjectForKey(k);
    d.setObject("Settings.LastVersionRun", platform::app::version());
    seam = std::make_shared<RecordingSeam>();
    // The maker's page for devices no application opens yet.
    seam->mobilePages = platform::Value{{"ComingSoon_Portrait", "https://www.cloud.test/soon"},
                                        {"ComingSoon_Landscape", "https://www.cloud.test/soon"}};
    HubIntegratorSeam::install(seam);
    standin_pages::reset();
    registerLocalDevicePages();
    resetPresenter();
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    loop.runUntilIdle();
  }
  void TearDown() override {
    platform::net::setFlagsProvider(nullptr);
    if (hub && hub->tsi()) hub->tsi()->releaseService();
    platform::RunLoop::main().runUntilIdle();
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kPasswordDefaultsKey);
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kDeviceDefaultsKey);
  }
  // The local list the application made: the tablet master's, or the phone's first tab.
  std::shared_ptr<LocalDeviceListViewController> localList() const {
    if (auto root = hub->mainRootController()) {
      auto master = std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController());
      return master ? std::dynamic_pointer_cast<LocalDeviceListViewController>(master->localDeviceListVC()) : nullptr;
    }
    auto tabs = hub->mainTabBarController();
    return tabs ? std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front()) : nullptr;
  }
  // Phones: the local tab chosen, so the list is on screen as after a tap on its tab.
  void showLocalList() {
    if (auto tabs = hub->mainTabBarController()) {
      tabs->setSelectedIndex(1);
      tabs->setSelectedIndex(0);
    }
    window->layoutIfNeeded();
  }
  // Datagrams travel in real time; the virtual clock moves on in 0.1 s steps while the condition
  // is not met, each step once nothing is in flight any more (the peers' threads all asleep), or
  // after 200 ms of real time when something keeps them busy. Bounded in virtual and in real time.
  bool pump(const std::function<bool()>& done, double maxVirtualSeconds = 20) {
    return testsupport::stepUntil(done, maxVirtualSeconds, 200ms);
  }
  // A record the way a scan makes it, for pages opened without a list.
  DeviceWCPInfo recordOf(const tessara::peers::WcpDevicePeer& peer) const {
    DeviceWCPInfo info;
    const auto s = peer.state();
    info.decode(platform::Value{{"mac", s.mac},
                                {"model", s.model},
                                {"name", s.name},
                                {"hwVer", s.hwVer},
                                {"reg", s.registered},
                                {"hasPW", !s.password.empty()},
                                {"apps", platform::Value::array({"tessara"})}});
    return info;
  }
  // Password checks that reached the device.
  static size_t passwordChecks(const tessara::peers::WcpDevicePeer& peer) { return peer.requestCount("7"); }

  tessara::peers::WcpLan lan;
  std::unique_ptr<tessara::peers::HeldPort> httpCheck;
};

}  // namespace devicetest

namespace devicetest {

// A discovery screen that notes the hub's answers (the scan a page relies on).
struct ScanScreen : WCPDelegate {
  std::vector<uint64_t> events;
  void onWCPDidReceiveData(const WCPResponseData& d) override { events.push_back(d.event); }
};

}  // namespace devicetest
