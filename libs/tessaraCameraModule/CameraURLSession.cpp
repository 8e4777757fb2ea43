/*
 * Adapts one platform connection to the three caller-supplied handlers. start() builds the
 * request, creates the session under a shared pointer and only then opens the connection, which
 * refers back to the session weakly. Connection events pass to the handlers until cancelled_ is
 * set, either by cancel() or by the first completion, so a completion is reported at most once.
 * Releasing the last reference to the session cancels a connection still held.
 */
#include "CameraURLSession.h"

#include "platform/net/UrlConnection.h"

namespace {

class Session final : public CameraURLSession,
                      public platform::net::UrlConnectionDelegate,
                      public std::enable_shared_from_this<Session> {
 public:
  explicit Session(Handlers h) : handlers_(std::move(h)) {}
  ~Session() override {
    if (connection_) connection_->cancel();
  }

  // Separate from the constructor because shared_from_this() throws until a shared pointer owns
  // the object.
  void begin(platform::net::UrlRequest request) {
    connection_ = platform::net::UrlConnection::start(
        std::move(request), std::weak_ptr<platform::net::UrlConnectionDelegate>(shared_from_this()));
  }

  void cancel() override {
    // Set before the connection is cancelled, so an event raised during that call is dropped.
    // Moving the pointer out makes a second call harmless.
    cancelled_ = true;
    if (auto c = std::move(connection_)) c->cancel();
  }
  bool running() const override { return !cancelled_ && connection_ && connection_->isRunning(); }

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse& r) override {
    auto self = shared_from_this();  // the owner may drop us from inside its handler
    if (!cancelled_ && handlers_.response) handlers_.response(r.statusCode);
  }
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t> bytes) override {
    auto self = shared_from_this();
    if (!cancelled_ && handlers_.data) handlers_.data(bytes);
  }
  void didFinishLoading(platform::net::UrlConnection&) override { complete(0); }
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError& e) override { complete(e.code); }

 private:
  void complete(int64_t code) {
    auto self = shared_from_this();
    if (cancelled_) return;
    // Set before the handler runs, so running() is already false there and a cancel() from inside
    // it finds no connection. "keep" holds the connection, which is still calling us, until the
    // handler returns.
    cancelled_ = true;
    auto keep = std::move(connection_);
    if (handlers_.complete) handlers_.complete(code);
  }

  Handlers handlers_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  // Also set on a normal or failed end, not only by cancel().
  bool cancelled_ = false;
};

}  // namespace

std::shared_ptr<CameraURLSession> CameraURLSession::start(const std::string& url, double timeoutSeconds,
                                                          const std::string& user, const std::string& password,
                                                          bool background, Handlers handlers,
                                                          const std::string& deviceKey) {
  (void)background;  // no traffic classes on this platform
  platform::net::UrlRequest request;
  request.url = url;
  request.method = "GET";
  // Zero or a negative timeout falls back to 60 seconds.
  request.timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : 60.0;
  request.credentials = platform::net::Credentials{user, password};
  // A camera's self-signed certificate: remembered when first met, required from then on.
  request.tls = platform::net::TlsPolicy::device(deviceKey);
  request.splitMultipart = false;
  request.headers.add("Cache-Control", "no-cache");
  auto session = std::make_shared<Session>(std::move(handlers));
  session->begin(std::move(request));
  return session;
}
