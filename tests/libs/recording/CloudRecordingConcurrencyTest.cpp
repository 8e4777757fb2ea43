// Writers and readers of the cache on several threads at once: every row written is there at the
// end, and no statement fails on a lock. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CloudFixture.h"

using namespace cloudtest;
using platform::Value;

namespace {

// Puts the cache under load from several threads that share one SQLite manager. The first test has
// writers save a known number of rows in transactions while readers poll the same table, then
// compares the total. The second runs the module's timeline update, event collection and cache
// reads side by side and counts what each device ends up with. Final counts are taken only after
// the threads are joined and the update has ended.
const SQLiteManager::Columns kSeg = {{"start_time", "NUMERIC"}, {"end_time", "NUMERIC"}};

using CloudRecordingConcurrency = CloudTest;

}  // namespace

TEST_F(CloudRecordingConcurrency, WritersAndReadersLoseNoRow) {
  auto sql = module->sql();
  ASSERT_TRUE(sql->createDataTable("t_SHARED01", kSeg, {"start_time"}));
  constexpr int kWriters = 3, kPages = 40, kPerPage = 25;
  std::atomic<int> failures{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int p = 0; p < kPages; ++p) {
        const bool ok = sql->transaction([&] {
          for (int i = 0; i < kPerPage; ++i) {
            // Gives each row its own start time, so OR IGNORE has no duplicate to drop. Writer 1,
            // page 2, row 3 gets (1 * 40 + 2) * 25 + 3 + 1 = 1054; the whole run covers 1 to 3000.
            const int64_t start = (static_cast<int64_t>(w) * kPages + p) * kPerPage + i + 1;
            Value row = {{"start_time", std::to_string(start)}, {"end_time", std::to_string(start + 1)}};
            if (!sql->save(row, "t_SHARED01", "OR IGNORE")) return false;
          }
          return true;
        });
        if (!ok) ++failures;
      }
      // Must run on the worker itself, after its last statement, as it closes the calling thread's
      // connection.
      sql->closeThreadConnection();
    });
  }
  std::atomic<size_t> reads{0};
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      size_t last = 0;
      while (writing.load()) {
        const size_t n = module->getTimelineListWithTessaraId("SHARED01", 0, 0).size();
        if (n < last) ++failures;  // committed rows never vanish
        last = n;
        ++reads;
      }
      sql->closeThreadConnection();
    });
  }
  for (int w = 0; w < kWriters; ++w) threads[w].join();
  // Lowered only after the writers are joined, so readers overlap the whole write phase. Joining
  // the readers before this would hang, because their loop ends on this flag.
  writing = false;
  for (size_t i = kWriters; i < threads.size(); ++i) threads[i].join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(module->getTimelineListWithTessaraId("SHARED01", 0, 0).size(),
            static_cast<size_t>(kWriters * kPages * kPerPage));
}

TEST_F(CloudRecordingConcurrency, TimelineAndEventUpdatesTogether) {
  cloud.fillDays("CAM00001", static_cast<int64_t>(kNow - 7 * kDay), 7, 6, 6);
  cloud.fillDays("CAM00002", static_cast<int64_t>(kNow - 7 * kDay), 7, 6, 6);
  // device() makes a new object on each call, so the update and the event thread share no device
  // record, only the cache.
  std::vector<std::shared_ptr<deviceDBInfo>> list = {device("CAM00001"), device("CAM00002")};
  module->setTimelineDeviceList(list);
  module->startUpdateDataOnce();
  std::thread events([&] { module->collectEventDatabyList({device("CAM00001"), device("CAM00002")}); });
  // The results are dropped on purpose: these reads are here to overlap with the writes.
  std::thread reader([&] {
    for (int i = 0; i < 50; ++i) {
      module->getEventListWithTessaraId("CAM00001", -100, -100);
      module->getLatestTimelineRecordWithTessaraId("CAM00002");
    }
    module->sql()->closeThreadConnection();
  });
  events.join();
  reader.join();
  // The update outlives the call that started it, so the main run loop is pumped until it reports
  // the end, for at most 60 seconds.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !module->isUpdateRunning(); }, std::chrono::seconds(60)));
  for (const char* no : {"CAM00001", "CAM00002"}) {
    SCOPED_TRACE(no);
    // Seven days with six entries a day give 42 segments, 42 events and 42 history rows per
    // device.
    EXPECT_EQ(module->getTimelineListWithTessaraId(no, 0, 0).size(), 7u * 6);
    EXPECT_EQ(module->getEventListWithTessaraId(no, 0, 0).size(), 7u * 6);
    EXPECT_EQ(module->getEventListWithTessaraId(no, -1, -1).size(), 7u * 6);
  }
}
