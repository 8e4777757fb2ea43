// Delayed release of H.264 frame extractors. A camera's extractor that is replaced or torn down
// may still have a decoded frame on its way to the main thread; it is kept at least
// kExtractorKeep before its decode thread is stopped, so it lives 10 to 20 s after release. The
// release timer runs only while the queue holds something.
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"

void TessaraServiceIntegrator::onTimertoReleaseH264(const std::shared_ptr<myH264VideoFrameExtractor>& extractor) {
  auto& loop = platform::RunLoop::main();
  const auto now = loop.now();
  while (!_h264Array.empty() && now - _h264Array.front().first >= kExtractorKeep) {
    auto old = std::move(_h264Array.front().second);
    _h264Array.pop_front();
    if (old) old->stopDecodeThread();
  }
  if (extractor) {
    // An extractor that streams by HLS is not queued (dropping it stops it).
    if (extractor->isEnableHLS()) return;
    if (!releaseTimerRunning()) {
      std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
      _releaseH264Timer = platform::Timer::scheduled(
          kReleaseTimerSeconds, /*repeats=*/true,
          [self](platform::Timer&) {
            if (auto s = self.lock()) s->onTimertoReleaseH264(nullptr);
          },
          std::weak_ptr<const void>(self), loop);
    }
    _h264Array.emplace_back(now, extractor);
    return;
  }
  if (_h264Array.empty()) stopReleaseTimer();
}

void TessaraServiceIntegrator::stopReleaseTimer() {
  if (_releaseH264Timer) _releaseH264Timer->invalidate();
  _releaseH264Timer.reset();
}

bool TessaraServiceIntegrator::isEnableHLS(const tessaraDevice& device) const {
  // The feature file's type-1 list for the model decides; without the feature file no model
  // streams by HLS. Records carry no "agent_ver", so the model's "default" entry answers.
  if (!_featureman) return false;
  const platform::Value list = _featureman->getDeviceConfigWithType(
      1, platform::stringValue(device.device_info, "model_name"), device.hw_ver,
      platform::stringValue(device.device_info, "agent_ver"));
  if (!list.is_array()) return false;
  for (const auto& e : list)
    if (e.is_string() && e.get_ref<const std::string&>() == "HLS") return true;
  return false;
}

std::shared_ptr<myH264VideoFrameExtractor> TessaraServiceIntegrator::makeExtractor(const tessaraDevice& device) {
  const bool hls = isEnableHLS(device) && device.connectionType == 1;
  auto self = weak_from_this().lock();
  return myH264VideoFrameExtractor::initWithDelegate(std::weak_ptr<myH264VideoFrameExtractorDelegate>(self), hls,
                                                     /*withRelay=*/false);
}
