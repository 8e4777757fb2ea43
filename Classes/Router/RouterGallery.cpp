/*
 * Builds the gallery's named router screens from fixed data, without asking a router. A screen
 * function opens the real pages in a window, hands them a reply as the hub would, and then pushes
 * further pages until the named one is on top. The run loop is drained between steps, because a
 * later step relies on the page before it being in place. The screen name is passed all the way
 * down and compared there, so a name in the table at the end and the comparisons in these
 * functions must change together.
 */
#include "RouterGallery.h"

#include "Classes/Core/routerDataPool.h"
#include "ClientTableViewController.h"
#include "CloudGateViewController.h"
#include "EmailSettingView.h"
#include "EventNotificationView.h"
#include "InternetView.h"
#include "LANInfo.h"
#include "LAN_NetworkKey.h"
#include "LAN_SecurityMode.h"
#include "RouterDeviceVC.h"
#include "RouterNewSettingVC.h"
#include "RouterSettingMailPages.h"
#include "RouterStatusVC.h"
#include "VisitedHistory.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

// Every call builds a new pool, so a screen may change its values without touching another screen.
// The 2.4 GHz band is on with a WPA type, the 5 GHz band is off with WEP, whose key "abcde" has
// one of the two lengths isValidAuthKey accepts.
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

// Fills the client list in three batches, and their order matters: the waiting choice below and
// pushClientScreens pick clients by position, so a new client belongs at the end.
std::shared_ptr<routerDataPool> RouterGallery::clientPool() {
  auto p = std::make_shared<routerDataPool>();
  p->addToConnDictionary(Value::array(
      {Value{{"ip_address", "192.168.0.23"}, {"mac", "A4:5E:60:01:02:03"}, {"host_name", "laptop"}, {"group", 1}},
       Value{{"ip_address", "192.168.0.40"}, {"mac", "B8:27:EB:AA:BB:CC"}, {"host_name", "tv & media"}, {"group", 1}}}));
  p->addToConnDictionary(Value::array({Value{{"mac", "DE:AD:BE:EF:00:01"}, {"host_name", "Unknown device"}, {"group", 4}}}));
  p->addToConnDictionary(Value::array(
      {Value{{"mac", "00:11:22:33:44:55"}, {"host_name", "printer"}, {"enable", "1"}, {"group", 2}},
       Value{{"mac", "66:77:88:99:AA:BB"}, {"host_name", "console"}, {"enable", "0"}, {"group", 2}}}));
  // A choice waiting for the next apply: the television blocked.
  p->connDictionary[1]["new_block"] = "1";
  return p;
}

void RouterGallery::pushClientScreens(NavigationController& nav, const std::string& screen) {
  // The client screens use a pool of their own, not the one the first page was given.
  auto pool = screen == "router-clients-empty" ? std::make_shared<routerDataPool>() : clientPool();
  auto list = std::make_shared<ClientTableViewController>();
  list->setPageArguments(Value{{"korvono", "TSDEMO02"}, {"bNeedUpdate", true}});
  list->setRouterPool(pool, "TSDEMO02");
  nav.pushViewController(list, false);
  if (screen == "router-clients" || screen == "router-clients-empty") return;
  // Lets the list page finish its push and its queued work before the next page goes on top.
  platform::RunLoop::main().runUntilIdle();
  const bool none = screen == "router-client-none";
  // A reference into the pool's array, so the array must not grow or be replaced while it is in
  // use below. Position 3 is meant for a client without an "ip_address", position 0 for one that
  // has both addresses.
  const Value& client = pool->connDictionary[none ? 3 : 0];
  auto page = std::make_shared<VisitedHistory>();
  // For the self screen the interface carries the IP and, in lower case, the MAC of the client at
  // position 0, so the page shows the device itself. The other screens get an empty list, which
  // matches no client.
  page->setNetworkInterfaces(screen == "router-client-self"
                                 ? Value::array({Value{{"NetworkInterfaceInfo_Ip", "192.168.0.23"},
                                                       {"NetworkInterfaceInfo_Mac", "a4:5e:60:01:02:03"}}})
                                 : Value::array());
  page->setDeviceMAC(platform::stringValue(client, "mac"));
  page->setDname(platform::stringValue(client, "host_name"));
  page->setIpaddr(platform::stringValue(client, "ip_address"));
  page->setKorvono("TSDEMO02");
  page->setBBlock(platform::stringValue(client, "new_block") == "1");
  page->setRouterPool(pool);
  nav.pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  // The router's visit log, as the hub hands it on (the router writes this MAC in lower case).
  RouterResponseData log;
  // The log names only the client at position 0, so the page of router-client-none finds no entry
  // under its own MAC. The 0x10B inside the data is 267, the number RouterDeviceVC also tests for.
  log.event = 0x102;
  log.data = Value{{"a4:5e:60:01:02:03", Value::array({Value{{"dns", "www.example.com"}, {"time", "2026-12-13 10:00:01"}},
                                                      Value{{"dns", "news.example.org"}, {"time", "2026-12-13 10:00:05"}}})},
                   {"TSI Event", 0x10B}};
  page->onRouterDidReceiveData(log);
}

void RouterGallery::pushMailScreens(NavigationController& nav, routerDataPool& sample, const std::string& screen) {
  // A copy, so the remote and mail values written below do not reach the pool that the first page
  // holds.
  auto pool = std::make_shared<routerDataPool>(sample);
  auto& loop = platform::RunLoop::main();
  const auto push = [&](std::shared_ptr<ViewController> vc) {
    nav.pushViewController(vc, false);
    // Drained after each push, so that the new page is in place before another is pushed or the
    // top page is asked for.
    loop.runUntilIdle();
  };
  // rfind with position 0 can match only at the start, which makes it a prefix test:
  // router-remote-on, -off and -port all come in here, and only the last goes one page deeper.
  if (screen.rfind("router-remote", 0) == 0) {
    pool->netDictionary["server_allow_wan_http"] = screen == "router-remote-off" ? "false" : "true";
    pool->netDictionary["server_wan_port_http"] = "8080";
    auto page = std::make_shared<InternetView>();
    page->setRouterPool(pool, "TSDEMO02");
    push(page);
    if (screen == "router-remote-port") {
      auto port = std::make_shared<Internet_Port>();
      port->setRouterPool(pool);
      push(port);
    }
    return;
  }
  // The complete mail settings serve as the base. The next two tests either replace them all by a
  // single empty sender or change just the sender and server addresses to another domain.
  pool->emailDictionary = Value{{"email_to_addr", "owner@example.com"},   {"email_from_email_addr", "home.router@gmail.com"},
                                {"email_server_addr", "smtp.gmail.com"}, {"email_port", "587"},
                                {"email_acc_name", "home.router"},      {"email_pass", "gallery-pass"},
                                {"email_secret", "true"},               {"email_smtp_auth", "true"}};
  if (screen == "router-notify-nosender") pool->emailDictionary = Value{{"email_from_email_addr", ""}};
  if (screen == "router-email-other") {
    pool->emailDictionary["email_from_email_addr"] = "home@example.com";
    pool->emailDictionary["email_server_addr"] = "smtp.example.com";
  }
  auto notify = std::make_shared<EventNotificationView>();
  notify->setRouterPool(pool, "TSDEMO02");
  push(notify);
  if (screen.rfind("router-notify", 0) == 0) return;
  // The mail page is opened by the notification page itself rather than built here, so it has to
  // be fetched from the top of the stack afterwards. If another page is there, the cast gives null
  // and the screen stays as it is.
  notify->openEmailSetting();
  loop.runUntilIdle();
  auto email = std::dynamic_pointer_cast<EmailSettingView>(nav.topViewController());
  if (!email) return;
  if (screen == "router-email") {
    // A new address being typed: the field proposes the provider's domain.
    email->addressField()->setText("home.router");
    // Called after the text is set, because the proposal has to belong to "home.router" and not to
    // what the field held before.
    email->addressField()->forceRefreshAutocompleteText();
  } else if (screen == "router-email-providers") {
    email->openProviderPicker();
  } else if (screen == "router-email-secret") {
    email->openSecretPicker();
  }
  loop.runUntilIdle();
}

namespace {

// The tablet's router pages lie on a 1024 x 768 screen, on a tablet whatever idiom is asked for.
std::shared_ptr<Window> tabletWindow() {
  auto& app = Application::shared();
  // Idiom and size belong to the shared Application and are set before any page exists:
  // RouterDeviceVC, for one, takes its frames from the screen bounds when its view loads.
  app.setIdiom(UserInterfaceIdiom::Pad);
  app.setScreenSize({1024, 768});
  return Gallery::whiteWindow({1024, 768});
}

// The router as the device list opens its tablet pages: both bands, the application's own.
Value tabletArguments() {
  return Value{{"InfoDict", Value{{"korvono", "TSDEMO02"},
                                  {"name", "Living room router"},
                                  {"app", Value::array({platform::app::infoString("CFBundleName")})},
                                  {"device_feature", Value::array({"2.4G", "5G"})}}}};
}

// The tablet settings page and its detail pages, on a tablet whatever idiom is asked for.
std::shared_ptr<Window> settingsScreen(const std::string& screen, bool) {
  auto window = tabletWindow();
  auto page = std::make_shared<RouterNewSettingVC>();
  page->setPageArguments(tabletArguments());
  auto nav = std::make_shared<NavigationController>(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto& loop = platform::RunLoop::main();
  // The page has loaded and worked off its queue before the reply is delivered, as it would be
  // with a reply that comes later.
  loop.runUntilIdle();
  auto pool = RouterGallery::samplePool();
  // The sample pool has the 5 GHz band off, so it is switched on here for all screens except
  // router-settings-off. That band then has the fixed channel 36, while the 2.4 GHz band keeps its
  // automatic choice.
  pool->lan5gDictionary["f_enable"] = screen == "router-settings-off" ? "0" : "1";
  pool->lan5gDictionary["f_auto_channel"] = "0";
  pool->lan5gDictionary["f_channel"] = "36";
  pool->lanDictionary["f_channel"] = "6";
  pool->netDictionary["server_allow_wan_http"] = "true";
  pool->netDictionary["server_wan_port_http"] = "8080";
  pool->emailDictionary = Value{{"email_from_email_addr", screen == "router-settings-mail-other" ? "home@example.com"
                                                                                                 : "home.router@gmail.com"},
                                {"email_server_addr", "smtp.example.com"}, {"email_port", "587"},
                                {"email_acc_name", "home"}, {"email_pass", "gallery-pass"}, {"email_secret", "true"}};
  // Set before the reply is handed over, so that the value is already there when the page works on
  // it.
  if (screen == "router-settings-relay") page->m_lastConnType = 3;
  RouterResponseData r;
  r.event = 0x100;
  // The reply's data is a std::any, which gives its content back only under the exact type stored.
  // Here that is the shared pointer to the pool, whereas a visit log is stored as a Value.
  r.data = pool;
  page->onRouterDidReceiveData(r);
  const auto push = [&](std::shared_ptr<ViewController> vc) {
    nav->pushViewController(vc, false);
    loop.runUntilIdle();
  };
  // The detail pages are built from the page's edited groups, so this chain stands after the
  // reply. The names router-settings, -off and -relay match no branch and leave the main settings
  // page on top.
  if (screen == "router-settings-security" || screen == "router-settings-key") {
    auto security = std::make_shared<RouterSettingSecurityVC>(page->editedGroup(RouterNewSettingVC::kWifi24));
    push(security);
    if (screen == "router-settings-key") security->pushToSetNetworkKey();
  } else if (screen == "router-settings-channel-24" || screen == "router-settings-channel-5") {
    const bool five = screen == "router-settings-channel-5";
    push(std::make_shared<RouterSettingWirelessVC>(
        page->editedGroup(five ? RouterNewSettingVC::kWifi5 : RouterNewSettingVC::kWifi24), five));
  } else if (screen == "router-settings-remote" || screen == "router-settings-port") {
    auto remote = page->editedGroup(RouterNewSettingVC::kRemote);
    // Both remote pages get the same group from one editedGroup call, so the port page is built on
    // what the remote page was given.
    push(std::make_shared<RouterSettingRemoteVC>("203.0.113.7", remote));
    if (screen == "router-settings-port") push(std::make_shared<RouterSettingRemotePortVC>(remote));
  } else if (screen.rfind("router-settings-mail", 0) == 0 || screen == "router-settings-event" ||
             screen == "router-settings-vendors") {
    auto event = std::make_shared<RouterSettingEventVC>(page->editedGroup(RouterNewSettingVC::kNotification),
                                                        page->editedGroup(RouterNewSettingVC::kEmail));
    // The mail and vendor screens are reached through the event page, which opens the mail page
    // itself; router-settings-event stops here.
    push(event);
    if (screen != "router-settings-event") {
      event->openMailPage();
      loop.runUntilIdle();
      if (screen == "router-settings-vendors")
        if (auto mail = std::dynamic_pointer_cast<RouterSettingMailVC>(nav->topViewController())) mail->openVendorList();
    }
  }
  Gallery::settle(*window);
  return window;
}

// The tablet status page and a client's page, on a tablet whatever idiom is asked for.
std::shared_ptr<Window> statusScreen(const std::string& screen, bool) {
  auto window = tabletWindow();
  auto status = std::make_shared<RouterStatusVC>();
  status->setPageArguments(tabletArguments());
  auto nav = std::make_shared<NavigationController>(status);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  auto pool = screen == "router-status-empty" ? std::make_shared<routerDataPool>() : RouterGallery::clientPool();
  if (screen != "router-status-empty") {
    auto sample = RouterGallery::samplePool();
    // Only the three settings dictionaries are taken from the sample. Taking the whole pool would
    // replace the clients of clientPool, whose list the status page is to show.
    pool->lanDictionary = sample->lanDictionary;
    pool->lanDictionary["router_model"] = "TR-1200AC";
    pool->lan5gDictionary = sample->lan5gDictionary;
    pool->netDictionary = sample->netDictionary;
  }
  RouterResponseData r;
  r.event = 0x100;
  r.data = pool;
  status->onRouterDidReceiveData(r);
  if (screen == "router-device") {
    auto page = std::make_shared<RouterDeviceVC>();
    // Given to the page directly and not as a reply, so it needs no "TSI Event" number.
    const Value log{{"a4:5e:60:01:02:03", Value::array({Value{{"dns", "www.example.com"}, {"time", "2026-12-13 10:00:01"}},
                                                        Value{{"dns", "news.example.org"}, {"time", "2026-12-13 10:00:05"}}})}};
    // The first connected client exists because router-device uses the filled pool. No receiver
    // for the choice is passed; onBlockRow tests for that before it calls one.
    page->setClient(status->connectionList()[0], log, "TSDEMO02", nullptr);
    // An empty list takes the place of the hub's interfaces, so the client is not taken for this
    // tablet and the Block row is drawn.
    page->setNetworkInterfaces(Value::array());
    nav->pushViewController(page, false);
  }
  Gallery::settle(*window);
  return window;
}

// Opens the phone's router page first for every screen and delivers the pool to it. The name then
// decides whether to stop there, go to the mail or client screens, or go down the Wi-Fi pages.
std::shared_ptr<Window> phoneScreen(const std::string& screen, bool) {
  auto window = Gallery::stage(false);
  auto gate = std::make_shared<CloudGateViewController>();
  gate->setPageArguments(Value{{"routerData", Value{{"korvono", "TSDEMO02"},
                                                    {"name", "Living room router"},
                                                    {"feature", Value::array({"Basic", "2.4G", "5G", "Internet"})}}}});
  auto nav = std::make_shared<NavigationController>(gate);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  auto pool = RouterGallery::samplePool();
  // A change waiting under the 5 GHz key, the one postKey gives for that band. It is put in before
  // the reply, so the page receives the pool with the change already in it.
  if (screen == "router-panel") pool->postCGIDictionary["wireless_5g"] = Value{{"settingsChanged", "1"}};
  RouterResponseData r;
  r.event = 0x100;
  r.data = pool;
  r.connType = 1;
  gate->onRouterDidReceiveData(r);
  // Called by hand after the reply, when the page has already been given the pool with the waiting
  // change.
  if (screen == "router-panel") gate->viewWillAppear(false);
  if (screen.rfind("router-remote", 0) == 0 || screen.rfind("router-notify", 0) == 0 ||
      screen.rfind("router-email", 0) == 0) {
    RouterGallery::pushMailScreens(*nav, *pool, screen);
    Gallery::settle(*window);
    return window;
  }
  // The prefix covers the list screens as well as the single-client ones. These tests return
  // early, because a name that got past them would end on the Wi-Fi pages.
  if (screen.rfind("router-client", 0) == 0) {
    RouterGallery::pushClientScreens(*nav, screen);
    Gallery::settle(*window);
    return window;
  }
  // Each further name goes one page deeper: router-lan stops at the band page, router-security at
  // the security page, router-key at the key page. router-security is not compared by name, so an
  // unknown name would end there too.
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
  Gallery::settle(*window);
  return window;
}

}  // namespace

const Gallery& RouterGallery::gallery() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. A new screen needs its name here, beside the function that draws it, and a branch in
  // that function if it differs from the default path.
  static const Gallery g(
      {{{"router-main", "router-panel", "router-lan", "router-security", "router-key", "router-clients",
         "router-clients-empty", "router-client", "router-client-none", "router-client-self"},
        phoneScreen},
       {{"router-status", "router-status-empty", "router-device"}, statusScreen},
       {{"router-settings", "router-settings-off", "router-settings-relay", "router-settings-security",
         "router-settings-key", "router-settings-channel-24", "router-settings-channel-5", "router-settings-remote",
         "router-settings-port", "router-settings-event", "router-settings-mail", "router-settings-mail-other",
         "router-settings-vendors"},
        settingsScreen},
       {{"router-remote-on", "router-remote-off", "router-remote-port", "router-notify", "router-notify-nosender",
         "router-email", "router-email-other", "router-email-providers", "router-email-secret"},
        phoneScreen}});
  return g;
}
