// Recorder client: creation, the three connections and their failures, login and its reply,
// requests and the refusal rule, live view, pan/tilt, keep-alive, and the media stream's delivery.
#include "myNUSPNVRController.h"

#include <cinttypes>

#include "libs/myConnectionModule/myUtils.h"
#include "libs/myDebugModule/myDebugPrint.h"

using platform::Value;

namespace {
constexpr uint64_t kTraceMyNUSPNVRController = 0x20000;
constexpr uint64_t kTraceText = 0x40;
constexpr uint64_t kTraceRead = 0x400;

// A view into the buffer, not a copy: use it before the bytes are consumed or the buffer is
// refilled.
std::string_view unreadText(const myBuffer& b) {
  const auto u = b.unread();
  return std::string_view(reinterpret_cast<const char*>(u.data()), u.size());
}

void consumeAll(myBuffer& b) {
  b.setReadIndex(b.writeIndex());
}
}  // namespace

// ---- creation and teardown ----

myNUSPNVRController::myNUSPNVRController(Token, std::weak_ptr<myNUSPNVRControllerDelegate> delegate)
    : myDelegate_(std::move(delegate)) {
  // The values follow the order of Link's members, so a change there must be matched here. Sockets
  // and buffers stay null until initWithDelegate, because a weak pointer to this object cannot be
  // had inside its constructor.
  control_ = Link{nullptr, nullptr, {}, false, nullptr, kBitControl, kControlTimeout, "nvrControlSocket"};
  request_ = Link{nullptr, nullptr, {}, false, nullptr, kBitRequest, kRequestTimeout, "nvrRequestSocket"};
  streaming_ = Link{nullptr, nullptr, {}, false, nullptr, kBitStreaming, kRequestTimeout, "nvrStreamingSocket"};
}

// Checks the connection data and creates the sockets, but connects nothing; deviceLogin does that.
// Gives null for a bad address, a missing or bad LIVEVIEW port, or an HTTPS port that is present
// but invalid. An absent HTTPS section is accepted.
std::shared_ptr<myNUSPNVRController> myNUSPNVRController::initWithDelegate(
    std::weak_ptr<myNUSPNVRControllerDelegate> delegate, const Value& connInfo, const Value& config) {
  myDebugPrint(kTraceMyNUSPNVRController, "myNUSPNVRModule library version: %.1f , SVN version: %s\n", kModuleVersion, "xported");
  myDebugPrint(kTraceMyNUSPNVRController, "config: %s\n", config.is_object() ? std::to_string(config.size()).c_str() : "none");
  auto c = std::make_shared<myNUSPNVRController>(Token{}, std::move(delegate));
  int64_t port = 0;
  bool portsValid = true;
  if (connInfo.is_object()) {
    const auto live = connInfo.find("LIVEVIEW");
    if (live != connInfo.end() && live->is_object()) {
      if (live->contains("servip")) c->deviceIP_ = platform::stringValue(*live, "servip");
      if (live->contains("servport")) port = platform::intValue((*live)["servport"]);
    }
    const auto https = connInfo.find("HTTPS");
    if (https != connInfo.end() && https->is_object() && https->contains("servport")) {
      const int64_t p = platform::intValue((*https)["servport"]);
      // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
      portsValid = p > 0 && myUtils::isValidPort(static_cast<uint64_t>(p));
    }
  }
  if (!portsValid || port <= 0 || !myUtils::isValidPort(static_cast<uint64_t>(port)) ||
      !myUtils::isValidIP(c->deviceIP_)) {
    myDebugPrint(1, "%s() fail...!!!\n", "initWithDelegate");
    return nullptr;
  }
  c->liveviewPort_ = static_cast<uint32_t>(port);
  // The controller owns the sockets, so they are handed a weak pointer; a shared one held by them
  // would form a cycle and keep the controller alive.
  std::weak_ptr<myTCPSocketDelegate> self = c;
  for (Link* l : {&c->control_, &c->request_, &c->streaming_}) {
    l->socket = myTCPSocket::initWithDelegate(self);
    l->writeBuffer = myBuffer::initWithCapacity(myBuffer::kTCPCapacity);
    if (!l->socket || !l->writeBuffer) return nullptr;
  }
  return c;
}

// Repeats the steps of disconnect() instead of calling it: shared_from_this() throws once the last
// shared owner is gone.
myNUSPNVRController::~myNUSPNVRController() {
  platform::cancelPreviousPerformRequests(this);
  if (keepAliveTimer_) keepAliveTimer_->invalidate();
  for (Link* l : {&control_, &request_, &streaming_}) {
    if (l->replyTimer) l->replyTimer->invalidate();
    if (l->socket) l->socket->disconnect();
  }
  cameraDicArray_ = Value::array();
}

void myNUSPNVRController::disconnect() {
  // Holds the object until the method returns, even if a callback on the way drops the last
  // outside reference. The other entry points do the same.
  auto keep = shared_from_this();
  myDebugPrint(kTraceMyNUSPNVRController, "%p >> %s\n", static_cast<void*>(this), "disconnect");
  // Delayed re-sends go first, as one that ran later would open a connection again. The camera
  // list and session values stay as they are.
  platform::cancelPreviousPerformRequests(this);
  if (keepAliveTimer_) keepAliveTimer_->invalidate();
  keepAliveTimer_.reset();
  for (Link* l : {&control_, &request_, &streaming_}) close(*l);
}

// ---- connections ----

myNUSPNVRController::Link* myNUSPNVRController::linkOf(const myTCPSocket& socket) {
  // A socket that is none of the three gives null, and its events and data are then ignored.
  for (Link* l : {&control_, &request_, &streaming_})
    if (l->socket.get() == &socket) return l;
  return nullptr;
}

// Also forgets the queued request and the awaited reply, so nothing from the old connection goes
// out or times out on the next one. The socket object stays and can connect again.
void myNUSPNVRController::close(Link& link) {
  link.pending.clear();
  link.awaitingReply = false;
  if (link.replyTimer) link.replyTimer->invalidate();
  link.replyTimer.reset();
  if (link.socket && link.socket->clientState() != MYSOCKET_STATE_IDLE) link.socket->disconnect();
}

// Closes the connection when it is not idle and connects it again; the request follows once it is
// up. A connect refused at once counts as a connection that could not be opened.
bool myNUSPNVRController::open(Link& link) {
  // close() clears link.pending, so a sender must call open() before send(); the other way round
  // the queued request would be lost.
  close(link);
  if (link.socket->connectToHost(deviceIP_, liveviewPort_, link.timeout) == 0) return true;
  myDebugPrint(1, "%s %p connectToHost(%s:%d) fail\n", link.name, static_cast<void*>(link.socket.get()),
               deviceIP_.c_str(), static_cast<int>(liveviewPort_));
  // The delegate has been told by the time open() returns false, so callers only need to give up.
  connectFailed(link);
  return false;
}

void myNUSPNVRController::connectFailed(Link& link) {
  close(link);
  nvrControllerState_ = kStateRefused;
  // Starts a fresh code with the connection's bit; report() then adds the event number.
  errorCode_ = link.bit;
  report(kEventConnectFailed);
}

// Writes at once on a connection that is up, otherwise keeps the bytes until onSocket sees the
// connected event. There is room for one waiting request per link.
void myNUSPNVRController::send(Link& link, std::string bytes, bool expectsReply) {
  // The trace stops at the blank line, so the encrypted password that follows USERLOGIN's header
  // is not printed.
  myDebugPrint(kTraceText, "%s >> %.*s\n", link.name, static_cast<int>(bytes.find("\r\n\r\n")), bytes.c_str());
  link.awaitingReply = expectsReply;
  if (expectsReply) {
    // The socket watches reads only once bytes have come; a recorder that never answers must not
    // leave the request waiting for ever, so the reply gets the connection's time-out as well.
    if (link.replyTimer) link.replyTimer->invalidate();
    std::weak_ptr<myNUSPNVRController> weak = weak_from_this();
    // Points to a member of this object, so the timer may use it only after weak.lock() has
    // succeeded.
    Link* target = &link;
    // The time runs from this call and so covers connecting as well as waiting for the answer.
    link.replyTimer = platform::Timer::scheduled(
        link.timeout, false,
        [weak, target](platform::Timer&) {
          if (auto self = weak.lock()) {
            if (target->awaitingReply) self->linkFailed(*target, kCauseReadTimeout);
          }
        },
        weak);
  }
  if (link.socket->clientState() == MYSOCKET_STATE_CONNECTED) {
    write(link, bytes);
  } else {
    link.pending = std::move(bytes);
  }
}

void myNUSPNVRController::write(Link& link, std::string_view bytes) {
  link.writeBuffer->reset();
  link.writeBuffer->appendBytes(bytes.data(), bytes.size());
  // A failed write is only traced. For a request that expects a reply, the timer set in send()
  // later turns the missing answer into a link failure.
  if (link.socket->dataWrite(link.writeBuffer.get()) < 0)
    myDebugPrint(1, "%p !! Error: %s write failed\n", static_cast<void*>(this), link.name);
  link.writeBuffer->reset();
}

// Ends the wait but leaves the connection open, unlike close(): the control and streaming
// connections go on being used after their first reply.
void myNUSPNVRController::replyDone(Link& link) {
  link.awaitingReply = false;
  if (link.replyTimer) link.replyTimer->invalidate();
  link.replyTimer.reset();
}

void myNUSPNVRController::onSocket(myTCPSocket& socket, int64_t event) {
  auto keep = shared_from_this();
  Link* link = linkOf(socket);
  if (!link) return;
  myDebugPrint(kTraceMyNUSPNVRController, "%p <> %s %s event=%" PRId64 " state=%" PRId64 "\n", static_cast<void*>(this), "onSocket",
               link->name, event, nvrControllerState_);
  switch (event) {
    case MYSOCKET_EVENT_CONNECTED:
      if (!link->pending.empty()) {
        // The bytes are moved out and pending is emptied before the write, so another connected
        // event cannot send them twice.
        const std::string bytes = std::move(link->pending);
        link->pending.clear();
        write(*link, bytes);
      }
      return;
    case MYSOCKET_EVENT_CONNECT_FAILED:
    case MYSOCKET_EVENT_CONNECT_TIMEOUT:
      myDebugPrint(1, "%s %p connectToHost(%s:%d) fail\n", link->name, static_cast<void*>(&socket), deviceIP_.c_str(),
                   static_cast<int>(liveviewPort_));
      // Handled ahead of the torn-down test below, so a TEARDOWN whose connection cannot be opened
      // is still reported.
      connectFailed(*link);
      return;
    default:
      break;
  }
  // sendTeardown sets this state as soon as its request is sent; from then on ends and time-outs
  // only close the link.
  if (nvrControllerState_ == kStateTornDown) {
    close(*link);
    return;
  }
  if (event == MYSOCKET_EVENT_END) {
    // The recorder ends the request connection after each reply, and the control connection when
    // it is done with us: normal. An end that cuts a reply short, or the stream while it plays,
    // is a failure; ignoring it would leave the client waiting for ever.
    const bool playing =
        link == &streaming_ && streamSession_ && (nvrStage_ == kStageStreaming || nvrStage_ == kStagePTZ);
    if (link->awaitingReply || playing) {
      linkFailed(*link, kCauseStreamError);
      return;
    }
    close(*link);
    return;
  }
  // An event that is neither of the two time-outs counts as a stream error.
  const int64_t cause = event == MYSOCKET_EVENT_READ_TIMEOUT    ? kCauseReadTimeout
                        : event == MYSOCKET_EVENT_WRITE_TIMEOUT ? kCauseWriteTimeout
                                                                : kCauseStreamError;
  linkFailed(*link, cause);
}

// The request link gets silent retries before its failure is reported, while the control and
// streaming links report at once.
void myNUSPNVRController::linkFailed(Link& link, int64_t cause) {
  auto keep = shared_from_this();
  if (nvrControllerState_ == kStateTornDown) {
    close(link);  // after TEARDOWN the recorder ends the connections; nothing to report
    return;
  }
  // The code joins cause and connection bit; report() puts the event number in afterwards.
  errorCode_ = cause | link.bit;
  if (&link == &control_) {
    close(link);
    report(kEventControlFailed);
  } else if (&link == &request_) {
    close(link);
    // With the count at 0, 1 and 2 the failure is absorbed; the fourth since the last report goes
    // to the delegate, and report() sets the count back to 0.
    if (sockErrorTimes_ <= 2) {
      ++sockErrorTimes_;
      const uint64_t stage = nvrStage_;
      if (stage == kStageProfiles || stage == kStageDescribe || stage == kStagePlay || stage == kStagePTZ ||
          stage == kStageTeardown)
        resend(stage);
      return;
    }
    report(kEventRequestFailed);
  } else {
    const bool playing = nvrStage_ == kStageStreaming || nvrStage_ == kStagePTZ;
    close(link);
    // A half-read block belongs to the closed connection and must not be continued with bytes of
    // the next one.
    parser_.reset();
    // A streaming connection that fails before play has begun is reported as a failed request, not
    // as a broken stream.
    report(playing ? kEventStreamFailed : kEventRequestFailed);
  }
}

void myNUSPNVRController::report(int32_t event) {
  auto keep = shared_from_this();
  auto d = myDelegate_.lock();
  // With the delegate gone the method leaves the error code and the retry counts unchanged.
  if (!d) return;
  // -1 is the idle value and is tested first: its low byte is 0xFF and would otherwise look like
  // an event in progress.
  if (errorCode_ != -1 && (errorCode_ & 0xFF) != 0) {
    // A report is under way: the delegate raised this one from inside its handling of the last.
    myDebugPrint(2, "%p ## Warning: event %d dropped during event handling\n", static_cast<void*>(this), event);
    return;
  }
  // The idle -1 has to become 0 here, since OR-ing an event into all ones would leave -1 whatever
  // the event.
  errorCode_ = (errorCode_ == -1 ? 0 : errorCode_) | event;
  myDebugPrint(kTraceMyNUSPNVRController, "%p <> %s event=%d errorCode=0x%" PRIx64 "\n", static_cast<void*>(this), "onNVRController",
               event, static_cast<uint64_t>(errorCode_));
  d->onNVRController(*this, event, errorCode_);
  // Reset only after the callback, because errorCode_ marks the report as under way while the
  // delegate runs. Clearing both counts gives what follows a full set of retries, after a success
  // as well as after a failure.
  errorCode_ = -1;
  errorTimes_ = 0;
  sockErrorTimes_ = 0;
}

// ---- login ----

int32_t myNUSPNVRController::deviceLogin(const std::string& account, const std::string& password) {
  auto keep = shared_from_this();
  if (account.empty() || password.empty()) {
    myDebugPrint(1, "Device Account or Password doesn't provide...!\n");
    return -3;
  }
  // The user name goes into a header line: a CR or LF would end the line and add headers.
  if (account.find_first_of("\r\n") != std::string::npos) {
    myDebugPrint(1, "Device Account holds a line break...!\n");
    return -3;
  }
  // Kept because a repeated login takes no arguments: sendLogin reads both from here.
  deviceACC_ = account;
  devicePW_ = password;
  // A result of 0 means only that USERLOGIN is written or queued. The outcome comes later through
  // the delegate, as kEventLoggedIn or a failure event.
  return sendLogin();
}

int32_t myNUSPNVRController::sendLogin() {
  uint8_t key[kPasswordCapacity];
  // Goes in as the room in key and comes back as the number of encrypted bytes.
  int32_t keyLength = kPasswordCapacity;
  // The password is encrypted before open(), so a password that cannot be encrypted leaves the
  // present control connection alone.
  if (gen_login_key(deviceACC_.c_str(), devicePW_.c_str(), key, &keyLength) != 0) {
    myDebugPrint(1, "Device Password can't be encrypted...!\n");
    return -1;
  }
  // Set before open(), which replaces it with kStateRefused when the connect is refused at once.
  nvrControllerState_ = kStateLoginSent;
  if (!open(control_)) return -1;
  // Numbering starts over with each login: USERLOGIN carries 0 and the GETPROFILES after it 1.
  seqNum_ = 0;
  nvrStage_ = kStageLogin;
  std::string bytes = nusp::userLogin(deviceIP_, seqNum_++, deviceACC_, static_cast<size_t>(keyLength));
  // Appended with an explicit length, as the encrypted bytes may include zeros.
  bytes.append(reinterpret_cast<const char*>(key), static_cast<size_t>(keyLength));
  send(control_, std::move(bytes));
  return 0;
}

// Hands the bytes to the reader of their connection. A reader that finds its reply incomplete
// returns without consuming, and sees the same bytes again together with the next delivery.
void myNUSPNVRController::onSocket(myTCPSocket& socket, myBuffer& data) {
  auto keep = shared_from_this();
  if (data.length() == 0) return;
  Link* link = linkOf(socket);
  if (link == &control_)
    onControlRead(data);
  else if (link == &request_)
    onRequestRead(data);
  else if (link == &streaming_)
    onStreamingRead(data);
}

void myNUSPNVRController::onControlRead(myBuffer& data) {
  // Only the login reply is parsed on this connection. Later bytes are consumed and counted, so
  // they cannot pile up in the buffer.
  if (nvrStage_ != kStageLogin || !control_.awaitingReply) {
    consumeAll(data);  // keep-alive answers and anything else
    ++controlReadsAfterLogin_;
    return;
  }
  const std::string_view text = unreadText(data);
  const auto status = nusp::replyStatus(text);
  if (!status) return;
  if (*status != 200) {
    consumeAll(data);
    replyDone(control_);
    // Counts 0, 1 and 2 each lead to another login after kResendDelay; the fourth refusal is
    // reported.
    if (errorTimes_ > 2) {
      report(kEventLoginRefused);
      return;
    }
    ++errorTimes_;
    std::weak_ptr<myNUSPNVRController> weak = weak_from_this();
    platform::performAfter(
        weak, kResendDelay,
        [weak] {
          if (auto self = weak.lock()) self->sendLogin();
        },
        "deviceLogin");
    return;
  }
  // Set as soon as the status line says 200. If the headers are still incomplete, the method
  // returns below and passes here again on the next read.
  nvrControllerState_ = kStateLoggedIn;
  const auto headerLength = nusp::headerBlockLength(text);
  if (!headerLength) return;
  replyDone(control_);
  if (text.starts_with("NUSP/1.0")) {
    consumeAll(data);
    report(kEventOldProtocol);
    return;
  }
  // Has to run before consumeAll, because text still points into the buffer.
  readLoginReply(text, *headerLength);
  consumeAll(data);
  // A repeated login finds the timer running and must not start a second one.
  if (!keepAliveRunning()) {
    std::weak_ptr<myNUSPNVRController> weak = weak_from_this();
    keepAliveTimer_ = platform::Timer::scheduled(
        kKeepAliveInterval, true,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->onTimerKeepAliveControl();
        },
        weak);
  }
  // Sent before the event is reported, so unless the connect is refused at once, the delegate
  // hears of the login with nvrStage_ already at kStageProfiles.
  sendGetProfiles();
  report(kEventLoggedIn);
}

// Depends on the line order within a camera: ID, names, PTZs. Only Camera-PTZs moves on to the
// next entry, so "Camera-ID: 1", "Camera-Names: Front Door", "Camera-PTZs: 0" fill entry 0, and
// the next Camera-ID fills entry 1.
void myNUSPNVRController::readLoginReply(std::string_view reply, size_t headerLength) {
  size_t current = 0;
  for (std::string_view line : nusp::headerLines(reply, headerLength)) {
    const std::string_view name = nusp::headerName(line);
    if (name == "User-Session-No") {
      sessionNo_ = std::string(nusp::headerWord(line));
    } else if (name == "Camera-Count") {
      // The first non-zero count is kept; a later login reply does not change it.
      if (cameraCount_ == 0) cameraCount_ = static_cast<uint64_t>(platform::intValueOf(nusp::headerWord(line)));
    } else if (name == "Camera-ID") {
      while (cameraDicArray_.size() <= current) cameraDicArray_.push_back(Value::object());
      cameraDicArray_[current]["Camera-ID"] = std::string(nusp::headerWord(line));
    } else if (name == "Camera-Names") {
      // A name already stored stays, so a repeated login does not replace it.
      if (current < cameraDicArray_.size() && !cameraDicArray_[current].contains("CameraName"))
        cameraDicArray_[current]["CameraName"] = std::string(nusp::headerRest(line));
    } else if (name == "Camera-PTZs") {
      if (current < cameraDicArray_.size()) {
        cameraDicArray_[current]["Camera-PTZs"] = std::string(nusp::headerWord(line));
        ++current;
      }
    }
  }
  myDebugPrint(kTraceMyNUSPNVRController, "Get sessionNo=%s cameraCount=%d\n", sessionNo_.c_str(), static_cast<int>(cameraCount_));
}

// Writes straight to the socket instead of using send(): no reply is awaited, and the recorder's
// answer is dropped in onControlRead. When the connection is down the timer keeps running, but
// nothing is reconnected here.
void myNUSPNVRController::onTimerKeepAliveControl() {
  if (control_.socket->clientState() != MYSOCKET_STATE_CONNECTED) {
    myDebugPrint(1, "Keep-alive sent fail!!!\n");
    return;
  }
  control_.writeBuffer->reset();
  control_.writeBuffer->appendBytes(nusp::kKeepAlive.data(), nusp::kKeepAlive.size());
  if (control_.socket->dataWrite(control_.writeBuffer.get()) == -1) myDebugPrint(1, "Keep-alive sent fail!!!\n");
  control_.writeBuffer->reset();
}

// ---- requests ----

bool myNUSPNVRController::sendGetProfiles() {
  nvrControllerState_ = kStateRequesting;
  if (!open(request_)) return false;
  // Must be set before the reply arrives, because onRequestRead chooses how to read it by this
  // stage.
  nvrStage_ = kStageProfiles;
  send(request_, nusp::getProfiles(deviceIP_, seqNum_++, sessionNo_));
  return true;
}

// Refusals are retried with the count at 0, 1 and 2, and the fourth is reported. The count is
// shared with the login and SETUP retries. The stage is passed in because PLAY is refused while
// nvrStage_ already says streaming.
void myNUSPNVRController::refused(int32_t event, uint64_t stage) {
  if (errorTimes_ < 3) {
    ++errorTimes_;
    std::weak_ptr<myNUSPNVRController> weak = weak_from_this();
    platform::performAfter(
        weak, kResendDelay,
        [weak, stage] {
          if (auto self = weak.lock()) self->resend(stage);
        },
        "resend");
    return;
  }
  report(event);
}

// Calls the full sending method again, so a repeated request gets a new connection and a new
// sequence number.
void myNUSPNVRController::resend(uint64_t stage) {
  switch (stage) {
    case kStageLogin:
      sendLogin();
      break;
    case kStageProfiles:
      sendGetProfiles();
      break;
    case kStageDescribe:
      playLiveView(cameraDicArrayIndex_);
      break;
    case kStageSetup:
      startSetup();
      break;
    case kStagePlay:
      sendPlay();
      break;
    case kStagePTZ:
      controlPTZ(cameraDicArrayIndex_, lastOP_);
      break;
    case kStageTeardown:
      // The stream session was forgotten when TEARDOWN first went out; its re-send uses the copy.
      sendTeardown(teardownSession_);
      break;
    default:
      break;
  }
}

void myNUSPNVRController::onRequestRead(myBuffer& data) {
  const std::string_view text = unreadText(data);
  const auto status = nusp::replyStatus(text);
  if (!status) return;
  // A copy, since the handlers below move nvrStage_ on while this reply is still being handled.
  const uint64_t stage = nvrStage_;
  const bool ok = *status == 200;
  std::optional<std::string_view> body;
  // Only these two replies carry a body that is needed; for the others the complete first line is
  // enough.
  if (ok && (stage == kStageProfiles || stage == kStageDescribe)) {
    const auto headerLength = nusp::headerBlockLength(text);
    if (!headerLength) return;
    // A missing or unreadable length counts as no body, so the reply is complete with its headers.
    const uint64_t length = nusp::contentLength(text, *headerLength).value_or(0);
    // The header block lies within the unread bytes and so within the capacity, which keeps this
    // subtraction from wrapping.
    if (length > data.capacity() - *headerLength) {
      // It could never be read whole: the socket buffer would fill up and stall.
      myDebugPrint(1, "%p !! Error: reply body of %" PRIu64 " bytes\n", static_cast<void*>(this), length);
      linkFailed(request_, kCauseStreamError);
      return;
    }
    if (text.size() - *headerLength < length) return;
    body = text.substr(*headerLength, static_cast<size_t>(length));
  }
  switch (stage) {
    case kStageProfiles:
    case kStageDescribe:
    case kStagePlay:
    case kStageStreaming:
    case kStagePTZ:
    case kStageTeardown:
      break;
    default:
      return;  // no request of ours: the bytes stay
  }
  // The reply is whole: this connection has served its request. Closing it here keeps its read
  // time-out from firing later and sending the request again.
  const std::string bodyCopy = body ? std::string(*body) : std::string();
  // The body was copied just before because it points into these bytes. Closing comes ahead of the
  // handlers: the delegate may call playLiveView as soon as it gets the profiles, which opens this
  // link again, and a later close would drop that new request.
  consumeAll(data);
  replyDone(request_);
  close(request_);
  switch (stage) {
    case kStageProfiles:
      if (!ok) return refused(kEventProfilesRefused, stage);
      nvrControllerState_ = kStateAnswered;
      readProfiles(bodyCopy);
      // The camera list goes to the delegate directly and not through report(), so the retry
      // counts are not cleared here.
      if (auto d = myDelegate_.lock()) d->onNVRController(*this, cameraDicArray_);
      return;
    case kStageDescribe: {
      if (!ok) return refused(kEventDescribeRefused, stage);
      nvrControllerState_ = kStateAnswered;
      if (bodyCopy.size() < nusp::kDescriptionSize) return;  // no description: the start ends here
      const int16_t type = describeParsing(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bodyCopy.data()), nusp::kDescriptionSize));
      // An unknown format ends the start here, with no SETUP sent.
      if (type >= 1 && type <= 3) startSetup();
      return;
    }
    case kStagePlay:
    case kStageStreaming:
      // PLAY moves straight on to streaming when it is sent, so its refusal is re-sent as PLAY:
      // otherwise it would never be sent again, never reported, and the stream never start.
      if (!ok) return refused(kEventPlayRefused, kStagePlay);
      nvrControllerState_ = kStateAnswered;
      return;
    case kStagePTZ:
      if (ok)
        nvrControllerState_ = kStateAnswered;
      else
        myDebugPrint(4, "PTZCONTROL request fail\n");
      // Back to streaming whether the command was accepted or not: the live view goes on, and a
      // refused movement is not repeated.
      nvrStage_ = kStageStreaming;
      return;
    case kStageTeardown:
      if (!ok) return refused(kEventTeardownRefused, stage);
      nvrControllerState_ = kStateTornDown;
      return;
    default:
      return;
  }
}

// Matches profiles to cameras by position: the first Profile-Count belongs to camera 0, the second
// to camera 1. The first Video-Format after each one marks that camera with "Low", and further
// ones are skipped. Cameras beyond the login's list are ignored.
void myNUSPNVRController::readProfiles(std::string_view body) {
  int64_t camera = -1;
  bool chosen = true;
  size_t at = 0;
  while (at < body.size()) {
    size_t eol = body.find("\r\n", at);
    // A last line without a line end runs to the end of the body; at then lies past the size and
    // the loop stops.
    if (eol == std::string_view::npos) eol = body.size();
    const std::string_view line = body.substr(at, eol - at);
    at = eol + 2;
    const std::string_view name = nusp::headerName(line);
    if (name == "Profile-Count") {
      ++camera;
      chosen = false;
    } else if (name == "Video-Format" && !chosen && camera >= 0) {
      chosen = true;
      if (static_cast<size_t>(camera) < cameraDicArray_.size()) cameraDicArray_[camera]["ChoiceProfile"] = "Low";
    }
  }
}

// Serves both the DESCRIBE body and descriptions inside the stream. The first known type sticks
// until sendTeardown clears it, while width and height follow the latest description. After "H264"
// an unknown tag therefore still returns 2.
int16_t myNUSPNVRController::describeParsing(std::span<const uint8_t> description) {
  const nusp::VideoDescription d = nusp::readDescription(description);
  if (videoType_ == 0) videoType_ = d.type;
  videoWidth_ = d.width;
  videoHeight_ = d.height;
  return videoType_;
}

// ---- live view ----

int32_t myNUSPNVRController::playLiveView(uint64_t index) {
  // Only starts the chain: the DESCRIBE reply leads to SETUP, and the session in its reply to
  // PLAY. -3 stands for a bad index and -1 for a connect refused at once.
  auto keep = shared_from_this();
  if (index >= cameraDicArray_.size()) {
    myDebugPrint(1, "Device ID doesn't provide correct...!\n");
    return -3;
  }
  cameraDicArrayIndex_ = index;
  deviceID_ = platform::stringValue(cameraDicArray_[index], "Camera-ID");
  nvrControllerState_ = kStateRequesting;
  if (!open(request_)) return -1;
  // A camera the profiles reply did not cover is asked for its low profile all the same.
  choiceProfile_ = platform::stringValue(cameraDicArray_[index], "ChoiceProfile");
  if (choiceProfile_.empty()) choiceProfile_ = "Low";
  enableVideo_ = 1;
  enableAudio_ = 0;
  nvrStage_ = kStageDescribe;
  send(request_, nusp::describe(deviceIP_, deviceID_, choiceProfile_, seqNum_++));
  // onStreamingRead takes bytes for a SETUP reply only while there is no session, so the one of an
  // earlier view must be gone.
  streamSession_.reset();
  return 0;
}

void myNUSPNVRController::startSetup() {
  nvrControllerState_ = kStateSetupSent;
  // Each SETUP gets a new streaming connection, so the parser has to start at a block boundary.
  parser_.reset();
  if (!open(streaming_)) return;
  nvrStage_ = kStageSetup;
  send(streaming_,
       nusp::setup(deviceIP_, deviceID_, choiceProfile_, seqNum_++, sessionNo_, enableVideo_, enableAudio_));
}

// The connection changes its language: text until the SETUP reply has given a session, binary
// media blocks from then on.
void myNUSPNVRController::onStreamingRead(myBuffer& data) {
  if (nvrStage_ == kStageSetup && !streamSession_) {
    const std::string_view text = unreadText(data);
    const auto status = nusp::replyStatus(text);
    if (!status) return;
    const auto headerLength = nusp::headerBlockLength(text);
    if (!headerLength) return;
    std::optional<std::string> session;
    for (std::string_view line : nusp::headerLines(text, *headerLength))
      if (line.starts_with("Session: ")) session = std::string(line.substr(9));
    // Consumes the header block alone; bytes behind it stay in the buffer for the next read.
    data.setReadIndex(data.readIndex() + *headerLength);
    replyDone(streaming_);
    if (*status == 200 && session && !session->empty()) {
      // Stored before sendPlay, which puts it into the request.
      streamSession_ = *session;
      myDebugPrint(kTraceMyNUSPNVRController, "get streamSession is %s\n", session->c_str());
      nvrControllerState_ = kStateSessionReceived;
      sendPlay();
      return;
    }
    // A refusal, or a success without a session to play: SETUP again, up to three times.
    if (errorTimes_ > 2) {
      report(kEventSetupRefused);
      return;
    }
    ++errorTimes_;
    std::weak_ptr<myNUSPNVRController> weak = weak_from_this();
    platform::performAfter(
        weak, kResendDelay,
        [weak] {
          if (auto self = weak.lock()) self->startSetup();
        },
        "startSetup");
    return;
  }
  if (!parser_.streamParsing(data, *this, true)) {
    myDebugPrint(1, "%p !! Error: the media stream makes no sense, closing it\n", static_cast<void*>(this));
    linkFailed(streaming_, kCauseStreamError);
    return;
  }
  static constexpr uint8_t kAck[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Four 0xFF bytes answer each delivery that parsed well, however many frames it held. They
  // bypass send(), so no reply timer is started.
  write(streaming_, std::string_view(reinterpret_cast<const char*>(kAck), sizeof kAck));
}

// PLAY travels over the request connection while the streaming connection stays open for the
// media.
void myNUSPNVRController::sendPlay() {
  nvrControllerState_ = kStateRequesting;
  if (!open(request_)) return;
  parser_.reset();
  nvrStage_ = kStagePlay;
  send(request_, nusp::play(deviceIP_, deviceID_, choiceProfile_, seqNum_++, streamSession_.value_or("")));
  // Streaming counts as begun without waiting for the reply. From here controlPTZ is allowed, and
  // an end of the streaming connection counts as a failure.
  nvrStage_ = kStageStreaming;
  nvrControllerState_ = kStatePlaySent;
}

void myNUSPNVRController::onStreamDescription(std::span<const uint8_t> description) {
  // An unknown type is only traced, and parsing goes on.
  if (describeParsing(description) == 0) myDebugPrint(2, "Video type get unknow type!!!\n");
}

void myNUSPNVRController::onStreamPacket(std::span<const uint8_t> payload, uint16_t) {
  // The payload is the parser's view and is valid only during this call. Type and size come from
  // the latest description handling, not from the packet.
  if (auto d = myDelegate_.lock()) d->onNVRController(*this, payload, videoType_, videoWidth_, videoHeight_);
}

int32_t myNUSPNVRController::stopLiveView(uint64_t index) {
  auto keep = shared_from_this();
  if (index >= cameraDicArray_.size() || !streamSession_) {
    myDebugPrint(1, "Device ID doesn't provide correct...! Or the stream session doesn't ready...!\n");
    return -3;
  }
  // A copy, because sendTeardown resets streamSession_, and a reference into it would then point
  // at a destroyed string.
  const std::string session = *streamSession_;
  if (!sendTeardown(session)) return -1;
  return 0;
}

bool myNUSPNVRController::sendTeardown(const std::string& session) {
  nvrControllerState_ = kStateRequesting;
  // On failure streamSession_ is still set, so stopLiveView can be called again.
  if (!open(request_)) return false;
  nvrStage_ = kStageTeardown;
  send(request_, nusp::teardown(deviceIP_, seqNum_++, session));
  // On a re-send the argument is teardownSession_ itself; assigning a string to itself leaves it
  // unchanged.
  teardownSession_ = session;
  streamSession_.reset();
  // Set without waiting for the reply, so that the recorder ending its connections is not reported
  // as a failure.
  nvrControllerState_ = kStateTornDown;
  enableVideo_ = enableAudio_ = 0;
  // Cleared so that the next view takes its type from its own description.
  videoType_ = 0;
  return true;
}

int32_t myNUSPNVRController::controlPTZ(uint64_t index, int32_t operation) {
  auto keep = shared_from_this();
  if (index >= cameraDicArray_.size()) return -3;
  const char* name = nusp::ptzOperationName(operation);
  if (!name) return -3;
  // Pan and tilt are accepted only once PLAY has been sent, while the live view is in one of these
  // two stages.
  if (nvrStage_ != kStagePTZ && nvrStage_ != kStageStreaming) {
    myDebugPrint(1, "NVR controller stage(%d) isn't %d or %d\n", static_cast<int>(nvrStage_),
                 static_cast<int>(kStageStreaming), static_cast<int>(kStagePTZ));
    return -1;
  }
  // Kept for resend(), which repeats the command when the request connection fails.
  lastOP_ = operation;
  nvrControllerState_ = kStateRequesting;
  // Closes the request link first, so a command still waiting for its answer is given up in favour
  // of this one.
  if (!open(request_)) return -1;
  nvrStage_ = kStagePTZ;
  send(request_, nusp::ptzControl(deviceIP_, deviceID_, choiceProfile_, seqNum_++, sessionNo_, name));
  return 0;
}
