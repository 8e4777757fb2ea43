#pragma once
// One local recording request: endpoint URL, parameters, the device account for challenges and a
// request type that chooses the header fields and how the answer is read. It builds the URL
// request (parameters form-encoded into the query or the body), runs it on a myLRConnectionBase
// and turns the answer into a dictionary or a failure code and message.
//
// Exactly one callback runs per request, on the main loop, after sendSyncRequestWithMethod has
// returned (a method other than GET or POST fails at once, inside the call). The request keeps
// itself alive until then.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LRAnswerReader.h"
#include "platform/foundation/Value.h"
#include "platform/net/UrlRequest.h"

class myLRConnection : public std::enable_shared_from_this<myLRConnection> {
 public:
  using CompleteCallback = std::function<void(platform::Value dict)>;
  using FailCallback = std::function<void(const std::string& code, const std::string& message)>;

  enum Method : int32_t { kMethodGet = 0, kMethodPost = 1 };

  // Keeps the owner (never called) and the URL; moves "device_account" and "device_password" out
  // of param (the caller's dictionary loses them) and keeps the rest. No dictionary counts as an
  // empty one.
  static std::shared_ptr<myLRConnection> initWithDelegate(std::weak_ptr<void> delegate, std::string url,
                                                          platform::Value* param);

  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  // The device identity whose first certificate is pinned for HTTPS requests ("" = host:port).
  void setCertificateKey(std::string key) { certificateKey_ = std::move(key); }
  // Further texts to keep out of the log (the caller's session, say).
  void addLogSecret(std::string secret) { logSecrets_.push_back(std::move(secret)); }

  // Every pair as key=value, form-encoded, joined by "&", in the dictionary's order.
  static std::string createBodyWithParam(const platform::Value& param);
  // The URL request the method, authorisation value and type give.
  platform::net::UrlRequest buildRequest(int32_t method, const std::optional<std::string>& auth) const;

  void sendSyncRequestWithMethod(int32_t method, const std::optional<std::string>& auth, CompleteCallback complete,
                                 FailCallback fail);
  // Not used by any operation.
  void sendAsyncRequestWithComplete(CompleteCallback, FailCallback) {}

  const std::string& url() const { return url_; }
  const platform::Value& param() const { return param_; }
  const std::string& deviceAccount() const { return deviceAccount_; }

 private:
  myLRConnection() = default;
  void setHeaders(platform::net::UrlRequest& request, const std::optional<std::string>& auth) const;

  std::weak_ptr<void> delegate_;
  std::string url_;
  platform::Value param_ = platform::Value::object();
  std::string deviceAccount_;
  std::string devicePassword_;
  int32_t type_ = 0;
  std::string certificateKey_;
  std::vector<std::string> logSecrets_;
};
