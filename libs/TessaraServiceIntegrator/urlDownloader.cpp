/*
 * Runs one GET and turns its possible endings into a single delegate call. start() builds the
 * request and arms the timer, the connection callbacks gather status and body, and completion,
 * failure and time-out all meet in finish(), where finished_ lets only the first through. The
 * timer callback holds the downloader weakly, so the caller must keep the returned pointer;
 * dropping it abandons the request.
 */
#include "urlDownloader.h"

#include "platform/crypto/Base64.h"

std::shared_ptr<urlDownloader> urlDownloader::initWithUrlGet(const std::string& url,
                                                             std::weak_ptr<urlDownloaderDelegate> delegate,
                                                             const std::optional<std::string>& username,
                                                             const std::optional<std::string>& password,
                                                             double timeoutSeconds, const NetOptions& net) {
  // Built and started in two steps, because weak_from_this() in start() is empty until a
  // shared_ptr owns the object.
  auto d = std::make_shared<urlDownloader>(Token{}, url, std::move(delegate));
  d->start(username, password, timeoutSeconds, net);
  return d;
}

urlDownloader::urlDownloader(Token, std::string url, std::weak_ptr<urlDownloaderDelegate> delegate)
    : requestURL_(std::move(url)), delegate_(std::move(delegate)) {
  responseData_.reserve(1024);
}

urlDownloader::~urlDownloader() {
  abandon();
}

std::string urlDownloader::base64String(const std::string& text) {
  if (text.empty()) return {};
  return platform::crypto::base64Encode(std::string_view(text));
}

void urlDownloader::start(const std::optional<std::string>& username, const std::optional<std::string>& password,
                          double timeoutSeconds, const NetOptions& net) {
  platform::net::UrlRequest req;
  req.url = requestURL_;
  req.headers.add("Cache-Control", "no-cache");
  // "user" and "pw" give "Basic dXNlcjpwdw=="; if either is missing, no field is sent.
  if (username && password) req.headers.add("Authorization", "Basic " + base64String(*username + ":" + *password));
  // Our own timer decides the time-out; the connection's idle limit only guards against a
  // downloader started without one.
  req.timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds * 2 + 1 : 60;
  req.tls.caFile = net.caFile;
  req.resolve = net.resolve;
  // With 10 seconds the connection's limit is 21, so this timer fires first; zero or less arms no
  // timer and leaves the limit of 60.
  if (timeoutSeconds > 0) {
    std::weak_ptr<urlDownloader> weak = weak_from_this();
    timeoutTimer_ = platform::Timer::scheduled(
        timeoutSeconds, false,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->timedOut();
        },
        weak);
  }
  serverSession_ = platform::net::UrlConnection::start(std::move(req), weak_from_this());
}

void urlDownloader::cancel() {
  if (timeoutTimer_) timeoutTimer_->invalidate();
  timeoutTimer_.reset();
}

void urlDownloader::abandon() {
  // Set before anything is stopped, so a callback raised by the cancelling is dropped in finish().
  finished_ = true;
  cancel();
  if (serverSession_) serverSession_->cancel();
  serverSession_.reset();
}

void urlDownloader::timedOut() {
  timeoutTimer_.reset();
  // The request is stopped before reporting, so the time-out is the one and only answer.
  if (serverSession_) serverSession_->cancel();
  serverSession_.reset();
  finish(responseData_, -1);
}

void urlDownloader::finish(const std::optional<std::string>& data, int64_t code) {
  if (finished_) return;
  finished_ = true;
  cancel();
  // The delegate may release its last reference during the call, while *this and requestURL_ are
  // still in use.
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->onFinishDownload(*this, data, requestURL_, code);
}

void urlDownloader::didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse& r) {
  responseCode_ = r.statusCode;
}

void urlDownloader::didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t> bytes) {
  responseData_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void urlDownloader::didFinishLoading(platform::net::UrlConnection&) {
  serverSession_.reset();
  finish(responseData_, responseCode_);
}

void urlDownloader::didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) {
  serverSession_.reset();
  // Bytes already received are not handed over, unlike after a time-out.
  finish(std::nullopt, -2);
}
