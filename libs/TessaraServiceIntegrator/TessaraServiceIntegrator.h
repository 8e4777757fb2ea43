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
//   TessaraServiceIntegrator_tunnels.cpp     asking for and closing a device's tunnel, the worker's
//                                            answers, connection information, queue replay
//   TessaraServiceIntegrator_camera.cpp      camera media requests, cloud and local cameras
//   TessaraServiceIntegrator_cameraevents.cpp camera, extractor and talk-back callbacks, event codes
#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FeatureManager.h"
#include "OpenAccessAPI.h"
#include "TSIDelegates.h"
#include "TSIModuleInterfaces.h"
#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "tessaraDevice.h"
#include "tsiWCPRecords.h"

class FeatureManager;
// ---- recording ----
#include <functional>

#include "OpenAccessAPI.h"
#include "libs/recording/tessaraDuduvEDIModule.h"
#include "libs/recording/tessaraLRController.h"
#include "platform/foundation/DispatchQueue.h"
#include "tsiCNVRService.h"
#include "tsiEventInfo.h"
#include "tsiTimelineInfo.h"

class LullabyConfig;
class VideoRecorder;

class TessaraServiceIntegrator : public TSITunnelWorkerDelegate,
                                 public myH264VideoFrameExtractorDelegate,
                                 public TSIWCPControllerDelegate,
                                 public TSIRouterControllerDelegate,
                                 public tessaraCameraControllerDelegate,
                                 public tessaraCameraControllerVideoDelegate,
                                 public TSITwoWayAudioControllerDelegate,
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
  // A camera whose tunnel is still being asked for (work queued for it) has that request ended and
  // its queue dropped the same way (YES).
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

  // ---- local discovery, router ----
  // TessaraServiceIntegrator_discovery.cpp: the discovery handler's door to the local discovery
  // controller; TessaraServiceIntegrator_router.cpp: the router handler's door to a cloud router.

  // Discovery event codes (TSIWCPDelegate). A parameter that names a device is a platform::Value
  // {"mac": text}; one that carries records is a TSIRecordDictionary: {"list": a vector of
  // shared_ptr records} or {"info": a shared_ptr record}, empty when the record could not be built.
  enum WCPEventCode : int64_t {
    kWCPEventOther = 0x600,
    kWCPEventList = 0x601,
    kWCPEventPasswordIncorrect = 0x602,
    kWCPEventPasswordCorrect = 0x603,
    kWCPEventPasswordFail = 0x604,
    kWCPEventPasswordSuccess = 0x605,
    kWCPEventTokenFail = 0x606,
    kWCPEventTokenSuccess = 0x607,
    kWCPEventRegisterFail = 0x608,
    kWCPEventRegisterSuccess = 0x609,
    kWCPEventNetInfoFail = 0x60A,
    kWCPEventNetInfo = 0x60B,
    kWCPEventSetNetworkFail = 0x60C,
    kWCPEventSetNetwork = 0x60D,
    kWCPEventSearchAPFail = 0x60E,
    kWCPEventSearchAP = 0x60F,
    kWCPEventInternetFail = 0x610,
    kWCPEventInternet = 0x611,
  };
  using TSIRecordDictionary = std::map<std::string, std::any>;
  // "wcp_cmd" of the pending discovery command: what the facade goes on with by itself.
  enum WCPPendingCommand : int64_t {
    kWCPCmdPassword = 4,    // then the HTTP service restart ("pw" holds the new password)
    kWCPCmdToken = 5,       // forced: then the token request after the agent restart
    kWCPCmdRegister = 6,    // then the network restart
    kWCPCmdQuickRead = 7,   // no direct answer: then the full read
    kWCPCmdSetNetwork = 8,  // then the network restart, whose time is kept
  };
  // A new controller starts this long after the old one was closed; the run loop goes on meanwhile.
  static constexpr double kWCPRestartWaitSeconds = 1.0;
  // A forced token request this soon after a network change's restart keeps the device's token.
  static constexpr double kWCPRestartNetWindowSeconds = 240.0;

  // What a discovery result needs of the feature file and of the sign-in road's feature tags; set
  // by whoever owns them. Without them no model names this application and the list is empty.
  struct WCPFeatureSource {
    std::function<std::shared_ptr<FeatureManager>()> featureManager;
    // getDeviceFeatureArray: feature codes, model, connection type, hardware version -> tags.
    std::function<platform::Value(const platform::Value& codes, const std::string& model, int64_t connType,
                                  const std::string& hwVer)>
        featureArray;
  };
  void setWCPFeatureSource(WCPFeatureSource source) { wcpFeatures_ = std::move(source); }

  // Every operation answers at once; the outcome comes later as one event. The discovery start
  // always answers YES. A device command answers NO when a text it needs is empty (MAC, model, new
  // password; an empty password is a device without one), when the settings record is missing,
  // when no controller is there (before the first discovery, or while a new one is waited for) and
  // when the controller refuses; the pending command is then left as it was.
  bool wcpDiscoveryTessaraDevice(double answerInterval, bool isCheckPW, bool isOneTarget, bool isRealTimeReply,
                                 std::string_view filterMAC);
  bool wcpGetDeviceToken(std::string_view mac, std::string_view model, std::string_view pw, bool withNewToken);
  bool wcpSetDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw, bool registered);
  bool wcpGetDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw);
  bool wcpSpeedGetDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw);
  bool wcpSetDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                           const std::shared_ptr<const tsiDeviceNetInfo>& netInfo);
  bool wcpSearchAP(std::string_view mac, std::string_view model, std::string_view pw, double resTime);
  bool wcpCheckDevicePassword(std::string_view mac, std::string_view model, std::string_view pw);
  bool wcpSetDevicePassword(std::string_view mac, std::string_view model, std::string_view pw, std::string_view newPW);
  bool wcpCheckDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                              uint64_t timeoutSeconds);
  // The latest discovery list (the local camera operations look devices up in it).
  const std::vector<std::shared_ptr<tsiDeviceWCPInfo>>& localResult() const { return _localResult; }
  const platform::Value& pendingWCPCommand() const { return _tmpWcpCmd; }
  std::optional<platform::RunLoop::TimePoint> localRestartNet() const { return _localRestartNet; }
  // A discovery restart is waiting for its new controller.
  bool wcpRestartWaiting() const { return wcpRestart_.has_value(); }
  // The discovery controller's events (TSIWCPControllerDelegate).
  void onWCPEvent(TSIWCPController& controller, int64_t event, const std::any& result) override;

  // Router event codes (TSIRouterDelegate).
  enum RouterEventCode : int64_t {
    kRouterEventOther = 0x400,
    kRouterEventSignedIn = 0x402,
    kRouterEventTimeout = 0x403,
    kRouterEventFailed = 0x404,
    kRouterEvent1 = 0x405,
    kRouterEvent4 = 0x406,
    kRouterEventTestEmail = 0x407,
  };
  // The router restarts after an apply; its tunnel is closed this long after the answer.
  static constexpr double kRouterCloseDelaySeconds = 10.0;
  // Function id of the controller that no request type or configuration type selects.
  static constexpr int64_t kRouterWrongFunction = 15;

  // The router handler's delegate for the router's device number (none removes it).
  void setRouterDelegate(std::string_view tessaraNo, std::weak_ptr<TSIRouterDelegate> delegate);
  bool routerGetConfig(std::string_view tessaraNo, int64_t requestType);
  bool routerSetConfig(std::string_view tessaraNo, int64_t configType, const platform::Value& config);
  bool routerTestEmail(std::string_view tessaraNo, const platform::Value& config);
  bool routerApplySettingAndReboot(std::string_view tessaraNo);
  bool routerCleanSetting(std::string_view tessaraNo);
  // The request type an answer or event is tagged with (configFlag: a form or sign-in request).
  static int64_t getRouterQueryType(bool configFlag, int64_t funcID);
  static int64_t routerFuncIDOfRequest(int64_t requestType);
  static int64_t routerFuncIDOfConfigType(int64_t configType);
  static int64_t routerRequestTypeOfFuncID(int64_t funcID);
  // The router's tunnel came up: its controller is made when it has none, then gets the queued
  // reads, head first. Called by the tunnel-ready handling.
  void routerTunnelReady(const std::shared_ptr<tessaraDevice>& device);
  // Hands the record's queued reads, changes and apply to its router controller, in order.
  void replayRouterQueue(tessaraDevice& device, TSIRouterController& controller);
  // The close that follows a restart answer belongs to the tunnel it was meant for: teardown,
  // refresh and sign-out cancel it.
  void cancelRouterClose(std::string_view tessaraNo);
  void cancelRouterCloses();
  size_t pendingRouterCloses() const;
  // The router controller's answers (TSIRouterControllerDelegate).
  void onRouterController(TSIRouterController& controller, int64_t funcID, const platform::Value& data) override;
  void onRouterController(TSIRouterController& controller, int64_t configType, int64_t funcID, int64_t event,
                          int64_t errorCode) override;

  // Model-name prefixes of the maker's older cameras that serve no HTTPS (settings "integrator").
  static const std::vector<std::string>& modelsWithoutHTTPS();
  static bool isModelWithoutHTTPS(std::string_view model);
  // ---- recording ----
  // The cloud recording module and the local recording controller (TessaraServiceIntegrator_recording.cpp).
  // Both are made on first use and live as long as the integrator.
  const std::shared_ptr<tessaraDuduvEDIModule>& duduvEDIModule();
  const std::shared_ptr<tessaraLRController>& localRecordingController();
  // The tunnel worker of the local recording controller (default: the real one). Set it before
  // the controller is first used.
  void setLocalRecordingWorkerFactory(LRTunnelWorkerFactory factory) { lrWorkerFactory_ = std::move(factory); }
  // What the recording facade needs of the cloud REST client, which the sign-in road owns: the
  // current client (none: nothing is sent), and one for a launch by another application (made, with
  // the integrator as its delegate, when none exists). Unset: the facade keeps a client of its own.
  struct RecordingCloudSeam {
    std::function<std::shared_ptr<OpenAccessAPI>()> current;
    std::function<std::shared_ptr<OpenAccessAPI>(const std::string& site)> forLauncher;
  };
  void setRecordingCloudSeam(RecordingCloudSeam seam) { recordingCloud_ = std::move(seam); }

  // Loading at every sign-in result: the storage policy (localRecordingPolicy) and the account's
  // local recording entries (device_info of each listed device, "model" set to its group). The
  // controller rewrites "mac_address" and "tunnel_retry" in the caller's dictionaries.
  static uint64_t localRecordingPolicy(bool routerRecording, bool cloudRecording);
  void loadLocalRecording(uint64_t storagePolicy, platform::Value& deviceList);
  // Sign-out: every local recording role closes and the controller's tunnel worker goes.
  void stopLocalRecording();

  // Cloud recording. Playlist, preview, snapshot: synchronous (call them off the main thread).
  std::optional<std::string> getDuduvEDIPlaylistWithTessaraId(const std::string& no, double startTime, double endTime);
  std::optional<platform::Value> getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double startTime,
                                                                      double endTime, bool asc);
  platform::Value getDuduvEDISnapshotWithTessaraId(const std::string& no, double timestamp);
  // Timeline and events: paged to their end on the recording queue, the list delivered on the main
  // loop (not when the integrator has gone). Paging stops at a failed page, at a page that adds
  // nothing and when the next start would not advance.
  using TimelineListDone = std::function<void(std::vector<tsiTimelineInfo>)>;
  using EventListDone = std::function<void(std::vector<tsiEventInfo>)>;
  void getDuduvEDITimelineListWithTessaraId(const std::string& no, double startTime, double endTime,
                                            TimelineListDone done);
  void getDuduvEDIEventListWithTessaraId(const std::string& no, double startTime, double endTime, EventListDone done);
  // Playlist and preview addresses through the same queue, delivered on the main loop: the
  // requests block for as long as the cloud takes, which the main thread must not.
  using PlaylistDone = std::function<void(std::optional<std::string>)>;
  using PreviewDone = std::function<void(std::optional<platform::Value>)>;
  void getDuduvEDIPlaylistWithTessaraId(const std::string& no, double startTime, double endTime, PlaylistDone done);
  void getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double startTime, double endTime, bool asc,
                                            PreviewDone done);
  // Starts the cloud recording client on the devices' plans; answers the numbers it will announce
  // (those with a plan the client can walk), so a caller can stop waiting for the others.
  std::vector<std::string> startDuduvEDIUpdate(const std::vector<std::string>& tessaraNos);
  // Sends the plan change; NO without a cloud client (nothing will answer).
  bool subscribeCNVRService(const std::vector<tsiCNVRService>& services);
  const std::vector<tsiCNVRService>& tmpCNVRServiceDevices() const {
    static const std::vector<tsiCNVRService> none;
    return _tmpCNVRServiceDevices ? *_tmpCNVRServiceDevices : none;
  }
  // A launching application's site and token; a site outside the cloud's domains is ignored.
  void initLauncherWithSite(const std::string& site, const std::string& accessToken);

  // Local recording; answers through TSILRDelegate with the codes 0x850-0x85E (lrEventCode).
  static int64_t lrEventCode(uint64_t cmdType);
  bool lrInitDeviceWithTessaraId(const std::string& no, bool isSetting);
  void lrCloseDeviceWithTessaraId(const std::string& no);
  platform::Value lrGetPairedCamList();
  platform::Value lrGetUnpairCamList();
  platform::Value lrGetPairableRouterList();
  bool lrAutoDiscover();
  bool lrSetCamConfig(const std::string& volumeId, const std::string& routerNo, int32_t policy, bool overwrite,
                      bool enable);
  bool lrGetCamConfig();
  void lrCloseAllDevices();
  void lrTriggerAccountDevices();
  bool lrGetPlaylistWithTessaraId(const std::string& no, double startTime, double endTime);
  bool lrGetSnapshotWithTessaraId(const std::string& no, double timestamp);
  bool lrGetPreviewImageWithTessaraId(const std::string& no, double timestamp);
  bool lrGetTimelineListWithTessaraId(const std::string& no, double startTime, double endTime);
  bool lrGetEventListWithTessaraId(const std::string& no, double startTime, double endTime);
  bool lrGetRecordRangeWithTessaraId(const std::string& no);
  bool lrGetPairedDiskUsageWithTessaraId(const std::string& storageNo);
  // Unbinds the camera open for settings, only when that camera is the one named.
  bool lrSetUnbindMappingWithTessaraId(const std::string& no, const std::string& volumID);
  bool lrGetUnbindMappingList();
  // The controller's answers (through a small forwarder, so the controller never owns us).
  void onLRResponse(const platform::Value& response, uint64_t cmdType, const std::string& korvoNo);
  // A camera tunnel of the local recording controller came up: the record's reads go through it
  // unless the record holds a tunnel of its own. A controller left on an earlier such tunnel goes.
  void onLRTunnelState(const std::string& korvoNo, int64_t state, int64_t connType, const TSIServcInfo& servcInfo,
                       int64_t event, int64_t errorCode);
  // The local recording controller closed its tunnel to the device: a controller on it goes too.
  void onLRTunnelClosed(const std::string& korvoNo);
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
    // A cloud answer that could not be read (not the shape its command answers with): the
    // operation failed and nothing was stored; shown as an error with the parameter's "message".
    kEventAnswerUnreadable = 0x11B,
    // The session's token kept expiring and could not be renewed: the cloud's queue has stopped;
    // told once, the user signs in again.
    kEventRenewalExhausted = 0x11C,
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
  // The options set above (none: the settings' own), for callers that check a host before use.
  const std::optional<OpenAccessAPI::NetOptions>& cloudNetOptions() const { return cloudOptions_; }
  const std::string& defaultApiHost() const { return defaultApiHost_; }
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
  enum class FailureMessage {
    ApiError,
    AuthFail,
    TimerExpired,
    ServerText,
    ServerTextTagged,
    Notice,
    Unreadable,
    RenewalFailed
  };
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
  // The recording screens' plan records: the document takes "uid", "plan" and "state".
  using CNVRSubscription = tsiCNVRService;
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
  // ---- tunnels and camera media ----
  // Queue codes of a camera waiting for its tunnel (a resolution text is queued as it is).
  enum QueueCode : int64_t {
    kQueueStandardVideo = 0,
    kQueueHDVideo = 1,
    kQueueAudio = 2,
    kQueueSnapshot = 3,
    kQueueNextVideo = 4,
    kQueueConfigures = 5,
    kQueuePrivacyMode = 6,
    kQueuePrivacyConfigures = 7,
  };
  // Tunnel events.
  static constexpr int64_t kEventTunnelUnexpected = 0x201;
  static constexpr int64_t kEventTunnelRegistration = 0x202;
  static constexpr int64_t kEventTunnelReady = 0x20A;
  // Resolution asked for when a video request names none.
  static constexpr const char* kDefaultResolution = "240P";

  // What the integrator asks of areas built beside it: the feature tag list of a device (sign-in
  // area) and the feature file's answers. Unset members answer "nothing known" (an empty list, no
  // group), so a camera without them gets no feature tags and no local camera can be added.
  struct FeatureQueries {
    std::function<platform::Value(const platform::Value& codes, const std::string& model, int64_t connType,
                                  const std::string& hwVer)>
        featureArray;
    std::function<std::optional<std::string>(const std::string& model)> modelGroup;
    std::function<platform::Value(uint64_t kind, const std::string& model, const std::string& hwVer,
                                  const std::string& agentVer)>
        deviceConfig;
  };
  void setFeatureQueries(FeatureQueries queries) { featureQueries_ = std::move(queries); }
  // The phone-side movie's feed: every decoded picture and audio block of a camera with the record
  // it came from (none when no record owns the caller any longer).
  struct MovieFeed {
    std::function<void(const tessaraDevice* device, const TSIImage& image)> image;
    std::function<void(const tessaraDevice* device, std::span<const uint8_t> audio,
                       const platform::media::AudioStreamBasicDescription& format)>
        audio;
  };
  void setMovieFeed(MovieFeed feed) { movieFeed_ = std::move(feed); }
  // The integrator's own movie recording takes the feed (set at start).
  void startMovieFeed();
  // The discovery results the local camera add reads the address and versions from.
  void setLocalDiscoveryResults(std::vector<deviceWCPInfo> results) { localResults_ = std::move(results); }
  // Size of the last video frame from any camera controller.
  uint64_t lastFrameWidth() const { return _width; }
  uint64_t lastFrameHeight() const { return _height; }

  // Tunnel worker answers.
  void onGetDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode) override;
  void onGetTunnelState(const std::string& tessaraNo, int64_t state, int64_t connType, const TSIServcInfo& servcInfo,
                        int64_t event, int64_t errorCode) override;
  // The connection information of a ready tunnel of type connType for the record.
  platform::Value tunnelConnInfo(const tessaraDevice& device, int64_t connType, const TSIServcInfo& servcInfo) const;
  // The tunnel event code of a worker answer (0x20A ready); relay session ends (class 0x80) are
  // 0x209 here, the restore decision is the caller's.
  static int64_t tunnelEventCode(int64_t event, int64_t errorCode);

  // Cloud cameras (key: the device number). YES means the request was taken.
  void setIPCamDelegate(std::string_view tessaraNo, std::weak_ptr<TSIDelegate> delegate);
  bool camStartVideo(std::string_view tessaraNo, std::optional<std::string> resolution);
  bool camStartSDVideo(std::string_view tessaraNo);
  bool camStartHDVideo(std::string_view tessaraNo);
  bool camStartNextVideo(std::string_view tessaraNo);
  bool camStopVideo(std::string_view tessaraNo);
  bool camStartAudio(std::string_view tessaraNo);
  bool camStopAudio(std::string_view tessaraNo);
  bool camGetSnapshot(std::string_view tessaraNo);
  // The pixel size of the view that shows the camera's pictures (cloud number or MAC address):
  // live pictures are then decoded only as large as the view shows them, in the renderer's pixel
  // layout, from the next frame on; 0 in either means full size (full screen). Snapshots and the
  // phone-side movie keep full-size pictures. NO when no record has the key.
  bool camSetViewSize(std::string_view key, int32_t width, int32_t height);
  void setCameraIPAddress(std::string_view ip, std::string_view key);

  // Local cameras (key: the MAC address).
  bool camAddDelLocalDevice(bool add, std::weak_ptr<TSIDelegate> delegate, std::optional<std::string_view> mac,
                            std::optional<std::string_view> model, std::optional<std::string_view> ip,
                            uint64_t httpPort, uint64_t httpsPort, std::optional<std::string_view> password);
  void setLocalIPCamDelegate(std::string_view mac, std::weak_ptr<TSIDelegate> delegate);
  bool camStartLocalVideo(std::string_view mac, std::optional<std::string> resolution);
  bool camStopLocalVideo(std::string_view mac);
  bool camStartLocalAudio(std::string_view mac);
  bool camStopLocalAudio(std::string_view mac);
  bool camGetLocalSnapshot(std::string_view mac);

  // The camera controller a settings request of the key goes to: the record found by the key
  // rule (delegate and online checked) and its controller; none when either is missing, and the
  // request then answers NO.
  std::shared_ptr<tessaraCameraController> cameraControllerFor(std::string_view key) const;
  // A camera request that may wait for the tunnel (the privacy-mode read, queue code 6): with a
  // controller fn runs now; without one, a cloud camera with no tunnel and known capabilities
  // queues the code and asks for its tunnel (YES); otherwise nothing can happen and the answer is
  // NO, so the screen does not wait for an event that never comes.
  bool callCameraControllerOrQueue(std::string_view key, int64_t queueCode,
                                   const std::function<void(tessaraCameraController&)>& fn);
  // Calls fn with the record's camera controller after `seconds` on the main loop, but only when
  // the record is still registered and still holds that same controller (a released or replaced
  // controller may be connected to another device's relay port by then). NO without a controller.
  bool callCameraControllerLater(const std::shared_ptr<tessaraDevice>& device, double seconds,
                                 std::function<void(tessaraCameraController&)> fn);

  // Camera, extractor and talk-back callbacks.
  void onCameraController(tessaraCameraController& controller, int64_t event, int64_t errorCode,
                          const platform::Value& param) override;
  void onCameraController(tessaraCameraController& controller, std::span<const uint8_t> frame, uint64_t videoWidth,
                          uint64_t videoHeight, int64_t format, int64_t codingType) override;
  void onCameraController(tessaraCameraController& controller, std::span<const uint8_t> audio,
                          const platform::media::AudioStreamBasicDescription& format) override;
  void onCameraController(tessaraCameraController& controller, std::span<const uint8_t> snapshot) override;
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor& extractor,
                                 std::shared_ptr<const platform::media::RGBImage> image) override;
  void onHLSCanStart(myH264VideoFrameExtractor& extractor, const std::string& url) override;
  void onTwoWayAudioEvent(TSITwoWayAudioController& controller, int32_t event) override;
  // The camera event code of a controller event; whether that event also goes to the device log.
  static int64_t cameraEventCode(int64_t controllerEvent);
  static bool isCameraErrorEvent(int64_t controllerEvent);
  // The camera event code of a talk-back event; 0 for the events that are not reported.
  static int64_t talkbackEventCode(int64_t talkbackEvent);

  // ---- camera configuration, recorder facade, phone-side movie ----
  // Camera configuration (TessaraServiceIntegrator_config.cpp). Each names the camera by its key
  // (device number or MAC address) and answers YES when a request went to the camera's controller;
  // NO for an unknown or offline device, a failed value check, or a camera without a controller
  // (no tunnel yet, or released): without a controller no answer would ever come.
  // The record's configuration dictionary itself (shared with its controller); none when not found.
  std::shared_ptr<platform::Value> camGetConfigure(std::string_view key);
  bool camGetFeatureConfigure(std::string_view key);
  bool camUpdateName(std::string_view key, std::optional<std::string_view> name);
  bool camSetDateTime(std::string_view key, uint64_t timeZoneIndex);
  bool camGetDateTime(std::string_view key);
  bool camGetPTZPreset(std::string_view key);
  bool camSetPTZCommand(std::string_view key, int64_t x, int64_t y, bool relatively);
  bool camGetDayNightMode(std::string_view key);
  bool camSetDayNightMode(std::string_view key, int64_t mode);
  bool camGetRecorder(std::string_view key);
  bool camSetRecorder(std::string_view key, bool on, const platform::Value& param);
  bool camGetEmail(std::string_view key);
  bool camSetEmail(std::string_view key, bool on, const platform::Value& param);
  bool camGetMotionMode(std::string_view key);
  bool camSetMotionMode(std::string_view key, bool on, const platform::Value& param);
  bool camGetSoundDetMode(std::string_view key);
  bool camSetSoundDetMode(std::string_view key, bool on, const platform::Value& param);
  bool camGetRepeaterMode(std::string_view key);
  bool camSetRepeaterMode(std::string_view key, bool on, const platform::Value& param);
  // The repeater's one key rule, shared with the settings pages through the hub: the key field of
  // an access-point security mode and its allowed lengths in characters (UTF-16 units); none when
  // the mode takes no key (2 WEP 64-bit: 5 or 10; 3 WEP 128-bit: 13 or 26; 4 WPA: 8 to 63).
  struct RepeaterKeyRule {
    const char* field;
    size_t a, b;
    bool range;  // a..b instead of exactly a or b
    bool fits(std::string_view key) const;
  };
  static std::optional<RepeaterKeyRule> repeaterKeyRule(int64_t mode);
  bool camGetFishEyeMode(std::string_view key);
  bool camSetFishEyeMode(std::string_view key, int64_t mode);
  bool camGetWhiteLEDMode(std::string_view key);
  bool camSetWhiteLEDMode(std::string_view key, int64_t mode);
  bool camGetTwoWayAudio(std::string_view key);
  bool camSetSpeakerStatus(std::string_view key, bool enable, int64_t volume);
  bool camPlayMusicWithKey(std::string_view key, const LullabyConfig& config);
  bool camStopPlayMusicWithKey(std::string_view key);
  bool camGetMusicPlayListWithKey(std::string_view key);
  bool camGetMusicPlayListInSDCardWithKey(std::string_view key);
  // Need the record's talk-back controller: NO without it.
  bool camStartTwoWayAudio(std::string_view key, bool fullDuplex);
  bool camStopTwoWayAudio(std::string_view key);
  bool camStartSoundDB(std::string_view key);
  bool camStopSoundDB(std::string_view key);
  bool camGetSDCardStatus(std::string_view key);
  bool camGetSDCardList(std::string_view key, std::string_view path);
  // Type 0 deletes the named files, 1 formats the card (needs a path or names); others are refused.
  bool camDelSDCardContent(std::string_view key, int64_t type, std::optional<std::string_view> path,
                           std::optional<std::string_view> names);
  bool camGetLEDStatus(std::string_view key);
  bool camSetLEDStatus(std::string_view key, int64_t mode);
  bool camGetLEDMode(std::string_view key);
  bool camSetLEDMode(std::string_view key, int64_t mode);
  bool camGetThermalDetMode(std::string_view key);
  bool camSetThermalDetMode(std::string_view key, bool on, const platform::Value& param);
  bool camGetEnvSoundLevel(std::string_view key);
  bool camGetWirelessSetting(std::string_view key);
  // What the Wi-Fi write takes of an access point record (tsiAPInfo): its name and three codes.
  struct WirelessAPFields {
    std::string ssid;
    uint64_t wirelessMode = 0, wirelessSecuType = 0, wirelessEncType = 0;
  };
  // The network name and the passphrase go to the controller as typed: it escapes every value it
  // puts into a form, so they are escaped exactly once. An access point without a name or a
  // missing passphrase is refused (NO).
  bool camSetWirelessSetting(std::string_view key, bool enable, const std::optional<WirelessAPFields>& apInfo,
                             std::optional<std::string_view> password);
  // The same for any access point record with ssid, wirelessMode, wirelessSecuType and
  // wirelessEncType (fields or accessors); none for "no access point".
  template <class AP>
  bool camSetWirelessSetting(std::string_view key, bool enable, const AP* apInfo,
                             std::optional<std::string_view> password) {
    if (!apInfo) return camSetWirelessSetting(key, enable, std::optional<WirelessAPFields>(), password);
    WirelessAPFields f;
    if constexpr (requires { apInfo->ssid(); }) {
      f = {std::string(apInfo->ssid()), static_cast<uint64_t>(apInfo->wirelessMode()),
           static_cast<uint64_t>(apInfo->wirelessSecuType()), static_cast<uint64_t>(apInfo->wirelessEncType())};
    } else {
      f = {std::string(apInfo->ssid), static_cast<uint64_t>(apInfo->wirelessMode),
           static_cast<uint64_t>(apInfo->wirelessSecuType), static_cast<uint64_t>(apInfo->wirelessEncType)};
    }
    return camSetWirelessSetting(key, enable, std::optional<WirelessAPFields>(std::move(f)), password);
  }
  bool camGetApSurveyList(std::string_view key);
  bool camGetAPSetting(std::string_view key);
  bool camCloseAPMode(std::string_view key, std::string_view setupIP);
  bool camWirelessConnected(std::string_view key);
  // Without a controller a cloud camera's read is queued (command 6) and its tunnel built: YES.
  bool camGetPrivacyModeWithKey(std::string_view key);
  bool camSetPrivacyModeWithKey(std::string_view key, bool enable);
  std::optional<std::string> camGetDevicePassWordByID(std::string_view key);
  bool camUpdateDevicePassWordByID(std::optional<std::string_view> key, std::optional<std::string_view> password);
  // These three answer NO in every case; the outcome comes only as a camera event.
  bool camSetDevicePasswordByID(std::optional<std::string_view> key, std::optional<std::string_view> password);
  bool camSetDeviceBrightnessByID(std::optional<std::string_view> key, const platform::Value& brightness);
  bool camGetNotifyStream(std::optional<std::string_view> key);
  // YES when the text holds only decimal digits (the empty text too).
  static bool isNumber(std::string_view text);
  // The waits of the read-all, date read and date write before they reach the camera.
  static constexpr double kFeatureConfigureWaitSeconds = 2.0;
  static constexpr double kDateReadWaitSeconds = 2.0;
  static constexpr double kDateWriteWaitSeconds = 1.0;
  // Access-point survey of a camera event 46: a copy of the parameter whose "WIRELESS_AP_SURVEY"
  // entries are each converted to the access point fields "ssid", "wirelessMode",
  // "wirelessSecuType", "wirelessEncType", "wirelessSignal"; a text matching no known value gives 0.
  static platform::Value convertSurvey(const platform::Value& param);

  // Talk-back events: the delegate to hand each talk-back controller the integrator creates.
  std::weak_ptr<TSITwoWayAudioControllerDelegate> twoWayAudioDelegate();

  // Recorder facade (TessaraServiceIntegrator_recorder.cpp). Recorders are cloud devices.
  // Recorder events (to TSINVRDelegate): who sends them and what the screen does with them.
  enum RecorderEvent : int64_t {
    kNVRSignedIn = 0x301,  // channel list under "list": show the channels
    kNVRVersionNotSupported = 0x302,
    kNVRGetStatusFail = 0x303,  // the recorder's status pages failed three times
    kNVRTimeout = 0x304,        // a connection could not be opened: retry later
    kNVRLoginFail = 0x305,      // wrong user or password: ask again
    kNVRPlayFail = 0x306,       // live view could not start: the channel stays dark
    kNVRStopFail = 0x307,
    kNVRControlSessionError = 0x308,  // sign in again
    kNVRStreamSessionError = 0x309,   // start the live view again
    kNVRUnexpectedError = 0x30A,
  };
  void setNVRDelegate(std::string_view tessaraNo, std::weak_ptr<TSINVRDelegate> delegate);
  bool nvrLogin(std::string_view tessaraNo, std::string_view username, std::string_view password);
  bool nvrLogout(std::string_view tessaraNo);
  bool nvrStartLiveView(std::string_view tessaraNo, int64_t index);
  bool nvrStopLiveView(std::string_view tessaraNo, int64_t index);
  bool nvrPTZCommand(std::string_view tessaraNo, int64_t index, int64_t x, int64_t y);
  // The pad of 3 x 3 directions: y > 0 up, x > 0 right; 4 is home.
  static int32_t ptzOperation(int64_t x, int64_t y);
  // Recorder event of a controller event; 0 for "signed in" (reported by the channel list).
  static int64_t nvrEventCode(int64_t controllerEvent);
  // The delegate to hand each recorder controller the integrator creates.
  std::weak_ptr<TSINVRControllerDelegate> nvrControllerDelegate();
  // Turns a JPEG frame of a recorder channel into an image (none when corrupt); without one the
  // JPEG frames of recorder channels are dropped.
  void setJPEGDecoder(std::function<TSIImage(std::span<const uint8_t>)> decoder) { jpegDecoder_ = std::move(decoder); }

  // Phone-side movie recording (TessaraServiceIntegrator_movie.cpp). Outcomes reach the delegate
  // on the recording's own queue "TSI_CALLBACKQUEUE".
  enum MovieEvent : int64_t {
    kMovieStarted = 0x950,       // recording has begun: show the recording mark
    kMovieSaved = 0x951,         // in the album
    kMovieWriterFailed = 0x952,  // the recording is over, nothing was kept
    kMovieAlbumRefused = 0x953,  // the album did not take the movie; it is removed
  };
  enum RecordingStatus : int64_t { kRecordingIdle = 0, kRecordingStarting = 1, kRecording = 2, kRecordingStopping = 3 };
  // The movie binds to the camera whose live image came last before the start: only that
  // camera's images and audio feed it, in its size and audio format (video only until it has
  // sent audio). A start while a recording is under way is traced and ignored.
  void startRecordingWithDelegate(std::weak_ptr<TSIVideoRecorderDelegate> delegate);
  // In state 2: writes the frame held back and finishes the movie; otherwise nothing.
  void stopRecording();
  int64_t recordingStatus() const;
  // Every live image and audio block of a camera (JPEG or decoded H.264), with the key of its
  // record: the camera callbacks hand them here. Frames are timed by their arrival on the main
  // loop's monotonic clock.
  void movieTakeImage(const std::string& key, const TSIImage& image);
  void movieTakeAudio(const std::string& key, std::span<const uint8_t> audio,
                      const platform::media::AudioStreamBasicDescription& format);
  // The temporary movie: "TMP.MOV" in the temporary folder.
  static std::filesystem::path movieTemporaryURL();
  // The movie writer of the recording under way (none when idle); tests pace their frames with it.
  std::shared_ptr<VideoRecorder> movieRecorder() const;

 private:
  bool inRegistry(const tessaraDevice* device) const;
  void stopReleaseTimer();
  std::shared_ptr<myH264VideoFrameExtractor> makeExtractor(const tessaraDevice& device);
  // The view size live pictures of the record are decoded for: none while a phone-side movie
  // records (it keeps full-size pictures) or when no view size was given.
  std::pair<int32_t, int32_t> liveDecodeSize(const tessaraDevice& device) const;
  void applyViewSize(const tessaraDevice& device, myH264VideoFrameExtractor& extractor) const;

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
  std::optional<platform::RunLoop::TimePoint> _localRestartNet;
  bool isCheckConfigReady = false;
  bool isLoginSameAccount = true;
  std::string _logFilePath;
  uint64_t _width = 0, _height = 0;
  std::string _appUuid;
  bool isSetupLoggingActivate = false;

  // ---- local discovery, router ----
  struct WCPDiscoveryArgs {
    double answerInterval = 0;
    bool isCheckPW = false, isOneTarget = false, isRealTimeReply = false;
    std::string filterMAC;
  };
  // Owner of delayed calls of the facades (the discovery restart, the router closes); cancels them
  // when the integrator goes.
  struct DelayedCalls {
    DelayedCalls() = default;
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;
    ~DelayedCalls();
  };
  void startWCPDiscovery();
  void releaseLocalDiscovery();
  bool wcpCommandSent(const char* operation, int32_t result);
  void setPendingWCPCommand(int64_t number, std::string_view mac, std::string_view model, std::string_view pw);
  bool wcpPendingFor(const std::any& result) const;
  void reportWCP(int64_t code, std::any param) const;
  void onWCPDiscoveryResult(const std::any& result);
  std::shared_ptr<TSIRouterController> routerControllerFor(const std::shared_ptr<tessaraDevice>& device,
                                                           int64_t funcID);
  std::shared_ptr<tessaraDevice> routerRecordOf(const TSIRouterController& controller) const;
  std::shared_ptr<TSIRouterController> routerControllerOf(std::string_view tessaraNo) const;
  void routerEvent(const std::shared_ptr<tessaraDevice>& device, int64_t configType, int64_t funcID, int64_t event,
                   int64_t errorCode);
  void scheduleRouterClose(const std::shared_ptr<tessaraDevice>& device);

  WCPFeatureSource wcpFeatures_;
  std::vector<std::shared_ptr<tsiDeviceWCPInfo>> _localResult;
  std::optional<WCPDiscoveryArgs> wcpRestart_;
  DelayedCalls wcpDelayedCalls_;
  DelayedCalls routerCloses_;
  // ---- recording ----
  std::shared_ptr<OpenAccessAPI> recordingCloudClient();
  std::shared_ptr<tessaraDuduvEDIModule> _duduvEDICtrl;
  std::shared_ptr<tessaraLRController> _localRecordingCtrl;
  std::shared_ptr<tessaraLRControllerDelegate> lrForwarder_;
  LRTunnelWorkerFactory lrWorkerFactory_;
  RecordingCloudSeam recordingCloud_;
  std::shared_ptr<OpenAccessAPI> ownCloudClient_;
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
  std::shared_ptr<TSILocalRecordingHandOver> localRecordingHandOver_;
  std::shared_ptr<TSICloudRecordingHandOver> cloudRecordingHandOver_;
  std::optional<std::vector<CNVRSubscription>> _tmpCNVRServiceDevices;

  // Cloud paging runs here, one query after another; declared last so it is drained and joined
  // before anything a query uses goes.
  std::unique_ptr<platform::DispatchQueue> recordingQueue_;
  // ---- tunnels and camera media ----
  struct CameraStart;
  bool startCloudCamera(std::string_view tessaraNo, const CameraStart& how);
  void reportRegistrationFailure(tessaraDevice& device);
  void reportTunnelEvent(tessaraDevice& device, int64_t code, const std::string& errText, int64_t connType);
  void tunnelReady(const std::shared_ptr<tessaraDevice>& device, int64_t connType, const TSIServcInfo& servcInfo);
  void replayCameraQueue(tessaraDevice& device);
  std::shared_ptr<TSITwoWayAudioController> makeTalkback(const platform::Value& connInfo, const tessaraDevice& device);
  platform::Value featureArray(const platform::Value& codes, const std::string& model, int64_t connType,
                               const std::string& hwVer) const;
  platform::Value deviceConfig(uint64_t kind, const std::string& model, const std::string& hwVer,
                               const std::string& agentVer) const;
  std::shared_ptr<tessaraDevice> firstCloud(std::string_view tessaraNo) const;
  std::shared_ptr<tessaraDevice> localWithDelegate(std::string_view mac) const;
  std::shared_ptr<tessaraDevice> recordOfController(const tessaraCameraController* controller) const;
  std::shared_ptr<tessaraDevice> recordOfExtractor(const myH264VideoFrameExtractor* extractor) const;
  std::shared_ptr<tessaraDevice> recordOfTalkback(const TSITwoWayAudioController* talkback) const;
  std::string keyOf(const tessaraDevice& device) const;
  void tearDownLocal(tessaraDevice& device);
  FeatureQueries featureQueries_;
  MovieFeed movieFeed_;
  std::vector<deviceWCPInfo> localResults_;
  // ---- camera configuration, recorder facade, phone-side movie ----
  class NVRBridge;
  class MovieSession;
  // The usual lookup with the entry trace; none (and NO) when the device is not there.
  std::shared_ptr<tessaraDevice> configDevice(const char* op, std::string_view key);
  // Runs fn with the record's camera controller, then the exit trace; NO without a controller.
  bool withCameraController(const char* op, const std::shared_ptr<tessaraDevice>& device,
                            const std::function<void(tessaraCameraController&)>& fn);
  // The waited operations: the call runs on the main loop after the wait, and only while the
  // record still holds the same controller.
  bool afterWait(const char* op, std::string_view key, double seconds,
                 std::function<void(tessaraCameraController&)> fn);
  std::shared_ptr<tessaraDevice> recorderOf(const TSINVRController& controller) const;
  void onNVRChannels(TSINVRController& controller, const platform::Value& list);
  void onNVREvent(TSINVRController& controller, int64_t event, int64_t errorCode);
  void onNVRVideo(TSINVRController& controller, std::span<const uint8_t> video, int64_t type, uint64_t width,
                  uint64_t height);
  void onNVRAudio(TSINVRController& controller, std::span<const uint8_t> audio,
                  const platform::media::AudioStreamBasicDescription& format);
  std::shared_ptr<NVRBridge> nvrBridge_;
  std::shared_ptr<MovieSession> movie_;
  std::function<TSIImage(std::span<const uint8_t>)> jpegDecoder_;
};

// The sign-in road's hand-over to the integrator's own local and cloud recording modules (the
// application's factories; tests hand over to stand-ins).
std::function<std::shared_ptr<TSILocalRecordingHandOver>(TessaraServiceIntegrator&)> realLocalRecordingHandOver();
std::function<std::shared_ptr<TSICloudRecordingHandOver>(TessaraServiceIntegrator&)> realCloudRecordingHandOver();
