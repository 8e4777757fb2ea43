// The timeline engine: the recorded range of a timeline, the intervals around a moment (in the
// phone's time zone), and the rows with their event marks and recording bars. Cloud lists come from
// the integrator by completion; local recordings are fetched from the recorder first.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/RunLoop.h"

using platform::Value;

namespace {

// Whole seconds for the answers to the screen, rounded and not cut: 12.7 gives "13".
std::string fmt0(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.f", v);
  return buf;
}

// Keeps six decimals for clipped segment limits, because recordingMoment reads them back and a
// rounded limit would shift the bar.
std::string fmtF(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

std::tm localOf(double moment) {
  // Rounded down and not towards zero, so a moment of -0.5 falls into second -1.
  const std::time_t t = static_cast<std::time_t>(std::floor(moment));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::function<double()>& clockOverride() {
  // Made on first use, so it can be set at any stage of start-up. An empty function means the
  // system clock.
  static std::function<double()> clock;
  return clock;
}

// Event types by the event's UID: motion, sound, anything else.
uint64_t eventType(const std::string& uid, bool group) {
  // With group set, "256" gives 2 and "512" gives 3; alone they give 0 and 1. Other UIDs give 0 in
  // both cases, the same value as a single "256".
  if (uid == "256") return group ? 2 : 0;
  if (uid == "512") return group ? 3 : 1;
  return 0;
}

}  // namespace

// ---- units and calendar ----

double TessaraGlobalHandler::recordingNow() {
  // Unix time in seconds with fractions. A clock set through setRecordingClock takes its place
  // until an empty function is set.
  if (clockOverride()) return clockOverride()();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void TessaraGlobalHandler::setRecordingClock(std::function<double()> clock) {
  clockOverride() = std::move(clock);
}

double TessaraGlobalHandler::recordingMoment(const std::string& value, uint64_t recordingType) {
  // Empty, unreadable and infinite values all give 0, which readers take as a very early moment,
  // not as an error. A cloud value of "1700000000000" gives 1700000000.
  if (value.empty()) return 0;
  const double v = std::strtod(value.c_str(), nullptr);
  if (!std::isfinite(v)) return 0;
  // The cloud writes milliseconds, the recorder seconds.
  return recordingType == 0 ? v / 1000.0 : v;
}

double TessaraGlobalHandler::startOfDay(double moment) {
  std::tm tm = localOf(moment);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // With -1, mktime works out for itself whether summer time applies at midnight. The flag of the
  // given moment could be wrong by an hour on the day of the change.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

double TessaraGlobalHandler::startOfNextDay(double dayStart) {
  std::tm tm = localOf(dayStart);
  // The next day is found by the calendar and not by adding 86400 seconds, since a day with a
  // clock change has 23 or 25 hours. A day number past the end of the month is carried over by
  // mktime.
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

// Distance in seconds between the moments from which neighbouring rows are worked out. For types 1
// and 2, and for single seconds, it equals the length of the interval.
double TessaraGlobalHandler::intervalStep(uint64_t intervalType) {
  switch (intervalType) {
    case 0:
      return 43200;
    case 1:
      return 3600;
    case 2:
      return 180;
    default:
      return 1;
  }
}

// The pair holds the end first and the start second, and callers unpack it in that order. Unlisted
// types get the one whole second that contains the moment.
std::pair<double, double> TessaraGlobalHandler::intervalOfMoment(double moment, uint64_t intervalType) {
  const std::tm tm = localOf(moment);
  const double whole = std::floor(moment);
  double start = whole;
  double end = whole + 1;
  switch (intervalType) {
    case 0:
      start = startOfDay(moment);
      end = startOfNextDay(start);
      break;
    case 1: {
      // Hours run from minute 45 to minute 45; minute 45 itself still ends the earlier one.
      const double hour = whole - tm.tm_min * 60 - tm.tm_sec;
      // 10:20 lies in 9:45 to 10:45, and 10:50 in 10:45 to 11:45.
      start = tm.tm_min <= 45 ? hour - 3600 + 2700 : hour + 2700;
      end = start + 3600;
      break;
    }
    case 2: {
      // Three-minute intervals start at second 15 of the minutes that leave 2 divided by 3.
      const double minute = whole - tm.tm_sec;
      // The rest by 3 tells how far back the last start lies. 10:07:40 has rest 1 and goes back
      // 105 seconds from 10:07 to 10:05:15; 10:05:10 has rest 2 but is short of second 15, so it
      // belongs to 10:02:15. As 60 divides by 3, the pattern runs on across the hour.
      const int r = tm.tm_min % 3;
      if (r == 0)
        start = minute - 45;
      else if (r == 1)
        start = minute - 105;
      else
        start = tm.tm_sec >= 15 ? minute + 15 : minute - 165;
      end = start + 180;
      break;
    }
    default:
      break;
  }
  return {end, start};
}

// ---- caches ----

const RecordingCacheEntry* TessaraGlobalHandler::cacheOf(const std::map<RecordingKey, RecordingCacheEntry>* map,
                                                         const std::string& no, uint64_t type) const {
  // A null result means the list was never loaded, while an entry with an empty list means it was
  // loaded and held nothing; loadCloudRecordingData relies on the difference. Types above 0 share
  // the key 1. The pointer holds only until the entry is erased.
  if (!map) return nullptr;
  auto it = map->find({no, type == 0 ? 0 : 1});
  return it == map->end() ? nullptr : &it->second;
}

bool TessaraGlobalHandler::clearTimeLineDataWithKorvoNo(const std::string& no, uint64_t recordingType) {
  bool removed = false;
  const RecordingKey key{no, recordingType == 0 ? 0 : 1};
  if (dicEventData_) removed = dicEventData_->erase(key) > 0;
  // The erase stands before the "||" so that it runs even when the event list was already removed.
  // The other way round, the segments would stay behind.
  if (dicRecordData_) removed = dicRecordData_->erase(key) > 0 || removed;
  // A fetch still under way for the camera delivers into the fresh cache.
  return removed;
}

std::vector<tsiEventInfo> TessaraGlobalHandler::getEventDataWithKorvoNo(const std::string& no, uint64_t recordingType,
                                                                        int64_t) const {
  const RecordingCacheEntry* e = cacheOf(dicEventData_.get(), no, recordingType);
  // The caller gets a copy, so it may keep the list while the cache is cleared or filled again.
  return e ? e->events : std::vector<tsiEventInfo>{};
}

std::vector<tsiTimelineInfo> TessaraGlobalHandler::getRecordDataWithKorvoNo(const std::string& no,
                                                                            uint64_t recordingType) const {
  const RecordingCacheEntry* e = cacheOf(dicRecordData_.get(), no, recordingType);
  return e ? e->segments : std::vector<tsiTimelineInfo>{};
}

double TessaraGlobalHandler::getRecordingOldestTimestampByKorvoNo(const std::string& no, uint64_t recordingType) const {
  auto it = timelineRanges_.find({no, recordingType == 0 ? 0 : 1});
  // Gives 0 for a camera whose timeline has not been opened, which as a lower limit excludes
  // nothing.
  return it == timelineRanges_.end() ? 0 : it->second.earliest;
}

double TessaraGlobalHandler::getTimelineInitialTimestamp(const std::string& no, uint64_t recordingType) const {
  auto it = timelineRanges_.find({no, recordingType == 0 ? 0 : 1});
  // The moment at which the timeline was opened, or the present one if it was not.
  return it == timelineRanges_.end() ? recordingNow() : it->second.initial;
}

// Calls done once both lists of the camera are in the cache: at once, before returning, if they
// are there already, otherwise when the later one arrives. Callers must cope with both.
void TessaraGlobalHandler::loadCloudRecordingData(const std::string& no, int64_t, std::function<void()> done) {
  const bool haveEvents = cacheOf(dicEventData_.get(), no, 0) != nullptr;
  const bool haveSegments = cacheOf(dicRecordData_.get(), no, 0) != nullptr;
  if (haveEvents && haveSegments) {
    if (done) done();
    return;
  }
  // One fetch per camera: the first caller creates the entry and asks the service, later ones only
  // add their callback to it. The callback is queued before that decision, so none is missed.
  auto [it, fresh] = cloudFetches_.try_emplace(no);
  if (done) it->second.waiting.push_back(std::move(done));
  if (!fresh) return;  // the lists are on their way: wait for them with the others
  if (!tsi_) {
    cloudFetches_.erase(it);
    return;
  }
  // A list already in the cache counts as arrived, and only the other is requested.
  it->second.events = haveEvents;
  it->second.segments = haveSegments;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  auto arrived = [weak, no](bool events) {
    auto self = weak.lock();
    if (!self) return;
    auto f = self->cloudFetches_.find(no);
    // The entry may have been removed in the meantime; then nobody is waiting.
    if (f == self->cloudFetches_.end()) return;
    (events ? f->second.events : f->second.segments) = true;
    if (!f->second.events || !f->second.segments) return;
    // The callbacks are moved out and the entry erased before the first one runs, because a
    // callback may ask for the same camera again and change cloudFetches_.
    auto waiting = std::move(f->second.waiting);
    self->cloudFetches_.erase(f);
    for (auto& w : waiting)
      if (w) w();
  };
  // The whole history: from 1970 to now, in the cloud's milliseconds.
  const double nowMs = std::floor(recordingNow() * 1000);
  if (!haveEvents)
    tsi_->getDuduvEDIEventListWithTessaraId(no, 0, nowMs, [weak, no, arrived](std::vector<tsiEventInfo> list) {
      auto self = weak.lock();
      if (!self || !self->dicEventData_) return;
      // Oldest first, and others depend on it: initTimeLineWithDevObject takes the last event as
      // the newest, and the event rows are read from the back. Events of the same moment keep the
      // service's order.
      std::stable_sort(list.begin(), list.end(), [](const tsiEventInfo& a, const tsiEventInfo& b) {
        return recordingMoment(a, 0) < recordingMoment(b, 0);
      });
      // The service lists events without pictures: each gets the snapshot addresses of its moment.
      for (auto& e : list) {
        if (!platform::stringValue(e.preview, "s").empty() || !self->tsi_) continue;
        // Moments are seconds here, so the request goes back to the cloud's milliseconds. Events
        // that already have a value under "s" are not asked about.
        const platform::Value shots = self->tsi_->getDuduvEDISnapshotWithTessaraId(no, recordingMoment(e, 0) * 1000);
        if (shots.is_object())
          for (const auto& [k, v] : shots.items()) e.preview[k] = v;
      }
      (*self->dicEventData_)[{no, 0}].events = std::move(list);
      // Called after the list is stored, since it may run the waiting callbacks at once and they
      // read the cache.
      arrived(true);
    });
  if (!haveSegments)
    tsi_->getDuduvEDITimelineListWithTessaraId(no, 0, nowMs, [weak, no, arrived](std::vector<tsiTimelineInfo> list) {
      auto self = weak.lock();
      if (!self || !self->dicRecordData_) return;
      (*self->dicRecordData_)[{no, 0}].segments = std::move(list);
      arrived(false);
    });
}

// ---- opening a timeline ----

void TessaraGlobalHandler::initTimeLineWithDevObject(const std::shared_ptr<DeviceObject>& camera,
                                                     uint64_t recordingType, int64_t planType,
                                                     RecordingAnswerTarget d) {
  // Opens a timeline: drops the camera's old lists, sets the range's upper limit to now and
  // answers with the range. The local path asks the recorder, the cloud path loads the lists. The
  // answer is 0x108 with the range, or 0x109 when the recorder cannot be asked.
  recordingDelegate_ = d;
  if (!camera) return;
  const std::string no = camera->streamerTessaraNumber;
  const uint64_t type = recordingType == 0 ? 0 : 1;
  clearTimeLineDataWithKorvoNo(no, type);
  TimelineRange& range = timelineRanges_[{no, type}];
  // Rows later than this moment are not shown, and bars are cut at it, until the timeline is
  // opened again.
  range.initial = recordingNow();
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  auto rangeAnswer = [](double start, double end) {
    return Value{{"RecordingStartTime", fmt0(start)}, {"RecordingEndTime", fmt0(end)}};
  };
  if (type == 1) {
    isLRNeedInitial_ = true;
    currDeviceObject_ = camera;
    auto failed = [weak, no, d, rangeAnswer] {
      auto self = weak.lock();
      if (!self) return;
      // Even the failure carries the range known so far, so the screen has limits to draw with.
      const TimelineRange r = self->timelineRanges_[{no, 1}];
      self->answerRecording(d, 0x109, rangeAnswer(r.earliest, r.initial), 1);
    };
    initLocalRecordingDeviceWithKorvoNumber(
        camera->recorderTessaraNumber, false, [weak, no, d, failed, rangeAnswer](bool ok) {
          auto self = weak.lock();
          if (!self) return;
          if (!ok || !self->tsi_) return failed();
          // Queued before the recorder is asked, so that an answer finds its callback. If the
          // request is refused, the entry just added is taken back and the failure is answered
          // instead.
          self->rangeQueries_.push_back({no, 1, [weak, no, d, rangeAnswer](bool) {
                                           auto s = weak.lock();
                                           if (!s) return;
                                           const TimelineRange r = s->timelineRanges_[{no, 1}];
                                           s->answerRecording(d, 0x108, rangeAnswer(r.earliest, r.initial), 1);
                                         }});
          if (self->tsi_->lrGetRecordRangeWithTessaraId(no)) {
            self->showProgressHUD(true, 1, std::nullopt, nullptr);
            return;
          }
          self->rangeQueries_.pop_back();
          failed();
        });
    return;
  }
  loadCloudRecordingData(no, planType, [weak, no, d, rangeAnswer, recordingType] {
    auto self = weak.lock();
    if (!self) return;
    const TimelineRange r = self->timelineRanges_[{no, 0}];
    const RecordingCacheEntry* e = self->cacheOf(self->dicEventData_.get(), no, 0);
    // The end is the time of the newest event, or the opening moment when there are no events.
    const double end = e && !e->events.empty() ? recordingMoment(e->events.back(), 0) : r.initial;
    self->answerRecording(d, 0x108, rangeAnswer(r.earliest, end), recordingType);
  });
}

// ---- rows ----

std::vector<tsiTimelineInfo> TessaraGlobalHandler::getRecordListFromDBDataWithStartTime(double S, double E,
                                                                                        uint64_t recordingType,
                                                                                        const std::string& no) const {
  std::vector<tsiTimelineInfo> out;
  // Only types 0 and 1 have lists here; larger values give an empty result, unlike elsewhere,
  // where they count as 1.
  if (recordingType > 1) return out;
  const RecordingCacheEntry* cache = cacheOf(dicRecordData_.get(), no, recordingType);
  if (!cache) return out;
  // Clipped limits are written in the unit of their source, milliseconds for the cloud, so that
  // recordingMoment reads them like the others.
  const double scale = recordingType == 0 ? 1000.0 : 1.0;
  for (const auto& seg : cache->segments) {
    const double from = recordingMoment(seg.startTime, recordingType);
    const double to = recordingMoment(seg.endTime, recordingType);
    // A segment that only touches the row's limit passes this test; timelineRow drops it later for
    // having no length.
    if (from > E || to < S) continue;
    // For a recorder row from 100 to 200, a segment from 150 to 250 starts inside and ends
    // outside; it becomes 150 to "200.000000". A segment that lies wholly inside is taken over
    // unchanged.
    const bool startsInside = from > S, endsInside = to < E;
    if (startsInside && endsInside) {
      out.push_back(seg);
      continue;
    }
    tsiTimelineInfo clipped;
    clipped.uid = recordingType == 0 ? seg.uid : std::string();
    clipped.startTime = startsInside ? seg.startTime : fmtF(S * scale);
    clipped.endTime = endsInside ? seg.endTime : fmtF(E * scale);
    out.push_back(std::move(clipped));
    // A segment covering the whole row is all the row can show.
    if (!startsInside && !endsInside) break;
  }
  return out;
}

std::vector<tsiEventInfo> TessaraGlobalHandler::getEventListFromDBDataWithStartTime(double start, double end,
                                                                                    const std::string& no,
                                                                                    uint64_t recordingType,
                                                                                    int64_t) const {
  std::vector<tsiEventInfo> out;
  const RecordingCacheEntry* cache = cacheOf(dicEventData_.get(), no, recordingType);
  if (!cache) return out;
  // The cache is read from the back, which gives the newest event first; eventMarks depends on
  // that order.
  for (auto it = cache->events.rbegin(); it != cache->events.rend(); ++it) {
    const double t = recordingMoment(*it, recordingType);
    // The start belongs to the interval and the end does not, so an event on the border of two
    // halves or rows is counted once, in the later one.
    if (t < start || t >= end) continue;
    // Cloud lists are limited to these four UIDs; a recorder's events are all taken.
    if (recordingType == 0 && it->uid != "256" && it->uid != "512" && it->uid != "1542" && it->uid != "1543") continue;
    out.push_back(*it);
  }
  return out;
}

Value TessaraGlobalHandler::eventMarks(double S, double E, uint64_t intervalType, uint64_t recordingType,
                                       const std::string& no, int64_t planType) const {
  Value marks = Value::array();
  // Gives at most one mark, for the newest event of the list. If there are several events and
  // grouping is allowed, it carries the group type: two events with "256" as the newest give type
  // 2.
  auto mark = [&](const std::vector<tsiEventInfo>& events, bool canGroup) {
    if (events.empty()) return;
    const tsiEventInfo& newest = events.front();
    marks.push_back({{"TimeLineEventType", eventType(newest.uid, canGroup && events.size() > 1)},
                     {"TimeLineEventTime", recordingMoment(newest, recordingType)}});
  };
  // A row of type 3 is not split and its mark is never a group.
  if (intervalType == 3) {
    mark(getEventListFromDBDataWithStartTime(S, E, no, recordingType, planType), false);
    return marks;
  }
  // Other rows are split in the middle, and the later half is marked first, so the marks run from
  // newest to oldest. A day from 0:00 to 24:00 gets one mark for each side of noon.
  const double M = (S + E) / 2;
  mark(getEventListFromDBDataWithStartTime(M, E, no, recordingType, planType), true);
  mark(getEventListFromDBDataWithStartTime(S, M, no, recordingType, planType), true);
  return marks;
}

Value TessaraGlobalHandler::timelineRow(double S, double E, uint64_t intervalType, int64_t planType,
                                        uint64_t recordingType, const std::string& no) const {
  auto it = timelineRanges_.find({no, recordingType == 0 ? 0 : 1});
  const TimelineRange range = it == timelineRanges_.end() ? TimelineRange{recordingNow(), 0} : it->second;
  Value bars = Value::array();
  const auto segments = getRecordListFromDBDataWithStartTime(S, E, recordingType, no);
  // Walking from the last segment and inserting at the front leaves the bars in the order of the
  // segments.
  for (auto seg = segments.rbegin(); seg != segments.rend(); ++seg) {
    double s = recordingMoment(seg->startTime, recordingType);
    double e = recordingMoment(seg->endTime, recordingType);
    // Bars are held within the range, not before its earliest moment and not after the opening of
    // the timeline.
    s = std::max(s, range.earliest);
    e = std::min(e, range.initial);
    // Nothing recorded inside the known range: no bar rather than a bar of no length.
    if (!(e > s)) continue;
    // The length is rounded up, so a recording of 0.3 seconds still gets a bar of 1.
    bars.insert(bars.begin(), Value{{"TimeLineRecordingEndTime", fmt0(e)},
                                    {"TimeLineRecordingLength", static_cast<int64_t>(std::ceil(e - s))}});
  }
  return Value{{"TimeLineStartTime", fmt0(S)},
               {"TimeLineEndTime", fmt0(E)},
               {"TimeLineEvent", eventMarks(S, E, intervalType, recordingType, no, planType)},
               {"TimeLineRecording", std::move(bars)}};
}

void TessaraGlobalHandler::getTimeLineDataWithKorvoNo(const std::string& no, double timestamp, uint64_t intervalType,
                                                      uint64_t recordingType, int64_t planType, uint64_t dataType,
                                                      RecordingAnswerTarget d) {
  // The kind of data decides the path: 1 refreshes the lists and answers 0x10B without rows, 0
  // answers 0x10A with empty rows, and other values answer 0x10C with rows filled from the cache.
  recordingDelegate_ = d;
  if (dataType == 1 && recordingType == 0) {
    // A cloud camera has no recorder to fetch from: its refresh is the cloud's own data, and the
    // asker must hear 267 either way, or a cloud timeline never gets past its first request.
    std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
    loadCloudRecordingData(no, planType, [weak, d, recordingType] {
      if (auto self = weak.lock()) self->answerRecording(d, 0x10B, {}, recordingType);
    });
    return;
  }
  if (dataType == 1) {
    // Gives the span of all rows in range, its end first and its start second, which is why the
    // two change places in the call below. With neither found, both are 0.
    const auto [first, last] = [&] {
      auto it = timelineRanges_.find({no, recordingType == 0 ? 0 : 1});
      const TimelineRange r = it == timelineRanges_.end() ? TimelineRange{recordingNow(), 0} : it->second;
      const double step = intervalStep(intervalType);
      double spanStart = 0, spanEnd = 0;
      bool any = false;
      // The steps run from late to early, so the first row in range sets the end and each further
      // one moves the start back. For hours around 10:20, the sixteen rows run from 2:45 to 18:45.
      for (int k = 8; k >= -7; --k) {
        const auto [end, start] = intervalOfMoment(timestamp + k * step, intervalType);
        if (end < r.earliest || start > r.initial) continue;
        if (!any) spanEnd = end;
        spanStart = start;
        any = true;
      }
      return any ? std::pair{spanEnd, spanStart} : std::pair{0.0, 0.0};
    }();
    if (first == 0 && last == 0) {
      // Nothing of the span lies in the recorded range: nothing to fetch.
      answerRecording(d, 0x10B, {}, recordingType);
      return;
    }
    fetchLocalRecordingRows(no, last, first, d, recordingType);
    return;
  }
  // Cloud rows with content need the lists first. Empty rows need none and are answered at once,
  // and recorder rows use whatever an earlier refresh has put into the cache.
  if (recordingType == 0 && dataType != 0) {
    std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
    loadCloudRecordingData(no, planType, [weak, no, timestamp, intervalType, recordingType, planType, dataType, d] {
      if (auto self = weak.lock())
        self->answerTimelineRows(no, timestamp, intervalType, recordingType, planType, dataType, d);
    });
    return;
  }
  answerTimelineRows(no, timestamp, intervalType, recordingType, planType, dataType, d);
}

void TessaraGlobalHandler::answerTimelineRows(const std::string& no, double timestamp, uint64_t intervalType,
                                              uint64_t recordingType, int64_t planType, uint64_t dataType,
                                              const RecordingAnswerTarget& d) {
  auto it = timelineRanges_.find({no, recordingType == 0 ? 0 : 1});
  const TimelineRange r = it == timelineRanges_.end() ? TimelineRange{recordingNow(), 0} : it->second;
  const double step = intervalStep(intervalType);
  Value rows = Value::array();
  double oldestStart = 0;
  bool any = false;
  // The same sixteen steps and the same range test as for the refresh in
  // getTimeLineDataWithKorvoNo; they must stay alike, or rows would be shown whose data was not
  // fetched. Rows come newest first.
  for (int k = 8; k >= -7; --k) {
    const auto [end, start] = intervalOfMoment(timestamp + k * step, intervalType);
    if (end < r.earliest || start > r.initial) continue;
    if (dataType == 0) {
      rows.push_back({{"TimeLineStartTime", fmt0(start)},
                      {"TimeLineEndTime", fmt0(end)},
                      {"TimeLineEvent", Value::array()},
                      {"TimeLineRecording", Value::array()}});
    } else {
      rows.push_back(timelineRow(start, end, intervalType, planType, recordingType, no));
    }
    oldestStart = start;
    any = true;
  }
  // The bottom is reached when no row is in range or the oldest row starts before the earliest
  // recording: with that at 9:00, the row from 8:45 to 9:45 is the last.
  const bool bottom = !any || oldestStart < r.earliest;
  if (dataType == 0) {
    // Here the limits are sent as numbers, while 0x10C below sends them as text in whole seconds;
    // the receiver has to read each in its own way.
    answerRecording(d, 0x10A,
                    Value{{"DuduvEDIStartTime", r.earliest},
                          {"DuduvEDIEndTime", r.initial},
                          {"TimelineInfo", std::move(rows)},
                          {"TimelineIsBottom", bottom}},
                    recordingType);
    return;
  }
  answerRecording(d, 0x10C,
                  Value{{"DuduvEDIStartTime", fmt0(r.earliest)},
                        {"DuduvEDIEndTime", fmt0(r.initial)},
                        {"TimelineInfo", std::move(rows)},
                        {"TimelineIsBottom", bottom}},
                  recordingType);
}

// ---- local recording fetch ----

bool TessaraGlobalHandler::queryLocalRecordingTimelineDataWithKorvoNumber(const std::string& no, double start,
                                                                          double end,
                                                                          std::function<void(bool)> completion) {
  if (!tsi_) return false;
  // The completion is queued before the request, so that an answer finds it. False means it has
  // been withdrawn again and will not be called, so the caller must deal with the failure itself.
  onRecordingTimelineQueryCompletionBlock_.push_back({no, 1, std::move(completion)});
  if (tsi_->lrGetTimelineListWithTessaraId(no, start, end)) return true;
  onRecordingTimelineQueryCompletionBlock_.pop_back();
  return false;
}

void TessaraGlobalHandler::fetchLocalRecordingRows(const std::string& no, double spanStart, double spanEnd,
                                                   const RecordingAnswerTarget& d, uint64_t recordingType) {
  // The recorder of the camera asked about (the open timeline's when it is that camera).
  std::string recorder = currDeviceObject_ && currDeviceObject_->streamerTessaraNumber == no
                             ? currDeviceObject_->recorderTessaraNumber
                             : recorderNumberOf(no);
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  // Ends a failed fetch: the asker still hears 0x10B, so it is not left waiting. With true, the
  // segments' update is marked as failed too, for the case that they were never requested.
  auto gaveUp = [weak, no, d, recordingType](bool fetchedNothing) {
    auto self = weak.lock();
    if (!self) return;
    if (fetchedNothing) self->recordUpdate(no, kCloudNvrTimeNotification, false);
    self->recordUpdate(no, kCloudNvrEventNotification, false);
    self->answerRecording(d, 0x10B, {}, recordingType);
  };
  // The steps run one after another: the recorder is prepared, then the segments are requested,
  // then the events. The events are requested only when the segments came.
  initLocalRecordingDeviceWithKorvoNumber(
      recorder, false, [weak, no, spanStart, spanEnd, d, recordingType, gaveUp](bool ok) {
        auto self = weak.lock();
        if (!self || !ok) return;
        const bool asked = self->queryLocalRecordingTimelineDataWithKorvoNumber(
            no, spanStart, spanEnd, [weak, no, spanStart, spanEnd, d, recordingType, gaveUp](bool segmentsOk) {
              auto s = weak.lock();
              if (!s) return;
              if (!segmentsOk || !s->tsi_) return gaveUp(false);
              // The last step answers 0x10B whether or not the events came; the update mark tells
              // the two cases apart.
              s->onRecordingEventQueryCompletionBlock_.push_back({no, 1, [weak, no, d, recordingType](bool eventsOk) {
                                                                    auto t = weak.lock();
                                                                    if (!t) return;
                                                                    t->recordUpdate(no, kCloudNvrEventNotification,
                                                                                    eventsOk);
                                                                    t->answerRecording(d, 0x10B, {}, recordingType);
                                                                  }});
              if (s->tsi_->lrGetEventListWithTessaraId(no, spanStart, spanEnd)) {
                s->showProgressHUD(true, 1, std::nullopt, nullptr);
                return;
              }
              // The request was refused, so its callback is removed before giving up; left in the
              // list, it could be taken for the answer to a later query.
              s->onRecordingEventQueryCompletionBlock_.pop_back();
              gaveUp(false);
            });
        if (asked) {
          self->showProgressHUD(true, 1, std::nullopt, nullptr);
          return;
        }
        // Not even the segments could be requested, so both updates are marked as failed.
        gaveUp(true);
      });
}
