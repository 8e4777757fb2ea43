#pragma once
// The first request of an SD-card clip: the camera's download address answers with a redirect to
// the file itself, which is what the player plays. The request carries the camera account only as
// the answer to a challenge (never in an address) and follows nothing; a camera that answers the
// download address without a redirect has the clip played from that address. Used by both clip
// player pages.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/UrlConnection.h"

class SDClipRequest : public platform::net::UrlConnectionDelegate,
                      public std::enable_shared_from_this<SDClipRequest> {
 public:
  // How long the camera may stay silent (seconds of the loop's clock).
  static constexpr double kTimeout = 30;

  struct Result {
    bool ok = false;
    std::string playURL;     // the address to play (the redirect target or the clip address)
    bool redirected = false;
    std::string error;       // why it failed
  };
  using Done = std::function<void(const Result&)>;

  // Parts of an address: the scheme before "://", the host, and the port written after it (or the
  // scheme's own port when none is written).
  struct Address {
    std::string scheme, host;
    int64_t port = -1;
  };
  static Address split(const std::string& url);
  // A "Location" value made absolute against the address it answered; any user information in it
  // is dropped (addresses never carry the account).
  static std::string resolve(const std::string& base, const std::string& location);

  // Starts at once on the main run loop; done runs once (never after cancel()).
  static std::shared_ptr<SDClipRequest> start(const std::string& clipURL,
                                               std::optional<platform::net::Credentials> account,
                                               platform::net::TlsPolicy tls, Done done);
  void cancel();
  ~SDClipRequest() override;

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

 private:
  void finish(Result r);
  std::string url_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  Done done_;
};
