/*
 * Plays a router that hands out login sessions and answers recording queries from a store the test
 * fills. A client logs in first and then presents the session: the query endpoints want it in two
 * headers, the playlist and its segments in the address, and the preview picture in the cookie.
 * Logins, session checks, queries and the test's setters run against the same sessions and store,
 * guarded by mu_. That mutex is not recursive, so a handler must not hold it when calling a method
 * that locks it.
 */
#include "peers/localrecording/LRRouterPeer.h"

#include "peers/HlsMedia.h"
#include "peers/camera/CameraMedia.h"

#include <charconv>

namespace tessara::peers {

using platform::Value;

namespace {

std::optional<int64_t> wholeNumber(const std::optional<std::string>& s) {
  if (!s || s->empty()) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
  // The whole text must be a number: "12a" stops at the "a" and is refused, as are a leading "+",
  // a space and a value too large for 64 bits.
  if (ec != std::errc() || p != s->data() + s->size()) return std::nullopt;
  return v;
}

// These refusals travel with HTTP status 200, because json() sends them; a client has to read the
// result field to notice one.
Value failure(int code) {
  return Value{{"result", "fail"}, {"error_code", code}};
}

}  // namespace

LRRouterPeer::LRRouterPeer(std::string password, Options options)
    : LRDevicePeer(std::move(options)), password_(std::move(password)) {
  usedTime_ = Value{{"result", "success"}, {"data", {{"used", 0}}}};
  route("form_login", nullptr, [this](HttpExchange& ex) { login(ex); });
  auto session = [this](HttpExchange& ex) { return checkSession(ex); };
  route("getrecordrange", session, [this](HttpExchange& ex) {
    const std::string no = ex.request().param("no").value_or("");
    std::lock_guard lk(mu_);
    // A range set for this camera wins; otherwise the common one is sent, also when the request
    // names no camera.
    auto it = cameraRanges_.find(no);
    json(ex, Value{{"result", "success"}, {"data", it != cameraRanges_.end() ? it->second : recordRange_}});
  });
  route("querytimerange", session, [this](HttpExchange& ex) { timeRange(ex); });
  addPlaybackRoutes();
  route("queryevent", session, [this](HttpExchange& ex) { events(ex); });
  route("getunbindmapping", session, [this](HttpExchange& ex) {
    std::lock_guard lk(mu_);
    json(ex, Value{{"result", "success"}, {"data", mappings_}});
  });
  route("queryusedtime", session, [this](HttpExchange& ex) {
    std::lock_guard lk(mu_);
    json(ex, usedTime_);
  });
  route("unbindmapping", session, [this](HttpExchange& ex) {
    const std::string no = formField(ex.request().body, "no");
    const std::string volume = formField(ex.request().body, "volume-path");
    if (no.empty() || volume.empty()) {
      json(ex, failure(2500501));
      return;
    }
    // Called without holding mu_, since addMapping() takes it. What is added here shows up in the
    // next "getunbindmapping" answer.
    addMapping(no, volume);
    json(ex, Value{{"result", "success"}});
  });
}

void LRRouterPeer::setNextSession(std::string session) {
  std::lock_guard lk(mu_);
  nextSession_ = std::move(session);
}

std::string LRRouterPeer::lastSession() const {
  std::lock_guard lk(mu_);
  return lastSession_;
}

void LRRouterPeer::expireSessions() {
  std::lock_guard lk(mu_);
  // Only the set of accepted sessions is emptied; lastSession() still returns the one handed out
  // last.
  sessions_.clear();
}

void LRRouterPeer::addSpan(const std::string& no, Span span) {
  std::lock_guard lk(mu_);
  spans_[no].push_back(span);
}

void LRRouterPeer::addEvent(const std::string& no, Event event) {
  std::lock_guard lk(mu_);
  events_[no].push_back(std::move(event));
}

void LRRouterPeer::addMapping(const std::string& no, const std::string& volume) {
  std::lock_guard lk(mu_);
  mappings_.push_back(Value{{"no", no}, {"UID", volume}});
}

Value LRRouterPeer::mappings() const {
  std::lock_guard lk(mu_);
  return mappings_;
}

void LRRouterPeer::setUsedTime(Value answer) {
  std::lock_guard lk(mu_);
  usedTime_ = std::move(answer);
}

void LRRouterPeer::setRecordRange(Value data) {
  std::lock_guard lk(mu_);
  recordRange_ = std::move(data);
}

void LRRouterPeer::setRecordRange(const std::string& no, Value data) {
  std::lock_guard lk(mu_);
  cameraRanges_[no] = std::move(data);
}

bool LRRouterPeer::checkSession(HttpExchange& ex) {
  const std::string auth = ex.request().header("Authorization");
  const std::string cookie = ex.request().header("Cookie");
  {
    std::lock_guard lk(mu_);
    // Both headers must carry the same session, and it must still be in the set. The lock ends
    // with this block, before the refusal is sent.
    if (!auth.empty() && sessions_.count(auth) && cookie == "uid=" + auth) return true;
  }
  ex.respond(401, "Unauthorized", "text/plain");
  return false;
}

void LRRouterPeer::login(HttpExchange& ex) {
  const auto& body = ex.request().body;
  if (ex.request().method != "POST" || formField(body, "login_n") != "admin" ||
      formField(body, "login_pass") != password_) {
    // A failed login also has status 200, so only the body tells it from a success, which starts
    // with "ok;".
    ex.respond(200, "<html><body>login failed</body></html>", "text/html");
    return;
  }
  std::string session;
  {
    std::lock_guard lk(mu_);
    // A session set by the test is used for one login and then cleared. Otherwise the counter
    // makes a new one: the first is "S1001e55", the second "S1002e55". Earlier sessions stay valid
    // next to it until expireSessions().
    session = nextSession_.empty() ? "S" + std::to_string(1000 + ++loginCount_) + "e55" : nextSession_;
    nextSession_.clear();
    sessions_.insert(session);
    lastSession_ = session;
  }
  ex.respond(200, "ok;" + session + "\r\n", "text/plain");
}

void LRRouterPeer::timeRange(HttpExchange& ex) {
  const auto& r = ex.request();
  const auto from = wholeNumber(r.param("time-from"));
  const auto to = wholeNumber(r.param("time-to"));
  const std::string no = r.param("no").value_or("");
  // The bounds are checked before the camera is looked up, so a bad range for an unknown camera
  // gets the error of the range.
  if (!from || !to) return json(ex, failure(1400501));
  if (*to < *from) return json(ex, failure(1400502));
  Value data = Value::array();
  {
    std::lock_guard lk(mu_);
    auto it = spans_.find(no);
    if (it == spans_.end()) return json(ex, failure(1400500));
    // A span counts when it touches the range, ends included, and is returned uncut: for 200 to
    // 300, a span of 100 to 200 is listed with its full bounds.
    for (const auto& s : it->second)
      if (s.to >= *from && s.from <= *to) data.push_back(Value{{"time-from", s.from}, {"time-to", s.to}});
  }
  json(ex, Value{{"result", "success"}, {"data", data}});
}

void LRRouterPeer::events(HttpExchange& ex) {
  const auto& r = ex.request();
  const auto from = wholeNumber(r.param("time-from"));
  const auto to = wholeNumber(r.param("time-to"));
  const std::string no = r.param("no").value_or("");
  if (!from || !to) return json(ex, failure(1500501));
  Value data = Value::array();
  {
    std::lock_guard lk(mu_);
    // An unknown camera gives an empty list here, not a failure as in timeRange(). Each match
    // becomes an object of its own with the time as its key.
    for (const auto& e : events_[no])
      if (e.time >= *from && e.time <= *to) data.push_back(Value{{std::to_string(e.time), e.uid}});
  }
  json(ex, Value{{"result", "success"}, {"data", data}});
}

bool LRRouterPeer::liveSession(const std::string& session) const {
  std::lock_guard lk(mu_);
  return !session.empty() && sessions_.count(session) > 0;
}

// These routes pass no check to route() and test the session inside the handler, so a scripted
// answer for them goes out even without a valid session.
void LRRouterPeer::addPlaybackRoutes() {
  // A player names the session in the address; a picture viewer sends it as its cookie.
  route("getplaylist.m3u8", nullptr, [this](HttpExchange& ex) {
    const std::string token = ex.request().param("access_token").value_or("");
    if (!liveSession(token) || ex.request().param("no").value_or("").empty()) {
      ex.respond(401, "Unauthorized", "text/plain");
      return;
    }
    // The token is repeated on the segment addresses because the segment handler asks for it
    // again. The count of 2 has to match the number of segment routes registered below.
    ex.respond(200, hlsPlaylist("getsegment", 2, "?access_token=" + token), "application/vnd.apple.mpegurl");
  });
  auto segment = [this](HttpExchange& ex) {
    if (!liveSession(ex.request().param("access_token").value_or(""))) {
      ex.respond(401, "Unauthorized", "text/plain");
      return;
    }
    ex.respond(200, mpegTsSegment(), "video/MP2T");
  };
  for (int i = 0; i < 2; ++i) route("getsegment" + std::to_string(i) + ".ts", nullptr, segment);
  route("preimage", nullptr, [this](HttpExchange& ex) {
    const std::string cookie = ex.request().header("Cookie");
    if (cookie.rfind("uid=", 0) != 0 || !liveSession(cookie.substr(4))) {
      ex.respond(401, "Unauthorized", "text/plain");
      return;
    }
    // The picture depends on the requested time, so the same time gives the same seed: 100 gives
    // 100 % 97 = 3. A missing time counts as 0.
    const int seed = static_cast<int>(platform::intValueOf(ex.request().param("time").value_or("0")) % 97);
    ex.respond(200, camera::makeJpeg(160, 90, seed), "image/jpeg");
  });
}

}  // namespace tessara::peers
