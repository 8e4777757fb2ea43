#pragma once
// Visible texts are keys into the default string table (resources/strings/Localizable.json);
// a key missing from the table shows as the key itself.
#include <string>

namespace platform {

std::string localizedString(const std::string& key);
// Replaces the table (tests) or reloads it from the resources directory when empty.
void setLocalizedStrings(const std::string& jsonText);
void reloadLocalizedStrings();

}  // namespace platform
