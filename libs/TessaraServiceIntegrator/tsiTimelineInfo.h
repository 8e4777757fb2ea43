#pragma once
// One recorded segment handed to the recording screens: a cloud segment, or a local recording span
// the hub fills in with the setters.
#include <string>

#include "libs/recording/TimelineInfo.h"

class tsiTimelineInfo {
 public:
  std::string uid;        // segment identifier
  std::string startTime;  // milliseconds since 1970, as the recording service writes them
  std::string endTime;

  tsiTimelineInfo() = default;
  // uid is the record's ID in decimal; the times are copied (empty when the record has none).
  static tsiTimelineInfo initWithTimelineInfo(const TimelineInfo& info);
};
