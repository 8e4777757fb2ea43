/*
 * Builds a segment from a dictionary; anything but an object gives the default segment, and
 * previewImg_url is not filled here.
 */
#include "TimelineInfo.h"

#include "LRRecordFields.h"

TimelineInfo TimelineInfo::initWithParams(const platform::Value& params) {
  TimelineInfo t;
  if (!params.is_object()) return t;
  t.ID = lrrecord::int32Of(params, "id");
  t.start_time = platform::stringValue(params, "start_time");
  t.end_time = platform::stringValue(params, "end_time");
  t.isEnable = lrrecord::enabled(params);
  return t;
}
