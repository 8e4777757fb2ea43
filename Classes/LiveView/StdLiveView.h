#pragma once
// The phone live panel: one device's zoomable picture with its overlays (connecting, status strip,
// privacy, information), the portrait and full-screen tool bars and feature bars, the relay
// count-down and the pan/tilt tutorial. The phone live page builds a fresh panel each time it
// appears and registers the panel, not itself, as the device's camera delegate.
//
// StdLiveView.cpp: construction, zoom, swipe pan/tilt, taps, reconnect, the one-second
// information tick (frame and bit rate over five seconds, relay count-down), the main timer, the
// alert answers and tunnel failures. StdLiveViewLayout.cpp: sub menus, HUD types, automatic
// hiding, rotation, the status strip, the timers and the full stop. StdLiveViewAnswers.cpp: the
// camera's answers (events, configuration, status, frames, audio, talk-back, recording events).
// StdLiveViewToolbar.cpp: the feature buttons' state, the recording and privacy locks and the
// feature commands (picture modes, brightness, speaker, snapshot, recording, lullaby).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectingView.h"
#include "FeatureMenuView.h"
#include "InfoView.h"
#include "LiveViewScrollView.h"
#include "LiveViewToolBar.h"
#include "LullabyPanelView.h"
#include "PresetListView.h"
#include "PrivacyView.h"
#include "SDCardMusicList.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/ResponseRecords.h"
#include "indicatorView.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

// The page hears when one of the panel's sub menus appears and disappears.
class SubMenuAppearenceDelegate {
 public:
  virtual ~SubMenuAppearenceDelegate() = default;
  virtual void subMenuWillAppear() {}
  virtual void subMenuDidDisappear() {}
};

// What the panel passes on to its page beside showing the stream: every camera answer (the page
// keeps the connection facts and the relay budget) and the full stop.
class StdLiveViewHost {
 public:
  virtual ~StdLiveViewHost() = default;
  virtual void panelDidReceiveCameraData(const CameraResponseData&) {}
  virtual void panelDidStopAll() {}
};

// The page that asked for a phone-side recording hears how it went.
class StdLiveViewRecordingDelegate {
 public:
  virtual ~StdLiveViewRecordingDelegate() = default;
  virtual void stdLiveViewRecordingReady() {}
  virtual void stdLiveViewRecordingSuccess() {}
  virtual void stdLiveViewRecordingFailed() {}
};

class StdLiveView : public platform::ui::View,
                    public platform::ui::ScrollViewDelegate,
                    public CameraDelegate,
                    public CameraMediaDelegate,
                    public FeatureMenuViewDelegate,
                    public LullabyPanelDelegate,
                    public SDCardMusicListDelegate,
                    public LiveViewRecordingDelegate,
                    public platform::ui::AlertViewDelegate {
 public:
  // HUD types: the picture alone, the information overlay, the pan/tilt controls.
  enum HudType : uint64_t { kHudPicture = 256, kHudInfo = 257, kHudPanTilt = 258 };
  // Alert tags of the panel.
  static constexpr int64_t kTagRelayExpired = 2339, kTagMainTimer = 2305, kTagTwoWayError = 2347;
  // Timers (seconds).
  static constexpr double kMainTimeout = 60, kTutorialTime = 3, kHideTime = 5, kHideTimePTZ = 8, kSlideTime = 0.5;
  // How long a sent swipe move may wait for the camera's position before swipes are free again.
  static constexpr double kPTZAnswerWait = 10;
  // How long a picture command (resolution, fisheye, night view, white light) may wait for the
  // camera's answer before the feature buttons are given back.
  static constexpr double kPictureAnswerWait = 10;
  // Talk-back: the tip shows this long; a new talk-back may start this long after one began.
  static constexpr double kTalkTipTime = 2, kTalkGuardTime = 3;
  // A detected motion or sound stays lit this long.
  static constexpr double kDetectionLitTime = 3;
  static constexpr int64_t kMinRelayBudget = 60;
  // Height of the portrait lullaby panel (its layout's controls reach this far).
  static constexpr double kLullabyPortraitHeight = 230;

  static std::shared_ptr<StdLiveView> initWithFrame(platform::ui::Rect frame, const platform::Value& device,
                                                    bool isLocalDevice);
  explicit StdLiveView(platform::ui::Rect frame);
  ~StdLiveView() override;
  std::string className() const override { return "StdLiveView"; }

  // ---- construction, gestures, info and timers ----
  std::shared_ptr<platform::ui::View> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
  void scrollViewDidZoom(platform::ui::ScrollView& s) override;
  void scrollViewDidEndZooming(platform::ui::ScrollView&, platform::ui::View*, double scale) override;
  void panGestureCaptured(platform::ui::GestureRecognizer& g);
  void singleTapGestureCaptured(platform::ui::GestureRecognizer& g);
  void doubleTapGestureCaptured(platform::ui::GestureRecognizer& g);
  void reconnectNextVideo();
  void InfoUpdate();
  void mainTimeout();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void hideCountdownInfo();
  void handleTunnelErrorEvent(int64_t event, const platform::Value& errCode);

  // ---- sub menus, HUD types, layout, timers, full stop ----
  void addSubMenuView(const std::shared_ptr<FeatureMenuView>& v, bool animated, bool portrait);
  void deleteSubMenuView(const std::shared_ptr<View>& v, bool animated, bool portrait);
  void deleteSubMenuView(const std::shared_ptr<View>& v, bool animated, bool portrait, std::function<void()> done);
  bool closeCurrentSubMenuAnimated(bool animated);
  void showPresetList();
  void showLullabyPlayPanel();
  void resetAutomaticallyHideTimer();
  void hideUIComponentAboveLiveView();
  void setLiveViewHudType(uint64_t type);
  void setLiveViewIndicatorType(uint64_t type);
  void setConnectingViewVisible(bool hidden);
  void resizeLeftFired();
  void resizeRightFired();
  void resizePortraitFired();
  void resizeHorizenFired();
  void scaleFrame();
  void adjustStatusIndicator();
  void startMainTimer();
  void stopMainTimer();
  void startPTTutorialTimer();
  void stopPTTutorialTimer();
  void disconnAllFired();

  // ---- camera answers: events, frames, audio, talk-back, recording events ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte,
                        const platform::Value& param) override;
  void didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                         platform::media::AudioStreamBasicDescription format, const platform::Value& param) override;
  void processAudioDataWithDevice(const std::string& key, int64_t index, std::span<const uint8_t> audio,
                                  const platform::media::AudioStreamBasicDescription& format);
  void talkieStart();
  void talkieOver();
  void dismissTip();
  void touched();
  void handleTwoWayError();
  // The talk button of either bar: stop when talking, else start while a start is allowed.
  void talkButtonTapped();
  bool isTalking() const;
  void onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& data) override;
  void didFeatureMenuViewRemoved() override;
  void didPresetClicked(const std::string& name);

  // ---- toolbar state, locks and feature commands ----
  void updateHDButton(const std::string& resolution, bool setConfig);
  void updateFishEyeButton(const std::string& mode, bool setConfig);
  void updateIRButton(const std::string& value, bool setConfig);
  void updateWLEDButton(const std::string& value, bool setConfig);
  void updatePTModeButton(int64_t value, bool setConfig);
  void updateBrightness(int64_t value, bool setConfig);
  void updateCamSpeakerVolume(int64_t value, bool setConfig);
  void updateButtonMute(bool mute, bool enable);
  void updateTwoWayButton(int64_t state);
  void enableToolBarPTZ(bool enable);
  void enableToolBarBasic(bool enable);
  void enableToolBarPT(bool enable);
  void enableToolBarFishEye(bool enable);
  void enableToolBarTwoWay(bool enable);
  void enableToolBarIR(bool enable);
  void enableToolBarWLED(bool enable);
  void enableToolBarLullaby(bool enable);
  void enableToolBarPTUI(bool enable);
  void enableBrightness(bool enable, int64_t value);
  // The named button of both bars enabled or not, at once (locks and flags aside).
  void setButtons(std::shared_ptr<platform::ui::Button> LiveViewScrollView::* b, bool enabled);
  void lockToolBarForRecording(bool lock);
  void lockToolBarForPrivacy(bool lock);
  std::shared_ptr<LiveViewScrollView> currentScrollView() const;
  bool updateIndicatorArray(const std::string& key, const platform::Value& status);
  void resetMDIndicator();
  void resetSDIndicator();
  void snapshotFired();
  void imageSavedToPhotosAlbum(bool saved);
  void startLiveViewRecordingWithDelegate(std::weak_ptr<StdLiveViewRecordingDelegate> delegate);
  void stopLiveViewRecording();
  void blinkIndicatorFrame();
  void updateLullabyConfig();
  void onPlayClicked(const std::string& song) override;
  void onStopClicked() override;
  void onNowPlayingChanged(const std::string& song) override;
  void onTimerClickedWithType(uint64_t type) override;
  void onLoopClickedWithType(uint64_t type) override;
  void onVolumeDidChangeWithScale(uint64_t scale) override;
  void onSongTypeDidChanged(uint64_t type, const std::string& song) override;
  void onOpenSDSongList() override;
  void closeSDcardMusicList(SDCardMusicList& list) override;
  void didSelectSDMusic(const std::string& entry) override;

  // ---- the device ----
  uint64_t cameraType() const { return _isLocalDevice ? 1 : 2; }
  const std::string& deviceKey() const { return _isLocalDevice ? _mac : _korvono; }
  bool hasDeviceFeature(const std::string& name) const;
  bool hasModelFeature(const std::string& name) const;
  // Screen height in portrait terms (H).
  static double screenHeight();
  static bool isTallScreen() { return screenHeight() >= 568; }

  // ---- state (names as the panel's other code and tests read them) ----
  platform::Value tempdevdic;
  std::string _korvono, _mac, _deviceGroupType;
  std::vector<std::string> _featureArray, _deviceFeatureArray;
  bool _isLocalDevice = false;
  std::shared_ptr<platform::ui::ImageView> cameraLiveView;
  std::shared_ptr<platform::ui::ScrollView> _liveScrollView;
  std::shared_ptr<ConnectingView> connectingview;
  std::shared_ptr<indicatorView> indicatorview;
  platform::Value indicatorStatusDict = platform::Value::object();
  std::shared_ptr<PrivacyView> _privacyView;
  std::shared_ptr<InfoView> infoview;
  std::shared_ptr<LiveViewToolBar> stdtoolBar, fulltoolBar;
  std::shared_ptr<platform::ui::ScrollView> _scrollView, _fullscrollView;
  std::shared_ptr<LiveViewScrollView> stdscrollView, fullscrollView;
  std::shared_ptr<platform::ui::Label> countDownLabel;
  int64_t countdownsec = kMinRelayBudget;
  int64_t tunnelConnType = 0;
  std::shared_ptr<platform::ui::View> _recordingIndicatorFrame;
  std::shared_ptr<platform::ui::Label> _recordingLabel, _recordingTime;
  bool isRecording = false;
  int32_t _duration = 0;
  bool bMute = false, b2WayProtect = true, bPortrait = true, bHDenable = false;
  int64_t bSpeakerStatus = -1;
  std::string mountType;
  int32_t ptMode = 0;
  platform::Value _ptDic = platform::Value::object();
  platform::Value _presetDic = platform::Value::object();
  bool _isPTZOperating = false;
  platform::ui::Point _oriPoint{0, 0};
  std::shared_ptr<platform::ui::ImageView> _draggingImg;
  std::shared_ptr<platform::ui::PanGestureRecognizer> _startPan;
  std::shared_ptr<platform::ui::View> _ptTutorialView;
  std::shared_ptr<platform::ui::ImageView> _ptTutorialImg;
  std::shared_ptr<platform::Timer> _ptTutorialTimer;
  uint64_t _currLayoutHudType = kHudPicture, _lastTimePTUIStatus = kHudPicture;
  std::shared_ptr<platform::Timer> _timerHideComponent;
  std::shared_ptr<View> _actSubMenu;
  bool _isAnimationProcessing = false;
  bool isFirstTime = true;
  bool _bIsFirstFrameArrived = false;
  bool hasAudioStreaming = false, hasVideoStreaming = false;
  std::shared_ptr<platform::Timer> infotimer, mainTimer;
  int64_t sec = 0;
  double frameCount = 0, totalbytes = 0;
  double count1 = 0, count2 = 0, count3 = 0, count4 = 0, count5 = 0;
  double write1 = 0, write2 = 0, write3 = 0, write4 = 0, write5 = 0;
  double avgFrameCount = 0, avgBitRate = 0;
  platform::media::SystemSoundID soundID = 0;
  LullabyConfig _lullabyConfig;
  std::vector<std::string> _arLullabyList, _arLullabySDCardList;
  int64_t _camSDcardStatus = 0;
  bool _camIsPlayingMusic = false;
  std::shared_ptr<LullabyPanelView> _lullabyPanelView;
  std::shared_ptr<SDCardMusicList> _songListView;
  std::shared_ptr<PresetListView> _presetListView;
  std::weak_ptr<SubMenuAppearenceDelegate> subMenuAppearenceDelegate;
  std::weak_ptr<StdLiveViewHost> host;
  std::vector<std::string> hdButtonArray;
  std::shared_ptr<platform::Timer> _ptMDTimer, _ptSDTimer, blinkTimer;
  bool shouldSnapshotEnable = false, shouldPTEnable = false, shouldPTUIEnable = false, shouldFEEnable = false,
       shouldTalkEnable = false, shouldIREnable = false, shouldHDEnable = false, shouldLullabyEnable = false,
       shouldWLEDEnable = false, shouldMuteEnable = false, shouldInfoEnable = false, shouldBrightnessEnable = false,
       shouldCameraSpeakerEnable = false;
  std::weak_ptr<StdLiveViewRecordingDelegate> _manualRecordingDelegate;

  // What the stream showed: frames, the last frame's decoded size.
  size_t framesShown() const { return frames_; }
  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }
  // The pending swipe move's release (a camera whose position answer got lost frees swipes again).
  const std::shared_ptr<platform::Timer>& ptzAnswerTimer() const { return ptzAnswerTimer_; }
  // The wait for a picture command's answer (none when nothing waits).
  const std::shared_ptr<platform::Timer>& pictureAnswerTimer() const { return pictureAnswerTimer_; }
  // Audio packets handed to the shared player (muted packets are not counted).
  size_t audioPacketsPlayed() const { return audioPackets_; }
  // Whether talk-back runs full duplex (asked of the hub when it starts).
  bool talkFullDuplex() const { return fullDuplex_; }

 private:
  void build(const platform::Value& device, bool isLocalDevice);
  void showPTTutorialIfDue();
  void createStartPan();
  // Steps of a swipe from O to P; nothing when the camera's position and range are not all known.
  struct Steps {
    int64_t x = 0, y = 0;
  };
  Steps swipeSteps(platform::ui::Point p) const;
  void endSwipe();
  bool ptRangeKnown() const;
  void showFullScreenBars();
  void stopTalkIfRunning();
  void slideBars(bool down);
  void finishClose(const std::shared_ptr<View>& v, bool tellDelegate);
  void configurationAnswer(const platform::Value& others);
  void statusNotification(const platform::Value& others);
  void privacyAnswer(const platform::Value& others);
  void startInfoTimer();
  void enableRecordingButtons();
  // A command that changes the picture: buttons off until the camera answers, or 10 s pass.
  void pictureCommand();
  void resetPTZWait();
  void showPrivacyCover();
  void setTalkButtonsBusy(bool busy);
  void setTalkTags(int64_t tag);
  void continueTalkieStart();
  void detectionLit(const char* key, const platform::Value& value, bool motion);
  void applyRecordingEvent(uint64_t event);
  // A one-shot timer on the main loop that calls into the panel while it lives.
  std::shared_ptr<platform::Timer> after(double seconds, std::function<void(StdLiveView&)> f);

  size_t frames_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::shared_ptr<platform::Timer> ptzAnswerTimer_, pictureAnswerTimer_;
  size_t audioPackets_ = 0;
  bool fullDuplex_ = false;
  bool micAsking_ = false;
  std::shared_ptr<platform::ui::TapGestureRecognizer> singleTap_, doubleTap_;
};
