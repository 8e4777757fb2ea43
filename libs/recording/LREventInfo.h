/*
 * Declares a plain event record whose static reader builds it from one JSON object, with defaults
 * for anything else.
 */
#pragma once
// One event of a local recording.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class LREventInfo {
 public:
  int32_t ID = 0;
  int32_t event_id = 0;
  std::string timestamp;
  std::string name;
  std::string previewImg_url;
  bool isEnable = false;

  static LREventInfo initWithParams(const platform::Value& params);
};
