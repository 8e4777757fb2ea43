// Network settings read and write, restart, the internet check (all over the socket) and the HTTP
// check of a device's information page.
#include "WCPFields.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "platform/foundation/Settings.h"
#include "tessaraWCPController.h"
#include "wcp_base64.h"

namespace {
constexpr uint64_t kTraceBitTessaraWCPControllerNetwork = 0x10;
constexpr double kSetNetworkResponseTimeout = 15.0;
constexpr double kHttpCheckTimeout = 3.0;

std::string str(const WCPString& s) {
  return s.value_or("");
}
std::string num(uint64_t v) {
  return std::to_string(v);
}
std::string flag(bool b) {
  return b ? "1" : "0";
}
}  // namespace

// Reads or writes a device's settings with the same command "3". Without netInfo only "M=" and
// "D=" go out, which makes it a read; with netInfo the settings follow as numbered fields. It
// returns 0 once the message has been broadcast, -2 for an empty mac or model and -1 when the
// message cannot be built. The real outcome comes later, through networkInfoParsing and report.
int32_t tessaraWCPController::setDeviceNetwork(const std::string& mac, const std::string& model, const std::string& pw,
                                               const std::shared_ptr<const deviceNetInfo>& netInfo) {
  myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "%p >> %s mac=%s model=%s pw=XXX", static_cast<void*>(this),
               "-[tessaraWCPController setDeviceNetwork:withModel:withPW:withNetworkInfo:]", mac.c_str(),
               model.c_str());
  if (mac.empty() || model.empty()) return -2;
  // Stored before anything is sent, because networkInfoParsing repeats a refused command from
  // lastCmd_. A read leaves lastCmd_.netinfo as it was, so that field may still hold the settings
  // of an earlier write.
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw;
  std::shared_ptr<deviceNetInfo> n;
  if (netInfo) {
    n = deviceNetInfo::initWithNetInfo(netInfo.get());
    lastCmd_.netinfo = n;
  }
  std::string text = "3;M=" + mac + ";D=" + model;
  if (n) {
    // In a forced restart only the addressing mode is being flipped, so "0=" goes out alone and
    // the other settings are not part of the message.
    if (forceRestartNet_) {
      text += ";0=" + flag(n->dhcp());
    } else {
      text += ";0=" + flag(n->dhcp()) + ";6=" + flag(n->pppoe()) + ";9=" + flag(n->wireless());
      // The device's entry takes the requested mode now, before the device has answered.
      if (auto dev = findDevice(mac)) dev->setConnMode(n->dhcp() ? 0 : 2);
      if (!n->dhcp()) {
        text += ";1=" + str(n->staticIP()) + ";2=" + str(n->staticNetmask()) + ";3=" + str(n->staticGateway()) +
                ";4=" + str(n->firDNS());
        if (!str(n->secDNS()).empty()) text += ";5=" + str(n->secDNS());
      }
      if (n->pppoe()) {
        // Standard Base64 contains no ";", so a user name or password that has one cannot split
        // the message into extra fields. A value that fails to encode or reaches kTextBufferSize
        // ends the call before anything is sent.
        bool ok1 = false, ok2 = false;
        const std::string user = wcp::encode(str(n->pppoeUser()), 1, &ok1);
        const std::string pass = wcp::encode(str(n->pppoePw()), 1, &ok2);
        if (!ok1 || !ok2 || user.size() >= kTextBufferSize || pass.size() >= kTextBufferSize) return -1;
        text += ";7=" + user + ";8=" + pass;
      }
      if (n->wireless()) {
        const std::string ssid = wcp::fieldEncode(str(n->ssid()));
        const std::string key = wcp::fieldEncode(str(n->wirelessEncKey()));
        if (ssid.size() >= kTextBufferSize || key.size() >= kTextBufferSize) return -1;
        // Old devices know encryption type 5 as 3.
        const uint64_t enc = n->wirelessEncType() == 5 && isOldDevice(mac) ? 3 : n->wirelessEncType();
        text += ";11=" + ssid + ";18=" + key + ";14=" + num(n->wirelessSecuType()) + ";15=" + num(enc);
      }
    }
  }
  // Must be set before registerPending below. The failure path puts it back to 0 so that the
  // longer wait is not left behind for another command.
  customResTimeout_ = kSetNetworkResponseTimeout;
  auto d = wcpSecureData(text, mac, pw);
  if (!d) {
    customResTimeout_ = 0;
    return -1;
  }
  // Answers to reads and writes both arrive as command "3"; this flag is how networkInfoParsing
  // tells them apart. It changes only once the message has been built, and the command is
  // registered before the broadcast so that an answer finds it pending.
  getDevNetInfo_ = !n;
  registerPending("3", mac, n ? 8 : 7);
  broadcast(*d);
  return 0;
}

// Gathers the answer's fields into a new deviceNetInfo and then settles the event. For devices
// that are not old, "R=" decides. For old devices a read counts as successful once it is parsed,
// and a write is judged by comparing the reported settings with the wanted ones. A repeat of the
// command returns early without a report, so the caller hears only the final outcome.
void tessaraWCPController::networkInfoParsing(const Fields& fields) {
  auto net = std::make_shared<deviceNetInfo>();
  int32_t event = WCP_EVENT_SET_NETWORK_FAIL;
  bool old = false;
  std::string mac;
  // A copy, because the repeat calls below write to lastCmd_ while still using the strings passed
  // to them.
  const LastCmd c = lastCmd_;
  for (const auto& f : fields) {
    const std::string v = wcp::valueOf(f);
    // The key keeps its "=", so "1=" and "11=" stay distinct. In a field without "=", find gives
    // npos, npos + 1 wraps to 0 and the key is empty, which matches no branch.
    const auto key = f.substr(0, f.find('=') + 1);
    if (key == "M=") {
      mac = v;
      net->setMac(v);
      // Known only once "M=" has been read; an answer without it is handled as coming from a
      // device that is not old.
      old = isOldDevice(v);
    } else if (key == "D=") {
      net->setModel(v);
    } else if (key == "R=") {
      const bool ok = wcp::boolOf(v);
      net->setOperated(ok);
      if (ok) {
        event = getDevNetInfo_ ? WCP_EVENT_NETWORK_INFO_SUCCESS : WCP_EVENT_SET_NETWORK_SUCCESS;
      } else if (withinRetryLimit()) {
        // A repeated read passes nullptr explicitly, since c.netinfo may belong to an earlier
        // write and would turn the read into one. The rest of this answer is dropped.
        setDeviceNetwork(c.mac, c.model, c.pw, getDevNetInfo_ ? nullptr : c.netinfo);
        return;
      } else if (getDevNetInfo_) {
        // A refused write needs no branch of its own: event already starts as
        // WCP_EVENT_SET_NETWORK_FAIL.
        event = WCP_EVENT_NETWORK_INFO_FAIL;
      }
    } else if (key == "0=") {
      net->setDhcp(wcp::boolOf(v));
    } else if (key == "1=") {
      net->setStaticIP(v);
    } else if (key == "2=") {
      net->setStaticNetmask(v);
    } else if (key == "3=") {
      net->setStaticGateway(v);
    } else if (key == "4=") {
      net->setFirDNS(v);
    } else if (key == "5=") {
      net->setSecDNS(v);
    } else if (key == "6=") {
      net->setPppoe(wcp::boolOf(v));
    } else if (key == "7=") {
      net->setPppoeUser(wcp::fieldDecodeAscii(v));
    } else if (key == "8=") {
      net->setPppoePw(wcp::fieldDecodeAscii(v));
    } else if (key == "9=") {
      net->setWireless(wcp::boolOf(v));
    } else if (key == "10=") {
      net->setWirelessMode(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (key == "11=") {
      // The joined network's name as the device holds it: a write of these settings sends it back.
      net->setSsid(wcp::fieldDecodeBytes(v));
    } else if (key == "14=") {
      net->setWirelessSecuType(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (key == "15=") {
      net->setWirelessEncType(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (key == "18=") {
      net->setWirelessEncKey(wcp::fieldDecodeAscii(v));
    } else if (key == "23=") {
      net->setCurIP(v);
    } else if (key == "24=") {
      net->setCurNetmask(v);
    } else if (key == "25=") {
      net->setCurGateway(v);
    } else if (key == "26=") {
      net->setCurFirDNS(v);
    } else if (key == "27=") {
      net->setCurSecDNS(v);
    } else if (key == "50=") {
      net->setHttpPort(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (key == "51=") {
      net->setHttpsPort(static_cast<uint64_t>(wcp::intOf(v)));
    }
  }
  // Shared by the endings that report net. Clearing retryTimes_ here gives the next command its
  // full number of repeats. The lambda captures by reference, so it sends the value event has when
  // it is called.
  auto finish = [&] {
    retryTimes_ = 0;
    myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "device network info : mac=%s event=%d", mac.c_str(), event);
    report(event, net);
  };
  if (!old) {
    finish();
    return;
  }
  if (getDevNetInfo_) {
    // An old device that claims a static address while its current one differs is recorded as
    // using DHCP. If both fields are missing they compare as equal empty strings and the static
    // mode stays.
    if (!net->dhcp() && str(net->curIP()) != str(net->staticIP())) net->setDhcp(true);
    event = WCP_EVENT_NETWORK_INFO_SUCCESS;
    finish();
    return;
  }
  // The forced restart flips the addressing mode and then flips it back. An answer showing
  // oriDhcpStatus_ means the original mode is in place again, so the restart command can follow.
  if (forceRestartNet_) {
    if (net->dhcp() == oriDhcpStatus_) {
      restartDeviceHTTPNetwork(c.mac, c.model, c.pw, false, true);
      // restartDeviceHTTPNetwork clears this flag, so it is set again afterwards to keep the
      // forced restart marked as running.
      forceRestartNet_ = true;
      return;
    }
    // The device still shows the flipped state: send the remembered one again, a counted number
    // of times.
    if (++flipBackTimes_ > kMaxRetries) {
      forcedRestartFailed(mac);
      return;
    }
    // forceRestartNet_ is still set here, so setDeviceNetwork sends just this mode. The count is
    // raised before it is compared: with a limit of 3, three flipped answers would each cause a
    // resend and the fourth would give up.
    net->setDhcp(oriDhcpStatus_);
    setDeviceNetwork(c.mac, c.model, c.pw, net);
    return;
  }
  const auto& want = c.netinfo;
  // An old device's write succeeded if it now reports what was asked for. The encryption type is
  // left out of the comparison, because a wanted 5 was sent to such a device as 3. Missing and
  // empty strings count as equal through str().
  const bool agrees = want && want->dhcp() == net->dhcp() && want->wireless() == net->wireless() &&
                      want->wirelessMode() == net->wirelessMode() && str(want->ssid()) == str(net->ssid()) &&
                      want->wirelessSecuType() == net->wirelessSecuType() &&
                      str(want->wirelessEncKey()) == str(net->wirelessEncKey());
  if (agrees) {
    event = WCP_EVENT_SET_NETWORK_SUCCESS;
  } else if (withinRetryLimit()) {
    setDeviceNetwork(c.mac, c.model, c.pw, want);
    return;
  }
  finish();
}

void tessaraWCPController::forcedRestartFailed(const std::string& mac) {
  // The forced restart could not be completed: put the device's addressing mode back as it was
  // (one unanswered write, best effort) and tell the caller.
  forceRestartNet_ = false;
  flipBackTimes_ = 0;
  retryTimes_ = 0;
  const LastCmd c = lastCmd_;
  auto restore = deviceNetInfo::initWithNetInfo(nullptr);
  restore->setDhcp(oriDhcpStatus_);
  // Built here instead of through setDeviceNetwork, which would register a pending command and
  // allow repeats.
  const std::string text = "3;M=" + c.mac + ";D=" + c.model + ";0=" + flag(oriDhcpStatus_);
  customResTimeout_ = -1;
  if (auto d = wcpSecureData(text, c.mac, c.pw)) broadcast(*d);
  // The pending command is ended and the counters are already cleared before report runs, so a
  // command started in response to the event begins from a fresh state.
  wcpCmd_ = 0;
  stopMaxTimer();
  report(WCP_EVENT_S_CMD_FAIL, mac.empty() ? c.mac : mac);
}

// Sends command "9", where "L=1" stands for http and "N=1" for net; with both false the message
// names only the device. Return values follow setDeviceNetwork, and the result arrives through
// restartServiceParsing.
int32_t tessaraWCPController::restartDeviceHTTPNetwork(const std::string& mac, const std::string& model,
                                                       const std::string& pw, bool http, bool net) {
  myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "%p >> %s mac=%s model=%s pw=XXX", static_cast<void*>(this),
               "-[tessaraWCPController restartDeviceHTTPNetwork:withModel:withPW:withHTTP:withNet:]", mac.c_str(),
               model.c_str());
  if (mac.empty() || model.empty()) return -2;
  // Both choices are kept too, so that restartServiceParsing can repeat exactly the same restart.
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw, lastCmd_.rehttp = http, lastCmd_.renet = net;
  std::string text = "9;M=" + mac + ";D=" + model;
  if (http) text += ";L=1";
  if (net) text += ";N=1";
  auto d = wcpSecureData(text, mac, pw);
  if (!d) return -1;
  // A plain restart ends any forced one. Callers that are in the middle of a forced restart must
  // set the flag again after this call, as networkInfoParsing and restartServiceParsing do.
  forceRestartNet_ = false;
  registerPending("9", mac, 11);
  broadcast(*d);
  return 0;
}

// Reading stops at "R=", so the mac is reported only if "M=" came before it. An answer without
// "R=" counts as a failure and is not repeated.
void tessaraWCPController::restartServiceParsing(const Fields& fields) {
  std::string mac;
  int32_t event = WCP_EVENT_RESTART_FAIL;
  const LastCmd c = lastCmd_;
  for (const auto& f : fields) {
    if (f.starts_with("M=")) {
      mac = wcp::valueOf(f);
    } else if (f.starts_with("R=")) {
      if (wcp::boolOf(wcp::valueOf(f))) {
        event = WCP_EVENT_RESTART_SUCCESS;
      } else if (withinRetryLimit()) {
        // Saved across the resend, because restartDeviceHTTPNetwork clears it.
        const bool forced = forceRestartNet_;
        restartDeviceHTTPNetwork(c.mac, c.model, c.pw, c.rehttp, c.renet);
        forceRestartNet_ = forced;
        return;
      }
      break;
    }
  }
  retryTimes_ = 0;
  report(event, mac);
}

// Asks the device itself to try reaching a host; checkInternetParsing receives the verdict. The
// host comes from the settings, with a built-in default.
int32_t tessaraWCPController::checkDeviceInternet(const std::string& mac, const std::string& model,
                                                  const std::string& pw, uint64_t timeoutSeconds) {
  myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "%p >> %s mac=%s model=%s pw=XXX", static_cast<void*>(this),
               "-[tessaraWCPController checkDeviceInternet:withModel:withPW:withTimeout:]", mac.c_str(), model.c_str());
  if (mac.empty() || model.empty()) return -2;
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw, lastCmd_.timeout = timeoutSeconds;
  const std::string host = platform::settingString("wcp", "internetCheckHost", "www.tessara.com");
  // Old devices are sent the host name as plain text, the others as standard Base64.
  const std::string u = isOldDevice(mac) ? host : wcp::fieldEncode(host);
  // A timeout of 0 selects 10 seconds, so 0 sends "C=10" and 30 sends "C=30". lastCmd_ keeps the
  // value as the caller gave it.
  const std::string text =
      "8;M=" + mac + ";D=" + model + ";C=" + num(timeoutSeconds == 0 ? 10 : timeoutSeconds) + ";U=" + u;
  auto d = wcpSecureData(text, mac, pw);
  if (!d) return -1;
  registerPending("8", mac, 9);
  broadcast(*d);
  return 0;
}

// The first "R=" or "C=" decides and ends the loop, and with neither the check counts as failed.
// In the request "C=" carries the timeout, but here it is read as the outcome. A negative answer
// is reported at once, without repeats.
void tessaraWCPController::checkInternetParsing(const Fields& fields) {
  std::string mac;
  int32_t event = WCP_EVENT_INTERNET_FAIL;
  for (const auto& f : fields) {
    if (f.starts_with("M=")) {
      mac = wcp::valueOf(f);
    } else if (f.starts_with("R=") || f.starts_with("C=")) {
      event = wcp::boolOf(wcp::valueOf(f)) ? WCP_EVENT_INTERNET_SUCCESS : WCP_EVENT_INTERNET_FAIL;
      break;
    }
  }
  report(event, mac);
}

// The HTTP check's session: collects the page and hands the outcome back to the controller.
class tessaraWCPController::HttpCheck : public platform::net::UrlConnectionDelegate {
 public:
  explicit HttpCheck(std::weak_ptr<tessaraWCPController> owner) : owner_(std::move(owner)) {}
  std::shared_ptr<platform::net::UrlConnection> connection;
  std::vector<uint8_t> data;

  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t> bytes) override {
    // The page is a few lines; a device that sends more is not the device we look for.
    if (data.size() + bytes.size() <= 64 * 1024) data.insert(data.end(), bytes.begin(), bytes.end());
  }
  void didFinishLoading(platform::net::UrlConnection&) override {
    if (auto o = owner_.lock()) o->httpCheckFinished(&data, nullptr);
  }
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError& e) override {
    if (auto o = owner_.lock()) o->httpCheckFinished(nullptr, &e);
  }

 private:
  // Weak, because the controller owns this session through checkSession_ and a strong pointer back
  // would keep both alive. Once the controller is gone, the callbacks do nothing.
  std::weak_ptr<tessaraWCPController> owner_;
};

// Asks the device directly over HTTP instead of through the command socket. The values the page
// must match are kept in the check fields until httpCheckFinished compares them. Returning 0 means
// only that the request was started.
int32_t tessaraWCPController::checkDeviceNetwork(const std::string& mac, const std::string& model) {
  if (mac.empty() || model.empty()) return -2;
  myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "%p >> %s mac=%s model=%s", static_cast<void*>(this),
               "-[tessaraWCPController checkDeviceNetwork:withModel:]", mac.c_str(), model.c_str());
  if (auto dev = findDevice(mac)) checkIp_ = dev->ip().value_or("");
  // Stored without colons, as httpCheckFinished also strips them from the page's value: "AA:BB:CC"
  // becomes "AABBCC".
  checkMac_.clear();
  for (char ch : mac)
    if (ch != ':') checkMac_ += ch;
  checkModel_ = model;
  checkData_.clear();
  std::string host = checkIp_;
  // Port 0 leaves the port out of the URL, so the HTTP default applies.
  if (transport_.httpCheckPort != 0) host += ":" + std::to_string(transport_.httpCheckPort);
  const std::string url = "http://" + host + "/common/info.cgi";
  setupLog(url, myDebug::kLogTypeCommand);
  // The check fields already describe the new device, so a check still running for the previous
  // one is cancelled before its session is replaced.
  if (checkSession_ && checkSession_->connection) checkSession_->connection->cancel();
  checkSession_ = std::make_shared<HttpCheck>(weakSelf());
  platform::net::UrlRequest req;
  req.url = url;
  req.timeoutSeconds = kHttpCheckTimeout;
  // A redirect could let some other page answer in place of the device at this address.
  req.followRedirects = false;
  checkSession_->connection = platform::net::UrlConnection::start(req, checkSession_);
  return 0;
}

// Receives either the page or an error; the other pointer is null. Every outcome reports the same
// event, and the caller tells them apart by the payload: a deviceNetInfo when mac and model both
// match, an empty std::any otherwise.
void tessaraWCPController::httpCheckFinished(const std::vector<uint8_t>* data, const platform::net::UrlError* error) {
  auto self = shared_from_this();
  auto session = checkSession_;  // keeps the connection alive until this call returns
  std::shared_ptr<deviceNetInfo> result;
  if (error) {
    myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "Connection(%p) testing went on error(%ld)\n", static_cast<void*>(session.get()),
                 error->code);
    setupLog(error->description, myDebug::kLogTypeResult);
  } else {
    const std::string text = data ? std::string(data->begin(), data->end()) : std::string();
    if (text.empty()) {
      myDebugPrint(kTraceBitTessaraWCPControllerNetwork, "Conn=%p (mac=%s , model=%s) don't have any response!", static_cast<void*>(session.get()),
                   checkMac_.c_str(), checkModel_.c_str());
    } else if (text.find("\r\n") != std::string::npos) {
      std::string model, mac;
      for (const auto& line : wcp::split(text, '\n')) {
        std::string l = line;
        // Splitting at the line feed leaves the carriage return behind. It has to go before the
        // exact length test on the macaddr line below.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::string stripped;
        if (wcp::icontains(l, "model=")) {
          // Position 6 is just past "model=", so the value is right for a line that begins with
          // the key.
          for (char ch : l.substr(std::min<size_t>(6, l.size())))
            if (ch != ':') stripped += ch;
          model = stripped;
        } else if (l.size() == 25 && wcp::icontains(l, "macaddr=")) {
          // The required length of 25 is 8 characters of "macaddr=" plus 17 of a mac written with
          // separators. A mac of 12 bare digits makes a line of 20 and is passed over.
          for (char ch : l.substr(8, 17))
            if (ch != ':') stripped += ch;
          mac = stripped;
        }
      }
      if (!mac.empty() && !model.empty() && wcp::iequals(mac, checkMac_) && wcp::iequals(model, checkModel_)) {
        result = std::make_shared<deviceNetInfo>();
        result->setMac(checkMac_);
        result->setModel(checkModel_);
        result->setCurIP(checkIp_);
        result->setHttpPort(80);
      }
    }
    setupLog(text, myDebug::kLogTypeResult);
  }
  // Cleared before the report, because a handler may start the next check at once and clearing
  // afterwards would wipe that check's values.
  checkMac_.clear();
  checkModel_.clear();
  checkData_.clear();
  checkSession_.reset();
  report(WCP_EVENT_DIRECT_CHECK_RESULT, result ? std::any(result) : std::any());
}
