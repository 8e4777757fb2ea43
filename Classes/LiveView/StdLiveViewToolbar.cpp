// The phone live panel's feature buttons: their images and enabled states from the camera's
// answers and the user's choices (the same on both bars, so turning the phone shows the same
// state), the recording and privacy locks, the status strip's detection marks, and the commands
// the buttons send: picture modes, brightness, speaker volume, snapshot, phone-side recording and
// the lullaby panel's answers.
#include <cctype>
#include <cstdio>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/Utility/myUtility.h"
#include "StdLiveView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Image names are in lower case while settings may not be. The cast to unsigned char is needed
// because tolower is undefined for negative values.
std::string lowerSetting(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An empty name removes the background for that state instead of looking up an image. A button the
// bar does not have is skipped.
void setImages(const std::shared_ptr<Button>& b, const std::string& normal, const std::string& focus) {
  if (!b) return;
  b->setBackgroundImage(normal.empty() ? nullptr : Image::named(normal));
  b->setBackgroundImage(focus.empty() ? nullptr : Image::named(focus), StateSelected);
}

using ButtonMember = std::shared_ptr<Button> LiveViewScrollView::*;

// The thirteen buttons the recording lock holds, each with its saved flag.
struct Locked {
  // Pointers to members let one entry name the same button on both bars and its flag in the panel,
  // so the lock code is a plain loop over the table.
  ButtonMember button;
  bool StdLiveView::* flag;
};
// The recording button is not in the table: it has to stay usable for stopping the recording. The
// privacy lock handles it separately.
constexpr Locked kLocked[] = {
    {&LiveViewScrollView::feButton, &StdLiveView::shouldFEEnable},
    {&LiveViewScrollView::hdButton, &StdLiveView::shouldHDEnable},
    {&LiveViewScrollView::irButton, &StdLiveView::shouldIREnable},
    {&LiveViewScrollView::lullabyButton, &StdLiveView::shouldLullabyEnable},
    {&LiveViewScrollView::ptButton, &StdLiveView::shouldPTEnable},
    {&LiveViewScrollView::ptUIButton, &StdLiveView::shouldPTUIEnable},
    {&LiveViewScrollView::snapshotButton, &StdLiveView::shouldSnapshotEnable},
    {&LiveViewScrollView::talkButton, &StdLiveView::shouldTalkEnable},
    {&LiveViewScrollView::wledButton, &StdLiveView::shouldWLEDEnable},
    {&LiveViewScrollView::muteButton, &StdLiveView::shouldMuteEnable},
    {&LiveViewScrollView::infoButton, &StdLiveView::shouldInfoEnable},
    {&LiveViewScrollView::BrightnessButton, &StdLiveView::shouldBrightnessEnable},
    {&LiveViewScrollView::CameraSpeakerButton, &StdLiveView::shouldCameraSpeakerEnable},
};

}  // namespace

// Both bars are always set together, which is why one bar's state can stand for both in
// lockToolBarForRecording. Missing bars and buttons are passed over.
void StdLiveView::setButtons(ButtonMember b, bool enabled) {
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar && (*bar).*b) ((*bar).*b)->setEnabled(enabled);
}

// ---- picture commands ----

void StdLiveView::pictureCommand() {
  // Every picture setting that goes to the camera passes here first. The buttons stay off until
  // the answer arrives or the timer below gives up, so commands do not pile up.
  enableToolBarPTZ(false);
  _isPTZOperating = true;
  // An answer that never comes must not leave the buttons off for good.
  if (pictureAnswerTimer_) pictureAnswerTimer_->invalidate();
  pictureAnswerTimer_ = after(kPictureAnswerWait, [](StdLiveView& v) {
    v.pictureAnswerTimer_.reset();
    // The flag is already false when the answer came in time; the buttons then follow that answer
    // and are not touched again.
    if (!v._isPTZOperating) return;
    v._isPTZOperating = false;
    v.enableToolBarPTZ(true);
  });
}

// With setConfig false only the images change, which suits a value the camera has reported. With
// true the choice is also sent. The fish-eye, night view and white light methods work the same
// way.
void StdLiveView::updateHDButton(const std::string& resolution, bool setConfig) {
  const std::string r = lowerSetting(resolution);
  for (auto& bar : {stdscrollView, fullscrollView})
    setImages(bar->hdButton, "liveview_control_" + r + "_normal", "liveview_control_" + r + "_focus");
  if (!setConfig) return;
  const Value stored = platform::UserDefaults::standard().objectForKey("resolution");
  // Choosing the resolution that is already stored does not interrupt the stream. The comparison
  // uses the text as given, not the lower-case form made for the images.
  if (stored.is_string() && stored.get<std::string>() == resolution) return;
  pictureCommand();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    // The resolution is a parameter of starting the video, so the running stream is stopped first
    // and then started with the new one.
    hub->camStopVideo(cameraType(), deviceKey(), nullptr);
    hub->camStartVideo(cameraType(), deviceKey(), resolution);
  }
}

void StdLiveView::updateFishEyeButton(const std::string& mode, bool setConfig) {
  const std::string m = lowerSetting(mode);
  for (auto& bar : {stdscrollView, fullscrollView})
    setImages(bar->feButton, "main_viewmode_" + m + "_normal", "main_viewmode_" + m + "_focus");
  if (!setConfig) return;
  static const char* const kModes[] = {"1O", "1r", "1p2r", "2p", "1o3r", "4r"};
  // The camera is given the position in kModes: "1p2r" is sent as 2 and "4r" as 5. A mode not in
  // the list is sent as 6. Case matters here, while the image name uses the lower-case form.
  int64_t number = 6;
  for (int64_t i = 0; i < 6; ++i)
    if (mode == kModes[i]) number = i;
  pictureCommand();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetFishEyeMode(deviceKey(), number);
}

void StdLiveView::updateIRButton(const std::string& value, bool setConfig) {
  // A value other than the three below leaves both names empty, which clears the button's images,
  // and keeps mode 0, the number auto uses.
  std::string normal, focus;
  int64_t mode = 0;
  if (value == "auto") {
    normal = "liveview_control_nightview_auto_normal", focus = "liveview_control_nightview_auto_focus", mode = 0;
  } else if (value == "day") {
    normal = "liveview_control_nightview_off_normal", focus = "liveview_control_nightview_off_focus", mode = 2;
  } else if (value == "night") {
    normal = "liveview_control_nightview_on_normal", focus = "liveview_control_nightview_on_focus", mode = 3;
  }
  for (auto& bar : {stdscrollView, fullscrollView}) setImages(bar->irButton, normal, focus);
  if (!setConfig) return;
  pictureCommand();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetDayNightMode(deviceKey(), mode);
}

void StdLiveView::updateWLEDButton(const std::string& value, bool setConfig) {
  // The value becomes part of the image name unchanged, so it must already be in lower case.
  for (auto& bar : {stdscrollView, fullscrollView})
    setImages(bar->wledButton, "liveview_control_whitelight_" + value + "_normal",
              "liveview_control_whitelight_" + value + "_focus");
  if (!setConfig) return;
  // "on" gives 1, "auto" gives 2 and everything else, "off" included, gives 0.
  const int64_t mode = value == "on" ? 1 : value == "auto" ? 2 : 0;
  pictureCommand();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetWhiteLEDMode(deviceKey(), mode);
}

void StdLiveView::updatePTModeButton(int64_t value, bool) {
  // Any value other than 0 counts as 1. ptMode must be set before the HUD type is changed below,
  // because setLiveViewHudType passes it to both tool bars.
  ptMode = value != 0 ? 1 : 0;
  for (auto& bar : {stdscrollView, fullscrollView})
    setImages(bar->ptUIButton, value != 0 ? "liveview_control_pt_normal" : "liveview_control_pt_gesture_normal",
              value != 0 ? "liveview_control_pt_focus" : "liveview_control_pt_gesture_focus");
  // Changing the mode also brings up the pan/tilt controls, so the user sees the new kind at once.
  // In landscape this shows the full screen bars too.
  setLiveViewHudType(kHudPanTilt);
  TessaraGlobalHandler::setPTUIMode(ptMode);
}

void StdLiveView::updateBrightness(int64_t value, bool) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // The progress display comes up before the command is sent. Without a hub neither happens.
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  hub->camSetDeviceBrightness(value, deviceKey());
}

void StdLiveView::updateCamSpeakerVolume(int64_t value, bool) {
  // A negative value is raised to 0 first; converted directly, -1 would become the largest
  // unsigned 64-bit number. The rest is shared with the lullaby panel's volume slider, including
  // the saving.
  onVolumeDidChangeWithScale(static_cast<uint64_t>(value < 0 ? 0 : value));
}

void StdLiveView::updateButtonMute(bool mute, bool enable) {
  // The images and the information overlay follow only when mute agrees with bMute, so a caller
  // changes bMute before calling. The enabled state below is updated in either case.
  if (mute == bMute) {
    for (auto& bar : {stdscrollView, fullscrollView}) {
      if (!bar || !bar->muteButton) continue;
      const char* image = mute ? (bar->isDuveRur ? "liveview_control_mobile_sound_mute" : "liveview_control_sound_off_normal")
                               : (bar->isDuveRur ? "liveview_control_mobile_sound_unmute" : "liveview_control_soundon_normal");
      bar->muteButton->setBackgroundImage(Image::named(image));
    }
    if (infoview) infoview->setAudioStreamStatus(mute ? InfoView::AudioMute : InfoView::AudioYes);
  }
  // While recording, the button itself stays locked and the wish is kept in its flag until the
  // lock is released.
  if (isRecording)
    shouldMuteEnable = enable;
  else
    setButtons(&LiveViewScrollView::muteButton, enable);
}

void StdLiveView::updateTwoWayButton(int64_t state) {
  // 2 shows the talk button lit and 1 shows it normal. 0 is handled below, and other numbers
  // change nothing.
  if (state == 2 || state == 1) {
    for (auto& bar : {stdscrollView, fullscrollView})
      if (bar->talkButton)
        bar->talkButton->setBackgroundImage(
            Image::named(state == 2 ? "liveview_control_2way_focus" : "liveview_control_2way_normal"));
    return;
  }
  if (state != 0) return;
  // The camera's speaker is off: a local camera loses the button, a cloud camera marks it.
  for (auto& bar : {stdscrollView, fullscrollView}) {
    auto talk = bar->talkButton;
    if (!talk) continue;
    if (_isLocalDevice) {
      auto& list = bar->arBtnFeature();
      const auto it = std::find(list.begin(), list.end(), talk);
      // The button is missing from the list when an earlier call has already taken it out, so a
      // repeated 0 does not rearrange the bar again.
      if (it == list.end()) continue;
      list.erase(it);
      talk->setHidden(true);
      // The remaining buttons are laid out again so that the removed one leaves no gap.
      bar->arrangeButton(list, false);
    } else {
      UIButton_TessaraFeatureButton::setStatus(*talk, 1);
    }
  }
}

// ---- enabling ----

void StdLiveView::enableToolBarPTZ(bool v) {
  // The direction pad is not among the buttons the recording lock holds, so it is switched at once
  // even during a recording.
  for (auto& bar : {stdtoolBar, fulltoolBar})
    if (bar && bar->ptBtnView) bar->ptBtnView->enablePTZ(v);
  if (isRecording) {
    // During a recording the buttons stay off and only the saved flags change;
    // lockToolBarForRecording(false) applies them later. With v true the snapshot button, for
    // example, comes on when the recording ends.
    shouldSnapshotEnable = shouldPTEnable = shouldPTUIEnable = shouldFEEnable = shouldTalkEnable = shouldIREnable = v;
    shouldHDEnable = v && bHDenable;
    shouldLullabyEnable = shouldWLEDEnable = shouldBrightnessEnable = shouldCameraSpeakerEnable = v;
    return;
  }
  for (auto b : {&LiveViewScrollView::snapshotButton, &LiveViewScrollView::ptButton, &LiveViewScrollView::ptUIButton,
                 &LiveViewScrollView::feButton, &LiveViewScrollView::talkButton, &LiveViewScrollView::irButton,
                 &LiveViewScrollView::lullabyButton, &LiveViewScrollView::wledButton})
    setButtons(b, v);
  // The resolution button has a condition of its own: it stays off while bHDenable is false,
  // whatever v says.
  setButtons(&LiveViewScrollView::hdButton, v && bHDenable);
}

// The smaller set: snapshot and resolution only, with the same recording and bHDenable rules as
// enableToolBarPTZ.
void StdLiveView::enableToolBarBasic(bool v) {
  if (isRecording) {
    shouldSnapshotEnable = v;
    shouldHDEnable = v && bHDenable;
    return;
  }
  setButtons(&LiveViewScrollView::snapshotButton, v);
  setButtons(&LiveViewScrollView::hdButton, v && bHDenable);
}

// Each method made from this pattern controls one feature. During a recording it changes the saved
// flag, which takes effect at the unlock; otherwise it sets the button on both bars.
#define STD_LIVE_ENABLE(op, button, flag) \
  void StdLiveView::op(bool v) {          \
    if (isRecording)                      \
      flag = v;                           \
    else                                  \
      setButtons(&LiveViewScrollView::button, v); \
  }
STD_LIVE_ENABLE(enableToolBarPT, ptButton, shouldPTEnable)
STD_LIVE_ENABLE(enableToolBarFishEye, feButton, shouldFEEnable)
STD_LIVE_ENABLE(enableToolBarTwoWay, talkButton, shouldTalkEnable)
STD_LIVE_ENABLE(enableToolBarIR, irButton, shouldIREnable)
STD_LIVE_ENABLE(enableToolBarWLED, wledButton, shouldWLEDEnable)
STD_LIVE_ENABLE(enableToolBarPTUI, ptUIButton, shouldPTUIEnable)
#undef STD_LIVE_ENABLE

void StdLiveView::enableToolBarLullaby(bool v) {
  // The speaker volume button goes on and off together with the lullaby button.
  if (isRecording) {
    shouldLullabyEnable = shouldCameraSpeakerEnable = v;
    return;
  }
  setButtons(&LiveViewScrollView::lullabyButton, v);
  setButtons(&LiveViewScrollView::CameraSpeakerButton, v);
  // The tag carries the current volume to whoever opens the slider, so it is refreshed from the
  // lullaby settings here.
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->CameraSpeakerButton) bar->CameraSpeakerButton->setTag(static_cast<int64_t>(_lullabyConfig.volumeScale));
}

void StdLiveView::enableBrightness(bool v, int64_t value) {
  if (isRecording) {
    shouldBrightnessEnable = v;
    return;
  }
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->BrightnessButton) {
      // The tag holds the camera's brightness value along with the button, in the same way as the
      // volume on the speaker button.
      bar->BrightnessButton->setTag(value);
      bar->BrightnessButton->setEnabled(v);
    }
}

// ---- locks ----

std::shared_ptr<LiveViewScrollView> StdLiveView::currentScrollView() const {
  // The status bar's orientation decides, not bPortrait. Whatever is not one of the two portrait
  // orientations gets the full screen bar.
  const auto o = Application::shared().statusBarOrientation();
  return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown ? stdscrollView
                                                                                               : fullscrollView;
}

// The lock saves each button's state in its flag and switches all of them off; the unlock puts the
// flags back. In between, the enable methods write to the flags, so a change reported during the
// recording is not lost: enableToolBarPT(false) leaves ptButton off after the unlock.
void StdLiveView::lockToolBarForRecording(bool lock) {
  if (lock) {
    auto bar = currentScrollView();
    for (const auto& l : kLocked) {
      // A button the bar does not have is saved as off. Locking a second time without an unlock
      // would read the buttons already switched off and save them all as off.
      auto b = (*bar).*(l.button);
      this->*(l.flag) = b && b->isEnabled();
    }
    for (const auto& l : kLocked) setButtons(l.button, false);
    return;
  }
  for (const auto& l : kLocked) {
    setButtons(l.button, this->*(l.flag));
    // The flags are used up by the unlock, so a second unlock in a row would switch the buttons
    // off.
    this->*(l.flag) = false;
  }
}

// Unlike the recording lock this saves nothing, and it also stops the recording button.
void StdLiveView::lockToolBarForPrivacy(bool lock) {
  if (lock) {
    for (const auto& l : kLocked) setButtons(l.button, false);
    setButtons(&LiveViewScrollView::mRecordingButton, false);
    return;
  }
  // Only these three come back at once. The others stay off until one of the enable methods turns
  // them on.
  for (auto b : {&LiveViewScrollView::infoButton, &LiveViewScrollView::mRecordingButton, &LiveViewScrollView::ptButton})
    setButtons(b, true);
}

// ---- the status strip ----

bool StdLiveView::updateIndicatorArray(const std::string& key, const Value& status) {
  if (status.is_null()) return false;
  // Values are compared as text, so true and "1" count as the same state and a mere change of type
  // is not taken for a new one.
  auto text = [](const Value& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
    return v.dump();
  };
  const std::string s = text(status);
  if (indicatorStatusDict.contains(key) && text(indicatorStatusDict[key]) == s) return false;
  auto& list = indicatorview->indicatorArray;
  const auto it = std::find(list.begin(), list.end(), key);
  // The number 1 or the text "yes" means the mark is on. The key is added only if absent, so the
  // list has no duplicates; with "no" it is taken out again.
  if (platform::intValue(status) == 1 || s == "yes") {
    if (it == list.end()) list.push_back(key);
  } else if (it != list.end()) {
    list.erase(it);
  }
  indicatorStatusDict[key] = status;
  return true;
}

// This puts the motion mark back to its normal image and ends its timer.
void StdLiveView::resetMDIndicator() {
  if (indicatorview->mdImg) indicatorview->mdImg->setImage(Image::named("liveview_indicator_motion_normal"));
  if (_ptMDTimer) _ptMDTimer->invalidate();
  _ptMDTimer.reset();
  // The kept value is forgotten too, so a repeated detection lights the mark again.
  indicatorStatusDict.erase("mdv1");
  indicatorStatusDict.erase("md1");
}

// The same for the sound mark. Its two keys are forgotten as well; otherwise updateIndicatorArray
// would find an equal value and return false for the next detection.
void StdLiveView::resetSDIndicator() {
  if (indicatorview->sdImg) indicatorview->sdImg->setImage(Image::named("liveview_indicator_sound_normal"));
  if (_ptSDTimer) _ptSDTimer->invalidate();
  _ptSDTimer.reset();
  indicatorStatusDict.erase("audio_detect_val");
  indicatorStatusDict.erase("audio_detected");
}

// ---- snapshot ----

void StdLiveView::snapshotFired() {
  auto image = cameraLiveView->image();
  // Before the first picture, and after disconnAllFired has cleared it, there is nothing to save.
  if (!image) return;
  // Only an outright refusal ends here with an alert. In other states, such as not yet asked, the
  // write is attempted and its result decides.
  if (platform::media::PhotoAlbum::authorizationStatus() == platform::media::PhotoAlbum::kAuthorizationDenied) {
    myUIString::sharedInstance()->errorAlert(platform::localizedString("IPCAM_SNAPSHOT_DENIED_ALERT_TITLE"),
                                             platform::localizedString("IPCAM_SNAPSHOT_DENIED_ALERT_MSG"), {},
                                             kTagMainTimer);
    return;
  }
  std::weak_ptr<View> weak = weak_from_this();
  platform::media::PhotoAlbum::writeImageToSavedPhotosAlbum(
      render::encodePNG(*image), ".png",
      [weak](const std::optional<std::filesystem::path>& saved, const std::optional<platform::media::MediaError>&) {
        // The album answers on its own queue; the panel lives on the main loop.
        const bool ok = saved.has_value();
        // Only the yes or no crosses over to the main loop, and the panel is held weakly, so it
        // may disappear while the picture is being written.
        platform::RunLoop::main().post([weak, ok] {
          if (auto self = std::static_pointer_cast<StdLiveView>(weak.lock())) self->imageSavedToPhotosAlbum(ok);
        });
      });
}

// The flash and the sound confirm a finished save. A failed one gives no sign here.
void StdLiveView::imageSavedToPhotosAlbum(bool saved) {
  if (!saved) return;
  myUtility::blinkAnimation("blinkAnimation", shared_from_this());
  platform::media::playSystemSound(soundID);
}

// ---- phone-side recording ----

void StdLiveView::startLiveViewRecordingWithDelegate(std::weak_ptr<StdLiveViewRecordingDelegate> delegate) {
  // One enabled recording button on either bar is enough to go on; if neither is usable, the
  // request is dropped.
  auto enabled = [](const std::shared_ptr<LiveViewScrollView>& bar) {
    return bar->mRecordingButton && bar->mRecordingButton->isEnabled();
  };
  if (!enabled(stdscrollView) && !enabled(fullscrollView)) return;
  // The button goes off before the hub is asked, so a second tap cannot send a second request.
  // This method does not turn it on again.
  setButtons(&LiveViewScrollView::mRecordingButton, false);
  // The caller's delegate is kept here, while the hub is given the panel itself, so the hub's
  // answers reach the panel first.
  _manualRecordingDelegate = std::move(delegate);
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->startLiveViewRecordingWithDelegate(
        std::static_pointer_cast<LiveViewRecordingDelegate>(std::static_pointer_cast<StdLiveView>(shared_from_this())));
}

void StdLiveView::stopLiveViewRecording() {
  auto enabled = [](const std::shared_ptr<LiveViewScrollView>& bar) {
    return bar && bar->mRecordingButton && bar->mRecordingButton->isEnabled();
  };
  // The same guard as for starting: while the button is off, a start or stop is still pending and
  // a further stop is ignored.
  if (!enabled(stdscrollView) && !enabled(fullscrollView)) return;
  setButtons(&LiveViewScrollView::mRecordingButton, false);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->stopLiveViewRecording();
}

void StdLiveView::blinkIndicatorFrame() {
  // Each call counts as one second, so the timer behind it must fire once a second for the time to
  // be right. A count of 75 is shown as 1:15.
  ++_duration;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", _duration / 60, _duration % 60);
  _recordingTime->setText(buf);
  // Switching on each call makes the label blink, one call visible and the next hidden.
  _recordingLabel->setHidden(!_recordingLabel->isHidden());
}

// ---- lullaby answers ----

namespace {
// The card and the built-in songs each have their own place, so changing the source does not lose
// the song chosen in the other. songType must be right before this is called.
void storeSong(LullabyConfig& c, const std::string& song) {
  if (c.songType == LullabyConfig::kSongSDCard)
    c.nowSDPlaying = song;
  else
    c.nowPlaying = song;
}
}  // namespace

// The settings are saved under the camera's own address, so each camera keeps its own.
void StdLiveView::updateLullabyConfig() {
  TessaraGlobalHandler::saveDeviceLullabyConfig(_lullabyConfig, _mac);
}

void StdLiveView::onPlayClicked(const std::string& song) {
  resetAutomaticallyHideTimer();
  storeSong(_lullabyConfig, song);
  // The settings are saved before the two flags below change, so the saved copy does not carry
  // this request's isPlaying and isConfiguring.
  updateLullabyConfig();
  _lullabyConfig.isPlaying = true;
  _lullabyConfig.isConfiguring = true;
  // isConfiguring has just become true, so this disables the panel while the camera's answer is
  // awaited.
  if (_lullabyPanelView) _lullabyPanelView->setIsEnable(!_lullabyConfig.isConfiguring);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(deviceKey(), _lullabyConfig);
}

void StdLiveView::onStopClicked() {
  resetAutomaticallyHideTimer();
  // Stopping changes no choice of song, timer or volume, so nothing is saved here. The panel is
  // disabled as it is for playing.
  _lullabyConfig.isPlaying = false;
  _lullabyConfig.isConfiguring = true;
  if (_lullabyPanelView) _lullabyPanelView->setIsEnable(false);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopLullaby(deviceKey());
}

void StdLiveView::onNowPlayingChanged(const std::string& song) {
  resetAutomaticallyHideTimer();
  storeSong(_lullabyConfig, song);
  updateLullabyConfig();
  // A song chosen while music is playing is sent at once. Otherwise it is only saved and waits for
  // the play button.
  if (_lullabyConfig.isPlaying)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(deviceKey(), _lullabyConfig);
}

void StdLiveView::onTimerClickedWithType(uint64_t type) {
  resetAutomaticallyHideTimer();
  // The whole configuration goes with the play command, so a new timer during playback is passed
  // on by sending that command again.
  _lullabyConfig.timerType = type;
  updateLullabyConfig();
  if (_lullabyConfig.isPlaying)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(deviceKey(), _lullabyConfig);
}

void StdLiveView::onLoopClickedWithType(uint64_t type) {
  resetAutomaticallyHideTimer();
  // The loop choice is saved but not sent by itself; it reaches the camera with the next play
  // command.
  _lullabyConfig.loopType = type;
  updateLullabyConfig();
}

void StdLiveView::onVolumeDidChangeWithScale(uint64_t scale) {
  resetAutomaticallyHideTimer();
  // The volume goes to the camera whether or not music is playing. updateCamSpeakerVolume ends
  // here too, so both sliders share one stored value.
  _lullabyConfig.volumeScale = scale;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetSpeakerStatus(deviceKey(), true, static_cast<int64_t>(_lullabyConfig.volumeScale));
  updateLullabyConfig();
}

void StdLiveView::onSongTypeDidChanged(uint64_t type, const std::string& song) {
  // The type must be set before storeSong, which uses it to pick the place: with kSongSDCard the
  // song goes to nowSDPlaying, otherwise to nowPlaying.
  _lullabyConfig.songType = type;
  storeSong(_lullabyConfig, song);
  updateLullabyConfig();
  if (type == LullabyConfig::kSongSDCard) onOpenSDSongList();
}

void StdLiveView::onOpenSDSongList() {
  // The list is built on the first call and reused while it exists. A reused one still gets the
  // current songs below, as the card's content may have changed since.
  if (!_songListView) {
    auto self = std::static_pointer_cast<StdLiveView>(shared_from_this());
    _songListView = SDCardMusicList::initWithSuperView(self, _arLullabySDCardList,
                                                       std::static_pointer_cast<SDCardMusicListDelegate>(self),
                                                       _lullabyConfig.nowSDPlaying);
    addSubview(_songListView);
    bringSubviewToFront(_songListView);
  }
  _songListView->setArySongList(_arLullabySDCardList);
  _songListView->setHidden(false);
}

void StdLiveView::closeSDcardMusicList(SDCardMusicList&) {
  if (_songListView) _songListView->removeFromSuperview();
  // Dropping the pointer makes the next onOpenSDSongList build a new list, with the current song
  // marked from the settings.
  _songListView.reset();
}

void StdLiveView::didSelectSDMusic(const std::string& entry) {
  if (_songListView) _songListView->removeFromSuperview();
  _songListView.reset();
  std::string name = entry;
  // Every "|f" is cut out of the entry, so "tune.mp3|f" becomes "tune.mp3". The search starts from
  // the front each time, so a pair that only forms after a cut is removed too.
  for (size_t at; (at = name.find("|f")) != std::string::npos;) name.erase(at, 2);
  // The type is set before onPlayClicked, whose storeSong would otherwise put the name among the
  // built-in songs.
  _lullabyConfig.songType = LullabyConfig::kSongSDCard;
  _lullabyConfig.nowSDPlaying = name;
  onPlayClicked(name);
}
