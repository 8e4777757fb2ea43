/*
 * Sends one request to a local recording device and turns the answer into a callback. Creation
 * separates the device's credentials from the parameters; sending then builds the address, body
 * and headers, passes them to a myLRConnectionBase runner with the credentials and log settings,
 * and has LRAnswerReader read the body. type_ ties the two ends together, choosing both the
 * request's headers and the way its answer is read.
 */
#include "myLRConnection.h"

#include "LRLog.h"
#include "NSStringEncoding.h"
#include "myLRConnectionBase.h"
#include "platform/foundation/Settings.h"

using platform::Value;
using platform::net::UrlRequest;

namespace {

// Moves a text out of the caller's dictionary.
std::string takeKey(Value* param, const char* key) {
  if (!param || !param->is_object()) return {};
  auto it = param->find(key);
  if (it == param->end()) return {};
  // A value that is not a string is turned into text, so a numeric password is still usable.
  std::string v = it->is_string() ? it->get<std::string>() : platform::describe(*it);
  param->erase(key);
  return v;
}

double requestTimeoutSeconds() {
  return static_cast<double>(platform::settingInt("localrecording", "request_timeout_seconds", 15));
}

}  // namespace

std::shared_ptr<myLRConnection> myLRConnection::initWithDelegate(std::weak_ptr<void> delegate, std::string url,
                                                                 Value* param) {
  auto c = std::shared_ptr<myLRConnection>(new myLRConnection());
  c->delegate_ = std::move(delegate);
  c->url_ = std::move(url);
  // Both credentials are taken out before the copy below, so they do not travel in the address or
  // body under these keys. The caller's own dictionary loses them as well.
  c->deviceAccount_ = takeKey(param, "device_account");
  c->devicePassword_ = takeKey(param, "device_password");
  if (param && param->is_object()) c->param_ = *param;
  return c;
}

// Joins the entries as a form: "a" with "1" and "b" with "x&y" become a=1&b=x%26y. Anything but an
// object gives an empty text.
std::string myLRConnection::createBodyWithParam(const Value& param) {
  std::string out;
  if (!param.is_object()) return out;
  for (auto it = param.begin(); it != param.end(); ++it) {
    if (!out.empty()) out += "&";
    const std::string value = it->is_string() ? it->get<std::string>() : platform::describe(*it);
    // Encoded so that "&", "=" or "%" in a password or volume id stays one value.
    out += nsstring::urlEncode(it.key()) + "=" + nsstring::urlEncode(value);
  }
  return out;
}

// The same encoded text serves both methods, after "?" for GET and as the body for POST. A GET
// without parameters still ends in "?".
UrlRequest myLRConnection::buildRequest(int32_t method, const std::optional<std::string>& auth) const {
  UrlRequest r;
  const std::string body = param_.empty() ? std::string() : createBodyWithParam(param_);
  if (method == kMethodGet) {
    r.url = url_ + "?" + body;
    r.method = "GET";
  } else {
    r.url = url_;
    r.method = "POST";
    r.body.assign(body.begin(), body.end());
  }
  r.timeoutSeconds = requestTimeoutSeconds();
  r.tls = platform::net::TlsPolicy::device(certificateKey_);
  // Comes after the body is filled, because the login headers state its length.
  setHeaders(r, auth);
  return r;
}

// The authorization text is used twice where it applies, as its own header and as the "uid"
// cookie; kTypeText sends the cookie alone, and playlist and login requests ignore it. A type
// without a case adds no headers.
void myLRConnection::setHeaders(UrlRequest& r, const std::optional<std::string>& auth) const {
  auto& h = r.headers;
  switch (type_) {
    case LRAnswerReader::kTypePlaylist:
    case LRAnswerReader::kTypeJson:
      h.set("Content-Type", type_ == LRAnswerReader::kTypeJson ? "application/json" : "application/vnd.apple.mpegurl");
      h.set("Access-Control-Allow-Origin", "*");
      h.set("Chache-Control", "no-cache");  // the devices' own spelling
      h.set("pragma", "no-cache");
      if (type_ == LRAnswerReader::kTypeJson && auth) {
        h.set("Authorization", *auth);
        h.set("Cookie", "uid=" + *auth);
      }
      break;
    case LRAnswerReader::kTypeConfigWrite:
      h.set("Content-Type", "text/plain; charset=utf-8");
      if (auth) {
        h.set("Authorization", *auth);
        h.set("Cookie", "uid=" + *auth);
        h.set("Content-Type", "application/x-www-form-urlencoded");
        h.set("Access-Control-Allow-Origin", "*");
      }
      break;
    case LRAnswerReader::kTypeText:
      if (auth) h.set("Cookie", "uid=" + *auth);
      break;
    case LRAnswerReader::kTypeLogin:
      h.set("Content-Type", "application/x-www-form-urlencoded");
      h.set("Content-Length", std::to_string(r.body.size()));
      break;
    default:
      break;
  }
}

void myLRConnection::sendSyncRequestWithMethod(int32_t method, const std::optional<std::string>& auth,
                                               CompleteCallback complete, FailCallback fail) {
  // Refused before anything is built, since buildRequest treats every method other than GET as
  // POST.
  if (method != kMethodGet && method != kMethodPost) {
    if (fail) fail("-1000", "Unsupported request method.");
    return;
  }
  UrlRequest request = buildRequest(method, auth);
  auto runner = myLRConnectionBase::init();
  runner->setDeviceAccount(deviceAccount_, devicePassword_);
  // The fallback 1 << 20 is 1,048,576 bytes.
  runner->setMaxAnswerBytes(static_cast<uint64_t>(platform::settingInt("localrecording", "max_answer_bytes", 1 << 20)));
  // Collects the values the log calls are given as secrets: those set on the request, the device
  // password, the authorization text and two parameters that can carry passwords. The list is
  // copied into the callback too, because a configuration write logs its answer there.
  std::vector<std::string> secrets = logSecrets_;
  secrets.push_back(devicePassword_);
  if (auth) secrets.push_back(*auth);
  for (const char* key : {"login_pass", "password"}) {
    auto it = param_.find(key);
    if (it != param_.end() && it->is_string()) secrets.push_back(it->get<std::string>());
  }
  runner->setLogSecrets(secrets);
  // A login answer's body is kept out of the runner's log.
  runner->setLogAnswerBody(type_ != LRAnswerReader::kTypeLogin);
  // The callbacks hold this request, so its description lives until the answer is delivered.
  auto self = shared_from_this();
  const int32_t type = type_;
  runner->sendSyncRequestWithRequest(
      std::move(request),
      [self, type, secrets, complete, fail](std::vector<uint8_t> body) {
        if (type == LRAnswerReader::kTypeConfigWrite)
          lrlog::write("result = " + LRAnswerReader::utf8OrEmpty(body), secrets);
        // A delivered body can still end in failure: the reader decides by type, and its code and
        // message go to fail. Errors from the runner itself take the second callback and pass
        // through unchanged.
        LRResult r = LRAnswerReader::readBody(type, body);
        if (r.ok) {
          if (complete) complete(std::move(r.dict));
        } else if (fail) {
          fail(r.code, r.message);
        }
      },
      [self, fail](const std::string& code, const std::string& message) {
        if (fail) fail(code, message);
      });
}
