#pragma once
// Visible texts are keys into the default string table (resources/strings/Localizable.json);
// a key missing from the table shows as the key itself.
#include <string>

namespace platform {

std::string localizedString(const std::string& key);
// The short form the pages write their texts with.
inline std::string L(const std::string& key) { return localizedString(key); }
// Replaces the table (tests) or reloads it from the resources directory when empty.
void setLocalizedStrings(const std::string& jsonText);
void reloadLocalizedStrings();

}  // namespace platform
