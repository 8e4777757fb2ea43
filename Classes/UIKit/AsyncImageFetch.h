#pragma once
// One picture download of the image loaders, on the main run loop: the request (escaped URL,
// credentials answered to a Basic or Digest challenge only, extra header fields), the TLS policy
// (devices on private or loopback addresses: the device policy; any other host: a certificate the
// system trusts for its name), the idle time-out and the byte cap from resources/settings/ui.json.
// It ends exactly once with a Result, unless cancelled; cancelling (or dropping the last owner)
// stops the transfer at once, so no byte of an old load can reach a newer one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"

class AsyncImageFetch : public platform::net::UrlConnectionDelegate,
                        public std::enable_shared_from_this<AsyncImageFetch> {
 public:
  // Where tests (and a debug setting) point host names and extra trust anchors.
  struct NetworkOptions {
    std::vector<std::string> resolve;  // libcurl "host:port:address" entries
    std::string caFile;                // extra trust anchors for hosts that are not devices
  };

  struct Order {
    std::string url;  // as requested (credentials already taken out)
    std::string username;
    std::string password;
    std::map<std::string, std::string> headers;
    NetworkOptions network;
  };

  struct Result {
    long status = 0;                               // 0 when no answer arrived
    std::vector<uint8_t> body;                     // what arrived (at most the cap)
    std::optional<platform::net::UrlError> error;  // none when the answer arrived whole
  };
  using Done = std::function<void(Result)>;

  static std::shared_ptr<AsyncImageFetch> start(Order order, Done done);
  ~AsyncImageFetch() override;
  void cancel();

  // The limits, read from resources/settings/ui.json.
  static uint64_t maxBytes();
  static double timeoutSeconds();

  // The request as it goes out (for the trace line and tests): no credential, no header value.
  const std::string& url() const { return url_; }

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

  struct Token {};
  AsyncImageFetch(Token, Done done) : done_(std::move(done)) {}

 private:
  void end(std::optional<platform::net::UrlError> error);
  void connect();

  static constexpr int kMaxRedirects = 5;
  Order order_;
  std::string location_;  // of a 3xx answer to a load with an account
  int redirects_ = 0;

  Done done_;
  std::string url_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  Result result_;
  uint64_t cap_ = 0;
  bool ended_ = false;
};
