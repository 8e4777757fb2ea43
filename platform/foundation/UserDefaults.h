#pragma once
// Stored preferences under plain keys: a JSON file in the data directory, written atomically.
// Changes are written in the background, coalesced (a burst of changes costs one or two writes,
// not one flush of file and folder each on the caller's thread); synchronize() writes at once, and
// whatever is pending is written when the defaults go away (at exit for the standard ones).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
 public:
  static UserDefaults& standard();
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  Value objectForKey(const std::string& key) const;  // null when absent
  bool hasKey(const std::string& key) const;
  std::string stringForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  void setObject(const std::string& key, Value value);
  void removeObjectForKey(const std::string& key);
  // Writes pending changes now (write to a temporary, flush, rename). Returns false on an I/O
  // failure (the changes stay pending).
  bool synchronize();
  // How often the file was written so far (diagnosis and tests).
  uint64_t fileWrites() const { return fileWrites_.load(); }
  // Drops the in-memory copy and reads the file again (a restart, in tests); a write already
  // queued lands first, as it would at exit.
  void reload();
  // Standard defaults follow the data directory; tests that change $TESSARA_HOME call this.
  static void resetStandard();

 private:
  std::filesystem::path file_;
  mutable std::mutex mu_;
  Value data_ = Value::object();
  bool dirty_ = false;
  bool writeQueued_ = false;
  // One writer at a time: a snapshot is taken and written under it, so an older snapshot never
  // replaces a newer one.
  std::mutex writeMu_;
  std::atomic<uint64_t> fileWrites_{0};
  // Last, so that it goes first: its queued write still finds every other member alive.
  std::unique_ptr<DispatchQueue> writer_;
};

}  // namespace platform
