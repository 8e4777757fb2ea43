// The recording engine's data queries: a page of events, the event history by calendar day, the
// addresses of previews and playlists, and the local recording controller's answers. Each request
// that waits for an answer keeps its asker: the answer goes there, never to a later page's slot.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Settings.h"

using platform::Value;

namespace {

// Caps one page in getEventListDataWithKorvoNo. The walk stops at the 30th event, even in the
// middle of a window.
constexpr size_t kEventPageSize = 30;
// The width of one search window when a page is collected. It is a plain 86400 seconds, while the
// history further down steps by calendar days, which can be shorter or longer.
constexpr double kDay = 86400;
// How long a local playlist runs from its start, in seconds.
constexpr double kPlaylistSpan = 600;
// The cloud's clip around a moment, in milliseconds.
constexpr double kCloudClipBeforeMs = 6000, kCloudClipAfterMs = 24000;

// Returns a reference in every case: into dict when the key exists, otherwise to a shared null
// value. Callers can test is_array() or convert directly without checking for the key first. The
// reference is good only as long as dict lives.
const Value& queryField(const Value& dict, const char* key) {
  static const Value none;
  if (!dict.is_object()) return none;
  auto it = dict.find(key);
  return it == dict.end() ? none : *it;
}

// The result word is compared without regard to case, so "Success" and "SUCCESS" both count. The
// lambda takes unsigned char because std::tolower is undefined for negative char values.
bool succeeded(const Value& p) {
  std::string r = platform::stringValue(p, "result");
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r == "success";
}

// A count the recorder reports (number or text) as a 64-bit integer.
int64_t count64(const Value& v) {
  return platform::intValue(v);
}

// Seconds to wait after a recorder accepts a service change. The setting is read anew at each
// call, and 20 applies when it is missing.
double serviceWait() {
  const Value& r = platform::settings("hub").value("recording", Value::object());
  return r.contains("service_change_wait_seconds") ? platform::doubleValue(r["service_change_wait_seconds"]) : 20;
}

}  // namespace

// ---- a page of events ----

std::vector<tsiEventInfo> TessaraGlobalHandler::getEventListDataWithKorvoNo(const std::string& no,
                                                                            uint64_t recordingType, int64_t planType,
                                                                            double timestamp) const {
  std::vector<tsiEventInfo> result;
  // This method reads the cache only and asks no service, so a camera without cached events gives
  // an empty page.
  const RecordingCacheEntry* cache = cacheOf(dicEventData_.get(), no, recordingType);
  if (!cache || cache->events.empty()) return result;
  // Zero or less means that no recorded range is known. In that case only the oldest cached event
  // ends the walk below.
  const double earliest = getRecordingOldestTimestampByKorvoNo(no, recordingType);
  // Nothing lies before the oldest cached event: the walk ends with the window that reaches it.
  const double oldestCached = recordingMoment(cache->events.front(), recordingType);
  double end = timestamp;
  // The walk goes back in time from timestamp. With timestamp 1000000 the first window is [913600,
  // 1000000). If its oldest event lies at 950000, the next window is [863600, 950000); if it is
  // empty, the next one ends at 913600.
  double start = end - kDay;
  while (true) {
    const auto window = getEventListFromDBDataWithStartTime(start, end, no, recordingType, planType);
    for (const auto& e : window) {
      if (result.size() >= kEventPageSize) break;
      result.push_back(e);
    }
    if (result.size() >= kEventPageSize) break;
    // Both tests are needed. Without the second, an unknown range and a filter that matches too
    // few events would keep the loop going through empty windows for ever.
    if ((earliest > 0 && start <= earliest) || start <= oldestCached) break;
    // Windows are half-open: the next one ends where this one's oldest event lies, without it.
    end = window.empty() ? start : recordingMoment(window.back(), recordingType);
    start = end - kDay;
  }
  return result;
}

// ---- history ----

void TessaraGlobalHandler::getEventHistoryWithKorvoNo(const std::string& no, double endDate, uint64_t days,
                                                      uint64_t recordingType, int64_t planType,
                                                      RecordingAnswerTarget d) {
  // The slot may be given to another page before the answer comes, so d also travels through the
  // callbacks below and the answer is sent to that copy.
  recordingDelegate_ = d;
  // Calendar days of the phone: a day is [midnight, next midnight), whatever its length.
  const double lastDay = startOfDay(endDate);
  // The end is the midnight after endDate's day, so that day is covered in full whatever hour
  // endDate carries.
  const double spanEnd = startOfNextDay(lastDay);
  double spanStart = spanEnd;
  // With days at 0 the span stays empty. With 3 days ending on a Wednesday, spanStart begins at
  // Wednesday 00:00 and steps back twice to Monday 00:00.
  if (days > 0) {
    spanStart = lastDay;
    // One second before a midnight lies in the previous day, and startOfDay then finds that day's
    // own midnight. Subtracting 86400 would miss it on the 23 or 25 hour days of a clock change.
    for (uint64_t i = 1; i < days; ++i) spanStart = startOfDay(spanStart - 1);
  }
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  // Type 0 is the cloud, which needs no recorder connection. Other types go through the recorder:
  // connect first, then fetch the events, then answer from the cache.
  if (recordingType == 0) {
    loadCloudRecordingData(no, planType, [weak, no, spanStart, spanEnd, days, recordingType, planType, d] {
      if (auto self = weak.lock()) self->answerEventHistory(no, spanStart, spanEnd, days, recordingType, planType, d);
    });
    return;
  }
  // The open device already knows its recorder. For another camera the number has to be looked up.
  const std::string recorder = currDeviceObject_ && currDeviceObject_->streamerTessaraNumber == no
                                   ? currDeviceObject_->recorderTessaraNumber
                                   : recorderNumberOf(no);
  initLocalRecordingDeviceWithKorvoNumber(
      recorder, false, [weak, no, spanStart, spanEnd, days, recordingType, planType, d](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        if (!ok) return self->answerRecording(d, 0x101, {}, recordingType);
        // The return value decides who answers. On true the completion does so when the recorder's
        // 0x859 arrives; on false the completion was dropped without being called, so the error is
        // sent right below. The page thus hears one outcome, not two.
        const bool asked = self->queryLocalRecordingEventDataWithKorvoNumber(
            no, spanStart, spanEnd, [weak, no, spanStart, spanEnd, days, recordingType, planType, d](bool) {
              // A failed fetch left an empty list: the days show no events rather than old ones.
              if (auto s = weak.lock()) s->answerEventHistory(no, spanStart, spanEnd, days, recordingType, planType, d);
            });
        if (!asked) self->answerRecording(d, 0x101, {}, recordingType);
      });
}

// Builds the answer from the cache alone, so it must run after the load or fetch has stored its
// events. Days come newest first, and a day without events still gets its entry.
void TessaraGlobalHandler::answerEventHistory(const std::string& no, double spanStart, double spanEnd, uint64_t days,
                                              uint64_t recordingType, int64_t planType,
                                              const RecordingAnswerTarget& d) {
  RecordingEventHistory history;
  double dayStart = spanEnd;
  for (uint64_t i = 0; i < days; ++i) {
    const double next = dayStart;
    // The same step back as in getEventHistoryWithKorvoNo, so the last day built starts at
    // spanStart. Each day ends where the later one begins, which leaves no gap and counts no event
    // twice.
    dayStart = startOfDay(next - 1);
    history.days.push_back(
        {dayStart, getEventListFromDBDataWithStartTime(dayStart, next, no, recordingType, planType)});
  }
  const double earliest = getRecordingOldestTimestampByKorvoNo(no, recordingType);
  const RecordingCacheEntry* cache = cacheOf(dicEventData_.get(), no, recordingType);
  if (earliest > 0) {
    // The bottom is reached when the span starts before the first recording. With the first
    // recording on Monday at 10:00, a span from Monday 00:00 is the bottom and one from Tuesday
    // 00:00 is not.
    history.isBottom = spanStart < earliest;
  } else {
    // No recorded range known: the oldest event the service holds is the bottom.
    history.isBottom =
        !cache || cache->events.empty() || spanStart <= recordingMoment(cache->events.front(), recordingType);
  }
  answerRecording(d, 0x105, std::any(std::move(history)), recordingType);
}

// Returns whether the question went out. On false the completion is never called, and the caller
// must answer its own asker.
bool TessaraGlobalHandler::queryLocalRecordingEventDataWithKorvoNumber(const std::string& no, double start, double end,
                                                                       std::function<void(bool)> completion) {
  if (!tsi_) return false;
  // Answers are matched to questions by order alone: onTSILR takes the front entry for each 0x859.
  // The entry is queued before the request is sent, so that even an immediate answer finds it.
  onRecordingEventQueryCompletionBlock_.push_back({no, 1, std::move(completion)});
  if (tsi_->lrGetEventListWithTessaraId(no, start, end)) {
    // This progress is closed at the end of onTSILR, when the answer has been handled.
    showProgressHUD(true, 1, std::nullopt, nullptr);
    return true;
  }
  // Takes back the entry just added. Left in the queue, it would catch the answer to the next
  // question and shift each later one.
  onRecordingEventQueryCompletionBlock_.pop_back();
  return false;
}

// ---- addresses ----

void TessaraGlobalHandler::getURLFromTime(double from, double to, const std::string& no, uint64_t urlType,
                                          uint64_t recordingType, RecordingAnswerTarget d) {
  recordingDelegate_ = d;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  // The success flag is dropped on purpose of the format: a failure reaches the page as the same
  // event 0x104 with an empty object, so the page tells it by the absent TimeLineURL.
  auto answer = [weak, d, recordingType](bool, const Value& dict) {
    if (auto self = weak.lock()) self->answerRecording(d, 0x104, std::any(dict), recordingType);
  };
  // The cloud's addresses come from the cloud: no recorder connection stands in the way.
  if (recordingType == 0) {
    queryLocalRecordingURLWithKorvoNumber(no, from, to, urlType, recordingType, answer);
    return;
  }
  const std::string recorder = currDeviceObject_ && currDeviceObject_->streamerTessaraNumber == no
                                   ? currDeviceObject_->recorderTessaraNumber
                                   : recorderNumberOf(no);
  initLocalRecordingDeviceWithKorvoNumber(
      recorder, false, [weak, no, from, to, urlType, recordingType, answer](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        if (!ok) return answer(false, Value::object());
        self->queryLocalRecordingURLWithKorvoNumber(no, from, to, urlType, recordingType, answer);
      });
}

// Type 0 asks for a preview image, types 2 and 3 for a playlist, and other types fail at once.
// Unlike the event query, this method reports a refused request through the completion itself, so
// callers need no return value.
void TessaraGlobalHandler::queryLocalRecordingURLWithKorvoNumber(const std::string& no, double from, double to,
                                                                 uint64_t urlType, uint64_t recordingType,
                                                                 std::function<void(bool, const Value&)> completion) {
  // Holds completion by reference, so it can be used only before completion is moved into a queue
  // further down.
  auto none = [&completion] {
    if (completion) completion(false, Value::object());
  };
  if (!tsi_ || (urlType != 0 && urlType != 2 && urlType != 3)) return none();
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  if (urlType == 0) {
    if (recordingType == 0) {
      // Moments in seconds, the cloud's windows in milliseconds.
      tsi_->getDuduvEDIPreviewImageWithTessaraId(
          no, std::floor(from * 1000), std::floor(to * 1000), true, [completion](std::optional<Value> list) {
            if (!completion) return;
            // Of the list only the first address is used. A missing list, an empty one and a first
            // entry that is not text all count as failure.
            if (!list || !list->is_array() || list->empty() || !(*list)[0].is_string())
              return completion(false, Value::object());
            completion(true, Value{{"TimeLineURL", (*list)[0]}});
          });
      return;
    }
    previewQueries_.push_back(std::move(completion));
    if (tsi_->lrGetPreviewImageWithTessaraId(no, from)) return;
    // The callback is moved out and its entry removed before it is called. If it asks for another
    // preview at once, the queue no longer holds the failed question.
    auto c = std::move(previewQueries_.back());
    previewQueries_.pop_back();
    if (c) c(false, Value::object());
    return;
  }
  if (recordingType == 0) {
    const double fromMs = std::floor(from * 1000);
    const double nowMs = std::floor(recordingNow() * 1000);
    // For from = 1000.5 the clip runs from 994500 to 1024500 ms. If now is 1010000 ms, it ends
    // there instead, since nothing is recorded beyond the present. The parameter to plays no part
    // in playlists.
    tsi_->getDuduvEDIPlaylistWithTessaraId(no, fromMs - kCloudClipBeforeMs, std::min(fromMs + kCloudClipAfterMs, nowMs),
                                           [completion](std::optional<std::string> address) {
                                             if (!completion) return;
                                             if (!address || address->empty())
                                               return completion(false, Value::object());
                                             completion(true, Value{{"TimeLineURL", *address}});
                                           });
    return;
  }
  playlistQueries_.push_back(std::move(completion));
  // The recorder reads whole seconds (it names the clip by its start).
  const double start = std::round(from);
  // The span is fixed here too and ignores to: from = 1000.6 asks for 1001 to 1601.
  if (tsi_->lrGetPlaylistWithTessaraId(no, start, start + kPlaylistSpan)) return;
  auto c = std::move(playlistQueries_.back());
  playlistQueries_.pop_back();
  if (c) c(false, Value::object());
}

// ---- local recording answers ----

void TessaraGlobalHandler::onTSILR(int64_t code, const std::any& param) {
  // An empty number means the sender is not known. The connection cases 0x852 and 0x853 then
  // accept the event for whichever device is being opened.
  onTSILR(code, param, std::string());
}

void TessaraGlobalHandler::onTSILR(int64_t code, const std::any& param, const std::string& korvoNo) {
  // The pointer form of any_cast gives null for another payload type instead of throwing. Such a
  // payload is then handled as an empty object, which reads as no success and no data.
  const Value* pv = std::any_cast<Value>(&param);
  const Value p = pv && pv->is_object() ? *pv : Value::object();
  const bool success = succeeded(p);
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  // Most answers end the progress shown for their question. A case that starts a longer wait, or
  // that answers no question, clears this flag.
  bool hide = true;
  // Takes the oldest waiting question, because answers carry nothing that names theirs. An empty
  // result means that nobody is waiting and the message came unasked.
  auto popFront = [](auto& queue) {
    using Item = typename std::decay_t<decltype(queue)>::value_type;
    if (queue.empty()) return std::optional<Item>();
    std::optional<Item> item(std::move(queue.front()));
    queue.pop_front();
    return item;
  };
  switch (code) {
    case 0x850:
      handleVolumes(p);
      break;
    case 0x852:
      // Only the log-in of the device being opened completes the connection.
      if (lrLoggingIn_ && (korvoNo.empty() || !currLRConnectedKorvoNumber_ || *currLRConnectedKorvoNumber_ == korvoNo))
        finishLRConnection(success);
      break;
    case 0x853:
      if (korvoNo.empty() || !currLRConnectedKorvoNumber_ || *currLRConnectedKorvoNumber_ == korvoNo)
        isLRNeedInitial_ = true;
      hide = false;
      break;
    case 0x854:
      // A refusal frees the command slot and answers at once. After an acceptance the slot stays
      // taken until the timer below fires.
      if (!success) {
        currExecuteCommand_ = kCommandNone;
        answerRecordingSlot(0x101, {}, 1);
        break;
      }
      // The camera applies the pairing before it answers for it.
      serviceChangeWait_ = platform::Timer::scheduled(
          serviceWait(), false,
          [weak](platform::Timer&) {
            auto self = weak.lock();
            if (!self) return;
            // Another command may have taken the slot during the wait, so it is freed only if it
            // still holds the service change.
            if (self->currExecuteCommand_ == kCommandRecordingService) self->currExecuteCommand_ = kCommandNone;
            self->answerRecordingSlot(0x100, {}, 1);
          },
          weak);
      break;
    case 0x855:
      if (success) {
        auto config = std::make_shared<LocalRecordingConfig>();
        config->setStreamerKorvoNo(platform::stringValue(p, "streamer"));
        config->setRecorderKorvoNo(platform::stringValue(p, "no"));
        // Clamped before the cast, because a negative number would turn into a huge unsigned one:
        // -1 becomes 0 and not 18446744073709551615.
        config->setPolicy(static_cast<uint64_t>(std::max<int64_t>(0, platform::intValue(queryField(p, "policy")))));
        config->setIsEnable(platform::boolValue(queryField(p, "enable")));
        config->getVolume()->setVolumeID(platform::stringValue(p, "UID"));
        config->getVolume()->setFullPolicy(
            static_cast<uint64_t>(std::max<int64_t>(0, platform::intValue(queryField(p, "overwrite")))));
        answerRecordingSlot(0x102, std::any(config), 1);
      } else {
        answerRecordingSlot(0x103, {}, 1);
      }
      break;
    case 0x856:
      // Two tests: c says whether a question was waiting, *c whether that question brought a
      // callback. An entry without one is still removed, which keeps the order of the others.
      if (auto c = popFront(playlistQueries_); c && *c) {
        const std::string path = platform::stringValue(p, "path");
        // The recorder's address answer carries no result word: the address is the answer.
        if (!path.empty())
          (*c)(true, Value{{"TimeLineURL", path}});
        else
          (*c)(false, Value::object());
      }
      break;
    case 0x857:
      if (auto c = popFront(previewQueries_); c && *c) {
        const std::string preview = platform::stringValue(p, "preview");
        if (!preview.empty())
          (*c)(true, Value{{"TimeLineURL", preview}, {"TimeLineURLCookie", platform::stringValue(p, "cookie")}});
        else
          (*c)(false, Value::object());
      }
      break;
    case 0x858: {
      auto q = popFront(onRecordingTimelineQueryCompletionBlock_);
      // An unasked timeline is credited to the camera of the open device. With no open device the
      // name stays empty and nothing is stored.
      const std::string camera = q ? q->camera : currDeviceObject_ ? currDeviceObject_->streamerTessaraNumber : "";
      std::vector<tsiTimelineInfo> segments;
      const Value& data = queryField(p, "data");
      if (success && data.is_array())
        for (const Value& s : data) {
          tsiTimelineInfo t;
          t.startTime = std::to_string(count64(queryField(s, "time-from")));
          t.endTime = std::to_string(count64(queryField(s, "time-to")));
          segments.push_back(std::move(t));
        }
      // Stored on failure as well, when segments is empty, so old segments are replaced and not
      // left standing. This comes before the completion, which may read them.
      if (!camera.empty() && dicRecordData_) (*dicRecordData_)[{camera, 1}].segments = std::move(segments);
      if (!camera.empty()) recordUpdate(camera, kCloudNvrTimeNotification, true);
      if (q && q->completion) q->completion(success);
      break;
    }
    case 0x859: {
      auto q = popFront(onRecordingEventQueryCompletionBlock_);
      const std::string camera = q ? q->camera : currDeviceObject_ ? currDeviceObject_->streamerTessaraNumber : "";
      std::vector<tsiEventInfo> events;
      const Value& data = queryField(p, "data");
      if (success && data.is_array())
        for (const Value& e : data) {
          tsiEventInfo ev;
          ev.uid = platform::stringValue(e, "UID");
          ev.timestamp = std::to_string(count64(queryField(e, "timestamp")));
          ev.preview = Value{{"TimeLineURL", platform::stringValue(e, "preview")},
                             {"TimeLineURLCookie", platform::stringValue(e, "cookie")}};
          events.push_back(std::move(ev));
        }
      // Oldest first is a rule of the cache: the page and history queries take events.front() as
      // the oldest event. Events of the same moment keep the order in which the recorder sent
      // them.
      std::stable_sort(events.begin(), events.end(), [](const tsiEventInfo& a, const tsiEventInfo& b) {
        return recordingMoment(a, 1) < recordingMoment(b, 1);
      });
      if (!camera.empty() && dicEventData_) (*dicEventData_)[{camera, 1}].events = std::move(events);
      // Runs after the list is stored, because the history's completion builds its days from the
      // cache.
      if (q && q->completion) {
        q->completion(success);
      } else if (!camera.empty()) {
        // Nobody asked: the update it belongs to may now be complete.
        if (isRecordingUpdateFinished(camera, kCloudNvrEventNotification, 1) != 2) {
          postRecordingUpdateStatus(camera, 1);
          answerRecordingSlot(0x10B, {}, 1);
        }
      }
      break;
    }
    case 0x85A:
      if (!success) {
        currExecuteCommand_ = kCommandNone;
        answerRecordingSlot(0x101, {}, 1);
        break;
      }
      // The progress stays up, since the unbinding is finished only when the reloaded device list
      // shows it.
      hide = false;
      // The account lists the unbinding once the storage device has applied it; the reloaded list
      // answers 256 while the service change is still the command.
      serviceChangeWait_ = platform::Timer::scheduled(
          serviceWait(), false,
          [weak](platform::Timer&) {
            auto self = weak.lock();
            if (self && self->tessaraAccountHandler_) self->tessaraAccountHandler_->refreshDeviceList();
          },
          weak);
      break;
    case 0x85B:
      handleUnbindedCameras(p, success);
      break;
    case 0x85C:
      handleRecordRange(p, korvoNo);
      break;
    case 0x85E: {
      isLRNeedInitial_ = true;
      hide = false;
      // The tunnel is gone: nothing asked through it will be answered now.
      if (lrLoggingIn_) finishLRConnection(false);
      // The queues are moved out and emptied before any callback runs. A callback may ask again at
      // once; its new entry then lands in the member queue, and is neither failed with the old
      // ones nor added to a list being walked.
      auto timelines = std::move(onRecordingTimelineQueryCompletionBlock_);
      auto events = std::move(onRecordingEventQueryCompletionBlock_);
      auto ranges = std::move(rangeQueries_);
      auto playlists = std::move(playlistQueries_);
      auto previews = std::move(previewQueries_);
      // A moved-from container may hold anything, so each is emptied explicitly.
      onRecordingTimelineQueryCompletionBlock_.clear();
      onRecordingEventQueryCompletionBlock_.clear();
      rangeQueries_.clear();
      playlistQueries_.clear();
      previewQueries_.clear();
      for (auto& q : timelines)
        if (q.completion) q.completion(false);
      for (auto& q : events)
        if (q.completion) q.completion(false);
      for (auto& q : ranges)
        if (q.completion) q.completion(false);
      for (auto& c : playlists)
        if (c) c(false, Value::object());
      for (auto& c : previews)
        if (c) c(false, Value::object());
      break;
    }
    default:
      break;
  }
  if (hide) showProgressHUD(false, 1, std::nullopt, nullptr);
}

// Each element of data is one volume that names its recorder. The elements are grouped into one
// Recorder per number, and those whose device is not in the cloud list are skipped.
void TessaraGlobalHandler::handleVolumes(const Value& p) {
  std::vector<std::shared_ptr<Recorder>> list;
  std::string filterRecorder;
  const bool filtered = volumeFilterKorvoNumber_ && !volumeFilterKorvoNumber_->empty();
  if (filtered) filterRecorder = recorderNumberOf(*volumeFilterKorvoNumber_);
  const Value& data = queryField(p, "data");
  if (data.is_array()) {
    // Holds recorders the filter leaves out as well, so that their further volumes find them
    // again. Only matching recorders go into list.
    std::vector<std::shared_ptr<Recorder>> seen;
    for (const Value& element : data) {
      const Value* device = cloudDeviceByNumber(platform::stringValue(element, "no"));
      if (!device) continue;
      const std::string number = platform::stringValue(*device, "korvono");
      std::shared_ptr<Recorder> recorder;
      for (const auto& r : seen)
        if (r->getKorvoNumber() == number) recorder = r;
      if (!recorder) {
        recorder = std::make_shared<Recorder>();
        recorder->setKorvoNumber(number);
        recorder->setName(platform::stringValue(*device, "model"));
        recorder->setImageURL(platform::stringValue(*device, "image"));
        seen.push_back(recorder);
        if (!filtered || filterRecorder == number) list.push_back(recorder);
      }
      auto volume = std::make_shared<Volume>();
      volume->setVolumeID(platform::stringValue(element, "UID"));
      const int64_t total = count64(queryField(element, "total"));
      const int64_t free = count64(queryField(element, "free"));
      volume->setSize(std::to_string(total));
      // Counted wide and never below nothing, whatever the device reports.
      const __int128 used = static_cast<__int128>(total) - static_cast<__int128>(free);
      const __int128 top = std::numeric_limits<int64_t>::max();
      // Total 1000 with 300 free gives 700 used, and total 100 with 250 free gives 0. A negative
      // free count could push the difference past 64 bits, so it is taken in 128 bits and capped
      // at INT64_MAX.
      volume->setUsage(std::to_string(used <= 0 ? int64_t{0} : used >= top ? INT64_MAX : static_cast<int64_t>(used)));
      recorder->volumes().push_back(std::move(volume));
    }
  }
  // The filter serves one answer only. Kept, it would also narrow the next list.
  volumeFilterKorvoNumber_.reset();
  // Copied before list is moved into the answer. Both lists point to the same Recorder objects, so
  // a change made through one is seen through the other.
  recorders_ = list;
  answerRecordingSlot(0x106, std::any(std::move(list)), 1);
}

void TessaraGlobalHandler::handleUnbindedCameras(const Value& p, bool success) {
  currExecuteCommand_ = kCommandNone;
  // The old list is replaced even on failure, so the page then receives an empty list under the
  // same event 0x107.
  arUnbindedCameras_ = std::make_unique<std::vector<std::shared_ptr<LocalRecordingDevObject>>>();
  const Value& list = queryField(p, "unmapping_list");
  if (success && list.is_array())
    for (const Value& e : list) {
      const Value* d = cloudDeviceByNumber(platform::stringValue(e, "no"));
      if (!d) continue;
      const std::string no = platform::stringValue(e, "no"), router = platform::stringValue(e, "router_no");
      auto cam = std::make_shared<LocalRecordingDevObject>(
          no + " " + router + " " + platform::stringValue(e, "UID"), no, router, platform::stringValue(*d, "model"),
          platform::stringValue(*d, "image"), platform::stringValue(*d, "mac"), false, 1);
      arUnbindedCameras_->push_back(std::move(cam));
    }
  answerRecordingSlot(0x107, std::any(*arUnbindedCameras_), 1);
}

void TessaraGlobalHandler::handleRecordRange(const Value& p, const std::string&) {
  std::optional<PendingLRQuery> q;
  // Range questions are matched by order, like the other queues. An unasked range goes to the open
  // device's camera.
  if (!rangeQueries_.empty()) {
    q = std::move(rangeQueries_.front());
    rangeQueries_.pop_front();
  }
  const std::string camera = q ? q->camera : currDeviceObject_ ? currDeviceObject_->streamerTessaraNumber : "";
  TimelineRange& range = timelineRanges_[{camera, 1}];
  // Here initial is the late end of the range and earliest the early one. Until the recorder
  // reports an event end, the present moment stands in.
  if (range.initial == 0) range.initial = recordingNow();
  const Value& data = queryField(p, "data");
  double clipBegin = 0, eventBegin = 0, eventEnd = 0;
  if (data.is_array())
    for (const Value& e : data) {
      // The values may be spread over several elements. If one appears twice, the later element
      // wins.
      if (e.contains("clip-begin")) clipBegin = platform::doubleValue(e["clip-begin"]);
      if (e.contains("event-begin")) eventBegin = platform::doubleValue(e["event-begin"]);
      if (e.contains("event-end")) eventEnd = platform::doubleValue(e["event-end"]);
    }
  if (data.is_array() && !data.empty() && eventEnd != 0) range.initial = eventEnd;
  // Zero means not reported, so the smaller value counts only when it is not zero. Clip 400 and
  // event 500 give 400; clip 0 and event 500 give 500. If both are zero, earliest becomes 0.
  const double smaller = std::min(clipBegin, eventBegin), larger = std::max(clipBegin, eventBegin);
  if (data.is_array() && !data.empty()) range.earliest = smaller != 0 ? smaller : larger;
  // A waiting asker is told through its completion, and the page slot then hears nothing. Only an
  // unasked range is sent on as event 0x108.
  if (q && q->completion) {
    q->completion(true);
    return;
  }
  char start[64], end[64];
  // Writes whole seconds without an exponent, so 1000.6 becomes "1001".
  std::snprintf(start, sizeof start, "%.f", range.earliest);
  std::snprintf(end, sizeof end, "%.f", range.initial);
  answerRecordingSlot(0x108, Value{{"RecordingStartTime", start}, {"RecordingEndTime", end}}, 1);
}
