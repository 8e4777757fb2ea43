#pragma once
// The certificates of devices, remembered the first time each device is met over TLS (devices
// carry self-signed certificates that no authority vouches for). From then on a device must show
// the same certificate; a different one is refused until the device is forgotten. The pins live
// in the secret store, so a changed certificate is refused after a restart as well.
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class SecretStore;
}

namespace platform::net {

class DeviceCertificates {
 public:
  // The pins of the application, in the standard secret store.
  static DeviceCertificates& shared();
  // Pins kept in the given store (which must outlive this object).
  explicit DeviceCertificates(SecretStore& store);

  // Accepts the certificate (SHA-256 hex) for the device: true when it is the remembered one or
  // the first one seen (then remembered). A first one that cannot be stored is refused.
  bool accept(const std::string& deviceKey, const std::string& sha256Hex);
  std::optional<std::string> remembered(const std::string& deviceKey) const;
  void forget(const std::string& deviceKey);
  void forgetAll();

  // The secret store's service under which the pins are kept (account: the device key).
  static constexpr const char* kService = "device-certificate";

 private:
  DeviceCertificates() = default;
  SecretStore& store() const;

  mutable std::mutex mu_;
  SecretStore* store_ = nullptr;  // none: the standard store of the moment
};

}  // namespace platform::net
