#pragma once
// Drives every run-loop URL load of one RunLoop through one libcurl multi handle: libcurl's sockets
// are watched by the loop's asio context and its timer is an asio timer, so transfers advance
// whenever the loop processes events and all callbacks run on the loop's thread.
#include <map>
#include <memory>
#include <vector>

#include <curl/curl.h>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include "platform/foundation/RunLoop.h"

namespace platform::net {

class UrlConnection;

class CurlDriver {
 public:
  // The driver of RunLoop::main().
  static CurlDriver& main();
  // The driver of one of the URL loading's network threads, each call the next in turn (started on
  // first use, joined at exit). A load keeps the driver it was given for its whole life.
  static CurlDriver& network();
  explicit CurlDriver(RunLoop& loop);
  ~CurlDriver();
  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // Starts or stops a transfer; safe from inside libcurl callbacks (then done right after).
  void add(const std::shared_ptr<UrlConnection>& conn, CURL* easy);
  void remove(CURL* easy);
  // Network thread: the connection's outbox is flushed once libcurl returns from the current
  // socket action (at once when called outside one).
  void deferFlush(std::shared_ptr<UrlConnection> conn);
  size_t running() const { return transfers_.size(); }
  RunLoop& loop() { return loop_; }

 private:
  struct Watch;
  static int onSocket(CURL* easy, curl_socket_t s, int what, void* self, void* socketp);
  static int onCloseSocket(void* self, curl_socket_t s);
  static int onTimer(CURLM* multi, long timeoutMs, void* self);
  void arm(curl_socket_t s, const std::shared_ptr<Watch>& w);
  // Stops watching a socket: closes our duplicate, libcurl's descriptor stays open.
  void unwatch(curl_socket_t s);
  void action(curl_socket_t s, int mask);
  void afterAction();

  RunLoop& loop_;
  CURLM* multi_ = nullptr;
  asio::steady_timer timer_;
  std::map<curl_socket_t, std::shared_ptr<Watch>> sockets_;
  std::map<CURL*, std::shared_ptr<UrlConnection>> transfers_;
  int depth_ = 0;  // > 0 while libcurl is running our callbacks
  std::vector<std::pair<std::shared_ptr<UrlConnection>, CURL*>> pendingAdds_;
  std::vector<CURL*> pendingRemoves_;
  std::vector<std::shared_ptr<UrlConnection>> pendingFlushes_;
};

}  // namespace platform::net
