#pragma once
// The recorder's dictionary among a page's arguments: under the initialiser's name
// ("tessaraDevice", "InfoDict", "infoDict") or "device"; a dictionary without any of them is the
// device itself.
#include "platform/foundation/Value.h"

inline platform::Value recorderArgument(const platform::Value& arguments) {
  if (!arguments.is_object()) return platform::Value::object();
  for (const char* key : {"tessaraDevice", "InfoDict", "infoDict", "device"})
    if (arguments.contains(key) && arguments.at(key).is_object()) return arguments.at(key);
  return arguments;
}
