#pragma once
// The phone's strip of feature buttons under the live picture (portrait) or over it (full screen).
// Which buttons it carries, and in which order, follows from the model's feature list, the
// firmware's list and whether the camera was found on the local network: a local camera shows only
// what its firmware reports; a cloud camera also shows what only its model promises, warning-marked
// so a tap leads to the upgrade offer. A recorder channel gets snapshot and info alone. The bar only
// places the buttons and forwards each tap to the page.
#include <memory>
#include <string>
#include <vector>

#include "StandardLiveViewControllerDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

class LiveViewScrollView : public platform::ui::View {
 public:
  using ButtonPtr = std::shared_ptr<platform::ui::Button>;
  // Each button takes this much of the strip, its own 55 points and a gap of 11 (points).
  static constexpr float kButtonPitch = 66, kButtonSize = 55, kButtonGap = 11;

  // feature: the model's list; deviceFeature: the firmware's; a missing list counts as empty.
  static std::shared_ptr<LiveViewScrollView> initWithFrame(platform::ui::Rect frame, const platform::Value& feature,
                                                           const platform::Value& deviceFeature, bool isLocalDevice,
                                                           bool isFullScreen, const std::string& deviceGroupType);
  LiveViewScrollView(platform::ui::Rect frame, bool isLocalDevice, bool isFullScreen);
  ~LiveViewScrollView() override;
  std::string className() const override { return "LiveViewScrollView"; }

  // Places the buttons of arBtnFeature; the first time it also adds them, widens the strip by its
  // two margins and puts the spinner into the talk button.
  void arrangeButton(const std::vector<ButtonPtr>& buttons, bool isInitial);
  float getFrameWidth() const { return fTotalWidth; }

  ButtonPtr muteButton, CameraSpeakerButton, snapshotButton, hdButton, lullabyButton, mRecordingButton, ptUIButton,
      ptButton, talkButton, irButton, feButton, wledButton, BrightnessButton, infoButton;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator;
  std::weak_ptr<StandardLiveViewControllerDelegate> liveViewControllerDelegate;
  bool isDuveRur = false;  // a baby camera (lullabies, camera speaker)
  bool isLocalDevice = false;
  bool isFullScreen = false;
  bool isNVR = false;
  // The strip's width: 66 per button, less the gap after the last, plus both margins once placed.
  float fTotalWidth = 0;
  std::vector<ButtonPtr>& arBtnFeature() { return _arBtnFeature; }

  // The tap actions, one per button.
  void mute_clicked(const ButtonPtr& b);
  void cameraSpeaker_clicked(const ButtonPtr& b);
  void snapshot_clicked(const ButtonPtr& b);
  void hd_clicked(const ButtonPtr& b);
  void lullaby_clicked(const ButtonPtr& b);
  void manualRecording_clicked(const ButtonPtr& b);
  void ptUIMode_clicked(const ButtonPtr& b);
  void pt_clicked(const ButtonPtr& b);
  void _2way_clicked(const ButtonPtr& b);
  void ir_clicked(const ButtonPtr& b);
  void fe_clicked(const ButtonPtr& b);
  void wled_clicked(const ButtonPtr& b);
  void brightness_clicked(const ButtonPtr& b);
  void info_clicked(const ButtonPtr& b);

 private:
  using Action = void (LiveViewScrollView::*)(const ButtonPtr&);
  ButtonPtr createButtonwithNormalImg(const std::string& normal, const std::string& selected, Action action,
                                      const std::string& selectorName);
  void initialButtonwithFeature(const platform::Value& feature, const platform::Value& deviceFeature);
  void initialButtonForNVR();
  std::vector<ButtonPtr> _arBtnFeature;
};
