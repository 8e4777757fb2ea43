// Where a registered device can be reached: its signalling server's information reply, the direct
// tests it leads to, the 90 s re-test and the 300 s refresh.
#include <arpa/inet.h>

#include <cctype>
#include <random>

#include "myDebugPrint.h"
#include "myTunnelWorker.h"
#include "myUtils.h"
#include "platform/foundation/Value.h"

namespace {
// Turns the signalling server's reply into addresses and ports, and those into direct path tests.
// A query goes out through sendInfoQuery; its answer enters one of the two onSignalSevConnection
// overloads, is parsed by applyInfo into the device's records, and checkLocalExternal then starts
// the tests. Refused, failed and address-less answers share one counter, errorTimes, which decides
// between asking again through reQueryLater and giving the device up in infoFailed. The user's
// callbacks may delete a device, so records are looked up by number on entry and compared again
// after a callback.
constexpr uint64_t kTraceBitMyTunnelWorkerInfo = 0x8000;
constexpr uint64_t kLevelWarningMyTunnelWorkerInfo = 2;
constexpr double kNoAddressRetrySeconds = 3.0;
constexpr double kRetestSeconds = 90.0;

// A random delay of 0.00 to 1.99 s, so that devices that failed together do not ask again together.
double randomDelay() {
  // The generator is static, so it is seeded once and not for each call; it has no lock and relies
  // on the worker's main-thread rule.
  static std::mt19937 gen(std::random_device{}());
  return static_cast<double>(std::uniform_int_distribution<int>(0, 199)(gen)) / 100.0;
}

// Whether an address from the device information can be tested. Numeric addresses are taken as
// they are; a name is checked for its form only, never looked up here: the look-up of the test
// itself runs off the main thread and fails the test when the name does not resolve.
bool usableAddress(const std::string& host) {
  // An empty host is refused here, so a device that reported no external address gets no external
  // tests. 253 is the longest a DNS name can be in text form.
  if (host.empty() || host.size() > 253) return false;
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1) return true;
  for (char ch : host) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be. A
    // colon fails this loop, so an IPv6 address passes only through inet_pton above.
    const unsigned char u = static_cast<unsigned char>(ch);
    if (!std::isalnum(u) && ch != '-' && ch != '.') return false;
  }
  return true;
}

uint64_t portValue(int64_t v) {
  return v > 0 ? static_cast<uint64_t>(v) : 0;
}

// A decimal 32-bit value from the leading digits (none: 0).
int64_t intOf(const std::string& text) {
  // Out-of-range numbers are clamped, not wrapped: "5000000000" becomes 2147483647. As a port that
  // is still positive and gets stored; isValidPort then decides whether it is tested.
  const int64_t v = platform::intValueOf(text);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

// Looks the device up anew on each call, so a delayed or periodic query for a number that has
// since been deleted ends quietly.
void myTunnelWorker::sendInfoQuery(const std::string& no) {
  auto d = info(no);
  if (!d) return;
  mySignalingConn_->sendReqToSignalSev(weak_from_this(), "no=" + no, no, d->authKey, 5, d->sigSerAddr);
}

// The callback carries only the number and a weak pointer, so a waiting query neither keeps the
// worker alive through its capture nor holds on to an old device record.
void myTunnelWorker::reQueryLater(const std::string& no, double seconds) {
  std::weak_ptr<const void> owner = shared_from_this();
  std::weak_ptr<myTunnelWorker> weak = weak_from_this();
  platform::performAfter(
      owner, seconds,
      [weak, no] {
        if (auto self = weak.lock()) self->onTimertoReGetInfo(no);
      },
      "onTimertoReGetInfo:" + no);
}

void myTunnelWorker::onTimertoReGetInfo(const std::string& no) {
  myDebugPrint(kTraceBitMyTunnelWorkerInfo, "%p <> %s tessaraNo=%s\n", static_cast<void*>(this), "onTimertoReGetInfo", no.c_str());
  sendInfoQuery(no);
}

void myTunnelWorker::onTimertoUpdateDeviceInfo() {
  std::vector<std::string> numbers;
  // The numbers are copied first so that the loop does not depend on map iterators while queries
  // are being sent.
  for (const auto& [no, d] : deviceInfoDic_) numbers.push_back(no);
  for (const auto& no : numbers) sendInfoQuery(no);
}

void myTunnelWorker::onTimertoCheckIPPort() {
  auto keep = shared_from_this();
  std::vector<std::string> numbers;
  for (const auto& [no, c] : deviceManagedList_) numbers.push_back(no);
  for (const auto& no : numbers) {
    auto c = conn(no);
    auto d = info(no);
    // Both records are looked up again for each number, because an earlier round may have changed
    // the lists. A device whose failure count stands at 3 is passed over and keeps its present
    // path bits.
    if (!c || !d || d->errorTimes == 3) continue;
    // The service bits of both direct types are cleared before testing, so a path that no longer
    // answers does not go on counting as available. Relay bits are left untouched.
    c->servcType[deviceConnInfo::kConnLocal] = 0;
    c->servcType[deviceConnInfo::kConnExternal] = 0;
    checkLocalExternal(*d);
  }
}

// Starts one test for each table row that has a usable address and a valid port; results come back
// through onDirectConnResult. Only the two plain HTTPS rows depend on capability bit 2: with caps
// 0x10 they are skipped, while the HTTPS share and live view rows (32 and 128) still run. Live
// view and playback (4 and 8) have external rows only.
void myTunnelWorker::checkLocalExternal(const deviceInfo& d) {
  struct Test {
    int64_t type;
    uint64_t port;
    int64_t servc;
    bool httpsOnly;
  };
  const Test tests[] = {
      {1, d.localHttpPort, 1, false},
      {1, d.localHttpsPort, 2, true},
      {1, d.localShareHttpPort, 16, false},
      {1, d.localShareHttpsPort, 32, false},
      {1, d.localSLiveviewHttpPort, 64, false},
      {1, d.localSLiveviewHttpsPort, 128, false},
      {2, d.externalHttpPort, 1, false},
      {2, d.externalHttpsPort, 2, true},
      {2, d.externalLiveViewPort, 4, false},
      {2, d.externalPlayBackPort, 8, false},
      {2, d.externalShareHttpPort, 16, false},
      {2, d.externalShareHttpsPort, 32, false},
      {2, d.externalSLiveviewHttpPort, 64, false},
      {2, d.externalSLiveviewHttpsPort, 128, false},
      {1, d.localShareCheckPort, 256, false},
      {2, d.externalShareCheckPort, 256, false},
  };
  for (const Test& t : tests) {
    if (t.httpsOnly && (d.caps & 2) == 0) continue;
    const std::string& ip = t.type == 1 ? d.localIP : d.externalIP;
    if (!usableAddress(ip) || !myUtils::isValidPort(t.port)) continue;
    directConnection_->testDirectConn(d.tessaraNo, d.mac, t.type, ip, t.port, t.servc);
  }
}

// Splits the reply at '&' and each pair at its first '='. Keys that are absent leave their fields
// as they were, so a shorter refresh keeps earlier values. For "lhttp=0&uphttp=0" the first sets
// port 80 and bit 0x200000, since it has a default, while the second changes neither field nor
// bit.
void myTunnelWorker::applyInfo(deviceInfo& d, deviceConnInfo& c, const std::string& reply) {
  size_t from = 0;
  while (from <= reply.size()) {
    const size_t amp = reply.find('&', from);
    const std::string pair = reply.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
    // Going one past the end finishes the loop after the last pair; an empty reply makes a single
    // pass whose empty key matches nothing.
    from = amp == std::string::npos ? reply.size() + 1 : amp + 1;
    const size_t eq = pair.find('=');
    const std::string key = pair.substr(0, eq);
    std::string value;
    if (eq != std::string::npos) {
      const size_t eq2 = pair.find('=', eq + 1);
      // The value stops at a second '=', so "a=b=c" yields "b".
      value = pair.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1);
    }
    auto text = [&](std::string& field, int64_t bit, const char* trace) {
      if (value.empty()) return;
      field = value;
      c.errorCode |= bit;
      myDebugPrint(kTraceBitMyTunnelWorkerInfo, trace, value.c_str());
    };
    // A port with a default takes it when the value is not positive; one without is left alone.
    auto port = [&](uint64_t& field, int64_t bit, uint64_t fallback, const char* name) {
      const int64_t v = intOf(value);
      if (v > 0) {
        field = static_cast<uint64_t>(v);
      } else if (fallback != 0) {
        field = fallback;
      } else {
        return;
      }
      c.errorCode |= bit;
      myDebugPrint(kTraceBitMyTunnelWorkerInfo, " >> %s:%d\n", name, static_cast<int>(field));
    };
    if (key == "mac") {
      text(d.mac, 0x40000, " >> deviceMAC:%s\n");
    } else if (key == "caps") {
      // A bare "caps" is ignored, but "caps=" counts as received and sets the capabilities to 0.
      if (eq == std::string::npos) continue;
      d.caps = intOf(value);
      c.errorCode |= 0x80000;
      myDebugPrint(kTraceBitMyTunnelWorkerInfo, " >> deviceCaps:%d\n", static_cast<int>(d.caps));
    } else if (key == "intip") {
      text(d.localIP, 0x100000, " >> deviceLocalIP:%s\n");
    } else if (key == "lhttp") {
      port(d.localHttpPort, 0x200000, 80, "deviceLocalHttpPort");
    } else if (key == "lhttps") {
      port(d.localHttpsPort, 0x400000, 443, "deviceLocalHttpsPort");
    } else if (key == "extip") {
      text(d.externalIP, 0x800000, " >> deviceExternalIP:%s\n");
    } else if (key == "uphttp") {
      port(d.externalHttpPort, 0x1000000, 0, "deviceExternalHttpPort");
    } else if (key == "uphttps") {
      port(d.externalHttpsPort, 0x2000000, 0, "deviceExternalHttpsPort");
    } else if (key == "upview") {
      port(d.externalLiveViewPort, 0x4000000, 5150, "deviceExternalLiveViewPort");
    } else if (key == "upplay") {
      if (eq == std::string::npos || value.empty()) continue;
      // Stored whatever its value; a port that is not valid leaves its test out.
      d.externalPlayBackPort = portValue(intOf(value));
      c.errorCode |= 0x8000000;
      myDebugPrint(kTraceBitMyTunnelWorkerInfo, " >> %s:%d\n", "deviceExternalPlayBackPort", static_cast<int>(intOf(value)));
    } else if (key == "lhttp_sp") {
      port(d.localShareHttpPort, 0x10000000, 8181, "deviceLocalShareHttpPort");
    } else if (key == "lhttps_sp") {
      port(d.localShareHttpsPort, 0x20000000, 4433, "deviceLocalShareHttpsPort");
    } else if (key == "uphttp_sp") {
      port(d.externalShareHttpPort, 0x40000000, 0, "deviceExternalShareHttpPort");
    } else if (key == "uphttps_sp") {
      port(d.externalShareHttpsPort, 0x80000000, 0, "deviceExternalShareHttpsPort");
    } else if (key == "lhttp_lv") {
      port(d.localSLiveviewHttpPort, 0x1000, 8185, "deviceLocalSLiveviewHttpPort");
    } else if (key == "lhttps_lv") {
      port(d.localSLiveviewHttpsPort, 0x2000, 8186, "deviceLocalSLiveviewHttpsPort");
    } else if (key == "uphttp_lv") {
      port(d.externalSLiveviewHttpPort, 0x4000, 0, "deviceExternalSLiveviewHttpPort");
    } else if (key == "uphttps_lv") {
      port(d.externalSLiveviewHttpsPort, 0x8000, 0, "deviceExternalSLiveviewHttpsPort");
    } else if (key == "lhttp_spc") {
      port(d.localShareCheckPort, 0x100, 8182, "deviceLocalShareCheckPort");
    } else if (key == "uphttp_spc") {
      port(d.externalShareCheckPort, 0x200, 0, "deviceExternalShareCheckPort");
    }
  }
}

// Handles a delivered reply. Counting from zero, the third "FAIL" in a row gives the device up.
// Replies without a local address are asked for again four times, raising errorTimes from 0 to 4;
// the fifth is accepted as it is, so a device with only an external address can still be tested.
void myTunnelWorker::onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo,
                                           const std::optional<std::string>& body) {
  auto c = conn(tessaraNo);
  auto d = info(tessaraNo);
  if (!c || !d) {
    myDebugPrint(kTraceBitMyTunnelWorkerInfo, "%p <> %s unregistered No:%s\n", static_cast<void*>(this), "onSignalSevConnection",
                 tessaraNo.c_str());
    return;
  }
  // Holds the worker through the callbacks below, in which the user could release its last
  // reference.
  auto keep = shared_from_this();
  if (!body || body->empty()) {
    myDebugPrint(kLevelWarningMyTunnelWorkerInfo, "No response for No:%s. Maybe decode error!\n", tessaraNo.c_str());
    // An empty body neither raises the failure count nor schedules another query.
    return;
  }
  if (*body == "FAIL") {
    d->errorTimes += 1;
    myDebugPrint(kLevelWarningMyTunnelWorkerInfo, "Response \"FAIL\" from TSSMI of %s (times:%d)\n", tessaraNo.c_str(),
                 static_cast<int>(d->errorTimes));
    if (d->errorTimes < 3)
      reQueryLater(tessaraNo, randomDelay());
    else
      infoFailed(tessaraNo);
    return;
  }
  applyInfo(*d, *c, *body);
  if (!d->localIP.empty() || d->errorTimes > 3) {
    // Later refreshes skip this block, so the user hears of the capabilities once per record. The
    // flag is set before the call, so a nested reply cannot report twice.
    if (!c->capReplied) {
      c->capReplied = true;
      if (auto u = delegate_.lock()) u->onGetDeviceInfo(tessaraNo, d->caps, c->errorCode);
      if (conn(tessaraNo) != c) return;  // the user dropped the device meanwhile
    }
    d->errorTimes = 0;
    checkLocalExternal(*d);
    // One repeating timer serves all devices; the first accepted reply starts it.
    if (!checkIPPortTimer_) {
      std::weak_ptr<myTunnelWorker> weak = weak_from_this();
      checkIPPortTimer_ = platform::Timer::scheduled(
          kRetestSeconds, true,
          [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->onTimertoCheckIPPort();
          },
          weak);
    }
    return;
  }
  d->errorTimes += 1;
  reQueryLater(tessaraNo, kNoAddressRetrySeconds);
}

// Handles a query that failed in transport. From zero, three errors each lead to a new query after
// a random delay, and the fourth gives the device up.
void myTunnelWorker::onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo, int64_t event,
                                           const platform::net::UrlError& errorInfo) {
  myDebugPrint(kLevelWarningMyTunnelWorkerInfo, "Send or Receive message of TSSMI(%s) encountered error! event:%ld %s", tessaraNo.c_str(),
               static_cast<long>(event), errorInfo.description.c_str());
  auto d = info(tessaraNo);
  if (!d || !conn(tessaraNo)) return;
  if (d->errorTimes == 3) {
    infoFailed(tessaraNo);
    return;
  }
  d->errorTimes += 1;
  reQueryLater(tessaraNo, randomDelay());
}

// Reports the failure and then forgets the device, with or without a user to tell.
void myTunnelWorker::infoFailed(const std::string& no) {
  auto c = conn(no);
  auto d = info(no);
  if (!c || !d) return;
  auto keep = shared_from_this();
  d->caps = -2;
  c->State = deviceConnInfo::kStateInfoFailed;
  c->event = kEventRelayError;
  c->errorCode |= 0x20;
  if (auto u = delegate_.lock()) {
    u->onGetDeviceInfo(no, -2, c->errorCode);
    c->event = 0;
    // Clears the failure class once it has been delivered and keeps the received-field bits 8 to
    // 31. The mask is an unsigned 32-bit constant, so bits 32 and above are cleared too.
    c->errorCode &= 0xFFFFFF00;
  }
  // The user may have deleted or re-registered the number inside the callback; comparing the
  // record keeps a fresh registration from being deleted.
  if (conn(no) == c) delDevice(no, false);
}
