// The commands sent over an open role. Each answers once through the answer exit; the number an
// answer carries is the role's number when the command was sent.
#include <cstdio>

#include "tessaraLRController.h"

using platform::Value;

namespace {

// Formats a time as a whole number without exponent or decimal point, because "%.f" has precision
// zero: 1700000000.6 becomes "1700000001". Fractions of a second are rounded away, not cut off.
std::string fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.f", v);
  return buf;
}

// Makes sure the answer is a dictionary: a null, list or text reply is dropped and replaced by an
// empty one. The device's other keys are kept, but a "result" of its own is overwritten.
Value withResult(Value reply) {
  if (!reply.is_object()) reply = Value::object();
  reply["result"] = "success";
  return reply;
}

// The four keys a record range reply and the cache share.
const char* const kRangeKeys[] = {"clip-begin", "clip-end", "event-begin", "event-end"};

}  // namespace

// ---- camera commands (streamer role) ----

bool tessaraLRController::scanPairingStorage() {
  if (!streamer_.client) return false;
  const std::string no = numberOf(streamer_.entry);
  // The callbacks hold the controller weakly, so a pending request does not keep it alive, and a
  // reply that comes after its end is dropped. The other commands here do the same.
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  streamer_.client->camAutoDiscoverDevicesWithComplete(
      [weak, no](Value reply) {
        if (auto self = weak.lock()) self->answer(lrCmdScanStorage, withResult(std::move(reply)), no);
      },
      failureHandler(lrCmdScanStorage, true, Value{{"targetTessaraNo", no}}, false));
  // True means that the request was handed to the client. Success or failure arrives later through
  // one of the two callbacks.
  return true;
}

// Takes the caller's choice of storage device and volume and fills in the rest from the storage
// device's list entry. config is a copy, so the caller's object does not receive the device's
// password.
bool tessaraLRController::setBindConfigInfo(camConfigInfo config, bool enable) {
  if (!streamer_.client) return false;
  // A binding must name a storage device of the account and a volume on it: without them the camera
  // would be sent empty credentials and address.
  Entry storage;
  // There is no early exit, so if two entries had the same number the later one would be used.
  for (const auto& e : _storageMgrList)
    if (numberOf(e) == config.routerID) storage = e;
  if (!storage || config.UID.empty()) return false;
  config.routerAccount = "admin";
  config.routerPW = platform::stringValue(*storage, "device_password");
  config.routerMAC = platform::stringValue(*storage, "mac_address");
  // The schedule is fixed here; whatever schedule the caller put into config is replaced.
  config.scheduleDay = "1010101";
  config.schedulePeriod = "14301730";
  const std::string no = numberOf(streamer_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  // The body has to be built after the account, address and schedule fields are set above, since
  // it is made from config at this point.
  streamer_.client->camSetLocalRecordingConfig(
      config.setconfBody(enable),
      [weak, no](Value reply) {
        if (auto self = weak.lock()) self->answer(lrCmdSetBindConfig, withResult(std::move(reply)), no);
      },
      failureHandler(lrCmdSetBindConfig, true, Value{{"targetTessaraNo", no}}, false));
  return true;
}

bool tessaraLRController::getBindConfigInfo() {
  if (!streamer_.client) return false;
  const std::string no = numberOf(streamer_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  streamer_.client->camGetLocalRecordingConfigWithComplete(
      [weak, no](Value reply) {
        if (auto self = weak.lock()) {
          Value r = withResult(std::move(reply));
          // Adds the camera's number to the dictionary itself, next to the one that goes along as
          // the answer's device number.
          r["streamer"] = no;
          self->answer(lrCmdGetBindConfig, r, no);
        }
      },
      failureHandler(lrCmdGetBindConfig, true, Value{{"targetTessaraNo", no}}, false));
  return true;
}

bool tessaraLRController::camUnbinding() {
  if (!streamer_.client) return false;
  const std::string no = numberOf(streamer_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  streamer_.client->camUnbindMappingWithComplete(
      [weak, no](Value reply) {
        if (auto self = weak.lock()) self->answer(lrCmdCamUnbind, withResult(std::move(reply)), no);
      },
      failureHandler(lrCmdCamUnbind, true, Value{{"targetTessaraNo", no}}, false));
  return true;
}

// Sends the same scan as scanPairingStorage(), then picks the element of "data" whose "no" equals
// storageNo. If the scan does not list that device, the answer is still a success but has neither
// "free" nor "used", so a receiver must check for those keys.
bool tessaraLRController::getPairedDiskUsageWithTessaraId(const std::string& storageNo) {
  if (!streamer_.client) return false;
  const std::string no = numberOf(streamer_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  streamer_.client->camAutoDiscoverDevicesWithComplete(
      [weak, no, storageNo](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        Value out = {{"result", "success"}};
        const Value data = reply.is_object() ? reply.value("data", Value::array()) : Value::array();
        if (data.is_array())
          for (const Value& v : data) {
            if (!v.is_object() || platform::stringValue(v, "no") != storageNo) continue;
            const Value freeV = v.value("free", Value());
            // A missing "total" counts as 0. The numbers are handled in single precision, which
            // holds about seven significant digits, so "used" can be slightly off for large
            // values.
            const float total = static_cast<float>(platform::doubleValue(v.value("total", Value(0))));
            const float freeF = static_cast<float>(platform::doubleValue(freeV));
            // "free" is passed on exactly as the device sent it, while "used" is calculated: total
            // 500 and free 120 give used 380.
            out["free"] = freeV;
            out["used"] = total - freeF;
          }
        self->_isRetry = false;
        self->answer(lrCmdDiskUsage, out, no);
      },
      failureHandler(lrCmdDiskUsage, true, Value{{"targetTessaraNo", no}}, false));
  return true;
}

// ---- storage-manager commands ----

bool tessaraLRController::getM3U8PlayListWithTessaraId(const std::string& no, double start, double end) {
  return playlist(no, start, end, false);
}

// Shared by the public call and by the repeat after a relogin; retried tells them apart. Only the
// start time goes into the request, and the end time travels just in the failure parameters.
bool tessaraLRController::playlist(const std::string& cam, double start, double end, bool retried) {
  if (!storageMgr_.client) return false;
  const std::string target = numberOf(storageMgr_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  // Holds what is needed to issue the command again, as text in the same form the request uses.
  // "targetTessaraNo" names the device asked, "tessara_no" the camera whose recordings are wanted.
  const Value params = {
      {"tessara_no", cam}, {"startTime", fmt(start)}, {"endTime", fmt(end)}, {"targetTessaraNo", target}};
  storageMgr_.client->routerGetPlayListFromLocalRecordingWithTessaraId(
      cam, fmt(start), false,
      [weak, target, retried](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        // Passes the retry marker on, so that an ordinary playlist request does not end a relogin
        // that another command started. It runs before the answer, so code called by the answer
        // already sees the new state.
        self->endRetryIf(retried);
        self->answer(lrCmdPlaylist, reply, target);
      },
      failureHandler(lrCmdPlaylist, false, params, retried));
  return true;
}

bool tessaraLRController::getPreviewImageWithTessaraId(const std::string& no, double timestamp) {
  return preview(no, timestamp, false);
}

bool tessaraLRController::preview(const std::string& cam, double time, bool retried) {
  if (!storageMgr_.client) return false;
  // The answer goes out under the storage device's number, not the camera's. A receiver that asks
  // for several cameras cannot tell them apart by that number.
  const std::string target = numberOf(storageMgr_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  const Value params = {{"tessara_no", cam}, {"timestamp", fmt(time)}, {"targetTessaraNo", target}};
  storageMgr_.client->routerGetPreviewImageWithTessaraId(
      cam, fmt(time), false,
      [weak, target, retried](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        self->endRetryIf(retried);
        self->answer(lrCmdPreviewImage, reply, target);
      },
      failureHandler(lrCmdPreviewImage, false, params, retried));
  return true;
}

bool tessaraLRController::getTimelineListWithTessaraId(const std::string& no, double start, double end) {
  return timeline(no, start, end, false);
}

bool tessaraLRController::timeline(const std::string& cam, double start, double end, bool retried) {
  if (!storageMgr_.client) return false;
  const std::string target = numberOf(storageMgr_.entry);
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  const Value params = {
      {"tessara_no", cam}, {"startTime", fmt(start)}, {"endTime", fmt(end)}, {"targetTessaraNo", target}};
  storageMgr_.client->routerGetTimeLineListWithTessaraId(
      cam, fmt(start), fmt(end), false,
      [weak, target](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        self->_isRetry = false;
        self->answer(lrCmdTimeline, reply, target);
      },
      failureHandler(lrCmdTimeline, false, params, retried));
  return true;
}

bool tessaraLRController::getEventListWithTessaraId(const std::string& no, double start, double end) {
  return events(no, start, end, false);
}

// Asks for the events, then reshapes each one: an element {"1700000000": "abc"} becomes
// {"timestamp": "1700000000", "UID": "abc"} plus "preview" and "cookie". Other keys of the reply
// are passed on unchanged.
bool tessaraLRController::events(const std::string& cam, double start, double end, bool retried) {
  if (!storageMgr_.client) return false;
  const std::string target = numberOf(storageMgr_.entry);
  // Remembers the client that was asked, so previews are not built by the client of a role opened
  // since. It is held weakly so that the pending request does not prolong the life of a closed
  // role's client.
  std::weak_ptr<LocalRecordingAPIs> client = storageMgr_.client;
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  const Value params = {
      {"tessara_no", cam}, {"startTime", fmt(start)}, {"endTime", fmt(end)}, {"targetTessaraNo", target}};
  storageMgr_.client->routerGetEventListWithTessaraId(
      cam, fmt(start), fmt(end), false,
      [weak, target, cam, client](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply.is_object()) reply = Value::object();
        Value list = Value::array();
        const Value data = reply.value("data", Value::array());
        auto c = client.lock();
        if (data.is_array())
          for (const Value& element : data) {
            // An empty element has no first key to read, so it must be skipped before begin() is
            // used. Of an element with several keys, only the first is taken.
            if (!element.is_object() || element.empty()) continue;
            const auto first = element.begin();
            const std::string time = first.key();
            const Value uid = first.value();
            Value event = {{"timestamp", time}, {"UID", uid}};
            // The preview address is built locally; an event whose preview cannot be had (the
            // client logged out meanwhile) is kept without it.
            if (c)
              c->routerGetPreviewImageWithTessaraId(
                  cam, time, false,
                  [&event](Value p) {
                    // event is captured by reference and moved into the list right after the call.
                    // This works only while the client calls back before it returns; a later
                    // callback would write to a dead object.
                    event["preview"] = p.value("preview", Value());
                    event["cookie"] = p.value("cookie", Value());
                  },
                  nullptr);
            list.push_back(std::move(event));
          }
        // Replaces the device's list with the reshaped one. When "data" was missing or not a list,
        // the receiver gets an empty list.
        reply["data"] = list;
        self->_isRetry = false;
        self->answer(lrCmdEventList, reply, target);
      },
      failureHandler(lrCmdEventList, false, params, retried));
  return true;
}

bool tessaraLRController::getRecordRangeWithTessaraId(const std::string& cam) {
  return recordRange(cam, false);
}

// Tries the cache first, which needs only the role's entry and no client, so a known range can be
// answered before the login is done. On a miss it asks the device at once and starts polling. A
// cache hit leaves the timer as it is.
bool tessaraLRController::recordRange(const std::string& cam, bool retried) {
  // The cache is per camera, in the storage device's entry.
  if (storageMgr_.entry) {
    const Value& cache = storageMgr_.entry->value("record_range", Value::object());
    // The presence of "clip-begin" marks a range as known; a camera whose cached entry lacks it is
    // asked for again.
    if (cache.is_object() && cache.contains(cam) && cache[cam].contains("clip-begin")) {
      const Value& c = cache[cam];
      Value data = Value::array();
      // The cache is flat, so the two-element list of a device reply is rebuilt here: clip times
      // in the first dictionary, event times in the second.
      data.push_back(Value{{"clip-begin", c.value("clip-begin", Value())}, {"clip-end", c.value("clip-end", Value())}});
      data.push_back(
          Value{{"event-begin", c.value("event-begin", Value())}, {"event-end", c.value("event-end", Value())}});
      endRetryIf(retried);
      answer(lrCmdRecordRange, Value{{"result", "Success"}, {"data", data}}, numberOf(storageMgr_.entry));
      return true;
    }
  }
  // Nothing cached and nobody to ask: refuse rather than poll nobody every minute.
  if (!storageMgr_.client) return false;
  askRecordRange(cam, retried);
  startRecordRangePolling(cam);
  return true;
}

// Unlike getRecordRangeWithTessaraId(), this asks the device even when the range is cached, which
// refreshes the cache.
void tessaraLRController::triggerGetRecordRange(const std::string& cam) {
  getCameraRecordRange(cam);
  startRecordRangePolling(cam);
}

void tessaraLRController::startRecordRangePolling(const std::string& cam) {
  // There is one timer for the whole controller, so polling follows one camera at a time. Starting
  // it for a second camera ends the refresh of the first, whose cached range stays as last read.
  stopRecordRangeTimer();
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  _getRecordRangeTimer = platform::Timer::scheduled(
      kRecordRangePollSeconds, true,
      [weak, cam](platform::Timer&) {
        if (auto self = weak.lock()) self->getCameraRecordRange(cam);
      },
      weak_from_this());
}

void tessaraLRController::getCameraRecordRange(const std::string& cam) {
  askRecordRange(cam, false);
}

void tessaraLRController::askRecordRange(const std::string& cam, bool retried) {
  // A timer tick after the role was closed ends here without a request or an answer.
  if (!storageMgr_.client) return;
  const std::string target = numberOf(storageMgr_.entry);
  // Shares ownership of the entry, so a late reply is stored with the device that was asked, even
  // if the role has moved to another one meanwhile.
  Entry entry = storageMgr_.entry;
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  // Evaluated when the reply or failure arrives, not when the request is sent. If two requests
  // overlap and the first reply fills the cache, the second one only refreshes it.
  auto cached = [entry, cam] {
    const Value cache = entry->value("record_range", Value::object());
    return cache.is_object() && cache.contains(cam) && cache[cam].is_object() && cache[cam].contains("clip-begin");
  };
  auto onFail =
      failureHandler(lrCmdRecordRange, false, Value{{"tessara_no", cam}, {"targetTessaraNo", target}}, retried);
  storageMgr_.client->routerGetRecordRangeWithTessaraId(
      cam, false,
      [weak, entry, cam, target, cached](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        self->_isRetry = false;
        // Must be read before the cache is written below, otherwise the first range would look
        // already known and would not be answered. Later polls update the cache silently. A reply
        // without "clip-begin" leaves the range unknown, so the next reply is answered too.
        const bool first = !cached();
        if (first) self->answer(lrCmdRecordRange, reply, target);
        Value& cache = (*entry)["record_range"];
        if (!cache.is_object()) cache = Value::object();
        Value& mine = cache[cam];
        if (!mine.is_object()) mine = Value::object();
        // The list is flattened by key: [{"clip-begin": 100, "clip-end": 200}, {"event-begin":
        // 120, "event-end": 130}] ends up as four keys side by side. A key missing from a refresh
        // keeps its earlier value.
        const Value data = reply.is_object() ? reply.value("data", Value::array()) : Value::array();
        if (data.is_array())
          for (const Value& d : data)
            if (d.is_object())
              for (const char* k : kRangeKeys)
                if (d.contains(k)) mine[k] = d[k];
      },
      [weak, cached, onFail, retried](const std::string& code, const std::string& message) {
        // Once the range is known, a failed refresh changes nothing (but still ends a repeat).
        if (!cached()) {
          // While no range is known, somebody is still waiting for an answer, so the failure takes
          // the normal path, including a possible relogin.
          onFail(code, message);
        } else if (auto self = weak.lock()) {
          self->endRetryIf(retried);
        }
      });
}

// ---- storage-setting commands ----

bool tessaraLRController::setUnbindMappingWithTessaraId(const std::string& cam, const std::string& volume) {
  return setUnbindMapping(cam, volume, false);
}

bool tessaraLRController::setUnbindMapping(const std::string& cam, const std::string& volume, bool retried) {
  if (!storageSetting_.client) return false;
  const std::string target = numberOf(storageSetting_.entry);
  // The flag chooses the credentials of the device asked: the router's session. (Taking it from the
  // camera named would send a camera's Basic account to the router, refused every time.)
  const bool isCamera = platform::stringValue(*storageSetting_.entry, "model") == "CAMERA";
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  const Value params = {{"tessara_no", cam}, {"volumID", volume}, {"targetTessaraNo", target}};
  storageSetting_.client->routerSetUnbindMappingWithVolumeID(
      volume, cam, isCamera,
      [weak, cam](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        self->_isRetry = false;
        // Answered under the camera's number, not the router's as in the failure parameters, so
        // the receiver can see which mapping was written.
        self->answer(lrCmdSetUnbindMapping, withResult(std::move(reply)), cam);
      },
      failureHandler(lrCmdSetUnbindMapping, false, params, retried));
  return true;
}

bool tessaraLRController::getRouterUnbindMappingList(const std::string& no) {
  return routerUnbindList(no, false);
}

bool tessaraLRController::routerUnbindList(const std::string& no, bool retried) {
  // The number must be that of the router now open for settings. With router A open, asking for B
  // returns false. While a combined command runs, the mismatch is reported as a failed step
  // instead and counts as handled, because its sequence would otherwise wait for an answer that
  // does not come.
  if (!storageSetting_.client || numberOf(storageSetting_.entry) != no) {
    if (isRunComboCmd()) {
      comboStepFailed();
      return true;
    }
    return false;
  }
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  storageSetting_.client->routerGetUnbindMappingWithIsCamera(
      false,
      [weak, no](Value reply) {
        auto self = weak.lock();
        if (!self) return;
        self->_isRetry = false;
        self->answer(lrCmdRouterUnbindList, withResult(std::move(reply)), no);
      },
      failureHandler(lrCmdRouterUnbindList, false, Value{{"tessara_no", no}, {"targetTessaraNo", no}}, retried));
  return true;
}
