#pragma once
// The key a Wi-Fi network needs, judged once for every source. Camera families and the Bluetooth LE
// setup protocol number their security types differently (one family's 2 is WEP, another's is
// WPA-PSK), so each source's code is first decoded through its own table
// (resources/settings/wifisecurity.json) into one kind. The simulated devices report their
// networks in these codes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace setupwizard {

enum class WifiKeyKind { None, Wep, Wep64, Wep128, Wpa, Any };

// The table a camera record's features choose ("ORVEL" has its own; the other families share one);
// "BLE" for a Bluetooth LE setup device.
std::string wifiSecuritySource(const std::optional<std::vector<std::string>>& features);
inline constexpr const char* kBLESecuritySource = "BLE";

WifiKeyKind wifiKeyKind(const std::string& source, uint64_t secuType);
// The message key of a refused key, none when the key fits the kind.
std::optional<std::string> wifiKeyError(WifiKeyKind kind, const std::string& key);

}  // namespace setupwizard

namespace setupwizard {

// The Bluetooth LE setting of a typed network: "I" name, "M" "0", "K" key, "S" security ("3"
// WPA-PSK, "4" WPA2-PSK, "5" otherwise), "E" cipher ("2" AES, "3" TKIP, "4" otherwise).
platform::Value bleWifiSetting(const platform::Value& ap, const std::string& key);

}  // namespace setupwizard
