/*
 * Runs one camera's stream through the hub and shows the result. takeDevice or setCamera stores
 * the type and key that the later hub calls use, so one of them has to run before startStream.
 * Frames, audio packets and connection reports then come back through the delegate methods, where
 * streaming_ decides whether they still count. stopStreaming ends the relay timer, sound and
 * talk-back before it asks the hub to stop the video.
 */
#include "LiveStreamPage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioMan.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/media/RGBImage.h"
#include "platform/media/RecordPermission.h"
#include "platform/ui/Image.h"

using platform::Value;
using namespace platform::ui;

std::shared_ptr<Image> liveImageOf(const platform::media::RGBImage& frame) {
  // Frames decoded for this view come in the image's own pixel word: copied, not converted.
  if (frame.format() == platform::media::PixelFormat::BGRX)
    return Image::fromBGRX(frame.width(), frame.height(), frame.bytesPerRow(),
                           std::span<const uint8_t>(frame.data(), frame.byteCount()));
  // Whatever is not BGRX is read as three bytes per pixel, so another pixel format needs its own
  // branch before this.
  return Image::fromRGB24(frame.width(), frame.height(), frame.bytesPerRow(),
                          std::span<const uint8_t>(frame.data(), frame.byteCount()));
}

LiveStreamPage::~LiveStreamPage() {
  if (relayTimer_) relayTimer_->invalidate();
}

void LiveStreamPage::takeDevice(const Value& device) {
  // Anything but an object becomes an empty object, so the lookups below and in subclasses work on
  // an object.
  device_ = device.is_object() ? device : Value::object();
  const std::string number = platform::stringValue(device_, "korvono");
  // The number wins over the MAC. If both are empty the key is empty too, and startStream,
  // tellViewSize and startAudio then do nothing.
  if (!number.empty())
    setCamera(2, number);
  else
    setCamera(1, platform::stringValue(device_, "mac"));
}

void LiveStreamPage::setCamera(uint64_t type, std::string key, Value param) {
  // Only stores the values. Changing them while streaming would make the later stop calls name a
  // different camera from the one started.
  cameraType_ = type;
  key_ = std::move(key);
  param_ = std::move(param);
}

void LiveStreamPage::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // A 16:9 picture below a 64 point bar: 320 wide gives 180 high, which puts the status label at
  // 64 + 180 + 8 = 252.
  picture_ = std::make_shared<ImageView>(Rect{0, 64, b.width(), b.width() * 9 / 16});
  picture_->setContentMode(ContentMode::ScaleAspectFit);
  picture_->setBackgroundColor(Color::rgba(0.1, 0.1, 0.12, 1));
  picture_->setAutoresizingMask(FlexibleWidth);
  picture_->setTestId("live-picture");
  v->addSubview(picture_);
  status_ = std::make_shared<Label>(Rect{12, 64 + b.width() * 9 / 16 + 8, b.width() - 24, 22});
  status_->setTextColor(Color::white());
  status_->setFont(Font::systemFont(14));
  status_->setAutoresizingMask(FlexibleWidth);
  status_->setTestId("live-status");
  v->addSubview(status_);
  setView(v);
  showStatus();
}

void LiveStreamPage::viewDidLoad() {
  // Frames of a live page count toward the rating prompt.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->setIsCountForRatting(true);
}

void LiveStreamPage::viewDidAppear(bool) {
  // startStream clears the flag once it gets past its checks; after an early return it stays set
  // and the next appearance tries again.
  if (startStreamFlag_) startStream();
}

void LiveStreamPage::viewWillDisappear(bool) {
  stopStreaming();
}

void LiveStreamPage::startStream() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || key_.empty()) return;
  // Registered before the video request, so the answers to that request have a receiver.
  hub->camSetDelegate(cameraType_, key_, streamDelegate(), param_);
  // Forgets the size last sent, so tellViewSize reports it for this start even if the picture has
  // not changed.
  toldWidth_ = toldHeight_ = -1;
  tellViewSize();
  startStreamFlag_ = false;
  // Set before the request, because frames and the connected event are ignored while this is
  // false.
  streaming_ = true;
  requestVideo();
  showStatus();
}

void LiveStreamPage::requestVideo() {
  // The hub sends the request even for a camera in privacy mode (it answers NO then).
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStartVideo(cameraType_, key_, std::nullopt);
}

void LiveStreamPage::viewDidLayoutSubviews() {
  if (streaming_) tellViewSize();
}

void LiveStreamPage::tellViewSize() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto picture = pictureView();
  if (!hub || key_.empty() || !picture) return;
  const double scale = std::max(1.0, Application::shared().scale());
  const Rect bounds = picture->bounds();
  // Points to pixels: a 320 x 180 picture at scale 2 asks for 640 x 360. Layout passes repeat
  // often, so an unchanged size is not sent again.
  const int width = static_cast<int>(std::lround(bounds.width() * scale));
  const int height = static_cast<int>(std::lround(bounds.height() * scale));
  if (width == toldWidth_ && height == toldHeight_) return;
  toldWidth_ = width;
  toldHeight_ = height;
  hub->camSetViewSize(cameraType_, key_, width, height);
}

void LiveStreamPage::stopStreaming() {
  if (relayTimer_) relayTimer_->invalidate();
  relayTimer_.reset();
  // A second call ends here, for instance when the page disappears after the relay budget has
  // already stopped the video.
  if (!streaming_) return;
  stopAudio();
  if (talking_) stopTalkBack();
  streaming_ = false;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopVideo(cameraType_, key_, param_);
  showStatus();
}

void LiveStreamPage::onCameraDidReceiveData(const CameraResponseData& data) {
  // A report without a path (0) keeps the last known one, which the relay test and the status text
  // rely on.
  if (data.connType != 0) lastConnType_ = data.connType;
  // 0x503: the camera's video is connected.
  if (data.event == 0x503 && !startsAudioOnFirstFrame() && streaming_) startAudio();
  // The flag is never cleared, so the hook runs once in the page's life, not once per start.
  if (!heardCamera_) {
    heardCamera_ = true;
    onFirstCameraAnswer();
  }
  // A relay path spends the relay budget: one second per second while video runs.
  if (countsRelayBudget() && lastConnType_ == 3 && streaming_ && !relayTimer_ && leftRelayTime_ > 0) {
    // The repeating timer holds the page weakly, so it cannot keep a closed page alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    relayTimer_ = platform::Timer::scheduled(
        1.0, true,
        [weak](platform::Timer&) {
          if (auto page = std::dynamic_pointer_cast<LiveStreamPage>(weak.lock())) page->relayTick();
        },
        weak_from_this());
  }
  showStatus();
}

void LiveStreamPage::relayTick() {
  // With 2 seconds left the first tick leaves 1 and the second leaves 0 and stops the video, which
  // also ends this timer.
  if (leftRelayTime_ > 0) --leftRelayTime_;
  if (leftRelayTime_ <= 0) stopStreaming();
  showStatus();
}

void LiveStreamPage::didIPCamVideoImg(const std::string&, const TSIImage& image, int64_t, uint64_t, const Value&) {
  if (!image || !streaming_) return;
  ++frames_;
  frameWidth_ = image->width();
  frameHeight_ = image->height();
  if (frames_ == 1 && startsAudioOnFirstFrame()) startAudio();
  // The picture exists only after loadView; the count, the size and the start of audio above do
  // not need it.
  if (!isViewLoaded()) return;
  picture_->setImage(liveImageOf(*image));
  if (frames_ == 1) showStatus();
}

void LiveStreamPage::didIPCamAudioData(const std::string&, std::span<const uint8_t> audio,
                                       platform::media::AudioStreamBasicDescription format, const Value&) {
  // Packets still arriving after a stop are dropped, and so is the camera's sound during a
  // half-duplex talk.
  if (!streaming_ || !audioOn_ || (talking_ && !fullDuplex_)) return;
  ++audioPackets_;
  AudioMan::playLiveAudio(audio, format);
}

std::weak_ptr<CameraDelegate> LiveStreamPage::streamDelegate() {
  return std::dynamic_pointer_cast<CameraDelegate>(shared_from_this());
}

void LiveStreamPage::startAudio() {
  if (audioOn_ || !playsOwnAudio()) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || key_.empty()) return;
  // Set before the hub call so that the first packets are played; it also makes a repeated
  // connected event harmless.
  audioOn_ = true;
  hub->camStartAudio(cameraType_, key_);
}

void LiveStreamPage::stopAudio() {
  if (!audioOn_) return;
  // Cleared first, so a late packet cannot reach the player that is being stopped.
  audioOn_ = false;
  AudioMan::stopLiveAudio(true);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopAudio(cameraType_, key_);
}

void LiveStreamPage::startTalkBack(bool fullDuplex) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::media::requestRecordPermission([weak, fullDuplex](bool granted) {
    auto page = std::dynamic_pointer_cast<LiveStreamPage>(weak.lock());
    // The permission answer can come much later, so the page, its stream and the talking state are
    // checked again here.
    if (!page || !page->streaming_) return;
    page->microphoneRefused_ = !granted;
    if (!granted || page->talking_) return;
    auto hub = TessaraGlobalHandler::sharedInstance();
    if (!hub) return;
    page->talking_ = true;
    page->fullDuplex_ = fullDuplex;
    // Half duplex: the speaker and the microphone take turns, so the camera's sound stops.
    if (!fullDuplex) AudioMan::stopLiveAudio(true);
    hub->camStart2WayAudio(page->key_, fullDuplex);
  });
}

void LiveStreamPage::stopTalkBack() {
  if (!talking_) return;
  talking_ = false;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStop2WayAudio(key_);
}

void LiveStreamPage::showStatus() {
  if (!status_) return;
  const char* path = lastConnType_ == 1   ? "local network"
                     : lastConnType_ == 2 ? "remote address"
                     : lastConnType_ == 3 ? "relay"
                                          : "connecting";
  std::string text = streaming_ ? std::string(path) : std::string("stopped");
  // The suffix follows the last path, not the streaming state: a spent budget reads "stopped · 0 s
  // left".
  if (lastConnType_ == 3 && initRelayTime_ > 0) text += " · " + std::to_string(leftRelayTime_) + " s left";
  status_->setText(text);
}
