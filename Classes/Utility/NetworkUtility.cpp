/*
 * Answers questions about the phone's network by making a reachability monitor or reading the
 * wireless interfaces anew on each call, with no state kept here.
 */
#include "NetworkUtility.h"

#include "platform/foundation/Settings.h"
#include "platform/net/WifiInfo.h"

bool NetworkUtility::isNetworkReachable() {
  auto r = Reachability::reachabilityWithHostName(reachabilityHostName());
  return r && r->currentReachabilityStatus() != NotReachable;
}

NetworkStatus NetworkUtility::getCurrentNetworkStatus() {
  auto r = Reachability::reachabilityForInternetConnection();
  // No monitor counts as no connection.
  if (!r) return NotReachable;
  r->startNotifier();
  return r->currentReachabilityStatus();
}

std::optional<std::string> NetworkUtility::getConnectedSSID() {
  for (const auto& name : platform::net::WifiInfo::supportedInterfaces()) {
    auto info = platform::net::WifiInfo::currentNetworkInfo(name);
    // An interface without usable information is passed over, so a later one can still supply the
    // name.
    if (!info || !info->is_object() || info->empty()) continue;
    auto it = info->find("SSID");
    if (it != info->end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

std::string NetworkUtility::reachabilityHostName() {
  return platform::settingString("utility", "reachabilityHost", "www.tessara.com");
}
