/*
 * Runs numbered cloud commands one at a time and reports their outcome to a delegate. oaAPI()
 * builds a Command and queues it, signed ones in front; scheduleRun() arranges a run, in which
 * runCommand() moves the front command to inFlight_ and starts its request. The connection
 * callbacks collect the answer for handleReply() or handleTransportFailure(), which report it,
 * queue the command again, or put a sign-in before it when the token has expired. Nothing is sent
 * until serverHost_ is set, either by initWithSite() or at the end of the portal look-up.
 */
#include "OpenAccessAPI.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include "CloudAnswer.h"
#include "CloudHostRules.h"
#include "libs/myDebugModule/NSStringEncoding.h"
#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;
namespace net = platform::net;

namespace {

// The delayed run is registered and cancelled under this one name; a differing name in either
// place would leave runs that cancel() and stopQueue() cannot remove.
constexpr const char* kRunSelector = "runCommand";
constexpr const char* kTokenItem = "current";  // one item: the token and the sign-in name it belongs to

std::string lowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isSignedCommand(int64_t n) {
  // These commands carry a timestamp and a signature in their URL. They may run without a token,
  // go to the front of the queue, and must be built again when the clock offset changes.
  return n == 1 || n == 2 || n == 4;
}

bool commandExists(int64_t n) {
  // The numbers accepted here must match the cases of buildCommand(): a new case whose number is
  // still excluded here is answered as Unknown.
  return n >= 1 && n <= 44 && n != 5 && n != 6 && n != 8 && n != 9 && n != 10 && n != 25;
}

std::string hostName() {
  // The buffer starts zeroed and its last byte is not offered to gethostname, so the name stays
  // terminated even when it is cut.
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "phone";
  return buf;
}

// Failures where the request cannot have reached the server, so even a POST may go again.
bool neverReachedServer(long code) {
  using namespace net::UrlErrorCode;
  // Timeouts and other broken connections are left out, because the server may already have acted
  // on the request by then.
  return code == CannotFindHost || code == CannotConnectToHost || code == SecureConnectionFailed ||
         code == ServerCertificateUntrusted || code == BadURL || code == UnsupportedURL;
}

Value parseJson(const std::string& text) {
  // Text that does not parse gives a discarded value instead of an exception; is_object() is false
  // for it, which is what the callers test.
  return Value::parse(text, nullptr, false);
}

platform::UserDefaults& defaults() {
  return platform::UserDefaults::standard();
}

}  // namespace

OpenAccessAPI::NetOptions OpenAccessAPI::NetOptions::fromSettings() {
  NetOptions o;
  const Value& s = platform::settings("cloud");
  // Without this list the suffixes stay empty, no host counts as trusted, and the portal look-up
  // then ends on its fallback host.
  if (auto it = s.find("trusted_suffixes"); it != s.end() && it->is_array())
    for (const Value& v : *it)
      if (v.is_string()) o.trustedSuffixes.push_back(v.get<std::string>());
  o.timeoutSeconds = static_cast<double>(platform::settingInt("cloud", "request_timeout_s", 20));
  o.attempts = static_cast<int>(platform::settingInt("cloud", "attempts", 3));
  o.renewals = static_cast<int>(platform::settingInt("cloud", "token_renewals", 2));
  o.renewalBackoffSeconds = static_cast<double>(platform::settingInt("cloud", "token_renewal_backoff_s", 2));
  return o;
}

std::shared_ptr<OpenAccessAPI> OpenAccessAPI::initWithSite(const std::string& host, NetOptions options) {
  auto api = std::make_shared<OpenAccessAPI>(Token{}, std::move(options));
  api->serverHost_ = host;
  api->commonInit();
  return api;
}

std::shared_ptr<OpenAccessAPI> OpenAccessAPI::initWithPortal(const std::string& portalHost, NetOptions options) {
  auto api = std::make_shared<OpenAccessAPI>(Token{}, std::move(options));
  // The fallback host has to be in place before the look-up starts, since lookupFinished() turns
  // to it on failure. serverHost_ stays empty until then, so commands issued meanwhile wait in the
  // queue.
  api->bakServerHost_ = cloudhost::replaceAll(portalHost, "www", "us");
  api->commonInit();
  api->startPortalLookup(portalHost);
  return api;
}

OpenAccessAPI::OpenAccessAPI(Token, NetOptions options) : options_(std::move(options)), deviceName_(hostName()) {
  // A clock given in the options is kept; the default counts whole seconds since the epoch.
  if (!options_.clock) {
    options_.clock = [] {
      return static_cast<int64_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count());
    };
  }
  if (options_.attempts < 1) options_.attempts = 1;
}

OpenAccessAPI::~OpenAccessAPI() {
  if (serverSession_) serverSession_->cancel();
  if (checkSession_) checkSession_->cancel();
  // The delayed run captures this, so pending ones are cancelled before the members go away.
  platform::cancelPreviousPerformRequests(this);
  queueCommand_.clear();
}

void OpenAccessAPI::commonInit() {
  const Value& editions = platform::settings("cloud").value("editions", Value::object());
  // The bundle name selects the edition whose client id and secret are used. commonInit() must run
  // before commands are built, because their URLs and signatures contain these values.
  const bool lite = lowerCase(platform::app::infoString("CFBundleName")).find("lite") != std::string::npos;
  const Value edition = editions.value(lite ? "lite" : "plus", Value::object());
  appID_ = platform::stringValue(edition, "client_id");
  privCode_ = platform::stringValue(edition, "client_secret");

  // An older install kept the token in the plain defaults, where it served any sign-in name: it
  // cannot be tied to an account, so it goes.
  if (defaults().hasKey("oa_token")) {
    defaults().removeObjectForKey("oa_token");
    defaults().synchronize();
  }
  // The token is restored together with the name it was issued to, which lets
  // setUserInfoWithAccount() notice a change of account. An item that is not an object leaves both
  // empty.
  if (auto item = platform::SecretStore::standard().get(kTokenService, kTokenItem)) {
    const Value v = parseJson(*item);
    if (v.is_object()) {
      accessToken_ = platform::stringValue(v, "token");
      tokenAccount_ = platform::stringValue(v, "account");
    }
  }
}

void OpenAccessAPI::setSite(const std::string& host) {
  // A refused host leaves the previous one in use.
  if (!cloudhost::isTrustedHost(host, options_.trustedSuffixes)) {
    myDebugPrint(0x1, "%p <> %s refused launcher host\n", static_cast<void*>(this), __func__);
    return;
  }
  // The host takes effect only together with a token from setAccessToken(); runCommand() requires
  // both.
  launcherServerHost_ = host;
}

void OpenAccessAPI::setAccessToken(const std::string& token) {
  // This sets the launcher's token, not the account's accessToken_, and it is not stored.
  launcherAccessToken_ = token;
}

void OpenAccessAPI::setUserInfoWithAccount(const std::string& account, const std::string& password) {
  if (!accessToken_.empty() && tokenAccount_ != account) {
    // The token held was issued to another sign-in name (or to the application alone).
    accessToken_.clear();
    tokenAccount_.clear();
    forgetStoredToken();
  }
  loginAccount_ = account;
  loginPassword_ = password;
}

void OpenAccessAPI::forgetAccessToken() {
  // The sign-in name and password are kept, so a later command can still obtain a new token.
  accessToken_.clear();
  tokenAccount_.clear();
  forgetStoredToken();
}

std::string OpenAccessAPI::appUuid() {
  // The id is created on first use and then kept, so later sign-ins send the same one.
  std::string stored = defaults().stringForKey("app_uuid");
  if (!stored.empty()) return stored;
  stored = platform::crypto::uuidString();
  defaults().setObject("app_uuid", stored);
  defaults().synchronize();
  return stored;
}

std::string OpenAccessAPI::calcMD5(std::string_view text) {
  return platform::crypto::toHex(platform::crypto::md5(text));
}

std::string OpenAccessAPI::calcSignature(std::string_view text) const {
  return calcMD5(std::string(text) + privCode_);
}

int64_t OpenAccessAPI::now() const {
  return options_.clock();
}

std::string OpenAccessAPI::signedQuery(const std::string& pathAndQuery) const {
  // The signature covers the path and query exactly as they stand, so it has to come last and
  // nothing before it may change afterwards. The text must already contain a "?", since "&" is
  // appended.
  return pathAndQuery + "&sig=" + calcSignature(pathAndQuery);
}

OpenAccessAPI::Build OpenAccessAPI::buildCommand(int64_t n, const Value& params, Command& c) {
  if (!commandExists(n)) return Build::Unknown;
  // Parameters that are not an object are replaced by an empty one, because the look-ups with
  // value() below throw on other types.
  const Value p = params.is_object() ? params : Value::object();
  auto dataOf = [](const Value& v) { return Value{{"data", v}}; };
  // The offset learned from the server is added to the local time: a clock at 1000 with an offset
  // of 50 gives "1050".
  const std::string ts = std::to_string(now() + serverDiffTime_);
  c.cmdtype = n;
  c.params = p;
  // POST is the default; cases that read or sign set GET themselves.
  c.type = "POST";
  switch (n) {
    case 1:
      c.type = "GET";
      c.url = signedQuery("/oauth/access_token?client_id=" + appID_ + "&grant_type=app_credential&timestamp=" + ts);
      break;
    case 2: {
      // queueRenewal() relies on this result to find out that there is no account to sign in with.
      if (loginAccount_.empty() || loginPassword_.empty()) return Build::Missing;
      c.type = "GET";
      const std::string ucId = !appUuid_.empty() ? appUuid_ : appUuid();
      const std::string redirect = platform::settingString("cloud", "redirect_uri", "http://localhost");
      // The values are escaped, so an "&" in a user name or device name cannot begin another
      // parameter.
      c.url = signedQuery("/oauth/authorize?client_id=" + appID_ + "&redirect_uri=" + nsstring::urlEncode(redirect) +
                          "&user_name=" + nsstring::urlEncode(loginAccount_) + "&password=" + calcMD5(loginPassword_) +
                          "&response_type=token&timestamp=" + ts + "&uc_id=" + nsstring::urlEncode(ucId) +
                          "&uc_name=" + nsstring::urlEncode(deviceName_));
      break;
    }
    case 3:
      c.type = "GET";
      // The token becomes part of the URL while the command is built, so accessToken_ must still
      // be set at that moment.
      c.url = "/oauth/revoke?client_id=" + appID_ + "&access_token=" + accessToken_ + "&revoke_type=token";
      break;
    case 4:
      c.type = "GET";
      c.url = signedQuery("/service/req_src?client_id=" + appID_ + "&timestamp=" + ts);
      break;
    case 7:
      c.url = "/me/user/add";
      c.data = dataOf(p);
      break;
    case 11:
      c.type = "GET";
      c.url = "/me/device/list";
      break;
    case 12:
      c.url = "/me/device/info";
      c.data = p;
      break;
    case 13:
      c.url = "/me/device/update";
      c.data = dataOf(p);
      break;
    case 14:
      c.url = "/me/device/fw_upgrade";
      // Without a "mac" the body is an empty object, not an empty "data" inside one.
      c.data = p.contains("mac") ? dataOf(p) : Value::object();
      break;
    case 15:
      c.url = "/me/device/order_list";
      c.data = dataOf(p);
      break;
    case 16:
      c.url = "/me/app/token_mgr";
      break;
    case 17:
      c.url = "/me/device/add";
      c.data = dataOf(p);
      break;
    case 18:
      // The caller's "data" is taken out and wrapped again, so it does not end up nested twice.
      // Command 36 does the same, and 35 does it with "prefs".
      c.url = "/me/device/del";
      c.data = dataOf(p.value("data", Value()));
      break;
    case 19:
    case 32:
      c.type = "GET";
      c.url = "/me/user/services";
      break;
    case 20: {
      if (!p.contains("servicename")) return Build::Missing;
      c.url = "/me/user/services";
      Value service = {{"name", "mpn"}, {"devices", p.value("devices", Value())}};
      // The single service is sent as a list of one:
      // {"data":{"services":[{"name":...,"devices":...}]}}.
      c.data = dataOf(Value{{"services", Value::array({service})}});
      break;
    }
    case 21:
      c.type = "GET";
      c.url = "/me/user/activate_email";
      break;
    case 22:
      c.url = "/me/log/session";
      c.data = p;
      break;
    // Both numbers send the same request; handle200() treats 24 differently by keeping its result
    // from the delegate.
    case 23:
    case 24:
      c.type = "GET";
      c.url = "/me/user/info";
      break;
    case 26:
      c.url = "/me/nvr/list/initiate";
      c.data = dataOf(p);
      break;
    case 27:
      c.type = "GET";
      c.url = "/me/nvr/list/video.m3u8";
      break;
    case 28:
      c.url = "/me/nvr/info/timeline";
      c.data = dataOf(p);
      break;
    case 29:
      c.url = "/me/nvr/info/recording";
      c.data = dataOf(p);
      break;
    case 30:
      c.url = "/me/device/events";
      c.data = dataOf(p);
      break;
    case 31:
    case 38:
      c.url = "/me/user/events";
      c.data = dataOf(p);
      break;
    case 33:
      c.url = "/me/user/services";
      c.data = p;
      break;
    case 34:
      c.url = "/me/user/get_prefs";
      c.data = dataOf(p);
      break;
    case 35:
      c.url = "/me/user/set_prefs";
      c.data = dataOf(p.value("prefs", Value()));
      break;
    case 36:
      c.url = "/me/device/get_prefs";
      c.data = dataOf(p.value("data", Value()));
      break;
    case 37:
      c.url = "/me/device/set_prefs";
      c.data = dataOf(p);
      break;
    case 39:
      c.url = "/me/user/sync_idstr";
      c.data = dataOf(p);
      break;
    case 40:
    case 42: {
      // Without a password there is nothing to prove the account with: refused like a missing value.
      if (!p.contains("password")) return Build::Missing;
      // The two commands differ only in their path. A missing email is sent as null, and the
      // password as its digest.
      c.url = n == 40 ? "/me/user/delete" : "/me/user/change_email";
      c.data =
          dataOf(Value{{"email", p.value("email", Value())}, {"password", calcMD5(platform::describe(p["password"]))}});
      break;
    }
    case 41:
      c.url = "/me/user/update";
      c.data = dataOf(p);
      break;
    case 43:
      c.url = "/me/log/session";
      c.data = dataOf(p);
      break;
    case 44: {
      c.url = "/me/user/change_password";
      // Working on a copy lets the other fields pass through unchanged, with only the password
      // replaced by its digest.
      Value d = p;
      if (p.contains("password")) d["password"] = calcMD5(platform::describe(p["password"]));
      c.data = dataOf(d);
      break;
    }
    default:
      return Build::Unknown;
  }
  return Build::Ok;
}

int64_t OpenAccessAPI::oaAPI(int64_t n, const Value& params) {
  // The return value covers queueing only: -1 for an unknown number, 1 for missing values, 0 for
  // queued. The outcome of the request arrives later through the delegate.
  Command c;
  switch (buildCommand(n, params, c)) {
    case Build::Unknown:
      return -1;
    case Build::Missing:
      return 1;
    case Build::Ok:
      break;
  }
  // The token of this moment is remembered with the command; runCommand() falls back to it if
  // accessToken_ has been cleared by the time the command runs.
  if (!accessToken_.empty()) c.accesstoken = accessToken_;
  // Signed commands go in front because they can obtain the token that the others in the queue
  // need.
  if (isSignedCommand(n)) {
    queueCommand_.push_front(std::move(c));
  } else {
    queueCommand_.push_back(std::move(c));
  }
  // A run is useful when the command needs no token or one is at hand. Otherwise 7 and 11 to 24
  // first ask for a token, which is queued ahead of them; 3 and 26 to 44 stay queued until
  // something else schedules a run.
  if (isSignedCommand(n) || !accessToken_.empty() || !launcherServerHost_.empty() || !launcherAccessToken_.empty()) {
    scheduleRun();
  } else if (n == 7) {
    oaAPI(1);  // an account is created with the application's token
  } else if (n >= 11 && n <= 24) {
    oaAPI(2);  // the user's token first; the request in flight (if any) is left alone
  }
  return 0;
}

void OpenAccessAPI::cleanAccessTokenWithRevoke(bool revoke) {
  forgetStoredToken();
  removeStoredSiteValues();
  defaults().removeObjectForKey("email_verified");
  defaults().removeObjectForKey("account_expired");
  defaults().synchronize();
  if (accessToken_.empty()) return;
  // The revocation is built before the token is cleared below, because its URL has to name the
  // token being given up.
  if (revoke) oaAPI(3);
  accessToken_.clear();
  tokenAccount_.clear();
  loginAccount_.clear();
  loginPassword_.clear();
}

void OpenAccessAPI::cancel() {
  // Everything ends silently here: neither the queued commands nor the one in flight is reported.
  // The sessions are reset so that a late callback no longer matches them.
  if (serverSession_) serverSession_->cancel();
  serverSession_.reset();
  if (checkSession_) checkSession_->cancel();
  checkSession_.reset();
  serverResponseData_.clear();
  queueCommand_.clear();
  inFlight_.reset();
  runScheduled_ = false;
  backingOff_ = false;
  platform::cancelPreviousPerformRequests(this, kRunSelector);
}

void OpenAccessAPI::stopQueue() {
  // The command in flight is left alone, and the dropped ones get no report of their own; callers
  // make one report for all of them.
  queueCommand_.clear();
  runScheduled_ = false;
  backingOff_ = false;
  platform::cancelPreviousPerformRequests(this, kRunSelector);
  // The next command the user starts may renew again, within the same bound.
  renewalCount_ = 0;
}

std::vector<int64_t> OpenAccessAPI::queuedCommands() const {
  std::vector<int64_t> out;
  // The command in flight comes first, followed by the rest in the order they will be sent.
  if (inFlight_) out.push_back(inFlight_->cmdtype);
  for (const Command& c : queueCommand_) out.push_back(c.cmdtype);
  return out;
}

void OpenAccessAPI::scheduleRun() {
  // A run waiting out a renewal's back-off stays in place: nothing may go before that sign-in.
  if (runScheduled_) return;
  scheduleRunAfter(0);
}

void OpenAccessAPI::scheduleRunAfter(double seconds) {
  // A run already pending is replaced, so there is at most one, and runScheduled_ says whether it
  // exists.
  platform::cancelPreviousPerformRequests(this, kRunSelector);
  runScheduled_ = true;
  backingOff_ = seconds > 0;
  std::weak_ptr<const void> owner = weak_from_this();
  platform::performAfter(
      owner, std::max(0.0, seconds),
      [this] {
        // The flags are cleared before the run, so one requested while runCommand() works is not
        // mistaken for one already pending.
        runScheduled_ = false;
        backingOff_ = false;
        runCommand();
      },
      kRunSelector);
}

void OpenAccessAPI::runCommand() {
  // Returning here loses nothing, as the command stays queued: lookupFinished() schedules a run
  // once the host is known, and the handling of the current answer does so for those behind it.
  if (queueCommand_.empty() || serverHost_.empty() || inFlight_) return;
  if (serverSession_) serverSession_->cancel();
  serverSession_.reset();
  // State of the previous request is wiped before the next starts. A signInTokenTaken_ left on
  // would make handle302() take a refused sign-in for a successful one.
  serverResponseCode_ = 0;
  serverResponseData_.clear();
  redirectLocation_.clear();
  signInTokenTaken_ = false;

  // From here inFlight_ holds the command, and it blocks further runs until a handler takes it out
  // and reports it or queues it again.
  inFlight_ = std::move(queueCommand_.front());
  queueCommand_.pop_front();
  Command& c = *inFlight_;
  const bool launcher = !launcherServerHost_.empty() && !launcherAccessToken_.empty();
  std::string url;
  // The OAuth and request-source commands bring a complete query of their own, so no access_token
  // is appended to them; the others have only a path.
  if (c.cmdtype <= 5) {
    url = "https://" + (launcher ? launcherServerHost_ : serverHost_) + c.url;
  } else if (launcher) {
    // The caller's token is outside input: escaped, it stays one query value whatever it holds.
    url = "https://" + launcherServerHost_ + c.url + "?access_token=" + nsstring::urlEncode(launcherAccessToken_);
  } else {
    // The current token is preferred over the one remembered at queueing, so a command that waited
    // for a renewal goes out with the new token.
    url = "https://" + serverHost_ + c.url +
          "?access_token=" + (!accessToken_.empty() ? accessToken_ : c.accesstoken.value_or(""));
  }

  net::UrlRequest req;
  req.url = url;
  req.method = c.type;
  req.timeoutSeconds = options_.timeoutSeconds;
  req.followRedirects = false;  // the sign-in's answer is read from its Location, never followed
  req.decodeContentEncoding = true;
  req.resolve = options_.resolve;
  req.tls = net::TlsPolicy::system();
  req.tls.caFile = options_.caFile;
  const std::string json = c.data.dump();
  if (c.type == "POST") {
    req.body.assign(json.begin(), json.end());
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    req.headers.add("Content-Length", std::to_string(req.body.size()));
    req.headers.add("Accept-Encoding", "gzip");
  }
  if (isSetupLoggingActivate_) {
    // The signature is a digest over the password's digest and the client secret: as good as
    // either for guessing, so it stays out of the uploaded log.
    std::string logged = url;
    if (const size_t sig = logged.find("&sig="); sig != std::string::npos) logged = logged.substr(0, sig) + "&sig=XXX";
    logLine(logged + " " + json, myDebug::kLogTypeCommand);
  }
  // The callbacks compare addresses with this pointer, so events of a connection replaced here are
  // ignored.
  serverSession_ = net::UrlConnection::start(std::move(req), weak_from_this());
}

void OpenAccessAPI::startPortalLookup(const std::string& portalHost) {
  net::UrlRequest req;
  req.url = "http://" + portalHost + "/openapi/?url";
  req.timeoutSeconds = options_.timeoutSeconds;
  req.resolve = options_.resolve;
  // Unlike a command's request, the look-up may follow redirects, up to five.
  req.maxRedirects = 5;
  lookupData_.clear();
  checkSession_ = net::UrlConnection::start(std::move(req), weak_from_this());
}

void OpenAccessAPI::didReceiveResponse(net::UrlConnection& conn, const net::UrlResponse& response) {
  if (&conn != serverSession_.get()) return;
  serverResponseCode_ = response.statusCode;
  // The target is only kept here; didFinishLoading() reads it if the request was a sign-in.
  redirectLocation_ = response.header("Location");
}

void OpenAccessAPI::didReceiveData(net::UrlConnection& conn, std::span<const uint8_t> bytes) {
  // The lookup's answer is read whole: a host split over chunks must not be taken half.
  constexpr size_t kMaxLookup = 4096;
  if (&conn == checkSession_.get()) {
    // The limit is tested before appending: 4000 bytes held and 200 more make 4200, over 4096, so
    // the look-up counts as failed and the fallback host is used.
    if (lookupData_.size() + bytes.size() > kMaxLookup) {
      conn.cancel();
      lookupFinished(true);
      return;
    }
    lookupData_.append(bytes.begin(), bytes.end());
    return;
  }
  if (&conn == serverSession_.get()) serverResponseData_.append(bytes.begin(), bytes.end());
}

void OpenAccessAPI::didFinishLoading(net::UrlConnection& conn) {
  // Handling the answer calls the delegate, which may let go of the last reference to this object;
  // the local one keeps it alive until the callback returns.
  auto self = shared_from_this();
  if (&conn == checkSession_.get()) {
    lookupFinished(false);
    return;
  }
  if (&conn != serverSession_.get()) return;
  serverSession_.reset();
  // The redirect is evaluated before handleReply(), because handle302() decides by
  // signInTokenTaken_ whether the sign-in succeeded.
  if (inFlight_ && inFlight_->url.find("/oauth/authorize") != std::string::npos && !redirectLocation_.empty())
    takeSignInRedirect(redirectLocation_);
  handleReply();
}

void OpenAccessAPI::didFailWithError(net::UrlConnection& conn, const net::UrlError& error) {
  auto self = shared_from_this();
  if (&conn == checkSession_.get()) {
    lookupFinished(true);
    return;
  }
  if (&conn != serverSession_.get()) return;
  serverSession_.reset();
  handleTransportFailure(error);
}

void OpenAccessAPI::lookupFinished(bool failed) {
  checkSession_.reset();
  std::optional<std::string> host;
  if (!failed) host = cloudhost::hostAfterSlashes(lookupData_);
  // A failed look-up, an answer without "//" and a host outside the trusted suffixes all end on
  // the fallback host, so commands that waited for the look-up get their run in each case.
  if (host && cloudhost::isTrustedHost(*host, options_.trustedSuffixes)) {
    serverHost_ = *host;
  } else {
    serverHost_ = bakServerHost_;
  }
  lookupData_.clear();
  scheduleRun();
}

void OpenAccessAPI::takeSignInRedirect(const std::string& location) {
  const cloudhost::SignInRedirect r = cloudhost::parseSignInRedirect(location);
  // Without a usable token nothing changes here; signInTokenTaken_ stays off, and handle302() then
  // treats the answer as a refusal.
  if (!r.valid || !r.accessToken || r.accessToken->empty()) return;
  auto& d = defaults();
  accessToken_ = *r.accessToken;
  storeToken(accessToken_, loginAccount_);
  signInTokenTaken_ = true;
  if (r.reqRegion) d.setObject("oa_region", *r.reqRegion);
  if (r.targetSite)
    d.setObject("oa_usersite", cloudhost::replaceAll(cloudhost::replaceAll(*r.targetSite, "api", ""), "www", "us"));
  if (r.apiSite) {
    // A refused host leaves serverHost_ as it was, while the token already taken stays in use.
    if (cloudhost::isTrustedHost(*r.apiSite, options_.trustedSuffixes)) {
      serverHost_ = *r.apiSite;
      d.setObject("oa_host", *r.apiSite);
    } else {
      myDebugPrint(0x1, "%p <> %s refused api_site\n", static_cast<void*>(this), __func__);
    }
  }
  // Values absent from the redirect leave what was stored earlier.
  if (r.emailVerified) d.setObject("email_verified", *r.emailVerified);
  if (r.accountExpired) d.setObject("account_expired", *r.accountExpired);
  if (r.tos) d.setObject("tos", *r.tos);
  d.synchronize();
}

void OpenAccessAPI::handleReply() {
  if (!inFlight_) return;
  // The command is taken out at once because runCommand() does nothing while inFlight_ is set.
  // Swapping the text out also empties the buffer.
  Command cmd = std::move(*inFlight_);
  inFlight_.reset();
  const int64_t n = cmd.cmdtype;
  const int64_t status = serverResponseCode_;
  std::string text;
  text.swap(serverResponseData_);

  if (n == 43) {  // the setup-log upload wants no answer; the queue goes on
    scheduleRun();
    return;
  }
  // A 302 is exempt because its content is the Location and an empty body is normal there. A 500
  // counts as a failed attempt whatever its body says.
  if ((text.empty() && status != 302) || status == 500) {
    // The method is read before the move, because the order in which arguments are evaluated is
    // not fixed and cmd could already be empty.
    const bool isGet = cmd.type == "GET";
    // An empty "200" is no answer to read: it must not reach the caller as a success.
    failedAttempt(std::move(cmd), status == 200 ? kCodeUnreadableAnswer : status, isGet);
    return;
  }
  logLine(text, myDebug::kLogTypeResult);
  switch (status) {
    case 200:
      handle200(std::move(cmd), text, 200);
      return;
    case 302:
      handle302(std::move(cmd));
      return;
    case 400:
      handle400(std::move(cmd), text);
      return;
    case 503: {
      const Value v = parseJson(text);
      // The "data" of a 503 is handed to the caller; without one the result is an empty std::any.
      reportFailure(v.is_object() && v.contains("data") ? std::any(v["data"]) : std::any(), n, 503);
      return;
    }
    default:
      reportFailure(std::any(), n, status);
      return;
  }
}

void OpenAccessAPI::reportFailure(const std::any& result, int64_t n, int64_t code) {
  if (n == 1 || n == 2) {
    // What waited for this token cannot go: its one report is this one.
    stopQueue();
    // The report comes after the queue has been emptied, so commands the delegate starts from its
    // callback are not thrown away with the old ones.
    report(result, n, code);
    return;
  }
  report(result, n, code);
  // Failures other than those of the token commands concern one command alone, so the rest of the
  // queue goes on.
  scheduleRun();
}

void OpenAccessAPI::failedAttempt(Command cmd, int64_t code, bool mayResend) {
  ++cmd.failures;
  const int64_t n = cmd.cmdtype;
  // options_.attempts counts all sends, not just repeats: with 3, the first and second failures
  // put the command back in front and the third is reported.
  if (mayResend && cmd.failures < options_.attempts) {
    queueCommand_.push_front(std::move(cmd));
    scheduleRun();
    return;
  }
  reportFailure(std::any(), n, code);
}

void OpenAccessAPI::handleTransportFailure(const net::UrlError& error) {
  if (!inFlight_) return;
  Command cmd = std::move(*inFlight_);
  inFlight_.reset();
  serverResponseData_.clear();
  logLine(error.description, myDebug::kLogTypeResult);
  // Transport errors are reported as status numbers: 408 for a timeout, 500 for the others.
  const int64_t code = error.code == net::UrlErrorCode::TimedOut ? 408 : 500;
  // A POST that may have reached the server is not sent twice (a second add, delete or change).
  const bool mayResend = cmd.type == "GET" || neverReachedServer(error.code);
  failedAttempt(std::move(cmd), code, mayResend);
}

void OpenAccessAPI::handle200(Command cmd, const std::string& text, int64_t code) {
  // Despite its name this also receives 400 answers that carry no error object; code tells the two
  // apart, and only a real 200 gets past the checks to where values are stored.
  const int64_t n = cmd.cmdtype;
  const std::optional<Value> read = cloudanswer::readAnswer(n, text);
  if (!read) {
    const bool isGet = cmd.type == "GET";
    failedAttempt(std::move(cmd), code == 200 ? kCodeUnreadableAnswer : code, isGet);
    return;
  }
  const Value& v = *read;
  if (n == 2) {
    // A sign-in succeeds only by its redirect with a token; any other answer leaves no token.
    reportFailure(std::any(), n, code == 200 ? kCodeUnreadableAnswer : code);
    return;
  }
  if (code != 200) {  // a refusal without an error object: nothing of it is stored
    reportFailure(std::any(v), n, code);
    return;
  }
  // A success ends the row of renewals, so the next expired token starts again from a count of 0.
  renewalCount_ = 0;
  auto& d = defaults();
  const Value data = v.is_object() ? v.value("data", Value()) : Value();
  // Creating an account brings its token along. It is filed under the email sent with the command,
  // or under the sign-in name if there was none.
  if (n == 7 && data.is_object() && data.contains("access_token") && data["access_token"].is_string()) {
    accessToken_ = data["access_token"].get<std::string>();
    const std::string email = platform::stringValue(cmd.params, "email");
    storeToken(accessToken_, email.empty() ? loginAccount_ : email);
    d.setObject("oa_host", serverHost_);
    d.setObject("oa_usersite", cloudhost::replaceAll(serverHost_, "api", ""));
    d.setObject("email_verified", "0");
    d.setObject("account_expired", "0");
    d.synchronize();
  }
  if (n == 1 && v.is_object() && v.contains("access_token") && v["access_token"].is_string()) {
    accessToken_ = v["access_token"].get<std::string>();
    // The application's token is stored with an empty account, so setUserInfoWithAccount() drops
    // it once a name is set. It is not reported; the commands waiting for it simply run.
    storeToken(accessToken_, std::string());
    scheduleRun();
    return;
  }
  // Both flags are stored as text, and one that the answer lacks keeps its earlier value.
  if ((n == 23 || n == 24) && data.is_object()) {
    if (data.contains("account_expired")) d.setObject("account_expired", platform::describe(data["account_expired"]));
    if (data.contains("email_verified")) d.setObject("email_verified", platform::describe(data["email_verified"]));
    d.synchronize();
  }
  // Commands 28 and 30 reach the delegate twice, through their own callback and through the
  // general report below. Command 24 only refreshes the stored flags.
  if (n == 28 && delegate_) delegate_->onDuduvEDITimeline(v, code);
  if (n == 30 && delegate_) delegate_->onDuduvEDIEvent(v, code);
  if (n != 24) report(std::any(v), n, code);
  scheduleRun();
}

void OpenAccessAPI::handle302(Command cmd) {
  const int64_t n = cmd.cmdtype;
  // A successful sign-in has no report of its own; its effect shows in the results of the commands
  // behind it.
  if (n == 2 && signInTokenTaken_) {
    scheduleRun();  // signed in: the commands waiting for the token go now
    return;
  }
  forgetStoredToken();
  removeStoredSiteValues();
  defaults().synchronize();
  if (n == 2) {
    // The password was refused: nothing may go on with the token of an earlier sign-in, and the
    // commands waiting for this one fail with it (one report, no renewal loop).
    accessToken_.clear();
    tokenAccount_.clear();
  }
  reportFailure(std::any(), n, 302);
}

void OpenAccessAPI::handle400(Command cmd, const std::string& text) {
  const int64_t n = cmd.cmdtype;
  const Value v = parseJson(text);
  // Without an error object there is no code or clock to act on, so handle200() reads the text and
  // reports it with 400.
  if (!v.is_object() || !v.contains("error") || !v["error"].is_object()) {
    handle200(std::move(cmd), text, 400);
    return;
  }
  const Value error = v["error"];
  // The server's own code is added to 400, so an inner 14 becomes 414. The clamp keeps the sum
  // from overflowing and from falling below 0.
  const int64_t code = 400 + std::clamp<int64_t>(platform::intValue(error.value("code", Value(0))), -400, 1000000);
  // The clock first, whatever else the answer says: a renewal signed with a wrong clock would only
  // be refused in turn.
  constexpr int64_t kLatestTime = int64_t{1} << 40;  // seconds; anything beyond is no clock
  // -1 stands for an answer without a timestamp and fails the range test below, leaving the offset
  // unchanged.
  const int64_t serverTime = error.contains("timestamp") ? platform::intValue(error["timestamp"]) : -1;
  if (serverTime >= 0 && serverTime < kLatestTime) {
    // With the server at 5600 and the local clock at 5000 the offset becomes 600, and
    // buildCommand() adds it to later timestamps.
    serverDiffTime_ = serverTime - now();
    // The correction is tried once per command; a second refusal goes on to the error handling
    // below, so a wrong clock cannot cause an endless exchange.
    if (!cmd.clockCorrected) {
      // The same request once more, its timestamp and signature made with the corrected clock.
      Command again = cmd;
      if (isSignedCommand(n)) {
        const std::optional<std::string> token = cmd.accesstoken;
        if (buildCommand(n, cmd.params, again) == Build::Ok) {
          again.accesstoken = token;
        } else {
          // A failed build may already have changed some of the fields, so the copy is put back
          // whole.
          again = cmd;
        }
      }
      again.clockCorrected = true;
      // The corrected request gets the full number of attempts again.
      again.failures = 0;
      queueCommand_.push_front(std::move(again));
      scheduleRun();
      return;
    }
  }
  // Signed commands do not use the token, and command 3 carries its own inside its URL, where a
  // renewed one would not reach it.
  if (code == 414 && !isSignedCommand(n) && n != 3) {
    // An expired token. Renewals are bounded for the whole row (only a success ends it): past the
    // bound the queue stops and the caller hears it once, instead of the password going out again.
    if (renewalCount_ >= options_.renewals && !loginAccount_.empty() && !loginPassword_.empty()) {
      stopQueue();
      report(std::any(error), n, kCodeRenewalExhausted);
      return;
    }
    if (queueRenewal(cmd)) return;
  }
  reportFailure(std::any(error), n, code);
}

bool OpenAccessAPI::queueRenewal(const Command& failed) {
  Command signIn;
  if (buildCommand(2, Value(), signIn) != Build::Ok) return false;  // no sign-in name to renew with
  ++renewalCount_;
  // The sign-in goes in front of the command, which then goes again with the new token; each
  // further renewal of the row waits twice as long as the one before.
  queueCommand_.push_front(failed);
  queueCommand_.push_front(std::move(signIn));
  // The count has just been raised, so the first renewal has step 0: a back-off of 2 seconds gives
  // waits of 2, 4 and 8. The cap of 10 keeps the factor at 1024 or less.
  const int64_t step = std::min<int64_t>(renewalCount_ - 1, 10);
  scheduleRunAfter(options_.renewalBackoffSeconds * static_cast<double>(int64_t{1} << step));
  return true;
}

void OpenAccessAPI::report(const std::any& result, int64_t command, int64_t code) {
  if (auto d = delegate_) d->onResult(result, command, code);
}

void OpenAccessAPI::storeToken(const std::string& token, const std::string& account) {
  // The callers set accessToken_ themselves. Token and name are written as one item, so a reader
  // never pairs one with an outdated other.
  tokenAccount_ = account;
  const Value item = {{"account", account}, {"token", token}};
  platform::SecretStore::standard().set(kTokenService, kTokenItem, item.dump());
}

void OpenAccessAPI::forgetStoredToken() {
  platform::SecretStore::standard().remove(kTokenService, kTokenItem);
}

void OpenAccessAPI::removeStoredSiteValues() {
  // Only stored values go: serverHost_ stays in use for this object. The callers synchronize
  // afterwards.
  auto& d = defaults();
  d.removeObjectForKey("oa_token");
  d.removeObjectForKey("oa_region");
  d.removeObjectForKey("oa_usersite");
  d.removeObjectForKey("oa_host");
}

void OpenAccessAPI::logLine(const std::string& text, uint64_t type) const {
  if (isSetupLoggingActivate_) myDebug::logMessage(text, type);
}
