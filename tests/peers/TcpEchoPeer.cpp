/*
 * Runs a TCP server whose accept thread starts one worker thread per connection, and holds bound
 * ports that refuse connections. Each worker loops over poll, receive, record and optional echo
 * until the peer closes, a byte limit ends the connection or the stop event fires. The accept
 * thread, the workers and the caller's methods share the connection list, the received data and
 * the broadcast history under mu_. Writes to one socket are serialised by its own writeMu, and
 * where both locks are held, mu_ is taken first.
 */
#include "peers/TcpEchoPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace tessara::peers {

// Shared by the worker list and the worker thread, so the descriptor stays open until the last of
// them lets go. An fd of -1 means that serve() has already closed it for a reset.
struct TcpEchoPeer::Conn {
  int fd = -1;
  std::atomic<bool> done{false};
  std::mutex writeMu;
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {
// Loops because send may accept only part of the data: if 1000 bytes are given and 600 taken, the
// next pass sends the other 400. False means the connection can't take more, and an unknown part
// may already have gone out.
bool sendAll(int fd, std::string_view b) {
  while (!b.empty()) {
    const ssize_t n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    b.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
}  // namespace

TcpEchoPeer::TcpEchoPeer() : TcpEchoPeer(Options{}) {}

TcpEchoPeer::TcpEchoPeer(Options options) : options_(std::move(options)) {
  std::signal(SIGPIPE, SIG_IGN);
  const bool v6 = options_.bindAddress.find(':') != std::string::npos;
  listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage addr{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(options_.port);
    ::inet_pton(AF_INET6, options_.bindAddress.c_str(), &a->sin6_addr);
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(options_.port);
    ::inet_pton(AF_INET, options_.bindAddress.c_str(), &a->sin_addr);
    len = sizeof(sockaddr_in);
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listenFd_, 64) != 0)
    throw std::runtime_error("echo peer bind/listen failed");
  // len is both input and output here, so it is set back to the full buffer size. Reading the
  // address back yields the real port when options_.port was 0.
  len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ =
      ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  // Must exist before the accept thread starts, since that thread polls it.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

TcpEchoPeer::~TcpEchoPeer() {
  stop();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

// Only the first call does the work. The accept thread is joined before the list is taken, so no
// worker can be added afterwards.
void TcpEchoPeer::stop() {
  if (stopping_.exchange(true)) return;
  uint64_t one = 1;
  // Nothing reads the event back, so it stays readable and wakes the accept loop and all workers
  // with a single write.
  [[maybe_unused]] auto w = ::write(stopFd_, &one, sizeof one);
  if (acceptThread_.joinable()) acceptThread_.join();
  decltype(workers_) workers;
  {
    std::lock_guard lock(mu_);
    workers.swap(workers_);
    for (auto& [t, c] : workers)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  // Joined without mu_, because a worker may still need that lock to store data or close its
  // socket before it can finish.
  for (auto& [t, c] : workers)
    if (t.joinable()) t.join();
}

std::string TcpEchoPeer::receivedData() const {
  std::lock_guard lock(mu_);
  return data_;
}

bool TcpEchoPeer::waitForAccepted(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return acceptedCv_.wait_for(lock, timeout, [&] { return accepted_.load() >= n; });
}

void TcpEchoPeer::sendToAll(std::string_view bytes) {
  std::lock_guard lock(mu_);
  broadcast_.append(bytes);
  for (auto& [t, c] : workers_)
    if (!c->done && c->fd >= 0) {
      std::lock_guard w(c->writeMu);
      sendAll(c->fd, bytes);
    }
}

// Only shuts the sockets down; each worker then sees the end of its stream and leaves its loop by
// itself. closedAll_ is not cleared again.
void TcpEchoPeer::closeAll() {
  std::lock_guard lock(mu_);
  closedAll_ = true;
  for (auto& [t, c] : workers_)
    if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
}

void TcpEchoPeer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents & POLLIN)) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    std::lock_guard lock(mu_);
    // Under the same lock as sendToAll and closeAll: a connection either is in the list they walk
    // or gets what they did here, never neither. The greeting goes first.
    {
      std::lock_guard w(c->writeMu);
      if (!options_.greeting.empty()) sendAll(c->fd, options_.greeting);
      if (!broadcast_.empty()) sendAll(c->fd, broadcast_);
    }
    if (closedAll_) ::shutdown(c->fd, SHUT_RDWR);
    // Changed under mu_ so that waitForAccepted() can't miss the wake-up. A waiter gets the lock
    // back only after the connection has joined workers_, so a following sendToAll() finds it
    // there.
    ++accepted_;
    acceptedCv_.notify_all();
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Joining under mu_ can't deadlock: done is the last thing serve() sets, after its final use
      // of the lock.
      if (it->second->done) {
        it->first.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    workers_.emplace_back(std::thread([this, c] { serve(c); }), c);
  }
}

void TcpEchoPeer::serve(std::shared_ptr<Conn> c) {
  // Counted on the worker thread, so openConnections() can trail connectionsAccepted() for a
  // moment.
  ++open_;
  size_t got = 0;
  char buf[65536];
  for (;;) {
    if (options_.stopReadingAfter && got >= options_.stopReadingAfter) {
      // Hold the connection without reading until it is closed from either side.
      pollfd fds[2] = {{c->fd, POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
      ::poll(fds, 2, -1);
      break;
    }
    pollfd fds[2] = {{c->fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents & POLLIN)) break;
    size_t want = sizeof buf;
    // Caps the read so that a limit is hit exactly: with closeAfterBytes 10 and 7 received, at
    // most 3 more are taken. The subtraction can't wrap, as the loop ends or holds once a limit is
    // reached.
    if (options_.closeAfterBytes) want = std::min(want, options_.closeAfterBytes - got);
    if (options_.stopReadingAfter) want = std::min(want, options_.stopReadingAfter - got);
    const ssize_t n = ::recv(c->fd, buf, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    received_ += static_cast<size_t>(n);
    {
      std::lock_guard lock(mu_);
      data_.append(buf, static_cast<size_t>(n));
    }
    if (options_.echo) {
      std::lock_guard w(c->writeMu);
      if (!sendAll(c->fd, std::string_view(buf, static_cast<size_t>(n)))) break;
    }
    if (options_.closeAfterBytes && got >= options_.closeAfterBytes) {
      // Holding mu_ keeps sendToAll(), closeAll() and stop() from using the descriptor number
      // after it is closed, when the system may have given it to another socket.
      std::lock_guard lock(mu_);
      if (options_.resetOnClose) {
        // Linger on with a zero time-out makes close send a reset instead of the normal ending.
        linger lg{1, 0};
        ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        ::close(c->fd);
        c->fd = -1;
      } else {
        ::shutdown(c->fd, SHUT_RDWR);
      }
      break;
    }
  }
  --open_;
  c->done = true;
}

HeldPort::HeldPort(std::string bindAddress) {
  const bool v6 = bindAddress.find(':') != std::string::npos;
  fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage addr{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, bindAddress.c_str(), &a->sin6_addr);
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    ::inet_pton(AF_INET, bindAddress.c_str(), &a->sin_addr);
    len = sizeof(sockaddr_in);
  }
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
    throw std::runtime_error("held port bind failed");
  len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ =
      ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

HeldPort::~HeldPort() {
  if (fd_ >= 0) ::close(fd_);
}

// The caller now owns the socket and must close it. The destructor then does nothing, port() still
// gives the number, and a second call returns -1.
int HeldPort::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

}  // namespace tessara::peers
