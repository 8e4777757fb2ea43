#pragma once
// The phone live page of one device: its picture, the menu button that opens the device menu and,
// while loaded, the "jumpToList" road back to the list. A recorder channel ("group" "NVR")
// registers as camera type 3 under the recorder's number with its "Camera-ID".
#include "LiveStreamPage.h"
#include "platform/foundation/NotificationCenter.h"

class StandardLiveViewController : public LiveStreamPage {
 public:
  StandardLiveViewController() : LiveStreamPage("StandardLiveViewController") {}
  ~StandardLiveViewController() override;
  std::string className() const override { return "StandardLiveViewController"; }

  // "tessaraDevice" (the device dictionary), optional "isLocalDevice".
  void setPageArguments(const platform::Value& arguments) override;
  void setIsLocalDevice(bool local);
  bool isLocalDevice() const { return isLocal_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void onMenuButtonClick();
  const platform::ui::BarButtonItemPtr& menuButton() const { return menuButton_; }

 private:
  bool startsAudioOnFirstFrame() const override { return false; }
  void onJumpToList(const platform::Notification& n);
  void chooseCamera();
  bool isLocal_ = false;
  bool observing_ = false;
  platform::ui::BarButtonItemPtr menuButton_;
};
