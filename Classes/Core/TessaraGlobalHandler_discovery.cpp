// The local discovery road of the hub: scans by type, the device commands of the local list, the
// password prompt and the setup wizard through the discovery handler, and the handler's answers as
// WCPResponseData for the one registered discovery page. Main thread only; the delayed starts and
// answers are run-loop timers, never a blocked thread.
#include <algorithm>
#include <string_view>
#include <utility>

#include "SetupCameraSeam.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/MacAddress.h"
#include "platform/foundation/RunLoop.h"

namespace {

std::string textOr(const std::optional<std::string>& t) {
  return t.value_or("");
}

// A MAC address as the discovery compares it: without separators, hex digits upper-cased.
std::string bareUpperMac(std::string_view mac) {
  return platform::mac::bare(mac, platform::mac::Drop::Separators);
}

// The pages show a failure's text as their alert's only line: a failure the device or the discovery
// reported without one says what failed instead of raising an empty alert.
std::string failureText(const std::string& message, const char* fallbackKey) {
  return message.empty() ? platform::localizedString(fallbackKey) : message;
}

}  // namespace

void TessaraGlobalHandler::answerWCP(uint64_t event, const std::string& message, std::any data) {
  WCPResponseData r;
  r.event = event;
  r.strMessage = message;
  r.data = std::move(data);
  if (auto screen = wcpDelegate()) screen->onWCPDidReceiveData(r);
}

void TessaraGlobalHandler::setWCPHandler(std::shared_ptr<WCPHandler> handler) {
  wcpHandler_ = std::move(handler);
  if (wcpHandler_) wcpHandler_->setDelegate(std::weak_ptr<WCPHandlerDelegate>(shared_from_this()));
  setDiscoveryCommandSeam(setupcamera::makeSeam(weak_from_this()));
}

void TessaraGlobalHandler::setCurrentSetupDevMac(std::optional<std::string> v) {
  // A MAC with colons or in lower case would never end a setup scan early (the discovery compares
  // bare upper-case digits), and the scan's answer would not know the device in setup.
  if (v) v = bareUpperMac(*v);
  currentSetupDevMac_ = std::move(v);
}

void TessaraGlobalHandler::scanWCPDeviceByTimeInterval(double seconds, bool isCheckPW, int64_t scanType,
                                                       std::weak_ptr<WCPDelegate> delegate) {
  // A list's own scan (the local list's refresh, which a sign-in or a binding's list sets off on
  // tablets) owns no command code: a binding, password check or live-view preparation in flight
  // keeps its own, as it does when the scan answers. Cleared, the bound list's answer came back as
  // a plain sign-in answer and the wizard never reached its finish page. Only a former scan's code
  // ends here.
  if (scanType == 1 || scanType == 2 || scanType == 3 || currExecuteCommand_ == kCommandScanNewDevices ||
      currExecuteCommand_ == kCommandScanSetupDevice)
    currExecuteCommand_ = kCommandNone;
  wcpDelegate_ = std::move(delegate);
  if (!wcpHandler_) return;
  const std::string filter = textOr(currentSetupDevMac_);
  std::weak_ptr<WCPHandler> handler = wcpHandler_;
  switch (scanType) {
    case 1:
    case 2: {
      currExecuteCommand_ = kCommandScanNewDevices;
      showProgressHUD(true, 1, std::nullopt, nullptr);
      // One target: the discovery ends at the device the filter names (the device in setup), or at
      // the first device to answer when none is named.
      const bool oneTarget = scanType == 1;
      if (scanStartTimer_) scanStartTimer_->invalidate();
      scanStartTimer_ = platform::Timer::scheduled(
          kScanStartDelaySeconds, false,
          [handler, seconds, isCheckPW, oneTarget, filter](platform::Timer&) {
            if (auto h = handler.lock()) h->scanWCPDevice(seconds, isCheckPW, false, oneTarget, false, filter);
          },
          weak_from_this());
      return;
    }
    case 3: {
      currExecuteCommand_ = kCommandScanSetupDevice;
      showProgressHUD(true, 1, platform::localizedString("BLE_VERIFY_WIRELESS_SETTINGS"), nullptr);
      platform::RunLoop::main().post([handler, seconds, isCheckPW, filter] {
        if (auto h = handler.lock()) h->scanWCPDevice(seconds, isCheckPW, false, false, false, filter);
      });
      return;
    }
    default:
      wcpHandler_->scanWCPDevice(seconds, isCheckPW, false, false, true, filter);
      return;
  }
}

void TessaraGlobalHandler::setDevice(const DeviceWCPInfo& device, const std::string& newPassword,
                                     const std::string& originPassword, std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  if (!wcpHandler_) return;
  if (wcpHandler_->setDeviceNewPassword(newPassword, originPassword, textOr(device.model()), textOr(device.mac()))) {
    showProgressHUD(true, 5, std::string("0.6"), nullptr);
    return;
  }
  // Not sent: the page hears the failure (from the loop, not inside its own call) instead of waiting
  // for an answer that cannot come.
  std::weak_ptr<TessaraGlobalHandler> self = weak_from_this();
  platform::RunLoop::main().post([self] {
    if (auto s = self.lock()) s->answerWCP(0x104, platform::localizedString("could_not_connect_device_content"));
  });
}

void TessaraGlobalHandler::checkDeviceInternetConnectivity(const DeviceWCPInfo& device, double /*seconds*/,
                                                           std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  // The device is always given 10 s, whatever the page asked for.
  if (wcpHandler_ && wcpHandler_->checkDeviceInternetConnectivity(10, textOr(device.model()), textOr(device.mac())))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::getDeviceTessaraInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  if (wcpHandler_ && wcpHandler_->getTessaraInfoOfWCPDevice(textOr(device.model()), textOr(device.mac()), false))
    showProgressHUD(true, 1, platform::localizedString("BLE_GETTING_DEVICE_INFO"), nullptr);
}

void TessaraGlobalHandler::getDeviceNetworkInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  if (wcpHandler_ && wcpHandler_->getDeviceNetworkInfo(textOr(device.model()), textOr(device.mac())))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::checkDevicePasswordCorrect(const DeviceWCPInfo& device,
                                                      std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  if (wcpHandler_ && wcpHandler_->checkDevicePassword(textOr(device.model()), textOr(device.mac())))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::prepareLiveViewInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  currExecuteCommand_ = kCommandPrepareLiveView;
  if (isDeviceBindedToCurrentSignInAccount(device)) saveRemoteDevicePasswordIntoCache(device);
  if (wcpHandler_ && wcpHandler_->getDeviceNetworkInfoV2(textOr(device.model()), textOr(device.mac()))) {
    isNeedReSelect_ = false;
    showProgressHUD(true, 1, std::nullopt, nullptr);
  }
}

void TessaraGlobalHandler::setDevice(const DeviceWCPInfo& device,
                                     const std::shared_ptr<const tsiDeviceNetInfo>& internetType,
                                     std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  if (wcpHandler_ && wcpHandler_->setDeviceInternetType(internetType, textOr(device.model()), textOr(device.mac())))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

bool TessaraGlobalHandler::isDevicePasswordSaved(const DeviceWCPInfo& device) {
  return wcpHandler_ && wcpHandler_->isDevicePasswordSaved(textOr(device.mac()));
}

bool TessaraGlobalHandler::saveDevice(const DeviceWCPInfo& device, const std::string& password, int location) {
  return wcpHandler_ && wcpHandler_->saveDevicePasswordToLocation(password, location, textOr(device.mac()));
}

std::optional<std::string> TessaraGlobalHandler::getDevicePasswordWithMac(const std::string& mac) {
  return wcpHandler_ ? wcpHandler_->getDevicePasswordWithMac(mac) : std::nullopt;
}

bool TessaraGlobalHandler::removePasswordInLocation(int location, const std::string& mac) {
  if (wcpHandler_) wcpHandler_->removePasswordInLocation(location, {mac});
  return true;
}

// ---- answers ----

void TessaraGlobalHandler::didCheckDevicePasswordFinished(bool success, const std::string& message) {
  answerWCP(success ? 0x101 : 0x102, message);
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::didSetDevicePasswordFinished(bool success, const std::string& message) {
  if (!success) {
    answerWCP(0x104, message);
    showProgressHUD(false, 1, std::nullopt, nullptr);
    return;
  }
  isNeedRefresh_ = true;
  isNeedReSelect_ = true;
  // The device restarts its services with the new password: the page hears of it 10 s later,
  // while the run loop goes on (the main thread used to sleep through those 10 s).
  if (passwordChangeTimer_) passwordChangeTimer_->invalidate();
  std::weak_ptr<TessaraGlobalHandler> self = weak_from_this();
  passwordChangeTimer_ = platform::Timer::scheduled(
      kPasswordChangeAnswerDelaySeconds, false,
      [self, message](platform::Timer&) {
        auto s = self.lock();
        if (!s) return;
        s->answerWCP(0x103, message);
        s->showProgressHUD(false, 1, std::nullopt, nullptr);
      },
      self);
}

void TessaraGlobalHandler::didGetDeviceInternetConnectivity(bool success, const std::string& message) {
  answerWCP(success ? 0x105 : 0x106, message);
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::didGetDeviceInternetInfoFinished(bool success, const std::string& message) {
  if (success && currExecuteCommand_ == kCommandPrepareLiveView) {
    currExecuteCommand_ = kCommandNone;
    // A camera the integrator could not take (no camera model, no family it can speak) has no
    // live view to open: the page hears the failure instead of a ready answer.
    if (wcpHandler_ && wcpHandler_->addLiveViewInfo())
      answerWCP(0x10D, message);
    else
      answerWCP(0x108, platform::localizedString("could_not_connect_device_content"));
  } else if (success) {
    answerWCP(0x107, message, wcpHandler_ ? wcpHandler_->currWCPDeviceNetworkInfo() : nullptr);
  } else {
    answerWCP(0x108, failureText(message, "could_not_connect_device_content"));
  }
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::didSetDeviceInternetTypeFinished(bool success, const std::string& message) {
  answerWCP(success ? 0x109 : 0x10A, message);
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::didGetDeviceTessaraInfoFinished(bool success, const std::string& message) {
  if (currExecuteCommand_ == 0x103) {
    if (success) {
      bindWithRegistrationInfo();
    } else {
      // The binding asked for the read: it fails as a binding, to the screen that asked to bind
      // (the discovery screen may have left long ago), and the binding's command and ring end.
      failBinding(message.empty() ? platform::localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED")
                                  : message);
    }
    return;
  }
  answerWCP(success ? 0x10B : 0x10C,
            success ? message : failureText(message, "ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::onDiscoverDeviceByWCP(const std::optional<std::vector<DeviceWCPInfo>>& devices) {
  // While a new-device scan waits to start, the scan it replaces (the list's real-time scan) may
  // still report: that list is not this scan's answer. Taken as one, it told the wizard there was
  // no new camera, or opened the password page before this scan began, and its start then replaced
  // the controller while the page sent the camera its password. Once the scan starts, the old
  // controller is gone and cannot report any more.
  if (scanStartTimer_ && scanStartTimer_->isValid()) return;
  // A scan's answer ends only a scan: a binding, password check or live-view preparation started
  // while the list's scan still runs keeps its code (a cleared binding code turned the bound list's
  // answer into a plain sign-in answer, so the screen bound the device again).
  const uint64_t command = currExecuteCommand_;
  if (command == kCommandScanNewDevices || command == kCommandScanSetupDevice) currExecuteCommand_ = kCommandNone;
  const std::vector<DeviceWCPInfo> found = devices.value_or(std::vector<DeviceWCPInfo>{});
  if (command == kCommandScanNewDevices) {
    // With the device in setup known by its MAC (its QR code), only that device is offered: another
    // new camera of the same model on the network is not the one the user is setting up.
    const std::string setupMac = textOr(currentSetupDevMac_);
    std::vector<DeviceWCPInfo> fresh;
    for (const auto& d : found)
      if (!d.hasPW() && (setupMac.empty() || bareUpperMac(textOr(d.mac())) == setupMac)) fresh.push_back(d);
    answerWCP(0x100, "", fresh);
    showProgressHUD(false, 1, std::nullopt, nullptr);
    return;
  }
  if (command == kCommandScanSetupDevice) {
    std::optional<DeviceWCPInfo> match;
    for (const auto& r : found) {
      if (r.hasPW()) continue;
      if (!currDeviceWCPInfo_) {
        const auto& f = r.feature();
        const bool ble = f && std::find(f->begin(), f->end(), "BLE") != f->end();
        if (ble && r.model() && r.model() == currentSetupDevModel_) match = r;
      } else if (r.model() == currDeviceWCPInfo_->model() && r.hwVer() && currDeviceWCPInfo_->hwVer() &&
                 r.hwVer()->rfind(*currDeviceWCPInfo_->hwVer(), 0) == 0) {
        match = r;
      }
      if (match) break;
    }
    if (match) setSetupDeviceInfo(match);
    answerWCP(0x100, "", match ? std::any(*match) : std::any());
    showProgressHUD(false, 1, std::nullopt, nullptr);
    return;
  }
  if (isInSetupFlow_) return;
  tessaraDevices::Entries withPassword;
  for (const auto& d : found)
    if (d.hasPW()) withPassword.emplace_back(d);
  if (localDevice_) localDevice_->removeObjects();
  localDevice_ = std::make_shared<tessaraDevices>(std::move(withPassword));
  answerWCP(0x100, "");
}

void TessaraGlobalHandler::setDeviceDiscovered(const DeviceWCPInfo& device) {
  if (!localDevice_ || !localDevice_->allDevicesArray()) return;
  std::vector<DeviceWCPInfo> archive;
  for (auto& entry : *localDevice_->allDevicesArray()) {
    auto* record = std::get_if<DeviceWCPInfo>(&entry);
    if (!record) continue;
    // The screens hold copies: the container's own record is the one marked.
    if (record->mac() == device.mac()) record->setDeviceDiscovered();
    archive.push_back(*record);
  }
  if (wcpHandler_) wcpHandler_->setWCPDeviceToUserDefault(archive);
}
