#pragma once
// The one door of the application to the cloud account and every device. The hub creates exactly
// one at launch (initService) and keeps it for the life of the process; the per-area handlers call
// its operations, and answers travel back through the seven delegate interfaces of TSIDelegates.h
// as event codes with an error text and a parameter. Every request returns at once (YES/NO); the
// integrator never throws at its callers.
//
// Threads: everything here runs on the main run loop's thread (the handlers call in there, and the
// tunnel worker, the controllers, the extractors' decoded frames and the timers deliver there), so
// the registry, the release queue and the device records are used without locks.
//
// The class is large; its implementation is split by area:
//   TessaraServiceIntegrator.cpp             start and stop, registry and key rule, bundle text,
//                                            feature-file readiness
//   TessaraServiceIntegrator_errors.cpp      the event error text
//   TessaraServiceIntegrator_devicelog.cpp   device logs to the signalling service
//   TessaraServiceIntegrator_teardown.cpp    per-device teardown and the automatic restore
//   TessaraServiceIntegrator_extractors.cpp  delayed release of H.264 frame extractors, HLS switch
//   TessaraServiceIntegrator_tunnels.cpp     asking for and closing a device's tunnel
#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TSIDelegates.h"
#include "FeatureManager.h"
#include "OpenAccessAPI.h"
#include "TSIModuleInterfaces.h"
#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "tessaraDevice.h"

class TessaraServiceIntegrator : public TSITunnelWorkerDelegate,
                                 public myH264VideoFrameExtractorDelegate,
                                 public std::enable_shared_from_this<TessaraServiceIntegrator> {
 public:
  // The version printed at start, and the library version that opens every event error text.
  static constexpr double kServiceVersion = 2.42;
  static constexpr double kLibraryVersion = 0.7;
  // Trace bit of the integrator (module trace).
  static constexpr uint64_t kTrace = 0x80;
  // A key shorter than this is a cloud device number; a longer one a MAC address.
  static constexpr size_t kMacKeyLength = 9;
  // Automatic restore after a relay session end or a video failure.
  static constexpr double kRestoreDelaySeconds = 2.0;
  // Released extractors are kept at least this long, and the release queue is walked this often.
  static constexpr std::chrono::seconds kExtractorKeep{10};
  static constexpr double kReleaseTimerSeconds = 10.0;
  // Path requests made by the integrator time out after this many seconds.
  static constexpr uint64_t kTunnelTimeoutSeconds = 20;
  // Relay tunnels per device of the integrator's tunnel worker.
  static constexpr uint64_t kRelayTunnels = 2;

  // Area field of the event error text: who reports the event.
  enum Area : uint64_t { kAreaTunnel = 2, kAreaRecorder = 3, kAreaRouter = 4, kAreaCamera = 5 };

  // Sign-in event of a loaded feature file: {"status": "1"} or {"status": "0"}.
  static constexpr int64_t kEventFeatureFileReady = 0x10C;

  // What the device log tells about the phone: the system version and the machine identifier.
  // Taken from uname() unless the application sets them.
  struct AppFacts {
    std::string systemVersion;
    std::string machine;
  };

  // The error text of a tunnel, recorder, router or camera event: `full` (with the device
  // property) goes into the device log, `forDelegate` (the full text without its last five
  // characters) to the delegate.
  struct EventErrorText {
    std::string full;
    std::string forDelegate;
  };

  static std::shared_ptr<TessaraServiceIntegrator> initService(TSIModuleFactories factories = {});
  explicit TessaraServiceIntegrator(TSIModuleFactories factories);
  ~TessaraServiceIntegrator() override;
  TessaraServiceIntegrator(const TessaraServiceIntegrator&) = delete;
  TessaraServiceIntegrator& operator=(const TessaraServiceIntegrator&) = delete;

  // Called by the hub when it shuts down: stops the timers and restores, tears every cloud device
  // down and unregisters it, stops every queued extractor, forgets the lists. The tunnel worker,
  // the signalling connection and the feature file stay.
  void releaseService();

  void setIsLoginSameAccount(bool on) { isLoginSameAccount = on; }
  void setAppUUID(std::string uuid) { _appUuid = std::move(uuid); }
  void setAppFacts(AppFacts facts) { appFacts_ = std::move(facts); }
  const AppFacts& appFacts() const { return appFacts_; }

  // "<bundle name>/<bundle version> iOS"; escaped, every character outside the URL's unreserved
  // ones (letters, digits, "-._~") becomes %XX per UTF-8 byte.
  static std::string getBundleInfo(bool escape);

  // ---- registry ----
  // By the key rule, with the delegate-and-online check on.
  std::shared_ptr<tessaraDevice> findDevice(std::string_view key) const;
  // By the key rule; with the check on, a record matches only when checkDelegateAndStatus accepts
  // it, and the search goes on past one that does not.
  std::shared_ptr<tessaraDevice> findDevice(std::string_view key, bool checkDelegate) const;
  // The device_info of the first cloud record with that number (no check, cloud list only).
  std::optional<platform::Value> findDeviceInfo(std::string_view tessaraNo) const;
  // YES when the record holds a delegate and its "online" is not the text "0" (none counts as online).
  static bool checkDelegateAndStatus(const tessaraDevice& device);

  // ---- event error text ----
  // Six fields "%.2f_%X_%X_%X_%llX_%04X": library version, connection type (relay written 4),
  // area, the event code's low bits, the sub-code, the device property (low 32 bits).
  static EventErrorText eventErrorText(int64_t connType, Area area, uint64_t lowBits, uint64_t subCode,
                                       uint64_t property);
  // Five fields, sent as they are (talk-back events and the registration failure).
  static std::string shortEventErrorText(int64_t connType, Area area, uint64_t lowBits, uint64_t subCode);
  // Per area: tunnel events take code & 0xF and the worker's error code & 0xFF; camera controller
  // events code & 0x3F and the absolute value of the controller's error code; talk-back events
  // code & 0x1F and 0 (area camera).
  static EventErrorText tunnelErrorText(const tessaraDevice& device, int64_t event, int64_t workerErrorCode);
  static EventErrorText cameraErrorText(const tessaraDevice& device, int64_t event, int64_t controllerErrorCode);
  static std::string talkbackErrorText(const tessaraDevice& device, int64_t event);
  // Always "0.70_0_2_2_0".
  static std::string registrationFailureText();

  // ---- device log ----
  // Sends one device log for a cloud device that is found with its delegate and not offline;
  // otherwise, or without a signalling connection, nothing.
  void sendLogWithKorvoId(std::string_view tessaraNo, std::string_view authKey, bool status, int64_t connType,
                          std::string_view message);
  // The same for a record, with its current key and connection type.
  void sendDeviceLog(const tessaraDevice& device, bool status, std::string_view message);
  // The request text of a device log (without sending it).
  std::string deviceLogText(std::string_view tessaraNo, bool status, int64_t connType, std::string_view message) const;

  // ---- teardown and restore ----
  // Tears the first cloud record with the number down: tunnel state, controller, extractor (to the
  // release queue), talk-back, queued commands. Local cameras are not touched.
  void releaseController(std::string_view tessaraNo);
  // Brings a dropped camera connection back (or rebuilds the tunnel); does nothing for a record no
  // longer in the registry.
  void restoreConn(const std::shared_ptr<tessaraDevice>& device);
  // restoreConn after kRestoreDelaySeconds, cancelled by cancelRestores (sign-out, refresh,
  // releaseService) and by the integrator's end.
  void scheduleRestore(const std::shared_ptr<tessaraDevice>& device);
  void cancelRestores();
  size_t pendingRestores() const;

  // ---- extractor release ----
  // Hands an extractor to the release queue (none: the release timer's own call). Walks the queue
  // first and stops every extractor queued kExtractorKeep or longer ago.
  void onTimertoReleaseH264(const std::shared_ptr<myH264VideoFrameExtractor>& extractor);
  // Whether the feature file lists "HLS" for the record's model; NO until the feature file exists.
  bool isEnableHLS(const tessaraDevice& device) const;
  size_t releaseQueueSize() const { return _h264Array.size(); }
  bool releaseTimerRunning() const { return _releaseH264Timer && _releaseH264Timer->isValid(); }

  // ---- tunnels ----
  // Asks the tunnel worker for a path to the device (each cloud record of the number in turn until
  // one is accepted); YES when accepted.
  bool buildTunnel(std::string_view tessaraNo);
  // Closes an enabled tunnel: stops the relay and tears the device down; NO when none was up.
  bool closeTunnel(std::string_view tessaraNo);
  // A new tunnel worker and signalling connection (at every sign-in result).
  void renewTunnelWorker();
  // Drops the cloud records as sign-out, refresh and releaseService do: pending restores are
  // cancelled, every device is torn down (its extractor to the release queue) and unregistered
  // from the tunnel worker (terminate passed on), and the cloud list is emptied.
  void releaseCloudDevices(bool terminate);

  // ---- feature file ----
  void onFeatureManagerEvent(int32_t status);

  // ---- delegates of the areas without a device ----
  void setLoginDelegate(std::weak_ptr<TSILoginDelegate> d) { _loginDelegate = std::move(d); }
  void setWCPDelegate(std::weak_ptr<TSIWCPDelegate> d) { _wcpDelegate = std::move(d); }
  void setLRDelegate(std::weak_ptr<TSILRDelegate> d) { _lrDelegate = std::move(d); }
  void setVideoRecorderDelegate(std::weak_ptr<TSIVideoRecorderDelegate> d) { _recorderDelegate = std::move(d); }

  // ---- state the other areas share ----
  using DeviceList = std::vector<std::shared_ptr<tessaraDevice>>;
  DeviceList& loginResult() { return _loginResult; }
  DeviceList& localDevice() { return _localDevice; }
  const std::string& uuidStr() const { return uuidStr_; }
  const std::shared_ptr<TSITunnelWorker>& theWorker() const { return _theworker; }
  const std::shared_ptr<TSISignalingConnection>& logModule() const { return _logmodule; }
  const TSIModuleFactories& factories() const { return factories_; }
  bool checkConfigReady() const { return isCheckConfigReady; }
  bool loginSameAccount() const { return isLoginSameAccount; }
  const std::string& appUUID() const { return _appUuid; }

  // ---- sign-in, cloud answers, feature queries, account ----
  // Sources: _signin.cpp (sign-in, refresh, sign-out, device dictionaries), _dispatch.cpp (every
  // REST answer), _features.cpp (feature queries, setup log, boot-up chime, site query),
  // _account.cpp (account and device operations).
  // Sign-in and account events of TSILoginDelegate (0x100 goes to the discovery delegate).
  enum LoginEvent : int64_t {
    kEventDeviceRegistered = 0x100,
    kEventLoginEmpty = 0x101,
    kEventLoginDone = 0x103,
    kEventNoDevice = 0x104,
    kEventAuthFail = 0x106,
    kEventApiError = 0x107,
    kEventApiError2 = 0x108,
    kEventTimerExpired = 0x109,
    kEventTokenExpired = 0x10A,
    kEventDevicesRefreshed = 0x10D,
    kEventPushServices = 0x10E,
    kEventAccountCreated = 0x10F,
    kEventAccountInfo = 0x110,
    kEventSecurityChecked = 0x111,
    kEventActivationMail = 0x112,
    kEventDevicesUnbound = 0x114,
    kEventDeviceOrder = 0x115,
    kEventFirmwareUpgrade = 0x116,
    kEventAccessRefused = 0x117,
    kEventApiError416 = 0x119,
    kEventApiError513 = 0x11A,
    kEventCNVRSubscribed = 0x753,
    kEventLRAnnounced = 0x851,
    kEventAccountDeleted = 0x1000,
    kEventAccountUpdated = 0x1001,
    kEventEmailChanged = 0x1002,
    kEventPasswordChanged = 0x1003,
    kEventCurrentSite = 0x1004,
  };
  // The sign-in road (requests 24 and 11, then 12 and 19) must end within this many seconds.
  static constexpr double kLoginTimeoutSeconds = 15.0;

  // Where REST clients go and what they trust; settings unless a test replaces them. The default
  // host is used when no stored "oa_host" is trusted (and for the site query before any sign-in).
  void setCloudNetOptions(OpenAccessAPI::NetOptions options, std::string defaultApiHost);
  // The real feature file manager from the settings (for TSIModuleFactories::featureManager).
  static std::shared_ptr<FeatureManager> standardFeatureManager(std::shared_ptr<FeatureManagerDelegate> delegate);

  // Sign-in (absent name or password: 0x101 and nothing else), refresh of the device list, sign-out.
  void loginAccount(const std::optional<std::string>& name, const std::optional<std::string>& password);
  void reLogin();
  void logoutAccount();
  // The end of a sign-in made by the portal client: 0x103 builds the list, any other code is passed on.
  void LoginResult(int64_t code, const std::string& message);
  // Builds the device dictionaries of the record list, registers the online devices, hands the list
  // to the recording modules and reports 0x103.
  void returnLoginResult();
  // The device dictionary of one record (the "list" of 0x103 holds these).
  platform::Value deviceDictionary(const tessaraDevice& device) const;
  // Feature codes to feature tags, plus the model's camera family and (local connections) "HLS".
  platform::Value getDeviceFeatureArray(const platform::Value& codes, const std::string& model, int64_t connType,
                                        const std::string& hwVer) const;
  void handleLoginTimer();
  bool loginTimerRunning() const { return _loginTimer && _loginTimer->isValid(); }

  // Every answer of the REST client: routes successes, turns failures into sign-in events.
  void onResult(const std::any& result, int64_t commandType, int64_t responseCode);
  // One row of the failure table: which response codes (and commands; none = any) give which
  // event, message and type. Rows are tried in order; the 503 notice and the last row are rules of
  // their own (see the dispatch source).
  enum class FailureMessage { ApiError, AuthFail, TimerExpired, ServerText, ServerTextTagged, Notice };
  struct FailureRow {
    std::vector<std::pair<int64_t, int64_t>> codes;  // inclusive ranges
    std::vector<int64_t> commands;
    int64_t event;
    FailureMessage message;
    const char* type;
  };
  static const std::vector<FailureRow>& failureTable();
  // Commands whose successful answer has a handler, by the part of the integrator that takes it.
  enum class SuccessRoute { None, DeviceList, DeviceDetails, Services, Account, Site };
  static SuccessRoute successRoute(int64_t command);
  // The 503 notice for a region: the first notice in its language, else the last "us" one.
  static std::optional<std::string> serviceNotice(const platform::Value& notices, const std::string& region);

  // ---- feature queries (the account's site added where the feature file needs it) ----
  platform::Value getAppList() const;
  platform::Value getConfigMobilePages() const;
  std::optional<std::string> getConfigADModeWithCountry(const std::string& country) const;
  int64_t getConfigRelayCountdown() const;
  bool isSupportRecorderByType(uint64_t kind) const;
  std::optional<std::string> getRecorderURLByType(uint64_t kind) const;
  void reloadFeature();
  bool getModelSupportSite(const std::string& model, const std::string& hwVer) const;
  std::optional<std::string> getModelGroup(const std::string& model) const;
  std::vector<std::string> getSupportedDeviceGroupsByApp(uint64_t app) const;
  platform::Value getSupportedModelsInGroup(const std::string& group, uint64_t app) const;
  std::optional<std::vector<std::string>> getSupportedHWVersion(const std::string& model) const;
  platform::Value getModelFeature(const std::string& model, const std::string& hwVer) const;
  platform::Value getModelSupportedQIGTypeBySetupType(uint64_t setupType, const std::string& model,
                                                      const std::string& hwVer) const;
  platform::Value getModelSetupQIGByType(uint64_t guideType, const std::string& model, const std::string& hwVer) const;
  platform::Value getTessaraConfig() const;
  std::string getSSIDPrefix(const std::string& model) const;
  std::optional<std::string> getWebPagesURLByTag(const std::string& tag) const;
  bool isSupportedInTessaraLiteByModel(const std::string& model) const;
  std::optional<std::string> getSupportAPPNameByModel(const std::string& model) const;
  std::optional<std::string> getAppDownloadURLByAPPName(const std::string& name) const;

  // ---- setup log, boot-up chime, site, text helpers ----
  // On: the setup log file starts. Off: the file is copied to "setup.log" in the documents folder
  // and uploaded (command 43), the loggers end. The flag goes on to the discovery controller, the
  // REST client and every cloud camera's controller.
  void setIsSetupLoggingActivate(bool on);
  bool setupLoggingActivate() const { return isSetupLoggingActivate; }
  const std::string& logFilePath() const { return _logFilePath; }
  bool getBootUpMusicState(const std::optional<std::string>& key);
  bool setBootUpMusicState(const std::optional<std::string>& key, bool enable);
  // Asks the cloud which site serves this client (command 4): YES when queued; answered with 0x1004.
  bool getCurrentTessaraSite();
  static std::string GetUUID();
  static std::string urlEncode(std::string_view text);

  // ---- account and device operations (YES: the REST client queued the command) ----
  bool createAccount(const platform::Value& account, const std::string& portalHost);
  bool getAccountInfo();
  bool activateAccount();
  bool bindDeviceToAcc(const platform::Value& device);
  bool unbindDeviceFromAcc(const platform::Value& numbers);
  bool setDeviceOrder(const platform::Value& orders);
  bool getDevicesInfo(const platform::Value& numbers);
  bool setDeviceInfo(const platform::Value& info);
  bool setDeviceService(const platform::Value& numbers, const platform::Value& services);
  bool checkDeviceAndAccountSecurity(const std::optional<std::string>& tessaraNo);
  bool cmdDeviceFWUpgrade(const std::string& tessaraNo);
  bool deleteUserAccountWithEmail(const std::string& email, const std::string& password);
  bool updateAccountInfo(const platform::Value& info);
  bool changeAccountPassword(const std::string& password, const std::string& newPassword);
  bool changeAccountEmailWithNewEmail(const std::string& email, const std::string& password);
  // The devices of the cloud recording subscription under way (set by the recording facade before
  // it issues command 32); the answer to 32 becomes the document of command 33.
  struct CNVRSubscription {
    std::string uid, plan, state;
  };
  void setCNVRServiceDevices(std::optional<std::vector<CNVRSubscription>> devices) {
    _tmpCNVRServiceDevices = std::move(devices);
  }
  // The subscription document sent back (command 33) for the answer of command 32.
  static platform::Value cnvrSubscriptionDocument(const platform::Value& answer,
                                                  const std::vector<CNVRSubscription>& devices);
  // The refresh form of a device dictionary (0x10D) from the answer's element and the stored info.
  platform::Value refreshDeviceDictionary(const platform::Value& element, const platform::Value& info) const;
  // The discovery facade's controller (made by that facade; tests set a fake).
  void setWCPController(std::shared_ptr<TSIWCPController> controller) { _wcpCtrl = std::move(controller); }

  // State, for the application and tests.
  const std::shared_ptr<OpenAccessAPI>& oaAPI() const { return _oaAPI; }
  const std::shared_ptr<FeatureManager>& featureManager() const { return _featureman; }
  const platform::Value& pendingList() const { return _tmpResult; }
  bool updatingDeviceInfo() const { return updateDevInfo; }

 private:
  bool inRegistry(const tessaraDevice* device) const;
  void stopReleaseTimer();
  std::shared_ptr<myH264VideoFrameExtractor> makeExtractor(const tessaraDevice& device);

  TSIModuleFactories factories_;
  AppFacts appFacts_;

  std::string uuidStr_;
  std::shared_ptr<TSITunnelWorker> _theworker;
  std::shared_ptr<TSISignalingConnection> _logmodule;
  std::shared_ptr<TSIWCPController> _wcpCtrl;
  std::weak_ptr<TSILoginDelegate> _loginDelegate;
  std::weak_ptr<TSIWCPDelegate> _wcpDelegate;
  std::weak_ptr<TSILRDelegate> _lrDelegate;
  std::weak_ptr<TSIVideoRecorderDelegate> _recorderDelegate;
  std::shared_ptr<platform::Timer> _loginTimer;
  DeviceList _loginResult;
  platform::Value _tmpResult = platform::Value::array();
  platform::Value _tmpUpdateDevInfo = platform::Value::array();
  std::string _tmpCheckDevAndValidAcc;
  std::shared_ptr<platform::Timer> _releaseH264Timer;
  // Release queue: when each extractor was handed over (main loop clock), in order.
  std::deque<std::pair<platform::RunLoop::TimePoint, std::shared_ptr<myH264VideoFrameExtractor>>> _h264Array;
  bool updateDevInfo = false;
  bool logoutSetService = false;
  platform::Value _tmpWcpCmd = platform::Value::object();
  DeviceList _localDevice;
  std::optional<std::chrono::system_clock::time_point> _localRestartNet;
  bool isCheckConfigReady = false;
  bool isLoginSameAccount = true;
  std::string _logFilePath;
  uint64_t _width = 0, _height = 0;
  std::string _appUuid;
  bool isSetupLoggingActivate = false;

  // ---- sign-in, cloud answers, feature queries, account ----
  void startSignInParts();
  void releaseSignInParts();
  void report(int64_t event, const std::any& param);
  void reportFailure(int64_t event, const std::string& message, const char* type);
  void stopLoginTimer();
  void startLoginTimer();
  void newCloudClient(std::shared_ptr<OpenAccessAPI> client);
  void dropWorkerAndDevices();
  void emptyReleaseQueue();
  bool issue(int64_t command, const platform::Value& params = platform::Value::object());
  std::string usersite() const;
  std::string apiAliasModel(const tessaraDevice& device) const;
  platform::Value featureEntryArray(const std::string& model, const std::string& hwVer, const std::string& agent,
                                    int64_t connType) const;
  bool pushEntryTrue(const std::string& model, const std::string& hwVer, const std::string& agent) const;
  void routeSuccess(const platform::Value& result, int64_t command);
  void reportFailureAnswer(const std::any& result, int64_t command, int64_t code);
  void onDeviceListAnswer(const platform::Value& result);
  void onSignInDetailsAnswer(const platform::Value& data);
  void onServicesAnswer(const platform::Value& result);
  void renewWorkerForSignIn();
  void onAccountAnswer(const platform::Value& result, int64_t command);
  void onDeviceDetailsAnswer(const platform::Value& result);
  void onPushServicesAnswer(const platform::Value& result);
  void onSubscriptionServicesAnswer(const platform::Value& result);
  void onBindAnswer(const platform::Value& result);

  std::shared_ptr<OpenAccessAPI> _oaAPI;
  std::shared_ptr<OpenAccessAPIDelegate> oaBridge_;
  std::optional<OpenAccessAPI::NetOptions> cloudOptions_;
  std::string defaultApiHost_;
  std::shared_ptr<FeatureManager> _featureman;
  std::shared_ptr<FeatureManagerDelegate> featureBridge_;
  std::shared_ptr<TSILocalRecordingHandOver> _localRecordingCtrl;
  std::shared_ptr<TSICloudRecordingHandOver> _duduvEDICtrl;
  std::optional<std::vector<CNVRSubscription>> _tmpCNVRServiceDevices;
};
