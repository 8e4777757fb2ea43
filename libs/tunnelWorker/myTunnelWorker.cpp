/*
 * Keeps a record per registered device and finds a path to the requested services, a bit mask,
 * over a direct connection or a relay. getTunnel notes the request, starts direct tests and the
 * relay and arms a time-out; both parts report back into service masks and an end point dictionary
 * in the record. A repeating poll compares the masks with the request, settles the record and then
 * tells the delegate, while time-outs and relay failures just mark the record for the next poll. A
 * device must be added before a path can be requested.
 */
#include "myTunnelWorker.h"

#include <algorithm>

#include "myDebugPrint.h"

namespace {
constexpr uint64_t kTraceBitMyTunnelWorker = 0x8000;
constexpr uint64_t kLevelErrorMyTunnelWorker = 1;
constexpr uint64_t kLevelWarningMyTunnelWorker = 2;
constexpr uint64_t kLevelNoticeMyTunnelWorker = 4;
constexpr uint64_t kLevelDetail = 8;
constexpr double kPollSecondsMyTunnelWorker = 0.1;
constexpr double kPollDelayAfterLiveTests = 2.0;
constexpr double kDefaultTimeoutSeconds = 45.0;
constexpr double kMoreTunnelsSeconds = 0.1;

// Masking with this clears the low byte, which holds the failure reason, and the source flags
// above bit 31. For example 0x800001270 becomes 0x1200.
constexpr int64_t kKeepInfoBits = 0xFFFFFF00;  // bits 8-31
// These four flags sit above the low 32 bits and tell which part changed the code last. Masking
// with 0xFFFFFFFF removes an older flag before a new one is set.
constexpr int64_t kChangedByRegistration = 0x100000000;
constexpr int64_t kChangedByLocal = 0x200000000;
constexpr int64_t kChangedByExternal = 0x400000000;
constexpr int64_t kChangedByRelay = 0x800000000;

// Joins the three numbers as decimal text without a separator: (0, 1, 16) gives "0116". Writing
// and erasing an end point must use the same three values, or the entry stays in the dictionary.
std::string servcKey(uint64_t tunnelIndex, int64_t connType, int64_t servc) {
  return std::to_string(tunnelIndex) + std::to_string(connType) + std::to_string(servc);
}

// Clears the lowest set bit until one is left: 12 (binary 1100) becomes 8. A mask of 0 stays 0.
int64_t highestBit(int64_t mask) {
  while (mask & (mask - 1)) mask &= mask - 1;
  return mask;
}

// The device number is part of the name, so cancelling the delayed tunnel requests of one device
// leaves those of the others in place.
std::string moreTunnelsSelector(const std::string& no) {
  return "moreTunnels:" + no;
}
}  // namespace

std::shared_ptr<myTunnelWorker> myTunnelWorker::initWithDelegate(std::weak_ptr<myTunnelWorkerDelegate> delegate,
                                                                 uint64_t relayTunnels) {
  // The parts are made here and not in the constructor, because they take the finished shared
  // pointer as their delegate. The relay connection gets relayTunnels_, in which a 0 has already
  // become 1.
  auto w = std::make_shared<myTunnelWorker>(Token{}, std::move(delegate), relayTunnels);
  w->mySignalingConn_ = mySignalingConnection::initData();
  w->directConnection_ = myDirectConnection::initWithDelegate(w);
  w->relayConnection_ = myRelayConnection::initWithDelegate(w, w->relayTunnels_);
  myDebugPrint(kLevelNoticeMyTunnelWorker, "myTunnelWorker library version: %.2f , SVN version: %s\n", 1.99, "xported");
  return w;
}

myTunnelWorker::myTunnelWorker(Token, std::weak_ptr<myTunnelWorkerDelegate> delegate, uint64_t relayTunnels)
    : delegate_(std::move(delegate)), relayTunnels_(relayTunnels == 0 ? 1 : relayTunnels) {}

myTunnelWorker::~myTunnelWorker() {
  // The delayed tunnel requests hold a plain pointer to this worker, so those still waiting have
  // to go before the object does.
  platform::cancelPreviousPerformRequests(static_cast<const void*>(this));
  for (auto* t : {&checkReplyTimer_, &pollStartTimer_, &checkIPPortTimer_, &updateInfoTimer_})
    if (*t) (*t)->invalidate();
}

myTunnelWorker& myTunnelWorker::setDelegate(std::weak_ptr<myTunnelWorkerDelegate> delegate) {
  delegate_ = std::move(delegate);
  return *this;
}

myTunnelWorker::ConnPtr myTunnelWorker::conn(const std::string& tessaraNo) const {
  auto it = deviceManagedList_.find(tessaraNo);
  return it == deviceManagedList_.end() ? nullptr : it->second;
}

std::shared_ptr<deviceInfo> myTunnelWorker::info(const std::string& tessaraNo) const {
  auto it = deviceInfoDic_.find(tessaraNo);
  return it == deviceInfoDic_.end() ? nullptr : it->second;
}

const deviceInfo* myTunnelWorker::deviceInfoOf(const std::string& tessaraNo) const {
  // The pointer is borrowed from the record in the dictionary. It must not be kept beyond
  // delDevice, which drops that record.
  return info(tessaraNo).get();
}

const deviceConnInfo* myTunnelWorker::connInfoOf(const std::string& tessaraNo) const {
  return conn(tessaraNo).get();
}

// ---- registration ----

int32_t myTunnelWorker::addDevice(std::string_view tessaraNoView, std::string_view authKeyView,
                                  std::string_view sevAddressView) {
  const std::string tessaraNo(tessaraNoView), authKey(authKeyView), sevAddress(sevAddressView);
  // A missing value or a number already registered gives -1 and leaves the existing records as
  // they were. To change a key or address, the device has to be deleted first. The log shows just
  // whether a key was given.
  if (tessaraNo.empty() || authKey.empty() || sevAddress.empty()) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "The MUST info (No:%s Auk:%s Sev:%s) doesn't provided.\n", tessaraNo.c_str(),
                 authKey.empty() ? "(null)" : "XXX", sevAddress.c_str());
    return -1;
  }
  if (conn(tessaraNo)) {
    myDebugPrint(kLevelNoticeMyTunnelWorker, "Notice!! deviceConnInfo(No=%s) exists in deviceManagedList\n", tessaraNo.c_str());
    return -1;
  }
  auto c = std::make_shared<deviceConnInfo>();
  c->tessaraNo = tessaraNo;
  deviceManagedList_[tessaraNo] = c;
  auto d = std::make_shared<deviceInfo>();
  d->tessaraNo = tessaraNo;
  d->authKey = authKey;
  d->sigSerAddr = sevAddress;
  deviceInfoDic_[tessaraNo] = d;
  // Both records are in place before the query goes out, so whatever handles its outcome can look
  // the device up.
  sendInfoQuery(tessaraNo);
  // One timer serves the whole list and fires every 300 seconds. It starts with the first device;
  // delDevice clears it with the last one, so a later addDevice starts a new one.
  if (!updateInfoTimer_) {
    std::weak_ptr<myTunnelWorker> weak = weak_from_this();
    updateInfoTimer_ = platform::Timer::scheduled(
        300.0, true,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->onTimertoUpdateDeviceInfo();
        },
        weak);
  }
  return 0;
}

int32_t myTunnelWorker::delDevice(std::string_view tessaraNoView, bool isTerminate) {
  const std::string tessaraNo(tessaraNoView);
  auto c = conn(tessaraNo);
  if (tessaraNo.empty() || !c) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "The MUST info (No:%s) doesn't provided.\n", tessaraNo.c_str());
    return -1;
  }
  // Stopping the parts can lead to calls back into this object, so this reference keeps it alive
  // until the method returns.
  auto keep = shared_from_this();
  platform::cancelPreviousPerformRequests(static_cast<const void*>(this), "onTimertoReGetInfo:" + tessaraNo);
  platform::cancelPreviousPerformRequests(static_cast<const void*>(this), moreTunnelsSelector(tessaraNo));
  removeFromReplyList(tessaraNo);
  if (checkReplyArray_.empty()) stopPoll();
  // The device is still in the list here, so a size of 1 means it is the last one and the shared
  // timers have nothing left to serve.
  if (deviceManagedList_.size() == 1) {
    for (auto* t : {&checkIPPortTimer_, &updateInfoTimer_}) {
      if (*t) (*t)->invalidate();
      t->reset();
    }
  }
  // The record is put to rest before the parts are stopped, and it leaves the dictionaries last,
  // so a report that arrives during the stop still finds a consistent record. The local pointer c
  // keeps it valid after the erase.
  c->State = deviceConnInfo::kStateNone;
  c->connType = 0;
  c->needToReply = false;
  c->replied = false;
  mySignalingConn_->disConnection(tessaraNo);
  directConnection_->disDirectConn(tessaraNo);
  if (c->triggerRelay) stopOwnRelay(tessaraNo, isTerminate);
  c->triggerRelay = false;
  deviceManagedList_.erase(tessaraNo);
  deviceInfoDic_.erase(tessaraNo);
  return 0;
}

// ---- path requests ----

int32_t myTunnelWorker::getTunnel(std::string_view tessaraNoView, int64_t targetServc, uint64_t timeOut,
                                  bool enableSeamless, uint64_t buildTunnels) {
  const std::string tessaraNo(tessaraNoView);
  if (tessaraNo.empty()) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "The MUST info (No:%s) doesn't provided.\n", "(null)");
    return -1;
  }
  auto c = conn(tessaraNo);
  if (!c) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "Can't find the deviceConnInfo of no=%s from deviceManagedList\n", tessaraNo.c_str());
    return -1;
  }
  auto d = info(tessaraNo);
  if (!d) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "Can't find the deviceInfo of no=%s from deviceInfoDic\n", tessaraNo.c_str());
    return -1;
  }
  auto keep = shared_from_this();
  c->needToReply = true;
  c->targetServc = targetServc;
  // For a request of 12 (services 4 and 8) this is 8. onRelayConnResult counts a tunnel as created
  // when it reports this service, so a tunnel that carries several services counts once.
  c->hightTargetServc = highestBit(targetServc);
  c->seamless = enableSeamless;
  // No more tunnels than the relay connection keeps per device: a tunnel beyond would never be
  // matched to its replies nor stopped, and the relay would never count as ready.
  c->tunnels = std::min<uint64_t>(buildTunnels == 0 ? 1 : buildTunnels, relayTunnels_);
  appendToReplyList(tessaraNo);

  // Clearing the relay flag and the state here also makes the trigger condition further down true,
  // so the replacement relay starts within this same call.
  if (c->replied && c->triggerRelay && relayConnection_->queryCreatedTunnelStatus(tessaraNo) == -6) {
    // The tunnels still alive go too: the new relay starts from a clean slate instead of running
    // beside tunnels nobody would stop any more.
    stopOwnRelay(tessaraNo, false);
    resetRelayPart(*c);
    c->State = deviceConnInfo::kStateNone;
    c->connType = 0;
    c->replied = false;
  }

  // Just the services 4 and 8 are tested from here, and they need the local address. Without it
  // the request relies on the relay and on results that arrive by other ways.
  bool liveTests = false;
  const bool localKnown = !d->localIP.empty();
  if ((targetServc & 4) && localKnown) {
    directConnection_->testDirectConn(tessaraNo, d->mac, deviceConnInfo::kConnLocal, d->localIP, localLiveViewPort_, 4);
    liveTests = true;
  }
  if ((targetServc & 8) && localKnown) {
    directConnection_->testDirectConn(tessaraNo, d->mac, deviceConnInfo::kConnLocal, d->localIP, localPlayBackPort_, 8);
    liveTests = true;
  }
  // With direct tests under way the first look at the results waits two seconds, which gives a
  // direct path time to be found before a relay is handed out.
  if (!isPolling()) startPoll(liveTests);

  int result = 0;
  // A failed state seen here has not been answered yet. Bit 0x20 decides whether the relay is
  // tried again: the reasons 0x40, 0x50 and 0x80 lack it and allow a new trigger, while 0x20,
  // 0x30, 0x60 and 0x70 contain it and leave the failure for the poll to report.
  if ((!c->triggerRelay && c->State == deviceConnInfo::kStateNone) ||
      (c->State == deviceConnInfo::kStateFailed && (c->errorCode & 0x20) == 0)) {
    c->State = deviceConnInfo::kStateNone;
    if (triggerRelay(tessaraNo, *c, *d) != 0) {
      myDebugPrint(kLevelWarningMyTunnelWorker, "Trigger No:%s Relay Tunnel error!", tessaraNo.c_str());
      // The -1 tells of the refused relay, but the request stays on the answer list and the
      // delegate can still be called for it.
      result = -1;
    } else {
      c->triggerRelay = true;
      c->createdTunnelCount = 0;
    }
  }
  // Even without a relay the request must end: the direct tests may still give a path, and
  // otherwise the time-out answers it.
  if (!c->timeoutTimer && c->State != deviceConnInfo::kStateReady) {
    // The time-out is in seconds, and 0 means 45. A second request while a timer is armed keeps
    // the first deadline: asking again after 10 of 45 seconds leaves 35, whatever the new value
    // says.
    const double seconds = timeOut > 0 ? static_cast<double>(timeOut) : kDefaultTimeoutSeconds;
    std::weak_ptr<myTunnelWorker> weak = weak_from_this();
    c->timeoutTimer = platform::Timer::scheduled(
        seconds, false,
        [weak, tessaraNo](platform::Timer&) {
          if (auto self = weak.lock()) self->onTimeout(tessaraNo);
        },
        weak);
  }
  return result;
}

// The relay's device ports: those the device information named, or the services' usual ports
// while it has not arrived yet (the relay request starts at once, the information may come later).
int myTunnelWorker::triggerRelay(const std::string& no, const deviceConnInfo& c, const deviceInfo& d) {
  auto port = [](uint64_t p, uint64_t fallback) { return p != 0 ? p : fallback; };
  const uint64_t index = c.tunnelIndex;
  auto request = [this, no, port](uint64_t tunnelIndex, int64_t servc, const deviceInfo& di) {
    // Negative capabilities are sent as 0; cast directly to an unsigned type, -1 would turn into a
    // huge value.
    return relayConnection_->triggerRelayTunnel(
        no, tunnelIndex, di.authKey, servc, port(di.localHttpPort, 80), port(di.localShareHttpPort, 8181),
        port(di.localShareHttpsPort, 4433), port(di.localSLiveviewHttpPort, 8185),
        port(di.localSLiveviewHttpsPort, 8186), port(di.localShareCheckPort, 8182),
        static_cast<uint64_t>(std::max<int64_t>(0, di.caps)), di.sigSerAddr, relayRetryCount_);
  };
  // The first tunnel is requested at once and decides the result. If it is refused, no further
  // ones are scheduled and the index stays unchanged.
  if (request(index, c.targetServc, d) != 0) return -1;
  auto cp = conn(no);
  cp->tunnelIndex = index + 1;
  std::weak_ptr<const void> owner = shared_from_this();
  // The remaining tunnels follow 0.1 seconds apart: for three tunnels, one now, one after 0.1 and
  // one after 0.2 seconds.
  for (uint64_t k = 1; k < c.tunnels; ++k) {
    platform::performAfter(
        owner, kMoreTunnelsSeconds * static_cast<double>(k),
        [this, no, request] {
          // Records are looked up again, since the device may have been deleted or its relay
          // stopped during the delay. The relay flag is set by getTunnel after this method
          // returns, so these blocks count on running later than that.
          auto c2 = conn(no);
          auto d2 = info(no);
          if (!c2 || !d2 || !c2->triggerRelay) return;
          // The index is read when the block runs and moves on just after an accepted request, so
          // a refused one leaves its number to the next block.
          const uint64_t i = c2->tunnelIndex;
          if (request(i, c2->targetServc, *d2) == 0) c2->tunnelIndex = i + 1;
        },
        moreTunnelsSelector(no));
  }
  return 0;
}

void myTunnelWorker::startPoll(bool delayed) {
  std::weak_ptr<myTunnelWorker> weak = weak_from_this();
  // Runs at once or from the delay timer. By then a poll may already be running or the last
  // request may have ended, so both are checked before the repeating timer is made.
  auto start = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->pollStartPending_ = false;
    self->pollStartTimer_.reset();
    if (self->checkReplyTimer_ || self->checkReplyArray_.empty()) return;
    self->checkReplyTimer_ = platform::Timer::scheduled(
        kPollSecondsMyTunnelWorker, true,
        [weak](platform::Timer&) {
          if (auto s = weak.lock()) s->onCheckReply();
        },
        weak);
  };
  if (!delayed) {
    start();
    return;
  }
  pollStartPending_ = true;
  pollStartTimer_ = platform::Timer::scheduled(
      kPollDelayAfterLiveTests, false, [start](platform::Timer&) { start(); }, weak);
}

void myTunnelWorker::stopPoll() {
  // Both the running poll and a start still waiting for its delay are ended; otherwise the delayed
  // start could outlive the stop.
  if (checkReplyTimer_) checkReplyTimer_->invalidate();
  checkReplyTimer_.reset();
  if (pollStartTimer_) pollStartTimer_->invalidate();
  pollStartTimer_.reset();
  pollStartPending_ = false;
}

void myTunnelWorker::appendToReplyList(const std::string& no) {
  // One entry per device: a second request re-arms the same answer.
  if (std::find(checkReplyArray_.begin(), checkReplyArray_.end(), no) == checkReplyArray_.end())
    checkReplyArray_.push_back(no);
}

void myTunnelWorker::removeFromReplyList(const std::string& no) {
  std::erase(checkReplyArray_, no);
}

void myTunnelWorker::onCheckReply() {
  // The delegate may let go of the worker from inside an answer, so it is held until the round is
  // over.
  auto keep = shared_from_this();
  // The loop runs over a copy because decide and the delegate's own calls change the list. The
  // second look skips a device that an earlier answer in this round removed.
  for (const std::string& no : std::vector<std::string>(checkReplyArray_)) {
    if (std::find(checkReplyArray_.begin(), checkReplyArray_.end(), no) == checkReplyArray_.end()) continue;
    decide(no);
  }
  if (checkReplyArray_.empty()) stopPoll();
}

// One device of the answer list: true when it was answered (and taken off the list).
bool myTunnelWorker::decide(const std::string& no) {
  ConnPtr c = conn(no);
  if (!c) {
    myDebugPrint(kTraceBitMyTunnelWorker, "%p <> %s no record of No:%s\n", static_cast<void*>(this), "checkReply", no.c_str());
    return false;
  }
  if (!c->needToReply) return false;
  int64_t winner = 0;
  bool failure = false;
  // Types are tried in ascending order, so a local path is preferred to a relay that is ready too.
  // The failure check comes after the first type's completeness check: a complete local path still
  // wins over a failed state, but the later types are not looked at.
  for (int64_t type = deviceConnInfo::kConnLocal; type <= deviceConnInfo::kConnRelay; ++type) {
    const int64_t mask = c->servcType[static_cast<size_t>(type)];
    myDebugPrint(kLevelDetail, "--------deviceconninfo.servcType[%d] %ld deviceconninfo.targetServc %ld\n",
                 static_cast<int>(type), static_cast<long>(mask), static_cast<long>(c->targetServc));
    // The services asked for must all be there, and extra ones do no harm: for a request of 12, a
    // mask of 4 is incomplete and 13 is complete. A relay must also have as many tunnels created
    // as were requested.
    const bool complete = mask > 0 && (mask & c->targetServc) == c->targetServc;
    if (complete && (type != deviceConnInfo::kConnRelay || c->createdTunnelCount == c->tunnels)) {
      winner = type;
      break;
    }
    if (c->State < 0) {
      failure = true;
      break;
    }
  }
  if (winner == 0 && !failure) return false;
  c->needToReply = false;
  c->replied = true;
  if (winner != 0) {
    c->State = deviceConnInfo::kStateReady;
    c->connType = winner;
    c->event = 0;
    c->tunnelIndex = 0;
  }
  // The answer's values are copied because the record is reset below, before the delegate is
  // called.
  const int64_t state = c->State, connType = c->connType, event = c->event, errorCode = c->errorCode;
  myDebugPrint(kTraceBitMyTunnelWorker, "No:%s (state=%ld type=%d event=%ld code=%08lX)\n", no.c_str(), static_cast<long>(state),
               static_cast<int>(connType), static_cast<long>(event), static_cast<unsigned long>(errorCode));
  // The record is settled before the user hears of it, so that the user may ask again (or drop the
  // device) from inside the answer.
  if (failure) {
    // Back to no state, so the next getTunnel can trigger a relay again instead of meeting the old
    // failure.
    c->State = deviceConnInfo::kStateNone;
    if (c->triggerRelay) {
      stopOwnRelay(no, false);
      resetRelayPart(*c);
      c->connType = 0;
    }
  }
  c->event = 0;
  c->errorCode &= kKeepInfoBits;
  if (c->timeoutTimer) c->timeoutTimer->invalidate();
  c->timeoutTimer.reset();
  // A direct path makes the relay superfluous. Its end points are erased before the dictionary is
  // passed on, so the delegate sees none that have just been closed.
  if ((winner == deviceConnInfo::kConnLocal || winner == deviceConnInfo::kConnExternal) && c->triggerRelay) {
    stopOwnRelay(no, false);
    resetRelayPart(*c);
  }
  // Taken off the list before the call: a getTunnel from inside the answer puts the device back,
  // and removing it afterwards would lose that new request.
  removeFromReplyList(no);
  if (auto d = delegate_.lock()) d->onGetTunnelState(no, state, connType, *c->servcInfoDic, event, errorCode);
  return true;
}

void myTunnelWorker::onTimeout(const std::string& no) {
  ConnPtr c = conn(no);
  if (!c) return;
  auto keep = shared_from_this();
  if (c->timeoutTimer) c->timeoutTimer->invalidate();
  c->timeoutTimer.reset();
  // An answer already given, or a path already ready, makes the time-out void.
  if (!c->needToReply || c->State == deviceConnInfo::kStateReady) return;
  // Nothing is answered here. The failed state and its event wait for the next poll, where decide
  // reports them unless a complete local path has turned up meanwhile.
  c->State = deviceConnInfo::kStateFailed;
  c->event = kEventTimeout;
  c->errorCode |= kChangedByRelay | 0x30;
  if (c->triggerRelay) stopOwnRelay(no, false);
  resetRelayPart(*c);
  c->connType = 0;
}

int32_t myTunnelWorker::stopRelay(std::string_view tessaraNoView) {
  const std::string tessaraNo(tessaraNoView);
  ConnPtr c = conn(tessaraNo);
  if (tessaraNo.empty() || !c) {
    myDebugPrint(kLevelErrorMyTunnelWorker, "Can't find the deviceConnInfo of no=%s from deviceManagedList\n", tessaraNo.c_str());
    return -1;
  }
  auto keep = shared_from_this();
  // A pending request ends without an answer, also when no relay runs for it.
  removeFromReplyList(tessaraNo);
  if (checkReplyArray_.empty()) stopPoll();
  // The old deadline must go with the request, or it would cut short the next one, because
  // getTunnel does not replace an armed timer.
  if (c->timeoutTimer) c->timeoutTimer->invalidate();
  c->timeoutTimer.reset();
  if (c->triggerRelay) {
    stopOwnRelay(tessaraNo, false);
    resetRelayPart(*c);
    c->State = deviceConnInfo::kStateNone;
    c->connType = 0;
    c->errorCode = (c->errorCode & kKeepInfoBits) | kChangedByRegistration;
  } else if (c->State == deviceConnInfo::kStateFailed) {
    // A failure (relay refused, time-out) the poll had not answered yet belongs to the request
    // that ends here: kept, it would answer the next request at once and keep its relay from
    // being triggered.
    c->State = deviceConnInfo::kStateNone;
    c->connType = 0;
    c->event = 0;
    c->errorCode = (c->errorCode & kKeepInfoBits) | kChangedByRegistration;
  }
  c->needToReply = false;
  c->replied = false;
  return 0;
}

void myTunnelWorker::stopOwnRelay(const std::string& no, bool isTerminate) {
  platform::cancelPreviousPerformRequests(static_cast<const void*>(this), moreTunnelsSelector(no));
  // While the number is on this list, onRelayConnResult ignores reports of lost tunnels for the
  // device. Without it, a report made during the stop would count as a relay failure. One entry is
  // removed afterwards, so a nested stop keeps its own.
  selfStopping_.push_back(no);
  const int rc = relayConnection_->stopRelayTunnel(no, isTerminate);
  if (auto it = std::find(selfStopping_.begin(), selfStopping_.end(), no); it != selfStopping_.end())
    selfStopping_.erase(it);
  if (rc != 0)
    myDebugPrint(kLevelNoticeMyTunnelWorker, "Non-anticipated!!! tessaraNo:%s doesn't need to stopRelayTunnel\n", no.c_str());
}

// Forgets the relay: its mask, its counters and the end points of its tunnels, which lead nowhere now.
void myTunnelWorker::resetRelayPart(deviceConnInfo& c) {
  platform::cancelPreviousPerformRequests(static_cast<const void*>(this), moreTunnelsSelector(c.tessaraNo));
  // State and connection type are left to the callers, because a direct path that has just won
  // must keep both.
  c.triggerRelay = false;
  c.servcType[deviceConnInfo::kConnRelay] = 0;
  c.tunnelIndex = 0;
  c.createdTunnelCount = 0;
  // Just the keys noted for the relay are erased; direct end points in the same dictionary stay
  // usable.
  for (const auto& key : c.relayKeys) c.servcInfoDic->erase(key);
  c.relayKeys.clear();
}

// ---- results of the parts ----

void myTunnelWorker::onDirectConnResult(myDirectConnection&, const std::string& tessaraNo, int64_t connType,
                                        bool available, int64_t servcType) {
  ConnPtr c = conn(tessaraNo);
  auto d = info(tessaraNo);
  if (!c || !d || (connType != deviceConnInfo::kConnLocal && connType != deviceConnInfo::kConnExternal)) return;
  auto keep = shared_from_this();
  // Direct paths have no tunnels, so their index is 0.
  const std::string key = servcKey(0, connType, servcType);
  const size_t t = static_cast<size_t>(connType);
  if (!available) {
    // Clears this service alone: 12 without 4 leaves 8. The state is not touched and the delegate
    // is not called.
    c->servcType[t] &= ~servcType;
    // A path that stopped answering must not be handed out any more.
    c->servcInfoDic->erase(key);
    myDebugPrint(kLevelNoticeMyTunnelWorker, "tessaraNo(%s) connection type(%ld) service(%ld) is not available\n", tessaraNo.c_str(),
                 static_cast<long>(connType), static_cast<long>(servcType));
    return;
  }
  c->servcType[t] |= servcType;
  tunnelInfo ti;
  const bool local = connType == deviceConnInfo::kConnLocal;
  ti.ip = local ? d->localIP : d->externalIP;
  // One service bit is expected per report; a value not listed leaves the port as tunnelInfo
  // initialised it. The local ports of services 4 and 8 come from the worker, the other ports from
  // the device's information.
  switch (servcType) {
    case 1:
      ti.port = local ? d->localHttpPort : d->externalHttpPort;
      break;
    case 2:
      ti.port = local ? d->localHttpsPort : d->externalHttpsPort;
      break;
    case 4:
      ti.port = local ? localLiveViewPort_ : d->externalLiveViewPort;
      break;
    case 8:
      ti.port = local ? localPlayBackPort_ : d->externalPlayBackPort;
      break;
    case 16:
      ti.port = local ? d->localShareHttpPort : d->externalShareHttpPort;
      break;
    case 32:
      ti.port = local ? d->localShareHttpsPort : d->externalShareHttpsPort;
      break;
    case 64:
      ti.port = local ? d->localSLiveviewHttpPort : d->externalSLiveviewHttpPort;
      break;
    case 128:
      ti.port = local ? d->localSLiveviewHttpsPort : d->externalSLiveviewHttpsPort;
      break;
    case 256:
      ti.port = local ? d->localShareCheckPort : d->externalShareCheckPort;
      break;
    default:
      break;
  }
  (*c->servcInfoDic)[key] = ti;
  c->errorCode = (c->errorCode & 0xFFFFFFFF) | (local ? kChangedByLocal : kChangedByExternal);
  myDebugPrint(kLevelNoticeMyTunnelWorker, "tessaraNo(%s) connection type(%ld) service(%ld) is available\n", tessaraNo.c_str(),
               static_cast<long>(connType), static_cast<long>(servcType));
  const int64_t mask = c->servcType[t];
  myDebugPrint(kLevelDetail, "++++++++deviceconninfo.servcType[%d] %ld deviceconninfo.targetServc %ld\n",
               static_cast<int>(connType), static_cast<long>(mask), static_cast<long>(c->targetServc));
  // Handles a better path found after the answer, when the device is off the list and the poll no
  // longer looks at it. The new path must cover the whole request and have a lower type than the
  // one in use. The relay is not stopped here, so its end points remain in the dictionary.
  if (c->seamless && (mask & c->targetServc) == c->targetServc && c->State == deviceConnInfo::kStateReady &&
      connType < c->connType) {
    c->connType = connType;
    c->event = 0;
    myDebugPrint(kTraceBitMyTunnelWorker, "\"Seamless connectivity\" No:%s (state=%ld type=%d event=%ld code=%08lX)\n",
                 tessaraNo.c_str(), static_cast<long>(c->State), static_cast<int>(c->connType),
                 static_cast<long>(c->event), static_cast<unsigned long>(c->errorCode));
    if (auto u = delegate_.lock())
      u->onGetTunnelState(tessaraNo, c->State, c->connType, *c->servcInfoDic, c->event, c->errorCode);
  }
}

void myTunnelWorker::onRelayConnResult(myRelayConnection&, const std::string& tessaraNo, uint64_t tunnelIndex,
                                       bool available, int64_t servcType, uint64_t localPort, int64_t relayState,
                                       int64_t errorCode) {
  ConnPtr c = conn(tessaraNo);
  if (!c) return;
  // True while stopOwnRelay is inside its call to the relay connection for this device.
  const bool ownStop = std::find(selfStopping_.begin(), selfStopping_.end(), tessaraNo) != selfStopping_.end();
  if (!available &&
      (ownStop || c->connType == deviceConnInfo::kConnLocal || c->connType == deviceConnInfo::kConnExternal)) {
    // The worker stopped these tunnels itself (a direct path won, a time-out, a stop): nothing to
    // add to the answer, and no end point of a tunnel that is gone.
    return;
  }
  auto keep = shared_from_this();
  c->errorCode = (c->errorCode & 0xFFFFFFFF) | kChangedByRelay;
  if (available) {
    c->servcType[deviceConnInfo::kConnRelay] |= servcType;
    // decide compares this count with the number of tunnels requested, so a relay with several
    // tunnels is not announced after the first one.
    if (servcType == c->hightTargetServc) c->createdTunnelCount += 1;
    const std::string key = servcKey(tunnelIndex, deviceConnInfo::kConnRelay, servcType);
    (*c->servcInfoDic)[key] = {"127.0.0.1", localPort};
    // A repeated report overwrites the end point, and its key is noted once for the later
    // clean-up.
    if (std::find(c->relayKeys.begin(), c->relayKeys.end(), key) == c->relayKeys.end()) c->relayKeys.push_back(key);
    return;
  }
  myDebugPrint(kLevelWarningMyTunnelWorker, "tessaraNo(%s) relay connection is not available\n", tessaraNo.c_str());
  // The loss of one tunnel fails the relay as a whole: the end points of its other tunnels are
  // dropped as well. A pending request gets its answer from the next poll.
  c->State = deviceConnInfo::kStateFailed;
  resetRelayPart(*c);
  c->connType = 0;
  switch (relayState) {
    case myRelayConnection::kStateTunnelLost:
      // Unlike the other reasons, this one can come long after the answer, when the device is off
      // the list and the poll may have stopped. It is therefore listed again and the poll started
      // without delay.
      c->event = kEventRelayFailed;
      c->errorCode |= 0x80;
      // The user hears of the loss even after an earlier answer.
      c->needToReply = true;
      appendToReplyList(tessaraNo);
      if (!isPolling()) startPoll(false);
      break;
    case myRelayConnection::kStateTunnelFailed:
      c->event = kEventRelayFailed;
      c->errorCode |= 0x70;
      break;
    case myRelayConnection::kStateNotDelivered:
      c->event = kEventRelayFailed;
      c->errorCode |= 0x60;
      break;
    case myRelayConnection::kStateServerFull:
      c->event = kEventRelayFull;
      c->errorCode |= 0x50;
      break;
    case myRelayConnection::kStateConnectionFull:
      c->event = kEventRelayFull;
      c->errorCode |= 0x40;
      break;
    case myRelayConnection::kStateRelayError:
      c->event = kEventRelayError;
      c->errorCode |= 0x20;
      break;
    default:
      myDebugPrint(kLevelErrorMyTunnelWorker, "%p ERROR!! UNKNOW state %ld, it doesn't expect\n", static_cast<void*>(this),
                   static_cast<long>(relayState));
      break;
  }
  // The relay's own code is merged into the reason set above. decide passes on the combined value
  // and afterwards keeps bits 8 to 31 of it.
  c->errorCode |= errorCode;
}
