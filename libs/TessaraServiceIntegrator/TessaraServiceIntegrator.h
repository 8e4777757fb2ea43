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
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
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
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "tessaraDevice.h"

class LullabyConfig;
class VideoRecorder;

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
  // Camera event code of a talk-back event; 0 for the events that are not reported.
  static int64_t talkbackEventCode(int64_t event);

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

  // ---- camera configuration, recorder facade, phone-side movie ----
  class TalkbackBridge;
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
  std::shared_ptr<tessaraDevice> deviceOfTalkback(const TSITwoWayAudioController& controller) const;
  void onNVRChannels(TSINVRController& controller, const platform::Value& list);
  void onNVREvent(TSINVRController& controller, int64_t event, int64_t errorCode);
  void onNVRVideo(TSINVRController& controller, std::span<const uint8_t> video, int64_t type, uint64_t width,
                  uint64_t height);
  void onNVRAudio(TSINVRController& controller, std::span<const uint8_t> audio,
                  const platform::media::AudioStreamBasicDescription& format);
  void onTalkbackEvent(TSITwoWayAudioController& controller, int64_t event);
  std::shared_ptr<TalkbackBridge> talkbackBridge_;
  std::shared_ptr<NVRBridge> nvrBridge_;
  std::shared_ptr<MovieSession> movie_;
  std::function<TSIImage(std::span<const uint8_t>)> jpegDecoder_;
};
