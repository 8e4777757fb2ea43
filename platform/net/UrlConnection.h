#pragma once
// An asynchronous URL load on the run loop: a request or a long-lived stream. The delegate gets the
// response (one per part of a multipart/x-mixed-replace stream), the body bytes as they come, and
// then either the finish or one failure. Authentication challenges are answered once with the
// request's account; a second challenge fails the load with UserCancelledAuthentication. The idle
// time-out runs on the loop's clock and fails the load with TimedOut.
//
// A request made with onNetworkThread runs its transfer and multipart splitting on one of the
// network threads (CurlDriver::network()); what the delegate is told travels to the main run loop
// in the order it happened there. Part bytes are copied once, out of libcurl's receive buffer into
// a part buffer, which the delegate gets in place (didReceiveDataInPlace) and which then goes back
// to the network thread for a later part. The network thread stops reading from the socket while
// too many received bytes wait for the main thread, so a busy main thread slows the stream instead
// of filling memory.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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
  // The same bytes when they lie in the connection's own buffer (a load on the network thread):
  // the delegate may use them in place, rearrange them or keep reading them until it returns,
  // instead of copying them first. By default they go to didReceiveData.
  virtual void didReceiveDataInPlace(UrlConnection& c, std::span<uint8_t> bytes) { didReceiveData(c, bytes); }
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
  int attempts() const { return attempts_.load(); }
  // A load on the network thread: bytes received that the delegate has not been given yet. Its
  // transfer pauses once this reaches kMaxUndelivered (passed by at most one read of libcurl).
  size_t undeliveredBytes() const { return undelivered_.load(); }
  static constexpr size_t kMaxUndelivered = 4 * 1024 * 1024;
  // Part buffers kept for reuse, in bytes of capacity: enough for every part in flight while the
  // main thread keeps up, bounded for a wall of many streams.
  static constexpr size_t kSpareBytes = 2 * 1024 * 1024;
  // Part bytes a network thread hands over together at most, when libcurl reads on without a pause.
  static constexpr size_t kFlushBytes = 256 * 1024;
  // Main-thread time one task of delivering handed-over steps takes at most before yielding.
  static constexpr std::chrono::milliseconds kDrainSlice{5};

  struct Token {};  // construction goes through start()
  UrlConnection(Token, UrlRequest request, std::weak_ptr<UrlConnectionDelegate> delegate);

 private:
  friend class CurlDriver;
  static size_t onHeader(char* data, size_t size, size_t n, void* self);
  static size_t onBody(char* data, size_t size, size_t n, void* self);
  size_t takeBody(char* data, size_t total);
  void begin();
  bool headersDone();
  void deliverResponse(const UrlResponse& r);
  void deliverData(std::span<const uint8_t> bytes);
  void completed(CURLcode result);
  void finished();
  void fail(UrlError error);
  // Network thread: what the delegate is to be told, handed to the main run loop in order.
  struct HandOver {
    enum class Kind : uint8_t { Response, Data, Finish, Failure };
    Kind kind = Kind::Data;
    std::shared_ptr<const UrlResponse> response;  // Response
    std::vector<uint8_t> bytes;                   // Data: a part buffer, back to the spares after delivery
    UrlError error;                               // Failure
  };
  void handOver(HandOver step);
  void flushOutbox();  // also called by the driver after libcurl's work on a socket
  void drainHandOvers();
  void runHandOver(HandOver& step);
  void handOverData();
  std::vector<uint8_t> takeSpare();
  void giveSpare(std::vector<uint8_t> v);
  void handOverFailure(const UrlError& error);
  void handedOver(size_t bytes);
  void resumeReading();
  void stopTransfer();
  void callResponse(const UrlResponse& r);
  void callData(std::span<const uint8_t> bytes);
  void callDataInPlace(std::span<uint8_t> bytes);
  void touch();
  void armIdleTimer(double seconds);
  void idleTimerFired();
  void stopIdleTimer();

  UrlRequest request_;
  std::weak_ptr<UrlConnectionDelegate> delegate_;
  const bool threaded_;  // transfer on the network thread, delegate on the main loop
  CurlDriver& driver_;   // where the transfer runs
  RunLoop& home_;        // where the delegate is called
  std::unique_ptr<CurlEasy> easy_;
  bool running_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> attempts_{0};
  std::string authorization_;
  // Where the next attempt starts (empty: the request's URL) and the URL authorization_ answers:
  // a redirect on the same host may challenge again for its own address.
  std::string attemptUrl_, authorizedUrl_;
  int redirectChallenges_ = 0;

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
  // Network thread: when bytes last came, on the main loop's clock (its count since the epoch).
  std::atomic<RunLoop::Duration::rep> netActivity_{0};
  std::shared_ptr<Timer> idleTimer_;

  // Network thread: bytes of the current part not handed over yet, that part's announced length
  // and how much of it came; whether reading is paused for the main thread to catch up.
  std::vector<uint8_t> pending_;
  int64_t partExpected_ = -1;
  uint64_t partReceived_ = 0;
  bool inPart_ = false;
  bool paused_ = false;
  std::atomic<size_t> undelivered_{0};
  // Network thread: steps not yet queued for the main loop (those of the current read) and part
  // buffers to fill next.
  std::vector<HandOver> outbox_;
  size_t outboxBytes_ = 0;
  bool flushDeferred_ = false;  // the driver flushes the outbox when libcurl is done with the socket
  std::vector<std::vector<uint8_t>> netSpares_;
  bool inRead_ = false;  // inside libcurl's body callback
  // Steps for the main loop, taken there in batches by one posted task at a time, and part
  // buffers back from the main thread after delivery (the last one given back on top).
  std::mutex handMu_;
  std::vector<HandOver> handQueue_;
  bool drainPosted_ = false;
  // Main thread: the batch being delivered and the next step of it.
  std::vector<HandOver> draining_;
  size_t drainAt_ = 0;
  std::vector<std::vector<uint8_t>> spares_;
  std::atomic<size_t> spareBytes_{0};  // capacity of the spare buffers on both sides, ≤ kSpareBytes
};

}  // namespace platform::net
