/*
 * Builds the setup wizard's pages in fixed, named states so each can be looked at without a
 * device. A table of screen names is paired with setupScreen, which turns a name into a page, puts
 * it in a navigation controller and a window, and drains the main run loop. After that it applies
 * whatever needs a loaded page: field texts, list rows, alerts and the camera frame. The alert
 * helper, the capture frame source and the video access responder are shared by the process, so
 * setupScreen and clearScreen reset them between screens.
 */
#include "SetupGallery.h"

#include <algorithm>

#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/DeviceModelTableViewController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "Classes/Utility/myUIString.h"
#include "libs/tessaraWCPModule/WCPRecords.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {

// The MAC and model are the same as in galleryNetwork, so the internet type page gets a device and
// a network record that agree.
DeviceWCPInfo galleryDevice() {
  DeviceWCPInfo info;
  info.decode(Value{{"mac", "00:1A:2B:3C:4D:70"},
                    {"model", "TC-3000"},
                    {"name", "Porch"},
                    {"hwVer", "B1"},
                    {"ip", "192.168.1.77"},
                    {"feature", Value::array({"GANTO"})}});
  return info;
}

// A network with a fixed address: DHCP is off, and the static settings and the current ones are
// given equal values, so the pages show one consistent configuration whichever set they read.
std::shared_ptr<tsiDeviceNetInfo> galleryNetwork() {
  deviceNetInfo raw;
  raw.setMac("00:1A:2B:3C:4D:70");
  raw.setModel("TC-3000");
  raw.setDhcp(false);
  // Looping over member pointers gives each group of setters one value. The braced list compiles
  // because its setters share one signature; a setter with another parameter type needs its own
  // call.
  for (auto set : {&deviceNetInfo::setStaticIP, &deviceNetInfo::setCurIP}) (raw.*set)("192.168.1.50");
  for (auto set : {&deviceNetInfo::setStaticNetmask, &deviceNetInfo::setCurNetmask}) (raw.*set)("255.255.255.0");
  for (auto set : {&deviceNetInfo::setStaticGateway, &deviceNetInfo::setCurGateway, &deviceNetInfo::setFirDNS,
                   &deviceNetInfo::setCurFirDNS})
    (raw.*set)("192.168.1.1");
  for (auto set : {&deviceNetInfo::setSecDNS, &deviceNetInfo::setCurSecDNS}) (raw.*set)("8.8.8.8");
  for (auto set : {&deviceNetInfo::setPppoeUser, &deviceNetInfo::setPppoePw, &deviceNetInfo::setSsid,
                   &deviceNetInfo::setWirelessEncKey})
    (raw.*set)("");
  auto n = tsiDeviceNetInfo::initWithObj(raw);
  return n ? n : nullptr;
}

// The list is already in the order the survey page sorts by, case ignored (attic, Bakery, Home
// Net, Neighbour 5G), because showNetworks displays what it is given without sorting. Row numbers
// used elsewhere count from 0 in this order, so inserting an entry shifts them.
std::vector<SiteSurveyTableViewController::Network> galleryNetworks() {
  // The encryption code follows from the security code: attic with security 0 gets encryption 0,
  // Bakery with security 5 gets 2. No Bluetooth LE entry is attached, so these rows look like a
  // camera's own survey.
  auto ap = [](const char* ssid, int secu, int signal) {
    return SiteSurveyTableViewController::Network{
        Value{{"ssid", ssid}, {"wirelessMode", 0}, {"wirelessSecuType", secu}, {"wirelessEncType", secu ? 2 : 0},
              {"wirelessSignal", signal}},
        std::nullopt};
  };
  return {ap("attic", 0, 55), ap("Bakery", 5, 68), ap("Home Net", 5, 90), ap("Neighbour 5G", 2, 75)};
}

// What the camera sees of a sticker: a white label on a grey table with a code-like pattern (the
// three corner squares and modules of a fixed sequence); the reader only shows it.
std::shared_ptr<platform::media::RGBImage> galleryStickerFrame() {
  using platform::media::RGBImage;
  // 25 modules of 8 pixels make a square of 200 by 200.
  const int w = 640, h = 480, modules = 25, side = 8;
  auto img = RGBImage::make(w, h, platform::media::PixelFormat::BGRX);
  if (!img) return nullptr;
  // Centres the square: (640 - 200) / 2 = 220 from the left and (480 - 200) / 2 = 140 from the
  // top.
  const int ox = (w - modules * side) / 2, oy = (h - modules * side) / 2;
  // A fixed seed gives the same pattern on each run, so two pictures of this screen can be
  // compared.
  uint32_t seed = 20261214;
  std::vector<bool> dark(modules * modules);
  // A vector of bool hands out proxy objects instead of references to bool, so the loop variable
  // has to be auto&& to write through.
  for (auto&& d : dark) {
    // Unsigned 32-bit arithmetic wraps around by definition, which the sequence relies on.
    seed = seed * 1664525u + 1013904223u;
    // Bit 28 is taken because the lowest bits of such a sequence repeat after a few steps and
    // would draw visible stripes.
    d = (seed >> 28) & 1;
  }
  // Answers for one corner square with its top left module at mx, my: -1 when the module lies
  // outside its 7 by 7 area, 1 when it is dark, 0 when it is light. Offset (3, 3) is in the core
  // and gives 1, offset (1, 3) is in the light gap between ring and core and gives 0.
  auto finder = [&](int mx, int my, int x, int y) {
    const int dx = x - mx, dy = y - my;
    if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return -1;
    const bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
    const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
    return ring || core ? 1 : 0;
  };
  for (int y = 0; y < h; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < w; ++x) {
      uint8_t v = 140;
      // The label reaches 40 pixels beyond the code on each side, so it covers x from 180 to 459
      // and y from 100 to 379.
      const bool label = x >= ox - 40 && x < ox + modules * side + 40 && y >= oy - 40 && y < oy + modules * side + 40;
      if (label) v = 250;
      const int mx = (x - ox) / side, my = (y - oy) / side;
      // The tests against ox and oy are needed besides the module numbers: integer division rounds
      // toward zero, so x = 219 gives (219 - 220) / 8 = 0 and would pass for the first column.
      if (x >= ox && y >= oy && mx < modules && my < modules) {
        // The three corners are tried in turn, at modules (0, 0), (18, 0) and (0, 18); -1 means
        // the module belongs to none so far.
        int f = finder(0, 0, mx, my);
        if (f < 0) f = finder(modules - 7, 0, mx, my);
        if (f < 0) f = finder(0, modules - 7, mx, my);
        // A light module inside a corner square (0) must stay light, so the sequence is consulted
        // only for modules outside all three squares.
        const bool on = f >= 0 ? f == 1 : dark[my * modules + mx];
        if (on) v = 20;
      }
      // Four bytes per pixel in BGRX order; equal blue, green and red give a grey, and the fourth
      // byte is filler.
      row[x * 4 + 0] = v;
      row[x * 4 + 1] = v;
      row[x * 4 + 2] = v;
      row[x * 4 + 3] = 0xFF;
    }
  }
  return img;
}

// Works in two passes over the name: the first picks the page, the second, after the window is up,
// brings it into its state. Names that share a prefix share a page, and the second pass tells them
// apart. A name without a branch of its own ends at the wireless page, the last else.
std::shared_ptr<Window> setupScreen(const std::string& screen, bool tablet) {
  auto window = Gallery::stage(tablet);
  myUIString::sharedInstance()->reSetAlert();
  const DeviceWCPInfo device = galleryDevice();
  std::shared_ptr<ViewController> page;
  // Kept beside page with its own type because the password field is filled later, once the view
  // exists.
  std::shared_ptr<DevicePasswordSettingViewController> password;
  if (screen == "setup-password" || screen == "setup-done-alert" || screen == "setup-binding-alert") {
    password = DevicePasswordSettingViewController::initWithNibName("", device);
    page = password;
  } else if (screen == "setup-finish") {
    page = SetupFinishViewController::initWithWCPInfo(device, Value::array());
  } else if (screen.rfind("setup-survey", 0) == 0) {
    // Serves all names beginning with setup-survey. Rows are put in further down for setup-survey
    // and setup-survey-key; setup-survey-empty gets none and so shows the no-network text.
    page = SiteSurveyTableViewController::initDeviceWcpinfo(device);
  } else if (screen.rfind("setup-manual", 0) == 0) {
    page = CustomWiFiSettingTableViewCtrler::initWithWCPInfo(device);
  } else if (screen == "setup-rejoin") {
    page = GuideConnectWifiViewCtrler::initWithModel("TC-3000", "B1", std::nullopt);
  } else if (screen == "setup-close-ap") {
    page = std::make_shared<OnlineSetupCloseApModeViewController>();
  } else if (screen == "setup-rejoin-error") {
    page = std::make_shared<OnlineSetupDuveRureraMobileErrorToWiFiViewController>();
  } else if (screen == "setup-power-on") {
    auto power = DevicePowerOnViewController::initWithModel("TC-3000", "B1", std::nullopt);
    power->imageName = "power_camera";
    page = power;
  } else if (screen.rfind("setup-guide-", 0) == 0) {
    // The guides as the home network's feature file has them: the last step of each.
    const bool ethernet = screen == "setup-guide-ethernet", direct = screen == "setup-guide-direct";
    const uint64_t type = ethernet ? QIGViewController::kEthernet : direct ? QIGViewController::kDirect
                                                                           : QIGViewController::kBLE;
    std::vector<std::string> steps = ethernet ? std::vector<std::string>{"plug_ethernet", "plug_power", "plug_ethernet"}
                                     : direct ? std::vector<std::string>{"direct_led_blink"}
                                              : std::vector<std::string>{"ble_led_blink", "unplug_ethernet_outdoor"};
    // The last step is shown: index 2 of the three ethernet steps, 0 for direct, 1 for Bluetooth
    // LE. It is computed before the call because the call moves steps away, and arguments have no
    // fixed order of evaluation.
    const int64_t index = static_cast<int64_t>(steps.size()) - 1;
    page = QIGViewController::initWithSteps(nullptr, "TC-3000", "B1", index, type, std::move(steps));
  } else if (screen == "setup-ap-not-found") {
    page = ConnecttoCamAPViewCtrler::initWithModel("TC-3000", "B1", std::nullopt);
  } else if (screen == "setup-ble-on") {
    page = BLETurnOnViewController::create();
  } else if (screen == "setup-ble-pin") {
    // The radio's first state goes out before the page listens: the page shows its list, not an
    // alert about a radio the gallery does not have.
    DeviceBLEManager::sharedManager();
    platform::RunLoop::main().runUntilIdle();
    page = BLEDevicePinCodeViewController::create();
  } else if (screen.rfind("setup-qr-", 0) == 0) {
    page = QRCodeViewController::initWithNibName("");
  } else if (screen == "setup-models") {
    page = DeviceModelTableViewController::initWithModels(nullptr, {"TC-2100", "TC-3000", "TC-D100"});
  } else if (screen == "setup-versions") {
    auto versions = DeviceHWTableViewController::initWithHWSelectHandler("TC-2100", nullptr);
    versions->setVersions({"A", "B"});
    page = versions;
  } else if (screen == "setup-methods") {
    page = OnlineSetupListViewController::initWithRows({QIGViewController::kEthernet, QIGViewController::kDirect,
                                                        QIGViewController::kBLE});
  } else if (screen == "setup-wps") {
    page = WPSPromotionViewController::initWithNibName("", "TC-3000", "B1", nullptr);
  } else if (screen == "setup-internettype" || screen == "setup-form") {
    // Both names start from the same page; setup-form then opens a row of it below.
    page = InternetTypeViewController::initWithNibName("", device, galleryNetwork());
  } else {
    auto wireless = DeviceWirelessSettingViewController::initWithNibName("", device);
    page = wireless;
  }
  auto nav = tessaraBaseNavigationController::create(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // Lets the work queued by showing the window finish, so that the states below find loaded fields
  // and tables.
  platform::RunLoop::main().runUntilIdle();
  // Also filled for the two alert screens, so the alert stands over a page with a password
  // entered.
  if (password && password->passwordField()) password->passwordField()->setText("garden42");
  if (screen == "setup-done-alert") {
    myUIString::sharedInstance()->errorAlert(localizedString("successful_title"), localizedString("timezone_succeed"),
                                             {}, DevicePasswordSettingViewController::kTagSetupDone);
  } else if (screen == "setup-binding-alert") {
    myUIString::sharedInstance()->errorAlert(localizedString("account_binding_title"),
                                             localizedString("tessara_account") + ":user@example.com\n\n" +
                                                 localizedString("autobinding_request_description"),
                                             {}, DevicePasswordSettingViewController::kTagBinding);
  } else if (screen == "setup-form") {
    // The casts to a page class from here on are unchecked; they hold because the same name chose
    // that class in the first pass. Changing one branch means changing its partner.
    auto type = std::static_pointer_cast<InternetTypeViewController>(page);
    // Goes through the page's own row handler, as a tap on the second row would.
    type->didSelectRowAtIndexPath(*type->tableView(), IndexPath::forRow(1, 0));
  } else if (screen == "setup-survey" || screen == "setup-survey-key") {
    auto survey = std::static_pointer_cast<SiteSurveyTableViewController>(page);
    survey->showNetworks(galleryNetworks());
    // Row 2 is Home Net in galleryNetworks, a network with a security code, for which a key prompt
    // makes sense.
    if (screen == "setup-survey-key") survey->showKeyPromptForRow(2);
  } else if (screen.rfind("setup-manual-", 0) == 0) {
    auto manual = std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(page);
    manual->chooseSecurity(screen == "setup-manual-none" ? 0 : screen == "setup-manual-wep" ? 1 : 3);
    manual->ssidField()->setText("Home Net");
    // The change handler is called directly after the text is set, so the page hears of it as it
    // would of typing.
    manual->textFieldDidChange(*manual->ssidField());
    // An open network takes no key, so the password field is filled for the other two alone.
    if (screen != "setup-manual-none") {
      manual->passwordField()->setText("secret-key");
      manual->textFieldDidChange(*manual->passwordField());
    }
    if (manual->isViewLoaded()) manual->tableView()->reloadData();
  } else if (screen == "setup-ap-not-found") {
    myUIString::sharedInstance()->errorAlert(localizedString("camera_not_detected_title"),
                                             localizedString("ap_only_camera_not_detected_description"), {},
                                             ConnecttoCamAPViewCtrler::kTagNotFound);
  } else if (screen == "setup-ble-pin") {
    auto pin = std::static_pointer_cast<BLEDevicePinCodeViewController>(page);
    std::vector<std::shared_ptr<TessaraBLEDevice>> found;
    for (const char* name : {"TC-3000-4D01", "TC-3000-77EE"})
      found.push_back(std::make_shared<TessaraBLEDevice>(TessaraBLEDevice::Token{}, nullptr, name));
    // The list is handed over directly; no scan runs for it.
    pin->showDevices(std::move(found));
    pin->pincodeTF()->setText("482913");
  } else if (screen == "setup-qr-scanning") {
    // The camera shows the sticker; the gallery's frame is only looked at, never read.
    auto qr = std::static_pointer_cast<QRCodeViewController>(page);
    // The order matters: old frames are dropped, the sticker is queued and camera access is
    // answered with yes before the button starts the scan. The run loop then delivers the answer
    // and the frame.
    platform::media::CaptureDevice::resetFrameSource();
    platform::media::CaptureDevice::pushFrame(galleryStickerFrame());
    platform::media::setVideoAccessResponder([](platform::media::VideoAccessCallback answer) { answer(true); });
    qr->clickButtonNext();
    platform::RunLoop::main().runUntilIdle();
    // The responder is shared by the process, so it is removed again before another screen could
    // inherit the yes.
    platform::media::setVideoAccessResponder(nullptr);
    if (qr->captureSession()) qr->captureSession()->setConnectionEnabled(false);
  } else if (screen == "setup-qr-scanfail") {
    myUIString::sharedInstance()->errorAlert(localizedString("POPUP_TITLE_SCAN_FAIL"),
                                             localizedString("POPUP_CONTENT_SCAN_FAIL"), {},
                                             QRCodeViewController::kTagScanFail);
  } else if (screen == "setup-wireless") {
    auto wireless = std::static_pointer_cast<DeviceWirelessSettingViewController>(page);
    wireless->setSSID("Garden");
    wireless->setSecurityType(5);
    wireless->setWirelessPassword("leafy-green");
    // The switch goes on last, when the network's name, security and key are already in place.
    wireless->onSwitchToggled(true);
  }
  Gallery::settle(*window);
  return window;
}

// Undoes what a screen may leave behind in shared objects, its alert and its queued frames.
// Neither belongs to one window, so both arguments go unused.
void clearScreen(const std::string&, Window&) {
  myUIString::sharedInstance()->reSetAlert();
  platform::media::CaptureDevice::resetFrameSource();
}

}  // namespace

// The gallery is built at the first call and the same object is returned afterwards. Each name
// here has to be spelled as setupScreen compares it, because an unmatched one shows the wireless
// page instead of failing.
const Gallery& SetupGallery::gallery() {
  static const Gallery g(
      {{{"setup-password",     "setup-done-alert", "setup-binding-alert",  "setup-finish",       "setup-internettype",
         "setup-form",         "setup-wireless",   "setup-survey",         "setup-survey-empty", "setup-survey-key",
         "setup-manual-none",  "setup-manual-wep", "setup-manual-wpa",     "setup-rejoin",       "setup-close-ap",
         "setup-rejoin-error", "setup-power-on",   "setup-guide-ethernet", "setup-guide-direct", "setup-guide-ble",
         "setup-ap-not-found", "setup-ble-on",     "setup-ble-pin",        "setup-qr-question",  "setup-qr-scanning",
         "setup-qr-scanfail",  "setup-models",     "setup-versions",       "setup-methods",      "setup-wps"},
        setupScreen,
        clearScreen}});
  return g;
}
