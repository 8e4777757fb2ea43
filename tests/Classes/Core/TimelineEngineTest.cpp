// The timeline engine and the recording queries: intervals in the phone's zone (daylight-saving
// days, a half-hour zone), rows from the simulated recorder and the simulated cloud, event pages,
// history by calendar day, and clip and picture addresses that reach the one who asked.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "RecordingFixture.h"
#include "peers/HlsMedia.h"
#include "peers/camera/CameraMedia.h"

namespace {

using namespace rectest;
using platform::Value;

// Formats in whatever zone the process has at the call, so a ZoneScope must be live. The cast
// drops the fraction: 12:00:00.7 prints as 12:00:00.
std::string hm(double t) {
  const std::time_t s = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// A plain GET of what a player or picture view would load (status, body).
std::pair<long, std::string> fetch(const std::string& url, const std::string& cookie = {}) {
  std::string body;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Options are passed through C varargs, so a number must have the exact type curl reads; hence
  // 10L and not 10.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
  if (!cookie.empty()) curl_easy_setopt(c, CURLOPT_COOKIE, cookie.c_str());
  // The unary plus turns the lambda into a plain function pointer; a closure object could not go
  // through the varargs call.
  curl_easy_setopt(
      c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t n, size_t m, void* out) {
        static_cast<std::string*>(out)->append(p, n * m);
        // Curl takes a count other than the one it offered as a write error and aborts the
        // transfer.
        return n * m;
      });
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  // Stays 0 when the transfer itself fails, so a refused connection or a time-out cannot be
  // mistaken for an HTTP answer.
  long status = 0;
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(c);
  return {status, body};
}

// The fixed size is part of the check: a valid JPEG that is not 160 by 90 fails too.
bool isJpeg(const std::string& bytes) {
  int w = 0, h = 0;
  return tessara::peers::camera::decodeJpeg(bytes, w, h) && w == 160 && h == 90;
}

// ---- intervals ----

struct IntervalRow {
  // Wall-clock time in the zone under test; the date is added by the test.
  int h, m, s;
  double fraction;
  // Row length: 1 is an hour, 2 three minutes, 3 one second.
  uint64_t type;
  const char* start;
  const char* end;
};

// A three-minute row holds its start but not its end: 10:02:15 opens 10:02:15-10:05:15, while
// 10:02:14 still belongs to 09:59:15-10:02:15. Hour rows run from minute 45 to minute 45 but
// change with the minute after it: 10:45:30 still expects 09:45-10:45, and 10:46:00 is the first
// moment here to expect 10:45-11:45.
TEST(TimelineIntervals, AroundAMomentInBerlinAndKolkata) {
  const IntervalRow rows[] = {
      {10, 5, 20, 0, 2, "10:05:15", "10:08:15"},  {10, 5, 10, 0, 2, "10:02:15", "10:05:15"},
      {10, 3, 40, 0, 2, "10:02:15", "10:05:15"},  {10, 4, 59, 0, 2, "10:02:15", "10:05:15"},
      {10, 2, 14, 0, 2, "09:59:15", "10:02:15"},  {10, 2, 15, 0, 2, "10:02:15", "10:05:15"},
      {10, 45, 30, 0, 1, "09:45:00", "10:45:00"}, {10, 46, 0, 0, 1, "10:45:00", "11:45:00"},
      {10, 0, 0, 0, 1, "09:45:00", "10:45:00"},   {10, 44, 59, 0, 1, "09:45:00", "10:45:00"},
      {12, 0, 0, 0.7, 3, "12:00:00", "12:00:01"},
  };
  // Kolkata is five and a half hours ahead of UTC, so rows aligned to UTC hours would come out 30
  // minutes off there while still passing in Berlin.
  for (const char* zone : {kBerlin, kKolkata}) {
    ZoneScope z(zone);
    for (const auto& r : rows) {
      const double t = localTime(2024, 6, 12, r.h, r.m, r.s) + r.fraction;
      // The pair comes back end first, then start; swapping the names would still compile, as both
      // are plain numbers.
      const auto [end, start] = TessaraGlobalHandler::intervalOfMoment(t, r.type);
      EXPECT_EQ(hm(start), r.start) << zone << " " << r.h << ":" << r.m << ":" << r.s << " type " << r.type;
      EXPECT_EQ(hm(end), r.end) << zone << " " << r.h << ":" << r.m << ":" << r.s << " type " << r.type;
      EXPECT_LE(start, t + 3600);
    }
  }
}

// Takes sixteen moments one step apart, newest first, and requires each row to end where the row
// after it in time began, with no gap or overlap. At 01:50 on the March day the clocks are ten
// minutes from jumping from 02:00 to 03:00; 02:10 on the October day occurs twice. Eight
// three-minute steps make 24 minutes, enough to cross the spring change, and the hour steps cross
// both.
TEST(TimelineIntervals, MomentsOneStepApartMeetAcrossDaylightSavingDays) {
  ZoneScope z(kBerlin);
  for (const double moment : {localTime(2024, 3, 31, 1, 50, 0), localTime(2024, 10, 27, 2, 10, 0)})
    for (const uint64_t type : {1u, 2u, 3u}) {
      const double step = TessaraGlobalHandler::intervalStep(type);
      double previousStart = 0;
      for (int k = 8; k >= -7; --k) {
        const auto [end, start] = TessaraGlobalHandler::intervalOfMoment(moment + k * step, type);
        EXPECT_EQ(end - start, step) << type;
        // The first round has no newer row to meet.
        if (k != 8) {
          EXPECT_EQ(end, previousStart) << "type " << type << " k " << k;
        }
        previousStart = start;
      }
    }
  // Calendar days have their own length.
  const double spring = TessaraGlobalHandler::startOfDay(localTime(2024, 3, 31, 12, 0, 0));
  // Adding a fixed 86400 seconds would miss midnight on both days: by an hour too late here, and
  // in autumn an hour too early, at 23:00 of the same day.
  EXPECT_EQ(TessaraGlobalHandler::startOfNextDay(spring) - spring, 23 * 3600);
  const double autumn = TessaraGlobalHandler::startOfDay(localTime(2024, 10, 27, 12, 0, 0));
  EXPECT_EQ(TessaraGlobalHandler::startOfNextDay(autumn) - autumn, 25 * 3600);
}

// Type 0 strings count milliseconds and type 1 strings whole seconds, so the type must match the
// source of the string. Empty or non-numeric text gives 0 instead of an exception.
TEST(TimelineIntervals, MomentsByRecordingType) {
  EXPECT_EQ(TessaraGlobalHandler::recordingMoment("1700000000123", 0), 1700000000.123);
  EXPECT_EQ(TessaraGlobalHandler::recordingMoment("1700000000", 1), 1700000000);
  EXPECT_EQ(TessaraGlobalHandler::recordingMoment("", 0), 0);
  EXPECT_EQ(TessaraGlobalHandler::recordingMoment("garbage", 1), 0);
}

// ---- the hub against the simulated recorder and cloud ----

class TimelineEngine : public RecordingHubTest {
 protected:
  // The zone comes first because localTime reads it: noon on 12 June has to mean noon in Berlin.
  void SetUp() override {
    zone.emplace(kBerlin);
    now = localTime(2024, 6, 12, 12, 0, 0);
    RecordingHubTest::SetUp();
    camera =
        std::make_shared<LocalRecordingDevObject>("cam", lrtest::kCam1, lrtest::kRouter1, "TC-5020", "", "", false, 1);
  }
  // The hub is taken down while the test's zone still holds; only then is the former zone put
  // back.
  void TearDown() override {
    RecordingHubTest::TearDown();
    zone.reset();
  }
  // Opens the local timeline of TC000001 on TR000001 and waits for its range.
  void openLocal() {
    // Both counts are read before the hub is called, so that requests and answers from earlier in
    // a test are not taken for the new ones.
    const size_t before = asked(lrtest::kRouter1);
    const size_t n = screen->answers.size();
    hub->initTimeLineWithDevObject(camera, 1, 999, screen);
    pathTo(lrtest::kRouter1, router1, before);
    // A failed ASSERT leaves only this helper, not the test that called it, so later checks in
    // that test still run.
    ASSERT_EQ(answered(n + 1), n + 1);
  }
  // Without an index this reads the newest answer.
  const Value& rows(size_t i = SIZE_MAX) const { return screen->value(i)["TimelineInfo"]; }

  // Optional so that a test or TearDown can end the scope before the fixture object itself dies.
  std::optional<ZoneScope> zone;
  std::shared_ptr<DeviceObject> camera;
};

TEST_F(TimelineEngine, LocalTimelineRowsFromTheRecorder) {
  const double t0 = localTime(2024, 6, 12, 10, 0, 0);
  // Whole seconds relative to 10:00:00, so the numbers below read as offsets: s(135) is 10:02:15.
  const auto s = [&](double offset) { return static_cast<int64_t>(t0 + offset); };
  // The two lists disagree on purpose. The opened range is expected to start with the clips, at
  // -1800, and to end with the events, at 3000, although clips run on to 3600.
  router1.setRecordRange(lrtest::kCam1, Value::array({{{"clip-begin", s(-1800)}, {"clip-end", s(3600)}},
                                                      {{"event-begin", s(-600)}, {"event-end", s(3000)}}}));
  router1.addSpan(lrtest::kCam1, {s(-3600), s(100)});  // starts before the earliest moment
  router1.addSpan(lrtest::kCam1, {s(200), s(260)});
  router1.addSpan(lrtest::kCam1, {s(280), s(280)});  // no length: no bar
  router1.addEvent(lrtest::kCam1, {s(210), "256"});
  router1.addEvent(lrtest::kCam1, {s(220), "256"});
  router1.addEvent(lrtest::kCam1, {s(300), "512"});
  openLocal();
  EXPECT_EQ(screen->answers.back().event, 0x108u);
  EXPECT_EQ(screen->answers.back().recordingType, 1u);
  EXPECT_EQ(screen->value(),
            (Value{{"RecordingStartTime", std::to_string(s(-1800))}, {"RecordingEndTime", std::to_string(s(3000))}}));

  // Data type 1: fetched from the recorder, then ask again.
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, t0 + 200, 2, 1, 999, 1, screen);
  ASSERT_EQ(answered(2), 2u);
  EXPECT_EQ(screen->answers[1].event, 0x10Bu);
  // The segment without length is stored and counted like the others; it is left out only when
  // bars are made.
  EXPECT_EQ(hub->getRecordDataWithKorvoNo(lrtest::kCam1, 1).size(), 3u);
  EXPECT_EQ(hub->getEventDataWithKorvoNo(lrtest::kCam1, 1, 999).size(), 3u);
  // The updating mark must be gone by the time the answer arrives, since the screen asks again on
  // that answer.
  EXPECT_FALSE(hub->isDeviceUpdatingRecodingData(1, lrtest::kCam1));

  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, t0 + 200, 2, 1, 999, 2, screen);
  ASSERT_EQ(answered(3), 3u);
  EXPECT_EQ(screen->answers[2].event, 0x10Cu);
  const Value& info = rows(2);
  EXPECT_EQ(screen->value(2)["DuduvEDIStartTime"], std::to_string(s(-1800)));
  EXPECT_EQ(screen->value(2)["TimelineIsBottom"], false);
  // Rows newest first, each three minutes, inside the recorded range.
  ASSERT_GE(info.size(), 10u);
  for (const auto& row : info) {
    const double start = std::stod(row["TimeLineStartTime"].get<std::string>());
    const double end = std::stod(row["TimeLineEndTime"].get<std::string>());
    EXPECT_EQ(end - start, 180);
    for (const auto& bar : row["TimeLineRecording"]) {
      const double barEnd = std::stod(bar["TimeLineRecordingEndTime"].get<std::string>());
      EXPECT_GT(bar["TimeLineRecordingLength"].get<int64_t>(), 0);
      EXPECT_LE(barEnd, end);
      // Lengths are whole seconds, so a bar's computed start may fall up to one second before the
      // row.
      EXPECT_GE(barEnd - bar["TimeLineRecordingLength"].get<int64_t>(), start - 1);
    }
  }
  // The row 10:02:15-10:05:15 holds the second span, its two motion events as one group and the
  // sound event; the row before it the first span's end.
  const Value* row = nullptr;
  for (const auto& r : info)
    if (r["TimeLineStartTime"] == std::to_string(s(135))) row = &r;
  // Stops here when no row starts at 10:02:15, as the pointer is dereferenced below.
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)["TimeLineRecording"],
            Value::array({{{"TimeLineRecordingEndTime", std::to_string(s(260))}, {"TimeLineRecordingLength", 60}}}));
  // The row runs from 135 to 315 and is split at 225. The motion events at 210 and 220 share the
  // lower half and become one mark with the newer time; the sound at 300 is alone in the upper
  // half, which is listed first. A 512 alone gives type 1, a 256 alone type 2.
  EXPECT_EQ((*row)["TimeLineEvent"], Value::array({{{"TimeLineEventType", 1}, {"TimeLineEventTime", s(300)}},
                                                   {{"TimeLineEventType", 2}, {"TimeLineEventTime", s(220)}}}));

  // Data type 0: the same rows without data, the range as numbers.
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, t0 + 200, 2, 1, 999, 0, screen);
  // Read straight after the call with no wait: this data type must be answered before the call
  // returns, or back() would still be the previous answer.
  EXPECT_EQ(screen->answers.back().event, 0x10Au);
  EXPECT_EQ(screen->value()["DuduvEDIStartTime"], s(-1800));
  EXPECT_EQ(rows().size(), info.size());
  EXPECT_EQ(rows()[0]["TimeLineRecording"], Value::array());

  // Hours around the earliest moment: the oldest row starts before it.
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, t0 - 1800, 1, 1, 999, 2, screen);
  EXPECT_EQ(screen->value()["TimelineIsBottom"], true);
  const Value& hours = rows();
  const Value& oldest = hours[hours.size() - 1];
  // Guards the [0] below.
  ASSERT_FALSE(oldest["TimeLineRecording"].empty());
  // A bar of a segment begun before the earliest moment starts at the earliest moment.
  const Value& bar = oldest["TimeLineRecording"][0];
  // The earliest moment is 09:30 and the oldest row is 08:45-09:45. The segment began at 09:00,
  // inside that row, yet its bar covers only 09:30-09:45: 900 seconds long, ending at -900, which
  // puts its start at -1800.
  EXPECT_EQ(
      std::stod(bar["TimeLineRecordingEndTime"].get<std::string>()) - bar["TimeLineRecordingLength"].get<int64_t>(),
      static_cast<double>(s(-1800)));
}

TEST_F(TimelineEngine, ASegmentCoveringTheRowEndsTheWalk) {
  router1.setRecordRange(lrtest::kCam1, Value::array({{{"clip-begin", 1000}, {"clip-end", 9000}},
                                                      {{"event-begin", 1000}, {"event-end", 9000}}}));
  router1.addSpan(lrtest::kCam1, {1000, 5000});
  router1.addSpan(lrtest::kCam1, {2000, 2100});  // after the covering one: no bar
  router1.addSpan(lrtest::kCam1, {4000, 4500});
  openLocal();
  // Fills the hub's store; the direct queries below read only what this fetch left there.
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, 3000, 2, 1, 999, 1, screen);
  ASSERT_EQ(answered(2), 2u);
  // Ends exactly at the row's start and starts exactly at its end: both count.
  const auto segs = hub->getRecordListFromDBDataWithStartTime(1500, 2000, 1, lrtest::kCam1);
  // The row 1500-2000 lies wholly inside the segment 1000-5000, so the result is that one segment
  // cut to the row. The segment starting at 2000 touches the row's end and would otherwise count
  // as well.
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].startTime, "1500.000000");
  EXPECT_EQ(segs[0].endTime, "2000.000000");
  EXPECT_EQ(hub->getRecordListFromDBDataWithStartTime(5000, 6000, 1, lrtest::kCam1).size(), 1u);
  EXPECT_EQ(hub->getRecordListFromDBDataWithStartTime(100, 1000, 1, lrtest::kCam1).size(), 1u);
  // The first segment does cover 2050-2060, but it was stored under recording type 1; asking under
  // type 2 must not find it.
  EXPECT_EQ(hub->getRecordListFromDBDataWithStartTime(2050, 2060, 2, lrtest::kCam1).size(), 0u);
}

TEST_F(TimelineEngine, ARefusedRecorderAnswers265AndEndsTheUpdate) {
  worker->refuse.insert(lrtest::kRouter1);
  hub->initTimeLineWithDevObject(camera, 1, 999, screen);
  ASSERT_EQ(answered(1), 1u);
  // 0x109 is the 265 of the test's name.
  EXPECT_EQ(screen->answers[0].event, 0x109u);
  // With no range from the recorder, the end falls back to the current time.
  EXPECT_EQ(screen->value()["RecordingEndTime"], std::to_string(static_cast<int64_t>(now)));
  worker->refuse.clear();
  // The recorder answers the log-in but refuses to know the camera's segments: 267, nothing left
  // updating.
  router1.script("querytimerange", 200, R"({"result":"fail","error_code":1400500})");
  // Counted anew after the refused attempt, so that pathTo waits for the request made by the next
  // call.
  const size_t before = asked(lrtest::kRouter1);
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, now - 100, 2, 1, 999, 1, screen);
  pathTo(lrtest::kRouter1, router1, before);
  ASSERT_EQ(answered(2), 2u);
  // The same event as after a successful fetch: it says that the fetch is over, not that it
  // brought data, so the store is checked separately.
  EXPECT_EQ(screen->answers[1].event, 0x10Bu);
  EXPECT_FALSE(hub->isDeviceUpdatingRecodingData(1, lrtest::kCam1));
  EXPECT_TRUE(hub->getRecordDataWithKorvoNo(lrtest::kCam1, 1).empty());
}

// ---- cloud ----

class CloudTimeline : public TimelineEngine {
 protected:
  std::shared_ptr<DeviceObject> cloudCam(const std::string& no) {
    return std::make_shared<DuduvEDICam>("cam", "TC-5020", no, "", "", false, 0, 2, false, 1);
  }
  // The simulated cloud counts in milliseconds, the hub's moments in seconds.
  int64_t ms(double seconds) const { return static_cast<int64_t>(seconds * 1000); }
};

TEST_F(CloudTimeline, OpensWhenBothListsAreInAndKeepsItsOwnRange) {
  const double t0 = localTime(2024, 6, 12, 10, 0, 0);
  cloud.addSegment("TC000007", {ms(t0 + 100), ms(t0 + 400)});
  cloud.addEvent("TC000007", {256, ms(t0 + 150)});
  cloud.addEvent("TC000007", {512, ms(t0 + 160)});
  cloud.addEvent("TC000007", {77, ms(t0 + 170)});  // not a recording event
  // A local timeline elsewhere set its own earliest moment; the cloud camera keeps none.
  router1.setRecordRange(lrtest::kCam1, Value::array({{{"clip-begin", static_cast<int64_t>(t0 + 300)}, {"clip-end", 1}},
                                                      {{"event-begin", 0}, {"event-end", 0}}}));
  openLocal();
  // The row checked below runs from t0 + 135 to t0 + 315. If this value were applied to the cloud
  // camera too, its bar would shrink from 180 seconds to 15.
  EXPECT_EQ(hub->getRecordingOldestTimestampByKorvoNo(lrtest::kCam1, 1), t0 + 300);

  hub->initTimeLineWithDevObject(cloudCam("TC000007"), 0, 2, screen);
  EXPECT_EQ(screen->answers.size(), 1u);  // waits for both lists
  ASSERT_EQ(answered(2), 2u);
  // The end of the range is the newest event, t0 + 170, even though that event's type gives no
  // mark and the segment runs on to t0 + 400.
  EXPECT_EQ(screen->answers[1].event, 0x108u);
  EXPECT_EQ(screen->value(1),
            (Value{{"RecordingStartTime", "0"}, {"RecordingEndTime", std::to_string(static_cast<int64_t>(t0 + 170))}}));
  // The whole history was asked for, in milliseconds.
  for (const char* path : {"/me/device/events", "/me/nvr/info/timeline"}) {
    const auto w = cloud.windows(path);
    ASSERT_EQ(w.size(), 1u) << path;
    EXPECT_EQ(w[0].start, 0);
    EXPECT_EQ(w[0].end, ms(now));
  }
  // Opening already loaded both lists, so rows with data can be asked for at once, without a type
  // 1 fetch first.
  hub->getTimeLineDataWithKorvoNo("TC000007", t0 + 200, 2, 0, 2, 2, screen);
  EXPECT_EQ(screen->answers.back().event, 0x10Cu);
  const Value* row = nullptr;
  for (const auto& r : rows())
    if (r["TimeLineStartTime"] == std::to_string(static_cast<int64_t>(t0 + 135))) row = &r;
  ASSERT_TRUE(row);
  // The whole row, not cut at another camera's earliest moment (t0 + 300).
  EXPECT_EQ((*row)["TimeLineRecording"],
            Value::array({{{"TimeLineRecordingEndTime", std::to_string(static_cast<int64_t>(t0 + 315))},
                           {"TimeLineRecordingLength", 180}}}));
  // The lower half holds a motion and a sound event (the other one is no recording event): one
  // group mark of the newest, the sound.
  EXPECT_EQ((*row)["TimeLineEvent"], Value::array({{{"TimeLineEventType", 3}, {"TimeLineEventTime", t0 + 160}}}));
  // Nothing fetched twice.
  EXPECT_EQ(cloud.windows("/me/device/events").size(), 1u);
}

// A page holds at most 30 events, newest first: 29 come back as a short page, 30 fill one exactly,
// and 45 leave 15 for a second.
TEST_F(CloudTimeline, EventPagesOf29And30And45) {
  const double day = localTime(2024, 6, 12, 0, 0, 0);
  struct Row {
    const char* no;
    int count;
    size_t page;
  };
  const Row table[] = {{"TC000001", 29, 29}, {"TC000002", 30, 30}, {"TC000007", 45, 30}};
  for (const Row& r : table)
    for (int i = 0; i < r.count; ++i) cloud.addEvent(r.no, {256, ms(day + 3600 + i * 60)});
  // Older events far back: the 29 are all there is within reach, and the walk ends at the oldest.
  for (const Row& r : table) {
    bool loaded = false;
    hub->loadCloudRecordingData(r.no, 2, [&] { loaded = true; });
    // The callback writes to a local by reference, so the round must not end before it has run.
    ASSERT_TRUE(waitFor([&] { return loaded; })) << r.no;
    const auto page = hub->getEventListDataWithKorvoNo(r.no, 0, 2, now);
    ASSERT_EQ(page.size(), r.page) << r.no;
    EXPECT_EQ(page.front().timestamp, std::to_string(ms(day + 3600 + (r.count - 1) * 60))) << r.no;
    // Timestamps are strings; comparing them as text gives the order in time only because they all
    // have the same number of digits.
    for (size_t i = 1; i < page.size(); ++i) EXPECT_GT(page[i - 1].timestamp, page[i].timestamp);
  }
  // The next page of the 45 starts below the oldest shown, without repeating it.
  const auto first = hub->getEventListDataWithKorvoNo("TC000007", 0, 2, now);
  // The first page holds events 44 down to 15, so its last one is at 01:15. Passing that moment
  // must leave the event itself out: the next page starts with event 14, at 01:14, and goes down
  // to event 0.
  const auto next =
      hub->getEventListDataWithKorvoNo("TC000007", 0, 2, TessaraGlobalHandler::recordingMoment(first.back(), 0));
  EXPECT_EQ(next.size(), 15u);
  EXPECT_EQ(next.front().timestamp, std::to_string(ms(day + 3600 + 14 * 60)));
  // Events a year back are still found, after many empty days.
  cloud.addEvent("TC000008", {256, ms(now - 365 * 86400.0)});
  bool loaded = false;
  hub->loadCloudRecordingData("TC000008", 2, [&] { loaded = true; });
  ASSERT_TRUE(waitFor([&] { return loaded; }));
  EXPECT_EQ(hub->getEventListDataWithKorvoNo("TC000008", 0, 2, now).size(), 1u);
}

TEST_F(CloudTimeline, HistoryByCalendarDayWithMidnightEvents) {
  zone.reset();
  zone.emplace(kBerlin);
  // The fixture's June date would put the October events in the future.
  now = localTime(2024, 10, 28, 12, 0, 0);
  const double d27 = localTime(2024, 10, 27, 0, 0, 0);  // 25 hours long
  const double d28 = localTime(2024, 10, 28, 0, 0, 0);
  const double d26 = localTime(2024, 10, 26, 0, 0, 0);
  cloud.addEvent("TC000007", {256, ms(d28)});                // exactly midnight: day 28
  cloud.addEvent("TC000007", {512, ms(d28 - 1)});            // last second of the 27th
  // On this day 24.5 hours after midnight is 23:30 local time. Days of a fixed 24 hours would
  // count the event to the 28th.
  cloud.addEvent("TC000007", {256, ms(d27 + 24.5 * 3600)});  // the 25th hour of the 27th
  cloud.addEvent("TC000007", {256, ms(d26)});
  hub->getEventHistoryWithKorvoNo("TC000007", d28 + 3600, 3, 0, 2, screen);
  ASSERT_EQ(answered(1), 1u);
  EXPECT_EQ(screen->answers[0].event, 0x105u);
  // The cast throws if the answer carries another type, which fails the test.
  const auto history = std::any_cast<RecordingEventHistory>(screen->answers[0].data);
  ASSERT_EQ(history.days.size(), 3u);
  EXPECT_EQ(history.days[0].dayStart, d28);
  EXPECT_EQ(history.days[1].dayStart, d27);
  EXPECT_EQ(history.days[2].dayStart, d26);
  EXPECT_EQ(history.days[0].events.size(), 1u);
  EXPECT_EQ(history.days[1].events.size(), 2u);
  EXPECT_EQ(history.days[2].events.size(), 1u);
  EXPECT_TRUE(history.isBottom);  // the oldest event is in the span
  // No day: no days.
  hub->getEventHistoryWithKorvoNo("TC000007", d28, 0, 0, 2, screen);
  // Were no answer sent, back() would still be the three-day history and the check would fail.
  EXPECT_TRUE(std::any_cast<RecordingEventHistory>(screen->answers.back().data).days.empty());
}

TEST_F(CloudTimeline, LocalHistoryWithoutItsRecorderAnswers257) {
  worker->refuse.insert(lrtest::kRouter1);
  hub->getEventHistoryWithKorvoNo(lrtest::kCam1, now, 3, 1, 999, screen);
  ASSERT_EQ(answered(1), 1u);
  // 0x101 is the 257 of the test's name; the answer also keeps recording type 1, so the screen can
  // tell which source failed.
  EXPECT_EQ(screen->answers[0].event, 0x101u);
  EXPECT_EQ(screen->answers[0].recordingType, 1u);
}

// ---- addresses ----

TEST_F(CloudTimeline, CloudAddressesComeFromTheCloudWithoutARecorder) {
  const double t = now - 10;
  hub->getURLFromTime(t, t + 5, "TC000007", 2, 0, screen);
  ASSERT_EQ(answered(1), 1u);
  EXPECT_EQ(screen->answers[0].event, 0x104u);
  const std::string address = screen->value(0)["TimeLineURL"];
  EXPECT_NE(address.find("video.m3u8?session=sess-TC000007"), std::string::npos) << address;
  auto w = cloud.windows("/me/nvr/list/initiate");
  ASSERT_EQ(w.size(), 1u);
  // A clip window opens six seconds before the moment asked for.
  EXPECT_EQ(w[0].start, ms(t) - 6000);
  // The moment is ten seconds ago, so 24 seconds after it would lie 14 seconds in the future; the
  // window is cut at the present. The end passed in, t + 5, does not shape a clip window.
  EXPECT_EQ(w[0].end, ms(now));  // ends now, not 24 s after the moment
  hub->getURLFromTime(t - 100, t, "TC000007", 3, 0, screen);
  ASSERT_EQ(answered(2), 2u);
  w = cloud.windows("/me/nvr/list/initiate");
  // Here 24 seconds after the moment is still 86 seconds in the past, so nothing is cut.
  EXPECT_EQ(w[1].end, ms(t - 100) + 24000);

  hub->getURLFromTime(t, t + 5, "TC000007", 0, 0, screen);
  ASSERT_EQ(answered(3), 3u);
  EXPECT_TRUE(screen->value(2).contains("TimeLineURL"));
  const auto p = cloud.windows("/me/nvr/info/preview");
  ASSERT_EQ(p.size(), 1u);
  // A picture request sends the given start and end unchanged, without the margins of a clip.
  EXPECT_EQ(p[0].start, ms(t));
  EXPECT_EQ(p[0].end, ms(t + 5));
  EXPECT_EQ(asked(lrtest::kRouter1), 0u);

  // A cloud that fails: the asker still hears, with nothing.
  cloud.setRecordingFault("", tessara::peers::CloudPeer::RecordingFault::Status500);
  hub->getURLFromTime(t, t + 5, "TC000007", 0, 0, screen);
  hub->getURLFromTime(t, t + 5, "TC000007", 2, 0, screen);
  ASSERT_EQ(answered(5), 5u);
  // An empty object, not a missing answer, is how a failure shows: the screen must look for the
  // address key before using it.
  EXPECT_EQ(screen->value(3), Value::object());
  EXPECT_EQ(screen->value(4), Value::object());
  hub->getURLFromTime(t, t + 5, "TC000007", 1, 0, screen);  // no such address type
  EXPECT_EQ(screen->value(), Value::object());
}

TEST_F(TimelineEngine, InterleavedLocalAddressesReachTheirAskers) {
  openLocal();
  // A second listener of its own, so that an answer sent to the wrong asker shows up in the
  // counts.
  auto view = std::make_shared<RecordingScreen>();
  const double t = now - 1000;
  hub->getURLFromTime(t, t, lrtest::kCam1, 0, 1, view);         // the timeline view's picture
  hub->getURLFromTime(t, t + 60, lrtest::kCam1, 2, 1, screen);  // the page's clip
  // The screen already holds the answer from openLocal, so its clip is the second; the view's
  // picture is its first.
  ASSERT_TRUE(waitFor([&] { return !view->answers.empty() && screen->answers.size() >= 2; }));
  // The condition is never true, so the loop runs its full 20 ms; a duplicate or stray answer can
  // then still arrive before the exact counts are checked.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
  ASSERT_EQ(view->answers.size(), 1u);
  ASSERT_EQ(screen->answers.size(), 2u);
  ASSERT_TRUE(view->value().contains("TimeLineURL")) << view->value().dump();
  ASSERT_TRUE(screen->value().contains("TimeLineURL")) << screen->value().dump();
  const std::string picture = view->value()["TimeLineURL"];
  EXPECT_NE(picture.find("preimage?no=TC000001&time="), std::string::npos) << picture;
  EXPECT_EQ(view->value()["TimeLineURLCookie"], router1.lastSession());
  const std::string clip = screen->value()["TimeLineURL"];
  EXPECT_NE(clip.find("getplaylist.m3u8?no=TC000001"), std::string::npos) << clip;
  // The recorder's target is in milliseconds: the whole second with three zeros appended.
  EXPECT_NE(clip.find("target=" + std::to_string(static_cast<int64_t>(t)) + "000"), std::string::npos) << clip;
  EXPECT_EQ(screen->answers.back().recordingType, 1u);

  // Without a recorder: an empty answer to the asker, not silence.
  hub->logoutLocalRecordingService(lrtest::kRouter1);
  // The logout ends the session that openLocal set up, and the refusal keeps the hub from getting
  // a new one.
  worker->refuse.insert(lrtest::kRouter1);
  hub->getURLFromTime(t, t, lrtest::kCam1, 0, 1, view);
  ASSERT_TRUE(waitFor([&] { return view->answers.size() == 2; }));
  EXPECT_EQ(view->value(), Value::object());
}

TEST_F(CloudTimeline, CloudClipsAndPicturesPlayFromTheSimulator) {
  const double t = now - 100;
  hub->getURLFromTime(t, t + 5, "TC000007", 2, 0, screen);
  hub->getURLFromTime(t, t + 5, "TC000007", 0, 0, screen);
  ASSERT_EQ(answered(2), 2u);
  // Answers are read by position, so the clip, asked for first, must also be answered first.
  ASSERT_TRUE(screen->value(0).contains("TimeLineURL") && screen->value(1).contains("TimeLineURL"));
  const std::string playlist = screen->value(0)["TimeLineURL"];
  const auto [status, m3u8] = fetch(playlist);
  ASSERT_EQ(status, 200) << playlist;
  ASSERT_NE(m3u8.find("segment-0.ts?session=sess-TC000007"), std::string::npos) << m3u8;
  // Segment names in the playlist are relative, so they are resolved as a player would do it,
  // against the address up to its last slash.
  const std::string base = playlist.substr(0, playlist.rfind('/') + 1);
  const auto segment = fetch(base + "segment-0.ts?session=sess-TC000007");
  EXPECT_EQ(segment.first, 200);
  EXPECT_TRUE(tessara::peers::looksLikeMpegTs(segment.second)) << segment.second.size();
  const std::string picture = screen->value(1)["TimeLineURL"];
  // rfind with position 0 can match only at the very start, so this checks the prefix.
  EXPECT_EQ(picture.rfind("http://" + cloud.site(false) + "/", 0), 0u) << picture;
  EXPECT_TRUE(isJpeg(fetch(picture).second)) << picture;
}

TEST_F(TimelineEngine, RecorderClipsAndPicturesPlayFromTheSimulator) {
  openLocal();
  hub->getURLFromTime(now - 50, now - 50, lrtest::kCam1, 0, 1, screen);
  ASSERT_EQ(answered(2), 2u);
  ASSERT_TRUE(screen->value(1).contains("TimeLineURL")) << screen->value(1).dump();
  const std::string picture = screen->value(1)["TimeLineURL"];
  const std::string cookie = screen->value(1)["TimeLineURLCookie"];
  // The address alone is not enough for a picture: the session goes along as the uid cookie, and
  // the same GET without it is answered 401.
  EXPECT_TRUE(isJpeg(fetch(picture, "uid=" + cookie).second)) << picture;
  EXPECT_EQ(fetch(picture).first, 401);
  const std::string base = "http://127.0.0.1:" + router1.httpPort() + "/localrecording/";
  // The playlist takes the same session as a query parameter instead of a cookie.
  const auto m3u8 = fetch(base + "getplaylist.m3u8?no=TC000001&trigger=0&target=1000&access_token=" + cookie);
  ASSERT_EQ(m3u8.first, 200);
  // The playlist has to pass the token on in its segment names, because the segment is then
  // fetched without a cookie.
  ASSERT_NE(m3u8.second.find("getsegment0.ts?access_token=" + cookie), std::string::npos) << m3u8.second;
  EXPECT_TRUE(tessara::peers::looksLikeMpegTs(fetch(base + "getsegment0.ts?access_token=" + cookie).second));
  // A token that is not the current session is refused, so the 200 above does depend on the token.
  EXPECT_EQ(fetch(base + "getplaylist.m3u8?no=TC000001&access_token=stale").first, 401);
}

}  // namespace
