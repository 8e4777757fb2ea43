#pragma once
// The client of one network video recorder over one path (local address or relay tunnel). It logs
// in, learns the recorder's cameras and their profiles, plays one camera's live video at a time,
// sends pan/tilt commands to it, keeps the login alive, and reports results and failures to its
// delegate. Three TCP connections to the recorder's live-view port:
//   control    USERLOGIN and its reply; KEEPALIVE every 55 s
//   request    GETPROFILES, DESCRIBE, PLAY, PTZCONTROL, TEARDOWN and their replies; one per request
//   streaming  SETUP and its reply, then the media stream, acknowledged after every read
// Connections open without blocking: a request is written once its connection is up. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "NUSPMessages.h"
#include "NUSPStreamParser.h"
#include "libs/myConnectionModule/myBuffer.h"
#include "libs/myConnectionModule/myTCPSocket.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/media/AudioStreamBasicDescription.h"

class myNUSPNVRController;

class myNUSPNVRControllerDelegate {
 public:
  virtual ~myNUSPNVRControllerDelegate() = default;
  // The camera list after the profiles reply: one dictionary per camera with "Camera-ID",
  // "CameraName", "Camera-PTZs" and "ChoiceProfile". The list is the client's: copy what you keep.
  virtual void onNVRController(myNUSPNVRController& /*controller*/, const platform::Value& /*deviceList*/) {}
  // Events (see myNUSPNVRController::Event); the error code holds the event in its low byte and,
  // after a connection failure, its cause and connection bits.
  virtual void onNVRController(myNUSPNVRController& /*controller*/, int32_t /*event*/, int64_t /*errorCode*/) {}
  // One video frame (a view valid during the call): type 1 JPEG, 2 H.264, 3 MPEG-4.
  virtual void onNVRController(myNUSPNVRController& /*controller*/, std::span<const uint8_t> /*video*/,
                               int16_t /*videoType*/, int32_t /*videoWidth*/, int32_t /*videoHeight*/) {}
  // Audio: part of the interface; this client asks the recorder for video only and never calls it.
  virtual void onNVRController(myNUSPNVRController& /*controller*/, std::span<const uint8_t> /*audio*/,
                               const platform::media::AudioStreamBasicDescription& /*asbd*/) {}
};

class myNUSPNVRController : public myTCPSocketDelegate,
                            public NUSPStreamParserDelegate,
                            public std::enable_shared_from_this<myNUSPNVRController> {
 public:
  static constexpr double kModuleVersion = 1.4;
  static constexpr double kControlTimeout = 60.0;  // seconds
  static constexpr double kRequestTimeout = 20.0;  // seconds, request and streaming connections
  static constexpr double kKeepAliveInterval = 55.0;
  static constexpr double kResendDelay = 0.1;
  static constexpr int32_t kPasswordCapacity = 128;  // bytes of an encrypted password

  // What the delegate is told; the integrator maps each to its own recorder event.
  enum Event : int32_t {
    kEventLoggedIn = 0,         // sent once GETPROFILES is out; the camera list follows
    kEventOldProtocol = 1,      // the recorder speaks "NUSP/1.0", which is not supported
    kEventConnectFailed = 4,    // a connection could not be opened; nothing is retried
    kEventLoginRefused = 5,     // the fourth login was refused
    kEventProfilesRefused = 6,  // after the re-sends
    kEventDescribeRefused = 7,
    kEventSetupRefused = 8,
    kEventPlayRefused = 9,
    kEventTeardownRefused = 10,
    kEventControlFailed = 11,  // the control connection failed: log in again
    kEventStreamFailed = 12,   // the stream failed (or ended) while playing
    kEventRequestFailed = 14,  // the request connection failed after three re-sends, or the stream before playing
  };
  // Bits added to the error code by a connection failure.
  enum : int64_t {
    kCauseReadTimeout = 0x100,
    kCauseWriteTimeout = 0x200,
    kCauseStreamError = 0x400,
    kBitControl = 0x1000,
    kBitRequest = 0x2000,
    kBitStreaming = 0x4000,
  };
  enum State : int64_t {
    kStateRefused = -1,  // a connection could not be opened, or creation refused
    kStateCreated = 0,
    kStateLoginSent = 1,
    kStateLoggedIn = 2,
    kStateRequesting = 3,
    kStateAnswered = 4,
    kStateSetupSent = 5,
    kStateSessionReceived = 6,
    kStatePlaySent = 7,
    kStateTornDown = 8,
  };
  enum Stage : uint64_t {
    kStageLogin = 0,
    kStageProfiles = 1,
    kStageDescribe = 2,
    kStageSetup = 3,
    kStagePlay = 4,
    kStagePTZ = 5,
    kStageTeardown = 7,
    kStageStreaming = 8,
  };

  // connInfo: "LIVEVIEW" {"servip", "servport"} (and an optional "HTTPS" whose port must be valid).
  // None when the address or ports are not valid. The configuration is only traced.
  static std::shared_ptr<myNUSPNVRController> initWithDelegate(std::weak_ptr<myNUSPNVRControllerDelegate> delegate,
                                                               const platform::Value& connInfo,
                                                               const platform::Value& config);
  ~myNUSPNVRController() override;
  myNUSPNVRController(const myNUSPNVRController&) = delete;
  myNUSPNVRController& operator=(const myNUSPNVRController&) = delete;
  void setDelegate(std::weak_ptr<myNUSPNVRControllerDelegate> delegate) { myDelegate_ = std::move(delegate); }

  // 0 sent; -3 a value missing (or a user name holding CR or LF); -1 the password cannot be
  // encrypted (over 128 bytes) or the control connection could not be opened (event 4 first).
  int32_t deviceLogin(const std::string& account, const std::string& password);
  // 0 started; -3 index not below the camera count; -1 the request connection could not be opened.
  int32_t playLiveView(uint64_t index);
  // 0 TEARDOWN sent; -3 index out of range or no stream session; -1 no request connection.
  int32_t stopLiveView(uint64_t index);
  // 0 sent; -3 index (or operation) out of range; -1 not playing or no request connection.
  int32_t controlPTZ(uint64_t index, int32_t operation);
  void disconnect();

  int64_t nvrControllerState() const { return nvrControllerState_; }
  uint64_t nvrStage() const { return nvrStage_; }
  const platform::Value& cameraDicArray() const { return cameraDicArray_; }
  const std::string& sessionNo() const { return sessionNo_; }
  const std::optional<std::string>& streamSession() const { return streamSession_; }
  uint64_t cameraCount() const { return cameraCount_; }
  uint64_t seqNum() const { return seqNum_; }
  int16_t videoType() const { return videoType_; }
  int32_t videoWidth() const { return videoWidth_; }
  int32_t videoHeight() const { return videoHeight_; }
  bool keepAliveRunning() const { return keepAliveTimer_ && keepAliveTimer_->isValid(); }
  // Reads on the control connection after the login reply (the recorder's keep-alive answers).
  uint64_t controlReadsAfterLogin() const { return controlReadsAfterLogin_; }

  // myTCPSocketDelegate
  void onSocket(myTCPSocket& socket, myBuffer& data) override;
  void onSocket(myTCPSocket& socket, int64_t event) override;

  struct Token {};
  myNUSPNVRController(Token, std::weak_ptr<myNUSPNVRControllerDelegate> delegate);

 private:
  struct Link {
    std::shared_ptr<myTCPSocket> socket;
    std::shared_ptr<myBuffer> writeBuffer;
    std::string pending;  // written once the connection is up
    bool awaitingReply = false;
    std::shared_ptr<platform::Timer> replyTimer;
    int64_t bit = 0;
    double timeout = 0;
    const char* name = "";
  };

  Link* linkOf(const myTCPSocket& socket);
  bool open(Link& link);
  void close(Link& link);
  void send(Link& link, std::string bytes, bool expectsReply = true);
  void write(Link& link, std::string_view bytes);
  void replyDone(Link& link);
  void report(int32_t event);
  void connectFailed(Link& link);
  void linkFailed(Link& link, int64_t cause);

  void onControlRead(myBuffer& data);
  void onRequestRead(myBuffer& data);
  void onStreamingRead(myBuffer& data);
  void readLoginReply(std::string_view reply, size_t headerLength);
  void readProfiles(std::string_view body);
  int16_t describeParsing(std::span<const uint8_t> description);
  void refused(int32_t event, uint64_t resendStage);
  void resend(uint64_t stage);

  int32_t sendLogin();
  bool sendGetProfiles();
  void startSetup();
  void sendPlay();
  bool sendTeardown(const std::string& session);
  void onTimerKeepAliveControl();

  void onStreamDescription(std::span<const uint8_t> description) override;
  void onStreamPacket(std::span<const uint8_t> payload, uint16_t packetType) override;

  std::weak_ptr<myNUSPNVRControllerDelegate> myDelegate_;
  int64_t nvrControllerState_ = kStateCreated;
  uint64_t nvrStage_ = kStageLogin;
  platform::Value cameraDicArray_ = platform::Value::array();
  uint64_t cameraDicArrayIndex_ = 0;
  std::shared_ptr<platform::Timer> keepAliveTimer_;
  std::string deviceACC_, devicePW_;
  std::string deviceIP_;
  std::string sessionNo_;
  std::string deviceID_;
  std::optional<std::string> streamSession_;
  std::string teardownSession_;  // the session a TEARDOWN was sent for, for its re-sends
  std::string choiceProfile_;
  uint64_t errorTimes_ = 0;
  uint64_t sockErrorTimes_ = 0;
  uint64_t seqNum_ = 0;
  uint64_t cameraCount_ = 0;
  uint32_t liveviewPort_ = 0;
  NUSPStreamParser parser_;
  int64_t errorCode_ = -1;
  int enableVideo_ = 0, enableAudio_ = 0;
  int16_t videoType_ = 0;
  int32_t videoWidth_ = 0, videoHeight_ = 0;
  Link control_, request_, streaming_;
  int32_t lastOP_ = 0;
  uint64_t controlReadsAfterLogin_ = 0;
};
