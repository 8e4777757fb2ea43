// What the tablet live page does when it is used: each toolbar button, taps, swipes and zoom on
// the video, pan/tilt by swipe, pad or preset, talk-back, snapshots into the album, the hand-over
// to a full-screen page and the state it brings back, and the phone-side recording.
#include <cmath>
#include <cstdio>

#include "AudioMan.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PTButtonView.h"
#include "Classes/LiveView/PTMiniature.h"
#include "Classes/LiveView/PresetListView.h"
#include "Classes/LiveView/SubMenuIconViewController.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/Utility/myUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/RecordPermission.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Render.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TextView.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// Turns touches on the live page into calls on the shared hub, changes of the HUD and sub menus,
// and alerts whose tags tell which question is being answered. wireToolbar and observeAnswers
// connect buttons, gestures and notifications to the page through weak pointers; a tap on a menu
// button passes featureButtonPrelude, then openSubMenu, and the choice comes back as a
// notification. Answers about the album and the microphone are posted to the main loop before they
// touch the page. Shared flags hold back conflicting actions: subMenuAnimating_ for menus,
// _isPTZOperating for swipes, toFullScreen_ for a covered page. Full screen is a second page that
// gets a copy of the state and hands its own back before it is popped.
bool onTablet() {
  return Application::shared().idiom() == UserInterfaceIdiom::Pad;
}

// While this holds a value, the recording start uses it in place of the measured disk space; an
// empty optional brings the real measurement back.
std::optional<uint64_t> gFreeSpaceForTesting;

}  // namespace

void IPCamLiveVC::setFreeSpaceForTesting(std::optional<uint64_t> bytes) {
  gFreeSpaceForTesting = bytes;
}

// ---- common rules of the feature buttons ----

// The guard, the auto-hide restart, and the feature test: a level-1 feature offers the upgrade, a
// warning-marked button says the function does not work now (its tag lets the answer ask again).
bool IPCamLiveVC::featureButtonPrelude(Button* sender, int64_t level, int64_t tag) {
  // Tested before the timer restart, so a tap during a menu animation has no effect at all, not
  // even on the auto-hide.
  if (subMenuAnimating_) return false;
  resetAutomaticallyHideTimer();
  auto me = std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this());
  // The upgrade offer comes before the warning test: a button that has both level 1 and the
  // warning mark shows only the firmware alert.
  if (level == 1) {
    myUIString::sharedInstance()->errorAlert(L("TITLE_NEW_FW_AVAILABLE"), L("NEW_FW_AVAILABLE"), me, kTagFirmware);
    return false;
  }
  // Tag 0 switches the warning test off. Callers that pass level 0 and tag 0 therefore get just
  // the animation guard and the timer restart.
  if (tag != 0 && sender && UIButton_TessaraFeatureButton::status(*sender) == 1) {
    myUIString::sharedInstance()->errorAlert("", L("FUNCTION_NOT_WORK_NOW"), me, tag);
    return false;
  }
  return true;
}

// Shows a menu view and remembers it in actSubMenu_, which the next single tap looks at to close
// it. A null view is ignored, so a button whose menu was not built opens nothing. With
// onlyFeatureMenu set, a view that is not a FeatureMenuView is refused before it is added or
// remembered.
void IPCamLiveVC::openSubMenu(const std::shared_ptr<View>& v, bool onlyFeatureMenu) {
  if (!v) return;
  auto menu = std::dynamic_pointer_cast<FeatureMenuView>(v);
  if (menu) {
    // Sub menu mode needs both conditions: not on a tablet and not in full screen. On a tablet the
    // argument is false in either case.
    menu->subMenuMode(!onTablet() && !isFullScreenMode());
    menu->setDelegate(std::dynamic_pointer_cast<FeatureMenuViewDelegate>(shared_from_this()));
  }
  if (onlyFeatureMenu && !menu) return;
  addSubMenuView(v, true, !isFullScreenMode());
  actSubMenu_ = v;
}

// Switches the HUD off only when the info panel is what is showing. Without the test, opening a
// menu would also take away a visible pan/tilt HUD.
void IPCamLiveVC::closeInfoPanelRule() {
  if (_infoView && !_infoView->isHidden()) setLiveViewHudType(kHudNone);
}

namespace {
// Passes a missing controller on as a null view, which openSubMenu already ignores, so the click
// handlers need no check of their own.
std::shared_ptr<View> menuView(const std::shared_ptr<SubMenuIconViewController>& menu) {
  return menu ? menu->view() : nullptr;
}
}  // namespace

void IPCamLiveVC::ptzButtonIRClick(Button* sender) {
  if (!featureButtonPrelude(sender, levels_.ir, kTagNoIR)) return;
  openSubMenu(menuView(_irModeView), true);
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonWLedClick(Button* sender) {
  if (!featureButtonPrelude(sender, levels_.wled, kTagNoWLed)) return;
  openSubMenu(menuView(_wledModeView), true);
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonViewModeClick(Button* sender) {
  if (subMenuAnimating_) return;
  // Without a running stream the tap only keeps the toolbar from hiding. The animation guard has
  // to stand above this, because this branch restarts the timer without going through the prelude.
  if (!streamingFlag_) {
    resetAutomaticallyHideTimer();
    return;
  }
  // Runs before the prelude, so the info panel closes even when the prelude refuses the tap with
  // an alert.
  closeInfoPanelRule();
  if (!featureButtonPrelude(sender, levels_.fishEye, kTagNoFishEye)) return;
  openSubMenu(menuView(_feModeView));
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonPTModeClick(Button* sender) {
  if (subMenuAnimating_) return;
  if (!streamingFlag_) {
    resetAutomaticallyHideTimer();
    return;
  }
  // The animation guard has already passed above, so with level 0 and tag 0 this call serves to
  // restart the auto-hide timer.
  if (!featureButtonPrelude(sender, 0, 0)) return;
  closeInfoPanelRule();
  openSubMenu(menuView(_ptModeView));
}

void IPCamLiveVC::ptzButtonHDClick(Button* sender) {
  if (!featureButtonPrelude(sender, 0, 0)) return;
  openSubMenu(menuView(_hdModeView));
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonBrightnessClick(Button* sender) {
  if (!featureButtonPrelude(sender, 0, 0)) return;
  openSubMenu(menuView(_brightnessView));
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonCamSpeakerClick(Button* sender) {
  if (!featureButtonPrelude(sender, 0, 0)) return;
  openSubMenu(menuView(_cameraSpeakerView));
  closeInfoPanelRule();
}

// The panel lives with the page (the camera's answers reach it before it is first shown): a tap
// opens it when it is not on screen.
void IPCamLiveVC::ptzButtonLullabyClick(Button* sender) {
  if (!featureButtonPrelude(sender, levels_.lullaby, kTagNoLullaby)) return;
  // In the other modes the tap passes the prelude and closes the info panel, but no panel is
  // opened.
  if (mode_ == kModeFullScreen || mode_ == kModePage) {
    // Having a superview is the test for being on screen. The panel object outlives its showing,
    // so its mere existence says nothing about visibility.
    const bool shown = _lullabyPanelView && _lullabyPanelView->superview();
    if (!shown) {
      const Rect frame = mode_ == kModeFullScreen ? Rect{0, 768, view()->frame().width(), 165} : Rect{0, 704, 703, 177};
      // Built only if it does not exist yet. Frame, delegates and contents are set again at each
      // opening, because the kept panel may have been laid out for the other mode or hold older
      // state.
      if (!_lullabyPanelView) _lullabyPanelView = LullabyPanelView::initWithFrame(frame, false, {});
      _lullabyPanelView->setFrame(frame);
      _lullabyPanelView->setDelegate(std::dynamic_pointer_cast<FeatureMenuViewDelegate>(shared_from_this()));
      _lullabyPanelView->setLullabyPanelDelegate(std::dynamic_pointer_cast<LullabyPanelDelegate>(shared_from_this()));
      std::vector<std::string> sd, list;
      // Entries that are not strings are skipped, here and in the next list, since
      // get<std::string>() throws on another JSON type.
      for (const auto& e : _arLullabySDCardList)
        if (e.is_string()) sd.push_back(e.get<std::string>());
      for (const auto& e : _arLullabyList)
        if (e.is_string()) list.push_back(e.get<std::string>());
      _lullabyPanelView->setSDCardPlayList(sd);
      _lullabyPanelView->setLullabyConfig(lullabyConfig_, list);
      _lullabyPanelView->setSdcardStatus(_camSDcardStatus);
      _lullabyPanelView->setIsPlayingMusic(_camIsPlayingMusic);
      _lullabyPanelView->setIsSupportSDCard(findAtFeature("SDCARD"));
      addSubMenuView(_lullabyPanelView, true, mode_ == kModePage);
    }
  }
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonPTClick(Button* sender) {
  if (!featureButtonPrelude(sender, levels_.ptz, kTagNoPTZ)) return;
  if (mode_ == kModeFullScreen || mode_ == kModePage) {
    const bool shown = _presetListView && _presetListView->superview();
    if (!shown) {
      const Rect frame = mode_ == kModeFullScreen ? Rect{0, 768, view()->frame().width(), 165} : Rect{0, 704, 703, 177};
      // Unlike the lullaby panel, the list is made anew at each opening, so it shows the presets
      // that _presetDic holds at that moment.
      _presetListView = PresetListView::initWithFrame(
          frame, _presetDic, false, std::dynamic_pointer_cast<FeatureMenuViewDelegate>(shared_from_this()));
      // A coordinate that is missing or not a number reads as 0, so a camera that has not reported
      // its position is shown at (0, 0) instead of causing an exception.
      auto f = [&](const char* k) {
        return _ptDic.contains(k) && _ptDic.at(k).is_number() ? _ptDic.at(k).get<float>() : 0.0F;
      };
      _presetListView->setCurrentPos({f("CurrentX"), f("CurrentY")});
      addSubMenuView(_presetListView, true, mode_ == kModePage);
    }
  }
  closeInfoPanelRule();
}

// ---- the other buttons ----

void IPCamLiveVC::ptzButtonMuteClick(Button*) {
  resetAutomaticallyHideTimer();
  // The timer restart above still counts without a stream: the tap keeps the toolbar visible but
  // does not toggle the sound.
  if (!streamingFlag_) return;
  displayMuteButtonWithToggle(true);
  setInfoText(_audioInfo, 7);
  closeInfoPanelRule();
}

void IPCamLiveVC::ptzButtonInfoClick(Button* sender) {
  resetAutomaticallyHideTimer();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The device ID is shown only for a device the hub calls remote. In the other cases the line is
  // set to an empty text, which also clears an ID left from before.
  setInfoText(hub && hub->isRemoteDevice(tessaraID_) ? tessaraID_ : std::string(), 2);
  const std::string name = platform::stringValue(infoDict_, "name"), model = platform::stringValue(infoDict_, "model");
  setInfoText(model, 1);
  // A recorder channel always gets a title: its name, else its model, else the DEVICE_UNKNOWN
  // text. With an empty name and model "X1", for example, the title is "X1". The other modes show
  // the name even when it is empty.
  if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen)
    setInfoText(!name.empty() ? name : !model.empty() ? model : L("DEVICE_UNKNOWN"), 0);
  else
    setInfoText(name, 0);
  // A selected button means the panel is open and this tap closes it. A call without a sender
  // falls back on the toolbar's own info button, and without that button it counts as not
  // selected, which opens the panel.
  const bool selected = sender ? sender->isSelected() : (_ptzButtonInfo && _ptzButtonInfo->isSelected());
  if (selected) {
    // The flag says that the pan/tilt HUD gave way to the info panel, so closing the panel brings
    // that HUD back. It is cleared first, so the return happens once and the next closing ends
    // with no HUD.
    if (_bHidePTZThumbnailWhenShowInfo) {
      _bHidePTZThumbnailWhenShowInfo = false;
      setLiveViewHudType(kHudPT);
    } else {
      setLiveViewHudType(kHudNone);
    }
  } else {
    setLiveViewHudType(kHudInfo);
    // The info panel and a sub menu do not stay open together: the menu handlers close the panel,
    // and opening the panel closes the menu.
    closeCurrentSubMenuAnimated(true);
  }
  // A full screen opened from a multi-view tile: the tiles behind it follow the info panel.
  if (mode_ == kModeFullScreen)
    if (auto multi = multiComDelegate_.lock()) multi->FullScreenClickInfo(*this);
}

void IPCamLiveVC::ptzButtonRelayHelpClick(Button*) {
  resetAutomaticallyHideTimer();
  // The popover and its text are built on the first tap and kept in fields; later taps only
  // present them again.
  if (!_ptzVCRelayHelpPop) {
    _ptzVCRelayHelpPop = std::make_shared<ViewController>();
    _ptzVCRelayHelpPop->view()->setFrame({0, 0, 300, 100});
    _ptzVCRelayHelpPop->view()->setBackgroundColor(Color::white());
    auto text = std::make_shared<TextView>(Rect{5, 5, 295, 90});
    text->setText(L("IPCAMLIVEVC_RELAY_LIMIT"));
    text->setTextColor(Color::black());
    text->setFont(Font::systemFont(13));
    text->setTextAlignment(TextAlignment::Left);
    text->setEditable(false);
    text->setTestId("live-relay-help-text");
    _ptzVCRelayHelpPop->view()->addSubview(text);
    _ptzPCRelayHelpPop = std::make_shared<PopoverController>(_ptzVCRelayHelpPop);
    _ptzPCRelayHelpPop->setPopoverContentSize({300, 100});
  }
  _ptzPCRelayHelpPop->presentPopoverFromRect(_ptzRectRelayHelpPop, _ptzView.get(), 0xF, true);
  closeInfoPanelRule();
}

// Starts the stream anew with a full relay allowance: the remaining time is set back to its
// initial value, the old video is stopped, and only then is the camera asked again.
void IPCamLiveVC::ptzButtonRelayResumeClick(Button*) {
  firstVideoCome_ = false;
  leftRelayTime_ = initRelayTime_;
  timeoutHiddenFlag() = resumeHiddenFlag() = true;
  wrapperToStopVideo();
  // Set after the stop, so whatever wrapperToStopVideo does to the connection state cannot undo
  // it, and the page counts as connecting while the new request is out.
  isConnecting_ = true;
  startConnectingOverlay();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub) {
    // This comparison relies on the order of the mode constants: modes up to kModeTile start the
    // video directly, later ones register the page for a recorder channel. A new mode has to be
    // placed on the right side of kModeTile.
    if (mode_ <= kModeTile) {
      const auto key = getSavedResolutionKey();
      std::optional<std::string> resolution;
      if (key) {
        const std::string r = platform::UserDefaults::standard().stringForKey(*key);
        // An empty stored text counts as no saved choice. The optional then stays empty, so the
        // hub is not given an empty resolution name.
        if (!r.empty()) resolution = r;
      }
      hub->camStartVideo(camMode_, tessaraID_, resolution);
    } else {
      // The channel is picked by Camera-ID. If infoDict_ has no nvrCamIndex, the default makes it
      // channel 0.
      hub->camSetDelegate(camMode_, tessaraID_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()),
                          Value{{"Camera-ID", platform::intValue(infoDict_.value("nvrCamIndex", Value(0)))}});
    }
  }
  // Puts the swipe recognizer back if it is gone, for instance after a zoom removed it. The
  // !_startPan test keeps two recognizers from reporting the same swipe.
  if (levels_.ptz == 2 && !_startPan && mode_ != kModeTile && _ptDic.contains("MaxX") && _ptDic.contains("CurrentX") &&
      _liveImage)
    makeStartPan(*_liveImage);
}

// Each tap writes one picture: the first tap asks for the album (the answer writes it), later
// taps write at once.
void IPCamLiveVC::ptzButtonSnapshotClick(Button*) {
  resetAutomaticallyHideTimer();
  if (!streamingFlag_) return;
  namespace media = platform::media;
  // Only a denial stops here. A permission that has not been decided yet goes on to saveSnapshot,
  // because the write itself brings up the question.
  if (media::PhotoAlbum::authorizationStatus() == media::PhotoAlbum::kAuthorizationDenied) {
    _photoSaveAuth = false;
    myUIString::sharedInstance()->errorAlert(L("ERR_MSG_TITLE_SNAPSHOT_ERROR"), L("MSG_SET_PHOTOALBUM_PERMISSIOIN"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagAlbumError);
  } else {
    _photoSaveAuth = true;
    saveSnapshot();
  }
  closeInfoPanelRule();
}

// Encodes the picture now on screen as PNG and hands it to the album. Without a picture it returns
// silently. The result comes back through imageSavedToPhotosAlbum on the main loop.
void IPCamLiveVC::saveSnapshot() {
  auto image = _liveImage ? _liveImage->image() : nullptr;
  if (!image) return;
  // The album may answer after the page was closed. A weak pointer lets the page go, and the
  // answer is then dropped without a message.
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::media::PhotoAlbum::writeImageToSavedPhotosAlbum(
      platform::ui::render::encodePNG(*image), ".png",
      [weak](const std::optional<std::filesystem::path>& saved,
             const std::optional<platform::media::MediaError>& error) {
        // The album answers on its own queue; the page lives on the main loop.
        const std::string name = saved ? saved->filename().string() : std::string();
        std::optional<platform::media::MediaError> failure = error;
        // A save without an error but also without a file name counts as failed and gets a default
        // error. This keeps empty names out of savedSnapshots_ and avoids a false success message.
        if (!failure && name.empty()) failure = platform::media::MediaError{};
        platform::RunLoop::main().post([weak, name, failure] {
          auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
          if (!page) return;
          if (!failure) page->savedSnapshots_.push_back(name);
          page->imageSavedToPhotosAlbum(failure);
        });
      });
}

void IPCamLiveVC::imageSavedToPhotosAlbum(const std::optional<platform::media::MediaError>& error) {
  if (error) {
    myUIString::sharedInstance()->errorAlert("Snapshot Error", error->localizedDescription,
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagAlbumError);
    return;
  }
  showFadeMessage("Saved!", 2, Color::white());
  if (_liveImage) myUtility::blinkAnimation("blinkAnimation", _liveImage);
  platform::media::playSystemSound(snapshotSoundID_);
}

// ---- two-way audio ----

void IPCamLiveVC::ptzButtonWalkieTalieClick(Button* sender) {
  resetAutomaticallyHideTimer();
  if (!streamingFlag_) return;
  closeInfoPanelRule();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // Stopping is handled before the firmware, speaker and warning tests, so a talk in progress can
  // be ended even if one of those would now refuse a new one.
  if (_audioRecording) {
    const bool fullDuplex = hub->isDeviceEnableFullDuplex(platform::stringValue(infoDict_, "mac"));
    hub->camStop2WayAudio(tessaraID_);
    // Half duplex only: continueTalkBack stopped the camera's sound before talking, so it has to
    // be started again here. In full duplex the sound was never stopped.
    if (!fullDuplex) hub->camStartAudio(camMode_, tessaraID_);
    _audioRecording = false;
    adjustPosition();
    return;
  }
  if (levels_.walkieTalkie == 1) {
    myUIString::sharedInstance()->errorAlert(L("TITLE_NEW_FW_AVAILABLE"), L("NEW_FW_AVAILABLE"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagFirmware);
    return;
  }
  // Talking needs the camera's speaker. If it is off, the user gets a notice and the microphone
  // question is not asked.
  if (!_speakerOn) {
    showMessageOnNoActionAlert(L("IPCAMLIVEVC_TWOWAY_DISABLED"), "");
    return;
  }
  if (sender && UIButton_TessaraFeatureButton::status(*sender) == 1) {
    myUIString::sharedInstance()->errorAlert("", L("FUNCTION_NOT_WORK_NOW"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagNoTalk);
    return;
  }
  // Talk-back starts only from the microphone's answer, on the main loop: a refusal must leave the
  // camera's speaker alone.
  if (micAsking_) return;
  micAsking_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::media::requestRecordPermission([weak](bool granted) {
    platform::RunLoop::main().post([weak, granted] {
      auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
      if (!page) return;
      // Cleared before the answer is looked at, so a refusal does not block later taps.
      page->micAsking_ = false;
      if (!granted) {
        myUIString::sharedInstance()->errorAlert(L("IPCAM_MICROPHONE_DENIED_ALERT_TITLE"),
                                                 L("IPCAM_MICROPHONE_DENIED_ALERT_MSG"), {}, kTagNotice);
        return;
      }
      page->continueTalkBack();
    });
  });
}

void IPCamLiveVC::continueTalkBack() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Checked again because time has passed since the tap: talk-back may have begun while the
  // permission question was open, and it must not be started twice.
  if (!hub || _audioRecording) return;
  const bool fullDuplex = hub->isDeviceEnableFullDuplex(platform::stringValue(infoDict_, "mac"));
  if (!fullDuplex) {
    // The speaker and the microphone take turns: the camera's sound stops first.
    hub->camStopAudio(camMode_, tessaraID_);
    AudioMan::stopLiveAudio(true);
  }
  hub->camStart2WayAudio(tessaraID_, fullDuplex);
  if (_ptzButtonWalkieTalkie) {
    // The indicator is created once, as a subview of the button, and later talks only restart its
    // animation. Its height is 10 less than the button's.
    if (!_twoWayAudioIndicatorView) {
      const Rect b = _ptzButtonWalkieTalkie->bounds();
      _twoWayAudioIndicatorView = myActivityIndicatorView::create({0, 0, b.width(), b.height() - 10}, 0.8, Color::clear());
      _ptzButtonWalkieTalkie->addSubview(_twoWayAudioIndicatorView);
    }
    _twoWayAudioIndicatorView->startAnimatingWithString("");
  }
  // The label starts with 1 for full duplex or 2 for half duplex, followed by model and hardware
  // version. Model "X1" with version "A" in half duplex gives "2, X1, A".
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "2way_Audio",
                                      std::string(fullDuplex ? "1" : "2") + ", " +
                                          platform::stringValue(infoDict_, "model") + ", " +
                                          platform::stringValue(infoDict_, "hw_ver"),
                                      1);
}

// ---- swipes, pad and presets ----

void IPCamLiveVC::makeStartPan(View& on) {
  _startPan = std::make_shared<PanGestureRecognizer>();
  std::weak_ptr<ViewController> weak = weak_from_this();
  _startPan->addTarget(this, [weak](GestureRecognizer& g) {
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
    if (page && page->_liveScrollView) page->panGestureCaptured(g.state(), g.locationInView(page->_liveScrollView.get()));
  });
  on.addGestureRecognizer(_startPan);
}

// A swipe ends one way or another: the next one measures from its own start, and no marker stays.
void IPCamLiveVC::endSwipe() {
  // The point (0, 0) stands for no swipe under way. The Began step records a new start only when
  // it finds this value.
  _oriPoint = {0, 0};
  if (_draggingImg) _draggingImg->removeFromSuperview();
  _draggingImg.reset();
}

// Turns one swipe into one absolute pan/tilt command. Began records the start and places the
// marker, Changed moves the frame in the miniature, and Ended sends the command. Swipes are
// ignored while an earlier move is still running, when the level is not 2, or in UI mode 1, where
// taps go to the pad.
void IPCamLiveVC::panGestureCaptured(GestureState state, Point p) {
  if (_isPTZOperating || levels_.ptz != 2 || ptCurrentUIMode_ == 1) return;
  const bool ends = state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
  // In an enlarged picture a drag is not a camera move. If the zoom changed in mid-swipe, the end
  // of the swipe still has to clear the start point and the marker.
  if (!_liveScrollView || _liveScrollView->zoomScale() != 1.0) {
    if (ends) endSwipe();
    return;
  }
  // A cancelled or failed swipe only cleans up. It must not fall through to the code below, which
  // belongs to a completed swipe.
  if (state == GestureState::Cancelled || state == GestureState::Failed) {
    endSwipe();
    return;
  }
  // Reads a position value as 0 when it is missing or not a number. As 0 is also a valid position,
  // the known test decides separately whether the values may be used.
  auto num = [&](const char* k) {
    return _ptDic.is_object() && _ptDic.contains(k) && _ptDic.at(k).is_number() ? _ptDic.at(k).get<double>() : 0.0;
  };
  auto known = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (!_ptDic.is_object() || !_ptDic.contains(k) || !_ptDic.at(k).is_number()) return false;
    return true;
  };
  // The miniature needs the whole position and two ranges that are not empty (a finite place).
  const bool placeKnown = known({"CurrentX", "CurrentY", "MinX", "MaxX", "MinY", "MaxY"}) &&
                          num("MaxX") != num("MinX") && num("MaxY") != num("MinY");
  // The move is the camera's own position shifted: without that position it would be a guess.
  const bool positionKnown = known({"CurrentX", "CurrentY"});

  if (state == GestureState::Began) {
    // The auto-hide must not fire while the finger is down. The timer is started again after the
    // command has been sent.
    if (_timerHideComponent) _timerHideComponent->invalidate();
    _timerHideComponent.reset();
    if (_infoView) _infoView->setHidden(true);
    if (ptMini) ptMini->setHidden(false);
    if (_ptzButtonInfo) _ptzButtonInfo->setSelected(false);
    if (_oriPoint.x == 0 && _oriPoint.y == 0) {
      _oriPoint = p;
      if (!_draggingImg) {
        // Centred on the finger: half of 35 is 17.5, so a touch at (100, 80) puts the marker's
        // corner at (82.5, 62.5).
        _draggingImg = std::make_shared<ImageView>(Rect{p.x - 17.5, p.y - 17.5, 35, 35});
        _draggingImg->setClipsToBounds(true);
        _draggingImg->setAlpha(0.7);
        _draggingImg->setContentMode(ContentMode::ScaleAspectFit);
        _draggingImg->setImage(Image::named("liveview_point_button"));
        _draggingImg->setTestId("live-swipe-marker");
        _liveScrollView->addSubview(_draggingImg);
      }
    }
  }
  const Point s = _oriPoint;
  const bool same = TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture();
  // Dx and Dy are the swipe lengths that stand for a full step of Mx and My. The page mode uses
  // shorter ones, so the same finger movement turns the camera further there.
  const double Dx = mode_ == kModePage ? 223 : 283, Dy = mode_ == kModePage ? 166 : 220;
  const double Mx = wideRatio_ ? 40 : 68, My = wideRatio_ ? 26 : 52;
  // The half step goes onto the signed offset and the direction comes after.
  auto step = [](double m, double offset, double span) { return (m * (offset / span) * 10 + 0.5) / 10; };
  // Example in page mode without the wide ratio: a swipe from x = 211.5 to x = 100 has the offset
  // 111.5, half of 223. The step is (68 * 0.5 * 10 + 0.5) / 10 = 34.05, and the cast cuts it to
  // 34, or to -34 when the directions are the same. The vertical sign is chosen the other way
  // round.
  const auto dx = static_cast<int64_t>(step(Mx, s.x - p.x, Dx) * (same ? -1 : 1));
  const auto dy = static_cast<int64_t>(step(My, s.y - p.y, Dy) * (same ? 1 : -1));
  if (state == GestureState::Changed) {
    if (_draggingImg && placeKnown && ptMini) {
      auto f = [&](const char* k) { return static_cast<float>(num(k)); };
      // The place is a fraction of the camera's range. With MinX 0, MaxX 100, CurrentX 40 and dx
      // 10 it is 50 / 100 = 0.5. placeKnown has ruled out equal limits, which would divide by
      // zero.
      const float fx = (static_cast<float>(dx) + f("CurrentX") - f("MinX")) / (f("MaxX") - f("MinX"));
      const float fy = (static_cast<float>(dy) + f("CurrentY") - f("MinY")) / (f("MaxY") - f("MinY"));
      ptMini->updateRedFrametoX(fx, fy);
    }
    return;
  }
  if (state != GestureState::Ended) return;
  // Cleans up before the position test, so the marker disappears even when no command can be sent.
  // The offsets were computed above and no longer need _oriPoint.
  endSwipe();
  if (!positionKnown) return;
  // The command carries an absolute position: with CurrentX 10 and dx -34 the camera is sent to x
  // = -24.
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camPTZCommand(tessaraID_, static_cast<int64_t>(static_cast<float>(dx) + static_cast<float>(num("CurrentX"))),
                       static_cast<int64_t>(static_cast<float>(dy) + static_cast<float>(num("CurrentY"))));
  // _isPTZOperating holds back further swipes, which would otherwise be added to a CurrentX and
  // CurrentY that are out of date while the camera moves.
  _isPTZOperating = isConnecting_ = true;
  setLiveViewHudType(kHudNone);
  startConnectingOverlay();
  resetAutomaticallyHideTimer();
}

// Direction 0 means the centre and goes through the presets under the localized name, so it works
// only if _presetDic has an entry with exactly that text. Any other value is passed to the hub as
// a direction.
void IPCamLiveVC::PTZwithDirection(uint64_t direction) {
  if (direction == 0) {
    didPresetClicked(L("PTZ_PRESET_CENTER"));
    return;
  }
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPTZCommand(tessaraID_, static_cast<int64_t>(direction));
}

void IPCamLiveVC::didPresetClicked(const std::string& name) {
  // Comes before the lookup, so the list closes even when the name is unknown and nothing is sent.
  closeCurrentSubMenuAnimated(true);
  // A name the list does not hold has no place to go: nothing is sent.
  if (!_presetDic.is_object() || !_presetDic.contains(name)) return;
  const Value& point = _presetDic.at(name);
  double x = 0, y = 0;
  // A preset may be an object with x and y or an array whose first two items are the coordinates;
  // [12.7, -3] is sent as 12 and -3, because the cast drops the fraction. Any other shape sends
  // nothing and shows no overlay.
  if (point.is_object() && point.contains("x") && point.contains("y")) {
    x = platform::doubleValue(point.at("x"));
    y = platform::doubleValue(point.at("y"));
  } else if (point.is_array() && point.size() >= 2) {
    x = platform::doubleValue(point[0]);
    y = platform::doubleValue(point[1]);
  } else {
    return;
  }
  startConnectingOverlay();
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camPTZCommand(tessaraID_, static_cast<int64_t>(x), static_cast<int64_t>(y));
  _isPTZOperating = true;
}

// ---- taps, double taps and zoom ----

void IPCamLiveVC::singleTapGestureCaptured(Point p, const View* hit) {
  // With the pad on screen the tap belongs to it alone: it is converted to the pad's coordinates
  // and neither closes menus nor changes the HUD.
  if (ptCurrentUIMode_ == 1 && hudType_ == kHudPT && ptBtnView) {
    const Point inPad = ptBtnView->view()->convertPointFromView(p, _liveScrollView.get());
    ptBtnView->detectTouchButton(inPad);
    return;
  }
  resetAutomaticallyHideTimer();
  if (mode_ == kModeTile) {
    if (auto d = delegate_.lock()) d->onFocus(*this);
    return;
  }
  if (subMenuAnimating_) return;
  // The first tap only closes the open menu; it takes a second tap to change the HUD.
  if (actSubMenu_) {
    closeCurrentSubMenuAnimated(true);
    return;
  }
  // Compares object identity with the picture view. For a camera whose level is not 2, a tap on
  // the picture is treated like a tap beside it.
  const bool onVideo = levels_.ptz == 2 && hit && hit == _liveImage.get();
  auto thumbnailToggle = [&] {
    // With the info panel hidden, the tap switches between the pan/tilt HUD and none, and leaves
    // any other HUD type alone. With the panel showing, it closes the panel and brings back the
    // pan/tilt HUD if that had given way to it.
    if (_infoView && _infoView->isHidden()) {
      if (hudType_ == kHudPT)
        setLiveViewHudType(kHudNone);
      else if (hudType_ == kHudNone)
        setLiveViewHudType(kHudPT);
    } else if (_bHidePTZThumbnailWhenShowInfo) {
      _bHidePTZThumbnailWhenShowInfo = false;
      setLiveViewHudType(kHudPT);
    } else {
      setLiveViewHudType(kHudNone);
    }
  };
  if (isFullScreenMode()) {
    if (onVideo) {
      // In full screen the bars come back by a tap beside the picture while the toolbar is hidden;
      // if the toolbar is showing, the same tap switches the HUD off.
      thumbnailToggle();
    } else if (_ptzScrollView && _ptzScrollView->isHidden()) {
      _ptzScrollView->setHidden(false);
      setTopBarHidden(false);
    } else {
      setLiveViewHudType(kHudNone);
    }
    return;
  }
  if (onVideo)
    thumbnailToggle();
  else if (_infoView && !_infoView->isHidden())
    setLiveViewHudType(kHudNone);
}

void IPCamLiveVC::doubleTapGestureCaptured() {
  // A double tap on an enlarged picture only restores the normal size. At normal size it enters or
  // leaves full screen.
  if (_liveScrollView && _liveScrollView->zoomScale() != 1.0) {
    _liveScrollView->setZoomScale(1.0, false);
    return;
  }
  ptzButtonFullScreenClick(_ptzButtonFullScreen.get());
}

// LiveZoomAnswers passes the opposite of isZooming(), so bouncing is false during the pinch and
// true once the scale changes without one. The swipe recognizer is removed in the first case and
// restored in the second.
void IPCamLiveVC::scrollViewDidZoom(bool bouncing) {
  if (!_liveScrollView) return;
  const double scale = _liveScrollView->zoomScale(), min = _liveScrollView->minimumZoomScale();
  if (!bouncing) {
    // Once the picture is larger than its minimum, a drag must no longer steer the camera, so the
    // recognizer is detached and dropped. The empty _startPan also marks that it has to be made
    // again later.
    if (scale != min && _startPan) {
      if (auto v = _startPan->view()) v->removeGestureRecognizer(_startPan);
      _startPan.reset();
    }
    if (auto nav = navigationController(); nav && !nav->isNavigationBarHidden()) setLiveViewHudType(kHudNone);
    return;
  }
  // Back at the smallest scale, swiping is possible again, provided the level is 2 and the camera
  // has reported both its range and its position.
  if (_ptDic.contains("MaxX") && _ptDic.contains("CurrentX") && levels_.ptz == 2 && scale == min && !_startPan)
    makeStartPan(*_liveScrollView);
}

void IPCamLiveVC::scrollViewDidEndZooming() {
  myGoogleAnalyticsWrapper::sendEvent(
      "Liveview", "ePTZ",
      "ePTZ, " + platform::stringValue(infoDict_, "model") + ", " + platform::stringValue(infoDict_, "hw_ver"), 1);
}

// ---- full screen ----

void IPCamLiveVC::ptzButtonFullScreenClick(Button*) {
  if (mode_ == kModeTile)
    if (auto d = delegate_.lock()) d->doubleTapMe(*this);
  // The same button leaves full screen when the page is already in it, by way of the back button's
  // path.
  if (isFullScreenMode()) {
    toFullScreen_ = false;
    fullScreenBackButtonClick(this);
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // From here until onBackFromFullScreen this page ignores sub menu notifications, so a choice
  // made in full screen is not carried out by both pages.
  toFullScreen_ = true;
  startStreamFlag_ = false;
  const bool fromChannel = mode_ == kModeRecorderChannel;
  // The new page starts from this page's relay times and HD flag, so going to full screen does not
  // refill the relay allowance.
  auto full = create("IPCamLiveVC_Fullscreen_iPad", infoDict_, fromChannel ? kModeRecorderFullScreen : kModeFullScreen,
                     lastConnType_, fromChannel, initRelayTime_, leftRelayTime_, useHDFlag_);
  if (!fromChannel) full->_temperature = _temperature;
  full->setDelegate(std::dynamic_pointer_cast<IPCamLiveVCDelegate>(shared_from_this()));
  full->multiComDelegate_ = multiComDelegate_;
  full->ptzZoomLevel_ = ptzZoomLevel_;
  full->_audioInfo = _audioInfo;
  full->_audioEnable = _audioEnable;
  full->isConnecting_ = isConnecting_;
  // A recorder channel hands over only the common state. Resolution, night view and talk-back
  // values are copied just for a page that was not opened from a channel.
  if (!fromChannel) {
    full->_HD_NowResolution = _HD_NowResolution;
    full->_HD_TotalResolutionCount = _HD_TotalResolutionCount;
    full->_HD_AllResolutionArray = _HD_AllResolutionArray;
    full->_IR_Status = _IR_Status;
    full->_WalkieTalkieStatus = _WalkieTalkieStatus;
    full->_audioRecording = _audioRecording;
    full->_speakerOn = _speakerOn;
  }
  full->_camSDcardStatus = _camSDcardStatus;
  // The page is kept here so that onBackFromFullScreen can recognise it by its address and release
  // it.
  fullScreenPage_ = full;
  // The bar comes and goes over the picture with a tap: translucent, so the picture and its
  // toolbar keep the whole screen instead of moving down (and off the bottom) while it shows.
  auto nav = tessaraBaseNavigationController::create(full);
  nav->setNavigationBarTranslucent(true);
  hub->pushViewController(nav);
}

void IPCamLiveVC::fullScreenBackButtonClick(const void*) {
  // A running recording blocks the way back. The alert's tag tells the page what the answer refers
  // to; nothing has been handed over or popped at this point.
  if (_liveRecording) {
    myUIString::sharedInstance()->errorAlert("", L("STOP_RECORDING_ALERT_MSG"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagStopRecording);
    return;
  }
  // The opener releases its fullScreenPage_ inside onBackFromFullScreen. This local reference
  // keeps the page alive until the method has finished.
  auto keep = self();
  if (auto d = delegate_.lock()) {
    IPCamLiveVCBackState state;
    state.tessaraID = tessaraID_;
    state.hdFlag = useHDFlag_;
    state.leftRelayTime = leftRelayTime_;
    state.zoomLevel = ptzZoomLevel_;
    state.hdResolution = _HD_NowResolution;
    state.hdTotalCount = _HD_TotalResolutionCount;
    state.hdTotalArray = _HD_AllResolutionArray;
    state.irStatus = _IR_Status;
    state.walkieTalkieStatus = _WalkieTalkieStatus;
    state.recording = _audioRecording;
    state.startStream = startStreamFlag_;
    state.isConnecting = isConnecting_;
    // Must come before the delegate is reset below; afterwards there would be nobody to receive
    // the state.
    d->onBackFromFullScreen(state, *this);
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (isFullScreenMode()) {
    if (ptBtnView) ptBtnView->m_dPTZDelegate.reset();
    // With the delegate gone, a second call cannot hand the state back again.
    delegate_.reset();
    if (hub) {
      // A full-screen page was pushed inside its own navigation controller, so that controller is
      // what has to be popped. Without one, the page itself is popped.
      if (auto nav = navigationController())
        hub->popViewController(nav);
      else
        hub->popViewController(keep);
    }
  } else if (hub) {
    hub->popViewController(keep);
  }
  if (hub && hub->isLaunched()) {
    // When the hub reports that it was launched, the device list and its selection are cleared and
    // the detail side returns to its first page, so the split view is reset before the callback.
    if (auto root = hub->mainRootController(); root && root->splitViewController()) {
      auto split = root->splitViewController();
      if (auto master = split->serviceNavController())
        if (auto top = std::dynamic_pointer_cast<DeviceListPage>(master->topViewController())) {
          top->clearDeviceArray();
          top->clearSelection();
        }
      if (auto detail = split->contentNavController()) detail->popToRootViewControllerAnimated(false);
    }
    std::weak_ptr<TessaraGlobalHandler> weakHub = hub;
    // Posted so that the callback runs after this method has returned and the pages above have
    // been popped. The weak pointer skips it if the hub is gone by then.
    platform::RunLoop::main().post([weakHub] {
      if (auto h = weakHub.lock()) h->callBackToInitiater();
    });
  }
}

// Takes over what changed in full screen. It runs while the caller is still on screen, before it
// is popped.
void IPCamLiveVC::onBackFromFullScreen(const IPCamLiveVCBackState& s, IPCamLiveVC& caller) {
  // Only the page opened by this one is released; a state from any other caller leaves
  // fullScreenPage_ as it is.
  if (&caller == fullScreenPage_.get()) fullScreenPage_.reset();
  leftRelayTime_ = s.leftRelayTime;
  useHDFlag_ = true;
  ptzZoomLevel_ = s.zoomLevel;
  startStreamFlag_ = s.startStream;
  _IR_Status = s.irStatus;
  if (_ptzButtonIR) {
    // States 0, 1 and 4 share the automatic picture and are stored as 0, so a returned 4 becomes
    // 0. States 2 and 3 keep their value, and an unlisted one leaves the picture as it was.
    if (s.irStatus == 0 || s.irStatus == 1 || s.irStatus == 4) {
      _IR_Status = 0;
      _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_auto_normal"));
    } else if (s.irStatus == 2) {
      _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_off_normal"));
    } else if (s.irStatus == 3) {
      _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_on_normal"));
    }
  }
  _audioRecording = s.recording;
  // With the HD button missing or hidden, the resolution fields stay untouched. Otherwise a
  // missing resolution or count keeps the old value, while a missing list empties the list.
  if (_ptzButtonHD && !_ptzButtonHD->isHidden()) {
    if (s.hdResolution) _HD_NowResolution = *s.hdResolution;
    if (s.hdTotalCount) _HD_TotalResolutionCount = *s.hdTotalCount;
    _HD_AllResolutionArray = s.hdTotalArray.value_or(std::vector<std::string>{});
    if (_HD_NowResolution) {
      const std::string& r = *_HD_NowResolution;
      // The last picture is the fallback: any text other than 240P, 480P or 720P shows the 1080p
      // one. The comparison is exact, so "720p" in lower case would end up there too.
      _ptzButtonHD->setBackgroundImage(Image::named(r == "240P"   ? "liveview_control_240p_normal"
                                                    : r == "480P" ? "liveview_control_480p_normal"
                                                    : r == "720P" ? "liveview_control_720p_normal"
                                                                  : "liveview_control_1080p_normal"));
    }
    enableButton(_ptzButtonHD, shouldHDEnable);
  }
  // Lets this page answer sub menu notifications again.
  toFullScreen_ = false;
  triggerCamTimer();
}

void IPCamLiveVC::onChangeViewMode(int64_t mode) {
  displayViewModeButton(mode, true);
}

void IPCamLiveVC::nvrBackButonClick(const void*) {
  if (mode_ == kModeRecorderChannel) {
    if (auto nav = navigationController()) {
      const auto& stack = nav->viewControllers();
      // Returns to the third page of the stack, index 2. With two pages or fewer there is no such
      // page, and the stack is left alone.
      if (stack.size() > 2) nav->popToViewController(stack[2], true);
    }
    return;
  }
  fullScreenBackButtonClick(nullptr);
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    if (auto root = hub->mainRootController(); root && root->splitViewController())
      if (auto detail = root->splitViewController()->contentNavController()) detail->popViewControllerAnimated(false);
}

// ---- phone-side recording ----

void IPCamLiveVC::ptzButtonMRecordingClick(Button*) {
  doStartStopLiveViewRecording(nullptr);
}

// The recording state follows the writer's events (256 started, 257 to 259 ended): a request that
// fails never leaves the page believing it records.
void IPCamLiveVC::doStartStopLiveViewRecording(const void*) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // Stopped on each call, whether it starts or ends a recording, so that the time limit of an
  // earlier recording cannot cut off a later one.
  if (_recordingTimer) _recordingTimer->invalidate();
  _recordingTimer.reset();
  if (_liveRecording) {
    // A disabled button takes no second tap while the request is out. _liveRecording is not
    // changed here, because the writer's event decides it.
    if (_ptzButtonMRecording) _ptzButtonMRecording->setEnabled(false);
    hub->stopLiveViewRecording();
    return;
  }
  // The exact count: a float rounds a few bytes under the limit up to it.
  const auto free = gFreeSpaceForTesting ? gFreeSpaceForTesting
                                         : myUtility::availableDiskSpaceBytes(platform::paths::documentsDirectory());
  // Free space that cannot be determined is treated like too little. Exactly
  // kRecordingMinFreeBytes is enough; one byte less is refused.
  if (!free || *free < kRecordingMinFreeBytes) {
    myUIString::sharedInstance()->errorAlert("", L("CAPACITY_ALERT_MSG"), {}, kTagNotice);
    return;
  }
  if (_ptzButtonMRecording) _ptzButtonMRecording->setEnabled(false);
  hub->startLiveViewRecordingWithDelegate(std::dynamic_pointer_cast<LiveViewRecordingDelegate>(shared_from_this()));
  // The limit counts from the request, not from the moment the writer reports that it has started.
  _recordingTimer = pageTimer(kRecordingLimit, false, &IPCamLiveVC::liveViewRecordingTimeLimitationReached);
}

void IPCamLiveVC::liveViewRecordingTimeLimitationReached() {
  // The shared toggle is called only while recording; otherwise it would start a new recording
  // instead of ending one.
  if (_liveRecording) doStartStopLiveViewRecording(nullptr);
  myUIString::sharedInstance()->errorAlert("", L("OVER_RECORDING_ALERT_MSG"), {}, kTagNotice);
}

void IPCamLiveVC::handleWillResignActive() {
  // The test keeps the toggle from starting a recording just as the app loses focus.
  if (_liveRecording) doStartStopLiveViewRecording(nullptr);
}

// ---- sub menu removed ----

void IPCamLiveVC::didFeatureMenuViewRemoved() {
  resetAutomaticallyHideTimer();
  auto drop = [this] {
    actSubMenu_.reset();
  };
  if (!isFullScreenMode() || !_ptzScrollView) {
    drop();
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto bar = _ptzScrollView;
  View::animate(
      kSlideDuration,
      [bar] { bar->setCenter({bar->center().x, bar->center().y - bar->bounds().height()}); },
      [weak](bool) {
        if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->actSubMenu_.reset();
      });
}

// ---- brightness ----

void IPCamLiveVC::enableBrightness(bool enable, int64_t value) {
  // Stored before the recording test, so the value is kept even when the controls are left alone.
  // During a recording the slider and the button do not change; shouldBrightnessEnable notes that
  // they are to be enabled.
  brightness_ = value;
  if (_liveRecording) {
    shouldBrightnessEnable = true;
    return;
  }
  if (_brightnessView) _brightnessView->setSliderDefaultValue(value);
  if (_ptzButtonBrightness) {
    // The button carries the current value in its tag.
    _ptzButtonBrightness->setTag(value);
    _ptzButtonBrightness->setEnabled(enable);
  }
}

// ---- wiring: buttons, gestures, zoom and the answers the page observes ----

namespace {

// The live scroll view's zoom reports, handed to the page while it lives.
class LiveZoomAnswers : public ScrollViewDelegate {
 public:
  explicit LiveZoomAnswers(std::weak_ptr<ViewController> page) : page_(std::move(page)) {}
  // Names the picture as the view that is scaled. If the page no longer exists, the null answer
  // means there is nothing to zoom.
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override {
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(page_.lock());
    return page ? std::static_pointer_cast<View>(page->_liveImage) : nullptr;
  }
  void scrollViewDidZoom(ScrollView& s) override {
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(page_.lock())) page->scrollViewDidZoom(!s.isZooming());
  }
  void scrollViewDidEndZooming(ScrollView&, View*, double) override {
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(page_.lock())) page->scrollViewDidEndZooming();
  }

 private:
  // Weak because the page owns this object through scrollAnswers_; a strong pointer back would
  // keep both alive for good.
  std::weak_ptr<ViewController> page_;
};

}  // namespace

void IPCamLiveVC::wireToolbar() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Each row pairs the address of a button field with its handler. A new toolbar button needs a
  // row here, or its taps go nowhere.
  const std::pair<std::shared_ptr<Button>*, void (IPCamLiveVC::*)(Button*)> actions[] = {
      {&_ptzButtonIR, &IPCamLiveVC::ptzButtonIRClick},
      {&_ptzButtonWLED, &IPCamLiveVC::ptzButtonWLedClick},
      {&_ptzButtonViewMode, &IPCamLiveVC::ptzButtonViewModeClick},
      {&_ptzButtonPTMode, &IPCamLiveVC::ptzButtonPTModeClick},
      {&_ptzButtonHD, &IPCamLiveVC::ptzButtonHDClick},
      {&_ptzButtonBrightness, &IPCamLiveVC::ptzButtonBrightnessClick},
      {&_ptzButtonSpeaker, &IPCamLiveVC::ptzButtonCamSpeakerClick},
      {&_ptzButtonLullaby, &IPCamLiveVC::ptzButtonLullabyClick},
      {&_ptzButtonPT, &IPCamLiveVC::ptzButtonPTClick},
      {&_ptzButtonWalkieTalkie, &IPCamLiveVC::ptzButtonWalkieTalieClick},
      {&_ptzButtonMute, &IPCamLiveVC::ptzButtonMuteClick},
      {&_ptzButtonInfo, &IPCamLiveVC::ptzButtonInfoClick},
      {&_ptzButtonSnapshot, &IPCamLiveVC::ptzButtonSnapshotClick},
      {&_ptzButtonFullScreen, &IPCamLiveVC::ptzButtonFullScreenClick},
      {&_ptzButtonRelayHelp, &IPCamLiveVC::ptzButtonRelayHelpClick},
      {&_ptzButtonRelayResume, &IPCamLiveVC::ptzButtonRelayResumeClick},
      {&_ptzButtonMRecording, &IPCamLiveVC::ptzButtonMRecordingClick}};
  for (const auto& [button, action] : actions) {
    // Not every page has every button; those that were not created are skipped.
    if (!*button) continue;
    (*button)->addTarget(
        this,
        [weak, action = action](Control& sender) {
          if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock()))
            (page.get()->*action)(dynamic_cast<Button*>(&sender));
        },
        TouchUpInside);
  }
  if (!_liveScrollView) return;
  scrollAnswers_ = std::make_shared<LiveZoomAnswers>(weak);
  _liveScrollView->setScrollDelegate(scrollAnswers_);
  // The minimum must stay 1: panGestureCaptured accepts swipes only at a scale of exactly 1.0, and
  // a double tap returns to that same value.
  _liveScrollView->setMinimumZoomScale(1);
  _liveScrollView->setMaximumZoomScale(4);
  doubleTap_ = std::make_shared<TapGestureRecognizer>();
  doubleTap_->setNumberOfTapsRequired(2);
  doubleTap_->addTarget(this, [weak](GestureRecognizer& g) {
    if (g.state() != GestureState::Ended) return;
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->doubleTapGestureCaptured();
  });
  singleTap_ = std::make_shared<TapGestureRecognizer>();
  // Without this, a double tap would first be taken as a single one and change the HUD before
  // switching to full screen. The price is that a single tap is reported only once the double tap
  // has been ruled out.
  singleTap_->requireGestureRecognizerToFail(doubleTap_);
  singleTap_->addTarget(this, [weak](GestureRecognizer& g) {
    if (g.state() != GestureState::Ended) return;
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
    if (!page || !page->_liveScrollView) return;
    const Point p = g.locationInView(page->_liveScrollView.get());
    page->singleTapGestureCaptured(p, page->_liveScrollView->hitTest(p).get());
  });
  _liveScrollView->addGestureRecognizer(singleTap_);
  _liveScrollView->addGestureRecognizer(doubleTap_);
}

void IPCamLiveVC::observeAnswers() {
  auto& center = NotificationCenterHandler::sharedInstance();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Reduces the forms a notification may carry to one text: a string, a JSON value or a C string.
  // A null C string or an unknown type becomes an empty text, which is still passed on to the
  // handler.
  auto text = [](const platform::Notification& n) {
    if (const auto* s = std::any_cast<std::string>(&n.object)) return *s;
    if (const auto* v = std::any_cast<Value>(&n.object)) return v->is_string() ? v->get<std::string>() : platform::describe(*v);
    if (const auto* c = std::any_cast<const char*>(&n.object)) return std::string(*c ? *c : "");
    return std::string();
  };
  // any_cast matches the exact type only, so int64_t, int and double each need a line. A double
  // loses its fraction, 42.9 becoming 42. A JSON null or an unknown type yields no number at all.
  auto number = [](const platform::Notification& n) -> std::optional<int64_t> {
    if (const auto* i = std::any_cast<int64_t>(&n.object)) return *i;
    if (const auto* i = std::any_cast<int>(&n.object)) return *i;
    if (const auto* d = std::any_cast<double>(&n.object)) return static_cast<int64_t>(*d);
    if (const auto* v = std::any_cast<Value>(&n.object); v && !v->is_null()) return platform::intValue(*v);
    if (const auto* s = std::any_cast<std::string>(&n.object)) return platform::intValueOf(*s);
    return std::nullopt;
  };
  const std::pair<const char*, void (IPCamLiveVC::*)(const std::string&)> choices[] = {
      {kHandleIRClickNotification, &IPCamLiveVC::handleIRClick},
      {kHandleFEClickNotification, &IPCamLiveVC::handleFEClick},
      {kHandleHDClickNotification, &IPCamLiveVC::handleHDClick},
      {kHandleWLEDClickNotification, &IPCamLiveVC::handleWLEDClick},
      {kHandlePTModeSettingNotification, &IPCamLiveVC::handlePTUIClick}};
  for (const auto& [name, answer] : choices)
    center.addObserver(this, name, nullptr, [weak, answer = answer, text](const platform::Notification& n) {
      // Only the page on screen answers its sub menu (a full-screen page covers its opener).
      auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
      if (page && page->isViewLoaded() && page->view()->window() && !page->toFullScreen_) (page.get()->*answer)(text(n));
    });
  center.addObserver(this, kHandleBrightnessChangeNotification, nullptr,
                     [weak, number](const platform::Notification& n) {
                       auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
                       // Same on-screen rule as for the choices above. A notification without a
                       // usable number is dropped here, whereas the speaker handler below receives
                       // the empty optional and decides for itself.
                       if (page && page->isViewLoaded() && page->view()->window() && !page->toFullScreen_)
                         if (auto v = number(n)) page->handleBrightnessChange(*v);
                     });
  center.addObserver(this, kHandleCamSpeakerChangeNotification, nullptr,
                     [weak, number](const platform::Notification& n) {
                       auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
                       if (page && page->isViewLoaded() && page->view()->window() && !page->toFullScreen_)
                         page->handleCameraVolumeChange(number(n));
                     });
  // This observer has no on-screen test: a recording has to stop when the app loses focus even if
  // its page is covered.
  center.addObserver(this, kApplicationWillResignActiveNotification, nullptr, [weak](const platform::Notification&) {
    if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->handleWillResignActive();
  });
}
