// Cloud information, registration, password check and change, and the forced agent restart.
#include <regex>

#include "WCPFields.h"
#include "myDebugPrint.h"
#include "platform/foundation/Settings.h"
#include "tessaraWCPController.h"
#include "wcp_base64.h"

namespace {
constexpr uint64_t kTraceBitTessaraWCPControllerCloud = 0x10;

void traceEntry(const void* self, const char* op, const std::string& mac, const std::string& model) {
  // The password never reaches the trace.
  myDebugPrint(kTraceBitTessaraWCPControllerCloud, "%p >> %s mac=%s model=%s pw=XXX", self, op, mac.c_str(), model.c_str());
}

// Passes exactly eight ASCII digits: "12345678" is accepted, "1234567" and "1234567a" are not.
// tessaraInfoParsing cuts the text at its first dot before asking.
bool isCloudNumber(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
}  // namespace

// Returns -2 when the MAC or model is empty, before any state changes, -1 when the datagram cannot
// be built, and 0 once it is broadcast. A 0 says nothing about the device's answer, which
// tessaraInfoParsing judges later.
int32_t tessaraWCPController::getDeviceToken(const std::string& mac, const std::string& model, const std::string& pw) {
  traceEntry(this, "-[tessaraWCPController getDeviceToken:withModel:withPW:]", mac, model);
  if (mac.empty() || model.empty()) return -2;
  // Stored before sending because the parsers' resends take their arguments from lastCmd_.
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw;
  auto d = wcpSecureData("2;M=" + mac + ";D=" + model, mac, pw);
  if (!d) return -1;
  // Token and registration requests both use type "2", so this flag tells tessaraInfoParsing which
  // event a reply means. getDevHasPW_ must be off as well, or the parser would take the reply for
  // a password probe and not report it.
  getDevToken_ = true;
  getDevHasPW_ = false;
  registerPending("2", mac, 5);
  broadcast(*d);
  return 0;
}

int32_t tessaraWCPController::setDeviceRegister(const std::string& mac, const std::string& model, const std::string& pw,
                                                bool reg) {
  traceEntry(this, "-[tessaraWCPController setDeviceRegister:withModel:withPW:withRegister:]", mac, model);
  if (mac.empty() || model.empty()) return -2;
  // The wanted state is kept too: an old device's "G=" reply is compared with it, and a resend
  // repeats it.
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw, lastCmd_.reg = reg;
  auto d = wcpSecureData("2;M=" + mac + ";D=" + model + ";G=" + (reg ? "1" : "0"), mac, pw);
  if (!d) return -1;
  getDevToken_ = false;
  getDevHasPW_ = false;
  registerPending("2", mac, 6);
  broadcast(*d);
  return 0;
}

int32_t tessaraWCPController::checkDevicePW(const std::string& mac, const std::string& model, const std::string& pw) {
  traceEntry(this, "-[tessaraWCPController checkDevicePW:withModel:withPW:]", mac, model);
  if (mac.empty() || model.empty()) return -2;
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw;
  // An old device answers a "2" with its password in "P=", which tessaraInfoParsing compares
  // itself. Other devices get a "7" and answer yes or no in "R=", read by devicePwParsing.
  const std::string type = isOldDevice(mac) ? "2" : "7";
  auto d = wcpSecureData(type + ";M=" + mac + ";D=" + model, mac, pw);
  if (!d) return -1;
  checkDevPW_ = true;
  getDevHasPW_ = false;
  registerPending(type, mac, 2);
  broadcast(*d);
  return 0;
}

// An empty new password is refused with -2 like a missing MAC or model, so this call cannot be
// used to remove a password.
int32_t tessaraWCPController::setDevicePassword(const std::string& mac, const std::string& model, const std::string& pw,
                                                const std::string& newPW) {
  myDebugPrint(kTraceBitTessaraWCPControllerCloud, "%p >> %s mac=%s model=%s pw=XXX newPw=XXX", static_cast<void*>(this),
               "-[tessaraWCPController setDevicePassword:withModel:withPW:withNewPW:]", mac.c_str(), model.c_str());
  if (mac.empty() || model.empty() || newPW.empty()) return -2;
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw, lastCmd_.newpw = newPW;
  bool ok = false;
  const std::string encoded = wcp::encode(newPW, 1, &ok);
  // The encoded text plus one more byte has to fit the text buffer. The test runs before anything
  // is registered as pending, so a password that is too long leaves no command waiting.
  if (!ok || encoded.size() + 1 > kTextBufferSize) return -1;
  const std::string type = isOldDevice(mac) ? "2" : "7";
  auto d = wcpSecureData(type + ";M=" + mac + ";D=" + model + ";P=" + encoded, mac, pw);
  if (!d) return -1;
  // With both flags off, devicePwParsing reaches its last branch, where "R=1" means the change was
  // taken. With checkDevPW_ still on, the same reply would be reported as a correct password.
  checkDevPW_ = false;
  getDevHasPW_ = false;
  registerPending(type, mac, 4);
  broadcast(*d);
  return 0;
}

int32_t tessaraWCPController::resendPasswordChange() {
  // Works on a copy because setDevicePassword takes references and assigns to lastCmd_ while it
  // still uses them.
  const LastCmd c = lastCmd_;
  return setDevicePassword(c.mac, c.model, c.pw, c.newpw);
}

// Takes one of three ways: an old device that needs no new token is just asked for its token, a
// device not known to be old gets the "S" command, and an old device that needs a new token has
// its network settings changed.
int32_t tessaraWCPController::forceDeviceAgentRestart(const std::string& mac, const std::string& model,
                                                      const std::string& pw, bool newToken) {
  traceEntry(this, "-[tessaraWCPController forceDeviceAgentRestart:withModel:withPW:withNewToken:]", mac, model);
  if (mac.empty() || model.empty()) return -2;
  const auto dev = findDevice(mac);
  // A device without a record counts as not old. That also guarantees dev is set on the old-device
  // path below, which reads its netMode.
  const bool old = dev && dev->wcpVer() < 2.0f;
  if (old && !newToken) return getDeviceToken(mac, model, pw);
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw;
  if (!old) {
    bool ok = false;
    const std::string cmd =
        wcp::encode(platform::settingString("wcp", "agentRestartCommand", "killall signalc"), 1, &ok);
    if (!ok) return -1;
    auto d = wcpSecureData("S;M=" + mac + ";D=" + model + ";C=" + cmd, mac, pw);
    if (!d) return -1;
    registerPending("S", mac, 12);
    broadcast(*d);
    return 0;
  }
  // An old device issues a new token when its network restarts: flip its addressing mode, then
  // walk it back and restart its network (the "3" and "9" replies carry the steps).
  const bool dhcpNow = dev->netMode() == 0;
  // The new settings carry the opposite of the present mode: netMode 0 gives dhcpNow true, so DHCP
  // is set to false and the text ends in ";0=0". oriDhcpStatus_ keeps the mode to return to.
  auto settings = deviceNetInfo::initWithNetInfo(nullptr);
  settings->setDhcp(!dhcpNow);
  lastCmd_.netinfo = settings;
  oriDhcpStatus_ = dhcpNow;
  forceRestartNet_ = true;
  flipBackTimes_ = 0;
  auto d = wcpSecureData("3;M=" + mac + ";D=" + model + ";0=" + (settings->dhcp() ? "1" : "0"), mac, pw);
  if (!d) {
    // Nothing was sent, so the restart sequence must not stay marked as running.
    forceRestartNet_ = false;
    return -1;
  }
  getDevNetInfo_ = false;
  registerPending("3", mac, 8);
  broadcast(*d);
  return 0;
}

// Reads the fields in the order they arrive: "M=" sets mac and old, which the later branches
// depend on. A return inside the loop means a request was sent again and nothing is reported for
// this reply. Falling out of the loop makes the result final, with WCP_EVENT_REG_FAIL standing
// unless a field changed it.
void tessaraWCPController::tessaraInfoParsing(const Fields& fields) {
  auto info = std::make_shared<tessaraInfo>();
  info->setHasDFP(false);
  int32_t event = WCP_EVENT_REG_FAIL;
  bool old = false;
  bool tokenRefused = false;  // the resends for an empty token or a bad number ran out
  std::string mac;
  // A snapshot, since the "P=" branch rewrites lastCmd_.pwforcheck and the resends assign to
  // lastCmd_ while reading these values.
  const LastCmd c = lastCmd_;
  // An empty token or a malformed cloud number: ask again, a counted number of times.
  auto askTokenAgain = [&]() -> bool {
    if (withinRetryLimit()) {
      getDeviceToken(c.mac, c.model, c.pw);
      return true;
    }
    // Kept as a flag instead of setting event here, because a later field could still set a
    // success. It is applied after the loop.
    tokenRefused = true;
    return false;
  };
  for (const auto& f : fields) {
    const std::string v = wcp::valueOf(f);
    if (f.starts_with("M=")) {
      mac = v;
      info->setMac(v);
      if (isOldDevice(v)) {
        old = true;
        // The "R=" branch skips old devices, so a token request to one counts as answered from
        // here on, unless tokenRefused overrides it at the end.
        if (getDevToken_) event = WCP_EVENT_DEVICE_TOKEN_SUCCESS;
      }
    } else if (f.starts_with("D=")) {
      info->setModel(v);
    } else if (f.starts_with("R=") && !old) {
      const bool ok = wcp::boolOf(v);
      info->setOperated(ok);
      if (ok) {
        event = getDevToken_ ? WCP_EVENT_DEVICE_TOKEN_SUCCESS : WCP_EVENT_REG_SUCCESS;
      } else if (withinRetryLimit()) {
        if (getDevToken_)
          getDeviceToken(c.mac, c.model, c.pw);
        else
          setDeviceRegister(c.mac, c.model, c.pw, c.reg);
        // The rest of this reply is dropped and the next one is parsed from the start. When the
        // resends run out, a registration keeps the initial failure event.
        return;
      } else if (getDevToken_) {
        event = WCP_EVENT_DEVICE_TOKEN_FAIL;
      }
    } else if (f.starts_with("G=")) {
      const bool reg = wcp::boolOf(v);
      // For an old device the echoed state is the result. If registration was wanted, "G=0" sends
      // the request again while retries last, and "G=1" is a success. 6 is the number
      // setDeviceRegister hands to registerPending.
      if (old && wcpCmd_ == 6 && findDevice(mac)) {
        if (reg != c.reg) {
          if (withinRetryLimit()) {
            setDeviceRegister(c.mac, c.model, c.pw, c.reg);
            return;
          }
        } else {
          event = WCP_EVENT_REG_SUCCESS;
        }
      }
      info->setReg(reg);
    } else if (f.starts_with("Y=")) {
      if (v.empty()) {
        if (getDevToken_ && askTokenAgain()) return;
      } else {
        info->setHasDFP(true);
        info->setDeviceToken(v);
      }
    } else if (f.starts_with("U=")) {
      // "12345678.x" gives "12345678"; without a dot, find returns npos and substr keeps the whole
      // text.
      const std::string number = v.substr(0, v.find('.'));
      // An empty number is accepted when an earlier "R=" said yes. Otherwise it counts as
      // malformed, which matters to a token request; other commands leave the ID unset.
      if (info->operated() && number.empty()) {
        info->setTessaraID("");
      } else if (isCloudNumber(number)) {
        info->setTessaraID(number);
      } else if (getDevToken_ && askTokenAgain()) {
        return;
      }
    } else if (f.starts_with("W=")) {
      const auto pieces = wcp::split(f, '/');
      // The third piece between slashes is the host: "W=a/b/host" gives "host". With fewer pieces
      // the name is empty.
      info->setHostName(pieces.size() >= 3 ? pieces[2] : std::string());
    } else if (f.starts_with("P=")) {
      auto dev = findDevice(mac);
      if (!dev) continue;
      // Cleared first so that an empty "P=" compares as an empty password and not as the text of
      // an earlier reply.
      lastCmd_.pwforcheck.clear();
      dev->setHasPW(v.empty() ? 0 : 1);
      if (!v.empty()) lastCmd_.pwforcheck = wcp::fieldDecodeAscii(v);
      // For newer devices this field just updates the record; their password commands are judged
      // in devicePwParsing.
      if (!old) continue;
      // 2 and 4 are the numbers checkDevicePW and setDevicePassword hand to registerPending. The
      // first expects the password that was tried, the second the new one.
      if (wcpCmd_ == 2) {
        if (lastCmd_.pwforcheck == c.pw) {
          event = WCP_EVENT_PASSWORD_CORRECT;
        } else if (withinRetryLimit()) {
          checkDevicePW(c.mac, c.model, c.pw);
          return;
        } else {
          event = WCP_EVENT_PASSWORD_INCORRECT;
        }
      } else if (wcpCmd_ == 4) {
        if (lastCmd_.pwforcheck == c.newpw) {
          event = WCP_EVENT_PASSWORD_SUCCESS;
        } else if (withinRetryLimit()) {
          resendPasswordChange();
          return;
        } else {
          event = WCP_EVENT_PASSWORD_FAIL;
        }
      }
    }
  }
  if (tokenRefused) event = WCP_EVENT_DEVICE_TOKEN_FAIL;
  // An old device whose reply set no token gets the text held in pwforcheck, which the "P=" branch
  // decodes.
  if (old && !info->deviceToken()) info->setDeviceToken(lastCmd_.pwforcheck);
  // Reached with a final result, so the next command starts with a full set of retries. The
  // resending returns above skip it, which lets the count grow from one reply to the next.
  retryTimes_ = 0;
  if (!getDevHasPW_) {
    myDebugPrint(kTraceBitTessaraWCPControllerCloud, "tessara device info : mac=%s event=%d", mac.c_str(), event);
    report(event, info);
    return;
  }
  // A has-password probe is not reported as device information. It has updated the record, and the
  // discovery result goes out at once if this device ends the run; the cancel first keeps a
  // scheduled report from following it.
  if (endsRunEarly(mac)) {
    platform::cancelPreviousPerformRequests(this);
    responseDiscoveryResult(true);
  }
}

// The same "R=" flag means different things depending on which request is open, so the order of
// the branches matters: verifying a change, then a discovery probe, then a password check, and
// last the change itself.
void tessaraWCPController::devicePwParsing(const Fields& fields) {
  std::string mac;
  bool hasR = false, r = false;
  for (const auto& f : fields) {
    if (f.starts_with("M=")) {
      mac = wcp::valueOf(f);
    } else if (f.starts_with("D=")) {
      myDebugPrint(kTraceBitTessaraWCPControllerCloud, "%p >> %s pw model = %s", static_cast<void*>(this),
                   "devicePwParsing:", wcp::valueOf(f).c_str());
    } else if (f.starts_with("R=")) {
      hasR = true;
      r = wcp::boolOf(wcp::valueOf(f));
      // Reading stops at the result, so the MAC counts if it comes before "R=". Without a MAC
      // nothing is reported at the end.
      break;
    }
  }
  int32_t event = WCP_EVENT_PASSWORD_FAIL;
  bool answersChange = false;
  if (getDevHasPW_ && assumeDevSendLose_) {
    assumeDevSendLose_ = false;
    // getDevHasPW_ is still on in this branch, which would hold back a failure at the final test.
    // This flag lets the failure through as well.
    answersChange = true;
    if (hasR) {
      // The empty password still works: the change did not happen, send it again (counted, so a
      // device that never takes it ends in a failure instead of an endless exchange).
      if (r && withinRetryLimit()) {
        resendPasswordChange();
        return;
      }
      // The probe was made with an empty password, so a refusal shows that a password is now set
      // and the change is taken as done.
      if (!r) event = WCP_EVENT_PASSWORD_SUCCESS;
    }
  } else if (getDevHasPW_) {
    if (hasR) {
      // "R=1" means the empty password was accepted, so none is set (0); "R=0" means there is one
      // (1).
      if (auto dev = findDevice(mac)) dev->setHasPW(r ? 0 : 1);
    }
    if (endsRunEarly(mac)) {
      platform::cancelPreviousPerformRequests(this);
      responseDiscoveryResult(true);
    }
    return;
  } else if (checkDevPW_) {
    if (hasR) event = r ? WCP_EVENT_PASSWORD_CORRECT : WCP_EVENT_PASSWORD_INCORRECT;
  } else if (hasR) {
    if (r) {
      // "R=1" confirms the change. "R=0" sends it again until the retry limit, after which the
      // initial failure event is reported.
      event = WCP_EVENT_PASSWORD_SUCCESS;
    } else if (withinRetryLimit()) {
      resendPasswordChange();
      return;
    }
  }
  retryTimes_ = 0;
  if (!mac.empty() && (event == WCP_EVENT_PASSWORD_SUCCESS || !getDevHasPW_ || answersChange)) report(event, mac);
}

// Without an "R=" field the restart counts as failed. The retry count and the forced-restart flag
// are reset even when no MAC was found and nothing is reported.
void tessaraWCPController::sCmdParsing(const Fields& fields) {
  std::string mac;
  bool done = false;
  for (const auto& f : fields) {
    if (f.starts_with("M=")) mac = wcp::valueOf(f);
    // Only a result flag that says yes is a restart: "R=0" is the device refusing it.
    if (f.starts_with("R=")) done = wcp::boolOf(wcp::valueOf(f));
  }
  retryTimes_ = 0;
  forceRestartNet_ = false;
  if (!mac.empty()) report(done ? WCP_EVENT_S_CMD_SUCCESS : WCP_EVENT_S_CMD_FAIL, mac);
}
