// Running relay tunnels: keep-alive through the tunnel, signalling keep-alive, the library's own
// view of each client, and stopping and releasing tunnels.
#include <algorithm>

#include "libs/tunnel/tsa.h"
#include "myDebugPrint.h"
#include "myRelayConnection.h"

namespace {
constexpr uint64_t kTraceBitMyRelayConnectionSupervision = 0x200;
constexpr uint64_t kLevelErrorMyRelayConnectionSupervision = 1;
constexpr uint64_t kLevelWarningMyRelayConnectionSupervision = 2;
// Longer than the 15 s request timeout, so a keep-alive has normally ended before the next round
// comes.
constexpr double kKeepAliveTunnelSeconds = 20.0;
constexpr double kKeepAliveSignalSeconds = 90.0;
constexpr double kCheckTunnelSeconds = 2.0;
constexpr double kKeepAliveRequestTimeout = 15.0;
constexpr int kClientReadyMyRelayConnectionSupervision = 2;

// Takes the client's status from the second byte of the library's status word; a negative word
// counts as 0. For example 0x0205 gives 2, the ready value, and 0x0105 gives 1, which is not
// ready.
int clientStatusOfMyRelayConnectionSupervision(int status) {
  return status < 0 ? 0 : (status >> 8) & 0xFF;
}
}  // namespace

// Ends supervision of the record and its pending keep-alive; the record itself stays in
// deviceUsingRelayList_.
void myRelayConnection::leaveLists(const Record& r) {
  std::erase(checkTunnelStatusArray_, r);
  std::erase(keepAliveTunnelArray_, r);
  if (r->urlSession) {
    // The session leaves the record before the cancel. keepAliveDone finds records by urlSession,
    // so a callback out of cancel would match nothing and count no failure.
    auto session = std::move(r->urlSession);
    session->cancel();
  }
}

// Call it after records have left the lists. The poll timer for starting clients needs
// checkTunnelStatusArray_ to be empty as well, because clients still being started depend on it.
void myRelayConnection::stopSupervisionIfIdle() {
  if (!keepAliveTunnelArray_.empty()) return;
  for (auto* t : {&keepAliveTunnelTimer_, &keepAliveSignalTimer_, &checkCreatedTunnelStatusTimer_}) {
    if (*t) (*t)->invalidate();
    t->reset();
  }
  if (checkTunnelStatusArray_.empty() && checkTunnelStatusTimer_) {
    checkTunnelStatusTimer_->invalidate();
    checkTunnelStatusTimer_.reset();
  }
}

void myRelayConnection::startSupervision() {
  std::weak_ptr<myRelayConnection> weak = weak_from_this();
  // An existing timer is left alone, so a further tunnel joins the running rounds without
  // restarting them. The callback holds a weak pointer: this object owns the timer, and a strong
  // one would keep both alive.
  auto every = [&](std::shared_ptr<platform::Timer>& timer, double seconds, void (myRelayConnection::*fn)()) {
    if (timer) return;
    timer = platform::Timer::scheduled(
        seconds, true,
        [weak, fn](platform::Timer&) {
          if (auto self = weak.lock()) ((*self).*fn)();
        },
        weak);
  };
  every(keepAliveTunnelTimer_, kKeepAliveTunnelSeconds, &myRelayConnection::keepAliveTunnels);
  every(keepAliveSignalTimer_, kKeepAliveSignalSeconds, &myRelayConnection::keepAliveSignal);
  every(checkCreatedTunnelStatusTimer_, kCheckTunnelSeconds, &myRelayConnection::checkCreatedTunnels);
}

void myRelayConnection::keepAliveTunnels() {
  auto keep = shared_from_this();
  for (const Record& r : std::vector<Record>(keepAliveTunnelArray_)) {
    if (r->urlSession) continue;  // one pending keep-alive per tunnel
    platform::net::UrlRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(r->tunnelPort) + "/common/info.cgi";
    request.method = "GET";
    request.timeoutSeconds = kKeepAliveRequestTimeout;
    request.followRedirects = false;
    request.headers.add("Cache-Control", "no-cache");
    r->urlSession = platform::net::UrlConnection::start(request, weak_from_this());
  }
}

void myRelayConnection::keepAliveSignal() {
  auto keep = shared_from_this();
  for (const Record& r : std::vector<Record>(keepAliveTunnelArray_)) {
    if (r->relayState < 0) {
      myDebugPrint(kTraceBitMyRelayConnectionSupervision, "Create relay connection(%s) timeout...state at %ld\n", r->tessaraNo.c_str(),
                   static_cast<long>(r->relayState));
      continue;
    }
    mySignalingConn_->sendReqToSignalSev(weak_from_this(), "key=" + r->relayDID, r->tessaraNo, r->authKey, 2,
                                         r->sigSerAddr);
  }
}

void myRelayConnection::checkCreatedTunnels() {
  auto keep = shared_from_this();
  // Stopping one tunnel takes the device's other tunnels out of the list too, so the loop runs
  // over a copy and skips records that have gone meanwhile.
  for (const Record& r : std::vector<Record>(keepAliveTunnelArray_)) {
    if (std::find(keepAliveTunnelArray_.begin(), keepAliveTunnelArray_.end(), r) == keepAliveTunnelArray_.end())
      continue;
    const int client = clientStatusOfMyRelayConnectionSupervision(tsa_get_status(r->relayBID.c_str()));
    if (client == kClientReadyMyRelayConnectionSupervision && r->relayState != kStateTunnelLost) continue;
    // Marked lost before the stop, because stopRelayTunnel reports only records whose state is not
    // ready; left at 4, the tunnel would end without the delegate hearing of it.
    r->relayState = kStateTunnelLost;
    std::erase(keepAliveTunnelArray_, r);
    myDebugPrint(kLevelWarningMyRelayConnectionSupervision, "The relay tunnel %s is disconnected!!\n", r->relayBID.c_str());
    stopRelayTunnel(r->tessaraNo, false);
  }
}

void myRelayConnection::didFinishLoading(platform::net::UrlConnection& conn) {
  keepAliveDone(conn, true);
}

void myRelayConnection::didFailWithError(platform::net::UrlConnection& conn, const platform::net::UrlError&) {
  keepAliveDone(conn, false);
}

void myRelayConnection::keepAliveDone(platform::net::UrlConnection& conn, bool ok) {
  auto keep = shared_from_this();
  Record r;
  for (const auto& [key, rec] : deviceUsingRelayList_)
    if (rec->urlSession.get() == &conn) r = rec;
  if (!r) {
    myDebugPrint(kLevelErrorMyRelayConnectionSupervision, "Where the conn=%p come from??\n", static_cast<void*>(&conn));
    return;
  }
  // Emptying urlSession lets the next round send again; the local pointer holds the connection
  // until this method returns.
  auto session = std::move(r->urlSession);
  if (ok) {
    r->tryTimes = 0;
    return;
  }
  r->tryTimes += 1;
  // tryTimes counts failures in a row, since a success sets it to 0. With retryCount_ 3 the first
  // two failures return here and the third closes the tunnel; with 0 or less, failures alone never
  // close it.
  if (r->relayState != kStateReady || retryCount_ <= 0 || r->tryTimes < static_cast<uint64_t>(retryCount_)) return;
  myDebugPrint(kLevelWarningMyRelayConnectionSupervision, "Keep-Alive timeout %d times!!! Close the (%s) relay tunnel...\n",
               static_cast<int>(r->tryTimes), r->tessaraNo.c_str());
  r->relayState = kStateTunnelLost;
  leaveLists(r);
  stopSupervisionIfIdle();
  // The client goes first: processSignalCleanCHReq clears relayBID, the id under which the library
  // is asked about the client.
  freeClient(r);
  signalSynMode_ = false;
  processSignalCleanCHReq(*r);
  report(r, false, 1, r->tunnelPort);
}

// Marks and unlists what is not ready, but frees no client, sends no release and makes no report;
// the record keeps its ids.
int myRelayConnection::queryCreatedTunnelStatus(const std::string& tessaraNo) {
  if (tessaraNo.empty()) return -1;
  int result = 0;
  for (uint64_t i = 0; i < maxTunnels_; ++i) {
    Record r = find(tessaraNo, i);
    if (!r) continue;
    const int client = clientStatusOfMyRelayConnectionSupervision(tsa_get_status(r->relayBID.c_str()));
    if (client == kClientReadyMyRelayConnectionSupervision && r->relayState != kStateTunnelLost) continue;
    r->relayState = kStateTunnelLost;
    leaveLists(r);
    result = -6;
  }
  stopSupervisionIfIdle();
  return result;
}

int myRelayConnection::stopRelayTunnel(const std::string& tessaraNo, bool isTerminate) {
  if (tessaraNo.empty()) {
    myDebugPrint(kLevelErrorMyRelayConnectionSupervision, "The MUST info (No:%s) doesn't provided.\n", "(null)");
    return -1;
  }
  auto keep = shared_from_this();
  bool signallingDropped = false;
  for (uint64_t i = 0; i < maxTunnels_; ++i) {
    Record r = find(tessaraNo, i);
    if (!r) continue;
    const int64_t s = r->relayState;
    // Tells a record that only waits for the trigger reply from one whose client exists or is
    // being started. State 1 with both fields 0 becomes -2; state 3 becomes -7; states 4 and -8
    // stay as they are.
    const bool clientStarted = r->tunnelCreateTime != 0 || r->pendingJob != 0;
    if (s == kStateTriggered && !clientStarted)
      r->relayState = kStateRelayError;
    else if (s == kStateCreating || (clientStarted && s != kStateReady && s != kStateTunnelLost))
      r->relayState = kStateTunnelFailed;
    if (!signallingDropped) {
      // Replies still on their way would find no record; drop them once for the device.
      mySignalingConn_->disConnection(tessaraNo);
      // Once only: the release sent below carries the same number, so a second drop for index 1
      // would also discard the release just sent for index 0.
      signallingDropped = true;
    }
    deviceUsingRelayList_.erase(keyFor(tessaraNo, i));
    leaveLists(r);
    stopSupervisionIfIdle();
    freeClient(r);
    // A tunnel that was ready is being stopped on request, so the delegate is told only about the
    // others.
    if (r->relayState != kStateReady) report(r, false, 1, r->tunnelPort);
    signalSynMode_ = isTerminate;
    processSignalCleanCHReq(*r);
  }
  return 0;
}

// Clearing both ids makes a second call return -1, so a channel is released once. No delegate is
// passed, so the answer goes nowhere. Only a ready record moves to 5; failure states are kept for
// whoever reads them later.
int myRelayConnection::processSignalCleanCHReq(relayConnMappingData& record) {
  if (record.relayDID.empty() || record.relayBID.empty()) return -1;
  const std::string parameter = "did=" + record.relayDID + "&bid=" + record.relayBID;
  mySignalingConn_->sendReqToSignalSev({}, parameter, record.tessaraNo, record.authKey, 3, signalSynMode_,
                                       record.sigSerAddr);
  record.relayDID.clear();
  record.relayBID.clear();
  if (record.relayState == kStateReady) record.relayState = kStateReleased;
  return 0;
}
