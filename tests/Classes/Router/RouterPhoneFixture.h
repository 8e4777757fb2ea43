#pragma once
// The phone router pages over the real hub, integrator and router controller, against the
// simulated router on loopback, on the virtual clock: the main page pushed over a list page in a
// navigation of its own, its read answered by the router's tunnel as the tunnel worker reports it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/HubFixture.h"
#include "Classes/Core/RouterHanlder.h"
#include "Classes/Core/routerDataPool.h"
#include "Classes/Router/CloudGateViewController.h"
#include "Classes/Router/LANInfo.h"
#include "Classes/Router/LAN_NetworkKey.h"
#include "Classes/Router/LAN_SecurityMode.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_router.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/router/RouterPeer.h"
#include "platform/ui/NavigationController.h"

class RouterPhoneTest : public HubTestBase {
 protected:
  static constexpr const char* kNo = "12345678";

  void SetUp() override { startHub(false); }
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    gate.reset();
    nav.reset();
    handler.reset();
    if (integrator) integrator->releaseService();
    integrator.reset();
    peer.reset();
    HubTestBase::TearDown();
  }

  // The router on the local network (127.0.0.2) or behind a relay (its end is 127.0.0.1).
  void startRouter(bool relay = false) {
    TSIModuleFactories f;
    f.routerController = makeRouterControllerFactory();
    integrator = TessaraServiceIntegrator::initService(f);
    handler = RouterHanlder::initWithTSI(integrator);
    hub->setRouterHandler(handler);
    tessara::peers::RouterPeer::Options o;
    o.bindAddress = relay ? "127.0.0.1" : "127.0.0.2";
    peer = std::make_unique<tessara::peers::RouterPeer>(o);
    relay_ = relay;
    auto d = tessaraDevice::initWithDict(platform::Value{{"tessara_id", kNo},
                                                         {"mac", "B0:C5:54:00:00:99"},
                                                         {"device_model", "TR-100"},
                                                         {"online", "1"},
                                                         {"auth_key", "key-1"},
                                                         {"signal_addr", "sig.test"},
                                                         {"password", peer->config()["PASSWORD"]}});
    d->findDeviceType("ROUTER");
    d->device_cap = 0;
    d->device_property = 0x1A;
    integrator->loginResult().push_back(d);
    router = d;
  }
  void tunnelUp() {
    // The tunnel worker tells the way it found first (3 a relay, 1 the local network).
    handler->onTSIRouter(kNo, 0x20A, "", relay_ ? 3 : 1, std::any(platform::Value{{"query_type", 0x100}}));
    router->enable_Tunnel = true;
    router->connectionType = relay_ ? 3 : 1;
    router->tunnel_info = peer->connInfo();
    router->tunnel_info["PASSWORD"] = router->device_info["device_password"];
    integrator->routerTunnelReady(router);
  }
  platform::Value device(platform::Value features) const {
    return platform::Value{{"korvono", kNo}, {"name", "Gate"},   {"model", "TR-100"},
                           {"hw_ver", "A1"}, {"feature", features}, {"LocalIp", "192.168.0.1"}};
  }
  // Pushes the main page over a list page; with a router started, its read comes in.
  void openGate(platform::Value features = platform::Value::array({"Basic", "2.4G", "5G", "Internet"}),
                bool read = true) {
    list = std::make_shared<platform::ui::ViewController>();
    nav = std::make_shared<platform::ui::NavigationController>(list);
    window->setRootViewController(nav);
    gate = std::make_shared<CloudGateViewController>();
    gate->setPageArguments(platform::Value{{"routerData", device(features)}});
    nav->pushViewController(gate, false);
    platform::RunLoop::main().runUntilIdle();
    if (!read) return;
    tunnelUp();
    ASSERT_TRUE(waitFor([&] { return gate->pool() != nullptr; }));
    settle();
  }
  // Pages travel in real time; the controller paces its requests on the virtual clock, moved on
  // in steps of 0.1 s while the condition is not met (at most 5 s).
  bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 50; ++i) {
      if (loop.runUntil(pred, std::chrono::milliseconds(100))) return true;
      loop.advance(std::chrono::milliseconds(100));
    }
    return loop.runUntil(pred, std::chrono::seconds(2));
  }
  // Ends pushes, pops and fades.
  void settle() {
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    window->layoutIfNeeded();
  }
  std::shared_ptr<platform::ui::ViewController> top() const { return nav->topViewController(); }
  // Opens the LAN row (the last row) and answers the first-change notice when it shows later.
  std::shared_ptr<LANInfo> openLan() {
    platform::ui::testing::Driver driver(window);
    driver.selectRow(gate->table(), {0, gate->rowCount() - 1});
    settle();
    return std::dynamic_pointer_cast<LANInfo>(top());
  }
  void answerNotice() {
    platform::ui::testing::Driver driver(window);
    if (driver.hasAlert() && driver.alertTag() == 2305) driver.answerAlert("UI_BTN_OK");
    platform::RunLoop::main().runUntilIdle();
  }
  void back() {
    platform::ui::testing::Driver driver(window);
    driver.tapBarButton(top()->navigationItem().leftBarButtonItem());
    settle();
  }

  std::shared_ptr<TessaraServiceIntegrator> integrator;
  std::shared_ptr<tessaraDevice> router;
  std::shared_ptr<RouterHanlder> handler;
  std::unique_ptr<tessara::peers::RouterPeer> peer;
  std::shared_ptr<platform::ui::ViewController> list;
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<CloudGateViewController> gate;
  bool relay_ = false;
};
