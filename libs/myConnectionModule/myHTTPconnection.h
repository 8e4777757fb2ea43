#pragma once
// One HTTP request or long-lived HTTP stream to a device: builds the request, answers the device's
// challenge with the device account, watches the connection with its own time-out, retries failed
// loads, falls back from https on a relay tunnel's local port to plain http, and hands received
// bytes to its owner whole, per multipart part, or chunk by chunk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "myBuffer.h"
#include "platform/foundation/Timer.h"
#include "platform/net/UrlConnection.h"

class myHTTPconnection;

class myHTTPconnectionDelegate {
 public:
  virtual ~myHTTPconnectionDelegate() = default;
  // Events: 0 a status-200 answer or part; 1 moved to the fallback URL after a tunnel time-out;
  // -1 another status, a fourth failure or an over-long body; -2 the watchdog or a load time-out.
  virtual void onHTTPConnection(myHTTPconnection&, int64_t /*event*/) {}
  // The unread bytes of the buffer are the delivery; consume by advancing its read index. The buffer
  // is valid during the call only (a picture may be handed over where it was received).
  virtual void onHTTPConnection(myHTTPconnection&, myBuffer& /*data*/) {}
};

class myHTTPconnection : public platform::net::UrlConnectionDelegate,
                         public std::enable_shared_from_this<myHTTPconnection> {
 public:
  enum : int64_t { kEventOK = 0, kEventFallback = 1, kEventFailed = -1, kEventTimeout = -2 };
  enum : int64_t { kMethodGet = 0, kMethodPost = 1 };
  enum : int64_t { kStreamSingle = 0, kStreamMJPEG = 1, kStreamH264 = 2, kStreamAudio = 3 };
  // Bodies (and parts) that do not fit the 2 MiB receive buffer grow it up to this size; past it
  // the request fails with event -1 and response code -1103.
  static constexpr uint64_t kDefaultMaxBodySize = 16 * 1024 * 1024;

  static std::shared_ptr<myHTTPconnection> initWithDelegate(std::weak_ptr<myHTTPconnectionDelegate> delegate);
  ~myHTTPconnection() override;

  void connectWithURL(const std::string& url, int64_t method, const std::optional<std::vector<uint8_t>>& data,
                      double timeout, const std::optional<std::string>& account,
                      const std::optional<std::string>& password, uint64_t buffersize, int64_t streamType,
                      bool isRetry);
  // The same after keeping a copy of the plain-http fallback URL (none clears it).
  void connectWithURL(const std::string& url, int64_t method, const std::optional<std::vector<uint8_t>>& data,
                      double timeout, const std::optional<std::string>& account,
                      const std::optional<std::string>& password, uint64_t buffersize, int64_t streamType, bool isRetry,
                      const std::optional<std::string>& httpURL);
  void retryConnection();
  void disconnect();

  int64_t responseCode() const { return responseCode_; }
  int64_t bStream() const { return bStream_; }
  const std::string& _url() const { return url_; }
  void set_url(std::string url) { url_ = std::move(url); }
  const std::string& _strHttpURL() const { return strHttpURL_; }
  uint64_t retryCount() const { return retryCount_; }
  double connectionTimeout() const { return connectionTimeout_; }
  bool isMultiPart() const { return isMultiPart_; }
  // The part index of the answer reported last: -1 for a whole response, 0, 1, ... for the parts
  // of a multipart stream. -1 or 0 means a new HTTP response began (a retry's answer too).
  int64_t partIndex() const { return partIndex_; }

  // TLS trust of the device (default: the device's own certificate, remembered per host and port).
  void setTlsPolicy(platform::net::TlsPolicy policy) { tls_ = std::move(policy); }
  void setMaxBodySize(uint64_t bytes) { maxBodySize_ = bytes; }

  // The "Referer" of a URL: up to and including the first "/" at or after index 9, else "".
  static std::string refererFor(std::string_view url);

  struct Token {};
  myHTTPconnection(Token, std::weak_ptr<myHTTPconnectionDelegate> delegate);

 private:
  enum TimerOp { kTimerStart = 0, kTimerStop = 1, kTimerRestart = 2 };
  void connTimerMgr(int op);
  void connectionTimedOut();
  void report(int64_t event);
  void deliver(bool evenIfEmpty = false);
  void deliverInPlace(std::span<uint8_t> part);
  bool append(std::span<const uint8_t> bytes);
  void overflowed();

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didReceiveDataInPlace(platform::net::UrlConnection&, std::span<uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

  int64_t responseCode_ = 0;
  std::string url_;
  int64_t bStream_ = 0;
  std::weak_ptr<myHTTPconnectionDelegate> delegate_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  std::string username_, password_;
  // Saved by the last connect made with the retry flag off; none once disconnected.
  std::optional<std::string> httpURL_;
  std::optional<std::vector<uint8_t>> savedBody_;
  std::optional<std::string> savedAccount_, savedPassword_;
  int64_t httpMethod_ = 0;
  std::optional<std::vector<uint8_t>> httpBody_;
  double timeout_ = 0;
  uint64_t buffsize_ = 0;
  int64_t streamType_ = 0;
  uint64_t retryCount_ = 0;
  std::shared_ptr<myBuffer> readStreamBuffer_;
  std::shared_ptr<platform::Timer> readStreamTimer_;
  double connectionTimeout_ = 0;
  bool isMultiPart_ = false;
  int64_t partIndex_ = -1;
  // Of the current multipart part: its announced length (-1 none) and the bytes received so far.
  int64_t partExpected_ = -1;
  uint64_t partReceived_ = 0;
  bool partDelivered_ = false;  // handed over when its last byte came, not again at its end
  bool getIncrementalData_ = false;
  std::string strHttpURL_;
  std::string runningURL_;  // the URL of the load in flight
  platform::net::TlsPolicy tls_ = platform::net::TlsPolicy::device();
  uint64_t maxBodySize_ = kDefaultMaxBodySize;
};
