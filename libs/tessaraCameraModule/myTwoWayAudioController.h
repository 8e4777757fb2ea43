#pragma once
// Talk-back: the phone's microphone to a camera's speaker. One TCP connection to the camera's
// HTTP service (direct, or a relay tunnel's local port): an upload request to "/dev2/dgtalkie.cgi"
// answered with its own Digest response, a handshake of control packets, then the capture sent in
// ACS audio packets (mu-law or linear PCM per camera family) with a heartbeat, until stopped.
// Results are event codes to the delegate.
#include <cstdint>
#include <memory>
#include <string>

#include "libs/myConnectionModule/myBuffer.h"
#include "libs/myConnectionModule/myTCPSocket.h"
#include "libs/tessaraCameraModule/AudioRecorder.h"
#include "platform/foundation/Value.h"

class myTwoWayAudioController;

class myTwoWayAudioControllerDelegate {
 public:
  virtual ~myTwoWayAudioControllerDelegate() = default;
  virtual void onTwoWayAudioEvent(myTwoWayAudioController& /*controller*/, int64_t /*event*/) {}
};

class myTwoWayAudioController : public myTCPSocketDelegate,
                                public AudioRecorderDelegate,
                                public std::enable_shared_from_this<myTwoWayAudioController> {
 public:
  static constexpr double kModuleVersion = 0.97;
  // Events to the delegate. 1-5 are retried (at most three times) before they are reported.
  enum Event : int64_t {
    kEventAuthRefused = 1,     // 401 to the authenticated upload: wrong password
    kEventCaptureFailed = 2,   // the microphone could not start
    kEventBadReply = 3,        // the first request was answered neither with a challenge nor (relay) 200
    kEventTimeout = 4,         // the connection's read or write time-out
    kEventConnection = 5,      // connect or write failed, stream error: the camera is unreachable
    kEventBusy = 6,            // 409: someone else is talking to this camera
    kEventHandshakeDone = 7,   // the control handshake's last step was sent
    kEventTalking = 10,        // capture runs; audio is being uploaded
    kEventEndedByCamera = 11,  // the camera answered 200 and ended the upload
  };
  enum State : int64_t {
    kFailed = -1,
    kIdle = 0,
    kAsking = 2,
    kAuthenticating = 3,
    kHandshake = 4,
    kTalking = 5,
    kStopped = 6
  };
  static constexpr int kMaxRetries = 3;

  // None when the address is not an IP address, the port not a port or the password missing.
  static std::shared_ptr<myTwoWayAudioController> initWithDelegate(
      std::weak_ptr<myTwoWayAudioControllerDelegate> delegate, const platform::Value& connInfo,
      const platform::Value& config);
  ~myTwoWayAudioController() override;

  void setDelegate(std::weak_ptr<myTwoWayAudioControllerDelegate> delegate) { myDelegate_ = std::move(delegate); }
  void setFullDuplex(bool on) { isFullDuplex_ = on; }
  void startRecording();
  void stopRecording();

  int64_t audioState() const { return audioState_; }
  bool enablePCM() const { return enablePCM_; }
  bool isOrvelDevice() const { return isOrvelDevice_; }
  uint64_t sequenceNumber() const { return sequenceNumber_; }
  // Connect, read and write time-out of the connection (seconds); tests shorten it.
  void setSocketTimeout(double seconds) { socketTimeout_ = seconds; }

  void onSocket(myTCPSocket& socket, myBuffer& data) override;
  void onSocket(myTCPSocket& socket, int64_t event) override;
  void onRecordAudioData(const uint8_t* data, uint64_t size) override;

  struct Token {};
  explicit myTwoWayAudioController(Token) {}

 private:
  enum class Pending { None, Ask, Auth };
  void startStep();
  void writeAskRequest();
  void audioAskAuth();
  void writeAuthRequest();
  void controlACS(uint32_t type);
  void controlACSHeartBeat();
  void startAudioQueueRecording();
  bool writeBuffer();
  void myDelegateSendEvent(int64_t event);
  void detachSocket();
  void closeSocket();
  void cancelSteps();
  void after(double seconds, void (myTwoWayAudioController::*step)(), const char* name);

  std::weak_ptr<myTwoWayAudioControllerDelegate> myDelegate_;
  std::string audioIP_;
  uint64_t audioPort_ = 0;
  std::string audioPasswd_;
  int64_t audioState_ = kIdle;
  std::shared_ptr<myTCPSocket> audioSocket_;
  std::shared_ptr<myBuffer> audioBuffer_;
  std::unique_ptr<AudioRecorder> audioRcorder_;
  uint64_t retryTimes_ = 0;
  bool enablePCM_ = false;
  bool relayMode_ = false;
  bool isFullDuplex_ = false;
  bool isOrvelDevice_ = false;
  std::string realmStr_, nonceStr_, qopStr_, nonceCountStr_ = "00000001", clientNonceStr_, digestRet_;
  uint64_t sequenceNumber_ = 0;
  Pending pending_ = Pending::None;
  double socketTimeout_ = 180.0;
};
