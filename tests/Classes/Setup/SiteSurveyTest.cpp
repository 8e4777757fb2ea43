// The wizard's Wi-Fi step against the real hub and integrator on the virtual clock, phone and
// tablet: a camera on its own access point (the simulated camera on 127.0.0.1, its discovery
// record on the simulated LAN) and a Bluetooth LE setup device on the simulated radio. The phone's
// joined network is injected; the rows, the check marks, the key rules, what each device records
// and where each road ends are read from the pages and the peers.
#include <random>
#include <set>

#include "Classes/Setup/CustomWiFiSettingSetupRoad.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/WifiKeyRule.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "Classes/UIKit/SingleSelectionTableViewController.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "SetupFixture.h"
#include "peers/ble/RadioHost.h"
#include "peers/ble/SetupPeripheral.h"
#include "platform/ble/LoopbackTransport.h"
#include "platform/ble/SimulatedRadio.h"
#include "platform/net/WifiInfo.h"
#include "platform/ui/ProgressHUD.h"

namespace setuptest {
namespace {

using platform::ui::IndexPath;
using setupwizard::WifiKeyKind;
using Network = tessara::peers::CameraSettingsPeer::Network;

constexpr const char* kCameraAP = "SimCam-AP";
constexpr const char* kHome = "Home Net";
constexpr const char* kHomeKey = "homekey-2024";
constexpr const char* kBLEDeviceName = "TC-3000-4D01";
constexpr const char* kBLEDevicePin = "482913";

class SiteSurvey : public SetupHub, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    setPhoneSSID(kCameraAP);
    Options o;
    o.tablet = GetParam();
    o.openPassword = false;
    o.editDevice = editDevice();
    // The model sets up over Bluetooth LE (feature 34, "BLE"): a verifying scan without a setup
    // record takes the record of the model with that feature.
    o.featureDocument = R"({"Device": {"Camera": {"TC-3000": {"Hardware": {"B1": {"Feature":
        {"default": [1, 34, 304]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}}}}})";
    ASSERT_NO_FATAL_FAILURE(start(o));
    startSetupLog();
    hub->setCurrentSetupDevMac(std::string("001a2b3c4d70"));  // the hub keeps it filtered
    // The setup record as the camera's own scan reported it (hardware revision "B", its agent).
    Value encoded = record.encode();
    encoded["hwVer"] = "B";
    encoded["agentVer"] = device->state().agentVer;
    record.decode(encoded);
    hub->setSetupDeviceInfo(record);
    cameraSettings->setSurvey({{kHome, true, 80}, {"attic", false, 60}, {"Bakery", true, 71}, {"cellar", true, 81}});
  }
  void TearDown() override {
    if (survey) myUIString::sharedInstance()->reSetAlert();
    survey.reset();
    if (peripheral) {
      testRadio()->removeAllPeripherals();
      peripheral.reset();
    }
    platform::net::WifiInfo::setProvider({});
    SetupHub::TearDown();
  }

  // The camera's discovery side, for fixtures of other cameras.
  virtual std::function<void(tessara::peers::WcpDeviceConfig&)> editDevice() const { return {}; }

  // Picks the home network on the camera's survey with its key and taps Next.
  void sendHomeNetwork() {
    selectRow(rowOf(kHome));
    ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
    ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
    ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
    ASSERT_NO_FATAL_FAILURE(tapNext());
  }

  void setPhoneSSID(std::optional<std::string> ssid) {
    *phoneSSID_ = std::move(ssid);
    auto held = phoneSSID_;
    platform::net::WifiInfo::setProvider(
        {[] { return std::vector<std::string>{"wlan0"}; },
         [held](const std::string&) -> std::optional<Value> {
           if (!*held) return std::nullopt;
           return Value{{"SSID", **held}};
         }});
  }

  void push(const std::shared_ptr<platform::ui::ViewController>& p) {
    if (tablet_) {
      wizardNav = tessaraBaseNavigationController::create(p);
      hub->pushViewController(wizardNav);
    } else {
      hub->mainNavigationController()->pushViewController(p, true);
    }
    advance(1);
    window->layoutIfNeeded();
  }

  void openCameraSurvey() {
    survey = SiteSurveyTableViewController::initDeviceWcpinfo(record);
    push(survey);
    ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == 4; })) << survey->wirelessDataArray().size();
    hub->forceCloseProgressHUD();
  }

  std::vector<std::string> shownNames() const {
    std::vector<std::string> out;
    for (const auto& n : survey->wirelessDataArray()) out.push_back(platform::stringValue(n.ap, "ssid"));
    return out;
  }
  int64_t rowOf(const std::string& ssid) const {
    const auto names = shownNames();
    return std::find(names.begin(), names.end(), ssid) - names.begin();
  }
  std::shared_ptr<WirelessListCell> cellAt(int64_t row) const {
    return std::dynamic_pointer_cast<WirelessListCell>(
        survey->cellForRowAtIndexPath(*survey->tableView(), IndexPath::forRow(row, 1)));
  }
  std::vector<bool> checkMarks() const {
    std::vector<bool> out;
    for (size_t r = 0; r < survey->wirelessDataArray().size(); ++r) out.push_back(cellAt(int64_t(r))->isCheckMarkShown());
    return out;
  }
  bool nextEnabled() const {
    auto item = survey->navigationItem().rightBarButtonItem();
    return item && item->isEnabled();
  }
  void selectRow(int64_t row) {
    auto d = driver();
    survey->didSelectRowAtIndexPath(*survey->tableView(), IndexPath::forRow(row, 1));
    platform::RunLoop::main().runUntilIdle();
    (void)d;
  }
  // The key prompt open: types the key and confirms it.
  void enterKey(const std::string& key) {
    auto d = driver();
    ASSERT_TRUE(d.hasAlert()) << survey->currentChoseAPindex();
    std::shared_ptr<platform::ui::TextField> field;
    if (auto alert = d.topAlertView()) field = alert->textFieldAtIndex(0);
    if (auto c = d.topAlertController(); c && !field && !c->textFields().empty()) field = c->textFields()[0];
    ASSERT_TRUE(field);
    d.typeText(field, key);
    ASSERT_TRUE(d.answerAlert("UI_BTN_DONE")) << d.lastError();
    platform::RunLoop::main().runUntilIdle();
  }
  void tapNext() {
    auto d = driver();
    ASSERT_TRUE(d.tapBarButton(survey->navigationItem().rightBarButtonItem())) << d.lastError();
  }
  template <class Page>
  std::shared_ptr<Page> topAs() const {
    return std::dynamic_pointer_cast<Page>(top());
  }
  size_t passwordPagesOnStack() const {
    size_t n = 0;
    for (const auto& vc : nav()->viewControllers())
      if (std::dynamic_pointer_cast<DevicePasswordSettingViewController>(vc)) ++n;
    return n;
  }
  size_t scansSeen() const { return device->requestCount("1"); }

  // ---- Bluetooth LE ----
  // A first-generation device in Bluetooth LE setup whose survey sees only the home network.
  static tessara::peers::SetupPeripheralConfig homeNetworkDevice() {
    tessara::peers::SetupPeripheralConfig c;
    c.firmware = "1.0.2";
    c.apList = "0=I=Home%20Net,M=9,S=4,E=3,p=80";
    return c;
  }
  void addPeripheral(tessara::peers::SetupPeripheralConfig c) {
    c.name = kBLEDeviceName;
    c.pin = kBLEDevicePin;
    c.mac = kMac;
    auto radio = testRadio();
    radio->removeAllPeripherals();
    radio->setState(platform::ble::ManagerState::PoweredOn);
    peripheral = std::make_shared<tessara::peers::SetupPeripheral>(c);
    radio->addPeripheral(peripheral);
    hub->setCurrentSetupDevModel(std::string("TC-3000"));
    hub->setCurrentSetupDevSSID(std::string(kBLEDeviceName));
    hub->setCurrentSetupDevPinCode(std::string(kBLEDevicePin));
  }
  // Opens the survey without a device, as the guide does when the QR code carried the PIN.
  void openBLESurvey(size_t expectedRows) {
    DeviceBLEManager::sharedManager();
    advance(0.2);
    survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
    push(survey);
    ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == expectedRows; }, 30))
        << survey->wirelessDataArray().size() << " " << driver().alertMessage();
  }

  // ---- the manual entry page, as a person fills it ----
  std::shared_ptr<CustomWiFiSettingTableViewCtrler> openManual() {
    auto d = driver();
    if (!d.selectRow(survey->tableView(), IndexPath::forRow(0, 2))) {
      ADD_FAILURE() << "the manual entry row: " << d.lastError();
      return nullptr;
    }
    advance(1);
    return topAs<CustomWiFiSettingTableViewCtrler>();
  }
  // Row 2 security, row 3 cipher: the choice page is pushed, the option tapped, then back.
  void choose(const std::shared_ptr<CustomWiFiSettingTableViewCtrler>& manual, int64_t row, size_t option) {
    auto d = driver();
    ASSERT_TRUE(d.selectRow(manual->tableView(), IndexPath::forRow(row, 0))) << d.lastError();
    advance(1);
    auto choice = topAs<SingleSelectionTableViewController>();
    ASSERT_TRUE(choice);
    ASSERT_TRUE(d.selectRow(choice->tableView(), IndexPath::forRow(static_cast<int64_t>(option), 0))) << d.lastError();
    ASSERT_TRUE(d.tapBarButton(choice->navigationItem().leftBarButtonItem())) << d.lastError();
    advance(1);
    ASSERT_EQ(top(), manual);
  }
  static bool manualNextEnabled(const std::shared_ptr<CustomWiFiSettingTableViewCtrler>& manual) {
    auto item = manual->navigationItem().rightBarButtonItem();
    return item && item->isEnabled();
  }
  void tapManualNext(const std::shared_ptr<CustomWiFiSettingTableViewCtrler>& manual) {
    auto d = driver();
    ASSERT_TRUE(d.tapBarButton(manual->navigationItem().rightBarButtonItem())) << d.lastError();
  }
  static std::shared_ptr<CustomWiFiSettingSetupRoad> roadOf(
      const std::shared_ptr<CustomWiFiSettingTableViewCtrler>& m) {
    return std::dynamic_pointer_cast<CustomWiFiSettingSetupRoad>(m->road());
  }

  std::shared_ptr<std::optional<std::string>> phoneSSID_ = std::make_shared<std::optional<std::string>>();
  std::shared_ptr<SiteSurveyTableViewController> survey;
  std::shared_ptr<tessara::peers::SetupPeripheral> peripheral;
};

// ---- the key rule ----

TEST(WifiKeyRule, EachSourceDecodesItsOwnCodes) {
  struct Case {
    const char* source;
    uint64_t code;
    WifiKeyKind kind;
  };
  const Case cases[] = {
      {"ORVEL", 0, WifiKeyKind::None},  {"ORVEL", 2, WifiKeyKind::Wep64}, {"ORVEL", 3, WifiKeyKind::Wep128},
      {"ORVEL", 4, WifiKeyKind::Wpa},   {"camera", 0, WifiKeyKind::None}, {"camera", 1, WifiKeyKind::Wep},
      {"camera", 2, WifiKeyKind::Wpa},  {"camera", 5, WifiKeyKind::Wpa},  {"BLE", 0, WifiKeyKind::None},
      {"BLE", 3, WifiKeyKind::Wpa},     {"BLE", 4, WifiKeyKind::Wpa},     {"BLE", 5, WifiKeyKind::Wep},
      {"camera", 9, WifiKeyKind::Any},
  };
  for (const auto& c : cases) EXPECT_EQ(setupwizard::wifiKeyKind(c.source, c.code), c.kind) << c.source << " " << c.code;
  EXPECT_EQ(setupwizard::wifiSecuritySource(std::vector<std::string>{"ORVEL"}), "ORVEL");
  EXPECT_EQ(setupwizard::wifiSecuritySource(std::vector<std::string>{"GANTO"}), "camera");
  EXPECT_EQ(setupwizard::wifiSecuritySource(std::nullopt), "camera");
}

TEST(WifiKeyRule, KeyLengthsPerKind) {
  struct Case {
    WifiKeyKind kind;
    size_t length;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {WifiKeyKind::Wpa, 0, "ERR_MSG_PASSWD_REQUIRED"}, {WifiKeyKind::Wpa, 7, "PLACEHOLDER_WPA"},
      {WifiKeyKind::Wpa, 8, std::nullopt},             {WifiKeyKind::Wpa, 63, std::nullopt},
      {WifiKeyKind::Wpa, 64, "PLACEHOLDER_WPA"},       {WifiKeyKind::Wep64, 5, std::nullopt},
      {WifiKeyKind::Wep64, 13, "PLACEHOLDER_WEP64"},   {WifiKeyKind::Wep128, 13, std::nullopt},
      {WifiKeyKind::Wep128, 5, "PLACEHOLDER_WEP128"},  {WifiKeyKind::Wep, 5, std::nullopt},
      {WifiKeyKind::Wep, 13, std::nullopt},            {WifiKeyKind::Wep, 6, "PLACEHOLDER_WEP64"},
      {WifiKeyKind::Any, 1, std::nullopt},             {WifiKeyKind::None, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setupwizard::wifiKeyError(c.kind, std::string(c.length, 'k')), c.error)
        << static_cast<int>(c.kind) << " " << c.length;
}

TEST(WifiKeyRule, TypedNetworkOverBluetoothLE) {
  struct Case {
    uint64_t secu, enc;
    const char *s, *e;
  };
  const Case cases[] = {{0, 0, "5", "4"}, {1, 1, "5", "4"}, {2, 3, "3", "3"}, {2, 2, "3", "2"}, {5, 2, "4", "2"}, {5, 3, "4", "3"}};
  for (const auto& c : cases) {
    const Value ap{{"ssid", "Home"}, {"wirelessMode", 0}, {"wirelessSecuType", c.secu}, {"wirelessEncType", c.enc}};
    const Value set = setupwizard::bleWifiSetting(ap, "k3y");
    EXPECT_EQ(platform::stringValue(set, "S"), c.s) << c.secu;
    EXPECT_EQ(platform::stringValue(set, "E"), c.e) << c.enc;
    EXPECT_EQ(platform::stringValue(set, "I"), "Home");
    EXPECT_EQ(platform::stringValue(set, "M"), "0");
    EXPECT_EQ(platform::stringValue(set, "K"), "k3y");
  }
}

TEST(WirelessListCellSignal, FourStepsAt60And70And80) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "wifi_signal_lower_icon"},   {60, "wifi_signal_lower_icon"},  {61, "wifi_signal_low_icon"},
      {70, "wifi_signal_low_icon"},    {71, "wifi_signal_medium_icon"}, {80, "wifi_signal_medium_icon"},
      {81, "wifi_signal_full_icon"},   {100, "wifi_signal_full_icon"},
  };
  for (const auto& [signal, name] : cases) EXPECT_EQ(WirelessListCell::signalImageNameFor(signal), name) << signal;
}

// ---- camera road ----

TEST_P(SiteSurvey, CameraListSortedWithSignalLockAndMarks) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"attic", "Bakery", "cellar", kHome}));
  EXPECT_EQ(cellAt(rowOf("attic"))->signalImageName(), "wifi_signal_lower_icon");
  EXPECT_EQ(cellAt(rowOf("Bakery"))->signalImageName(), "wifi_signal_medium_icon");
  EXPECT_EQ(cellAt(rowOf("cellar"))->signalImageName(), "wifi_signal_full_icon");
  EXPECT_TRUE(cellAt(rowOf("attic"))->needPasswordImageView->isHidden());
  EXPECT_FALSE(cellAt(rowOf(kHome))->needPasswordImageView->isHidden());
  // The phone is on the camera's access point: no row is its network.
  EXPECT_EQ(checkMarks(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(nextEnabled());
  // The phone on the home network: its row is marked until a pick, then only the pick.
  setPhoneSSID(kHome);
  survey->viewWillAppear(false);
  survey->tableView()->reloadData();
  EXPECT_EQ(checkMarks(), (std::vector<bool>{false, false, false, true}));
  selectRow(rowOf("attic"));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  EXPECT_EQ(checkMarks(), (std::vector<bool>{true, false, false, false}));
  auto d = driver();
  EXPECT_NE(d.alertMessage().find(kHome), std::string::npos) << d.alertMessage();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  // An open network: no key asked, Next at once.
  EXPECT_FALSE(d.hasAlert());
  EXPECT_EQ(survey->currentAPPassword(), std::string());
  EXPECT_TRUE(nextEnabled());
}

TEST_P(SiteSurvey, DifferentNetworkWarningCancelClearsThePickAndItsKey) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  selectRow(rowOf(kHome));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  auto d = driver();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  EXPECT_TRUE(nextEnabled());
  EXPECT_EQ(survey->currentAPPassword(), std::string(kHomeKey));
  // Another pick, declined at the warning: nothing of the first pick's key stays usable.
  selectRow(rowOf("Bakery"));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  EXPECT_FALSE(nextEnabled());
  ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL"));
  EXPECT_EQ(survey->currentChoseAPindex(), -1);
  EXPECT_FALSE(survey->currentAPPassword());
  EXPECT_FALSE(nextEnabled());
}

TEST_P(SiteSurvey, ShortKeyIsRefusedAndThePickCleared) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  selectRow(rowOf(kHome));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  auto d = driver();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  // A WPA2 network of this family (code 5) needs 8 characters: 5 are refused.
  ASSERT_NO_FATAL_FAILURE(enterKey("abcde"));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagError));
  EXPECT_EQ(d.alertMessage(), platform::localizedString("PLACEHOLDER_WPA"));
  EXPECT_EQ(survey->currentChoseAPindex(), -1);
  EXPECT_FALSE(nextEnabled());
}

TEST_P(SiteSurvey, CameraRecordsTheNetworkThenNineScansOnItsAccessPointLeadToTheGuide) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  selectRow(rowOf(kHome));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  auto d = driver();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  const size_t before = scansSeen();
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return topAs<GuideConnectWifiViewCtrler>() != nullptr; }, 400))
      << survey->checkSSIDCount() << " " << d.alertMessage();
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "essid"), kHome);
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "passphrase"), kHomeKey);
  EXPECT_EQ(hub->currentCameraSSID(), std::optional<std::string>(kCameraAP));
  EXPECT_EQ(survey->checkSSIDCount(), SiteSurveyTableViewController::kMaxVerifyRepeats);
  // One scan per verification: the first and eight repeats, and none once the guide is up.
  EXPECT_GE(scansSeen() - before, 9u);
  const size_t scans = scansSeen();
  advance(60);
  EXPECT_EQ(scansSeen(), scans);
  EXPECT_EQ(survey->checkSSIDCount(), SiteSurveyTableViewController::kMaxVerifyRepeats);
  EXPECT_EQ(passwordPagesOnStack(), 0u);
}

TEST_P(SiteSurvey, PhoneBackHomeFindsTheCameraAndOpensOnePasswordPage) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  selectRow(rowOf(kHome));
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  auto d = driver();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  // The first verification misses while the phone is still on the camera's network.
  ASSERT_TRUE(pump([&] { return survey->checkSSIDCount() >= 1; }, 60));
  setPhoneSSID(kHome);
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << survey->checkSSIDCount();
  advance(2);
  EXPECT_EQ(passwordPagesOnStack(), 1u);
  ASSERT_TRUE(survey->currentDeviceWCPInfo());
  EXPECT_EQ(survey->currentDeviceWCPInfo()->mac(), std::optional<std::string>(kMac));
  // The cloud information told a second time (a device that answers twice) opens no second page.
  survey->onWCPDidReceiveData(WCPResponseData{267, {}, ""});
  advance(2);
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

TEST_P(SiteSurvey, RefusedSettingsShowTheFailureAlert) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  cameraSettings->setRefuseWirelessWrite(true);
  setPhoneSSID(kHome);
  survey->viewWillAppear(false);
  selectRow(rowOf(kHome));
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  auto d = driver();
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 60));
  // The refusal reaches the page as the camera's "Wi-Fi setting failed" event (0x520), the only
  // one the page answers with this alert.
  EXPECT_EQ(d.alertTag(), SiteSurveyTableViewController::kTagSettingFailed) << d.alertMessage();
  EXPECT_EQ(d.alertTitle(), "");
  EXPECT_EQ(d.alertMessage(), platform::localizedString("ALERT_IPCAM_WIRELESS_SETTING_FAIL"));
  EXPECT_EQ(cameraSettings->wirelessWrites(), 1);
  EXPECT_NE(cameraSettings->value("/config/wireless.cgi", "essid"), kHome);
  // Nothing waits on: no progress display, no verifying scan, no page.
  EXPECT_FALSE(hub->isShowProgressHUD());
  advance(30);
  EXPECT_EQ(survey->checkSSIDCount(), 0u);
  EXPECT_EQ(passwordPagesOnStack(), 0u);
  EXPECT_EQ(top(), survey);
  // The alert closed, the same pick goes again and the camera takes it.
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
  cameraSettings->setRefuseWirelessWrite(false);
  ASSERT_TRUE(nextEnabled());
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return cameraSettings->value("/config/wireless.cgi", "essid") == kHome; }, 60))
      << d.alertMessage();
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "passphrase"), kHomeKey);
}

// Names in other scripts and names holding the camera list's own separators ("=" and its line
// form): each is listed, shown on its row, chosen and sent back to the camera exactly as it gave it.
TEST_P(SiteSurvey, NamesAsTheDeviceSentThemAreListedChosenAndSentBack) {
  const std::vector<std::string> names = {"Café au lait", "家のWi-Fi", "Дом=1;&,%20"};
  auto d = driver();
  cameraSettings->setSurvey({{names[0], true, 80}, {names[1], true, 70}, {names[2], true, 60}, {"attic", false, 60}});
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    survey = SiteSurveyTableViewController::initDeviceWcpinfo(record);
    push(survey);
    ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == 4; })) << survey->wirelessDataArray().size();
    hub->forceCloseProgressHUD();
    const int64_t row = rowOf(name);
    ASSERT_LT(row, 4);
    EXPECT_EQ(cellAt(row)->ssidLabel->text(), name);
    selectRow(row);
    ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
    ASSERT_NO_FATAL_FAILURE(tapNext());
    ASSERT_TRUE(pump([&] { return cameraSettings->value("/config/wireless.cgi", "essid") == name; }, 60))
        << cameraSettings->value("/config/wireless.cgi", "essid") << " " << d.alertMessage();
    survey->backbarbuttonClick();
    advance(1);
  }
}

// Over Bluetooth LE the list's own separators ("&", ",", ";" and "%") travel percent-encoded: a name holding them
// is listed, shown, chosen and sent back as the device gave it. (On a hub of its own: the camera road above leaves
// its pages through their back action while their progress display still waits for the camera on the home
// network, which no person can do, and that display would still be counted here.)
TEST_P(SiteSurvey, NamesOverBluetoothLEAreListedChosenAndSentBackAsTheDeviceSentThem) {
  auto d = driver();
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  c.apList = "0=I=Caf%C3%A9%3D1%3B%26%2C%2520,M=9,S=4,E=3,p=80&1=I=%E5%AE%B6,M=9,S=4,E=3,p=70";
  c.joinReads = 1000;
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(2));
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Café=1;&,%20", "家"}));
  EXPECT_EQ(cellAt(0)->ssidLabel->text(), "Café=1;&,%20");
  selectRow(0);
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagDifferentNetwork));
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return peripheral->count("W A101") > 0; }, 30)) << d.alertMessage();
  EXPECT_EQ(peripheral->wifiSetting().at("I"), "Café=1;&,%20");
}

// The manual page as it opens from the survey: security "none", three rows, Next off until the
// entry is complete; the security and cipher are chosen on pushed pages and the rows follow.
TEST_P(SiteSurvey, TheManualPageStartsAtNoneAndEnablesNextOnlyForACompleteEntry) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  auto manual = openManual();
  ASSERT_TRUE(manual);
  auto d = driver();
  auto table = manual->tableView();
  using platform::localizedString;
  EXPECT_EQ(manual->title(), localizedString("wifi_setting"));
  EXPECT_EQ(manual->viewMode(), 0);
  auto nextButton =
      std::dynamic_pointer_cast<platform::ui::Button>(manual->navigationItem().rightBarButtonItem()->customView());
  ASSERT_TRUE(nextButton);
  EXPECT_EQ(nextButton->titleForState(platform::ui::StateNormal), localizedString("next"));
  EXPECT_EQ(manual->wifiSecuritySetting(), localizedString("none"));
  EXPECT_EQ(manual->numberOfRowsInSection(*table, 0), 3);
  EXPECT_FALSE(manualNextEnabled(manual));
  d.typeText(manual->ssidField(), "Hidden Net");
  EXPECT_TRUE(manualNextEnabled(manual)) << "an open network needs only its name";
  struct Step {
    int64_t row;
    size_t option;
    const char *security, *cipher;
    int64_t rows;
    double cipherHeight;  // 0: the cipher row hidden
  };
  const double h = isPad() ? 66 : 44;
  const Step steps[] = {{2, 3, "wpa2_psk", "aes", 5, h}, {3, 1, "wpa2_psk", "tkip", 5, h},
                        {2, 2, "wpa_psk", "tkip", 5, h}, {2, 1, "wep", "wep", 5, 0},
                        {2, 3, "wpa2_psk", "aes", 5, h}, {2, 0, "none", "none", 3, h}};
  for (const auto& st : steps) {
    SCOPED_TRACE(std::string(st.security) + "/" + st.cipher);
    ASSERT_NO_FATAL_FAILURE(choose(manual, st.row, st.option));
    EXPECT_EQ(manual->wifiSecuritySetting(), localizedString(st.security));
    EXPECT_EQ(manual->wifiCipherType(), localizedString(st.cipher));
    EXPECT_EQ(manual->numberOfRowsInSection(*table, 0), st.rows);
    if (st.rows == 5) EXPECT_EQ(manual->heightForRowAtIndexPath(*table, IndexPath::forRow(3, 0)), st.cipherHeight);
    // A secured network waits for its key (kept over later choices); "none" empties it.
    EXPECT_EQ(manualNextEnabled(manual), st.rows == 3 || !manual->apPassword().empty());
    if (st.rows == 5 && manual->apPassword().empty()) {
      d.typeText(manual->passwordField(), "k");
      EXPECT_TRUE(manualNextEnabled(manual));
    }
  }
  EXPECT_EQ(manual->apPassword(), "");
  d.deleteBackward(manual->ssidField(), 10);
  EXPECT_FALSE(manualNextEnabled(manual));
}

// A typed network goes from the manual page to the camera as typed, name byte for byte and no
// rule on the key's length on this page; the page follows the camera to the home network and opens its password page.
TEST_P(SiteSurvey, ATypedNetworkGoesToTheCameraAndThePageFollowsItToThePasswordPage) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  auto manual = openManual();
  ASSERT_TRUE(manual);
  auto d = driver();
  const std::string typed = "Hidden Net=家;&,%20";
  d.typeText(manual->ssidField(), typed);
  ASSERT_NO_FATAL_FAILURE(choose(manual, 2, 3));  // WPA2-PSK
  d.typeText(manual->passwordField(), "short");
  ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
  ASSERT_TRUE(pump([&] { return cameraSettings->value("/config/wireless.cgi", "essid") == typed; }, 60))
      << cameraSettings->value("/config/wireless.cgi", "essid") << " " << d.alertMessage();
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "passphrase"), "short");
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "auth"), "WPA2-PSK");
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "encryption"), "AES");
  EXPECT_EQ(hub->currentCameraSSID(), std::optional<std::string>(kCameraAP));
  // Still on the camera's network: the first verify scan misses; then the phone is home.
  ASSERT_TRUE(pump([&] { return roadOf(manual)->checkSSIDCount() >= 1; }, 60));
  setPhoneSSID(kHome);
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << roadOf(manual)->checkSSIDCount() << " " << d.alertMessage();
  ASSERT_TRUE(roadOf(manual)->currentDeviceWCPInfo());
  EXPECT_EQ(roadOf(manual)->currentDeviceWCPInfo()->mac(), std::optional<std::string>(kMac));
  advance(2);
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

// The camera refuses the typed network: the manual page says so and stays, and the entry can go
// again.
TEST_P(SiteSurvey, ARefusedTypedNetworkIsToldOnTheManualPage) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  cameraSettings->setRefuseWirelessWrite(true);
  auto manual = openManual();
  ASSERT_TRUE(manual);
  auto d = driver();
  d.typeText(manual->ssidField(), "Hidden Net");
  ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 60));
  EXPECT_EQ(d.alertTag(), CustomWiFiSettingSetupRoad::kTagSettingFailed) << d.alertMessage();
  EXPECT_EQ(d.alertMessage(), platform::localizedString("ALERT_IPCAM_WIRELESS_SETTING_FAIL"));
  EXPECT_EQ(top(), manual);
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  cameraSettings->setRefuseWirelessWrite(false);
  ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
  ASSERT_TRUE(pump([&] { return cameraSettings->value("/config/wireless.cgi", "essid") == "Hidden Net"; }, 60))
      << d.alertMessage();
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "auth"), "open");
}

// The form in its done-handler use (the camera's own Wi-Fi page) only hands the entry back, with
// the survey's codes: neither the unlocked Bluetooth LE device nor the camera hears of it.
TEST_P(SiteSurvey, TheDoneHandlerFormHandsTheEntryBackAndSendsNothing) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  ASSERT_TRUE(survey->currentDeviceBLEInfo());
  const size_t writesBefore = peripheral->count("W ");
  struct Case {
    std::optional<size_t> before;  // a security chosen (and a key typed) before the last choice
    size_t security;
    std::optional<size_t> cipher;  // none: as the security choice leaves it
    const char* typed;
    uint64_t secu, enc;
    const char* handed;
  };
  // An open network hands no key even when one was typed before the choice.
  const Case cases[] = {{3, 0, std::nullopt, "left-over", 0, 0, ""},
                        {std::nullopt, 1, std::nullopt, "wepky", 1, 1, "wepky"},
                        {std::nullopt, 2, std::nullopt, "wpa-key-12", 2, 2, "wpa-key-12"},
                        {std::nullopt, 2, 1, "wpa-key-12", 2, 3, "wpa-key-12"},
                        {std::nullopt, 3, 1, "wpa2-key-12", 5, 3, "wpa2-key-12"},
                        {std::nullopt, 3, std::nullopt, "wpa2-key-12", 5, 2, "wpa2-key-12"}};
  auto d = driver();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.security);
    std::optional<std::pair<Value, std::string>> handed;
    auto form = CustomWiFiSettingTableViewCtrler::initWithDoneHandler(
        [&handed](const Value& ap, const std::string& key) { handed.emplace(ap, key); });
    nav()->pushViewController(form, true);
    advance(1);
    auto doneButton =
        std::dynamic_pointer_cast<platform::ui::Button>(form->navigationItem().rightBarButtonItem()->customView());
    ASSERT_TRUE(doneButton);
    EXPECT_EQ(doneButton->titleForState(platform::ui::StateNormal), platform::localizedString("UI_BTN_DONE"));
    d.typeText(form->ssidField(), "Typed Net");
    if (k.before) {
      ASSERT_NO_FATAL_FAILURE(choose(form, 2, *k.before));
      d.typeText(form->passwordField(), k.typed);
    }
    ASSERT_NO_FATAL_FAILURE(choose(form, 2, k.security));
    if (!k.before && k.security != 0) d.typeText(form->passwordField(), k.typed);
    if (k.cipher) ASSERT_NO_FATAL_FAILURE(choose(form, 3, *k.cipher));
    ASSERT_TRUE(d.tapBarButton(form->navigationItem().rightBarButtonItem())) << d.lastError();
    advance(1);
    ASSERT_TRUE(handed) << d.alertMessage();
    EXPECT_EQ(platform::stringValue(handed->first, "ssid"), "Typed Net");
    EXPECT_EQ(platform::intValue(handed->first["wirelessMode"]), 0);
    EXPECT_EQ(platform::intValue(handed->first["wirelessSecuType"]), int64_t(k.secu));
    EXPECT_EQ(platform::intValue(handed->first["wirelessEncType"]), int64_t(k.enc));
    EXPECT_EQ(platform::intValue(handed->first["wirelessSignal"]), 60);
    EXPECT_EQ(handed->second, k.handed);
    EXPECT_EQ(top(), survey);
  }
  advance(15);
  EXPECT_EQ(peripheral->count("W "), writesBefore);
  EXPECT_TRUE(peripheral->wifiSetting().empty());
  EXPECT_EQ(cameraSettings->wirelessWrites(), 0);
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(survey->currentChoseAPindex(), -1);
}

// A network typed on the manual page goes to the Bluetooth LE device with the device's own
// security ("S") and cipher ("E") codes for the chosen security.
TEST_P(SiteSurvey, ATypedNetworkReachesTheBluetoothDeviceWithItsCodes) {
  struct Case {
    size_t security;
    std::optional<size_t> cipher;
    const char *key, *s, *e;
    const char* name = "Hidden Net";
  };
  const Case cases[] = {{0, std::nullopt, "", "5", "4"},
                        {1, std::nullopt, "wepky", "5", "4"},
                        {2, 1, "wpa-key-12", "3", "3"},
                        {3, std::nullopt, "wpa2-key-12", "4", "2", "Café;&,=%20 家"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.security);
    // The case before is still joining under its progress display: each case starts without it.
    hub->forceCloseProgressHUD();
    setPhoneSSID(kHome);
    auto c = homeNetworkDevice();
    c.joinReads = 1000;
    addPeripheral(c);
    ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
    auto manual = openManual();
    ASSERT_TRUE(manual);
    auto d = driver();
    d.typeText(manual->ssidField(), k.name);
    ASSERT_NO_FATAL_FAILURE(choose(manual, 2, k.security));
    if (k.cipher) ASSERT_NO_FATAL_FAILURE(choose(manual, 3, *k.cipher));
    if (*k.key) d.typeText(manual->passwordField(), k.key);
    ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
    ASSERT_TRUE(pump([&] { return peripheral->count("W A101") > 0; }, 30)) << d.alertMessage();
    const auto sent = peripheral->wifiSetting();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.at("I"), k.name);
    EXPECT_EQ(sent.at("M"), "0");
    EXPECT_EQ(sent.at("K"), k.key);
    EXPECT_EQ(sent.at("S"), k.s);
    EXPECT_EQ(sent.at("E"), k.e);
    // The device is asked to join the typed network.
    ASSERT_TRUE(pump([&] { return peripheral->count("W A102") > 0; }, 30));
    hub->forceCloseProgressHUD();
    manual->onClickBackButton();
    advance(1);
    survey->backbarbuttonClick();
    advance(1);
  }
}

// A typed network over Bluetooth LE that the device does not end up on: a device that never says
// it joined ends after twelve polls ten seconds apart with the time-out alert; one that joined
// without a usable address (7 characters or fewer) is told with that address.
TEST_P(SiteSurvey, ATypedNetworkTheBluetoothDeviceDoesNotJoinEndsInItsAlert) {
  struct Case {
    const char* name;
    int joinReads;
    const char* ip;
    const char *title, *message;
  };
  const std::string noAddress = "0.0.0.0";
  const Case cases[] = {{"never joined", 100000, "192.168.1.64", "", "ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"},
                        {"no address", 1, "0.0.0.0", "wifi_setting", nullptr}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    setPhoneSSID(kHome);
    auto c = homeNetworkDevice();
    c.joinReads = k.joinReads;
    c.ip = k.ip;
    addPeripheral(c);
    ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
    auto manual = openManual();
    ASSERT_TRUE(manual);
    auto d = driver();
    d.typeText(manual->ssidField(), kHome);
    ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
    ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 200)) << roadOf(manual)->checkCount();
    EXPECT_EQ(d.alertTag(), CustomWiFiSettingSetupRoad::kTagError);
    EXPECT_EQ(d.alertTitle(), *k.title ? platform::localizedString(k.title) : std::string());
    EXPECT_EQ(d.alertMessage(), k.message ? platform::localizedString(k.message) : "ip: " + noAddress);
    if (k.joinReads > 1) {
      // The first state answer and twelve polls, then none.
      EXPECT_EQ(peripheral->count("R A103"), 13u);
      EXPECT_EQ(roadOf(manual)->checkCount(), 0);
      EXPECT_FALSE(roadOf(manual)->hasPendingPoll());
    }
    EXPECT_EQ(roadOf(manual)->checkSSIDCount(), 0u);
    EXPECT_EQ(top(), manual);
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    hub->forceCloseProgressHUD();
    manual->onClickBackButton();
    advance(1);
    survey->backbarbuttonClick();
    advance(1);
  }
}

// The manual entry took the survey's place on screen: back on the survey, the device's answers
// reach the survey again (a rescan over the camera's network, the Wi-Fi write over Bluetooth LE).
TEST_P(SiteSurvey, BackFromTheManualEntryTheSurveyStillHearsItsDevice) {
  auto d = driver();
  auto visitManualEntry = [&] {
    auto manual = openManual();
    ASSERT_TRUE(manual);
    ASSERT_TRUE(d.tapBarButton(manual->navigationItem().leftBarButtonItem())) << d.lastError();
    advance(1);
    ASSERT_EQ(top(), survey);
  };
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  ASSERT_NO_FATAL_FAILURE(visitManualEntry());
  cameraSettings->setSurvey({{kHome, true, 80}, {"attic", false, 60}, {"Bakery", true, 71}, {"cellar", true, 81},
                             {"Dairy", true, 65}});
  survey->reScanBarbuttonClick();
  ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == 5; }, 30)) << survey->wirelessDataArray().size();
  hub->forceCloseProgressHUD();
  survey->backbarbuttonClick();
  advance(1);

  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  c.joinReads = 1000;
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  ASSERT_NO_FATAL_FAILURE(visitManualEntry());
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  // The written setting's answer is the survey's to take: it asks the device to join.
  ASSERT_TRUE(pump([&] { return peripheral->count("W A102") > 0; }, 30)) << d.alertMessage();
  EXPECT_EQ(peripheral->wifiSetting().at("I"), kHome);
}

// A typed network over Bluetooth LE is followed by the manual page: the device found on the home
// network is the one of the Bluetooth LE device's model (the camera's own name, "Porch", is no part
// of the Bluetooth LE name), and its password page opens.
TEST_P(SiteSurvey, ATypedNetworkOverBluetoothLEIsFoundByTheModelAndOpensThePasswordPage) {
  setPhoneSSID(kHome);
  tessara::peers::SetupPeripheralConfig c;
  c.firmware = "1.0.2";
  c.apList = "0=I=Attic,M=9,S=4,E=3,p=80";
  c.joinReads = 1;
  addPeripheral(c);
  ASSERT_EQ(std::string(kBLEDeviceName).find(record.name().value_or("?")), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  auto manual = openManual();
  ASSERT_TRUE(manual);
  auto d = driver();
  d.typeText(manual->ssidField(), kHome);
  ASSERT_NO_FATAL_FAILURE(choose(manual, 2, 3));
  d.typeText(manual->passwordField(), kHomeKey);
  ASSERT_NO_FATAL_FAILURE(tapManualNext(manual));
  auto road = roadOf(manual);
  ASSERT_TRUE(road);
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << d.alertMessage() << " polls " << road->checkCount() << " checks " << road->checkSSIDCount();
  EXPECT_EQ(peripheral->wifiSetting().at("I"), kHome);
  EXPECT_EQ(peripheral->wifiSetting().at("K"), kHomeKey);
  ASSERT_TRUE(road->currentDeviceWCPInfo());
  EXPECT_EQ(road->currentDeviceWCPInfo()->mac(), std::optional<std::string>(kMac));
  // Unlocked again after its cloud information was read, then let go.
  EXPECT_TRUE(peripheral->locked());
  EXPECT_FALSE(peripheral->connected());
  EXPECT_EQ(device->requestCount("2"), 1u);
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

// The device cannot be reached over the radio (its connection refused, the radio switched off):
// the survey says it could not connect, not that the PIN was wrong.
TEST_P(SiteSurvey, ABluetoothDeviceThatCannotBeReachedAlertsThatItCouldNotConnect) {
  for (const bool radioOff : {false, true}) {
    SCOPED_TRACE(radioOff ? "radio off" : "connection refused");
    tessara::peers::SetupPeripheralConfig c;
    c.firmware = "1.0.2";
    addPeripheral(c);
    peripheral->refuseConnections(!radioOff);
    DeviceBLEManager::sharedManager();
    advance(0.2);
    survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
    push(survey);
    if (radioOff) {
      ASSERT_TRUE(pump([&] { return survey->currentDeviceBLEInfo() != nullptr; }, 10));
      testRadio()->setState(platform::ble::ManagerState::PoweredOff);
    }
    auto d = driver();
    ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 30));
    EXPECT_EQ(d.alertTitle(), platform::localizedString("could_not_connect_title"));
    EXPECT_EQ(d.alertMessage(), platform::localizedString("could_not_connect_device_content"));
    // A refused connection ends the search's progress display (a radio switched off leaves it to
    // the hub's own time-out).
    if (!radioOff) {
      EXPECT_FALSE(hub->isShowProgressHUD());
    }
    EXPECT_TRUE(survey->wirelessDataArray().empty());
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
    survey->backbarbuttonClick();
    advance(1);
  }
}

TEST_P(SiteSurvey, ACameraThatNeverAnswersTheSettingsEndsWithAnAlert) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  // The camera takes the request and says nothing, on either port.
  for (auto* server : {&cameraPeer->http(), &cameraPeer->https()})
    server->misbehave("/config/wireless.cgi", {tessara::peers::HttpPeer::Misbehaviour::Stall});
  ASSERT_NO_FATAL_FAILURE(sendHomeNetwork());
  auto d = driver();
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 120)) << survey->checkSSIDCount();
  // The hub's progress display over the request times out first: the hub's own time-out alert.
  EXPECT_EQ(d.alertTag(), TessaraGlobalHandler::kTagCommandTimeout) << d.alertMessage();
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(passwordPagesOnStack(), 0u);
  EXPECT_EQ(topAs<GuideConnectWifiViewCtrler>(), nullptr);
  EXPECT_EQ(topAs<OnlineSetupCloseApModeViewController>(), nullptr);
}

TEST_P(SiteSurvey, SurveyAndRejoinPagesWriteTheirSetupLogLines) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  std::string log = setupLog();
  EXPECT_NE(log.find("P[23]"), std::string::npos) << log;
  EXPECT_NE(log.find("P[14]"), std::string::npos) << log;
  EXPECT_EQ(log.find("P[15]"), std::string::npos) << log;
  push(GuideConnectWifiViewCtrler::initWithModel("TC-3000", "B1", std::nullopt));
  log = setupLog();
  EXPECT_NE(log.find("P[15]"), std::string::npos) << log;
  // Outside the setup flow the pages write nothing.
  hub->setIsInSetupFlow(false);
  startSetupLog();
  survey->viewWillAppear(false);
  EXPECT_EQ(setupLog().find("P["), std::string::npos);
}

// A first-generation baby camera of the agent that cannot leave its access point by itself.
class BabyCameraSurvey : public SiteSurvey {
 protected:
  std::function<void(tessara::peers::WcpDeviceConfig&)> editDevice() const override {
    return [](tessara::peers::WcpDeviceConfig& c) {
      c.name = "BC-100";
      c.agentVer = "2.0.17-b82";
    };
  }
};

TEST_P(BabyCameraSurvey, TheTakenSettingsOpenTheCloseAccessPointPageWithoutAScan) {
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  ASSERT_NO_FATAL_FAILURE(sendHomeNetwork());
  ASSERT_TRUE(pump([&] { return topAs<OnlineSetupCloseApModeViewController>() != nullptr; }, 60))
      << driver().alertMessage();
  EXPECT_EQ(cameraSettings->value("/config/wireless.cgi", "essid"), kHome);
  advance(5);
  // The survey's own verification never ran: no missed check, no rejoin page.
  EXPECT_EQ(survey->checkSSIDCount(), 0u);
  EXPECT_EQ(topAs<OnlineSetupCloseApModeViewController>() != nullptr, true);
  EXPECT_EQ(passwordPagesOnStack(), 0u);
}

TEST_P(BabyCameraSurvey, AnotherAgentOfTheSameNameIsVerifiedByScans) {
  Value encoded = record.encode();
  encoded["agentVer"] = "2.0.18";
  record.decode(encoded);
  ASSERT_NO_FATAL_FAILURE(openCameraSurvey());
  ASSERT_NO_FATAL_FAILURE(sendHomeNetwork());
  ASSERT_TRUE(pump([&] { return survey->checkSSIDCount() >= 1; }, 60));
  EXPECT_EQ(topAs<OnlineSetupCloseApModeViewController>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, BabyCameraSurvey, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// ---- Bluetooth LE road ----
// The camera on the home network is already bound to an account.
class RegisteredCameraSurvey : public SiteSurvey {
 protected:
  std::function<void(tessara::peers::WcpDeviceConfig&)> editDevice() const override {
    return [](tessara::peers::WcpDeviceConfig& c) { c.registered = true; };
  }
};

// Found on the home network after the join, the device says it is registered: the user is told so,
// and nothing of the setup goes on (no password dropped, no cloud information, no password page).
TEST_P(RegisteredCameraSurvey, ABluetoothDeviceFoundRegisteredIsNamedSoAndNotSetUp) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  c.joinReads = 1;
  addPeripheral(c);
  ASSERT_TRUE(hub->saveDevice(record, "earlier-pw", 0));
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagAlreadyRegistered, 200)) << driver().alertMessage();
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("ALERT_DEVICE_ALREADY_REGISTERED"));
  EXPECT_FALSE(hub->isShowProgressHUD());
  advance(30);
  EXPECT_EQ(device->requestCount("2"), 0u);
  EXPECT_TRUE(hub->getDevicePasswordWithMac(kMac));
  EXPECT_EQ(passwordPagesOnStack(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, RegisteredCameraSurvey, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });


TEST_P(SiteSurvey, BluetoothDeviceFoundByTheQRNameUnlockedAndListedWithThePhonesNetworkFirst) {
  setPhoneSSID(kHome);
  tessara::peers::SetupPeripheralConfig c;
  c.firmware = "1.0.2";
  c.apList = "0=I=Attic,M=1,S=4,E=3,p=12&1=I=Home%20Net,M=2,S=4,E=3,p=80&2=I=Cafe,M=3,S=0,E=0,p=40&"
             "3=I=Home%20Net,M=4,S=4,E=2,p=65";
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(4));
  EXPECT_FALSE(peripheral->locked());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{kHome, kHome, "Attic", "Cafe"}));
  EXPECT_EQ(checkMarks(), (std::vector<bool>{true, true, false, false}));
  // Every row sends its own network's dictionary (the two bands differ in mode).
  auto d = driver();
  for (size_t r = 0; r < survey->wirelessDataArray().size(); ++r) {
    selectRow(int64_t(r));
    ASSERT_TRUE(survey->currentDeviceBLEInfo()->wifiSettingInfo());
    const Value& sent = *survey->currentDeviceBLEInfo()->wifiSettingInfo();
    EXPECT_EQ(platform::stringValue(sent, "I"), platform::stringValue(survey->wirelessDataArray()[r].ap, "ssid"));
    EXPECT_EQ(platform::intValue(sent.value("M", Value("0"))),
              platform::intValue(survey->wirelessDataArray()[r].ap["wirelessMode"]))
        << r;
    EXPECT_EQ(platform::stringValue(survey->currentDeviceBLEInfo()->wifiAPList()[r], "M"),
              platform::stringValue(sent, "M"));
    if (d.hasAlert()) {
      ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL"));
    }
  }
}

// Over lists with the phone's network (and others) listed several times: each row shows one of
// the device's entries, every entry once, and a row sends the entry it shows.
TEST_P(SiteSurvey, EachRowSendsTheDevicesOwnEntryOverListsWithDuplicates) {
  setPhoneSSID(kHome);
  const char* names[] = {"Home%20Net", "Attic", "Cafe"};
  const char* shown[] = {kHome, "Attic", "Cafe"};
  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const size_t count = 3 + random() % 4;
    std::string list;
    std::multiset<std::string> expected;  // "name/mode"
    for (size_t i = 0; i < count; ++i) {
      const size_t n = random() % 3;
      // The mode tells the entries apart.
      const std::string mode = std::to_string(20 + i);
      list += (i ? "&" : "") + std::to_string(i) + "=I=" + names[n] + ",M=" + mode + ",S=" + (n == 2 ? "0" : "4") +
              ",E=3,p=" + std::to_string(40 + 7 * i);
      expected.insert(std::string(shown[n]) + "/" + mode);
    }
    tessara::peers::SetupPeripheralConfig c;
    c.firmware = "1.0.2";
    c.apList = list;
    addPeripheral(c);
    ASSERT_NO_FATAL_FAILURE(openBLESurvey(count));
    std::multiset<std::string> rows;
    auto d = driver();
    for (size_t r = 0; r < count; ++r) {
      const auto& row = survey->wirelessDataArray()[r];
      rows.insert(platform::stringValue(row.ap, "ssid") + "/" + std::to_string(platform::intValue(row.ap["wirelessMode"])));
      selectRow(int64_t(r));
      ASSERT_TRUE(survey->currentDeviceBLEInfo()->wifiSettingInfo());
      const Value& sent = *survey->currentDeviceBLEInfo()->wifiSettingInfo();
      EXPECT_EQ(platform::stringValue(sent, "I"), platform::stringValue(row.ap, "ssid")) << r;
      EXPECT_EQ(platform::stringValue(sent, "M"), std::to_string(platform::intValue(row.ap["wirelessMode"]))) << r;
      while (d.hasAlert()) ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL")) << d.lastError();
    }
    EXPECT_EQ(rows, expected);
    // The phone's network first.
    bool others = false;
    for (const auto& n : survey->wirelessDataArray()) {
      const bool home = platform::stringValue(n.ap, "ssid") == kHome;
      EXPECT_FALSE(home && others);
      others |= !home;
    }
    survey->backbarbuttonClick();
    advance(1);
  }
}

// The device's list may come before the page first appears (a tablet's wizard slides in after its
// first page loaded): the phone's network still comes first, marked.
TEST_P(SiteSurvey, ABluetoothListBeforeThePageAppearsStillPutsThePhonesNetworkFirst) {
  setPhoneSSID(kHome);
  tessara::peers::SetupPeripheralConfig c;
  c.firmware = "1.0.2";
  c.apList = "0=I=Attic,M=1,S=4,E=3,p=12&1=I=Home%20Net,M=2,S=4,E=3,p=80";
  addPeripheral(c);
  DeviceBLEManager::sharedManager();
  advance(0.2);
  survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
  survey->view();
  ASSERT_EQ(survey->view()->window(), nullptr);
  ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == 2; }, 30)) << driver().alertMessage();
  EXPECT_EQ(shownNames(), (std::vector<std::string>{kHome, "Attic"}));
  EXPECT_EQ(platform::stringValue(survey->currentDeviceBLEInfo()->wifiAPList()[0], "I"), kHome);
  push(survey);
  EXPECT_EQ(checkMarks(), (std::vector<bool>{true, false}));
}

TEST_P(SiteSurvey, BluetoothRoadSendsJoinsIsVerifiedAndOpensThePasswordPage) {
  setPhoneSSID(kHome);
  tessara::peers::SetupPeripheralConfig c;
  c.firmware = "1.0.2";
  c.apList = "0=I=Home%20Net,M=9,S=4,E=3,p=80&1=I=Cafe,M=1,S=0,E=0,p=40";
  // The join reported as not started ("0"), joining ("2") twice, then joined ("1").
  c.notJoinedReads = 1;
  c.joinReads = 2;
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(2));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_TRUE(nextEnabled());
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << driver().alertMessage() << " polls " << survey->checkCount();
  const auto sent = peripheral->wifiSetting();
  EXPECT_EQ(sent.at("I"), kHome);
  EXPECT_EQ(sent.at("K"), kHomeKey);
  EXPECT_EQ(sent.at("M"), "9");
  // Each state but the last asked again after a poll: "0", "2", "2", "1", then the address.
  EXPECT_EQ(peripheral->count("R A103"), 4u);
  EXPECT_EQ(peripheral->count("R A104"), 1u);
  EXPECT_FALSE(peripheral->connected());
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

// The same road with the device in another place: the setup manager's radio is the loopback
// transport to a radio host on 127.0.0.1, as the program reaches the home network's camera.
TEST_P(SiteSurvey, BluetoothRoadOverTheLoopbackRadioReachesThePasswordPage) {
  setPhoneSSID(kHome);
  tessara::peers::RadioHost host("127.0.0.1", 0);
  ASSERT_NE(host.port(), 0);
  tessara::peers::SetupPeripheralConfig c;
  c.name = kBLEDeviceName;
  c.pin = kBLEDevicePin;
  c.mac = kMac;
  c.firmware = "1.0.2";
  c.apList = "0=I=Home%20Net,M=9,S=4,E=3,p=80&1=I=Cafe,M=1,S=0,E=0,p=40&2=I=Home%20Net,M=12,S=4,E=3,p=60";
  auto remote = std::make_shared<tessara::peers::SetupPeripheral>(c);
  host.addPeripheral(remote);
  hub->setCurrentSetupDevModel(std::string("TC-3000"));
  hub->setCurrentSetupDevSSID(std::string(kBLEDeviceName));
  hub->setCurrentSetupDevPinCode(std::string(kBLEDevicePin));
  hub->setSetupDeviceInfo(std::nullopt);
  auto manager = DeviceBLEManager::sharedManager();
  manager->useTransport(platform::ble::LoopbackTransport::create("127.0.0.1", host.port()));
  struct Restore {
    std::shared_ptr<DeviceBLEManager> m;
    ~Restore() { m->useTransport(testRadio()); }
  } restore{manager};
  ASSERT_TRUE(pump([&] { return manager->isBluetoothOn(); }));
  survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
  push(survey);
  ASSERT_TRUE(pump([&] { return survey->wirelessDataArray().size() == 3; }, 30)) << driver().alertMessage();
  EXPECT_FALSE(remote->locked());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{kHome, kHome, "Cafe"}));
  // The second band's row: its own dictionary goes to the device.
  selectRow(1);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << driver().alertMessage() << " polls " << survey->checkCount();
  const auto sent = remote->wifiSetting();
  EXPECT_EQ(sent.at("I"), kHome);
  EXPECT_EQ(sent.at("K"), kHomeKey);
  EXPECT_EQ(sent.at("M"), platform::stringValue(survey->wirelessDataArray()[1].ap, "wirelessMode"));
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), std::optional<std::string>(kMac));
  EXPECT_EQ(passwordPagesOnStack(), 1u);
  // Locked again and let go once verified.
  ASSERT_TRUE(pump([&] { return !host.isConnected(remote->identifier()); }, 30));
}

// The device joined but reports no address ("0.0.0.0" or nothing): no scan for it, an alert.
TEST_P(SiteSurvey, BluetoothDeviceWithoutAnAddressAfterTheJoinAlerts) {
  for (const char* ip : {"0.0.0.0", ""}) {
    SCOPED_TRACE(ip);
    setPhoneSSID(kHome);
    auto c = homeNetworkDevice();
    c.ip = ip;
    addPeripheral(c);
    ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
    selectRow(0);
    ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
    ASSERT_NO_FATAL_FAILURE(tapNext());
    auto d = driver();
    ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 200)) << survey->checkCount();
    EXPECT_EQ(d.alertMessage(), platform::localizedString("ROUTERSTATUSVC_MSG_HINT_UNKNOWN_IP"));
    EXPECT_EQ(peripheral->count("R A104"), 1u);
    // No verification follows: the camera on the LAN is never looked for, no password page.
    advance(30);
    EXPECT_EQ(survey->checkSSIDCount(), 0u);
    EXPECT_EQ(passwordPagesOnStack(), 0u);
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
    survey->backbarbuttonClick();
    advance(1);
  }
}

// Found on the LAN, the camera refuses its cloud information (268): the failure shows and the
// device is locked again with its PIN (whose completion hands over to one password page).
TEST_P(SiteSurvey, BluetoothRoadWhoseCloudInformationFailsLocksTheDeviceAndAlerts) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  addPeripheral(c);
  device->refuse("2", 1000);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return device->requestCount("2") > 0; }, 200)) << driver().alertMessage();
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagError, 120)) << driver().alertMessage();
  EXPECT_FALSE(driver().alertMessage().empty());
  ASSERT_TRUE(pump([&] { return peripheral->locked(); }, 30));
  EXPECT_GE(peripheral->count("W A001 M=1"), 1u);
  advance(5);
  EXPECT_LE(passwordPagesOnStack(), 1u);
}

TEST_P(SiteSurvey, BluetoothRoadWithoutASetupRecordFindsTheDeviceByItsBluetoothFeature) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  addPeripheral(c);
  // Opened from the QR code: nothing was scanned before, the hub holds no setup record.
  hub->setSetupDeviceInfo(std::nullopt);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 200))
      << driver().alertMessage() << " polls " << survey->checkCount();
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), std::optional<std::string>(kMac));
  const auto& features = hub->getSetupDeviceInfo()->feature();
  ASSERT_TRUE(features);
  EXPECT_NE(std::find(features->begin(), features->end(), "BLE"), features->end());
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

TEST_P(SiteSurvey, BluetoothStatePollsEndWithTheTimeOutAtTheThirteenth) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  c.joinReads = 1000;
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  auto d = driver();
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 200)) << survey->checkCount();
  EXPECT_EQ(d.alertMessage(), platform::localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"));
  EXPECT_EQ(survey->checkCount(), 0);
  EXPECT_FALSE(survey->hasPendingPoll());
  // The first state read, then 12 polls.
  EXPECT_EQ(peripheral->count("R A103"), 13u);
}

TEST_P(SiteSurvey, BluetoothDroppedLinkStopsThePolls) {
  setPhoneSSID(kHome);
  auto c = homeNetworkDevice();
  c.joinReads = 1000;
  addPeripheral(c);
  ASSERT_NO_FATAL_FAILURE(openBLESurvey(1));
  selectRow(0);
  ASSERT_NO_FATAL_FAILURE(enterKey(kHomeKey));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(pump([&] { return survey->hasPendingPoll(); }, 30));
  testRadio()->dropConnection(peripheral->identifier());
  auto d = driver();
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 30));
  EXPECT_EQ(d.alertTitle(), platform::localizedString("could_not_connect_title"));
  const size_t reads = peripheral->count("R A103");
  advance(60);
  EXPECT_FALSE(survey->hasPendingPoll());
  EXPECT_EQ(peripheral->count("R A103"), reads);
}

TEST_P(SiteSurvey, BluetoothDeviceOfTheSecondGenerationStopsWithTheDownloadAlert) {
  for (const char* firmware : {"1.9.9", "2.0.0"}) {
    SCOPED_TRACE(firmware);
    setPhoneSSID(kHome);
    tessara::peers::SetupPeripheralConfig c;
    c.firmware = firmware;
    c.apList = "0=I=Home%20Net,M=9,S=4,E=3,p=80";
    addPeripheral(c);
    const bool supported = firmware[0] == '1';
    DeviceBLEManager::sharedManager();
    advance(0.2);
    survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
    push(survey);
    auto d = driver();
    ASSERT_TRUE(pump([&] { return d.hasAlert() || !survey->wirelessDataArray().empty(); }, 30));
    if (supported) {
      EXPECT_FALSE(d.hasAlert());
      EXPECT_EQ(survey->wirelessDataArray().size(), 1u);
      survey->backbarbuttonClick();
      advance(1);
      continue;
    }
    EXPECT_EQ(d.alertTag(), SiteSurveyTableViewController::kTagUnsupported);
    EXPECT_TRUE(survey->wirelessDataArray().empty());
    ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL"));
    advance(1);
    EXPECT_FALSE(hub->isInSetupFlow());
  }
}

TEST_P(SiteSurvey, NoBluetoothDeviceOfTheQRNameAsksToRetry) {
  tessara::peers::SetupPeripheralConfig c;
  addPeripheral(c);
  hub->setCurrentSetupDevSSID(std::string("TC-3000-FFFF"));
  DeviceBLEManager::sharedManager();
  advance(0.2);
  survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
  push(survey);
  ASSERT_TRUE(waitAlert(SiteSurveyTableViewController::kTagNotFound));
  EXPECT_FALSE(survey->currentDeviceBLEInfo());
  EXPECT_FALSE(peripheral->connected());
  // Retry searches again: the device of the code's name is there now and is taken.
  hub->setCurrentSetupDevSSID(std::string(kBLEDeviceName));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_RETRY")) << driver().lastError();
  ASSERT_TRUE(pump([&] { return survey->currentDeviceBLEInfo() != nullptr; }, 10)) << driver().alertMessage();
  EXPECT_EQ(survey->currentDeviceBLEInfo()->name(), kBLEDeviceName);
}

// Back while the page searches or scans closes the levels of the hub's display the page opened,
// and only those: a level another page holds stays, none is left for the hub's time-out to end
// with its alert over the list. The display covers the bar while it is up, so the page's back
// action is called as its button would.
TEST_P(SiteSurvey, BackWhileSearchingOrScanningClosesOnlyThePagesOwnProgress) {
  enum class Road { CameraList, BluetoothSearch, BluetoothList };
  struct Case {
    const char* name;
    Road road;
  };
  const Case cases[] = {{"the camera's list asked", Road::CameraList},
                        {"the Bluetooth LE device searched for", Road::BluetoothSearch},
                        {"the Bluetooth LE device's list asked", Road::BluetoothList}};
  // The camera holds its survey's answer until the page closed the connection.
  for (auto* server : {&cameraPeer->http(), &cameraPeer->https()})
    for (const char* path : {"/sitesurvey.cgi", "/config/wlansurvey.cgi"})
      server->handle(path, [](tessara::peers::HttpExchange& ex) { ex.stall(std::chrono::seconds(20)); });
  auto surveyAsked = [&] {
    for (auto* server : {&cameraPeer->http(), &cameraPeer->https()})
      for (const auto& r : server->requests())
        if (r.path == "/sitesurvey.cgi" || r.path == "/config/wlansurvey.cgi") return true;
    return false;
  };
  for (const Case& c : cases) {
    for (const int32_t heldElsewhere : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (heldElsewhere ? ", a level held elsewhere" : ""));
      if (heldElsewhere) hub->showProgressHUD(true, 1, std::nullopt, nullptr);
      ASSERT_EQ(hub->iProgressHUDStackCount(), heldElsewhere);
      switch (c.road) {
        case Road::CameraList:
          survey = SiteSurveyTableViewController::initDeviceWcpinfo(record);
          push(survey);
          ASSERT_TRUE(pump(surveyAsked, 10));
          break;
        case Road::BluetoothSearch: {
          testRadio()->removeAllPeripherals();
          hub->setCurrentSetupDevModel(std::string("TC-3000"));
          hub->setCurrentSetupDevSSID(std::string(kBLEDeviceName));
          DeviceBLEManager::sharedManager();
          advance(0.2);
          const auto opened = platform::RunLoop::main().now();
          survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
          push(survey);
          ASSERT_LT(std::chrono::duration<double>(platform::RunLoop::main().now() - opened).count(),
                    SiteSurveyTableViewController::kSearchSeconds);
          break;
        }
        case Road::BluetoothList: {
          tessara::peers::SetupPeripheralConfig p = homeNetworkDevice();
          addPeripheral(p);
          // The device's list never ends: the page waits for it.
          peripheral->setEndlessList(true);
          DeviceBLEManager::sharedManager();
          advance(0.2);
          survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
          push(survey);
          ASSERT_TRUE(pump([&] { return peripheral->connected() && !peripheral->locked(); }, 30))
              << driver().alertMessage();
          break;
        }
      }
      EXPECT_EQ(hub->iProgressHUDStackCount(), heldElsewhere + 1);
      EXPECT_FALSE(driver().hasAlert()) << driver().alertMessage();
      survey->backbarbuttonClick();
      advance(1);
      EXPECT_EQ(hub->iProgressHUDStackCount(), heldElsewhere);
      if (c.road == Road::BluetoothList) {
        ASSERT_TRUE(pump([&] { return !peripheral->connected(); }, 10));
      }
      if (heldElsewhere) {
        EXPECT_TRUE(hub->isShowProgressHUD());
        hub->forceCloseProgressHUD();
      } else {
        // Neither the search's end nor the hub's time-out comes back to a page that left.
        advance(60);
        EXPECT_FALSE(driver().hasAlert()) << driver().alertMessage();
        EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
        EXPECT_TRUE(driver().findAllOf<platform::ui::ProgressHUD>().empty()) << driver().dump();
      }
      myUIString::sharedInstance()->reSetAlert();
      if (tablet_ && wizardNav) hub->popViewController(wizardNav);
      wizardNav.reset();
      advance(1);
      survey.reset();
    }
  }
}

// ---- rejoin pages ----

TEST_P(SiteSurvey, GuideAlertsThreeTimesThenTheErrorPageLeavesTheSetup) {
  setPhoneSSID(kHome);
  // A setup record of another model: the camera on the LAN is never the one looked for.
  Value other = record.encode();
  other["model"] = "TC-9999";
  DeviceWCPInfo missing;
  missing.decode(other);
  hub->setSetupDeviceInfo(missing);
  auto guide = GuideConnectWifiViewCtrler::initWithModel("TC-3000", "B1", std::nullopt);
  push(guide);
  // The phone's tab bar shows the cloud list: the way out must return to the local one.
  if (!tablet_) hub->mainTabBarController()->setSelectedIndex(1);
  std::vector<std::any> modeSwitches;
  const int observer = 0;
  NotificationCenterHandler::sharedInstance().addObserver(
      &observer, kModeSwitchNotification, nullptr,
      [&modeSwitches](const platform::Notification& n) { modeSwitches.push_back(n.object); });
  struct Unobserve {
    const void* who;
    ~Unobserve() { NotificationCenterHandler::sharedInstance().removeObserver(who); }
  } unobserve{&observer};
  auto d = driver();
  guide->nextBarbuttonClick();
  for (int miss = 1; miss <= 3; ++miss) {
    ASSERT_TRUE(waitAlert(GuideConnectWifiViewCtrler::kTagNotFound, 120)) << miss;
    EXPECT_EQ(guide->currentReScanCount(), miss);
    ASSERT_TRUE(d.answerAlert("UI_BTN_RESCAN")) << d.lastError();
  }
  ASSERT_TRUE(pump([&] { return topAs<OnlineSetupDuveRureraMobileErrorToWiFiViewController>() != nullptr; }, 120));
  EXPECT_EQ(guide->currentReScanCount(), 0);
  auto error = topAs<OnlineSetupDuveRureraMobileErrorToWiFiViewController>();
  // Another button than the page's one does nothing.
  error->clickPanelButton(0);
  advance(1);
  EXPECT_TRUE(hub->isInSetupFlow());
  EXPECT_EQ(top(), error);
  error->clickPanelButton(1);
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
  if (tablet_) {
    // The wizard slid off the split view, whose master column is told to show the local list.
    EXPECT_EQ(wizardNav->parentViewController(), nullptr);
    ASSERT_EQ(modeSwitches.size(), 1u);
    const auto* mode = std::any_cast<int64_t>(&modeSwitches[0]);
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, 1);
  } else {
    EXPECT_EQ(hub->mainNavigationController()->topViewController(), hub->mainTabBarController());
    EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 0);
    EXPECT_TRUE(modeSwitches.empty());
  }
}

TEST_P(SiteSurvey, GuideCloseLeavesTheSetup) {
  setPhoneSSID(kHome);
  // A setup record of another model: the camera on the LAN is never the one looked for.
  Value other = record.encode();
  other["model"] = "TC-9999";
  DeviceWCPInfo missing;
  missing.decode(other);
  hub->setSetupDeviceInfo(missing);
  auto guide = GuideConnectWifiViewCtrler::initWithModel("TC-3000", "B1", std::nullopt);
  push(guide);
  guide->nextBarbuttonClick();
  ASSERT_TRUE(waitAlert(GuideConnectWifiViewCtrler::kTagNotFound, 120));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_CLOSE"));
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
}

TEST_P(SiteSurvey, GuideFindsTheCameraAndOpensOnePasswordPage) {
  setPhoneSSID(kHome);
  auto guide = GuideConnectWifiViewCtrler::initWithModel("TC-3000", "B1", std::nullopt);
  push(guide);
  guide->nextBarbuttonClick();
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 120));
  advance(2);
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

TEST_P(SiteSurvey, CloseAccessPointPageWaitsBoundedThenOffersToLeave) {
  setPhoneSSID(kCameraAP);
  hub->setCurrentCameraSSID(std::string(kCameraAP));
  auto page = std::make_shared<OnlineSetupCloseApModeViewController>();
  push(page);
  page->onClickReadyButton();
  auto d = driver();
  ASSERT_TRUE(pump([&] { return d.hasAlert(); },
                   OnlineSetupCloseApModeViewController::kMaxWaitPeriods * OnlineSetupCloseApModeViewController::kPeriodSeconds + 30));
  EXPECT_EQ(d.alertTag(), OnlineSetupCloseApModeViewController::kTagStillJoined);
  EXPECT_EQ(page->checkSSIDCount(), 0u);
  EXPECT_FALSE(page->isWaiting());
  ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL"));
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
}

TEST_P(SiteSurvey, CloseAccessPointPageScansOnceThePhoneLeft) {
  setPhoneSSID(kCameraAP);
  hub->setCurrentCameraSSID(std::string(kCameraAP));
  auto page = std::make_shared<OnlineSetupCloseApModeViewController>();
  push(page);
  page->onClickReadyButton();
  advance(25);
  EXPECT_TRUE(page->isWaiting());
  setPhoneSSID(kHome);
  ASSERT_TRUE(pump([&] { return topAs<DevicePasswordSettingViewController>() != nullptr; }, 120));
  EXPECT_EQ(passwordPagesOnStack(), 1u);
}

// The phone left the camera's network but the camera is not found on the home network: the first
// scan and five rescans, then the guide page.
TEST_P(SiteSurvey, CloseAccessPointPageScansSixTimesThenOpensTheGuide) {
  setPhoneSSID(kHome);
  hub->setCurrentCameraSSID(std::string(kCameraAP));
  // A setup record of another model: the camera on the LAN is never the one looked for.
  Value other = record.encode();
  other["model"] = "TC-9999";
  DeviceWCPInfo missing;
  missing.decode(other);
  hub->setSetupDeviceInfo(missing);
  auto page = std::make_shared<OnlineSetupCloseApModeViewController>();
  push(page);
  const size_t before = scansSeen();
  page->onClickReadyButton();
  ASSERT_TRUE(pump([&] { return topAs<GuideConnectWifiViewCtrler>() != nullptr; }, 300)) << page->checkSSIDCount();
  EXPECT_EQ(page->checkSSIDCount(), OnlineSetupCloseApModeViewController::kMaxRescans + 1);
  EXPECT_GE(scansSeen() - before, 6u);
  EXPECT_FALSE(page->isWaiting());
  // Nothing more is scanned for the page once the guide is up.
  const uint64_t count = page->checkSSIDCount();
  advance(60);
  EXPECT_EQ(page->checkSSIDCount(), count);
  EXPECT_EQ(passwordPagesOnStack(), 0u);
  EXPECT_TRUE(hub->isInSetupFlow());
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, SiteSurvey, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
}  // namespace setuptest
