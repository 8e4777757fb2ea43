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
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TSIDelegates.h"
#include "TSIModuleInterfaces.h"
#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "tessaraDevice.h"

class TessaraServiceIntegrator : public TSITunnelWorkerDelegate,
                                 public myH264VideoFrameExtractorDelegate,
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
  // Whether the model name begins with one of the prefixes of models that serve no HTTPS.
  static bool isModelWithoutHTTPS(std::string_view model);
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
  // A copy of an access-point survey parameter with every entry as {"ssid", "wirelessMode",
  // "wirelessSecuType", "wirelessEncType", "wirelessSignal"}; a text that matches no known value
  // gives 0. The controller's own dictionary is never written.
  static platform::Value convertSurvey(const platform::Value& param);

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
};
