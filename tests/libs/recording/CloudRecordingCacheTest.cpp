// The cloud recording cache on a real SQLite file: rows, defaults, bounds, the special reads, the
// newest records, reset, and device numbers that must never reach SQL.
#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "platform/foundation/Paths.h"

using namespace cloudtest;
using platform::Value;

namespace {

// Checks the recording cache by planting rows straight through the SQLite manager and reading them
// back through the module's own calls. A test first creates a device's tables, then writes
// segments to `t_` and events to `e_` or `h_` plus the device number, and then reads. The helpers
// turn records into plain string lists, so one comparison covers content, count and order. Later
// tests go the other way: they feed the module odd device numbers or replies and then inspect the
// schema to see what reached the database.
class CloudRecordingCache : public CloudTest {
 protected:
  std::shared_ptr<SQLiteManager> sql() { return module->sql(); }
  // ASSERT_TRUE leaves only this helper, not the calling test, so after a failure here the test
  // goes on and its later checks fail as well.
  void tables(const std::string& no) { ASSERT_TRUE(module->createDeviceTables(no)); }
  // Times go through int64_t because std::to_string on a double would give "1000.000000" instead
  // of "1000".
  void seg(const std::string& no, double s, double e, const char* enable = "1") {
    Value row = {{"start_time", std::to_string(static_cast<int64_t>(s))},
                 {"end_time", std::to_string(static_cast<int64_t>(e))},
                 {"enable", enable}};
    ASSERT_TRUE(sql()->save(row, "t_" + no));
  }
  // Takes the full table name, unlike seg, so that the same helper can fill both the `e_` and the
  // `h_` table.
  void ev(const std::string& table, int id, double t, const char* enable = "1") {
    Value row = {
        {"event_id", std::to_string(id)}, {"timestamp", std::to_string(static_cast<int64_t>(t))}, {"enable", enable}};
    ASSERT_TRUE(sql()->save(row, table));
  }
  std::vector<std::string> starts(const std::vector<TimelineInfo>& v) {
    std::vector<std::string> out;
    for (auto& t : v) out.push_back(t.start_time);
    return out;
  }
  std::vector<std::string> times(const std::vector<EventInfo>& v) {
    std::vector<std::string> out;
    for (auto& e : v) out.push_back(e.timestamp);
    return out;
  }
  // Joins each object's name to its CREATE text, sorted by name, so a table that is added, dropped
  // or altered makes two snapshots differ.
  std::vector<std::string> schema() {
    std::vector<std::string> out;
    for (auto& r : sql()->find("SELECT name, sql FROM sqlite_master ORDER BY name"))
      out.push_back(r["name"] + r["sql"]);
    return out;
  }
};

}  // namespace

TEST_F(CloudRecordingCache, RowsDefaultsHidingAndNull) {
  tables("CAM00001");
  EXPECT_EQ(sql()->databasePath(), platform::paths::documentsDirectory() / "DuduvEDI.sqlite");
  seg("CAM00001", 1000, 2000);
  auto rows = sql()->find("SELECT * FROM \"t_CAM00001\"");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], "1");
  EXPECT_EQ(rows[0]["enable"], "1");
  // Saving with the row number updates that row, and the number leaves the dictionary.
  Value hide = {{"id", "1"}, {"start_time", "1000"}, {"end_time", "2000"}, {"enable", "0"}};
  ASSERT_TRUE(sql()->save(hide, "t_CAM00001"));
  EXPECT_FALSE(hide.contains("id"));
  // With enable at "0" the row is still stored but the list leaves it out. The newest-record read
  // ignores that flag, so the two reads disagree on purpose.
  EXPECT_TRUE(module->getTimelineListWithTessaraId("CAM00001", 0, 0).empty());
  EXPECT_EQ(module->getLatestTimelineRecordWithTessaraId("CAM00001")->start_time, "1000");  // hidden, still newest
  // Event columns not written read "-1"; NULL reads " ".
  ev("e_CAM00001", 5, 3000);
  auto e = sql()->find("SELECT * FROM \"e_CAM00001\"");
  EXPECT_EQ(e[0]["source"], "-1");
  EXPECT_EQ(e[0]["name"], "-1");
  // An explicit null is stored as NULL and does not fall back to the column default, which is why
  // the name reads " " here and "-1" in the row before.
  Value nul = {{"event_id", "6"}, {"timestamp", "3001"}, {"name", nullptr}};
  ASSERT_TRUE(sql()->save(nul, "e_CAM00001"));
  EXPECT_EQ(sql()->find("SELECT name FROM \"e_CAM00001\" WHERE event_id=6")[0]["name"], " ");
  // No row 99 was ever written: deleting nothing counts as success.
  EXPECT_TRUE(sql()->deleteRowWithId(99, "t_CAM00001"));
}

// A bound of 0 leaves that side open, and both bounds are strict. The upper bound for segments is
// held against the end time: with 0 to 2500, segment 2000-2500 is left out although it starts in
// range, because 2500 is not below 2500.
TEST_F(CloudRecordingCache, ReadsByTimeBounds) {
  const std::string no = "CAM00001";
  tables(no);
  for (double s : {1000, 2000, 3000}) seg(no, s, s + 500);
  // The event number equals its time, which is why the newest event below is expected to have
  // event_id 3000.
  for (double t : {1000, 2000, 2500, 3000}) ev("e_" + no, static_cast<int>(t), t);
  // Time 42 occurs only in the history table, so a result of "42" shows which table was read.
  ev("h_" + no, 1, 42);
  struct Row {
    double start, end;
    std::vector<std::string> segments;
    std::vector<std::string> events;
  };
  const std::vector<Row> rows = {
      {0, 0, {"1000", "2000", "3000"}, {"1000", "2000", "2500", "3000"}},
      {1000, 0, {"2000", "3000"}, {"2000", "2500", "3000"}},  // strict: nothing at exactly 1000
      {0, 2500, {"1000"}, {"1000", "2000"}},
      {1000, 3000, {"2000"}, {"2000", "2500"}},
      {-1, -1, {}, {"42"}},                                    // the history
      {-1, 3000, {"1000", "2000"}, {"1000", "2000", "2500"}},  // an ordinary range
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + " " + std::to_string(r.end));
    // The pair -1, -1 selects the history for events. The timeline read is skipped for it, so the
    // empty segment list in that row is never compared.
    if (r.start != -1 || r.end != -1) {
      EXPECT_EQ(starts(module->getTimelineListWithTessaraId(no, r.start, r.end)), r.segments);
    }
    EXPECT_EQ(times(module->getEventListWithTessaraId(no, r.start, r.end)), r.events);
  }
  // -100: the first event inside each visible segment (2000-2500 holds two: the earlier wins).
  EXPECT_EQ(times(module->getEventListWithTessaraId(no, -100, -100)),
            (std::vector<std::string>{"1000", "2000", "3000"}));
  const auto list = module->getTimelineListWithTessaraId(no, 0, 0);
  // ID is the SQLite row number: segment 1000 was saved first and so has 1.
  EXPECT_EQ(list[0].ID, 1);
  EXPECT_TRUE(list[0].isEnable);
  EXPECT_EQ(list[0].previewImg_url, module->getDuduvEDISnapshotWithTessaraId(no, 1000));
  EXPECT_EQ(module->getLatestEventRecordWithTessaraId(no)->timestamp, "3000");
  EXPECT_EQ(module->getLatestEventRecordWithTessaraId(no)->event_id, 3000);
}

TEST_F(CloudRecordingCache, MissingTablesAndResetGiveEmptyReads) {
  EXPECT_TRUE(module->getTimelineListWithTessaraId("NOPE0001", 0, 0).empty());
  EXPECT_FALSE(module->getLatestTimelineRecordWithTessaraId("NOPE0001"));
  tables("CAM00001");
  seg("CAM00001", 1000, 2000);
  module->resetSQLiteFile();
  // The file and connection count are checked before the reads below, since those go to the
  // database again and could change both.
  EXPECT_FALSE(std::filesystem::exists(sql()->databasePath()));
  EXPECT_EQ(sql()->openConnections(), 0u);
  EXPECT_TRUE(module->getTimelineListWithTessaraId("CAM00001", 0, 0).empty());
  EXPECT_FALSE(module->getLatestTimelineRecordWithTessaraId("CAM00001"));
}

TEST_F(CloudRecordingCache, HostileDeviceNumbersNeverReachSql) {
  tables("CAM00001");
  seg("CAM00001", 1000, 2000);
  // Taken after the valid device has its tables, so the final comparison also notices if one of
  // those was dropped or changed.
  const auto before = schema();
  const std::vector<std::string> hostile = {"CAM00001\"; DROP TABLE \"t_CAM00001\"; --",
                                            "x' OR 1=1 --",
                                            "",
                                            "CAM00001 WHERE 1=1",
                                            "../../etc",
                                            std::string(200, 'A')};
  for (const auto& no : hostile) {
    SCOPED_TRACE(no);
    EXPECT_TRUE(module->getTimelineListWithTessaraId(no, 0, 0).empty());
    EXPECT_TRUE(module->getEventListWithTessaraId(no, -1, -1).empty());
    EXPECT_FALSE(module->getLatestEventRecordWithTessaraId(no));
    deviceDBInfo d;
    d.tessaraID = no;
    module->updateTimeLineDataWithTessaraId(d);
    module->updateEventListDataWithTessaraId(d);
    EXPECT_FALSE(module->createDeviceTables(no));
  }
  EXPECT_EQ(schema(), before);
  // The update calls in the loop must stop before the network too: the simulated cloud has
  // recorded no requested time window.
  EXPECT_TRUE(cloud.windows().empty());
  EXPECT_EQ(module->getTimelineListWithTessaraId("CAM00001", 0, 0).size(), 1u);
}

// The reply carries a device number other than the one asked for. Table names must come from the
// request, so only the three tables of CAM00001 may exist, and its segment must still be stored.
TEST_F(CloudRecordingCache, AnswersNamingAnotherDeviceStayInTheRequestedTables) {
  cloud.addSegment("CAM00001", {static_cast<int64_t>(kNow - 3 * kDay), static_cast<int64_t>(kNow - 3 * kDay + 1000)});
  cloud.setRecordingFault("", tessara::peers::CloudPeer::RecordingFault::HostileId);
  auto d = device("CAM00001");
  module->updateTimeLineDataWithTessaraId(*d);
  std::vector<std::string> names;
  for (auto& r :
       sql()->find("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))
    names.push_back(r["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"e_CAM00001", "h_CAM00001", "t_CAM00001"}));
  EXPECT_EQ(module->getTimelineListWithTessaraId("CAM00001", 0, 0).size(), 1u);
}
