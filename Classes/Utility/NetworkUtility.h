#pragma once
// The phone's network state for the screens: reachability of the cloud service's web host, the
// current network kind and the name of the joined Wi-Fi network.
#include <optional>
#include <string>

#include "Classes/Utility/Reachability.h"

class NetworkUtility {
 public:
  static bool isNetworkReachable();
  // A monitor of the default route, made for one reading.
  static NetworkStatus getCurrentNetworkStatus();
  // The "SSID" of the first wireless interface that reports one; none otherwise.
  static std::optional<std::string> getConnectedSSID();
  // The web host whose reachability isNetworkReachable tests (setting "utility"/"reachabilityHost").
  static std::string reachabilityHostName();
};
