/*
 * Keeps a camera's status stream open and tells the delegate which values changed. connectWithURL
 * starts a transfer whose handlers lead back into the did... methods. didReceiveData cuts the
 * bytes into lines, applyLine compares each with notificationData_ and collects the differences,
 * and report hands them over, normally once per delivery. Connecting and disconnecting both clear
 * the stored values and any partial line, so nothing carries over from one stream to the next.
 */
#include "myCamNotificationStreaming.h"

#include <cctype>

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/CameraURLSession.h"

using platform::Value;

namespace {
constexpr uint64_t kTrace = 0x40;

bool isNumericKey(std::string_view key) {
  if (key == "tpC" || key == "tpF" || key == "audio_detect_val" || key == "mdv#") return true;
  // Motion detection values per window: "mdv1", "mdv2", ...
  if (key.size() > 3 && key.starts_with("mdv")) {
    for (char c : key.substr(3))
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }
  return false;
}

// Accepts an optional sign followed by digits only. An empty text, a lone "-" or "12a" gives none,
// so a garbled value is ignored and not read as a number.
std::optional<int64_t> decimalOf(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size()) return std::nullopt;
  for (size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
  return platform::intValueOf(text);
}

// Any other word gives none and its line is ignored. "disable" shares 0 with a key not seen yet,
// so a first "td=disable" is not reported.
std::optional<int64_t> temperatureStateOf(std::string_view text) {
  if (text == "disable") return 0;
  if (text == "normal") return 1;
  if (text == "hot") return 2;
  if (text == "cold") return 3;
  return std::nullopt;
}
}  // namespace

struct myCamNotificationStreaming::Session {
  std::shared_ptr<CameraURLSession> task;
};

myCamNotificationStreaming::myCamNotificationStreaming(std::weak_ptr<CamNotificationStreamingDelegate> delegate)
    : delegate_(std::move(delegate)) {}

std::shared_ptr<myCamNotificationStreaming> myCamNotificationStreaming::initWithDelegate(
    std::weak_ptr<CamNotificationStreamingDelegate> delegate) {
  return std::make_shared<myCamNotificationStreaming>(std::move(delegate));
}

myCamNotificationStreaming::~myCamNotificationStreaming() {
  if (session_ && session_->task) session_->task->cancel();
}

bool myCamNotificationStreaming::isConnected() const {
  return session_ && session_->task && session_->task->running();
}

void myCamNotificationStreaming::connectWithURL(const std::string& url, double timeout, const std::string& account,
                                                const std::string& password, const std::string& httpURL) {
  // Kept for didCompleteWithError; the other overload leaves it as it stands.
  strHTTPURL_ = httpURL;
  connectWithURL(url, timeout, account, std::optional<std::string>(password));
}

void myCamNotificationStreaming::connectWithURL(const std::string& url, double timeout, const std::string& account,
                                                std::optional<std::string> password) {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), "connectWithURL");
  if (isSetupLoggingActivate_) myDebug::logMessage("httpURL=" + url + ", account=" + account + ", password=XXX", 2);
  username_ = account;
  hasPassword_ = password.has_value();
  // Without a password the old one stays stored, but hasPassword_ keeps it out of the request.
  if (password) password_ = *password;
  if (session_ && session_->task) session_->task->cancel();
  session_ = std::make_unique<Session>();
  // With the stored values gone, the new stream reports its state afresh, apart from values equal
  // to the default of 0.
  notificationData_ = Value::object();
  pendingLine_.clear();
  discardingLine_ = false;
  connectionTimeout_ = timeout;

  CameraURLSession::Handlers h;
  // Weak, so the session does not keep this object alive and a late callback finds nothing to
  // call. This needs the object to be owned by a shared_ptr, as initWithDelegate arranges.
  std::weak_ptr<myCamNotificationStreaming> weak = weak_from_this();
  h.response = [weak](int64_t status) {
    if (auto self = weak.lock()) self->didReceiveResponse(status);
  };
  h.data = [weak](std::span<const uint8_t> bytes) {
    if (auto self = weak.lock()) self->didReceiveData(bytes);
  };
  h.complete = [weak](int64_t error) {
    if (auto self = weak.lock()) self->didCompleteWithError(error);
  };
  session_->task = CameraURLSession::start(url, timeout, username_, hasPassword_ ? password_ : std::string(),
                                           /*background=*/true, std::move(h), deviceKey_);
}

void myCamNotificationStreaming::disconnect() {
  // Without a delegate, didReceiveData ignores bytes that still arrive. Whoever connects again has
  // to call setDelegate first.
  delegate_.reset();
  if (session_ && session_->task) session_->task->cancel();
  session_.reset();
  notificationData_ = Value::object();
  pendingLine_.clear();
  discardingLine_ = false;
}

void myCamNotificationStreaming::didReceiveResponse(int64_t statusCode) {
  responseCode_ = statusCode;
}

void myCamNotificationStreaming::didCompleteWithError(int64_t errorCode) {
  // The field holds the HTTP status while the stream runs and the transfer's error code once it
  // has ended.
  responseCode_ = errorCode;
  if (errorCode == CameraURLSession::kErrorSecureConnectionFailed && !strHTTPURL_.empty()) {
    const std::string plain = strHTTPURL_;
    connectWithURL(plain, connectionTimeout_, username_,
                   hasPassword_ ? std::optional<std::string>(password_) : std::nullopt);
    return;
  }
  if (session_ && session_->task) session_->task.reset();
}

void myCamNotificationStreaming::didReceiveData(std::span<const uint8_t> bytes) {
  auto keep = shared_from_this();  // the delegate may drop us while it handles a report
  if (delegate_.expired()) return;
  // Changes from all lines of one delivery gather here, so several keys usually reach the delegate
  // in one call.
  Value changes = Value::object();
  size_t start = 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    if (discardingLine_) {
      // The rest of an over-long line is dropped with it, up to its end: its tail is no line.
      if (nl == std::string_view::npos) break;
      discardingLine_ = false;
      start = nl + 1;
      continue;
    }
    if (nl == std::string_view::npos) {
      pendingLine_.append(text.substr(start));
      // The limit concerns only text still waiting for its line end. Once it is passed,
      // discardingLine_ carries the skipping over into the next deliveries.
      if (pendingLine_.size() > kMaxPendingLine) {
        pendingLine_.clear();
        discardingLine_ = true;
      }
      break;
    }
    // Joins what earlier deliveries left with the part up to this line end: "md=o" and then "n\n"
    // give "md=on".
    std::string line = std::move(pendingLine_);
    pendingLine_.clear();
    line.append(text.substr(start, nl - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    applyLine(line, changes);
    start = nl + 1;
  }
  report(changes);
}

void myCamNotificationStreaming::applyLine(std::string_view line, Value& changes) {
  if (line.empty()) return;
  const size_t eq = line.find('=');
  // Exactly one "=" is required; "a=b=c" is ignored as a whole.
  if (eq == std::string_view::npos || line.find('=', eq + 1) != std::string_view::npos) return;
  const std::string key(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);

  // A key not seen yet counts as 0: a first "md=on" is reported, a first "md=off" is not. For
  // "cameraname" that 0 is no string, so the first name is always reported, even an empty one.
  auto stored = [&]() -> Value { return notificationData_.contains(key) ? notificationData_[key] : Value(0); };
  std::optional<Value> reported;
  if (key == "td") {
    if (auto state = temperatureStateOf(value); state && platform::intValue(stored()) != *state) reported = *state;
  } else if (isNumericKey(key)) {
    if (auto n = decimalOf(value); n && platform::intValue(stored()) != *n) reported = *n;
  } else if (key == "cameraname") {
    // Reported when the name differs from the last one reported.
    const Value old = stored();
    if (!old.is_string() || old.get<std::string>() != value) reported = std::string(value);
  } else if (value == "on" || value == "yes") {
    // Switch values are reported only on a real flip, from 0 to 1 here and from 1 to 0 below.
    // Other words for such a key are ignored.
    if (platform::intValue(stored()) == 0) reported = 1;
  } else if (value == "off" || value == "no") {
    if (platform::intValue(stored()) == 1) reported = 0;
  }
  if (!reported) return;
  // A key that changes twice within one delivery: the first change is reported before the
  // second, so a short on-off pulse is not lost.
  if (changes.contains(key)) report(changes);
  changes[key] = *reported;
  notificationData_[key] = *reported;
}

void myCamNotificationStreaming::report(Value& changes) {
  if (changes.empty()) return;
  Value out = std::move(changes);
  // Made an empty object again before the delegate runs, because applyLine goes on collecting into
  // it after an early report.
  changes = Value::object();
  if (auto d = delegate_.lock()) d->onCamNotiStreamingDidReceiveData(out);
}
