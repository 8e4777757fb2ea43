// The settings root and Wi-Fi page of a local camera, as the local list opens them (its MAC under
// "korvono"), on the real hub, integrator and camera connection against a simulated camera on
// 127.0.0.1: the camera's answers reach the pages, the switches act on the camera and the stores
// (password validation among them, which only a local camera has), and a Wi-Fi move reaches the
// camera without any cloud part.
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_WirelessTVC.h"
#include "Classes/CameraSettings/UITableViewSnapshotCell.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;
using platform::ui::IndexPath;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;

constexpr const char* kMac = "B0:C5:54:AA:BB:E7";
constexpr const char* kPassword = "cam-secret";

struct Watcher : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

class LocalCameraSettings : public HubOnIdiom {
 protected:
  const std::vector<std::string> features = {"MD", "SD", "WIFI", "PTZ", "LED", "PRIVACY", "2WF", "2WA"};

  void SetUp() override {
    HubOnIdiom::SetUp();
    registerCameraSettingsPages();
    camera = std::make_unique<CameraPeer>(
        CameraPeer::Options{.family = "TAVRA", .password = kPassword, .extraFeatures = features});
    settings = std::make_unique<CameraSettingsPeer>(*camera);
    settings->set("/config/led.cgi", "led", "on");
    settings->set("/config/privacy.cgi", "enable", "no");
    settings->set("/config/wireless.cgi", "enable", "on");
    settings->set("/config/wireless.cgi", "essid", "home");
    settings->setSurvey({{"home", true, 80}, {"Office", true, 70}, {"guest net", false, 40}});
    device = tessaraDevice::initWithDict(Value{{"mac", kMac}, {"device_model", "TC-2100"}});
    device->findDeviceType("CAMERA");
    device->connectionType = 1;
    hub->tsi()->localDevice().push_back(device);
    Value info = camera->connInfo();
    info.erase("HTTPS");
    device->deviceObject = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(hub->tsi()), info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
    // The local list's record of the camera, its password kept as the list keeps a typed one.
    Value features_ = Value::array();
    for (const auto& f : features) features_.push_back(f);
    record.decode(Value{{"mac", kMac}, {"model", "TC-2100"}, {"name", "Porch"}, {"feature", features_}});
    hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{record}));
    hub->setCurrLocalDeviceMac(record.mac());
    // Kept for good only once known (location 0, the list's typed one).
    ASSERT_TRUE(hub->saveDevice(record, kPassword, 0));
    ASSERT_TRUE(hub->saveDevice(record, kPassword, 1));
    ASSERT_TRUE(hub->isDevicePasswordSaved(record));
    // The live page's registration and configuration read, which the settings open upon.
    hub->camSetDelegate(1, kMac, watcher);
    device->deviceObject.camera()->getConfigures();
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(kMac);
      return c.is_object() && c.contains("DATETIME") && c.contains("MD") && c.contains("LED");
    })) << hub->camGetConfigureInfo(kMac).dump().substr(0, 400);
    hub->forceCloseProgressHUD();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    platform::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    driver.reset();
    if (auto n = nav()) n->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
    hub->camRemoveDelegate(1, kMac, watcher.get());
    if (device && device->deviceObject) device->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    device.reset();
    settings.reset();
    camera.reset();
    hub->removePasswordInLocation(1, kMac);
    HubOnIdiom::TearDown();
  }
  std::shared_ptr<platform::ui::NavigationController> nav() const {
    if (tablet()) return hub->mainRootController()->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // Socket work in real time, the pages' timers on the virtual clock in small steps.
  static bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int step = 0; step < 400; ++step) {
      if (loop.runUntil(pred, std::chrono::milliseconds(25))) return true;
      loop.advanceSeconds(0.01);
    }
    return pred();
  }
  void settle() {
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  Value localInfo() const {
    Value f = Value::array(), df = Value::array({"2WF", "2WA"});
    for (const auto& x : features) f.push_back(x);
    return Value{{"korvono", kMac}, {"mac", kMac},     {"password", kPassword},
                 {"name", "Porch"}, {"feature", f},    {"device_feature", df}};
  }
  std::shared_ptr<IPCamSetting> openSettings() {
    auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
    if (!page) return nullptr;
    page->setPageArguments(Value{{"nibName", tablet() ? "IPCamSetting_iPad" : "IPCamSetting"}, {"infoDict", localInfo()}});
    nav()->pushViewController(page, false);
    settle();
    EXPECT_TRUE(waitFor([&] {
      return page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE") >= 0 &&
             page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD") >= 0;
    })) << ::testing::PrintToString(page->sectionIds());
    hub->forceCloseProgressHUD();
    resetPresenter();
    settle();
    return page;
  }
  std::shared_ptr<platform::ui::Switch> switchOf(IPCamSetting& page, int64_t code) {
    page.table()->scrollToRowAtIndexPath(IndexPath::forRow(0, sectionOfRow(page, code)),
                                         platform::ui::TableViewScrollPosition::Top, false);
    settle();
    for (auto& s : driver->findAllOf<platform::ui::Switch>(page.view()))
      if (s->tag() == code) return s;
    return nullptr;
  }
  static int64_t sectionOfRow(IPCamSetting& page, int64_t code) {
    switch (code) {
      case IPCamSetting::kRowPanDirection:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PAN_DIRECTION");
      case IPCamSetting::kRowPasswordValidation:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PASSWORD_VALIDATION");
      case IPCamSetting::kRowFullDuplex:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_TWO_WAY_AUDIO");
      case IPCamSetting::kRowLED:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_SWITCH_LED");
      case IPCamSetting::kRowPrivacy:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PRIVACY_MODE");
      default:
        return -1;
    }
  }

  std::unique_ptr<CameraPeer> camera;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<tessaraDevice> device;
  DeviceWCPInfo record;
  std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
  std::unique_ptr<platform::ui::testing::Driver> driver;
};

TEST_P(LocalCameraSettings, TheCamerasAnswersReachThePage) {
  settings->setCameraName("Porch");
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cameraType(), 1u);
  EXPECT_EQ(page->cameraKey(), kMac);
  // A local camera has the password validation row.
  EXPECT_GE(page->sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PASSWORD_VALIDATION"), 0);
  EXPECT_EQ(page->camSettingData().timeZone_index, std::stoll(settings->value("/config/datetime.cgi", "timezone")));
  EXPECT_TRUE(page->camSettingData().getLEDStatus());

  // The rename goes to the camera alone; its answer ends the wait.
  auto cell = std::dynamic_pointer_cast<UITableViewSnapshotCell>(page->table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell && cell->tfDeviceName);
  ASSERT_TRUE(driver->focus(cell->tfDeviceName));
  cell->tfDeviceName->setText("");
  driver->typeText(cell->tfDeviceName, "Porch-L");
  ASSERT_TRUE(driver->pressReturn(cell->tfDeviceName));
  ASSERT_TRUE(waitFor([&] { return settings->cameraName() == "Porch-L"; })) << settings->cameraName();
  EXPECT_TRUE(waitFor([&] { return !page->isTiming(); })) << "the camera's answer ends the wait";
  // The answer came over the local network: the Wi-Fi row is a plain one now (no tunnel).
  EXPECT_EQ(page->lastConnType(), 1);
  EXPECT_EQ(page->infoDict()["name"], "Porch-L");
}

// Each switch, its effect where it lands: the camera, or the app's stores.
TEST_P(LocalCameraSettings, SwitchesActOnTheCameraAndTheStores) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  struct Case {
    int64_t code;
    const char* name;
    std::function<bool()> effect;  // the switch's state as the camera or store holds it
  };
  const std::vector<Case> cases = {
      {IPCamSetting::kRowPanDirection, "pan direction", [&] { return hub->isPTDevicePanDirectionIsSameWithGesture(); }},
      // On means the password is asked each time: none kept.
      {IPCamSetting::kRowPasswordValidation, "password validation", [&] { return !hub->isDevicePasswordSaved(record); }},
      {IPCamSetting::kRowFullDuplex, "full duplex", [&] { return hub->isDeviceEnableFullDuplex(kMac); }},
      {IPCamSetting::kRowLED, "status light", [&] { return settings->value("/config/led.cgi", "led") == "on"; }},
      // Last: privacy on hides the detection sections.
      {IPCamSetting::kRowPrivacy, "privacy", [&] { return settings->value("/config/privacy.cgi", "enable") == "yes"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sw = switchOf(*page, c.code);
    ASSERT_NE(sw, nullptr);
    const bool before = sw->isOn();
    ASSERT_EQ(c.effect(), before) << "the switch shows the held state";
    ASSERT_TRUE(driver->toggleSwitch(sw)) << driver->lastError();
    ASSERT_TRUE(waitFor([&] { return c.effect() == !before; }));
    hub->forceCloseProgressHUD();
    resetPresenter();
    settle();
    sw = switchOf(*page, c.code);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->isOn(), !before) << "rebuilt with the new state";
  }
  EXPECT_LT(page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD"), 0) << "privacy hides motion";
}

// The local camera's Wi-Fi page: its state then its survey, and a move that reaches the camera.
TEST_P(LocalCameraSettings, WirelessPageMovesTheCamera) {
  // As the root opens it for a local camera: not in the cloud mode, addressed by the MAC.
  auto page = std::dynamic_pointer_cast<IPCamSetting_WirelessTVC>(HubPages::make("IPCamSetting_WirelessTVC"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(Value{{"mode", hub->isRemoteDevice(kMac)}, {"infoDict", localInfo()}});
  nav()->pushViewController(page, false);
  settle();
  ASSERT_TRUE(waitFor([&] { return page->wifiEnable() && !page->wirelessDataArray().empty(); }))
      << page->wifiSSID() << " " << page->wirelessDataArray().size();
  EXPECT_EQ(page->wifiSSID(), "home");
  std::vector<std::string> names;
  for (const auto& n : page->wirelessDataArray()) names.push_back(platform::stringValue(n, "ssid"));
  EXPECT_EQ(names, (std::vector<std::string>{"guest net", "Office"})) << "sorted, the joined one left out";
  hub->forceCloseProgressHUD();
  settle();
  const int writesBefore = settings->wirelessWrites();
  int64_t row = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "Office") row = static_cast<int64_t>(i);
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(row, 1))) << driver->lastError();
  settle();
  std::shared_ptr<platform::ui::TextField> field;
  if (auto c = driver->topAlertController()) field = c->textFields().empty() ? nullptr : c->textFields()[0];
  if (!field)
    if (auto a = driver->topAlertView()) field = a->textFieldAtIndex(0);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(driver->focus(field));
  driver->typeText(field, "office-pass");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_DONE"));
  settle();
  ASSERT_TRUE(page->bottomPanel()->isShow());
  ASSERT_TRUE(driver->tap(page->bottomPanel()->buttons().back())) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return settings->wirelessWrites() > writesBefore; }));
  EXPECT_EQ(settings->value("/config/wireless.cgi", "essid"), "Office");
  EXPECT_EQ(settings->value("/config/wireless.cgi", "passphrase"), "office-pass");
  // Confirmed: the lists are to refresh and the display closes on the camera's answer (the
  // tablet's local list then scans again under a display of its own, with no discovery here).
  EXPECT_TRUE(waitFor([&] { return isListRefreshPending; }));
  if (!tablet()) EXPECT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
  isListRefreshPending = false;
  settle();  // the way back's slide ends
}

INSTANTIATE_TEST_SUITE_P(Idioms, LocalCameraSettings, ::testing::Bool(), idiomName);

}  // namespace
