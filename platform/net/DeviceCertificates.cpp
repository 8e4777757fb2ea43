#include "platform/net/DeviceCertificates.h"

namespace platform::net {

DeviceCertificates& DeviceCertificates::shared() {
  static DeviceCertificates store;
  return store;
}

bool DeviceCertificates::accept(const std::string& deviceKey, const std::string& sha256Hex) {
  if (sha256Hex.empty()) return false;
  std::lock_guard lock(mu_);
  auto [it, inserted] = pins_.emplace(deviceKey, sha256Hex);
  return inserted || it->second == sha256Hex;
}

std::optional<std::string> DeviceCertificates::remembered(const std::string& deviceKey) const {
  std::lock_guard lock(mu_);
  auto it = pins_.find(deviceKey);
  if (it == pins_.end()) return std::nullopt;
  return it->second;
}

void DeviceCertificates::forget(const std::string& deviceKey) {
  std::lock_guard lock(mu_);
  pins_.erase(deviceKey);
}

void DeviceCertificates::forgetAll() {
  std::lock_guard lock(mu_);
  pins_.clear();
}

}  // namespace platform::net
