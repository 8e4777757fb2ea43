#pragma once
// Protocol constants and built-in values that the application and the simulated peers must agree
// on live in one place: resources/settings/<group>.json, read by both.
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

// The whole group (an object); an empty object when the file is missing or unreadable.
const Value& settings(const std::string& group);
// One entry of a group, with a fallback when absent.
std::string settingString(const std::string& group, const std::string& key, const std::string& fallback = {});
int64_t settingInt(const std::string& group, const std::string& key, int64_t fallback = 0);

}  // namespace platform
