/*
 * Sends microphone audio to a camera as the body of one long HTTP POST. A first empty POST draws a
 * Digest challenge, which onSocket parses; audioAskAuth then sends the authenticated request,
 * controlACS runs a timed handshake, and the recorder's data goes out through onRecordAudioData.
 * audioState_ decides how a reply or failure is treated, and myDelegateSendEvent turns failures
 * into retries or, at the end, into a closed connection and an event. Every write goes through the
 * shared audioBuffer_, and control and audio packets draw on one sequenceNumber_. The delayed
 * steps are timers, so stopping has to cancel them.
 */
#include "myTwoWayAudioController.h"

#include <cstring>

#include "libs/myConnectionModule/myUtils.h"
#include "libs/myDebugModule/NSStringEncoding.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/Timer.h"

using platform::Value;

namespace {
constexpr uint64_t kTraceMyTwoWayAudioController = 0x80000;
constexpr const char* kTalkPath = "/dev2/dgtalkie.cgi";
constexpr size_t kBufferCapacity = 524288;
constexpr size_t kMaxAudioRun = 1024;
constexpr double kHeartbeatSeconds = 30.0;

// Writes the low byte first whatever the host's byte order: 0xF7010000 becomes 00 00 01 F7.
void putLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The text between the first pair of double quotes after the parameter name.
std::string quoted(const std::string& part) {
  const size_t a = part.find('"');
  // A value without quotes comes back empty.
  if (a == std::string::npos) return {};
  const size_t b = part.find('"', a + 1);
  // With no closing quote the rest of the text is taken. This matters because onSocket splits at
  // every comma: qop="auth,auth-int" is cut after auth, and the first piece still yields auth.
  return part.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}
}  // namespace

std::shared_ptr<myTwoWayAudioController> myTwoWayAudioController::initWithDelegate(
    std::weak_ptr<myTwoWayAudioControllerDelegate> delegate, const Value& connInfo, const Value& /*config*/) {
  auto c = std::make_shared<myTwoWayAudioController>(Token{});
  myDebugPrint(kTraceMyTwoWayAudioController, "myTwoWayAudioModule library version: %.2f , SVN version: %s\n", kModuleVersion, "1");
  c->myDelegate_ = std::move(delegate);
  const Value http = connInfo.is_object() && connInfo.contains("HTTP") ? connInfo["HTTP"] : Value();
  c->audioIP_ = platform::stringValue(http, "servip");
  c->audioPort_ = static_cast<uint64_t>(platform::intValueOf(platform::stringValue(http, "servport")));
  // A loopback address marks a relay, for which onSocket also accepts a 200 to the first request.
  c->relayMode_ = c->audioIP_ == "127.0.0.1";
  const bool hasPassword = connInfo.is_object() && connInfo.contains("PASSWORD") && connInfo["PASSWORD"].is_string();
  if (hasPassword) c->audioPasswd_ = connInfo["PASSWORD"].get<std::string>();
  bool orvel = false, tavra = false;
  if (connInfo.is_object() && connInfo.contains("FEATURE") && connInfo["FEATURE"].is_array())
    for (const auto& f : connInfo["FEATURE"]) {
      orvel = orvel || f == "ORVEL";
      tavra = tavra || f == "TAVRA";
    }
  c->isOrvelDevice_ = orvel;
  // ORVEL and TAVRA both switch to PCM, but only ORVEL changes the audio header's 8000 to 16000.
  c->enablePCM_ = orvel || tavra;
  // The password must be present as a string, though it may be empty. Leaving here destroys a
  // controller that has no socket yet, which is why the destructor checks for one.
  if (!myUtils::isValidIP(c->audioIP_) || !myUtils::isValidPort(c->audioPort_) || !hasPassword) {
    myDebugPrint(kTraceMyTwoWayAudioController, "%s() fail...!!!\n", "initWithDelegate");
    return nullptr;
  }
  // The socket takes a weak pointer to its delegate, so it can only be made once the controller is
  // held by a shared_ptr.
  c->audioSocket_ = myTCPSocket::initWithDelegate(std::weak_ptr<myTCPSocketDelegate>(c));
  c->audioBuffer_ = myBuffer::initWithCapacity(kBufferCapacity);
  c->clientNonceStr_ = platform::crypto::uuidString();
  c->audioState_ = kIdle;
  return c;
}

myTwoWayAudioController::~myTwoWayAudioController() {
  // The timer callbacks hold a raw this, so they are cancelled before anything is torn down.
  platform::cancelPreviousPerformRequests(this);
  if (audioRcorder_) audioRcorder_->stopRecording();
  if (audioSocket_) {
    // Cleared before disconnecting, so that closing cannot report back into an object being
    // destroyed.
    audioSocket_->setDelegate({});
    audioSocket_->disconnect();
  }
}

// The callback captures a raw this, with a weak pointer to the controller passed alongside as its
// owner. The name lets one step be cancelled without touching the others, as is done for the
// heartbeat.
void myTwoWayAudioController::after(double seconds, void (myTwoWayAudioController::*step)(), const char* name) {
  platform::performAfter(
      std::weak_ptr<const void>(shared_from_this()), seconds, [this, step] { (this->*step)(); }, name);
}

void myTwoWayAudioController::cancelSteps() {
  platform::cancelPreviousPerformRequests(this);
}

// Cuts the callbacks but leaves the connection open, unlike closeSocket.
void myTwoWayAudioController::detachSocket() {
  if (audioSocket_) audioSocket_->setDelegate({});
}

void myTwoWayAudioController::closeSocket() {
  if (!audioSocket_) return;
  audioSocket_->setDelegate({});
  audioSocket_->disconnect();
}

// ---- start: the unauthenticated request ----

void myTwoWayAudioController::startRecording() {
  // A new talk starts with a new retry allowance; retries within it are bounded.
  retryTimes_ = 0;
  startStep();
}

// Entry point for retries as well as for the first attempt, so it leaves retryTimes_ alone. The
// request is not written here: onSocket does that on the connected event, with pending_ telling it
// which request is due.
void myTwoWayAudioController::startStep() {
  if (!audioSocket_) return myDelegateSendEvent(kEventConnection);
  audioBuffer_->reset();
  if (audioSocket_->clientState() != MYSOCKET_STATE_IDLE) audioSocket_->disconnect();
  audioState_ = kAsking;
  audioSocket_->setDelegate(std::weak_ptr<myTCPSocketDelegate>(shared_from_this()));
  // Set before connecting, so the connected event finds it however early it comes.
  pending_ = Pending::Ask;
  if (audioSocket_->connectToHost(audioIP_, static_cast<int64_t>(audioPort_), socketTimeout_) != 0) {
    pending_ = Pending::None;
    myDelegateSendEvent(kEventConnection);
  }
}

// Has no body and no credentials; its purpose is to draw the 401 that carries the realm and nonce.
void myTwoWayAudioController::writeAskRequest() {
  const std::string req = std::string("POST ") + kTalkPath +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/ACAS\r\nContent-length: 0\r\n\r\n";
  audioBuffer_->reset();
  audioBuffer_->appendBytes(req.data(), req.size());
  writeBuffer();
  // The connection's read time-out runs only once bytes have come; a camera that never answers
  // the first request is caught here, as the same read time-out.
  platform::performAfter(
      std::weak_ptr<const void>(shared_from_this()), socketTimeout_,
      [this] {
        // A reply already acted on, or a stop, has moved the state on, and the time-out then has
        // nothing to report.
        if (audioState_ != kAsking) return;
        if (audioSocket_) audioSocket_->disconnect();
        myDelegateSendEvent(kEventTimeout);
      },
      "replyTimeout");
}

// Empties the shared buffer whether or not the write worked, so each packet starts fresh. True
// means at least one byte was taken; a missing socket counts as a failure.
bool myTwoWayAudioController::writeBuffer() {
  const int64_t n = audioSocket_ ? audioSocket_->dataWrite(audioBuffer_.get()) : -1;
  audioBuffer_->reset();
  return n >= 1;
}

// ---- replies ----

void myTwoWayAudioController::onSocket(myTCPSocket& socket, myBuffer& data) {
  // A delegate called from here may release the controller, so it is kept alive until the call
  // ends.
  auto self = shared_from_this();
  if (data.length() == 0) return;
  const auto bytes = data.unread();
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return;  // the rest of the head comes with the next delivery
  platform::cancelPreviousPerformRequests(this, "replyTimeout");
  int code = 0;
  {
    const std::string head = text.substr(0, end);
    // The status is the number after the first space: HTTP/1.1 401 Unauthorized gives 401. Without
    // a space the code stays 0, which the asking state treats as a bad reply.
    const size_t sp = head.find(' ');
    if (sp != std::string::npos) code = std::atoi(head.c_str() + sp + 1);
  }
  // The camera is not expected to answer while the long POST is still being sent, so a reply in
  // these states means it refused or ended the talk.
  if (audioState_ == kAuthenticating || audioState_ == kHandshake || audioState_ == kTalking) {
    myDebugPrint(kTraceMyTwoWayAudioController, "Ask upload audio auth fail!!! audioState:%d(%d)\n", static_cast<int>(audioState_), code);
    if (audioState_ == kTalking) {
      platform::cancelPreviousPerformRequests(this, "controlACSHeartBeat");
      if (audioRcorder_) audioRcorder_->stopRecording();
    } else {
      // Must come before the event below: a retry schedules audioAskAuth, which a later cancel
      // would remove again.
      cancelSteps();
    }
    if (code == 200) {
      audioState_ = kStopped;
      myDelegateSendEvent(kEventEndedByCamera);
    } else if (code == 409) {
      myDelegateSendEvent(kEventBusy);
    } else if (code == 401) {
      myDelegateSendEvent(kEventAuthRefused);
    }
  } else if (audioState_ == kAsking) {
    // A relay's 200 may bring no Digest line. Realm, nonce and qop then stay empty, and the
    // authenticated request is sent all the same.
    if (code == 401 || (code == 200 && relayMode_)) {
      realmStr_.clear();
      nonceStr_.clear();
      qopStr_.clear();
      size_t at = 0;
      while (at < end) {
        size_t eol = text.find("\r\n", at);
        // The last header line has its line break exactly at end, so clamping to end covers it and
        // finishes the loop.
        if (eol == std::string::npos || eol > end) eol = end;
        const std::string line = text.substr(at, eol - at);
        at = eol + 2;
        const std::string prefix = "WWW-Authenticate: Digest";
        if (line.rfind(prefix, 0) != 0) continue;
        std::string rest = line.substr(prefix.size());
        size_t start = 0;
        while (start <= rest.size()) {
          size_t comma = rest.find(',', start);
          if (comma == std::string::npos) comma = rest.size();
          const std::string part = trim(rest.substr(start, comma - start));
          if (part.rfind("realm", 0) == 0) {
            realmStr_ = quoted(part);
          } else if (part.rfind("nonce", 0) == 0) {
            nonceStr_ = quoted(part);
          } else if (part.rfind("qop", 0) == 0) {
            qopStr_ = quoted(part);
          }
          start = comma + 1;
        }
        break;  // only the first Digest line
      }
      // Runs from a timer so that this delivery is finished before audioAskAuth closes the
      // connection or writes on it.
      after(0.1, &myTwoWayAudioController::audioAskAuth, "audioAskAuth");
    } else {
      myDelegateSendEvent(kEventBadReply);
    }
  }
  if (&socket == audioSocket_.get()) data.resetClean();
}

void myTwoWayAudioController::onSocket(myTCPSocket& socket, int64_t event) {
  auto self = shared_from_this();
  if (&socket != audioSocket_.get()) return;
  if (event == MYSOCKET_EVENT_CONNECTED) {
    // Taking the value and clearing it in one go means each connection writes its request only
    // once.
    const Pending p = std::exchange(pending_, Pending::None);
    if (p == Pending::Ask) {
      writeAskRequest();
    } else if (p == Pending::Auth) {
      writeAuthRequest();
    }
    return;
  }
  pending_ = Pending::None;
  if (event == MYSOCKET_EVENT_CONNECT_FAILED || event == MYSOCKET_EVENT_CONNECT_TIMEOUT) {
    myDebugPrint(kTraceMyTwoWayAudioController, "audioSocket %p connectToHost(%s:%d) fail\n", static_cast<void*>(audioSocket_.get()),
                 audioIP_.c_str(), static_cast<int>(audioPort_));
    audioSocket_->disconnect();
    myDelegateSendEvent(kEventConnection);
    return;
  }
  // A normal end, or any event after the talk has stopped, closes the socket without a report.
  if (event != MYSOCKET_EVENT_END && audioState_ != kStopped) {
    if (event == MYSOCKET_EVENT_READ_TIMEOUT || event == MYSOCKET_EVENT_WRITE_TIMEOUT) {
      myDelegateSendEvent(kEventTimeout);
    } else if (event == MYSOCKET_EVENT_ERROR) {
      myDelegateSendEvent(kEventConnection);
    }
  }
  audioSocket_->disconnect();
}

// ---- the authenticated request and the handshake ----

void myTwoWayAudioController::audioAskAuth() {
  // Set before connecting, so a failed connection retries this step with the nonce already
  // received rather than asking again.
  audioState_ = kAuthenticating;
  if (!audioSocket_) return myDelegateSendEvent(kEventConnection);
  if (isOrvelDevice_ || audioSocket_->clientState() != MYSOCKET_STATE_CONNECTED) {
    // ORVEL cameras take the authenticated request on a new connection.
    if (audioSocket_->clientState() != MYSOCKET_STATE_IDLE) audioSocket_->disconnect();
    audioSocket_->setDelegate(std::weak_ptr<myTCPSocketDelegate>(shared_from_this()));
    pending_ = Pending::Auth;
    if (audioSocket_->connectToHost(audioIP_, static_cast<int64_t>(audioPort_), socketTimeout_) != 0) {
      pending_ = Pending::None;
      myDelegateSendEvent(kEventConnection);
    }
    return;
  }
  writeAuthRequest();
}

void myTwoWayAudioController::writeAuthRequest() {
  // Digest with qop: MD5 of user, realm and password, MD5 of method and path, then both joined
  // with the nonce, count, client nonce and qop. The camera recomputes the result from the
  // header's values, so the strings hashed here and those sent below must match.
  const std::string ha1 = nsstring::md5("admin:" + realmStr_ + ":" + audioPasswd_);
  const std::string ha2 = nsstring::md5(std::string("POST:") + kTalkPath);
  digestRet_ =
      nsstring::md5(ha1 + ":" + nonceStr_ + ":" + nonceCountStr_ + ":" + clientNonceStr_ + ":" + qopStr_ + ":" + ha2);
  // The huge content length keeps this one request open: all later control and audio packets are
  // bytes of its body.
  const std::string req = std::string("POST ") + kTalkPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          "Authorization: Digest username=\"admin\",realm=\"" + realmStr_ + "\",nonce=\"" + nonceStr_ +
                          "\",uri=\"" + kTalkPath + "\",algorithm=MD5,response=\"" + digestRet_ +
                          "\",qop=\"auth\",nc=\"" + nonceCountStr_ + "\",cnonce=\"" + clientNonceStr_ + "\"\r\n" +
                          "Content-Type: audio/ACAS\r\nContent-length: 2000000000\r\nConnection: Keep-Alive\r\n\r\n";
  audioBuffer_->reset();
  audioBuffer_->appendBytes(req.data(), req.size());
  writeBuffer();
  // Nothing confirms the login. The handshake simply starts after half a second unless a refusal
  // reaches onSocket first and cancels it.
  platform::performAfter(
      std::weak_ptr<const void>(shared_from_this()), 0.5, [this] { controlACS(1); }, "controlACS");
}

// Sends one control packet and schedules the next. Counted from the authenticated request, type 1
// goes out at 0.5 s, type 2 at 1.0 s, type 4 (7 in full duplex) at 1.5 s, and recording starts at
// 2.0 s.
void myTwoWayAudioController::controlACS(uint32_t type) {
  ++sequenceNumber_;
  uint8_t packet[32] = {};
  putLE32(packet + 0, 0xF7010000u);
  // Must equal the size of the packet array. The bytes from 16 to 23 stay zero, and the type is
  // written twice.
  putLE32(packet + 4, 32);
  putLE32(packet + 8, 4);
  putLE32(packet + 12, static_cast<uint32_t>(sequenceNumber_));
  putLE32(packet + 24, type);
  putLE32(packet + 28, type);
  audioState_ = kHandshake;
  if (!audioSocket_) return myDelegateSendEvent(kEventConnection);
  audioBuffer_->reset();
  audioBuffer_->appendBytes(packet, sizeof packet);
  if (!writeBuffer()) myDelegateSendEvent(kEventConnection);
  auto weak = std::weak_ptr<const void>(shared_from_this());
  if (type == 1) {
    platform::performAfter(
        weak, 0.5, [this] { controlACS(2); }, "controlACS");
  } else if (type == 2) {
    platform::performAfter(
        weak, 0.5, [this] { controlACS(isFullDuplex_ ? 7 : 4); }, "controlACS");
  } else if ((type == 7 && isFullDuplex_) || (type == 4 && !isFullDuplex_)) {
    platform::performAfter(
        weak, 0.5,
        [this] {
          myDelegateSendEvent(kEventHandshakeDone);
          // The recorder is made once and reused by later talks, so it keeps the format flags it
          // was given here.
          if (!audioRcorder_)
            audioRcorder_ = std::make_unique<AudioRecorder>(std::weak_ptr<AudioRecorderDelegate>(shared_from_this()),
                                                            enablePCM_, isOrvelDevice_);
          startAudioQueueRecording();
        },
        "startAudioQueueRecording");
  }
}

void myTwoWayAudioController::startAudioQueueRecording() {
  // No platform audio session here: the capture device itself decides whether capture can start.
  if (audioRcorder_ && audioRcorder_->startRecording() == 0) {
    audioState_ = kTalking;
    if (audioSocket_) audioSocket_->setReadTimeout(0);
    after(kHeartbeatSeconds, &myTwoWayAudioController::controlACSHeartBeat, "controlACSHeartBeat");
    myDelegateSendEvent(kEventTalking);
  } else {
    // Nothing here can be retried: the failure is reported at once rather than held back, and the
    // camera's connection, useless without a microphone, is closed first.
    closeSocket();
    if (auto d = myDelegate_.lock()) d->onTwoWayAudioEvent(*this, kEventCaptureFailed);
  }
}

// Builds the type 1 packet itself instead of calling controlACS, which would put the state back to
// kHandshake and run the whole handshake again. It re-arms itself, so it beats until cancelled.
void myTwoWayAudioController::controlACSHeartBeat() {
  ++sequenceNumber_;
  uint8_t packet[32] = {};
  putLE32(packet + 0, 0xF7010000u);
  putLE32(packet + 4, 32);
  putLE32(packet + 8, 4);
  putLE32(packet + 12, static_cast<uint32_t>(sequenceNumber_));
  putLE32(packet + 24, 1);
  putLE32(packet + 28, 1);
  audioBuffer_->reset();
  audioBuffer_->appendBytes(packet, sizeof packet);
  if (!writeBuffer()) myDelegateSendEvent(kEventConnection);
  after(kHeartbeatSeconds, &myTwoWayAudioController::controlACSHeartBeat, "controlACSHeartBeat");
}

// ---- upload ----

void myTwoWayAudioController::onRecordAudioData(const uint8_t* data, uint64_t size) {
  auto self = shared_from_this();
  if (!data || size == 0 || !audioSocket_) return;
  // Each piece gets its own header and sequence number: 2500 bytes go out as 1024, 1024 and 452.
  for (uint64_t at = 0; at < size; at += kMaxAudioRun) {
    const uint64_t n = std::min<uint64_t>(kMaxAudioRun, size - at);
    uint8_t h[40] = {};
    putLE32(h + 0, 0xF6010000u);
    putLE32(h + 4, 40);
    putLE32(h + 8, static_cast<uint32_t>(n));
    putLE32(h + 12, static_cast<uint32_t>(++sequenceNumber_));
    // The two flags that choose these fields were also given to AudioRecorder, so the header and
    // the captured data must be changed together.
    putLE16(h + 28, enablePCM_ ? 16 : 1);
    putLE16(h + 30, 1);
    putLE16(h + 32, isOrvelDevice_ ? 16000 : 8000);
    putLE16(h + 34, 16);
    audioBuffer_->reset();
    audioBuffer_->appendBytes(h, sizeof h);
    // Header and audio share one buffer and go out in one write, at most 1064 bytes, far below the
    // buffer's capacity.
    audioBuffer_->appendBytes(data + at, n);
    if (!writeBuffer()) myDelegateSendEvent(kEventConnection);
    // A failed write that finds the retries used up ends the talk inside myDelegateSendEvent; the
    // remaining pieces are then dropped.
    if (audioState_ == kStopped) return;
  }
}

// ---- stop and events ----

void myTwoWayAudioController::stopRecording() {
  // Stopped first, so that no new audio follows the closing packets.
  if (audioRcorder_) audioRcorder_->stopRecording();
  cancelSteps();
  // Closing packets make sense only once the handshake has begun. Before that, cutting the
  // callbacks is enough to keep a late reply from carrying the start forward.
  if (audioState_ == kHandshake || audioState_ == kTalking) {
    for (uint32_t type : {5u, 3u, 6u}) {
      ++sequenceNumber_;
      uint8_t packet[32] = {};
      putLE32(packet + 0, 0xF7010000u);
      putLE32(packet + 4, 32);
      putLE32(packet + 8, 4);
      putLE32(packet + 12, static_cast<uint32_t>(sequenceNumber_));
      putLE32(packet + 24, type);
      putLE32(packet + 28, type);
      audioBuffer_->reset();
      audioBuffer_->appendBytes(packet, sizeof packet);
      // The result is ignored on purpose of order: a failed write while stopping must not start a
      // retry or raise an event.
      writeBuffer();
    }
  } else {
    detachSocket();
  }
  pending_ = Pending::None;
  // Set only now because the test above needs the old state. From here on onSocket no longer
  // reports read, write or socket errors.
  audioState_ = kStopped;
  realmStr_.clear();
  nonceStr_.clear();
  qopStr_.clear();
}

void myTwoWayAudioController::myDelegateSendEvent(int64_t event) {
  // While retries remain, the delegate is not told. Failed authentication repeats from
  // audioAskAuth, a failed first request from startStep, and in other states only the count grows.
  // With a limit of 3, the fourth such event would be the first to go further.
  if (event >= 1 && event <= 5 && retryTimes_ < kMaxRetries) {
    ++retryTimes_;
    if (audioState_ == kAuthenticating) {
      after(0.1, &myTwoWayAudioController::audioAskAuth, "audioAskAuth");
    } else if (audioState_ == kAsking) {
      after(0.1, &myTwoWayAudioController::startStep, "startStep");
    }
    return;
  }
  if (retryTimes_ == kMaxRetries && audioState_ == kTalking) {
    platform::cancelPreviousPerformRequests(this, "controlACSHeartBeat");
    if (audioRcorder_) audioRcorder_->stopRecording();
    audioState_ = kStopped;
  }
  if (event == kEventHandshakeDone || event == kEventTalking) {
    if (auto d = myDelegate_.lock()) d->onTwoWayAudioEvent(*this, event);
    // The connection stays open for the packets still to be written, but its replies and events no
    // longer come to the controller.
    detachSocket();
    return;
  }
  // The talk is over (busy, ended by the camera, refused after the last retry, ...): a connection
  // left open would hold one of the camera's few talk-back connections until the controller goes
  // with the page. Closed before the event, so a start the answer makes gets a connection of its own.
  closeSocket();
  if (auto d = myDelegate_.lock()) d->onTwoWayAudioEvent(*this, event);
}
