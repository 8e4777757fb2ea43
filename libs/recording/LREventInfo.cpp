#include "LREventInfo.h"

#include "LRRecordFields.h"

LREventInfo LREventInfo::initWithParams(const platform::Value& params) {
  LREventInfo info;
  if (!params.is_object()) return info;
  info.ID = lrrecord::int32Of(params, "id");
  info.event_id = lrrecord::int32Of(params, "event_id");
  info.timestamp = platform::stringValue(params, "timestamp");
  info.name = platform::stringValue(params, "name");
  info.isEnable = lrrecord::enabled(params);
  // The devices key previews by the span's start, so the event's preview uses "start_time" too.
  info.previewImg_url = lrrecord::previewUrl(params);
  return info;
}
