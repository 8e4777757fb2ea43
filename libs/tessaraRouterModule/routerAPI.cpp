#include "routerAPI.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>

#include "RouterFormBody.h"
#include "RouterPageParser.h"
#include "libs/myConnectionModule/myUtils.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "routerFuncID.h"

namespace {
constexpr uint64_t kTraceRouterAPI = 0x40000;
constexpr uint64_t kTraceConnection = 0x2000;

constexpr const char* kLoginPath = "/goform/form_login";
constexpr const char* kApplyPath = "/goform/form_apply";
constexpr const char* kEmailPath = "/goform/form_emailsetting";
constexpr const char* kWireless5GPage0 = "/tessara/get_Wireless_5g.asp?displaypass=0";
constexpr const char* kWireless5GPage1 = "/tessara/get_Wireless_5g.asp?displaypass=1";

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::vector<uint8_t> bytesOf(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string_view textOf(std::span<const uint8_t> data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}
}  // namespace

std::shared_ptr<routerAPI> routerAPI::initWithDelegate(std::weak_ptr<routerAPIDelegate> delegate, const std::string& ip,
                                                       uint64_t port, const std::string& password, bool secure,
                                                       double timeout) {
  if (!myUtils::isValidIP(ip) || !myUtils::isValidPort(port) || password.empty()) {
    myDebugPrint(1, "%s() fail! routerAPI not created (state %d)\n", "initWithDelegate",
                 static_cast<int>(kStateRefused));
    return nullptr;
  }
  auto api = std::make_shared<routerAPI>(Token{}, std::move(delegate));
  api->deviceIP_ = ip;
  api->devicePort_ = port;
  api->routerPassword_ = password;
  api->bSecure_ = secure;
  api->connTimeout_ = timeout;
  api->tunnelIsRelay_ = timeout == kRelayTimeout;
  return api;
}

routerAPI::routerAPI(Token, std::weak_ptr<routerAPIDelegate> delegate) : myDelegate_(std::move(delegate)) {
  myDebugPrint(kTraceRouterAPI, "%p >> %s\n", static_cast<void*>(this), "initWithDelegate");
}

routerAPI::~routerAPI() {
  myconfigDiction_ = platform::Value::object();
  if (routerControlConnection_) routerControlConnection_->disconnect();
  if (router5GControlConnection_) router5GControlConnection_->disconnect();
}

void routerAPI::disconnect() {
  auto keep = shared_from_this();
  myDebugPrint(kTraceRouterAPI, "%p >> %s\n", static_cast<void*>(this), "disconnect");
  if (routerControlConnection_) routerControlConnection_->disconnect();
  if (router5GControlConnection_) router5GControlConnection_->disconnect();
}

// ---- requests ----

void routerAPI::sendCloudGateCgi(std::string_view path, std::string_view method,
                                 const std::optional<std::vector<uint8_t>>& body) {
  auto keep = shared_from_this();
  std::string p(path);
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  const std::string url =
      std::string(bSecure_ ? "https://" : "http://") + deviceIP_ + ":" + std::to_string(devicePort_) + p;

  // The 5 GHz page has a connection of its own: its answer is told from the 2.4 GHz page (same root
  // element) by the connection it arrives on.
  const bool is5G = p == kWireless5GPage0 || p == kWireless5GPage1;
  std::shared_ptr<myConnectionModule>& module = is5G ? router5GControlConnection_ : routerControlConnection_;
  if (!module) {
    module = myConnectionModule::initWithDelegate(weak_from_this());
    myDebugPrint(kTraceConnection, "%p Create routerConnection = %p\n", static_cast<void*>(this),
                 static_cast<void*>(module.get()));
  }
  const double timeout = bEmailTest_ ? kEmailTestTimeout : connTimeout_;
  myDebugPrint(kTraceRouterAPI, "%p <> %s %s %.*s\n", static_cast<void*>(this), "sendCloudGateCgi", url.c_str(),
               static_cast<int>(method.size()), method.data());
  auto hold = module;  // the module may report synchronously and be replaced meanwhile
  hold->connectWithURL(url, timeout, "admin", routerPassword_, kBufferSize, 0, method, body);
}

void routerAPI::routerLogin() {
  apiState_ = kStateLoginPosted;
  const std::string body = RouterFormBody().add("login_n", "admin").add("login_pass", routerPassword_).text();
  sendCloudGateCgi(kLoginPath, "post", bytesOf(body));
}

std::string routerAPI::pagePath(int64_t funcID) const {
  const char* displaypass = tunnelIsRelay_ ? "?displaypass=0" : "?displaypass=1";
  switch (funcID) {
    case FUNC_ID_NETWORK:
      return "/tessara/get_Network.asp";
    case FUNC_ID_WIRELESS:
      return std::string("/tessara/get_Wireless.asp") + displaypass;
    case FUNC_ID_WIRELESS_5G:
      return std::string("/tessara/get_Wireless_5g.asp") + displaypass;
    case FUNC_ID_ADMIN:
      return "/tessara/get_Admin.asp";
    case FUNC_ID_INTERNET:
      return "/tessara/get_Internet.asp";
    case FUNC_ID_EMAIL:
      return std::string("/tessara/get_Email.asp") + displaypass;
    case FUNC_ID_LOGOPT:
      return "/tessara/get_Logopt.asp";
    case FUNC_ID_DHCPCLIENT:
      return "/tessara/get_Dhcpclient.asp";
    case FUNC_ID_MACFILTER:
      return "/tessara/get_Macfilter.asp";
    case FUNC_ID_WLANACL:
      return "/tessara/get_WlanAcl.asp";
    case FUNC_ID_SUSPECT:
      return "/tessara/get_TriggedEventHistory.asp";
    case FUNC_ID_LOGDNSQUERY:
      return "/tessara/get_LogDnsQuery.asp";
    default:
      return {};
  }
}

void routerAPI::getPage(int64_t funcID, bool loginFirst) {
  funcid_ = funcID;
  if (loginFirst) {
    bPreLogin_ = true;
    routerLogin();
    return;
  }
  swtichConfigFunc(funcID);
}

void routerAPI::swtichConfigFunc(int64_t funcID) {
  if (funcID == FUNC_ID_CONFIGURE) {
    routerConfigureAfterLogin();
    return;
  }
  const std::string path = pagePath(funcID);
  if (path.empty()) return;
  sendCloudGateCgi(path, "get", std::nullopt);
}

void routerAPI::postForm(std::string_view path, const std::string& body) {
  sendCloudGateCgi(path, "post", bytesOf(body));
}

void routerAPI::routerConfigWireless(const std::string& body) {
  postForm("/goform/form_wireless", body);
}
void routerAPI::routerConfigWireless_5g(const std::string& body) {
  postForm("/goform/form_wireless_5g", body);
}
void routerAPI::routerConfigEmail(const std::string& body) {
  postForm(kEmailPath, body);
}
void routerAPI::routerConfigLogopt(const std::string& body) {
  postForm("/goform/form_tessara_log_opt", body);
}
void routerAPI::routerConfigAdmin(const std::string& body) {
  postForm("/goform/form_admin", body);
}
void routerAPI::routerConfigMacFilter(const std::string& body) {
  postForm("/goform/form_macfilter", body);
}
void routerAPI::routerConfigAclFilter(const std::string& body) {
  postForm("/goform/form_wlan_acl", body);
}

void routerAPI::testEmail(const std::string& body) {
  bEmailTest_ = true;
  postForm(kEmailPath, body);
}

// ---- apply sequence ----

bool routerAPI::routerConfigure(const platform::Value& forms) {
  myconfigDiction_ = forms.is_object() ? forms : platform::Value::object();
  confignum_ = -1;
  bAfterConfig_ = false;
  funcid_ = FUNC_ID_CONFIGURE;
  bPreLogin_ = true;
  routerLogin();
  return true;
}

void routerAPI::routerConfigureAfterLogin() {
  const auto total = static_cast<int64_t>(myconfigDiction_.size());
  if (confignum_ == -1) confignum_ = total;
  // A key that names no form posts nothing and would leave the sequence waiting for an answer that
  // never comes: it counts as done.
  while (confignum_ > 0) {
    auto it = myconfigDiction_.begin();
    std::advance(it, total - confignum_);
    const std::string key = it.key();
    const std::string body = it->is_string() ? it->get<std::string>() : platform::describe(*it);
    if (key == "wireless") return routerConfigWireless(body);
    if (key == "wireless_5g") return routerConfigWireless_5g(body);
    if (key == "email") return routerConfigEmail(body);
    if (key == "logopt") return routerConfigLogopt(body);
    if (key == "net") return routerConfigAdmin(body);
    if (key == "macfilter") return routerConfigMacFilter(body);
    if (key == "aclfilter") return routerConfigAclFilter(body);
    myDebugPrint(2, "%p ## Warning: no form for the key %s\n", static_cast<void*>(this), key.c_str());
    --confignum_;
  }
  bAfterConfig_ = true;
  routerReboot();
}

void routerAPI::routerReboot() {
  if (apiState_ != kStateLoggedIn) {
    myDebugPrint(2, "Warning! The state doesn't expect...(%ld)\n", static_cast<long>(apiState_));
    endSequences();
    return;
  }
  apiState_ = kStateRebootPosted;
  const std::string body =
      RouterFormBody().add("settingsChanged", "1").add("Sta_type", "0").add("Sta_reboot", "1").text();
  sendCloudGateCgi(kApplyPath, "post", bytesOf(body));
}

// Every pending mark ends with its sequence: a mark left over would take a later, unrelated answer
// for the apply's or the e-mail test's.
void routerAPI::endSequences() {
  bPreLogin_ = false;
  bAfterConfig_ = false;
  bEmailTest_ = false;
  confignum_ = -1;
}

// ---- answers ----

void routerAPI::onDeviceConnection(myConnectionModule& module, std::span<const uint8_t> data) {
  auto keep = shared_from_this();
  if (&module == router5GControlConnection_.get()) {
    std::string text(textOf(data));
    replaceAll(text, "<Wireless>", "<Wireless5G>");
    replaceAll(text, "</Wireless>", "</Wireless5G>");
    if (auto d = myDelegate_.lock())
      d->onRouterAPI(*this, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return;
  }
  onControlAnswer(data);
}

void routerAPI::onControlAnswer(std::span<const uint8_t> data) {
  auto d = myDelegate_.lock();
  if (bPreLogin_) {
    bPreLogin_ = false;
    apiState_ = kStateLoggedIn;
    if (RouterPageParser::isLoginAnswer(data)) {
      swtichConfigFunc(funcid_);
      return;
    }
    apiState_ = kStateFailed;
    apiEvent_ = kEventFailed;
    myDebugPrint(4, "Notice! >> Login fail\n");
    report(std::string(bSecure_ ? "https://" : "http://") + deviceIP_ + ":" + std::to_string(devicePort_) + kLoginPath,
           kEventFailed);
    return;
  }
  if (bEmailTest_) {
    bEmailTest_ = false;
    if (d) d->onRouterAPIDidTestResult(*this, data);
    return;
  }
  if (bAfterConfig_) {
    // The apply is answered once: the sequence is over, and later answers are answers again.
    bAfterConfig_ = false;
    confignum_ = -1;
    report(std::string(bSecure_ ? "https://" : "http://") + deviceIP_ + ":" + std::to_string(devicePort_) + kApplyPath,
           kEventApplyAnswered);
    return;
  }
  if (confignum_ > 0 && apiState_ == kStateLoggedIn) {
    const int64_t was = confignum_--;
    if (was == 1) {
      bAfterConfig_ = true;
      routerReboot();
    } else {
      routerConfigureAfterLogin();
    }
    return;
  }
  if (!d) {
    myDebugPrint(kTraceRouterAPI, "Wrong!! state %ld event %ld\n", static_cast<long>(apiState_), static_cast<long>(apiEvent_));
    return;
  }
  if (textOf(data).starts_with("ok")) apiState_ = kStateLoggedIn;
  d->onRouterAPI(*this, data);
}

void routerAPI::report(const std::string& url, int64_t event) {
  auto keep = shared_from_this();
  apiEvent_ = event;
  const int64_t code = responseCode_;
  responseCode_ = 0;
  myDebugPrint(kTraceRouterAPI, "%p <> %s url=%s event=%" PRId64 " code=%" PRId64 "\n", static_cast<void*>(this), "onRouterAPI",
               url.c_str(), event, code);
  if (auto d = myDelegate_.lock()) d->onRouterAPI(*this, url, event, code);
}

void routerAPI::onDeviceConnection(myConnectionModule&, const std::string& url, int64_t event, int64_t responseCode) {
  auto keep = shared_from_this();
  if (apiState_ == kStateRebootPosted) {
    // The router restarts after answering the reboot form and drops the connection meanwhile.
    apiState_ = kStateRebooting;
    return;
  }
  if (event != myHTTPconnection::kEventFailed && event != myHTTPconnection::kEventTimeout) return;
  responseCode_ = responseCode;
  // A failed request ends the sequence it belongs to; its marks must not catch a later answer.
  const bool isLogin = url.find(kLoginPath) != std::string::npos;
  const bool isForm = url.find("/goform/") != std::string::npos;
  const bool isEmail = url.find(kEmailPath) != std::string::npos;
  if (event == myHTTPconnection::kEventTimeout && bEmailTest_ && isEmail) {
    bEmailTest_ = false;
    static constexpr uint8_t kTestFail[] = {'t', 'e', 's', 't', ' ', 'f', 'a', 'i', 'l'};
    responseCode_ = 0;
    if (auto d = myDelegate_.lock()) d->onRouterAPIDidTestResult(*this, kTestFail);
    return;
  }
  if (isLogin) bPreLogin_ = false;
  if (isEmail) bEmailTest_ = false;
  if (isForm) {
    bAfterConfig_ = false;
    confignum_ = -1;
  }
  if (event == myHTTPconnection::kEventFailed) {
    apiState_ = kStateFailed;
    report(url, kEventFailed);
  } else {
    apiState_ = kStateTimedOut;
    report(url, kEventTimeout);
  }
}
