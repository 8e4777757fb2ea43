#pragma once
// The keychain stand-in: generic-password items in a file only the user can read (mode 0600).
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
 public:
  static SecretStore& standard();
  explicit SecretStore(std::filesystem::path file);
  std::optional<std::string> get(const std::string& service, const std::string& account) const;
  bool set(const std::string& service, const std::string& account, const std::string& secret);
  bool remove(const std::string& service, const std::string& account);
  // Removes every item of the service; false when there was none (or on an I/O failure).
  bool removeService(const std::string& service);
  static void resetStandard();

 private:
  std::filesystem::path file_;
  mutable std::mutex mu_;
};

}  // namespace platform
