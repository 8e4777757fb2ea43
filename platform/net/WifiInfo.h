#pragma once
// The joined Wi-Fi network, as the captive-network queries of the mobile platform report it: the
// interfaces that can answer, and per interface a dictionary with "SSID" (and "BSSID" when known).
// On Linux the wireless interfaces are those listed in /proc/net/wireless and the network name is
// asked of the driver (wireless extensions), without outside tools. Tests inject their own answers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::net {

class WifiInfo {
 public:
  struct Provider {
    std::function<std::vector<std::string>()> interfaces;
    std::function<std::optional<Value>(const std::string& interfaceName)> networkInfo;
  };

  static std::vector<std::string> supportedInterfaces();
  // None when the interface has joined no network or cannot tell.
  static std::optional<Value> currentNetworkInfo(const std::string& interfaceName);
  // Replaces the system readings (an empty provider restores them).
  static void setProvider(Provider provider);
  // Interface names of a /proc/net/wireless text.
  static std::vector<std::string> parseWirelessInterfaces(std::string_view procNetWireless);
};

}  // namespace platform::net
