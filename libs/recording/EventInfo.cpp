/*
 * Fills an event record from one JSON object of the recording service; anything but an object
 * gives a record with its defaults, and previewImg_url is not set here.
 */
#include "EventInfo.h"

#include "LRRecordFields.h"

EventInfo EventInfo::initWithParams(const platform::Value& params) {
  EventInfo e;
  if (!params.is_object()) return e;
  e.ID = lrrecord::int32Of(params, "id");
  e.event_id = lrrecord::int32Of(params, "event_id");
  e.timestamp = platform::stringValue(params, "timestamp");
  e.source = platform::stringValue(params, "source");
  e.name = platform::stringValue(params, "name");
  e.policy = platform::stringValue(params, "policy");
  e.isEnable = lrrecord::enabled(params);
  return e;
}
