// The camera settings pages on the real hub and integrator, signed in to the simulated home
// network over 127.0.0.1: opened from the phone's device menu and the tablet's page bar, the
// sections the demo camera's configuration gives, a rename read back at the camera and the cloud,
// the switches seen at the camera and in the stores, the photo kept byte for byte through a
// cancel, and the time zone page applying an index the camera then holds.
#include <fstream>

#include "../Devices/DevicePagesHome.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/CameraSettings/UITableViewSnapshotCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"

namespace devicetests {
namespace {

using platform::ui::IndexPath;

class CameraSettingsHome : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    registerCameraSettingsPages();
    camera = cloudDevice("CAMERA");
    key = platform::stringValue(camera, "korvono");
    ASSERT_FALSE(key.empty());
    // The home network lives for the whole suite: the camera starts each test with its light on.
    cam().set("/config/led.cgi", "led", "on");
    std::error_code ec;
    if (auto p = TessaraGlobalHandler::snapshotPath(mac(), false)) std::filesystem::remove(*p, ec);
    if (auto p = TessaraGlobalHandler::snapshotPath(mac(), true)) std::filesystem::remove(*p, ec);
  }
  std::string mac() const { return platform::stringValue(camera, "mac"); }
  // The camera's connection, as its live page leaves it: open, its configuration read.
  void connectCamera() {
    viewer = std::make_shared<Viewer>();
    hub->camSetDelegate(2, key, viewer);
    hub->camStartVideo(2, key, std::nullopt);
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(key);
      return c.is_object() && c.contains("DATETIME") && c.contains("MD") && c.contains("LED");
    })) << hub->camGetConfigureInfo(key).dump();
    hub->forceCloseProgressHUD();
    settle();
  }
  tessara::peers::CameraSettingsPeer& cam() { return home()->cameraSettings(); }

  // Opens the settings as a user does: the phone from the device menu, the tablet as its lists do
  // (with themselves as the page bar). Waits for the camera's configuration to reach the page.
  std::shared_ptr<IPCamSetting> openSettings() {
    if (!connected_) {
      connectCamera();
      connected_ = true;
    }
    std::shared_ptr<IPCamSetting> page;
    if (!tablet()) {
      auto menu =
          open<DeviceMenuViewController>("DeviceMenuViewController", Value{{"nibName", "DeviceMenuViewController"},
                                                                           {"tessaraDevice", camera},
                                                                           {"connectType", 0},
                                                                           {"isLocalDevice", false}});
      if (!menu) return nullptr;
      std::shared_ptr<platform::ui::Button> settings;
      for (auto& b : driver->findAllOf<platform::ui::Button>(menu->view()))
        if (b->tag() == 2) settings = b;
      EXPECT_TRUE(settings && driver->tap(settings)) << driver->lastError();
      settle();
      page = std::dynamic_pointer_cast<IPCamSetting>(nav()->topViewController());
    } else {
      page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
      page->setPageArguments(Value{{"nibName", "IPCamSetting_iPad"}, {"infoDict", camera}});
      page->setPageCTLDelegate(bar);
      nav()->pushViewController(page, false);
      settle();
    }
    if (!page) return nullptr;
    EXPECT_TRUE(waitFor([&] {
      return page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE") >= 0 &&
             page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD") >= 0;
    })) << ::testing::PrintToString(page->sectionIds())
        << " tz " << page->camSettingData().timeZone_isSetting << " md " << page->camSettingData().MD_isSetting
        << " key " << page->cameraKey() << " hub " << hub->camGetConfigureInfo(page->cameraKey()).dump().substr(0, 300);
    hub->forceCloseProgressHUD();
    resetPresenter();
    settle();
    return page;
  }
  std::shared_ptr<platform::ui::Switch> switchOf(IPCamSetting& page, int64_t code) {
    for (auto& s : driver->findAllOf<platform::ui::Switch>(page.view()))
      if (s->tag() == code) return s;
    return nullptr;
  }
  std::shared_ptr<platform::ui::TextField> nameField(IPCamSetting& page) {
    auto cell = std::dynamic_pointer_cast<UITableViewSnapshotCell>(page.table()->cellForRowAtIndexPath({0, 0}));
    return cell ? cell->tfDeviceName : nullptr;
  }
  std::string fileBytes(bool temp) {
    auto p = TessaraGlobalHandler::snapshotPath(mac(), temp);
    std::string out;
    if (!p || !platform::paths::readFile(*p, out)) return "<none>";
    return out;
  }

  // The live page the configuration was read for (it stays, as a live page under the menu does).
  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  struct PageBar : PageCTLDelegate {
    std::vector<std::pair<bool, int64_t>> calls;
    void setSegmentEnable(bool on, int64_t page, platform::ui::ViewController&) override {
      calls.push_back({on, page});
    }
    void jumpToPage(int64_t, bool, platform::ui::ViewController&) override {}
  };
  std::shared_ptr<PageBar> bar = std::make_shared<PageBar>();
  Value camera;
  std::string key;
  bool connected_ = false;
  std::shared_ptr<CameraDelegate> viewer;
};

TEST_P(CameraSettingsHome, OpensWithTheSectionsTheCameraGives) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> expected = {"IPCAMSETVC_TITLE_SECTION_GENERAL_INFORMATION",
                                             "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD",
                                             "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_SD",
                                             // The demo camera detects temperature.
                                             "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE",
                                             "IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION",
                                             "IPCAMSETVC_TITLE_SECTION_TIMEZONE",
                                             // The demo camera pans and tilts.
                                             "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PAN_DIRECTION",
                                             "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_SWITCH_LED",
                                             "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_DISPLAY_INDICATOR"};
  EXPECT_EQ(page->sectionIds(), expected);
  if (tablet()) {
    ASSERT_FALSE(bar->calls.empty());
    EXPECT_EQ(bar->calls.back().second, 3);
  }
  // The Wi-Fi row over the tunnel: grey, and a tap opens the reminder.
  const int64_t wifi = page->sectionOf("IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION");
  EXPECT_NE(page->lastConnType(), 1);
  driver->selectRow(page->table(), IndexPath::forRow(0, wifi));
  settle();
  EXPECT_EQ(nav()->topViewController()->className(), "IPCamSetting_WirelessRemind");
}

TEST_P(CameraSettingsHome, RenameReachesTheCameraAndTheCloudOnce) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  PostLog updates("updateDeviceList");
  const size_t cloudBefore = home()->cloud().requests().size();
  auto field = nameField(*page);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(driver->focus(field));
  field->setText("");
  driver->typeText(field, "Porch-2");
  ASSERT_TRUE(driver->pressReturn(field));
  ASSERT_TRUE(waitFor([&] { return cam().cameraName() == "Porch-2"; })) << cam().cameraName();
  ASSERT_TRUE(waitFor([&] { return currentDeviceTitle == "Porch-2"; }));
  auto cloudSaw = [&] {
    const auto all = home()->cloud().requests();
    for (size_t i = cloudBefore; i < all.size(); ++i)
      if (all[i].body.find("Porch-2") != std::string::npos || all[i].target.find("Porch-2") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(waitFor(cloudSaw)) << "the cloud's device record is renamed";
  // The camera's confirmation comes over the socket after its write: the wait ends with it.
  EXPECT_TRUE(waitFor([&] { return !page->isTiming(); })) << "the camera confirmed: the wait ends";
  settle();
  EXPECT_EQ(updates.objects.size(), 1u);
  EXPECT_EQ(page->infoDict()["name"], "Porch-2");
}

TEST_P(CameraSettingsHome, SwitchesApplyAtOnce) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(cam().value("/config/led.cgi", "led"), "on");
  // The switch may lie below the fold (the demo camera's pan direction comes before it).
  page->table()->scrollToRowAtIndexPath(
      IndexPath::forRow(0, page->sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_SWITCH_LED")),
      platform::ui::TableViewScrollPosition::Top, false);
  settle();
  auto led = switchOf(*page, IPCamSetting::kRowLED);
  ASSERT_NE(led, nullptr);
  EXPECT_TRUE(led->isOn());
  ASSERT_TRUE(driver->toggleSwitch(led)) << driver->lastError();
  EXPECT_TRUE(waitFor([&] { return cam().value("/config/led.cgi", "led") == "off"; }));
  hub->forceCloseProgressHUD();
  settle();

  auto indicator = switchOf(*page, IPCamSetting::kRowIndicator);
  ASSERT_NE(indicator, nullptr);
  const bool before = hub->getDeviceUserDefaultKey(mac(), "status_indicator");
  EXPECT_EQ(indicator->isOn(), before);
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_DISPLAY_INDICATOR");
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), platform::ui::TableViewScrollPosition::Top,
                                        false);
  settle();
  indicator = switchOf(*page, IPCamSetting::kRowIndicator);
  ASSERT_TRUE(driver->toggleSwitch(indicator)) << driver->lastError();
  settle();
  EXPECT_EQ(hub->getDeviceUserDefaultKey(mac(), "status_indicator"), !before);
  // Rebuilt after the apply: the switch shows the stored state, and a second turn applies again.
  indicator = switchOf(*page, IPCamSetting::kRowIndicator);
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->isOn(), !before);
  // The apply's chime read holds the progress display until the camera answers it.
  hub->forceCloseProgressHUD();
  settle();
  indicator = switchOf(*page, IPCamSetting::kRowIndicator);
  ASSERT_TRUE(driver->toggleSwitch(indicator)) << driver->lastError();
  settle();
  EXPECT_EQ(hub->getDeviceUserDefaultKey(mac(), "status_indicator"), before);
}

TEST_P(CameraSettingsHome, PhotoResetOrSnapshotThenCancelKeepsTheOldPicture) {
  const std::string old = "old picture \x01\x02 bytes";
  ASSERT_TRUE(hub->saveSnapshot(old, mac(), false));
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  auto cancel = [&] {
    page->virtual_applyCancelClick(nullptr);
    ASSERT_TRUE(driver->hasAlert());
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    settle();
  };
  // Reset: the stored picture goes at once, the cancel puts it back.
  page->onDeviceImageOption(0);
  EXPECT_EQ(fileBytes(false), "<none>");
  EXPECT_TRUE(page->isModified());
  cancel();
  if (!tablet()) {
    page = openSettings();
    ASSERT_NE(page, nullptr);
  }
  EXPECT_EQ(fileBytes(false), old);
  EXPECT_EQ(fileBytes(true), "<none>");

  // A snapshot as the photo: the camera's picture replaces the file, the cancel puts it back.
  page->onDeviceImageOption(1);
  ASSERT_TRUE(waitFor([&] { return !page->isChangingDeviceImage(); }));
  EXPECT_NE(fileBytes(false), old);
  EXPECT_NE(fileBytes(false), "<none>");
  hub->forceCloseProgressHUD();
  cancel();
  EXPECT_EQ(fileBytes(false), old);
  EXPECT_EQ(fileBytes(true), "<none>");
}

TEST_P(CameraSettingsHome, PhotoMenuByIdiom) {
  ASSERT_TRUE(hub->saveSnapshot(std::string("x"), mac(), false));
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  page->onImageTapped();
  settle();
  if (tablet()) {
    ASSERT_NE(page->photoPopover(), nullptr);
    EXPECT_TRUE(page->photoPopover()->isPopoverVisible());
    auto options = page->photoPopover()->contentViewController();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->className(), "IPCamSetting_DeviceImageOptionsVC");
    page->onImageTapped();
    EXPECT_FALSE(page->photoPopover()->isPopoverVisible()) << "a second tap closes it";
  } else {
    ASSERT_TRUE(driver->hasAlert());
    EXPECT_EQ(driver->alertTitle(), platform::localizedString("ALERT_TITLE_CUSTOMIZE_DEVICE_PHOTO"));
    EXPECT_EQ(driver->alertButtons().size(), 3u) << "snapshot, reset, cancel";
    ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  }
}

TEST_P(CameraSettingsHome, TimeZoneAppliedAndReadBack) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  const int64_t tz = page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE");
  driver->selectRow(page->table(), IndexPath::forRow(0, tz));
  settle();
  auto zones = std::dynamic_pointer_cast<TimeZoneViewController>(nav()->topViewController());
  ASSERT_NE(zones, nullptr);
  // Another group's answer leaves the page as it is.
  hub->didTSIEvent(key, 0x511, "", 2, Value{{"TYPE", "MD"}});
  settle();
  EXPECT_EQ(nav()->topViewController(), zones);

  // Berlin's row (Kolkata's when the camera is on Berlin's time already), then Apply.
  int64_t section = -1, row = -1, index = 0;
  std::string target = "Europe/Berlin";
  for (const auto& g : zones->zones())
    for (const auto& e : g["Country"])
      if (e["Zones"][0] == target && platform::intValue(e["Index"]) == zones->modifiedData().timeZone_index)
        target = "Asia/Kolkata";
  for (size_t s = 0; s < zones->zones().size(); ++s)
    for (size_t r = 0; r < zones->zones()[s]["Country"].size(); ++r)
      if (zones->zones()[s]["Country"][r]["Zones"][0] == target) {
        section = static_cast<int64_t>(s);
        row = static_cast<int64_t>(r);
        index = platform::intValue(zones->zones()[s]["Country"][r]["Index"]);
      }
  ASSERT_GE(section, 0);
  zones->tableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, section),
                                             platform::ui::TableViewScrollPosition::Top, false);
  settle();
  ASSERT_TRUE(driver->selectRow(zones->tableView(), IndexPath::forRow(row, section))) << driver->lastError();
  settle();
  ASSERT_TRUE(zones->controlPanel()->isShow());
  auto apply = zones->controlPanel()->buttons().back();
  ASSERT_TRUE(driver->tap(apply)) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/datetime.cgi", "timezone") == std::to_string(index); }));
  // The camera's answer closes the page; the root names the new zone.
  ASSERT_TRUE(waitFor([&] { return nav()->topViewController() == page; }));
  EXPECT_EQ(page->camSettingData().timeZone_index, index);
  settle();  // the pop's animation ends
}

// The cloud refusing the new name: the hub hands the refusal to the page as its failed-request
// answer, whose text the page shows in alert 2305 at once; the camera keeps the new name and the
// page shows it. Other account answers (a failed password change) are not the page's concern.
TEST_P(CameraSettingsHome, CloudRefusalOfTheNameIsShown) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  using Reply = tessara::peers::CloudRestPeer::Reply;
  using Kind = tessara::peers::CloudRestPeer::ReplyKind;
  struct Case {
    const char* name;
    int code;  // the cloud's error code
    const char* shown;
  };
  // 16: the cloud's own refusal (its text tagged); 20: any other refusal (its text as given).
  for (const Case c : {Case{"Porch-3", 16, "[A] name in use"}, Case{"Porch-4", 20, "name in use"}}) {
    SCOPED_TRACE(c.name);
    home()->cloud().script("/me/device/update",
                           Reply{Kind::Json, 400,
                                 R"({"error": {"code": )" + std::to_string(c.code) + R"(, "message": "name in use"}})"});
    resetPresenter();
    auto field = nameField(*page);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(driver->focus(field));
    field->setText("");
    driver->typeText(field, c.name);
    ASSERT_TRUE(driver->pressReturn(field));
    ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); })) << "the refusal is told";
    EXPECT_EQ(home()->cloud().scriptedLeft("/me/device/update"), 0u) << "the cloud had the request";
    EXPECT_EQ(driver->alertTag(), 2305);
    EXPECT_EQ(driver->alertTitle(), "");
    EXPECT_EQ(driver->alertMessage(), c.shown);
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    ASSERT_TRUE(waitFor([&] { return cam().cameraName() == c.name; })) << cam().cameraName();
    EXPECT_TRUE(waitFor([&] { return !page->isTiming(); })) << "the camera confirmed: the wait ends";
    settle();
    EXPECT_EQ(page->infoDict()["name"], c.name);
    ASSERT_NE(nameField(*page), nullptr);
    EXPECT_EQ(nameField(*page)->text(), c.name);
    EXPECT_FALSE(driver->hasAlert()) << "one alert for the refusal";
    hub->forceCloseProgressHUD();
  }
  resetPresenter();
  page->onTessaraAccountDidReceiveData(TessaraAccountResponseData{0x11B, "password refused", {}});
  settle();
  EXPECT_FALSE(driver->hasAlert());
}

// The chime state read when the page loads puts no display up, so its answer must not take down
// the display of another request still waiting (a rename's); the chime read of an apply puts up a
// level of its own, which its answer takes down.
TEST_P(CameraSettingsHome, ChimeAnswersTakeDownOnlyTheirOwnDisplay) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  const Value answer{{"BOOTUPMUSIC", "no"}};
  // Each check runs within one turn of the loop, so no other answer of the camera (whose late
  // configuration answers take levels down by the hub's own rule) comes between.
  hub->forceCloseProgressHUD();
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  ASSERT_EQ(hub->iProgressHUDStackCount(), 1);
  hub->didTSIEvent(key, 0x52B, "", 2, answer);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1) << "the load-time read's answer";
  page->applyAll();
  ASSERT_EQ(hub->iProgressHUDStackCount(), 2) << "the apply's chime read puts a level up";
  hub->didTSIEvent(key, 0x52B, "", 2, answer);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1) << "its answer takes it down";
  hub->didTSIEvent(key, 0x52B, "", 2, answer);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1) << "a second answer to the one read takes nothing";
  hub->forceCloseProgressHUD();
  settle();
}

// A camera that never answers the rename: the page bar stays off while the page waits. The user
// hears of it once, from the hub's display running out (alert 2324, at 40 s); the camera
// connection's time-out at 50 s, before the page's own minute, gives the bar back without another
// alert. The camera keeps its name.
TEST_P(CameraSettingsHome, UnansweredRenameIsToldOnceAndGivesTheBarBack) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  const std::string before = cam().cameraName();
  auto& http = home()->camera().http();
  http.misbehave("/config/camera_info.cgi", {tessara::peers::HttpPeer::Misbehaviour::Stall, 500, 0, -1});
  struct Behave {
    tessara::peers::HttpPeer& h;
    ~Behave() { h.behave("/config/camera_info.cgi"); }
  } behave{http};
  const size_t asked = http.requestCount("/config/camera_info.cgi");
  auto field = nameField(*page);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(driver->focus(field));
  field->setText("");
  driver->typeText(field, "Silent-1");
  ASSERT_TRUE(driver->pressReturn(field));
  // The request reached the camera, which holds it.
  ASSERT_TRUE(waitFor([&] { return http.requestCount("/config/camera_info.cgi") > asked; }));
  bar->calls.clear();
  resetPresenter();
  ASSERT_TRUE(page->isTiming());
  std::vector<std::pair<int64_t, int>> alerts;  // tag, second
  int waited = 0;
  auto tick = [&] {
    platform::RunLoop::main().advanceSeconds(1);
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
    ++waited;
    if (driver->hasAlert()) {
      alerts.push_back({driver->alertTag(), waited});
      driver->answerAlert(driver->alertButtons().front());
    }
  };
  while (page->isTiming() && waited < 70) {
    tick();
    if (page->isTiming()) {
      for (const auto& c : bar->calls) ASSERT_FALSE(c.first) << "the bar came back at " << waited << " s";
    }
  }
  const int barBack = waited;
  EXPECT_GE(barBack, 45);
  EXPECT_LE(barBack, 51) << "the camera connection's time-out";
  EXPECT_FALSE(page->isTiming());
  if (tablet()) {
    ASSERT_FALSE(bar->calls.empty());
    EXPECT_EQ(bar->calls.back(), std::make_pair(true, int64_t{3}));
  }
  // Past the page's own minute: nothing more is told.
  while (waited < 65) tick();
  ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
  EXPECT_EQ(alerts[0].first, 2324);
  EXPECT_LE(alerts[0].second, 41);
  EXPECT_EQ(cam().cameraName(), before);
}

// One alert per failed time zone apply. The zone the camera refuses is sent again three times,
// then the camera is left alone: the hub's own time-out tells the user. One the camera never
// confirms: the hub's time-out tells it at 40 s, and the camera connection giving up on the same
// write at 50 s adds nothing. A camera time-out that comes while the hub still waits is the page's
// to tell ("apply_failed"), and the hub then closes its display without a time-out alert. The page
// stays for another try and the camera keeps its zone.
TEST_P(CameraSettingsHome, TimeZoneRefusedOrUnansweredIsToldOnce) {
  auto page = openSettings();
  ASSERT_NE(page, nullptr);
  const std::string held = cam().value("/config/datetime.cgi", "timezone");
  auto& http = home()->camera().http();
  struct Behave {
    tessara::peers::HttpPeer& h;
    ~Behave() { h.behave("/config/datetime.cgi"); }
  } behave{http};
  // Virtual seconds until the condition holds (at most `limit`).
  auto secondsUntil = [&](const std::function<bool()>& pred, int limit) {
    int waited = 0;
    while (!pred() && waited < limit) {
      platform::RunLoop::main().advanceSeconds(1);
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
      ++waited;
    }
    return waited;
  };
  using M = tessara::peers::HttpPeer::Misbehaviour;
  enum class Fault { Refused, Silent, CameraTimeOutFirst };
  for (const Fault fault : {Fault::Refused, Fault::Silent, Fault::CameraTimeOutFirst}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const int64_t tz = page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE");
    page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, tz), platform::ui::TableViewScrollPosition::Top,
                                          false);
    settle();
    ASSERT_TRUE(driver->selectRow(page->table(), IndexPath::forRow(0, tz))) << driver->lastError();
    settle();
    auto zones = std::dynamic_pointer_cast<TimeZoneViewController>(nav()->topViewController());
    ASSERT_NE(zones, nullptr);
    // Some other zone than the one the camera holds.
    int64_t section = -1, row = -1;
    for (size_t s = 0; s < zones->zones().size() && section < 0; ++s)
      for (size_t r = 0; r < zones->zones()[s]["Country"].size(); ++r)
        if (platform::intValue(zones->zones()[s]["Country"][r]["Index"]) != zones->modifiedData().timeZone_index) {
          section = static_cast<int64_t>(s);
          row = static_cast<int64_t>(r);
          break;
        }
    ASSERT_GE(section, 0);
    zones->tableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, section),
                                               platform::ui::TableViewScrollPosition::Top, false);
    settle();
    ASSERT_TRUE(driver->selectRow(zones->tableView(), IndexPath::forRow(row, section))) << driver->lastError();
    settle();
    http.misbehave("/config/datetime.cgi", {fault == Fault::Refused ? M::WrongStatus : M::Stall, 500, 0, -1});
    const size_t asked = http.requestCount("/config/datetime.cgi");
    resetPresenter();
    ASSERT_TRUE(driver->tap(zones->controlPanel()->buttons().back())) << driver->lastError();
    ASSERT_TRUE(waitFor([&] { return http.requestCount("/config/datetime.cgi") > asked; }));
    ASSERT_TRUE(hub->isShowProgressHUD());
    if (fault == Fault::Refused) {
      // The first write and three more, then nothing.
      ASSERT_TRUE(waitFor([&] { return http.requestCount("/config/datetime.cgi") == asked + 4; }))
          << http.requestCount("/config/datetime.cgi") - asked;
      EXPECT_FALSE(driver->hasAlert());
      const int waited = secondsUntil([&] { return driver->hasAlert(); }, 70);
      ASSERT_TRUE(driver->hasAlert());
      EXPECT_EQ(driver->alertTag(), 2324) << "the hub's time-out, after " << waited << " s";
      EXPECT_EQ(http.requestCount("/config/datetime.cgi"), asked + 4);
    } else if (fault == Fault::Silent) {
      const int hubTimeout = secondsUntil([&] { return driver->hasAlert(); }, 70);
      ASSERT_TRUE(driver->hasAlert());
      EXPECT_EQ(driver->alertTag(), 2324);
      EXPECT_LE(hubTimeout, 41);
      EXPECT_FALSE(hub->isShowProgressHUD());
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
      // The camera connection gives up on the write: the page hears it and says nothing more.
      const int cameraTimeout = hubTimeout + secondsUntil([&] { return !zones->isAwaitingApply(); }, 20);
      EXPECT_FALSE(zones->isAwaitingApply());
      EXPECT_LE(cameraTimeout, 51);
      secondsUntil([&] { return driver->hasAlert(); }, 3);
      EXPECT_FALSE(driver->hasAlert()) << driver->alertTag() << " " << driver->alertMessage();
    } else {
      // The camera's configuration time-out while the hub's display is still up.
      hub->didTSIEvent(key, 0x50E, "", 2, Value());
      settle();
      ASSERT_TRUE(driver->hasAlert());
      EXPECT_EQ(driver->alertTag(), 2305);
      EXPECT_EQ(driver->alertMessage(), platform::localizedString("apply_failed"));
      EXPECT_FALSE(hub->isShowProgressHUD()) << "the hub closes its display on the camera's answer";
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
      // Past the hub's time-out (not the camera connection's own, which the stalled write still has).
      secondsUntil([&] { return driver->hasAlert(); }, 45);
      EXPECT_FALSE(driver->hasAlert()) << driver->alertTag() << " " << driver->alertMessage();
    }
    EXPECT_EQ(nav()->topViewController(), zones) << "the page stays for another try";
    EXPECT_EQ(cam().value("/config/datetime.cgi", "timezone"), held);
    http.behave("/config/datetime.cgi");
    resetPresenter();
    hub->forceCloseProgressHUD();
    settle();
    nav()->popToViewController(page, false);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, CameraSettingsHome, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests
