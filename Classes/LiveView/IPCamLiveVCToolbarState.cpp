// The tablet live page's toolbar in step with what the camera reports: enabled state, pictures,
// warning marks and sub-menu defaults from the camera's configuration; mute, view mode and white
// light on their buttons; the indicator state; frames and audio to the picture and the player,
// counted; and the info panel.
#include <algorithm>
#include <cstdio>

#include "AudioMan.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/LiveView/PresetListView.h"
#include "Classes/LiveView/SubMenuButtonCreater.h"
#include "Classes/LiveView/SubMenuIconViewController.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Upper-cases a copy, so that the mount type compares without regard to case: "Wall" and "WALL"
// both match "WALL". The cast to unsigned char is needed because std::toupper is undefined for
// negative char values, which non-ASCII bytes can be.
std::string upperMount(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The 1080p picture is also the fallback: an empty or unlisted resolution shows it too. The
// comparison is exact, so "720p" in lower case does not match "720P".
const char* hdImage(const std::string& r) {
  return r == "240P"   ? "liveview_control_240p_normal"
         : r == "480P" ? "liveview_control_480p_normal"
         : r == "720P" ? "liveview_control_720p_normal"
                       : "liveview_control_1080p_normal";
}

// The names in a list: texts, or the "RESOLUTION" of the camera's stream profiles.
std::vector<std::string> strings(const Value& list) {
  // Keeps the order of the list and skips entries of other kinds; a value that is not an array
  // gives an empty result. For example ["a", {"RESOLUTION": "720P"}, 5] becomes "a", "720P".
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) {
    if (e.is_string())
      out.push_back(e.get<std::string>());
    else if (e.is_object() && e.contains("RESOLUTION"))
      out.push_back(platform::stringValue(e, "RESOLUTION"));
  }
  return out;
}

// A pan/tilt position the miniature can show: all six numbers, and ranges that are not empty.
bool fullPosition(const Value& pt) {
  for (const char* k : {"CurrentX", "CurrentY", "MinX", "MaxX", "MinY", "MaxY"})
    if (!pt.contains(k) || !pt.at(k).is_number()) return false;
  // The two ends of each axis must differ because the caller divides by their difference to place
  // the miniature's frame.
  return pt.at("MaxX").get<double>() != pt.at("MinX").get<double>() &&
         pt.at("MaxY").get<double>() != pt.at("MinY").get<double>();
}

// A missing or non-numeric value reads as 0, so a caller that must tell 0 from absent has to check
// first, as fullPosition does.
float number(const Value& dict, const char* key) {
  return dict.contains(key) && dict.at(key).is_number() ? dict.at(key).get<float>() : 0.0F;
}

}  // namespace

// The sub menus, the lullaby panel, the preset list and the miniature exist from the start: the
// camera's data sets their defaults before any of them is opened.
void IPCamLiveVC::makeSubMenus() {
  // The creater comes first, since the mode menus below take their buttons from it. The lullaby
  // panel, preset list and miniature are made only for some levels and modes and otherwise stay
  // null, which is why later code tests each of them before use.
  btnCreater = std::make_shared<SubMenuButtonCreater>();
  const bool full = fullScreenRule();
  // No stream profile or mount type is known yet, so the HD and view mode menus start from a null
  // value; buttonStatusUpdateByDataParam lays them out again once the camera reports its lists.
  _hdModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getHDModeButtonArray(Value()), full);
  _feModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getFEModeButtonArray(Value()), full);
  _irModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getIRModeButtonArray(), full);
  _wledModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getWLEDButtonArray(), full);
  _ptModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getPTModeButtonArray(), full);
  _brightnessView = SubMenuIconViewController::initSliderControlWithMaxImg(
      Image::named("liveview_brightness_control_brighter_normal"),
      Image::named("liveview_brightness_control_darker_normal"), full, brightness_);
  // Both sliders come from the same factory and class, so the tag is what distinguishes brightness
  // from speaker volume.
  _brightnessView->setTag(SubMenuIconViewController::kBrightnessSlider);
  _cameraSpeakerView = SubMenuIconViewController::initSliderControlWithMaxImg(
      Image::named("liveview_lullaby_control_volume_on"), Image::named("liveview_lullaby_control_volume_off"), full,
      static_cast<int64_t>(lullabyConfig_.volumeScale));
  _cameraSpeakerView->setTag(SubMenuIconViewController::kCameraSpeakerSlider);
  // The panels below are 200 high and sit on the bottom edge of the picture area. With the
  // fallback size, their top is at 527 - 200 = 327.
  const Rect pic = _liveScrollView ? _liveScrollView->frame() : Rect{0, 0, 703, 527};
  if (levels_.lullaby != 0)
    _lullabyPanelView = LullabyPanelView::initWithFrame({0, pic.height() - 200, pic.width(), 200}, !full, {});
  if (levels_.ptz != 0) {
    _presetListView =
        PresetListView::initWithFrame({0, pic.height() - 200, pic.width(), 200}, Value::object(), !full, {});
    if (mode_ != kModeTile) {
      ptMini = PTMiniature::initWithiPad();
      ptMini->setFrame({pic.width() - ptMini->frame().width() - 10, overlayTop(), ptMini->frame().width(),
                        ptMini->frame().height()});
      ptMini->setTestId("live-pt-miniature");
      // Stays hidden until a PTZ section arrives with a full position; before that there is no
      // place to mark.
      ptMini->setHidden(true);
      view()->addSubview(ptMini);
    }
  }
  // Buttons the camera's data or the stream enable start off; the fixed ones stay on.
  for (const auto& b :
       {_ptzButtonHD, _ptzButtonLullaby, _ptzButtonPTMode, _ptzButtonPT, _ptzButtonViewMode, _ptzButtonWLED,
        _ptzButtonIR, _ptzButtonWalkieTalkie, _ptzButtonBrightness, _ptzButtonMRecording, _ptzButtonSnapshot})
    if (b) b->setEnabled(false);
}

// During a phone-side recording the toolbar is locked: only the state it takes afterwards changes.
void IPCamLiveVC::enableButton(const std::shared_ptr<Button>& b, bool& deferred, bool enable) {
  if (_liveRecording) {
    // The button itself is left alone; the caller's flag remembers the wanted state. Each button
    // has its own flag, so a report that arrives during a recording is kept and not lost.
    deferred = enable;
    return;
  }
  if (b) b->setEnabled(enable);
}

// Walks the reported sections one by one and updates the button, menu and kept state that belong
// to each. A section that is absent, or fails the type test of its branch, leaves its state as it
// was, so partial reports are fine. Buttons are enabled through enableButton, so a running
// recording defers that part, while pictures and menu defaults change at once.
void IPCamLiveVC::buttonStatusUpdateByDataParam(const Value& data) {
  if (!data.is_object()) return;
  auto& defaults = platform::UserDefaults::standard();
  const bool full = fullScreenRule();
  for (auto it = data.begin(); it != data.end(); ++it) {
    const std::string& key = it.key();
    const Value& v = it.value();
    if (key == "PROFILE" && v.is_object()) {
      if (v.contains("CURR_RESOLUTION") && v.at("CURR_RESOLUTION").is_string()) {
        _HD_NowResolution = v.at("CURR_RESOLUTION").get<std::string>();
        enableButton(_ptzButtonHD, shouldHDEnable);
        if (_ptzButtonHD) _ptzButtonHD->setBackgroundImage(Image::named(hdImage(*_HD_NowResolution)));
        // The resolution is stored under the general key here and, when getSavedResolutionKey
        // gives one, under that key as well.
        defaults.setObject("resolution", *_HD_NowResolution);
        defaults.synchronize();
        if (_hdModeView) _hdModeView->setDefaultValue(btnCreater->getHDMappingValue(*_HD_NowResolution));
        if (const auto saved = getSavedResolutionKey()) {
          defaults.setObject(*saved, *_HD_NowResolution);
          defaults.synchronize();
        }
      }
      if (v.contains("ALL_RESOLUTION") && v.at("ALL_RESOLUTION").is_array()) {
        _HD_AllResolutionArray = strings(v.at("ALL_RESOLUTION"));
        _HD_TotalResolutionCount = static_cast<int64_t>(v.at("ALL_RESOLUTION").size());
        if (_hdModeView) _hdModeView->updateLayout(btnCreater->getHDModeButtonArray(v.at("ALL_RESOLUTION")), full);
        enableButton(_ptzButtonHD, shouldHDEnable);
      }
    } else if (key == "DefaultSystemMusicList") {
      // The key alone enables the button, whatever its value. Without a usable "list" the kept
      // list becomes an empty array, and the panel is given no names instead of keeping old ones.
      enableButton(_ptzButtonLullaby, shouldLullabyEnable);
      _arLullabyList = v.is_object() && v.contains("list") && v.at("list").is_array() ? v.at("list") : Value::array();
      if (_lullabyPanelView) _lullabyPanelView->setLullabyConfig(lullabyConfig_, strings(_arLullabyList));
    } else if (key == "PTZ" && v.is_object()) {
      enableButton(_ptzButtonPTMode, shouldPTUIEnable);
      // The mode comes from the handler and not from the camera's report; 0 selects the gesture
      // picture and other values the plain one. The menu mapping takes the mode as text, hence the
      // to_string below.
      const int64_t ui = TessaraGlobalHandler::getPTUImode();
      if (_ptzButtonPTMode)
        _ptzButtonPTMode->setBackgroundImage(
            Image::named(ui == 0 ? "liveview_control_pt_gesture_normal" : "liveview_control_pt_normal"));
      if (_ptModeView) {
        _ptModeView->setDefaultValue(btnCreater->getPTMappingValue(Value(std::to_string(ui))));
        _ptModeView->updateLayout(btnCreater->getPTModeButtonArray(), full);
      }
      // The section is kept even when its position is incomplete. The preset list also gets a
      // position in that case, with 0 for a missing coordinate; the miniature and panning need the
      // full check below.
      _ptDic = v;
      if (_presetListView) _presetListView->setCurrentPos({number(v, "CurrentX"), number(v, "CurrentY")});
      // A position with a missing key or an empty range has nowhere to be shown or panned.
      if (fullPosition(v)) {
        // Turns the position into a fraction of its range. With CurrentX 30, MinX -90 and MaxX 90
        // this is 120 / 180, about 0.67, so two thirds of the way from the minimum.
        const float fx = (number(v, "CurrentX") - number(v, "MinX")) / (number(v, "MaxX") - number(v, "MinX"));
        const float fy = (number(v, "CurrentY") - number(v, "MinY")) / (number(v, "MaxY") - number(v, "MinY"));
        if (ptMini) {
          ptMini->updateWhiteFrametoX(fx, fy);
          ptMini->setHidden(false);
        }
        // Reports repeat, so the test on _startPan keeps the pan from being set up again once it
        // exists. It also needs PTZ level 2, a picture to attach to and a page that is not a tile.
        if (levels_.ptz == 2 && !_startPan && mode_ != kModeTile && _liveImage) {
          makeStartPan(*_liveImage);
        }
      }
      // A PTZ report is taken as the answer to a pending pan/tilt operation, so the wait ends here
      // even if the position in it could not be shown.
      if (_isPTZOperating) {
        _isPTZOperating = false;
        if (_indicatorView) _indicatorView->stopAnimating();
      }
    } else if (key == "PTZ_Preset" && v.is_object()) {
      _presetDic = v;
      enableButton(_ptzButtonPT, shouldPTEnable);
      if (_ptzButtonPT) UIButton_TessaraFeatureButton::setStatus(*_ptzButtonPT, 0);
    } else if (key == "FISHEYE" && v.is_object()) {
      // Only a section with exactly two entries is used; with any other number the button, mount
      // type and view mode all stay as they were.
      if (v.size() == 2) {
        enableButton(_ptzButtonViewMode, shouldFEEnable);
        const Value mount = v.value("FishEye_MountType", Value(""));
        const std::string m = upperMount(mount.is_string() ? mount.get<std::string>() : std::string());
        // Ceiling and desktop share mount type 1 and wall is 2. Any other text keeps the previous
        // type. The menu still receives the mount text as the camera spelled it.
        if (m == "CEILING" || m == "DESKTOP") _mountType = 1;
        if (m == "WALL") _mountType = 2;
        if (_feModeView) _feModeView->updateLayout(btnCreater->getFEModeButtonArray(Value::array({mount})), full);
        const std::string view = platform::stringValue(v, "FishEye_ViewMode");
        // Names are searched as substrings and the first hit wins, so "1O3R" must stand before
        // "1O": a view mode of "1O3R" gives 4, but with the order reversed it would match "1O" and
        // give 0. The numbers are also the indexes of the tags in displayViewModeButton, so the
        // two tables must change together.
        const std::pair<const char*, int64_t> modes[] = {{"1O3R", 4}, {"1O", 0}, {"1R", 1},
                                                         {"1P2R", 2}, {"2P", 3}, {"4R", 5}};
        for (const auto& [name, mode] : modes)
          if (view.find(name) != std::string::npos) {
            // When no name matches, this is not reached and the earlier mode stays, which the
            // button then shows again.
            _fishEyeViewMode = mode;
            break;
          }
        if (_feModeView) _feModeView->setDefaultValue(btnCreater->getFEMappingValue(view));
        // The mode came from the camera, so no command is sent back to it.
        displayViewModeButton(_fishEyeViewMode, false);
      }
    } else if (key == "WLED" && v.is_object()) {
      enableButton(_ptzButtonWLED, shouldWLEDEnable);
      // A status outside off, on and auto names no mode: it is ignored.
      const int64_t status = platform::intValue(v.value("WLED_Status", Value(0)));
      // A section without WLED_Status reads as 0 and therefore sets the light's mode to off.
      if (status >= 0 && status <= 2) {
        static const char* const names[] = {"off", "on", "auto"};
        _wLedMode = status;
        if (_wledModeView) _wledModeView->setDefaultValue(btnCreater->getWLEDMappingValue(names[status]));
        displayWLedButton(_wLedMode, false);
      }
    } else if (key == "IR" && v.is_object()) {
      enableButton(_ptzButtonIR, shouldIREnable);
      const int64_t status = platform::intValue(v.value("IR_Status", Value(0)));
      static const char* const names[] = {"auto", "manual", "day", "night", "schedule"};
      // The menu default follows only auto, day and night; for manual (1) and schedule (4) the
      // menu keeps the default it had.
      if ((status == 0 || status == 2 || status == 3) && _irModeView)
        _irModeView->setDefaultValue(btnCreater->getIRMappingValue(names[status]));
      // A negative status names nothing: ignored.
      if (v.contains("IR_Status") && status >= 0) {
        // With the button present, 2 and 3 are kept with their own pictures, while 0, 1 and 4 all
        // end as 0 with the auto picture. For example 4 is stored here and then replaced by 0
        // below. A value above 4, such as 7, is kept and the picture does not change. The contains
        // test stops a section without a status from being taken for auto.
        _IR_Status = status;
        if (status == 2 && _ptzButtonIR) {
          _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_off_normal"));
        } else if (status == 3 && _ptzButtonIR) {
          _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_on_normal"));
        } else if (status <= 4) {
          _IR_Status = 0;
          if (_ptzButtonIR) _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_auto_normal"));
        }
      }
      // Any IR section ends the wait, with or without a status in it.
      if (_irIndicatorView) _irIndicatorView->stopAnimating();
    } else if (key == "SPEAKER" && v.is_object()) {
      enableButton(_ptzButtonWalkieTalkie, shouldTalkEnable);
      if (v.contains("Speaker_Enable")) {
        // Only 1 means on. The flag is set before adjustPosition runs, so the layout step works
        // with the new value.
        _speakerOn = platform::intValue(v.at("Speaker_Enable")) == 1;
        adjustPosition();
      }
    } else if (key == "Thermal_Detect_Config" && v.is_object()) {
      // A missing "enable" is passed as null, which updateIndicatorArray ignores, so the indicator
      // keeps its last state.
      updateIndicatorArray("TD_status", v.value("enable", Value()));
      if (v.contains("unit") && v.at("unit") != _ptIndicatorStatusDict.value("TD_unit", Value()))
        _ptIndicatorStatusDict["TD_unit"] = v.at("unit");
    } else if (key == "Brightness") {
      // Only the button is handled here; the brightness value itself is applied through
      // enableBrightness when the 0x52F or 0x530 event brings it.
      enableButton(_ptzButtonBrightness, shouldBrightnessEnable);
    } else if (key == "MD" && v.is_object()) {
      updateIndicatorArray("MD_status", v.value("MotionDetection_Status", Value()));
    } else if (key == "SD" && v.is_object()) {
      updateIndicatorArray("SD_status", v.value("SoundDetection_Status", Value()));
    }
    const Value& audio = data.contains("AUDIO") ? data.at("AUDIO") : Value();
    // AUDIO is looked up in the whole report, not taken from the current key, so the result does
    // not depend on where it stands among the sections. _audioEnable set here also decides whether
    // processAudioDataWithDevice plays or drops packets.
    if (audio.is_object() && audio.contains("Audio_Enable")) {
      _audioEnable = platform::intValue(audio.at("Audio_Enable")) == 1;
      setInfoText(std::string(_audioEnable ? "YES" : "NO"), 7);
      enableButton(_ptzButtonMute, shouldMuteEnable, _audioEnable);
    }
  }
}

// With toggle false this only redraws the button for the current mute state. A toggle takes effect
// on the next audio packet, since processAudioDataWithDevice reads isAudioMuted each time. During
// a recording the enabling is deferred, but the mute state and picture still change.
void IPCamLiveVC::displayMuteButtonWithToggle(bool toggle) {
  enableButton(_ptzButtonMute, shouldMuteEnable, _audioEnable);
  if (toggle) isAudioMuted = !isAudioMuted;
  const bool baby = levels_.lullaby != 0;
  const char* image = isAudioMuted
                          ? (baby ? "liveview_control_mobile_sound_mute" : "liveview_control_sound_off_normal")
                          : (baby ? "liveview_control_mobile_sound_unmute" : "liveview_control_soundon_normal");
  if (_ptzButtonMute) _ptzButtonMute->setBackgroundImage(Image::named(image));
}

// Shows the mode on the button and stores it as text in the user defaults in both cases; sendCmd
// decides only whether the camera is told. Pass false when the mode was reported by the camera.
void IPCamLiveVC::displayViewModeButton(int64_t mode, bool sendCmd) {
  static const char* const tags[] = {"1o", "1r", "1p2r", "2p", "1o3r", "4r"};
  const std::string tag = mode >= 0 && mode <= 5 ? tags[mode] : "";
  if (_ptzButtonViewMode) _ptzButtonViewMode->setBackgroundImage(Image::named("main_viewmode_" + tag + "_normal"));
  if (sendCmd)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetFishEyeMode(tessaraID_, mode);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject("g_runtimeViewMode", std::to_string(mode));
  defaults.synchronize();
}

// Unlike the view mode, nothing is stored here, and _wLedMode is not changed either: the caller
// sets it, as the WLED section does.
void IPCamLiveVC::displayWLedButton(int64_t mode, bool sendCmd) {
  static const char* const tags[] = {"off", "on", "auto"};
  const std::string tag = mode >= 0 && mode <= 2 ? tags[mode] : "";
  if (_ptzButtonWLED)
    _ptzButtonWLED->setBackgroundImage(Image::named("liveview_control_whitelight_" + tag + "_normal"));
  if (sendCmd)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetWhiteLEDMode(tessaraID_, mode);
}

// Keeps _ptIndicatorArray as a list of the indicators that are on, without duplicates and in the
// order they were turned on. Only 1 or the exact text "yes" counts as on; null means not reported
// and changes nothing. The status dictionary keeps the raw value even when off: reports of 1, 1
// and 0 add the key once, then remove it, and leave 0 in the dictionary.
void IPCamLiveVC::updateIndicatorArray(const std::string& key, const Value& status) {
  if (status.is_null()) return;
  const bool on = platform::intValue(status) == 1 || (status.is_string() && status.get<std::string>() == "yes");
  auto at = std::find(_ptIndicatorArray.begin(), _ptIndicatorArray.end(), key);
  if (on && at == _ptIndicatorArray.end()) _ptIndicatorArray.push_back(key);
  if (!on && at != _ptIndicatorArray.end()) _ptIndicatorArray.erase(at);
  _ptIndicatorStatusDict[key] = status;
}

// The light goes back, and the kept value goes too: a new detection after the reset lights again.
void IPCamLiveVC::resetMDIndicator() {
  if (_ptzImageMD) _ptzImageMD->setImage(Image::named("liveview_indicator_motion_normal"));
  _ptIndicatorStatusDict.erase("md1");
  // The timer is stopped and released, so the next detection starts its own 3 s from the
  // beginning.
  if (_ptMDTimer) _ptMDTimer->invalidate();
  _ptMDTimer.reset();
}

// The same for sound. lightIndicator skips a value equal to the kept one and reads a missing one
// as 0: after a report of 1, another 1 is ignored until this erases the entry, and then a 1 lights
// the indicator again.
void IPCamLiveVC::resetSDIndicator() {
  if (_ptzImageSD) _ptzImageSD->setImage(Image::named("liveview_indicator_sound_normal"));
  _ptIndicatorStatusDict.erase("audio_detected");
  if (_ptSDTimer) _ptSDTimer->invalidate();
  _ptSDTimer.reset();
}

// Shows one frame and counts it. Setting streamingFlag_ also makes didIPCamSnapshot drop later
// snapshots, so a still picture cannot replace live video.
void IPCamLiveVC::processVideoCommingWithDevice(const std::string&, const TSIImage& image, int64_t format,
                                                int64_t originByte) {
  if (!image) return;
  ++frames_;
  frameWidth_ = image->width();
  frameHeight_ = image->height();
  if (_liveImage) _liveImage->setImage(liveImageOf(*image));
  if (_liveLabel) _liveLabel->setHidden(true);
  streamingFlag_ = true;
  // The steps in this block run once, on the first frame while firstVideoCome_ is unset: they end
  // the connecting state and may start audio.
  if (!firstVideoCome_) {
    firstVideoCome_ = true;
    isConnecting_ = false;
    if (_indicatorView) _indicatorView->stopAnimating();
    adjustStatusIndicator();
    // Audio with the first frame: a recorder channel has none; a tile only while it has the focus.
    if (shouldStartAudio_ && mode_ != kModeRecorderChannel && mode_ != kModeRecorderFullScreen &&
        (mode_ != kModeTile || isMultiViewFocus_))
      if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStartAudio(camMode_, tessaraID_);
    // The request is used up even if the mode or missing focus kept audio from starting, so later
    // frames do not start it.
    shouldStartAudio_ = false;
  }
  ++totalFrameRate_;
  // -1 means the size is unknown. The caller converts from an unsigned 64-bit number, so the
  // largest unsigned value arrives here as -1 and is not added.
  if (originByte != -1) totalBitRate_ += originByte;
  char size[64];
  std::snprintf(size, sizeof size, "%.0f x %.0f", static_cast<double>(frameWidth_), static_cast<double>(frameHeight_));
  setInfoText(std::string(size), 3);
  setInfoText(std::string(format == 0 ? "mjpg" : format == 1 ? "H264" : format == 2 ? "mpeg4" : ""), 4);
}

void IPCamLiveVC::processAudioDataWithDevice(const std::string&, int64_t, std::span<const uint8_t> audio,
                                             const platform::media::AudioStreamBasicDescription& format) {
  // The player is paused only for mute; when the camera's audio is merely disabled, packets are
  // dropped without touching it. Either way the packet counts as dropped and adds nothing to the
  // byte total.
  if (!_audioEnable || isAudioMuted) {
    if (isAudioMuted && sharedAudioMan) sharedAudioMan->pause();
    ++audioDropped_;
    return;
  }
  // The shared player is tested after this call and not before, because a missing player must not
  // stop the attempt to play.
  AudioMan::playLiveAudio(audio, format);
  if (!sharedAudioMan) {
    // No output device: this packet is lost, the next one tries again.
    ++audioDropped_;
    return;
  }
  audioStarted_ = true;
  ++audioPlayed_;
  // Adds bytes to the same total that processVideoCommingWithDevice feeds, so it covers video and
  // played audio together.
  totalBitRate_ += static_cast<int64_t>(audio.size());
}

// ---- the info panel ----

void IPCamLiveVC::initInfoView() {
  // The order of these keys fixes the line numbers that setInfoText callers use: for example 3 is
  // the resolution, 4 the stream type and 7 the audio. Moving a key would put those texts on the
  // wrong line.
  static const char* const keys[] = {"IPCAMLIVEVC_INFO_LABEL_NAME",      "IPCAMLIVEVC_INFO_LABEL_MODEL",
                                     "IPCAMLIVEVC_INFO_LABEL_TESSARANO", "IPCAMLIVEVC_INFO_LABEL_RESOLUTION",
                                     "IPCAMLIVEVC_INFO_LABEL_TYPE",      "IPCAMLIVEVC_INFO_LABEL_FRAME_RATE",
                                     "IPCAMLIVEVC_INFO_LABEL_BIT_RATE",  "IPCAMLIVEVC_INFO_LABEL_AUDIO_STREAM"};
  _infoView = std::make_shared<View>(Rect{0, 0, 200, 180});
  // Dark enough that its white lines read over any picture.
  _infoView->setBackgroundColor(Color::rgba(0, 0, 0, 0.7));
  _infoView->setHidden(true);
  _infoView->setTestId("live-info");
  // The panel lies over the picture, so it must not take the touches meant for what is below.
  _infoView->setUserInteractionEnabled(false);
  view()->addSubview(_infoView);
  // Eight lines of 20 points starting at 10: the last one begins at 10 + 7 * 20 = 150 and ends at
  // 170, inside the panel's height of 180.
  for (size_t i = 0; i < 8; ++i) {
    _infoTextPrefix[i] = platform::localizedString(keys[i]);
    // The lines keep inside the panel's 200 points.
    auto label = std::make_shared<Label>(Rect{10, 10 + 20.0 * static_cast<double>(i), 185, 20});
    label->setBackgroundColor(Color::clear());
    label->setText(_infoTextPrefix[i] + ": ---");
    label->setFont(Font::systemFont(13));
    label->setTextColor(Color::white());
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    _infoView->addSubview(label);
    _infoLabels[i] = label;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool cloud = hub ? hub->isRemoteDevice(tessaraID_) : false;
  // The texts are set after the loop because setInfoText needs the label and its prefix. The ID
  // appears only for a remote device; otherwise the line is left with its prefix alone.
  setInfoText(cloud ? tessaraID_ : std::string(), 2);
  const std::string name = platform::stringValue(infoDict_, "name"), model = platform::stringValue(infoDict_, "model");
  setInfoText(model, 1);
  // A recorder channel may have no name, so its line falls back to the model and then to the
  // localized text for an unknown device. Other pages show the name even if it is empty.
  if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen)
    setInfoText(!name.empty() ? name : !model.empty() ? model : platform::localizedString("DEVICE_UNKNOWN"), 0);
  else
    setInfoText(name, 0);
}

void IPCamLiveVC::setInfoText(const std::optional<std::string>& text, int64_t index) {
  if (!text || index < 0 || index > 7) return;
  const auto& label = _infoLabels[static_cast<size_t>(index)];
  if (index == 7) _audioInfo = *text;
  if (!label) return;
  const std::string shown = index == 7 && isAudioMuted ? std::string("MUTE") : *text;
  label->setText(_infoTextPrefix[static_cast<size_t>(index)] + ": " + shown);
}

// Returns the line as displayed, prefix included, or an empty string for a bad index or before the
// labels exist.
std::string IPCamLiveVC::infoLine(int64_t index) const {
  if (index < 0 || index > 7 || !_infoLabels[static_cast<size_t>(index)]) return {};
  return _infoLabels[static_cast<size_t>(index)]->text();
}

void IPCamLiveVC::toggleInfoView() {
  if (!_infoView) return;
  // The panel's own hidden state decides the direction, so the HUD type, the panel and the
  // button's selected state are all set from this one value and stay in step.
  const bool show = _infoView->isHidden();
  setLiveViewHudType(show ? 257 : 256);
  _infoView->setHidden(!show);
  if (_ptzButtonInfo) _ptzButtonInfo->setSelected(show);
}
