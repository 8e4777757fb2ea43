#pragma once
// The local recording controller: keeps the account's local-recording devices (cameras that record
// onto another device's disk, and the routers or storage devices that hold the recordings), reaches
// each one through a tunnel worker of its own, and talks to its "/localrecording/" endpoints through
// one client per role:
//   streamer         a camera opened for settings (scan, binding, disk usage, unbinding);
//   storage manager  the device holding the recordings, opened for playback (record range,
//                    timeline, events, playlist, preview image);
//   storage setting  a router opened for settings (unbind mappings).
// Every result leaves through one exit, callbackResponse(), as (answer dictionary or null, command
// type, device number) to the delegate. Main thread only; no call blocks.
//
// Answers are numbered by command type (lrCmdType). A failed request goes through
// requestErrorHandling(): a router's 401 relogs in once through the failed command's own role and
// repeats the command; a negative status (a transport failure) is answered under 16.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalRecordingAPIs.h"
#include "camConfigInfo.h"
#include "lrComboCmd.h"
#include "myTunnelWorker.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

// Command types carried by every answer.
enum lrCmdType : uint64_t {
  lrCmdLogin = 1,                 // a role's login (also a failed tunnel)
  lrCmdLogout = 2,                // a role closed; no dictionary
  lrCmdScanStorage = 3,           // the camera's scan of storage volumes
  lrCmdSetBindConfig = 4,         // the camera's binding written
  lrCmdGetBindConfig = 5,         // the camera's binding read
  lrCmdPlaylist = 6,              // a playlist address
  lrCmdPreviewImage = 7,          // a preview image address
  lrCmdTimeline = 8,              // recorded spans
  lrCmdEventList = 9,             // events with their preview addresses
  lrCmdCamUnbind = 10,            // the camera's binding removed
  lrCmdSetUnbindMapping = 11,     // a router's unbind mapping written
  lrCmdRouterUnbindList = 12,     // a router's unbind mappings (or those of all routers)
  lrCmdAllRouterUnbindList = 13,  // the collection over all routers; never answered as such
  lrCmdRecordRange = 14,          // a camera's record range
  lrCmdDiskUsage = 15,            // free and used space of a storage volume
  lrCmdConnectionFail = 16,       // the device cannot be reached (tunnel, time-out)
};

// What the controller needs of its tunnel worker (myTunnelWorker; tests may script one). Results
// as the worker's: 0 accepted, -1 refused. Answers come through myTunnelWorkerDelegate.
class LRTunnelWorker {
 public:
  virtual ~LRTunnelWorker() = default;
  virtual int32_t addDevice(const std::string& tessaraNo, const std::string& authKey,
                            const std::string& sevAddress) = 0;
  virtual int32_t getTunnel(const std::string& tessaraNo, int64_t targetServc, uint64_t timeOutSeconds,
                            bool enableSeamless, uint64_t buildTunnels) = 0;
  virtual int32_t stopRelay(const std::string& tessaraNo) = 0;
  virtual int32_t delDevice(const std::string& tessaraNo, bool isTerminate) = 0;
};
using LRTunnelWorkerFactory =
    std::function<std::shared_ptr<LRTunnelWorker>(std::weak_ptr<myTunnelWorkerDelegate>, uint64_t relayTunnels)>;
// The real worker behind the interface.
LRTunnelWorkerFactory realLRTunnelWorkerFactory();

// The controller's answers. The integrator implements it.
class tessaraLRControllerDelegate {
 public:
  virtual ~tessaraLRControllerDelegate() = default;
  // response: a dictionary, or null for the logout answer (2).
  virtual void onLRResponse(const platform::Value& /*response*/, uint64_t /*cmdType*/, const std::string& /*korvoNo*/) {
  }
};
// A delegate that also wants the tunnel of a camera opened for settings implements this too.
class tessaraLRControllerTunnelDelegate {
 public:
  virtual ~tessaraLRControllerTunnelDelegate() = default;
  virtual void onGetTunnelState(const std::string& tessaraNo, int64_t State, int64_t connType,
                                const tunnelInfoDic& servcInfo, int64_t hasEvent, int64_t errorCode) = 0;
  // The controller closed its tunnel to the device: whatever was set up on its path is gone.
  virtual void onTunnelClosed(const std::string& tessaraNo) { (void)tessaraNo; }
};

class tessaraLRController : public myTunnelWorkerDelegate, public std::enable_shared_from_this<tessaraLRController> {
 public:
  // Module trace bit of the controller.
  static constexpr uint64_t kTrace = 0x2000;
  static constexpr uint64_t kTunnelTimeoutSeconds = 45;
  static constexpr double kRecordRangePollSeconds = 60;
  // Relay rebuilds in a row after a lost tunnel before the device counts as unreachable (16).
  static constexpr int64_t kTunnelRebuilds = 3;
  // Feature codes of an entry's "feature".
  static constexpr int64_t kFeatureLocalRecording = 1100;
  static constexpr int64_t kFeatureStreamer = 1101;
  static constexpr int64_t kFeatureStorage = 1102;

  using Entry = std::shared_ptr<platform::Value>;
  using EntryList = std::vector<Entry>;

  static std::shared_ptr<tessaraLRController> init(LRTunnelWorkerFactory factory = realLRTunnelWorkerFactory());

  // ---- device lists ----
  // Resets the controller (retry flag, combined command, lists, tunnel worker) and loads the list.
  // The caller's dictionaries get "mac_address" in colon form and "tunnel_retry" 0.
  void initWithDeviceList(platform::Value& deviceList);
  void setDelegate(std::weak_ptr<tessaraLRControllerDelegate> delegate);
  void setSupportStoragePolicy(uint64_t policy) { _storagePolicy = policy; }
  platform::Value getPairedCamList() const { return copyOf(_camPairedList); }
  platform::Value getUnpairCamList() const { return copyOf(_camUnpairedList); }
  platform::Value getPairedRouterList() const { return copyOf(_routerPairedList); }
  // Storage devices with at most two paired cameras.
  platform::Value getPairableRouterList() const;
  // "001122AABBCC" → "00:11:22:AA:BB:CC"; anything but 12 hexadecimal digits is left as it is.
  static std::string convertMacFormat(const std::string& mac);

  // ---- roles ----
  // YES when a login was started, is under way or is already done (answer 1 follows); NO for a
  // number outside the list, or after stopLocalRecording until the next load.
  bool deviceLogInWithTessaraId(const std::string& tessaraNo, bool isSetting);
  void deviceLogOutWithTessaraId(const std::string& tessaraNo);
  // Closes every role, the record-range polling and the combined command, and gives up the tunnel
  // worker. Nothing is answered.
  void stopLocalRecording();
  bool buildTunnel(const Entry& entry);
  void setCameraInfoWithIPAddress(const std::string& ip, const std::string& port, const std::string& username,
                                  const std::string& password, const std::string& playlistIP,
                                  const std::string& playlistPort);
  void setRouterPlayWithIPAddress(const std::string& ip, const std::string& port, const std::string& username,
                                  const std::string& password, const std::string& playlistIP,
                                  const std::string& playlistPort);
  void setRouterSettingWithIPAddress(const std::string& ip, const std::string& port, const std::string& username,
                                     const std::string& password, const std::string& playlistIP,
                                     const std::string& playlistPort);
  // The single exit of answers.
  void callbackResponseWithCommandType(uint64_t cmdType, const platform::Value& response, const std::string& tessaraNo);

  // ---- commands (NO: the role needed has no client; nothing is sent or answered) ----
  bool scanPairingStorage();
  // NO also when the storage device is not in the list or the volume is missing.
  bool setBindConfigInfo(camConfigInfo config, bool enable);
  bool getBindConfigInfo();
  bool camUnbinding();
  bool getPairedDiskUsageWithTessaraId(const std::string& storageNo);
  bool getM3U8PlayListWithTessaraId(const std::string& tessaraNo, double startTime, double endTime);
  bool getPreviewImageWithTessaraId(const std::string& tessaraNo, double timestamp);
  bool getTimelineListWithTessaraId(const std::string& tessaraNo, double startTime, double endTime);
  bool getEventListWithTessaraId(const std::string& tessaraNo, double startTime, double endTime);
  // From the camera's cache at once, else asks the storage device and polls every 60 s.
  bool getRecordRangeWithTessaraId(const std::string& tessaraNo);
  void triggerGetRecordRange(const std::string& tessaraNo);
  void getCameraRecordRange(const std::string& tessaraNo);
  bool setUnbindMappingWithTessaraId(const std::string& tessaraNo, const std::string& volumID);
  bool getRouterUnbindMappingList(const std::string& tessaraNo);
  bool getSnapshotWithTessaraId(const std::string&, double) { return true; }

  // ---- failures, relogin, combined command ----
  void requestErrorHandlingWIthCommandType(uint64_t cmdType, bool isCamera, const platform::Value& parameters,
                                           const std::string& errorCode, const std::string& message);
  bool getAllRouterUnbindMappingList();
  void runComboCmd(bool firstRun, const platform::Value& lastResult);
  bool isRunComboCmd() const { return _comboCmd && !_comboCmd->cmdQueue.empty(); }

  // ---- tunnel worker answers ----
  void onGetDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode) override;
  void onGetTunnelState(const std::string& tessaraNo, int64_t State, int64_t connType, const tunnelInfoDic& servcInfo,
                        int64_t hasEvent, int64_t errorCode) override;

  // ---- observation (tests, diagnosis) ----
  const EntryList& deviceList() const { return _deviceList; }
  const EntryList& storageMgrList() const { return _storageMgrList; }
  std::string streamerNo() const { return numberOf(streamer_.entry); }
  std::string storageMgrNo() const { return numberOf(storageMgr_.entry); }
  std::string storageSettingNo() const { return numberOf(storageSetting_.entry); }
  bool hasStreamerClient() const { return static_cast<bool>(streamer_.client); }
  bool hasStorageMgrClient() const { return static_cast<bool>(storageMgr_.client); }
  bool hasStorageSettingClient() const { return static_cast<bool>(storageSetting_.client); }
  bool isRetry() const { return _isRetry; }
  bool recordRangePolling() const { return _getRecordRangeTimer && _getRecordRangeTimer->isValid(); }
  const std::shared_ptr<LRTunnelWorker>& tunnelWorker() const { return _tunnelworker; }
  const std::shared_ptr<lrComboCmd>& comboCmd() const { return _comboCmd; }

  struct Token {};
  tessaraLRController(Token, LRTunnelWorkerFactory factory);
  ~tessaraLRController() override;

 private:
  enum class Role { None, Streamer, StorageMgr, StorageSetting };
  struct RoleSlot {
    Entry entry;
    std::shared_ptr<LocalRecordingAPIs> client;
  };

  static platform::Value copyOf(const EntryList& list);
  static std::string numberOf(const Entry& e);
  static bool hasFeature(const platform::Value& dict, int64_t code);
  static size_t sourceCount(const platform::Value& dict);
  Entry findEntry(const std::string& tessaraNo) const;
  RoleSlot& slot(Role role);
  const RoleSlot& slot(Role role) const;
  Role roleHolding(const std::string& tessaraNo, std::initializer_list<Role> order) const;
  bool holdsOtherRole(const std::string& tessaraNo, Role except) const;
  void endRoleForSwitch(Role role);
  void closeRole(Role role);
  void forgetRole(Role role);
  // Closes the worker's tunnel to the device and tells the delegate, which may have built on it.
  void stopTunnel(const std::string& no);
  void answerTunnelFailure(const std::string& tessaraNo, const std::string& statusCode);
  void failPendingLogin(Role role);
  void handleError(uint64_t cmdType, bool isCamera, const platform::Value& parameters, const std::string& errorCode,
                   const std::string& message, bool retried);
  void finishCollection();
  void setUpClient(Role role, const std::string& ip, const std::string& port, const std::string& username,
                   const std::string& password, const std::string& playlistIP, const std::string& playlistPort);
  void answer(uint64_t cmdType, const platform::Value& response, const std::string& tessaraNo);
  void deliver(uint64_t cmdType, const platform::Value& response, const std::string& tessaraNo);
  bool comboTakes(uint64_t cmdType, const std::string& tessaraNo) const;
  void comboStepFailed();
  void stopRecordRangeTimer();
  void endRetryIf(bool retried);

  // Commands with the retry marker (a repeated command ends the relogin when it ends).
  bool playlist(const std::string& no, double start, double end, bool retried);
  bool preview(const std::string& no, double time, bool retried);
  bool timeline(const std::string& no, double start, double end, bool retried);
  bool events(const std::string& no, double start, double end, bool retried);
  bool recordRange(const std::string& no, bool retried);
  void askRecordRange(const std::string& no, bool retried);
  void startRecordRangePolling(const std::string& no);
  bool setUnbindMapping(const std::string& no, const std::string& volume, bool retried);
  bool routerUnbindList(const std::string& no, bool retried);
  void retryWithRole(Role role, LocalRecordingAPIs::CompleteCallback complete, LocalRecordingAPIs::FailCallback fail);
  void retryCommandType(uint64_t cmdType, const platform::Value& parameters);
  LocalRecordingAPIs::FailCallback failureHandler(uint64_t cmdType, bool isCamera, platform::Value parameters,
                                                  bool retried);

  LRTunnelWorkerFactory factory_;
  std::shared_ptr<LRTunnelWorker> _tunnelworker;
  std::weak_ptr<tessaraLRControllerDelegate> _lrDelegate;
  uint64_t _storagePolicy = 0;
  EntryList _deviceList, _camPairedList, _camUnpairedList, _storageMgrList, _routerPairedList;
  RoleSlot streamer_, storageMgr_, storageSetting_;
  bool _isRetry = false;
  std::shared_ptr<lrComboCmd> _comboCmd;
  std::shared_ptr<platform::Timer> _getRecordRangeTimer;
  // Set by stopLocalRecording until the next load: logins are refused.
  bool stopped_ = false;
  // Devices whose path request waits for their information (the worker refused it before).
  std::vector<std::string> waitingForInfo_;
};
