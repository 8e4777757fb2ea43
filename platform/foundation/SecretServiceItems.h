#pragma once
// Keychain items in the session's Secret Service (org.freedesktop.secrets) through libsecret's
// synchronous calls. Each item carries the service, the account and the data directory it belongs
// to as attributes; its secret is the password.
#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretServiceItems {
 public:
  // A Secret Service that answers on the session bus, or none (no bus address, no service, or a
  // program built without libsecret).
  static std::unique_ptr<SecretServiceItems> connect(const std::string& dataDirectory);
  std::optional<std::string> get(const std::string& service, const std::string& account) const;
  bool set(const std::string& service, const std::string& account, const std::string& secret);
  bool remove(const std::string& service, const std::string& account);
  bool removeService(const std::string& service);

 private:
  explicit SecretServiceItems(std::string dataDirectory) : home_(std::move(dataDirectory)) {}
  std::string home_;
};

}  // namespace platform
