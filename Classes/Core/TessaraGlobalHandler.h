#pragma once
// The application hub: one shared instance, made at launch and kept for the life of the process,
// through which every screen reaches the devices and the cloud service. It owns the integrator, one
// handler per area, the root controllers, the menu and news pages, the local and cloud device
// containers, one delegate slot per area and the camera delegates by device key.
//
// Main thread only. The class is large; its implementation is split by area:
//   TessaraGlobalHandler_core.cpp      creation and release, mode switch, current device, name
//                                      synchronisation, web links, tablet push and pop, sign-out
//   TessaraGlobalHandler_services.cpp  progress displays and their time-outs, count-down, success
//                                      and error displays, the hub's alert answers, rating,
//                                      language, page addresses, network interfaces, flags and the
//                                      feature-file questions
#include <any>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CameraHandler.h"
#include "DeviceProgressHandler.h"
#include "DeviceWCPInfo.h"
#include "FWUpgradeStatus.h"
#include "NVRHandler.h"
#include "RecordingRecords.h"
#include "ResponseRecords.h"
#include "RouterHanlder.h"
#include "TessaraAccountHandler.h"
#include "TessaraLauncher.h"
#include "WCPHandler.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "libs/TessaraServiceIntegrator/tsiCNVRService.h"
#include "libs/TessaraServiceIntegrator/tsiEventInfo.h"
#include "libs/TessaraServiceIntegrator/tsiTimelineInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "tessaraDevices.h"

class TessaraServiceIntegrator;
class tessaraliteMainTabBarController;
class tessaraBaseNavigationController;
class tessaraPadRootViewController;
namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

// The recording engine's bookkeeping types.
using RecordingKey = std::pair<std::string, uint64_t>;  // device number, recording type
struct RecordingCacheEntry {
  std::vector<tsiEventInfo> events;       // ascending time
  std::vector<tsiTimelineInfo> segments;  // as the service listed them
};
struct TimelineRange {
  double initial = 0;   // upper end of the open timeline, seconds
  double earliest = 0;  // earliest recorded moment known, seconds (0: none)
};
struct PendingLRQuery {
  std::string camera;  // the camera the recorder was asked about
  uint64_t recordingType = 1;
  std::function<void(bool)> completion;
};
struct CloudFetch {
  bool events = false, segments = false;  // arrived
  std::vector<std::function<void()>> waiting;
};
// Answer 261: the days of an event history, newest first, each with its events newest first.
struct RecordingHistoryDay {
  double dayStart = 0;  // local midnight, seconds
  std::vector<tsiEventInfo> events;
};
struct RecordingEventHistory {
  std::vector<RecordingHistoryDay> days;
  bool isBottom = false;
};

class TessaraGlobalHandler : public platform::ui::AlertViewDelegate,
                             public CameraHandlerDelegate,
                             public WCPHandlerDelegate,
                             public RouterHanlderDelegate,
                             public NVRHandlerDelegate,
                             public TessaraAccountHandlerDelegate,
                             public TSILRDelegate,
                             public TSIVideoRecorderDelegate,
                             public platform::ui::ProgressHUDDelegate,
                             public std::enable_shared_from_this<TessaraGlobalHandler> {
 public:
  // Command codes of the request in progress (0x100: none) that choose a time-out.
  static constexpr uint64_t kCommandNone = 0x100;
  // A camera's Wi-Fi change, from its request until the camera accepts (0x51F) or refuses (0x520) it.
  static constexpr uint64_t kCommandWirelessSetting = 0x114;
  static constexpr int32_t kNoDeviceIndex = -100;
  // Alert tags the hub answers.
  enum AlertTag : int64_t {
    kTagAccountNotVerified = 2319,
    kTagAccountExpired = 2320,
    kTagAuthFailed = 2321,
    kTagRouterConnection = 2322,
    kTagRouterConnectionOk = 2323,
    kTagCommandTimeout = 2324,
    kTagFirmwareUpgradeFailed = 2328,
    kTagRating = 2340,
    kTagNetworkNotReady = 2366,
  };

  // The hub, made on first use (plain creation and init).
  static std::shared_ptr<TessaraGlobalHandler> sharedInstance();
  // Tests: drops the shared hub (after unInit), so the next sharedInstance makes a new one.
  static void resetSharedInstance();

  TessaraGlobalHandler();
  ~TessaraGlobalHandler() override;
  TessaraGlobalHandler(const TessaraGlobalHandler&) = delete;
  TessaraGlobalHandler& operator=(const TessaraGlobalHandler&) = delete;

  // ---- core ----
  void Init();
  void unInit();
  void cleanDelegate();
  // Gives up the account delegate slot only when this page holds it: a page leaving, or done with
  // its sign-in, must not drop another page's pending answer (a setup page waiting for its binding).
  void releaseAccountDelegate(const TessaraAccountDelegate* owner);
  static bool isPlusEdition();
  static bool isNewVersion();
  void onReceiveNotification(const platform::Notification& n);

  void setCurrLocalDeviceMac(const std::optional<std::string>& mac);
  void setCurrRemoteDeviceMac(const std::optional<std::string>& mac);
  void clearCurrLocalDeviceMac() { currLocalDeviceMac_.reset(); }
  int32_t findLocalDeviceIndex(const std::optional<std::string>& mac) const;
  int32_t findRemoteDeviceIndex(const std::optional<std::string>& filteredMac) const;
  std::optional<std::string> getCurrLocalDeviceTessaraNo() const;
  std::optional<std::string> getCurrLocalDeviceMac() const;
  std::optional<std::string> getCurrRemoteDeviceTessaraNo() const;
  std::optional<std::string> getCurrRemoteDeviceMac() const;
  bool isDeviceBindedToCurrentSignInAccount(const DeviceWCPInfo& info) const;
  void saveRemoteDevicePasswordIntoCache(const DeviceWCPInfo& info);
  bool listSyncLocalToRemove(const DeviceWCPInfo& info, int32_t syncInfo);
  bool listSyncRemoteToLocal(const platform::Value& entry, int32_t syncInfo);
  void clearLocalDevice();
  void clearCurrentSetupDev();
  platform::Value getSupportedQIGByType(uint64_t type, const std::string& model, const std::string& hwVer);
  platform::Value getSetupQIGByType(uint64_t type, const std::string& model, const std::string& hwVer);
  platform::Value getTessaraConfig();
  std::optional<std::string> getURLByWebPageTag(const std::string& tag);
  static std::string getWebLink(const std::vector<std::string>& parts);
  // Tablet: slides a page in as the root's new top child / the top child out. A push or pop asked
  // for while one runs waits for it.
  void pushViewController(const std::shared_ptr<platform::ui::ViewController>& page);
  void popViewController(const std::shared_ptr<platform::ui::ViewController>& page);
  bool isRootTransitionRunning() const { return rootTransitionRunning_; }
  static constexpr double kRootTransitionDuration = 0.5;

  // ---- account road (what the core needs of it) ----
  bool isSignIn() const;
  void signOutWithClearAccount(bool clear);
  void refreshDeviceListWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate);
  void getUserAccountInfo(std::weak_ptr<TessaraAccountDelegate> delegate);
  bool isLaunched() const { return launchTag_; }
  void setLaunchTag(bool launched) { launchTag_ = launched; }
  void stopCheckingDeviceProgressStatus();

  // ---- progress displays ----
  void showProgressHUD(bool show, uint64_t type, const std::optional<std::string>& prompt,
                       const std::shared_ptr<platform::ui::View>& inView);
  bool isShowProgressHUD() const { return iProgressHUDStackCount_ > 0; }
  void forceCloseProgressHUD();
  void showProgressHUDbyDelaySec(double seconds);
  void setExecutingTimeoutMessage(const std::string& message) { strExecutingTimeoutMessage_ = message; }
  void showCustomProgressHUDWithStatus(bool success, const std::string& text);
  void showCustomProgressHUDWithStatus(bool success);
  // Count-down: remaining and total seconds; closes itself when the remaining time is up.
  void showProgressHUD(bool show, uint64_t type, double timeElapse, double totalTime,
                       const std::optional<std::string>& prompt, const std::shared_ptr<platform::ui::View>& inView,
                       std::weak_ptr<CountdownProgressDelegate> delegate);
  void dismissProgressHUDForTimeout();
  void onCustomeProgressHUDFinished();
  static double timeoutForCommand(uint64_t command);
  void hudWasHidden(platform::ui::ProgressHUD& hud) override;

  // ---- alerts, rating ----
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  bool decideDisplayAppRating();
  void goAppRatingProcess();
  void countRatingFrame();

  // ---- other services ----
  static std::string getLanguage();
  // With a preferred language given (tests and callers that know it).
  static std::string getLanguage(const std::string& preferredLanguage);
  std::optional<std::string> getURLByType(int64_t type, const std::optional<std::string>& appName);
  static double getMaxWidthOfString(const std::vector<std::string>& texts, const platform::ui::Font& font);
  void initNetworkInterfaceInfo();
  const platform::Value& arNetworkInterfaceInfo() const { return arNetworkInterfaceInfo_; }
  // Interfaces given by a caller that knows them (tests of the pages that must spare the phone).
  void setNetworkInterfaceInfo(platform::Value list) { arNetworkInterfaceInfo_ = std::move(list); }
  void setRefreshDone() { isNeedRefresh_ = false; }
  void setReSelectDone();
  void setSetupDeviceInfo(const std::optional<DeviceWCPInfo>& info);
  const std::optional<DeviceWCPInfo>& getSetupDeviceInfo() const { return currDeviceWCPInfo_; }
  void setCheckAccountInfo() { isNeedCheckAccountInfo_ = true; }
  void readyToModify() { isNeedShowModifyPrompt_ = true; }
  void dataModified() { isNeedShowModifyPrompt_ = false; }
  void setIsInSetupFlow(bool on);
  std::vector<std::string> getSupportedModelsInGroup(const std::string& group);
  std::vector<std::string> getSupportedHWVersion(const std::string& model);
  std::vector<std::string> getModelFeature(const std::string& model, const std::string& hwVer);
  bool isSupportedInTessaraLiteByModel(const std::string& model);
  std::optional<std::string> getSupportAPPNameByModel(const std::string& model);
  std::optional<std::string> getAppDownloadURLByAPPName(const std::string& name);
  static bool checkIfSupportBLE4(const std::string& machineName);
  static bool checkIfSupportBLE4();
  static bool isEUSite();

  // ---- accessors ----
  const std::shared_ptr<TessaraServiceIntegrator>& tsi() const { return tsi_; }
  const std::shared_ptr<CameraHandler>& cameraHandler() const { return cameraHandler_; }
  const std::shared_ptr<WCPHandler>& wcpHandler() const { return wcpHandler_; }
  const std::shared_ptr<RouterHanlder>& routerHandler() const { return routerHandler_; }
  const std::shared_ptr<NVRHandler>& nvrHandler() const { return nvrHandler_; }
  const std::shared_ptr<TessaraAccountHandler>& tessaraAccountHandler() const { return tessaraAccountHandler_; }
  const std::shared_ptr<DeviceProgressHandler>& deviceProgressHandler() const { return deviceProgressHandler_; }
  const std::shared_ptr<tessaraliteMainTabBarController>& mainTabBarController() const { return mainTabBarController_; }
  const std::shared_ptr<tessaraBaseNavigationController>& mainNavigationController() const {
    return mainNavigationController_;
  }
  const std::shared_ptr<tessaraPadRootViewController>& mainRootController() const { return mainRootController_; }
  const std::shared_ptr<platform::ui::ViewController>& settingTableViewController() const {
    return settingTableViewController_;
  }
  const std::shared_ptr<platform::ui::ViewController>& newsViewController() const { return newsViewController_; }
  const std::shared_ptr<tessaraDevices>& localDevice() const { return localDevice_; }
  const std::shared_ptr<tessaraDevices>& remoteDevice() const { return remoteDevice_; }
  // The roads that load a list hand the new container here (a new list is always a new container).
  void setLocalDevice(std::shared_ptr<tessaraDevices> d) { localDevice_ = std::move(d); }
  void setRemoteDevice(std::shared_ptr<tessaraDevices> d) { remoteDevice_ = std::move(d); }
  const platform::Value& dicMobilePages() const { return dicMobilePages_; }
  const platform::Value& dicAppList() const { return dicAppList_; }
  // The maker's application table as the feature file gave it (tests set it directly).
  void setDicAppList(platform::Value list) { dicAppList_ = std::move(list); }
  uint64_t uiRelayCountdown() const { return uiRelayCountdown_; }
  bool isNeedRefresh() const { return isNeedRefresh_; }
  bool isNeedReSelect() const { return isNeedReSelect_; }
  bool isNeedShowModifyPrompt() const { return isNeedShowModifyPrompt_; }
  bool isNeedCheckAccountInfo() const { return isNeedCheckAccountInfo_; }
  bool isAuthenticationInvalid() const { return isAuthenticationInvalid_; }
  bool isInSetupFlow() const { return isInSetupFlow_; }
  bool isCountDownProgressHUDShowing() const { return isCountDownProgressHUDShowing_; }
  int32_t iProgressHUDStackCount() const { return iProgressHUDStackCount_; }
  int32_t iProgressCountDownCount() const { return iProgressCountDownCount_; }
  int32_t currLocalDeviceIndex() const { return currLocalDeviceIndex_; }
  int32_t currRemoteDeviceIndex() const { return currRemoteDeviceIndex_; }
  const std::optional<std::string>& currLocalDeviceMac() const { return currLocalDeviceMac_; }
  const std::optional<std::string>& currRemoteDeviceMac() const { return currRemoteDeviceMac_; }
  uint64_t currExecuteCommand() const { return currExecuteCommand_; }
  void setCurrExecuteCommand(uint64_t c) { currExecuteCommand_ = c; }
  const std::string& strExecutingTimeoutMessage() const { return strExecutingTimeoutMessage_; }
  bool renewDFP() const { return renewDFP_; }
  bool isLRNeedInitial() const { return isLRNeedInitial_; }
  // The camera confirmed a pairing or an unbinding and the hub holds its answer until the storage
  // device has applied it (hub settings "recording" "service_change_wait_seconds").
  bool isWaitingForServiceChange() const {
    auto t = serviceChangeWait_.lock();
    return t && t->isValid();
  }
  bool hasRecordingCaches() const { return dicEventData_ && dicRecordData_ && dicRecordingUpdateStatus_; }
  bool isLRConnecting() const { return lrLoggingIn_; }
  size_t cameraDelegateCount() const { return dictCamerDelegate_ ? dictCamerDelegate_->size() : 0; }
  bool hasProgressTimeoutTimer() const { return timerProgressHUDTimout_ && timerProgressHUDTimout_->isValid(); }
  bool hasCountdownTimer() const {
    return (countdownTimer_ && countdownTimer_->isValid()) || (countdownEndTimer_ && countdownEndTimer_->isValid());
  }
  const std::shared_ptr<platform::ui::ProgressHUD>& standardHUD() const { return standardHUD_; }
  const std::shared_ptr<platform::ui::ProgressHUD>& countdownHUD() const { return countdownHUD_; }
  const std::shared_ptr<platform::ui::ProgressHUD>& customHUD() const { return customHUD_; }
  const std::shared_ptr<platform::ui::View>& vProgressHudInvisibleBackground() const {
    return vProgressHudInvisibleBackground_;
  }
  bool isCountForRatting() const { return isCountForRatting_; }
  void setIsCountForRatting(bool on) { isCountForRatting_ = on; }
  const std::optional<std::string>& currentSetupDevMac() const { return currentSetupDevMac_; }
  // Kept as the discovery compares it: twelve upper-case hex digits without separators.
  void setCurrentSetupDevMac(std::optional<std::string> v);
  const std::optional<std::string>& currentSetupDevModel() const { return currentSetupDevModel_; }
  void setCurrentSetupDevModel(std::optional<std::string> v) { currentSetupDevModel_ = std::move(v); }
  const std::optional<std::string>& currentSetupDevPinCode() const { return currentSetupDevPinCode_; }
  void setCurrentSetupDevPinCode(std::optional<std::string> v) { currentSetupDevPinCode_ = std::move(v); }
  const std::optional<std::string>& currentSetupDevSSID() const { return currentSetupDevSSID_; }
  void setCurrentSetupDevSSID(std::optional<std::string> v) { currentSetupDevSSID_ = std::move(v); }
  const std::optional<std::string>& currentCameraSSID() const { return currentCameraSSID_; }
  void setCurrentCameraSSID(std::optional<std::string> v) { currentCameraSSID_ = std::move(v); }
  uint64_t currentSetupQIGType() const { return currentSetupQIGType_; }
  void setCurrentSetupQIGType(uint64_t t) { currentSetupQIGType_ = t; }

  // Delegate slots (held without owning the screen).
  void setTessaraAccountDelegate(std::weak_ptr<TessaraAccountDelegate> d) { tessaraAccountDelegate_ = std::move(d); }
  std::shared_ptr<TessaraAccountDelegate> tessaraAccountDelegate() const { return tessaraAccountDelegate_.lock(); }
  void setRouterDelegate(std::weak_ptr<RouterDelegate> d) { routerDelegate_ = std::move(d); }
  std::shared_ptr<RouterDelegate> routerDelegate() const { return routerDelegate_.lock(); }
  void setCameraDelegate(std::weak_ptr<CameraDelegate> d) { cameraDelegate_ = std::move(d); }
  std::shared_ptr<CameraDelegate> cameraDelegate() const { return cameraDelegate_.lock(); }
  void setRecordingDelegate(std::weak_ptr<RecordingDelegate> d) { recordingDelegate_ = std::move(d); }
  std::shared_ptr<RecordingDelegate> recordingDelegate() const { return recordingDelegate_.lock(); }
  void setWCPDelegate(std::weak_ptr<WCPDelegate> d) { wcpDelegate_ = std::move(d); }
  std::shared_ptr<WCPDelegate> wcpDelegate() const { return wcpDelegate_.lock(); }
  void setLiveViewRecordingDelegate(std::weak_ptr<LiveViewRecordingDelegate> d) {
    liveViewRecordingDelegate_ = std::move(d);
  }
  std::shared_ptr<LiveViewRecordingDelegate> liveViewRecordingDelegate() const {
    return liveViewRecordingDelegate_.lock();
  }
  std::shared_ptr<CountdownProgressDelegate> progressHUDDelegate() const { return progressHUDDelegate_.lock(); }

  // ---- application program ----
  // How the next hub makes its integrator (the tessara program: the real modules and the run's
  // servers); none: the integrator without modules.
  static void setIntegratorMaker(std::function<std::shared_ptr<TessaraServiceIntegrator>()> make);
  // ---- camera road ----
  // Registration of a screen as the camera delegate of a device key; answers for the key go only
  // to that screen while it lives. A call without a screen unregisters just that key.
  void camSetDelegate(uint64_t type, const std::string& key, std::weak_ptr<CameraDelegate> delegate,
                      const platform::Value& param = nullptr);
  void camClose(uint64_t type, const std::string& key, bool closeTunnel);
  bool isExistedCamDelegate(const std::shared_ptr<CameraDelegate>& delegate, const std::string& key) const;
  std::shared_ptr<CameraDelegate> getExistedCamDelegate(const std::string& key) const;
  bool isRemoteDevice(const std::string& key) const { return CameraHandler::isKorvoNumber(key); }
  // NO when the camera is in privacy mode; the video request is sent either way.
  bool camStartVideo(uint64_t type, const std::string& key, const std::optional<std::string>& resolution);
  bool camStopVideo(uint64_t type, const std::string& key, const platform::Value& param = nullptr);
  bool camStartAudio(uint64_t type, const std::string& key);
  bool camStopAudio(uint64_t type, const std::string& key);
  bool camGetSnapshot(uint64_t type, const std::string& key);
  // A live page tells the pixel size it shows the camera at (0 x 0: full size).
  bool camSetViewSize(uint64_t type, const std::string& key, int32_t width, int32_t height);
  void camStartSoundDB(uint64_t type, const std::string& key);
  void camStopSoundDB(uint64_t type, const std::string& key);
  bool camCheckPrivacyMode(uint64_t type, const std::string& key) const;
  void startLiveViewRecordingWithDelegate(std::weak_ptr<LiveViewRecordingDelegate> delegate);
  void stopLiveViewRecording();
  uint64_t ipCamType() const { return ipCamType_; }
  // Camera handler answers.
  void didTSIEvent(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                   const platform::Value& param) override;
  void didTSIVideoImg(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte,
                      const platform::Value& param) override;
  void didTSIAudioData(const std::string& key, std::span<const uint8_t> audio,
                       platform::media::AudioStreamBasicDescription format, const platform::Value& param) override;
  void didTSISnapshot(const std::string& key, std::span<const uint8_t> snapshot, const platform::Value& param) override;
  // Phone-side movie answers arrive on the recording queue; the screen hears them on the main thread.
  void onTSIVideoRecorder(int64_t event, const std::any& param) override;
  static uint64_t liveViewRecordingEvent(int64_t recorderEvent);
  // Asks the discovery road for the cloud information of the device being set up (event 0x521).
  using SetupDeviceInfoRequest = std::function<void(const std::optional<DeviceWCPInfo>&, std::weak_ptr<WCPDelegate>)>;
  void setSetupDeviceInfoRequest(SetupDeviceInfoRequest r) { setupDeviceInfoRequest_ = std::move(r); }
  // Per-device state on the phone, keyed by the filtered MAC (no ":", lower case). Picture files
  // are named by the MAC, so anything but 12 hex digits is refused (NO, no file touched).
  bool isDeviceSnapshotInDisk(const std::string& mac, bool isTemp) const;
  bool saveSnapshot(const std::optional<std::string>& data, const std::string& mac, bool isTemp);
  bool removeSnapshotInDiskByMac(const std::string& mac, bool isTemp);
  static std::optional<std::filesystem::path> snapshotPath(const std::string& mac, bool isTemp);
  bool isDeviceEnableFullDuplex(const std::string& mac) const;
  bool saveDeviceFullDuplexEnabled(const std::string& mac, bool enabled);
  void clearDeviceFullDuplexStatus();
  void saveDeviceUserDefaultKey(const std::string& mac, const std::string& key, bool enabled);
  bool getDeviceUserDefaultKey(const std::string& mac, const std::string& key);
  static platform::Value getEditableLullabyConfigFromUserDefault();
  static LullabyConfig loadDeviceLullabyConfigByMac(const std::string& mac);
  static bool saveDeviceLullabyConfig(const LullabyConfig& config, const std::string& mac);
  // The pan/tilt control mode the live pages open with (user default "pt_ui_mode": 0 dragging the
  // picture, 1 the direction pad), stored as 0 the first time it is read.
  static int64_t getPTUImode();
  static void setPTUIMode(int64_t mode);
  // Whether a drag pans the camera the way the finger moves (user default "pt_pan_direction"),
  // stored as YES the first time it is read.
  static bool isPTDevicePanDirectionIsSameWithGesture();
  static void setPTDevicePanDirection(bool same);
  // Camera commands: each passes the key to the camera handler; the answers come back as events.
  // "Progress" below: one level of the standard display when the camera took the request.
  void camSetDeviceDatetime(const std::string& key, int64_t timeZoneIndex, std::weak_ptr<CameraDelegate> delegate,
                            bool isSetup);
  platform::Value camGetConfigureInfo(const std::string& key);
  // Sets one entry of the camera's kept configuration, seen by every later camGetConfigureInfo;
  // NO when no such camera is kept.
  bool camSetConfigureInfo(const std::string& key, const std::string& name, const platform::Value& value);
  bool camGetTwoWayAudio(const std::string& key);
  void camStart2WayAudio(const std::string& key, bool enableFullDuplex);
  void camStop2WayAudio(const std::string& key);
  bool camGetFishEyeMode(const std::string& key);
  void camSetFishEyeMode(const std::string& key, int64_t mode);
  bool camGetPTZPreset(const std::string& key);
  void camPTZCommand(const std::string& key, int64_t direction);
  void camPTZCommand(const std::string& key, int64_t posX, int64_t posY);
  bool camGetDayNightMode(const std::string& key);
  void camSetDayNightMode(const std::string& key, int64_t mode);
  bool camGetWhiteLEDMode(const std::string& key);
  void camSetWhiteLEDMode(const std::string& key, int64_t mode);
  bool camSetMotionMode(const std::string& key, bool on, const platform::Value& param);
  bool camSetSoundDetMode(const std::string& key, bool on, const platform::Value& param);
  bool camSetRepeaterMode(const std::string& key, bool on, const platform::Value& param);
  // The repeater key rule camSetRepeaterMode checks with, for the settings pages: the request key
  // that carries the key of an access-point security mode (none: the mode takes no key), and
  // whether a key suits a mode that takes one (NO for a mode without a key).
  static std::optional<std::string> repeaterKeyField(int64_t mode);
  static bool repeaterKeyFits(int64_t mode, std::string_view key);
  bool camSetRecorderMode(const std::string& key, bool on, const platform::Value& param);
  bool camSetEmailMode(const std::string& key, bool on, const platform::Value& param);
  bool camSetThermalDetMode(const std::string& key, bool on, const platform::Value& param);
  bool camSetUpdateName(const std::string& key, const std::string& name);
  bool camGetWirelessSetting(const std::string& key);
  bool camSetWirelessSetting(const std::string& key, bool enable, const platform::Value& apInfo,
                             const std::string& password);
  bool camGetSiteSurveyList(const std::string& key);
  bool camCloseAPMode(const std::string& key, std::weak_ptr<WCPDelegate> delegate);
  bool camNVRLogin(const std::string& key, const std::string& username, const std::string& password);
  bool camNVRLogout(const std::string& key);
  bool camGetSDCardStatus(const std::string& key);
  bool camGetSDCardList(const std::string& key, const std::string& path);
  bool camDelSDCardContent(const std::string& key, int64_t type, const std::string& path, const platform::Value& names);
  bool camGetPrivacyModeWithKey(const std::string& key);
  bool camSetPrivacyModeWithKey(const std::string& key, bool enable);
  bool camGetBootupMusic(const std::string& key);
  bool camSetBootupMusic(const std::string& key, bool enable);
  std::optional<std::string> camGetDevicePassword(const std::string& key);
  bool camSetDevicePassword(const std::string& key, const std::string& password,
                            std::weak_ptr<CameraDelegate> delegate);
  bool camUpdateDevicePassword(const std::string& key, const std::string& password);
  bool camSetDeviceBrightness(int64_t brightness, const std::string& key);
  bool camSetLEDStatus(const std::string& key, int64_t mode);
  bool camSetSpeakerStatus(const std::string& key, bool enable, int64_t volume);
  bool camGetLullabyList(const std::string& key);
  bool camPlayLullaby(const std::string& key, const LullabyConfig& config);
  bool camStopLullaby(const std::string& key);
  void camAddLiveViewInfo(const DeviceWCPInfo& info);
  // Device number <-> MAC by the cloud list, compared exactly once both sides are normalised
  // (no wildcards: "*" must not pick the first device).
  std::string getTessaraNoByMAC(const std::string& mac) const;
  std::string getMACByTessaraNo(const std::string& number) const;
  // The discovery road's operations the commands use (it registers them at start-up).
  struct DiscoveryCommandSeam {
    std::function<void(const DeviceWCPInfo&)> addLiveViewInfo;
    std::function<bool(const std::string& bareMac, const std::string& password)> updatePasswordByMac;
  };
  void setDiscoveryCommandSeam(DiscoveryCommandSeam s) { discoveryCommandSeam_ = std::move(s); }
  // Device progress (firmware upgrade, Wi-Fi change, reboot) and its 60 s poll.
  static constexpr double kProgressPollInterval = 60;
  void upgradeDeviceFirmwareWithTessaraNo(const std::string& number, const std::string& mac);
  void setDeviceIsProgressing(int64_t kind, bool progressing, const std::string& number, const std::string& mac,
                              const platform::Value& info);
  bool isDeviceProgressingWithMac(int64_t kind, const std::string& mac) const;
  bool isDeviceProgressingWithTessaraNo(int64_t kind, const std::string& number) const;
  bool isDeviceProgressingTimeout(int64_t kind, const std::string& number);
  FWUpgradeStatus getFWUpgradeStatusWithDevice(const platform::Value& device) const;
  void checkDeviceProgressStatusCyclically();
  void sendCheckDeviceProgressStatusCmd();
  bool isShowDeviceProgressing(const std::string& number, std::weak_ptr<CountdownProgressDelegate> delegate);
  bool isCheckingDeviceProgressStatus() const {
    return deviceProgressStatusCheckTimer_ && deviceProgressStatusCheckTimer_->isValid();
  }
  // The account road's device-information request a poll tick ends with (it registers it).
  void setDeviceInfoRequest(std::function<void(const std::vector<std::string>&)> r) {
    deviceInfoRequest_ = std::move(r);
  }
  // ---- account roads ----
  // Sign-in, renewal and refresh of the cloud list (TessaraGlobalHandler_account.cpp).
  void signInToTessaraByAccount(const std::string& account, const std::string& password,
                                std::weak_ptr<TessaraAccountDelegate> delegate);
  void renewAccessTokenWithAccount(const std::string& account, const std::string& password,
                                   std::weak_ptr<TessaraAccountDelegate> delegate);
  void refreshDeviceList();
  bool isAccountVerified() const;
  bool isAccountVerificationExpired() const;
  // The stored account for the sign-in pages, the list cell, the launch road and binding.
  std::optional<TessaraAccountHandler::StoredAccount> getStoredAccount() const;
  // Account management; the bool answers whether the request was sent.
  bool getCurrentTessaraSiteWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate);
  void setUserAccountInfo(const TessaraAccountProfileData& profile, std::weak_ptr<TessaraAccountDelegate> delegate);
  void changeAccountEmail(const std::string& email, const std::string& password,
                          std::weak_ptr<TessaraAccountDelegate> delegate);
  void changeAccountPassword(const std::string& password, const std::string& newPassword,
                             std::weak_ptr<TessaraAccountDelegate> delegate);
  void deleteAccount(const std::string& email, const std::string& password,
                     std::weak_ptr<TessaraAccountDelegate> delegate);
  void resendVerificationEmailWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate);
  void unbindDevice(const std::string& tessaraNo, std::weak_ptr<TessaraAccountDelegate> delegate);
  // YES when the request went out (its answer follows: 265 set, 270 refused with the reason).
  bool setDeviceServiceStatus(const platform::Value& numbers, const platform::Value& services,
                              std::weak_ptr<TessaraAccountDelegate> delegate);
  void setDeviceOrder(const platform::Value& orders, std::weak_ptr<TessaraAccountDelegate> delegate);
  void getDeviceInfo(const platform::Value& numbers, std::weak_ptr<TessaraAccountDelegate> delegate);
  void setDeviceInfo(const platform::Value& info, std::weak_ptr<TessaraAccountDelegate> delegate);
  void updateAndReloadFeatureFile();
  // The discovery road's read of the cloud information of the device being bound (model, MAC,
  // whether to renew); it answers whether the read went out.
  using BindingDiscoveryRead = std::function<bool(const std::string& model, const std::string& mac, bool renew)>;
  void setBindingDiscoveryRead(BindingDiscoveryRead read) { bindingDiscoveryRead_ = std::move(read); }
  // The portal host of the device being set up (the discovery road's cloud information).
  void setSetupDeviceHostName(std::function<std::string()> host) { setupDeviceHostName_ = std::move(host); }
  void createTessaraAccount(const TessaraAccountData& account, std::weak_ptr<TessaraAccountDelegate> delegate);
  // Seconds after a refresh during a setup before the device name is written.
  static constexpr double kDeviceNameWriteDelay = 10.0;

  // Answers of the account handler.
  void onSignInSucceededWithDeviceArray(const platform::Value& list, const platform::Value& validation) override;
  void onSignInFailedWithMessage(const std::string& message) override;
  void didUpdateDeviceInfo(const platform::Value& list) override;
  void didCreateTessaraAccountFinished(bool ok, const std::string& message) override;
  void didGetUserAccountInfo(const TessaraAccountProfileData& profile) override;
  void didSetUserAccountInfo(const TessaraAccountProfileData& profile) override;
  void didChangeAccountEmail() override;
  void didChangeAccountPassword() override;
  void didDeleteAccountWithEmail() override;
  void didReceiveErrorWithMessage(const std::string& message) override;
  void didSetDeviceServiceStatusFinished(bool ok, const std::string& message) override;
  void didSetDeviceOrderFinished(bool ok, const std::string& message) override;
  void didReceiveAccountAuthentication(bool ok, const std::string& message) override;
  void didFeatureUpdatingFinished(bool ok, const std::string& message) override;
  void didUnbindDeviceFinished(bool ok, const std::optional<std::string>& message) override;
  void didGetCurrentTessaraSite(const platform::Value& site) override;
  void didGetTessaraSiteMaintenanceCode(const platform::Value& info) override;
  void didDuduvEDIServiceSetFinished(bool ok, const std::string& message) override;
  static constexpr int64_t kTagSiteMaintenance = 2327;
  bool accountRoadIsLaunched() const override { return launchTag_; }
  // ---- discovery and router roads ----
  // TessaraGlobalHandler_router.cpp: a router page's reads, changed settings and apply-and-reboot
  // through the router handler; the handler's answers become RouterResponseData for routerDelegate.
  static constexpr uint64_t kCommandRouterConfiguration = 0x10F;
  static constexpr uint64_t kCommandRouterInternet = 0x110;
  static constexpr uint64_t kCommandRouterClient = 0x111;
  static constexpr uint64_t kCommandRouterVisitHistory = 0x112;
  // An apply waiting for the router's answer (its progress shows until then).
  static constexpr uint64_t kCommandRouterApply = 0x113;
  // features: on a tablet the configuration types as numbers, on a phone the feature names.
  void routerGetConfiguration(const std::string& tessaraNo, const platform::Value& features,
                              std::weak_ptr<RouterDelegate> delegate);
  void routerGetInternet(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerGetClient(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerGetClientVisitHistory(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerClose(const std::string& tessaraNo);
  void routerAddModifiedSettings(const platform::Value& settings, const std::string& key);
  void routerRemoveModifiedSettingsForKey(const std::string& key);
  // Sends every changed group and the restart; false when they could not go out (the page says
  // so). Until the router answers, a progress shows; when it took them all the changes are cleared
  // and the reboot count-down runs; when it did not, an alert says so, the changes stay and the
  // page gets event 0x104.
  bool routerApplySettingsAndReboot(const std::string& tessaraNo, uint64_t rebootSeconds,
                                    const std::shared_ptr<platform::ui::View>& inView,
                                    std::weak_ptr<CountdownProgressDelegate> delegate);
  void didApplySettingsFinished(bool success, const RouterEventData& event) override;
  void didGetConfigurationFinished(bool success, const platform::Value& data) override;
  void didGetDNSFinished(bool success, const platform::Value& data) override;
  void didReceiveEventData(const RouterEventData& event) override;
  // The device progress store's record of a device reboot (kind 2): kind, running, {"korvono",
  // "mac"} and its information. The progress road installs the store's operation here.
  using DeviceProgressRecorder =
      std::function<void(uint64_t kind, bool running, const platform::Value& device, const platform::Value& info)>;
  void setDeviceProgressRecorder(DeviceProgressRecorder recorder) { deviceProgressRecorder_ = std::move(recorder); }
  // The router handler in use (the launch makes one on the hub's integrator; tests bring their own).
  void setRouterHandler(std::shared_ptr<RouterHanlder> handler);
  // TessaraGlobalHandler_discovery.cpp: local scans by type, the device commands of the local list,
  // the password prompt and the setup wizard through the discovery handler, and their answers as
  // WCPResponseData for wcpDelegate.
  static constexpr uint64_t kCommandScanNewDevices = 0x10D;
  static constexpr uint64_t kCommandScanSetupDevice = 0x10E;
  // A changed device password is answered this long after the device confirmed it (its services
  // restart with the new password meanwhile).
  static constexpr double kPasswordChangeAnswerDelaySeconds = 10.0;
  // Scan types 1 and 2 start this long after the request.
  static constexpr double kScanStartDelaySeconds = 1.0;
  void scanWCPDeviceByTimeInterval(double seconds, bool isCheckPW, int64_t scanType,
                                   std::weak_ptr<WCPDelegate> delegate);
  void setDevice(const DeviceWCPInfo& device, const std::string& newPassword, const std::string& originPassword,
                 std::weak_ptr<WCPDelegate> delegate);
  void checkDeviceInternetConnectivity(const DeviceWCPInfo& device, double seconds,
                                       std::weak_ptr<WCPDelegate> delegate);
  void getDeviceTessaraInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate);
  void getDeviceNetworkInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate);
  void checkDevicePasswordCorrect(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate);
  static constexpr uint64_t kCommandPrepareLiveView = 0x10C;
  // Reads the device's network settings and then registers it as a local camera (answer 0x10D).
  void prepareLiveViewInfo(const DeviceWCPInfo& device, std::weak_ptr<WCPDelegate> delegate);
  void setDevice(const DeviceWCPInfo& device, const std::shared_ptr<const tsiDeviceNetInfo>& internetType,
                 std::weak_ptr<WCPDelegate> delegate);
  bool isDevicePasswordSaved(const DeviceWCPInfo& device);
  bool saveDevice(const DeviceWCPInfo& device, const std::string& password, int location);
  std::optional<std::string> getDevicePasswordWithMac(const std::string& mac);
  bool removePasswordInLocation(int location, const std::string& mac);
  void onDiscoverDeviceByWCP(const std::optional<std::vector<DeviceWCPInfo>>& devices) override;
  void didSetDevicePasswordFinished(bool success, const std::string& message) override;
  void didGetDeviceInternetConnectivity(bool success, const std::string& message) override;
  void didGetDeviceInternetInfoFinished(bool success, const std::string& message) override;
  void didGetDeviceTessaraInfoFinished(bool success, const std::string& message) override;
  void didSetDeviceInternetTypeFinished(bool success, const std::string& message) override;
  void didCheckDevicePasswordFinished(bool success, const std::string& message) override;
  // The discovery handler in use (the launch makes one on the hub's integrator; tests bring their own).
  void setWCPHandler(std::shared_ptr<WCPHandler> handler);
  bool hasPasswordChangeAnswerPending() const { return passwordChangeTimer_ && passwordChangeTimer_->isValid(); }
  // ---- list progress ----
  // TessaraGlobalHandler_listprogress.cpp: Wi-Fi results of a device array (a list, or the device
  // information the poll asked for); the flag also runs the device's first-tap check on success.
  void handleWiFiSettingStatus(const platform::Value& devices, bool checkFirstTap);
  void didReceiveFWUpgradeInfo(const platform::Value& info) override;
  // ---- binding ----
  // TessaraGlobalHandler_binding.cpp: binds a device found on the local network to the account,
  // signing in again first when signed out; the answer is 0x106 with the new list or 0x107.
  void bindDevice(const DeviceWCPInfo& device, std::weak_ptr<TessaraAccountDelegate> delegate);
  void didDeviceBindingFinished(bool success, const std::string& message) override;
  void didDeviceBindingFailedWithDFPError() override;
  static constexpr double kBindingRefreshDelay = 6.0;
  // The user has seen this local device: its record in the local container loses its new flag and
  // the container is archived for later launches.
  void setDeviceDiscovered(const DeviceWCPInfo& device);
  // ---- device pages ----
  // A page that leaves gives up its own registration for the key only: when another page holds
  // the key by now (or nothing does), the table, the hub's current camera screen and the key's
  // registration with the integrator stay as they are.
  void camRemoveDelegate(uint64_t type, const std::string& key, const CameraDelegate* page);

 private:
  void init();
  std::shared_ptr<platform::ui::Window> firstWindow() const;
  // The background of a new display: the first window, or a transparent view over inView's area.
  void chooseBackground(uint64_t type, const std::shared_ptr<platform::ui::View>& inView);
  void removeHubBackground();
  std::shared_ptr<platform::ui::View> backgroundView() const;
  void stopProgressTimeout();
  void countdownTick();
  void finishCountdown();
  void stopCountdownTimers();
  void clearFullDuplexAndIndicators();
  void showCustomProgressHUD(bool success, const std::string& text, double seconds);
  void closeCountdown(uint64_t type, const std::optional<std::string>& prompt,
                      const std::shared_ptr<platform::ui::View>& inView);
  void answerAccountDelegate(uint64_t event);
  // Back to the main tabs (phones) or the cloud list (tablets) after a sign-out answer.
  void returnToTabsAfterSignOut();
  void switchListsAfterAccountChange(uint64_t tabletMode, bool newData);
  struct RootTransition {
    bool push;
    std::shared_ptr<platform::ui::ViewController> page;
  };
  void runNextRootTransition();
  void startPush(const std::shared_ptr<platform::ui::ViewController>& page);
  void startPop(const std::shared_ptr<platform::ui::ViewController>& page);
  void rootTransitionDone();

  std::shared_ptr<TessaraServiceIntegrator> tsi_;
  std::shared_ptr<CameraHandler> cameraHandler_;
  std::weak_ptr<CameraDelegate> cameraDelegate_;
  std::unique_ptr<std::map<std::string, std::weak_ptr<CameraDelegate>>> dictCamerDelegate_;
  std::shared_ptr<WCPHandler> wcpHandler_;
  std::weak_ptr<WCPDelegate> wcpDelegate_;
  std::shared_ptr<RouterHanlder> routerHandler_;
  std::weak_ptr<RouterDelegate> routerDelegate_;
  std::shared_ptr<NVRHandler> nvrHandler_;
  std::shared_ptr<TessaraAccountHandler> tessaraAccountHandler_;
  std::weak_ptr<TessaraAccountDelegate> tessaraAccountDelegate_;
  std::weak_ptr<RecordingDelegate> recordingDelegate_;
  std::shared_ptr<DeviceProgressHandler> deviceProgressHandler_;
  std::weak_ptr<CountdownProgressDelegate> progressHUDDelegate_;
  std::shared_ptr<platform::Timer> deviceProgressStatusCheckTimer_;
  uint64_t currExecuteCommand_ = kCommandNone;
  std::optional<DeviceWCPInfo> currDeviceWCPInfo_;
  std::optional<std::string> currLocalDeviceMac_;
  std::optional<std::string> currRemoteDeviceMac_;
  bool renewDFP_ = false;
  std::string strExecutingTimeoutMessage_;
  std::shared_ptr<platform::ui::View> vProgressHudInvisibleBackground_;
  std::shared_ptr<platform::Timer> timerProgressHUDTimout_;
  uint64_t progressTimeoutCommand_ = 0;  // the command the running time-out was armed for
  int32_t iProgressHUDStackCount_ = 0;
  int32_t iProgressCountDownCount_ = 0;
  uint64_t ipCamType_ = 0;
  bool launchTag_ = false;
  bool preLogin_ = false;
  // Recording engine state: made and released here, used by the recording engine.
  std::optional<std::string> volumeFilterKorvoNumber_, currLRConnectedKorvoNumber_;
  std::shared_ptr<DeviceObject> currDeviceObject_;
  // Cached events and segments per camera and recording type (the two services never share one).
  std::unique_ptr<std::map<RecordingKey, RecordingCacheEntry>> dicEventData_, dicRecordData_;
  std::unique_ptr<std::mutex> dicRecordingUpdateStatusLock_;
  // Under the lock: device number -> {notification name -> "hasNewData"}.
  std::unique_ptr<platform::Value> dicRecordingUpdateStatus_;
  // Under the lock: which update made a device's entry, so its time-out ends only that one.
  std::map<std::string, uint64_t> updateGenerations_;
  uint64_t updateGeneration_ = 0;
  std::unique_ptr<std::vector<std::shared_ptr<LocalRecordingDevObject>>> arUnbindedCameras_;
  bool isLRNeedInitial_ = false;
  // Recorded range of each timeline opened, by camera and recording type.
  std::map<RecordingKey, TimelineRange> timelineRanges_;
  // The connection being opened and everyone waiting for it.
  bool lrLoggingIn_ = false;
  std::vector<std::function<void(bool)>> onLocalRecordingDeviceInitCompletionBlock_;
  // Pending local recording requests, answered in the order they were asked.
  std::deque<PendingLRQuery> onRecordingTimelineQueryCompletionBlock_, onRecordingEventQueryCompletionBlock_,
      rangeQueries_;
  std::deque<std::function<void(bool, const platform::Value&)>> playlistQueries_, previewQueries_;
  std::vector<std::shared_ptr<::Recorder>> recorders_;
  std::string recordingServiceMessage_;
  std::weak_ptr<platform::Timer> serviceChangeWait_;
  // Cloud lists being fetched per camera, with what waits for both of them.
  std::map<std::string, CloudFetch> cloudFetches_;
  std::shared_ptr<platform::Timer> recordingUpdateTimer_;
  std::weak_ptr<LiveViewRecordingDelegate> liveViewRecordingDelegate_;
  bool isNeedRefresh_ = false, isNeedReSelect_ = false, isNeedShowModifyPrompt_ = false;
  bool isNeedCheckAccountInfo_ = false;
  bool isCountDownProgressHUDShowing_ = false;
  bool isAuthenticationInvalid_ = false;
  bool isInSetupFlow_ = false;
  bool isCountForRatting_ = false;
  int32_t currLocalDeviceIndex_ = kNoDeviceIndex, currRemoteDeviceIndex_ = kNoDeviceIndex;
  std::shared_ptr<tessaraliteMainTabBarController> mainTabBarController_;
  std::shared_ptr<tessaraBaseNavigationController> mainNavigationController_;
  std::shared_ptr<tessaraPadRootViewController> mainRootController_;
  std::shared_ptr<platform::ui::ViewController> settingTableViewController_;
  std::shared_ptr<platform::ui::ViewController> newsViewController_;
  std::shared_ptr<tessaraDevices> localDevice_, remoteDevice_;
  platform::Value arNetworkInterfaceInfo_ = platform::Value::array();
  platform::Value dicMobilePages_, dicAppList_;
  uint64_t uiRelayCountdown_ = 0;
  std::optional<std::string> currentSetupDevMac_, currentSetupDevModel_, currentSetupDevPinCode_, currentSetupDevSSID_,
      currentCameraSSID_;
  uint64_t currentSetupQIGType_ = 0;

  // Count-down display: the clock time it started, the seconds it had left and its total.
  std::shared_ptr<platform::Timer> countdownTimer_, countdownEndTimer_;
  std::shared_ptr<platform::ui::ProgressHUD> standardHUD_;
  double countdownStartedAt_ = 0, countdownRemaining_ = 0, countdownTotal_ = 0;
  uint64_t countdownType_ = 1;
  std::optional<std::string> countdownPrompt_;
  std::shared_ptr<platform::ui::View> countdownView_;
  std::shared_ptr<platform::ui::ProgressHUD> countdownHUD_;
  // The custom success/error display and its closing call.
  std::shared_ptr<platform::ui::ProgressHUD> customHUD_;

  std::deque<RootTransition> rootTransitions_;
  bool rootTransitionRunning_ = false;
  bool observing_ = false;

  // ---- recording engine ----
 public:
  // TessaraGlobalHandler_recording.cpp: cameras by recording service, service changes, the local
  // recording connection and the bookkeeping of cloud data updates. _timeline.cpp: timeline rows.
  // _recordingqueries.cpp: event pages, history, addresses and the local recording answers.
  // Recording types: 0 cloud recording, 1 local recording. Moments are seconds since 1970; cloud
  // records carry milliseconds, which only recordingMoment() and its kin turn into seconds.
  using RecordingAnswerTarget = std::weak_ptr<RecordingDelegate>;
  static constexpr uint64_t kCommandRecordingService = 0x116;  // a service change runs (130 s)
  static constexpr uint64_t kCommandUnbindedCameras = 0x117;   // the unbound-camera list (180 s)
  // Service types: 0 cloud cameras that could subscribe, 1 subscribed cloud cameras, 2 local
  // recording cameras not yet paired, 3 paired ones.
  std::vector<std::shared_ptr<DeviceObject>> getCameraByRecordingServiceType(uint64_t type);
  // The application menu offers no recording entry yet.
  bool isSupportRecordingService(uint64_t /*type*/) const { return false; }
  bool isDeviceSubscribedRecordingService(uint64_t type, const std::string& mac) const;
  bool isRecordingSubscribed(uint64_t type) const;
  bool isAnyRecordingDeviceReadyToUse(uint64_t type);
  // Cloud: a subscribed camera that is online. Local: a paired camera whose recorder is online.
  bool isDeviceAvailableForShowingRecordingData(uint64_t type, const std::string& no) const;
  bool isDeviceUpdatingRecodingData(uint64_t type, const std::string& no) const;
  bool updateRecordingDataWithDevices(const std::vector<std::string>& numbers, uint64_t type);
  // Cloud plans (type 0): answers one 256 once the reloaded device list is in, 257 with the cloud's
  // message when the change is refused.
  void setRecordingService(const std::vector<tsiCNVRService>& services, uint64_t type, RecordingAnswerTarget d);
  // Local recording (type 1): the first configuration is written (enabled) or unbound (disabled).
  void setRecordingService(const std::vector<std::shared_ptr<LocalRecordingConfig>>& configs, uint64_t type,
                           RecordingAnswerTarget d);
  void getAvailableVolumesWithKorvoNo(const std::string& no, bool isPairing, RecordingAnswerTarget d);
  void getPairingConfigWithKorvoNo(const std::string& no, RecordingAnswerTarget d);
  void getLocalRecordingAllConfigWithKorvoNo(const std::string& no);
  void getUnbindedCameraByIsCache(bool fromCache, RecordingAnswerTarget d);
  void logoutLocalRecordingService(const std::string& no);
  // Runs the completion with YES once the connection to the device is open (at once when it is).
  void initLocalRecordingDeviceWithKorvoNumber(const std::string& no, bool isSetting,
                                               std::function<void(bool)> completion);
  // 0 finished without new data, 1 finished with new data, 2 still waiting for the other name.
  int isRecordingUpdateFinished(const std::string& no, const std::string& name, int64_t hasNewData);
  void didTriggerAccountDevices() override;
  const std::vector<std::shared_ptr<::Recorder>>& recorders() const { return recorders_; }
  const std::shared_ptr<DeviceObject>& currDeviceObject() const { return currDeviceObject_; }
  const std::optional<std::string>& currLRConnectedKorvoNumber() const { return currLRConnectedKorvoNumber_; }

  // ---- timeline ----
  // Interval types: 1 an hour, 2 three minutes, 3 one second (0: a day, for completeness).
  void initTimeLineWithDevObject(const std::shared_ptr<DeviceObject>& camera, uint64_t recordingType, int64_t planType,
                                 RecordingAnswerTarget d);
  void getTimeLineDataWithKorvoNo(const std::string& no, double timestamp, uint64_t intervalType,
                                  uint64_t recordingType, int64_t planType, uint64_t dataType, RecordingAnswerTarget d);
  bool clearTimeLineDataWithKorvoNo(const std::string& no, uint64_t recordingType);
  // The cached lists (the cloud's arrive through loadCloudRecordingData).
  std::vector<tsiEventInfo> getEventDataWithKorvoNo(const std::string& no, uint64_t recordingType,
                                                    int64_t planType) const;
  std::vector<tsiTimelineInfo> getRecordDataWithKorvoNo(const std::string& no, uint64_t recordingType) const;
  // Events with start <= moment < end, newest first.
  std::vector<tsiEventInfo> getEventListFromDBDataWithStartTime(double start, double end, const std::string& no,
                                                                uint64_t recordingType, int64_t planType) const;
  std::vector<tsiTimelineInfo> getRecordListFromDBDataWithStartTime(double start, double end, uint64_t recordingType,
                                                                    const std::string& no) const;
  double getRecordingOldestTimestampByKorvoNo(const std::string& no, uint64_t recordingType) const;
  double getTimelineInitialTimestamp(const std::string& no, uint64_t recordingType) const;
  bool queryLocalRecordingTimelineDataWithKorvoNumber(const std::string& no, double start, double end,
                                                      std::function<void(bool)> completion);
  // Fetches the camera's cloud events and segments unless cached; done runs once both are in.
  void loadCloudRecordingData(const std::string& no, int64_t planType, std::function<void()> done);
  // {end, start} of the interval holding the moment, in the phone's time zone.
  static std::pair<double, double> intervalOfMoment(double moment, uint64_t intervalType);
  static double intervalStep(uint64_t intervalType);
  // An event's or a segment's moments in seconds, by the recording type of the record.
  static double recordingMoment(const std::string& value, uint64_t recordingType);
  static double recordingMoment(const tsiEventInfo& e, uint64_t recordingType) {
    return recordingMoment(e.timestamp, recordingType);
  }
  // Local midnight of the day holding the moment, and of the day after it.
  static double startOfDay(double moment);
  static double startOfNextDay(double dayStart);
  // The phone's clock in seconds since 1970 (tests set their own; none: the system clock).
  static double recordingNow();
  static void setRecordingClock(std::function<double()> clock);

  // ---- queries ----
  // Up to 30 events before the moment, newest first (from the cache).
  std::vector<tsiEventInfo> getEventListDataWithKorvoNo(const std::string& no, uint64_t recordingType, int64_t planType,
                                                        double timestamp) const;
  // Answer 261 with `days` calendar days ending with the day of endDate, newest first.
  void getEventHistoryWithKorvoNo(const std::string& no, double endDate, uint64_t days, uint64_t recordingType,
                                  int64_t planType, RecordingAnswerTarget d);
  // Address types: 0 a preview picture, 2 and 3 a playlist. Answer 260.
  void getURLFromTime(double from, double to, const std::string& no, uint64_t urlType, uint64_t recordingType,
                      RecordingAnswerTarget d);
  void queryLocalRecordingURLWithKorvoNumber(const std::string& no, double from, double to, uint64_t urlType,
                                             uint64_t recordingType,
                                             std::function<void(bool, const platform::Value&)> completion);
  bool queryLocalRecordingEventDataWithKorvoNumber(const std::string& no, double start, double end,
                                                   std::function<void(bool)> completion);
  void onTSILR(int64_t code, const std::any& param) override;
  void onTSILR(int64_t code, const std::any& param, const std::string& korvoNo) override;

 private:
  void answerRecording(const RecordingAnswerTarget& target, uint64_t event, std::any data, uint64_t recordingType,
                       std::string message = {});
  void answerRecordingSlot(uint64_t event, std::any data, uint64_t recordingType, std::string message = {});
  const platform::Value* cloudDeviceByNumber(const std::string& no) const;
  std::string recorderNumberOf(const std::string& cameraNo) const;
  void finishLRConnection(bool success);
  void endUpdateEntry(const std::string& no, bool hasNewData);
  void postRecordingUpdateStatus(const std::string& no, int result);
  void recordUpdate(const std::string& no, const char* name, bool hasNewData);
  void answerTimelineRows(const std::string& no, double timestamp, uint64_t intervalType, uint64_t recordingType,
                          int64_t planType, uint64_t dataType, const RecordingAnswerTarget& d);
  platform::Value timelineRow(double start, double end, uint64_t intervalType, int64_t planType, uint64_t recordingType,
                              const std::string& no) const;
  platform::Value eventMarks(double start, double end, uint64_t intervalType, uint64_t recordingType,
                             const std::string& no, int64_t planType) const;
  void fetchLocalRecordingRows(const std::string& no, double spanStart, double spanEnd, const RecordingAnswerTarget& d,
                               uint64_t recordingType);
  void answerEventHistory(const std::string& no, double spanStart, double spanEnd, uint64_t days,
                          uint64_t recordingType, int64_t planType, const RecordingAnswerTarget& d);
  void handleVolumes(const platform::Value& p);
  void handleUnbindedCameras(const platform::Value& p, bool success);
  void handleRecordRange(const platform::Value& p, const std::string& no);
  void serviceChangeAnswerLater(bool success);
  const RecordingCacheEntry* cacheOf(const std::map<RecordingKey, RecordingCacheEntry>* map, const std::string& no,
                                     uint64_t type) const;
  // ---- launch ----
  // Launch by another application of the maker (TessaraGlobalHandler_launch.cpp).
 public:
  // Reads the URL and dispatches its event; false when the launch was ignored. A URL that does not
  // read completely (a value missing, too few fields, not deciphering) changes nothing; an unknown
  // launch id only shows the warning.
  bool startLaunch(const std::string& url);
  // The launch URL read with the launch key, or none (the reason in error).
  static std::optional<TessaraLauncher> readLaunchURL(const std::string& url, launchargs::LaunchError* error = nullptr);
  void switchToLoginView();
  static std::optional<std::vector<std::string>> decryptData(const std::string& base64, const std::string& key);
  static std::optional<std::string> encryptSchemeArguments(const std::vector<std::string>& fields);
  bool isVaildLID(const std::string& lid) const;
  void invaildLaunch();
  // The answers to the caller ("back" with "", "1", "2").
  void callBackToInitiater();
  void invaildTessaraNo();
  void needThrirdPartyApp();
  const std::string& launcherURL() const { return launcherURL_; }
  const std::optional<TessaraLauncher>& launcherData() const { return launcherData_; }
  // What a launch needs of the account road: the cloud list with the caller's site and token, and
  // the token renewal with the stored account. The road installs them; unset, nothing is sent.
  struct LaunchAccountRoad {
    std::function<void(const std::string& site, const std::string& accessToken)> refreshDeviceListWithSite;
    std::function<void(const std::string& account, const std::string& password,
                       std::weak_ptr<TessaraAccountDelegate> delegate)>
        renewAccessTokenWithAccount;
  };
  void setLaunchAccountRoad(LaunchAccountRoad road) { launchAccountRoad_ = std::move(road); }
  // The hub's own answer while it waits for the token renewal.
  void onLaunchAccountAnswer(const TessaraAccountResponseData& data);
  // The recording engine's entry for "cloud_nvr_time" and "cloud_nvr_event": passed on as
  // "DuduvEDIDataStatusNotification" with the same user information.
  void onReceiveRecordingUpdateNotification(const platform::Notification& n);
  // ---- cloud device list ----
  // The account check before a cloud device opens (TessaraGlobalHandler_devicelist.cpp): on a
  // tablet a device still rebooting shows its count-down to the delegate instead; otherwise the
  // delegate is kept, the check goes out and the display shows while it runs. The answer is 0x10C
  // (confirmed) or the hub's authentication alert (2321).
  // The count-down's delegate is the account delegate when it is also a CountdownProgressDelegate.
  void checkAccountAuthentication(const platform::Value& device, std::weak_ptr<TessaraAccountDelegate> delegate);

 private:
  void goLiveView();
  void goBack();
  void renewAccessToken();
  void sendLaunchAnswer(const std::string& event, const std::string& accessToken, const std::string& code);
  std::string launcherURL_;
  std::optional<TessaraLauncher> launcherData_;
  LaunchAccountRoad launchAccountRoad_;
  std::shared_ptr<TessaraAccountDelegate> launchAccountAnswer_;
  // ---- camera road ----
  void renameFromEvent(const std::string& key, const platform::Value& param);
  void countRatingOnFrame();
  SetupDeviceInfoRequest setupDeviceInfoRequest_;
  void redrawDeviceLists();
  void showCommandProgress(bool accepted);
  DiscoveryCommandSeam discoveryCommandSeam_;
  std::function<void(const std::vector<std::string>&)> deviceInfoRequest_;
  // ---- account roads ----
  void answerAccount(uint64_t event, std::string message = {}, std::any data = {});
  void hideAccountProgress();
  // Refreshes the lists the screens show after a new cloud list.
  void refreshDeviceLists();
  std::shared_ptr<platform::Timer> deviceNameWriteTimer_;
  BindingDiscoveryRead bindingDiscoveryRead_;
  std::function<std::string()> setupDeviceHostName_;
  // ---- discovery and router roads ----
  DeviceProgressRecorder deviceProgressRecorder_;
  void routerErrorAlert(const RouterEventData& event, bool withDelegate, int64_t tag);
  void answerWCP(uint64_t event, const std::string& message, std::any data = {});
  std::shared_ptr<platform::Timer> passwordChangeTimer_, scanStartTimer_;
  // A page's router read (taking the slot and sending) runs at once while the command slot is the
  // router's; asked while another request holds it, it is kept (the newest one) and run once the
  // slot is the router's again.
  void routerRead(std::weak_ptr<RouterDelegate> asker, std::function<void()> read);
  void startWaitingRouterRead();
  void dropWaitingRouterRead();
  std::function<void()> waitingRouterRead_;
  std::weak_ptr<RouterDelegate> waitingRouterReader_;
  std::shared_ptr<platform::Timer> routerReadWaitTimer_;
  int routerReadWaitTicks_ = 0;
  // The apply waiting for the router's answer: what its count-down needs.
  struct PendingRouterApply {
    std::string tessaraNo;
    uint64_t rebootSeconds = 0;
    std::weak_ptr<platform::ui::View> inView;
    std::weak_ptr<CountdownProgressDelegate> delegate;
  };
  std::optional<PendingRouterApply> pendingRouterApply_;
  // ---- list progress ----
  void processListProgress(const platform::Value& list);
  void handleListFirmwareResults(const platform::Value& list);
  void expireListReboots(const platform::Value& list);
  void markCloudDevicesUpToDate(const std::string& number);
  std::weak_ptr<platform::ui::AlertViewDelegate> progressAlertDelegate();
  // ---- binding ----
  bool readBindingInfo(const std::string& model, const std::string& mac, bool renew);
  std::string setupDeviceHostName() const;
  void bindWithRegistrationInfo();
  void failBinding(const std::string& message);
  std::shared_ptr<platform::Timer> bindingRefreshTimer_;
};
