/*
 * Builds one recorded span from a JSON object: the number comes from "tessara_id", the times stay
 * text, and the preview address is derived from the same object.
 */
#include "LRTimelineInfo.h"

#include "LRRecordFields.h"

LRTimelineInfo LRTimelineInfo::initWithParams(const platform::Value& params) {
  LRTimelineInfo info;
  if (!params.is_object()) return info;
  info.ID = lrrecord::int32Of(params, "tessara_id");
  info.start_time = platform::stringValue(params, "start_time");
  info.end_time = platform::stringValue(params, "end_time");
  info.isEnable = lrrecord::enabled(params);
  info.previewImg_url = lrrecord::previewUrl(params);
  return info;
}
