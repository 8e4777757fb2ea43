#include "myHTTPconnection.h"

#include <algorithm>
#include <cinttypes>
#include <random>

#include "myDebugPrint.h"

namespace {

constexpr uint64_t kTraceBitMyHTTPconnection = 0x40;

bool isHttps(std::string_view url) {
  return url.size() >= 6 && std::equal(url.begin(), url.begin() + 6, "https:", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

double randomRetryDelay() {
  static thread_local std::mt19937 rng{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 0.5)(rng);
}

}  // namespace

std::shared_ptr<myHTTPconnection> myHTTPconnection::initWithDelegate(std::weak_ptr<myHTTPconnectionDelegate> delegate) {
  return std::make_shared<myHTTPconnection>(Token{}, std::move(delegate));
}

myHTTPconnection::myHTTPconnection(Token, std::weak_ptr<myHTTPconnectionDelegate> delegate)
    : delegate_(std::move(delegate)) {
  myDebugPrint(kTraceBitMyHTTPconnection, "%p >> %s\n", static_cast<void*>(this), "initWithDelegate");
}

myHTTPconnection::~myHTTPconnection() {
  disconnect();
}

std::string myHTTPconnection::refererFor(std::string_view url) {
  if (url.size() <= 9) return {};
  const size_t slash = url.find('/', 9);
  if (slash == std::string_view::npos) return {};
  return std::string(url.substr(0, slash + 1));
}

void myHTTPconnection::connectWithURL(const std::string& url, int64_t method,
                                      const std::optional<std::vector<uint8_t>>& data, double timeout,
                                      const std::optional<std::string>& account,
                                      const std::optional<std::string>& password, uint64_t buffersize,
                                      int64_t streamType, bool isRetry, const std::optional<std::string>& httpURL) {
  strHttpURL_ = httpURL.value_or(std::string());
  connectWithURL(url, method, data, timeout, account, password, buffersize, streamType, isRetry);
}

void myHTTPconnection::connectWithURL(const std::string& url, int64_t method,
                                      const std::optional<std::vector<uint8_t>>& data, double timeout,
                                      const std::optional<std::string>& account,
                                      const std::optional<std::string>& password, uint64_t buffersize,
                                      int64_t streamType, bool isRetry) {
  myDebugPrint(kTraceBitMyHTTPconnection, "%p >> %s url=%s, method=%" PRId64 ", timeout=%.1f, streamType=%" PRId64 ", retry=%d\n",
               static_cast<void*>(this), "connectWithURL", url.c_str(), method, timeout, streamType, isRetry ? 1 : 0);
  platform::net::UrlRequest req;
  req.url = url;
  req.timeoutSeconds = timeout;
  if (isHttps(url)) myDebugPrint(kTraceBitMyHTTPconnection, "%p\tConnection is secure\n", static_cast<void*>(this));
  bStream_ = streamType;
  req.headers.add("Referer", refererFor(url));
  if (method == kMethodPost) {
    req.method = "POST";
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    const size_t n = data ? data->size() : 0;
    req.headers.add("Content-Length", std::to_string(n));
    if (data) req.body = *data;
    myDebugPrint(kTraceBitMyHTTPconnection, "\tpostString=[%.*s]\n", static_cast<int>(req.body.size()),
                 reinterpret_cast<const char*>(req.body.data()));
  } else {
    req.method = "GET";
  }
  // No cache exists below us, so there is nothing to bypass: every load goes to the device.

  if (!isRetry) {
    httpURL_ = url;
    savedBody_ = data;
    savedAccount_ = account.value_or(std::string());
    savedPassword_ = password.value_or(std::string());
  }
  httpMethod_ = method;
  httpBody_ = data;
  timeout_ = timeout;
  username_ = account.value_or(std::string());
  if (password) password_ = *password;
  buffsize_ = buffersize;
  streamType_ = streamType;
  if (streamType > kStreamMJPEG) getIncrementalData_ = true;
  req.credentials = platform::net::Credentials{username_, password_};
  req.tls = tls_;
  // A picture stream is moved and cut into pictures on the network thread, so that many of them
  // do not share the main thread's time; its owner is still called on the main thread.
  req.onNetworkThread = streamType == kStreamMJPEG;

  // The watchdog is set before the load so that, at an equal interval, it is the one that fires.
  connectionTimeout_ = timeout;
  if (connection_) connection_->cancel();
  connTimerMgr(kTimerStart);
  runningURL_ = url;
  connection_ = platform::net::UrlConnection::start(std::move(req), weak_from_this());
  if (!readStreamBuffer_) readStreamBuffer_ = myBuffer::initWithCapacity(myBuffer::kHTTPReceiveCapacity);
}

void myHTTPconnection::connTimerMgr(int op) {
  switch (op) {
    case kTimerStart:
      if (readStreamTimer_) return;
      break;
    case kTimerStop:
      if (readStreamTimer_ && readStreamTimer_->isValid()) {
        myDebugPrint(kTraceBitMyHTTPconnection, "%p\tDestroy Timer=%p\n", static_cast<void*>(this),
                     static_cast<void*>(readStreamTimer_.get()));
        readStreamTimer_->invalidate();
        readStreamTimer_.reset();
      }
      return;
    case kTimerRestart:
      if (readStreamTimer_ && readStreamTimer_->isValid()) {
        myDebugPrint(kTraceBitMyHTTPconnection, "%p\tReset Timer=%p\n", static_cast<void*>(this),
                     static_cast<void*>(readStreamTimer_.get()));
        readStreamTimer_->invalidate();
      }
      readStreamTimer_.reset();
      break;
    default:
      return;
  }
  if (connectionTimeout_ <= 0) return;  // a caller error; no watchdog rather than one that fires at once
  std::weak_ptr<myHTTPconnection> weak = weak_from_this();
  readStreamTimer_ = platform::Timer::scheduled(
      connectionTimeout_, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->connectionTimedOut();
      },
      weak);
  myDebugPrint(kTraceBitMyHTTPconnection, "%p\tCreate Timer=%p, interval=%.1f\n", static_cast<void*>(this),
               static_cast<void*>(readStreamTimer_.get()), connectionTimeout_);
}

void myHTTPconnection::connectionTimedOut() {
  auto keep = shared_from_this();
  myDebugPrint(4, "%p !! Notice: connection timeout, url=%s\n", static_cast<void*>(this), runningURL_.c_str());
  if (connection_) connection_->cancel();
  if (runningURL_.find("https") != std::string::npos && runningURL_.find("127.0.0.1") != std::string::npos) {
    if (!strHttpURL_.empty()) {
      const std::string fallback = strHttpURL_;
      connectWithURL(fallback, httpMethod_, httpBody_, connectionTimeout_, savedAccount_, savedPassword_, buffsize_,
                     streamType_, false);
    }
    report(kEventFallback);
    return;
  }
  connTimerMgr(kTimerStop);
  connection_.reset();
  report(kEventTimeout);
}

void myHTTPconnection::report(int64_t event) {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->onHTTPConnection(*this, event);
}

void myHTTPconnection::deliver(bool evenIfEmpty) {
  auto keep = shared_from_this();
  auto buffer = readStreamBuffer_;  // the owner may disconnect us while it reads
  if (!buffer || (buffer->length() == 0 && !evenIfEmpty)) return;
  if (auto d = delegate_.lock()) d->onHTTPConnection(*this, *buffer);
  buffer->pack();
}

bool myHTTPconnection::append(std::span<const uint8_t> bytes) {
  if (!readStreamBuffer_) return false;
  if (bytes.size() > readStreamBuffer_->spaceLeft()) {
    // A body or part larger than the buffer gets a larger buffer, up to the limit; cutting it and
    // reporting success would hand the owner a corrupt picture or document.
    readStreamBuffer_->pack();
    const uint64_t need = readStreamBuffer_->length() + bytes.size();
    if (bytes.size() > readStreamBuffer_->spaceLeft()) {
      if (need > maxBodySize_) {
        myDebugPrint(2, "%p ## Warning: Buffer overflow, buffer=%p, capacity=%u, some data will lost...\n",
                     static_cast<void*>(this), static_cast<void*>(readStreamBuffer_.get()),
                     static_cast<unsigned>(readStreamBuffer_->capacity()));
        return false;
      }
      const uint64_t capacity =
          std::min<uint64_t>(maxBodySize_, std::max<uint64_t>(need, readStreamBuffer_->capacity() * 2));
      auto bigger = myBuffer::initWithCapacity(capacity);
      if (!bigger) return false;
      bigger->appendBytes(readStreamBuffer_->getBytesPtrAtReadIndex(), readStreamBuffer_->length());
      readStreamBuffer_ = std::move(bigger);
    }
  }
  readStreamBuffer_->appendBytes(bytes.data(), bytes.size());
  return true;
}

void myHTTPconnection::didReceiveResponse(platform::net::UrlConnection& conn, const platform::net::UrlResponse& r) {
  if (&conn != connection_.get()) return;
  auto keep = shared_from_this();
  myDebugPrint(kTraceBitMyHTTPconnection, "%p <> %s status=%ld, part=%" PRId64 "\n", static_cast<void*>(this), "didReceiveResponse",
               r.statusCode, r.partIndex);
  for (const auto& [k, v] : r.headers.list) myDebugPrint(kTraceBitMyHTTPconnection, "\t%s: %s\n", k.c_str(), v.c_str());
  connTimerMgr(kTimerRestart);
  responseCode_ = r.statusCode;
  partIndex_ = r.partIndex;
  partExpected_ = r.partIndex >= 0 ? r.expectedContentLength : -1;
  partReceived_ = 0;
  const bool previousPartDelivered = partDelivered_;
  partDelivered_ = false;
  const std::string type = r.header("Content-Type");
  if (type == "video/ACVS-H264") getIncrementalData_ = true;
  if (r.statusCode == 499) {
    // The device refused the request for good; without an event the owner would wait for ever and
    // the slot would never be freed.
    connTimerMgr(kTimerStop);
    connection_->cancel();
    report(kEventFailed);
    return;
  }
  if (r.statusCode == 200) {
    if (!isMultiPart_ && type.rfind("multipart", 0) == 0) isMultiPart_ = true;
    report(kEventOK);
  } else {
    report(kEventFailed);
  }
  if (!connection_ || &conn != connection_.get()) return;  // disconnected by the owner
  if (!previousPartDelivered) deliver();
}

void myHTTPconnection::overflowed() {
  connTimerMgr(kTimerStop);
  if (connection_) connection_->cancel();
  readStreamBuffer_.reset();
  responseCode_ = platform::net::UrlErrorCode::DataLengthExceedsMaximum;
  report(kEventFailed);
}

void myHTTPconnection::didReceiveDataInPlace(platform::net::UrlConnection& conn, std::span<uint8_t> bytes) {
  // A whole part with a length, with nothing left over before it: the owner reads it where the
  // network thread put it, instead of a copy of every picture on the main thread.
  const bool wholePart = &conn == connection_.get() && !getIncrementalData_ && isMultiPart_ && partExpected_ >= 0 &&
                         !partDelivered_ && partReceived_ == 0 &&
                         bytes.size() == static_cast<uint64_t>(partExpected_) && bytes.size() <= maxBodySize_ &&
                         readStreamBuffer_ && readStreamBuffer_->length() == 0;
  if (!wholePart) {
    didReceiveData(conn, bytes);
    return;
  }
  auto keep = shared_from_this();
  partReceived_ = bytes.size();
  partDelivered_ = true;
  deliverInPlace(bytes);
}

void myHTTPconnection::deliverInPlace(std::span<uint8_t> part) {
  myBuffer view = myBuffer::over(part);
  if (auto d = delegate_.lock()) d->onHTTPConnection(*this, view);
  // What the owner left unread waits in the receive buffer for the next delivery, as it would
  // have had the part been copied there.
  if (view.length() > 0 && readStreamBuffer_ && !append(view.unread())) overflowed();
}

void myHTTPconnection::didReceiveData(platform::net::UrlConnection& conn, std::span<const uint8_t> bytes) {
  if (&conn != connection_.get()) return;
  auto keep = shared_from_this();
  if (!append(bytes)) {
    overflowed();
    return;
  }
  if (getIncrementalData_) {
    connTimerMgr(kTimerRestart);
    deliver();
  } else if (isMultiPart_ && partExpected_ >= 0) {
    // A part whose length was announced is whole with its last byte: hand it over now rather than
    // when the next part begins, so a connection lost after it does not take it along.
    partReceived_ += bytes.size();
    if (partReceived_ >= static_cast<uint64_t>(partExpected_) && !partDelivered_) {
      partDelivered_ = true;
      deliver();
    }
  }
}

void myHTTPconnection::didFinishLoading(platform::net::UrlConnection& conn) {
  if (&conn != connection_.get()) return;
  auto keep = shared_from_this();
  myDebugPrint(kTraceBitMyHTTPconnection, "%p <> %s\n", static_cast<void*>(this), "connectionDidFinishLoading");
  if (!isMultiPart_ && !getIncrementalData_) {
    connTimerMgr(kTimerStop);
    connection_.reset();
    // An empty body is an answer too: without it the owner would wait for ever and the request
    // would keep its slot.
    deliver(true);
  } else if (isMultiPart_) {
    // The last part has no next part to push it out: hand it over now.
    if (!partDelivered_) deliver();
  }
  readStreamBuffer_.reset();
}

void myHTTPconnection::didFailWithError(platform::net::UrlConnection& conn, const platform::net::UrlError& error) {
  if (&conn != connection_.get()) return;
  auto keep = shared_from_this();
  myDebugPrint(kTraceBitMyHTTPconnection, "%p <> %s conn=%p, Error(%ld): %s %s\n", static_cast<void*>(this), "didFailWithError",
               static_cast<void*>(&conn), error.code, error.description.c_str(), error.failingUrl.c_str());
  readStreamBuffer_.reset();
  responseCode_ = error.code;
  if (error.code == platform::net::UrlErrorCode::TimedOut) {
    connTimerMgr(kTimerStop);
    report(kEventTimeout);
  } else if (error.code == platform::net::UrlErrorCode::SecureConnectionFailed) {
    if (!strHttpURL_.empty()) {
      const std::string fallback = strHttpURL_;
      connectWithURL(fallback, httpMethod_, httpBody_, connectionTimeout_, savedAccount_, savedPassword_, buffsize_,
                     streamType_, false);
    }
    return;
  }
  const uint64_t before = retryCount_++;
  if (before > 2) {
    report(kEventFailed);
    return;
  }
  std::weak_ptr<myHTTPconnection> weak = weak_from_this();
  platform::performAfter(
      weak, randomRetryDelay(),
      [weak] {
        if (auto self = weak.lock()) self->retryConnection();
      },
      "retryConnection");
}

void myHTTPconnection::retryConnection() {
  if (!httpURL_ || !connection_ || url_.empty() || !savedAccount_) return;
  myDebugPrint(kTraceBitMyHTTPconnection, "%p <> %s count=%u\n", static_cast<void*>(this), "retryConnection",
               static_cast<unsigned>(retryCount_));
  const std::string url = *httpURL_;
  connectWithURL(url, httpMethod_, savedBody_, timeout_, savedAccount_, savedPassword_, buffsize_, streamType_, true);
}

void myHTTPconnection::disconnect() {
  platform::cancelPreviousPerformRequests(this, "retryConnection");
  connTimerMgr(kTimerStop);
  if (readStreamTimer_) readStreamTimer_->invalidate();
  readStreamTimer_.reset();
  httpURL_.reset();
  savedBody_.reset();
  savedAccount_.reset();
  savedPassword_.reset();
  username_.clear();
  password_.clear();
  if (connection_) connection_->cancel();
  connection_.reset();
  readStreamBuffer_.reset();
  url_.clear();
}
