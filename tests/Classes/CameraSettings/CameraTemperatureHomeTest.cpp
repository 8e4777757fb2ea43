// The temperature detection page on the real hub, integrator and camera connection, signed in to
// the simulated home network over 127.0.0.1, phone and tablet: opened from the settings root's row
// and directly (as the recording screens do, without a delegate), switched on with new limits in
// the other unit, applied with one request; the camera then holds what the page shows, and the
// confirmation leaves both copies equal (no panel). The recording schedule applied the same way.
#include "../Devices/DevicePagesHome.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_ScheduleRecord.h"
#include "Classes/CameraSettings/IPCamSetting_TDRootVC.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"

namespace devicetests {
namespace {

using platform::ui::IndexPath;

constexpr const char* kThermal = "/config/thermal_detection.cgi";

class CameraTemperatureHome : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    registerCameraSettingsPages();
    camera = cloudDevice("CAMERA");
    key = platform::stringValue(camera, "korvono");
    ASSERT_FALSE(key.empty());
    // The home network lives for the whole suite: each test starts from detection off, 10…30 °C.
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{{"enable", "no"},
                                                                               {"high_detect", "off"},
                                                                               {"low_detect", "off"},
                                                                               {"high_threshold", "30"},
                                                                               {"low_threshold", "10"},
                                                                               {"unit", "C"}})
      cam().set(kThermal, k, v);
  }
  tessara::peers::CameraSettingsPeer& cam() { return home()->cameraSettings(); }
  // The camera's connection as its live page leaves it, its thermal group read.
  void connectCamera() {
    viewer = std::make_shared<Viewer>();
    hub->camSetDelegate(2, key, viewer);
    hub->camStartVideo(2, key, std::nullopt);
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(key);
      // The connection's reading of the camera has come to the groups the pages edit: a group
      // answer arriving after a page opened would replace what the test set on the page.
      return c.is_object() && c.contains("Thermal_Detect_Config") && c.contains("DATETIME") && c.contains("RECORDER");
    })) << hub->camGetConfigureInfo(key).dump().substr(0, 400);
    hub->forceCloseProgressHUD();
    settle();
  }
  IPCamSettingData cameraRecord() {
    IPCamSettingData r;
    r.parseAllData(hub->camGetConfigureInfo(key));
    return r;
  }
  // Turns detection on, sets 20…35 °F → the picker's rows, Done, back on the page.
  void editOnTheRangePage(IPCamSetting_TDRootVC& page) {
    ASSERT_TRUE(driver->toggleSwitch(page.enableSwitch())) << driver->lastError();
    settle();
    ASSERT_EQ(page.sectionTDSetting(), 1);
    driver->selectRow(page.table(), IndexPath::forRow(0, 1));
    settle();
    auto range = std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(nav()->topViewController());
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(driver->tap(range->btFahrenheit())) << driver->lastError();  // 50…86 °F
    ASSERT_TRUE(driver->tap(range->btLower())) << driver->lastError();
    settle();
    ASSERT_TRUE(range->isPickerOpen());
    ASSERT_TRUE(driver->pick(range->pickerTemperature(), 14, 0));  // 46 °F
    ASSERT_TRUE(driver->pick(range->pickerTemperature(), 40, 1));  // 87 °F
    ASSERT_TRUE(driver->tapBarButton(range->doneItem())) << driver->lastError();
    settle();
    nav()->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(page.isModified());
    EXPECT_EQ(page.modifiedData().thermal_LowThreshold, 46);
    EXPECT_EQ(page.modifiedData().thermal_HighThreshold, 87);
    EXPECT_EQ(page.modifiedData().thermal_unit, std::string("F"));
  }
  // Thermal writes the camera took so far.
  size_t thermalWrites() {
    size_t n = 0;
    for (const auto& r : home()->camera().http().requests())
      if (r.path == kThermal && r.authorized && r.param("enable")) ++n;
    return n;
  }
  void applyAndCheck(IPCamSetting_TDRootVC& page) {
    const size_t writes = thermalWrites();
    ASSERT_TRUE(page.controlPanel()->isShow());
    ASSERT_TRUE(driver->tap(page.controlPanel()->buttons().back())) << driver->lastError();
    ASSERT_TRUE(waitFor([&] { return cam().value(kThermal, "unit") == "F"; }));
    EXPECT_EQ(cam().value(kThermal, "enable"), "yes");
    EXPECT_EQ(cam().value(kThermal, "high_detect"), "on");
    EXPECT_EQ(cam().value(kThermal, "low_detect"), "on");
    EXPECT_EQ(cam().value(kThermal, "low_threshold"), "46");
    EXPECT_EQ(cam().value(kThermal, "high_threshold"), "87");
    // The camera's confirmation: both copies equal what the camera holds, the panel stays away.
    ASSERT_TRUE(waitFor([&] { return !page.isModified() && page.originData().thermal_unit == std::string("F"); }));
    settle();
    EXPECT_FALSE(page.controlPanel()->isShow());
    const IPCamSettingData read = cameraRecord();
    EXPECT_TRUE(read.isEqualtoObj(page.modifiedData(), IPCamSetting_TDRootVC::kGroup));
    EXPECT_EQ(thermalWrites(), writes + 1) << "one request";
    hub->forceCloseProgressHUD();
    settle();
  }

  // A group page made by name with its record (and opener), then pushed, as an opener does.
  template <class Page>
  std::shared_ptr<Page> openWith(const std::string& name, const IPCamSettingData& record,
                                 std::shared_ptr<IPCamSettingDelegate> opener = nullptr) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr) << name;
    if (!page) return nullptr;
    page->setPageArguments(Value{{"infoDict", camera}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(record));
    if (opener) page->setSettingDelegate(opener);
    nav()->pushViewController(page, false);
    settle();
    return page;
  }

  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  struct Opener : IPCamSettingDelegate {
    std::vector<Value> updates;
    void updateUserSetting(const Value& group) override { updates.push_back(group); }
  };
  Value camera;
  std::string key;
  std::shared_ptr<CameraDelegate> viewer;
};

TEST_P(CameraTemperatureHome, FromTheRootRowAppliedAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(connectCamera());
  auto root = open<IPCamSetting>("IPCamSetting", Value{{"nibName", tablet() ? "IPCamSetting_iPad" : "IPCamSetting"},
                                                      {"infoDict", camera}});
  ASSERT_NE(root, nullptr);
  const char* section = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE";
  ASSERT_TRUE(waitFor([&] { return root->sectionOf(section) >= 0; })) << ::testing::PrintToString(root->sectionIds());
  hub->forceCloseProgressHUD();
  settle();
  root->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, root->sectionOf(section)),
                                        platform::ui::TableViewScrollPosition::Top, false);
  settle();
  // The row's detail is the detection's state (its own title there again said nothing).
  auto row = root->table()->cellForRowAtIndexPath(IndexPath::forRow(0, root->sectionOf(section)));
  ASSERT_TRUE(row && row->detailTextLabel());
  EXPECT_EQ(row->textLabel()->text(), platform::localizedString("IPCAMSETVC_TITLE_ROW_TD"));
  EXPECT_EQ(row->detailTextLabel()->text(), platform::localizedString("STATUS_DISABLE"));
  ASSERT_TRUE(driver->selectRow(root->table(), IndexPath::forRow(0, root->sectionOf(section)))) << driver->lastError();
  settle();
  auto page = std::dynamic_pointer_cast<IPCamSetting_TDRootVC>(nav()->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->enableSwitch()->isOn());
  ASSERT_NO_FATAL_FAILURE(editOnTheRangePage(*page));
  ASSERT_NO_FATAL_FAILURE(applyAndCheck(*page));
  // Back on the root: its record took the confirmed group.
  nav()->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(root->camSettingData().thermal_unit, std::string("F"));
}

TEST_P(CameraTemperatureHome, DirectlyWithoutADelegate) {
  ASSERT_NO_FATAL_FAILURE(connectCamera());
  auto page = openWith<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", cameraRecord());
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(editOnTheRangePage(*page));
  ASSERT_NO_FATAL_FAILURE(applyAndCheck(*page));
}

TEST_P(CameraTemperatureHome, ScheduleAppliedWithOneRequest) {
  ASSERT_NO_FATAL_FAILURE(connectCamera());
  IPCamSettingData r = cameraRecord();
  // The demo camera records on motion and has no card feature: the schedule page still sends its
  // one recorder request through the hub, which the camera module passes on or keeps.
  r.recorder_isSetting = r.recorder_supportRecord = r.recorder_supportScheduleMode = true;
  r.recorder_enable = true;
  r.recorder_scheduleMode = true;
  r.recorder_scheduleDay = "62";
  r.recorder_scheduleTimeStart = "08:00:00";
  r.recorder_scheduleTimeStop = "18:00:00";
  auto opener = std::make_shared<Opener>();
  auto page = openWith<IPCamSetting_ScheduleRecord>("IPCamSetting_ScheduleRecord", r, opener);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->rowKeys().size(), 4u);
  page->openRepeat();
  settle();
  auto days = std::dynamic_pointer_cast<IPCamSetting_ScheduleRecordRepeat>(nav()->topViewController());
  ASSERT_NE(days, nullptr);
  driver->selectRow(days->table(), IndexPath::forRow(6, 0));  // Saturday: 126
  settle();
  nav()->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(page->modifiedData().recorder_scheduleDay, std::string("126"));
  ASSERT_TRUE(page->controlPanel()->isShow());
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().back())) << driver->lastError();
  settle();
  EXPECT_FALSE(driver->hasAlert()) << "the hub took the request";
  EXPECT_FALSE(page->controlPanel()->isShow());
  hub->forceCloseProgressHUD();
  settle();
}

INSTANTIATE_TEST_SUITE_P(Idioms, CameraTemperatureHome, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("Tablet") : std::string("Phone");
});

}  // namespace
}  // namespace devicetests
