// The phone live panel's answers: camera events (connection, stream and talk-back states, errors,
// configuration, status notifications, privacy, brightness and lullaby answers), frames, audio
// into the shared player, talk-back and the phone-recording events.
#include <cmath>
#include <cstdio>

#include "AudioMan.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "StdLiveView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RecordPermission.h"

using platform::Value;
using namespace platform::ui;

namespace {

// The dictionary's entry, or null when the record is no dictionary or lacks the key.
Value entry(const Value& dict, const char* key) {
  // A missing entry comes back as null, which fails is_object(), so lookups can be nested:
  // entry(entry(others, "SDCARD"), "SDCARD_Status") is null when either level is absent.
  return dict.is_object() && dict.contains(key) ? dict.at(key) : Value();
}

// Elements that are not strings are skipped and the order of the rest is kept; anything but an
// array gives an empty list.
std::vector<std::string> stringsOf(const Value& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// The camera's resolutions: its profile list holds one {"RESOLUTION": name, ...} per stream (a
// plain list of names is taken as well). Read as plain names only, the profiles gave none and the
// resolution button opened an empty panel.
std::vector<std::string> resolutionsOf(const Value& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  // For example, [{"RESOLUTION": "720P"}, "480P", {}] gives 720P and 480P: an object without a
  // name adds nothing.
  for (const auto& e : v) {
    if (e.is_string()) out.push_back(e.get<std::string>());
    if (e.is_object())
      if (const std::string name = platform::stringValue(e, "RESOLUTION"); !name.empty()) out.push_back(name);
  }
  return out;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower has undefined behaviour for negative
  // char values, which bytes above 127 can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A value as the text it shows ("1" for 1 and for "1").
std::string text(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number()) {
    const double d = v.get<double>();
    // A whole double is written like an integer, so 21.0 and 21 compare equal as text. The 1e15
    // bound keeps the cast well inside int64_t; other values go through %g, which keeps six
    // significant digits.
    if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }
  // Null becomes the empty string, so an entry that was never stored matches no real unit or
  // reading when texts are compared.
  return v.is_null() ? "" : v.dump();
}

bool isCode(int64_t e, std::initializer_list<int64_t> codes) {
  for (auto c : codes)
    if (e == c) return true;
  return false;
}

}  // namespace

void StdLiveView::startInfoTimer() {
  // Both event 0x503 and a recorder's frame can ask for the timer. A second one would make
  // InfoUpdate run twice a second.
  if (infotimer) return;
  infotimer = platform::Timer::scheduled(
      1.0, true,
      [weak = weak_from_this()](platform::Timer&) {
        // The timer holds the panel weakly: it repeats, and a strong capture would keep the panel
        // alive for as long as the timer runs.
        if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->InfoUpdate();
      },
      weak_from_this());
}

void StdLiveView::showPrivacyCover() {
  if (_privacyView) {
    // The cover hides the last picture: its notice reads on black, not over the scene.
    _privacyView->setBackgroundColor(Color::black());
    _privacyView->setHidden(false);
    // Moved above its siblings, since overlays added after it would otherwise be drawn over the
    // cover.
    if (auto parent = _privacyView->superview()) parent->bringSubviewToFront(_privacyView);
  }
  // The parameter is declared as hidden, so true takes the connecting view away and false shows
  // it.
  setConnectingViewVisible(true);
}

// ---- camera events ----

void StdLiveView::onCameraDidReceiveData(const CameraResponseData& data) {
  // A strong reference for the whole call: the page, the alerts or the full stop may let go of the
  // panel, and the code below still uses its members.
  auto keep = shared_from_this();
  // The pointer form of any_cast gives null instead of throwing when the payload is no Value. The
  // dictionary is then empty, and the event, error text and connection type come from the plain
  // fields of data.
  const Value* record = std::any_cast<Value>(&data.data);
  const Value dict = record && record->is_object() ? *record : Value::object();
  const int64_t event = dict.contains("TSI Event") ? platform::intValue(dict.at("TSI Event"))
                                                   : static_cast<int64_t>(data.event);
  const Value errCode = dict.contains("TSI Error Code") ? dict.at("TSI Error Code")
                        : data.strMessage.empty()       ? Value()
                                                        : Value(data.strMessage);
  const int64_t connType =
      dict.contains("TSI Connect Type") ? platform::intValue(dict.at("TSI Connect Type")) : data.connType;
  const Value others = entry(dict, "Others");
  // The connection type is kept from every event; "not reported yet" does not undo a known one.
  if (connType != 0) tunnelConnType = connType;
  // The page is told before the device check and the early returns, so it also sees answers that
  // this panel goes on to ignore.
  if (auto h = host.lock()) h->panelDidReceiveCameraData(data);

  // Only this panel's device (the hub may name it by MAC or by number).
  if (dict.contains("Device_ID")) {
    const std::string id = platform::stringValue(dict, "Device_ID");
    // deviceKey() is the MAC for a local device and _korvono otherwise, so the second test matters
    // for a local NVR, whose answers may carry either. An answer without Device_ID is taken as
    // this panel's own.
    if (id != deviceKey() && !(_deviceGroupType == "NVR" && id == _korvono)) return;
  }

  if (event >= 0x201 && event <= 0x209) {
    // The wait for the stream ends here, so the main time-out cannot follow on top of the tunnel
    // error.
    stopMainTimer();
    handleTunnelErrorEvent(event, errCode);
    return;
  }
  if (event == 0x20A) NotificationCenterHandler::sharedInstance().postNotificationName("enableMenuButton");
  if (platform::intValue(entry(others, "IPCamType")) == 3) stopMainTimer();
  if (event == 0x301) return;

  auto hub = TessaraGlobalHandler::sharedInstance();
  auto self = std::static_pointer_cast<StdLiveView>(keep);
  // Shared by the branches below. kTagMainTimer goes with the errors that end in a full stop,
  // kTagTwoWayError with the talk-back ones, which leave the picture running.
  auto errorAlert = [&](int64_t tag) { myUIString::sharedInstance()->tsiErrorAlert(event, errCode, self, true, tag); };

  if (isCode(event, {0x304, 0x306, 0x307, 0x308, 0x309, 0x30A})) {
    errorAlert(kTagMainTimer);
    disconnAllFired();
  } else if (event == 0x503) {
    startInfoTimer();
    // Audio is asked for while the connecting view is still up; a further 0x503 over a showing
    // picture sends no second request.
    if (!connectingview->isHidden()) {
      stopMainTimer();
      if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->didStopNetworking();
      if (hub) hub->camStartAudio(cameraType(), deviceKey());
    }
  } else if (isCode(event, {0x504, 0x505, 0x510}) || (event == 0x50E && cameraLiveView->image())) {
    // 0x50E gets here only when a picture has already been shown. Before that it matches no
    // branch, and the main timer goes on running.
    stopMainTimer();
    errorAlert(kTagMainTimer);
    disconnAllFired();
  } else if (event == 0x506 || event == 0x50A) {
    // Without camera sound there is nothing to mute, so the button shows muted and is disabled
    // until a later answer enables it.
    updateButtonMute(true, false);
    infoview->setAudioStreamStatus(InfoView::AudioNo);
  } else if (event == 0x508) {
    infoview->setAudioStreamStatus(InfoView::AudioYes);
    // The user's stored choice is applied again once sound is there.
    updateButtonMute(platform::UserDefaults::standard().boolForKey("mute"), true);
    if (isRecording) {
      // setButtons acts at once, past locks and flags, so it is kept for the time outside a
      // recording. During one, the wish is just noted in the flag.
      shouldMuteEnable = true;
    } else {
      setButtons(&LiveViewScrollView::muteButton, true);
    }
  } else if (event == 0x509) {
    updateButtonMute(false, false);
    infoview->setAudioStreamStatus(InfoView::AudioTimeout);
    // After an audio time-out the sound is asked for again, and the mute button stays off until an
    // answer such as 0x508 brings it back.
    if (hub) hub->camStartAudio(cameraType(), deviceKey());
  } else if (event == 0x50D || event == 0x511) {
    configurationAnswer(others);
  } else if (event == 0x515) {
    connectingview->showTip(true, platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"));
    // The tip lies over the live picture: an opaque dark backing keeps it legible on any scene (a
    // translucent one lets a bright part of the picture come through behind the white text).
    connectingview->tiplabel->setTextColor(Color::white());
    connectingview->tiplabel->setBackgroundColor(Color::rgba(0.12, 0.12, 0.12, 1.0));
    connectingview->tiplabel->setAlpha(1.0);
    connectingview->setHidden(false);
    setTalkButtonsBusy(false);
    setButtons(&LiveViewScrollView::muteButton, true);
    // Asked again when talk-back is confirmed; without a hub it counts as half duplex.
    fullDuplex_ = hub && hub->isDeviceEnableFullDuplex(_mac);
    if (fullDuplex_) {
      // Full duplex keeps the camera's sound playing while the user talks, and half duplex mutes
      // it. Either way the mute button is passed as disabled, so the choice cannot be changed in
      // the middle of talking.
      bMute = false;
      updateButtonMute(false, false);
      resetAutomaticallyHideTimer();
    } else {
      bMute = true;
      updateButtonMute(true, false);
    }
    // touched() removes the tip and sets b2WayProtect, which talkButtonTapped needs before it
    // starts talk-back again.
    after(kTalkGuardTime, [](StdLiveView& v) { v.touched(); });
  } else if (event == 0x516) {
    // Talk-back is not supported: the buttons a start left busy come back, with the notice.
    setTalkButtonsBusy(false);
    // talkieOver sends a stop to the camera and may restart its sound, so it is called only when a
    // talk was running. It reads the talk tags and must come before they are cleared.
    if (isTalking()) talkieOver();
    setTalkTags(0);
    updateTwoWayButton(1);
    b2WayProtect = true;
    // A microphone question may still be open. Its callback gives up when this flag is off, so a
    // late consent cannot start talk-back after the camera refused it.
    micAsking_ = false;
    errorAlert(kTagTwoWayError);
  } else if (isCode(event, {0x517, 0x518, 0x519})) {
    errorAlert(kTagTwoWayError);
  } else if (event == 0x524) {
    statusNotification(others);
  } else if (event == 0x526) {
    // The lullaby controls are usable again from here; a PlaySystemMusic group in a configuration
    // answer ends the wait in the same way.
    _lullabyConfig.isConfiguring = false;
    if (_lullabyPanelView) _lullabyPanelView->setIsEnable(!_lullabyConfig.isConfiguring);
  } else if (event == 0x527) {
    privacyAnswer(others);
  } else if (event == 0x52F || event == 0x530) {
    // The progress display is taken down even if the answer carries no value; the brightness
    // control is enabled only with a value to show.
    if (hub) hub->showProgressHUD(false, 1, std::nullopt, nullptr);
    if (others.is_object() && others.contains("Brightness"))
      enableBrightness(true, platform::intValue(others.at("Brightness")));
  } else if (event == 0x531) {
    if (_lullabyPanelView) _lullabyPanelView->setSDCardPlayList({});
  }
}

void StdLiveView::privacyAnswer(const Value& others) {
  // Privacy on covers the picture and locks the bars. Privacy off undoes both and has to ask for
  // the video again, as the stream is not resumed by hiding the cover.
  if (platform::boolValue(entry(others, "PRIVACY"))) {
    showPrivacyCover();
    if (_isLocalDevice) NotificationCenterHandler::sharedInstance().postNotificationName("enableMenuButton");
    lockToolBarForPrivacy(true);
    return;
  }
  if (_privacyView) _privacyView->setHidden(true);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    // The resolution saved by the PROFILE branch of configurationAnswer. When none is stored, no
    // resolution is passed with the request.
    const Value resolution = platform::UserDefaults::standard().objectForKey("resolution");
    hub->camStartVideo(cameraType(), deviceKey(),
                       resolution.is_string() ? std::optional<std::string>(resolution.get<std::string>())
                                              : std::nullopt);
  }
  lockToolBarForPrivacy(false);
}

void StdLiveView::resetPTZWait() {
  // The PROFILE, PTZ, FISHEYE, IR and WLED answers all end up here. The basic buttons are given
  // back only if a wait was on, so an answer nobody waited for does not switch them on.
  if (!_isPTZOperating) return;
  _isPTZOperating = false;
  enableToolBarBasic(true);
}

void StdLiveView::configurationAnswer(const Value& others) {
  if (!others.is_object()) return;
  // TYPE names the group that was asked for, while the answer may hold others too. The loop takes
  // whatever came, and the tests on missing() deal with an asked group that did not.
  const std::string type = platform::stringValue(others, "TYPE");
  // Read before the privacy test, so the card's status is kept even when the rest of the answer is
  // dropped.
  if (type == "SDCARD") _camSDcardStatus = platform::intValue(entry(entry(others, "SDCARD"), "SDCARD_Status"));
  if (platform::boolValue(entry(others, "PRIVACY"))) {
    // While privacy is on, the remaining groups are not read and the buttons keep their state.
    showPrivacyCover();
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto& center = NotificationCenterHandler::sharedInstance();
  // With TYPE "IR" and no "IR" key this is true for "IR" and false for every other group.
  auto missing = [&](const char* group) { return type == group && !others.contains(group); };
  // The member pointer lets one helper serve any feature button in both bars, and a bar that lacks
  // the button is skipped. Status 0 is given when the group is usable, 1 when it is missing or
  // incomplete.
  auto status = [&](std::shared_ptr<Button> LiveViewScrollView::* b, uint64_t s) {
    for (auto& bar : {stdscrollView, fullscrollView})
      if ((*bar).*b) UIButton_TessaraFeatureButton::setStatus(*((*bar).*b), s);
  };
  // Collected over the loop so that the status strip is laid out at most once per answer.
  bool stripChanged = false;
  for (const auto& [key, group] : others.items()) {
    if (key == "PROFILE") {
      const Value current = entry(group, "CURR_RESOLUTION");
      auto& defaults = platform::UserDefaults::standard();
      if (current.is_string()) {
        // privacyAnswer reads this value when it restarts the video, so it follows what the camera
        // last reported.
        defaults.setObject("resolution", current);
        const std::string r = current.get<std::string>();
        // "720P" gives liveview_control_720p_normal; a name outside the three listed ones falls
        // back to the 1080p pictures.
        const std::string name = r == "240P" || r == "480P" || r == "720P" ? lower(r) : "1080p";
        for (auto& bar : {stdscrollView, fullscrollView})
          if (bar->hdButton) {
            bar->hdButton->setBackgroundImage(Image::named("liveview_control_" + name + "_normal"));
            bar->hdButton->setBackgroundImage(Image::named("liveview_control_" + name + "_focus"), StateSelected);
          }
        center.postNotificationName("handleHDDefaultSetting", r);
        infoview->thenUpdateResolution(r, "");
      } else {
        // An answer without a current resolution clears the stored one, so a later restart does
        // not ask for an outdated size.
        defaults.removeObjectForKey("resolution");
      }
      defaults.synchronize();
      bHDenable = true;
      resetPTZWait();
      hdButtonArray = resolutionsOf(entry(group, "ALL_RESOLUTION"));
    }
    if (key == "DefaultSystemMusicList") {
      // The lullaby buttons wait for this list.
      enableToolBarLullaby(true);
      _arLullabyList = stringsOf(entry(group, "list"));
      if (_lullabyPanelView) _lullabyPanelView->setLullabyConfig(_lullabyConfig, _arLullabyList);
    }
    if (key == "SDCardMusicList") {
      // Kept in the member as well as handed to the panel, because the panel may not be open when
      // the list arrives.
      _arLullabySDCardList = stringsOf(entry(group, "list"));
      if (_lullabyPanelView) _lullabyPanelView->setSDCardPlayList(_arLullabySDCardList);
    }
    if (key == "PlaySystemMusic") {
      _lullabyConfig.isConfiguring = false;
      if (_lullabyPanelView) _lullabyPanelView->setIsEnable(!_lullabyConfig.isConfiguring);
    }
    if (key == "PTZ") {
      enableToolBarPTUI(true);
      center.postNotificationName("handlePTModeSetting", std::to_string(TessaraGlobalHandler::getPTUImode()));
      // The whole dictionary is replaced, so a key missing from this answer does not live on from
      // an earlier one.
      _ptDic = group.is_object() ? group : Value::object();
      if (_presetListView && _ptDic.contains("CurrentX") && _ptDic.contains("CurrentY"))
        _presetListView->setCurrentPos(
            {platform::doubleValue(_ptDic["CurrentX"]), platform::doubleValue(_ptDic["CurrentY"])});
      // The miniature needs the whole position and both ranges: a missing key or an empty range
      // gives no finite place, and the position is marked not known.
      if (ptRangeKnown()) {
        auto f = [&](const char* k) { return static_cast<float>(platform::doubleValue(_ptDic[k])); };
        // Scales the position to 0..1 within its range: CurrentX 30 between MinX -90 and MaxX 150
        // gives 120 / 240 = 0.5. The ptRangeKnown() test must stay in front, as an empty range
        // would divide by zero.
        const float x = (f("CurrentX") - f("MinX")) / (f("MaxX") - f("MinX"));
        const float y = (f("CurrentY") - f("MinY")) / (f("MaxY") - f("MinY"));
        for (auto& bar : {stdtoolBar, fulltoolBar})
          if (bar->ptMini) bar->ptMini->updateWhiteFrametoX(x, y);
        status(&LiveViewScrollView::ptUIButton, 0);
        // Swipes need the position and range, so the recognizer is made when they are first known,
        // and once only: a second one would handle the same swipe again.
        if (!_startPan) createStartPan();
      } else {
        status(&LiveViewScrollView::ptUIButton, 1);
      }
      // didPresetClicked puts the connecting view up for the length of a move, and this answer
      // takes it down. Before the first frame it stays, since there is no picture to show yet.
      if (_bIsFirstFrameArrived && !connectingview->isHidden()) setConnectingViewVisible(true);
      resetPTZWait();
    }
    if (key == "PTZ_Preset") {
      // The stored list changes only when presets were asked for; a group that comes along with
      // another TYPE still enables the buttons but leaves the list alone.
      if (type == "PTZ_Preset") _presetDic = group.is_object() ? group : Value::object();
      if (_presetDic.is_object()) {
        enableToolBarPT(true);
        status(&LiveViewScrollView::ptButton, 0);
      }
    } else if (missing("PTZ_Preset")) {
      // This stands inside the loop and repeats with the same result for each key. It runs at
      // least once, because an answer that lacks its group still has the TYPE key.
      enableToolBarBasic(true);
      status(&LiveViewScrollView::ptButton, 1);
    }
    if (key == "FISHEYE" && group.is_object() && group.size() == 2) {
      mountType = platform::stringValue(group, "FishEye_MountType");
      const std::string mode = lower(platform::stringValue(group, "FishEye_ViewMode"));
      // The mode comes from the camera, so setConfig is false here, as it is for IR and WLED
      // below.
      updateFishEyeButton(mode, false);
      center.postNotificationName("handleFEDefaultSetting", mode);
      resetPTZWait();
      enableToolBarFishEye(true);
      status(&LiveViewScrollView::feButton, 0);
    }
    if (key == "AUDIO" && platform::stringValue(group, "Audio_Enable") == "0") {
      infoview->setAudioStreamStatus(InfoView::AudioNo);
      updateButtonMute(true, false);
    }
    if (key == "SPEAKER") {
      // The field starts at -1, meaning not reported, and becomes 1 or 0 here. A disabled speaker
      // gives the talk button state 0, apart from 1 (idle) and 2 (talking).
      bSpeakerStatus = platform::boolValue(entry(group, "Speaker_Enable")) ? 1 : 0;
      if (bSpeakerStatus == 0) updateTwoWayButton(0);
      enableToolBarTwoWay(true);
    }
    if (key == "IR") {
      enableToolBarIR(true);
      const int64_t s = platform::intValue(entry(group, "IR_Status"));
      // Status 1 has no word, so the button keeps its look while the wait still ends. The
      // numbering differs from WLED's: 2 means day here and auto there.
      const char* word = s == 0 ? "auto" : s == 2 ? "day" : s == 3 ? "night" : nullptr;
      if (group.is_object() && group.contains("IR_Status") && word) {
        updateIRButton(word, false);
        center.postNotificationName("handleIRDefaultSetting", std::string(word));
      }
      resetPTZWait();
    }
    if (key == "WLED") {
      enableToolBarWLED(true);
      const int64_t s = platform::intValue(entry(group, "WLED_Status"));
      const char* word = s == 0 ? "off" : s == 1 ? "on" : s == 2 ? "auto" : nullptr;
      // An absent status must not pass for 0, which would show the light as off, so the key itself
      // is tested too.
      if (group.is_object() && group.contains("WLED_Status") && word) {
        updateWLEDButton(word, false);
        center.postNotificationName("handleWLEDDefaultSetting", std::string(word));
      }
      resetPTZWait();
    }
    if (key == "Thermal_Detect_Config") {
      // The |= always makes the call; with a short-circuiting || an earlier change would keep this
      // indicator from being updated.
      stripChanged |= updateIndicatorArray(indicatorView::kTemperatureStatus, entry(group, "enable"));
      const Value unit = entry(group, "unit");
      if (!unit.is_null() && text(unit) != text(entry(indicatorStatusDict, "TD_unit")))
        indicatorStatusDict["TD_unit"] = text(unit);
    }
    if (key == "UPDATE_CAM_STATUS") {
      const Value tpC = entry(group, "tpC"), tpF = entry(group, "tpF");
      const Value unit = entry(indicatorStatusDict, "TD_unit");
      // Both readings and a known unit are required. The reading in the current unit alone is
      // stored and shown: with unit "C", a tpC of 21.5 reads "21.5°C".
      if (!tpC.is_null() && !tpF.is_null() && !unit.is_null()) {
        if (text(unit) == "C") {
          indicatorStatusDict["tpC"] = tpC;
          indicatorview->tdLabel->setText(text(tpC) + "°C");
        } else if (text(unit) == "F") {
          indicatorStatusDict["tpF"] = tpF;
          indicatorview->tdLabel->setText(text(tpF) + "°F");
        }
      }
      _camIsPlayingMusic = platform::boolValue(entry(group, "playing_music"));
      if (_lullabyPanelView) _lullabyPanelView->setIsPlayingMusic(_camIsPlayingMusic);
    }
    if (key == "MD")
      stripChanged |= updateIndicatorArray(indicatorView::kMotionStatus, entry(group, "MotionDetection_Status"));
    if (key == "SD")
      stripChanged |= updateIndicatorArray(indicatorView::kSoundStatus, entry(group, "SoundDetection_Status"));
    if (key == "Brightness") enableBrightness(true, platform::intValue(group));
  }
  // A group asked for and not answered marks its buttons (the camera does not do it now).
  if (missing("SPEAKER")) {
    enableToolBarTwoWay(true);
    status(&LiveViewScrollView::talkButton, 1);
  }
  if (missing("IR")) {
    enableToolBarIR(true);
    status(&LiveViewScrollView::irButton, 1);
  }
  if (missing("WLED")) {
    enableToolBarWLED(true);
    status(&LiveViewScrollView::wledButton, 1);
  }
  if (missing("FISHEYE")) {
    enableToolBarFishEye(true);
    status(&LiveViewScrollView::feButton, 1);
  }
  // Done after the loop, when all the indicators have their new state, and for the orientation the
  // panel is in.
  if (stripChanged) indicatorview->reArrangeIndicator(bPortrait);
  (void)hub;
}

void StdLiveView::detectionLit(const char* key, const Value& value, bool motion) {
  if (value.is_null()) return;
  const Value stored = entry(indicatorStatusDict, key);
  // Only a change counts. Going from 0 to 1 lights the icon; a repeated 1 neither relights it nor
  // prolongs the time.
  if (!stored.is_null() && text(stored) == text(value)) return;
  if (platform::intValue(value) >= 1) {
    auto& img = motion ? indicatorview->mdImg : indicatorview->sdImg;
    if (img)
      img->setImage(Image::named(motion ? "liveview_indicator_motion_active" : "liveview_indicator_sound_active"));
    auto& timer = motion ? _ptMDTimer : _ptSDTimer;
    // The older timer has to go, or it would put out the new light before its three seconds are
    // over.
    if (timer) timer->invalidate();
    timer = after(kDetectionLitTime, [motion](StdLiveView& v) {
      if (motion)
        v.resetMDIndicator();
      else
        v.resetSDIndicator();
    });
  }
  // Zero is stored too, without dimming the icon at once, since the timer does that. Storing it
  // makes the next 1 count as a new detection.
  indicatorStatusDict[key] = value;
}

void StdLiveView::statusNotification(const Value& others) {
  const Value status = entry(others, "UPDATE_CAM_STATUS");
  if (!status.is_object()) return;
  detectionLit("md1", entry(status, "md1"), true);
  detectionLit("audio_detected", entry(status, "audio_detected"), false);
  // With no unit reported yet this is empty and matches neither "C" nor "F": both readings are
  // stored and the label is left alone.
  const std::string unit = text(entry(indicatorStatusDict, "TD_unit"));
  for (const char* u : {"C", "F"}) {
    const std::string k = std::string("tp") + u;
    const Value v = entry(status, k.c_str());
    if (v.is_null()) continue;
    // Must be read before the next line overwrites it, or the test for a change would compare the
    // reading with itself.
    const Value before = entry(indicatorStatusDict, k.c_str());
    indicatorStatusDict[k] = v;
    if (unit == u && text(before) != text(v))
      indicatorview->tdLabel->setText(std::to_string(platform::intValue(v)) + "°" + u);
  }
  _camIsPlayingMusic = platform::boolValue(entry(status, "playing_music"));
  if (_lullabyPanelView) _lullabyPanelView->setIsPlayingMusic(_camIsPlayingMusic);
}

// ---- frames ----

void StdLiveView::enableRecordingButtons() {
  // Recording needs both sound and picture. The frame and audio callbacks each set their own flag
  // and check the other's, so whichever stream starts second enables the buttons.
  setButtons(&LiveViewScrollView::mRecordingButton, true);
}

void StdLiveView::didIPCamVideoImg(const std::string&, const TSIImage& image, int64_t format, uint64_t originByte,
                                   const Value& param) {
  // An empty image is dropped before it can count as a frame or hide the connecting view.
  if (!image) return;
  auto keep = shared_from_this();
  // The snapshot button stands for the basic group: if it is off while frames arrive, the group is
  // switched on again.
  if (stdscrollView->snapshotButton && !stdscrollView->snapshotButton->isEnabled()) enableToolBarBasic(true);
  if (!hasVideoStreaming) {
    hasVideoStreaming = true;
    if (hasAudioStreaming) enableRecordingButtons();
  }
  ++frames_;
  frameWidth_ = image->width();
  frameHeight_ = image->height();
  cameraLiveView->setImage(liveImageOf(*image));
  const bool recorder = platform::intValue(entry(param, "IPCamType")) == 3 || _deviceGroupType == "NVR";
  if (recorder && !connectingview->isHidden()) {
    // For a recorder, a frame clears the connecting view whenever it is up, not just the first
    // time, and leaves the HUD type as it is.
    setConnectingViewVisible(true);
    if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->didStopNetworking();
    stopMainTimer();
    // Tested here although startInfoTimer checks it as well: the audio status may be set to none
    // only when this frame starts the timer, not after an audio answer has already reported sound.
    if (!infotimer) {
      startInfoTimer();
      infoview->setAudioStreamStatus(InfoView::AudioNo);
    }
    _bIsFirstFrameArrived = true;
  } else if (!_bIsFirstFrameArrived && !connectingview->isHidden()) {
    if (_isLocalDevice) NotificationCenterHandler::sharedInstance().postNotificationName("enableMenuButton");
    setConnectingViewVisible(true);
    // From now on frames no longer remove a camera's connecting view. When it returns for a preset
    // move, it stays over the running picture until the PTZ answer.
    _bIsFirstFrameArrived = true;
    setLiveViewHudType(hasDeviceFeature("PTZ") ? kHudPanTilt : kHudPicture);
    adjustStatusIndicator();
    stopMainTimer();
    // The controls are shown for two seconds over the first picture and then hidden.
    after(2.0, [](StdLiveView& v) { v.hideUIComponentAboveLiveView(); });
    if (hasModelFeature("STATUS")) setLiveViewIndicatorType(kHudInfo);
  }
  // The size text is built only while the overlay is showing, for example "1920 x 1080" with H264
  // for format 1.
  if (!infoview->isHidden()) {
    char size[64];
    std::snprintf(size, sizeof size, "%0.0f x %0.0f", static_cast<double>(image->width()),
                  static_cast<double>(image->height()));
    const char* name = format == 0 ? "MJPG" : format == 1 ? "H264" : format == 2 ? "MPEG4" : "UNKNOWN";
    infoview->thenUpdateResolution(size, name);
  }
  // The received size is added, not that of the decoded picture. Audio packets add to the same
  // total, so the bit rate covers both.
  totalbytes += static_cast<double>(originByte);
  frameCount += 1;
}

// ---- audio ----

void StdLiveView::didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                                    platform::media::AudioStreamBasicDescription format, const Value&) {
  if (!hasAudioStreaming) {
    hasAudioStreaming = true;
    if (hasVideoStreaming) enableRecordingButtons();
  }
  processAudioDataWithDevice(key, -1, audio, format);
}

void StdLiveView::processAudioDataWithDevice(const std::string&, int64_t, std::span<const uint8_t> audio,
                                             const platform::media::AudioStreamBasicDescription& format) {
  // Half duplex: the camera's sound is not played while the user talks.
  if (isTalking() && !fullDuplex_) return;
  // Set before the call so that the flag is current when the packet is handed over. A muted packet
  // still goes to the player but counts neither as played nor towards the bit rate.
  isAudioMuted = bMute;
  AudioMan::playLiveAudio(audio, format);
  if (bMute) return;
  ++audioPackets_;
  totalbytes += static_cast<double>(audio.size());
}

// ---- talk-back ----

bool StdLiveView::isTalking() const {
  // The talk button's tag is the record of a running talk, with 1 for talking; there is no
  // separate flag. setTalkTags therefore has to write both bars.
  auto tagged = [](const std::shared_ptr<LiveViewScrollView>& bar) {
    return bar->talkButton && bar->talkButton->tag() == 1;
  };
  return tagged(stdscrollView) || tagged(fullscrollView);
}

void StdLiveView::setTalkTags(int64_t tag) {
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->talkButton) bar->talkButton->setTag(tag);
}

void StdLiveView::setTalkButtonsBusy(bool busy) {
  // A start makes the buttons busy. The camera's 0x515 or 0x516, or handleTwoWayError, frees them.
  for (auto& bar : {stdscrollView, fullscrollView}) {
    if (bar->talkButton) bar->talkButton->setEnabled(!busy);
    if (bar->indicator) {
      if (busy)
        bar->indicator->startAnimating();
      else
        bar->indicator->stopAnimating();
    }
  }
}

void StdLiveView::talkButtonTapped() {
  if (isTalking()) {
    talkieOver();
  } else if (b2WayProtect) {
    // Despite its name, b2WayProtect is true when a start is allowed. Starting clears it and
    // touched() sets it again, so quick taps cannot start a second talk, while stopping is never
    // held back.
    talkieStart();
  }
}

void StdLiveView::talkieStart() {
  // Talk-back starts only from the microphone's answer, on the main loop: a refusal that comes
  // later from another thread can no longer be missed.
  if (micAsking_ || isTalking()) return;
  micAsking_ = true;
  // The user may answer long after the page has gone, so the callback must not keep the panel
  // alive.
  std::weak_ptr<View> weak = weak_from_this();
  platform::media::requestRecordPermission([weak](bool granted) {
    auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
    // The flag is tested besides the panel, because event 0x516 clears it to cancel a start that
    // still waits for the user.
    if (!self || !self->micAsking_) return;
    self->micAsking_ = false;
    if (!granted) {
      myUIString::sharedInstance()->errorAlert(platform::localizedString("IPCAM_MICROPHONE_DENIED_ALERT_TITLE"),
                                               platform::localizedString("IPCAM_MICROPHONE_DENIED_ALERT_MSG"), {},
                                               kTagMainTimer);
      return;
    }
    self->continueTalkieStart();
  });
}

void StdLiveView::continueTalkieStart() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  fullDuplex_ = hub->isDeviceEnableFullDuplex(_mac);
  // Half duplex gives up the camera's sound before talking starts; talkieOver asks for it again
  // under the same condition.
  if (!fullDuplex_) {
    hub->camStopAudio(cameraType(), deviceKey());
    AudioMan::stopLiveAudio(true);
  }
  after(kTalkTipTime, [](StdLiveView& v) { v.dismissTip(); });
  hub->camStart2WayAudio(deviceKey(), fullDuplex_);
  // From here isTalking() is true, so in half duplex late audio packets are dropped even before
  // the camera confirms.
  setTalkTags(1);
  b2WayProtect = false;
  updateTwoWayButton(2);
  setTalkButtonsBusy(true);
  // The label starts with 1 for full duplex or 2 for half duplex, followed by the model and
  // hardware version.
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "2way_Audio",
                                      std::string(fullDuplex_ ? "1" : "2") + ", " +
                                          platform::stringValue(tempdevdic, "model") + ", " +
                                          platform::stringValue(tempdevdic, "hw_ver"),
                                      1);
}

void StdLiveView::dismissTip() {
  connectingview->showTip(false, "");
  // The cover stays while the stream has not shown its first picture.
  if (_bIsFirstFrameArrived) setConnectingViewVisible(true);
}

void StdLiveView::touched() {
  dismissTip();
  b2WayProtect = true;
}

void StdLiveView::talkieOver() {
  // Taken before setTalkTags(0) below, which would make it false. Without a running talk, or in
  // full duplex, the camera's sound was never stopped and is not asked for again.
  const bool wasTalking = isTalking();
  bMute = false;
  updateButtonMute(false, true);
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub) {
    hub->camStop2WayAudio(deviceKey());
    if (wasTalking && !fullDuplex_) hub->camStartAudio(cameraType(), deviceKey());
  }
  setTalkTags(0);
  updateTwoWayButton(1);
}

void StdLiveView::handleTwoWayError() {
  // The buttons are freed and the start guard lifted first. The tags are left for talkieOver,
  // which needs them to tell whether the camera's sound must be restarted.
  setTalkButtonsBusy(false);
  touched();
  talkieOver();
  setTalkTags(0);
  updateTwoWayButton(1);
}

// ---- phone-recording events ----

void StdLiveView::onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& data) {
  // The hub may answer from the writer's thread: the panel's state lives on the main loop.
  std::weak_ptr<View> weak = weak_from_this();
  // Just the event number is copied, as the reference to data need not outlive this call while the
  // posted work runs later.
  const uint64_t event = data.event;
  platform::RunLoop::main().post([weak, event] {
    if (auto self = std::static_pointer_cast<StdLiveView>(weak.lock())) self->applyRecordingEvent(event);
  });
}

void StdLiveView::applyRecordingEvent(uint64_t event) {
  auto delegate = _manualRecordingDelegate.lock();
  auto images = [&](const char* normal, const char* focus) {
    for (auto& bar : {stdscrollView, fullscrollView})
      if (auto b = bar->mRecordingButton) {
        b->setBackgroundImage(Image::named(normal));
        b->setBackgroundImage(Image::named(focus), StateSelected);
        b->setEnabled(true);
      }
  };
  // 256 means the recording has started, 257 that it succeeded, 258 and 259 that it failed.
  if (event == 256) {
    images("liveview_control_manual_pause_normal", "liveview_control_manual_pause_focus");
    isRecording = true;
    infoview->setHidden(true);
    for (auto& bar : {stdscrollView, fullscrollView})
      if (bar->infoButton) bar->infoButton->setSelected(false);
    // A repeated start event finds the timer running and does not set the shown time back to zero.
    if (!blinkTimer) {
      _duration = 0;
      _recordingTime->setText("0:00");
      _recordingIndicatorFrame->setHidden(false);
      std::weak_ptr<View> weak = weak_from_this();
      blinkTimer = platform::Timer::scheduled(
          1.0, true,
          [weak](platform::Timer&) {
            if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->blinkIndicatorFrame();
          },
          weak_from_this());
    }
    if (delegate) delegate->stdLiveViewRecordingReady();
  } else if (event >= 257 && event <= 259) {
    images("liveview_control_manual_recording_normal", "liveview_control_manual_recording_focus");
    isRecording = false;
    if (blinkTimer) {
      blinkTimer->invalidate();
      // The pointer must be cleared, not just the timer stopped: it being empty is what lets the
      // next recording reset its time and show the frame.
      blinkTimer.reset();
      _recordingIndicatorFrame->setHidden(true);
    }
    if (delegate) {
      if (event == 257)
        delegate->stdLiveViewRecordingSuccess();
      else
        delegate->stdLiveViewRecordingFailed();
    }
  }
  // Comes after the branches so that the lock follows the new isRecording; an event number handled
  // by neither branch applies the present state again.
  lockToolBarForRecording(isRecording);
}

// ---- sub panels ----

void StdLiveView::didFeatureMenuViewRemoved() {
  // The landscape panel slid itself away and left the panel.
  if (_isAnimationProcessing) return;
  // A menu that still has a superview is not gone yet, and its state is kept.
  if (_actSubMenu && !_actSubMenu->superview()) {
    resetAutomaticallyHideTimer();
    // The typed pointers are dropped while _actSubMenu still tells which menu it was. Once they
    // are empty, the configuration answers no longer push lists or states into a closed panel.
    if (std::dynamic_pointer_cast<PresetListView>(_actSubMenu)) _presetListView.reset();
    if (std::dynamic_pointer_cast<LullabyPanelView>(_actSubMenu)) _lullabyPanelView.reset();
    _actSubMenu.reset();
    slideBars(false);
    if (auto d = subMenuAppearenceDelegate.lock()) d->subMenuDidDisappear();
  }
}

void StdLiveView::didPresetClicked(const std::string& name) {
  closeCurrentSubMenuAnimated(true);
  // A name the list does not hold has no place to go: nothing is sent.
  if (!_presetDic.is_object() || !_presetDic.contains(name)) return;
  const Value point = _presetDic.at(name);
  double x = 0, y = 0;
  // A place may be {"x": 10, "y": 5} or [10, 5]. A coordinate missing from the object form counts
  // as 0, and other shapes send nothing.
  if (point.is_object()) {
    x = platform::doubleValue(point.value("x", Value(0)));
    y = platform::doubleValue(point.value("y", Value(0)));
  } else if (point.is_array() && point.size() >= 2) {
    x = platform::doubleValue(point[0]);
    y = platform::doubleValue(point[1]);
  } else {
    return;
  }
  // Shows the connecting view during the move. The PTZ branch of configurationAnswer hides it and
  // clears _isPTZOperating through resetPTZWait.
  setConnectingViewVisible(false);
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camPTZCommand(deviceKey(), static_cast<int64_t>(x), static_cast<int64_t>(y));
  _isPTZOperating = true;
}
