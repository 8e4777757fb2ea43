#pragma once
// The wizard's first pages against the real hub and integrator on the virtual clock, phone or
// tablet: a feature file with the model's install guides, the out-of-box camera and other
// discovery devices on the loopback LAN, and Bluetooth LE setup devices on the simulated radio.
#include <string>
#include <vector>

#include "SetupFixture.h"
#include "peers/ble/SetupPeripheral.h"

namespace setuptest {

// "TC-3000" revision "B1" has every guide; "TC-4000" offers two methods for a manual setup and
// "TC-5000" none but Bluetooth LE from its QR code.
constexpr const char* kGuideDocument = R"({"Device": {"Camera": {
  "TC-3000": {"Hardware": {"B1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["ble"], "manual": ["direct"],
      "power": ["power_camera"], "outfit": ["outfit_camera"], "wps": ["wps_press_router", "wps_press_camera"],
      "ethernet": ["plug_ethernet", "plug_power", "unplug_ethernet_outdoor"], "direct": ["direct_led_blink"],
      "ble": ["ble_led_blink", "unplug_ethernet_outdoor"], "plc": []}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-4000": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "manual": ["direct", "ethernet"], "direct": ["direct_led_blink"]}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}}}},
  "Config": {"uap": {"ios": "https://apps.example.test/tessara"}}})";

constexpr const char* kBLEName = "TC-3000-4D01";
constexpr const char* kPin = "482913";

class GuideHub : public SetupHub {
 protected:
  static Options guideOptions(bool tablet) {
    Options o;
    o.tablet = tablet;
    o.openPassword = false;
    o.featureDocument = kGuideDocument;
    return o;
  }
  void startGuide(Options o) {
    ASSERT_NO_FATAL_FAILURE(start(o));
    startSetupLog();
    auto radio = testRadio();
    radio->removeAllPeripherals();
    radio->setState(platform::ble::ManagerState::PoweredOn);
    hub->setCurrentSetupDevModel(std::string("TC-3000"));
  }
  void TearDown() override {
    myUIString::sharedInstance()->reSetAlert();
    testRadio()->removeAllPeripherals();
    peripherals.clear();
    SetupHub::TearDown();
  }

  // Opens the wizard's first page of the test, as the QR page will.
  // On tablets the wizard's own navigation starts with a stand-in of the QR page, so the pages
  // under test can go back as they do on phones.
  void open(const std::shared_ptr<platform::ui::ViewController>& p) {
    if (tablet_ && !wizardNav) {
      wizardNav = tessaraBaseNavigationController::create(std::make_shared<platform::ui::ViewController>());
      hub->pushViewController(wizardNav);
      advance(1);
    }
    nav()->pushViewController(p, true);
    advance(1);
    window->layoutIfNeeded();
  }
  // Ends the wizard's pages opened so far (the next open starts afresh).
  void closeWizard() {
    hub->forceCloseProgressHUD();
    myUIString::sharedInstance()->reSetAlert();
    if (tablet_) {
      if (wizardNav) hub->popViewController(wizardNav);
      wizardNav.reset();
    } else {
      hub->mainNavigationController()->popToViewController(hub->mainTabBarController(), false);
    }
    advance(1);
  }
  template <class Page>
  std::shared_ptr<Page> topAs() const {
    return std::dynamic_pointer_cast<Page>(top());
  }
  template <class Page>
  size_t pagesOnStack() const {
    size_t n = 0;
    for (const auto& vc : nav()->viewControllers())
      if (std::dynamic_pointer_cast<Page>(vc)) ++n;
    return n;
  }
  static std::string barTitle(const platform::ui::BarButtonItemPtr& item) {
    if (!item) return {};
    if (item->customView()) return platform::ui::testing::Driver::textOf(*item->customView());
    return item->title();
  }
  bool tapRight(const std::shared_ptr<platform::ui::ViewController>& p) {
    return driver().tapBarButton(p->navigationItem().rightBarButtonItem());
  }
  bool tapLeft(const std::shared_ptr<platform::ui::ViewController>& p) {
    return driver().tapBarButton(p->navigationItem().leftBarButtonItem());
  }
  // ---- Bluetooth LE ----
  std::shared_ptr<tessara::peers::SetupPeripheral> addPeripheral(tessara::peers::SetupPeripheralConfig c) {
    auto p = std::make_shared<tessara::peers::SetupPeripheral>(c);
    testRadio()->addPeripheral(p);
    peripherals.push_back(p);
    return p;
  }
  static tessara::peers::SetupPeripheralConfig peripheralConfig(const std::string& name, const std::string& id) {
    tessara::peers::SetupPeripheralConfig c;
    c.name = name;
    c.identifier = id;
    c.pin = kPin;
    c.mac = kMac;
    c.firmware = "1.4.2";
    return c;
  }

  std::vector<std::shared_ptr<tessara::peers::SetupPeripheral>> peripherals;
};

}  // namespace setuptest
