/*
 * Builds a row of picture buttons from two feature lists, lays them out with even spacing and
 * passes taps on to a delegate. The factory creates the bar first, then the buttons, then places
 * them; each created button joins a shared list and widens a running total, and the layout step
 * reads both. The order of creation is therefore the order on screen. Taps come back through weak
 * pointers, so neither a button nor the bar keeps its owner alive, and a tap with no delegate left
 * is dropped.
 */
#include "LiveViewScrollView.h"

#include <algorithm>

#include "FeatureMenuView.h"
#include "platform/ui/Application.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A list holds the feature when it is an array with that text; anything else holds nothing.
bool hasFeature(const Value& list, const char* feature) {
  // A missing or malformed list ends here, so the search below only walks real arrays.
  if (!list.is_array()) return false;
  // The type is tested before the text, so a number or null among the entries is passed over.
  return std::any_of(list.begin(), list.end(), [&](const Value& v) { return v.is_string() && v == feature; });
}

}  // namespace

// The bar must already be owned by a shared pointer when buttons are made, because
// createButtonwithNormalImg calls shared_from_this. Placing comes last, since the margins depend
// on the total width of the finished set.
std::shared_ptr<LiveViewScrollView> LiveViewScrollView::initWithFrame(Rect frame, const Value& feature,
                                                                      const Value& deviceFeature, bool isLocalDevice,
                                                                      bool isFullScreen,
                                                                      const std::string& deviceGroupType) {
  auto bar = std::make_shared<LiveViewScrollView>(frame, isLocalDevice, isFullScreen);
  bar->isNVR = deviceGroupType == "NVR";
  if (bar->isNVR)
    bar->initialButtonForNVR();
  else
    bar->initialButtonwithFeature(feature, deviceFeature);
  bar->arrangeButton(bar->_arBtnFeature, true);
  return bar;
}

// Leaves the strip empty: shared_from_this cannot work inside a constructor, so the buttons are
// added by initWithFrame.
LiveViewScrollView::LiveViewScrollView(Rect frame, bool isLocal, bool fullScreen)
    : View(frame), isLocalDevice(isLocal), isFullScreen(fullScreen) {}

LiveViewScrollView::~LiveViewScrollView() {
  _arBtnFeature.clear();
}

// Makes one button, appends it to the strip and adds 66 points to the width. The normal picture's
// name doubles as the test id, so two buttons with the same picture need different ids set
// afterwards.
LiveViewScrollView::ButtonPtr LiveViewScrollView::createButtonwithNormalImg(const std::string& normal,
                                                                            const std::string& selected, Action action,
                                                                            const std::string& selectorName) {
  auto b = std::make_shared<Button>(Rect{}, ButtonType::Custom);
  b->setBackgroundImage(Image::named(normal), StateNormal);
  b->setBackgroundImage(Image::named(selected), StateSelected);
  b->setTestId(normal);
  // The bar owns the button and the button owns its handler, so a strong pointer to the bar in the
  // handler would form a cycle and neither would be freed.
  std::weak_ptr<LiveViewScrollView> weak = std::static_pointer_cast<LiveViewScrollView>(shared_from_this());
  // Weak for the same reason: a handler holding its own button strongly would keep that button
  // alive for good.
  std::weak_ptr<Button> wb = b;
  b->addTarget(
      this,
      [weak, wb, action](Control&) {
        auto self = weak.lock();
        auto button = wb.lock();
        if (self && button) ((*self).*action)(button);
      },
      TouchUpInside, selectorName);
  _arBtnFeature.push_back(b);
  fTotalWidth += kButtonPitch;
  return b;
}

// Adds the buttons from left to right in the order of the calls. Buttons that depend on a feature
// are skipped when its rule fails, and their fields then stay null, so users of those fields must
// check them.
void LiveViewScrollView::initialButtonwithFeature(const Value& feature, const Value& deviceFeature) {
  // Rule F: the model promises F, and a local camera's firmware reports it too.
  auto rule = [&](const char* f) { return hasFeature(feature, f) && (!isLocalDevice || hasFeature(deviceFeature, f)); };
  // Reported by the firmware: waits, disabled, for the camera's settings; promised only by the
  // model: warning-marked and enabled, so its tap can offer the upgrade.
  auto ruleState = [&](const ButtonPtr& b, bool inFirmware) {
    UIButton_TessaraFeatureButton::setStatus(*b, inFirmware ? 0 : 1);
    b->setEnabled(!inFirmware);
  };
  // For a local camera the rule has already required the firmware's entry, so this gives an
  // unmarked, disabled button; only a cloud camera can reach the marked state here.
  auto ruleStateOf = [&](const ButtonPtr& b, const char* f) { ruleState(b, hasFeature(deviceFeature, f)); };

  // This one feature decides the whole baby layout: the mute pictures, the speaker and lullaby
  // buttons, and whether brightness is considered. A local camera whose firmware does not report
  // it gets the ordinary layout, even if the model lists it.
  isDuveRur = rule("LULLABY");
  const bool baby = isDuveRur;
  muteButton =
      createButtonwithNormalImg(baby ? "liveview_control_mobile_sound_unmute" : "liveview_control_soundon_normal",
                                baby ? "liveview_control_mobile_sound_mute" : "liveview_control_soundon_focus",
                                &LiveViewScrollView::mute_clicked, "mute_clicked");
  // Starts disabled, and no later step in this class enables it; that is left to whoever holds the
  // bar, through the public field.
  muteButton->setEnabled(false);
  if (baby) {
    CameraSpeakerButton =
        createButtonwithNormalImg("liveview_control_camera_speaker_normal", "liveview_control_camera_speaker_focus",
                                  &LiveViewScrollView::cameraSpeaker_clicked, "cameraSpeaker_clicked");
    CameraSpeakerButton->setEnabled(false);
  }
  snapshotButton = createButtonwithNormalImg("liveview_control_snapshot_normal", "liveview_control_snapshot_focus",
                                             &LiveViewScrollView::snapshot_clicked, "snapshot_clicked");
  snapshotButton->setEnabled(false);
  hdButton = createButtonwithNormalImg("liveview_control_240p_normal", "liveview_control_240p_focus",
                                       &LiveViewScrollView::hd_clicked, "hd_clicked");
  hdButton->setEnabled(false);
  if (baby) {
    lullabyButton = createButtonwithNormalImg("liveview_control_lullaby_normal", "liveview_control_lullaby_pressed",
                                              &LiveViewScrollView::lullaby_clicked, "lullaby_clicked");
    ruleStateOf(lullabyButton, "LULLABY");
  }
  mRecordingButton =
      createButtonwithNormalImg("liveview_control_manual_recording_normal", "liveview_control_manual_recording_focus",
                                &LiveViewScrollView::manualRecording_clicked, "manualRecording_clicked");
  UIButton_TessaraFeatureButton::setStatus(*mRecordingButton, 0);
  mRecordingButton->setEnabled(false);
  // One feature brings two neighbouring buttons, and both take the same state.
  if (rule("PTZ")) {
    ptUIButton = createButtonwithNormalImg("liveview_control_pt_gesture_normal", "liveview_control_pt_gesture_focus",
                                           &LiveViewScrollView::ptUIMode_clicked, "ptUIMode_clicked");
    ruleStateOf(ptUIButton, "PTZ");
    ptButton = createButtonwithNormalImg("liveview_control_pt_preset_normal", "liveview_control_pt_preset_focus",
                                         &LiveViewScrollView::pt_clicked, "pt_clicked");
    ruleStateOf(ptButton, "PTZ");
  }
  // Either code is enough, but a local camera needs the same code in both lists: a model with 2WA
  // and firmware with 2WF gives no button.
  if (rule("2WA") || rule("2WF")) {
    talkButton = createButtonwithNormalImg("liveview_control_2way_normal", "liveview_control_2way_focus",
                                           &LiveViewScrollView::_2way_clicked, "_2way_clicked");
    talkButton->setTag(0);
    // Here any of the two codes in the firmware counts, so a cloud camera with 2WA from the model
    // and 2WF from the firmware gets an unmarked button.
    ruleState(talkButton, hasFeature(deviceFeature, "2WA") || hasFeature(deviceFeature, "2WF"));
  }
  if (rule("IR")) {
    irButton =
        createButtonwithNormalImg("liveview_control_nightview_auto_normal", "liveview_control_nightview_auto_focus",
                                  &LiveViewScrollView::ir_clicked, "ir_clicked");
    ruleStateOf(irButton, "IR");
  }
  if (rule("FISHEYE")) {
    feButton = createButtonwithNormalImg("main_viewmode_1o_normal", "main_viewmode_1o_focus",
                                         &LiveViewScrollView::fe_clicked, "fe_clicked");
    ruleStateOf(feButton, "FISHEYE");
  }
  if (rule("WLED")) {
    wledButton =
        createButtonwithNormalImg("liveview_control_nightview_auto_normal", "liveview_control_nightview_auto_focus",
                                  &LiveViewScrollView::wled_clicked, "wled_clicked");
    // Replaces the id taken from the picture, which the infrared button above shares.
    wledButton->setTestId("liveview_control_wled");
    ruleStateOf(wledButton, "WLED");
  }
  // Listing the feature is not enough; without the lullaby feature this button is left out.
  if (baby && rule("Brightness")) {
    BrightnessButton =
        createButtonwithNormalImg("liveview_control_brightness_normal", "liveview_control_brightness_focus",
                                  &LiveViewScrollView::brightness_clicked, "brightness_clicked");
    ruleStateOf(BrightnessButton, "Brightness");
  }
  infoButton = createButtonwithNormalImg("liveview_control_info_normal", "liveview_control_info_focus",
                                         &LiveViewScrollView::info_clicked, "info_clicked");
  infoButton->setTag(0);
  infoButton->setEnabled(true);
  // No gap after the last button.
  fTotalWidth -= kButtonGap;
}

// Ignores both feature lists and makes just two buttons. The snapshot button is usable at once,
// unlike in the other layout, and the remaining button fields stay null.
void LiveViewScrollView::initialButtonForNVR() {
  snapshotButton = createButtonwithNormalImg("liveview_control_snapshot_normal", "liveview_control_snapshot_focus",
                                             &LiveViewScrollView::snapshot_clicked, "snapshot_clicked");
  snapshotButton->setEnabled(true);
  infoButton = createButtonwithNormalImg("liveview_control_info_normal", "liveview_control_info_focus",
                                         &LiveViewScrollView::info_clicked, "info_clicked");
  infoButton->setTag(0);
}

// Centres the row in the assumed screen width, with a margin of at least 11 points. Five buttons
// come in at 5 * 66 - 11 = 319 points: in portrait half the rest is 0.5, so the margin becomes 11
// and the strip 341 wide; at width 480 the margin is 80.5 and the strip fills 480 exactly.
void LiveViewScrollView::arrangeButton(const std::vector<ButtonPtr>& buttons, bool isInitial) {
  float W = 320, y = 5;
  if (isFullScreen) {
    const Size s = Application::shared().screenSize();
    // The longer side is used, so the result does not depend on how the device is held. Only
    // exactly 568 selects the wider layout; any other length is treated as 480.
    W = std::max(s.width, s.height) == 568 ? 568 : 480;
    y = 15;
  }
  const float m = std::max((W - fTotalWidth) / 2, kButtonGap);
  // Done on the first pass only, because the total keeps the margins and would grow again with
  // each call.
  if (isInitial) fTotalWidth += 2 * m;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const auto& b = buttons[i];
    // With a margin of 11 the third button starts at 11 + 2 * 66 = 143.
    b->setFrame({m + kButtonPitch * static_cast<float>(i), y, kButtonSize, kButtonSize});
    // The warning mark sits in the corner of the button's final size.
    if (UIButton_TessaraFeatureButton::status(*b)) UIButton_TessaraFeatureButton::setStatus(*b, 1);
    // Later passes only move the buttons; going on would add them again and create a second
    // spinner.
    if (!isInitial) continue;
    addSubview(b);
    // Without a talk button the field is null and matches nothing, so the indicator stays null
    // too.
    if (b == talkButton) {
      indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
      // Works out to x 12.5 and y 10.5, centred across the button and two points above its middle.
      indicator->setFrame({kButtonSize / 2 - 15, kButtonSize / 2 - 17, 30, 30});
      b->addSubview(indicator);
    }
  }
}

namespace {
// Locking holds the delegate alive until the call returns, even if the tap makes its last owner
// let go.
template <class F>
void tell(const std::weak_ptr<StandardLiveViewControllerDelegate>& d, F f) {
  if (auto p = d.lock()) f(*p);
}
}  // namespace

void LiveViewScrollView::mute_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doMuteClick(b); });
}
// The tag is read at the moment of the tap; this class never sets it on this button.
void LiveViewScrollView::cameraSpeaker_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doCamSpeakerClick(b, isFullScreen, b->tag()); });
}
void LiveViewScrollView::snapshot_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doSnapshotClick(b); });
}
// The full screen flag tells the delegate which of the two layouts the tap came from.
void LiveViewScrollView::hd_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doHDClick(b, isFullScreen); });
}
// A warning-marked button sends the same call as an unmarked one; the delegate has to tell them
// apart.
void LiveViewScrollView::lullaby_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doLullabyClick(b); });
}
// One action covers both starting and stopping, as the strip keeps no recording state.
void LiveViewScrollView::manualRecording_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doStartStopLiveViewRecording(b); });
}
void LiveViewScrollView::ptUIMode_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doPTUIModeClick(b, isFullScreen); });
}
void LiveViewScrollView::pt_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doPTZClick(b); });
}
void LiveViewScrollView::_2way_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.do2WAYClick(b); });
}
void LiveViewScrollView::ir_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doIRClick(b, isFullScreen); });
}
void LiveViewScrollView::fe_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doFEClick(b, isFullScreen); });
}
void LiveViewScrollView::wled_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doWLedClick(b, isFullScreen); });
}
// Sends the button's current tag as the speaker action does.
void LiveViewScrollView::brightness_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doBrightnessClick(b, isFullScreen, b->tag()); });
}
void LiveViewScrollView::info_clicked(const ButtonPtr& b) {
  tell(liveViewControllerDelegate, [&](auto& d) { d.doInfoClick(b); });
}
