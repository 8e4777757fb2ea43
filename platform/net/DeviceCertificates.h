#pragma once
// The certificates of devices, remembered the first time each device is met over TLS (devices
// carry self-signed certificates that no authority vouches for). From then on a device must show
// the same certificate; a different one is refused until the device is forgotten.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform::net {

class DeviceCertificates {
 public:
  static DeviceCertificates& shared();

  // Accepts the certificate (SHA-256 hex) for the device: true when it is the remembered one or
  // the first one seen (then remembered).
  bool accept(const std::string& deviceKey, const std::string& sha256Hex);
  std::optional<std::string> remembered(const std::string& deviceKey) const;
  void forget(const std::string& deviceKey);
  void forgetAll();

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> pins_;
};

}  // namespace platform::net
