// What a freshly loaded cloud list tells the device progress road: finished or failed firmware
// upgrades, Wi-Fi changes the camera has come back from, and reboots whose time has run out. The
// firmware answers of the 60 s poll and the device information it asks for end up here too.
#include <algorithm>
#include <cctype>

#include "NSStringCategories.h"
#include "TessaraGlobalHandler.h"
#include "myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "tessaraLiteAppDelegate.h"

using platform::Value;

namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lowerListMac(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The short record passed when a progress ends: the two identifiers only, without the rest of the
// cloud entry.
Value numberAndMac(const Value& device) {
  return Value{{"korvono", platform::stringValue(device, "korvono")}, {"mac", platform::stringValue(device, "mac")}};
}

// A record without lat counts as 0, so a device that reports none does not look newer than a noted
// positive value.
int64_t latOf(const Value& dict) {
  return dict.is_object() && dict.contains("lat") ? platform::intValue(dict["lat"]) : 0;
}

void checkFirstTap(const std::string& number) {
  if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->checkDeviceFirstTap(number, true);
}

}  // namespace

// Needs the hub to be owned by a shared_ptr, since shared_from_this throws otherwise. The weak
// pointer keeps an open alert from prolonging the hub's life.
std::weak_ptr<platform::ui::AlertViewDelegate> TessaraGlobalHandler::progressAlertDelegate() {
  return std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this());
}

// Changes the loaded list in place through the pointers dictionaryAt returns, so the screens need
// no new list from the cloud. It does not stop at the first match: each entry with this number is
// marked.
void TessaraGlobalHandler::markCloudDevicesUpToDate(const std::string& number) {
  if (!remoteDevice_) return;
  for (size_t i = 0; i < remoteDevice_->count(); ++i) {
    Value* d = remoteDevice_->dictionaryAt(static_cast<int64_t>(i));
    if (d && platform::stringValue(*d, "korvono") == number) (*d)["fw_uptodate"] = "1";
  }
}

void TessaraGlobalHandler::handleListFirmwareResults(const Value& list) {
  if (!deviceProgressHandler_ || !list.is_array()) return;
  for (const auto& entry : deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kFirmware)) {
    const std::string number = platform::stringValue(entry, "korvono");
    for (const auto& device : list) {
      if (platform::stringValue(device, "korvono") != number) continue;
      const int64_t status = deviceProgressHandler_->getDeviceProgressStatus(DeviceProgressHandler::kFirmware, device);
      // Status 0 is a finished upgrade and 2 a failed one; with anything else the upgrade stays in
      // progress and a later list is asked again.
      if (status != 0 && status != 2) continue;
      hideAccountProgress();
      deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kFirmware, false, numberAndMac(device));
      // The success message is the success text, not its title repeated.
      const bool ok = status == 0;
      // The tag is the same for success and failure, so it cannot tell the outcome. No delegate is
      // passed, so the hub does not hear this alert being closed.
      myUIString::sharedInstance()->errorAlert(
          platform::localizedString(ok ? "TITLE_FW_UPGRADE_SUCCESS" : "TITLE_FW_UPGRADE_FAIL"),
          platform::stringValue(device, "name") + "\n\n" +
              platform::localizedString(ok ? "FW_UPGRADE_SUCCESS" : "FW_UPGRADE_FAIL"),
          {}, kTagFirmwareUpgradeFailed);
    }
  }
}

// A status of 1 from the handler is not final here: the camera's lat decides whether it has come
// back. The first list notes lat, and a later list with a higher one means success.
void TessaraGlobalHandler::handleWiFiSettingStatus(const Value& devices, bool checkFirstTapFlag) {
  if (!deviceProgressHandler_ || !devices.is_array()) return;
  // This is a copy, so the lat stored further down does not change the setting being read; the
  // comparison starts with the next list.
  Value settings = deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kWireless);
  for (size_t i = 0; i < settings.size(); ++i) {
    const Value setting = settings[i];
    // Lower-cased before filtering because the comparison with the list's mac is exact, and that
    // mac is taken as it stands.
    const std::string mac = nsstring::filteredMAC(lowerListMac(platform::stringValue(setting, "mac")));
    for (const auto& device : devices) {
      if (platform::stringValue(device, "mac") != mac) continue;
      int64_t status = deviceProgressHandler_->getDeviceProgressStatus(DeviceProgressHandler::kWireless, device);
      if (status == 1) {
        if (!setting.contains("lat")) {
          // The first list after the change only notes where the camera's Wi-Fi state stood.
          Value stored = deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kWireless);
          // A device without lat is noted as null, so the key exists from then on and the next
          // list goes on to the comparison instead of noting again.
          for (auto& s : stored)
            if (platform::stringValue(s, "mac") == platform::stringValue(setting, "mac"))
              s["lat"] = device.contains("lat") ? device["lat"] : Value(nullptr);
          auto& defaults = platform::UserDefaults::standard();
          defaults.setObject("wireless_setting", stored);
          defaults.synchronize();
          continue;
        }
        // With 100 noted, a list that still says 100 keeps status 1 and waits without an alert;
        // one that says 160 gives 0, the camera has reported since the change.
        status = latOf(device) <= latOf(setting) ? 1 : 0;
      }
      const std::string name = platform::stringValue(device, "name");
      if (status == 2) {
        hideAccountProgress();
        deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kWireless, false, numberAndMac(device));
        myUIString::sharedInstance()->errorAlert(platform::localizedString("failed_title"),
                                                 name + "\n" + platform::localizedString("wifi_failed"),
                                                 progressAlertDelegate(), kTagFirmwareUpgradeFailed);
      } else if (status == 0) {
        hideAccountProgress();
        markCloudDevicesUpToDate(platform::stringValue(device, "tessara_id"));
        myUIString::sharedInstance()->errorAlert(platform::localizedString("successful_title"),
                                                 name + "\n" + platform::localizedString("wifi_succeed"),
                                                 progressAlertDelegate(), kTagFirmwareUpgradeFailed);
        deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kWireless, false, numberAndMac(device));
        // The list road passes false, so a plain list load does not set off the first-tap check.
        if (checkFirstTapFlag) checkFirstTap(platform::stringValue(device, "korvono"));
      }
    }
  }
}

// The remaining time is dropped: the handler is asked for the sake of its own handling of a reboot
// whose time is up. A rebooting device that is absent from the list is not asked about.
void TessaraGlobalHandler::expireListReboots(const Value& list) {
  if (!deviceProgressHandler_ || !list.is_array()) return;
  for (const auto& entry : deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kReboot)) {
    const std::string number = platform::stringValue(entry, "korvono");
    for (const auto& device : list)
      if (platform::stringValue(device, "korvono") == number)
        (void)deviceProgressHandler_->getRemainProgressTime(DeviceProgressHandler::kReboot, number);
  }
}

// The cyclic check comes last, so it starts after this list's finished and failed upgrades and
// Wi-Fi changes have been ended.
void TessaraGlobalHandler::processListProgress(const Value& list) {
  handleListFirmwareResults(list);
  handleWiFiSettingStatus(list, false);
  expireListReboots(list);
  checkDeviceProgressStatusCyclically();
}

// Takes one device's answer, whose tessara_id is matched against the korvono of the upgrades in
// progress and of the cloud list. An answer for a device with no upgrade in progress changes
// nothing.
void TessaraGlobalHandler::didReceiveFWUpgradeInfo(const Value& info) {
  if (!deviceProgressHandler_) return;
  const std::string number = platform::stringValue(info, "tessara_id");
  for (const auto& entry : deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kFirmware)) {
    Value q = info.is_object() ? info : Value::object();
    if (remoteDevice_)
      for (size_t i = 0; i < remoteDevice_->count(); ++i) {
        const Value* d = remoteDevice_->dictionaryAt(static_cast<int64_t>(i));
        if (!d || platform::stringValue(*d, "korvono") != number) continue;
        // The cloud entry is laid over the answer, so where both have a field the list's value
        // wins and the answer's other fields remain. The name in the alert thus comes from the
        // list when it has one.
        for (auto it = d->begin(); it != d->end(); ++it) q[it.key()] = it.value();
        break;
      }
    if (platform::stringValue(entry, "korvono") != number) continue;
    const int64_t status = deviceProgressHandler_->getDeviceProgressStatus(DeviceProgressHandler::kFirmware, q);
    if (status != 0 && status != 2) {
      // Still running: the merged record is handed back, so the handler gets the latest answer
      // along with the device's cloud fields.
      deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kFirmware, true, q);
      continue;
    }
    hideAccountProgress();
    const bool ok = status == 0;
    // Done only on success; after a failure the loaded list keeps its old firmware mark.
    if (ok) markCloudDevicesUpToDate(number);
    myUIString::sharedInstance()->errorAlert(
        platform::localizedString(ok ? "TITLE_FW_UPGRADE_SUCCESS" : "TITLE_FW_UPGRADE_FAIL"),
        platform::stringValue(q, "name") + "\n\n" +
            platform::localizedString(ok ? "FW_UPGRADE_SUCCESS" : "FW_UPGRADE_FAIL"),
        progressAlertDelegate(), kTagFirmwareUpgradeFailed);
    deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kFirmware, false, q);
    // Runs after a failure as well as a success, once the upgrade is no longer marked as in
    // progress.
    checkFirstTap(platform::stringValue(q, "korvono"));
  }
}
