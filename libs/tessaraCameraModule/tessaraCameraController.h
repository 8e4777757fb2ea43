#pragma once
// One controller per camera connection: it issues the camera's CGI requests, runs its video, audio,
// sound-level and status streams, keeps a state number and reports every result to its delegate as
// an event code with the shared configuration dictionary as parameter.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/myConnectionModule/myBuffer.h"
#include "libs/myConnectionModule/myConnectionModule.h"
#include "libs/tessaraCameraModule/QVXcamera.h"
#include "libs/tessaraCameraModule/myCamNotificationStreaming.h"
#include "libs/tessaraCameraModule/mySoundDBStreaming.h"
#include "libs/tessaraCameraModule/myStreamParser.h"
#include "platform/foundation/Value.h"
#include "platform/media/AudioStreamBasicDescription.h"

class tessaraCameraController;

// What the controller reports. Every operation is optional (empty default body).
class tessaraCameraControllerDelegate {
 public:
  virtual ~tessaraCameraControllerDelegate() = default;
  // Event code, the error code of the last connection event, the configuration dictionary.
  virtual void onCameraController(tessaraCameraController& /*controller*/, int64_t /*event*/, int64_t /*errorCode*/,
                                  const platform::Value& /*param*/) {}
  // One audio block (valid during the call) with the description of the audio being delivered.
  virtual void onCameraController(tessaraCameraController& /*controller*/, std::span<const uint8_t> /*audio*/,
                                  const platform::media::AudioStreamBasicDescription& /*format*/) {}
  // The snapshot reply body (JPEG bytes).
  virtual void onCameraController(tessaraCameraController& /*controller*/, std::span<const uint8_t> /*snapshot*/) {}
};

// Frames go only to a delegate that takes them: an ORVEL header-mode stream and the JPEG path
// behave differently when nobody does, so this operation is its own interface.
class tessaraCameraControllerVideoDelegate {
 public:
  virtual ~tessaraCameraControllerVideoDelegate() = default;
  // format: 0 JPEG, 1 H.264, 2 MPEG-4, 3 other; codingType: 1 key frame, 2 other, 0 header mode.
  virtual void onCameraController(tessaraCameraController& controller, std::span<const uint8_t> frame,
                                  uint64_t videoWidth, uint64_t videoHeight, int64_t format, int64_t codingType) = 0;
};

class tessaraCameraController : public myConnectionModuleDelegate,
                                public myConnectionModuleDataDelegate,
                                public myConnectionModuleBufferDelegate,
                                public myStreamParserDelegate,
                                public mySoundDBStreamingDelegate,
                                public CamNotificationStreamingDelegate,
                                public std::enable_shared_from_this<tessaraCameraController> {
 public:
  static constexpr double kModuleVersion = 1.76;
  static constexpr double kRequestTimeout = 50.0;
  // Event codes of the live streams and of the request bookkeeping.
  enum Event : int64_t {
    kEventVideoConnected = 2,
    kEventVideoTimeout = 3,
    kEventVideoError = 4,
    kEventAudioConfig = 7,
    kEventProfile = 17,
    kEventAudioConnected = 24,
    kEventAudioTimeout = 25,
    kEventAudioError = 26,
    kEventSoundLevel = 27,
    kEventSoundLevelEnded = 28,
    kEventSDCardError = 31,
    kEventRequestOK = 34,
    kEventConfigDone = 35,
    kEventConfigTimeout = 36,
    kEventConfigError = 37,
    kEventCamStatus = 49,
    kEventStopMusic = 53,
    kEventReserved = 58,
    kEventNameWriteError = 59,
    kEventBootMusicError = 61,
    kEventPasswordError = 63,
    kEventBrightness = 64,
    kEventSDMusicError = 66,
  };

  enum State : int64_t {
    kStateIdle = 0,
    kStateRequested = 1,
    kStateAnswered = 2,
    kStateDisconnecting = 3,
    kStateDisconnected = 4,
    kStateTerminating = 5,
    kStateError = 6,
    kStateReserved = 7,
    kStateTimedOut = 8,
  };

  enum class Family { Orvel, Tavra, Ganto, Z17 };

  // One request slot per request kind. The settings requests share the same mechanism; the live
  // streams and the requests they need come first.
  enum class Slot : int {
    VideoInfo,
    VideoStream,
    Snapshot,
    AudioInfo,
    AudioStream,
    SDCardPlayStatus,
    NameRead,
    NameWrite,
    TimeWrite,
    TimeRead,
    PTZAbsoluteWrite,
    PTZRelativeWrite,
    SpeakerRead,
    SpeakerWrite,
    IRWrite,
    FisheyeWrite,
    RecorderWrite,
    EmailWrite,
    MotionWrite,
    SoundDetectionWrite,
    RepeaterWrite,
    WLEDWrite,
    PTZInfo,
    PTZPosition,
    PTZHome,
    PTZPresetList,
    FisheyeMount,
    FisheyeMode,
    IRStatus,
    SDCardStatus,
    SDCardList,
    SDCardDelete,
    RecorderRead,
    SnapshotMailRead,
    MotionRead,
    SoundDetectionRead,
    RepeaterRead,
    WLEDRead,
    WirelessStatus,
    WirelessSurvey,
    WirelessAPSetting,
    WirelessStationStatus,
    OrvelWirelessStatus,
    OrvelWirelessSurvey,
    OrvelWirelessAPSetting,
    OrvelWirelessStationStatus,
    OrvelWirelessInfo,
    WirelessStatusWrite,
    WirelessStatusWrite2,
    BootUpMusic,
    PasswordChange,
    StopMusic,
    BrightnessRead,
    BrightnessWrite,
    SDCardMusicList,
    // Settings requests that keep their module until the controller goes away.
    ImageConfig,
    LEDControl,
    LEDModeControl,
    ThermalDetectConfig,
    EnvironmentalSoundLevel,
    PrivacyRead,
    PrivacyWrite,
    DefaultMusicList,
    PlayDefaultMusic,
    PlaySDMusic,
    AudioPlayerMode,
    WirelessAPSettingControl,
    OrvelAPClose,
    Count,
  };

  // Returns nothing when the connection information lacks what a camera connection needs.
  static std::shared_ptr<tessaraCameraController> initWithDelegate(
      std::weak_ptr<tessaraCameraControllerDelegate> delegate, const platform::Value& connInfo,
      std::shared_ptr<platform::Value> config, std::string_view tessaraNO);
  ~tessaraCameraController() override;
  tessaraCameraController(const tessaraCameraController&) = delete;
  tessaraCameraController& operator=(const tessaraCameraController&) = delete;

  // ---- core ----
  void updateIPAddress(std::string_view address);
  void disconnect();
  int64_t controllerState() const { return controllerState_; }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }
  bool isForceHttpUnderRelayTunnel() const { return isForceHttpUnderRelayTunnel_; }
  void setIsForceHttpUnderRelayTunnel(bool on) { isForceHttpUnderRelayTunnel_ = on; }
  const std::string& strCurrentTessaraNO() const { return strCurrentTessaraNO_; }
  Family family() const { return family_; }
  const QVXcamera& mydevicemodule() const { return *mydevicemodule_; }
  const std::shared_ptr<platform::Value>& configDic() const { return myConfigDic_; }

  std::string getURL(std::string_view path, bool needSecure) const;
  void myDelegateSendEvent(int64_t code);
  void myStateMgr(int64_t state);
  void checkConfDone(Slot slot, bool success, int64_t event);
  void getCameraName();
  int64_t httpDataPort() const { return httpDataPort_; }
  int64_t httpCtrlPort() const { return httpCtrlPort_; }
  int64_t httpsDataPort() const { return httpsDataPort_; }
  int64_t httpsCtrlPort() const { return httpsCtrlPort_; }
  int64_t subErrCode() const { return subErrCode_; }
  uint64_t totalConfReqCount() const { return totalConfReqCount_; }
  // The module currently in a slot (empty when none); tests and later request kinds use it.
  std::shared_ptr<myConnectionModule> slotModule(Slot slot) const { return slots_[static_cast<int>(slot)]; }
  // Issues one request through its slot: the same way for every CGI of the camera.
  void issueRequest(Slot slot, std::string_view path, uint64_t bufferSize = 1024, std::string_view method = "get",
                    std::optional<std::vector<uint8_t>> body = std::nullopt, bool countsInReadAll = false);

  // ---- video ----
  void getVideoStream(std::string_view resolution);
  void getSDVideoStream();
  void getNextVideoStream();
  void getHDVideoStream();
  void disconnectVideoStream();
  void getSnapshot();
  const std::string& targetRes() const { return targetRes_; }
  const platform::Value& streamInfoArray() const { return streamInfoArray_; }
  int64_t videoFormat() const { return vFormat_; }
  int64_t videoWidth() const { return vWidth_; }
  int64_t videoHeight() const { return vHeight_; }
  const std::string& videoURL() const { return vURL_; }
  const std::string& videoDigestURL() const { return vDURL_; }
  int64_t invalidJPEGCount() const { return invalidJPEGCount_; }
  // The reply of a stream-information request (also the built-in GANTO replay, with no body).
  void onStreamInfoReply(std::span<const uint8_t> body);
  bool parseStreamInfo(const platform::Value& info, bool moreInfo);
  platform::Value parseStreamInfoByResolution(const platform::Value& info, int64_t upper, int64_t lower) const;
  platform::Value parseKethStreamInfoByResolution(const platform::Value& info, int64_t upper, int64_t lower);
  // Splits "key=value" lines; a value holding "," becomes the array of its parts.
  static platform::Value parseKeyValueText(std::string_view text, std::string_view separator);
  void fillProfileVariable();
  void getVideoStreamWithDigest(bool digest);
  // The JPEG check of one multipart part; dumpOffset receives the bytes after the image's end.
  static bool isValidJPEGImage(std::span<const uint8_t> bytes, uint64_t& dumpOffset);

  // ---- audio and sound level ----
  void getAudioStream();
  void disconnectAudioStream();
  void getSoundDBStream();
  void disconnectSoundDBStream();
  void onAudioConfigReply(std::span<const uint8_t> body);
  static bool parseAudioProfile(std::span<const uint8_t> reply);
  void getAudioStreamWithDigest(bool digest);
  const std::string& audioURL() const { return aURL_; }
  const platform::media::AudioStreamBasicDescription& asbd() const { return asbd_; }
  // The audio configuration read is repeated on time-out, but not forever.
  static constexpr int kMaxAudioConfigRetries = 3;

  // ---- status stream ----
  void getCamNotifStream();
  void getCamSDCardPlayStatus();
  const std::shared_ptr<myCamNotificationStreaming>& camNotifStreamConnection() const {
    return camNotifStreamConnection_;
  }

  // ---- settings (tessaraCameraController_settings*.cpp) ----
  // Values are inserted into queries and form bodies percent-encoded, so callers pass plain text
  // (names, passwords, network names and keys as the user typed them).
  void getCameraBrightness();
  void setCameraBrightness(int64_t level);
  void getImageConfiguration();
  void getPTZInfo();
  void getPTZPosition();
  void getPTZHome();
  void getPTZPresetList();
  void setPTZcommandX(int64_t x, int64_t y);
  void setPTZrelativelyX(int64_t x, int64_t y);
  void getFishMountType();
  void getFishDisplayMode();
  void setFishEyeMode(int64_t mode);
  void getIrStatus();
  void setDayNightMode(int64_t mode);
  void getWLEDStatus();
  void setWLEDMode(int64_t mode);
  void getLED();
  void setLED(int64_t on);
  void getLEDMode();
  void setLEDMode(int64_t mode);
  void getThermalDetectionConfiguration();
  void setThermalDetectionConfigurationWithEnable(bool enable, bool highDetectEnable, bool lowDetectEnable,
                                                  int highThreshold, int lowThreshold, int64_t unit);
  void getPrivacyMode();
  void setPrivacyMode(bool on);
  void getEnvironmentalSoundLevel();
  void setCameraName(std::string_view name);
  void setDevicePassword(std::string_view password);
  void updateDevicePassword(std::string_view password) { devicePassword_ = std::string(password); }
  void setDateTime(uint64_t timeZoneIndex);
  void getDateTime();
  void getBootUpMusicState();
  void setBootUpMusicState(bool on);
  void getSpeakerStatus();
  void setSpeakerStatus(bool on, int64_t volume);
  void getListOfDefaultSystemMusic();
  void getListOfSDCardMusic();
  void playMusicWithFileName(std::string_view file, bool loop, bool shuffle, std::string_view timer);
  void playSDCardMusicWithFileName(std::string_view file, bool loop, bool shuffle, std::string_view timer);
  void stopPlayMusic();
  void getAudioPlayerMode();
  void getSDCardStatus();
  // Nothing (root, first page), a folder path (its first page) or {"path", "page"}.
  void getSDCardList(const platform::Value& request = platform::Value());
  // Type 1 deletes the names in the path (answered as the path's listing, "SDCARD_LIST"); type 0
  // formats the card (answered as the card's status, "SDCARD", that one answer also carrying
  // kFormatAnswerKey: a status read asked elsewhere and answered meanwhile is no format's answer).
  void delSDCardContent(int64_t type, std::string_view path, std::string_view names);
  static constexpr const char* kFormatAnswerKey = "SDCARD_FORMAT";
  // Carried by a delete's answer only (event 30): {"not_deleted": [names the card kept]}.
  static constexpr const char* kDeleteAnswerKey = "SDCARD_DELETE";
  void setDelegate(std::weak_ptr<tessaraCameraControllerDelegate> delegate) { myDelegate_ = std::move(delegate); }
  // read-all
  void getConfigures();
  void getPrivacyConfigures();
  // wireless, repeater, access point
  void getExtendStatus();
  void setExtendMode(int64_t mode, std::string_view ssid, int64_t auth, std::string_view key);
  void getWirelessSetting();
  void setWirelessSetting(const platform::Value& settings);
  void getApSurveyList();
  void getWirelessAPSetting();
  void getWirelessConnected();
  void closeWirelessAPMode();
  void closeOrvelCameraAPMode(const platform::Value& settings);
  // recorder, e-mail, detection
  void getRecorderConf();
  void getSnapshotConf();
  void getMotionDetectionStatus();
  void getSoundDetectionStatus();
  void setRecorder(bool on, const platform::Value& schedule);
  void setEmail(bool enable, std::string_view server, uint64_t port, std::string_view sender,
                std::string_view receiver, std::string_view user, std::string_view password, bool encrypted,
                const platform::Value& schedule);
  void setMotionDetection(int64_t on, const std::optional<std::string>& mask, int64_t sensitivity,
                          const platform::Value& schedule);
  void setSoundDetection(int64_t on, uint64_t db, const platform::Value& schedule);
  // Whether a request kind takes part in the read-all completion: such a request reports exactly
  // once, on its answer or on its failure.
  static bool isCountedSlot(Slot slot);
  bool bSDCard() const { return bSDCard_; }
  bool bEmail() const { return bEmail_; }
  // The controller's own settings-event codes.
  enum SettingsEvent : int64_t { kEventWifiSet = 44, kEventWifiSetFailed = 45 };

  // ---- callbacks ----
  void onDeviceConnection(myConnectionModule& module, const std::string& url, int64_t event,
                          int64_t responseCode) override;
  void onDeviceConnection(myConnectionModule& module, std::span<const uint8_t> data) override;
  void onDeviceConnection(myConnectionModule& module, myBuffer& buffer) override;
  void onStreamParser(myStreamParser& parser, int64_t event) override;
  void onStreamParser(myStreamParser& parser, myBuffer& body, uint16_t codingType) override;
  void onSoundDBStreaming(mySoundDBStreaming& stream, int64_t event, uint64_t db) override;
  void onCamNotiStreamingDidReceiveData(const platform::Value& changes) override;

  explicit tessaraCameraController(std::weak_ptr<tessaraCameraControllerDelegate> delegate);

 private:
  bool hasFeature(std::string_view tag) const;
  std::optional<Slot> slotOf(const myConnectionModule& module) const;
  void onStreamResponse(Slot s);
  std::shared_ptr<myConnectionModule>& slot(Slot s) { return slots_[static_cast<int>(s)]; }
  std::shared_ptr<myConnectionModule> makeModule();
  void dropSlot(Slot s, bool disconnectIt);
  void swapDataCtrlChannel(int64_t& dataPort, int64_t& ctrlPort);
  void setConfig(const std::string& key, platform::Value value);
  bool relayAddress() const { return httpIP_.rfind("127", 0) == 0; }
  void setupLog(int type, const std::string& message) const;
  void onConnectionEvent(Slot slot, const std::string& url, int64_t event);
  void onConnectionFailed(Slot slot);
  void onConnectionTimedOut(Slot slot);
  void rememberForceHttp(const std::string& url);
  void getVideoStreamInfo();
  void onVideoBuffer(myBuffer& buffer);
  void deliverFrame(std::span<const uint8_t> frame, int64_t format, int64_t codingType);
  void onAudioBuffer(myBuffer& buffer);
  void reopenOrvelJpeg();
  void requestAudioConfig();
  void onAudioBody(myBuffer& body);
  std::shared_ptr<myStreamParser> makeParser(int64_t type);
  // Objects released while one of their own callbacks is still on the stack are kept here until
  // the outermost callback into the controller returns.
  void retire(std::shared_ptr<void> object);
  // Held for the whole of each callback into the controller: keeps it alive, and when the
  // delegate dropped the last reference meanwhile, lets it go only after the caller's frame is gone.
  struct CallbackScope {
    explicit CallbackScope(std::shared_ptr<tessaraCameraController> c);
    ~CallbackScope();
    std::shared_ptr<tessaraCameraController> controller;
  };
  int callbackDepth_ = 0;
  std::vector<std::shared_ptr<void>> graveyard_;
  void runParserTeardown();

  // core
  int64_t controllerState_ = kStateIdle;
  std::weak_ptr<tessaraCameraControllerDelegate> myDelegate_;
  std::string strCurrentTessaraNO_;
  platform::Value myServDic_;
  std::shared_ptr<platform::Value> myConfigDic_;
  std::vector<std::string> featureArray_;
  std::string httpIP_, httpsIP_;
  int64_t httpDataPort_ = 0, httpCtrlPort_ = 0, httpsDataPort_ = 0, httpsCtrlPort_ = 0;
  std::string devicePassword_;
  Family family_ = Family::Orvel;
  std::unique_ptr<QVXcamera> mydevicemodule_;
  int64_t subErrCode_ = 0;
  uint64_t totalConfReqCount_ = 0, confResCount_ = 0, confFailCount_ = 0;
  int64_t lastEvent_ = 0;
  int64_t retryCount_ = 0, lastTimeZoneID_ = 0;
  bool isSetupLoggingActivate_ = false;
  bool isForceHttpUnderRelayTunnel_ = false;
  std::array<std::shared_ptr<myConnectionModule>, static_cast<size_t>(Slot::Count)> slots_{};

  // video
  std::string targetRes_;
  platform::Value streamInfoArray_ = platform::Value::array();
  std::string vURL_, vDURL_;
  int64_t vWidth_ = 0, vHeight_ = 0, vFormat_ = 0;
  bool bDigestV_ = false;
  bool isHeader_ = false;
  int64_t invalidJPEGCount_ = 0;
  uint64_t dumpoffset_ = 0;
  bool isSentEvent_ = false;
  int64_t kethStreamIndex_ = 0;
  std::shared_ptr<myStreamParser> videoStreamParser_;
  double lastOrvelJpegOpen_ = -1e9;
  // ORVEL cameras without a usable stream are polled for single pictures, at most this often.
  static constexpr double kOrvelJpegInterval = 0.1;

  // audio and sound level
  std::string aURL_;
  bool bDigestA_ = false;
  platform::media::AudioStreamBasicDescription asbd_{};
  bool bKethAudio_ = false;
  int audioConfigRetries_ = 0;
  std::shared_ptr<myStreamParser> audioStreamParser_;
  std::shared_ptr<mySoundDBStreaming> soundDBStreamConnection_;

  // status
  std::shared_ptr<myCamNotificationStreaming> camNotifStreamConnection_;

  // settings
  void issueSetting(Slot slot, std::string_view path, uint64_t bufferSize, std::string_view method = "get",
                    std::string_view body = {});
  void onSettingsReply(Slot slot, std::span<const uint8_t> body);
  void onSDCardListReply(std::span<const uint8_t> body);
  void onSDCardDeleteReply(std::span<const uint8_t> body);
  std::string sdDownloadTemplate(bool secure) const;
  void copyListStatus(const platform::Value& listGroup);
  void storeGroup(const std::string& key, platform::Value group, int64_t event);
  platform::Value group(const std::string& key) const;
  void retrySetDateTime();
  void sendDateTime(uint64_t timeZoneIndex);
  bool morePage_ = false;
  int64_t delType_ = 0;
  bool bEmail_ = false;
  bool bSDCard_ = false;
  // The page asked for last in a running SD-card listing; a page that does not advance ends it.
  int64_t sdListPage_ = 0;
};
