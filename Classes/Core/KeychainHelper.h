#pragma once
// Small values kept in the keychain (the platform's secret store) under the application's own
// service name, each enciphered with AES-256-CBC. The service name and the cipher's passphrase come
// from the hub settings ("keychain"). Failures are not reported: a value that cannot be read back is
// simply absent.
#include <optional>
#include <string>

class KeychainHelper {
 public:
  static std::optional<std::string> getValueForKey(const std::string& key);
  // Replaces the key's item (delete, then add).
  static void setValueForKey(const std::string& value, const std::string& key);
  static void removeValueForKey(const std::string& key);
};
