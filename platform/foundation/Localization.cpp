#include "platform/foundation/Localization.h"

#include <mutex>
#include <unordered_map>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::mutex g_tableMu;
std::unordered_map<std::string, std::string> g_table;
bool g_loaded = false;

// The table is read unordered: its order means nothing here, and the order-keeping form looks each
// key up by a walk over the keys before it, which made every load quadratic in the table's size
// (and every text a page shows a walk over the table).
void fillLocked(const std::string& jsonText) {
  g_table.clear();
  const nlohmann::json v = nlohmann::json::parse(jsonText, nullptr, false);
  if (v.is_object())
    for (const auto& [key, text] : v.items())
      if (text.is_string()) g_table.insert_or_assign(key, text.get<std::string>());
  g_loaded = true;
}

void loadLocked() {
  std::string text;
  if (!paths::readFile(paths::resourcesDirectory() / "strings" / "Localizable.json", text)) text.clear();
  fillLocked(text);
}
}  // namespace

std::string localizedString(const std::string& key) {
  std::lock_guard lk(g_tableMu);
  if (!g_loaded) loadLocked();
  auto it = g_table.find(key);
  return it == g_table.end() ? key : it->second;
}

void setLocalizedStrings(const std::string& jsonText) {
  std::lock_guard lk(g_tableMu);
  fillLocked(jsonText);
}

void reloadLocalizedStrings() {
  std::lock_guard lk(g_tableMu);
  loadLocked();
}

}  // namespace platform
