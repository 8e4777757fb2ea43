// Router controller: creation from the connection information, reading groups through a shared
// login, the login answer with its paced page requests, form bodies, apply and the mapping of the
// router API's events. Page parsing lives in RouterPageParser.
#include "tessaraRouterController.h"

#include <algorithm>
#include <array>

#include "RouterFormBody.h"
#include "RouterPageParser.h"
#include "libs/myConnectionModule/myUtils.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

using platform::Value;

namespace {
constexpr uint64_t kTraceTessaraRouterController = 0x40000;

// The text of a setting as a form carries it: texts as they are, numbers in decimal; "" when the
// key is missing.
std::string text(const Value& config, const char* key) {
  // A null setting counts as missing, and so does every key of a config that is not an object, so
  // callers can build a form without testing each key first.
  if (!config.is_object()) return {};
  const auto it = config.find(key);
  if (it == config.end() || it->is_null()) return {};
  return platform::describe(*it);
}

// Turns a hardware address such as "00:11:22:AA:BB:CC" into "001122AABBCC", the form in which both
// filter bodies post it. Text without colons passes unchanged.
std::string withoutColons(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

// The pointer leads into info itself, so it is good only while info lives unchanged. Null stands
// both for a missing service and for an entry that is not an object.
const Value* serviceEntry(const Value& info, const char* name) {
  const auto it = info.find(name);
  if (it == info.end() || !it->is_object()) return nullptr;
  return &*it;
}

// Only a text value counts: a password stored as a number gives "", which the creation code treats
// as no password.
std::string passwordFrom(const Value& dict) {
  if (!dict.is_object()) return {};
  const auto it = dict.find("PASSWORD");
  return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

tessaraRouterController::tessaraRouterController(Token, std::weak_ptr<tessaraRouterControllerDelegate> delegate)
    : myDelegate_(std::move(delegate)) {}

// Delayed calls are registered under this object and hold only weak references to it, so they do
// not keep it alive. Whatever is still pending is dropped here.
tessaraRouterController::~tessaraRouterController() {
  platform::cancelPreviousPerformRequests(this);
}

// Builds the controller step by step and returns null as soon as something needed is missing. The
// connection information supplies address, port and password; config serves only as a second
// source for the password.
std::shared_ptr<tessaraRouterController> tessaraRouterController::initWithDelegate(
    std::weak_ptr<tessaraRouterControllerDelegate> delegate, const Value& connInfo, const Value& config) {
  myDebugPrint(kTraceTessaraRouterController, "tessaraRouterModule library version: %.2f , SVN version: %s\n", kModuleVersion, "xported");
  if (!connInfo.is_object() || connInfo.empty() || !config.is_object()) {
    myDebugPrint(1, "%s() fail! Not input must parameter...(%p) (%d) )(%p)!!!\n", "initWithDelegate",
                 static_cast<const void*>(&connInfo), static_cast<int>(connInfo.size()),
                 static_cast<const void*>(&config));
    return nullptr;
  }
  // The controller must already be owned by a shared_ptr at this point, because it is handed to
  // the router API as a weak delegate further down. The API therefore never keeps its owner alive.
  auto c = std::make_shared<tessaraRouterController>(Token{}, std::move(delegate));
  if (const Value* http = serviceEntry(connInfo, "HTTP")) {
    // Each key is tested first, so a missing one leaves the member at its initial value.
    if (http->contains("servip")) c->deviceIP_ = platform::stringValue(*http, "servip");
    if (http->contains("servport")) c->devicePort_ = static_cast<uint64_t>(platform::intValue((*http)["servport"]));
  }
  // HTTPS wins over HTTP when both entries exist. Address and port are both overwritten without
  // testing for the keys, so the validity check below judges the HTTPS values and there is no
  // falling back to the HTTP ones.
  if (const Value* https = serviceEntry(connInfo, "HTTPS")) {
    c->deviceIP_ = platform::stringValue(*https, "servip");
    c->devicePort_ = static_cast<uint64_t>(platform::intValue(https->value("servport", Value())));
    c->secure_ = true;
  }
  // The password stays with the controller: the configuration dictionary is shared with other
  // modules and screens, so no secret is written into it.
  c->routerPassword_ = passwordFrom(connInfo);
  if (c->routerPassword_.empty()) c->routerPassword_ = passwordFrom(config);

  // All three values are needed before the API is created, since it refuses the same gaps itself.
  // Returning null here also destroys the half-built controller.
  if (!myUtils::isValidIP(c->deviceIP_) || !myUtils::isValidPort(c->devicePort_) || c->routerPassword_.empty()) {
    myDebugPrint(1, "%s() fail! Info is not enough...!!!\n", "initWithDelegate");
    return nullptr;
  }
  const double timeout = c->isRelay() ? kRelayTimeout : kLocalTimeout;
  c->routerApi_ = routerAPI::initWithDelegate(c, c->deviceIP_, c->devicePort_, c->routerPassword_, c->secure_, timeout);
  if (!c->routerApi_) {
    myDebugPrint(1, "%s() fail! Init necessary object fail...!!!\n", "initWithDelegate");
    return nullptr;
  }
  return c;
}

void tessaraRouterController::disconnect() {
  // A callback or a disconnect can make the owner let go of its last reference. This local one
  // keeps the object alive until the method ends; the other entry points do the same. It relies on
  // the controller being held by a shared_ptr, which initWithDelegate ensures.
  auto keep = shared_from_this();
  // Delayed calls go first: a paced getConfig that fired after the API was closed would start a
  // new request or even a new login.
  platform::cancelPreviousPerformRequests(this);
  if (routerApi_) routerApi_->disconnect();
}

// ---- reading ----

void tessaraRouterController::getConfig(int64_t funcID) {
  // Either sends the page request at once, when the last login is recent enough, or queues the id
  // and logs in. onLoginAnswer later passes the queued ids through this method again, and by then
  // they take the direct branch.
  auto keep = shared_from_this();
  const double now = platform::monotonicSeconds();
  // An empty time stamp means no login was accepted yet. A login exactly kLoginReuseSeconds old
  // still counts as fresh.
  const bool fresh = loginTimeStamp_ && now - *loginTimeStamp_ <= kLoginReuseSeconds;
  // Age alone is not enough: a time-out, a failure or a restart moves the state away from logged
  // in, and the next read then logs in again even if the stamp is only a second old.
  if (fresh && controllerState_ == kStateLoggedIn) {
    switch (funcID) {
      case FUNC_ID_LOGIN:
        routerApi_->routerLogin();
        return;
      case FUNC_ID_CONFIGURE:
        myDebugPrint(2, "Called wrong function...\n");
        return;
      case FUNC_ID_NETWORK:
      case FUNC_ID_WIRELESS:
      case FUNC_ID_WIRELESS_5G:
      case FUNC_ID_ADMIN:
      case FUNC_ID_INTERNET:
      case FUNC_ID_EMAIL:
      case FUNC_ID_LOGOPT:
      case FUNC_ID_DHCPCLIENT:
      case FUNC_ID_MACFILTER:
      case FUNC_ID_WLANACL:
      case FUNC_ID_SUSPECT:
      case FUNC_ID_LOGDNSQUERY:
        routerApi_->swtichConfigFunc(funcID);
        return;
      default:
        return;
    }
  }
  // Asking twice for the same page while a login is under way leads to one request, because an id
  // enters the queue once. Ids are not checked here; the switch above sorts them out when the
  // queue is replayed.
  if (std::find(getCgiArray_.begin(), getCgiArray_.end(), funcID) == getCgiArray_.end()) getCgiArray_.push_back(funcID);
  if (controllerState_ == kStateLoginPosted) return;  // the login under way serves it
  // The state is set before the call, so whatever routerLogin reports back cannot be overwritten
  // by it.
  controllerState_ = kStateLoginPosted;
  routerApi_->routerLogin();
}

void tessaraRouterController::onRouterAPI(routerAPI&, std::span<const uint8_t> data) {
  auto keep = shared_from_this();
  // Only data the parser recognises as an accepted login releases the queued pages.
  if (RouterPageParser::isLoginAnswer(data)) onLoginAnswer();
}

void tessaraRouterController::onRouterAPIPage(routerAPI&, int64_t funcID, std::span<const uint8_t> data) {
  auto keep = shared_from_this();
  onPage(funcID, data);
}

void tessaraRouterController::onLoginAnswer() {
  // Stamp and state must both be set before the queue is replayed below. Otherwise getConfig would
  // find no usable login, queue every id again and post another login.
  loginTimeStamp_ = platform::monotonicSeconds();
  myDebugPrint(kTraceTessaraRouterController, "Login success\n");
  controllerState_ = kStateLoggedIn;
  // The owner hears of an accepted login once; later logins, made because the old one aged or
  // failed, stay silent. The flag is set only when a delegate exists, so a login nobody could hear
  // of does not use up the notice, and it is set before the call in case the delegate comes back
  // in.
  if (!bCallbackLoginSuccess_ && !myDelegate_.expired()) {
    bCallbackLoginSuccess_ = true;
    reportEvent(1, FUNC_ID_LOGIN, kEventLoginAccepted, errInfo_);
  }
  // Pages go out in bursts of five; every sixth waits half a second so the router is not flooded.
  std::vector<int64_t> waiting;
  // The queue is emptied into a local list first, because getConfig may append to getCgiArray_
  // while the loop runs, which would invalidate the iteration.
  waiting.swap(getCgiArray_);
  int count = 0;
  std::weak_ptr<tessaraRouterController> weak = weak_from_this();
  for (int64_t id : waiting) {
    // With seven ids queued, the first five go out at once, the sixth is put off by kPacingDelay,
    // and the seventh goes out at once and counts as the first of the next group.
    if (++count == 6) {
      count = 0;
      // The put-off id goes through getConfig and not straight to the API, so the login is judged
      // again when the timer fires. If the session was lost in between, the id is queued and a new
      // login starts.
      platform::performAfter(
          weak, kPacingDelay,
          [weak, id] {
            if (auto self = weak.lock()) self->getConfig(id);
          },
          "getConfig");
    } else {
      getConfig(id);
    }
  }
}

void tessaraRouterController::onPage(int64_t asked, std::span<const uint8_t> data) {
  // The parser fills the matching dictionary in routerdata_ and returns the id of the page it
  // recognised, or 0. From here on that returned id is used; the asked one serves only to report a
  // failure.
  const int64_t funcID = RouterPageParser::parse(data, routerdata_, deviceIP_, asked);
  if (funcID == 0) {
    // Not the page asked for, or not all of it (binary, empty, cut short, an error page): the read
    // failed. Nothing was stored from it, and the asker hears of it instead of waiting in vain.
    errInfo_ = kEventFailed;
    // Type 0 marks a page and type 1 a form or login. The controller state is left alone, so one
    // unreadable page does not force a new login for the next read.
    reportEvent(0, asked, kEventFailed, kErrorUnreadablePage);
    return;
  }
  if (funcID == FUNC_ID_DHCPCLIENT)
    myDebugPrint(kTraceTessaraRouterController, "\nrouterdata.connDictionary:%s\n", routerdata_.connDictionary.dump().c_str());
  if (Value* dict = routerdata_.dictionaryFor(funcID)) reportData(funcID, *dict);
  // The DNS records are dropped once delivered, so the next read does not start from the old ones.
  // The delegate has to take what it needs during the call.
  if (funcID == FUNC_ID_LOGDNSQUERY) routerdata_.dnsRecordDictionary = Value::object();
}

void tessaraRouterController::onRouterAPIDidTestResult(routerAPI&, std::span<const uint8_t> result) {
  auto keep = shared_from_this();
  // The result is stored among the mail settings, and the whole mail dictionary is reported under
  // the test's own id, so the owner can tell it from an ordinary read of the e-mail page.
  routerdata_.mailDictionary["email_test_result"] = RouterPageParser::withoutLineBreaks(result);
  reportData(FUNC_ID_TEST_EMAIL, routerdata_.mailDictionary);
}

void tessaraRouterController::reportData(int64_t funcID, const Value& data) {
  // The lock keeps the delegate alive for the length of the call; when it is already gone, the
  // report is dropped.
  if (auto d = myDelegate_.lock()) d->onRouterController(*this, funcID, data);
}

void tessaraRouterController::reportEvent(int64_t configType, int64_t funcID, int64_t event, int64_t errorCode) {
  myDebugPrint(kTraceTessaraRouterController, "%p <> %s type=%ld id=%ld event=%ld err=%ld\n", static_cast<void*>(this), "onRouterController",
               static_cast<long>(configType), static_cast<long>(funcID), static_cast<long>(event),
               static_cast<long>(errorCode));
  if (auto d = myDelegate_.lock()) d->onRouterController(*this, configType, funcID, event, errorCode);
}

// ---- events ----

namespace {
struct UrlId {
  const char* part;
  int64_t id;
};
// The parts are searched for inside the full URL. The DNS query log page has no entry, and its id
// is the fallback the caller passes to idIn.
constexpr std::array<UrlId, 14> kPageIds{{
    {"/tessara/get_Network.asp", FUNC_ID_NETWORK},
    {"/tessara/get_Admin.asp", FUNC_ID_ADMIN},
    {"/tessara/get_Internet.asp", FUNC_ID_INTERNET},
    {"/tessara/get_Wireless.asp?displaypass=1", FUNC_ID_WIRELESS},
    {"/tessara/get_Wireless.asp?displaypass=0", FUNC_ID_WIRELESS},
    {"/tessara/get_Wireless_5g.asp?displaypass=1", FUNC_ID_WIRELESS_5G},
    {"/tessara/get_Wireless_5g.asp?displaypass=0", FUNC_ID_WIRELESS_5G},
    {"/tessara/get_Email.asp?displaypass=1", FUNC_ID_EMAIL},
    {"/tessara/get_Email.asp?displaypass=0", FUNC_ID_EMAIL},
    {"/tessara/get_Logopt.asp", FUNC_ID_LOGOPT},
    {"/tessara/get_Dhcpclient.asp", FUNC_ID_DHCPCLIENT},
    {"/tessara/get_Macfilter.asp", FUNC_ID_MACFILTER},
    {"/tessara/get_WlanAcl.asp", FUNC_ID_WLANACL},
    {"/tessara/get_TriggedEventHistory.asp", FUNC_ID_SUSPECT},
}};
// Order matters here: "/goform/form_wireless" is also the beginning of "/goform/form_wireless_5g",
// so the longer path has to stand first or 5 GHz events would be reported as 2.4 GHz ones. The
// access list form has no entry and is covered by the caller's fallback.
constexpr std::array<UrlId, 8> kFormIds{{
    {"/goform/form_login", FUNC_ID_LOGIN},
    {"/goform/form_apply", FUNC_ID_CONFIGURE},
    {"/goform/form_wireless_5g", FUNC_ID_WIRELESS_5G},
    {"/goform/form_wireless", FUNC_ID_WIRELESS},
    {"/goform/form_admin", FUNC_ID_ADMIN},
    {"/goform/form_emailsetting", FUNC_ID_EMAIL},
    {"/goform/form_tessara_log_opt", FUNC_ID_LOGOPT},
    {"/goform/form_macfilter", FUNC_ID_MACFILTER},
}};

template <size_t N>
int64_t idIn(const std::string& url, const std::array<UrlId, N>& table, int64_t otherwise) {
  // The first entry found in the URL wins. A URL that matches none gets the fallback id, so a new
  // page or form needs its own entry or its events carry the wrong group.
  for (const UrlId& e : table)
    if (url.find(e.part) != std::string::npos) return e.id;
  return otherwise;
}
}  // namespace

// Turns an API event into a controller state and a report for the owner. The API's response code
// is not passed on; the owner gets errInfo_, which holds the last mapped event.
void tessaraRouterController::onRouterAPI(routerAPI&, const std::string& url, int64_t event, int64_t) {
  auto keep = shared_from_this();
  int64_t mapped = event;
  switch (event) {
    case routerAPI::kEventApplyAnswered:
      controllerState_ = kStateRestarting;
      mapped = errInfo_ = kEventApplyAnswered;
      break;
    case routerAPI::kEventTimeout:
      controllerState_ = kStateTimedOut;
      mapped = errInfo_ = kEventTimeout;
      break;
    case routerAPI::kEventFailed:
      // This applies to the failure of any request, not just a login: leaving the logged-in state
      // makes the next getConfig log in afresh.
      controllerState_ = kStateFailed;
      mapped = errInfo_ = kEventFailed;
      myDebugPrint(4, "Connection encounter error! (but it's not timeout)\n");
      break;
    default:
      break;
  }
  // The slashes are part of the test: "/goform/form_tessara_log_opt" contains the word but not
  // "/tessara/", so it is rightly treated as a form.
  const bool isPage = url.find("/tessara/") != std::string::npos;
  const int64_t configType = isPage ? 0 : 1;
  const int64_t funcID = isPage ? idIn(url, kPageIds, FUNC_ID_LOGDNSQUERY) : idIn(url, kFormIds, FUNC_ID_WLANACL);
  reportEvent(configType, funcID, mapped, errInfo_);
}

// ---- writing ----

std::optional<std::string> tessaraRouterController::wirelessBody(int64_t funcID, const Value& config) {
  // There are three outcomes for setConfig to tell apart: no value when a relay cannot carry the
  // change, an empty text when the authentication value is unusable, and otherwise the finished
  // body.
  if (isRelay()) {
    // Over a relay the router only takes these two fields. A form that changes anything else
    // (SSID, security, key) cannot be carried: cutting it silently would report an apply as done
    // while the change is lost, so the form is refused instead.
    const Value& read = funcID == FUNC_ID_WIRELESS ? routerdata_.lanDictionary : routerdata_.lan5gDictionary;
    for (const char* key : {"f_ssid", "f_authentication", "f_wpa_psk", "f_wep", "f_wep_len", "f_wep_format"}) {
      // A key that is absent or equal to what was last read is no change. If the router reported
      // the SSID "Home", a config with "Home" passes and one with "Home2" is refused.
      if (!config.contains(key) || text(config, key) == platform::stringValue(read, key)) continue;
      myDebugPrint(2, "\nWARNING: %s changes over a relay path can't be posted!\n", key);
      return std::nullopt;
    }
    return RouterFormBody()
        .add("settingsChanged", "1")
        .add("f_enable", text(config, "f_enable"))
        .add("f_auto_channel", text(config, "f_auto_channel"))
        .text();
  }
  RouterFormBody body;
  body.add("settingsChanged", "1")
      .add("f_enable", text(config, "f_enable"))
      .add("f_auto_channel", text(config, "f_auto_channel"));
  // A fixed channel only takes effect when the router is told which one.
  if (config.contains("f_channel")) body.add("f_channel", text(config, "f_channel"));
  body.add("f_ssid", text(config, "f_ssid"))
      .add("f_authentication", text(config, "f_authentication"));
  // The authentication value decides which key fields follow: 0 adds none, 1 adds the f_wep group,
  // and 2, 4 and 6 share the f_wpa_psk fields.
  switch (platform::intValueOf(text(config, "f_authentication"))) {
    case 0:
      break;
    case 1:
      body.add("f_wep_auth_type", "1")
          .add("f_cipher", "3")
          .add("f_wep_len", text(config, "f_wep_len"))
          .add("f_wep_format", text(config, "f_wep_format"))
          .add("f_wep_def_key", "1")
          .add("f_wep", text(config, "f_wep"));
      break;
    case 2:
    case 4:
    case 6:
      body.add("f_cipher", "3").add("f_wpa_psk", text(config, "f_wpa_psk")).add("f_wpa_psk_type", "2");
      break;
    default:
      myDebugPrint(2, "\nWARNING: Invalid 2.4/5 GHz wireless auth type that can't generate a CGI!\n");
      // The fields gathered so far are thrown away on purpose: an empty text tells setConfig to
      // keep nothing, and a wireless form kept earlier stays as it was.
      return std::string();
  }
  return body.text();
}

std::string tessaraRouterController::macFilterBody(const Value& config) const {
  RouterFormBody body;
  body.add("settingsChanged", "1").add("macFltMode", text(config, "macFltMode"));
  const size_t keys = config.size();
  // The number of entries is derived from the number of keys: one for the mode and three per
  // entry. Seven keys give entries 0 and 1, since 1 and 4 are below 7 but 7 is not. Entries must
  // be numbered from 0 without gaps, and a stray extra key would add one more entry with empty
  // fields.
  for (size_t n = 0; 1 + 3 * n < keys; ++n) {
    const std::string i = std::to_string(n);
    body.add("entry_enable_" + i, text(config, ("entry_enable_" + i).c_str()))
        .add("mac_" + i, withoutColons(text(config, ("mac_" + i).c_str())))
        .add("mac_hostname_" + i, text(config, ("mac_hostname_" + i).c_str()))
        .add("sched_name_" + i, "Always");
  }
  myDebugPrint(kTraceTessaraRouterController, "macConfigList:%s\n", body.text().c_str());
  return body.text();
}

std::string tessaraRouterController::aclBody(const Value& config) const {
  RouterFormBody body;
  body.add("settingsChanged", "1").add("macFltMode", text(config, "mode"));
  const size_t keys = config.size();
  // Here an entry has two keys, so five keys give entries 0 and 1. The config names differ from
  // the posted ones: "mode" goes out as macFltMode and "enable_0" as entry_enable_0.
  for (size_t n = 0; 1 + 2 * n < keys; ++n) {
    const std::string i = std::to_string(n);
    body.add("entry_enable_" + i, text(config, ("enable_" + i).c_str()))
        .add("mac_" + i, withoutColons(text(config, ("mac_" + i).c_str())));
  }
  myDebugPrint(kTraceTessaraRouterController, "aclConfigList:%s\n", body.text().c_str());
  return body.text();
}

namespace {
// hiddenPassword: the page was read with its password hidden (a relay path), so an empty password
// is not what the router holds but what it would not show. Sending it back would erase the
// router's mail password: the field is left out, and the router keeps its own. A password the user
// typed is sent.
RouterFormBody emailBody(const Value& config, bool test, bool hiddenPassword) {
  RouterFormBody body;
  body.add("settingsChanged", "1")
      .add("log_opt_system", "true")
      .add("log_opt_dropPackets", "true")
      .add("log_opt_SysActivity", "true")
      .add("config.smtp_email_addr", text(config, "email_to_addr"))
      .add("config.smtp_email_from_email_addr", text(config, "email_from_email_addr"))
      .add("config.smtp_email_server_addr", text(config, "email_server_addr"))
      .add("config.smtp_email_acc_name", text(config, "email_acc_name"));
  const std::string password = text(config, "email_pass");
  // Over a relay an empty password is left out; on a local path an empty one is posted as it is,
  // which lets the user clear it.
  if (!(hiddenPassword && password.empty())) body.add("config.smtp_email_pass", password);
  // This field is the only difference between saving the settings and testing them, so a test uses
  // the values in config, not those the router has stored.
  body.add("config.smtp_email_action", test ? "true" : "false")
      .add("config.smtp_email_port", text(config, "email_port"))
      .add("config.smtp_email_enable_smtp_auth", text(config, "email_smtp_auth"))
      .add("config.smtp_email_secret", text(config, "email_secret"))
      .add("config.smtp_email_subject", text(config, "email_subject"));
  return body;
}

RouterFormBody logoptBody(const Value& config) {
  const std::string user = text(config, "log_userloginfo");
  const std::string warn = text(config, "log_wirelesswarn");
  const std::string fw = text(config, "log_fwupgrade");
  RouterFormBody body;
  body.add("settingsChanged", "1");
  // The main switch is not a setting of its own but follows from the three options. With 0, 2 and
  // 0 it is posted as 1 and the options go out as given; only when all three read as zero does it
  // become 0.
  if (platform::intValueOf(user) == 0 && platform::intValueOf(warn) == 0 && platform::intValueOf(fw) == 0) {
    body.add("config.log_enable", "0")
        .add("config.log_userloginfo", "0")
        .add("config.log_wirelesswarn", "0")
        .add("config.log_fwupgrade", "0");
  } else {
    body.add("config.log_enable", "1")
        .add("config.log_userloginfo", user)
        .add("config.log_wirelesswarn", warn)
        .add("config.log_fwupgrade", fw);
  }
  return body;
}
}  // namespace

// Apart from the e-mail test, nothing is sent here. Each form is built and kept under its own key
// until applySettingAndReboot, and setting the same group again replaces the earlier form.
void tessaraRouterController::setConfig(int64_t funcID, const Value& config) {
  auto keep = shared_from_this();
  if (!config.is_object() || config.empty()) {
    myDebugPrint(2, "configDic have no any config which need to post...\n");
    return;
  }
  Value& kept = routerdata_.postCGIDictionary;
  switch (funcID) {
    case FUNC_ID_WIRELESS:
    case FUNC_ID_WIRELESS_5G: {
      const auto body = wirelessBody(funcID, config);
      if (!body) {
        std::weak_ptr<tessaraRouterController> weak = weak_from_this();
        // The refusal is reported through the run loop with no delay, so the owner is not called
        // back while it is still inside setConfig. A disconnect before then cancels the report.
        platform::performAfter(
            weak, 0,
            [weak, funcID] {
              if (auto self = weak.lock()) self->reportEvent(1, funcID, kEventFailed, kErrorWirelessOverRelay);
            },
            "reportEvent");
        return;
      }
      if (body->empty()) return;  // an unusable authentication value: traced, nothing kept
      // The API receives these keys together with the bodies and posts the forms in key order, so
      // a key cannot be renamed here alone.
      kept[funcID == FUNC_ID_WIRELESS ? "wireless" : "wireless_5g"] = *body;
      return;
    }
    case FUNC_ID_ADMIN:
      kept["net"] = RouterFormBody()
                        .add("settingsChanged", "1")
                        .add("config.web_server_allow_wan_http", text(config, "server_allow_wan_http"))
                        .add("config.web_server_wan_port_http", text(config, "server_wan_port_http"))
                        .text();
      return;
    case FUNC_ID_EMAIL:
      kept["email"] = emailBody(config, false, isRelay()).text();
      return;
    case FUNC_ID_TEST_EMAIL:
      routerApi_->testEmail(emailBody(config, true, isRelay()).text());
      return;
    case FUNC_ID_LOGOPT:
      kept["logopt"] = logoptBody(config).text();
      return;
    case FUNC_ID_MACFILTER:
      kept["macfilter"] = macFilterBody(config);
      return;
    case FUNC_ID_WLANACL:
      kept["aclfilter"] = aclBody(config);
      return;
    // These groups have no form to keep: they are only read, or, for the last one, posted by the
    // apply sequence itself.
    case FUNC_ID_INTERNET:
    case FUNC_ID_DHCPCLIENT:
    case FUNC_ID_SUSPECT:
    case FUNC_ID_LOGDNSQUERY:
    case FUNC_ID_CONFIGURE:
      myDebugPrint(2, "Called wrong function...\n");
      return;
    default:
      return;
  }
}

void tessaraRouterController::applySettingAndReboot() {
  auto keep = shared_from_this();
  // The kept forms are not cleared by applying them. Unless cleanSetting is called, the next apply
  // posts them again along with newer ones. The outcome arrives later as an event.
  routerApi_->routerConfigure(routerdata_.postCGIDictionary);
}

void tessaraRouterController::cleanSetting() {
  // Drops only the forms waiting to be applied; the settings read from the router stay in their
  // own dictionaries.
  routerdata_.postCGIDictionary = Value::object();
}

std::vector<uint8_t> tessaraRouterController::validXMLData(std::span<const uint8_t> bytes) {
  return RouterPageParser::validXMLData(bytes);
}

std::string tessaraRouterController::nodesForXPath(std::string_view xpath, const RouterXMLDocument* doc) {
  return RouterPageParser::nodesForXPath(xpath, doc);
}
