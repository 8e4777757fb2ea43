// Discovery: repeated unsigned broadcasts, one record per answering device, the optional
// has-password probe, and the report (at the end or every 5 seconds).
#include <cmath>

#include "WCPFields.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "platform/foundation/MacAddress.h"
#include "platform/foundation/RunLoop.h"
#include "tessaraWCPController.h"
#include "wcp_base64.h"

namespace {
constexpr uint64_t kTraceBitTessaraWCPControllerDiscovery = 0x10;
constexpr const char* kDiscoveryText = "27,1;M=FF:FF:FF:FF:FF:FF;D=ALL";
// Delayed reports are scheduled and cancelled by this text, so both sides must use the same one.
constexpr const char* kReportSelector = "responseDiscoveryResult:";
}  // namespace

// Clears the last run, spreads the broadcasts over the search time and schedules the reports.
// Answers arrive in discoveryParsing. A return of -1 means the datagram could not be built, and by
// then the earlier results are already gone.
int32_t tessaraWCPController::discovery(double x, bool checkPW, bool wishOneTarget, bool realTimeReply,
                                        const std::optional<std::string>& filterMAC) {
  myDebugPrint(kTraceBitTessaraWCPControllerDiscovery, "%p >> %s", static_cast<void*>(this),
               "-[tessaraWCPController discovery:withCheckPW:wishOneTarget:withRealTimeReply:filterMAC:]");
  discovResArr_.clear();
  deviceAddress_.clear();
  // Left on from the last run, this flag would make discoveryParsing drop every answer of the new
  // one.
  discoveryEndedEarly_ = false;
  probesInFlight_.clear();
  // Compared with the devices' own MACs as bare digits: a filter written with separators matches too.
  filterMAC_ = platform::mac::bare(filterMAC.value_or(""), platform::mac::Drop::Separators);
  isDiscoveryWithPW_ = checkPW;
  isOneTarget_ = wishOneTarget;
  isRealTimeReply_ = realTimeReply;
  std::array<uint8_t, 6> all;
  all.fill(0xFF);
  setupLog(kDiscoveryText, myDebug::kLogTypeCommand);
  auto datagram = datagramFor(kDiscoveryText, all);
  if (!datagram) return -1;
  checkDevPW_ = getDevHasPW_ = getDevNetInfo_ = getDevToken_ = false;
  // commandWaits does not count 1 as a waiting command, so the probes of this run take the normal
  // path in getDeviceHasPW.
  wcpCmd_ = 1;

  // With a password check the search gets half of the time and the probes the other half: x = 20
  // gives T = 10, and x of 0 or less gives 5. Without the check T is x cut to whole seconds.
  const int64_t T = checkPW ? (x <= 0 ? 5 : static_cast<int64_t>(x / 2)) : static_cast<int64_t>(x);
  timeInterval_ = T;
  // The gap between broadcasts is a fifth of T - 1, at most 1.5 seconds. T = 10 gives 6 sends from
  // 0 to 7.5 seconds; T = 5 gives 3 sends, at 0, 0.8 and 1.6 seconds.
  const double s = (T - 1) / 5.0 < 1.5 ? (T - 1) / 5.0 : 1.5;
  for (int64_t n = 0; n < (T - 1) / 1.5; ++n) afterDelaySendWCP(static_cast<double>(n) * s, *datagram);
  if (wishOneTarget) firedTime_ = platform::monotonicSeconds();

  platform::cancelPreviousPerformRequests(this, kReportSelector);
  if (realTimeReply) {
    // One report every 5 seconds, the last ones left out: x = 30 gives ceil(20 / 5) = 4 reports,
    // at 5, 10, 15 and 20 seconds. For x up to 10 none is scheduled here.
    const int64_t reports = x > 10 ? static_cast<int64_t>(std::ceil((x - 10) / 5.0)) : 0;
    for (int64_t i = 1; i <= reports; ++i) scheduleDiscoveryReport(5.0 * static_cast<double>(i));
  } else {
    // The delayed call holds a weak pointer, so it does not keep the controller alive and does
    // nothing once the controller is gone.
    auto weak = weakSelf();
    platform::performAfter(
        std::weak_ptr<const void>(weak), static_cast<double>(T),
        [weak] {
          if (auto self = weak.lock()) self->responseDiscoveryResult(false);
        },
        kReportSelector);
  }
  myDebugPrint(kTraceBitTessaraWCPControllerDiscovery, "%p << %s", static_cast<void*>(this), "-[tessaraWCPController discovery:...]");
  return 0;
}

void tessaraWCPController::scheduleDiscoveryReport(double after) {
  auto weak = weakSelf();
  platform::performAfter(
      std::weak_ptr<const void>(weak), after,
      [weak] {
        if (auto self = weak.lock()) self->responseDiscoveryResult(true);
      },
      kReportSelector);
}

// An empty filter matches no device rather than every device; endsRunEarly handles that case
// separately.
bool tessaraWCPController::matchesFilter(const std::string& mac) const {
  return !filterMAC_.empty() && filterMAC_ == platform::mac::bare(mac, platform::mac::Drop::Colons);
}

// A filter names the one device wanted: a one-target run with a filter waits for that device, not for
// whichever device of the network answers first (a setup beside a registered camera found the wrong one).
bool tessaraWCPController::endsRunEarly(const std::string& mac) const {
  // With a filter set, the matching device ends the run even if one target was not asked for.
  // Without one, isOneTarget_ alone decides.
  return filterMAC_.empty() ? isOneTarget_ : matchesFilter(mac);
}

void tessaraWCPController::endSearchEarly() {
  // Several devices answer one broadcast: the run ends at the first, and only once.
  if (discoveryEndedEarly_) return;
  // Set before the result is handled, so that later answers are turned away in discoveryParsing.
  discoveryEndedEarly_ = true;
  if (isOneTarget_) {
    const double elapsed = platform::monotonicSeconds() - firedTime_;
    // timeInterval_ holds half of the time when passwords are checked, so it is doubled before the
    // elapsed time is taken off. With 10 stored and 3.2 seconds gone, 20 - 3.2 = 16.8 is cut to 16
    // seconds for the probes.
    const int64_t whole = isDiscoveryWithPW_ ? 2 * timeInterval_ : timeInterval_;
    timeInterval_ = static_cast<int64_t>(static_cast<double>(whole) - elapsed);
  }
  // Drops the report still scheduled for the end of the search, which would otherwise handle the
  // result a second time.
  platform::cancelPreviousPerformRequests(this);
  responseDiscoveryResult(false);
}

// Builds a record from one answer and adds it if its MAC is new. A device already listed keeps its
// first record, but its answer can still end the run.
void tessaraWCPController::discoveryParsing(const Fields& fields, const std::string& fromHost) {
  auto rec = std::make_shared<deviceWCPInfo>();
  // -1 means not known yet. Reports with a password check leave such devices out until a probe
  // sets 0 or 1.
  rec->setHasPW(-1);
  std::string mac;
  bool known = false;
  for (const auto& f : fields) {
    const std::string v = wcp::valueOf(f);
    if (f.starts_with("M=")) {
      mac = v;
      rec->setMac(v);
      if (findDevice(v)) {
        known = true;
        break;
      }
    } else if (f.starts_with("D=")) {
      rec->setModel(v);
      myDebugPrint(kTraceBitTessaraWCPControllerDiscovery, "%p >> %s wcp model = %s", static_cast<void*>(this), "discoveryParsing:", v.c_str());
    } else if (f.starts_with("N=")) {
      rec->setName(wcp::fieldDecodeAscii(v));
    } else if (f.starts_with("I=")) {
      rec->setIp(v);
    } else if (f.starts_with("G=")) {
      rec->setReg(wcp::boolOf(v));
    } else if (f.starts_with("C=")) {
      rec->setNetMode(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (f.starts_with("W=")) {
      rec->setConnMode(static_cast<uint64_t>(wcp::intOf(v)));
    } else if (f.starts_with("V=")) {
      const auto pieces = wcp::split(f, '=');
      std::string ver = pieces.size() > 1 ? pieces[1] : std::string();
      // Both forms give the bare version: "V=1.2" takes the second piece, and "V=VERSION=1.2"
      // takes the third.
      if (wcp::iequals(ver, "VERSION")) ver = pieces.size() > 2 ? pieces[2] : std::string();
      rec->setAgentVer(ver);
    } else if (f.starts_with("P=")) {
      rec->setWcpVer(wcp::floatOf(v));
    } else if (f.starts_with("F=")) {
      rec->setFwVer(v);
    } else if (f.starts_with("H=")) {
      // "0" becomes "A", and longer text is cut to its first character, so "B2" gives "B". A
      // single character or an empty value stays as it is.
      rec->setHwVer(v == "0" ? std::string("A") : v.size() < 2 ? v : v.substr(0, 1));
    }
  }
  if (discoveryEndedEarly_) return;
  if (!known) {
    // A device that states no version counts as 1.0. That is below 2.0, so it is probed with the
    // old type "2".
    if (rec->wcpVer() == 0.0f) rec->setWcpVer(1.0f);
    if (mac.empty()) return;  // nothing to name the device by
    discovResArr_.push_back(rec);
    deviceAddress_[mac] = fromHost;
    // Periodic reports run while the search is still going, so the probe goes out with the first
    // answer instead of waiting for a separate phase.
    if (isRealTimeReply_) getDeviceHasPW(mac, rec->model().value_or(""), 0);
  }
  if (endsRunEarly(mac)) endSearchEarly();
}

// With reportNow the present list is reported. Without it the search phase is over: the list is
// reported if no password check was asked for, otherwise the probes start and a second call with
// reportNow set follows timeInterval_ seconds later.
void tessaraWCPController::responseDiscoveryResult(bool reportNow) {
  auto self = shared_from_this();
  if (reportNow) {
    setupLog("isPwCmd=1", myDebug::kLogTypeResult);
    if (isDiscoveryWithPW_) {
      realDiscovResArr_.clear();
      for (const auto& d : discovResArr_)
        if (d->hasPW() != -1) realDiscovResArr_.push_back(d);
    } else {
      realDiscovResArr_ = discovResArr_;
    }
    myDebugPrint(kTraceBitTessaraWCPControllerDiscovery, "WCP discovery result : %zu devices", realDiscovResArr_.size());
    report(WCP_EVENT_DISCOVERY_RESULT, realDiscovResArr_);
    return;
  }
  setupLog("isPwCmd=0", myDebug::kLogTypeResult);
  if (!isDiscoveryWithPW_) {
    report(WCP_EVENT_DISCOVERY_RESULT, discovResArr_);
    return;
  }
  auto weak = weakSelf();
  if (isOneTarget_) {
    const size_t n = discovResArr_.size();
    if (n > 0) {
      // Spreads the probes over the remaining time, taking the devices in turn so that each is
      // asked every 1.5 seconds. For 2 devices and 10 seconds the limit is 2 * 9 / 1.5 = 12 calls,
      // 0.75 seconds apart, the last at 8.25 seconds.
      const double limit = static_cast<double>(n) * (static_cast<double>(timeInterval_) - 1) / 1.5;
      for (size_t i = 0; static_cast<double>(i) < limit; ++i) {
        const auto& d = discovResArr_[i % n];
        // Copied into the delayed call, because discovResArr_ may have changed by the time it
        // runs.
        const std::string mac = d->mac().value_or("");
        const std::string model = d->model().value_or("");
        const double delay = static_cast<double>(i) * 1.5 / static_cast<double>(n);
        platform::performAfter(
            std::weak_ptr<const void>(weak), delay,
            [weak, mac, model] {
              if (auto s = weak.lock()) s->getDeviceHasPW(mac, model, 0);
            },
            "getDeviceHasPW:");
      }
    }
  } else {
    // Every device is probed now and again after 3 and 6 seconds, giving a lost probe or answer
    // further chances.
    resendCheckPWD();
    for (double after : {3.0, 6.0})
      platform::performAfter(
          std::weak_ptr<const void>(weak), after,
          [weak] {
            if (auto s = weak.lock()) s->resendCheckPWD();
          },
          "resendCheckPWD:");
  }
  platform::cancelPreviousPerformRequests(this, kReportSelector);
  scheduleDiscoveryReport(static_cast<double>(timeInterval_));
}

void tessaraWCPController::resendCheckPWD() {
  const WCPDeviceList devices = discovResArr_;
  for (const auto& d : devices) getDeviceHasPW(d->mac().value_or(""), d->model().value_or(""), 0);
}

// Finds out whether a password is set by trying an empty one. An unknown device is treated as new
// and gets a "7". While another command waits, the probe goes through probeBesideCommand, which
// leaves that command's state alone.
int32_t tessaraWCPController::getDeviceHasPW(const std::string& mac, const std::string& model, double afterDelay) {
  myDebugPrint(kTraceBitTessaraWCPControllerDiscovery, "%p >> %s mac=%s model=%s afterDelay=%lf", static_cast<void*>(this),
               "-[tessaraWCPController(Private) getDeviceHasPW:withModel:afterDelay:]", mac.c_str(), model.c_str(),
               afterDelay);
  if (mac.empty() || model.empty()) return -2;
  const auto dev = findDevice(mac);
  const bool v2 = !dev || dev->wcpVer() >= 2.0f;
  const std::string type = v2 ? "7" : "2";
  // The probe that verifies a lost password-change answer is that command's own step.
  if (!assumeDevSendLose_ && commandWaits()) return probeBesideCommand(mac, model, type);
  // pw and newpw are left as they are: after a verifying probe, devicePwParsing may have to send
  // the password change again with them.
  lastCmd_.mac = mac;
  lastCmd_.model = model;
  auto datagram = wcpSecureData(type + ";M=" + mac + ";D=" + model, mac, "");
  if (!datagram) return -1;
  getDevHasPW_ = true;
  checkDevPW_ = false;
  registerPending(type, mac, 3);
  // Recorded so that takeProbeAnswer can recognise the reply by its type and MAC.
  probesInFlight_.insert({type, mac});
  afterDelaySendWCP(afterDelay, std::move(*datagram));
  return 0;
}

bool tessaraWCPController::commandWaits() const {
  // 0 and 1 stand for no command to protect, 1 being set by discovery, and 3 is the number the
  // probes register themselves.
  return wcpCmd_ != 0 && wcpCmd_ != 1 && wcpCmd_ != 3;
}

// Unlike getDeviceHasPW, it changes neither lastCmd_ nor the request flags and registers nothing
// as pending, so the waiting command can still be judged and sent again. 0 is also returned when
// the probe is left out.
int32_t tessaraWCPController::probeBesideCommand(const std::string& mac, const std::string& model,
                                                 const std::string& type) {
  // The device the command addresses answers the command; a probe's answer to it could not be told
  // apart from the command's (an old device answers both with a "2").
  if (mac == lastCmd_.mac) return 0;
  auto datagram = wcpSecureData(type + ";M=" + mac + ";D=" + model, mac, "", false);
  if (!datagram) return -1;
  probesInFlight_.insert({type, mac});
  broadcast(*datagram);
  return 0;
}

bool tessaraWCPController::takeProbeAnswer(const std::string& type, const std::string& mac, const Fields& fields) {
  // erase both tests and removes the entry, so one answer is taken per recorded probe. A repeated
  // answer returns false and is left to the caller.
  if (probesInFlight_.erase({type, mac}) == 0) return false;
  auto dev = findDevice(mac);
  // The answer belonged to a probe even though its device has no record now, so it still counts as
  // taken.
  if (!dev) return true;
  for (const auto& f : fields) {
    // New devices answer the empty password's check ("R=1": none set); old ones send theirs.
    if (type == "7" && f.starts_with("R=")) dev->setHasPW(wcp::boolOf(wcp::valueOf(f)) ? 0 : 1);
    if (type == "2" && f.starts_with("P=")) dev->setHasPW(wcp::valueOf(f).empty() ? 0 : 1);
  }
  // An answer without the expected field leaves hasPW at -1, and the run goes on waiting.
  if (dev->hasPW() != -1 && endsRunEarly(mac)) {
    // Only the discovery's own calls stop here: the waiting command's resends stay.
    for (const char* selector : {kReportSelector, "getDeviceHasPW:", "resendCheckPWD:"})
      platform::cancelPreviousPerformRequests(this, selector);
    responseDiscoveryResult(true);
  }
  return true;
}
