/*
 * Logs in to a device and turns each operation into one request or one finished URL. A login
 * stores address, account, session or Basic value and playlist address in the client; the
 * operations read that state, so each passes loginGuard first. Request operations then build their
 * parameters, choose the authorisation and go through send, which checks the answer and picks the
 * callback. The playlist and preview operations only compose a URL from the stored state and
 * complete at once. Log lines written here name the secrets to mask.
 */
#include "LocalRecordingAPIs.h"

#include <chrono>

#include "LRLog.h"
#include "NSStringEncoding.h"
#include "myLRConnection.h"
#include "platform/crypto/Base64.h"

using platform::Value;
using Test = LRAnswerReader::SuccessTest;

namespace {

constexpr int32_t GET = myLRConnection::kMethodGet;
constexpr int32_t POST = myLRConnection::kMethodPost;
constexpr int32_t JSON = LRAnswerReader::kTypeJson;

// Joins the account as user:password and encodes it in Base64: user "a" with password "b" gives
// "Basic YTpi".
std::string basicValue(const std::string& user, const std::string& password) {
  const std::string account = user + ":" + password;
  return "Basic " + LocalRecordingAPIs::basic64({reinterpret_cast<const uint8_t*>(account.data()), account.size()});
}

// The login answer's readable form, without the session in it.
std::string describeLoginAnswer(const Value& dict) {
  // Masks a copy, because the caller still needs the real cookie for the session and for the
  // completion callback.
  Value shown = dict;
  if (shown.contains("cookie")) shown["cookie"] = "********";
  return platform::describe(shown);
}

}  // namespace

std::shared_ptr<LocalRecordingAPIs> LocalRecordingAPIs::init() {
  // The constructor is private, so std::make_shared cannot reach it. The client must be owned by a
  // shared_ptr, or weak_from_this would give the requests an empty pointer.
  return std::shared_ptr<LocalRecordingAPIs>(new LocalRecordingAPIs());
}

std::string LocalRecordingAPIs::basic64(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  return platform::crypto::base64Encode(bytes);
}

bool LocalRecordingAPIs::loginWithIPAddress(const std::string& ip, const std::string& port, const std::string& username,
                                            const std::string& password, bool isCamera, bool isSSL,
                                            const std::string& playlistIP, const std::string& playlistPort,
                                            CompleteCallback complete, FailCallback fail) {
  // While a login stands, the arguments are ignored; logout comes first when another device is to
  // be used.
  if (isLogin_) return true;
  if (!isCamera) {
    routerLogin(ip, port, username, password, isSSL, playlistIP, playlistPort, std::move(complete), std::move(fail));
    // True only if the answer was already handled inside the call; otherwise the outcome comes
    // through the callbacks.
    return isLogin_;
  }
  // A camera login sends nothing, so a wrong password shows up only when a later request is
  // refused. The Basic value is built once here, and routerAuth hands it out afterwards.
  isLogin_ = true;
  deviceIp_ = ip;
  devicePort_ = port;
  deviceUsername_ = username;
  devicePassword_ = password;
  deviceAuth_ = basicValue(username, password);
  isSSLConnection_ = isSSL;
  playlistIp_ = playlistIP;
  playlistPort_ = playlistPort;
  if (complete) complete(Value{{"result", "success"}});
  responseString_ = "Camera Login Success";
  return true;
}

// Sends the account to the login form and stores the login when the answer confirms it. The
// callbacks capture copies of all arguments, which lets retryLoginWithComplete pass the client's
// own fields by reference.
void LocalRecordingAPIs::routerLogin(const std::string& ip, const std::string& port, const std::string& username,
                                     const std::string& password, bool isSSL, const std::string& playlistIP,
                                     const std::string& playlistPort, CompleteCallback complete, FailCallback fail) {
  const std::string url =
      std::string(isSSL ? "https" : "http") + "://" + ip + ":" + port + "/localrecording/form_login";
  Value param = {
      {"login_n", username}, {"login_pass", password}, {"device_account", username}, {"device_password", password}};
  auto request = myLRConnection::initWithDelegate(weak_from_this(), url, &param);
  request->setType(LRAnswerReader::kTypeLogin);
  request->setCertificateKey(certificateKey_);
  // The answer may come after the owner dropped this client: then only the callbacks run.
  std::weak_ptr<LocalRecordingAPIs> weak = weak_from_this();
  request->sendSyncRequestWithMethod(
      POST, std::nullopt,
      [weak, ip, port, username, password, isSSL, playlistIP, playlistPort, complete](Value dict) {
        // The answer's cookie may still have blanks or a line end around it; the trimmed form is
        // the one kept and later sent as authorisation.
        const std::string session = LRAnswerReader::trimmedSession(platform::stringValue(dict, "cookie"));
        const std::string shown = describeLoginAnswer(dict);
        lrlog::write("RESULT=" + shown, {session, password});
        if (auto self = weak.lock()) {
          self->responseString_ = shown;
          // Address, account and session change together and only on a confirmed login, so a
          // refused attempt leaves the earlier values for another retry.
          if (platform::stringValue(dict, "login") == "ok") {
            self->isLogin_ = true;
            self->deviceIp_ = ip;
            self->devicePort_ = port;
            self->deviceUsername_ = username;
            self->devicePassword_ = password;
            self->deviceCookie_ = session;
            self->isSSLConnection_ = isSSL;
            self->playlistIp_ = playlistIP;
            self->playlistPort_ = playlistPort;
          }
        }
        // Runs after the login is stored, so the callback can start operations at once. It
        // receives the cookie as the answer held it, not the trimmed session.
        if (complete) complete(std::move(dict));
      },
      [weak, password, fail](const std::string& code, const std::string& message) {
        const std::string text = "ERROR CODE = " + code + " / ERROR MSG = " + message;
        lrlog::write(text, {password});
        // The kept text is masked like the log line, since responseString hands it out; the fail
        // callback gets the message unchanged.
        if (auto self = weak.lock()) self->responseString_ = lrlog::mask(text, {password});
        if (fail) fail(code, message);
      });
}

// Repeats the router login with the stored address and account. The flag drops first, so
// operations started before the new login is confirmed fail with "203".
void LocalRecordingAPIs::retryLoginWithComplete(CompleteCallback complete, FailCallback fail) {
  isLogin_ = false;
  routerLogin(deviceIp_, devicePort_, deviceUsername_, devicePassword_, isSSLConnection_, playlistIp_, playlistPort_,
              std::move(complete), std::move(fail));
}

// Reports the failure itself, so a caller only has to return on false; calling fail again would
// report one operation twice.
bool LocalRecordingAPIs::loginGuard(const FailCallback& fail) const {
  if (isLogin_) return true;
  if (fail) fail("203", "Non-Authoritative Information");
  return false;
}

std::string LocalRecordingAPIs::endpointUrl(const char* endpoint) const {
  return std::string(isSSLConnection_ ? "https" : "http") + "://" + deviceIp_ + ":" + devicePort_ + "/localrecording/" +
         endpoint;
}

// isCamera must match the kind of login made: the Basic value is set only by a camera login, the
// session only by a router login. The other one may be empty, and an empty text is still passed on
// as a value, not as none.
std::optional<std::string> LocalRecordingAPIs::routerAuth(bool isCamera) const {
  return isCamera ? deviceAuth_ : deviceCookie_;
}

// Camera operations use the fixed account "admin" with the stored password, whatever user name was
// given at login.
std::string LocalRecordingAPIs::adminAuth() const {
  return basicValue("admin", devicePassword_);
}

// Adds the same two keys that routerLogin sends, replacing any values already under them. The
// router operations call it just before send; the camera operations do not.
void LocalRecordingAPIs::addTransportCredentials(Value& param) const {
  param["device_account"] = deviceUsername_;
  param["device_password"] = devicePassword_;
}

// The common path of all operations that send a request; param is null for those without
// parameters. A failure of the request goes straight to fail, while an answer that arrived must
// still pass the operation's test. Both routes need the callback, so fail is copied into the
// lambda and not moved.
void LocalRecordingAPIs::send(const Operation& op, Value* param, const std::optional<std::string>& auth,
                              CompleteCallback complete, FailCallback fail) {
  auto request = myLRConnection::initWithDelegate(weak_from_this(), endpointUrl(op.endpoint), param);
  request->setType(op.type);
  request->setCertificateKey(certificateKey_);
  // The session and password are named before sending, so that the request can mask them in its
  // own log lines.
  request->addLogSecret(deviceCookie_);
  request->addLogSecret(devicePassword_);
  const Test test = op.test;
  request->sendSyncRequestWithMethod(
      op.method, auth,
      [test, complete, fail](Value answer) {
        // The lambda captures no client, so the answer can be judged and reported after the client
        // is gone.
        LRResult r = LRAnswerReader::check(test, std::move(answer));
        if (r.ok) {
          if (complete) complete(std::move(r.dict));
        } else if (fail) {
          fail(r.code, r.message);
        }
      },
      fail);
}

void LocalRecordingAPIs::routerGetRecordRangeWithTessaraId(const std::string& tessaraNo, bool isCamera,
                                                           CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  Value param = {{"no", tessaraNo}};
  addTransportCredentials(param);
  // The one operation that also accepts "success" under "return".
  send({"getrecordrange", GET, JSON, Test::SuccessOrReturn}, &param, routerAuth(isCamera), std::move(complete),
       std::move(fail));
}

void LocalRecordingAPIs::routerGetTimeLineListWithTessaraId(const std::string& tessaraNo, const std::string& startTime,
                                                            const std::string& endTime, bool isCamera,
                                                            CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  // The order of the two times is not checked here; the error table has messages for a range that
  // the device refuses.
  Value param = {{"no", tessaraNo}, {"time-from", startTime}, {"time-to", endTime}};
  addTransportCredentials(param);
  send({"querytimerange", GET, JSON, Test::Success}, &param, routerAuth(isCamera), std::move(complete),
       std::move(fail));
}

void LocalRecordingAPIs::routerGetEventListWithTessaraId(const std::string& tessaraNo, const std::string& startTime,
                                                         const std::string& endTime, bool isCamera,
                                                         CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  Value param = {{"no", tessaraNo}, {"time-from", startTime}, {"time-to", endTime}};
  addTransportCredentials(param);
  send({"queryevent", GET, JSON, Test::Success}, &param, routerAuth(isCamera), std::move(complete), std::move(fail));
}

void LocalRecordingAPIs::routerGetUnbindMappingWithIsCamera(bool isCamera, CompleteCallback complete,
                                                            FailCallback fail) {
  if (!loginGuard(fail)) return;
  Value param = Value::object();
  addTransportCredentials(param);
  send({"getunbindmapping", GET, JSON, Test::Success}, &param, routerAuth(isCamera), std::move(complete),
       std::move(fail));
}

void LocalRecordingAPIs::routerSetUnbindMappingWithVolumeID(const std::string& volumeId,
                                                            const std::string& cameraTessaraId, bool isCamera,
                                                            CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  // The volume goes under "volume-path" and the camera's number under "no", the reverse of the
  // argument order.
  Value param = {{"no", cameraTessaraId}, {"volume-path", volumeId}};
  addTransportCredentials(param);
  send({"unbindmapping", POST, JSON, Test::Success}, &param, routerAuth(isCamera), std::move(complete),
       std::move(fail));
}

void LocalRecordingAPIs::routerGetUsedTimeWithTessaraId(const std::string& tessaraNo, bool isCamera,
                                                        CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  Value param = {{"no", tessaraNo}};
  addTransportCredentials(param);
  // An explicit "fail" is a failure here too, as for the configuration read.
  send({"queryusedtime", GET, JSON, Test::NotFail}, &param, routerAuth(isCamera), std::move(complete), std::move(fail));
}

void LocalRecordingAPIs::routerGetPlayListFromLocalRecordingWithTessaraId(const std::string& tessaraNo,
                                                                          const std::string& startTime, bool,
                                                                          CompleteCallback complete,
                                                                          FailCallback fail) {
  if (!loginGuard(fail)) return;
  // An injected clock wins over the system clock, which gives tests a fixed URL.
  const int64_t trigger =
      millisClock_
          ? millisClock_()
          : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  // Uses the playlist address from the login, not the device's own. The added "000" multiplies the
  // start time by 1000, turning seconds into milliseconds: "1700000000" becomes "1700000000000".
  // Each value is encoded because a character such as "&" or "=" in the session would otherwise
  // split the query.
  const std::string path = "http://" + playlistIp_ + ":" + playlistPort_ +
                           "/localrecording/getplaylist.m3u8?no=" + nsstring::urlEncode(tessaraNo) +
                           "&trigger=" + std::to_string(trigger) + "&target=" + nsstring::urlEncode(startTime + "000") +
                           "&access_token=" + nsstring::urlEncode(deviceCookie_);
  lrlog::write("playlist = " + path, {deviceCookie_});
  if (complete) complete(Value{{"path", path}});
}

// Builds on the device's own address and scheme, and sends the timestamp as given, without the
// zeros that the playlist adds.
void LocalRecordingAPIs::routerGetPreviewImageWithTessaraId(const std::string& tessaraNo, const std::string& timestamp,
                                                            bool, CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  const std::string url =
      endpointUrl("preimage") + "?no=" + nsstring::urlEncode(tessaraNo) + "&time=" + nsstring::urlEncode(timestamp);
  lrlog::write("preview = " + url, {deviceCookie_});
  // The URL does not contain the session, so the session is returned beside it for whoever loads
  // the image.
  if (complete) complete(Value{{"preview", url}, {"cookie", deviceCookie_}});
}

void LocalRecordingAPIs::camAutoDiscoverDevicesWithComplete(CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  send({"autodiscover.cgi", GET, JSON, Test::Success}, nullptr, adminAuth(), std::move(complete), std::move(fail));
}

void LocalRecordingAPIs::camGetLocalRecordingConfigWithComplete(CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  // NotFail fits an answer that is the configuration itself and may have no "result" field.
  send({"queryconf.cgi", GET, JSON, Test::NotFail}, nullptr, adminAuth(), std::move(complete), std::move(fail));
}

void LocalRecordingAPIs::camSetLocalRecordingConfig(const Value& config, CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  // send takes a pointer to a mutable value, so the constant configuration is copied. Anything but
  // an object is sent as an empty object.
  Value param = config.is_object() ? config : Value::object();
  send({"setconf.cgi", POST, LRAnswerReader::kTypeConfigWrite, Test::Success}, &param, adminAuth(), std::move(complete),
       std::move(fail));
}

void LocalRecordingAPIs::camUnbindMappingWithComplete(CompleteCallback complete, FailCallback fail) {
  if (!loginGuard(fail)) return;
  // Sends no parameters; the request is identified by its endpoint and the admin authorisation
  // alone.
  send({"unbindsetting.cgi", POST, JSON, Test::Success}, nullptr, adminAuth(), std::move(complete), std::move(fail));
}
