/*
 * Downloads one picture and gives its status, bytes and error to a callback. start creates the
 * object and connect sends the request; the connection's callbacks fill result_, and a finish or
 * failure goes through end, which either connects again for a redirect or delivers. ended_ and the
 * comparison with connection_ drop callbacks that come after the end or from a connection already
 * replaced.
 */
#include "AsyncImageFetch.h"

#include <cctype>

#include "AsyncImageSupport.h"
#include "platform/foundation/Settings.h"

using platform::net::UrlError;
namespace UrlErrorCode = platform::net::UrlErrorCode;

uint64_t AsyncImageFetch::maxBytes() {
  const int64_t v = platform::settingInt("ui", "imageLoaderMaxBytes", 4 << 20);
  // A zero or negative setting falls back to 4 << 20 = 4194304 bytes; taken as it is, it could not
  // serve as a cap.
  return v > 0 ? static_cast<uint64_t>(v) : 4u << 20;
}

double AsyncImageFetch::timeoutSeconds() {
  const int64_t v = platform::settingInt("ui", "imageLoaderTimeoutSeconds", 60);
  return v > 0 ? static_cast<double>(v) : 60.0;
}

namespace {
// "scheme://authority" of an absolute address; "" for any other.
std::string originOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  std::string o = url.substr(0, url.find_first_of("/?#", scheme + 3));
  for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}
}  // namespace

std::shared_ptr<AsyncImageFetch> AsyncImageFetch::start(Order order, Done done) {
  auto fetch = std::make_shared<AsyncImageFetch>(Token{}, std::move(done));
  fetch->order_ = order;
  fetch->connect();
  return fetch;
}

void AsyncImageFetch::connect() {
  const Order& order = order_;
  auto fetch = shared_from_this();
  platform::net::UrlRequest request;
  request.url = AsyncImageSupport::percentEscaped(order.url);
  request.method = "GET";
  request.timeoutSeconds = timeoutSeconds();
  request.splitMultipart = false;
  request.resolve = order.network.resolve;
  request.tls = AsyncImageSupport::tlsPolicyForURL(request.url, order.network.caFile);
  if (!order.username.empty() || !order.password.empty()) {
    request.credentials = platform::net::Credentials{order.username, order.password};
    // A redirect is followed here, with a fresh challenge at the new address (a Digest answer is
    // only good for the address it was made for), and only on the same origin: the account
    // never goes to another host.
    request.followRedirects = false;
  }
  for (const auto& [name, value] : order.headers) request.headers.set(name, value);
  fetch->url_ = request.url;
  fetch->cap_ = maxBytes();
  // connect runs again for each redirect followed, so what the last answer left is cleared, or its
  // Location could be followed again. redirects_ is kept, as it counts over the whole load.
  fetch->location_.clear();
  fetch->result_ = Result{};
  fetch->result_.body.reserve(2048);
  fetch->connection_ = platform::net::UrlConnection::start(std::move(request), fetch);
}

AsyncImageFetch::~AsyncImageFetch() {
  if (connection_) connection_->cancel();
}

void AsyncImageFetch::cancel() {
  // Set before the transfer is stopped, so a callback made during the cancel is ignored.
  ended_ = true;
  done_ = nullptr;
  if (auto c = std::move(connection_)) c->cancel();
}

void AsyncImageFetch::didReceiveResponse(platform::net::UrlConnection& c, const platform::net::UrlResponse& r) {
  if (ended_ || &c != connection_.get()) return;
  result_.status = r.statusCode;
  result_.body.clear();  // the body of this answer only
  location_ = r.statusCode >= 300 && r.statusCode < 400 ? r.header("Location") : std::string();
}

void AsyncImageFetch::didReceiveData(platform::net::UrlConnection& c, std::span<const uint8_t> bytes) {
  if (ended_ || &c != connection_.get()) return;
  // Checked before the copy, so the body never exceeds the cap; a body of exactly cap_ bytes still
  // passes.
  if (result_.body.size() + bytes.size() > cap_) {
    // A picture larger than any the lists show, or a body that never ends: stop reading.
    connection_->cancel();
    end(UrlError{UrlErrorCode::DataLengthExceedsMaximum, "picture larger than the cap", url_});
    return;
  }
  result_.body.insert(result_.body.end(), bytes.begin(), bytes.end());
}

void AsyncImageFetch::didFinishLoading(platform::net::UrlConnection& c) {
  if (ended_ || &c != connection_.get()) return;
  end(std::nullopt);
}

void AsyncImageFetch::didFailWithError(platform::net::UrlConnection& c, const UrlError& e) {
  if (ended_ || &c != connection_.get()) return;
  end(e);
}

void AsyncImageFetch::end(std::optional<UrlError> error) {
  if (ended_) return;
  if (!error && !location_.empty() && redirects_ < kMaxRedirects) {
    std::string next = location_;
    if (next.starts_with("/")) next = originOf(order_.url) + next;
    if (!originOf(next).empty() && originOf(next) == originOf(order_.url)) {
      ++redirects_;
      connection_.reset();
      order_.url = next;
      connect();
      return;
    }
  }
  ended_ = true;
  // Dropping the connection or running done may release the last other owner; keep holds this
  // object until end returns.
  auto keep = shared_from_this();
  connection_.reset();
  result_.error = std::move(error);
  if (auto done = std::move(done_)) done(std::move(result_));
}
