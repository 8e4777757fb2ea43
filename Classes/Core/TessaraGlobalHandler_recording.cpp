// The hub's recording services: which cameras use or could use each recording service, service
// changes, the local recording connection, the configuration requests and the bookkeeping of the
// cloud recording client's data updates.
#include <algorithm>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Settings.h"

using platform::Value;

namespace {

// A missing key or a non-object gives a shared null value instead of an error, so lookups can be
// nested without checks between the levels. The result otherwise points into dict and must not
// outlive it.
const Value& field(const Value& dict, const char* key) {
  static const Value none;
  if (!dict.is_object()) return none;
  auto it = dict.find(key);
  return it == dict.end() ? none : *it;
}

// Compares whole strings: a list holding "LR-S" does not match "LR". Entries that are not strings
// are skipped.
bool holdsWord(const Value& list, const std::string& word) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& v) { return v.is_string() && v.get<std::string>() == word; });
}

// The first pairing target of a device: {"tessara_id" of the recorder, "vol_id"}.
const Value& firstTarget(const Value& device) {
  // If any level of lvr_info, streamer or target is missing, field() passes null down the chain
  // and the array test below fails. Further targets after the first are ignored.
  const Value& targets = field(field(field(device, "lvr_info"), "streamer"), "target");
  static const Value none;
  return targets.is_array() && !targets.empty() ? targets[0] : none;
}

// The callers read this value in two ways: a state of 1 counts as subscribed, while the list of
// cameras in use takes any state but 0. A state of 2 would thus appear in the lists of both type 0
// and type 1.
int64_t cnvrState(const Value& device) {
  return platform::intValue(field(field(device, "cnvr_service"), "cnvr_state"));
}

bool isCamera(const Value& device) {
  return platform::stringValue(device, "group") == "CAMERA";
}

int32_t onlineFlag(const Value& device) {
  return platform::boolValue(field(device, "online")) ? 1 : 0;
}

std::shared_ptr<DuduvEDICam> cloudCamera(const Value& d, bool fwNeedUpgrade) {
  return std::make_shared<DuduvEDICam>(platform::stringValue(d, "name"), platform::stringValue(d, "model"),
                                       platform::stringValue(d, "korvono"), platform::stringValue(d, "image"),
                                       platform::stringValue(d, "mac"), false, 0, 2, fwNeedUpgrade, onlineFlag(d));
}

// The setting is read again on each call, so a changed value counts from the next use; the
// fallback applies only if the key is absent.
double recordingSetting(const char* key, double fallback) {
  const Value& r = platform::settings("hub").value("recording", Value::object());
  return r.contains(key) ? platform::doubleValue(r[key]) : fallback;
}

}  // namespace

// ---- answers ----

void TessaraGlobalHandler::answerRecording(const RecordingAnswerTarget& target, uint64_t event, std::any data,
                                           uint64_t recordingType, std::string message) {
  // The target is held weakly. If the page has gone by the time the answer comes, the answer is
  // dropped.
  auto d = target.lock();
  if (!d) return;
  RecordingResponseData r;
  r.event = event;
  r.data = std::move(data);
  r.strMessage = std::move(message);
  r.recordingType = recordingType;
  d->onRecordingDidReceiveData(r);
}

// Sends the answer to the target of the latest request that filled recordingDelegate_, since each
// of those requests overwrites the one before it.
void TessaraGlobalHandler::answerRecordingSlot(uint64_t event, std::any data, uint64_t recordingType,
                                               std::string message) {
  answerRecording(recordingDelegate_, event, std::move(data), recordingType, std::move(message));
}

// ---- the cloud list ----

const Value* TessaraGlobalHandler::cloudDeviceByNumber(const std::string& no) const {
  // The pointer leads into the account's device list, so use it at once and do not keep it across
  // a reload of that list. Entries of another type are passed over, and the first match wins.
  if (!remoteDevice_ || !remoteDevice_->allDevicesArray()) return nullptr;
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    const Value* d = std::get_if<Value>(&e);
    if (d && platform::stringValue(*d, "korvono") == no) return d;
  }
  return nullptr;
}

// Gives an empty string when the camera itself is not in the account's list.
std::string TessaraGlobalHandler::recorderNumberOf(const std::string& cameraNo) const {
  const Value* camera = cloudDeviceByNumber(cameraNo);
  return camera ? platform::stringValue(firstTarget(*camera), "tessara_id") : std::string();
}

// Types 0 and 1 are answered from the account's list: cameras that could use cloud recording, and
// those with it. Types 2 and 3 start from the controller's lists of unpaired and paired cameras
// and take the details from the account. Any other type gives an empty list.
std::vector<std::shared_ptr<DeviceObject>> TessaraGlobalHandler::getCameraByRecordingServiceType(uint64_t type) {
  std::vector<std::shared_ptr<DeviceObject>> out;
  const bool haveList = remoteDevice_ && remoteDevice_->allDevicesArray();
  if (type == 0 || type == 1) {
    if (!haveList) return out;
    for (const auto& e : *remoteDevice_->allDevicesArray()) {
      const Value* d = std::get_if<Value>(&e);
      if (!d || !isCamera(*d)) continue;
      if (type == 0) {
        if (!holdsWord(field(*d, "device_feature"), "CNVR")) continue;
        if (isDeviceSubscribedRecordingService(0, platform::stringValue(*d, "mac"))) continue;
        // The upgrade flag compares two lists: the camera got this far because device_feature
        // holds "CNVR", and it needs newer firmware if feature does not. With "CNVR" in both, the
        // flag is false.
        out.push_back(cloudCamera(*d, !holdsWord(field(*d, "feature"), "CNVR")));
      } else if (cnvrState(*d) != 0) {
        out.push_back(cloudCamera(*d, false));
      }
    }
    return out;
  }
  if (type != 2 && type != 3) return out;
  if (!tsi_) return out;
  const Value listed = type == 2 ? tsi_->lrGetUnpairCamList() : tsi_->lrGetPairedCamList();
  if (!listed.is_array()) return out;
  for (const Value& entry : listed) {
    const Value* d = cloudDeviceByNumber(platform::stringValue(entry, "tessara_no"));
    // A camera the controller lists but the account no longer holds has nothing to show.
    if (!d) continue;
    // Only unpaired cameras can be flagged. With fw_uptodate "0" and device_feature holding just
    // "CNVR" the flag is true; adding "LR-S" to device_feature makes it false.
    const bool upgrade =
        type == 2 && platform::stringValue(*d, "fw_uptodate") == "0" && !holdsWord(field(*d, "device_feature"), "LR-S");
    out.push_back(std::make_shared<LocalRecordingDevObject>(
        platform::stringValue(*d, "name"), platform::stringValue(*d, "korvono"),
        platform::stringValue(firstTarget(*d), "tessara_id"), platform::stringValue(*d, "model"),
        platform::stringValue(*d, "image"), platform::stringValue(*d, "mac"), upgrade, onlineFlag(*d)));
  }
  return out;
}

// Only type 0 can give true. The first device with this MAC decides, even if its state is not 1.
bool TessaraGlobalHandler::isDeviceSubscribedRecordingService(uint64_t type, const std::string& mac) const {
  if (type != 0 || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return false;
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    const Value* d = std::get_if<Value>(&e);
    if (d && platform::stringValue(*d, "mac") == mac) return cnvrState(*d) == 1;
  }
  return false;
}

// One matching device is enough. Type 0 looks for a cloud state of 1, type 1 for the enabled flag
// of the streamer; the device group is not checked.
bool TessaraGlobalHandler::isRecordingSubscribed(uint64_t type) const {
  if ((type != 0 && type != 1) || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return false;
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    const Value* d = std::get_if<Value>(&e);
    if (!d) continue;
    if (type == 0 && cnvrState(*d) == 1) return true;
    if (type == 1 && platform::boolValue(field(field(field(*d, "lvr_info"), "streamer"), "enabled"))) return true;
  }
  return false;
}

// Type 0 is ready without a look at any device. Type 1 needs at least one paired camera whose
// recorder is online.
bool TessaraGlobalHandler::isAnyRecordingDeviceReadyToUse(uint64_t type) {
  if (type == 0) return true;
  if (type != 1) return false;
  for (const auto& cam : getCameraByRecordingServiceType(3))
    if (isDeviceAvailableForShowingRecordingData(1, cam->streamerTessaraNumber)) return true;
  return false;
}

bool TessaraGlobalHandler::isDeviceAvailableForShowingRecordingData(uint64_t type, const std::string& no) const {
  const Value* camera = cloudDeviceByNumber(no);
  if (!camera) return false;
  // A cloud camera keeps no recorder: its data can be shown once it is subscribed and online.
  if (type == 0) return cnvrState(*camera) != 0 && platform::stringValue(*camera, "online") == "1";
  // For local recording the recorder's state decides, not the camera's: an offline camera still
  // passes if its recorder is listed and online. A camera without a recorder, or with one missing
  // from the account, fails.
  const std::string recorder = platform::stringValue(firstTarget(*camera), "tessara_id");
  if (recorder.empty()) return false;
  const Value* r = cloudDeviceByNumber(recorder);
  return r && platform::stringValue(*r, "online") == "1";
}

// ---- update bookkeeping ----

bool TessaraGlobalHandler::isDeviceUpdatingRecodingData(uint64_t, const std::string& no) const {
  if (!dicRecordingUpdateStatusLock_ || !dicRecordingUpdateStatus_) return false;
  std::lock_guard lk(*dicRecordingUpdateStatusLock_);
  return dicRecordingUpdateStatus_->contains(no);
}

// Opens an entry for each device, then lets the client start. An entry goes away when both answers
// are in, when the client did not start the device, or at the timeout. True means that the request
// was taken, not that something started.
bool TessaraGlobalHandler::updateRecordingDataWithDevices(const std::vector<std::string>& numbers, uint64_t type) {
  if (numbers.empty() || !dicRecordingUpdateStatusLock_ || !dicRecordingUpdateStatus_) return false;
  uint64_t generation = 0;
  {
    std::lock_guard lk(*dicRecordingUpdateStatusLock_);
    // Each request gets its own number. Asking again for a device resets its entry to empty, which
    // discards a first answer already held, and gives it the newer number.
    generation = ++updateGeneration_;
    for (const auto& no : numbers) {
      (*dicRecordingUpdateStatus_)[no] = Value::object();
      updateGenerations_[no] = generation;
    }
  }
  std::vector<std::string> started;
  // The client's start only hands the plans to its own worker: it does not block the main thread,
  // and the integrator is kept on the main thread.
  if (type == 0 && tsi_) started = tsi_->startDuduvEDIUpdate(numbers);
  // A device the client will never announce must not stay "updating" for ever.
  for (const auto& no : numbers)
    if (std::find(started.begin(), started.end(), no) == started.end()) endUpdateEntry(no, false);
  // With nothing started, all the entries were already ended above, so there is nothing left to
  // time out.
  if (started.empty()) return true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  recordingUpdateTimer_ = platform::Timer::scheduled(
      recordingSetting("update_timeout_seconds", 600), false,
      [weak, generation, started](platform::Timer&) {
        auto self = weak.lock();
        if (!self || !self->dicRecordingUpdateStatusLock_) return;
        std::vector<std::string> expired;
        {
          // Suppose a device was started under number 5 and asked for again under number 6: this
          // timer still carries 5, finds 6 and leaves the device to the later request. The expired
          // names are only collected here, because endUpdateEntry takes the same lock itself.
          std::lock_guard lk(*self->dicRecordingUpdateStatusLock_);
          for (const auto& no : started) {
            auto it = self->updateGenerations_.find(no);
            if (it != self->updateGenerations_.end() && it->second == generation &&
                self->dicRecordingUpdateStatus_->contains(no))
              expired.push_back(no);
          }
        }
        for (const auto& no : expired) self->endUpdateEntry(no, false);
      },
      weak);
  return true;
}

// Closes an entry without waiting for its missing answers. A notification goes out only if there
// was an entry, so a number given twice, or one already completed, is not announced again.
void TessaraGlobalHandler::endUpdateEntry(const std::string& no, bool hasNewData) {
  if (!dicRecordingUpdateStatusLock_) return;
  bool had = false;
  {
    std::lock_guard lk(*dicRecordingUpdateStatusLock_);
    had = dicRecordingUpdateStatus_->contains(no);
    dicRecordingUpdateStatus_->erase(no);
    updateGenerations_.erase(no);
  }
  // Posted after the lock is released, so an observer can ask for the update state, which takes
  // that lock.
  if (had) postRecordingUpdateStatus(no, hasNewData ? 1 : 0);
}

// Collects the two answers of a device, stored by name. Returns 2 while one is missing, then 1 if
// either brought new data and 0 if neither did. For example, the first name with 0 returns 2, and
// the second with 1 returns 1 and removes the entry.
int TessaraGlobalHandler::isRecordingUpdateFinished(const std::string& no, const std::string& name,
                                                    int64_t hasNewData) {
  if (!dicRecordingUpdateStatusLock_ || !dicRecordingUpdateStatus_) return 2;
  std::lock_guard lk(*dicRecordingUpdateStatusLock_);
  Value& all = *dicRecordingUpdateStatus_;
  // A number nobody asked for gets an entry here too. A repeat of the name already held changes
  // nothing: the first value stays and the result is still 2.
  if (!all.contains(no) || !all[no].is_object() || all[no].empty()) {
    all[no] = Value{{name, hasNewData}};
  } else if (all[no].size() == 1 && !all[no].contains(name)) {
    all[no][name] = hasNewData;
  }
  if (all[no].size() != 2) return 2;
  bool any = false;
  for (const auto& [k, v] : all[no].items()) any = any || platform::intValue(v) == 1;
  // The entry goes before the result is returned, so the device no longer counts as updating when
  // its notification is posted. The generation goes with it, which makes a pending timeout skip
  // the device.
  all.erase(no);
  updateGenerations_.erase(no);
  return any ? 1 : 0;
}

// The posted status has its own scale: result 1 becomes 2, and anything else becomes 0. Callers
// must hold back a result of 2, which means still waiting.
void TessaraGlobalHandler::postRecordingUpdateStatus(const std::string& no, int result) {
  platform::NotificationCenter::defaultCenter().post(
      kDuduvEDIDataStatusNotification, {},
      Value{{"DuduvEDIDataStatus", result == 1 ? 2 : 0}, {"DuduvEDIDataTargetDevice", no}});
}

void TessaraGlobalHandler::recordUpdate(const std::string& no, const char* name, bool hasNewData) {
  const int result = isRecordingUpdateFinished(no, name, hasNewData ? 1 : 0);
  if (result != 2) postRecordingUpdateStatus(no, result);
}

// The notification's own name serves as the key of the answer, so the time and the event
// notification of one device make up the two halves that are awaited.
void TessaraGlobalHandler::onReceiveRecordingUpdateNotification(const platform::Notification& n) {
  if (n.name != kCloudNvrTimeNotification && n.name != kCloudNvrEventNotification) return;
  // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
  // payload ends at the next check.
  const Value* object = std::any_cast<Value>(&n.object);
  if (!object || !object->is_object()) return;
  const std::string no = platform::stringValue(*object, "ID");
  if (no.empty()) return;
  const int result = isRecordingUpdateFinished(no, n.name, platform::intValue(field(*object, "hasNewData")));
  if (result != 2) postRecordingUpdateStatus(no, result);
}

// ---- the local recording connection ----

void TessaraGlobalHandler::initLocalRecordingDeviceWithKorvoNumber(const std::string& no, bool isSetting,
                                                                   std::function<void(bool)> completion) {
  // An open connection to the same device is used again at once. Callers that need a fresh log-in
  // set isLRNeedInitial_ first, which makes this test fail.
  if (!isLRNeedInitial_ && currLRConnectedKorvoNumber_ && *currLRConnectedKorvoNumber_ == no) {
    if (completion) completion(true);
    return;
  }
  // A request for the device already being opened waits for the same log-in.
  if (lrLoggingIn_ && currLRConnectedKorvoNumber_ && *currLRConnectedKorvoNumber_ == no) {
    onLocalRecordingDeviceInitCompletionBlock_.push_back(std::move(completion));
    return;
  }
  if (!isLRNeedInitial_ && !lrLoggingIn_ && currLRConnectedKorvoNumber_) {
    // Open to another device: the connection must move to this one.
    isLRNeedInitial_ = true;
  }
  // Whoever waited for another device's log-in will not get it.
  auto stale = std::move(onLocalRecordingDeviceInitCompletionBlock_);
  // A moved-from vector has no defined content, so it is emptied explicitly before new completions
  // are added.
  onLocalRecordingDeviceInitCompletionBlock_.clear();
  lrLoggingIn_ = false;
  for (auto& c : stale)
    if (c) c(false);
  if (!tsi_) {
    if (completion) completion(false);
    return;
  }
  // The former device is closed before the new one is opened. After a forced log-in both can be
  // the same number, which is then closed and opened again.
  if (currLRConnectedKorvoNumber_) tsi_->lrCloseDeviceWithTessaraId(*currLRConnectedKorvoNumber_);
  currLRConnectedKorvoNumber_ = no;
  // The completion and the flag must be in place before the call below, because the answer can
  // arrive inside it. Set afterwards, they would miss that answer and leave the hub logging in.
  onLocalRecordingDeviceInitCompletionBlock_.push_back(std::move(completion));
  lrLoggingIn_ = true;
  const bool accepted = tsi_->lrInitDeviceWithTessaraId(no, isSetting);
  // A role already held answers inside the call: its completions have run by now.
  if (!lrLoggingIn_) return;
  if (accepted) {
    showProgressHUD(true, 1, std::nullopt, nullptr);
    return;
  }
  // A refused request brings no later answer, so the completion just queued is told false here.
  finishLRConnection(false);
}

// Ends the log-in for everyone who waited for it. The flags are settled and the list is taken out
// before any completion runs, so one that asks for the same device again after a success gets its
// answer at once and can queue new work without disturbing the loop.
void TessaraGlobalHandler::finishLRConnection(bool success) {
  lrLoggingIn_ = false;
  auto waiting = std::move(onLocalRecordingDeviceInitCompletionBlock_);
  onLocalRecordingDeviceInitCompletionBlock_.clear();
  isLRNeedInitial_ = !success;
  for (auto& c : waiting)
    if (c) c(success);
}

void TessaraGlobalHandler::logoutLocalRecordingService(const std::string& no) {
  if (tsi_) tsi_->lrCloseDeviceWithTessaraId(no);
  // Only closing the current device calls for a new log-in; another device's logout leaves the
  // open connection usable.
  if (currLRConnectedKorvoNumber_ && *currLRConnectedKorvoNumber_ == no) isLRNeedInitial_ = true;
  // A camera has a cloud connection of its own to close as well. Recorders and numbers not in the
  // account's list skip this.
  const Value* d = cloudDeviceByNumber(no);
  if (d && isCamera(*d)) camClose(CameraHandler::kTypeCloud, no, true);
}

// ---- configuration requests ----

void TessaraGlobalHandler::getAvailableVolumesWithKorvoNo(const std::string& no, bool isPairing,
                                                          RecordingAnswerTarget d) {
  recordingDelegate_ = d;
  isLRNeedInitial_ = true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  initLocalRecordingDeviceWithKorvoNumber(no, true, [weak, no, isPairing](bool ok) {
    auto self = weak.lock();
    if (!self || !ok || !self->tsi_) return;
    // The filter is set only outside pairing. While pairing, or with an empty number, the earlier
    // value stays as it is.
    if (!isPairing && !no.empty()) self->volumeFilterKorvoNumber_ = no;
    self->showProgressHUD(true, 1, std::nullopt, nullptr);
    self->tsi_->lrTriggerAccountDevices();
  });
}

// Discovery starts only after the trigger has been answered, not right after it was sent.
void TessaraGlobalHandler::didTriggerAccountDevices() {
  if (tsi_) tsi_->lrAutoDiscover();
}

void TessaraGlobalHandler::getPairingConfigWithKorvoNo(const std::string& no, RecordingAnswerTarget d) {
  recordingDelegate_ = d;
  isLRNeedInitial_ = true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  initLocalRecordingDeviceWithKorvoNumber(no, true, [weak](bool ok) {
    auto self = weak.lock();
    if (!self || !ok || !self->tsi_) return;
    // The progress display goes up only if the request was accepted; a refused one leaves the
    // screen as it was.
    if (self->tsi_->lrGetCamConfig()) self->showProgressHUD(true, 1, std::nullopt, nullptr);
  });
}

// Takes no answer target and leaves recordingDelegate_ alone. The hub makes itself the camera's
// delegate before asking, so that the answer has a receiver.
void TessaraGlobalHandler::getLocalRecordingAllConfigWithKorvoNo(const std::string& no) {
  isLRNeedInitial_ = true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  initLocalRecordingDeviceWithKorvoNumber(no, true, [weak, no](bool ok) {
    auto self = weak.lock();
    if (!self || !ok || !self->cameraHandler_) return;
    self->cameraHandler_->setIPCamDelegate(CameraHandler::kTypeCloud, no, std::weak_ptr<CameraHandlerDelegate>(self),
                                           nullptr);
    if (self->cameraHandler_->getFeatureConfigureInfo(no)) self->showProgressHUD(true, 1, std::nullopt, nullptr);
  });
}

void TessaraGlobalHandler::getUnbindedCameraByIsCache(bool fromCache, RecordingAnswerTarget d) {
  recordingDelegate_ = d;
  if (fromCache && arUnbindedCameras_) {
    // The receiver takes what it needs during the call: the kept list goes with this answer.
    auto kept = std::move(*arUnbindedCameras_);
    // The kept list serves one answer only. The next request, even one that allows the cache, goes
    // to the integrator unless the list has been filled again.
    arUnbindedCameras_.reset();
    answerRecording(d, 0x107, std::any(std::move(kept)), 1);
    return;
  }
  if (tsi_ && tsi_->lrGetUnbindMappingList()) {
    // The command code is set only once the request is accepted. While it stands, the progress
    // poll skips its ticks, so a refused request must not leave it behind.
    currExecuteCommand_ = kCommandUnbindedCameras;
    showProgressHUD(true, 1, std::nullopt, nullptr);
  }
}

// ---- service changes ----

void TessaraGlobalHandler::setRecordingService(const std::vector<tsiCNVRService>& services, uint64_t type,
                                               RecordingAnswerTarget d) {
  // This overload changes cloud plans and accepts type 0 only; the one for local configurations
  // turns type 0 away.
  if (services.empty() || type != 0) return;
  // The code marks the change as open. It holds back the progress poll and tells
  // didDuduvEDIServiceSetFinished that the answer can wait for the reload.
  currExecuteCommand_ = kCommandRecordingService;
  recordingDelegate_ = d;
  recordingServiceMessage_.clear();
  showProgressHUD(true, 1, std::nullopt, nullptr);
  if (tessaraAccountHandler_ && tessaraAccountHandler_->setDuduvEDIService(services)) return;
  // Nothing went out: nothing would ever answer.
  currExecuteCommand_ = kCommandNone;
  showProgressHUD(false, 1, std::nullopt, nullptr);
  answerRecording(d, 0x101, {}, 0);
}

// A failure is answered at once. A success only stores the message while the change is still
// marked as open; if the mark is gone, it is answered directly.
void TessaraGlobalHandler::didDuduvEDIServiceSetFinished(bool ok, const std::string& message) {
  if (!ok) {
    serviceChangeAnswerLater(false);
    return;
  }
  // The cloud reloads the device list after the change; the one answer waits for it, so the page
  // that asked sees the new plans.
  recordingServiceMessage_ = message;
  if (currExecuteCommand_ != kCommandRecordingService) answerRecordingSlot(0x100, {}, 0, message);
}

// Gives the one final answer, 0x100 for success or 0x101 for failure. The code is cleared before
// the receiver is called, so a request made from the answer keeps its own code. The message is
// cleared after use so that it does not reach a later answer.
void TessaraGlobalHandler::serviceChangeAnswerLater(bool success) {
  currExecuteCommand_ = kCommandNone;
  showProgressHUD(false, 1, std::nullopt, nullptr);
  answerRecordingSlot(success ? 0x100 : 0x101, {}, 0, recordingServiceMessage_);
  recordingServiceMessage_.clear();
}

void TessaraGlobalHandler::setRecordingService(const std::vector<std::shared_ptr<LocalRecordingConfig>>& configs,
                                               uint64_t type, RecordingAnswerTarget d) {
  // Only the first configuration is applied; any others in the list are ignored.
  if (configs.empty() || !configs.front() || type == 0) return;
  currExecuteCommand_ = kCommandRecordingService;
  recordingDelegate_ = d;
  isLRNeedInitial_ = true;
  // The lambda keeps its own share of the configuration, since the log-in may finish long after
  // the caller has dropped the list.
  const std::shared_ptr<LocalRecordingConfig> config = configs.front();
  const std::string streamer = config->getStreamerKorvoNo();
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  initLocalRecordingDeviceWithKorvoNumber(streamer, true, [weak, config, streamer](bool ok) {
    auto self = weak.lock();
    if (!self || !ok || !self->tsi_) return;
    bool accepted = false;
    if (config->isEnable()) {
      const auto& volume = config->getVolume();
      accepted = self->tsi_->lrSetCamConfig(volume->getVolumeID(), config->getRecorderKorvoNo(),
                                            static_cast<int32_t>(config->getPolicy()), volume->fullPolicy() == 0, true);
    } else {
      // The volume of the camera's pairing as the account lists it (the last entry of that number).
      std::string volumeId;
      // Unbinding needs the volume as well as the camera. Each matching entry overwrites the one
      // before it, and a camera missing from the list leaves the volume id empty.
      if (self->remoteDevice_ && self->remoteDevice_->allDevicesArray())
        for (const auto& e : *self->remoteDevice_->allDevicesArray()) {
          const Value* dev = std::get_if<Value>(&e);
          if (dev && platform::stringValue(*dev, "korvono") == streamer)
            volumeId = platform::stringValue(firstTarget(*dev), "vol_id");
        }
      accepted = self->tsi_->lrSetUnbindMappingWithTessaraId(streamer, volumeId);
    }
    if (accepted) self->showProgressHUD(true, 1, std::nullopt, nullptr);
  });
}
