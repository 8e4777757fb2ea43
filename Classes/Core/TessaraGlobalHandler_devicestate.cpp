// What the hub keeps per device on the phone: the device's picture (and its temporary one) in the
// documents folder, the full-duplex talk-back list, per-device switches under caller-chosen keys
// and each camera's lullaby settings, all keyed by the filtered MAC.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "HubPages.h"
#include "NSStringCategories.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tessaraPadRootViewController.h"
#include "tessaraSplitViewController.h"
#include "tessaraliteMainTabBarController.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

// The stored shapes differ: full_duplex is an array of filtered MACs, lullaby_config an object
// from filtered MAC to encoded settings, while the two pt_ keys each hold one value for the whole
// app, not one per device. Changing a key's text leaves what phones have already saved unread.
constexpr const char* kFullDuplexKey = "full_duplex";
constexpr const char* kLullabyKey = "lullaby_config";
constexpr const char* kPTUIModeKey = "pt_ui_mode";
constexpr const char* kPTPanDirectionKey = "pt_pan_direction";

std::string filtered(const std::string& mac) {
  return nsstring::filteredMAC(mac);
}

// MACs come from devices and the cloud; only a real one may name a file.
bool isFilteredMac(const std::string& key) {
  return key.size() == 12 && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

// Gives no path unless the filtered MAC is exactly 12 hex digits, so text with a slash or dots
// cannot lead out of the documents folder. The key a1b2c3d4e5f6 gives the file a1b2c3d4e5f6, or
// a1b2c3d4e5f6.tmp for the temporary picture.
std::optional<fs::path> TessaraGlobalHandler::snapshotPath(const std::string& mac, bool isTemp) {
  const std::string key = filtered(mac);
  if (!isFilteredMac(key)) return std::nullopt;
  return platform::paths::documentsDirectory() / (isTemp ? key + ".tmp" : key);
}

// With the error_code overload a missing or unreadable path counts as no picture instead of
// throwing.
bool TessaraGlobalHandler::isDeviceSnapshotInDisk(const std::string& mac, bool isTemp) const {
  auto path = snapshotPath(mac, isTemp);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

// With data, the bytes become the picture. Without data, the picture is copied from its
// counterpart: isTemp false turns the temporary file into the kept one, isTemp true copies the
// kept one to the temporary. The source file stays where it is, so a caller that is done with it
// removes it through removeSnapshotInDiskByMac.
bool TessaraGlobalHandler::saveSnapshot(const std::optional<std::string>& data, const std::string& mac, bool isTemp) {
  auto target = snapshotPath(mac, isTemp);
  auto other = snapshotPath(mac, !isTemp);
  if (!target || !other) return false;
  bool ok = false;
  if (data) {
    // A failed write is a failure: the caller must not believe the picture is there.
    ok = platform::paths::writeFileAtomically(*target, *data);
  } else {
    std::string bytes;
    ok = platform::paths::readFile(*other, bytes) && platform::paths::writeFileAtomically(*target, bytes);
  }
  // Only the kept picture sets off a redraw; writing the temporary one leaves the lists alone.
  if (!isTemp) redrawDeviceLists();
  return ok;
}

// False covers an unusable MAC, a file that is not there and a delete that failed; the lists are
// redrawn only once the kept picture is really gone.
bool TessaraGlobalHandler::removeSnapshotInDiskByMac(const std::string& mac, bool isTemp) {
  auto path = snapshotPath(mac, isTemp);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return false;
  if (!fs::remove(*path, ec)) return false;
  if (!isTemp) redrawDeviceLists();
  return true;
}

// The split-view root wins when both roots are set. With neither set, or with another kind of page
// in the service column, nothing is redrawn.
void TessaraGlobalHandler::redrawDeviceLists() {
  if (mainRootController_) {
    auto master = std::dynamic_pointer_cast<ServiceControllerPage>(
        mainRootController_->splitViewController()->serviceNavController());
    if (master) master->switchViewControllerWithServiceMode(0, false);
  } else if (mainTabBarController_) {
    mainTabBarController_->switchViewControllerWithNewData(false, isSignIn());
  }
}

// A device that was never saved counts as off, unlike getDeviceUserDefaultKey, where an unknown
// device counts as on.
bool TessaraGlobalHandler::isDeviceEnableFullDuplex(const std::string& mac) const {
  const Value list = platform::UserDefaults::standard().objectForKey(kFullDuplexKey);
  const std::string key = filtered(mac);
  return list.is_array() && std::any_of(list.begin(), list.end(), [&](const Value& v) { return v == key; });
}

// The list is rebuilt without this MAC and the MAC is then added at most once, so repeated calls
// leave no duplicates. Enabling A in [A, B] gives [B, A]; disabling a MAC that is not listed
// changes nothing.
bool TessaraGlobalHandler::saveDeviceFullDuplexEnabled(const std::string& mac, bool enabled) {
  auto& d = platform::UserDefaults::standard();
  Value list = d.objectForKey(kFullDuplexKey);
  if (!list.is_array()) list = Value::array();
  const std::string key = filtered(mac);
  Value out = Value::array();
  for (const auto& v : list)
    if (v != key) out.push_back(v);
  if (enabled) out.push_back(key);
  d.setObject(kFullDuplexKey, std::move(out));
  d.synchronize();
  return true;
}

void TessaraGlobalHandler::clearDeviceFullDuplexStatus() {
  auto& d = platform::UserDefaults::standard();
  d.removeObjectForKey(kFullDuplexKey);
  d.synchronize();
}

// Anything under the key that is not an object is replaced by a fresh one. The caller's key shares
// the defaults with the keys at the top of this file, so passing full_duplex here would wipe the
// talk-back list.
void TessaraGlobalHandler::saveDeviceUserDefaultKey(const std::string& mac, const std::string& key, bool enabled) {
  auto& d = platform::UserDefaults::standard();
  Value dict = d.objectForKey(key);
  if (!dict.is_object()) dict = Value::object();
  dict[filtered(mac)] = enabled;
  d.setObject(key, std::move(dict));
  d.synchronize();
}

// The first read of an unknown device also writes: it stores true, so the default becomes a saved
// choice.
bool TessaraGlobalHandler::getDeviceUserDefaultKey(const std::string& mac, const std::string& key) {
  auto& d = platform::UserDefaults::standard();
  Value dict = d.objectForKey(key);
  const std::string k = filtered(mac);
  if (dict.is_object() && dict.contains(k)) return platform::boolValue(dict[k]);
  saveDeviceUserDefaultKey(mac, key, true);
  return true;
}


// Missing or malformed data comes back as an empty object, so callers can look up or add a MAC
// without checking the type first.
Value TessaraGlobalHandler::getEditableLullabyConfigFromUserDefault() {
  Value v = platform::UserDefaults::standard().objectForKey(kLullabyKey);
  return v.is_object() ? v : Value::object();
}

LullabyConfig TessaraGlobalHandler::loadDeviceLullabyConfigByMac(const std::string& mac) {
  const Value all = getEditableLullabyConfigFromUserDefault();
  const std::string key = filtered(mac);
  if (!all.contains(key) || !all[key].is_object()) return LullabyConfig{};
  return LullabyConfig::decode(all[key]);
}

// Loads the whole map, replaces this camera's entry and writes the map back, which keeps the other
// cameras' settings.
bool TessaraGlobalHandler::saveDeviceLullabyConfig(const LullabyConfig& config, const std::string& mac) {
  Value all = getEditableLullabyConfigFromUserDefault();
  all[filtered(mac)] = config.encode();
  auto& d = platform::UserDefaults::standard();
  d.setObject(kLullabyKey, std::move(all));
  d.synchronize();
  return true;
}

int64_t TessaraGlobalHandler::getPTUImode() {
  auto& d = platform::UserDefaults::standard();
  const Value v = d.objectForKey(kPTUIModeKey);
  // Only a value that was never set gets the default; a stored 0 is returned as it is.
  if (v.is_null()) {
    setPTUIMode(0);
    return 0;
  }
  return platform::intValue(v);
}

void TessaraGlobalHandler::setPTUIMode(int64_t mode) {
  auto& d = platform::UserDefaults::standard();
  d.setObject(kPTUIModeKey, mode);
  d.synchronize();
}

bool TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture() {
  auto& d = platform::UserDefaults::standard();
  const Value v = d.objectForKey(kPTPanDirectionKey);
  if (!v.is_null()) return platform::boolValue(v);
  // Until the user chooses, the camera pans the same way as the gesture, and that default is
  // stored on the first read.
  setPTDevicePanDirection(true);
  return true;
}

void TessaraGlobalHandler::setPTDevicePanDirection(bool same) {
  auto& d = platform::UserDefaults::standard();
  d.setObject(kPTPanDirectionKey, Value(same));
  d.synchronize();
}
