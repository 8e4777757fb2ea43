#pragma once
// What the integrator needs of the modules it drives but does not build itself: the tunnel worker
// and the signalling connection, the talk-back controller, the local discovery controller, the
// router controller and the recorder controller. Each is a small abstract interface holding exactly
// the operations the integrator calls, and a delegate interface holding the answers it takes. The
// integrator makes them through TSIModuleFactories, so a module plugs in by implementing its
// interface (or through a thin adapter) without the integrator changing.
//
// Contracts every implementation keeps:
// - requests return at once with the result codes stated per operation; outcomes arrive later;
// - every delegate operation is called on the main run loop's thread, never from inside the
//   request that caused it;
// - delegates are held without being owned (std::weak_ptr); an implementation never calls a
//   delegate that has gone.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/tessaraWCPModule/WCPRecords.h"
#include "platform/foundation/Value.h"
#include "platform/media/AudioStreamBasicDescription.h"
#include "tunnelInfo.h"

// ---------------------------------------------------------------------------------------------
// Tunnel worker: keeps a path (direct or relay) to each registered cloud device.

class TSITunnelWorkerDelegate {
 public:
  virtual ~TSITunnelWorkerDelegate() = default;
  // The device's information arrived (or failed). capability -2: the information request failed
  // three times and the worker forgot the device; otherwise the capability bits (0x2 the device
  // serves HTTPS, 0x10 a camera may use two relay tunnels). The upper 16 bits of infoCode are the
  // device property.
  virtual void onGetDeviceInfo(const std::string& /*tessaraNo*/, int64_t /*capability*/, int64_t /*infoCode*/) {}
  // The one outcome of a path request. event 0 usable path (connType 1 local, 2 external address,
  // 3 relay; servcInfo holds the end points); 1 relay failure, class errorCode & 0xF0 (0x30 other,
  // 0x60 no tunnel agent, 0x70 relay connection error, 0x80 relay session ended); 2 signalling
  // failure; 3 time-out; 4 refused by the device (errorCode bit 0x40: too many connections).
  virtual void onGetTunnelState(const std::string& /*tessaraNo*/, int64_t /*state*/, int64_t /*connType*/,
                                const TSIServcInfo& /*servcInfo*/, int64_t /*event*/, int64_t /*errorCode*/) {}
};

class TSITunnelWorker {
 public:
  // Service bits of a path request.
  enum Service : int64_t { kServiceHTTP = 1, kServiceHTTPS = 2, kServiceLiveView = 4, kServicePlayback = 8 };

  virtual ~TSITunnelWorker() = default;
  // 0: the device is now managed and its information is being asked for (answer through
  // onGetDeviceInfo). -1: a value is empty or the number is already managed; nothing changes.
  virtual int32_t addDevice(std::string_view tessaraNo, std::string_view authKey, std::string_view sevAddress) = 0;
  // 0: the request started; its outcome comes once through onGetTunnelState (a time-out as event 3).
  // -1: the device is not managed, its information has not arrived, or the relay could not be
  // triggered. timeOutSeconds 0 means 45; buildTunnels 0 counts as 1.
  virtual int32_t getTunnel(std::string_view tessaraNo, int64_t targetServc, uint64_t timeOutSeconds,
                            bool enableSeamless, uint64_t buildTunnels) = 0;
  // 0 when the device is managed (its relay tunnels stop, its tunnel state is cleared); -1 otherwise.
  virtual int32_t stopRelay(std::string_view tessaraNo) = 0;
  // 0 when the device was removed with all its connections; -1 when it is not managed.
  virtual int32_t delDevice(std::string_view tessaraNo, bool isTerminate) = 0;
};

// Signalling connection: the integrator sends device logs through it and reads no answer.
class TSISignalingConnection {
 public:
  // Request types: the "tssmw", "tssmg", "tssmc", "tssml" and "tssmi" requests.
  enum ReqType : int32_t { kReqW = 1, kReqG = 2, kReqC = 3, kReqLog = 4, kReqI = 5 };

  virtual ~TSISignalingConnection() = default;
  // Encodes the parameter with the device key and sends it to the device's signalling server.
  virtual int32_t sendReqToSignalSev(const std::any& context, std::string_view parameter, std::string_view tessaraNo,
                                     std::string_view authKey, int32_t reqType, std::string_view sigServer) = 0;
};

// ---------------------------------------------------------------------------------------------
// Talk-back controller of one camera.

class TSITwoWayAudioController;

class TSITwoWayAudioControllerDelegate {
 public:
  virtual ~TSITwoWayAudioControllerDelegate() = default;
  // Events 1 to 11 of a talk-back session.
  virtual void onTwoWayAudioEvent(TSITwoWayAudioController& /*controller*/, int32_t /*event*/) {}
};

class TSITwoWayAudioController {
 public:
  virtual ~TSITwoWayAudioController() = default;
  virtual void setFullDuplex(bool fullDuplex) = 0;
  // Talk-back check and authorisation, then microphone audio to the camera.
  virtual void startRecording() = 0;
  virtual void stopRecording() = 0;
  // Replaces the delegate; an empty pointer stops the events.
  virtual void setDelegate(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate) = 0;
};

// ---------------------------------------------------------------------------------------------
// Local discovery and configuration controller (UDP port 5978).

class TSIWCPController;

class TSIWCPControllerDelegate {
 public:
  // Event numbers; 2 and any unknown number are "unknown key".
  enum Event : int64_t {
    WCP_EVENT_FAIL = 0,
    WCP_EVENT_DISCOVERY_RESULT = 1,
    WCP_EVENT_UNKNOWN_KEY = 2,
    WCP_EVENT_PASSWORD_CORRECT = 3,
    WCP_EVENT_PASSWORD_FAIL = 4,
    WCP_EVENT_PASSWORD_SUCCESS = 5,
    WCP_EVENT_DEVICE_TOKEN_FAIL = 6,
    WCP_EVENT_DEVICE_TOKEN_SUCCESS = 7,
    WCP_EVENT_REG_FAIL = 8,
    WCP_EVENT_REG_SUCCESS = 9,
    WCP_EVENT_NETWORK_INFO_FAIL = 10,
    WCP_EVENT_NETWORK_INFO_SUCCESS = 11,
    WCP_EVENT_SET_NETWORK_FAIL = 12,
    WCP_EVENT_SET_NETWORK_SUCCESS = 13,
    WCP_EVENT_SEARCH_AP_FAIL = 14,
    WCP_EVENT_SEARCH_AP_SUCCESS = 15,
    WCP_EVENT_INTERNET_FAIL = 16,
    WCP_EVENT_INTERNET_SUCCESS = 17,
    WCP_EVENT_RESTART_FAIL = 18,
    WCP_EVENT_RESTART_SUCCESS = 19,
    WCP_EVENT_S_CMD_FAIL = 20,
    WCP_EVENT_S_CMD_SUCCESS = 21,
    WCP_EVENT_DIRECT_CHECK_RESULT = 22,
    WCP_EVENT_SUCCESS = 23,
  };
  virtual ~TSIWCPControllerDelegate() = default;
  // result: std::vector<deviceWCPInfo> (event 1), tessaraInfo, deviceNetInfo,
  // std::vector<wirelessAPInfo> (event 15), a MAC text (std::string) or a record naming the MAC;
  // empty when the event carries nothing.
  virtual void onWCPEvent(TSIWCPController& /*controller*/, int64_t /*event*/, const std::any& /*result*/) {}
};

// A list whose first element is the MAC text (event 14) travels as this.
using TSIWCPFailedAPSearch = std::vector<std::string>;

class TSIWCPController {
 public:
  // Result of every device command: 0 sent, -2 a text missing, -1 the command could not be built.
  enum Result : int32_t { kSent = 0, kCannotBuild = -1, kMissingText = -2 };

  virtual ~TSIWCPController() = default;
  virtual void setDelegate(std::weak_ptr<TSIWCPControllerDelegate> delegate) = 0;
  // Closes the socket and stops the timers.
  virtual void disconnect() = 0;
  virtual void setIsSetupLoggingActivate(bool on) = 0;
  virtual int32_t discovery(double answerIntervalSeconds, bool checkPW, bool wishOneTarget, bool realTimeReply,
                            std::string_view filterMAC) = 0;
  virtual int32_t getDeviceToken(std::string_view mac, std::string_view model, std::string_view pw) = 0;
  virtual int32_t forceDeviceAgentRestart(std::string_view mac, std::string_view model, std::string_view pw,
                                          bool newToken) = 0;
  virtual int32_t setDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw,
                                    bool registered) = 0;
  virtual int32_t checkDeviceNetwork(std::string_view mac, std::string_view model) = 0;
  // With settings: write them (event 13 or 12); with none: read (event 11 or 10).
  virtual int32_t setDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                                   const deviceNetInfo* settings) = 0;
  virtual int32_t searchAP(std::string_view mac, std::string_view model, std::string_view pw, double resTime) = 0;
  virtual int32_t checkDevicePW(std::string_view mac, std::string_view model, std::string_view pw) = 0;
  virtual int32_t setDevicePassword(std::string_view mac, std::string_view model, std::string_view pw,
                                    std::string_view newPW) = 0;
  virtual int32_t checkDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                                      uint64_t timeoutSeconds) = 0;
  virtual int32_t restartDeviceHTTPNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                                           bool restartHTTP, bool restartNet) = 0;
};

// ---------------------------------------------------------------------------------------------
// Router controller of one router.

class TSIRouterController;

class TSIRouterControllerDelegate {
 public:
  virtual ~TSIRouterControllerDelegate() = default;
  // One parsed settings group (function id 1 to 14); id 8 carries "email_test_result".
  virtual void onRouterController(TSIRouterController& /*controller*/, int64_t /*funcID*/,
                                  const platform::Value& /*data*/) {}
  // configType 1 a form or sign-in request, 0 a page read. Events: 0 signed in (function id 1),
  // 2 the apply-and-reboot request answered, 3 sign-in refused or connection error, 5 time-out.
  virtual void onRouterController(TSIRouterController& /*controller*/, int64_t /*configType*/, int64_t /*funcID*/,
                                  int64_t /*event*/, int64_t /*errorCode*/) {}
};

class TSIRouterController {
 public:
  // Settings groups by function id.
  enum Func : int64_t {
    kSignIn = 1,
    kNetwork = 2,
    kWireless24 = 3,
    kWireless5 = 4,
    kAdministration = 5,
    kInternet = 6,
    kEmail = 7,
    kTestEmail = 8,
    kLogOptions = 9,
    kDHCPClients = 10,
    kMACFilter = 11,
    kWirelessAccess = 12,
    kSuspectClients = 13,
    kDNSQueryLog = 14,
  };
  virtual ~TSIRouterController() = default;
  // Reads one group (1 to 14), signing in first unless a sign-in under 10 s old is valid.
  virtual void getConfig(int64_t funcID) = 0;
  // Keeps a group's form body (ids 3, 4, 5, 7, 8, 9, 11, 12) for the next apply; id 8 sends a test
  // e-mail at once.
  virtual void setConfig(int64_t funcID, const platform::Value& settings) = 0;
  virtual void applySettingAndReboot() = 0;
  virtual void cleanSetting() = 0;
  virtual void disconnect() = 0;
};

// ---------------------------------------------------------------------------------------------
// Network video recorder controller of one recorder.

class TSINVRController;

class TSINVRControllerDelegate {
 public:
  virtual ~TSINVRControllerDelegate() = default;
  // After each successful sign-in: the channel dictionaries (each with "Camera-ID").
  virtual void onNVRController(TSINVRController& /*controller*/, const platform::Value& /*deviceList*/) {}
  // Events 0 to 14: 0 signed in, 1 older protocol version, 2/3 status pages failed, 4 a connection
  // could not be opened, 5 requests refused three times, 13 the controller could not be created.
  virtual void onNVRController(TSINVRController& /*controller*/, int64_t /*event*/, int64_t /*errorCode*/) {}
  // videoType 1 JPEG, 2 H.264.
  virtual void onNVRController(TSINVRController& /*controller*/, std::span<const uint8_t> /*video*/,
                               int64_t /*videoType*/, uint64_t /*width*/, uint64_t /*height*/) {}
  virtual void onNVRController(TSINVRController& /*controller*/, std::span<const uint8_t> /*audio*/,
                               const platform::media::AudioStreamBasicDescription& /*format*/) {}
};

class TSINVRController {
 public:
  enum PTZ : int32_t { kUpLeft, kTiltUp, kUpRight, kPanLeft, kHome, kPanRight, kDownLeft, kTiltDown, kDownRight };

  virtual ~TSINVRController() = default;
  // 0 sent; 253 a value missing; other non-zero: the control connection could not be opened.
  virtual int32_t deviceLogin(std::string_view user, std::string_view password) = 0;
  // 0 sent; -3 index not below the channel count; other non-zero: no request connection.
  virtual int32_t playLiveView(uint64_t channel) = 0;
  // 0 sent; -3 out of range or no stream session; -1 no request connection.
  virtual int32_t stopLiveView(uint64_t channel) = 0;
  // 0 sent; -3 out of range; -1 live view not running or no request connection.
  virtual int32_t controlPTZ(uint64_t channel, int32_t operation) = 0;
  virtual void disconnect() = 0;
};

// ---------------------------------------------------------------------------------------------
// ---- sign-in, feature file, recording hand-over ----
// What the sign-in road gives the two recording modules once the device list is known. The local
// recording controller gets the storage policy bits and the device_info of every listed device and
// the integrator as its delegate again; the cloud recording module may lose its cache (another
// account signed in) and starts its update with the token, the API host and the plans.
class FeatureManager;
class FeatureManagerDelegate;
class TessaraServiceIntegrator;

class TSILocalRecordingHandOver {
 public:
  virtual ~TSILocalRecordingHandOver() = default;
  // 1, plus 2 when recording to a router is offered, plus 4 when cloud recording is.
  virtual void setSupportStoragePolicy(uint64_t policy) = 0;
  // One device_info per listed device (with "model" set to its group when known), in list order.
  virtual void initWithDeviceList(const platform::Value& deviceInfos) = 0;
  // The integrator that made it becomes its delegate (again).
  virtual void setDelegateToIntegrator() = 0;
};

class TSICloudRecordingHandOver {
 public:
  virtual ~TSICloudRecordingHandOver() = default;
  virtual void resetSQLiteFile() = 0;
  // Plans: one cnvr_service dictionary per listed device, each with "tessara_no".
  virtual void start(const std::string& token, const std::string& site, const platform::Value& plans) = 0;
};

// ---------------------------------------------------------------------------------------------
// How the integrator makes them. An empty factory means the module is not available: the
// integrator then goes on without it (nothing is sent, requests that need it answer NO).
struct TSIModuleFactories {
  std::function<std::shared_ptr<TSITunnelWorker>(std::weak_ptr<TSITunnelWorkerDelegate>, uint64_t relayTunnels)>
      tunnelWorker;
  std::function<std::shared_ptr<TSISignalingConnection>()> signalingConnection;
  std::function<std::shared_ptr<TSITwoWayAudioController>(std::weak_ptr<TSITwoWayAudioControllerDelegate>,
                                                          const platform::Value& connInfo,
                                                          std::shared_ptr<platform::Value> config)>
      twoWayAudio;
  std::function<std::shared_ptr<TSIWCPController>(std::weak_ptr<TSIWCPControllerDelegate>)> wcpController;
  // Router and recorder controllers: none when the connection information is not usable.
  std::function<std::shared_ptr<TSIRouterController>(std::weak_ptr<TSIRouterControllerDelegate>,
                                                     const platform::Value& connInfo,
                                                     std::shared_ptr<platform::Value> config)>
      routerController;
  std::function<std::shared_ptr<TSINVRController>(std::weak_ptr<TSINVRControllerDelegate>,
                                                  const platform::Value& connInfo,
                                                  std::shared_ptr<platform::Value> config)>
      nvrController;

  // ---- sign-in, feature file, recording hand-over ----
  // The device feature file; none: every model query answers "unknown" and no 0x10C is reported.
  // standardFeatureManager() makes the real one from the settings.
  std::function<std::shared_ptr<FeatureManager>(std::shared_ptr<FeatureManagerDelegate>)> featureManager;
  // The local recording controller and the cloud recording module, as the sign-in road hands them
  // the device list; none: that hand-over is skipped.
  // Made with the integrator they serve (realLocalRecordingHandOver / realCloudRecordingHandOver
  // hand the list to the integrator's own recording modules).
  std::function<std::shared_ptr<TSILocalRecordingHandOver>(TessaraServiceIntegrator&)> localRecording;
  std::function<std::shared_ptr<TSICloudRecordingHandOver>(TessaraServiceIntegrator&)> cloudRecording;
};
