// Creation, the datagram codec applied to requests and replies, sending, matching replies to the
// pending request, and the response timers.
#include "tessaraWCPController.h"

#include <cstdio>

#include "WCPDatagram.h"
#include "WCPFields.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/Settings.h"
#include "platform/net/NetworkInterfaces.h"
#include "wcp_base64.h"

namespace {

constexpr uint64_t kTraceBit = 0x10;
constexpr const char* kEventNames[] = {
    "WCP_EVENT_FAIL",
    "WCP_EVENT_DISCOVERY_RESULT",
    "WCP_EVENT_UNKNOWN_KEY",
    "WCP_EVENT_PASSWORD_CORRECT",
    "WCP_EVENT_PASSWORD_FAIL",
    "WCP_EVENT_PASSWORD_SUCCESS",
    "WCP_EVENT_DEVICE_TOKEN_FAIL",
    "WCP_EVENT_DEVICE_TOKEN_SUCCESS",
    "WCP_EVENT_REG_FAIL",
    "WCP_EVENT_REG_SUCCESS",
    "WCP_EVENT_NETWORK_INFO_FAIL",
    "WCP_EVENT_NETWORK_INFO_SUCCESS",
    "WCP_EVENT_SET_NETWORK_FAIL",
    "WCP_EVENT_SET_NETWORK_SUCCESS",
    "WCP_EVENT_SEARCH_AP_FAIL",
    "WCP_EVENT_SEARCH_AP_SUCCESS",
    "WCP_EVENT_INTERNET_FAIL",
    "WCP_EVENT_INTERNET_SUCCESS",
    "WCP_EVENT_RESTART_FAIL",
    "WCP_EVENT_RESTART_SUCCESS",
    "WCP_EVENT_S_CMD_FAIL",
    "WCP_EVENT_S_CMD_SUCCESS",
    "WCP_EVENT_DIRECT_CHECK_RESULT",
    "WCP_EVENT_SUCCESS",
};

// The list that comes out has exactly five strings, so the modulo over fakeArray_ in wcpSecureData
// has a nonzero divisor. Entries that are not strings are skipped before the count: five entries
// with one number among them give four, and the whole list is replaced by the built-in one rather
// than topped up.
std::vector<std::string> fillersFromSettings() {
  std::vector<std::string> out;
  const auto& v = platform::settings("wcp");
  if (auto it = v.find("fillers"); it != v.end() && it->is_array())
    for (const auto& f : *it)
      if (f.is_string()) out.push_back(f.get<std::string>());
  // The devices accept any filler; these stand in when the settings are unreadable.
  if (out.size() != 5) out = {"q", "Rb", "kWe", "TmoZ", "hPacY"};
  return out;
}

}  // namespace

tessaraWCPTransport tessaraWCPTransport::fromSettings() {
  tessaraWCPTransport t;
  t.bindAddress = platform::settingString("wcp", "bindAddress", "0.0.0.0");
  // One port setting serves both directions: the local bind port is also the port requests are
  // broadcast to. ownMac stays empty and httpCheckPort stays 0, which select the random MAC and
  // the default HTTP port.
  t.bindPort = static_cast<uint16_t>(platform::settingInt("wcp", "port", 5978));
  t.broadcastAddress = platform::settingString("wcp", "broadcastAddress", "255.255.255.255");
  t.broadcastPort = t.bindPort;
  return t;
}

std::shared_ptr<tessaraWCPController> tessaraWCPController::initWithDelegate(
    std::weak_ptr<tessaraWCPDelegate> delegate) {
  return initWithDelegate(std::move(delegate), tessaraWCPTransport::fromSettings());
}

std::shared_ptr<tessaraWCPController> tessaraWCPController::initWithDelegate(std::weak_ptr<tessaraWCPDelegate> delegate,
                                                                             const tessaraWCPTransport& transport) {
  auto c = std::make_shared<tessaraWCPController>(Token{}, std::move(delegate), transport);
  // Setup is a second step because it hands the socket a pointer from shared_from_this(), which
  // works only once a shared_ptr owns the object, so it cannot run in the constructor. On failure
  // the half-built controller is dropped and the caller gets null.
  if (!c->setUp()) return nullptr;
  return c;
}

tessaraWCPController::tessaraWCPController(Token, std::weak_ptr<tessaraWCPDelegate> delegate,
                                           tessaraWCPTransport transport)
    : delegate_(std::move(delegate)), transport_(std::move(transport)) {}

// Timers and delayed calls capture weak pointers, so they do not keep the controller alive and
// this destructor can run while some are still pending.
tessaraWCPController::~tessaraWCPController() {
  if (udpSocket_) udpSocket_->close();
  stopResTimer();
  stopMaxTimer();
  platform::cancelPreviousPerformRequests(this);
}

// The order matters: codec tables first, then the socket is created, allowed to broadcast, bound,
// and only then set to receive. The first step that fails ends the setup with false.
bool tessaraWCPController::setUp() {
  fakeArray_ = fillersFromSettings();
  fakeIndex_ = 0;
  if (wcp_base64_init() != 0) {
    myDebugPrint(kTraceBit, "Init encode error");
    return false;
  }
  udpSocket_ =
      platform::net::UdpSocket::create(std::static_pointer_cast<platform::net::UdpSocketDelegate>(shared_from_this()));
  std::string error;
  if (!udpSocket_->enableBroadcast(true, error)) {
    myDebugPrint(kTraceBit, "Error setting broadcast: %s", error.c_str());
    return false;
  }
  if (!udpSocket_->bindToPort(transport_.bindPort, transport_.bindAddress, error)) {
    myDebugPrint(kTraceBit, "Error starting server binding: %s", error.c_str());
    udpSocket_->close();
    return false;
  }
  if (!udpSocket_->beginReceiving(error)) {
    myDebugPrint(kTraceBit, "Error starting server receiving: %s", error.c_str());
    udpSocket_->close();
    return false;
  }
  myDebugPrint(kTraceBit, "UDP server started on port %hu", udpSocket_->localPort());
  chooseOwnMac();
  plaintext_.assign(kTextBufferSize, 0);
  // Indexing creates an empty table for each reply type that must match a request. Type "1" is
  // absent because dispatchReply handles discovery answers before it looks for a pending request.
  for (const char* type : {"2", "3", "4", "5", "6", "7", "8", "9", "S"}) mappingDic_[type];
  myDebugPrint(4, "tessaraWCPModule library version: %.2f", static_cast<double>(kModuleVersion));
  return true;
}

// A MAC given in the transport wins. Otherwise the first 12 hex digits of a UUID are paired with
// colons: "A1B2C3D4-E5F6-..." becomes "A1:B2:C3:D4:E5:F6". The stored interface address survives
// only if the UUID yields fewer than 12 digits, and the fixed CC address only if nothing else gave
// one.
void tessaraWCPController::chooseOwnMac() {
  std::string mac = transport_.ownMac;
  if (mac.empty()) {
    mac = platform::net::storedInterfaceMac("en0");
    // The platform no longer tells applications the hardware address, so each controller takes a
    // random one from a fresh UUID; the devices answer to whatever the request carries.
    std::string hex;
    for (char c : platform::crypto::uuidString())
      if (c != '-') hex += c;
    if (hex.size() >= 12) {
      mac.clear();
      for (size_t i = 0; i < 12; i += 2) mac += (i ? ":" : "") + hex.substr(i, 2);
    }
  }
  if (mac.empty()) mac = "CC:CC:CC:CC:CC:CC";
  myMac_ = wcp::macBytes(mac);
}

// Can be called more than once: a closed socket is skipped, and stopping absent timers does
// nothing. No event is reported for a command that was still waiting.
void tessaraWCPController::disconnect() {
  if (udpSocket_ && !udpSocket_->isClosed()) {
    udpSocket_->close();
    myDebugPrint(kTraceBit, "Stopped UDP server");
  }
  stopResTimer();
  // The limit timer now reports a failure, so it must not outlive the run.
  stopMaxTimer();
  platform::cancelPreviousPerformRequests(this);
}

std::string tessaraWCPController::eventString(int32_t event) {
  // The range check keeps the index inside kEventNames, whose order must follow the event numbers.
  // Entry 2 holds the unknown-key name, so event 2 reads the same as a number out of range.
  if (event < 0 || event > WCP_EVENT_SUCCESS) return "WCP_EVENT_UNKNOWN_KEY";
  return kEventNames[event];
}

std::array<uint8_t, 16> tessaraWCPController::md5Hash(const std::string& text, const std::string& password) {
  // The digest input is sized to the message: long bodies and passwords are hashed whole.
  return platform::crypto::md5(text + password);
}

// Builds the wire form: two length bytes, six bytes of target MAC, six of our own MAC, then the
// base64 text, so the header takes 14 bytes. Returns nothing when the encoder reports a negative
// length.
std::optional<std::vector<uint8_t>> tessaraWCPController::datagramFor(const std::string& text,
                                                                      const std::array<uint8_t, 6>& target) {
  std::vector<char> encoded(kTextBufferSize);
  const int n =
      wcp_base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), encoded.data(), encoded.size(), 0);
  if (n < 0) return std::nullopt;
  std::vector<uint8_t> d;
  d.reserve(14 + static_cast<size_t>(n));
  // The length counts only the base64 text, high byte first: 300 characters give the bytes 1 and
  // 44.
  d.push_back(static_cast<uint8_t>(n / 256));
  d.push_back(static_cast<uint8_t>(n % 256));
  // Requests go to the broadcast address, so this field, not the IP address, says which device is
  // meant.
  d.insert(d.end(), target.begin(), target.end());
  d.insert(d.end(), myMac_.begin(), myMac_.end());
  d.insert(d.end(), encoded.begin(), encoded.begin() + n);
  return d;
}

// Wraps a command body as "length,body;ZZ=filler;X=digest" and encodes it. The digest covers the
// body and filler followed by the password, so it must be computed before X is appended. Each call
// moves on to the next filler, so a resend has to be built anew through here to get its own filler
// and digest.
std::optional<std::vector<uint8_t>> tessaraWCPController::wcpSecureData(const std::string& body, const std::string& mac,
                                                                        const std::string& pw, bool armTimers) {
  std::string text = body + ";ZZ=" + fakeArray_[fakeIndex_];
  fakeIndex_ = (fakeIndex_ + 1) % fakeArray_.size();
  const auto digest = md5Hash(text, pw);
  text += ";X=" + platform::crypto::toHex(digest);
  // The count leaves out the prefix itself. A 20-character body with filler "q" grows to 25, then
  // ";X=" and 32 hex digits make 60, and the text starts with "60,".
  text = std::to_string(text.size()) + "," + text;
  if (g_myDebugMask.load(std::memory_order_relaxed) & kTraceBit)
    myDebugPrint(kTraceBit, "cmd %s", myDebug::removeSensitiveContent(text).c_str());
  setupLog(text, myDebug::kLogTypeCommand);
  auto datagram = datagramFor(text, wcp::macBytes(mac));
  if (!datagram) {
    myDebugPrint(kTraceBit, "%p << %s : encoded command does not fit\n", static_cast<void*>(this),
                 "-[tessaraWCPController(Private) wcpSecureData:withMAC:withPW:]");
    return std::nullopt;
  }
  myDebugPrint(8, "ciphertext[%zu] sendData of %zu bytes", datagram->size() - 14, datagram->size());
  // Timers start only after the encoding succeeded, so a command that could not be built causes no
  // timeout. Callers pass false to leave the timers of a waiting command untouched.
  if (armTimers) armResponseTimers();
  return datagram;
}

void tessaraWCPController::armResponseTimers() {
  stopResTimer();
  // A negative customResTimeout_ means no response timer at all, 0 means the default of 6 seconds,
  // and a positive value is used as given. It is reset to 0 below, so it holds for one send only.
  if (customResTimeout_ >= 0) {
    const double t = customResTimeout_ == 0 ? kDefaultResponseTimeout : customResTimeout_;
    auto weak = weakSelf();
    wcpResTimer_ = platform::Timer::scheduled(
        t, false,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->responseTimeout();
        },
        weak);
  }
  customResTimeout_ = 0;
  // wcpCmd still holds the command sent before: the same command twice in a row starts the limit.
  if (secondLastWcpCmd_ == wcpCmd_) {
    // A limit timer that is already running is left alone. Restarting it here would let each
    // resend push the 130-second deadline further away.
    if (!wcpResMaxTimeoutTimer_ || !wcpResMaxTimeoutTimer_->isValid()) {
      auto weak = weakSelf();
      wcpResMaxTimeoutTimer_ = platform::Timer::scheduled(
          kMaxResponseTimeout, false,
          [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->maxResponseTimeout();
          },
          weak);
    }
  } else {
    stopMaxTimer();
  }
  secondLastWcpCmd_ = wcpCmd_;
}

void tessaraWCPController::stopResTimer() {
  if (wcpResTimer_) wcpResTimer_->invalidate();
  wcpResTimer_.reset();
}

void tessaraWCPController::stopMaxTimer() {
  if (wcpResMaxTimeoutTimer_) wcpResMaxTimeoutTimer_->invalidate();
  wcpResMaxTimeoutTimer_.reset();
}

// Records which command a reply of this type from this MAC will answer. A newer command for the
// same pair replaces the older entry, and wcpCmd_ must agree with the entry for checkResMatchReq
// to accept the reply.
void tessaraWCPController::registerPending(const std::string& replyType, const std::string& mac, int32_t cmd) {
  wcpCmd_ = cmd;
  mappingDic_[replyType][mac] = cmd;
}

void tessaraWCPController::broadcast(const std::vector<uint8_t>& data) {
  // After disconnect, data is dropped silently here. The counter rises only for sends the socket
  // accepted.
  if (!udpSocket_ || udpSocket_->isClosed()) return;
  if (udpSocket_->sendData(data, transport_.broadcastAddress, transport_.broadcastPort)) ++sent_;
}

// A delay of zero or less sends at once, within the call. Otherwise the datagram is moved into the
// delayed call, which does nothing if the controller is gone by then.
void tessaraWCPController::afterDelaySendWCP(double delay, std::vector<uint8_t> data) {
  if (delay <= 0) {
    broadcast(data);
    return;
  }
  auto weak = weakSelf();
  platform::performAfter(
      std::weak_ptr<const void>(weak), delay,
      [weak, data = std::move(data)] {
        if (auto self = weak.lock()) self->broadcast(data);
      },
      "afterDelaySendWCP:");
}

// No answer came in time, so the command is repeated with its saved arguments. This method checks
// no retry count; silent repeats are bounded by the limit timer. Commands not listed, such as
// discovery (1) and the access-point search (10), are not repeated here.
void tessaraWCPController::responseTimeout() {
  setupLog({}, myDebug::kLogTypeTimeout);
  stopResTimer();
  // Works on a copy because the commands take their strings by reference, and the arguments must
  // stay intact if the command rewrites lastCmd_ while it runs.
  const LastCmd c = lastCmd_;
  switch (wcpCmd_) {
    case 2:
      checkDevicePW(c.mac, c.model, c.pw);
      break;
    case 3:
      getDeviceHasPW(c.mac, c.model, 0);
      break;
    case 4:
      // The change may have happened with its answer lost: a probe with the empty password tells.
      assumeDevSendLose_ = true;
      getDeviceHasPW(c.mac, c.model, 0);
      break;
    case 5:
      getDeviceToken(c.mac, c.model, c.pw);
      break;
    case 6:
      setDeviceRegister(c.mac, c.model, c.pw, c.reg);
      break;
    case 7:
      // Null settings turn the call into a read, which is what tells command 7 from command 8.
      setDeviceNetwork(c.mac, c.model, c.pw, nullptr);
      break;
    case 8:
      setDeviceNetwork(c.mac, c.model, c.pw, c.netinfo);
      break;
    case 9:
      checkDeviceInternet(c.mac, c.model, c.pw, c.timeout);
      break;
    case 11: {
      // The flag is saved and put back around the call, so a repeated restart keeps its forced or
      // plain meaning whatever the call does to it.
      const bool forced = forceRestartNet_;
      restartDeviceHTTPNetwork(c.mac, c.model, c.pw, c.rehttp, c.renet);
      forceRestartNet_ = forced;
      break;
    }
    case 12:
      forceDeviceAgentRestart(c.mac, c.model, c.pw, true);
      break;
    default:
      break;
  }
}

void tessaraWCPController::maxResponseTimeout() {
  stopResTimer();
  stopMaxTimer();
  const int32_t cmd = wcpCmd_;
  // Discovery and the access-point search end at their own report time; a has-password probe
  // belongs to a discovery, whose report ends it.
  if (cmd == 1 || cmd == 10 || (cmd == 3 && !assumeDevSendLose_)) return;
  // The device never answered: end the command with its failure event instead of leaving the
  // caller waiting.
  const std::string mac = lastCmd_.mac;
  // The pending state is cleared before anything is reported. A late reply then finds no matching
  // request, and a command the delegate starts from within the event is not wiped afterwards.
  for (auto& [type, byMac] : mappingDic_) byMac.erase(mac);
  wcpCmd_ = 0;
  retryTimes_ = 0;
  auto tinfo = [&] {
    auto t = std::make_shared<tessaraInfo>();
    t->setMac(mac);
    return t;
  };
  auto ninfo = [&] {
    auto n = std::make_shared<deviceNetInfo>();
    n->setMac(mac);
    return n;
  };
  // Within a forced restart, writing the settings and restarting are only steps, so their timeout
  // ends the forced restart instead of reporting the step's own failure event.
  if (forceRestartNet_ && (cmd == 8 || cmd == 11)) {
    forcedRestartFailed(mac);
    return;
  }
  switch (cmd) {
    case 2:
    case 4:
      assumeDevSendLose_ = false;
      // An unanswered password check ends here too: silence does not show that the password is
      // wrong, so the "incorrect" event is not used.
      report(WCP_EVENT_PASSWORD_FAIL, mac);
      break;
    case 5:
      report(WCP_EVENT_DEVICE_TOKEN_FAIL, tinfo());
      break;
    case 6:
      report(WCP_EVENT_REG_FAIL, tinfo());
      break;
    case 7:
      report(WCP_EVENT_NETWORK_INFO_FAIL, ninfo());
      break;
    case 8:
      report(WCP_EVENT_SET_NETWORK_FAIL, ninfo());
      break;
    case 9:
      report(WCP_EVENT_INTERNET_FAIL, mac);
      break;
    case 11:
      report(WCP_EVENT_RESTART_FAIL, mac);
      break;
    case 12:
      report(WCP_EVENT_S_CMD_FAIL, mac);
      break;
    case 3:
      // The probe that checks a password change whose answer was lost.
      assumeDevSendLose_ = false;
      report(WCP_EVENT_PASSWORD_FAIL, mac);
      break;
    default:
      break;
  }
}

// A reply counts only if its type and MAC are registered and the entry belongs to the command now
// waiting. The entry is removed on a match, so a duplicate of the same reply is refused. An entry
// of another command is refused but stays in the table.
bool tessaraWCPController::checkResMatchReq(const std::string& type, const std::string& mac) {
  auto t = mappingDic_.find(type);
  if (t == mappingDic_.end()) return false;
  auto e = t->second.find(mac);
  if (e == t->second.end() || e->second != wcpCmd_) return false;
  // An access-point list may come in several messages: its entry stays until the list is reported.
  if (type != "4") t->second.erase(e);
  return true;
}

void tessaraWCPController::udpSocketDidReceiveData(platform::net::UdpSocket&, std::span<const uint8_t> data,
                                                   const std::string& fromHost, uint16_t fromPort) {
  ++received_;
  // The size test must come first, since it makes reading the six bytes of the target MAC at
  // offset 2 valid. This block only logs; readReply decides whether the datagram is accepted.
  if (data.size() > 14 && std::equal(myMac_.begin(), myMac_.end(), data.begin() + 2))
    myDebugPrint(8, "from ip:port %s:%d", fromHost.c_str(), fromPort);
  std::string body;
  const auto check = wcp::readReply(data, myMac_, plaintext_, body);
  if (check == wcp::ReplyCheck::Undecodable) myDebugPrint(kTraceBit, "Decode failure, invalid ciphertext");
  if (check != wcp::ReplyCheck::Ok) return;
  myDebugPrint(kTraceBit, "Decode success --- [%s]", myDebug::removeSensitiveContent(body).c_str());
  dispatchReply(body, fromHost, data);
}

// The first field is the reply type and the second should be "M=" with the MAC. Discovery answers
// are parsed at once; other types must match the pending command or a probe sent beside it, or
// they are ignored.
void tessaraWCPController::dispatchReply(const std::string& replyText, const std::string& fromHost,
                                         std::span<const uint8_t> datagram) {
  auto self = shared_from_this();  // a delegate may release us while we report
  const std::string text = wcpCmd_ == 10 ? apSearchResultCheck(datagram, replyText) : replyText;
  const Fields fields = wcp::split(text, ';');
  if (fields.size() < 2) return;
  const std::string& type = fields[0];
  const std::string mac = fields[1].starts_with("M=") ? wcp::valueOf(fields[1]) : std::string();
  // A device found by discovery answers from the address it was found at; anyone else naming its
  // MAC is not that device.
  if (auto it = deviceAddress_.find(mac); it != deviceAddress_.end() && it->second != fromHost) {
    myDebugPrint(2, "%p !! reply for %s from %s, device is at %s", static_cast<void*>(this), mac.c_str(),
                 fromHost.c_str(), it->second.c_str());
    return;
  }
  if (type == "1") {
    setupLog(text, myDebug::kLogTypeResult);
    discoveryParsing(fields, fromHost);
    return;
  }
  if (!checkResMatchReq(type, mac)) {
    // An answer that fits no command may still belong to a probe sent beside one. It returns
    // before the timers are touched, so the waiting command keeps its deadline.
    if (takeProbeAnswer(type, mac, fields)) setupLog(text, myDebug::kLogTypeResult);
    return;
  }
  probesInFlight_.erase({type, mac});
  setupLog(text, myDebug::kLogTypeResult);
  stopResTimer();
  // One access-point message does not complete the list, so the limit timer goes on running for
  // type "4".
  if (type != "4") stopMaxTimer();
  if (type == "2") {
    tessaraInfoParsing(fields);
  } else if (type == "3") {
    networkInfoParsing(fields);
  } else if (type == "4") {
    searchAPParsing(fields);
  } else if (type == "7") {
    devicePwParsing(fields);
  } else if (type == "8") {
    checkInternetParsing(fields);
  } else if (type == "9") {
    if (forceRestartNet_ && !refusedByReply(fields)) {
      // The flag is cleared at once, not after the 40-second wait, so later replies are not taken
      // for part of the forced restart. The fields are captured by value because the local ones
      // are gone when the call runs.
      forceRestartNet_ = false;
      auto weak = weakSelf();
      platform::performAfter(
          std::weak_ptr<const void>(weak), 40.0,
          [weak, fields] {
            if (auto s = weak.lock()) s->sCmdParsing(fields);
          },
          "sCmdParsing:");
    } else if (forceRestartNet_) {
      // The device refused to restart its network: no new token is coming, so the forced
      // restart has failed now, not after the wait for a restart.
      sCmdParsing(fields);
    } else {
      restartServiceParsing(fields);
    }
  } else if (type == "S") {
    auto weak = weakSelf();
    platform::performAfter(
        std::weak_ptr<const void>(weak), 10.0,
        [weak, fields] {
          if (auto s = weak.lock()) s->sCmdParsing(fields);
        },
        "sCmdParsing:");
  }
}

// The first "R=" field decides. A reply without one counts as not refused, so a forced restart
// then goes on to its wait.
bool tessaraWCPController::refusedByReply(const Fields& fields) {
  for (const auto& f : fields)
    if (f.starts_with("R=")) return !wcp::boolOf(wcp::valueOf(f));
  return false;
}

// The local shared pointer keeps the controller alive if the delegate drops its last reference
// during the callback. If the delegate itself is gone, the event is lost without notice.
void tessaraWCPController::report(int32_t event, const std::any& result) {
  auto self = shared_from_this();
  if (auto d = delegate_.lock()) d->onWCPEvent(*this, event, result);
}

void tessaraWCPController::setupLog(const std::string& text, uint64_t type) const {
  if (!isSetupLoggingActivate_) return;
  myDebug::logMessage(text, type);
}

std::shared_ptr<deviceWCPInfo> tessaraWCPController::findDevice(const std::string& mac) const {
  // Entries without a MAC are skipped, and the text must match exactly, including letter case and
  // separators.
  for (const auto& d : discovResArr_)
    if (d->mac() && *d->mac() == mac) return d;
  return nullptr;
}

bool tessaraWCPController::isOldDevice(const std::string& mac) const {
  auto d = findDevice(mac);
  // A device not in the discovery list counts as not old. Version 1.9 is old, 2.0 is not.
  return d && d->wcpVer() < 2.0f;
}
