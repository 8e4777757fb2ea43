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
#include "NVRHandler.h"
#include "ResponseRecords.h"
#include "RouterHanlder.h"
#include "TessaraAccountHandler.h"
#include "WCPHandler.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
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
  bool hasRecordingCaches() const { return dicEventData_ && dicRecordData_ && dicRecordingUpdateStatus_; }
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
  void setCurrentSetupDevMac(std::optional<std::string> v) { currentSetupDevMac_ = std::move(v); }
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

  // ---- discovery and router roads ----
  // TessaraGlobalHandler_router.cpp: a router page's reads, changed settings and apply-and-reboot
  // through the router handler; the handler's answers become RouterResponseData for routerDelegate.
  static constexpr uint64_t kCommandRouterConfiguration = 0x10F;
  static constexpr uint64_t kCommandRouterInternet = 0x110;
  static constexpr uint64_t kCommandRouterClient = 0x111;
  static constexpr uint64_t kCommandRouterVisitHistory = 0x112;
  // features: on a tablet the configuration types as numbers, on a phone the feature names.
  void routerGetConfiguration(const std::string& tessaraNo, const platform::Value& features,
                              std::weak_ptr<RouterDelegate> delegate);
  void routerGetInternet(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerGetClient(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerGetClientVisitHistory(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate);
  void routerClose(const std::string& tessaraNo);
  void routerAddModifiedSettings(const platform::Value& settings, const std::string& key);
  void routerRemoveModifiedSettingsForKey(const std::string& key);
  void routerApplySettingsAndReboot(const std::string& tessaraNo, uint64_t rebootSeconds,
                                    const std::shared_ptr<platform::ui::View>& inView,
                                    std::weak_ptr<CountdownProgressDelegate> delegate);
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
  int32_t iProgressHUDStackCount_ = 0;
  int32_t iProgressCountDownCount_ = 0;
  uint64_t ipCamType_ = 0;
  bool launchTag_ = false;
  bool preLogin_ = false;
  // Recording engine state: made and released here, used by the recording engine.
  std::optional<std::string> volumeFilterKorvoNumber_, currLRConnectedKorvoNumber_;
  std::any currDeviceObject_;
  double timelineInitialTimestamp_ = 0, timelineEarliestDataTimestamp_ = 0;
  std::unique_ptr<platform::Value> dicEventData_, dicRecordData_;
  std::unique_ptr<std::mutex> dicRecordingUpdateStatusLock_;
  std::unique_ptr<platform::Value> dicRecordingUpdateStatus_;
  std::unique_ptr<std::vector<platform::Value>> arUnbindedCameras_;
  bool isLRNeedInitial_ = false;
  std::function<void()> onLocalRecordingDeviceInitCompletionBlock_, onRecordingTimelineQueryCompletionBlock_,
      onRecordingEventQueryCompletionBlock_, onRecordingURLQueryCompletionBlock_;
  double timelineTrimAnchorStart_ = 0, timelineTrimAnchorEnd_ = 0;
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

  // ---- discovery and router roads ----
  DeviceProgressRecorder deviceProgressRecorder_;
  void routerErrorAlert(const RouterEventData& event, bool withDelegate, int64_t tag);
  void answerWCP(uint64_t event, const std::string& message, std::any data = {});
  std::shared_ptr<platform::Timer> passwordChangeTimer_, scanStartTimer_;
};
