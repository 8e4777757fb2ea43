// The phone live page's answers to its feature bars, the help button and the direction pad, and
// phone-side recording.
#include <algorithm>
#include <optional>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/Utility/myUtility.h"
#include "FeatureMenuView.h"
#include "StandardLiveViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Application.h"

using platform::Value;
using platform::localizedString;
using platform::ui::Button;

namespace {
// While this holds a value, doStartStopLiveViewRecording takes it as the free space instead of
// asking the disk; nullopt brings the real reading back. It is one variable for the whole process,
// so a value set for one page holds for the others too.
std::optional<uint64_t> gStandardLiveFreeSpaceForTesting;

bool contains(const std::vector<std::string>& list, const std::string& f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}
bool portraitStatusBar() {
  const auto o = platform::ui::Application::shared().statusBarOrientation();
  return o == platform::ui::InterfaceOrientation::Portrait ||
         o == platform::ui::InterfaceOrientation::PortraitUpsideDown;
}
}  // namespace

void StandardLiveViewController::setFreeSpaceForTesting(std::optional<uint64_t> bytes) {
  gStandardLiveFreeSpaceForTesting = bytes;
}

// Answers false when there is no panel. The click handlers rely on this: once it has returned true
// they use panel_ without a null check of their own.
bool StandardLiveViewController::inDeviceFeatures(const std::string& f) const {
  return panel_ && contains(panel_->_deviceFeatureArray, f);
}
bool StandardLiveViewController::inModelFeatures(const std::string& f) const {
  return panel_ && contains(panel_->_featureArray, f);
}

// The warning mark is read on the portrait bar's button, also for a tap on the full-screen bar.
uint64_t StandardLiveViewController::portraitStatus(std::shared_ptr<Button> LiveViewScrollView::* button) const {
  // A missing panel, bar or button reads as 0, which counts as unmarked, so the tap goes on to the
  // handler's feature check instead of ending in a notice.
  if (!panel_ || !panel_->stdscrollView) return 0;
  const auto& b = (*panel_->stdscrollView).*button;
  return b ? UIButton_TessaraFeatureButton::status(*b) : 0;
}

void StandardLiveViewController::showUpgradeOffer() {
  alert(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"), kTagUpgrade);
}

void StandardLiveViewController::showNotWorking(int64_t tag) {
  alert("", localizedString("FUNCTION_NOT_WORK_NOW"), tag);
}

// ---- opening sub menus and panels ----

bool StandardLiveViewController::focusButton(const ButtonPtr& b) {
  // The null sender closes an open information panel but cannot open one, so a feature menu and
  // the information panel do not stay up together.
  doInfoClick(nullptr);
  // A second tap on a selected button closes its menu. The false result tells the handler to stop
  // there; otherwise it would open the same menu again at once.
  if (b && b->isSelected()) {
    if (panel_) panel_->closeCurrentSubMenuAnimated(true);
    return false;
  }
  if (focusFeatureButton_ && focusFeatureButton_->isSelected()) focusFeatureButton_->setSelected(false);
  // The button is remembered but not selected here. The next focusButton or doInfoClick uses the
  // remembered one to clear the old selection.
  focusFeatureButton_ = b;
  return true;
}

void StandardLiveViewController::openInStandardView(bool fullScreen,
                                                    const std::shared_ptr<SubMenuIconViewController>& menu) {
  if (!panel_ || !menu) return;
  // A menu whose view is not a FeatureMenuView is left unopened. Handlers call this before
  // updateLayout, so the menu is already placed in the panel when its buttons are laid out.
  auto folder = std::dynamic_pointer_cast<FeatureMenuView>(menu->view());
  if (!folder) return;
  folder->subMenuMode(!fullScreen);
  panel_->addSubMenuView(folder, true, !fullScreen);
}

// Works as a toggle with three outcomes: an open information panel is closed whoever calls, a null
// sender with nothing open changes nothing, and a real sender opens the panel. That is why other
// handlers can pass nullptr simply to close it.
void StandardLiveViewController::doInfoClick(const ButtonPtr& sender) {
  if (!panel_) return;
  const auto& bar = portraitStatusBar() ? panel_->stdscrollView : panel_->fullscrollView;
  ButtonPtr info = bar ? bar->infoButton : nullptr;
  if (info && info->isSelected()) {
    if (focusFeatureButton_) focusFeatureButton_->setSelected(false);
    info->setSelected(false);
    // Goes back to the layout remembered in _lastTimePTUIStatus rather than to a fixed one, so a
    // pan/tilt layout can come back after the information was read.
    panel_->setLiveViewHudType(panel_->_lastTimePTUIStatus);
    panel_->resetAutomaticallyHideTimer();
    return;
  }
  if (!sender) return;
  if (focusFeatureButton_ && focusFeatureButton_->isSelected()) focusFeatureButton_->setSelected(false);
  // The current bar's own information button is preferred to the sender, because the test at the
  // top of this method reads the selection from that button. Selecting another one would keep the
  // next tap from closing the panel.
  focusFeatureButton_ = info ? info : sender;
  focusFeatureButton_->setSelected(true);
  panel_->setLiveViewHudType(StdLiveView::kHudInfo);
  panel_->closeCurrentSubMenuAnimated(true);
  panel_->resetAutomaticallyHideTimer();
}

// A warning-marked picture feature: present in both lists (or asked of a local camera where the
// notice is the only answer) it does not work now, else the firmware lacks it.
bool StandardLiveViewController::answerMarked(std::shared_ptr<Button> LiveViewScrollView::* button,
                                              const std::string& feature, int64_t tag, bool noticeAnyway) {
  // True means the tap has been answered with an alert and the handler must stop; false means the
  // button carries no mark. For example, a marked FISHEYE found in the device list but not in the
  // model list gets the upgrade offer, unless noticeAnyway is set.
  if (portraitStatus(button) != 1) return false;
  if ((inDeviceFeatures(feature) && inModelFeatures(feature)) || noticeAnyway)
    showNotWorking(tag);
  else
    showUpgradeOffer();
  return true;
}

void StandardLiveViewController::doWLedClick(const ButtonPtr& b, bool fullScreen) {
  if (answerMarked(&LiveViewScrollView::wledButton, "WLED", kTagWLEDNotWorking)) return;
  // focusButton stands last because it has side effects: it closes the information panel and moves
  // the focus. When the camera lacks the feature the short circuit skips it, and whatever is open
  // stays as it was.
  if (!inDeviceFeatures("WLED") || !focusButton(b)) return;
  openInStandardView(fullScreen, wledModeView);
  wledModeView->updateLayout(btnCreater->getWLEDButtonArray(), fullScreen);
}

void StandardLiveViewController::doFEClick(const ButtonPtr& b, bool fullScreen) {
  if (answerMarked(&LiveViewScrollView::feButton, "FISHEYE", kTagFENotWorking)) return;
  if (!inDeviceFeatures("FISHEYE") || !focusButton(b)) return;
  openInStandardView(fullScreen, feModeView);
  // The mount type travels as the single entry of an array, the form in which the button maker is
  // called for this menu.
  feModeView->updateLayout(btnCreater->getFEModeButtonArray(Value::array({panel_->mountType})), fullScreen);
}

void StandardLiveViewController::doIRClick(const ButtonPtr& b, bool fullScreen) {
  // Only night view gives a local camera the notice rather than the offer.
  if (answerMarked(&LiveViewScrollView::irButton, "IR", kTagIRNotWorking, isLocal_)) return;
  if (!inDeviceFeatures("IR") || !focusButton(b)) return;
  openInStandardView(fullScreen, irModeView);
  irModeView->updateLayout(btnCreater->getIRModeButtonArray(), fullScreen);
}

void StandardLiveViewController::doLullabyClick(const ButtonPtr& b) {
  // A marked lullaby button gets the notice without a look at the feature lists, so no upgrade
  // offer can come from here. The preset button in doPTZClick is handled the same way.
  if (portraitStatus(&LiveViewScrollView::lullabyButton) == 1) {
    showNotWorking(kTagLullabyNotWorking);
    return;
  }
  if (!inDeviceFeatures("LULLABY") || !focusButton(b)) return;
  panel_->showLullabyPlayPanel();
}

void StandardLiveViewController::doPTZClick(const ButtonPtr& b) {
  if (portraitStatus(&LiveViewScrollView::ptButton) == 1) {
    showNotWorking(kTagPresetNotWorking);
    return;
  }
  if (!inDeviceFeatures("PTZ") || !focusButton(b)) return;
  panel_->showPresetList();
}

void StandardLiveViewController::doPTUIModeClick(const ButtonPtr& b, bool fullScreen) {
  // The order is the reverse of the other handlers: a camera with PTZ opens its menu even if the
  // button is marked, and the mark counts only when PTZ is absent.
  if (inDeviceFeatures("PTZ")) {
    if (!focusButton(b)) return;
    openInStandardView(fullScreen, ptUIModeView);
    ptUIModeView->updateLayout(btnCreater->getPTModeButtonArray(), fullScreen);
    return;
  }
  if (portraitStatus(&LiveViewScrollView::ptUIButton) == 1) showNotWorking(kTagPresetNotWorking);
}

void StandardLiveViewController::doHDClick(const ButtonPtr& b, bool fullScreen) {
  // No feature is asked for here, so the panel needs its own null check, which the other menus get
  // from inDeviceFeatures.
  if (!panel_ || !focusButton(b)) return;
  openInStandardView(fullScreen, hdModeView);
  Value resolutions = Value::array();
  // The button maker reads each choice as the camera's list entry: {"RESOLUTION": name}.
  for (const auto& r : panel_->hdButtonArray) resolutions.push_back(Value{{"RESOLUTION", r}});
  hdModeView->updateLayout(btnCreater->getHDModeButtonArray(resolutions), fullScreen);
}

void StandardLiveViewController::doBrightnessClick(const ButtonPtr& b, bool fullScreen, int64_t value) {
  // The slider takes its value before the focus check, so it is also brought up to date by the tap
  // that closes the menu.
  camBrightnessUIModeView->setSliderDefaultValue(value);
  if (!panel_ || !focusButton(b)) return;
  openInStandardView(fullScreen, camBrightnessUIModeView);
  camBrightnessUIModeView->updateLayoutWithFullScreen(fullScreen);
}

void StandardLiveViewController::doCamSpeakerClick(const ButtonPtr& b, bool fullScreen, int64_t value) {
  camSpeakerUIModeView->setSliderDefaultValue(value);
  if (!panel_ || !focusButton(b)) return;
  openInStandardView(fullScreen, camSpeakerUIModeView);
  camSpeakerUIModeView->updateLayoutWithFullScreen(fullScreen);
}

void StandardLiveViewController::do2WAYClick(const ButtonPtr&) {
  if (!panel_) return;
  // The same talk feature must stand in both lists. A device with 2WA and a model with 2WF alone
  // do not match, and the user gets the upgrade offer.
  const bool allowed = (inDeviceFeatures("2WA") && inModelFeatures("2WA")) ||
                       (inDeviceFeatures("2WF") && inModelFeatures("2WF"));
  if (!allowed) {
    showUpgradeOffer();
  } else if (panel_->bSpeakerStatus == 0) {
    // Only 0 counts as a disabled speaker. The panel starts with -1, so a tap made before the
    // status is known passes on to the next check.
    alert("", localizedString("TSI_EVENT_CAM_TWOWAY_DISABLED"), kTagNotice);
  } else if (portraitStatus(&LiveViewScrollView::talkButton) == 1) {
    showNotWorking(kTagTalkNotWorking);
  } else {
    // A talk button with a non-zero tag means that talk is running. Both bars are asked, so a talk
    // begun in one orientation can be ended in the other.
    auto talking = [](const std::shared_ptr<LiveViewScrollView>& bar) {
      return bar && bar->talkButton && bar->talkButton->tag() != 0;
    };
    if (talking(panel_->stdscrollView) || talking(panel_->fullscrollView))
      panel_->talkieOver();
    else if (panel_->b2WayProtect)
      panel_->talkieStart();
  }
  doInfoClick(nullptr);
}

void StandardLiveViewController::doMuteClick(const ButtonPtr&) {
  if (!panel_) return;
  // The flag is flipped first, because the button update below is given the new state.
  panel_->bMute = !panel_->bMute;
  panel_->updateButtonMute(panel_->bMute, true);
  panel_->resetAutomaticallyHideTimer();
}

void StandardLiveViewController::doQnaClick(LiveViewToolBar&) {
  alert("", localizedString("IPCAMLIVEVC_RELAY_LIMIT"), kTagNotice);
  doInfoClick(nullptr);
}

// 0 asks the panel for the centre preset, 1 to 8 go to the hub as directions, and larger values
// are dropped. The type is unsigned, so a negative number passed in would turn into a huge one and
// be dropped as well.
void StandardLiveViewController::PTZwithDirection(uint64_t direction) {
  if (!panel_) return;
  if (direction == 0) {
    panel_->didPresetClicked(localizedString("PTZ_PRESET_CENTER"));
    return;
  }
  if (direction > 8) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camPTZCommand(platform::stringValue(device_, isLocal_ ? "mac" : "korvono"), static_cast<int64_t>(direction));
}

// ---- snapshots and recording ----

void StandardLiveViewController::doSnapshotClick(const ButtonPtr& b) {
  checkAlbumAuthentication(b, kAlbumSnapshot);
}

void StandardLiveViewController::checkAlbumAuthentication(const ButtonPtr&, int32_t type) {
  // The album's answer may come on any thread; the page acts on the main loop.
  const auto status = platform::media::PhotoAlbum::authorizationStatus();
  // The posted block holds the page weakly: it may run after the page is gone, and then the lock
  // gives an empty pointer and nothing happens.
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().post([weak, status, type] {
    auto page = std::static_pointer_cast<StandardLiveViewController>(weak.lock());
    if (!page) return;
    // Each status other than authorized ends in the error alert, one where the user has not yet
    // decided included; the type picks the wording there and the action below.
    if (status != platform::media::PhotoAlbum::kAuthorizationAuthorized) {
      page->showAlbumPermissionErrorByType(type);
      return;
    }
    if (type == kAlbumRecording) page->manualRecordingAction();
    if (type == kAlbumSnapshot) page->snapshotAction();
  });
}

void StandardLiveViewController::showAlbumPermissionErrorByType(int32_t type) {
  alert(localizedString(type != kAlbumSnapshot ? "ERR_MSG_TITLE_MANUALREC_ERROR" : "IPCAM_SNAPSHOT_DENIED_ALERT_TITLE"),
        localizedString("IPCAM_SNAPSHOT_DENIED_ALERT_MSG"), kTagNotice, false);
}

void StandardLiveViewController::snapshotAction() {
  if (!panel_) return;
  panel_->snapshotFired();
  panel_->resetAutomaticallyHideTimer();
}

void StandardLiveViewController::doStartStopLiveViewRecording(const ButtonPtr& b) {
  // A recording in progress is stopped before the button is looked at. Callers without a button,
  // the time limit and the move to the background, therefore pass nullptr: they can stop a
  // recording but cannot start one.
  if (isRecording_) {
    if (panel_) panel_->stopLiveViewRecording();
    stopRecordingTimer();
    isRecording_ = false;
    return;
  }
  if (!b) return;
  // The exact count: a float rounds a few bytes under the limit up to it.
  const std::optional<uint64_t> free = gStandardLiveFreeSpaceForTesting
                                           ? gStandardLiveFreeSpaceForTesting
                                           : myUtility::availableDiskSpaceBytes(platform::paths::documentsDirectory());
  // An unreadable free space counts as 0 bytes, so the user gets the capacity alert rather than a
  // recording that may have no room.
  if (free.value_or(0) >= kRecordingMinFreeBytes)
    checkAlbumAuthentication(b, kAlbumRecording);
  else
    alert("", localizedString("CAPACITY_ALERT_MSG"), kTagNotice, false);
}

void StandardLiveViewController::manualRecordingAction() {
  if (!panel_) return;
  // A limit left from an earlier recording must not stop this one.
  stopRecordingTimer();
  // Marks a start that is asked for but not yet running. isRecording_ turns true in
  // stdLiveViewRecordingReady, when the panel reports back through the delegate passed below.
  recordingRequested_ = true;
  panel_->startLiveViewRecordingWithDelegate(
      std::static_pointer_cast<StdLiveViewRecordingDelegate>(self()));
}

void StandardLiveViewController::stopRecordingTimer() {
  if (recordingTimer_) recordingTimer_->invalidate();
  recordingTimer_.reset();
}

void StandardLiveViewController::liveViewRecordingTimeLimitationReached() {
  // The timer fires once, so it is dropped here without being invalidated. The stop below then
  // finds no timer left to cancel.
  recordingTimer_.reset();
  if (isRecording_) doStartStopLiveViewRecording(nullptr);
  alert("", localizedString("OVER_RECORDING_ALERT_MSG"), kTagNotice, false);
}

void StandardLiveViewController::stdLiveViewRecordingReady() {
  recordingRequested_ = false;
  if (menuButton_) menuButton_->setEnabled(false);
  isRecording_ = true;
  // The limit counts from the moment the movie runs: a start the panel ignored has none.
  stopRecordingTimer();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The timer's action holds the page weakly, so a running limit does not keep a closed page
  // alive.
  recordingTimer_ = platform::Timer::scheduled(
      kRecordingLimit, false,
      [weak](platform::Timer&) {
        if (auto page = std::static_pointer_cast<StandardLiveViewController>(weak.lock()))
          page->liveViewRecordingTimeLimitationReached();
      },
      weak_from_this());
}

// Common end for success and failure: it clears the request, the limit and the recording flag and
// enables the menu button that stdLiveViewRecordingReady disabled. Both outcomes must come through
// here, or the button would stay disabled.
void StandardLiveViewController::endRecording(const char* message) {
  recordingRequested_ = false;
  stopRecordingTimer();
  if (menuButton_) menuButton_->setEnabled(true);
  isRecording_ = false;
  alert("", localizedString(message), kTagNotice, false);
}

void StandardLiveViewController::stdLiveViewRecordingSuccess() {
  endRecording("RECORDING_SUCCESS_MSG");
}

void StandardLiveViewController::stdLiveViewRecordingFailed() {
  endRecording("RECORDING_FAIL_MSG");
}

void StandardLiveViewController::handleWillResignActive(const platform::Notification&) {
  if (isRecording_) doStartStopLiveViewRecording(nullptr);
}
