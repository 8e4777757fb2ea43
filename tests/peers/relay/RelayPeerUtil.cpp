/*
 * Makes the loopback TCP sockets of the simulated peers, reads and writes on them, and picks
 * fields out of HTTP headers. Waits for input run in slices of 50 ms, so that a stop flag is
 * noticed between them; readExact() repeats readSome(), and readHttpHeader() peeks before it takes
 * bytes through readExact(). writeAll() looks at no flag, so a blocked writer is freed by
 * FdSet::shutdownAll(). Owners therefore set the flag, shut the set down, join their threads and
 * close last.
 */
#include "peers/relay/RelayPeerUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace relaypeer {

namespace {
std::atomic<int> g_bufSize{0};
// Called before listen() or connect(), because TCP fixes its window scaling in the handshake;
// accepted sockets inherit the listener's sizes.
void applyBuffers(int fd) {
  int n = g_bufSize.load();
  if (n <= 0) return;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &n, sizeof n);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &n, sizeof n);
}
}  // namespace

void setPeerSocketBuffers(int bytes) {
  g_bufSize = bytes;
}

int listenLoopback(uint16_t port, uint16_t* bound) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  applyBuffers(fd);
  int one = 1;
  // Lets a fixed port be bound again while old connections on it linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t l = sizeof a;
  // With port 0 the kernel chose the number, so it is read back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  if (bound) *bound = ntohs(a.sin_port);
  return fd;
}

// Takes over the descriptor: if listen() fails it is closed here, and bound is left alone.
int listenBound(int fd, uint16_t* bound) {
  if (fd < 0) return -1;
  applyBuffers(fd);
  if (::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in a{};
  socklen_t l = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  if (bound) *bound = ntohs(a.sin_port);
  return fd;
}

int connectLoopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  applyBuffers(fd);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int acceptUntil(int lfd, const std::atomic<bool>& stop) {
  static const std::atomic<bool> never{false};
  return acceptUntil(lfd, stop, never);
}

int acceptUntil(int lfd, const std::atomic<bool>& stop, const std::atomic<bool>& hold) {
  while (!stop.load()) {
    if (hold.load()) {
      ::poll(nullptr, 0, 50);  // held: queued connections stay unaccepted; look at stop again
      continue;
    }
    pollfd p{lfd, POLLIN, 0};
    int r = ::poll(&p, 1, 50);
    if (r < 0 && errno != EINTR) return -1;
    // hold may have been set during the wait, so it is read again before a connection is taken.
    if (r <= 0 || hold.load()) continue;
    int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
  }
  return -1;
}

long readSome(int fd, void* dst, size_t n, const std::atomic<bool>& stop) {
  while (!stop.load()) {
    // Bytes already there are taken at once; poll only to wait for more (bounded, so that stop
    // is looked at again). A relay under load would otherwise pay two system calls per read.
    ssize_t k = ::recv(fd, dst, n, MSG_DONTWAIT);
    if (k >= 0) return k;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) < 0 && errno != EINTR) return -1;
  }
  return -1;
}

// With n = 0 it succeeds without touching the socket or the flag.
bool readExact(int fd, void* dst, size_t n, const std::atomic<bool>& stop) {
  auto* p = static_cast<uint8_t*>(dst);
  size_t got = 0;
  while (got < n) {
    long k = readSome(fd, p + got, n - got, stop);
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

std::string readHttpHeader(int fd, const std::atomic<bool>& stop) {
  // Looks at what has arrived and takes only up to the blank line, so the body stays for the
  // caller: a few system calls per header, as a real server reads it, not one per byte.
  std::string h;
  char buf[8192];
  while (h.size() < sizeof buf) {
    long k = -1;
    while (!stop.load()) {
      k = ::recv(fd, buf, sizeof buf - h.size(), MSG_PEEK | MSG_DONTWAIT);
      if (k >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) < 0 && errno != EINTR) return {};
    }
    if (k <= 0) return {};
    // The blank line may start in what was taken before.
    const size_t back = std::min<size_t>(h.size(), 3);
    std::string look = h.substr(h.size() - back) + std::string(buf, static_cast<size_t>(k));
    size_t end = look.find("\r\n\r\n");
    // If h ends in \r\n\r and the socket holds \nBODY, back is 3, the blank line is found at 0 and
    // take is 0 + 4 - 3 = 1, so BODY stays unread.
    size_t take = end == std::string::npos ? static_cast<size_t>(k) : end + 4 - back;
    size_t at = h.size();
    h.resize(at + take);
    if (!readExact(fd, h.data() + at, take, stop)) return {};
    if (end != std::string::npos) return h;
  }
  return {};
}

bool writeAll(int fd, const void* src, size_t n) {
  const auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would
    // end the process.
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

std::string headerValue(const std::string& header, const std::string& name) {
  std::string lower = header;
  for (auto& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  std::string key = name;
  for (auto& ch : key) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // The leading newline ties the name to the start of a line, so Id does not match inside
  // Session-Id and the request line is passed over. Lowercasing keeps the length, so offsets in
  // lower fit header.
  size_t at = lower.find("\n" + key + ":");
  if (at == std::string::npos) return {};
  size_t v = at + key.size() + 2;
  while (v < header.size() && header[v] == ' ') ++v;
  size_t e = header.find("\r\n", v);
  return header.substr(v, e == std::string::npos ? std::string::npos : e - v);
}

void FdSet::add(int fd) {
  std::lock_guard<std::mutex> g(mu_);
  fds_.insert(fd);
}

// Taken out of the set before the close, so shutdownAll() cannot hit a number the kernel has since
// given to another socket.
void FdSet::remove(int fd) {
  {
    std::lock_guard<std::mutex> g(mu_);
    fds_.erase(fd);
  }
  ::close(fd);
}

void FdSet::shutdownAll() {
  std::lock_guard<std::mutex> g(mu_);
  for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
}

void FdSet::closeAll() {
  std::lock_guard<std::mutex> g(mu_);
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

// The threads are swapped out so that mu_ is free during the joins: a thread being joined may
// itself be in spawn(), which needs the lock.
void ThreadGroup::joinAll() {
  std::vector<std::thread> ts;
  {
    std::lock_guard<std::mutex> g(mu_);
    ts.swap(threads_);
  }
  for (auto& t : ts)
    if (t.joinable()) t.join();
}

}  // namespace relaypeer
