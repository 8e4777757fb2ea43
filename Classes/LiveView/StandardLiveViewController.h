#pragma once
// The phone live page of one device: its picture, the menu button that opens the device menu and,
// while loaded, the "jumpToList" road back to the list. A recorder channel ("group" "NVR")
// registers as camera type 3 under the recorder's number with its "Camera-ID".
// Each time the page appears it builds a fresh live panel (StdLiveView) in place of a picture and
// registers the panel as the camera delegate; the panel shows the stream, plays its sound, runs
// talk-back and passes the camera's answers back here (connection facts, relay budget). Turning
// the phone reaches the panel's portrait and landscape layouts.
#include "LiveStreamPage.h"
#include "StdLiveView.h"
#include "platform/foundation/NotificationCenter.h"

class StandardLiveViewController : public LiveStreamPage,
                                   public StdLiveViewHost,
                                   public SubMenuAppearenceDelegate {
 public:
  // The panel's top edge in the page: below the status and navigation bars (points).
  static constexpr double kPanelTop = 64;
  StandardLiveViewController() : LiveStreamPage("StandardLiveViewController") {}
  ~StandardLiveViewController() override;
  std::string className() const override { return "StandardLiveViewController"; }

  // "tessaraDevice" (the device dictionary), optional "isLocalDevice".
  void setPageArguments(const platform::Value& arguments) override;
  void setIsLocalDevice(bool local);
  bool isLocalDevice() const { return isLocal_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void onMenuButtonClick();
  const platform::ui::BarButtonItemPtr& menuButton() const { return menuButton_; }

  // The panel of the current appearance (none before the first).
  const std::shared_ptr<StdLiveView>& liveView() const { return panel_; }
  int64_t lastConnType() const override;
  size_t framesShown() const override { return panel_ ? panel_->framesShown() : 0; }
  int frameWidth() const override { return panel_ ? panel_->frameWidth() : 0; }
  int frameHeight() const override { return panel_ ? panel_->frameHeight() : 0; }

  void panelDidReceiveCameraData(const CameraResponseData& data) override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation o, double duration) override;

 private:
  bool startsAudioOnFirstFrame() const override { return false; }
  bool playsOwnAudio() const override { return false; }
  std::weak_ptr<CameraDelegate> streamDelegate() override { return panel_; }
  bool countsRelayBudget() const override { return false; }
  std::shared_ptr<platform::ui::View> pictureView() const override {
    return panel_ ? panel_->cameraLiveView : nullptr;
  }
  void buildPanel();
  void onJumpToList(const platform::Notification& n);
  void chooseCamera();
  bool isLocal_ = false;
  bool observing_ = false;
  platform::ui::BarButtonItemPtr menuButton_;
  std::shared_ptr<StdLiveView> panel_;
};
