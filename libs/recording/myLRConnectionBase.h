#pragma once
// Runs one built local recording request on a URL connection of its own: answers an
// authentication challenge of the request's own host once with the device account (Basic only
// over TLS or to the tunnel's local end), collects the status and the body (bounded), logs request
// and answer with their secrets masked, and reports exactly once on the main loop: success with
// the body bytes, or failure with a code and a message.
//
// The runner keeps itself alive from the start until its one callback has run, so the caller may
// drop every reference meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"

class myLRConnectionBase : public platform::net::UrlConnectionDelegate,
                           public std::enable_shared_from_this<myLRConnectionBase> {
 public:
  using SuccessCallback = std::function<void(std::vector<uint8_t> body)>;
  using FailCallback = std::function<void(const std::string& code, const std::string& message)>;

  static std::shared_ptr<myLRConnectionBase> init();

  // The account answered to challenges.
  void setDeviceAccount(const std::string& account, const std::string& password);
  // Texts that never reach the log in the clear (authorisation values, sessions, passwords).
  void setLogSecrets(std::vector<std::string> secrets) { secrets_ = std::move(secrets); }
  // Whether the answer body may be logged (a login answer holds the session: not logged).
  void setLogAnswerBody(bool on) { logAnswerBody_ = on; }
  // Answers longer than this fail with "-1103" (bytes).
  void setMaxAnswerBytes(uint64_t bytes) { maxAnswerBytes_ = bytes; }

  // Starts the request and returns at once; one callback runs later on the main loop.
  void sendSyncRequestWithRequest(platform::net::UrlRequest request, SuccessCallback complete, FailCallback fail);
  // Not used by any operation.
  void sendAsyncRequestWithRequest(const platform::net::UrlRequest&, SuccessCallback, FailCallback) {}

  // Stops a running request; no callback follows.
  void cancel();

  long httpStatusCode() const { return httpStatusCode_; }

  // Connection delegate.
  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

 private:
  myLRConnectionBase() = default;
  void logRequest(const platform::net::UrlRequest& request) const;
  void logResponse() const;
  void connectionDidFinishLoading();
  void connectionDidFailWithError(const platform::net::UrlError& error);
  void finish();

  std::vector<uint8_t> receivedData_;
  platform::net::UrlResponse response_;
  long httpStatusCode_ = 0;
  SuccessCallback cbSuccess_;
  FailCallback cbFail_;
  std::string deviceAccount_;
  std::string devicePassword_;
  std::vector<std::string> secrets_;
  bool logAnswerBody_ = true;
  uint64_t maxAnswerBytes_ = 1 << 20;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  std::shared_ptr<myLRConnectionBase> self_;  // alive until the callback has run
};
