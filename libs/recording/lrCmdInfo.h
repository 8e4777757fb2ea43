#pragma once
// One step of a combined local recording command.
#include <cstdint>

#include "platform/foundation/Value.h"

class lrCmdInfo {
 public:
  uint64_t cmdType = 0;                                      // the controller's command type
  platform::Value cmdParameter = platform::Value::object();  // a device number and a setting flag
  platform::Value cmdResult = platform::Value::object();     // the step's answer once it has run
};
