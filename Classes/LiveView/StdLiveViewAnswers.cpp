// The phone live panel's camera answers, kept to what streaming needs: the connection type, the
// video-connected report (starts the information tick, stops the main timer), tunnel failures,
// frames into the picture and the rate counters, and audio passed on to the page. The bar
// operations the answers use only set buttons.
#include "Classes/LiveView/LiveStreamPage.h"
#include "StdLiveView.h"

using platform::Value;
using namespace platform::ui;

void StdLiveView::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  if (data.connType != 0) tunnelConnType = data.connType;
  const auto event = static_cast<int64_t>(data.event);
  if (event == 0x503) {
    hasVideoStreaming = true;
    stopMainTimer();
    if (!infotimer)
      infotimer = platform::Timer::scheduled(
          1.0, true,
          [weak = weak_from_this()](platform::Timer&) {
            if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->InfoUpdate();
          },
          weak_from_this());
  } else if (event >= 513 && event <= 521) {
    Value code = data.strMessage.empty() ? Value() : Value(data.strMessage);
    if (auto v = std::any_cast<Value>(&data.data)) code = *v;
    handleTunnelErrorEvent(event, code);
  }
  if (auto h = host.lock()) h->panelDidReceiveCameraData(data);
}

void StdLiveView::didIPCamVideoImg(const std::string&, const TSIImage& image, int64_t, uint64_t originByte,
                                   const Value&) {
  if (!image) return;
  ++frames_;
  frameWidth_ = image->width();
  frameHeight_ = image->height();
  frameCount += 1;
  totalbytes += static_cast<double>(originByte);
  cameraLiveView->setImage(liveImageOf(*image));
  if (!_bIsFirstFrameArrived) {
    _bIsFirstFrameArrived = true;
    setConnectingViewVisible(true);
    adjustStatusIndicator();
    // A recorder channel has no video-connected report: its first frame starts the tick.
    if (_deviceGroupType == "NVR" && !infotimer)
      infotimer = platform::Timer::scheduled(
          1.0, true,
          [weak = weak_from_this()](platform::Timer&) {
            if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->InfoUpdate();
          },
          weak_from_this());
  }
}

void StdLiveView::didIPCamAudioData(const std::string&, std::span<const uint8_t> audio,
                                    platform::media::AudioStreamBasicDescription format, const Value&) {
  hasAudioStreaming = true;
  totalbytes += static_cast<double>(audio.size());
  if (auto h = host.lock()) h->panelDidReceiveAudio(audio, format);
}

void StdLiveView::talkieOver() {
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->talkButton) bar->talkButton->setTag(0);
}

void StdLiveView::updateTwoWayButton(int64_t state) {
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->talkButton) bar->talkButton->setSelected(state == 2);
}

void StdLiveView::enableToolBarPTZ(bool enable) {
  for (auto& bar : {stdtoolBar, fulltoolBar})
    if (bar->ptBtnView) bar->ptBtnView->enablePTZ(enable);
}

void StdLiveView::updateButtonMute(bool mute, bool enable) {
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->muteButton) {
      bar->muteButton->setSelected(mute);
      bar->muteButton->setEnabled(enable);
    }
}
