/*
 * Signs in to the portal over HTTPS in two steps: the form post, then the configuration fetch.
 * start() opens each request and records its mode, the connection callbacks gather the body in
 * loginResultData, and answer() picks the parser by that mode. A redirect answer posts the form
 * again to the new host, and a success with devices moves on to the configuration. ServerSession
 * marks the request under way, so callbacks from another connection are ignored. It is cleared
 * before an outcome is reported.
 */
#include "tessaraLoginController.h"

#include <libxml/xmlreader.h>

#include "CloudHostRules.h"
#include "libs/myDebugModule/NSStringEncoding.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tessaraDevice.h"
#include "tessaraPortalAnswer.h"

namespace net = platform::net;

namespace {

// 1 << 20 is 1,048,576 bytes, and a body of exactly that size still passes. The cap also keeps the
// length within the int that readConfig() hands to libxml2.
constexpr size_t kMaxAnswerBytes = 1 << 20;  // a sign-in answer or configuration is a few kB

// The keys readConfig() can write. A key added there belongs here too, or its old value survives a
// new fetch.
const char* const kConfigKeys[] = {"keyPolicy",           "keyCountdown",    "keyNewVersionNumber",
                                   "keySupportOSVersion", "keyForceUpgrade", "keyTarget"};

}  // namespace

// A trusted_suffixes setting that is missing or not an array leaves the list empty, and items that
// are not strings are skipped. caFile and resolve keep their empty defaults.
tessaraLoginController::NetOptions tessaraLoginController::NetOptions::fromSettings() {
  NetOptions o;
  const platform::Value& s = platform::settings("cloud");
  if (auto it = s.find("trusted_suffixes"); it != s.end() && it->is_array())
    for (const platform::Value& v : *it)
      if (v.is_string()) o.trustedSuffixes.push_back(v.get<std::string>());
  o.timeoutSeconds = static_cast<double>(platform::settingInt("cloud", "portal_timeout_s", 60));
  o.redirectLimit = static_cast<int>(platform::settingInt("cloud", "portal_redirect_limit", 3));
  return o;
}

// A null user name or password is sent as an empty field. A list passed in is shared, so the
// caller sees the devices added to it. The request starts here and not in the constructor because
// weak_from_this() is empty until the object has a shared owner.
std::shared_ptr<tessaraLoginController> tessaraLoginController::initWithServer(
    const std::string& host, const std::string* username, const std::string* password, DeviceList devices,
    std::shared_ptr<tessaraLogincControllerDelegate> delegate, NetOptions options) {
  auto c = std::make_shared<tessaraLoginController>(Token{}, std::move(options));
  c->server_host = host;
  c->login_user = username ? *username : std::string();
  c->login_pass = password ? *password : std::string();
  c->deviceArray = devices ? std::move(devices) : std::make_shared<std::vector<std::shared_ptr<tessaraDevice>>>();
  c->delegate_ = std::move(delegate);
  c->postLogin();
  return c;
}

tessaraLoginController::tessaraLoginController(Token, NetOptions options) : options_(std::move(options)) {}

tessaraLoginController::~tessaraLoginController() {
  // The connection was given only a weak pointer, so it does not keep this object alive and has to
  // be stopped here.
  if (ServerSession) ServerSession->cancel();
}

void tessaraLoginController::postLogin() {
  net::UrlRequest req;
  req.url = "https://" + server_host + "/m/index.php?signin";
  req.method = "POST";
  // Both values are escaped so that a & or = inside a password cannot end its field early.
  const std::string body = "email=" + nsstring::urlEncode(login_user) + "&password=" + nsstring::urlEncode(login_pass);
  req.body.assign(body.begin(), body.end());
  req.headers.add("Content-Type", "application/x-www-form-urlencoded");
  req.headers.add("Content-Length", std::to_string(req.body.size()));
  req.headers.add("User-Agent", platform::settingString("cloud", "portal_user_agent",
                                                        "Mobile Safari 1.1.3 (iPhone; U; CPU like Mac OS X; en)"));
  start(std::move(req), 1);
}

// Old values are removed before the request, so after a failed fetch or a missing element the key
// is absent, not stale.
void tessaraLoginController::getConfig() {
  auto& d = platform::UserDefaults::standard();
  for (const char* key : kConfigKeys) d.removeObjectForKey(key);
  d.synchronize();
  net::UrlRequest req;
  req.url = "https://" + server_host + "/m/index.php?config";
  start(std::move(req), 2);
}

// Mode 1 is the sign-in, mode 2 the configuration. The old request is cancelled and the buffer and
// status are reset first, so nothing of one answer mixes with the next. redirectLimit bounds the
// HTTP redirects of a single request here; answerSignIn() applies the same number to the portal's
// own redirect answers.
void tessaraLoginController::start(net::UrlRequest req, int64_t mode) {
  if (ServerSession) ServerSession->cancel();
  req.timeoutSeconds = options_.timeoutSeconds;
  req.maxRedirects = options_.redirectLimit;
  req.resolve = options_.resolve;
  req.tls = net::TlsPolicy::system();  // the portal receives the password: its certificate must hold
  req.tls.caFile = options_.caFile;
  runningMode_ = mode;
  loginResultData.clear();
  responseCode = 0;
  ServerSession = net::UrlConnection::start(std::move(req), weak_from_this());
}

void tessaraLoginController::cancel() {
  if (ServerSession) ServerSession->cancel();
  // With no session stored, a late callback fails the identity check and reports nothing.
  ServerSession.reset();
}

void tessaraLoginController::didReceiveResponse(net::UrlConnection& conn, const net::UrlResponse& r) {
  if (&conn == ServerSession.get()) responseCode = r.statusCode;
}

void tessaraLoginController::didReceiveData(net::UrlConnection& conn, std::span<const uint8_t> bytes) {
  if (&conn != ServerSession.get()) return;
  if (loginResultData.size() + bytes.size() > kMaxAnswerBytes) {
    // The delegate may drop the last outside reference during report(), so self keeps this object
    // alive until the return. The connection is cancelled before reset(), which may release it.
    auto self = shared_from_this();
    conn.cancel();
    ServerSession.reset();
    report(kEventLoginApiError, platform::localizedString("TSI_EVENT_LOGIN_API_ERROR"));
    return;
  }
  loginResultData.append(bytes.begin(), bytes.end());
}

void tessaraLoginController::didFailWithError(net::UrlConnection& conn, const net::UrlError& error) {
  if (&conn != ServerSession.get()) return;
  auto self = shared_from_this();
  ServerSession.reset();
  // Timeouts and too many HTTP redirects have their own branches; other errors count as the
  // network not being ready.
  if (error.code == net::UrlErrorCode::TimedOut) {
    report(kEventLoginTimeout, platform::localizedString("TSI_EVENT_LOGIN_FAIL"));
  } else if (error.code == net::UrlErrorCode::HTTPTooManyRedirects) {
    report(kEventLoginApiError, platform::localizedString("TSI_EVENT_LOGIN_API_ERROR"));
  } else {
    report(kEventLoginNetworkNotReady, platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  }
}

void tessaraLoginController::didFinishLoading(net::UrlConnection& conn) {
  if (&conn != ServerSession.get()) return;
  auto self = shared_from_this();
  ServerSession.reset();
  // Without a delegate the answer is dropped unread: no device is added, no default written and no
  // configuration fetched.
  if (!delegate_) return;
  answer();
}

void tessaraLoginController::answer() {
  const std::string apiError = platform::localizedString("TSI_EVENT_LOGIN_API_ERROR");
  if (responseCode != 200) {
    report(kEventLoginApiError, apiError);
    return;
  }
  std::string text;
  // The body moves to a local because a follow-up request started from answerSignIn() clears
  // loginResultData while the text is still referenced.
  text.swap(loginResultData);
  if (runningMode_ == 2) {
    if (!readConfig(text)) {
      report(kEventLoginApiError, apiError);
      return;
    }
    report(kEventLoginSuccess, "success");
    return;
  }
  answerSignIn(text);
}

// An accepted redirect and a success with devices start another request and report nothing yet;
// the other paths end the sign-in with one report.
void tessaraLoginController::answerSignIn(const std::string& text) {
  const std::string apiError = platform::localizedString("TSI_EVENT_LOGIN_API_ERROR");
  const tessaraPortalAnswer a = tessaraPortalAnswer::read(text);
  switch (a.kind) {
    case tessaraPortalAnswer::Kind::Success: {
      // What a device line carries is not used: the record is created empty.
      for (int i = 0; i < a.deviceLines; ++i) deviceArray->push_back(std::make_shared<tessaraDevice>());
      auto& d = platform::UserDefaults::standard();
      d.setObject("keySite", server_host);
      d.synchronize();
      // The whole list is tested, so devices the caller had already put there count too: two of
      // them and no device line still lead to getConfig().
      if (!deviceArray->empty()) {
        getConfig();
      } else {
        report(kEventLoginNoDevice, "Your account has no device yet.");
      }
      return;
    }
    case tessaraPortalAnswer::Kind::Redirect:
      // The password goes wherever the portal redirects to: only to the cloud's own hosts, and
      // not round and round.
      if (!cloudhost::isTrustedHost(a.host, options_.trustedSuffixes) || redirects_ >= options_.redirectLimit) {
        report(kEventLoginApiError, apiError);
        return;
      }
      // The count is not reset, so with a limit of 3 it lets 0, 1 and 2 pass and refuses the
      // fourth redirect. server_host must change before postLogin(), which builds the address from
      // it; a later success stores it as keySite.
      ++redirects_;
      server_host = a.host;
      postLogin();
      return;
    case tessaraPortalAnswer::Kind::Message:
      report(kEventLoginMessage, a.message ? *a.message : apiError);
      return;
    case tessaraPortalAnswer::Kind::Fail:
      report(kEventLoginFailMessage, a.message.value_or(text));
      return;
    case tessaraPortalAnswer::Kind::AuthFail:
      report(kEventLoginAuthFail, platform::localizedString("TSI_EVENT_LOGIN_AUTH_FAIL"));
      return;
    case tessaraPortalAnswer::Kind::ApiError:
      report(kEventLoginApiError, apiError);
      return;
  }
}

// Walks the document node by node, with currentElement naming the element whose text is expected.
// Values are stored as they are met, so those read before an error stay in the defaults although
// the result is false.
bool tessaraLoginController::readConfig(const std::string& xml) {
  // No network, no entity substitution, no external document type: the document is read as it
  // stands, and one that declares a document type is refused whole.
  xmlTextReaderPtr reader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!reader) return false;
  auto& d = platform::UserDefaults::standard();
  std::string currentElement;
  int64_t appID = 0;
  bool ok = true;
  int r = 0;
  while ((r = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY_REFERENCE ||
        type == XML_READER_TYPE_ENTITY) {
      ok = false;
      break;
    }
    if (type == XML_READER_TYPE_ELEMENT) {
      const xmlChar* name = xmlTextReaderConstLocalName(reader);
      currentElement = name ? reinterpret_cast<const char*>(name) : "";
      // appID holds until the next App start tag, and an App without an id gives 0. libxml2
      // allocates the attribute text for the caller, hence xmlFree().
      if (currentElement == "App") {
        xmlChar* id = xmlTextReaderGetAttribute(reader, BAD_CAST "id");
        appID = id ? platform::intValueOf(reinterpret_cast<const char*>(id)) : 0;
        if (id) xmlFree(id);
      }
      // A self-closing element yields no end node; without this, text after it would be taken for
      // its value.
      if (xmlTextReaderIsEmptyElement(reader)) currentElement.clear();
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      currentElement.clear();
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) {
      const xmlChar* v = xmlTextReaderConstValue(reader);
      const std::string value = v ? reinterpret_cast<const char*>(v) : "";
      const char* key = nullptr;
      // policy and timeout are taken whatever the appID, the rest only while it is 5: a forced
      // element holding 1 is stored as "1" under App 5 and ignored under App 4. If an element
      // repeats, the last value wins.
      if (currentElement == "policy")
        key = "keyPolicy";
      else if (currentElement == "timeout")
        key = "keyCountdown";
      else if (appID == 5 && currentElement == "version_number")
        key = "keyNewVersionNumber";
      else if (appID == 5 && currentElement == "support_os_version")
        key = "keySupportOSVersion";
      else if (appID == 5 && currentElement == "forced")
        key = "keyForceUpgrade";
      else if (appID == 5 && currentElement == "target")
        key = "keyTarget";
      if (key) d.setObject(key, value);
    }
  }
  // The reader returns 0 at the end of the document and -1 on a parse error.
  if (r < 0) ok = false;
  xmlFreeTextReader(reader);
  d.synchronize();
  return ok;
}

void tessaraLoginController::report(int64_t code, const std::string& message) {
  if (auto d = delegate_) d->LoginResult(code, message);
}
