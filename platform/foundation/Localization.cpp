#include "platform/foundation/Localization.h"

#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::mutex g_tableMu;
Value g_table;
bool g_loaded = false;

void loadLocked() {
  std::string text;
  g_table = Value::object();
  if (paths::readFile(paths::resourcesDirectory() / "strings" / "Localizable.json", text)) {
    Value v = Value::parse(text, nullptr, false);
    if (v.is_object()) g_table = std::move(v);
  }
  g_loaded = true;
}
}  // namespace

std::string localizedString(const std::string& key) {
  std::lock_guard lk(g_tableMu);
  if (!g_loaded) loadLocked();
  auto it = g_table.find(key);
  if (it == g_table.end() || !it->is_string()) return key;
  return it->get<std::string>();
}

void setLocalizedStrings(const std::string& jsonText) {
  std::lock_guard lk(g_tableMu);
  Value v = Value::parse(jsonText, nullptr, false);
  g_table = v.is_object() ? std::move(v) : Value::object();
  g_loaded = true;
}

void reloadLocalizedStrings() {
  std::lock_guard lk(g_tableMu);
  loadLocked();
}

}  // namespace platform
