#include "CameraSettingsGallery.h"

#include <algorithm>

#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "DetectionGallery.h"
#include "IPCamSetting.h"
#include "IPCamSetting_EmailVC.h"
#include "IPCamSetting_RepeaterVC.h"
#include "IPCamSetting_ScheduleRecord.h"
#include "IPCamSetting_TDRootVC.h"
#include "IPCamSetting_WirelessTVC.h"
#include "TimeZoneViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A camera that reports every group, as the gallery's record holds them.
IPCamSettingData fullRecord(bool privacy) {
  IPCamSettingData r;
  r.MD_isSetting = r.SD_isSetting = r.thermal_isSetting = r.repeater_isSetting = r.timeZone_isSetting = true;
  r.LED_isSetting = true;
  r.MD_status = true;
  r.SD_status = false;
  r.repeater_status = true;
  r.repeater_APExtendName = "1";
  r.repeater_APSSID = "Home-Extender";
  r.LED_status = "on";
  r.privacy_status = privacy;
  r.timeZone_index = 117;
  return r;
}

Value device(const std::string& family) {
  Value features = Value::array({family, "MD", "SD", "WIFI", "PTZ", "LED", "STATUS", "PRIVACY"});
  return Value{{"korvono", "TSDEMO01"},
               {"mac", "B0:C5:54:0D:E0:01"},
               {"name", "Front-door"},
               {"feature", features},
               {"device_feature", Value::array()}};
}

// The Wi-Fi page with a survey as the camera gives it (secured and open networks, strong and weak).
std::shared_ptr<IPCamSetting_WirelessTVC> wifiPage(const std::shared_ptr<NavigationController>& nav,
                                                   const Value& dict) {
  Value d = dict;
  d["feature"].push_back("Ethernet");
  auto wifi = std::make_shared<IPCamSetting_WirelessTVC>(1);
  wifi->setPageArguments(Value{{"mode", 1}, {"infoDict", d}});
  nav->pushViewController(wifi, false);
  platform::RunLoop::main().runUntilIdle();
  wifi->parseWifiInfo(Value{{"WIRELESS_STATUS", Value{{"essid", "home"}, {"enable", "on"}}}});
  auto ap = [](const char* ssid, int secu, int enc, int signal) {
    return Value{{"ssid", ssid},
                 {"wirelessMode", 0},
                 {"wirelessSecuType", secu},
                 {"wirelessEncType", enc},
                 {"wirelessSignal", signal}};
  };
  wifi->parseWifiSSID(Value{{"WIRELESS_AP_SURVEY", Value{{"home", ap("home", 5, 2, 90)},
                                                         {"Office-5G", ap("Office-5G", 5, 2, 80)},
                                                         {"guest net", ap("guest net", 0, 0, 55)},
                                                         {"Neighbour", ap("Neighbour", 2, 3, 30)},
                                                         {"cafe", ap("cafe", 0, 0, 10)}}}});
  return wifi;
}

void buildGroupScreen(const std::string& screen, const std::shared_ptr<NavigationController>& nav, const Value& dict,
                      IPCamSettingData record) {
  auto& loop = platform::RunLoop::main();
  if (screen == "camsettings-wifi") {
    auto wifi = wifiPage(nav, dict);
    wifi->didSelectRowAtIndexPath(*wifi->tableView(), IndexPath::forRow(1, 1));  // the open "guest net"
  } else if (screen == "camsettings-wifipassword") {
    auto wifi = wifiPage(nav, dict);
    wifi->didSelectRowAtIndexPath(*wifi->tableView(), IndexPath::forRow(2, 1));  // the secured "Office-5G"
  } else if (screen == "camsettings-wifimanual") {
    auto wifi = wifiPage(nav, dict);
    wifi->didSelectRowAtIndexPath(*wifi->tableView(), IndexPath::forRow(4, 1));
    loop.runUntilIdle();
    loop.advanceSeconds(1);
    if (auto manual = std::dynamic_pointer_cast<CustomWiFiSettingTableViewCtrler>(nav->topViewController())) {
      manual->chooseSecurity(3);
      manual->ssidField()->setText("Attic");
      manual->textFieldDidChange(*manual->ssidField());
      manual->passwordField()->setText("attic-key");
      manual->textFieldDidChange(*manual->passwordField());
      manual->tableView()->reloadData();
    }
  } else if (screen == "camsettings-wifiremind") {
    nav->pushViewController(std::make_shared<IPCamSetting_WirelessRemind>(), false);
  } else if (screen == "camsettings-ethernetoff" || screen == "camsettings-etherneton") {
    nav->pushViewController(IPCamSetting_EthernetRemind::initWithEthernetRemindType(
                                screen == "camsettings-ethernetoff" ? 0 : 1, 1, "TSDEMO01"),
                            false);
  } else if (screen.rfind("camsettings-repeater", 0) == 0) {
    record.repeater_status = true;
    record.repeater_APExtendName = "1";
    record.repeater_APSSID = "Home-Extender";
    record.repeater_APWEPEncryption = 4;
    record.repeater_APKey1 = "abcde";
    record.repeater_APPreShareKey = "extender-key-1";
    auto repeater = std::make_shared<IPCamSetting_RepeaterVC>();
    repeater->setPageArguments(Value{{"infoDict", dict}});
    repeater->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(repeater, false);
    loop.runUntilIdle();
    loop.advanceSeconds(1);
    if (screen != "camsettings-repeater") {
      auto security = std::make_shared<IPCamSetting_RepeaterSecurity>(dict, repeater->modifiedRecord());
      nav->pushViewController(security, false);
      loop.runUntilIdle();
      loop.advanceSeconds(1);
      // WEP 128-bit without a key that suits it: the key page opens.
      if (screen == "camsettings-repeaterkey") security->chooseMode(3);
    } else {
      // The name edited: the Apply panel comes up.
      repeater->modifiedData().repeater_APSSID = "Home-Extender-2";
      repeater->doCheckIsThereAnyModification();
    }
  } else if (screen.rfind("camsettings-email", 0) == 0) {
    record.EMAIL_isSetting = true;
    record.EMAIL_smtpEnable1 = true;
    if (screen == "camsettings-email") {
      record.EMAIL_sender1 = "frontdoor@gmail.com";
      record.EMAIL_smtpPass1 = "mail-pass";
    } else {
      record.EMAIL_sender1 = "alerts@home.example";
      record.EMAIL_smtpServer1 = "mail.home.example";
      record.EMAIL_smtpPort1 = "2525";
      record.EMAIL_smtpPass1 = "mail-pass";
    }
    auto email = std::make_shared<IPCamSetting_EmailVC>();
    email->setPageArguments(Value{{"infoDict", dict}});
    email->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(email, false);
  } else if (screen.rfind("camsettings-temperature", 0) == 0 || screen.rfind("camsettings-range", 0) == 0) {
    record.thermal_enable = record.thermal_HighDetect = record.thermal_LowDetect = screen != "camsettings-temperature";
    record.thermal_LowThreshold = 10;
    record.thermal_HighThreshold = 30;
    record.thermal_unit = "C";
    auto td = std::make_shared<IPCamSetting_TDRootVC>();
    td->setPageArguments(Value{{"infoDict", dict}});
    td->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(td, false);
    loop.runUntilIdle();
    loop.advanceSeconds(1);
    if (screen.rfind("camsettings-range", 0) == 0) {
      auto range = td->openRange();
      loop.runUntilIdle();
      loop.advanceSeconds(1);
      if (screen == "camsettings-rangef") range->onClickUnit();
      range->onClickTemperatureButton();
    }
  } else if (screen.rfind("camsettings-schedule", 0) == 0) {
    record.recorder_isSetting = record.recorder_supportRecord = record.recorder_supportScheduleMode = true;
    record.recorder_enable = true;
    record.recorder_scheduleMode = screen != "camsettings-schedule";
    record.recorder_continuous = !record.recorder_scheduleMode;
    record.recorder_scheduleDay = "62";
    record.recorder_scheduleTimeStart = "08:30:00";
    record.recorder_scheduleTimeStop = "17:45:00";
    auto schedule = std::make_shared<IPCamSetting_ScheduleRecord>();
    schedule->setPageArguments(Value{{"infoDict", dict}});
    schedule->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(schedule, false);
    loop.runUntilIdle();
    loop.advanceSeconds(1);
    if (screen == "camsettings-scheduledays") {
      schedule->openRepeat();
    } else if (screen == "camsettings-scheduletime") {
      // The time row in view, its start turned: the Apply panel comes up.
      const auto& rows = schedule->rowKeys();
      const auto it = std::find(rows.begin(), rows.end(), IPCamSetting_ScheduleRecord::kRowDuration);
      if (it != rows.end())
        schedule->table()->scrollToRowAtIndexPath(IndexPath::forRow(it - rows.begin(), 0), TableViewScrollPosition::Top,
                                                  false);
      schedule->durationView()->pickerFrom()->userSetDate(ScheduleDurationView::dateOf(7 * 3600));
    }
  }
}

std::shared_ptr<Window> settingsScreen(const std::string& screen, bool tablet) {
  auto window = Gallery::stage(tablet);
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"nibName", tablet ? "IPCamSetting_iPad" : "IPCamSetting"},
                               {"infoDict", device(screen == "camsettings-z17" ? "Z17" : "TAVRA")}});
  // The application's own navigation (its blue bar under the white titles).
  auto nav = tessaraBaseNavigationController::create(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  const IPCamSettingData record = fullRecord(screen == "camsettings-privacy");
  page->setCamSettingData(record);
  page->setCamSettingModifyData(record);
  page->parseAllThings();
  page->table()->reloadData();
  if (screen.rfind("camsettings-wifi", 0) == 0 || screen.rfind("camsettings-ethernet", 0) == 0 ||
      screen.rfind("camsettings-repeater", 0) == 0 || screen.rfind("camsettings-email", 0) == 0 ||
      screen.rfind("camsettings-temperature", 0) == 0 || screen.rfind("camsettings-range", 0) == 0 ||
      screen.rfind("camsettings-schedule", 0) == 0) {
    buildGroupScreen(screen, nav, page->infoDict(), record);
  } else if (detection_gallery::build(screen, nav, record)) {
  } else if (screen == "camsettings-photomenu") {
    page->onImageTapped();
  } else if (screen == "camsettings-namealert") {
    page->isValidName("Front door");
  } else if (screen == "camsettings-timezone") {
    auto zones = TimeZoneViewController::initWithInfoDict(page->infoDict(), record);
    nav->pushViewController(zones, false);
    platform::RunLoop::main().runUntilIdle();
    // A zone chosen: the check mark moves and the Apply and Cancel panel comes up.
    zones->tableView()->selectRowAtIndexPath(IndexPath::forRow(0, 11), false, TableViewScrollPosition::None);
    zones->didSelectRowAtIndexPath(*zones->tableView(), IndexPath::forRow(0, 11));
  }
  // Transitions and the panel's slide end on the virtual clock.
  Gallery::settle(*window);
  return window;
}

}  // namespace

const Gallery& CameraSettingsGallery::gallery() {
  static const Gallery g({{{"camsettings-root",          "camsettings-privacy",
                            "camsettings-z17",           "camsettings-photomenu",
                            "camsettings-timezone",      "camsettings-namealert",
                            "camsettings-wifi",          "camsettings-wifipassword",
                            "camsettings-wifimanual",    "camsettings-wifiremind",
                            "camsettings-ethernetoff",   "camsettings-etherneton",
                            "camsettings-repeater",      "camsettings-repeatersecurity",
                            "camsettings-repeaterkey",   "camsettings-email",
                            "camsettings-emailother",    "camsettings-temperature",
                            "camsettings-temperatureon", "camsettings-range",
                            "camsettings-rangef",        "camsettings-schedule",
                            "camsettings-scheduled",     "camsettings-scheduledays",
                            "camsettings-scheduletime"},
                           settingsScreen},
                          {detection_gallery::screens(), settingsScreen}});
  return g;
}
