// The background update walked against the simulated cloud with an injected "now", asserted on the
// windows the cloud was asked for and on the cache file.
#include <gtest/gtest.h>

#include <thread>

#include "CloudFixture.h"
#include "platform/foundation/NotificationCenter.h"

using namespace cloudtest;
using platform::Value;
using tessara::peers::CloudPeer;
using Fault = CloudPeer::RecordingFault;

namespace {

// Drives the module's timeline and event updates and checks, after a walk, the time windows the
// simulated cloud recorded, the rows left in the per-device cache tables and the flags on the
// device object. The first tests call the update methods directly on the test thread; the last
// three go through the background worker. The module takes its time from the fixture's now, so
// moving it ages the cache without waiting. Records and faults must be in the cloud before the
// update that is meant to meet them. Times are in milliseconds.
const char* kTimeline = "/me/nvr/info/timeline";
const char* kEvents = "/me/device/events";

std::vector<int64_t> startsOf(const std::vector<CloudPeer::Window>& w) {
  std::vector<int64_t> out;
  for (auto& x : w) out.push_back(x.start);
  return out;
}

class CloudRecordingUpdate : public CloudTest {
 protected:
  // Counts rows in one device's table, named by the prefix followed by the device number: t_ holds
  // segments, e_ events and h_ the event history. The default condition 1=1 is true for each row.
  // Both strings go into the SQL as they are, so a condition must be valid there.
  size_t rows(const char* prefix, const std::string& no, const std::string& where = "1=1") {
    return count("SELECT COUNT(*) FROM \"" + std::string(prefix) + no + "\" WHERE " + where);
  }
};

}  // namespace

TEST_F(CloudRecordingUpdate, EmptyCacheWalksTheLastWeekDayByDay) {
  // Ten days are on offer with 4 segments and 3 events each, but the walk reaches back only seven:
  // 28 of the 40 segments and 21 of the 30 events must arrive.
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 10 * kDay), 10, 4, 3);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  std::vector<int64_t> expected;
  for (int k = 0; k < 7; ++k) expected.push_back(static_cast<int64_t>(kNow - 7 * kDay + k * kDay));
  EXPECT_EQ(startsOf(cloud.windows(kTimeline)), expected);
  for (const auto& w : cloud.windows(kTimeline)) EXPECT_EQ(w.end - w.start, static_cast<int64_t>(kDay));
  // Each finished day's events, then the last day's.
  std::vector<int64_t> eventStarts;
  for (int k = 0; k < 6; ++k) eventStarts.push_back(static_cast<int64_t>(kNow - 7 * kDay + k * kDay));
  eventStarts.push_back(static_cast<int64_t>(kNow - kDay));
  EXPECT_EQ(startsOf(cloud.windows(kEvents)), eventStarts);
  EXPECT_TRUE(d->hasNewData);
  EXPECT_EQ(rows("t_", "CAM00001"), 7u * 4);  // a segment on a window's edge is stored once
  EXPECT_EQ(rows("e_", "CAM00001"), 7u * 3);
  EXPECT_EQ(rows("h_", "CAM00001"), 7u * 3);
}

TEST_F(CloudRecordingUpdate, PagesResumeAfterTheirLastRecord) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - kDay), 1, 10, 10);
  // Ten records at four a page come as 4, 4 and 2, so three requests cover the day.
  cloud.setPageSize(4);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  EXPECT_EQ(rows("t_", "CAM00001"), 10u);
  EXPECT_EQ(rows("e_", "CAM00001"), 10u);
  const auto w = cloud.windows(kTimeline);
  // Within the last day: three pages, each starting after the previous page's last segment.
  size_t inLastDay = 0;
  for (auto& x : w) inLastDay += x.start >= static_cast<int64_t>(kNow - kDay) ? 1 : 0;
  EXPECT_EQ(inLastDay, 3u);
}

TEST_F(CloudRecordingUpdate, SecondPassAddsNothingAndAFailedRefetchKeepsTheNewest) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 3 * kDay), 3, 5, 2);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  const size_t segs = rows("t_", "CAM00001"), evs = rows("e_", "CAM00001");
  auto newest = module->getLatestTimelineRecordWithTessaraId("CAM00001");
  ASSERT_TRUE(newest);

  // A fresh object, because the first pass already set hasNewData on the other one.
  auto again = device("CAM00001");
  cloud.clearWindows();
  module->updateTimeLineDataWithTessaraId(*again);
  EXPECT_EQ(rows("t_", "CAM00001"), segs);
  EXPECT_EQ(rows("e_", "CAM00001"), evs);
  EXPECT_FALSE(again->hasNewData);
  // The walk resumed at the newest segment's start.
  EXPECT_EQ(std::to_string(cloud.windows(kTimeline).front().start), newest->start_time);

  // The fault hits the request that would fetch the newest segment again. If that row were dropped
  // before a good answer came, the count would fall by one and the next walk would resume too
  // early.
  cloud.setRecordingFault(kTimeline, Fault::Status500, 1);
  module->updateTimeLineDataWithTessaraId(*again);
  EXPECT_EQ(rows("t_", "CAM00001"), segs);
  EXPECT_EQ(module->getLatestTimelineRecordWithTessaraId("CAM00001")->start_time, newest->start_time);
}

TEST_F(CloudRecordingUpdate, AGrowingSegmentIsUpdatedInPlace) {
  const auto start = static_cast<int64_t>(kNow - 2 * 3600000);
  cloud.addSegment("CAM00001", {start, start + 1000});
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  tessara::peers::CloudPeer other;  // the service now reports the same segment longer
  other.addSegment("CAM00001", {start, start + 5000});
  module->setSite(other.site(true));
  module->setAccess_token(other.token());
  platform::net::TlsPolicy tls;
  tls.caFile = other.caFile().string();
  module->setTlsPolicy(tls);
  module->updateTimeLineDataWithTessaraId(*d);
  auto all = module->getTimelineListWithTessaraId("CAM00001", 0, 0);
  // The row is matched by its start, and its end moves from start + 1000 to start + 5000; no
  // second row appears.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].end_time, std::to_string(start + 5000));
}

// At kNow + 10 days the hiding limit is kNow + 3 days and the deletion limit kNow - 20 days. The
// data spans kNow - 8 to kNow + 1 days, so rows get hidden but none is old enough to go. At kNow +
// 40 days the deletion limit is kNow + 10 days, later than all of it.
TEST_F(CloudRecordingUpdate, AfterFortyDaysNothingIsOlderThanThirty) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 8 * kDay), 9, 3, 3);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  module->updateEventListDataWithTessaraId(*d);
  ASSERT_GT(rows("h_", "CAM00001"), 1u);
  // Ten days on, rows between 7 and 30 days old are hidden; forty days on, gone.
  now = kNow + 10 * kDay;
  module->updateTimeLineDataWithTessaraId(*d);
  EXPECT_EQ(rows("t_", "CAM00001", "enable=1 AND end_time<" + std::to_string(now - 7 * kDay)), 0u);
  EXPECT_GT(rows("t_", "CAM00001", "enable='0'"), 0u);
  now = kNow + 40 * kDay;
  module->updateTimeLineDataWithTessaraId(*d);
  const double monthAgo = now - 30 * kDay;
  EXPECT_EQ(rows("t_", "CAM00001", "end_time<" + std::to_string(monthAgo)), 0u);
  EXPECT_EQ(rows("e_", "CAM00001", "timestamp<" + std::to_string(monthAgo)), 0u);
  // With the next check this shows that the one row left is itself past the limit. Event walks
  // resume after the newest event in the history, so an emptied table would lose that point.
  EXPECT_EQ(rows("h_", "CAM00001", "timestamp<" + std::to_string(monthAgo)), 1u);  // its newest stays
  EXPECT_EQ(rows("h_", "CAM00001"), 1u);
}

TEST_F(CloudRecordingUpdate, EventUpdateCreatesTheHistoryAndResumesAfterIt) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 7 * kDay), 1, 1, 4);
  auto d = device("CAM00001");
  module->updateEventListDataWithTessaraId(*d);
  EXPECT_EQ(rows("h_", "CAM00001"), 4u);
  EXPECT_EQ(rows("e_", "CAM00001"), 4u);
  EXPECT_TRUE(d->hasNewData);
  auto w = cloud.windows(kEvents);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].start, static_cast<int64_t>(kNow - 7 * kDay));
  cloud.clearWindows();
  module->updateEventListDataWithTessaraId(*d);
  auto last = module->getEventListWithTessaraId("CAM00001", -1, -1).back();
  // Events resume one millisecond past the newest timestamp, so that event isn't fetched again.
  // The timeline walk restarts at the newest segment's own start instead, because that segment may
  // still have grown.
  EXPECT_EQ(cloud.windows(kEvents).front().start, std::stoll(last.timestamp) + 1);
}

TEST_F(CloudRecordingUpdate, StuckHasMoreEnds) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 2 * kDay), 2, 20, 20);
  // With a has-more flag that never clears, a walk that trusted it would page for good, so the
  // walk has to end by the time it has reached.
  cloud.setRecordingFault("", Fault::StuckMore);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  module->updateEventListDataWithTessaraId(*d);
  // Each walk ends at now: a week of timeline days, each with an event walk that moves day by day.
  EXPECT_LT(cloud.windows().size(), 100u);
  for (const auto& w : cloud.windows()) EXPECT_LE(w.start, static_cast<int64_t>(kNow + kDay));
}

TEST_F(CloudRecordingUpdate, BrokenAnswersMoveToTheNextDay) {
  // Each fault lasts the whole walk and stores nothing, so the next round finds an empty cache and
  // begins a week back again. The starts run from kNow - 7 days to kNow: eight requests, one more
  // than a walk that succeeds.
  for (Fault f : {Fault::Status500, Fault::NoData, Fault::NonJson, Fault::Array}) {
    SCOPED_TRACE(static_cast<int>(f));
    cloud.clearWindows();
    cloud.setRecordingFault(kTimeline, f);
    auto d = device("CAM00001");
    module->updateTimeLineDataWithTessaraId(*d);
    // Every day of the week is tried once; a failed window ending at now still moves on, and the
    // failed window past now ends the walk.
    EXPECT_EQ(cloud.windows(kTimeline).size(), 8u);
  }
}

TEST_F(CloudRecordingUpdate, WorkerAnnouncesEachDeviceOnTheMainLoop) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - kDay), 1, 2, 2);
  struct Seen {
    std::string name;
    Value object;
    std::thread::id thread;
  };
  std::vector<Seen> seen;
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {"cloud_nvr_time", "cloud_nvr_event"})
    center.addObserver(this, name, [&](const platform::Notification& n) {
      // Pushed without a lock, which holds only because the posts arrive on the thread that runs
      // the main loop; the ids recorded here prove it below.
      seen.push_back({n.name, std::any_cast<Value>(n.object), std::this_thread::get_id()});
    });
  // The entry without a cnvr_tessara_id is dropped, leaving two devices. The space of 4294967296
  // is 2 to the 32nd, so a 32-bit field would read back 0.
  module->start(cloud.token(), cloud.site(true),
                Value::array({{{"cnvr_tessara_id", "CAM00001"}, {"cnvr_plan", "30d"}, {"cnvr_space", 4294967296ull}},
                              {{"cnvr_plan", "none"}},
                              {{"cnvr_tessara_id", "CAM00002"}}}));
  const auto list = module->timelineDeviceList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->cnvrSpace, 4294967296ull);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return seen.size() == 4; }, std::chrono::seconds(20)));
  center.removeObserver(this);
  EXPECT_EQ(seen[0].name, "cloud_nvr_time");
  EXPECT_EQ(seen[1].name, "cloud_nvr_event");
  EXPECT_EQ(seen[0].object, (Value{{"ID", "CAM00001"}, {"isUpdated", true}, {"hasNewData", true}}));
  EXPECT_EQ(seen[2].object, (Value{{"ID", "CAM00002"}, {"isUpdated", true}, {"hasNewData", false}}));
  for (const auto& s : seen) EXPECT_EQ(s.thread, std::this_thread::get_id());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !module->isUpdateRunning(); }));
  // isUpdating stays set once a device has had its turn, and with both set the pass is complete.
  // The list points at the module's own devices, so the reset below shows through it.
  EXPECT_TRUE(list[0]->isUpdating && list[1]->isUpdating);
  // The whole list updated: the next start marks the first round and begins a new pass after a pause.
  module->startUpdateDataWithType();
  EXPECT_TRUE(module->checkDBFirstRound(true));
  EXPECT_FALSE(list[0]->isUpdating);
  EXPECT_TRUE(module->isUpdateRunning());
  module->startUpdateDataWithType();  // one worker at most
  module->stop();
  EXPECT_FALSE(module->isUpdateRunning());
}

TEST_F(CloudRecordingUpdate, StopReturnsPromptlyMidRequest) {
  cloud.setRecordingFault(kTimeline, Fault::Stall);
  module->setTimelineDeviceList({device("CAM00001"), device("CAM00002")});
  module->startUpdateDataWithType();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return cloud.stalled() == 1; }));
  // Taken once the request hangs, and on the real clock, so it measures only what stop() needs to
  // break it off and end the worker.
  const auto t0 = std::chrono::steady_clock::now();
  module->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_FALSE(module->isUpdateRunning());
  EXPECT_TRUE(cloud.windows("/me/nvr/info/timeline").size() == 1u);  // CAM00002 never started
}

TEST_F(CloudRecordingUpdate, ResetMidPassStopsTheWorkerAndEmptiesTheCache) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 3 * kDay), 3, 3, 3);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  cloud.setRecordingFault(kTimeline, Fault::Stall);
  module->setTimelineDeviceList({device("CAM00001")});
  module->startUpdateDataOnce();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return cloud.stalled() == 1; }));
  // Called while the worker waits on the network. The worker has to end before the file goes, or
  // it could still write rows after the removal.
  module->resetSQLiteFile();
  EXPECT_FALSE(module->isUpdateRunning());
  EXPECT_FALSE(std::filesystem::exists(module->sql()->databasePath()));
  EXPECT_TRUE(module->getTimelineListWithTessaraId("CAM00001", 0, 0).empty());
}
