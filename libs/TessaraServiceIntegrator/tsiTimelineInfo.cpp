/*
 * Copies a segment record by value, turning its numeric ID into text.
 */
#include "tsiTimelineInfo.h"

tsiTimelineInfo tsiTimelineInfo::initWithTimelineInfo(const TimelineInfo& info) {
  tsiTimelineInfo t;
  t.uid = std::to_string(info.ID);
  t.startTime = info.start_time;
  t.endTime = info.end_time;
  return t;
}
