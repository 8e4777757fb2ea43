// The cloud recording cache against the sqlite3 shell doing the same SQL on a fresh file: 30 days
// of 2000 segments and 2000 events a day stored page by page (a transaction per page, the
// module's own statements), then reads of a day, a week, a month and the first event of every
// segment (-100). Rounds alternate between the two sides; each starts from a new file. The shell's
// own start-up (an empty script) is measured and subtracted, so neither side pays start-up.
// Prints seconds per side and round and the speed ratio (shell time / ours: >= 1 means ours is as
// fast) with its spread. TESSARA_BENCH_QUICK=1 stores 3 days of 200.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/recording/tessaraDuduvEDIModule.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Value;
constexpr int64_t kDay = 86400000;
// The 30-day run ends exactly at 1765324800000. A quick run starts at the same base and so ends 27
// days earlier.
constexpr int64_t kBase = 1765324800000 - 30 * kDay;
// Both sides cut their pages with this size, so they commit equally often: 60000 segments make 120
// transactions, and 600 in a quick run make one page of 500 and one of 100.
constexpr size_t kPage = 500;
const std::string kNo = "BENCH001";

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Both sides store from this one set. Segments are (start, end) pairs in milliseconds, in
// ascending order with no repeated start.
struct Data {
  std::vector<std::pair<int64_t, int64_t>> segments;
  std::vector<std::pair<int64_t, int64_t>> events;  // id, time
};

// Each day is split into perDay equal steps, with a segment filling the first half of its step. At
// 2000 a day a step is 43200 ms and a segment 21600 ms. The event 7 ms after the start lies inside
// its own segment, so every per-segment lookup has exactly one event to find.
Data makeData(int days, int perDay) {
  Data d;
  for (int day = 0; day < days; ++day) {
    for (int i = 0; i < perDay; ++i) {
      const int64_t step = kDay / perDay;
      const int64_t s = kBase + day * kDay + i * step;
      d.segments.emplace_back(s, s + step / 2);
      d.events.emplace_back(static_cast<int64_t>(d.events.size()) + 1, s + 7);
    }
  }
  return d;
}

struct Reads {
  std::vector<std::pair<double, double>> ranges;  // day, week, month
};

// The shell script compares these bounds strictly, so the month is widened by 1 ms on both sides;
// with kBase itself as lower bound the very first segment would drop out. In a 3-day run the week
// already reaches back before the data and covers all of it.
Reads readsFor(int days) {
  const double end = static_cast<double>(kBase + days * kDay);
  return {{{end - kDay, end}, {end - 7.0 * kDay, end}, {static_cast<double>(kBase - 1), end + 1}}};
}

// Runs the whole workload through the module and returns the number of rows read, which lets the
// caller notice a run that read nothing. The tables are created before the first page is stored.
size_t ours(const std::filesystem::path& file, const Data& data, const Reads& reads) {
  auto sql = SQLiteManager::create(file);
  auto module = tessaraDuduvEDIModule::init(sql);
  module->createDeviceTables(kNo);
  // The inner std::min shortens the last page when the total is not a multiple of kPage.
  for (size_t at = 0; at < data.segments.size(); at += kPage) {
    Value info = Value::array();
    for (size_t i = at; i < std::min(at + kPage, data.segments.size()); ++i)
      info.push_back({data.segments[i].first, data.segments[i].second});
    module->storeTimelinePage(kNo, Value{{"info", info}});
  }
  for (size_t at = 0; at < data.events.size(); at += kPage) {
    Value list = Value::array();
    for (size_t i = at; i < std::min(at + kPage, data.events.size()); ++i)
      list.push_back({{"id", data.events[i].first},
                      {"timestamp", data.events[i].second},
                      {"source", "motion"},
                      {"name", "Motion"},
                      {"policy", "1"}});
    module->storeEventPage(kNo, Value{{"list", list}});
  }
  size_t rows = 0;
  for (auto [s, e] : reads.ranges) {
    rows += module->getTimelineListWithTessaraId(kNo, s, e).size();
    rows += module->getEventListWithTessaraId(kNo, s, e).size();
  }
  rows += module->getEventListWithTessaraId(kNo, -100, -100).size();
  // Closing happens before the return, so its cost is part of our measured time, as the shell's
  // close at exit is part of its own.
  sql->closeThreadConnection();
  return rows;
}

// Writes the same workload as plain SQL text. It is built once before the rounds, so generating it
// is not timed, while the shell's parsing of it is.
std::string shellScript(const Data& data, const Reads& reads) {
  std::string s = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n";
  s += "CREATE TABLE IF NOT EXISTS \"t_" + kNo +
       "\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"start_time\" NUMERIC DEFAULT '-1', \"end_time\" NUMERIC "
       "DEFAULT '-1', \"enable\" TEXT DEFAULT '1', UNIQUE(\"start_time\"));\n";
  // Both event tables get every event, but only the e_ table is read. The index behind UNIQUE
  // starts with timestamp, which lets the one-event lookups below seek instead of scanning the
  // table.
  for (const char* p : {"e_", "h_"})
    s += "CREATE TABLE IF NOT EXISTS \"" + std::string(p) + kNo +
         "\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"event_id\" NUMERIC DEFAULT '-1', \"timestamp\" NUMERIC "
         "DEFAULT '-1', \"source\" TEXT DEFAULT '-1', \"name\" TEXT DEFAULT '-1', \"policy\" TEXT DEFAULT '-1', "
         "\"enable\" TEXT DEFAULT '1', UNIQUE(\"timestamp\", \"event_id\"));\n";
  for (size_t at = 0; at < data.segments.size(); at += kPage) {
    s += "BEGIN IMMEDIATE;\n";
    for (size_t i = at; i < std::min(at + kPage, data.segments.size()); ++i)
      s += "INSERT INTO \"t_" + kNo + "\" (\"start_time\",\"end_time\") VALUES ('" +
           std::to_string(data.segments[i].first) + "','" + std::to_string(data.segments[i].second) + "') " +
           tessaraDuduvEDIModule::segmentUpsert() + ";\n";
    s += "COMMIT;\n";
  }
  for (size_t at = 0; at < data.events.size(); at += kPage) {
    // Without an explicit transaction every INSERT would commit on its own. A page of 500 events
    // holds 1000 inserts, one per table.
    s += "BEGIN IMMEDIATE;\n";
    for (size_t i = at; i < std::min(at + kPage, data.events.size()); ++i)
      for (const char* p : {"h_", "e_"})
        s += "INSERT OR IGNORE INTO \"" + std::string(p) + kNo +
             "\" (\"event_id\",\"timestamp\",\"source\",\"name\",\"policy\") VALUES ('" +
             std::to_string(data.events[i].first) + "','" + std::to_string(data.events[i].second) +
             "','motion','Motion','1');\n";
    s += "COMMIT;\n";
  }
  char buf[256];
  for (auto [a, b] : reads.ranges) {
    // Holds the rest of the condition after the first operator; for the day of a full run that is
    // "1765238400000.0 AND end_time<1765324800000.0".
    std::snprintf(buf, sizeof buf, "%.1f AND end_time<%.1f", a, b);
    s += "SELECT * FROM \"t_" + kNo + "\" WHERE start_time>" + buf + " AND enable=1 ORDER BY id;\n";
    std::snprintf(buf, sizeof buf, "%.1f AND timestamp<%.1f", a, b);
    s += "SELECT * FROM \"e_" + kNo + "\" WHERE timestamp>" + buf + " AND enable=1 ORDER BY id;\n";
  }
  s += "SELECT start_time, end_time FROM \"t_" + kNo + "\" WHERE enable=1 ORDER BY id;\n";
  // The counterpart of the -100 read: one query per segment, 60000 in a full run, each taking the
  // earliest event between the segment's start and end, both included.
  for (const auto& [a, b] : data.segments) {
    s += "SELECT * FROM \"e_" + kNo + "\" WHERE timestamp>=" + std::to_string(a) +
         " AND timestamp<=" + std::to_string(b) + " AND enable=1 ORDER BY timestamp ASC LIMIT 1;\n";
  }
  return s;
}

// Returns the wall time of the whole process, start-up included; the caller subtracts that part.
// Rows go to /dev/null but are still formatted by the shell.
double runShell(const std::filesystem::path& db, const std::filesystem::path& script) {
  const std::string cmd = "sqlite3 '" + db.string() + "' < '" + script.string() + "' > /dev/null";
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const auto t1 = Clock::now();
  if (rc != 0) std::fprintf(stderr, "sqlite3 failed (%d)\n", rc);
  return seconds(t0, t1);
}

}  // namespace

int main() {
  // Only the variable's presence counts, whatever its value.
  const bool quick = std::getenv("TESSARA_BENCH_QUICK") != nullptr;
  const int days = quick ? 3 : 30, perDay = quick ? 200 : 2000, rounds = quick ? 1 : 5;
  if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0) {
    std::printf("sqlite3 shell not installed (scripts/setup.sh installs it); skipped\n");
    return 0;
  }
  tessara::testing::TestHome home;
  const Data data = makeData(days, perDay);
  const Reads reads = readsFor(days);
  const auto dir = home.path();
  const auto script = dir / "bench.sql";
  const auto empty = dir / "empty.sql";
  {
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before a shell reads it.
    std::ofstream(script) << shellScript(data, reads);
    std::ofstream(empty) << "";
  }
  std::printf("cloud cache: %d days x %d segments and %d events a day, pages of %zu, %d rounds\n", days, perDay, perDay,
              kPage, rounds);
  std::printf("%5s %10s %10s %10s %8s\n", "round", "ours_s", "shell_s", "startup_s", "ratio");
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    // With a file left from an earlier round, the inserts would meet existing keys and measure
    // conflicts instead of storing.
    const auto ourFile = dir / ("ours-" + std::to_string(r) + ".sqlite");
    const auto shellFile = dir / ("shell-" + std::to_string(r) + ".sqlite");
    double ourTime = 0, shellTime = 0, startup = 0;
    auto runOurs = [&] {
      const auto t0 = Clock::now();
      const size_t rows = ours(ourFile, data, reads);
      ourTime = seconds(t0, Clock::now());
      if (rows == 0) std::fprintf(stderr, "no rows read\n");
    };
    auto runTheShell = [&] {
      // Start-up is measured right before the run it is subtracted from, so both see similar
      // machine load.
      startup = runShell(dir / "startup.sqlite", empty);
      shellTime = runShell(shellFile, script) - startup;
    };
    // Interleaved: which side goes first alternates per round.
    if (r % 2 == 0) {
      runOurs();
      runTheShell();
    } else {
      runTheShell();
      runOurs();
    }
    // For example, 2.0 s for the shell against 1.6 s for ours gives 1.25.
    const double ratio = shellTime / ourTime;
    ratios.push_back(ratio);
    std::printf("%5d %10.3f %10.3f %10.4f %8.3f\n", r + 1, ourTime, shellTime, startup, ratio);
  }
  // Sorting puts the median in the middle; with 5 rounds that is index 2, with 1 round index 0.
  // The goal is only printed and does not affect the exit code.
  std::sort(ratios.begin(), ratios.end());
  std::printf("speed ratio (shell time / ours): median %.3f, min %.3f, max %.3f (goal >= 0.8)\n",
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  return 0;
}
