#pragma once
// Facts about the application bundle ("CFBundleDisplayName", "CFBundleVersion", "RunExe", ...).
#include <string>

#include "platform/foundation/Value.h"

namespace platform::app {

// The bundle's information dictionary; tests may change entries with setInfo.
const Value& info();
std::string infoString(const std::string& key);
void setInfo(const std::string& key, Value v);
std::string displayName();
std::string version();
// The edition: "plus" when "RunExe" says so, else "lite".
std::string edition();

}  // namespace platform::app
