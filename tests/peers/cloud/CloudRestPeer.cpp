/*
 * Simulates the account side of a cloud over TLS: it hands out tokens, answers "/oauth/", news and
 * "/me/" requests, and keeps push and subscription settings. The constructor gives serve to the
 * server as its fallback, next to the routes recording_ attaches. In serve a request passes the
 * observer, takes the next scripted reply for its path if there is one, and has its form checked,
 * with departures noted as violations; unscripted ones go on through the signature or token check
 * to their route. Tests and handlers share state under mu_: newToken, serverNow and violation lock
 * it themselves, while servicesDocument expects it held.
 */
#include "peers/cloud/CloudRestPeer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/crypto/Digest.h"

namespace tessara::peers {

namespace {

using Json = nlohmann::ordered_json;

HttpPeer::Options tlsOptions(std::shared_ptr<const TlsCert> cert) {
  HttpPeer::Options o;
  o.tls = true;
  o.certificate = std::move(cert);
  return o;
}

bool isSignedPath(const std::string& path) {
  return path == "/oauth/access_token" || path == "/oauth/authorize" || path == "/service/req_src";
}

// Routes the client reads with GET; every other "/me/" route is a POST with a JSON body.
bool isGetRoute(const std::string& path, const std::string& method) {
  // Served both ways: GET reads the document, POST changes it. Asking with "POST" therefore gives
  // false here but true for the plain GET routes, which is how serve spots a wrong method.
  if (path == "/me/user/services") return method == "GET";
  return path == "/me/device/list" || path == "/me/user/activate_email" || path == "/me/user/info" ||
         path == "/me/nvr/list/video.m3u8";
}

// Routes whose body is the parameters themselves rather than {"data": ...}.
bool bodyIsItself(const std::string& path) {
  return path == "/me/device/info" || path == "/me/user/services" || path == "/me/app/token_mgr" ||
         path == "/me/device/fw_upgrade";
}

// Table-driven CRC-32 in its bit-reversed form, as the gzip trailer needs it; the table is built
// once, on the first call. Starting from all ones and inverting at the end gives 0 for empty input
// and 0xCBF43926 for "123456789".
uint32_t crc32(std::string_view data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first, as gzip stores its numbers: 0x12345678 goes out as 78 56 34 12.
void putLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// http_ takes the certificate from options_, because options has been moved from by then; options_
// must therefore be declared ahead of http_. The token test makes tokens from newToken valid on
// the recording routes too.
CloudRestPeer::CloudRestPeer(Options options)
    : options_(std::move(options)),
      recording_([this](const std::string& token) {
        std::lock_guard lk(mu_);
        return validTokens_.count(token) > 0;
      }),
      http_(tlsOptions(options_.certificate)) {
  http_.setFallback([this](HttpExchange& ex) { serve(ex); });
  recording_.attach(http_);
  serveAccountPages();
}

// Stopping first keeps handlers, which hold this, from running into members that are already being
// destroyed.
CloudRestPeer::~CloudRestPeer() {
  http_.stop();
}

// Wraps the text as valid gzip without compressing it: a header, deflate blocks of the stored
// type, then the checksum and length of the plain text. A client still has to decode it.
std::string CloudRestPeer::gzip(std::string_view text) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  size_t at = 0;
  // A stored block carries at most 65535 bytes, so 70000 bytes make one of 65535 and a last one of
  // 4465. The loop runs at least once, so empty text still gets the final block a deflate stream
  // needs.
  do {
    const size_t n = std::min<size_t>(text.size() - at, 65535);
    const bool last = at + n == text.size();
    // 1 marks the last block. The length follows low byte first, then its complement: a last block
    // of 3 bytes starts 01 03 00 FC FF.
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(text.substr(at, n));
    at += n;
  } while (at < text.size());
  putLE32(out, crc32(text));
  putLE32(out, static_cast<uint32_t>(text.size()));
  return out;
}

// Replies queue up per path and are used once each, in the order added; when the queue is empty,
// the built-in answer returns.
void CloudRestPeer::script(const std::string& path, Reply reply) {
  std::lock_guard lk(mu_);
  scripts_[path].push_back(std::move(reply));
}

void CloudRestPeer::clearScript(const std::string& path) {
  std::lock_guard lk(mu_);
  scripts_.erase(path);
}

// An empty function switches observing off. serve calls a copy with mu_ released and before it
// looks for a script, so the observer can call script() even for the request in hand.
void CloudRestPeer::setRequestObserver(std::function<void(const HttpPeerRequest&)> observer) {
  std::lock_guard lk(mu_);
  observer_ = std::move(observer);
}

size_t CloudRestPeer::scriptedLeft(const std::string& path) const {
  std::lock_guard lk(mu_);
  auto it = scripts_.find(path);
  return it == scripts_.end() ? 0 : it->second.size();
}

void CloudRestPeer::setClockSkew(int64_t seconds) {
  std::lock_guard lk(mu_);
  skew_ = seconds;
}

// Wall clock in whole seconds plus the skew: with a skew of 600 the cloud runs ten minutes ahead
// of the machine. It locks mu_ itself, and its callers here do not hold it.
int64_t CloudRestPeer::serverNow() const {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::lock_guard lk(mu_);
  return static_cast<int64_t>(now.count()) + skew_;
}

// Tokens stay listed in issued_, but a later "/me/" request that reaches the token check in serve
// with one of them gets the code 14 answer.
void CloudRestPeer::expireTokens() {
  std::lock_guard lk(mu_);
  validTokens_.clear();
}

void CloudRestPeer::setEmailVerified(bool verified) {
  std::lock_guard lk(mu_);
  emailVerified_ = verified;
}

void CloudRestPeer::setAccountExpired(bool expired) {
  std::lock_guard lk(mu_);
  accountExpired_ = expired;
}

std::vector<std::string> CloudRestPeer::issuedTokens() const {
  std::lock_guard lk(mu_);
  return issued_;
}

std::vector<std::string> CloudRestPeer::violations() const {
  std::lock_guard lk(mu_);
  return violations_;
}

void CloudRestPeer::violation(std::string what) {
  std::lock_guard lk(mu_);
  violations_.push_back(std::move(what));
}

// The serial number makes tokens differ whatever rand returns, for example "user-tok-2-4711". The
// token enters validTokens_ and issued_ under one lock, so no reader sees it in just one of them.
std::string CloudRestPeer::newToken(const std::string& kind) {
  std::lock_guard lk(mu_);
  std::string t = kind + "-tok-" + std::to_string(++tokenSerial_) + "-" + std::to_string(std::rand() % 100000);
  validTokens_.insert(t);
  issued_.push_back(t);
  return t;
}

// Sends scripted replies as well as some of serve's own refusals, so both look alike to the
// client. Call it without mu_, since the cases that report the clock go through serverNow.
void CloudRestPeer::answer(HttpExchange& ex, const Reply& r) {
  switch (r.kind) {
    case ReplyKind::Json:
      ex.respond(r.status, r.body, "application/json");
      return;
    case ReplyKind::Gzip: {
      HttpFields f;
      f.add("Content-Encoding", "gzip");
      ex.respond(r.status, gzip(r.body), "application/json", f);
      return;
    }
    case ReplyKind::Empty:
      ex.respond(r.status, "", "application/json");
      return;
    case ReplyKind::Redirect: {
      HttpFields f;
      f.add("Location", r.location);
      ex.respond(302, "", "text/html", f);
      return;
    }
    case ReplyKind::Stall:
      ex.stall(std::chrono::seconds(30));
      return;
    case ReplyKind::CloseMidAnswer: {
      HttpFields f;
      f.add("Content-Type", "application/json");
      // Announces 200 bytes but sends 14 before aborting, so the client meets a connection that
      // ends inside the body, not a short yet complete answer.
      f.add("Content-Length", "200");
      ex.writeHead(200, f);
      ex.write("{\"data\": {\"par");
      ex.abort();
      return;
    }
    case ReplyKind::Garbage:
      ex.write("\x01\x02garbage that is not HTTP\r\n\r\n");
      ex.abort();
      return;
    case ReplyKind::ExpiredToken:
      ex.respond(400, R"({"error": {"code": 14, "message": "access token expired"}})", "application/json");
      return;
    case ReplyKind::ExpiredWithClock: {
      const Json body = {{"error", {{"code", 14}, {"message", "access token expired"}, {"timestamp", serverNow()}}}};
      ex.respond(400, body.dump(), "application/json");
      return;
    }
    case ReplyKind::BadTimestamp: {
      const Json body = {
          {"error", {{"code", options_.timestampErrorCode}, {"message", "timestamp"}, {"timestamp", serverNow()}}}};
      ex.respond(400, body.dump(), "application/json");
      return;
    }
  }
}

bool CloudRestPeer::checkSigned(HttpExchange& ex) {
  const HttpPeerRequest& req = ex.request();
  // What stands before "&sig=" is signed exactly as it appears in the target, path and query
  // included, so another parameter order or escaping changes the digest.
  const size_t at = req.target.find("&sig=");
  if (at == std::string::npos) {
    violation(req.path + ": no signature");
    ex.respond(400, R"({"error": {"code": 3, "message": "signature"}})", "application/json");
    return false;
  }
  const std::string expected =
      platform::crypto::toHex(platform::crypto::md5(req.target.substr(0, at) + options_.clientSecret));
  if (req.param("sig").value_or("") != expected || req.param("client_id").value_or("") != options_.clientId) {
    violation(req.path + ": bad signature or client id");
    ex.respond(400, R"({"error": {"code": 3, "message": "signature"}})", "application/json");
    return false;
  }
  // A missing or non-numeric time reads as 0, far from now. With a tolerance of 300 and a skew of
  // 600, a client on the right time is off by 600 and gets BadTimestamp, which tells it the
  // server's clock.
  const int64_t ts = std::strtoll(req.param("timestamp").value_or("0").c_str(), nullptr, 10);
  if (std::llabs(ts - serverNow()) > options_.timestampTolerance) {
    answer(ex, {ReplyKind::BadTimestamp});
    return false;
  }
  return true;
}

void CloudRestPeer::serve(HttpExchange& ex) {
  const HttpPeerRequest& req = ex.request();
  std::function<void(const HttpPeerRequest&)> observer;
  {
    std::lock_guard lk(mu_);
    observer = observer_;
  }
  if (observer) observer(req);
  std::optional<Reply> scripted;
  {
    // The reply leaves its queue here but is sent after the form checks, so scripted requests are
    // still checked for form. It goes out before the signature and token checks, which a script
    // therefore skips.
    std::lock_guard lk(mu_);
    auto it = scripts_.find(req.path);
    if (it != scripts_.end() && !it->second.empty()) {
      scripted = it->second.front();
      it->second.pop_front();
    }
  }

  // What every request of a route must look like, scripted or not.
  const bool isMe = req.path.rfind("/me/", 0) == 0;
  const bool wantGet = !isMe || isGetRoute(req.path, req.method);
  if (isMe && req.method == "POST" && isGetRoute(req.path, "POST")) violation(req.path + ": POST on a GET route");
  if (!isMe && req.method != "GET") violation(req.path + ": not GET");
  if (wantGet && req.method == "GET" && !req.body.empty()) violation(req.path + ": GET with a body");
  if (req.method == "POST") {
    if (req.header("Content-Type") != "application/x-www-form-urlencoded") violation(req.path + ": Content-Type");
    if (req.header("Content-Length") != std::to_string(req.body.size())) violation(req.path + ": Content-Length");
    if (req.header("Accept-Encoding").find("gzip") == std::string::npos) violation(req.path + ": Accept-Encoding");
    // Malformed JSON gives a discarded value, which is no object, so it is noted rather than
    // thrown. An empty object passes without "data".
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
      violation(req.path + ": body is not a JSON object");
    } else if (!bodyIsItself(req.path) && !body.empty() && !body.contains("data")) {
      violation(req.path + ": body without \"data\"");
    }
  }
  if (isMe && !req.param("access_token")) violation(req.path + ": no access_token");

  if (scripted) {
    answer(ex, *scripted);
    return;
  }
  if (isSignedPath(req.path) && !checkSigned(ex)) return;

  if (req.path == "/oauth/access_token") {
    ex.respond(200, Json{{"access_token", newToken("app")}, {"expires_in", 3600}}.dump(), "application/json");
    return;
  }
  if (req.path == "/oauth/authorize") {
    const bool ok = isKnownAccount(req.param("user_name").value_or(""), req.param("password").value_or("")) &&
                    req.param("redirect_uri").value_or("") == "http://localhost" && req.param("uc_id") &&
                    req.param("response_type").value_or("") == "token";
    std::string location = "http://localhost";
    if (ok) {
      location += "?access_token=" + newToken("user") + "&req_region=us";
      if (!options_.targetSite.empty()) {
        // The marker is filled in per request from the port http_ reports: "localhost:{port}" on
        // port 40123 becomes "localhost:40123". The 6 is the marker's length.
        std::string site = options_.targetSite;
        if (const size_t at = site.find("{port}"); at != std::string::npos)
          site.replace(at, 6, std::to_string(http_.port()));
        location += "&target_site=" + site;
      }
      if (!options_.apiSite.empty()) {
        std::string site = options_.apiSite;
        if (const size_t at = site.find("{port}"); at != std::string::npos)
          site.replace(at, 6, std::to_string(http_.port()));
        location += "&api_site=" + site;
      }
      bool verified = true, tos = true, expired = false;
      {
        std::lock_guard lk(mu_);
        verified = emailVerified_;
        tos = tosPending_;
        expired = accountExpired_;
      }
      location += std::string("&email_verified=") + (verified ? "1" : "0") + "&account_expired=" + (expired ? "1" : "0") +
                  "&tos=" + (tos ? "1" : "0");
    } else {
      // A refused login is a redirect too, with an error parameter in place of the token, so the
      // client has to read the address and not the status.
      location += "?error=access_denied";
    }
    answer(ex, {ReplyKind::Redirect, 302, "", location});
    return;
  }
  if (req.path == "/oauth/revoke") {
    {
      std::lock_guard lk(mu_);
      validTokens_.erase(req.param("access_token").value_or(""));
    }
    ex.respond(200, R"({"result": "ok"})", "application/json");
    return;
  }
  if (req.path == kNewsPath) {
    std::string file;
    {
      std::lock_guard lk(mu_);
      file = newsFile_;
    }
    ex.respond(200, file, "text/xml");
    return;
  }
  if (req.path.rfind("/_news/", 0) == 0) {
    ex.respond(200,
               "<!DOCTYPE html><html><head><title>" + req.path + "</title></head><body><h1>" + req.path +
                   "</h1><p>The full announcement.</p></body></html>",
               "text/html");
    return;
  }
  if (req.path == "/service/req_src") {
    ex.respond(200, R"({"data": {"site": "us"}})", "application/json");
    return;
  }
  if (!isMe) {
    ex.respond(404, "", "text/plain");
    return;
  }
  bool tokenOk = false;
  {
    std::lock_guard lk(mu_);
    tokenOk = validTokens_.count(req.param("access_token").value_or("")) > 0;
  }
  if (!tokenOk) {
    answer(ex, {ReplyKind::ExpiredToken});
    return;
  }
  // From here the path is under "/me/" and its token is valid. serveAccountRoute gets the first
  // try, and a request for which it returns true does not reach the routes below.
  if (serveAccountRoute(ex)) return;
  if (req.path == "/me/device/list") {
    ex.respond(200,
               R"({"data": [{"tessara_id": "T100", "mac": "00:11:22:33:44:55", "password": "devpass-9",)"
               R"( "auth_key": "AK-secret-1", "decrypt_key": "DK-secret-2", "online": "1"}]})",
               "application/json");
    return;
  }
  if (req.path == "/me/user/info") {
    bool verified = true, expired = false;
    {
      std::lock_guard lk(mu_);
      verified = emailVerified_;
      expired = accountExpired_;
    }
    ex.respond(200,
               Json{{"data",
                     {{"email", "user@example.com"},
                      {"account_expired", expired ? 1 : 0},
                      {"email_verified", verified ? 1 : 0}}}}
                   .dump(),
               "application/json");
    return;
  }
  if (req.path == "/me/user/services" && req.method == "GET") {
    Json document;
    {
      std::lock_guard lk(mu_);
      document = servicesDocument();
    }
    ex.respond(200, document.dump(), "application/json");
    return;
  }
  if (req.path == "/me/user/services" && req.method == "POST") {
    servePushSettings(ex);
    return;
  }
  if (req.path == "/me/user/add") {
    ex.respond(200, Json{{"data", {{"access_token", newToken("user")}}}}.dump(), "application/json");
    return;
  }
  // Other "/me/" routes with a valid token simply succeed with empty data; a test that needs more
  // can script the path.
  ex.respond(200, R"({"result": "ok", "data": {}})", "application/json");
}

Json CloudRestPeer::pushEntries() const {
  std::lock_guard lk(mu_);
  return pushEntries_;
}

// Anything but an array becomes an empty one, because servePushSettings loops over the entries and
// appends to them.
void CloudRestPeer::setPushEntries(Json entries) {
  std::lock_guard lk(mu_);
  pushEntries_ = entries.is_array() ? std::move(entries) : Json::array();
}

void CloudRestPeer::setRefusePushSettings(bool refuse) {
  std::lock_guard lk(mu_);
  refusePush_ = refuse;
}

// Takes the "cnvr" and "mpn" services of one document in two passes. Subscriptions go first,
// without mu_ because applySubscription locks it, and a refusal there ends the request before push
// entries change. On success the answer is the whole document after the change.
void CloudRestPeer::servePushSettings(HttpExchange& ex) {
  const Json body = Json::parse(ex.request().body, nullptr, false);
  // The push settings sit under "data"; a subscription document may hold its list at the top.
  const Json* holder = body.is_object() && body.contains("data") && body["data"].is_object() ? &body["data"] : &body;
  static const Json kNone = Json::array();
  const Json& services = holder->is_object() && holder->contains("services") && (*holder)["services"].is_array()
                             ? (*holder)["services"]
                             : kNone;
  for (const auto& service : services) {
    if (!service.is_object() || service.value("name", "") != "cnvr" || !service.contains("devices")) continue;
    if (!applySubscription(service["devices"])) {
      // The cloud's refusals are a 400 whose error object carries the code and the reason.
      ex.respond(400, Json{{"error", {{"code", 20}, {"message", subscriptionRefusal()}}}}.dump(), "application/json");
      return;
    }
  }
  std::lock_guard lk(mu_);
  if (refusePush_) {
    // As every refusal of the cloud: a 400 whose error object carries the code and the reason.
    ex.respond(400, Json{{"error", {{"code", 20}, {"message", refusalMessage()}}}}.dump(), "application/json");
    return;
  }
  for (const auto& service : services) {
    if (!service.is_object() || service.value("name", "") != "mpn" || !service.contains("devices") ||
        !service["devices"].is_array())
      continue;
    for (const auto& entry : service["devices"]) {
      if (!entry.is_object()) continue;
      // Entries are the same if device, type and token agree; a missing field reads as null and
      // matches another missing one. The old entry is removed and the new one appended, so sending
      // A to a list of A, B leaves B, A.
      auto same = [&](const Json& kept) {
        return kept.value("tessara_id", Json()) == entry.value("tessara_id", Json()) &&
               kept.value("type", Json()) == entry.value("type", Json()) &&
               kept.value("token", Json()) == entry.value("token", Json());
      };
      pushEntries_.erase(std::remove_if(pushEntries_.begin(), pushEntries_.end(), same), pushEntries_.end());
      pushEntries_.push_back(entry);
    }
  }
  ex.respond(200, servicesDocument().dump(), "application/json");
}

// Reads both lists without locking; the caller holds mu_, as serve and servePushSettings do.
Json CloudRestPeer::servicesDocument() const {
  return Json{{"data",
               {{"services", Json::array({Json{{"name", "mpn"}, {"devices", pushEntries_}},
                                          Json{{"name", "cnvr"}, {"devices", cnvrEntries_}}})}}}};
}

Json CloudRestPeer::cnvrEntries() const {
  std::lock_guard lk(mu_);
  return cnvrEntries_;
}

void CloudRestPeer::setCnvrEntries(Json entries) {
  std::lock_guard lk(mu_);
  cnvrEntries_ = entries.is_array() ? std::move(entries) : Json::array();
}

void CloudRestPeer::setRefuseSubscription(bool refuse) {
  std::lock_guard lk(mu_);
  refuseSubscription_ = refuse;
}

// Returns false for the scripted refusal alone. A value that is not an array, or an entry without
// a string "tessara_id", is passed over and still counts as success.
bool CloudRestPeer::applySubscription(const Json& devices) {
  std::lock_guard lk(mu_);
  if (refuseSubscription_) return false;
  if (!devices.is_array()) return true;
  for (const auto& d : devices) {
    if (!d.is_object() || !d.contains("tessara_id") || !d["tessara_id"].is_string()) continue;
    const Json& state = d.contains("state") ? d["state"] : Json(0);
    // The state may come as number or text, and JSON values 1 and "1" do not compare equal, so
    // both are tested. A missing state means off.
    const bool on = state == Json(1) || state == Json("1");
    Json* kept = nullptr;
    for (auto& e : cnvrEntries_)
      if (e.value("tessara_id", Json()) == d["tessara_id"]) kept = &e;
    if (!kept) {
      // Every field a plan record has, in the order the cloud lists them.
      cnvrEntries_.push_back(Json{{"tessara_id", d["tessara_id"]},
                                  {"plan", ""},
                                  {"space", 0},
                                  {"plan_expire_time", 0},
                                  {"content_valid_thru", 0},
                                  {"state", 0}});
      // Taken after push_back, which can move the elements and would leave an earlier pointer
      // dangling.
      kept = &cnvrEntries_.back();
    }
    (*kept)["state"] = on ? 1 : 0;
    // The plan changes only on switching on; switching off sets the state to 0 and keeps the plan
    // on record.
    if (on && d.contains("plan")) (*kept)["plan"] = d["plan"];
  }
  return true;
}

}  // namespace tessara::peers

namespace tessara::peers {

// Sample list, newest first, with cases a reader has to cope with: a space in a link, an escaped
// ampersand in a title and one item with popup set to 1.
std::string CloudRestPeer::defaultNewsFile() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news_list>\n"
         "<news><date>2026/12/01 09:30</date><title>Night view gets sharper</title>"
         "<news_link>2026/night view.html</news_link><popup>0</popup></news>\n"
         "<news><date>2026/11/20 14:00</date><title>Q&amp;A: sharing a camera</title>"
         "<news_link>sharing.html</news_link><popup>0</popup></news>\n"
         "<news><date>2026/10/02 08:15</date><title>Routers learn guest Wi-Fi</title>"
         "<news_link>guest.html</news_link><popup>1</popup></news>\n"
         "</news_list>\n";
}

// Stored as given and served without parsing, so a test can also feed broken XML.
void CloudRestPeer::setNewsFile(std::string xml) {
  std::lock_guard lk(mu_);
  newsFile_ = std::move(xml);
}

}  // namespace tessara::peers
