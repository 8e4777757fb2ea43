/*
 * Decides what kind of key a Wi-Fi network takes, checks a typed key against it, and packs the
 * choice for a Bluetooth LE device. wifiSecuritySource names a table, wifiKeyKind looks the
 * security code up in it, and wifiKeyError judges the key by the resulting kind. No state is kept
 * here between calls.
 */
#include "WifiKeyRule.h"

#include <algorithm>

#include "platform/foundation/Settings.h"

namespace setupwizard {

std::string wifiSecuritySource(const std::optional<std::vector<std::string>>& features) {
  if (features && std::find(features->begin(), features->end(), "ORVEL") != features->end()) return "ORVEL";
  return "camera";
}

WifiKeyKind wifiKeyKind(const std::string& source, uint64_t secuType) {
  const platform::Value& sources = platform::settings("wifisecurity").value("sources", platform::Value::object());
  const platform::Value table = sources.is_object() ? sources.value(source, platform::Value::object())
                                                    : platform::Value::object();
  // Codes are looked up as decimal text, so code 3 reads the entry "3". If the table is not an
  // object, kind stays empty and the last line decides by the code alone.
  const std::string kind =
      table.is_object() ? platform::stringValue(table, std::to_string(secuType)) : std::string();
  if (kind == "none") return WifiKeyKind::None;
  if (kind == "wep") return WifiKeyKind::Wep;
  if (kind == "wep64") return WifiKeyKind::Wep64;
  if (kind == "wep128") return WifiKeyKind::Wep128;
  if (kind == "wpa") return WifiKeyKind::Wpa;
  // An unknown code: the network is secured in a way this table does not name.
  return secuType == 0 ? WifiKeyKind::None : WifiKeyKind::Any;
}

std::optional<std::string> wifiKeyError(WifiKeyKind kind, const std::string& key) {
  if (kind == WifiKeyKind::None) return std::nullopt;
  if (key.empty()) return std::string("ERR_MSG_PASSWD_REQUIRED");
  switch (kind) {
    case WifiKeyKind::Wpa:
      if (key.size() < 8 || key.size() > 63) return std::string("PLACEHOLDER_WPA");
      break;
    case WifiKeyKind::Wep64:
      if (key.size() != 5) return std::string("PLACEHOLDER_WEP64");
      break;
    case WifiKeyKind::Wep128:
      if (key.size() != 13) return std::string("PLACEHOLDER_WEP128");
      break;
    case WifiKeyKind::Wep:
      // Sizes count bytes. A key of 7 gets the message for 5 characters, one of 20 the message for
      // 13.
      if (key.size() != 5 && key.size() != 13) return std::string(key.size() < 13 ? "PLACEHOLDER_WEP64" : "PLACEHOLDER_WEP128");
      break;
    // Any has no known length rule, so every non-empty key passes.
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace setupwizard

namespace setupwizard {

platform::Value bleWifiSetting(const platform::Value& ap, const std::string& key) {
  const int64_t secu = platform::intValue(ap.value("wirelessSecuType", platform::Value(0)));
  const int64_t enc = platform::intValue(ap.value("wirelessEncType", platform::Value(0)));
  // Type 5 with cipher code 3 gives S "4" and E "3"; a record without these two fields reads as 0
  // and gives "5" and "4".
  return platform::Value{{"I", platform::stringValue(ap, "ssid")},
                         {"M", "0"},
                         {"K", key},
                         {"S", secu == 2 ? "3" : secu == 5 ? "4" : "5"},
                         {"E", enc == 2 ? "2" : enc == 3 ? "3" : "4"}};
}

}  // namespace setupwizard
