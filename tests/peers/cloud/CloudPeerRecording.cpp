// The recording service routes of the simulated cloud.
#include <algorithm>

#include "peers/cloud/CloudPeer.h"

namespace tessara::peers {

using platform::Value;

// Scripted data, fault settings and request log behind the query routes. Apart from its creation
// in addRecordingRoutes, the code below reaches it with mu_ held, because tests can change it
// while handlers answer from it.
struct CloudPeer::Recording {
  std::map<std::string, std::vector<Segment>> segments;
  std::map<std::string, std::vector<Event>> events;
  size_t pageSize = 50;
  struct Fault {
    RecordingFault kind = RecordingFault::None;
    // Requests still to be hit: a positive count runs down to 0, 0 means spent, and a negative
    // count is left as it is, so that fault lasts until it is replaced.
    int times = 0;
  };
  std::map<std::string, Fault> faults;  // by path; "" for all
  std::vector<Window> windows;
};

namespace {

const char* kInitiate = "/me/nvr/list/initiate";
const char* kPreview = "/me/nvr/info/preview";
const char* kTimeline = "/me/nvr/info/timeline";
const char* kEvents = "/me/device/events";

void bad(HttpExchange& ex, const std::string& why) {
  ex.respond(400, Value{{"error", why}}.dump(), "application/json");
}

// True only if the key exists, holds a string and, when expected is given, equals it. With a null
// expected the text does not matter, but a number under the key still fails.
bool isString(const Value& data, const char* key, const char* expected = nullptr) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return false;
  return !expected || it->get<std::string>() == expected;
}

}  // namespace

// Sorting after the insert keeps the list in start order whatever order a test adds in; the
// timeline answer pages from the front and takes all[0] as the earliest.
void CloudPeer::addSegment(const std::string& id, Segment s) {
  std::lock_guard lk(mu_);
  auto& v = recording_->segments[id];
  v.push_back(s);
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.start < b.start; });
}

// The stable sort leaves events with equal time stamps in the order they were added, so a test can
// predict which come first.
void CloudPeer::addEvent(const std::string& id, Event e) {
  std::lock_guard lk(mu_);
  auto& v = recording_->events[id];
  v.push_back(std::move(e));
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; });
}

// Both lists are appended to, not replaced, and sorted once at the end, which spares a sort for
// each entry. A count of 0 for segments or events skips its loop, and with it the division by that
// count.
void CloudPeer::fillDays(const std::string& id, int64_t fromMs, int days, int segmentsPerDay, int eventsPerDay) {
  constexpr int64_t kDay = 86400000;
  std::lock_guard lk(mu_);
  auto& segs = recording_->segments[id];
  auto& evs = recording_->events[id];
  // Ids go on from the number of events already held: with 3 stored, the first new one is 4.
  int64_t nextId = static_cast<int64_t>(evs.size()) + 1;
  for (int d = 0; d < days; ++d) {
    const int64_t day = fromMs + d * kDay;
    for (int i = 0; i < segmentsPerDay; ++i) {
      const int64_t step = kDay / segmentsPerDay;
      // A segment fills the first half of its step. With 4 per day the step is 21600000 ms, so the
      // second runs from day + 21600000 to day + 32400000.
      segs.push_back({day + i * step, day + i * step + step / 2});
    }
    for (int i = 0; i < eventsPerDay; ++i) evs.push_back({nextId++, day + i * (kDay / eventsPerDay) + 1});
  }
  std::sort(segs.begin(), segs.end(), [](auto& a, auto& b) { return a.start < b.start; });
  std::stable_sort(evs.begin(), evs.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; });
}

// A page of 0 would match entries yet list none, leaving has_more at 1 with nothing to move on
// from, so the size is at least 1.
void CloudPeer::setPageSize(size_t n) {
  std::lock_guard lk(mu_);
  recording_->pageSize = std::max<size_t>(1, n);
}

void CloudPeer::setRecordingFault(const std::string& path, RecordingFault fault, int times) {
  std::lock_guard lk(mu_);
  recording_->faults[path] = {fault, times};
}

std::vector<CloudPeer::Window> CloudPeer::windows() const {
  std::lock_guard lk(mu_);
  return recording_->windows;
}

// Filters the copy returned by windows(), which does its own locking, so the lock is not held
// during the loop.
std::vector<CloudPeer::Window> CloudPeer::windows(const std::string& path) const {
  std::vector<Window> out;
  for (auto& w : windows())
    if (w.path == path) out.push_back(w);
  return out;
}

void CloudPeer::clearWindows() {
  std::lock_guard lk(mu_);
  recording_->windows.clear();
}

// Puts a fresh store in place, so it has to run before data or faults are scripted. One handler
// then serves the four paths and branches on req.path.
void CloudPeer::addRecordingRoutes() {
  recording_ = std::make_shared<Recording>();
  auto handler = [this](HttpExchange& ex) {
    const auto& req = ex.request();
    if (req.method != "POST") return bad(ex, "method");
    if (!checkToken(ex)) return;
    const Value body = Value::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("data") || !body["data"].is_object())
      return bad(ex, "envelope");
    const Value& data = body["data"];
    if (!isString(data, "tessara_id")) return bad(ex, "tessara_id");
    for (const char* k : {"start_ts", "end_ts"})
      if (!data.contains(k) || !(data[k].is_number_integer() || data[k].is_number_unsigned())) return bad(ex, k);
    if (req.path == kPreview &&
        !(isString(data, "asc") && isString(data, "type", "ss") && isString(data, "livedelay", "36000")))
      return bad(ex, "preview fields");
    if (req.path == kEvents && !isString(data, "sort", "asc")) return bad(ex, "sort");
    const std::string id = data["tessara_id"];
    const int64_t start = data["start_ts"].get<int64_t>(), end = data["end_ts"].get<int64_t>();

    RecordingFault fault = RecordingFault::None;
    Value answer;
    {
      std::lock_guard lk(mu_);
      // Logged after validation but before the fault is chosen: a request answered with a scripted
      // 500 still shows up in windows(), one refused with 400 does not.
      recording_->windows.push_back({req.path, id, start, end, req.tls});
      for (const std::string& key : {req.path, std::string()}) {
        auto it = recording_->faults.find(key);
        if (it == recording_->faults.end() || it->second.times == 0) continue;
        fault = it->second.kind;
        if (it->second.times > 0) --it->second.times;
        break;
      }
      const size_t page = recording_->pageSize;
      if (req.path == kInitiate) {
        answer = {{"data", {{"session_id", "sess-" + id}}}};
      } else if (req.path == kPreview) {
        // Pictures of its own, on the port that was asked.
        answer = {{"data", Value::object()},
                  {"List", Value::array({std::string(req.tls ? "https://" : "http://") + site(req.tls) +
                                         "/me/nvr/picture/" + id + "/" + std::to_string(start) + ".jpg"})}};
      } else if (req.path == kTimeline) {
        Value info = Value::array();
        size_t matched = 0;
        for (const auto& s : recording_->segments[id]) {
          if (s.start < start || s.start > end) continue;
          if (matched++ < page) info.push_back({s.start, s.end});
        }
        if (fault == RecordingFault::StuckMore) {
          // The device's first segment whatever the window: a service that does not move on.
          const auto& all = recording_->segments[id];
          info = all.empty() ? Value::array() : Value::array({Value::array({all[0].start, all[0].end})});
        }
        answer = {{"data", {{"tessara_id", id}, {"info", info}, {"has_more", matched > page ? 1 : 0}}}};
      } else {
        Value list = Value::array();
        size_t matched = 0;
        for (const auto& e : recording_->events[id]) {
          if (e.timestamp < start || e.timestamp > end) continue;
          if (matched++ < page)
            list.push_back({{"id", e.id},
                            {"timestamp", e.timestamp},
                            {"source", e.source},
                            {"name", e.name},
                            {"policy", e.policy}});
        }
        if (fault == RecordingFault::StuckMore) {
          const auto& all = recording_->events[id];
          list = all.empty() ? Value::array() : Value::array({{{"id", all[0].id}, {"timestamp", all[0].timestamp}}});
        }
        answer = {{"data", {{"tessara_id", id}, {"list", list}, {"has_more", matched > page ? 1 : 0}}}};
      }
    }
    switch (fault) {
      case RecordingFault::Status500:
        // The cast drops whatever respond returns, so that the returns in this lambda agree on
        // void, as its deduced return type requires.
        return (void)ex.respond(500, "internal error", "text/plain");
      case RecordingFault::NoData:
        return (void)ex.respond(200, R"({"error":"no such device"})", "application/json");
      case RecordingFault::NonJson:
        return (void)ex.respond(200, "<html>maintenance</html>", "text/html");
      case RecordingFault::Array:
        return (void)ex.respond(200, "[1,2,3]", "application/json");
      case RecordingFault::StuckMore:
        answer["data"]["has_more"] = 1;
        break;
      case RecordingFault::HostileId:
        answer["data"]["tessara_id"] = "X\"; DROP TABLE \"t_" + id + "\"; --";
        break;
      case RecordingFault::Stall:
        ++stalled_;
        ex.stall(std::chrono::seconds(30));
        --stalled_;
        return;
      case RecordingFault::None:
        break;
    }
    ex.respond(200, answer.dump(), "application/json");
  };
  for (const char* p : {kInitiate, kPreview, kTimeline, kEvents}) route(p, handler);
}

}  // namespace tessara::peers
