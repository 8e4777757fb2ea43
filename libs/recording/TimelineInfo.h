#pragma once
// One recorded segment of the cloud recording service.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class TimelineInfo {
 public:
  std::string start_time;  // milliseconds since 1970, decimal text
  std::string end_time;
  platform::Value previewImg_url;  // {"s": address, "ss": address} when read from the cache
  bool isEnable = false;           // the cache row is visible
  int32_t ID = 0;                  // cache row number; 0 when built from an answer

  static TimelineInfo initWithParams(const platform::Value& params);
};
