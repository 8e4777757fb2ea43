#pragma once
// The keychain stand-in: generic-password items kept in the desktop's Secret Service (through
// libsecret) when the session bus offers one, otherwise in a file only the user can read (mode
// 0600). Items of the Secret Service carry the data directory, so two data directories (two users
// of the program, two runs) never see each other's items, as with the file.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class SecretServiceItems;

class SecretStore {
 public:
  enum class Kind {
    File,           // <data directory>/Keychain/items.json, mode 0600
    SecretService,  // the session's Secret Service (org.freedesktop.secrets)
  };
  // The Secret Service when the session bus offers one, else the file; which one is said once on
  // standard error when it is first used.
  static SecretStore& standard();
  // Items in the file.
  explicit SecretStore(std::filesystem::path file);
  // Items in the session's Secret Service, scoped to the data directory; none when no Secret
  // Service answers (or the program was built without libsecret).
  static std::unique_ptr<SecretStore> secretService(const std::filesystem::path& dataDirectory);
  ~SecretStore();

  Kind kind() const { return items_ ? Kind::SecretService : Kind::File; }
  // Where the items are, for the one start-up line ("the file <path>" or "the Secret Service").
  std::string describe() const;

  std::optional<std::string> get(const std::string& service, const std::string& account) const;
  bool set(const std::string& service, const std::string& account, const std::string& secret);
  bool remove(const std::string& service, const std::string& account);
  // Removes every item of the service; false when there was none (or on an I/O failure).
  bool removeService(const std::string& service);
  static void resetStandard();

 private:
  SecretStore() = default;
  std::filesystem::path file_;
  std::unique_ptr<SecretServiceItems> items_;
  mutable std::mutex mu_;
};

}  // namespace platform
