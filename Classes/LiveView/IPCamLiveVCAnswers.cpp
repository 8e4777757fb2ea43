// The tablet live page's answers: the camera's data with the page's own differences, the alerts'
// follow-ups, the sub menus', lullaby panel's and SD-card list's answers, the phone-side recording
// events, the toolbar locks, the overlay layouts and the auto-hide timer.
#include <cctype>
#include <cstdio>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/LiveView/SubMenuButtonCreater.h"
#include "Classes/LiveView/SubMenuIconViewController.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/SplitViewController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// The lists name the group in either case ("CAMERA", "camera").
std::string upperCase(std::string s) {
  // The cast keeps bytes above 127, such as parts of a UTF-8 name, in the range std::toupper
  // accepts; a negative char would be undefined behaviour.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Anything but an array gives an empty list, and entries that are not strings are dropped, so the
// result can be shorter than the input.
std::vector<std::string> stringList(const Value& list) {
  std::vector<std::string> out;
  if (list.is_array())
    for (const auto& e : list)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

}  // namespace

// ---- the camera's data ----

bool IPCamLiveVC::updateDeviceStatus(const Value& answer) {
  // False tells the caller that nothing was read from the answer; an object gives true even if
  // none of its keys is known here.
  if (!answer.is_object()) return false;
  // This stands before the privacy check so that the list's segments are released even while the
  // cover is up. A page that is recording keeps segment 0 locked until the recording's end event
  // releases it in applyRecordingEvent.
  if (answer.contains("CONFIG_DONE")) {
    if (auto list = pageCTL_.lock()) {
      if (mode_ == kModeRecorderChannel)
        list->setSegmentEnable(true, 8, *this);
      else if (mode_ == kModePage && !_liveRecording)
        list->setSegmentEnable(true, 0, *this);
    }
  }
  // With the cover up the answer still counts as handled, but none of its buttons, music, status
  // or name is taken over.
  if (privacyCoverShown()) return true;
  buttonStatusUpdateByDataParam(answer);
  for (auto it = answer.begin(); it != answer.end(); ++it) {
    const std::string& key = it.key();
    const Value& v = it.value();
    if (key == "DefaultSystemMusicList") {
      enableButton(_ptzButtonSpeaker, shouldLullabyEnable);
      // The slider is left alone while recording, although the stored volume may have changed.
      if (!_liveRecording && _cameraSpeakerView)
        _cameraSpeakerView->setSliderDefaultValue(static_cast<int64_t>(lullabyConfig_.volumeScale));
    } else if (key == "PTZ") {
      // Only a PTZ object ends the connecting state; any other value under that key leaves it as
      // it was.
      if (v.is_object()) isConnecting_ = false;
      enableButton(_ptzButtonPTMode, shouldPTUIEnable);
    } else if (key == "SDCardMusicList") {
      // A missing or malformed list becomes an empty array, which also drops the songs of an
      // earlier answer. onOpenSDSongList reads the same field later, so it must stay an array.
      _arLullabySDCardList = v.is_object() && v.contains("list") && v.at("list").is_array() ? v.at("list")
                                                                                           : Value::array();
      if (_lullabyPanelView) _lullabyPanelView->setSDCardPlayList(stringList(_arLullabySDCardList));
    } else if (key == "PlaySystemMusic") {
      // This is the camera's reply to a play or stop request. It ends the wait that onPlayClicked
      // and onStopClicked began when they set isConfiguring and disabled the panel.
      lullabyConfig_.isConfiguring = false;
      if (_lullabyPanelView) _lullabyPanelView->setIsEnable(true);
    }
  }
  if (answer.contains("UPDATE_CAM_STATUS")) applyConfiguredCamStatus(answer.at("UPDATE_CAM_STATUS"));
  adjustStatusIndicator();
  // One branch is a temporary, so the whole expression yields a copy, and binding it to a const
  // reference keeps that copy alive until the function returns.
  const Value& name = answer.contains("NAME") ? answer.at("NAME") : Value();
  // The page's name is replaced only by an answer that carries both the finished configuration and
  // a CameraName.
  if (answer.contains("CONFIG_DONE") && name.is_object() && name.contains("CameraName"))
    infoDict_["name"] = name.at("CameraName");
  return true;
}

// ---- alerts ----

void IPCamLiveVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // The reset comes before the answer because answering can raise another alert: turning down the
  // promotion may lead straight to the firmware question.
  myUIString::sharedInstance()->reSetAlert();
  answerAlert(alert.tag(), index, index == alert.cancelButtonIndex());
}

// Each tag reads the button in its own way: most compare the index, while only the stop-recording
// question goes by cancelButton. Tags that end in return skip the common ending below the switch.
void IPCamLiveVC::answerAlert(int64_t tag, int64_t index, bool cancelButton) {
  // Holds the page for the whole call, since popping the navigation stack below may release its
  // last other owner while members are still in use.
  auto keep = self();
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto app = tessaraLiteAppDelegate::sharedAppDelegate();
  // Leaves the page and, if the device list is on top of the split view's service stack, clears
  // its selected row. Each link is checked because any of them may be absent.
  auto popToRootAndClear = [&] {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
    if (hub)
      if (auto root = hub->mainRootController(); root && root->splitViewController())
        if (auto master = root->splitViewController()->serviceNavController())
          if (auto list = std::dynamic_pointer_cast<DeviceListPage>(master->topViewController())) list->clearSelection();
  };
  auto endingStep = [] {
    NotificationCenterHandler::sharedInstance().postNotificationName(kNeedShowEmptyContentNotification, Value(true));
  };
  switch (tag) {
    case kTagRecorder:
      nvrBackButonClick(nullptr);
      return;
    case kTagMessage:
    case kTagMessageRetry:
      // Index 1 restarts the stream from a clean stop; index 0 gives up, leaving full screen first
      // and then asking for the empty content. Other indexes do nothing.
      if (index == 1) {
        stopStream();
        startStream();
      } else if (index == 0) {
        if (isFullScreenMode()) ptzButtonFullScreenClick(nullptr);
        endingStep();
      }
      return;
    case kTagFirmware:
      // Cleared for either answer, so the page no longer counts as waiting for the question.
      waitingFirstTapAnswer_ = false;
      if (index == 1) {
        if (hub) {
          // In camera mode 1 the number comes from the hub's current local device, or is empty
          // when there is none; in other modes it comes from the page's own device data.
          const std::string number = camMode_ == 1 ? hub->getCurrLocalDeviceTessaraNo().value_or("")
                                                   : platform::stringValue(infoDict_, "korvono");
          hub->upgradeDeviceFirmwareWithTessaraNo(number, platform::stringValue(infoDict_, "mac"));
          // The upgrade has been requested by now; a running stream is stopped before its camera
          // connection is closed.
          if (streamingFlag_) {
            stopStream();
            hub->camClose(camMode_, tessaraID_, true);
          }
        }
        popToRootAndClear();
      } else if (!streamingFlag_ && upperCase(platform::stringValue(infoDict_, "group")) == "CAMERA") {
        startStream();
      }
      return;
    case kTagNoPTZ:
    case kTagNoIR:
    case kTagNoFishEye:
    case kTagNoWLed:
    case kTagNoLullaby:
    case kTagNoTalk:
      // Index 1 repeats the query for the one setting the tag names. Another button, or no hub,
      // sends nothing.
      if (index != 1 || !hub) return;
      if (tag == kTagNoPTZ) hub->camGetPTZPreset(tessaraID_);
      if (tag == kTagNoIR) hub->camGetDayNightMode(tessaraID_);
      if (tag == kTagNoFishEye) hub->camGetFishEyeMode(tessaraID_);
      if (tag == kTagNoWLed) hub->camGetWhiteLEDMode(tessaraID_);
      if (tag == kTagNoLullaby) hub->camGetLullabyList(tessaraID_);
      if (tag == kTagNoTalk) hub->camGetTwoWayAudio(tessaraID_);
      return;
    case kTagRelayExpired:
      if (index == 1) {
        ptzButtonRelayResumeClick(nullptr);
        if (_ptzPCRelayHelpPop && _ptzPCRelayHelpPop->isPopoverVisible()) _ptzPCRelayHelpPop->dismissPopoverAnimated(false);
      }
      return;
    case kTagStopRecording:
      // The recording may have ended while the question was open; then there is nothing to stop,
      // and the page stays where it is.
      if (!cancelButton && _liveRecording) {
        doStartStopLiveViewRecording(nullptr);
        // The recording's end event unlocks the page; going back does not wait for it.
        _liveRecording = false;
        fullScreenBackButtonClick(nullptr);
      }
      return;
    case kTagPromotion:
      waitingFirstTapAnswer_ = false;
      // Any index but 0 accepts the promotion: the tap is noted, a running stream is closed, the
      // page is left, and only then is the link opened.
      if (index != 0) {
        if (app) app->checkPromoteGen2FirstTap(tessaraID_, true);
        if (streamingFlag_ && hub) {
          stopStream();
          hub->camClose(camMode_, tessaraID_, true);
        }
        popToRootAndClear();
        if (hub) {
          const Value config = hub->getTessaraConfig();
          const std::string url = platform::stringValue(config, "ios");
          // An empty link, or one the system cannot open, is skipped; the page has already been
          // left by then.
          if (!url.empty() && Application::shared().canOpenURL(url)) Application::shared().openURL(url);
        }
        return;
      }
      // With the promotion declined, outdated firmware is the next question, asked if
      // checkDeviceFirstTap agrees. The waiting flag cleared above is set again, and the video
      // request is left to the firmware answer.
      if (platform::stringValue(infoDict_, "fw_uptodate") == "0" && app && app->checkDeviceFirstTap(tessaraID_, false)) {
        waitingFirstTapAnswer_ = true;
        myUIString::sharedInstance()->errorAlert(L("TITLE_NEW_FW_AVAILABLE"), L("NEW_FW_AVAILABLE"),
                                                 std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                                 kTagFirmware);
        return;
      }
      // A tile requests its video in any case, a page only if it has not done so before; other
      // modes start nothing here.
      if (mode_ == kModeTile || (mode_ == kModePage && !startRequestFlag_)) {
        requestVideo();
        startRequestFlag_ = isConnecting_ = true;
        startConnectingOverlay();
      }
      return;
    default:
      break;
  }
  // Reached only by tags the switch does not name. From 2304 up, closing the alert is enough;
  // lower ones leave full screen and ask for the empty content.
  if (tag >= 2304) return;
  if (isFullScreenMode()) fullScreenBackButtonClick(nullptr);
  endingStep();
}

// ---- sub-menu answers ----

void IPCamLiveVC::handleIRClick(const std::string& value) {
  resetAutomaticallyHideTimer();
  closeCurrentSubMenuAnimated(true);
  // The camera takes a number: "day" is 2, "night" is 3 and every other value falls to 0. The
  // menu's mark uses btnCreater's own mapping, so the two numberings must not be mixed.
  const int64_t mode = value == "day" ? 2 : value == "night" ? 3 : 0;
  if (_irModeView) _irModeView->setDefaultValue(btnCreater->getIRMappingValue(value));
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetDayNightMode(tessaraID_, mode);
}

void IPCamLiveVC::handleFEClick(const std::string& value) {
  resetAutomaticallyHideTimer();
  closeCurrentSubMenuAnimated(true);
  static const std::pair<const char*, int64_t> modes[] = {{"1O", 0}, {"1r", 1}, {"1p2r", 2},
                                                          {"2p", 3}, {"1o3r", 4}, {"4r", 5}};
  // Names outside the table keep 6. For example "2p" gives 3, while an unlisted name gives 6.
  int64_t mode = 6;
  for (const auto& [name, m] : modes)
    if (value == name) mode = m;
  if (_feModeView) _feModeView->setDefaultValue(btnCreater->getFEMappingValue(value));
  displayViewModeButton(mode, true);
  // Unlike the day/night and white LED choices, this one sends nothing to the camera from here;
  // the delegate is told of the new mode instead.
  if (auto d = delegate_.lock()) d->onChangeViewMode(mode);
}

void IPCamLiveVC::handleHDClick(const std::string& value) {
  resetAutomaticallyHideTimer();
  closeCurrentSubMenuAnimated(true);
  // The resolution already in use changes nothing.
  if (value == platform::UserDefaults::standard().stringForKey("resolution")) return;
  if (_hdModeView) _hdModeView->setDefaultValue(btnCreater->getHDMappingValue(value));
  if (!streamingFlag_) return;
  // The running video is stopped first and the connecting overlay covers the gap until the delayed
  // call below asks for the new resolution.
  stopVideo();
  isConnecting_ = true;
  startConnectingOverlay();
  // A weak reference, so that a page closed within the 0.2 seconds is not kept alive; the lock
  // then fails and the change is dropped.
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::performAfter(this, 0.2, [weak, value] {
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->ChangeResolution(value);
  });
}

void IPCamLiveVC::handleWLEDClick(const std::string& value) {
  resetAutomaticallyHideTimer();
  closeCurrentSubMenuAnimated(true);
  // "on" is 1, "auto" is 2, and any other value switches the light off with 0.
  const int64_t mode = value == "on" ? 1 : value == "auto" ? 2 : 0;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camSetWhiteLEDMode(tessaraID_, mode);
  if (_wledModeView) _wledModeView->setDefaultValue(btnCreater->getWLEDMappingValue(value));
}

void IPCamLiveVC::handlePTUIClick(const std::string& value) {
  resetAutomaticallyHideTimer();
  closeCurrentSubMenuAnimated(true);
  if (_ptModeView) _ptModeView->setDefaultValue(btnCreater->getPTMappingValue(Value(value)));
  // The menu's answer is a number as text: 0 means moving by gesture, any other value means the
  // button pad. The icon below follows the same split.
  const int64_t style = platform::intValueOf(value);
  updatePTModeto(style);
  if (_ptzButtonPTMode)
    _ptzButtonPTMode->setBackgroundImage(
        Image::named(style != 0 ? "liveview_control_pt_normal" : "liveview_control_pt_gesture_normal"));
}

void IPCamLiveVC::updatePTModeto(int64_t style) {
  // Set before the overlay is laid out, because setLiveViewHudType reads it to choose between the
  // pad and the miniature.
  ptCurrentUIMode_ = style;
  setLiveViewHudType(kHudPT);
  TessaraGlobalHandler::setPTUIMode(style);
}

void IPCamLiveVC::handleBrightnessChange(int64_t value) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  hub->camSetDeviceBrightness(value, tessaraID_);
}

void IPCamLiveVC::handleCameraVolumeChange(std::optional<int64_t> value) {
  // No value means there is nothing to change, so neither the progress display nor a request is
  // started.
  if (!value) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  // Shares the lullaby panel's path, so one volumeScale serves both controls and is sent and saved
  // in one place.
  onVolumeDidChangeWithScale(static_cast<uint64_t>(*value));
}

// ---- lullaby panel answers ----

namespace {
// Gives the field that holds the current song: nowSDPlaying for song type 1, nowPlaying for the
// others. The two sources thus keep their songs apart, and songType must be right before this is
// called.
std::string& songSlot(LullabyConfig& c) {
  return c.songType == 1 ? c.nowSDPlaying : c.nowPlaying;
}
}  // namespace

void IPCamLiveVC::updateLullabyConfig() {
  TessaraGlobalHandler::saveDeviceLullabyConfig(lullabyConfig_, tessaraID_);
}

void IPCamLiveVC::onPlayClicked(const std::string& song) {
  resetAutomaticallyHideTimer();
  songSlot(lullabyConfig_) = song;
  // Saved before the two flags below are raised, so the config handed over for saving has the new
  // song but not yet this play request's state.
  updateLullabyConfig();
  lullabyConfig_.isPlaying = true;
  lullabyConfig_.isConfiguring = true;
  // The panel stays disabled until a PlaySystemMusic answer reaches updateDeviceStatus, which
  // keeps a second request from being sent from it meanwhile.
  if (_lullabyPanelView) _lullabyPanelView->setIsEnable(false);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(tessaraID_, lullabyConfig_);
}

// Stopping leaves the chosen song in its slot and saves nothing; as with playing, the panel waits
// for the camera's answer.
void IPCamLiveVC::onStopClicked() {
  resetAutomaticallyHideTimer();
  lullabyConfig_.isPlaying = false;
  lullabyConfig_.isConfiguring = true;
  if (_lullabyPanelView) _lullabyPanelView->setIsEnable(false);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopLullaby(tessaraID_);
}

void IPCamLiveVC::onNowPlayingChanged(const std::string& song) {
  resetAutomaticallyHideTimer();
  songSlot(lullabyConfig_) = song;
  updateLullabyConfig();
  // While music plays, the play request is sent again to carry the new song; otherwise the choice
  // is only saved.
  if (lullabyConfig_.isPlaying)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(tessaraID_, lullabyConfig_);
}

void IPCamLiveVC::onTimerClickedWithType(uint64_t type) {
  resetAutomaticallyHideTimer();
  lullabyConfig_.timerType = type;
  updateLullabyConfig();
  // A running song gets the new timer through a repeated play request, since the timer travels
  // inside the whole lullaby config.
  if (lullabyConfig_.isPlaying)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPlayLullaby(tessaraID_, lullabyConfig_);
}

// The loop type is only saved here; the camera receives it with the next camPlayLullaby, which
// passes the whole config.
void IPCamLiveVC::onLoopClickedWithType(uint64_t type) {
  resetAutomaticallyHideTimer();
  lullabyConfig_.loopType = type;
  updateLullabyConfig();
}

void IPCamLiveVC::onVolumeDidChangeWithScale(uint64_t scale) {
  resetAutomaticallyHideTimer();
  lullabyConfig_.volumeScale = scale;
  // The volume is sent whether or not music plays, as it belongs to the camera's speaker.
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetSpeakerStatus(tessaraID_, true, static_cast<int64_t>(scale));
  updateLullabyConfig();
}

void IPCamLiveVC::onSongTypeDidChanged(uint64_t type, const std::string& song) {
  // The type has to change first: songSlot goes by it, and the song would otherwise overwrite the
  // other source's choice.
  lullabyConfig_.songType = type;
  songSlot(lullabyConfig_) = song;
  updateLullabyConfig();
  if (type == 1) onOpenSDSongList();
}

void IPCamLiveVC::onOpenSDSongList() {
  const auto list = stringList(_arLullabySDCardList);
  // The list view is built on first opening and kept until it is closed or a song is picked. A
  // later opening only brings it forward and refills it, as the camera may have sent other songs
  // since.
  if (!_songListView) {
    _songListView = SDCardMusicList::initWithSuperView(
        view(), list, std::dynamic_pointer_cast<SDCardMusicListDelegate>(shared_from_this()), lullabyConfig_.nowSDPlaying);
    view()->addSubview(_songListView);
  }
  view()->bringSubviewToFront(_songListView);
  _songListView->setArySongList(list);
  _songListView->setHidden(false);
}

// The view is dropped rather than hidden, so the next opening builds a new one with the song that
// is current by then.
void IPCamLiveVC::closeSDcardMusicList(SDCardMusicList&) {
  if (_songListView) _songListView->removeFromSuperview();
  _songListView.reset();
}

void IPCamLiveVC::didSelectSDMusic(const std::string& entry) {
  if (_songListView) _songListView->removeFromSuperview();
  _songListView.reset();
  std::string name = entry;
  // Removes every "|f" mark, searching from the start each time: "Song.mp3|f" becomes "Song.mp3".
  // Starting over also catches a mark that a removal brings together, so "||ff" ends up empty.
  for (size_t at; (at = name.find("|f")) != std::string::npos;) name.erase(at, 2);
  // Set before onPlayClicked, which stores the name through songSlot and would otherwise put it in
  // the other source's slot.
  lullabyConfig_.songType = 1;
  lullabyConfig_.nowSDPlaying = name;
  onPlayClicked(name);
}

// A status report (event 0x524): the temperature in the unit the camera's configuration gave,
// kept while the whole degrees stay the same, and whether music plays.
void IPCamLiveVC::applyCamStatus(const Value& status) {
  if (!status.is_object()) return;
  const std::string unit = platform::stringValue(_ptIndicatorStatusDict, "TD_unit");
  // At most one pair matches the configured unit, so the reading in the other unit is passed over.
  for (const auto& [key, u, sign] : {std::tuple{"tpC", "C", "°C"}, std::tuple{"tpF", "F", "°F"}}) {
    if (unit != u || !status.contains(key)) continue;
    // With 21 stored, another reading of 21 leaves the label alone, while 22.1 shows "22.1" with
    // the unit's sign and stores 22 for the next comparison.
    if (platform::intValue(status.at(key)) == platform::intValue(_ptIndicatorStatusDict.value(key, Value(0)))) continue;
    const Value& v = status.at(key);
    // The camera's own number text: a reported 21.5 keeps its decimal.
    _temperature = platform::describe(v) + sign;
    if (_ptzLabelTD) _ptzLabelTD->setText(_temperature);
    _ptIndicatorStatusDict[key] = platform::intValue(v);
  }
  setPlayingMusic(status);
}

// The camera's status as the configuration holds it: the temperature only when both readings and
// the unit are known, shown as the camera gave it.
void IPCamLiveVC::applyConfiguredCamStatus(const Value& status) {
  if (!status.is_object()) return;
  const Value unit = _ptIndicatorStatusDict.value("TD_unit", Value());
  if (status.contains("tpC") && status.contains("tpF") && !unit.is_null()) {
    for (const auto& [key, u, sign] : {std::tuple{"tpC", "C", "°C"}, std::tuple{"tpF", "F", "°F"}}) {
      if (platform::describe(unit) != u) continue;
      // The raw reading is stored here, whereas applyCamStatus stores whole degrees; its
      // comparison converts both sides, so either form will do.
      _ptIndicatorStatusDict[key] = status.at(key);
      _temperature = platform::describe(status.at(key)) + sign;
      if (_ptzLabelTD) _ptzLabelTD->setText(_temperature);
    }
  }
  setPlayingMusic(status);
}

// The camera reports the music inside its status: a status without it says none plays.
void IPCamLiveVC::setPlayingMusic(const Value& status) {
  _camIsPlayingMusic = status.contains("playing_music") && platform::boolValue(status.at("playing_music"));
  if (_lullabyPanelView) _lullabyPanelView->setIsPlayingMusic(_camIsPlayingMusic);
}

// ---- phone-side recording events ----

void IPCamLiveVC::onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& data) {
  // The work moves to the main run loop because views and timers are touched. Only the event
  // number is copied, since data is a reference that need not outlive this call, and the weak
  // pointer lets the page go before the post runs.
  std::weak_ptr<ViewController> weak = weak_from_this();
  const uint64_t event = data.event;
  platform::RunLoop::main().post([weak, event] {
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->applyRecordingEvent(event);
  });
}

void IPCamLiveVC::buildRecordingDisplay() {
  // Built once and then reused; it starts hidden, and applyRecordingEvent shows and hides it with
  // each recording.
  if (_recordingIndicatorFrame) return;
  _recordingIndicatorFrame = std::make_shared<View>(Rect{10, 10, 110, 30});
  _recordingIndicatorFrame->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
  _recordingIndicatorFrame->layer().cornerRadius = 6;
  _recordingIndicatorFrame->setHidden(true);
  _recordingIndicatorFrame->setTestId("live-recording-display");
  _recordingLabel = std::make_shared<Label>(Rect{8, 5, 20, 20});
  _recordingLabel->setText("●");
  _recordingLabel->setTextColor(Color::rgba(0.9, 0.1, 0.1, 1));
  _recordingIndicatorFrame->addSubview(_recordingLabel);
  _recordingTime = std::make_shared<Label>(Rect{32, 5, 70, 20});
  _recordingTime->setTextColor(Color::white());
  _recordingTime->setFont(Font::systemFont(15));
  _recordingTime->setTestId("live-recording-time");
  _recordingIndicatorFrame->addSubview(_recordingTime);
  view()->addSubview(_recordingIndicatorFrame);
}

// Event 256 starts the recording state and 257 to 259 end it. The record button, the list lock,
// the timers and the toolbar lock are all moved from here so that they change together.
void IPCamLiveVC::applyRecordingEvent(uint64_t event) {
  auto images = [&](const char* normal, const char* focus) {
    if (!_ptzButtonMRecording) return;
    _ptzButtonMRecording->setBackgroundImage(Image::named(normal));
    _ptzButtonMRecording->setBackgroundImage(Image::named(focus), StateSelected);
    _ptzButtonMRecording->setEnabled(true);
  };
  auto lockList = [&](bool lock) {
    // Only the page mode locks the list. The segment and the notification go together, so
    // listeners see the same lock state as the list.
    if (mode_ != kModePage) return;
    if (auto list = pageCTL_.lock()) list->setSegmentEnable(!lock, 0, *this);
    NotificationCenterHandler::sharedInstance().postNotificationName(kHandleManualRecordingNotification,
                                                                     Value{{"lock", lock ? "YES" : "NO"}});
  };
  if (event == 256) {
    images("liveview_control_manual_pause_normal", "liveview_control_manual_pause_focus");
    _liveRecording = true;
    setLiveViewHudType(kHudNone);
    if (_ptzButtonInfo) _ptzButtonInfo->setSelected(false);
    // A running blink timer means the display is already counting, so a repeated start event does
    // not set the time back to zero.
    if (!_blinkTimer) {
      buildRecordingDisplay();
      _duration = 0;
      _recordingTime->setText("0:00");
      _recordingIndicatorFrame->setHidden(false);
      _blinkTimer = pageTimer(1.0, true, &IPCamLiveVC::blinkIndicatorFrame);
    }
    lockList(true);
  } else if (event >= 257 && event <= 259) {
    // The button gets its recording icon back and is enabled again, after a failed recording as
    // well as a successful one.
    images("liveview_control_manual_recording_normal", "liveview_control_manual_recording_focus");
    _liveRecording = false;
    // A recording that ended cannot be stopped early later by its own limit.
    if (_recordingTimer) _recordingTimer->invalidate();
    _recordingTimer.reset();
    if (_blinkTimer) {
      _blinkTimer->invalidate();
      _blinkTimer.reset();
      if (_recordingIndicatorFrame) _recordingIndicatorFrame->setHidden(true);
    }
    lockList(false);
    // Only 257 is a success; 258 and 259 both show the failure text.
    myUIString::sharedInstance()->errorAlert("", L(event == 257 ? "RECORDING_SUCCESS_MSG" : "RECORDING_FAIL_MSG"), {},
                                             kTagNotice);
  }
  // Comes last so that the toolbar follows the flag the branches above have just set.
  lockToolBarForRecording(_liveRecording);
}

void IPCamLiveVC::blinkIndicatorFrame() {
  // Each tick of the repeating timer counts as one second, so after 75 ticks the label reads
  // "1:15". The dot changes its visibility on every tick, which makes it blink.
  ++_duration;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", _duration / 60, _duration % 60);
  if (_recordingTime) _recordingTime->setText(text);
  if (_recordingLabel) _recordingLabel->setHidden(!_recordingLabel->isHidden());
}

// ---- toolbar locks ----

void IPCamLiveVC::lockToolBarForRecording(bool lock) {
  // Pairs each button with the flag that remembers it. They are held by address, so the loops
  // write to the page's own fields; a button that was not created is null and skipped.
  const std::pair<std::shared_ptr<Button>*, bool*> buttons[] = {
      {&_ptzButtonViewMode, &shouldFEEnable},       {&_ptzButtonHD, &shouldHDEnable},
      {&_ptzButtonIR, &shouldIREnable},             {&_ptzButtonLullaby, &shouldLullabyEnable},
      {&_ptzButtonPT, &shouldPTEnable},             {&_ptzButtonPTMode, &shouldPTUIEnable},
      {&_ptzButtonSnapshot, &shouldSnapshotEnable}, {&_ptzButtonWalkieTalkie, &shouldTalkEnable},
      {&_ptzButtonWLED, &shouldWLEDEnable},         {&_ptzButtonMute, &shouldMuteEnable},
      {&_ptzButtonInfo, &shouldInfoEnable},         {&_ptzButtonFullScreen, &shouldFullScreenEnable},
      {&_ptzButtonBrightness, &shouldBrightnessEnable}};
  if (lock) {
    // The state before the lock is kept, so a button the camera does not support is still disabled
    // once the recording ends.
    for (auto& [b, flag] : buttons)
      if (*b) *flag = (*b)->isEnabled();
    for (auto& [b, flag] : buttons)
      if (*b) (*b)->setEnabled(false);
    return;
  }
  for (auto& [b, flag] : buttons)
    if (*b) (*b)->setEnabled(*flag);
  // The speaker button has no entry in the table and follows the lullaby flag, so it must be set
  // before the next loop clears the flags.
  if (_ptzButtonSpeaker) _ptzButtonSpeaker->setEnabled(shouldLullabyEnable);
  for (auto& [b, flag] : buttons) *flag = false;
}

void IPCamLiveVC::lockToolBarForPrivacy(bool lock) {
  // Remembered before the view check, so the lock state is known even if the view has yet to be
  // loaded.
  toolbarLockedForPrivacy_ = lock;
  if (!isViewLoaded()) return;
  if (lock) {
    // Unlike the recording lock, this one also takes the record and speaker buttons, and it saves
    // no earlier states.
    for (const auto& b : {_ptzButtonViewMode, _ptzButtonHD, _ptzButtonIR, _ptzButtonLullaby, _ptzButtonPT,
                          _ptzButtonPTMode, _ptzButtonSnapshot, _ptzButtonWalkieTalkie, _ptzButtonWLED, _ptzButtonMute,
                          _ptzButtonFullScreen, _ptzButtonMRecording, _ptzButtonInfo, _ptzButtonSpeaker,
                          _ptzButtonBrightness})
      if (b) b->setEnabled(false);
    return;
  }
  // Unlocking enables just these three. The others stay as they are until something else enables
  // them, as updateDeviceStatus does for the speaker and PT mode buttons.
  for (const auto& b : {_ptzButtonFullScreen, _ptzButtonMRecording, _ptzButtonInfo})
    if (b) b->setEnabled(true);
}

// ---- overlay layouts and the auto-hide timer ----

void IPCamLiveVC::setLiveViewHudType(int64_t type) {
  // Without a view, or for a type other than the three known here, the type is only noted and no
  // overlay changes.
  if (!isViewLoaded() || (type != kHudNone && type != kHudInfo && type != kHudPT)) {
    hudType_ = type;
    return;
  }
  // Takes the pad off the page but keeps the object, so showing it again needs no new one.
  auto padOff = [&] {
    if (ptBtnView) ptBtnView->view()->removeFromSuperview();
  };
  if (type == kHudNone) {
    // Only full screen also hides the toolbar and top bar; in the normal layout they stay. An open
    // sub menu is closed without animation before its toolbar disappears.
    if (isFullScreenMode()) {
      if (actSubMenu_) closeCurrentSubMenuAnimated(false);
      if (_ptzScrollView) _ptzScrollView->setHidden(true);
      setTopBarHidden(true);
    }
    if (_infoView) _infoView->setHidden(true);
    if (ptMini) ptMini->setHidden(true);
    padOff();
    if (_ptzButtonInfo) _ptzButtonInfo->setSelected(false);
  } else {
    if (isFullScreenMode()) {
      if (_ptzScrollView) _ptzScrollView->setHidden(false);
      setTopBarHidden(false);
    }
    if (type == kHudInfo) {
      // hudType_ still holds the previous type here, so this notes that the info overlay has
      // replaced the PT one.
      if (hudType_ == kHudPT) _bHidePTZThumbnailWhenShowInfo = true;
      if (_infoView) _infoView->setHidden(false);
      if (ptMini) ptMini->setHidden(true);
      padOff();
      if (_ptzButtonInfo) _ptzButtonInfo->setSelected(true);
    } else {
      if (_infoView) _infoView->setHidden(true);
      // The pad and the miniature exclude each other: any style but 0 shows the pad, and 0 shows
      // the miniature.
      if (ptCurrentUIMode_ != 0) {
        if (ptMini) ptMini->setHidden(true);
        if (!ptBtnView) {
          ptBtnView = PTButtonView::initWithFrame({0, 0, 160, 160}, isFullScreenMode());
          // The page itself receives the pad's direction presses.
          ptBtnView->m_dPTZDelegate = std::dynamic_pointer_cast<PTZDirectionDelegate>(shared_from_this());
          ptBtnView->view()->setTestId("live-pt-pad");
        }
        // Before the picture view exists, a 703 by 527 picture is assumed. The pad keeps 10 points
        // from the right edge, so a pad 160 wide starts at 703 - 160 - 10 = 533.
        const Rect pic = _liveScrollView ? _liveScrollView->frame() : Rect{0, 0, 703, 527};
        auto pad = ptBtnView->view();
        pad->setFrame(
            {pic.width() - pad->frame().width() - 10, overlayTop(), pad->frame().width(), pad->frame().height()});
        // Added on each showing, since padOff takes the pad out of the page.
        view()->addSubview(pad);
      } else {
        if (ptMini) ptMini->setHidden(false);
        padOff();
      }
      if (_ptzButtonInfo) _ptzButtonInfo->setSelected(false);
    }
  }
  // Updated last because the info branch above compares against the type being left.
  hudType_ = type;
}

// This only ever hides the indicators. kHudNone hides them at once, kHudInfo hides them unless the
// device's saved status_indicator is on, and other types change nothing. Without a hub the setting
// counts as off.
void IPCamLiveVC::setLiveViewIndicatorType(int64_t type) {
  bool hide = type == kHudNone;
  if (type == kHudInfo) {
    auto hub = TessaraGlobalHandler::sharedInstance();
    hide = !(hub && platform::boolValue(hub->getDeviceUserDefaultKey(platform::stringValue(infoDict_, "mac"),
                                                                      "status_indicator")));
  } else if (type != kHudNone) {
    return;
  }
  if (!hide) return;
  // The casts give the label and the images one common type, which the braced list needs to be
  // looped over.
  for (const auto& v : {std::static_pointer_cast<View>(_ptzLabelTD), std::static_pointer_cast<View>(_ptzImageSD),
                        std::static_pointer_cast<View>(_ptzImageMD), std::static_pointer_cast<View>(_ptzImageTD)})
    if (v) v->setHidden(true);
}

void IPCamLiveVC::resetAutomaticallyHideTimer() {
  // The pending timer is cancelled first, so each user action restarts the wait and an older timer
  // cannot hide the overlay early.
  if (_timerHideComponent) _timerHideComponent->invalidate();
  _timerHideComponent = pageTimer(_isPTZOperating ? kAutoHideMoving : kAutoHide, false,
                                  &IPCamLiveVC::hideUIComponentAboveLiveView);
}

void IPCamLiveVC::hideUIComponentAboveLiveView() {
  // At PTZ level 2 the PT overlay is hidden even outside full screen, and the hiding is noted in
  // the same flag the info overlay uses. The info overlay goes on to the full-screen check, and
  // any other type is left alone.
  if (levels_.ptz == 2) {
    if (hudType_ == kHudPT) {
      _bHidePTZThumbnailWhenShowInfo = true;
      setLiveViewHudType(kHudNone);
      return;
    }
    if (hudType_ != kHudInfo) return;
  }
  // In the normal layout nothing more is hidden; in full screen the toolbar and top bar go along
  // with the overlay.
  if (isFullScreenMode()) setLiveViewHudType(kHudNone);
}
