#include "RouterGallery.h"

#include <algorithm>

#include "CloudGateViewController.h"
#include "Classes/Core/routerDataPool.h"
#include "LANInfo.h"
#include "LAN_NetworkKey.h"
#include "LAN_SecurityMode.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"

using platform::Value;
using namespace platform::ui;

std::vector<std::string> RouterGallery::screens() {
  return {"router-main", "router-panel", "router-lan", "router-security", "router-key"};
}

std::shared_ptr<routerDataPool> RouterGallery::samplePool() {
  auto p = std::make_shared<routerDataPool>();
  p->lanDictionary = Value{{"router_ip", "192.168.0.1"}, {"router_name", "TR-D100"}, {"f_enable", "1"},
                           {"f_ssid", "home-2g"},         {"f_authentication", "6"},   {"f_wpa_psk", "gallery-key-2g"},
                           {"f_auto_channel", "1"}};
  p->lan5gDictionary = Value{{"f_enable", "0"}, {"f_ssid", "home-5g"}, {"f_authentication", "1"},
                             {"f_wep", "abcde"}, {"f_wep_len", "0"}, {"f_wep_format", "1"}};
  p->netDictionary = Value{{"Ip_address", "203.0.113.7"}, {"uploadSpeed", "5.3"},   {"uploadSpeedUnit", "kbps"},
                           {"downloadSpeed", "1.5"},      {"downloadSpeedUnit", "mbps"}, {"server_allow_wan_http", "false"}};
  p->connDictionary = Value::array({Value{{"mac", "aa"}, {"group", 1}, {"host_name", "laptop"}},
                                    Value{{"mac", "bb"}, {"group", 1}, {"host_name", "phone"}},
                                    Value{{"mac", "cc"}, {"group", 2}, {"host_name", "tv"}}});
  p->emailDictionary = Value{{"email_from_email_addr", "home@example.com"}};
  p->notiDictionary = Value{{"log_enable", "1"}, {"log_userloginfo", "1"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "0"}};
  return p;
}

std::shared_ptr<Window> RouterGallery::build(const std::string& screen, bool) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return nullptr;
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(UserInterfaceIdiom::Phone);
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window->setBackgroundColor(Color::white());
  auto gate = std::make_shared<CloudGateViewController>();
  gate->setPageArguments(Value{{"routerData", Value{{"korvono", "TSDEMO02"},
                                                    {"name", "Living room router"},
                                                    {"feature", Value::array({"Basic", "2.4G", "5G", "Internet"})}}}});
  auto nav = std::make_shared<NavigationController>(gate);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  auto pool = samplePool();
  if (screen == "router-panel") pool->postCGIDictionary["wireless_5g"] = Value{{"settingsChanged", "1"}};
  RouterResponseData r;
  r.event = 0x100;
  r.data = pool;
  r.connType = 1;
  gate->onRouterDidReceiveData(r);
  if (screen == "router-panel") gate->viewWillAppear(false);
  if (screen != "router-main" && screen != "router-panel") {
    auto lan = std::make_shared<LANInfo>();
    lan->setRouterPool(pool, "TSDEMO02");
    lan->setLanConnectType(3);
    lan->setBEditable(true);
    lan->setB5gEditable(true);
    nav->pushViewController(lan, false);
    loop.runUntilIdle();
    if (screen != "router-lan") {
      auto mode = std::make_shared<LAN_SecurityMode>();
      mode->setRouterPool(pool, "");
      nav->pushViewController(mode, false);
      loop.runUntilIdle();
      if (screen == "router-key") {
        auto key = std::make_shared<LAN_NetworkKey>();
        key->setRouterPool(pool, "");
        nav->pushViewController(key, false);
      }
    }
  }
  // Pushes and the panel's slide end on the virtual clock.
  loop.runUntilIdle();
  loop.advanceSeconds(1);
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> RouterGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  Application::shared().reset();
  return img;
}
