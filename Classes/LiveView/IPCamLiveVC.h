#pragma once
// The tablet live page of one camera or one recorder channel. One class, five view modes:
//   1 the page beside the device list          "IPCamLiveVC_Standard_iPad"   (cloud and local lists)
//   2 a camera's full-screen page              "IPCamLiveVC_Fullscreen_iPad" (a mode 1 or 3 page)
//   3 a tile of the multi view                 "IPCamLiveVC_Simple_iPad"     (the multi view)
//   4 a recorder channel page                  "IPCamLiveVC_Standard_iPad"   (the channel list)
//   5 a recorder channel's full-screen page    "IPCamLiveVC_Fullscreen_iPad" (a mode 4 page)
// It registers itself as the device's camera delegate at every appearance, starts video (always
// through the camera's privacy state when the camera has one), counts the relay budget down while
// relayed video shows, runs the snapshot cycle of a tile that shows no live video, slides its sub
// menus one at a time and lays its toolbar out by the camera's feature levels.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/LullabyPanelView.h"
#include "Classes/LiveView/PTButtonView.h"
#include "Classes/LiveView/PresetListView.h"
#include "Classes/LiveView/SDCardMusicList.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/media/MediaError.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class IPCamLiveVC;
class LullabyPanelView;
class PTMiniature;
class PresetListView;
class PTButtonView;
class SDCardMusicList;
class SubMenuButtonCreater;
class SubMenuIconViewController;
namespace platform::ui {
class PanGestureRecognizer;
class PopoverController;
}
class PrivacyView;
class UIScrollPagingView;
class myActivityIndicatorView;

// The owner of a tile or of a full-screen page: the multi view, or the page that opened the full
// screen. Held weakly by the page (each side keeps the other alive otherwise, and the teardown that
// closes tunnels never runs).
// The state a full-screen page hands back to its opener when it goes back.
struct IPCamLiveVCBackState {
  std::string tessaraID;
  bool hdFlag = true;
  int64_t leftRelayTime = 0, zoomLevel = 1;
  std::optional<std::string> hdResolution;
  std::optional<int64_t> hdTotalCount;
  std::optional<std::vector<std::string>> hdTotalArray;
  int64_t irStatus = 0, walkieTalkieStatus = 0;
  bool recording = false, startStream = false, isConnecting = false;
};

class IPCamLiveVCDelegate {
 public:
  virtual ~IPCamLiveVCDelegate() = default;
  // A tile asks to be the one shown in full screen; a tile got the focus.
  virtual void doubleTapMe(IPCamLiveVC&) {}
  virtual void onFocus(IPCamLiveVC&) {}
  // A full-screen page changed the fisheye view mode; it went back with its state.
  virtual void onChangeViewMode(int64_t) {}
  virtual void onBackFromFullScreen(const IPCamLiveVCBackState&, IPCamLiveVC&) {}
};

// Answered by a multi view that takes the selection away from a tile whose message replaced its
// picture (an offline camera, a failed stream).
class IPCamLiveVCUnselectDelegate {
 public:
  virtual ~IPCamLiveVCUnselectDelegate() = default;
  virtual void unSelectMe(IPCamLiveVC& page) = 0;
};

// Answered by the multi view: a full-screen page opened from one of its tiles toggled its info
// panel, and the tiles of the page shown follow.
class IPCamMultiComDelegate {
 public:
  virtual ~IPCamMultiComDelegate() = default;
  virtual void FullScreenClickInfo(IPCamLiveVC& sender) = 0;
};

class IPCamLiveVC : public platform::ui::ViewController,
                    public ArgumentsPage,
                    public CameraDelegate,
                    public CameraMediaDelegate,
                    public platform::ui::AlertViewDelegate,
                    public LivePageControl,
                    public PageBarClient,
                    public IPCamLiveVCDelegate,
                    public LiveViewRecordingDelegate,
                    public FeatureMenuViewDelegate,
                    public LullabyPanelDelegate,
                    public SDCardMusicListDelegate,
                    public PresetListViewDelegate,
                    public PTZDirectionDelegate {
 public:
  // View modes.
  static constexpr int64_t kModePage = 1;
  static constexpr int64_t kModeFullScreen = 2;
  static constexpr int64_t kModeTile = 3;
  static constexpr int64_t kModeRecorderChannel = 4;
  static constexpr int64_t kModeRecorderFullScreen = 5;
  // Seconds: the tick, a sub menu's slide, the snapshot intervals (local path, any other path), the
  // first wait for a tile's connection type and its retries, the tutorial.
  static constexpr double kTickInterval = 1.0;
  static constexpr double kSlideDuration = 0.5;
  static constexpr double kSnapshotLocalInterval = 5.0;
  static constexpr double kSnapshotOtherInterval = 10.0;
  static constexpr double kConnTypeFirstWait = 50.0;
  static constexpr double kConnTypeRetryWait = 10.0;
  static constexpr double kTutorialDuration = 3.0;
  // Relay seconds from which the count-down shows.
  static constexpr int64_t kRelayShownFrom = 60;
  // Layout constants (points).
  static constexpr double kRowYPage = 64, kRowYFull = 48, kFirstX = 15, kGap = 15, kRecorderMinMargin = 40,
                          kParkedX = -100, kRightMargin = 15;
  // Alert tags of the page.
  static constexpr int64_t kTagNotice = 2305, kTagFirmware = 2311, kTagRelayExpired = 2339, kTagRecorder = 2343,
                           kTagMessage = 2344, kTagMessageRetry = 2345, kTagAlbumError = 2346, kTagPromotion = 2384,
                           kTagStopRecording = 2308, kTagNoPTZ = 2348, kTagNoIR = 2349, kTagNoFishEye = 2350,
                           kTagNoWLed = 2356, kTagNoLullaby = 2357, kTagNoTalk = 2358;
  // Overlay layouts: nothing over the video, the info panel, the pan/tilt control.
  static constexpr int64_t kHudNone = 256, kHudInfo = 257, kHudPT = 258;
  // Seconds: the auto-hide delay (longer while a pan/tilt move is under way), the recording limit.
  static constexpr double kAutoHide = 5.0, kAutoHideMoving = 8.0, kRecordingLimit = 180.0;
  // Free bytes a phone-side recording needs before it starts (150 MiB).
  static constexpr uint64_t kRecordingMinFreeBytes = 157286400;
  // Tests give the free space a recording start reads (nullopt: the documents folder's own).
  static void setFreeSpaceForTesting(std::optional<uint64_t> bytes);

  IPCamLiveVC() : ViewController("IPCamLiveVC_Standard_iPad") {}
  ~IPCamLiveVC() override;
  std::string className() const override { return "IPCamLiveVC"; }
  // Registers the three layouts (done by the page itself when it loads).
  static void registerLayouts();
  // The initialiser of the opener: layout name, device dictionary, view mode, connection type, start
  // flag, relay budget and seconds left; the HD argument has no effect.
  static std::shared_ptr<IPCamLiveVC> create(const std::string& nibName, const platform::Value& infoDict, int64_t mode,
                                             int64_t connType, bool startStreamFlag, int64_t initRelayTime,
                                             int64_t leftRelayTime, bool hdFlag = false);

  // "nibName", "InfoDict", "Mode", "ConnType", "StartStreamFlag", "InitRelayTime", "LeftRelayTime", "HDFlag".
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }
  void setStartStreamFlag(bool start) override { startStreamFlag_ = start; }
  int64_t getLeftRelayTime() const override { return leftRelayTime_; }
  void setLeftRelayTime(int64_t seconds) { leftRelayTime_ = seconds; }
  int64_t getInitRelayTime() const { return initRelayTime_; }
  int64_t initRelayTime() const { return initRelayTime_; }
  void setInitRelayTime(int64_t seconds) { initRelayTime_ = seconds; }
  void setDelegate(std::weak_ptr<IPCamLiveVCDelegate> delegate) { delegate_ = std::move(delegate); }
  void setMultiViewFocus(bool focus) { isMultiViewFocus_ = focus; }
  bool isMultiViewFocus() const { return isMultiViewFocus_; }
  // The multi view of a tile, handed on to the full-screen page the tile opens (held weakly).
  void setMultiComDelegate(std::weak_ptr<IPCamMultiComDelegate> delegate) { multiComDelegate_ = std::move(delegate); }
  void setToFullScreenFlag(bool shown) { toFullScreen_ = shown; }

  // ---- stream, audio and tunnel ----
  void startStream();
  void stopStream() override;
  void startAudio();
  void stopAudio();
  void stopVideo();
  void wrapperToStopVideo();
  void forceCloseTunnel();
  void ChangeResolution(const std::string& resolution);
  std::optional<std::string> getSavedResolutionKey() const;

  // ---- snapshots of a tile ----
  void startSnapshot();
  void stopSnapshot();
  void doSnapshot();
  void waitConnectionStateForSnapshot();

  // ---- the tick and the relay count-down ----
  void triggerCamTimer();
  void checkRelayTime();

  // ---- features ----
  bool findAtFeature(const std::string& code) const;
  bool findAtDeviceFeature(const std::string& code) const;
  const std::string& getTessaraID() const { return tessaraID_; }

  // ---- sliding sub menus ----
  void addSubMenuView(const std::shared_ptr<platform::ui::View>& view, bool animated, bool portrait);
  void deleteSubMenuView(const std::shared_ptr<platform::ui::View>& view, bool animated, bool portrait);
  void deleteSubMenuView(const std::shared_ptr<platform::ui::View>& view, bool animated, bool portrait,
                         std::function<void()> completion);
  bool closeCurrentSubMenuAnimated(bool animated);

  // ---- layout ----
  void adjustPosition();
  double getMagicStartXForPanelWithMinStartX(double minStart, double gap) const;
  void adjustInfoView();
  void adjustStatusIndicator();
  void setTopBarHidden(bool hidden);
  void startPTTutorialTimer();
  void stopPTTutorialTimer();
  void showFadeMessage(const std::string& text, double duration, platform::ui::Color color);
  void showRecording();
  void showMessageOnNoActionAlert(const std::string& message, const std::string& title);
  void showMessage(const std::string& message, const std::string& title, bool retry);
  static double getViewWidth(const platform::ui::View& view) { return view.frame().width(); }
  static platform::ui::Rect changeRectXY(platform::ui::Rect r, double x, double y) {
    return {x, y, r.width(), r.height()};
  }
  static platform::ui::Rect changeRectWH(platform::ui::Rect r, double w, double h) { return {r.x(), r.y(), w, h}; }
  void ChangControlPanelContentSize(platform::ui::Size size);

  // ---- the camera's data on the toolbar ----
  // Applies the camera's configuration (or an event's parameters) to the toolbar.
  bool updateDeviceStatus(const platform::Value& answer);
  void buttonStatusUpdateByDataParam(const platform::Value& data);
  void setLiveViewHudType(int64_t type);
  void setLiveViewIndicatorType(int64_t type);
  void lockToolBarForPrivacy(bool lock);
  void lockToolBarForRecording(bool lock);
  void enableBrightness(bool enable, int64_t value);

  // ---- toolbar buttons (the sender may be none) ----
  void ptzButtonIRClick(platform::ui::Button* sender);
  void ptzButtonWLedClick(platform::ui::Button* sender);
  void ptzButtonViewModeClick(platform::ui::Button* sender);
  void ptzButtonPTModeClick(platform::ui::Button* sender);
  void ptzButtonHDClick(platform::ui::Button* sender);
  void ptzButtonBrightnessClick(platform::ui::Button* sender);
  void ptzButtonCamSpeakerClick(platform::ui::Button* sender);
  void ptzButtonLullabyClick(platform::ui::Button* sender);
  void ptzButtonPTClick(platform::ui::Button* sender);
  void ptzButtonWalkieTalieClick(platform::ui::Button* sender);
  void ptzButtonMuteClick(platform::ui::Button* sender);
  void ptzButtonInfoClick(platform::ui::Button* sender);
  void ptzButtonSnapshotClick(platform::ui::Button* sender);
  void ptzButtonFullScreenClick(platform::ui::Button* sender);
  void ptzButtonRelayHelpClick(platform::ui::Button* sender);
  void ptzButtonRelayResumeClick(platform::ui::Button* sender);
  void ptzButtonMRecordingClick(platform::ui::Button* sender);
  void fullScreenBackButtonClick(const void* sender);
  void nvrBackButonClick(const void* sender);

  // ---- gestures on the video ----
  // `hit` is the view under the tap.
  void singleTapGestureCaptured(platform::ui::Point inScroll, const platform::ui::View* hit);
  void doubleTapGestureCaptured();
  // A swipe's state and its touch in the live scroll view.
  void panGestureCaptured(platform::ui::GestureState state, platform::ui::Point inScroll);
  void scrollViewDidZoom(bool bouncing);
  void scrollViewDidEndZooming();
  void PTZwithDirection(uint64_t direction) override;
  void didPresetClicked(const std::string& name) override;
  void didFeatureMenuViewRemoved() override;
  void updatePTModeto(int64_t style);

  // ---- phone-side recording ----
  void doStartStopLiveViewRecording(const void* sender);
  void liveViewRecordingTimeLimitationReached();
  void handleWillResignActive();
  void onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& data) override;
  void applyRecordingEvent(uint64_t event);
  void blinkIndicatorFrame();

  // ---- the opener of a full-screen page ----
  void onBackFromFullScreen(const IPCamLiveVCBackState& state, IPCamLiveVC& caller) override;
  void onChangeViewMode(int64_t mode) override;

  // ---- answers: sub menus, lullaby panel, SD-card list ----
  void handleIRClick(const std::string& value);
  void handleFEClick(const std::string& value);
  void handleHDClick(const std::string& value);
  void handleWLEDClick(const std::string& value);
  void handlePTUIClick(const std::string& value);
  void handleBrightnessChange(int64_t value);
  void handleCameraVolumeChange(std::optional<int64_t> value);
  void onPlayClicked(const std::string& song) override;
  void onStopClicked() override;
  void onNowPlayingChanged(const std::string& song) override;
  void onTimerClickedWithType(uint64_t type) override;
  void onLoopClickedWithType(uint64_t type) override;
  void onVolumeDidChangeWithScale(uint64_t scale) override;
  void onSongTypeDidChanged(uint64_t type, const std::string& song) override;
  void onOpenSDSongList() override;
  void updateLullabyConfig();
  void closeSDcardMusicList(SDCardMusicList& list) override;
  void didSelectSDMusic(const std::string& name) override;

  // ---- auto-hide ----
  void resetAutomaticallyHideTimer();
  void hideUIComponentAboveLiveView();
  void processVideoCommingWithDevice(const std::string& key, const TSIImage& image, int64_t format, int64_t originByte);
  void processAudioDataWithDevice(const std::string& key, int64_t index, std::span<const uint8_t> audio,
                                  const platform::media::AudioStreamBasicDescription& format);
  void displayMuteButtonWithToggle(bool toggle);
  void displayViewModeButton(int64_t mode, bool sendCmd);
  void displayWLedButton(int64_t mode, bool sendCmd);
  void updateIndicatorArray(const std::string& key, const platform::Value& status);
  void resetMDIndicator();
  void resetSDIndicator();
  // ---- the info panel ----
  void initInfoView();
  void setInfoText(const std::optional<std::string>& text, int64_t index);
  void toggleInfoView();
  std::string infoLine(int64_t index) const;
  // The privacy cover over the picture (the camera's privacy state answer shows or hides it).
  void showPrivacyCover(bool shown);
  // The connecting overlay over the picture, made once and put on top.
  void startConnectingOverlay();

  // ---- view lifecycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- camera answers ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte,
                        const platform::Value& param) override;
  void didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                         platform::media::AudioStreamBasicDescription format, const platform::Value& param) override;
  void didIPCamSnapshot(const std::string& key, std::span<const uint8_t> snapshot,
                        const platform::Value& param) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  // The answer to an alert of this page, by its tag and the button pressed.
  void answerAlert(int64_t tag, int64_t index, bool cancelButton);

  // ---- what a person and the tests see ----
  int64_t mode() const { return mode_; }
  uint64_t cameraType() const { return camMode_; }
  const std::string& deviceKey() const { return tessaraID_; }
  const platform::Value& device() const { return infoDict_; }
  int64_t lastConnType() const { return lastConnType_; }
  bool startStreamFlag() const { return startStreamFlag_; }
  // Video asked for (and not stopped) or showing.
  bool isStreaming() const { return startRequestFlag_ || streamingFlag_; }
  // A frame of this stream shows.
  bool isShowingVideo() const { return streamingFlag_; }
  bool firstVideoCome() const { return firstVideoCome_; }
  bool startRequestPending() const { return startRequestFlag_; }
  bool isConnecting() const { return isConnecting_; }
  bool shouldSnapshot() const { return shouldSnapshot_; }
  bool isSubMenuAnimating() const { return subMenuAnimating_; }
  const std::shared_ptr<platform::ui::View>& activeSubMenu() const { return actSubMenu_; }
  bool hdFlag() const { return useHDFlag_; }
  int64_t hudType() const { return hudType_; }
  bool wideRatio() const { return wideRatio_; }
  bool camTimerRunning() const { return camTimer_ && camTimer_->isValid(); }
  size_t framesShown() const { return frames_; }
  // Audio packets handed to the player, and those dropped (muted, audio off, no player).
  size_t audioPacketsPlayed() const { return audioPlayed_; }
  size_t audioPacketsDropped() const { return audioDropped_; }
  int64_t bitsCounted() const { return totalBitRate_; }
  int64_t framesCounted() const { return totalFrameRate_; }
  bool isCamNotifyDone() const { return isCamNotifyDone_; }
  bool toolbarLockedForPrivacy() const { return toolbarLockedForPrivacy_; }
  int64_t brightnessValue() const { return brightness_; }
  bool isRecording() const { return _liveRecording; }
  bool autoHideTimerRunning() const { return _timerHideComponent && _timerHideComponent->isValid(); }
  bool recordingTimerRunning() const { return _recordingTimer && _recordingTimer->isValid(); }
  int64_t ptUIMode() const { return ptCurrentUIMode_; }
  platform::ui::Point swipeStart() const { return _oriPoint; }
  int64_t zoomLevel() const { return ptzZoomLevel_; }
  // The zoom level a full-screen page hands over and back.
  void setZoomLevel(int64_t level) { ptzZoomLevel_ = level; }
  // The page a full-screen button opened and that has not come back yet.
  const std::shared_ptr<IPCamLiveVC>& fullScreenPage() const { return fullScreenPage_; }
  // Files the snapshot button wrote into the photo album, in order.
  const std::vector<std::string>& savedSnapshots() const { return savedSnapshots_; }
  size_t snapshotsShown() const { return snapshots_; }
  // Snapshot requests and tunnel closes this page sent to the hub.
  size_t snapshotsAsked() const { return snapshotsAsked_; }
  size_t tunnelsClosed() const { return tunnelsClosed_; }
  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }
  bool privacyCoverShown() const;
  bool hasPrivacyView() const { return _privacyView != nullptr; }
  struct FeatureLevels {
    int64_t ptz = 0, fishEye = 0, hd = 2, lullaby = 0, walkieTalkie = 0, ir = 0, wled = 0, brightness = 0;
    bool operator==(const FeatureLevels&) const = default;
  };
  const FeatureLevels& featureLevels() const { return levels_; }
  // The relay display flags all tablet live pages share (the resume button sets both).
  static bool& timeoutHiddenFlag();
  static bool& resumeHiddenFlag();

  // Outlets (filled by the layout builder).
  std::shared_ptr<platform::ui::ScrollView> _liveScrollView;
  std::shared_ptr<platform::ui::ImageView> _liveImage;
  std::shared_ptr<platform::ui::Label> _liveLabel;
  std::shared_ptr<UIScrollPagingView> _ptzScrollView;
  std::shared_ptr<platform::ui::View> _ptzView;
  std::shared_ptr<platform::ui::Button> _ptzButtonMute, _ptzButtonSpeaker, _ptzButtonSnapshot, _ptzButtonHD,
      _ptzButtonLullaby, _ptzButtonMRecording, _ptzButtonPTMode, _ptzButtonPT, _ptzButtonWalkieTalkie, _ptzButtonIR,
      _ptzButtonViewMode, _ptzButtonWLED, _ptzButtonFullScreen, _ptzButtonBrightness, _ptzButtonInfo,
      _ptzButtonRelayHelp, _ptzButtonRelayResume;
  std::shared_ptr<platform::ui::Label> _ptzLabelRelayTimeout, _ptzLabelTD;
  std::shared_ptr<platform::ui::ImageView> _ptzImageSD, _ptzImageMD, _ptzImageTD;
  // The info panel (hidden at first) and its eight lines.
  std::shared_ptr<platform::ui::View> _infoView;
  std::array<std::shared_ptr<platform::ui::Label>, 8> _infoLabels;
  std::array<std::string, 8> _infoTextPrefix;
  std::string _audioInfo;
  // Sub menus of the feature buttons, their button maker, the lullaby panel, the preset list and
  // the pan/tilt miniature.
  std::shared_ptr<SubMenuButtonCreater> btnCreater;
  std::shared_ptr<SubMenuIconViewController> _hdModeView, _feModeView, _irModeView, _wledModeView, _ptModeView,
      _cameraSpeakerView, _brightnessView;
  std::shared_ptr<LullabyPanelView> _lullabyPanelView;
  std::shared_ptr<PresetListView> _presetListView;
  std::shared_ptr<PTMiniature> ptMini;
  std::shared_ptr<platform::ui::PanGestureRecognizer> _startPan;
  std::shared_ptr<myActivityIndicatorView> _irIndicatorView, _twoWayAudioIndicatorView;
  // The camera's reported state.
  int64_t _camSDcardStatus = 0, _WalkieTalkieStatus = 0;
  std::string _temperature;
  bool _camIsPlayingMusic = false;
  platform::Value _ptIndicatorStatusDict = platform::Value::object();
  std::shared_ptr<platform::Timer> _ptMDTimer, _ptSDTimer;
  bool _hasVideoStreaming = false, _hasAudioStreaming = false, shouldSnapshotEnable = false;
  int64_t _HD_TotalResolutionCount = 0;
  std::vector<std::string> _HD_AllResolutionArray;
  int64_t _fishEyeViewMode = 0, _mountType = 0, _wLedMode = 0;
  bool _audioEnable = true, _isPTZOperating = false;
  platform::Value _arLullabyList = platform::Value::array();
  platform::Value _ptDic = platform::Value::object(), _presetDic = platform::Value::object();
  // The enabled state a button takes when the recording lock ends.
  bool shouldHDEnable = false, shouldLullabyEnable = false, shouldPTUIEnable = false, shouldPTEnable = false,
       shouldFEEnable = false, shouldWLEDEnable = false, shouldIREnable = false, shouldTalkEnable = false,
       shouldBrightnessEnable = false, shouldMuteEnable = false;
  std::shared_ptr<PrivacyView> _privacyView;
  std::shared_ptr<myActivityIndicatorView> _indicatorView;
  std::shared_ptr<platform::ui::View> _ptTutorialView;
  platform::ui::Rect _ptzRectRelayHelpPop;
  // The camera's current resolution, once it reported one; its two-way state.
  std::optional<std::string> _HD_NowResolution;
  int64_t _IR_Status = 0;
  bool _speakerOn = true, _audioRecording = false, _liveRecording = false;
  // Active status indicator keys ("SD_status", "MD_status", "TD_status").
  std::vector<std::string> _ptIndicatorArray;
  // Actions' state: the swipe's start and its marker, the album permission, the open lists and
  // panels, the timers of the auto-hide, the recording limit and the recording display.
  platform::ui::Point _oriPoint{0, 0};
  std::shared_ptr<platform::ui::ImageView> _draggingImg;
  bool _photoSaveAuth = false, _bHidePTZThumbnailWhenShowInfo = false;
  bool shouldInfoEnable = false, shouldFullScreenEnable = false;
  platform::Value _arLullabySDCardList = platform::Value::array();
  std::shared_ptr<SDCardMusicList> _songListView;
  std::shared_ptr<PTButtonView> ptBtnView;
  std::shared_ptr<platform::Timer> _timerHideComponent, _recordingTimer, _blinkTimer;
  std::shared_ptr<platform::ui::View> _recordingIndicatorFrame;
  std::shared_ptr<platform::ui::Label> _recordingLabel, _recordingTime;
  int32_t _duration = 0;
  std::shared_ptr<platform::ui::ViewController> _ptzVCRelayHelpPop;
  std::shared_ptr<platform::ui::PopoverController> _ptzPCRelayHelpPop;
  // The other-applications hint, built in its popover on the first appearance after installation;
  // showing it is the other-applications page's business.
  std::shared_ptr<platform::ui::PopoverController> _MyAppHintPop;
  std::shared_ptr<platform::ui::ViewController> _MyAppHint;

 private:
  std::shared_ptr<platform::Timer> pageTimer(double seconds, bool repeats, void (IPCamLiveVC::*operation)());
  void takeArguments();
  void computeFeatureLevels();
  int64_t levelOf(const std::string& code) const;
  void registerWithHub(bool withChannel = false);
  void makeConnectingOverlay();
  void continueStart();
  void requestVideo();
  void sendVideoStart();
  void askForPageBar(bool enable);
  std::string pageTitle() const;
  void stopCamTimer();
  void stopSnapshotTimers();
  void relayExpiredAlert();
  void finishSubMenuRemoval(const std::shared_ptr<platform::ui::View>& view, bool touchAnimating);
  // Slides a sub menu out (and the pan/tilt bar back in landscape), then runs `end` if the page lives.
  void slideSubMenuOut(const std::shared_ptr<platform::ui::View>& view, bool portrait, std::function<void()> end);
  void placeButton(platform::ui::Button& b, double& x, double y) const;
  static void parkButton(platform::ui::Button& b, double y);
  void placeByLevel(platform::ui::Button& b, int64_t level, double& x, double y) const;
  void enableButton(const std::shared_ptr<platform::ui::Button>& b, bool& deferred, bool enable = true);
  void applyStatusUpdate(const platform::Value& status);
  bool lightIndicator(const platform::Value& status, const char* key,
                      const std::shared_ptr<platform::ui::ImageView>& image, const char* activeImage,
                      std::shared_ptr<platform::Timer>& timer, void (IPCamLiveVC::*reset)());
  void commonEventEnd(int64_t code, const platform::Value& errorText);
  void makeSubMenus();
  bool fullScreenRule() const { return mode_ != kModePage && mode_ != kModeRecorderChannel; }
  bool isFullScreenMode() const { return mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen; }
  // Where the pan/tilt miniature and pad start: in full screen below the bar, which comes and goes
  // over the picture with them.
  double overlayTop() const;
  // The common start of a feature button: false when it must do nothing more (sliding, level 1
  // offer, warning mark).
  bool featureButtonPrelude(platform::ui::Button* sender, int64_t level, int64_t tag);
  void openSubMenu(const std::shared_ptr<platform::ui::View>& view, bool onlyFeatureMenu = false);
  void closeInfoPanelRule();
  void wireToolbar();
  void observeAnswers();
  void buildRecordingDisplay();
  void makeStartPan(platform::ui::View& on);
  void endSwipe();
  void saveSnapshot();
  // The album's answer to a snapshot written into it: the error's alert, or "Saved!" with a blink
  // of the picture and the shutter sound.
  void imageSavedToPhotosAlbum(const std::optional<platform::media::MediaError>& error);
  void continueTalkBack();
  void applyCamStatus(const platform::Value& status);
  void applyConfiguredCamStatus(const platform::Value& status);
  void setPlayingMusic(const platform::Value& status);
  std::shared_ptr<platform::ui::View> makePTButtonPad();
  std::shared_ptr<IPCamLiveVC> fullScreenPage_;
  std::shared_ptr<platform::ui::ScrollViewDelegate> scrollAnswers_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> singleTap_, doubleTap_;
  std::vector<std::string> savedSnapshots_;
  platform::media::SystemSoundID snapshotSoundID_ = 0, walkieTalkieBeginSoundID_ = 0, walkieTalkieEndSoundID_ = 0;
  bool micAsking_ = false;
  // Messages put on the video label, counted: a fading message goes only while it is still shown.
  uint64_t labelMessages_ = 0;
  std::shared_ptr<IPCamLiveVC> self();

  platform::Value arguments_ = platform::Value::object();
  std::string layoutName_ = "IPCamLiveVC_Standard_iPad";
  platform::Value infoDict_ = platform::Value::object();
  std::string tessaraID_;
  uint64_t camMode_ = 2;
  int64_t mode_ = kModePage;
  int64_t lastConnType_ = 0;
  int64_t ptzZoomLevel_ = 1;
  bool startStreamFlag_ = true, shouldStartAudio_ = true;
  int64_t initRelayTime_ = 0, leftRelayTime_ = 0;
  bool useHDFlag_ = true;
  bool streamingFlag_ = false, firstVideoCome_ = false, startRequestFlag_ = false, isConnecting_ = false;
  bool isCamNotifyDone_ = false, shouldSnapshot_ = false, subMenuAnimating_ = false;
  bool toFullScreen_ = false, isMultiViewFocus_ = false;
  // A start that asked for the camera's privacy state waits for its answer (0x527) to go on.
  bool waitingPrivacy_ = false;
  // The start waits for the answer of the first-tap alert (firmware or promotion).
  bool waitingFirstTapAnswer_ = false;
  bool audioStarted_ = false;
  bool toolbarLockedForPrivacy_ = false;
  bool wideRatio_ = false;
  FeatureLevels levels_;
  LullabyConfig lullabyConfig_;
  int64_t ptCurrentUIMode_ = 0;
  int64_t hudType_ = 256;
  int64_t totalFrameRate_ = 0, totalBitRate_ = 0, brightness_ = 0;
  size_t audioPlayed_ = 0, audioDropped_ = 0;
  size_t frames_ = 0, snapshots_ = 0, snapshotsAsked_ = 0, tunnelsClosed_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::shared_ptr<platform::Timer> camTimer_, snapshotTimer_, waitConnectionTypeTimer_, ptTutorialTimer_;
  bool waitRetried_ = false;
  std::shared_ptr<platform::ui::View> actSubMenu_;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
  std::weak_ptr<IPCamLiveVCDelegate> delegate_;
  std::weak_ptr<IPCamMultiComDelegate> multiComDelegate_;
};
