// Set-up and the requests of the cloud recording module.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>

#include "LRLog.h"
#include "MyConnection.h"
#include "NSStringEncoding.h"
#include "platform/foundation/Settings.h"
#include "tessaraDuduvEDIModule.h"
#include "tessaraDuduvEDIModule_private.h"

using platform::Value;

// Each thread has its own pointer, null until that thread sets it. post() hands it to the
// connection, so a flag set for one thread does not reach requests made on another.
thread_local const std::atomic<bool>* duduvedi::tl_cancel = nullptr;

namespace {

// A time of a request: finite and not negative, else the request is not sent.
bool validTime(double t) {
  // NaN and infinity fail the first test. The upper bound lies below 2^64 (about 1.845e19),
  // because callers cast the value to uint64_t and a double outside that range makes the cast
  // undefined.
  return std::isfinite(t) && t >= 0 && t < 1.8e19;
}

}  // namespace

std::shared_ptr<tessaraDuduvEDIModule> tessaraDuduvEDIModule::init(std::shared_ptr<SQLiteManager> sql) {
  auto m = std::shared_ptr<tessaraDuduvEDIModule>(new tessaraDuduvEDIModule());
  m->sql_ = sql ? std::move(sql) : SQLiteManager::create();
  // Only the exact setting "http" turns TLS off; a misspelt or different value keeps https.
  m->https_ = platform::settingString("cloudrecording", "scheme", "https") != "http";
  m->clock_ = [] {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  m->now_ = m->clock_();
  return m;
}

tessaraDuduvEDIModule::~tessaraDuduvEDIModule() {
  // A std::thread that is still joinable when destroyed terminates the program, so the worker has
  // to end before the members go.
  stop();
}

void tessaraDuduvEDIModule::start(const std::string& token, const std::string& site, const Value& deviceList) {
  // The old pass is ended before its token, site and list are replaced, so it does not carry on
  // with the new account's values.
  stop();
  std::vector<std::shared_ptr<deviceDBInfo>> list;
  if (deviceList.is_array()) {
    for (const auto& entry : deviceList) {
      // Entries that are not objects or lack the number are skipped. A deviceList that is no array
      // leaves an empty list, which still replaces the old one.
      if (!entry.is_object() || !entry.contains("cnvr_tessara_id")) continue;
      auto d = std::make_shared<deviceDBInfo>();
      d->tessaraID = platform::stringValue(entry, "cnvr_tessara_id");
      d->cnvrPlan = platform::stringValue(entry, "cnvr_plan");
      // decode() gets a copy of the entry with the service's snake_case fields repeated under
      // camelCase keys, and 0 for the four defaulted ones when missing. For example,
      // {"cnvr_tessara_id": "A1", "cnvr_state": 1} gains tessaraID "A1", cnvrState 1 and cnvrSpace
      // 0.
      Value archive = entry;
      archive["cnvrSpace"] = entry.value("cnvr_space", Value(0));
      archive["cnvrPlanExpireTime"] = entry.value("cnvr_plan_expire_time", Value(0));
      archive["cnvrContentVaildThru"] = entry.value("cnvr_content_valid_thru", Value(0));
      archive["cnvrState"] = entry.value("cnvr_state", Value(0));
      archive["tessaraID"] = d->tessaraID;
      archive["cnvrPlan"] = d->cnvrPlan;
      d->decode(archive);
      list.push_back(std::move(d));
    }
  }
  {
    std::lock_guard lk(mu_);
    token_ = token;
    site_ = site;
    list_ = std::move(list);
  }
  startUpdateDataWithType();
}

std::string tessaraDuduvEDIModule::access_token() const {
  std::lock_guard lk(mu_);
  return token_;
}

void tessaraDuduvEDIModule::setAccess_token(std::string token) {
  std::lock_guard lk(mu_);
  token_ = std::move(token);
}

std::string tessaraDuduvEDIModule::site() const {
  std::lock_guard lk(mu_);
  return site_;
}

void tessaraDuduvEDIModule::setSite(std::string site) {
  std::lock_guard lk(mu_);
  site_ = std::move(site);
}

void tessaraDuduvEDIModule::setUseHTTPS(bool on) {
  std::lock_guard lk(mu_);
  https_ = on;
}

void tessaraDuduvEDIModule::setTlsPolicy(platform::net::TlsPolicy policy) {
  std::lock_guard lk(mu_);
  tls_ = std::move(policy);
}

void tessaraDuduvEDIModule::setResolve(std::vector<std::string> resolve) {
  std::lock_guard lk(mu_);
  resolve_ = std::move(resolve);
}

void tessaraDuduvEDIModule::setClock(Clock clock) {
  std::lock_guard lk(mu_);
  clock_ = std::move(clock);
  // The clock runs with mu_ held here, so it must not call a method of this module that takes the
  // lock; the mutex is not recursive.
  now_ = clock_();
}

double tessaraDuduvEDIModule::refreshNow() {
  Clock c;
  {
    std::lock_guard lk(mu_);
    c = clock_;
  }
  now_ = c();
  return now_.load();
}

std::string tessaraDuduvEDIModule::baseUrl() const {
  // Takes mu_ itself, so callers must not hold the lock: post() closes its locked block before it
  // calls this.
  std::lock_guard lk(mu_);
  return std::string(https_ ? "https" : "http") + "://" + site_;
}

std::string tessaraDuduvEDIModule::dictionaryToJsonString(const Value& dict) {
  // Gives compact output on one line. Invalid UTF-8 in a string is replaced instead of throwing,
  // so a bad text cannot abort a request.
  return dict.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// Copies the settings under the lock and releases it before the request, which blocks for as long
// as the service takes; holding it would stall setters and getters meanwhile. A failure is
// reported in the Reply, with ok false and the code and message filled in.
tessaraDuduvEDIModule::Reply tessaraDuduvEDIModule::post(const std::string& path, const Value& fields,
                                                         const char* tag) {
  std::string token;
  platform::net::TlsPolicy tls;
  std::vector<std::string> resolve;
  bool noSite = false;
  {
    std::lock_guard lk(mu_);
    token = token_;
    tls = tls_;
    resolve = resolve_;
    noSite = site_.empty();
  }
  Reply reply;
  // Without a site (nobody signed in, no launcher's site) there is no service to ask: the address
  // would be "https:///me/...", a host named "me" whose look-up goes to the machine's resolver. The
  // request fails at once, as one the service did not answer.
  if (noSite) {
    reply.code = "400";
    reply.message = "Error";
    return reply;
  }
  const std::string url = baseUrl() + path + "?access_token=" + nsstring::urlEncode(token);
  const std::string body = dictionaryToJsonString(Value{{"data", fields}});
  lrlog::write(std::string("[") + tag + "]URL = " + url, {token});
  lrlog::write(std::string("[") + tag + "]BODY = " + body, {token});
  auto conn = MyConnection::initWithDelegate(this, url, body);
  conn->setTlsPolicy(tls);
  conn->setResolve(std::move(resolve));
  conn->setCancelFlag(duduvedi::tl_cancel);
  // Capturing the local reply by reference works only because this call returns after the callback
  // has run; an asynchronous send would write into a dead object.
  conn->sendSyncRequestWithComplete(
      [&](const Value& answer) {
        reply.ok = true;
        reply.answer = answer;
      },
      [&](const std::string& code, const std::string& message) {
        reply.code = code;
        reply.message = message;
      });
  if (reply.ok) {
    lrlog::write(std::string("[") + tag + "]Response = " + reply.answer.dump(), {token});
  } else {
    lrlog::write(std::string("[") + tag + "]status code = " + reply.code + " , message = " + reply.message, {token});
  }
  return reply;
}

std::optional<std::string> tessaraDuduvEDIModule::getDuduvEDIPlaylistSessionWithTessaraID(const std::string& no,
                                                                                          double start, double end) {
  if (!validTime(start) || !validTime(end)) return std::nullopt;
  const Reply r = post(
      "/me/nvr/list/initiate",
      Value{{"tessara_id", no}, {"start_ts", static_cast<uint64_t>(start)}, {"end_ts", static_cast<uint64_t>(end)}},
      "Playlist");
  if (!r.ok || r.answer.contains("error")) return std::nullopt;
  const Value& data = r.answer["data"];
  if (!data.is_object() || !data.contains("session_id")) return std::nullopt;
  return platform::describe(data["session_id"]);
}

std::string tessaraDuduvEDIModule::fetchDuduvEDIPlaylistWithSessionID(const std::string& session) const {
  return baseUrl() + "/me/nvr/list/video.m3u8?session=" + nsstring::urlEncode(session);
}

std::optional<std::string> tessaraDuduvEDIModule::getDuduvEDIPlaylistWithTessaraId(const std::string& no, double start,
                                                                                   double end) {
  // With no site or an invalid time this step already gives nullopt, so no playlist address is
  // built. Only this step contacts the service; the next one just formats the address.
  auto session = getDuduvEDIPlaylistSessionWithTessaraID(no, start, end);
  if (!session) return std::nullopt;
  return fetchDuduvEDIPlaylistWithSessionID(*session);
}

Value tessaraDuduvEDIModule::getDuduvEDISnapshotWithTessaraId(const std::string& no, double timestamp) const {
  char ts[64];
  // Writes plain decimals with six places, not an exponent: 1700000000000 becomes
  // "1700000000000.000000".
  std::snprintf(ts, sizeof ts, "%f", timestamp);
  const std::string base = baseUrl() + "/me/nvr/info/snapshot?tessara_id=" + nsstring::urlEncode(no) +
                           "&timestamp=" + ts + "&access_token=" + nsstring::urlEncode(access_token());
  // Both addresses carry the access token current at this moment, so one kept after
  // setAccess_token() still holds the old token. No request is made here.
  return Value{{"s", base + "&type=s"}, {"ss", base + "&type=ss"}};
}

std::optional<Value> tessaraDuduvEDIModule::getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double start,
                                                                                 double end, bool asc) {
  if (!validTime(start) || !validTime(end)) return std::nullopt;
  const Reply r = post("/me/nvr/info/preview",
                       Value{{"tessara_id", no},
                             {"start_ts", static_cast<uint64_t>(start)},
                             {"end_ts", static_cast<uint64_t>(end)},
                             {"asc", asc ? "1" : "0"},
                             {"type", "ss"},
                             {"livedelay", "36000"}},
                       "getDuduvEDIPreviewImage");
  if (!r.ok || !r.answer.contains("List")) return std::nullopt;
  return r.answer["List"];
}

Value tessaraDuduvEDIModule::getDuduvEDIUnlimitedTimelineListWithTessaraId(const std::string& no, double start,
                                                                           double end,
                                                                           std::vector<TimelineInfo>& result) {
  // A failure also gives has_more "0", so callers have to read the status to tell a failed page
  // from the last one. Records are appended to result, which is not cleared; on failure it is left
  // as it was.
  if (!validTime(start) || !validTime(end)) return Value{{"has_more", "0"}, {"status", "400"}};
  const Reply r = post(
      "/me/nvr/info/timeline",
      Value{{"tessara_id", no}, {"start_ts", static_cast<uint64_t>(start)}, {"end_ts", static_cast<uint64_t>(end)}},
      "TimeLine");
  if (!r.ok) return Value{{"has_more", "0"}, {"status", r.code}};
  const Value& data = r.answer["data"];
  for (const auto& [s, e] : duduvedi::segmentsOf(data))
    result.push_back(TimelineInfo::initWithParams(Value{{"start_time", s}, {"end_time", e}}));
  return Value{{"has_more", duduvedi::hasMore(data) ? "1" : "0"}, {"status", "200"}};
}

Value tessaraDuduvEDIModule::getDuduvEDIUnlimitedEventListWithTessaraId(const std::string& no, double start, double end,
                                                                        std::vector<EventInfo>& result) {
  if (!validTime(start) || !validTime(end)) return Value{{"has_more", "0"}, {"status", "400"}};
  const Reply r = post("/me/device/events",
                       Value{{"tessara_id", no},
                             {"start_ts", static_cast<uint64_t>(start)},
                             {"end_ts", static_cast<uint64_t>(end)},
                             {"sort", "asc"}},
                       "EvnetList");
  if (!r.ok) return Value{{"has_more", "0"}, {"status", r.code}};
  const Value& data = r.answer["data"];
  if (data.is_object() && data.contains("list") && data["list"].is_array()) {
    for (const auto& ev : data["list"]) {
      if (!ev.is_object()) continue;
      Value params = ev;
      // The time is put into text like the values of a cached row, so EventInfo gets the same form
      // from both sources.
      if (params.contains("timestamp")) params["timestamp"] = platform::describe(params["timestamp"]);
      result.push_back(EventInfo::initWithParams(params));
    }
  }
  return Value{{"has_more", duduvedi::hasMore(data) ? "1" : "0"}, {"status", "200"}};
}

bool tessaraDuduvEDIModule::isValidDeviceNumber(const std::string& no) {
  // Built once, at the first call, so a later change of the setting has no effect. The default
  // pattern accepts "cam-01" but not "", "cam 01" or a number of 65 characters. The number must
  // also pass the manager's identifier test, since it becomes part of table names.
  static const std::regex pattern(
      platform::settingString("cloudrecording", "device_number_pattern", "^[A-Za-z0-9_-]{1,64}$"));
  return std::regex_match(no, pattern) && SQLiteManager::isIdentifier(no);
}
