// The recording service routes of the simulated clouds and what they play back.
#include "peers/cloud/CloudRecordingService.h"

#include <algorithm>
#include <chrono>

#include "peers/HlsMedia.h"
#include "peers/camera/CameraMedia.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

using platform::Value;

namespace {

const char* kInitiate = "/me/nvr/list/initiate";
const char* kPreview = "/me/nvr/info/preview";
const char* kTimeline = "/me/nvr/info/timeline";
const char* kEvents = "/me/device/events";

void bad(HttpExchange& ex, const std::string& why) {
  ex.respond(400, Value{{"error", why}}.dump(), "application/json");
}

// Leaving out expected asks only for a string, as for "asc"; passing it asks for that very text,
// as for "livedelay", where the number 36000 fails and "36000" passes.
bool isString(const Value& data, const char* key, const char* expected = nullptr) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return false;
  return !expected || it->get<std::string>() == expected;
}

// Accepts whatever starts with the prefix that serveQuery puts before the device id in its
// initiate answer; no list of sessions is consulted. A missing parameter reads as "" and fails.
bool isSession(const HttpExchange& ex) {
  return ex.request().param("session").value_or("").rfind("sess-", 0) == 0;
}

}  // namespace

CloudRecordingService::CloudRecordingService(TokenCheck tokenOk) : tokenOk_(std::move(tokenOk)) {}

// Re-sorted on insert, because serveQuery lists in stored order and StuckMore repeats element 0 as
// the earliest.
void CloudRecordingService::addSegment(const std::string& id, Segment s) {
  std::lock_guard lk(mu_);
  auto& v = segments_[id];
  v.push_back(s);
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.start < b.start; });
}

void CloudRecordingService::addEvent(const std::string& id, Event e) {
  std::lock_guard lk(mu_);
  auto& v = events_[id];
  v.push_back(std::move(e));
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; });
}

// Adds to what the device already has and sorts afterwards, so the results of several calls mix in
// time order.
void CloudRecordingService::fillDays(const std::string& id, int64_t fromMs, int days, int segmentsPerDay,
                                     int eventsPerDay) {
  constexpr int64_t kDay = 86400000;
  std::lock_guard lk(mu_);
  auto& segs = segments_[id];
  auto& evs = events_[id];
  int64_t nextId = static_cast<int64_t>(evs.size()) + 1;
  for (int d = 0; d < days; ++d) {
    const int64_t day = fromMs + d * kDay;
    for (int i = 0; i < segmentsPerDay; ++i) {
      const int64_t step = kDay / segmentsPerDay;
      segs.push_back({day + i * step, day + i * step + step / 2});
    }
    // The added 1 ms keeps events off the exact start of the day. With 24 per day the first two
    // fall at day + 1 and day + 3600001.
    for (int i = 0; i < eventsPerDay; ++i) evs.push_back({nextId++, day + i * (kDay / eventsPerDay) + 1});
  }
  std::sort(segs.begin(), segs.end(), [](auto& a, auto& b) { return a.start < b.start; });
  std::stable_sort(evs.begin(), evs.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; });
}

void CloudRecordingService::setPageSize(size_t n) {
  std::lock_guard lk(mu_);
  pageSize_ = std::max<size_t>(1, n);
}

// Replaces an earlier fault for the path along with its remaining count. Fault::None with a
// non-zero count also masks, for that path, the fault set under "".
void CloudRecordingService::setFault(const std::string& path, Fault fault, int times) {
  std::lock_guard lk(mu_);
  faults_[path] = {fault, times};
}

std::vector<CloudRecordingService::Window> CloudRecordingService::windows() const {
  std::lock_guard lk(mu_);
  return windows_;
}

std::vector<CloudRecordingService::Window> CloudRecordingService::windows(const std::string& path) const {
  std::vector<Window> out;
  for (auto& w : windows())
    if (w.path == path) out.push_back(w);
  return out;
}

void CloudRecordingService::clearWindows() {
  std::lock_guard lk(mu_);
  windows_.clear();
}

// Answers 401 itself when it returns false, so the caller just leaves. An empty tokenOk_ accepts
// no token. Neither caller holds mu_ here, so the callback can lock a mutex of its own.
bool CloudRecordingService::checkToken(HttpExchange& ex) {
  if (tokenOk_ && tokenOk_(ex.request().param("access_token").value_or(""))) return true;
  ex.respond(401, R"({"error":"invalid_token"})", "application/json");
  return false;
}

// Method, token, envelope and fields are checked in that order, and the first failure answers and
// ends the request. The answer is then built as a value under the lock, and the fault is applied
// to it last, with the lock released.
void CloudRecordingService::serveQuery(HttpExchange& ex) {
  const auto& req = ex.request();
  if (req.method != "POST") return bad(ex, "method");
  if (!checkToken(ex)) return;
  // With exceptions turned off, a malformed body comes back as a discarded value and ends in a 400
  // rather than a throw. The contains test must come before body["data"] is read, as the const
  // operator[] needs an existing key.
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

  Fault fault = Fault::None;
  Value answer;
  {
    std::lock_guard lk(mu_);
    windows_.push_back({req.path, id, start, end, req.tls});
    // The path's own fault wins over the "" one, and a spent entry is passed over. With times 2 on
    // the path, the first two requests get that fault and the third falls to the "" fault if one
    // is set.
    for (const std::string& key : {req.path, std::string()}) {
      auto it = faults_.find(key);
      if (it == faults_.end() || it->second.times == 0) continue;
      fault = it->second.kind;
      if (it->second.times > 0) --it->second.times;
      break;
    }
    const size_t page = pageSize_;
    if (req.path == kInitiate) {
      answer = {{"data", {{"session_id", "sess-" + id}}}};
    } else if (req.path == kPreview) {
      // Pictures of its own, on the host and scheme the client asked.
      answer = {{"data", Value::object()},
                {"List", Value::array({std::string(req.tls ? "https://" : "http://") + req.header("Host") +
                                       "/me/nvr/picture/" + id + "/" + std::to_string(start) + ".jpg"})}};
    } else if (req.path == kTimeline) {
      Value info = Value::array();
      size_t matched = 0;
      for (const auto& s : segments_[id]) {
        // Only the start decides, with both ends of the window included: for 1000 to 2000, a
        // segment from 900 to 1100 is left out and one starting at 2000 is in.
        if (s.start < start || s.start > end) continue;
        // matched counts on past the page, which is how has_more is found: with a page of 50, 51
        // matches list 50 and give 1, while exactly 50 give 0.
        if (matched++ < page) info.push_back({s.start, s.end});
      }
      if (fault == Fault::StuckMore) {
        // The device's first segment whatever the window: a service that does not move on.
        const auto& all = segments_[id];
        info = all.empty() ? Value::array() : Value::array({Value::array({all[0].start, all[0].end})});
      }
      answer = {{"data", {{"tessara_id", id}, {"info", info}, {"has_more", matched > page ? 1 : 0}}}};
    } else {
      Value list = Value::array();
      size_t matched = 0;
      for (const auto& e : events_[id]) {
        if (e.timestamp < start || e.timestamp > end) continue;
        if (matched++ < page)
          list.push_back({{"id", e.id},
                          {"timestamp", e.timestamp},
                          {"source", e.source},
                          {"name", e.name},
                          {"policy", e.policy}});
      }
      if (fault == Fault::StuckMore) {
        const auto& all = events_[id];
        list = all.empty() ? Value::array() : Value::array({{{"id", all[0].id}, {"timestamp", all[0].timestamp}}});
      }
      answer = {{"data", {{"tessara_id", id}, {"list", list}, {"has_more", matched > page ? 1 : 0}}}};
    }
  }
  switch (fault) {
    case Fault::Status500:
      return (void)ex.respond(500, "internal error", "text/plain");
    case Fault::NoData:
      return (void)ex.respond(200, R"({"error":"no such device"})", "application/json");
    case Fault::NonJson:
      return (void)ex.respond(200, "<html>maintenance</html>", "text/html");
    case Fault::Array:
      return (void)ex.respond(200, "[1,2,3]", "application/json");
    case Fault::StuckMore:
      // Set whatever the count said, so a client that goes by it keeps asking. In initiate and
      // preview answers it merely adds the field.
      answer["data"]["has_more"] = 1;
      break;
    case Fault::HostileId:
      answer["data"]["tessara_id"] = "X\"; DROP TABLE \"t_" + id + "\"; --";
      break;
    case Fault::Stall:
      // The lock is released by now, so a held request does not block the others. The counter is
      // up during the hold, which lets a test wait until a request is really hanging.
      ++stalled_;
      ex.stall(std::chrono::seconds(30));
      --stalled_;
      return;
    case Fault::None:
      break;
  }
  ex.respond(200, answer.dump(), "application/json");
}

void CloudRecordingService::attach(HttpPeer& server) {
  for (const char* p : {kInitiate, kPreview, kTimeline, kEvents}) server.handle(p, [this](HttpExchange& ex) { serveQuery(ex); });
  // The picture differs by its address, so a viewer can tell two previews apart.
  server.handlePrefix("/me/nvr/picture/", [](HttpExchange& ex) {
    // Lies between 0 and 96; within one run the same address gives the same seed.
    const int seed = static_cast<int>(std::hash<std::string>{}(ex.request().path) % 97);
    ex.respond(200, camera::makeJpeg(160, 90, seed), "image/jpeg");
  });
  // An event's picture at its moment (the event list gives none of its own), as JPEG.
  server.handle("/me/nvr/info/snapshot", [this](HttpExchange& ex) {
    if (!checkToken(ex)) return;
    const std::string at = ex.request().param("timestamp").value_or("");
    if (at.empty()) {
      ex.respond(404, "no timestamp", "text/plain");
      return;
    }
    const int seed = static_cast<int>(std::hash<std::string>{}(at) % 97);
    ex.respond(200, camera::makeJpeg(160, 90, seed), "image/jpeg");
  });
  server.handle("/me/nvr/list/video.m3u8", [](HttpExchange& ex) {
    if (!isSession(ex)) {
      ex.respond(404, "no such session", "text/plain");
      return;
    }
    const std::string session = ex.request().param("session").value_or("");
    // The session is handed on as the query suffix, since the segment route below refuses requests
    // without one.
    ex.respond(200, hlsPlaylist("segment-", 3, "?session=" + session), "application/vnd.apple.mpegurl");
  });
  server.handlePrefix("/me/nvr/list/segment-", [](HttpExchange& ex) {
    if (!isSession(ex)) {
      ex.respond(404, "no such session", "text/plain");
      return;
    }
    ex.respond(200, mpegTsSegment(), "video/MP2T");
  });
}

}  // namespace tessara::peers
