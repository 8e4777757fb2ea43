#include "WCPHandler.h"

#include "NSStringCategories.h"

void WCPHandler::clearLocalDevice() {
  currInfo_.reset();
  currMac_.clear();
}

void WCPHandler::saveDevicePassword(const std::string& mac, const std::string& password, int location) {
  passwords_[location][nsstring::filteredMAC(mac)] = password;
}

std::optional<std::string> WCPHandler::devicePassword(const std::string& mac, int location) const {
  auto loc = passwords_.find(location);
  if (loc == passwords_.end()) return std::nullopt;
  auto it = loc->second.find(nsstring::filteredMAC(mac));
  if (it == loc->second.end()) return std::nullopt;
  return it->second;
}

void WCPHandler::removePasswordInLocation(int location, const std::vector<std::string>& macs) {
  auto loc = passwords_.find(location);
  if (loc == passwords_.end()) return;
  for (const auto& m : macs) loc->second.erase(nsstring::filteredMAC(m));
}
