/*
 * Keeps one dictionary of application facts, built on first use from built-in defaults overlaid
 * with Info.json from the resources directory. Readers and setInfo reach it under one mutex.
 */
#include "platform/foundation/AppInfo.h"

#include <mutex>

#include "platform/foundation/Paths.h"

namespace platform::app {

namespace {
// Not recursive: displayName, version and edition take no lock themselves because infoString does.
std::mutex g_mu;
Value& infoStorage() {
  static Value info = [] {
    Value v = {{"CFBundleDisplayName", "tessara"}, {"CFBundleName", "tessara"},
               {"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1.0.0"}, {"RunExe", "lite"}};
    std::string text;
    if (paths::readFile(paths::resourcesDirectory() / "Info.json", text)) {
      // Parsing without exceptions gives a discarded value on malformed text, which is no object,
      // so the defaults stand. Keys absent from the file keep their defaults too.
      Value file = Value::parse(text, nullptr, false);
      if (file.is_object())
        for (auto& [k, val] : file.items()) v[k] = val;
    }
    return v;
  }();
  return info;
}
}  // namespace

const Value& info() {
  std::lock_guard lk(g_mu);
  return infoStorage();
}

std::string infoString(const std::string& key) {
  std::lock_guard lk(g_mu);
  return stringValue(infoStorage(), key);
}

void setInfo(const std::string& key, Value v) {
  std::lock_guard lk(g_mu);
  infoStorage()[key] = std::move(v);
}

std::string displayName() { return infoString("CFBundleDisplayName"); }
std::string version() { return infoString("CFBundleVersion"); }
std::string edition() { return infoString("RunExe") == "plus" ? "plus" : "lite"; }

}  // namespace platform::app
