// The tablet live page's answers to its camera: events change its state flags, indicators,
// privacy cover, talk state and lullaby panel and end in the code's alert; frames, audio packets
// and snapshot pictures go on to the picture and the player.
#include <cstdio>
#include <tuple>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"

using platform::Value;
using namespace platform::ui;

namespace {

const Value& member(const Value& dict, const char* key) {
  static const Value none;
  return dict.is_object() && dict.contains(key) ? dict.at(key) : none;
}

}  // namespace

void IPCamLiveVC::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = self();
  const auto* dict = std::any_cast<Value>(&data.data);
  const Value record = dict && dict->is_object() ? *dict : Value::object();
  const int64_t code = record.contains("TSI Event") ? platform::intValue(record.at("TSI Event"))
                                                    : static_cast<int64_t>(data.event);
  const Value errorText = record.value("TSI Error Code", Value(data.strMessage));
  const int64_t connType = platform::intValue(record.value("TSI Connect Type", Value(data.connType)));
  const Value others = member(record, "Others");

  // A full-screen page applies every event's data to its toolbar before anything else.
  if (mode_ == kModeFullScreen) {
    buttonStatusUpdateByDataParam(others);
    adjustStatusIndicator();
  }
  lastConnType_ = connType;

  const auto texts = myUIString::sharedInstance()->tsiErrorAlert(code, errorText, {}, false, -1);
  const std::string message = texts && texts->size() > 1 ? (*texts)[1] : std::string();

  bool endsHere = false, raisedOwn = false;
  switch (code) {
    case 0x20A:
      askForPageBar(true);
      break;
    case 0x503:
      adjustPosition();
      if (auto hub = TessaraGlobalHandler::sharedInstance()) {
        const std::string key =
            camMode_ == 1 ? platform::stringValue(infoDict_, "mac") : platform::stringValue(infoDict_, "korvono");
        updateDeviceStatus(hub->camGetConfigureInfo(key));
      }
      break;
    case 0x50E:
    case 0x50F:
    case 0x512:
      isCamNotifyDone_ = true;
      askForPageBar(true);
      endsHere = code == 0x50F;
      break;
    case 0x511:
      if (platform::stringValue(others, "TYPE") == "SDCARD")
        _camSDcardStatus = platform::intValue(member(member(others, "SDCARD"), "SDCARD_Status"));
      updateDeviceStatus(others);
      break;
    case 0x515: {
      _WalkieTalkieStatus = code;
      if (_twoWayAudioIndicatorView) _twoWayAudioIndicatorView->stopAnimating();
      _audioRecording = true;
      adjustPosition();
      std::weak_ptr<ViewController> weak = weak_from_this();
      platform::RunLoop::main().post([weak] {
        if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->showRecording();
      });
      break;
    }
    case 0x517:
    case 0x518:
    case 0x519: {
      _WalkieTalkieStatus = code;
      if (_twoWayAudioIndicatorView) _twoWayAudioIndicatorView->stopAnimating();
      _audioRecording = false;
      // The failure's own message; a camera failing again while it is up (or waiting) adds none.
      if (!message.empty()) {
        if (!myUIString::sharedInstance()->hasAlertTagged(kTagNotice)) showMessageOnNoActionAlert(message, "");
        raisedOwn = true;
      }
      break;
    }
    case 0x524:
      applyStatusUpdate(member(others, "UPDATE_CAM_STATUS"));
      break;
    case 0x526:
      lullabyConfig_.isConfiguring = false;
      if (_lullabyPanelView) _lullabyPanelView->setIsEnable(!lullabyConfig_.isConfiguring);
      break;
    case 0x527: {
      const bool privacy = platform::boolValue(others.value("PRIVACY", Value(false)));
      waitingPrivacy_ = false;
      if (privacy) {
        showPrivacyCover(true);
        startRequestFlag_ = isConnecting_ = false;
        if (_indicatorView) _indicatorView->stopAnimating();
        if (_liveImage) _liveImage->setImage(nullptr);
      } else {
        sendVideoStart();
        startRequestFlag_ = isConnecting_ = true;
        showPrivacyCover(false);
        startConnectingOverlay();
      }
      break;
    }
    case 0x52F:
    case 0x530:
      if (others.is_object() && others.contains("Brightness")) {
        enableBrightness(true, platform::intValue(others.at("Brightness")));
        if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->showProgressHUD(false, 1, std::nullopt, nullptr);
      }
      break;
    case 0x531:
      if (_lullabyPanelView) _lullabyPanelView->setSDCardPlayList({});
      break;
    default:
      break;
  }
  if (endsHere || raisedOwn) return;
  commonEventEnd(code, errorText);
}

// The code's alert, unless one of the same code already shows or waits: a camera reporting the
// same failure again and again leaves one alert to dismiss, not a stack of them.
void IPCamLiveVC::commonEventEnd(int64_t code, const Value& errorText) {
  auto presenter = myUIString::sharedInstance();
  if (myUIString::eventRow(code) && presenter->hasAlertTagged(myUIString::alertTagForEvent(code, kTagNotice))) {
    if (_liveLabel) _liveLabel->setText("");
    return;
  }
  myUIString::Presentation shown = myUIString::Presentation::NotShown;
  presenter->tsiErrorAlert(code, errorText, std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), true,
                           kTagNotice, &shown);
  if (shown == myUIString::Presentation::NotShown && _liveLabel) _liveLabel->setText("");
}

// A light that a report turns on goes back after 3 s; a report of the value already kept changes
// nothing.
bool IPCamLiveVC::lightIndicator(const Value& status, const char* key, const std::shared_ptr<ImageView>& image,
                                 const char* activeImage, std::shared_ptr<platform::Timer>& timer,
                                 void (IPCamLiveVC::*reset)()) {
  if (!status.contains(key)) return false;
  const int64_t now = platform::intValue(status.at(key));
  const int64_t old = platform::intValue(_ptIndicatorStatusDict.value(key, Value(0)));
  if (now == old) return false;
  if (now >= 1) {
    if (image) image->setImage(Image::named(activeImage));
    if (timer) timer->invalidate();
    timer = pageTimer(3.0, false, reset);
  }
  _ptIndicatorStatusDict[key] = now;
  return true;
}

void IPCamLiveVC::applyStatusUpdate(const Value& status) {
  if (!status.is_object()) return;
  lightIndicator(status, "md1", _ptzImageMD, "liveview_indicator_motion_active", _ptMDTimer,
                 &IPCamLiveVC::resetMDIndicator);
  lightIndicator(status, "audio_detected", _ptzImageSD, "liveview_indicator_sound_active", _ptSDTimer,
                 &IPCamLiveVC::resetSDIndicator);
  applyCamStatus(status);
}

// The first picture and sound offer the record button; while a recording runs the button follows
// the writer's events instead, so media arriving late cannot offer it while the writer stops.
void IPCamLiveVC::didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t format,
                                   uint64_t originByte, const Value&) {
  if (!image) return;
  processVideoCommingWithDevice(key, image, format, static_cast<int64_t>(originByte));
  if (_ptzButtonSnapshot && !_ptzButtonSnapshot->isEnabled()) {
    if (_liveRecording)
      shouldSnapshotEnable = true;
    else
      _ptzButtonSnapshot->setEnabled(true);
  }
  if (!_hasVideoStreaming) {
    _hasVideoStreaming = true;
    if (_hasAudioStreaming && !_liveRecording && _ptzButtonMRecording && !_ptzButtonMRecording->isEnabled())
      _ptzButtonMRecording->setEnabled(true);
  }
}

void IPCamLiveVC::didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                                    platform::media::AudioStreamBasicDescription format, const Value&) {
  if (!_hasAudioStreaming) {
    _hasAudioStreaming = true;
    if (_hasVideoStreaming && !_liveRecording && _ptzButtonMRecording && !_ptzButtonMRecording->isEnabled())
      _ptzButtonMRecording->setEnabled(true);
  }
  setInfoText(std::string("YES"), 7);
  processAudioDataWithDevice(key, -1, audio, format);
}

void IPCamLiveVC::didIPCamSnapshot(const std::string& key, std::span<const uint8_t> snapshot, const Value&) {
  // A tile's snapshot: dropped once live video shows.
  if (key != tessaraID_ || streamingFlag_) return;
  auto picture = Image::fromJPEG(snapshot);
  if (!picture || !_liveImage) return;
  ++totalFrameRate_;
  ++snapshots_;
  frameWidth_ = picture->pixelWidth();
  frameHeight_ = picture->pixelHeight();
  _liveImage->setImage(picture);
  char size[64];
  std::snprintf(size, sizeof size, "%.0f x %.0f", static_cast<double>(frameWidth_), static_cast<double>(frameHeight_));
  setInfoText(std::string(size), 3);
  setInfoText(std::string("mjpg"), 4);
}
