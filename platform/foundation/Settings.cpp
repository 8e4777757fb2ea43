/*
 * Reads a group's JSON file on first request and answers later requests from a process-wide cache.
 * The typed look-ups both go through settings() and use the fallback only when the key is absent.
 */
#include "platform/foundation/Settings.h"

#include <map>
#include <mutex>

#include "platform/foundation/Paths.h"

namespace platform {

const Value& settings(const std::string& group) {
  static std::mutex mu;
  static std::map<std::string, Value> cache;
  std::lock_guard lk(mu);
  auto it = cache.find(group);
  if (it != cache.end()) return it->second;
  Value v = Value::object();
  // Group names are our own constants, never outside input; refuse anything path-like anyway.
  if (group.find('/') == std::string::npos && group.find("..") == std::string::npos) {
    std::string text;
    if (paths::readFile(paths::resourcesDirectory() / "settings" / (group + ".json"), text)) {
      Value parsed = Value::parse(text, nullptr, false);
      if (parsed.is_object()) v = std::move(parsed);
    }
  }
  // A failed read or parse is cached as an empty object too, so the file is not tried again.
  // Entries are never erased and map nodes stay put, which keeps the returned reference valid
  // after the lock is released.
  return cache.emplace(group, std::move(v)).first->second;
}

std::string settingString(const std::string& group, const std::string& key, const std::string& fallback) {
  const Value& g = settings(group);
  auto it = g.find(key);
  if (it == g.end()) return fallback;
  return it->is_string() ? it->get<std::string>() : describe(*it);
}

int64_t settingInt(const std::string& group, const std::string& key, int64_t fallback) {
  const Value& g = settings(group);
  auto it = g.find(key);
  return it == g.end() ? fallback : intValue(*it);
}

}  // namespace platform
