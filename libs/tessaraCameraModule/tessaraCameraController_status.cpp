// Status: the camera's endless "key=value" notification stream merged into "UPDATE_CAM_STATUS",
// and the one-shot SD-card play-status read of the same address.
#include "libs/myDebugModule/myDebug.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;

namespace {
constexpr const char* kNotifyPath = "/config/notify_stream.cgi";
}

// The connection object is created on the first call and reused afterwards, and it gets only a
// weak pointer to this controller, so the two do not keep each other alive. Without the "STATUS"
// feature the object exists but is not connected.
void tessaraCameraController::getCamNotifStream() {
  if (!camNotifStreamConnection_)
    camNotifStreamConnection_ = myCamNotificationStreaming::initWithDelegate(
        std::weak_ptr<CamNotificationStreamingDelegate>(shared_from_this()));
  if (!hasFeature("STATUS")) return;
  camNotifStreamConnection_->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  camNotifStreamConnection_->setDeviceKey(strCurrentTessaraNO_);
  const std::string plain = getURL(kNotifyPath, false);
  // These two families try the address built with true first and hand over the plain one as the
  // last argument; the others pass the plain address in both places.
  const bool secure = family_ == Family::Tavra || family_ == Family::Ganto;
  const std::string first = secure ? getURL(kNotifyPath, true) : plain;
  camNotifStreamConnection_->connectWithURL(first, kRequestTimeout, "admin", devicePassword_, plain);
}

void tessaraCameraController::getCamSDCardPlayStatus() {
  auto& m = slot(Slot::SDCardPlayStatus);
  if (!m) m = makeModule();
  if (!hasFeature("STATUS")) return;
  m->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  const std::string plain = getURL(kNotifyPath, false);
  const bool secure = family_ == Family::Tavra || family_ == Family::Ganto;
  const std::string first = secure ? getURL(kNotifyPath, true) : plain;
  // The local copy is a second owner, so the module outlives connectWithURL even if its slot is
  // emptied during the call.
  auto keep = m;
  keep->connectWithURL(first, kRequestTimeout, "admin", devicePassword_, 1024, 0, "get", std::nullopt, plain);
}

void tessaraCameraController::onCamNotiStreamingDidReceiveData(const Value& changes) {
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  if (isSetupLoggingActivate_) setupLog(3, "responseData=" + platform::describe(changes));
  if (!changes.is_object() || changes.empty()) return;
  // The merge starts from the stored status, because a notification may carry just a few keys:
  // stored a=1, b=2 with a change of b=3 gives a=1, b=3. Both config entries are set before the
  // event goes out, so a delegate reading them sees the new state.
  Value status = myConfigDic_->contains("UPDATE_CAM_STATUS") && (*myConfigDic_)["UPDATE_CAM_STATUS"].is_object()
                     ? (*myConfigDic_)["UPDATE_CAM_STATUS"]
                     : Value::object();
  for (const auto& [key, value] : changes.items()) status[key] = value;
  setConfig("UPDATE_CAM_STATUS", std::move(status));
  setConfig("TYPE", "UPDATE_CAM_STATUS");
  myDelegateSendEvent(kEventCamStatus);
}
