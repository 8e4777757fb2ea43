/*
 * Holds one HTTP request at a time and turns its callbacks into delegate events. The status
 * decides whether body bytes are reported as levels, and completion is reported as a time-out or
 * an end. The callbacks hold this object weakly, so a running request does not keep it alive.
 */
#include "mySoundDBStreaming.h"

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/CameraURLSession.h"

namespace {
constexpr uint64_t kTrace = 0x40;
}

// Complete before the destructor below, because unique_ptr needs the full type to delete it.
struct mySoundDBStreaming::Session {
  std::shared_ptr<CameraURLSession> task;
};

mySoundDBStreaming::mySoundDBStreaming(std::weak_ptr<mySoundDBStreamingDelegate> delegate)
    : delegate_(std::move(delegate)) {}

std::shared_ptr<mySoundDBStreaming> mySoundDBStreaming::initWithDelegate(
    std::weak_ptr<mySoundDBStreamingDelegate> delegate) {
  return std::make_shared<mySoundDBStreaming>(std::move(delegate));
}

mySoundDBStreaming::~mySoundDBStreaming() {
  if (session_ && session_->task) session_->task->cancel();
}

bool mySoundDBStreaming::isConnected() const {
  return session_ && session_->task && session_->task->running();
}

void mySoundDBStreaming::connectWithURL(const std::string& url, double timeout, const std::string& account,
                                        std::optional<std::string> password) {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), "connectWithURL");
  if (isSetupLoggingActivate_) myDebug::logMessage("httpURL=" + url + ", account=" + account + ", password=XXX", 2);
  username_ = account;
  password_ = password.value_or(std::string());
  timeout_ = timeout;
  if (session_ && session_->task) session_->task->cancel();
  session_ = std::make_unique<Session>();
  CameraURLSession::Handlers h;
  // Empty unless a shared_ptr owns this object, as initWithDelegate arranges; the handlers would
  // then do nothing.
  std::weak_ptr<mySoundDBStreaming> weak = weak_from_this();
  h.response = [weak](int64_t status) {
    if (auto self = weak.lock()) self->didReceiveResponse(status);
  };
  h.data = [weak](std::span<const uint8_t> bytes) {
    if (auto self = weak.lock()) self->didReceiveData(bytes);
  };
  h.complete = [weak](int64_t error) {
    if (auto self = weak.lock()) self->didCompleteWithError(error);
  };
  session_->task =
      CameraURLSession::start(url, timeout, username_, password_, /*background=*/false, std::move(h), deviceKey_);
}

void mySoundDBStreaming::disconnect() {
  // Dropped before the cancel, so a completion arriving from it reports nothing. Only the
  // constructor sets the delegate, so reconnecting this object would have no receiver.
  delegate_.reset();
  if (session_ && session_->task) session_->task->cancel();
  session_.reset();
}

void mySoundDBStreaming::report(int64_t event, uint64_t db) {
  if (auto d = delegate_.lock()) d->onSoundDBStreaming(*this, event, db);
}

void mySoundDBStreaming::didReceiveResponse(int64_t statusCode) {
  responseCode_ = statusCode;
  if (statusCode != 200) report(kEventEnded, 0);
}

void mySoundDBStreaming::didReceiveData(std::span<const uint8_t> bytes) {
  auto keep = shared_from_this();  // the delegate may drop us while it handles a level
  // A refusal's body is an error page, not levels.
  if (responseCode_ != 200) return;
  // Every byte is a level of its own, 0 to 255.
  for (uint8_t level : bytes) {
    // The delegate may disconnect within a block: with bytes 10, 20, 30 and a disconnect during
    // 20, 30 is not reported.
    if (delegate_.expired()) break;
    report(kEventLevel, level);
  }
}

void mySoundDBStreaming::didCompleteWithError(int64_t errorCode) {
  auto keep = shared_from_this();
  // Replaces the HTTP status that responseCode() gave until now.
  responseCode_ = errorCode;
  // Released before the report, so the delegate sees isConnected() as false and can reconnect from
  // its callback without losing the new task.
  if (session_ && session_->task) session_->task.reset();
  report(errorCode == CameraURLSession::kErrorTimedOut ? kEventTimeout : kEventEnded, 0);
}
