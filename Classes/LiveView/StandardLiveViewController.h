#pragma once
// The phone live page of one camera or one recorder channel ("group" "NVR": camera type 3 under
// the recorder's number with its "Camera-ID").
// Each time the page appears it builds a fresh live panel (StdLiveView) in place of a picture,
// registers the panel as the camera delegate and runs the start checks: the new-generation
// promotion (cloud devices of the promoted models), the first tap on outdated firmware, then the
// privacy query or the video request. Leaving stops the panel; leaving for good (popped) also
// closes a camera with its tunnel. The page answers the panel's feature bars, the help button and
// the direction pad, and records movies on the phone with a 180 s limit.
//
// StandardLiveViewController.cpp: creation, loading, the start and leave sequences, the back and
// menu buttons, rotation, notifications and the alerts' follow-ups.
// StandardLiveViewControllerActions.cpp: feature actions, pan/tilt by direction, snapshots and
// phone-side recording.
#include <cstdint>
#include <memory>
#include <string>

#include "LiveStreamPage.h"
#include "StandardLiveViewControllerDelegate.h"
#include "StdLiveView.h"
#include "SubMenuButtonCreater.h"
#include "SubMenuIconViewController.h"
#include "PTButtonView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"

class StandardLiveViewController : public LiveStreamPage,
                                   public StdLiveViewHost,
                                   public SubMenuAppearenceDelegate,
                                   public StdLiveViewRecordingDelegate,
                                   public StandardLiveViewControllerDelegate,
                                   public PTZDirectionDelegate,
                                   public TessaraAccountDelegate,
                                   public platform::ui::AlertViewDelegate {
 public:
  // The panel's top edge in the page: below the status and navigation bars (points).
  static constexpr double kPanelTop = 64;
  // Alert tags of the page.
  static constexpr int64_t kTagNotice = 2305, kTagStopRecording = 2308, kTagUpgrade = 2311, kTagPromotion = 2384;
  static constexpr int64_t kTagBinding = 2315, kTagNotVerified = 2319;
  static constexpr int64_t kTagPresetNotWorking = 2348, kTagIRNotWorking = 2349, kTagFENotWorking = 2350,
                           kTagWLEDNotWorking = 2356, kTagLullabyNotWorking = 2357, kTagTalkNotWorking = 2358;
  // Phone-side recording: the longest movie (s) and the least free space to start one (150 MiB).
  static constexpr double kRecordingLimit = 180;
  static constexpr uint64_t kRecordingMinFreeBytes = 157286400;
  // Album permission types.
  static constexpr int32_t kAlbumSnapshot = 0, kAlbumRecording = 1;

  StandardLiveViewController() : LiveStreamPage("StandardLiveViewController") {}
  ~StandardLiveViewController() override;
  std::string className() const override { return "StandardLiveViewController"; }

  // "tessaraDevice" (the device dictionary), optional "isLocalDevice", "isJoinHintShown".
  void setPageArguments(const platform::Value& arguments) override;
  void setIsLocalDevice(bool local);
  bool isLocalDevice() const { return isLocal_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Taken off its navigation while covered (a pop to the list from the device menu): closes as a
  // popped page does.
  void didMoveToParentViewController(platform::ui::ViewController* parent) override;

  void onClickBackButton();
  void onMenuButtonClick();
  const platform::ui::BarButtonItemPtr& menuButton() const { return menuButton_; }

  // The panel of the current appearance (none before the first).
  const std::shared_ptr<StdLiveView>& liveView() const { return panel_; }
  int64_t lastConnType() const override;
  size_t framesShown() const override { return panel_ ? panel_->framesShown() : 0; }
  int frameWidth() const override { return panel_ ? panel_->frameWidth() : 0; }
  int frameHeight() const override { return panel_ ? panel_->frameHeight() : 0; }
  // Whether the start sequence has run for a cloud camera (a local one never sets it).
  bool started() const { return started_; }
  // What the start sequence did last: "privacy" (asked the camera's privacy state), "video" (asked
  // for video), "alert" (waits for the answer of an alert), "channel" (a recorder channel starts
  // with its registration), or "" before any.
  const std::string& startPath() const { return startPath_; }

  void panelDidReceiveCameraData(const CameraResponseData& data) override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation o, double duration) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // ---- binding a local camera to the account ----
  // The join hint's tap: the device password page, then the binding question or the sign-in.
  void bindDevice();
  void showBindingAlertMsg();
  void showEnableTessara();
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  bool isJoinHintShown() const { return isJoinHintShown_; }
  const std::shared_ptr<platform::ui::View>& joinHintView() const { return joinHintView_; }

  // ---- sub menus ----
  void subMenuWillAppear() override;
  void subMenuDidDisappear() override;
  std::shared_ptr<SubMenuIconViewController> feModeView, irModeView, hdModeView, wledModeView, ptUIModeView,
      camBrightnessUIModeView, camSpeakerUIModeView;
  std::shared_ptr<SubMenuButtonCreater> btnCreater;
  const ButtonPtr& focusFeatureButton() const { return focusFeatureButton_; }

  // ---- feature actions (the feature bars, the help button, the direction pad) ----
  void doMuteClick(const ButtonPtr& b) override;
  void doCamSpeakerClick(const ButtonPtr& b, bool fullScreen, int64_t value) override;
  void doSnapshotClick(const ButtonPtr& b) override;
  void doHDClick(const ButtonPtr& b, bool fullScreen) override;
  void doLullabyClick(const ButtonPtr& b) override;
  void doStartStopLiveViewRecording(const ButtonPtr& b) override;
  void doPTUIModeClick(const ButtonPtr& b, bool fullScreen) override;
  void doPTZClick(const ButtonPtr& b) override;
  void do2WAYClick(const ButtonPtr& b) override;
  void doIRClick(const ButtonPtr& b, bool fullScreen) override;
  void doFEClick(const ButtonPtr& b, bool fullScreen) override;
  void doWLedClick(const ButtonPtr& b, bool fullScreen) override;
  void doBrightnessClick(const ButtonPtr& b, bool fullScreen, int64_t value) override;
  void doInfoClick(const ButtonPtr& b) override;
  void doQnaClick(LiveViewToolBar&) override;
  void PTZwithDirection(uint64_t direction) override;

  // ---- phone-side recording ----
  void stdLiveViewRecordingReady() override;
  void stdLiveViewRecordingSuccess() override;
  void stdLiveViewRecordingFailed() override;
  void liveViewRecordingTimeLimitationReached();
  void handleWillResignActive(const platform::Notification&);
  // A recording runs (the panel reported it ready and not yet ended).
  bool isRecording() const { return isRecording_; }
  // A start was asked of the panel and it has not answered yet.
  bool isRecordingRequested() const { return recordingRequested_; }
  const std::shared_ptr<platform::Timer>& recordingTimer() const { return recordingTimer_; }
  // Free bytes for the recording check (tests give a count; none asks the documents folder).
  static void setFreeSpaceForTesting(std::optional<uint64_t> bytes);

 private:
  bool startsAudioOnFirstFrame() const override { return false; }
  bool playsOwnAudio() const override { return false; }
  std::weak_ptr<CameraDelegate> streamDelegate() override { return panel_; }
  bool countsRelayBudget() const override { return false; }
  std::shared_ptr<platform::ui::View> pictureView() const override {
    return panel_ ? panel_->cameraLiveView : nullptr;
  }
  void requestVideo() override;
  std::shared_ptr<StandardLiveViewController> self();
  bool isRecorderChannel() const;
  bool isCamera() const;
  void buildPanel();
  void wirePanel();
  void refreshName();
  void addObservers();
  void removeObservers();
  // Start sequence steps 4 to 6: the promotion, the first-tap firmware check, then the start.
  void runStartChecks(bool withPromotion);
  // Step 6: the main timer, then the privacy query or the video request.
  void startCamera(bool registerFirst);
  void leave();
  void closeForGood();
  void showJoinHint();
  // Binds the local list's current camera to the signed-in account.
  void bindCurrentDevice();
  void alert(const std::string& title, const std::string& message, int64_t tag, bool withDelegate = true);
  void showUpgradeOffer();
  void showNotWorking(int64_t tag);
  void retryRead(int64_t tag);
  // Opening a sub menu or panel for the tapped button; false when it only closed the open one.
  bool focusButton(const ButtonPtr& b);
  void openInStandardView(bool fullScreen, const std::shared_ptr<SubMenuIconViewController>& menu);
  uint64_t portraitStatus(std::shared_ptr<platform::ui::Button> LiveViewScrollView::* button) const;
  // The upgrade offer or the not-working notice for a warning-marked button; false when unmarked.
  bool answerMarked(std::shared_ptr<platform::ui::Button> LiveViewScrollView::* button, const std::string& feature,
                    int64_t tag, bool noticeAnyway = false);
  bool inDeviceFeatures(const std::string& f) const;
  bool inModelFeatures(const std::string& f) const;
  void checkAlbumAuthentication(const ButtonPtr& sender, int32_t type);
  void showAlbumPermissionErrorByType(int32_t type);
  void snapshotAction();
  void manualRecordingAction();
  void stopRecordingTimer();
  void endRecording(const char* message);
  // Notification handlers.
  void onJumpToList(const platform::Notification& n);
  void onEnableMenuButton(const platform::Notification& n);
  void onDefaultSetting(const platform::Notification& n);
  void onModeClick(const platform::Notification& n);
  void onPTModeClick(const platform::Notification& n);
  void onSliderChange(const platform::Notification& n);
  void onButtonFadeOut(const platform::Notification& n);

  bool isLocal_ = false;
  bool observing_ = false;
  bool started_ = false;
  bool closed_ = false;
  bool isJoinHintShown_ = false;
  std::string startPath_;
  platform::ui::BarButtonItemPtr menuButton_;
  std::shared_ptr<StdLiveView> panel_;
  ButtonPtr focusFeatureButton_;
  std::shared_ptr<platform::ui::View> joinHintView_;
  bool isRecording_ = false;
  bool recordingRequested_ = false;
  std::shared_ptr<platform::Timer> recordingTimer_;
};
