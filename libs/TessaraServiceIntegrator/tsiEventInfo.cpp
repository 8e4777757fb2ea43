#include "tsiEventInfo.h"

tsiEventInfo tsiEventInfo::initWithEventInfo(const EventInfo& info) {
  tsiEventInfo e;
  // The service's event number names the event; a record read back from the cache without one
  // is named by its row.
  e.uid = std::to_string(info.event_id != 0 ? info.event_id : info.ID);
  e.timestamp = info.timestamp;
  e.source_ = info.source;
  e.name_ = info.name;
  e.policy_ = info.policy;
  e.preview = platform::Value::object();
  if (info.previewImg_url.is_object())
    for (const auto& [k, v] : info.previewImg_url.items()) e.preview[k] = v;
  return e;
}
