#pragma once
// Stored preferences under plain keys: a JSON file in the data directory, written atomically.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
 public:
  static UserDefaults& standard();
  explicit UserDefaults(std::filesystem::path file);

  Value objectForKey(const std::string& key) const;  // null when absent
  bool hasKey(const std::string& key) const;
  std::string stringForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  void setObject(const std::string& key, Value value);
  void removeObjectForKey(const std::string& key);
  // Writes the file now (write to a temporary, flush, rename). Returns false on an I/O failure.
  bool synchronize();
  // Drops the in-memory copy and reads the file again (a restart, in tests).
  void reload();
  // Standard defaults follow the data directory; tests that change $TESSARA_HOME call this.
  static void resetStandard();

 private:
  std::filesystem::path file_;
  mutable std::mutex mu_;
  Value data_ = Value::object();
  bool dirty_ = false;
};

}  // namespace platform
