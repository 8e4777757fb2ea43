#include "platform/net/CurlDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/net/UrlConnection.h"

namespace platform::net {

// The loop watches a duplicate of libcurl's descriptor, never libcurl's number itself: libcurl may
// close a socket before it tells us to stop watching it, and by then another thread's accept or
// socket may hold that number. Deregistering or waiting on it would then touch a file that is not
// ours, and a stale registration would leave a later socket of the same number unwatched (its
// transfer would stall). A duplicate stays ours until we close it.
struct CurlDriver::Watch {
  Watch(asio::io_context& io, int dup, const struct stat& st) : sd(io, dup), dev(st.st_dev), ino(st.st_ino) {}
  asio::posix::stream_descriptor sd;
  dev_t dev;  // which open file the duplicate is of
  ino_t ino;
  int what = 0;
  bool reading = false;
  bool writing = false;
  bool gone = false;
};

CurlDriver& CurlDriver::main() {
  static CurlDriver driver(RunLoop::main());
  return driver;
}

namespace {

// A run loop of its own on its own thread, with the driver of the loads made onNetworkThread.
class NetworkThread {
 public:
  NetworkThread() {
    RunLoop::main();  // made first, so it is still there when this thread's transfers go at exit
    driver_ = std::make_unique<CurlDriver>(loop_);
    thread_ = std::thread([this] {
      loop_.bindToCurrentThread();
      while (!quit_.load()) loop_.runOnce(std::chrono::seconds(1));
    });
  }
  ~NetworkThread() {
    quit_.store(true);
    loop_.stop();  // wakes the thread
    thread_.join();
    driver_.reset();  // with the thread gone, its sockets and transfers are ours to release
  }
  CurlDriver& driver() { return *driver_; }

 private:
  RunLoop loop_;
  std::unique_ptr<CurlDriver> driver_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace

// Loads on the network threads are spread over a few of them in turn: one thread receiving and
// splitting every stream saturates long before the machine does (a wall of camera pictures), while
// each stream stays on one thread, so what its delegate is told keeps its order. Up to four
// threads, at most half the cores, made on first use and joined at exit.
CurlDriver& CurlDriver::network() {
  static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  static std::vector<std::unique_ptr<NetworkThread>> threads = [] {
    std::vector<std::unique_ptr<NetworkThread>> v;
    for (size_t i = 0; i < count; ++i) v.push_back(std::make_unique<NetworkThread>());
    return v;
  }();
  static std::atomic<size_t> next{0};
  return threads[next.fetch_add(1, std::memory_order_relaxed) % count]->driver();
}

CurlDriver::CurlDriver(RunLoop& loop) : loop_(loop), timer_(loop.context()) {
  CurlEasy::parse("");  // makes sure libcurl is initialised
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlDriver::onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlDriver::onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlDriver::~CurlDriver() {
  for (auto& [easy, conn] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  for (auto& [s, w] : sockets_) {
    w->gone = true;
    std::error_code ec;
    w->sd.close(ec);  // our duplicate; libcurl closes its own descriptor
  }
  sockets_.clear();
  curl_multi_cleanup(multi_);
}

void CurlDriver::add(const std::shared_ptr<UrlConnection>& conn, CURL* easy) {
  if (depth_ > 0) {
    pendingAdds_.emplace_back(conn, easy);
    return;
  }
  transfers_[easy] = conn;
  // libcurl closes its sockets through the driver, so each is unwatched before its number is free:
  // another thread's next socket or accept may get the same number at once.
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlDriver::onCloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  curl_multi_add_handle(multi_, easy);
}

int CurlDriver::onCloseSocket(void* selfPtr, curl_socket_t s) {
  static_cast<CurlDriver*>(selfPtr)->unwatch(s);
  return ::close(s);
}

void CurlDriver::unwatch(curl_socket_t s) {
  auto it = sockets_.find(s);
  if (it == sockets_.end()) return;
  it->second->gone = true;
  std::error_code ec;
  it->second->sd.close(ec);  // our duplicate only: the socket stays open for libcurl
  sockets_.erase(it);
}

void CurlDriver::remove(CURL* easy) {
  std::erase_if(pendingAdds_, [&](const auto& p) { return p.second == easy; });
  if (depth_ > 0) {
    pendingRemoves_.push_back(easy);
    return;
  }
  auto it = transfers_.find(easy);
  if (it == transfers_.end()) return;
  auto keep = it->second;  // released after the map entry, outside libcurl
  curl_multi_remove_handle(multi_, easy);
  transfers_.erase(it);
}

int CurlDriver::onSocket(CURL*, curl_socket_t s, int what, void* selfPtr, void*) {
  auto* self = static_cast<CurlDriver*>(selfPtr);
  if (what == CURL_POLL_REMOVE) {
    // libcurl closes the descriptor itself (onCloseSocket); only stop watching it.
    self->unwatch(s);
    return 0;
  }
  struct stat st {};
  if (::fstat(s, &st) != 0) return -1;
  auto it = self->sockets_.find(s);
  if (it != self->sockets_.end() && (it->second->dev != st.st_dev || it->second->ino != st.st_ino)) {
    // libcurl closed the socket we watched without telling us, and this is a new one of that number.
    self->unwatch(s);
    it = self->sockets_.end();
  }
  if (it == self->sockets_.end()) {
    const int dup = ::fcntl(s, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return -1;  // out of descriptors: libcurl fails the transfers
    it = self->sockets_.emplace(s, std::make_shared<Watch>(self->loop_.context(), dup, st)).first;
  }
  auto& w = it->second;
  w->what = what;
  self->arm(s, w);
  return 0;
}

void CurlDriver::arm(curl_socket_t s, const std::shared_ptr<Watch>& w) {
  if ((w->what & CURL_POLL_IN) && !w->reading) {
    w->reading = true;
    w->sd.async_wait(asio::posix::descriptor_base::wait_read, [this, s, w](const std::error_code& ec) {
      w->reading = false;
      if (ec || w->gone) return;
      action(s, CURL_CSELECT_IN);
      if (!w->gone) arm(s, w);
    });
  }
  if ((w->what & CURL_POLL_OUT) && !w->writing) {
    w->writing = true;
    w->sd.async_wait(asio::posix::descriptor_base::wait_write, [this, s, w](const std::error_code& ec) {
      w->writing = false;
      if (ec || w->gone) return;
      action(s, CURL_CSELECT_OUT);
      if (!w->gone) arm(s, w);
    });
  }
}

int CurlDriver::onTimer(CURLM*, long timeoutMs, void* selfPtr) {
  auto* self = static_cast<CurlDriver*>(selfPtr);
  if (timeoutMs < 0) {
    self->timer_.cancel();
    return 0;
  }
  self->timer_.expires_after(std::chrono::milliseconds(timeoutMs));
  self->timer_.async_wait([self](const std::error_code& ec) {
    if (!ec) self->action(CURL_SOCKET_TIMEOUT, 0);
  });
  return 0;
}

void CurlDriver::action(curl_socket_t s, int mask) {
  int running = 0;
  ++depth_;
  curl_multi_socket_action(multi_, s, mask, &running);
  --depth_;
  afterAction();
}

void CurlDriver::deferFlush(std::shared_ptr<UrlConnection> conn) {
  if (depth_ == 0) {
    conn->flushOutbox();
    return;
  }
  pendingFlushes_.push_back(std::move(conn));
}

void CurlDriver::afterAction() {
  // What libcurl's reads completed goes to the main thread before anything else happens here.
  auto flushes = std::move(pendingFlushes_);
  pendingFlushes_.clear();
  for (auto& conn : flushes) conn->flushOutbox();
  // Removals asked for inside callbacks first: their transfers must not report completion.
  while (!pendingRemoves_.empty() || !pendingAdds_.empty()) {
    auto removes = std::move(pendingRemoves_);
    pendingRemoves_.clear();
    for (CURL* easy : removes) remove(easy);
    auto adds = std::move(pendingAdds_);
    pendingAdds_.clear();
    for (auto& [conn, easy] : adds) add(conn, easy);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* easy = msg->easy_handle;
    const CURLcode result = msg->data.result;
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) continue;
    auto conn = it->second;
    curl_multi_remove_handle(multi_, easy);
    transfers_.erase(it);
    conn->completed(result);
  }
}

}  // namespace platform::net
