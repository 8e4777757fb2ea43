/*
 * Talks to the router over HTTP: each request gets its own connection module and a Sink carrying
 * its id, by which answers and failures find their entry in requests_. An answer removes the entry
 * and is handled by the request's kind; a login page in place of an answer parks the request, logs
 * in again and sends it once more. routerConfigure() runs a sequence of login, one form after
 * another, and restart. confignum_ and the pending marks hold where it stands, and endSequences()
 * clears them. Results reach the delegate as pages, events or test results.
 */
#include "routerAPI.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <utility>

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

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // Goes on after the inserted text, so a replacement that contains the searched text is not
  // replaced again. The searched text must not be empty.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::vector<uint8_t> bytesOf(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string_view textOf(std::span<const uint8_t> data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// A view, not a copy: the string must outlive its use.
std::span<const uint8_t> bytesView(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
}  // namespace

// One request in flight and what its answer is for.
struct routerAPI::Request {
  // Given anew by sendRequest() each time the request goes out.
  uint64_t id = 0;
  Kind kind = Kind::Page;
  int64_t funcID = 0;
  std::string path, method;
  std::optional<std::vector<uint8_t>> body;
  // A login made for another request (its id), which goes out again after "ok".
  uint64_t resumes = 0;
  // The login page already answered this request once: a second time is a failure.
  bool loggedInAgain = false;
  // A login the API posted itself (before a page asked with loginFirst, or an apply): its "ok"
  // starts funcid.
  bool preLogin = false;
  // Both are held here so that they live as long as the request; the module itself is given a weak
  // pointer to the sink.
  std::shared_ptr<myConnectionModule> module;
  std::shared_ptr<Sink> sink;
};

// The connection module's delegate for one request: it names the request its events and its body
// belong to, which a module shared by concurrent requests cannot.
class routerAPI::Sink : public myConnectionModuleDelegate, public myConnectionModuleDataDelegate {
 public:
  // Holds the API weakly: the API owns the requests and they own their sinks, so a strong pointer
  // would close a cycle. The lock in each callback keeps the API alive until the callback returns,
  // and an event that comes after the API's end does nothing.
  Sink(std::weak_ptr<routerAPI> api, uint64_t id) : api_(std::move(api)), id_(id) {}
  void onDeviceConnection(myConnectionModule&, const std::string& url, int64_t event, int64_t code) override {
    if (auto a = api_.lock()) a->onRequestEvent(id_, url, event, code);
  }
  void onDeviceConnection(myConnectionModule&, std::span<const uint8_t> data) override {
    if (auto a = api_.lock()) a->onRequestData(id_, data);
  }

 private:
  std::weak_ptr<routerAPI> api_;
  uint64_t id_;
};

std::shared_ptr<routerAPI> routerAPI::initWithDelegate(std::weak_ptr<routerAPIDelegate> delegate, const std::string& ip,
                                                       uint64_t port, const std::string& password, bool secure,
                                                       double timeout) {
  // A bad address, a bad port or an empty password gives null, so the caller must check the
  // result.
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
  // The timeout also tells the kind of tunnel: exactly kRelayTimeout marks a relay, and pagePath()
  // then asks with displaypass=0 instead of displaypass=1.
  api->tunnelIsRelay_ = timeout == kRelayTimeout;
  return api;
}

routerAPI::routerAPI(Token, std::weak_ptr<routerAPIDelegate> delegate) : myDelegate_(std::move(delegate)) {
  myDebugPrint(kTraceRouterAPI, "%p >> %s\n", static_cast<void*>(this), "initWithDelegate");
}

routerAPI::~routerAPI() {
  myconfigDiction_ = platform::Value::object();
  // Does not go through disconnect(), because that calls shared_from_this(), which fails once the
  // last owner is gone.
  for (auto& [id, r] : requests_)
    if (r->module) r->module->disconnect();
}

void routerAPI::disconnect() {
  auto keep = shared_from_this();
  myDebugPrint(kTraceRouterAPI, "%p >> %s\n", static_cast<void*>(this), "disconnect");
  // The list is emptied first: a module that reports while it is being disconnected then finds no
  // request under its id, and the loop below runs over a list that no callback can change.
  auto open = std::exchange(requests_, {});
  parked_.clear();
  for (auto& [id, r] : open)
    if (r->module) r->module->disconnect();
  endSequences();
}

// ---- requests ----

std::string routerAPI::urlOf(std::string_view path) const {
  std::string p(path);
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  return std::string(bSecure_ ? "https://" : "http://") + deviceIP_ + ":" + std::to_string(devicePort_) + p;
}

// Goes out as a page with function id 0, so the answer reaches onRouterAPIPage() with that id, and
// an ended session leads to a new login as for the other pages.
void routerAPI::sendCloudGateCgi(std::string_view path, std::string_view method,
                                 const std::optional<std::vector<uint8_t>>& body) {
  send(Kind::Page, 0, path, method, body);
}

// Returns the request's id, or 0 when sendRequest() turned it away. resumes names the parked
// request that a login is made for; 0 means there is none.
uint64_t routerAPI::send(Kind kind, int64_t funcID, std::string_view path, std::string_view method,
                         const std::optional<std::vector<uint8_t>>& body, uint64_t resumes) {
  auto r = std::make_shared<Request>();
  r->kind = kind;
  r->funcID = funcID;
  r->path = std::string(path);
  if (r->path.empty() || r->path.front() != '/') r->path.insert(r->path.begin(), '/');
  r->method = std::string(method);
  r->body = body;
  r->resumes = resumes;
  return sendRequest(std::move(r));
}

uint64_t routerAPI::sendRequest(std::shared_ptr<Request> r) {
  auto keep = shared_from_this();
  // A request sent again after a login gets a new id, module and sink, so a late event from its
  // first connection matches nothing.
  r->id = nextRequest_++;
  const std::string url = urlOf(r->path);
  if (requests_.size() >= kMaxOpenRequests) {
    myDebugPrint(4, "%p !! Notice: too many router requests at once, %s not sent\n", static_cast<void*>(this),
                 r->path.c_str());
    // Reported before this call returns, so the delegate may hear of the failure while the caller
    // is still sending.
    failed(*r, kEventFailed, 0);
    return 0;
  }
  r->sink = std::make_shared<Sink>(weak_from_this(), r->id);
  r->module = myConnectionModule::initWithDelegate(std::weak_ptr<myConnectionModuleDelegate>(r->sink));
  myDebugPrint(kTraceConnection, "%p Create routerConnection = %p\n", static_cast<void*>(this),
               static_cast<void*>(r->module.get()));
  // Must be listed before connectWithURL(): an answer that arrives during that call is looked up
  // here.
  requests_.emplace_back(r->id, r);
  const double timeout = r->kind == Kind::EmailTest ? kEmailTestTimeout : connTimeout_;
  myDebugPrint(kTraceRouterAPI, "%p <> %s %s %s\n", static_cast<void*>(this), "sendCloudGateCgi", url.c_str(),
               r->method.c_str());
  auto module = r->module;  // the module may report synchronously and the request end meanwhile
  module->connectWithURL(url, timeout, "admin", routerPassword_, kBufferSize, 0, r->method, r->body);
  return r->id;
}

void routerAPI::routerLogin() {
  apiState_ = kStateLoginPosted;
  const std::string body = RouterFormBody().add("login_n", "admin").add("login_pass", routerPassword_).text();
  auto r = std::make_shared<Request>();
  r->kind = Kind::Login;
  r->funcID = FUNC_ID_LOGIN;
  r->path = kLoginPath;
  r->method = "post";
  r->body = bytesOf(body);
  // The mark is copied into the request at this point, so getPage() and routerConfigure() have to
  // set bPreLogin_ before they call.
  r->preLogin = bPreLogin_;
  sendRequest(std::move(r));
}

void routerAPI::loginAgainFor(std::shared_ptr<Request> request) {
  myDebugPrint(4, "Notice! >> The router's session ended: login again for %s\n", request->path.c_str());
  request->loggedInAgain = true;
  // The id is read before the pointer is moved away. Parking comes before the login is sent,
  // because the login's answer may arrive during send() and looks for the parked request.
  const uint64_t parked = request->id;
  parked_.emplace_back(parked, std::move(request));
  apiState_ = kStateLoginPosted;
  const std::string body = RouterFormBody().add("login_n", "admin").add("login_pass", routerPassword_).text();
  send(Kind::Login, FUNC_ID_LOGIN, kLoginPath, "post", bytesOf(body), parked);
}

// An empty result means that the id has no page, and swtichConfigFunc() then sends nothing. The
// displaypass query goes to the two wireless pages and the e-mail page.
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
  // Remembered for loginFirst: the page is then not requested here but by loginAnswered(), once
  // the router has said "ok".
  funcid_ = funcID;
  if (loginFirst) {
    bPreLogin_ = true;
    routerLogin();
    return;
  }
  swtichConfigFunc(funcID);
}

void routerAPI::swtichConfigFunc(int64_t funcID) {
  // An apply has no page to fetch; what follows its login is the chain of forms.
  if (funcID == FUNC_ID_CONFIGURE) {
    routerConfigureAfterLogin();
    return;
  }
  const std::string path = pagePath(funcID);
  if (path.empty()) return;
  send(Kind::Page, funcID, path, "get", std::nullopt);
}

// The answer comes to formAnswered(), where confignum_ decides whether it moves a sequence on.
void routerAPI::postForm(std::string_view path, const std::string& body) {
  send(Kind::Form, 0, path, "post", bytesOf(body));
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
  // Posts to the same path as routerConfigEmail(); the request's kind is what sends the answer to
  // the test callback instead of the form handling.
  send(Kind::EmailTest, FUNC_ID_TEST_EMAIL, kEmailPath, "post", bytesOf(body));
}

// ---- apply sequence ----

bool routerAPI::routerConfigure(const platform::Value& forms) {
  // Anything but an object counts as no forms, and the sequence then goes from the login straight
  // to the restart.
  myconfigDiction_ = forms.is_object() ? forms : platform::Value::object();
  // -1 means not counted yet; routerConfigureAfterLogin() turns it into the number of forms.
  confignum_ = -1;
  bAfterConfig_ = false;
  funcid_ = FUNC_ID_CONFIGURE;
  bPreLogin_ = true;
  routerLogin();
  // Does not say that the router took anything: its answers to the login, the forms and the
  // restart are judged later.
  return true;
}

// confignum_ is the number of forms still to be accepted, so the next one stands at total -
// confignum_. With three forms it starts at 3 (position 0), and two accepted answers bring it to 1
// (position 2). A call posts one form and returns; formAnswered() calls again for the next. The
// dictionary must not change in between, or the positions shift.
void routerAPI::routerConfigureAfterLogin() {
  const auto total = static_cast<int64_t>(myconfigDiction_.size());
  if (confignum_ == -1) confignum_ = total;
  // A key that names no form posts nothing and would leave the sequence waiting for an answer that
  // never comes: it counts as done.
  while (confignum_ > 0) {
    auto it = myconfigDiction_.begin();
    std::advance(it, total - confignum_);
    const std::string key = it.key();
    // A body should be ready-made text; a value of another type is sent the way describe() renders
    // it.
    const std::string body = it->is_string() ? it->get<std::string>() : platform::describe(*it);
    if (key == "wireless") return routerConfigWireless(body);
    if (key == "wireless_5g") return routerConfigWireless_5g(body);
    if (key == "email") return routerConfigEmail(body);
    if (key == "logopt") return routerConfigLogopt(body);
    // The key "net" stands for the remote management form.
    if (key == "net") return routerConfigAdmin(body);
    if (key == "macfilter") return routerConfigMacFilter(body);
    if (key == "aclfilter") return routerConfigAclFilter(body);
    myDebugPrint(2, "%p ## Warning: no form for the key %s\n", static_cast<void*>(this), key.c_str());
    --confignum_;
  }
  // Reached when no known form is left, also when there was none to begin with.
  bAfterConfig_ = true;
  routerReboot();
}

void routerAPI::routerReboot() {
  // apiState_ is shared by all requests, so one that failed in the meantime changes it too. The
  // restart is then not posted and the sequence ends here.
  if (apiState_ != kStateLoggedIn) {
    myDebugPrint(2, "Warning! The state doesn't expect...(%ld)\n", static_cast<long>(apiState_));
    endSequences();
    return;
  }
  apiState_ = kStateRebootPosted;
  const std::string body =
      RouterFormBody().add("settingsChanged", "1").add("Sta_type", "0").add("Sta_reboot", "1").text();
  send(Kind::Apply, FUNC_ID_CONFIGURE, kApplyPath, "post", bytesOf(body));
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

void routerAPI::onRequestData(uint64_t id, std::span<const uint8_t> data) {
  // The delegate may drop its last reference to the API during a callback; this one keeps the
  // object alive until the work is done.
  auto keep = shared_from_this();
  const auto it = std::find_if(requests_.begin(), requests_.end(), [id](const auto& e) { return e.first == id; });
  if (it == requests_.end()) return;
  // The request is over with its answer; what its answer starts (a next form, a new login) is a
  // request of its own.
  std::shared_ptr<Request> r = it->second;
  // r still holds the request, so the module and the sink this call came through are not destroyed
  // underneath it.
  requests_.erase(it);
  switch (r->kind) {
    case Kind::Login:
      loginAnswered(r, data);
      break;
    case Kind::Page:
      pageAnswered(r, data);
      break;
    case Kind::Form:
    case Kind::Apply:
      formAnswered(r, data);
      break;
    case Kind::EmailTest:
      // Any other answer, a second login page included, goes to the delegate as it came: the
      // test's result is not judged here.
      if (RouterPageParser::isLoginPage(data) && !r->loggedInAgain) {
        loginAgainFor(r);  // the session ran out: the test goes again after a new login
        break;
      }
      bEmailTest_ = false;
      if (auto d = myDelegate_.lock()) d->onRouterAPIDidTestResult(*this, data);
      break;
  }
}

// Takes the request out of the list, so one login can resume it once. Gives null when disconnect()
// has cleared the list.
std::shared_ptr<routerAPI::Request> routerAPI::unpark(uint64_t id) {
  const auto it = std::find_if(parked_.begin(), parked_.end(), [id](const auto& e) { return e.first == id; });
  if (it == parked_.end()) return nullptr;
  auto r = std::move(it->second);
  parked_.erase(it);
  return r;
}

void routerAPI::loginAnswered(const std::shared_ptr<Request>& r, std::span<const uint8_t> data) {
  // Taken out before the answer is judged, so a refused login does not leave the request parked.
  const auto resumed = r->resumes != 0 ? unpark(r->resumes) : nullptr;
  if (!RouterPageParser::isLoginAnswer(data)) {
    myDebugPrint(4, "Notice! >> Login fail\n");
    // A login made again for a request: that request fails (and the sequence it belongs to).
    failed(resumed ? *resumed : *r, kEventFailed, kResponseNotAccepted);
    return;
  }
  apiState_ = kStateLoggedIn;
  if (resumed) {
    sendRequest(resumed);  // the request the login page answered, once more as it was
    return;
  }
  if (r->resumes != 0) return;  // its request ended meanwhile (disconnect)
  if (r->preLogin) {
    if (!bPreLogin_) return;  // its sequence ended meanwhile
    // Cleared before the waiting work starts, so that no later login answer starts it a second
    // time.
    bPreLogin_ = false;
    swtichConfigFunc(funcid_);
    return;
  }
  // A plain login with nothing waiting for it: the delegate gets the answer itself.
  if (auto d = myDelegate_.lock()) d->onRouterAPI(*this, data);
}

void routerAPI::pageAnswered(const std::shared_ptr<Request>& r, std::span<const uint8_t> data) {
  if (RouterPageParser::isLoginPage(data)) {
    if (!r->loggedInAgain) {
      loginAgainFor(r);
      return;
    }
    myDebugPrint(4, "Notice! >> %s answered by the login page after a new login\n", r->path.c_str());
    failed(*r, kEventFailed, kResponseNotAccepted);
    return;
  }
  auto d = myDelegate_.lock();
  if (!d) return;
  if (r->funcID == FUNC_ID_WIRELESS_5G) {
    // The router answers the 5 GHz page with the 2.4 GHz page's root element.
    std::string text(textOf(data));
    // The parser knows pages by this tag, and unchanged the answer would pass for the 2.4 GHz
    // page. "<Wireless><ssid>x</ssid></Wireless>" becomes
    // "<Wireless5G><ssid>x</ssid></Wireless5G>", which also fits the parser's "//Wireless5G//"
    // paths. Both tags have to change, or the XML would not be well-formed.
    replaceAll(text, "<Wireless>", "<Wireless5G>");
    replaceAll(text, "</Wireless>", "</Wireless5G>");
    // The delegate is given a view of the local text, so it must copy what it wants to keep after
    // the call.
    d->onRouterAPIPage(*this, r->funcID, bytesView(text));
    return;
  }
  d->onRouterAPIPage(*this, r->funcID, data);
}

void routerAPI::formAnswered(const std::shared_ptr<Request>& r, std::span<const uint8_t> data) {
  const auto answer = RouterPageParser::formAnswer(data);
  // An ended session leaves confignum_ alone, so the form goes out again and is counted once, when
  // it is accepted.
  if (answer == RouterPageParser::FormAnswer::LoginPage && !r->loggedInAgain) {
    loginAgainFor(r);
    return;
  }
  if (answer != RouterPageParser::FormAnswer::Accepted) {
    myDebugPrint(4, "Notice! >> %s not accepted by the router (%d)\n", r->path.c_str(), static_cast<int>(answer));
    failed(*r, kEventFailed, kResponseNotAccepted);
    return;
  }
  if (r->kind == Kind::Apply) {
    // Every form and the restart were taken: the sequence is over, later answers are answers again.
    endSequences();
    apiState_ = kStateRebooting;
    report(urlOf(kApplyPath), kEventApplyAnswered);
    return;
  }
  if (confignum_ <= 0) return;  // a form outside a sequence: nothing waits for it
  // Counts down on acceptance alone. From 2 it goes to 1 and the next form is posted; from 1 it
  // goes to 0 and the restart follows.
  const int64_t was = confignum_--;
  if (was == 1) {
    bAfterConfig_ = true;
    routerReboot();
  } else {
    routerConfigureAfterLogin();
  }
}

void routerAPI::failed(const Request& r, int64_t event, int64_t responseCode) {
  // Kept in the member for report(), which hands it to the delegate and clears it.
  responseCode_ = responseCode;
  if (r.kind == Kind::EmailTest) {
    bEmailTest_ = false;
    // A timed-out test is delivered as a result with the text "test fail" instead of an event, and
    // apiState_ keeps its value. Other failures of a test go on to the general report below.
    if (event == kEventTimeout) {
      static constexpr uint8_t kTestFail[] = {'t', 'e', 's', 't', ' ', 'f', 'a', 'i', 'l'};
      responseCode_ = 0;
      if (auto d = myDelegate_.lock()) d->onRouterAPIDidTestResult(*this, kTestFail);
      return;
    }
  }
  // A failed request ends the sequence it belongs to; its marks must not catch a later answer.
  if (r.kind != Kind::Page && (r.kind != Kind::Login || r.preLogin)) endSequences();
  // A failed page sets the state as well, although it leaves the marks of a running sequence
  // alone.
  apiState_ = event == kEventTimeout ? kStateTimedOut : kStateFailed;
  report(urlOf(r.path), event);
}

void routerAPI::report(const std::string& url, int64_t event) {
  auto keep = shared_from_this();
  apiEvent_ = event;
  // Read and reset before the delegate is called, since the delegate may start a request that
  // fails at once and stores a code of its own.
  const int64_t code = responseCode_;
  responseCode_ = 0;
  myDebugPrint(kTraceRouterAPI, "%p <> %s url=%s event=%" PRId64 " code=%" PRId64 "\n", static_cast<void*>(this),
               "onRouterAPI", url.c_str(), event, code);
  if (auto d = myDelegate_.lock()) d->onRouterAPI(*this, url, event, code);
}

void routerAPI::onRequestEvent(uint64_t id, const std::string&, int64_t event, int64_t responseCode) {
  auto keep = shared_from_this();
  // Other events are ignored: a request that gets an answer ends through onRequestData().
  if (event != myHTTPconnection::kEventFailed && event != myHTTPconnection::kEventTimeout) return;
  const auto it = std::find_if(requests_.begin(), requests_.end(), [id](const auto& e) { return e.first == id; });
  if (it == requests_.end()) return;
  std::shared_ptr<Request> r = it->second;
  // Removed before disconnect(), so anything the module still delivers finds no request under this
  // id.
  requests_.erase(it);
  if (r->module) r->module->disconnect();
  // The login made for another request stands for it: the failure is that request's.
  const auto resumed = r->resumes != 0 ? unpark(r->resumes) : nullptr;
  // The module's event values are translated into this class's own. With a parked request at hand,
  // the URL reported is that of its page or form and not the login's.
  failed(resumed ? *resumed : *r, event == myHTTPconnection::kEventTimeout ? kEventTimeout : kEventFailed,
         responseCode);
}
