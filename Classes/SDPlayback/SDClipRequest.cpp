/*
 * Finds out where a clip can be played by asking its download address once and looking at the
 * response, not the body. start opens the connection with this object as its delegate, and each
 * delegate callback ends in finish, which stops the connection and hands over one result. A
 * redirect yields its resolved target, a 2xx answer the original address, and anything else a
 * failure with a reason. split and resolve are the plain text functions that take addresses apart
 * and join them.
 */
#include "SDClipRequest.h"

#include <cstdlib>

using platform::net::UrlConnection;
using platform::net::UrlError;
using platform::net::UrlRequest;
using platform::net::UrlResponse;

SDClipRequest::Address SDClipRequest::split(const std::string& url) {
  Address a;
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return a;
  a.scheme = url.substr(0, sep);
  const size_t hostStart = sep + 3;
  // Without a path, query or fragment the length is npos minus hostStart, which is still past the
  // end, so substr takes the rest.
  std::string authority = url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
  // The last '@' ends the account part, so a password that holds '@' itself does not leak into the
  // host.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  const size_t colon = authority.find(':');
  a.host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    a.port = std::strtoll(authority.c_str() + colon + 1, nullptr, 10);
  } else {
    a.port = a.scheme == "https" ? 443 : a.scheme == "http" ? 80 : -1;
  }
  return a;
}

std::string SDClipRequest::resolve(const std::string& base, const std::string& location) {
  std::string out;
  if (location.find("://") != std::string::npos && location.find("://") < location.find_first_of("/?#")) {
    out = location;
  } else {
    const size_t sep = base.find("://");
    if (sep == std::string::npos) return {};
    const size_t pathStart = base.find_first_of("/?#", sep + 3);
    const std::string origin = base.substr(0, pathStart);
    if (location.starts_with("//")) {
      out = base.substr(0, sep + 1) + location;
    } else if (location.starts_with("/")) {
      out = origin + location;
    } else {
      std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
      path = path.substr(0, path.find_first_of("?#"));
      out = origin + path.substr(0, path.rfind('/') + 1) + location;
    }
  }
  // No account in the address, whatever the camera wrote.
  const size_t sep = out.find("://");
  const size_t end = out.find_first_of("/?#", sep + 3);
  const size_t at = out.substr(0, end).rfind('@');
  if (at != std::string::npos && at > sep) out.erase(sep + 3, at - sep - 2);
  return out;
}

std::shared_ptr<SDClipRequest> SDClipRequest::start(const std::string& clipURL,
                                                    std::optional<platform::net::Credentials> account,
                                                    platform::net::TlsPolicy tls, Done done) {
  auto r = std::make_shared<SDClipRequest>();
  r->url_ = clipURL;
  r->done_ = std::move(done);
  UrlRequest req;
  req.url = clipURL;
  req.timeoutSeconds = kTimeout;
  // The redirect must reach didReceiveResponse unfollowed, since its Location is the result
  // wanted.
  req.followRedirects = false;
  req.splitMultipart = false;
  req.credentials = std::move(account);
  req.tls = std::move(tls);
  r->connection_ = UrlConnection::start(std::move(req), r);
  return r;
}

SDClipRequest::~SDClipRequest() {
  if (connection_) connection_->cancel();
}

void SDClipRequest::cancel() {
  // Cleared before the connection is cancelled, so nothing reported from then on reaches the
  // caller.
  done_ = nullptr;
  if (connection_) connection_->cancel();
  connection_.reset();
}

void SDClipRequest::finish(Result r) {
  // The callback may drop the owner's last reference, as the player page does, so this one keeps
  // the object alive until finish returns.
  auto keep = shared_from_this();
  if (connection_) connection_->cancel();
  connection_.reset();
  // Moving the callback out makes the first result the only one; a later finish finds none and
  // does nothing.
  if (auto done = std::move(done_)) {
    done_ = nullptr;
    done(r);
  }
}

void SDClipRequest::didReceiveResponse(UrlConnection&, const UrlResponse& r) {
  const long s = r.statusCode;
  // A redirect status without a Location falls through to the failure at the end.
  if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !r.header("Location").empty()) {
    const std::string target = resolve(url_, r.header("Location"));
    if (target.empty()) return finish({false, {}, false, "a redirect to no address"});
    return finish({true, target, true, {}});
  }
  if (s >= 200 && s < 300) return finish({true, url_, false, {}});
  finish({false, {}, false, "the camera answered " + std::to_string(s)});
}

// Matters only when no response has finished the request before; the load then counts as a success
// without a redirect.
void SDClipRequest::didFinishLoading(UrlConnection&) { finish({true, url_, false, {}}); }

void SDClipRequest::didFailWithError(UrlConnection&, const UrlError& e) {
  finish({false, {}, false, "load failed (" + std::to_string(e.code) + "): " + e.description});
}
