// Recording facades: the cloud recording module (queries, paging, the update start, plan
// subscription, a launcher's site and token) and the local recording controller, whose answers go
// on to TSILRDelegate as the codes 0x850-0x85E.
#include <algorithm>

#include "CloudHostRules.h"
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Forwards the controller's answers to the integrator without the controller owning it.
class LRForwarder : public tessaraLRControllerDelegate, public tessaraLRControllerTunnelDelegate {
 public:
  explicit LRForwarder(std::weak_ptr<TessaraServiceIntegrator> owner) : owner_(std::move(owner)) {}
  // The lock holds the integrator for the length of the call; an answer that comes after its end
  // is dropped. The tunnel callbacks below follow the same rule.
  void onLRResponse(const Value& response, uint64_t cmdType, const std::string& no) override {
    if (auto o = owner_.lock()) o->onLRResponse(response, cmdType, no);
  }
  // The tunnel of a camera opened for settings is the integrator's news too.
  void onGetTunnelState(const std::string& no, int64_t state, int64_t connType, const tunnelInfoDic& servcInfo,
                        int64_t event, int64_t errorCode) override {
    if (auto o = owner_.lock()) o->onLRTunnelState(no, state, connType, servcInfo, event, errorCode);
  }
  void onTunnelClosed(const std::string& no) override {
    if (auto o = owner_.lock()) o->onLRTunnelClosed(no);
  }

 private:
  std::weak_ptr<TessaraServiceIntegrator> owner_;
};

// Pages one list to its end. Each page appends its records to `raw`; the next page starts 1 ms
// after the last record's time. A page that fails, adds nothing or would not move the start on
// ends the paging (a service that keeps answering "has_more" must not keep us asking).
template <class Record, class Ask, class TimeOf>
void pageToEnd(const std::string& no, double start, double end, std::vector<Record>& raw, Ask ask, TimeOf timeOf) {
  // `raw` gathers all the pages, while `start` is this function's own copy and moves on. With a
  // start of 1000 and a last record at 5000, the second page is asked from 5001.
  Value status = ask(no, start, end, raw);
  while (platform::stringValue(status, "has_more") == "1") {
    // back() on an empty vector is undefined, so a first page that claims more but brought no
    // records has to end here.
    if (raw.empty()) break;
    const double next = platform::doubleValue(Value(timeOf(raw.back()))) + 1;
    // Written as a negated "greater than" so that a time that is not a number also ends the loop.
    // With a start of 1000 and a last record at 999, next is 1000 and the paging stops.
    if (!(next > start)) break;
    const size_t before = raw.size();
    start = next;
    status = ask(no, start, end, raw);
    // The total is compared with the count before the request, since `raw` still holds the earlier
    // pages and is never empty at this point.
    if (raw.size() == before) break;
  }
}

}  // namespace

// ---- modules ----

const std::shared_ptr<tessaraDuduvEDIModule>& TessaraServiceIntegrator::duduvEDIModule() {
  // The resolver is handed over only at creation, so cloudOptions_ must be set before the first
  // call; options that arrive later do not reach an existing module.
  if (!_duduvEDICtrl) {
    _duduvEDICtrl = tessaraDuduvEDIModule::init();
    // It speaks to the same cloud as the account's client, so it resolves the names that one does.
    if (cloudOptions_) _duduvEDICtrl->setResolve(cloudOptions_->resolve);
  }
  return _duduvEDICtrl;
}

const std::shared_ptr<tessaraLRController>& TessaraServiceIntegrator::localRecordingController() {
  // The first call fixes the worker factory: an lrWorkerFactory_ set afterwards has no effect. The
  // integrator must already be owned by a shared_ptr here, or the forwarder's weak pointer stays
  // empty and the answers are lost.
  if (!_localRecordingCtrl) {
    _localRecordingCtrl = tessaraLRController::init(lrWorkerFactory_ ? lrWorkerFactory_ : realLRTunnelWorkerFactory());
    lrForwarder_ = std::make_shared<LRForwarder>(weak_from_this());
    _localRecordingCtrl->setDelegate(lrForwarder_);
  }
  return _localRecordingCtrl;
}

uint64_t TessaraServiceIntegrator::localRecordingPolicy(bool routerRecording, bool cloudRecording) {
  // Bit 0 is always set, bit 1 stands for router recording and bit 2 for cloud recording. Neither
  // gives 1, router alone 1 | 2 = 3, and both 7.
  return 1 | (routerRecording ? 2 : 0) | (cloudRecording ? 4 : 0);
}

// The policy goes in ahead of the list, so it is in place when the controller takes the devices.
// The list is passed by non-const reference and may come back changed. Setting the delegate last
// leaves the forwarder in charge whatever the start did.
void TessaraServiceIntegrator::loadLocalRecording(uint64_t storagePolicy, Value& deviceList) {
  auto& ctrl = localRecordingController();
  ctrl->setSupportStoragePolicy(storagePolicy);
  ctrl->initWithDeviceList(deviceList);
  ctrl->setDelegate(lrForwarder_);
}

void TessaraServiceIntegrator::stopLocalRecording() {
  // Reads the member instead of calling localRecordingController(), which would create a
  // controller just to stop it.
  if (_localRecordingCtrl) _localRecordingCtrl->stopLocalRecording();
}

// ---- cloud recording ----

std::shared_ptr<OpenAccessAPI> TessaraServiceIntegrator::recordingCloudClient() {
  // A supplied `current` has the last word: if it returns null, neither client below is tried. The
  // result can be null on the other path too, so callers test it before use.
  if (recordingCloud_.current) return recordingCloud_.current();
  // The signed-in account's client carries plan changes and device refreshes; a launcher's own
  // client only stands in while there is none.
  if (_oaAPI) return _oaAPI;
  return ownCloudClient_;
}

// Asks the module on the caller's own thread and returns its answer directly. The overload with a
// callback does the same work on the recording queue, which suits the main thread better.
std::optional<std::string> TessaraServiceIntegrator::getDuduvEDIPlaylistWithTessaraId(const std::string& no,
                                                                                      double start, double end) {
  return duduvEDIModule()->getDuduvEDIPlaylistWithTessaraId(no, start, end);
}

std::optional<Value> TessaraServiceIntegrator::getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double start,
                                                                                    double end, bool asc) {
  return duduvEDIModule()->getDuduvEDIPreviewImageWithTessaraId(no, start, end, asc);
}

Value TessaraServiceIntegrator::getDuduvEDISnapshotWithTessaraId(const std::string& no, double timestamp) {
  return duduvEDIModule()->getDuduvEDISnapshotWithTessaraId(no, timestamp);
}

// The queued task holds the module by shared_ptr, so it stays valid while the request runs, but
// the integrator only weakly, so a waiting request does not prolong its life.
void TessaraServiceIntegrator::getDuduvEDIPlaylistWithTessaraId(const std::string& no, double start, double end,
                                                                PlaylistDone done) {
  if (!recordingQueue_) recordingQueue_ = std::make_unique<platform::DispatchQueue>("TSI_RECORDINGQUEUE");
  // Fetched before queueing, which keeps the module's creation on the calling thread and off the
  // recording queue.
  std::shared_ptr<tessaraDuduvEDIModule> module = duduvEDIModule();
  std::weak_ptr<TessaraServiceIntegrator> weak = weak_from_this();
  recordingQueue_->async([module, weak, no, start, end, done = std::move(done)] {
    auto address = module->getDuduvEDIPlaylistWithTessaraId(no, start, end);
    // The answer returns to the main run loop, where `done` runs. If the integrator has gone by
    // then, the callback is not called at all.
    platform::RunLoop::main().post([weak, done, address = std::move(address)]() mutable {
      if (weak.lock() && done) done(std::move(address));
    });
  });
}

void TessaraServiceIntegrator::getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double start, double end,
                                                                    bool asc, PreviewDone done) {
  if (!recordingQueue_) recordingQueue_ = std::make_unique<platform::DispatchQueue>("TSI_RECORDINGQUEUE");
  std::shared_ptr<tessaraDuduvEDIModule> module = duduvEDIModule();
  std::weak_ptr<TessaraServiceIntegrator> weak = weak_from_this();
  // An empty optional from the module is passed on as it is, so `done` also runs when there was no
  // list to give.
  recordingQueue_->async([module, weak, no, start, end, asc, done = std::move(done)] {
    auto list = module->getDuduvEDIPreviewImageWithTessaraId(no, start, end, asc);
    platform::RunLoop::main().post([weak, done, list = std::move(list)]() mutable {
      if (weak.lock() && done) done(std::move(list));
    });
  });
}

// Fetches all pages and converts them on the queue, so the main loop only receives the finished
// list. If the paging stops early, `done` gets the records gathered so far, with no sign that more
// were expected.
void TessaraServiceIntegrator::getDuduvEDITimelineListWithTessaraId(const std::string& no, double start, double end,
                                                                    TimelineListDone done) {
  if (!recordingQueue_) recordingQueue_ = std::make_unique<platform::DispatchQueue>("TSI_RECORDINGQUEUE");
  std::shared_ptr<tessaraDuduvEDIModule> module = duduvEDIModule();
  std::weak_ptr<TessaraServiceIntegrator> weak = weak_from_this();
  recordingQueue_->async([module, weak, no, start, end, done = std::move(done)] {
    std::vector<TimelineInfo> raw;
    // The lambda may capture by reference because pageToEnd calls it only before it returns. Each
    // further page starts from the last span's end_time, not its beginning, so that span is not
    // asked for again.
    pageToEnd(
        no, start, end, raw,
        [&](const std::string& n, double s, double e, std::vector<TimelineInfo>& r) {
          return module->getDuduvEDIUnlimitedTimelineListWithTessaraId(n, s, e, r);
        },
        [](const TimelineInfo& t) { return t.end_time; });
    std::vector<tsiTimelineInfo> out;
    out.reserve(raw.size());
    for (const auto& t : raw) out.push_back(tsiTimelineInfo::initWithTimelineInfo(t));
    platform::RunLoop::main().post([weak, done, out = std::move(out)]() mutable {
      if (weak.lock() && done) done(std::move(out));
    });
  });
}

void TessaraServiceIntegrator::getDuduvEDIEventListWithTessaraId(const std::string& no, double start, double end,
                                                                 EventListDone done) {
  if (!recordingQueue_) recordingQueue_ = std::make_unique<platform::DispatchQueue>("TSI_RECORDINGQUEUE");
  std::shared_ptr<tessaraDuduvEDIModule> module = duduvEDIModule();
  std::weak_ptr<TessaraServiceIntegrator> weak = weak_from_this();
  recordingQueue_->async([module, weak, no, start, end, done = std::move(done)] {
    std::vector<EventInfo> raw;
    // An event has a single time, so the next page starts from its timestamp: after a last event
    // at 2000, the next request begins at 2001.
    pageToEnd(
        no, start, end, raw,
        [&](const std::string& n, double s, double e, std::vector<EventInfo>& r) {
          return module->getDuduvEDIUnlimitedEventListWithTessaraId(n, s, e, r);
        },
        [](const EventInfo& ev) { return ev.timestamp; });
    std::vector<tsiEventInfo> out;
    out.reserve(raw.size());
    for (const auto& ev : raw) out.push_back(tsiEventInfo::initWithEventInfo(ev));
    platform::RunLoop::main().post([weak, done, out = std::move(out)]() mutable {
      if (weak.lock() && done) done(std::move(out));
    });
  });
}

// Collects the plans of the named devices, starts the module with them and returns the numbers it
// can announce. Say "A" has two records with complete plans and "B" one plan without
// cnvr_tessara_id: three plans are sent and the result is just "A".
std::vector<std::string> TessaraServiceIntegrator::startDuduvEDIUpdate(const std::vector<std::string>& tessaraNos) {
  Value list = Value::array();
  std::vector<std::string> started;
  for (const auto& no : tessaraNos)
    for (const auto& d : _loginResult) {
      if (platform::stringValue(d->device_info, "tessara_no") != no) continue;
      // A record without a plan, or with a null one, is passed over; other records with the same
      // number are still looked at.
      auto it = d->device_info.find("cnvr_service");
      if (it == d->device_info.end() || it->is_null()) continue;
      list.push_back(*it);
      // The client walks only records that name their device; the others are never announced.
      if (it->is_object() && it->contains("cnvr_tessara_id") &&
          std::find(started.begin(), started.end(), no) == started.end())
        started.push_back(no);
    }
  // With no plan found the module is not started, and the empty result tells the caller to expect
  // no update.
  if (list.empty()) return {};
  auto& defaults = platform::UserDefaults::standard();
  // The token lives with the REST client (in the secret store), not in the defaults.
  std::string token;
  if (auto client = recordingCloudClient()) token = client->accessToken();
  // The stored value serves only when there is no client or its token is empty, so a client's
  // current token wins over an older one in the defaults.
  if (token.empty()) token = defaults.stringForKey("oa_token");
  duduvEDIModule()->start(token, defaults.stringForKey("oa_host"), list);
  return started;
}

bool TessaraServiceIntegrator::subscribeCNVRService(const std::vector<tsiCNVRService>& services) {
  // Stored before the command goes out, because oaAPI(32) is called without the services. They
  // stay stored even when there is no client and the result is false. True says only that the
  // command was issued.
  _tmpCNVRServiceDevices = services;
  auto client = recordingCloudClient();
  if (!client) return false;
  client->oaAPI(32);
  return true;
}

void TessaraServiceIntegrator::initLauncherWithSite(const std::string& site, const std::string& accessToken) {
  // Another application names the host: only the cloud's own domains may receive the account's
  // commands (sign-in included), as for a stored "oa_host".
  // The cloud domains are those this integrator was given, when it was given any.
  const auto trusted =
      cloudOptions_ ? cloudOptions_->trustedSuffixes : OpenAccessAPI::NetOptions::fromSettings().trustedSuffixes;
  // Tested before any client is looked up or made, so a refused site leaves an existing launcher
  // client with its earlier site and token.
  if (!cloudhost::isTrustedHost(site, trusted)) {
    myDebugPrint(kTrace, "%p <> %s ignored a launcher site outside the cloud\n", static_cast<void*>(this), __func__);
    return;
  }
  // The launcher's site and token go to its own client, never to the signed-in account's.
  std::shared_ptr<OpenAccessAPI> client = recordingCloud_.current ? recordingCloud_.current() : ownCloudClient_;
  // A second launch finds the client of the first and reuses it; only when there is none is one
  // made, by the supplied factory if there is one.
  if (!client) {
    if (recordingCloud_.forLauncher) {
      client = recordingCloud_.forLauncher(site);
    } else {
      ownCloudClient_ = OpenAccessAPI::initWithSite(site);
      client = ownCloudClient_;
    }
  }
  if (!client) return;
  // Set even on a client just made for this site, since a reused one may still point elsewhere.
  // The site comes before the token, so the new token is never paired with the former host.
  client->setSite(site);
  client->setAccessToken(accessToken);
}

// ---- local recording ----

int64_t TessaraServiceIntegrator::lrEventCode(uint64_t cmdType) {
  // Two unbinding commands share 0x85A, so a delegate cannot tell them apart by code. The 0 for
  // lrCmdAllRouterUnbindList is still delivered, as onLRResponse does not filter it, and an
  // unlisted command keeps its own number.
  switch (cmdType) {
    case lrCmdLogin:
      return 0x852;
    case lrCmdLogout:
      return 0x853;
    case lrCmdScanStorage:
      return 0x850;
    case lrCmdSetBindConfig:
      return 0x854;
    case lrCmdGetBindConfig:
      return 0x855;
    case lrCmdPlaylist:
      return 0x856;
    case lrCmdPreviewImage:
      return 0x857;
    case lrCmdTimeline:
      return 0x858;
    case lrCmdEventList:
      return 0x859;
    case lrCmdCamUnbind:
    case lrCmdSetUnbindMapping:
      return 0x85A;
    case lrCmdRouterUnbindList:
      return 0x85B;
    case lrCmdAllRouterUnbindList:
      return 0;
    case lrCmdRecordRange:
      return 0x85C;
    case lrCmdDiskUsage:
      return 0x85D;
    case lrCmdConnectionFail:
      return 0x85E;
    default:
      return static_cast<int64_t>(cmdType);
  }
}

void TessaraServiceIntegrator::onLRResponse(const Value& response, uint64_t cmdType, const std::string& no) {
  myDebugPrint(kTrace, "%p <> %s type=%llu no=%s\n", static_cast<void*>(this), __func__,
               static_cast<unsigned long long>(cmdType), no.c_str());
  // std::any stores its own copy of the response, so the delegate may keep it after the call; it
  // has to be read back as a Value.
  if (auto d = _lrDelegate.lock()) d->onTSILR(lrEventCode(cmdType), std::any(response), no);
}

void TessaraServiceIntegrator::onLRTunnelState(const std::string& no, int64_t state, int64_t connType,
                                               const TSIServcInfo& servcInfo, int64_t event, int64_t errorCode) {
  auto d = firstCloud(no);
  if (!d) return;
  // Only a report of a working tunnel may touch the controller and the mark. Failures skip this
  // block and go straight on to onGetTunnelState.
  if (event == 0 && state >= 0) {
    // The record's own tunnel stays in charge: its path and controller are not overwritten.
    if (d->enable_Tunnel && d->deviceObject && !d->tunnelOfLocalRecording) return;
    // A controller made on an earlier tunnel of the local recording controller is open to a port
    // that is closed now, or already serves another tunnel: it must not carry the reads.
    if (d->deviceObject) releaseController(no);
    // Set after the release, so the mark holds for the new tunnel. It lets a later report for the
    // same camera pass the first test above, and it lets onLRTunnelClosed release the controller.
    d->tunnelOfLocalRecording = true;
  }
  onGetTunnelState(no, state, connType, servcInfo, event, errorCode);
}

void TessaraServiceIntegrator::onLRTunnelClosed(const std::string& no) {
  auto d = firstCloud(no);
  // Without the mark the controller runs on the record's own tunnel, which this closing does not
  // concern, so it is left alone.
  if (!d || !d->tunnelOfLocalRecording) return;
  myDebugPrint(kTrace, "%p <> %s no=%s\n", static_cast<void*>(this), __func__, no.c_str());
  releaseController(no);
}

// The bool is the controller's immediate reply. The answer to the login command itself reaches the
// delegate through onLRResponse, as 0x852.
bool TessaraServiceIntegrator::lrInitDeviceWithTessaraId(const std::string& no, bool isSetting) {
  return localRecordingController()->deviceLogInWithTessaraId(no, isSetting);
}

void TessaraServiceIntegrator::lrCloseDeviceWithTessaraId(const std::string& no) {
  localRecordingController()->deviceLogOutWithTessaraId(no);
}

// Returned directly, with no delegate event. Like the other calls here it creates the controller
// if need be, so before loadLocalRecording it asks one that has been given no devices.
Value TessaraServiceIntegrator::lrGetPairedCamList() {
  return localRecordingController()->getPairedCamList();
}

Value TessaraServiceIntegrator::lrGetUnpairCamList() {
  return localRecordingController()->getUnpairCamList();
}

Value TessaraServiceIntegrator::lrGetPairableRouterList() {
  return localRecordingController()->getPairableRouterList();
}

bool TessaraServiceIntegrator::lrAutoDiscover() {
  return localRecordingController()->scanPairingStorage();
}

// No camera number is passed, so the controller applies the settings to the camera its own state
// points at. `enable` travels beside the config, not inside it.
bool TessaraServiceIntegrator::lrSetCamConfig(const std::string& volumeId, const std::string& routerNo, int32_t policy,
                                              bool overwrite, bool enable) {
  camConfigInfo config;
  config.isOverWrite = overwrite;
  config.policy = policy;
  config.UID = volumeId;
  config.routerID = routerNo;
  return localRecordingController()->setBindConfigInfo(config, enable);
}

bool TessaraServiceIntegrator::lrGetCamConfig() {
  return localRecordingController()->getBindConfigInfo();
}

void TessaraServiceIntegrator::lrCloseAllDevices() {
  // Goes through the accessor, so unlike stopLocalRecording above it creates a controller when
  // there is none.
  localRecordingController()->stopLocalRecording();
}

// A request to the cloud, not to the local controller. Without a client nothing is sent, and the
// caller is not told.
void TessaraServiceIntegrator::lrTriggerAccountDevices() {
  if (auto client = recordingCloudClient()) client->oaAPI(39, Value{{"type", "local_recording"}});
}

bool TessaraServiceIntegrator::lrGetPlaylistWithTessaraId(const std::string& no, double start, double end) {
  return localRecordingController()->getM3U8PlayListWithTessaraId(no, start, end);
}

bool TessaraServiceIntegrator::lrGetSnapshotWithTessaraId(const std::string& no, double timestamp) {
  return localRecordingController()->getSnapshotWithTessaraId(no, timestamp);
}

// Takes a single moment, whereas the cloud preview takes a range and a sort order.
bool TessaraServiceIntegrator::lrGetPreviewImageWithTessaraId(const std::string& no, double timestamp) {
  return localRecordingController()->getPreviewImageWithTessaraId(no, timestamp);
}

// One request to the controller with no paging on this side, unlike the cloud timeline, which is
// fetched page by page.
bool TessaraServiceIntegrator::lrGetTimelineListWithTessaraId(const std::string& no, double start, double end) {
  return localRecordingController()->getTimelineListWithTessaraId(no, start, end);
}

bool TessaraServiceIntegrator::lrGetEventListWithTessaraId(const std::string& no, double start, double end) {
  return localRecordingController()->getEventListWithTessaraId(no, start, end);
}

bool TessaraServiceIntegrator::lrGetRecordRangeWithTessaraId(const std::string& no) {
  return localRecordingController()->getRecordRangeWithTessaraId(no);
}

// Asks the cloud for the account's devices first, but does not wait for the answer: the disk query
// goes out at once and may run on the device data already held.
bool TessaraServiceIntegrator::lrGetPairedDiskUsageWithTessaraId(const std::string& storageNo) {
  lrTriggerAccountDevices();
  return localRecordingController()->getPairedDiskUsageWithTessaraId(storageNo);
}

// The result does not depend on volumID. Only the camera number decides, and a mismatch returns
// false before anything is unbound.
bool TessaraServiceIntegrator::lrSetUnbindMappingWithTessaraId(const std::string& no, const std::string& volumID) {
  myDebugPrint(kTrace, "%p <> %s no=%s\n", static_cast<void*>(this), __func__, no.c_str());
  (void)volumID;
  auto& ctrl = localRecordingController();
  // The unbinding acts on the camera open for settings: it must be the camera the caller names.
  if (ctrl->streamerNo() != no) return false;
  return ctrl->camUnbinding();
}

bool TessaraServiceIntegrator::lrGetUnbindMappingList() {
  return localRecordingController()->getAllRouterUnbindMappingList();
}

// ---- the sign-in road's hand-over to the integrator's own recording modules ----

namespace {

// The road names the policy, then the list; the controller takes both at once.
class LocalRecordingHandOver final : public TSILocalRecordingHandOver {
 public:
  explicit LocalRecordingHandOver(std::weak_ptr<TessaraServiceIntegrator> integrator)
      : integrator_(std::move(integrator)) {}
  // Only remembered here; it takes effect when the list arrives, so it must be called before
  // initWithDeviceList.
  void setSupportStoragePolicy(uint64_t policy) override { policy_ = policy; }
  void initWithDeviceList(const Value& deviceInfos) override {
    auto integrator = integrator_.lock();
    if (!integrator) return;
    // loadLocalRecording takes a list it may change, while the caller's is const, so a copy is
    // handed over.
    Value list = deviceInfos;
    integrator->loadLocalRecording(policy_, list);
  }
  // loadLocalRecording already made the integrator the controller's delegate.
  void setDelegateToIntegrator() override {}

 private:
  std::weak_ptr<TessaraServiceIntegrator> integrator_;
  // Matches localRecordingPolicy(false, false), so a list that comes without a policy is loaded
  // with neither router nor cloud recording.
  uint64_t policy_ = 1;
};

// Looks the module up on each call instead of keeping it, so it acts on the same module that
// serves the playlists and timelines. Once the integrator is gone, the calls do nothing.
class CloudRecordingHandOver final : public TSICloudRecordingHandOver {
 public:
  explicit CloudRecordingHandOver(std::weak_ptr<TessaraServiceIntegrator> integrator)
      : integrator_(std::move(integrator)) {}
  void resetSQLiteFile() override {
    if (auto integrator = integrator_.lock()) integrator->duduvEDIModule()->resetSQLiteFile();
  }
  void start(const std::string& token, const std::string& site, const Value& plans) override {
    if (auto integrator = integrator_.lock()) integrator->duduvEDIModule()->start(token, site, plans);
  }

 private:
  std::weak_ptr<TessaraServiceIntegrator> integrator_;
};

}  // namespace

// Gives a factory, not a hand-over. The integrator passed in must already be owned by a
// shared_ptr: otherwise weak_from_this() is empty and each call on the result silently does
// nothing.
std::function<std::shared_ptr<TSILocalRecordingHandOver>(TessaraServiceIntegrator&)> realLocalRecordingHandOver() {
  return [](TessaraServiceIntegrator& integrator) -> std::shared_ptr<TSILocalRecordingHandOver> {
    return std::make_shared<LocalRecordingHandOver>(integrator.weak_from_this());
  };
}

// Each call makes a new object that holds nothing but the weak pointer, so several are
// interchangeable; a local hand-over, by contrast, carries its own policy.
std::function<std::shared_ptr<TSICloudRecordingHandOver>(TessaraServiceIntegrator&)> realCloudRecordingHandOver() {
  return [](TessaraServiceIntegrator& integrator) -> std::shared_ptr<TSICloudRecordingHandOver> {
    return std::make_shared<CloudRecordingHandOver>(integrator.weak_from_this());
  };
}
