// The background update of the cloud recording cache: one worker, device by device, day by day.
#include <cstdio>

#include "LRLog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tessaraDuduvEDIModule.h"
#include "tessaraDuduvEDIModule_private.h"

using platform::Value;
using Bind = SQLiteManager::Bind;

namespace {

// The NUMERIC affinity makes SQLite store the digit texts of a row as numbers, so ORDER BY and the
// comparisons with a bound time go by value, not character by character.
const SQLiteManager::Columns kTimelineColumns = {{"start_time", "NUMERIC"}, {"end_time", "NUMERIC"}};
const SQLiteManager::Columns kEventColumns = {
    {"event_id", "NUMERIC"}, {"timestamp", "NUMERIC"}, {"source", "TEXT"}, {"name", "TEXT"}, {"policy", "TEXT"}};

// A segment seen again (a refetch, overlapping windows) is one row; a segment that has grown since
// is updated in place, and a hidden one stays hidden.
const std::string kSegmentUpsert =
    "ON CONFLICT(\"start_time\") DO UPDATE SET end_time=excluded.end_time WHERE excluded.end_time>end_time";

// The number becomes part of the SQL text, so callers check it with isValidDeviceNumber first.
// createDataTable, save and visibleCount take this bare form; SQL written out by hand takes
// quotedTable.
std::string tableName(const char* prefix, const std::string& no) {
  return std::string(prefix) + no;
}

std::string quotedTable(const char* prefix, const std::string& no) {
  return SQLiteManager::quoted(tableName(prefix, no));
}

// "%f" never switches to an exponent: 1700000000000 becomes "1700000000000.000000", which numberOf
// reads back to the same value.
std::string ms(double t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", t);
  return buf;
}

// Replaces the whole object, so nothing of an earlier window survives. The walks read the same
// keys, "end_Time" with its capital T included.
void setWindow(Value& paging, bool more, double start = 0, double end = 0) {
  paging = Value::object();
  paging["hasMore"] = more ? "1" : "0";
  if (more) {
    paging["start_time"] = ms(start);
    paging["end_Time"] = ms(end);
  }
}

// A missing or unreadable time gives -1, which the requests raise to 0 before they convert it to
// unsigned.
double numberOf(const Value& paging, const char* key) {
  try {
    return std::stod(platform::stringValue(paging, key));
  } catch (...) {
    return -1;
  }
}

// A walk ends after this many pages at most, whatever the service answers (a month of days with
// generous paging); the per-page progress rule normally ends it far sooner.
constexpr int kMaxPagesPerWalk = 20000;

}  // namespace

// On a thread that has no stop flag the pointer is null, so nothing there counts as cancelled.
bool tessaraDuduvEDIModule::cancelled() const {
  return duduvedi::tl_cancel && duduvedi::tl_cancel->load();
}

// The three results are taken before they are combined, so a failure of one table does not keep
// the others from being created.
bool tessaraDuduvEDIModule::createDeviceTables(const std::string& no) {
  if (!isValidDeviceNumber(no)) return false;
  // Events are unique by time first, so the same key also serves the reads by time range.
  const bool t = sql_->createDataTable(tableName("t_", no), kTimelineColumns, {"start_time"});
  const bool e = sql_->createDataTable(tableName("e_", no), kEventColumns, {"timestamp", "event_id"});
  const bool h = sql_->createDataTable(tableName("h_", no), kEventColumns, {"timestamp", "event_id"});
  return t && e && h;
}

// With [1000, 5000] stored, a fetched [1000, 8000] moves the end to 8000, while [1000, 4000]
// changes nothing. The clause never touches the enable column.
const std::string& tessaraDuduvEDIModule::segmentUpsert() {
  return kSegmentUpsert;
}

// Works by two ages: a segment that ended 31 days ago is deleted, one that ended 10 days ago stays
// in the table with enable set to 0. The number is not checked here, so callers must have done it.
void tessaraDuduvEDIModule::prune(const std::string& no, double now) {
  const double monthAgo = now - kThirtyDaysMs;
  const double weekAgo = now - kSevenDaysMs;
  const std::string t = quotedTable("t_", no), e = quotedTable("e_", no), h = quotedTable("h_", no);
  sql_->transaction([&] {
    // Every row past 30 days goes, hidden or not; the history keeps its newest row, where the
    // event update resumes.
    sql_->execute("DELETE FROM " + t + " WHERE end_time<?", {Bind(monthAgo)});
    sql_->execute("DELETE FROM " + e + " WHERE timestamp<?", {Bind(monthAgo)});
    // The id breaks a tie between events of the same time, so exactly one row is spared.
    sql_->execute("DELETE FROM " + h + " WHERE timestamp<? AND id<>(SELECT id FROM " + h +
                      " ORDER BY timestamp DESC, id DESC LIMIT 1)",
                  {Bind(monthAgo)});
    // The end is what is compared with the week limit, so a segment that began before the limit
    // and ended after it stays visible.
    sql_->execute("UPDATE " + t + " SET enable='0' WHERE enable=1 AND start_time>? AND end_time<?",
                  {Bind(monthAgo), Bind(weekAgo)});
    sql_->execute("UPDATE " + e + " SET enable='0' WHERE enable=1 AND timestamp>? AND timestamp<?",
                  {Bind(monthAgo), Bind(weekAgo)});
    return true;
  });
}

// Takes the bare table name and quotes it itself. The updates compare the count before and after a
// fetch to learn whether rows were added.
size_t tessaraDuduvEDIModule::visibleCount(const std::string& table) {
  auto rows = sql_->find("SELECT COUNT(*) AS n FROM " + SQLiteManager::quoted(table) + " WHERE enable=1");
  return rows.empty() ? 0 : static_cast<size_t>(std::stoull(rows[0]["n"]));
}

// Only pairs with two valid times are stored and counted. Without one, or with a refused number,
// last stays empty and the caller cannot resume inside the window.
tessaraDuduvEDIModule::PageStored tessaraDuduvEDIModule::storeTimelinePage(const std::string& no, const Value& data) {
  PageStored stored;
  if (!isValidDeviceNumber(no)) return stored;
  const auto segments = duduvedi::segmentsOf(data);
  // The rows of a page land together or not at all; the table is the one of the device asked
  // for, whatever the answer names.
  const std::string t = tableName("t_", no);
  sql_->transaction([&] {
    for (const auto& [s, e] : segments) {
      Value row = {{"start_time", s}, {"end_time", e}};
      if (lrlog::enabled()) lrlog::write("[TimeLine][SQLite][Save] s=" + s + " / e=" + e);
      sql_->save(row, t, kSegmentUpsert);
    }
    return true;
  });
  stored.count = segments.size();
  // The start is reported, not the end: after a final pair of 5000 and 9000 the next request
  // begins at 5001.
  if (!segments.empty()) stored.last = duduvedi::timeOf(Value(segments.back().first));
  return stored;
}

// Each event goes to both the e_ and the h_ table. The count covers all items of the list, while
// last comes only from an item with a usable time.
tessaraDuduvEDIModule::PageStored tessaraDuduvEDIModule::storeEventPage(const std::string& no, const Value& data) {
  PageStored stored;
  if (!isValidDeviceNumber(no)) return stored;
  const std::string e = tableName("e_", no), h = tableName("h_", no);
  sql_->transaction([&] {
    if (!data.is_object() || !data.contains("list") || !data["list"].is_array()) return true;
    for (const auto& ev : data["list"]) {
      ++stored.count;
      if (!ev.is_object() || !ev.contains("timestamp")) continue;
      const auto ts = duduvedi::timeOf(ev["timestamp"]);
      if (!ts) continue;
      // Absent fields become -1. Two events without an id at the same time therefore share one
      // key, and the second is ignored.
      Value row = {{"event_id", platform::describe(ev.value("id", Value(-1)))},
                   {"timestamp", duduvedi::timeText(ev["timestamp"])},
                   {"source", ev.value("source", Value("-1"))},
                   {"name", ev.value("name", Value("-1"))},
                   {"policy", ev.value("policy", Value("-1"))}};
      if (lrlog::enabled())
        lrlog::write("[EventList][SQLite][Save] id=" + platform::stringValue(row, "event_id") +
                     " / t=" + platform::stringValue(row, "timestamp"));
      // The two saves get separate objects, so both tables start from the same values whatever the
      // first save does to its row.
      Value copy = row;
      sql_->save(copy, h, "OR IGNORE");
      // An event fetched again leaves the existing row alone, so one that prune has hidden stays
      // hidden.
      sql_->save(row, e, "OR IGNORE");
      stored.last = *ts;
    }
    return true;
  });
  return stored;
}

// Fetches one page and leaves in paging the window to ask for next. The caller passes an empty
// object; where nothing is written to it, the walk ends.
void tessaraDuduvEDIModule::getDuduvEDITimelineListWithTessaraId(const std::string& no, double start, double end,
                                                                 Value& paging) {
  if (!isValidDeviceNumber(no)) return;
  const double now = now_.load();
  Reply r = post("/me/nvr/info/timeline",
                 Value{{"tessara_id", no},
                       {"start_ts", static_cast<uint64_t>(start < 0 ? 0 : start)},
                       {"end_ts", static_cast<uint64_t>(end < 0 ? 0 : end)}},
                 "TimeLine");
  if (!r.ok) {
    // A failed window that lies in the past is skipped in favour of the following day, so one bad
    // day does not block the later ones. After a cancel paging stays empty.
    if (end <= now && !cancelled()) setWindow(paging, true, end, end + kOneDayMs);
    return;
  }
  const Value& data = r.answer["data"];
  const PageStored stored = storeTimelinePage(no, data);
  if (duduvedi::hasMore(data) && stored.last) {
    // Resume after the page's last segment; a service that reports more without moving on ends
    // this window instead of repeating it.
    const double next = *stored.last + 1;
    // With start 1000 and a last segment at 5000 the next window begins at 5001. A last segment at
    // 900 gives 901, which is no progress, and control falls through to the day step.
    if (next > start) {
      setWindow(paging, true, next, end);
      return;
    }
  }
  // A finished day brings in its events as well, before the walk moves on. Further pages of a day
  // keep the same end, so this runs when the day is through and not for each page.
  if (end < now) {
    eventWalk(no, end - kOneDayMs, end);
    setWindow(paging, true, end, end + kOneDayMs);
    return;
  }
  // The window has reached the present, so the walk ends here.
  setWindow(paging, false);
}

// Works like the timeline request, but asks for ascending order, so that the last stored event is
// the newest of the page and can serve as the resume point.
void tessaraDuduvEDIModule::getDuduvEDIEventListWithTessaraId(const std::string& no, double start, double end,
                                                              Value& paging) {
  if (!isValidDeviceNumber(no)) return;
  const double now = now_.load();
  Reply r = post("/me/device/events",
                 Value{{"tessara_id", no},
                       {"start_ts", static_cast<uint64_t>(start < 0 ? 0 : start)},
                       {"end_ts", static_cast<uint64_t>(end < 0 ? 0 : end)},
                       {"sort", "asc"}},
                 "EventList");
  if (!r.ok) {
    if (end <= now && !cancelled()) setWindow(paging, true, end, end + kOneDayMs);
    return;
  }
  const Value& data = r.answer["data"];
  const PageStored stored = storeEventPage(no, data);
  // Paging stays as the caller passed it, and an empty object ends the walk.
  if (!duduvedi::hasMore(data)) return;
  if (stored.last && stored.count > 0 && *stored.last + 1 > start) {
    setWindow(paging, true, *stored.last + 1, end);
    return;
  }
  // More reported without anything to move on from: the next day, up to now.
  if (end < now) setWindow(paging, true, end + 1, end + kOneDayMs);
}

// The first request is made outside the loop and pages starts at 1, so the limit counts all
// requests of the walk.
void tessaraDuduvEDIModule::timelineWalk(const std::string& no, double start, double end) {
  Value paging = Value::object();
  getDuduvEDITimelineListWithTessaraId(no, start, end, paging);
  for (int pages = 1; pages < kMaxPagesPerWalk && platform::stringValue(paging, "hasMore") == "1" && !cancelled();
       ++pages) {
    const double s = numberOf(paging, "start_time"), e = numberOf(paging, "end_Time");
    // Cleared before each request, after the window was read from it: a request that writes
    // nothing must not leave the old "1" behind, or the same window would be asked for again.
    paging = Value::object();
    getDuduvEDITimelineListWithTessaraId(no, s, e, paging);
  }
}

// Runs on its own in both updates and also nested in a timeline walk, once a past day is finished.
// A cancel stops it between two pages.
void tessaraDuduvEDIModule::eventWalk(const std::string& no, double start, double end) {
  Value paging = Value::object();
  getDuduvEDIEventListWithTessaraId(no, start, end, paging);
  for (int pages = 1; pages < kMaxPagesPerWalk && platform::stringValue(paging, "hasMore") == "1" && !cancelled();
       ++pages) {
    const double s = numberOf(paging, "start_time"), e = numberOf(paging, "end_Time");
    paging = Value::object();
    getDuduvEDIEventListWithTessaraId(no, s, e, paging);
  }
}

void tessaraDuduvEDIModule::updateTimeLineDataWithTessaraId(deviceDBInfo& device) {
  const std::string no = device.tessaraID;
  if (!isValidDeviceNumber(no)) {
    lrlog::write("[TimeLine]device number refused: " + no);
    return;
  }
  const double now = refreshNow();
  // The tables must exist before prune, whose SQL names all three.
  createDeviceTables(no);
  prune(no, now);
  const std::string t = tableName("t_", no);
  // Resume at the newest visible segment's start: it is fetched again and replaced in place (it
  // may have grown), and kept should that page fail.
  auto newest = sql_->find("SELECT start_time FROM " + SQLiteManager::quoted(t) +
                           " WHERE enable=1 ORDER BY start_time DESC LIMIT 1");
  // Seven days back is both the default for an empty table and the lower limit: a visible segment
  // that began eight days ago still resumes at seven.
  double resume = now - kSevenDaysMs;
  if (!newest.empty()) {
    try {
      resume = std::max(std::stod(newest[0]["start_time"]), now - kSevenDaysMs);
    } catch (...) {
    }
  }
  // Counted after prune and before the fetch, so rows just hidden do not look like a change. A
  // segment that merely grew leaves the count as it was.
  const size_t kept = visibleCount(t);
  timelineWalk(no, resume, resume + kOneDayMs);
  // The timeline walk fetches events only for windows that end before now, so the last 24 hours
  // are asked for separately.
  if (!cancelled()) eventWalk(no, now - kOneDayMs, now);
  if (visibleCount(t) != kept) {
    std::lock_guard lk(mu_);
    device.hasNewData = true;
  }
}

// Resumes from the h_ table instead of e_, because prune always leaves the newest row there,
// however old it is.
void tessaraDuduvEDIModule::updateEventListDataWithTessaraId(deviceDBInfo& device) {
  const std::string no = device.tessaraID;
  if (!isValidDeviceNumber(no)) {
    lrlog::write("[EventList]device number refused: " + no);
    return;
  }
  const double now = refreshNow();
  createDeviceTables(no);
  prune(no, now);
  const std::string e = tableName("e_", no);
  const size_t before = visibleCount(e);
  auto last = sql_->find("SELECT timestamp FROM " + quotedTable("h_", no) + " ORDER BY timestamp DESC LIMIT 1");
  double resume = now - kSevenDaysMs;
  if (!last.empty()) {
    try {
      // One millisecond past the newest event, which is already stored: after 5000 the window
      // begins at 5001.
      resume = std::stod(last[0]["timestamp"]) + 1;
    } catch (...) {
    }
  }
  eventWalk(no, resume, resume + kOneDayMs);
  if (visibleCount(e) != before) {
    std::lock_guard lk(mu_);
    device.hasNewData = true;
  }
}

// The values are copied under the lock and the posted task owns the copy, so it does not depend on
// the device record later.
void tessaraDuduvEDIModule::announce(const deviceDBInfo& device, bool timeline) {
  Value object;
  {
    std::lock_guard lk(mu_);
    object = Value{{"ID", device.tessaraID}, {"isUpdated", true}, {"hasNewData", device.hasNewData}};
  }
  // The hub's observers run on the main loop, never on this worker.
  platform::RunLoop::main().post([object, timeline] {
    auto& center = platform::NotificationCenter::defaultCenter();
    // A timeline pass has fetched events too, so it announces both.
    if (timeline) center.post("cloud_nvr_time", object);
    center.post("cloud_nvr_event", object);
  });
}

// A cancel is noticed between devices: the one in progress is still marked and announced, and the
// rest stay unmarked.
void tessaraDuduvEDIModule::collectTimelineDatabyList(const std::vector<std::shared_ptr<deviceDBInfo>>& list) {
  lrlog::write("-[tessaraDuduvEDIModule collectTimelineDatabyList:] runing!!!!");
  for (const auto& device : list) {
    if (cancelled()) break;
    updateTimeLineDataWithTessaraId(*device);
    {
      std::lock_guard lk(mu_);
      // Set once the device has been handled: startUpdateDataWithType counts these marks to tell a
      // finished pass from one stopped part-way.
      device->isUpdating = true;
    }
    announce(*device, true);
  }
  // The connection belongs to this thread, so it has to be closed here, before the thread ends.
  sql_->closeThreadConnection();
  lrlog::write("-[tessaraDuduvEDIModule collectTimelineDatabyList:] end!!!!");
}

void tessaraDuduvEDIModule::collectEventDatabyList(const std::vector<std::shared_ptr<deviceDBInfo>>& list) {
  lrlog::write("-[tessaraDuduvEDIModule collectEventDatabyList:] runing!!!!");
  for (const auto& device : list) {
    if (cancelled()) break;
    updateEventListDataWithTessaraId(*device);
    {
      std::lock_guard lk(mu_);
      device->isUpdating = true;
    }
    announce(*device, false);
  }
  sql_->closeThreadConnection();
  lrlog::write("-[tessaraDuduvEDIModule collectEventDatabyList:] end!!!!");
}

// The vector is a copy but the records are shared with the worker, so their flags may only be read
// or changed under mu_.
std::vector<std::shared_ptr<deviceDBInfo>> tessaraDuduvEDIModule::timelineDeviceList() const {
  std::lock_guard lk(mu_);
  return list_;
}

// A running pass keeps the copy it took at its start; the new list counts from the next pass.
void tessaraDuduvEDIModule::setTimelineDeviceList(std::vector<std::shared_ptr<deviceDBInfo>> list) {
  std::lock_guard lk(mu_);
  list_ = std::move(list);
}

bool tessaraDuduvEDIModule::checkDBFirstRound(bool timeline) const {
  std::lock_guard lk(mu_);
  return timeline ? firstRoundTimeline_ : firstRoundEvent_;
}

// Also true while a worker is still in its pause before the pass.
bool tessaraDuduvEDIModule::isUpdateRunning() const {
  std::lock_guard lk(mu_);
  return workerActive_;
}

// With three devices, three marks mean a finished pass and a delayed restart; two marks mean a
// stopped one and an immediate start. An empty list never counts as finished.
void tessaraDuduvEDIModule::startUpdateDataWithType() {
  std::unique_lock lk(mu_);
  if (workerActive_) return;  // a pass is under way: one worker at most
  size_t updating = 0;
  for (const auto& d : list_) updating += d->isUpdating ? 1 : 0;
  const bool allDone = !list_.empty() && updating == list_.size();
  if (allDone) firstRoundTimeline_ = true;
  // A finished pass starts again after a pause (in the worker, never on the caller's thread); a
  // pass that was stopped part-way starts over.
  for (auto& d : list_) d->isUpdating = false;
  // startWorker locks mu_ itself, so the lock is released first. It checks workerActive_ again
  // because another caller may get in between.
  lk.unlock();
  startWorker(allDone);
}

void tessaraDuduvEDIModule::startUpdateDataOnce() {
  // Stopping waits for the old worker, which could otherwise set marks again after they are
  // cleared below.
  stop();
  {
    std::lock_guard lk(mu_);
    for (auto& d : list_) d->isUpdating = false;
  }
  startWorker(false);
}

void tessaraDuduvEDIModule::startWorker(bool delayed) {
  std::lock_guard lk(mu_);
  if (workerActive_) return;
  // The previous worker has left its last locked step, so joining it here returns at once.
  if (worker_.joinable()) worker_.join();
  workerActive_ = true;
  // Each worker gets a flag of its own, so a flag set for a stopped worker cannot be cleared by
  // starting the next.
  workerCancel_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread(&tessaraDuduvEDIModule::runWorker, this, workerCancel_, delayed);
}

// The shared pointer is held by value and keeps the flag alive while tl_cancel points to it, even
// after stop has dropped the module's reference.
void tessaraDuduvEDIModule::runWorker(std::shared_ptr<std::atomic<bool>> cancel, bool delayed) {
  duduvedi::tl_cancel = cancel.get();
  std::vector<std::shared_ptr<deviceDBInfo>> list;
  {
    std::unique_lock lk(mu_);
    if (delayed) {
      const auto pause = std::chrono::milliseconds(platform::settingInt("cloudrecording", "restart_delay_ms", 3000));
      // The wait releases mu_, so stop can get in. The condition is tested before waiting too, so
      // a stop that came earlier is not slept through.
      waitCv_.wait_for(lk, pause, [&] { return cancel->load(); });
    }
    // Copied after the pause, so a list set in the meantime is the one used.
    list = list_;
  }
  if (!cancel->load()) collectTimelineDatabyList(list);
  duduvedi::tl_cancel = nullptr;
  std::lock_guard lk(mu_);
  // After stop a newer worker may already be active; only the worker whose flag is still the
  // current one may clear the state.
  if (workerCancel_ == cancel) workerActive_ = false;
}

// The thread is moved out under the lock but joined without it, because the worker needs mu_ to
// finish. It must not be called on the worker thread, which would then join itself.
void tessaraDuduvEDIModule::stop() {
  std::thread worker;
  {
    std::lock_guard lk(mu_);
    // Set under mu_, so the pausing worker cannot test its condition just before and then miss the
    // notification.
    if (workerCancel_) workerCancel_->store(true);
    worker = std::move(worker_);
    workerActive_ = false;
    workerCancel_.reset();
  }
  waitCv_.notify_all();
  if (worker.joinable()) worker.join();
}
