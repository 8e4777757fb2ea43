#pragma once
// One event of a device, from the cloud recording service.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class EventInfo {
 public:
  std::string timestamp;  // milliseconds since 1970, decimal text
  std::string source;
  std::string name;
  std::string policy;
  platform::Value previewImg_url;  // {"s": address, "ss": address} when read from the cache
  bool isEnable = false;
  int32_t ID = 0;
  int32_t event_id = 0;

  static EventInfo initWithParams(const platform::Value& params);
};
