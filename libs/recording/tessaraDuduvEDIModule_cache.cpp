// The cache reads of the cloud recording module. Tables are named only from the requested device
// number (pattern-checked, quoted); every time is a bound value.
#include "LRLog.h"
#include "tessaraDuduvEDIModule.h"
#include "tessaraDuduvEDIModule_private.h"

using platform::Value;
using Bind = SQLiteManager::Bind;

namespace {

// Callers check the number with isValidDeviceNumber() first. Quoting is needed because a number
// may hold a hyphen, which SQL would otherwise read as a minus, as in t_cam-01.
std::string table(const char* prefix, const std::string& no) {
  return SQLiteManager::quoted(std::string(prefix) + no);
}

Value rowValue(const SQLiteManager::Row& row) {
  Value v = Value::object();
  for (const auto& [k, text] : row) v[k] = text;
  return v;
}

// A missing, empty or non-numeric column gives 0 instead of an exception, so one odd row does not
// stop a whole list.
double timeOfRow(const SQLiteManager::Row& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) return 0;
  try {
    return std::stod(it->second);
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::vector<TimelineInfo> tessaraDuduvEDIModule::getTimelineListWithTessaraId(const std::string& no, double start,
                                                                              double end) {
  std::vector<TimelineInfo> out;
  if (!isValidDeviceNumber(no)) return out;
  const std::string t = table("t_", no);
  SQLiteManager::Rows rows;
  // A bound of 0 leaves that side open. Both bounds are exclusive and the whole segment has to lie
  // inside: for 1000 to 5000, a segment 1500-4000 is returned, while 1000-2000 and 4000-6000 are
  // not.
  if (start == 0 && end == 0) {
    rows = sql_->find("SELECT * FROM " + t + " WHERE enable=1 ORDER BY id");
  } else if (start != 0 && end != 0) {
    rows = sql_->find("SELECT * FROM " + t + " WHERE start_time>? AND end_time<? AND enable=1 ORDER BY id",
                      {Bind(start), Bind(end)});
  } else if (start != 0) {
    rows = sql_->find("SELECT * FROM " + t + " WHERE start_time>? AND enable=1 ORDER BY id", {Bind(start)});
  } else {
    rows = sql_->find("SELECT * FROM " + t + " WHERE end_time<? AND enable=1 ORDER BY id", {Bind(end)});
  }
  for (const auto& row : rows) {
    TimelineInfo info = TimelineInfo::initWithParams(rowValue(row));
    // The preview addresses are made at each read, so they carry the current token and not one
    // from when the row was stored.
    info.previewImg_url = getDuduvEDISnapshotWithTessaraId(no, timeOfRow(row, "start_time"));
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<EventInfo> tessaraDuduvEDIModule::getEventListWithTessaraId(const std::string& no, double start,
                                                                        double end) {
  std::vector<EventInfo> out;
  if (!isValidDeviceNumber(no)) return out;
  const std::string e = table("e_", no);
  SQLiteManager::Rows rows;
  // The pairs -1/-1 and -100/-100 are selectors, not times. They must be tested before the general
  // branches, since both values are non-zero and would otherwise run as a time range.
  if (start == -1 && end == -1) {
    rows = sql_->find("SELECT * FROM " + table("h_", no) + " WHERE enable=1 ORDER BY id");
  } else if (start == -100 && end == -100) {
    // The first event inside each visible segment.
    for (const auto& seg :
         sql_->find("SELECT start_time, end_time FROM " + table("t_", no) + " WHERE enable=1 ORDER BY id")) {
      // Both ends are inclusive here, unlike the ranges below. A segment without a visible event
      // adds nothing, and an event on a shared edge can appear twice: with segments 1000-2000 and
      // 2000-3000, a lone event at 2000 is returned for both.
      auto first = sql_->find(
          "SELECT * FROM " + e + " WHERE timestamp>=? AND timestamp<=? AND enable=1 ORDER BY timestamp ASC LIMIT 1",
          {Bind(timeOfRow(seg, "start_time")), Bind(timeOfRow(seg, "end_time"))});
      rows.insert(rows.end(), first.begin(), first.end());
    }
  } else if (start == 0 && end == 0) {
    rows = sql_->find("SELECT * FROM " + e + " WHERE enable=1 ORDER BY id");
  } else if (start != 0 && end != 0) {
    rows = sql_->find("SELECT * FROM " + e + " WHERE timestamp>? AND timestamp<? AND enable=1 ORDER BY id",
                      {Bind(start), Bind(end)});
  } else if (start != 0) {
    rows = sql_->find("SELECT * FROM " + e + " WHERE timestamp>? AND enable=1 ORDER BY id", {Bind(start)});
  } else {
    rows = sql_->find("SELECT * FROM " + e + " WHERE timestamp<? AND enable=1 ORDER BY id", {Bind(end)});
  }
  for (const auto& row : rows) {
    EventInfo info = EventInfo::initWithParams(rowValue(row));
    info.previewImg_url = getDuduvEDISnapshotWithTessaraId(no, timeOfRow(row, "timestamp"));
    out.push_back(std::move(info));
  }
  return out;
}

std::optional<TimelineInfo> tessaraDuduvEDIModule::getLatestTimelineRecordWithTessaraId(const std::string& no) {
  if (!isValidDeviceNumber(no)) return std::nullopt;
  // enable is not tested, so a hidden row can be the latest. The order is by end_time, not by
  // insertion.
  auto rows = sql_->find("SELECT * FROM " + table("t_", no) + " ORDER BY end_time DESC LIMIT 1");
  if (rows.empty()) return std::nullopt;
  TimelineInfo info = TimelineInfo::initWithParams(rowValue(rows[0]));
  info.previewImg_url = getDuduvEDISnapshotWithTessaraId(no, timeOfRow(rows[0], "start_time"));
  return info;
}

std::optional<EventInfo> tessaraDuduvEDIModule::getLatestEventRecordWithTessaraId(const std::string& no) {
  if (!isValidDeviceNumber(no)) return std::nullopt;
  // Looks at the event table alone, hidden rows included, so the result can be empty while the
  // history table still has a row.
  auto rows = sql_->find("SELECT * FROM " + table("e_", no) + " ORDER BY timestamp DESC LIMIT 1");
  if (rows.empty()) return std::nullopt;
  EventInfo info = EventInfo::initWithParams(rowValue(rows[0]));
  info.previewImg_url = getDuduvEDISnapshotWithTessaraId(no, timeOfRow(rows[0], "timestamp"));
  return info;
}

void tessaraDuduvEDIModule::resetSQLiteFile() {
  // The update has to end first, as a worker still storing a page would be using the file that is
  // being deleted.
  stop();
  sql_->removeDatabaseFile();
}
