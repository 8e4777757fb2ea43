// The settings root and Wi-Fi page of a local camera, as the local list opens them (its MAC under
// "korvono"), on the real hub, integrator and camera connection against a simulated camera on
// 127.0.0.1: the camera's answers reach the pages, the switches act on the camera and the stores
// (password validation among them, which only a local camera has), a Wi-Fi move reaches the
// camera without any cloud part, and the recording schedule and repeater pages' applies read back
// from the camera, whose recorder support decides the schedule rows.
#include <cstdlib>
#include <filesystem>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/CameraSettings/IPCamSetting_RepeaterVC.h"
#include "Classes/CameraSettings/IPCamSetting_ScheduleRecord.h"
#include "Classes/CameraSettings/IPCamSetting_ScheduleRecordRepeat.h"
#include "Classes/CameraSettings/IPCamSetting_WirelessTVC.h"
#include "Classes/CameraSettings/TimeZoneIndex.h"
#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/CameraSettings/UITableViewSnapshotCell.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/DeviceMenuPages.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/AppInfo.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;
using platform::ui::IndexPath;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;

constexpr const char* kLocalCameraMac = "B0:C5:54:AA:BB:E7";
constexpr const char* kPassword = "cam-secret";

struct Watcher : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

class LocalCameraSettings : public HubOnIdiom {
 protected:
  const std::vector<std::string> features = {"MD",  "SD",  "WIFI",    "PTZ",    "LED",
                                             "PRIVACY", "2WF", "2WA", "SDCARD", "REPEATER"};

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
    device = tessaraDevice::initWithDict(Value{{"mac", kLocalCameraMac}, {"device_model", "TC-2100"}});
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
    record.decode(Value{{"mac", kLocalCameraMac}, {"model", "TC-2100"}, {"name", "Porch"}, {"feature", features_}});
    hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{record}));
    hub->setCurrLocalDeviceMac(record.mac());
    // Kept for good only once known (location 0, the list's typed one).
    ASSERT_TRUE(hub->saveDevice(record, kPassword, 0));
    ASSERT_TRUE(hub->saveDevice(record, kPassword, 1));
    ASSERT_TRUE(hub->isDevicePasswordSaved(record));
    // The live page's registration and configuration read, which the settings open upon.
    hub->camSetDelegate(1, kLocalCameraMac, watcher);
    device->deviceObject.camera()->getConfigures();
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(kLocalCameraMac);
      return c.is_object() && c.contains("DATETIME") && c.contains("MD") && c.contains("LED");
    })) << hub->camGetConfigureInfo(kLocalCameraMac).dump().substr(0, 400);
    hub->forceCloseProgressHUD();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    platform::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    driver.reset();
    if (auto n = nav()) n->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
    hub->camRemoveDelegate(1, kLocalCameraMac, watcher.get());
    if (device && device->deviceObject) device->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    device.reset();
    settings.reset();
    camera.reset();
    hub->removePasswordInLocation(1, kLocalCameraMac);
    HubOnIdiom::TearDown();
  }
  std::shared_ptr<platform::ui::NavigationController> nav() const {
    if (tablet()) return hub->mainRootController()->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // Socket work in real time, the pages' timers on the virtual clock in small steps. The bound (30 s
  // of real time) only ends a failing test: under the sanitizers on busy cores a read of the
  // camera's whole configuration once took more than the ten seconds it had.
  static bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int step = 0; step < 1200; ++step) {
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
  // extra: features the list's record names beyond the camera's own (a baby camera's "LULLABY").
  Value localInfo(const std::vector<std::string>& extra = {}) const {
    Value f = Value::array(), df = Value::array({"2WF", "2WA"});
    for (const auto& x : features) f.push_back(x);
    for (const auto& x : extra) f.push_back(x);
    return Value{{"korvono", kLocalCameraMac},
                 {"mac", kLocalCameraMac},
                 {"password", kPassword},
                 {"name", "Porch"},
                 {"feature", f},
                 {"device_feature", df}};
  }
  std::shared_ptr<IPCamSetting> openSettings(const std::vector<std::string>& extraFeatures = {}) {
    auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
    if (!page) return nullptr;
    page->setPageArguments(Value{{"nibName", tablet() ? "IPCamSetting_iPad" : "IPCamSetting"},
                                 {"infoDict", localInfo(extraFeatures)}});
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
  // A group page as the root opens it: the record parsed from the camera's configuration.
  template <class Page>
  std::shared_ptr<Page> groupPage(const std::string& name) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    if (!page) return nullptr;
    IPCamSettingData r;
    r.parseAllData(hub->camGetConfigureInfo(kLocalCameraMac));
    page->setPageArguments(Value{{"infoDict", localInfo()}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(r));
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // The camera's configuration read again (as a later opening reads it), as a record, once the
  // hub's record of it shows what `arrived` looks for.
  IPCamSettingData readBack(const std::function<bool(const IPCamSettingData&)>& arrived) {
    device->deviceObject.camera()->getConfigures();
    IPCamSettingData r;
    EXPECT_TRUE(waitFor([&] {
      r = IPCamSettingData();
      r.parseAllData(hub->camGetConfigureInfo(kLocalCameraMac));
      return arrived(r);
    })) << hub->camGetConfigureInfo(kLocalCameraMac).dump().substr(0, 600);
    return r;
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
      case IPCamSetting::kRowChime:
        return page.sectionOf("IPCAMSETVC_TITLE_SECTION_STARTUP_CHIME");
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
  EXPECT_EQ(page->cameraKey(), kLocalCameraMac);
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
    // The page has the camera's answer (a camera setting's answer rebuilds the table).
    std::function<bool(bool)> answered = [](bool) { return true; };
  };
  const std::vector<Case> cases = {
      {IPCamSetting::kRowPanDirection, "pan direction", [&] { return hub->isPTDevicePanDirectionIsSameWithGesture(); }},
      // On means the password is asked each time: none kept.
      {IPCamSetting::kRowPasswordValidation, "password validation",
       [&] { return !hub->isDevicePasswordSaved(record); }},
      {IPCamSetting::kRowFullDuplex, "full duplex", [&] { return hub->isDeviceEnableFullDuplex(kLocalCameraMac); }},
      {IPCamSetting::kRowLED, "status light", [&] { return settings->value("/config/led.cgi", "led") == "on"; },
       [&](bool on) { return page->camSettingData().getLEDStatus() == on; }},
      // Last: privacy on hides the detection sections.
      {IPCamSetting::kRowPrivacy, "privacy", [&] { return settings->value("/config/privacy.cgi", "enable") == "yes"; },
       [&](bool on) { return page->camSettingData().getPrivacyStatus() == on; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sw = switchOf(*page, c.code);
    ASSERT_NE(sw, nullptr);
    const bool before = sw->isOn();
    ASSERT_EQ(c.effect(), before) << "the switch shows the held state";
    ASSERT_TRUE(driver->toggleSwitch(sw)) << driver->lastError();
    ASSERT_TRUE(waitFor([&] { return c.effect() == !before; }));
    ASSERT_TRUE(waitFor([&] { return c.answered(!before); }));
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
  page->setPageArguments(Value{{"mode", hub->isRemoteDevice(kLocalCameraMac)}, {"infoDict", localInfo()}});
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
  if (!tablet()) {
    EXPECT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
  }
  isListRefreshPending = false;
  settle();  // the way back's slide ends
}

// The recording schedule as the camera holds it (Monday 08:00 to 18:00), a day added on the page,
// sent in one recorder request and read back from the camera.
TEST_P(LocalCameraSettings, ScheduleAppliedAndReadBack) {
  // Scheduled, not on detection (a detection trigger would decide how to record instead).
  settings->setRecorder({{"recordEnable", "1"}, {"byMotion", "0"}, {"bySound", "0"}, {"continuous", "0"},
                         {"schedule", "1"}, {"itemSize", "1"}, {"item01", "1,08,00,1,18,00"}});
  readBack([](const IPCamSettingData& r) { return r.recorder_scheduleMode; });
  auto page = groupPage<IPCamSetting_ScheduleRecord>("IPCamSetting_ScheduleRecord");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->rowKeys().size(), 4u) << ::testing::PrintToString(page->rowKeys());
  EXPECT_FALSE(page->continueSwitch()->isOn());
  EXPECT_EQ(page->originData().recorder_scheduleDay, std::optional<std::string>("2"));
  EXPECT_EQ(page->originData().recorder_scheduleTimeStart, std::optional<std::string>("08:00:00"));
  EXPECT_EQ(page->originData().recorder_scheduleTimeStop, std::optional<std::string>("18:00:00"));
  auto days = page->openRepeat();
  settle();
  ASSERT_NE(days, nullptr);
  ASSERT_TRUE(driver->selectRow(days->table(), IndexPath::forRow(6, 0))) << driver->lastError();  // Saturday
  settle();
  nav()->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(page->modifiedData().recorder_scheduleDay, std::optional<std::string>("66"));
  auto posts = [&] {
    size_t n = 0;
    for (const auto& r : camera->http().requests())
      n += r.path == "/cgi/admin/recorder.cgi" && r.method == "POST" && r.authorized;
    return n;
  };
  const size_t before = posts();
  ASSERT_TRUE(page->controlPanel()->isShow());
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().back())) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return posts() > before; }));
  const IPCamSettingData back = readBack([](const IPCamSettingData& r) { return r.recorder_scheduleDay == "66"; });
  EXPECT_EQ(posts(), before + 1) << "one recorder request";
  const tessara::peers::CameraSettingsPeer::Fields expected = {
      {"recordEnable", "1"}, {"profileID", "2"}, {"recycle", "1"},  {"continuous", "0"},
      {"schedule", "1"},     {"byMotion", "0"},  {"bySound", "0"},  {"itemSize", "2"},
      {"item01", "1,08,00,1,18,00"},             {"item02", "6,08,00,6,18,00"}};
  EXPECT_EQ(settings->recorder(), expected);
  EXPECT_TRUE(back.recorder_enable);
  EXPECT_TRUE(back.recorder_scheduleMode);
  EXPECT_EQ(back.recorder_scheduleDay, std::optional<std::string>("66"));
  EXPECT_EQ(back.recorder_scheduleTimeStart, std::optional<std::string>("08:00:00"));
  EXPECT_EQ(back.recorder_scheduleTimeStop, std::optional<std::string>("18:00:00"));
  // The camera's confirmation is adopted: nothing left to apply.
  EXPECT_TRUE(waitFor([&] { return !page->isModified(); }));
}

// A settings form keeps what the user changed and has not applied over an answer that comes in
// meanwhile, and takes from it what the user did not touch: here the user picks Saturday as well,
// another viewer moves the camera's recording hours, and the connection reads the camera again.
TEST_P(LocalCameraSettings, UnappliedScheduleEditOutlivesALateAnswer) {
  // The connection's first reading has ended: a new one reads everything again.
  auto controller = device->deviceObject.camera();
  ASSERT_TRUE(waitFor([&] { return controller->totalConfReqCount() == 0; }));
  settings->setRecorder({{"recordEnable", "1"},
                         {"byMotion", "0"},
                         {"bySound", "0"},
                         {"continuous", "0"},
                         {"schedule", "1"},
                         {"itemSize", "1"},
                         {"item01", "1,08,00,1,18,00"}});
  readBack([](const IPCamSettingData& r) { return r.recorder_scheduleTimeStart == "08:00:00"; });
  auto page = groupPage<IPCamSetting_ScheduleRecord>("IPCamSetting_ScheduleRecord");
  ASSERT_NE(page, nullptr);
  auto days = page->openRepeat();
  settle();
  ASSERT_NE(days, nullptr);
  ASSERT_TRUE(driver->selectRow(days->table(), IndexPath::forRow(6, 0))) << driver->lastError();  // Saturday
  settle();
  nav()->popViewControllerAnimated(false);
  settle();
  ASSERT_EQ(page->modifiedData().recorder_scheduleDay, std::optional<std::string>("66"));
  ASSERT_TRUE(page->controlPanel()->isShow());

  settings->setRecorder({{"item01", "1,09,30,1,17,00"}});
  ASSERT_TRUE(waitFor([&] { return controller->totalConfReqCount() == 0; }));
  readBack([](const IPCamSettingData& r) { return r.recorder_scheduleTimeStart == "09:30:00"; });
  ASSERT_TRUE(waitFor([&] { return page->originData().recorder_scheduleTimeStart == "09:30:00"; }));
  settle();
  EXPECT_EQ(page->modifiedData().recorder_scheduleDay, std::optional<std::string>("66")) << "the user's days stay";
  EXPECT_EQ(page->originData().recorder_scheduleDay, std::optional<std::string>("2"));
  EXPECT_EQ(page->modifiedData().recorder_scheduleTimeStart, std::optional<std::string>("09:30:00"))
      << "untouched: the camera's new hours";
  EXPECT_EQ(page->modifiedData().recorder_scheduleTimeStop, std::optional<std::string>("17:00:00"));
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(page->controlPanel()->isShow());

  auto posts = [&] {
    size_t n = 0;
    for (const auto& r : camera->http().requests())
      n += r.path == "/cgi/admin/recorder.cgi" && r.method == "POST" && r.authorized;
    return n;
  };
  const size_t before = posts();
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().back())) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return posts() > before; }));
  readBack([](const IPCamSettingData& r) { return r.recorder_scheduleDay == "66"; });
  // The camera's answer is adopted: nothing left to apply.
  EXPECT_TRUE(waitFor([&] { return page->originData().recorder_scheduleDay == "66" && !page->isModified(); }));
  const auto recorder = settings->recorder();
  auto item = [&](const std::string& k) {
    for (const auto& [key, v] : recorder)
      if (key == k) return v;
    return std::string("<none>");
  };
  EXPECT_EQ(item("item01"), "1,09,30,1,17,00");
  EXPECT_EQ(item("item02"), "6,09,30,6,17,00");
}

// What the camera's recorder says it supports decides the rows, whatever it records.
TEST_P(LocalCameraSettings, ScheduleRowsFollowWhatTheCameraSupports) {
  settings->setRecorder({{"recordEnable", "1"}, {"byMotion", "0"}, {"bySound", "0"}, {"continuous", "0"},
                         {"schedule", "1"}, {"itemSize", "1"}, {"item01", "1,08,00,1,18,00"}});
  using K = IPCamSetting_ScheduleRecord;
  struct Case {
    bool recording, scheduleMode;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true, true, {K::kRowEnable, K::kRowContinue, K::kRowRepeat, K::kRowDuration}},
      // No choice of mode: the switch alone.
      {true, false, {K::kRowEnable}},
      // No recording support: no switch to show, the rest needs recording on.
      {false, true, {}},
      {false, false, {}},
  };
  struct Restore {
    tessara::peers::CameraSettingsPeer& s;
    ~Restore() { s.setRecorderSupport(true, true); }
  } restore{*settings};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.recording ? "recording" : "no recording") + (c.scheduleMode ? ", modes" : ", no modes"));
    settings->setRecorderSupport(c.recording, c.scheduleMode);
    // (The schedule written above read too: the first case's support is the record's from the start.)
    readBack([&](const IPCamSettingData& r) {
      return r.recorder_supportRecord == c.recording && r.recorder_supportScheduleMode == c.scheduleMode &&
             (!c.scheduleMode || r.recorder_scheduleMode);
    });
    auto page = groupPage<IPCamSetting_ScheduleRecord>("IPCamSetting_ScheduleRecord");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rowKeys(), c.rows);
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), static_cast<int64_t>(c.rows.size()));
    nav()->popViewControllerAnimated(false);
    settle();
  }
}

// The repeater switched on from its page takes the joined network's name and key, reaches the
// camera in its one write, and reads back on.
TEST_P(LocalCameraSettings, RepeaterAppliedAndReadBack) {
  settings->set("/wireless.cgi", "WirelessMode", "0");
  settings->set("/wireless.cgi", "APSSID", "");
  // No name of its own for the repeated network yet: the page offers the joined one.
  settings->set("/wireless.cgi", "APExtendName", "0");
  readBack([](const IPCamSettingData& r) {
    return r.repeater_isSetting && !r.repeater_status && r.repeater_APExtendName == "0";
  });
  auto page = groupPage<IPCamSetting_RepeaterVC>("IPCamSetting_RepeaterVC");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver->toggleSwitch(page->enableSwitch())) << driver->lastError();
  settle();
  EXPECT_EQ(page->modifiedData().repeater_APSSID, std::optional<std::string>("home"));
  ASSERT_TRUE(page->controlPanel()->isShow());
  page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  ASSERT_TRUE(waitFor([&] { return settings->value("/wireless.cgi", "WirelessMode") == "1"; }));
  EXPECT_EQ(settings->value("/wireless.cgi", "APSSID"), "home");
  EXPECT_EQ(settings->value("/wireless.cgi", "APWEPEncryption"), "4");
  EXPECT_EQ(settings->value("/wireless.cgi", "APPreSharedKey"), "homekey1") << "the joined network's key";
  EXPECT_FALSE(driver->hasAlert());
  const IPCamSettingData back = readBack([](const IPCamSettingData& r) { return r.repeater_status; });
  EXPECT_EQ(back.repeater_APSSID, std::optional<std::string>("home"));
  EXPECT_TRUE(waitFor([&] { return !page->isModified(); })) << "the camera's confirmation is adopted";
}

// The boot-up chime is a request of its own: its switch sends the camera that request alone (no
// apply, no wait, no other setting), the display goes up once the hub took it and comes down with
// the camera's answer.
TEST_P(LocalCameraSettings, ChimeSwitchSendsOnlyItsRequest) {
  settings->set("/users/bootup_music.cgi", "enable", "yes");
  auto page = openSettings({"LULLABY"});
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->sectionOf("IPCAMSETVC_TITLE_SECTION_STARTUP_CHIME"), 0);
  switchOf(*page, IPCamSetting::kRowChime);  // scrolled into view
  // The switch takes a turn once the camera has told its state (read when the page loaded).
  auto chime = [&]() -> std::shared_ptr<platform::ui::Switch> {
    for (auto& s : driver->findAllOf<platform::ui::Switch>(page->view()))
      if (s->tag() == IPCamSetting::kRowChime) return s;
    return nullptr;
  };
  ASSERT_TRUE(waitFor([&] { return chime() && chime()->isEnabled(); }));
  EXPECT_TRUE(chime()->isOn());
  hub->forceCloseProgressHUD();
  settle();
  camera->http().clearLog();
  ASSERT_TRUE(driver->toggleSwitch(chime())) << driver->lastError();
  EXPECT_TRUE(hub->isShowProgressHUD()) << "the hub took the request";
  ASSERT_TRUE(waitFor([&] { return settings->value("/users/bootup_music.cgi", "enable") == "no"; }));
  ASSERT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); })) << "the camera's answer takes the display down";
  EXPECT_FALSE(page->isTiming()) << "nothing applied, nothing awaited";
  EXPECT_FALSE(page->isModified());
  settle();
  const auto requests = camera->http().requests();
  EXPECT_FALSE(requests.empty());
  for (const auto& r : requests) EXPECT_EQ(r.path, "/users/bootup_music.cgi") << r.method << " " << r.target;
  EXPECT_EQ(settings->value("/config/led.cgi", "led"), "on");
  ASSERT_NE(chime(), nullptr);
  EXPECT_FALSE(chime()->isOn()) << "the camera's answer shown";
}

// A snapshot the hub refuses (the camera's connection gone at that moment) leaves no photo
// awaited: once the camera is back, the snapshot the motion row asks for opens the motion page
// instead of becoming the photo.
TEST_P(LocalCameraSettings, RefusedSnapshotThenTheMotionRowOpensItsPage) {
  std::error_code ec;
  if (auto p = TessaraGlobalHandler::snapshotPath(kLocalCameraMac, false)) std::filesystem::remove(*p, ec);
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  auto& list = hub->tsi()->localDevice();
  const auto held = list;
  list.clear();
  page->takeSnapshotAsPhoto();
  list = held;
  EXPECT_FALSE(page->isChangingDeviceImage());
  EXPECT_FALSE(hub->isShowProgressHUD());
  const size_t snapshotsBefore = camera->http().requestCount();
  const int64_t md = page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD");
  ASSERT_GE(md, 0);
  ASSERT_TRUE(driver->selectRow(page->table(), IndexPath::forRow(0, md))) << driver->lastError();
  ASSERT_TRUE(waitFor([&] {
    return std::dynamic_pointer_cast<IPCamSetting_MDRootVC>(nav()->topViewController()) != nullptr;
  })) << nav()->topViewController()->className();
  EXPECT_GT(camera->http().requestCount(), snapshotsBefore) << "the snapshot came from the camera";
  auto stored = TessaraGlobalHandler::snapshotPath(kLocalCameraMac, false);
  EXPECT_FALSE(stored && std::filesystem::exists(*stored)) << "the photo is as it was";
  EXPECT_FALSE(page->isModified());
  hub->forceCloseProgressHUD();
  settle();
}

// A name left without Return reaches the camera on a page that has had no row opened and was never
// covered; after a row was opened, or the page was covered once, such an edit is dropped and the
// field shows the camera's name again. Return still checks and sends it.
TEST_P(LocalCameraSettings, NameLeftWithoutReturnIsDroppedAfterARowOrACover) {
  enum class Before { Nothing, RowOpened, Covered };
  struct Case {
    const char* name;
    Before before;
    bool sent;
  };
  const Case cases[] = {{"fresh page", Before::Nothing, true},
                        {"a row was opened", Before::RowOpened, false},
                        {"the page was covered", Before::Covered, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setCameraName("Porch");
    auto page = openSettings();
    ASSERT_NE(page, nullptr);
    if (c.before == Before::RowOpened) {
      const int64_t wifi = page->sectionOf("IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION");
      ASSERT_GE(wifi, 0);
      ASSERT_TRUE(driver->selectRow(page->table(), IndexPath::forRow(0, wifi))) << driver->lastError();
      settle();
      ASSERT_NE(nav()->topViewController(), page);
      nav()->popViewControllerAnimated(false);
      hub->forceCloseProgressHUD();
      settle();
    } else if (c.before == Before::Covered) {
      nav()->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
      settle();
      nav()->popViewControllerAnimated(false);
      settle();
    }
    ASSERT_EQ(nav()->topViewController(), page);
    EXPECT_EQ(page->delayAction(), c.before != Before::Nothing);
    auto cell = std::dynamic_pointer_cast<UITableViewSnapshotCell>(page->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->tfDeviceName);
    ASSERT_TRUE(driver->focus(cell->tfDeviceName));
    cell->tfDeviceName->setText("");
    const std::string left = "Porch-L" + std::to_string(++n);
    driver->typeText(cell->tfDeviceName, left);
    cell->tfDeviceName->resignFirstResponder();  // left, not Returned
    if (c.sent) {
      ASSERT_TRUE(waitFor([&] { return settings->cameraName() == left; })) << settings->cameraName();
      EXPECT_TRUE(waitFor([&] { return !page->isTiming(); }));
      EXPECT_EQ(page->infoDict()["name"], left);
    } else {
      // Nothing goes out: the send and its minute of waiting would start at once.
      EXPECT_FALSE(page->isTiming());
      EXPECT_EQ(cell->tfDeviceName->text(), "Porch");
      EXPECT_EQ(page->infoDict()["name"], "Porch");
      // Return still sends.
      ASSERT_TRUE(driver->focus(cell->tfDeviceName));
      cell->tfDeviceName->setText("");
      const std::string returned = "Porch-R" + std::to_string(n);
      driver->typeText(cell->tfDeviceName, returned);
      ASSERT_TRUE(driver->pressReturn(cell->tfDeviceName));
      ASSERT_TRUE(waitFor([&] { return settings->cameraName() == returned; })) << settings->cameraName();
      EXPECT_TRUE(waitFor([&] { return !page->isTiming(); }));
      EXPECT_EQ(page->infoDict()["name"], returned);
    }
    hub->forceCloseProgressHUD();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

// The phone's own zone as set-up sends it, under each TZ: the camera then holds the index its
// family's table gives that zone. (Summer and winter of one zone are the lookup's, tested with
// fixed dates beside the table.)
TEST_P(LocalCameraSettings, PhoneTimeZoneReachesTheCamera) {
  if (tablet()) GTEST_SKIP() << "no page of either idiom is involved";
  const Value groups = TimeZoneViewController::timeZoneTable("TAVRA");
  auto indexOfZone = [&](const std::string& zone) { return camerasettings_test::tableIndexOfZone(groups, zone); };
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const char* zone : {"Europe/Berlin", "Asia/Kolkata", "America/St_Johns", "UTC"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    const int64_t want = indexOfZone(zone);
    ASSERT_GT(want, 0);
    settings->set("/config/datetime.cgi", "timezone", "0");
    auto sender = std::make_shared<TimeZoneViewController>();
    sender->setSysTimeZonetoDev(kLocalCameraMac, Value::array({"TAVRA"}), watcher);
    EXPECT_TRUE(waitFor([&] { return settings->value("/config/datetime.cgi", "timezone") == std::to_string(want); }))
        << settings->value("/config/datetime.cgi", "timezone");
    hub->forceCloseProgressHUD();
  }
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// The live page's menu hands on how the camera is reached: the settings opened from it know at
// once, before the camera answers anything, that a local camera is on this network, and its Wi-Fi
// row opens the Wi-Fi page rather than the reminder meant for a camera reached from afar.
TEST_P(LocalCameraSettings, SettingsFromTheMenuKnowTheCameraIsLocal) {
  if (tablet()) GTEST_SKIP() << "the device menu is the phone live page's";
  registerDeviceMenuPages();
  ASSERT_FALSE(hub->camGetConfigureInfo(kLocalCameraMac).contains("connectType"));
  // As the phone live page opens it for a camera its tunnel reached over the local network.
  Value device = localInfo();
  // As the local list hands its camera to the live page.
  device["group"] = "CAMERA";
  device["app"] = Value::array({platform::app::infoString("CFBundleDisplayName")});
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(HubPages::make("DeviceMenuViewController"));
  ASSERT_NE(menu, nullptr);
  menu->setPageArguments(Value{
      {"nibName", "DeviceMenuViewController"}, {"tessaraDevice", device}, {"isLocalDevice", true}, {"connectType", 1}});
  nav()->pushViewController(menu, false);
  settle();
  EXPECT_EQ(hub->camGetConfigureInfo(kLocalCameraMac)["connectType"], 1);

  std::shared_ptr<platform::ui::Button> settingsButton;
  std::function<void(const std::shared_ptr<platform::ui::View>&)> find = [&](const auto& v) {
    if (auto b = std::dynamic_pointer_cast<platform::ui::Button>(v);
        b && b->tag() == DeviceMenuViewController::kSetting)
      for (const auto& ta : b->targetActions())
        if (ta.selector == "featureButtonClicked:") settingsButton = b;
    for (const auto& sub : v->subviews()) find(sub);
  };
  find(menu->mainTable());
  ASSERT_NE(settingsButton, nullptr);
  ASSERT_TRUE(driver->tap(settingsButton)) << driver->lastError();
  // No answer of the camera has been taken in yet: the type is the one the menu kept.
  auto page = std::dynamic_pointer_cast<IPCamSetting>(nav()->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lastConnType(), 1);

  window->layoutIfNeeded();
  const int64_t wireless = page->sectionOf("IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION");
  ASSERT_GE(wireless, 0) << ::testing::PrintToString(page->sectionIds());
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, wireless), platform::ui::TableViewScrollPosition::Top,
                                        false);
  window->layoutIfNeeded();
  ASSERT_EQ(page->lastConnType(), 1) << "still the menu's, not a camera answer's";
  ASSERT_TRUE(driver->selectRow(page->table(), IndexPath::forRow(0, wireless))) << driver->lastError();
  EXPECT_EQ(nav()->topViewController()->className(), "IPCamSetting_WirelessTVC");
  settle();
  hub->forceCloseProgressHUD();
}

// An opener that does not know how the camera is reached (the cloud list gives 0) leaves the type
// learnt before in place.
TEST_P(LocalCameraSettings, AMenuWithoutATypeKeepsTheKnownOne) {
  if (tablet()) GTEST_SKIP() << "the device menu is the phone live page's";
  registerDeviceMenuPages();
  ASSERT_TRUE(hub->camSetConfigureInfo(kLocalCameraMac, "connectType", 1));
  EXPECT_FALSE(hub->camSetConfigureInfo("B0:C5:54:00:00:99", "connectType", 1)) << "no such camera";
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(HubPages::make("DeviceMenuViewController"));
  ASSERT_NE(menu, nullptr);
  menu->setPageArguments(Value{{"nibName", "DeviceMenuViewController"},
                               {"tessaraDevice", localInfo()},
                               {"isLocalDevice", true},
                               {"connectType", 0}});
  nav()->pushViewController(menu, false);
  settle();
  EXPECT_EQ(hub->camGetConfigureInfo(kLocalCameraMac)["connectType"], 1);
}

INSTANTIATE_TEST_SUITE_P(Idioms, LocalCameraSettings, ::testing::Bool(), idiomName);

}  // namespace
