#pragma once
// Sends one request of the cloud recording module: a POST of a JSON text to a complete address,
// waiting for the reply on the calling thread (a worker's: it uses the blocking loader), then runs
// one of two callbacks on that thread before returning: success with the parsed reply when the
// status is 200 and the reply is an object with "data"; failure with "" and the reply text for a
// 200 reply without "data"; failure with "400" and "Error" for anything else (another status, no
// reply, a time-out, a cancelled wait).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/UrlRequest.h"

class MyConnection {
 public:
  using SuccessCallback = std::function<void(const platform::Value& reply)>;
  using FailCallback = std::function<void(const std::string& code, const std::string& message)>;

  // The creator is not kept.
  static std::unique_ptr<MyConnection> initWithDelegate(const void* creator, std::string url, std::string body);

  // Trust for HTTPS addresses (the system's anchors by default).
  void setTlsPolicy(platform::net::TlsPolicy policy) { tls_ = std::move(policy); }
  // Host names this request resolves itself ("host:port:address"), as the cloud client is given.
  void setResolve(std::vector<std::string> resolve) { resolve_ = std::move(resolve); }
  // A flag that abandons the wait when it turns true (a stopping worker).
  void setCancelFlag(const std::atomic<bool>* cancelled) { cancelled_ = cancelled; }

  void sendSyncRequestWithComplete(SuccessCallback complete, FailCallback fail);

 private:
  MyConnection() = default;
  std::string url_;
  std::string body_;
  platform::net::TlsPolicy tls_;
  std::vector<std::string> resolve_;
  const std::atomic<bool>* cancelled_ = nullptr;
};
