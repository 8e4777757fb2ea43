// Binding a device found on the local network to the signed-in account: the device's cloud
// information is read over the discovery road, the cloud binds it with the device's local password,
// and the new list answers the screen. The ring moves 10 % -> 40 % -> 70 % on the way.
#include "TessaraAccountHandler.h"
#include "TessaraGlobalHandler.h"
#include "WCPHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"

namespace {
constexpr uint64_t kBindingCmdBindSignIn = 0x102;
constexpr uint64_t kBindingCmdBind = 0x103;
constexpr uint64_t kRingProgress = 5;
const char* const kConnectivityFailed = "ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED";
constexpr int kBindingReadRetries = 10;
constexpr double kBindingReadRetrySeconds = 0.5;

// The one binding whose read waits for the discovery road (a hub binds one device at a time).
struct BindingReadRetry {
  std::shared_ptr<platform::Timer> timer;
  int tries = 0;
};
BindingReadRetry& bindingReadRetry() {
  static BindingReadRetry r;
  return r;
}
}  // namespace

bool TessaraGlobalHandler::readBindingInfo(const std::string& model, const std::string& mac, bool renew) {
  if (bindingDiscoveryRead_) return bindingDiscoveryRead_(model, mac, renew);
  return wcpHandler_ && wcpHandler_->getTessaraInfoOfWCPDevice(model, mac, renew);
}

std::string TessaraGlobalHandler::setupDeviceHostName() const {
  if (setupDeviceHostName_) return setupDeviceHostName_();
  if (!wcpHandler_ || !wcpHandler_->currWCPDeviceRegistrationInfo()) return {};
  return wcpHandler_->currWCPDeviceRegistrationInfo()->hostName();
}

void TessaraGlobalHandler::bindDevice(const DeviceWCPInfo& device, std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  renewDFP_ = false;
  if (isSignIn()) {
    auto& retry = bindingReadRetry();
    if (retry.timer) retry.timer->invalidate();
    retry.timer.reset();
    currExecuteCommand_ = kBindingCmdBind;
    if (readBindingInfo(device.model().value_or(""), device.mac().value_or(""), false)) {
      retry.tries = 0;
      showProgressHUD(true, kRingProgress, std::string("0.1"), nullptr);
      return;
    }
    // The read did not go out: just after a sign-in the discovery road is being rebuilt (on
    // tablets the master list's scan follows at once), so it is asked again shortly. A road that
    // stays away ends in the failure answer instead of a wait for an answer that never comes.
    if (retry.tries++ < kBindingReadRetries) {
      std::weak_ptr<TessaraGlobalHandler> self = weak_from_this();
      std::weak_ptr<TessaraAccountDelegate> screen = tessaraAccountDelegate_;
      retry.timer = platform::Timer::scheduled(
          kBindingReadRetrySeconds, false,
          [self, device, screen](platform::Timer&) {
            auto s = self.lock();
            if (s && s->currExecuteCommand_ == kBindingCmdBind) s->bindDevice(device, screen);
          },
          self);
      return;
    }
    retry.tries = 0;
    currExecuteCommand_ = kCommandNone;
    answerAccount(0x107, platform::localizedString(kConnectivityFailed));
    return;
  }
  // Signed out: sign in again with the stored account; the loaded list goes on with the read.
  currExecuteCommand_ = kBindingCmdBindSignIn;
  setSetupDeviceInfo(device);
  showProgressHUD(true, 1, std::nullopt, nullptr);
  if (!tessaraAccountHandler_) return;
  const auto stored = TessaraAccountHandler::storedAccount();
  tessaraAccountHandler_->signOutWithClearAccount(false);
  tessaraAccountHandler_->signInToTessaraByAccount(stored ? stored->account : std::string(),
                                                   stored ? stored->password : std::string());
}

void TessaraGlobalHandler::bindWithRegistrationInfo() {
  showProgressHUD(false, kRingProgress, std::string("0.1"), nullptr);
  showProgressHUD(true, kRingProgress, std::string("0.4"), nullptr);
  const auto& info = wcpHandler_ ? wcpHandler_->currWCPDeviceRegistrationInfo() : nullptr;
  const std::string mac = wcpHandler_ ? platform::stringValue(wcpHandler_->currWCPDeviceInfo(), "WCP_DEVICE_MAC") : "";
  const std::string password = wcpHandler_ ? wcpHandler_->getDevicePasswordWithMac(mac).value_or("") : "";
  if (info && tessaraAccountHandler_ && tessaraAccountHandler_->bindDevice(*info, password)) return;
  failBinding(platform::localizedString(kConnectivityFailed));
}

void TessaraGlobalHandler::failBinding(const std::string& message) {
  bindingRefreshTimer_.reset();
  currExecuteCommand_ = kCommandNone;
  answerAccount(0x107, message);
  showProgressHUD(false, kRingProgress, std::nullopt, nullptr);
}

void TessaraGlobalHandler::didDeviceBindingFinished(bool success, const std::string& message) {
  if (!success) {
    failBinding(message);
    return;
  }
  isNeedReSelect_ = true;
  showProgressHUD(false, kRingProgress, std::string("0.4"), nullptr);
  showProgressHUD(true, kRingProgress, std::string("0.7"), nullptr);
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  bindingRefreshTimer_ = platform::Timer::scheduled(
      kBindingRefreshDelay, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->refreshDeviceList();
      },
      weak_from_this());
}

void TessaraGlobalHandler::didDeviceBindingFailedWithDFPError() {
  if (!renewDFP_) {
    // The device's token may be stale: ask it once more for a renewed one.
    renewDFP_ = true;
    const platform::Value current = wcpHandler_ ? wcpHandler_->currWCPDeviceInfo() : platform::Value::object();
    if (readBindingInfo(platform::stringValue(current, "WCP_DEVICE_MODEL"),
                        platform::stringValue(current, "WCP_DEVICE_MAC"), true))
      return;
  }
  failBinding(platform::localizedString(kConnectivityFailed));
}
