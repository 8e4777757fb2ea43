#include "platform/net/DeviceCertificates.h"

#include "platform/foundation/SecretStore.h"

namespace platform::net {

DeviceCertificates& DeviceCertificates::shared() {
  static DeviceCertificates certificates;
  return certificates;
}

DeviceCertificates::DeviceCertificates(SecretStore& store) : store_(&store) {}

SecretStore& DeviceCertificates::store() const {
  // The standard store follows the data directory, which tests move: look it up every time.
  return store_ ? *store_ : SecretStore::standard();
}

bool DeviceCertificates::accept(const std::string& deviceKey, const std::string& sha256Hex) {
  if (sha256Hex.empty() || deviceKey.empty()) return false;
  std::lock_guard lock(mu_);
  SecretStore& s = store();
  if (auto pinned = s.get(kService, deviceKey)) return *pinned == sha256Hex;
  // Trust on first use only counts once the pin is kept: a pin that would be forgotten at the next
  // start would let any later certificate in.
  return s.set(kService, deviceKey, sha256Hex);
}

std::optional<std::string> DeviceCertificates::remembered(const std::string& deviceKey) const {
  std::lock_guard lock(mu_);
  return store().get(kService, deviceKey);
}

void DeviceCertificates::forget(const std::string& deviceKey) {
  std::lock_guard lock(mu_);
  store().remove(kService, deviceKey);
}

void DeviceCertificates::forgetAll() {
  std::lock_guard lock(mu_);
  store().removeService(kService);
}

}  // namespace platform::net
