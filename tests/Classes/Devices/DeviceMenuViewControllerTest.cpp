// The phone's device menu on the real hub signed in to the simulated home network: the feature
// keys and the sections as tables, each button's page and arguments, the stop of a stream left
// running (seen as closed streams at the camera), one page per tap with two menus alive, the name
// merge of a camera's configuration answer, and the menu giving up only its own registration.
#include "Classes/Devices/DeviceMenuViewController.h"
#include "DevicePagesHome.h"
#include "peers/camera/CameraPeer.h"

namespace devicetests {
namespace {

// Builds a cloud device. An empty online text leaves the key out instead of storing an empty
// value, and extra is copied last, so its entries replace defaults of the same name.
Value menuDevice(const std::string& group, const std::string& online, Value extra = Value::object()) {
  Value d = {{"korvono", "T1"}, {"mac", "B0C554000001"}, {"name", "dev"}, {"group", group}};
  if (!online.empty()) d["online"] = online;
  for (auto& [k, v] : extra.items()) d[k] = v;
  return d;
}

// ---- feature keys ----

struct FeatureRow {
  // Also used as the test's name suffix, which GoogleTest restricts to letters, digits and
  // underscores.
  const char* name;
  Value device;
  std::vector<std::string> keys;
};

class FeatureKeys : public ::testing::TestWithParam<FeatureRow> {};

TEST_P(FeatureKeys, FollowGroupStateAndFeatures) {
  // The menu is built directly, without a hub or a loaded view, so the keys must follow from the
  // device dictionary alone. Their order is compared too, since the buttons are laid out in it.
  DeviceMenuViewController menu("DeviceMenuViewController", GetParam().device);
  EXPECT_EQ(menu.createFeatureArray(), GetParam().keys);
}

const Value kSD = Value::array({"SDCARD"});
// For an online camera, fw_uptodate "0" gives _fwupgrade, while "1" or no flag gives _fwversion;
// offline it is _fwversion even with "0". SDCARD adds _sdcard unless CNVR-A or LR-M stands beside
// it. The local camera, without a number or an online state, gets neither a firmware nor a removal
// key.
INSTANTIATE_TEST_SUITE_P(
    Rows, FeatureKeys,
    ::testing::Values(
        FeatureRow{"onlineCameraSD",
                   menuDevice("CAMERA", "1", {{"fw_uptodate", "0"}, {"device_feature", kSD}}),
                   {"_camera", "_sdcard", "_setting", "_fwupgrade", "_remove"}},
        FeatureRow{"onlineCameraCurrent",
                   menuDevice("CAMERA", "1", {{"fw_uptodate", "1"}}),
                   {"_camera", "_setting", "_fwversion", "_remove"}},
        FeatureRow{"onlineCameraNoFwFlag", menuDevice("CAMERA", "1"), {"_camera", "_setting", "_fwversion", "_remove"}},
        FeatureRow{"offlineCamera",
                   menuDevice("CAMERA", "0", {{"fw_uptodate", "0"}, {"device_feature", kSD}}),
                   {"_fwversion", "_remove"}},
        FeatureRow{"sdWithRecorderFeature",
                   menuDevice("CAMERA", "1", {{"device_feature", Value::array({"SDCARD", "CNVR-A"})}}),
                   {"_camera", "_setting", "_fwversion", "_remove"}},
        FeatureRow{"sdWithLocalRecording",
                   menuDevice("CAMERA", "1", {{"device_feature", Value::array({"SDCARD", "LR-M"})}}),
                   {"_camera", "_setting", "_fwversion", "_remove"}},
        FeatureRow{"localCamera",
                   Value{{"mac", "B0:C5:54:00:00:01"}, {"group", "CAMERA"}, {"device_feature", kSD}},
                   {"_camera", "_sdcard", "_setting"}},
        FeatureRow{"router", menuDevice("ROUTER", "1", {{"fw_uptodate", "0"}}), {"_router", "_fwupgrade", "_remove"}},
        FeatureRow{"recorder", menuDevice("NVR", "1", {{"fw_uptodate", "1"}}), {"_nvr", "_fwversion", "_remove"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- on the hub ----

class MenuTest : public DevicePagesHome {
 protected:
  void SetUp() override {
    // The bundle name is shared by the whole process, so the old one is kept and put back in
    // TearDown; otherwise later tests would run under the changed name.
    savedName = platform::app::infoString("CFBundleName");
    // This application under the name the device's application lists give it.
    platform::app::setInfo("CFBundleName", kOwnName);
    // A fatal failure inside start() would only return from start() itself; the macro makes SetUp
    // stop as well, so no test goes on with a half-built hub.
    ASSERT_NO_FATAL_FAILURE(start(false, signInFirst()));
  }
  void TearDown() override {
    // The base is torn down first, so the hub and its pages still see the test's name until they
    // are gone.
    DevicePagesHome::TearDown();
    platform::app::setInfo("CFBundleName", savedName);
  }
  // A hook for fixtures that can do without the sign-in. SetUp runs after construction, so the
  // virtual call reaches the override in MenuSections.
  virtual bool signInFirst() const { return true; }
  // Must match the own entry in the application lists of the section rows, because the menu
  // recognises its own application by this name.
  static constexpr const char* kOwnName = "tessara Lite";
  std::shared_ptr<DeviceMenuViewController> openMenu(const Value& d) {
    return open<DeviceMenuViewController>("DeviceMenuViewController", Value{{"nibName", "DeviceMenuViewController"},
                                                                            {"tessaraDevice", d},
                                                                            {"connectType", 0},
                                                                            {"isLocalDevice", false}});
  }
  // The menu's buttons by code, as laid out in its table.
  std::vector<std::shared_ptr<platform::ui::Button>> buttons(DeviceMenuViewController& menu) {
    std::vector<std::shared_ptr<platform::ui::Button>> out;
    collect(menu.mainTable(), out);
    return out;
  }
  // Returns null when the menu has no button for the code, so check the result before using it.
  std::shared_ptr<platform::ui::Button> button(DeviceMenuViewController& menu, int64_t code) {
    for (auto& b : buttons(menu))
      if (b->tag() == code) return b;
    return nullptr;
  }
  // Walks the view tree depth first, so buttons come out in subview order. Only buttons wired to
  // the feature selector count; other buttons in the table are passed over.
  static void collect(const std::shared_ptr<platform::ui::View>& v,
                      std::vector<std::shared_ptr<platform::ui::Button>>& out) {
    if (auto b = std::dynamic_pointer_cast<platform::ui::Button>(v)) {
      for (const auto& ta : b->targetActions())
        if (ta.selector == "featureButtonClicked:") out.push_back(b);
    }
    for (const auto& s : v->subviews()) collect(s, out);
  }
  std::string savedName;
};

class MenuOnPhone : public MenuTest {};

TEST_F(MenuOnPhone, EachButtonOpensItsPageWithItsArguments) {
  Value camera = cloudDevice("CAMERA");
  // These values fix the features whatever the simulated home reports. The menu then has five
  // buttons: live view 0, SD card 3, settings 2, firmware upgrade 5 and removal 7.
  camera["device_feature"] = Value::array({"SDCARD"});
  camera["fw_uptodate"] = "0";
  camera["online"] = "1";
  struct Row {
    int64_t code;
    const char* page;  // empty: the menu pops
    Value args;
  };
  const Value dev = camera;
  const std::vector<Row> rows = {
      {0, "", Value()},
      {2, "IPCamSetting", Value{{"nibName", "IPCamSetting"}, {"infoDict", dev}}},
      {3, "PlayBackTableViewController",
       Value{{"nibName", "PlayBackTableViewController"}, {"tessaraDevice", dev}, {"isLocalDevice", false}}},
      {5, "FirmwareInfoViewController", Value{{"tessaraDevice", dev}, {"isLocalDevice", false}}},
      {7, "RemoveDeviceViewController", Value{{"tessaraDevice", dev}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Each row opens a new menu, because code 0 pops the menu and the other codes leave a page
    // above it. The depth is taken with the menu on the stack, so a pop gives depth - 1 and a push
    // depth + 1.
    auto menu = openMenu(camera);
    const size_t depth = nav()->viewControllers().size();
    auto b = button(*menu, row.code);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(driver->tap(b)) << driver->lastError();
    settle();
    if (!*row.page) {
      EXPECT_EQ(nav()->viewControllers().size(), depth - 1);
      // The menu has already left the stack here, so this row needs no return to the root.
      continue;
    }
    ASSERT_EQ(nav()->viewControllers().size(), depth + 1);
    auto top = nav()->topViewController();
    EXPECT_EQ(top->className(), row.page);
    // The pages opened here keep the arguments they were created with, which lets the test compare
    // what the menu passed on.
    auto args = std::dynamic_pointer_cast<ArgumentsPage>(top);
    ASSERT_NE(args, nullptr);
    // For the firmware page only the device's number is compared; the other pages must receive
    // exactly the listed arguments.
    if (row.code == 5) {
      EXPECT_EQ(args->pageArguments()["tessaraDevice"]["korvono"], dev["korvono"]);
    } else {
      EXPECT_EQ(args->pageArguments(), row.args);
    }
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_F(MenuOnPhone, RecorderButtonOpensTheSignInWithTheRecorder) {
  const Value nvr = cloudDevice("NVR");
  // Stops early if the home offers no recorder; a menu for an empty device would have no button 4
  // to tap.
  ASSERT_FALSE(nvr.empty());
  auto menu = openMenu(nvr);
  render("menu_recorder");
  ASSERT_TRUE(driver->tap(button(*menu, 4)));
  settle();
  auto top = std::dynamic_pointer_cast<ArgumentsPage>(nav()->topViewController());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(nav()->topViewController()->className(), "NVRLoginViewController");
  EXPECT_EQ(top->pageArguments()["tessaraDevice"]["korvono"], nvr["korvono"]);
}

TEST_F(MenuOnPhone, TwoMenusOneTapOnePage) {
  const Value camera = cloudDevice("CAMERA");
  auto first = openMenu(camera);
  auto second = openMenu(camera);
  // The depth already counts both menus, so one more page means that the first menu, still alive
  // beneath, did not answer the tap as well.
  const size_t depth = nav()->viewControllers().size();
  ASSERT_TRUE(driver->tap(button(*second, 7)));
  settle();
  EXPECT_EQ(nav()->viewControllers().size(), depth + 1);
  EXPECT_EQ(nav()->topViewController()->className(), "RemoveDeviceViewController");
  // A code the menu does not know does nothing.
  second->openFeature(9);
  EXPECT_EQ(nav()->viewControllers().size(), depth + 1);
}

TEST_F(MenuOnPhone, AStreamLeftRunningStopsOnceShortlyAfterTheMenuShows) {
  Value camera = cloudDevice("CAMERA");
  camera["device_feature"] = Value::array({"SDCARD"});  // with an SD card: the playback button too
  const std::string no = platform::stringValue(camera, "korvono");
  auto& cam = home()->camera();
  // What the live page leaves behind: registered for the camera, its video and audio running.
  struct Live : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  auto live = std::make_shared<Live>();
  // The live page is registered before its streams start, and it is never unregistered or stopped
  // here. That is the state the menu has to clean up.
  hub->camSetDelegate(2, no, live);
  hub->camStartVideo(2, no, std::string("480P"));
  hub->camStartAudio(2, no);
  // At least one stream must be open at the camera first; without it the wait after the menu opens
  // could succeed with nothing to stop.
  ASSERT_TRUE(waitFor([&] { return cam.openStreams() >= 1; }));
  auto menu = openMenu(camera);
  render("menu_online_camera");
  // The status notification stream is the controller's own, not the live page's: it stays.
  ASSERT_TRUE(waitFor([&] { return cam.openStreams() == cam.openNotifyStreams(); }))
      << cam.openStreams() << " open, " << cam.openNotifyStreams() << " of them notification streams";
  // Frames that still come do not schedule another stop while the menu shows.
  EXPECT_EQ(hub->getExistedCamDelegate(no), std::dynamic_pointer_cast<CameraDelegate>(menu));
}

TEST_F(MenuOnPhone, LeavingGivesUpOnlyTheMenusOwnRegistration) {
  const Value camera = cloudDevice("CAMERA");
  const std::string no = platform::stringValue(camera, "korvono");
  auto menu = openMenu(camera);
  ASSERT_EQ(hub->getExistedCamDelegate(no), std::dynamic_pointer_cast<CameraDelegate>(menu));
  // Records the events it receives, so the test can show that the registration not only remains
  // but still delivers.
  struct Page : CameraDelegate {
    std::vector<uint64_t> events;
    void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d.event); }
  };
  auto other = std::make_shared<Page>();
  auto other2 = std::make_shared<Page>();
  // A registration under another number is the control: leaving the menu must not touch it in
  // either half of the test.
  hub->camSetDelegate(2, "TSDEMO02", other2);
  // Another page takes the device before the menu leaves (as a pushed page does).
  hub->camSetDelegate(2, no, other);
  nav()->popViewControllerAnimated(false);
  settle();
  // The menu compares the registered page with itself before giving it up. Removing by number
  // alone would cut off the page that had just taken over.
  EXPECT_EQ(hub->getExistedCamDelegate(no), other);
  EXPECT_EQ(hub->getExistedCamDelegate("TSDEMO02"), other2);
  hub->didTSIEvent(no, 0x50A, "", 3, Value::object());
  EXPECT_EQ(other->events, std::vector<uint64_t>{0x50A});
  // The menu holding the key alone: leaving takes it off.
  auto again = openMenu(camera);
  nav()->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(hub->getExistedCamDelegate(no), nullptr);
  EXPECT_EQ(hub->getExistedCamDelegate("TSDEMO02"), other2);
}

TEST_F(MenuOnPhone, TitleAndNameFollowTheCloudList) {
  const int64_t index = cloudIndexOfGroup("CAMERA");
  Value camera = cloudDevice("CAMERA");
  hub->setCurrRemoteDeviceMac(platform::stringValue(camera, "mac"));
  ASSERT_EQ(hub->currRemoteDeviceIndex(), index);
  // The menu is handed an outdated name, while the hub's cloud list holds the current one for the
  // same device. Both the title and the menu's own dictionary must end up with the list's name, so
  // pages opened from the menu get it too.
  camera["name"] = "stale";
  auto menu = openMenu(camera);
  EXPECT_EQ(menu->title(), platform::stringValue(*hub->remoteDevice()->dictionaryAt(index), "name"));
  EXPECT_EQ(menu->dicDevice()["name"], menu->title());
}

TEST_F(MenuOnPhone, ConfigurationNameMergesOnlyForACameraOfTheCloudList) {
  const Value camera = cloudDevice("CAMERA");
  auto menu = openMenu(camera);
  // The merge needs CONFIG_DONE in the answer; the same name without it returns false. The return
  // value tells whether the name was taken over.
  const Value named = {{"CONFIG_DONE", 1}, {"NAME", {{"CameraName", "Garden"}}}};
  EXPECT_FALSE(menu->updateDeviceStatus(Value{{"NAME", {{"CameraName", "Garden"}}}}));  // not done
  EXPECT_TRUE(menu->updateDeviceStatus(named));
  EXPECT_EQ(menu->dicDevice()["name"], "Garden");
  Value stranger = camera;
  // An unknown number makes this a camera outside the cloud list: the answer is refused and the
  // name stays "kept". The router below is in the list but fails on its group.
  stranger["korvono"] = "NOTLISTED";
  stranger["name"] = "kept";
  auto other = openMenu(stranger);
  EXPECT_FALSE(other->updateDeviceStatus(named));
  EXPECT_EQ(other->dicDevice()["name"], "kept");
  auto router = openMenu(cloudDevice("ROUTER"));
  EXPECT_FALSE(router->updateDeviceStatus(named));
}

TEST_F(MenuOnPhone, OfflineCameraShowsOnlyFirmwareAndRemoval) {
  Value camera = cloudDevice("CAMERA");
  camera["online"] = "0";
  // The SD card feature is set on purpose: being offline must still suppress the playback button.
  camera["device_feature"] = Value::array({"SDCARD"});
  auto menu = openMenu(camera);
  std::vector<int64_t> codes;
  for (auto& b : buttons(*menu)) codes.push_back(b->tag());
  // Codes 6 and 7 are the firmware version and removal, in layout order, matching the
  // offlineCamera row of the key table.
  EXPECT_EQ(codes, (std::vector<int64_t>{6, 7}));
  render("menu_offline_camera");
}

// ---- sections (no sign-in needed) ----

struct SectionRow {
  // Each expected section is a pair of its title key and its number of rows, in display order.
  const char* name;
  Value apps;  // null: no "app"
  std::vector<std::pair<std::string, int64_t>> sections;
};

// MenuTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MenuSections : public MenuTest, public ::testing::WithParamInterface<SectionRow> {
 protected:
  bool signInFirst() const override { return false; }
};

TEST_P(MenuSections, FollowTheApplicationsOfTheDevice) {
  Value camera = menuDevice("CAMERA", "1", {{"fw_uptodate", "0"}, {"device_feature", kSD}});
  // A null list leaves "app" out, which tests an absent list separately from an empty one.
  if (!GetParam().apps.is_null()) camera["app"] = GetParam().apps;
  auto menu = openMenu(camera);
  // The computed sections and what the table reports are checked separately, so a table that
  // ignores the computed sections would be caught.
  EXPECT_EQ(menu->sections(), GetParam().sections);
  auto table = menu->mainTable();
  ASSERT_EQ(table->numberOfSections(), static_cast<int64_t>(GetParam().sections.size()));
  for (size_t s = 0; s < GetParam().sections.size(); ++s)
    EXPECT_EQ(table->numberOfRowsInSection(static_cast<int64_t>(s)), GetParam().sections[s].second);
}

// Rows hold three entries, so four applications need two rows and two need one. The own name
// selects the feature section and is not counted among the applications: "A", own, "B" leaves two,
// one row. With no list or an empty one, both sections appear with no rows.
INSTANTIATE_TEST_SUITE_P(
    Rows, MenuSections,
    ::testing::Values(
        // Five keys: two rows of three and two.
        SectionRow{"onlyOwn", Value::array({"tessara Lite"}), {{"SEGMENT_TITLE_FEATURE", 2}}},
        SectionRow{"othersOnly", Value::array({"A", "B", "C", "D"}), {{"SEGMENT_TITLE_MYAPPS", 2}}},
        SectionRow{"ownAndOthers",
                   Value::array({"A", "tessara Lite", "B"}),
                   {{"SEGMENT_TITLE_FEATURE", 2}, {"SEGMENT_TITLE_MYAPPS", 1}}},
        SectionRow{"none", Value(), {{"SEGMENT_TITLE_FEATURE", 0}, {"SEGMENT_TITLE_MYAPPS", 0}}},
        SectionRow{"empty", Value::array(), {{"SEGMENT_TITLE_FEATURE", 0}, {"SEGMENT_TITLE_MYAPPS", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devicetests
