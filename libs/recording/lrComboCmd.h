#pragma once
// A command the local recording controller runs as a queue of steps, reported under one type.
#include <cstdint>
#include <memory>
#include <vector>

#include "lrCmdInfo.h"

class lrComboCmd {
 public:
  lrComboCmd() = default;
  explicit lrComboCmd(uint64_t cmdType) : orgCmdType(cmdType) {}
  static lrComboCmd initWithCmdType(uint64_t cmdType) { return lrComboCmd(cmdType); }

  uint64_t orgCmdType = 0;
  uint64_t cmdIndex = 0;  // the next step to run
  std::vector<std::shared_ptr<lrCmdInfo>> cmdQueue;
};
