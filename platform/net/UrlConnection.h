#pragma once
// An asynchronous URL load on the run loop: a request or a long-lived stream. The delegate gets the
// response (one per part of a multipart/x-mixed-replace stream), the body bytes as they come, and
// then either the finish or one failure. Authentication challenges are answered once with the
// request's account; a second challenge fails the load with UserCancelledAuthentication. The idle
// time-out runs on the loop's clock and fails the load with TimedOut.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/CurlEasy.h"
#include "platform/net/HttpAuth.h"
#include "platform/net/MultipartParser.h"
#include "platform/net/UrlRequest.h"

namespace platform::net {

class UrlConnection;
class CurlDriver;

class UrlConnectionDelegate {
 public:
  virtual ~UrlConnectionDelegate() = default;
  virtual void didReceiveResponse(UrlConnection&, const UrlResponse&) {}
  virtual void didReceiveData(UrlConnection&, std::span<const uint8_t>) {}
  virtual void didFinishLoading(UrlConnection&) {}
  virtual void didFailWithError(UrlConnection&, const UrlError&) {}
};

class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
 public:
  // Starts at once on the main run loop (call on its thread). The delegate is not owned.
  static std::shared_ptr<UrlConnection> start(UrlRequest request, std::weak_ptr<UrlConnectionDelegate> delegate);
  ~UrlConnection();

  // Stops the load; no callback follows. Safe inside a callback of this connection.
  void cancel();
  bool isRunning() const { return running_; }
  const UrlRequest& request() const { return request_; }
  // How many requests went out (2 when a challenge was answered).
  int attempts() const { return attempts_; }

  struct Token {};  // construction goes through start()
  UrlConnection(Token, UrlRequest request, std::weak_ptr<UrlConnectionDelegate> delegate);

 private:
  friend class CurlDriver;
  static size_t onHeader(char* data, size_t size, size_t n, void* self);
  static size_t onBody(char* data, size_t size, size_t n, void* self);
  void begin();
  bool headersDone();
  void deliverResponse(const UrlResponse& r);
  void deliverData(std::span<const uint8_t> bytes);
  void completed(CURLcode result);
  void fail(UrlError error);
  void touch();
  void armIdleTimer(double seconds);
  void idleTimerFired();
  void stopIdleTimer();

  UrlRequest request_;
  std::weak_ptr<UrlConnectionDelegate> delegate_;
  CurlDriver& driver_;
  std::unique_ptr<CurlEasy> easy_;
  bool running_ = false;
  bool cancelled_ = false;
  int attempts_ = 0;
  std::string authorization_;

  // The answer being read.
  long status_ = 0;
  HeaderFields headers_;
  std::vector<std::string> challenges_;
  bool responseDelivered_ = false;
  bool staleAnswered_ = false;           // a stale-nonce challenge was answered again (once per request)
  bool answerChallenge_ = false;         // this answer is a challenge we will answer
  std::optional<UrlError> authFailure_;  // a challenge we will not answer
  HttpAuth::Challenge challenge_;
  std::unique_ptr<MultipartParser> multipart_;
  UrlResponse top_;

  RunLoop::TimePoint lastActivity_{};
  std::shared_ptr<Timer> idleTimer_;
};

}  // namespace platform::net
