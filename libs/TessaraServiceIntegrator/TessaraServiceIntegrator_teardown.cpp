// Per-device teardown and the automatic restore of a dropped camera connection.
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;

namespace {
const std::string kRestoreSelector = "restoreConn";

// Queue codes of a camera waiting for its tunnel.
constexpr int64_t kQueueStandardVideo = 0;
constexpr int64_t kQueueAudio = 2;
constexpr int64_t kQueueSnapshot = 3;
}  // namespace

void TessaraServiceIntegrator::releaseController(std::string_view tessaraNo) {
  std::shared_ptr<tessaraDevice> device;
  for (const auto& d : _loginResult) {
    if (d->tessara_no == tessaraNo) {
      device = d;
      break;
    }
  }
  if (!device) return;
  myDebugPrint(kTrace, "%p >> %s no=%s\n", static_cast<void*>(this), __func__, device->tessara_no.c_str());
  // A router close still waiting was meant for the tunnel going now, not for the next one.
  cancelRouterClose(device->tessara_no);
  device->enable_Tunnel = false;
  device->tunnel_info = Value::object();
  device->connectionType = 0;
  device->initObject = false;
  device->tunnelOfLocalRecording = false;
  // The parts are taken off the record before they are told to stop, so a callback they make
  // meanwhile finds the record already torn down.
  const TSIDeviceObject controller = device->deviceObject;
  device->deviceObject.reset();
  controller.disconnect();
  if (auto extractor = std::move(device->h264Object)) {
    device->h264Object.reset();
    onTimertoReleaseH264(extractor);
  }
  device->firstH264 = false;
  if (auto twoway = std::move(device->twowayObject)) {
    device->twowayObject.reset();
    twoway->stopRecording();
    twoway->setDelegate({});
  }
  device->device_login = false;
  device->cmdQueue = Value::array();
}

void TessaraServiceIntegrator::scheduleRestore(const std::shared_ptr<tessaraDevice>& device) {
  if (!device) return;
  std::weak_ptr<tessaraDevice> weakDevice = device;
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(self), kRestoreDelaySeconds,
      [self, weakDevice] {
        auto s = self.lock();
        auto d = weakDevice.lock();
        if (s && d) s->restoreConn(d);
      },
      kRestoreSelector);
}

void TessaraServiceIntegrator::cancelRestores() {
  platform::cancelPreviousPerformRequests(this, kRestoreSelector);
}

size_t TessaraServiceIntegrator::pendingRestores() const {
  return platform::pendingPerformRequests(this);
}

void TessaraServiceIntegrator::restoreConn(const std::shared_ptr<tessaraDevice>& device) {
  // A restore belongs to the record it was scheduled for: once sign-out, refresh or release has
  // dropped that record it must not act, least of all on a new record of the same number.
  if (!device || !inRegistry(device.get())) return;
  myDebugPrint(kTrace, "%p >> %s no=%s\n", static_cast<void*>(this), __func__, device->tessara_no.c_str());
  const bool camera = device->device_type == tessaraDevice::kTypeCamera;
  if (device->connectionType == 0) {
    const std::string number = device->tessara_no;
    // Only a tunnel that is up goes; a request under way keeps what waits for it.
    if (device->enable_Tunnel) closeTunnel(number);
    if (camera) {
      if (device->mainConn) {
        device->cmdQueue.push_back(device->lastResolution.empty() ? Value(kQueueStandardVideo)
                                                                  : Value(device->lastResolution));
      } else {
        device->cmdQueue.push_back(kQueueSnapshot);
      }
      if (device->audioConn) device->cmdQueue.push_back(kQueueAudio);
    }
    buildTunnel(number);
  } else if (camera) {
    if (device->h264Object) {
      onTimertoReleaseH264(device->h264Object);
      device->h264Object = makeExtractor(*device);
      device->firstH264 = true;
    }
    if (auto controller = device->deviceObject.camera()) {
      controller->disconnectVideoStream();
      if (!device->lastResolution.empty()) {
        controller->getVideoStream(device->lastResolution);
      } else {
        controller->getSDVideoStream();
      }
      if (device->audioConn) {
        controller->disconnectAudioStream();
        controller->getAudioStream();
      }
    }
  }
  device->protectTimes += 1;
}
