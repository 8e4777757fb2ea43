/*
 * Keeps a list of busy devices per kind in the user defaults and judges them by the age of their
 * entries. setDeviceIsProgressing adds, replaces or removes an entry; the time-out queries compare
 * an entry's timestamp with its limit and remove one that has run out through that same method. No
 * timer runs here: an old entry stays until a query or a removal touches it. Lists are written
 * through storeList, and setDeviceIsProgressing also announces firmware changes by notification.
 */
#include "DeviceProgressHandler.h"

#include <chrono>

#include "NSStringCategories.h"
#include "NotificationCenterHandler.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// A missing, null or empty value gives the fallback; a value that is not a string becomes its JSON
// text, so 7 gives "7".
std::string text(const Value& dict, const char* key, const char* fallback) {
  if (!dict.is_object() || !dict.contains(key) || dict[key].is_null()) return fallback;
  const Value& v = dict[key];
  std::string s = v.is_string() ? v.get<std::string>() : v.dump();
  return s.empty() ? fallback : s;
}

std::string filteredOf(const Value& dict) {
  return nsstring::filteredMAC(platform::stringValue(dict, "mac"));
}

}  // namespace

double DeviceProgressHandler::now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

const char* DeviceProgressHandler::listKey(int64_t kind) {
  switch (kind) {
    case kFirmware:
      return "upgrading";
    case kWireless:
      return "wireless_setting";
    case kReboot:
      return "device_reboot";
    default:
      return nullptr;
  }
}

std::optional<double> DeviceProgressHandler::timeoutFor(int64_t kind, const Value& entry) {
  auto& d = platform::UserDefaults::standard();
  switch (kind) {
    case kFirmware:
      return d.hasKey("fwup_timeout") ? d.doubleForKey("fwup_timeout") : kFirmwareTimeout;
    case kWireless:
      return kWirelessTimeout;
    case kReboot:
      // A reboot brings its own limit, kept in the entry when it was stored, so two devices can
      // have different ones.
      return static_cast<double>(platform::intValue(entry.contains("reboot_time") ? entry["reboot_time"] : Value()));
    default:
      return std::nullopt;
  }
}

Value DeviceProgressHandler::getProgressingDevices(int64_t kind) const {
  const char* key = listKey(kind);
  if (!key) return Value::array();
  Value list = platform::UserDefaults::standard().objectForKey(key);
  return list.is_array() ? list : Value::array();
}

void DeviceProgressHandler::storeList(const char* key, Value list) {
  auto& d = platform::UserDefaults::standard();
  d.setObject(key, std::move(list));
  d.synchronize();
}

void DeviceProgressHandler::removeAllDevices() {
  ++removeAllCount_;
  storeList("upgrading", Value::array());
  storeList("wireless_setting", Value::array());
}

void DeviceProgressHandler::setDeviceIsProgressing(int64_t kind, bool progressing, const Value& device,
                                                   const Value& info) {
  const char* key = listKey(kind);
  if (!key) return;
  Value entry{{"korvono", text(device, "korvono", "")},
              {"mac", filteredOf(device)},
              {"progress_status_timestamp", now()},
              {"progress", text(device, "progress", "-1")},
              {"step", text(device, "step", "-1")},
              {"wireless_setting_ssid", text(info, "wireless_setting_ssid", "")},
              {"reboot_time", info.is_object() && info.contains("reboot_time") ? info["reboot_time"] : Value("")}};
  Value list = getProgressingDevices(kind);
  // Entries are matched by filtered MAC, not by korvono, so adding a device twice does not make a
  // second entry.
  auto it = std::find_if(list.begin(), list.end(), [&](const Value& e) { return filteredOf(e) == entry["mac"]; });
  if (progressing) {
    // A firmware entry already present is replaced, which renews its timestamp and so its
    // time-out. A Wi-Fi or reboot entry stays as first stored, so repeated calls do not extend its
    // time.
    if (it == list.end())
      list.push_back(entry);
    else if (kind == kFirmware)
      *it = entry;
  } else if (it != list.end()) {
    list.erase(it);
  }
  storeList(key, std::move(list));
  // Posted after the list is stored, because the status is read back from it: after a removal the
  // listeners get an empty MAC with "-1" for progress and step.
  if (kind == kFirmware)
    NotificationCenterHandler::sharedInstance().postNotificationName("fwUpgradeStatusChange",
                                                                     getFWProgressStatusWithDevice(device));
}

bool DeviceProgressHandler::isDeviceProgressingWithMac(int64_t kind, const std::string& mac) const {
  const std::string want = nsstring::filteredMAC(mac);
  for (const auto& e : getProgressingDevices(kind))
    if (platform::stringValue(e, "mac") == want) return true;
  return false;
}

bool DeviceProgressHandler::isDeviceProgressingWithTessaraNo(int64_t kind, const std::string& number) const {
  for (const auto& e : getProgressingDevices(kind))
    if (platform::stringValue(e, "korvono") == number) return true;
  return false;
}

bool DeviceProgressHandler::isDeviceProgressingTimeout(int64_t kind, const std::string& number) {
  // The loop runs over a copy of the stored list, so removing the entry from the defaults inside
  // it leaves e valid.
  for (const auto& e : getProgressingDevices(kind)) {
    if (platform::stringValue(e, "korvono") != number) continue;
    auto timeout = timeoutFor(kind, e);
    if (!timeout) return false;
    const double elapsed = now() - platform::doubleValue(e["progress_status_timestamp"]);
    // Reaching the limit counts as run out: a Wi-Fi entry stamped 1000 is still running at 1329
    // and is removed at 1330.
    if (elapsed >= *timeout) {
      setDeviceIsProgressing(kind, false, e);
      return true;
    }
  }
  return false;
}

std::optional<Value> DeviceProgressHandler::getRemainProgressTime(int64_t kind, const std::string& number) {
  for (const auto& e : getProgressingDevices(kind)) {
    if (platform::stringValue(e, "korvono") != number) continue;
    auto timeout = timeoutFor(kind, e);
    if (!timeout) return std::nullopt;
    const double elapsed = now() - platform::doubleValue(e["progress_status_timestamp"]);
    // 100 seconds into a Wi-Fi change this gives [230, 330].
    if (elapsed < *timeout) return Value::array({*timeout - elapsed, *timeout});
    setDeviceIsProgressing(kind, false, e);
    return Value::array({"0", *timeout});
  }
  return std::nullopt;
}

int64_t DeviceProgressHandler::getDeviceProgressStatus(int64_t kind, const Value& device) {
  if (kind == kFirmware) {
    const std::string status = platform::stringValue(device, "status");
    // Firmware goes by the status text alone, not by the time-out: "done" also removes the entry,
    // and a text other than "done" or "fail" means still running.
    if (status == "done") {
      setDeviceIsProgressing(kFirmware, false, device);
      return 0;
    }
    return status == "fail" ? 2 : 1;
  }
  if (kind == kWireless) {
    const std::string online = platform::stringValue(device, "online");
    const std::string number = platform::stringValue(device, "korvono");
    // The online state decides between 0 and 2 only once the time has run out; before that, and
    // when no entry matches, the result is 1. The check removes the entry, so 0 or 2 comes from
    // the call that finds the time up.
    if (online == "1") return isDeviceProgressingTimeout(kWireless, number) ? 0 : 1;
    if (online == "0") return isDeviceProgressingTimeout(kWireless, number) ? 2 : 1;
    return 1;
  }
  return 2;
}

FWUpgradeStatus DeviceProgressHandler::getFWProgressStatusWithDevice(const Value& device) const {
  const std::string mac = filteredOf(device);
  for (const auto& e : getProgressingDevices(kFirmware))
    if (platform::stringValue(e, "mac") == mac) return FWUpgradeStatus(mac, e["progress"], e["step"]);
  return FWUpgradeStatus("", "-1", "-1");
}
