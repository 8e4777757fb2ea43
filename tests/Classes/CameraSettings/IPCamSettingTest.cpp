// The settings root on a hub without devices: its own copy of the dictionary, the camera's key and
// type (the hub's call, not the dictionary's shape), the sections a record and the feature lists
// give, the name rules, and a refused snapshot that leaves the photo unawaited.
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/UITableViewSnapshotCell.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;

// Stands in for the page bar and keeps each setSegmentEnable call. Both vectors grow together, so
// an index in one matches the same index in the other, and back() is the latest state the page
// asked for. Jumps are ignored.
struct Bar : PageCTLDelegate {
  std::vector<int64_t> pages;
  std::vector<bool> enabled;
  void setSegmentEnable(bool on, int64_t page, platform::ui::ViewController&) override {
    pages.push_back(page);
    enabled.push_back(on);
  }
  void jumpToPage(int64_t, bool, platform::ui::ViewController&) override {}
};

// Adds nothing to the fixture. It gives these tests a suite name of their own, which the
// instantiation at the end runs with both values of the parameter.
class IPCamSettingTest : public HubOnIdiom {};

// One cloud page is pushed on a real navigation controller to check its title, bar calls and
// headers. The second, local page is never pushed, because its key, type and password are read
// straight after the arguments are set.
TEST_P(IPCamSettingTest, KeepsItsOwnDeviceAndAddressesTheCamera) {
  registerCameraSettingsPages();
  Value cloud = {{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}, {"name", "Hall"}};
  auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(Value{{"nibName", "IPCamSetting"}, {"infoDict", cloud}});
  cloud.clear();  // the opener empties its own
  EXPECT_EQ(page->cameraKey(), "T1");
  // The hub's type is 2 for this cloud camera and 1 for the local one below. Both dictionaries
  // hold "korvono" and "mac", so the presence of a key cannot tell them apart.
  EXPECT_EQ(page->cameraType(), 2u);
  EXPECT_FALSE(page->devicePassword());
  auto bar = std::make_shared<Bar>();
  // The delegate is set before the push, so the calls the page makes while it comes up are
  // recorded too.
  page->setPageCTLDelegate(bar);
  // The tablet shows the page in the split view's detail column, the phone in the main navigation
  // controller. Both arms are cast to the same pointer type because the conditional expression
  // needs one common type.
  auto nav = tablet() ? std::static_pointer_cast<platform::ui::NavigationController>(
                            hub->mainRootController()->splitViewController()->contentNavController())
                      : std::static_pointer_cast<platform::ui::NavigationController>(hub->mainNavigationController());
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  if (tablet()) {
    // The name between the bar's items, with room beside the page bar (centred it had none).
    window->layoutIfNeeded();
    auto title = std::dynamic_pointer_cast<platform::ui::Label>(page->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Hall");
    EXPECT_GT(title->frame().width(), 100);
    // The title and the bar items can have different parent views. Converting each rectangle to a
    // null view puts them in the window's coordinates, where their edges can be compared.
    const auto inWindow = title->convertRectToView(title->bounds(), nullptr);
    for (const auto& right : page->navigationItem().rightBarButtonItems()) {
      auto v = right ? right->barView() : nullptr;
      // An item may be null, have no view, or have a view that is not in the window. None of these
      // has a place on screen to compare with.
      if (v && v->window()) {
        EXPECT_LE(inWindow.maxX(), v->convertRectToView(v->bounds(), nullptr).x());
      }
    }
  } else {
    EXPECT_EQ(page->title(), platform::localizedString("SETTING_TITLE"));
  }
  // A fatal check, since back() on an empty vector is undefined.
  ASSERT_FALSE(bar->pages.empty());
  EXPECT_EQ(bar->pages.back(), 3);
  if (tablet()) {
    // The headers end with the cells in the detail column, whatever width the table had first.
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
    const double width = page->table()->bounds().width();
    // Without this the header checks would prove little: in a column as wide as the screen,
    // headers still laid out for the full width would pass as well.
    ASSERT_LT(width, window->bounds().width()) << "the detail column is narrower than the screen";
    auto header = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(page->table()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_LE(header->frame().maxX(), width);
    // The underline's frame is relative to the header, so the header's x is added to reach the
    // table's coordinates. In a table 700 wide the line has to end at 665 or before.
    EXPECT_LE(header->frame().x() + header->underline()->frame().maxX(), width - 35);
  }

  // The local list puts the MAC under "korvono": still a local camera.
  auto local = std::make_shared<IPCamSetting>();
  local->setPageArguments(
      Value{{"infoDict", {{"korvono", "B0:C5:54:00:00:02"}, {"mac", "B0:C5:54:00:00:02"}, {"password", "pw"}}}});
  EXPECT_EQ(local->cameraKey(), "B0:C5:54:00:00:02");
  EXPECT_EQ(local->cameraType(), 1u);
  EXPECT_EQ(local->devicePassword(), std::optional<std::string>("pw"));
}

// ---- sections as a table ----

struct SectionCase {
  // Becomes the test's name suffix through the lambda below, so it must be unique in the table and
  // hold only characters GoogleTest accepts in a name.
  const char* name;
  // Goes first in the "feature" list, ahead of the features of the row.
  const char* family;
  std::vector<std::string> features;
  // Fills the separate "device_feature" list. The two-way audio section needs "2WA" here as well
  // as in the features: the row with only "2WF" here does not get it.
  std::vector<std::string> deviceFeatures;
  // From here the table's rows give eight bools by position: privacy, local, md, sd, td, repeater,
  // datetime, mdRecording. A swapped pair still compiles, so count them when adding a row.
  bool privacy;
  bool local;
  // Groups the received record holds.
  bool md, sd, td, repeater, datetime;
  // Sets recording support for motion and for sound alike.
  bool mdRecording;
  // The expected ids in display order. The whole vector is compared, so a section in the wrong
  // place fails just like a missing one.
  std::vector<std::string> sections;
};

// Short names for the section ids, so that a row of the table can list its sections on one line.
const char* const G = "IPCAMSETVC_TITLE_SECTION_GENERAL_INFORMATION";
const char* const MD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD";
const char* const SD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_SD";
const char* const TD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE";
const char* const EX = "IPCAMSETVC_TITLE_SECTION_EXTENDER_MODE";
const char* const WI = "IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION";
const char* const TZ = "IPCAMSETVC_TITLE_SECTION_TIMEZONE";
const char* const PAN = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PAN_DIRECTION";
const char* const PW = "IPCAMSETVC_TITLE_SECTION_CHANGE_PASSWORD";
const char* const CH = "IPCAMSETVC_TITLE_SECTION_STARTUP_CHIME";
const char* const LED = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_SWITCH_LED";
const char* const IND = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_DISPLAY_INDICATOR";
const char* const VAL = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PASSWORD_VALIDATION";
const char* const TWO = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_TWO_WAY_AUDIO";
const char* const PRI = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PRIVACY_MODE";

// The parameter here is a row of the table, not the idiom, so the class builds on HubTestBase and
// starts the hub itself with a fixed value.
class Sections : public HubTestBase, public ::testing::WithParamInterface<SectionCase> {
 protected:
  void SetUp() override { startHub(false); }
};

TEST_P(Sections, FollowTheRecordAndTheFeatures) {
  const auto& c = GetParam();
  Value features = Value::array({c.family});
  for (const auto& f : c.features) features.push_back(f);
  Value deviceFeatures = Value::array();
  for (const auto& f : c.deviceFeatures) deviceFeatures.push_back(f);
  Value d{{"name", "Hall"}, {"mac", "B0:C5:54:00:00:01"}, {"feature", features}, {"device_feature", deviceFeatures}};
  // A local camera has its MAC under "korvono", as in the local list. This is the only difference
  // between a local and a cloud row's dictionary.
  d["korvono"] = c.local ? "B0:C5:54:00:00:01" : "T1";
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"infoDict", d}});
  IPCamSettingData r;
  r.MD_isSetting = c.md;
  r.MD_supportRecording = c.mdRecording;
  r.SD_isSetting = c.sd;
  r.SD_supportRecording = c.mdRecording;
  r.thermal_isSetting = c.td;
  r.repeater_isSetting = c.repeater;
  r.timeZone_isSetting = c.datetime;
  // Set in every case, even when no date and time group was received. The time zone section must
  // follow timeZone_isSetting alone: "nothingReceived" has index 120 too and shows no such
  // section.
  r.timeZone_index = 120;
  r.privacy_status = c.privacy;
  // The same record goes in as the received and as the edited one, so the page starts without a
  // pending change. Both must be in place before parseAllThings, which builds the sections from
  // what the page holds.
  page->setCamSettingData(r);
  page->setCamSettingModifyData(r);
  page->parseAllThings();
  EXPECT_EQ(page->sectionIds(), c.sections);
  // Only the first section of a group has a header.
  const auto& titles = page->sectionTitles();
  // Each comparison adds 0 or 1. "allCloud" has three event sections (motion, sound, temperature),
  // yet their common title may appear once at most. The bound is not exactly one because a row
  // with only the general section has neither title.
  int more = 0, events = 0;
  for (const auto& t : titles) {
    more += t == "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS";
    events += t == "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER";
  }
  EXPECT_LE(more, 1);
  EXPECT_LE(events, 1);
}

// How to read the rows: motion and sound need both the feature and the received group, so
// "nothingReceived" keeps only the general section. Privacy hides those two but leaves
// temperature. With "SDCARD" and no recording support, motion goes although its group was
// received. The LED section needs its feature alone, as the Z17 row shows. "LULLABY" brings the
// password and chime sections, and a local camera adds password validation.
INSTANTIATE_TEST_SUITE_P(
    Table, Sections,
    ::testing::Values(
        SectionCase{"allCloud",
                    "TAVRA",
                    {"MD", "SD", "WIFI", "PTZ", "LED", "STATUS", "PRIVACY", "2WF", "2WA"},
                    {"2WF", "2WA"},
                    false,
                    false,
                    true,
                    true,
                    true,
                    true,
                    true,
                    true,
                    {G, MD, SD, TD, EX, WI, TZ, PAN, LED, IND, TWO, PRI}},
        SectionCase{"privacyHidesMotionAndSound",
                    "TAVRA",
                    {"MD", "SD", "PRIVACY"},
                    {},
                    true,
                    false,
                    true,
                    true,
                    true,
                    false,
                    false,
                    true,
                    {G, TD, PRI}},
        SectionCase{"localAddsValidation",
                    "ORVEL",
                    {"MD"},
                    {},
                    false,
                    true,
                    true,
                    false,
                    false,
                    false,
                    true,
                    true,
                    {G, MD, TZ, VAL}},
        SectionCase{"sdcardWithoutRecordingHidesMotion",
                    "GANTO",
                    {"MD", "SDCARD"},
                    {},
                    false,
                    false,
                    true,
                    false,
                    false,
                    false,
                    false,
                    false,
                    {G}},
        SectionCase{"fullDuplexNeedsBothLists",
                    "TAVRA",
                    {"2WF", "2WA"},
                    {"2WF"},
                    false,
                    false,
                    false,
                    false,
                    false,
                    false,
                    false,
                    false,
                    {G}},
        SectionCase{"babyCamera",
                    "TAVRA",
                    {"LULLABY"},
                    {},
                    false,
                    false,
                    false,
                    false,
                    false,
                    false,
                    true,
                    false,
                    {G, TZ, PW, CH}},
        SectionCase{"z17KeepsItsTimeZoneRow",
                    "Z17",
                    {"LED"},
                    {},
                    false,
                    false,
                    false,
                    false,
                    false,
                    false,
                    true,
                    false,
                    {G, TZ, LED}},
        SectionCase{
            "nothingReceived", "TAVRA", {"MD", "SD"}, {}, false, false, false, false, false, false, false, false, {G}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the name ----

TEST_F(HubTestBase, NameRulesShowTheirAlerts) {
  startHub(false);
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"infoDict", {{"korvono", "T1"}, {"name", "Hall"}}}});
  struct Case {
    std::string name;
    // The localization key of the expected alert, or null for a name that is accepted.
    const char* message;
  };
  // The length limit is tested on both sides: 32 characters pass, 33 do not. A space, an
  // underscore and a non-ASCII letter are refused, a hyphen and digits are fine. The literal with
  // the umlaut is split because a hex escape takes every hex digit that follows: unsplit, the "c"
  // of "che" would become part of \xBC.
  const Case cases[] = {
      {"", "IPCAMSETTING_MSG_INVALID_NAME_ZERO_LENGTH"},
      {std::string(33, 'a'), "IPCAMSETTING_MSG_INVALID_NAME_OUTOF_LENGTH"},
      {"a b", "IPCAMSETTING_MSG_INVALID_NAME_COMPOSITION"},
      {"a_b", "IPCAMSETTING_MSG_INVALID_NAME_COMPOSITION"},
      {"K\xC3\xBC"
       "che",
       "IPCAMSETTING_MSG_INVALID_NAME_COMPOSITION"},
      {std::string(32, 'a'), nullptr},
      {"Front-door-2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the alert of the case before, so that the count below is about this name only.
    resetPresenter();
    // isValidName does two things, and both are tested: it returns the verdict and, on a refusal,
    // shows the alert itself.
    EXPECT_EQ(page->isValidName(c.name), c.message == nullptr);
    auto alerts = platform::ui::Application::shared().visibleAlerts();
    if (!c.message) {
      EXPECT_TRUE(alerts.empty());
      continue;
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->tag(), 800);
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(alerts.front());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), platform::localizedString(c.message));
  }
}

// The cameras of the shipped demo home keep their names through the name field: a person who opens
// it and presses Return is not refused.
TEST_F(HubTestBase, TheShippedCameraNamesPassTheNameRule) {
  startHub(false);
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"infoDict", {{"korvono", "T1"}, {"name", "Hall"}}}});
  const Value& demo = platform::settings("peers")["demo"];
  std::vector<std::string> names;
  // These three cameras are records directly under the demo home, while the cloud ones sit in an
  // array and are added by the next loop.
  for (const char* camera : {"camera", "setup_camera", "ble_camera"})
    names.push_back(platform::stringValue(demo[camera], "name"));
  for (const auto& camera : demo["cloud_cameras"]["cameras"]) names.push_back(platform::stringValue(camera, "name"));
  // The fixed list always adds three names, so at least seven must come from the cloud array. If
  // that array were moved or emptied, the test would fail here and not pass on a handful of names.
  ASSERT_GE(names.size(), 10u);
  for (const auto& name : names) {
    resetPresenter();
    EXPECT_TRUE(page->isValidName(name)) << "\"" << name << "\"";
    EXPECT_TRUE(platform::ui::Application::shared().visibleAlerts().empty()) << name;
  }
}

// The page is never pushed: the request is refused within the call, so the flag and the display
// can be checked straight after it without running the loop.
TEST_F(HubTestBase, RefusedSnapshotLeavesNoPhotoAwaited) {
  startHub(false);
  auto page = std::make_shared<IPCamSetting>();
  // A camera the hub does not hold: the snapshot request is refused.
  page->setPageArguments(Value{{"infoDict", {{"korvono", "B0:C5:54:00:00:09"}, {"mac", "B0:C5:54:00:00:09"}}}});
  page->takeSnapshotAsPhoto();
  // No answer will follow a refused request to clear this flag. Left set, it would make the next
  // snapshot, asked for by another row, count as the new photo.
  EXPECT_FALSE(page->isChangingDeviceImage());
  EXPECT_FALSE(hub->isShowProgressHUD());
}

// A chime request the hub refuses (no camera to take it) puts no display up: no answer would come
// to take it down before the hub's time-out.
TEST_F(HubTestBase, RefusedChimeRequestPutsNoDisplayUp) {
  startHub(false);
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"infoDict",
                                {{"korvono", "B0:C5:54:00:00:09"}, {"mac", "B0:C5:54:00:00:09"}, {"feature", {"LULLABY"}}}}});
  // No table is needed: onSwitchToggled gets a switch made by hand, and its tag names the row. It
  // is off, as after a user has turned the chime off.
  auto sw = std::make_shared<platform::ui::Switch>();
  sw->setTag(IPCamSetting::kRowChime);
  sw->setOn(false);
  page->onSwitchToggled(*sw);
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_FALSE(page->isTiming()) << "the chime is no apply";
}

// A new name nothing confirms: the page bar stays off for the page's minute of waiting and comes
// back at its end. (Here the camera is not connected, so nothing answers; a connected camera that
// stays silent is given up by its connection sooner, which ends the wait as well.)
TEST_P(IPCamSettingTest, UnconfirmedNameGivesTheBarBackAfterAMinute) {
  if (!tablet()) GTEST_SKIP() << "the page bar is the tablet's";
  registerCameraSettingsPages();
  auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(
      Value{{"nibName", "IPCamSetting_iPad"}, {"infoDict", {{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}, {"name", "Hall"}}}});
  auto bar = std::make_shared<Bar>();
  page->setPageCTLDelegate(bar);
  hub->mainRootController()->splitViewController()->contentNavController()->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  platform::ui::testing::Driver driver(window);
  // The first row of the first section holds the name field.
  auto cell = std::dynamic_pointer_cast<UITableViewSnapshotCell>(page->table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell && cell->tfDeviceName);
  ASSERT_TRUE(driver.focus(cell->tfDeviceName));
  // Emptied first, so that the typed text replaces "Hall" and is not added to it.
  cell->tfDeviceName->setText("");
  driver.typeText(cell->tfDeviceName, "Porch-9");
  ASSERT_TRUE(driver.pressReturn(cell->tfDeviceName));
  ASSERT_TRUE(page->isTiming());
  ASSERT_FALSE(bar->enabled.empty());
  // Return has started the wait, and the last call must have turned the bar off.
  EXPECT_FALSE(bar->enabled.back());
  // From here on the list holds only what is called during the wait, so the loop below cannot trip
  // over calls made while the page came up.
  bar->enabled.clear();
  // The run loop's clock is moved by hand, so the test does not really wait. The two steps, 59 and
  // 1.5 seconds, make 60.5 and put one check on each side of the minute.
  platform::RunLoop::main().advanceSeconds(59);
  platform::RunLoop::main().runUntilIdle();
  // Repeated "off" calls are allowed, and so is no call at all. Only an "on" fails.
  for (bool on : bar->enabled) EXPECT_FALSE(on) << "the bar came back before the minute";
  EXPECT_TRUE(page->isTiming());
  platform::RunLoop::main().advanceSeconds(1.5);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(page->isTiming());
  ASSERT_FALSE(bar->enabled.empty());
  EXPECT_TRUE(bar->enabled.back());
  EXPECT_EQ(bar->pages.back(), 3);
}

// A Z17 camera has no time zone page: its time zone row shows the zone but opens nothing.
TEST_P(IPCamSettingTest, Z17TimeZoneRowOpensNothing) {
  registerCameraSettingsPages();
  auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(Value{{"nibName", "IPCamSetting"},
                               {"infoDict", {{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}, {"name", "Hall"},
                                             {"feature", {"Z17", "LED"}}}}});
  auto nav = tablet() ? std::static_pointer_cast<platform::ui::NavigationController>(
                            hub->mainRootController()->splitViewController()->contentNavController())
                      : std::static_pointer_cast<platform::ui::NavigationController>(hub->mainNavigationController());
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  // No camera is connected to send a configuration, so the record is put in by hand. It needs
  // timeZone_isSetting, or there would be no time zone section to select.
  IPCamSettingData r;
  r.timeZone_isSetting = true;
  r.timeZone_index = 120;
  page->setCamSettingData(r);
  page->setCamSettingModifyData(r);
  page->parseAllThings();
  // The table was loaded when the page was pushed, before this record. It has to take up the
  // rebuilt sections before the driver can select the row.
  page->table()->reloadData();
  window->layoutIfNeeded();
  // sectionOf gives a negative number for a section the page does not have.
  const int64_t tz = page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE");
  ASSERT_GE(tz, 0);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.selectRow(page->table(), platform::ui::IndexPath::forRow(0, tz))) << driver.lastError();
  // Leaves time for a page that would open late or with an animation, so that the check below does
  // not pass just because it came too early.
  platform::RunLoop::main().advanceSeconds(1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(nav->topViewController(), page);
}

// Bool() runs each test of this suite twice, once per idiom. Tests for one idiom only skip
// themselves through tablet().
INSTANTIATE_TEST_SUITE_P(Idioms, IPCamSettingTest, ::testing::Bool(), idiomName);

}  // namespace
