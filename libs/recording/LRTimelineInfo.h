#pragma once
// One recorded span of a local recording.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class LRTimelineInfo {
 public:
  int32_t ID = 0;
  std::string start_time;
  std::string end_time;
  std::string previewImg_url;
  bool isEnable = false;

  static LRTimelineInfo initWithParams(const platform::Value& params);
};
