#include "x_sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tsa_error.h"
#include "tsa_settings.h"
#include "x_log.h"
#include "x_thread.h"

namespace {

constexpr const char* kTagXSock = "X_SOCK";
// The least input room worth a receive.
constexpr size_t kRecvRoom = 2048;
// Receive-and-deliver rounds per socket and poll cycle: bounds what one busy socket takes before
// the others are served.
constexpr int kMaxPasses = 64;
// The epoll key of the wake-up descriptor (entries use their generation and sid).
constexpr uint64_t kWakeKey = ~uint64_t{0};
using Guard = std::lock_guard<std::recursive_mutex>;
using ULock = std::unique_lock<std::recursive_mutex>;

// The shared state of an in-process pair (x_sock_localpair): each end's output goes straight into
// the other's input on the socket thread, with no descriptor and no kernel copy in between.
// Its lock comes after the entry locks and before the buffer locks; a thread holds at most one
// entry lock while it moves bytes, so the two ends signal each other through atomics.
struct x_sock_link {
  std::mutex lock;
  int sid[2] = {-1, -1};
  bool open[2] = {true, true};           // cleared when that end is released
  std::atomic<bool> paused[2] = {};      // that end's X_SOCK_F_PAUSE, for the other end's sends
  std::atomic<bool> fed[2] = {};         // bytes reached that end's input since it last looked
  std::atomic<bool> taken_from[2] = {};  // the other end took bytes from this end's output
};

struct x_sock_entry {
  std::recursive_mutex lock;
  std::atomic<int> kind{-1};
  int fd = -1;
  int state = X_SOCK_FREE;
  int error = 0;
  sockaddr_storage addr{};
  socklen_t addrlen = 0;
  int64_t last_ms = 0;
  int flags = 0;
  int partner = -1;
  int connect_wait_ms = 15000;
  int idle_timeout_ms = 0;
  x_sock_pair rd{X_PAIR_DEFAULT};
  x_sock_pair wr{X_PAIR_DEFAULT};
  x_buff in;
  x_buff out;
  x_sock_cb on_read = nullptr;
  x_sock_cb on_write = nullptr;
  x_sock_event_cb on_event = nullptr;
  void* ctx = nullptr;
  bool rearm = false;    // look at buffered input again even without new bytes
  bool again = false;    // the last read callback made progress and input remains
  bool flushed = false;  // an owner's write sent queued output early: write-done may be due
  // Readiness, edge-triggered: set by the socket thread from epoll, cleared when a receive, accept
  // or send would block. The descriptor is registered once (reg_fd) under a generation number so
  // that events of an entry's previous descriptor are not taken for the new one's.
  bool can_read = false;
  bool can_write = false;
  int reg_fd = -1;
  uint32_t gen = 0;
  std::shared_ptr<x_sock_link> link;  // set for an end of an in-process pair (fd is -1)
  int side = 0;                       // which end of the link
};

struct Table {
  std::array<x_sock_entry, X_SOCK_MAX> entries;
  std::recursive_mutex table_lock;
  std::recursive_mutex dispatch_lock;
  std::atomic<int> run{0};  // 0 stopped, 1 running, 2 asked to stop
  std::atomic<bool> initialised{false};
  std::atomic<bool> pending{false};
  std::atomic<int> wake_fd{-1};
  std::thread thread;
  std::atomic<std::thread::id> thread_id{};
  std::mutex start_lock;
  std::condition_variable start_cv;
  int epfd = -1;  // the socket thread's; made and closed with it
  uint32_t next_gen = 0;
  std::vector<epoll_event> events;
  // One past the highest sid taken since the start: the socket thread looks no further (entries
  // are taken lowest first, so a few busy sockets cost a few entries per cycle, not the table).
  std::atomic<int> high{0};
};

Table& T() {
  static Table t;
  return t;
}

std::atomic<int> g_sndbuf{65536};
std::atomic<int> g_rcvbuf{65536};

bool valid_sid(int sid) {
  return sid >= 0 && sid < X_SOCK_MAX;
}
x_sock_entry& E(int sid) {
  return T().entries[static_cast<size_t>(sid)];
}

void wake() {
  T().pending.store(true, std::memory_order_release);
  if (x_sock_on_socket_thread()) return;
  int fd = T().wake_fd.load();
  if (fd >= 0) {
    uint64_t one = 1;
    ssize_t r = ::write(fd, &one, sizeof one);
    (void)r;
  }
}

// Prepares an entry taken from the free list; called with the table and entry locks held.
int init_entry(x_sock_entry& e, int fd, int kind, int family) {
  e.fd = fd;
  e.idle_timeout_ms = 0;
  e.connect_wait_ms = tsa_config().connect_wait_ms;
  e.state = X_SOCK_RESERVED;
  e.error = 0;
  e.flags = 0;
  e.partner = -1;
  e.on_read = nullptr;
  e.on_write = nullptr;
  e.on_event = nullptr;
  e.ctx = nullptr;
  e.rearm = e.again = e.flushed = false;
  e.can_read = e.can_write = false;
  e.reg_fd = -1;
  e.addrlen = 0;
  std::memset(&e.addr, 0, sizeof e.addr);
  e.link.reset();
  e.side = 0;
  int rcv = g_rcvbuf.load(), snd = g_sndbuf.load();
  if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv) != 0)
    XLOG_E(kTagXSock, X_TAG_ERROR " fd[%d] setsockopt SO_RCVBUF failed: %s\n", fd, strerror(errno));
  if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd) != 0)
    XLOG_E(kTagXSock, X_TAG_ERROR " fd[%d] setsockopt SO_SNDBUF failed: %s\n", fd, strerror(errno));
  if (fd >= 0 && (family == AF_INET || family == AF_INET6)) {
    int one = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
      XLOG_E(kTagXSock, X_TAG_ERROR " fd[%d] setsockopt TCP_NODELAY failed: %s\n", fd, strerror(errno));
  }
  e.rd = X_PAIR_DEFAULT;
  e.wr = X_PAIR_DEFAULT;
  e.last_ms = x_now_ms();
  if (x_buff_alloc(&e.in, X_SOCK_BUFF_SIZE) != 0 || x_buff_alloc(&e.out, X_SOCK_BUFF_SIZE) != 0) {
    x_buff_free(&e.in);
    x_buff_free(&e.out);
    return TSA_ERR_BUFF_ALLOC_FAILED;
  }
  e.kind.store(kind);
  return 0;
}

// Takes the first free entry for fd; its sid, or -1 when the table is full.
int take_entry(int fd, int kind, int family) {
  Guard tg(T().table_lock);
  for (int sid = 0; sid < X_SOCK_MAX; ++sid) {
    x_sock_entry& e = E(sid);
    Guard eg(e.lock);
    if (e.state != X_SOCK_FREE) continue;
    if (init_entry(e, fd, kind, family) != 0) return TSA_ERR_BUFF_ALLOC_FAILED;
    if (T().high.load() <= sid) T().high.store(sid + 1);
    return sid;
  }
  return -1;
}

void set_nonblock(int fd) {
  int fl = fcntl(fd, F_GETFL, 0);
  if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// Sends the buffered output until it is empty or the socket would block; called with the entry
// lock held. True when write-done is due.
bool do_send(int sid, x_sock_entry& e) {
  bool sent = false;
  for (size_t len = x_buff_len(&e.out); len > 0 && e.fd >= 0; len = x_buff_len(&e.out)) {
    const uint8_t* p = x_buff_peek(&e.out, len);
    ssize_t n = ::send(e.fd, p, len, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        e.can_write = false;  // an edge comes when the kernel has room again
        break;
      }
      if (errno == ENOBUFS) {
        XLOG_W(kTagXSock, X_TAG_WARNING " sid[%d]: socket output buffer is full\n", sid);
        break;
      }
      XLOG_E(kTagXSock, "sid[%d] send err: %s\n", sid, strerror(errno));
      e.state = X_SOCK_FAILED;
      e.error = TSA_ERR_SOCK_SEND;
      T().pending.store(true);
      return false;
    }
    sent = true;
    x_buff_read_data(&e.out, nullptr, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < len) break;  // the kernel took what it had room for
  }
  if (!sent) return false;
  e.last_ms = x_now_ms();
  return e.on_write != nullptr && x_buff_free_len(&e.out) >= e.wr.threshold;
}

bool wants_read(x_sock_entry& e);

// In-process pair ends. An end takes bytes when a receive on a descriptor would: not paused and
// at least kRecvRoom free in its input. Both directions are moved under the link's lock, with the
// calling end's entry lock held (never the other end's).
bool pair_takes(const x_sock_link& l, int side, x_sock_entry& p) {
  return l.open[side] && !l.paused[side].load() && x_buff_free_len(&p.in) >= kRecvRoom;
}

// Moves as much of src (an output) into dst (an input) as dst has room for; the count.
size_t pair_move(x_buff* src, x_buff* dst) {
  std::lock_guard<std::recursive_mutex> sg(src->lock);
  size_t n = std::min(x_buff_len(src), x_buff_free_len(dst));
  if (n == 0) return 0;
  const uint8_t* p = x_buff_peek(src, n);
  if (p == nullptr || x_buff_write(dst, p, n) != 0) return 0;
  x_buff_read_data(src, nullptr, n);
  return n;
}

// The partner is gone: like a receive of 0 bytes, what is buffered is delivered, then the event.
void pair_peer_closed(int sid, x_sock_entry& e) {
  XLOG_I(kTagXSock, "sid[%d] pair partner is closing\n", sid);
  e.state = X_SOCK_PEER_CLOSED;
  e.error = TSA_ERR_SOCK_UNCONN;
  e.again = true;
  T().pending.store(true);
}

// Sends an end's output into its partner's input (do_send of a pair end). True when write-done is
// due; a partner that is gone leaves the output where it is for the close to notice.
bool pair_send(x_sock_entry& e) {
  x_sock_link& l = *e.link;
  const int o = 1 - e.side;
  size_t n = 0;
  {
    std::lock_guard<std::mutex> lg(l.lock);
    x_sock_entry& p = T().entries[static_cast<size_t>(l.sid[o])];
    if (x_buff_len(&e.out) == 0 || !pair_takes(l, o, p)) return false;
    n = pair_move(&e.out, &p.in);
  }
  if (n == 0) return false;
  l.fed[o].store(true);
  T().pending.store(true);
  e.last_ms = x_now_ms();
  return e.on_write != nullptr && x_buff_free_len(&e.out) >= e.wr.threshold;
}

// Receives into an end's input from its partner's output (do_recv of a pair end): bytes the
// partner sent since the end last looked count as received too. Same result as do_recv.
bool pair_recv(int sid, x_sock_entry& e, int64_t now, bool* got) {
  x_sock_link& l = *e.link;
  const int o = 1 - e.side;
  if (l.fed[e.side].exchange(false)) *got = true;
  size_t n = 0;
  {
    std::lock_guard<std::mutex> lg(l.lock);
    if (!l.open[o]) {
      pair_peer_closed(sid, e);
      return false;
    }
    if (x_buff_free_len(&e.in) >= kRecvRoom) n = pair_move(&T().entries[static_cast<size_t>(l.sid[o])].out, &e.in);
  }
  if (n > 0) {
    *got = true;
    l.taken_from[o].store(true);
    T().pending.store(true);
  }
  if (*got) e.last_ms = now;
  return n > 0 && x_buff_free_len(&e.in) < kRecvRoom;
}

// Whether a pair end has anything to do now (the socket thread's look before it waits). As with
// a descriptor, an end that would not read (paused, or its input full) notices nothing of its
// partner until it would.
bool pair_ready(x_sock_entry& e) {
  x_sock_link& l = *e.link;
  const int s = e.side, o = 1 - s;
  const bool looking = e.state == X_SOCK_CONNECTED && !(e.flags & X_SOCK_F_PAUSE);
  const bool receiving = looking && wants_read(e);
  const bool sending = e.state == X_SOCK_CONNECTED || e.state == X_SOCK_CLOSING;
  if ((looking && l.fed[s].load()) || (sending && l.taken_from[s].load())) return true;
  std::lock_guard<std::mutex> lg(l.lock);
  if (!l.open[o]) return receiving || e.state == X_SOCK_CLOSING;
  x_sock_entry& p = T().entries[static_cast<size_t>(l.sid[o])];
  if (sending && x_buff_len(&e.out) > 0 && pair_takes(l, o, p)) return true;
  return receiving && x_buff_len(&p.out) > 0;
}

bool pair_partner_open(x_sock_entry& e) {
  std::lock_guard<std::mutex> lg(e.link->lock);
  return e.link->open[1 - e.side];
}

// Ends the link's hold on a released end: its partner sees it close.
void pair_unlink(x_sock_entry& e) {
  if (!e.link) return;
  {
    std::lock_guard<std::mutex> lg(e.link->lock);
    e.link->open[e.side] = false;
    e.link->fed[1 - e.side].store(true);
  }
  e.link.reset();
  wake();
}

// An owner on the socket thread that finds less than `want` free in an output sends what it holds
// at once instead of waiting for the next poll cycle: a relay stream moves as fast as the kernel
// takes it, not one buffer per cycle, and producers are paused only when the socket would block.
// Other threads only queue; their bytes leave in the socket thread's next cycle. Entry lock held.
void flush_for(int sid, x_sock_entry& e, size_t want) {
  if (e.state != X_SOCK_CONNECTED || (e.fd < 0 && !e.link) || x_buff_free_len(&e.out) >= want ||
      x_buff_len(&e.out) == 0)
    return;
  if (!x_sock_on_socket_thread()) return;
  const size_t before = x_buff_len(&e.out);
  if (e.link)
    pair_send(e);
  else
    do_send(sid, e);
  if (x_buff_len(&e.out) < before) e.flushed = true;
}

// Receives into the input until the socket would block, the peer closes or the input has no
// room; called with the entry lock held. Sets got when bytes came; true when the socket may hold
// more (the input filled up first).
bool do_recv(int sid, x_sock_entry& e, int64_t now, bool* got) {
  for (;;) {
    size_t room = x_buff_free_len(&e.in);
    if (room < kRecvRoom) return true;
    if (x_buff_reserve(&e.in, room) != 0) return true;
    ssize_t n = ::recv(e.fd, x_buff_tail(&e.in), room, 0);
    if (n == 0) {
      XLOG_I(kTagXSock, "sid[%d] conn is closing\n", sid);
      e.state = X_SOCK_PEER_CLOSED;
      e.error = TSA_ERR_SOCK_UNCONN;
      e.again = true;
      T().pending.store(true);
      return false;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) e.can_read = false;  // an edge comes with new bytes
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        XLOG_E(kTagXSock, "sid[%d] recv err: %s, ret: %zd\n", sid, strerror(errno), n);
        e.state = X_SOCK_FAILED;
        e.error = TSA_ERR_SOCK_RECV;
        T().pending.store(true);
      }
      return false;
    }
    e.last_ms = now;
    *got = true;
    if (x_buff_write(&e.in, nullptr, static_cast<size_t>(n)) != 0) {
      e.state = X_SOCK_FAILED;
      e.error = TSA_ERR_BUFF_OUTOFMEM;
      T().pending.store(true);
      return false;
    }
  }
}

// The event handling of an entry that closed, failed or finished closing; entered with the entry
// lock held through lk, which it releases.
void handle_event(int sid, x_sock_entry& e, ULock& lk) {
  if (e.on_event == nullptr) {
    e.state = X_SOCK_CLOSING;
    lk.unlock();
    x_sock_socket_release(sid);
    return;
  }
  x_sock_event_cb cb = e.on_event;
  void* ctx = e.ctx;
  int err = e.error;
  lk.unlock();
  int r = cb(sid, ctx, err);
  lk.lock();
  bool release = r == 0 && e.state == X_SOCK_CLOSING && e.kind.load() == 1;
  lk.unlock();
  if (release) x_sock_socket_release(sid);
}

// Calls the read callback without the entry lock and notes whether it consumed input.
void call_read(int sid, x_sock_entry& e, ULock& lk) {
  x_sock_cb cb = e.on_read;
  void* ctx = e.ctx;
  size_t before = x_buff_len(&e.in);
  lk.unlock();
  cb(sid, ctx);
  lk.lock();
  size_t after = x_buff_len(&e.in);
  e.again = after < before && after > 0 && after >= e.rd.threshold && e.kind.load() == 1;
  if (e.again) T().pending.store(true);
}

bool read_due(const x_sock_entry& e, size_t len, bool got) {
  return e.on_read != nullptr && len > 0 && len >= e.rd.threshold && (got || e.rearm || e.again);
}

// What the socket thread would read or send on an entry in its state (entry lock held).
bool wants_read(x_sock_entry& e) {
  const bool paused = (e.flags & X_SOCK_F_PAUSE) != 0;
  switch (e.state) {
    case X_SOCK_CONNECTING:
      return true;
    case X_SOCK_LISTENING:
      return !paused;
    case X_SOCK_CONNECTED:
      return !paused && (e.rd.limit == 0 || x_buff_len(&e.in) < e.rd.limit) && x_buff_free_len(&e.in) >= kRecvRoom;
    default:
      return false;
  }
}
bool wants_write(x_sock_entry& e) {
  switch (e.state) {
    case X_SOCK_CONNECTING:
      return true;
    case X_SOCK_CONNECTED:
    case X_SOCK_CLOSING:
      return x_buff_len(&e.out) > 0;
    default:
      return false;
  }
}

void process_entry(int sid, x_sock_entry& e, int64_t now) {
  if (e.kind.load() != 1) return;
  ULock lk(e.lock);
  if (e.kind.load() != 1) return;
  // A pair end has no readiness to wait for: it looks whenever it would read or send.
  bool readable = (e.can_read || e.link) && wants_read(e);
  bool writable = (e.can_write || e.link) && wants_write(e);
  e.flags = (e.flags & ~(X_SOCK_F_READABLE | X_SOCK_F_WRITABLE)) | (readable ? X_SOCK_F_READABLE : 0) |
            (writable ? X_SOCK_F_WRITABLE : 0);
  bool paused = (e.flags & X_SOCK_F_PAUSE) != 0;

  switch (e.state) {
    case X_SOCK_LISTENING: {
      if (!readable || paused) return;
      e.flags &= ~X_SOCK_F_READABLE;
      // One connection at a time, each handed to the owner before the next is taken: an owner
      // that cannot take more (a tunnel whose output is full) pauses the listener, and the rest
      // wait in the kernel's queue instead of being accepted only to be closed.
      for (int i = 0; i < 16; ++i) {
        if (e.kind.load() != 1 || e.state != X_SOCK_LISTENING || (e.flags & X_SOCK_F_PAUSE)) return;
        int nfd = ::accept4(e.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (nfd < 0) {
          if (errno != EINTR && errno != ECONNABORTED) e.can_read = false;
          return;
        }
        lk.unlock();
        int nsid = x_sock_add_fd(nfd, 1);
        lk.lock();
        if (!valid_sid(nsid)) {
          ::close(nfd);
          continue;
        }
        x_sock_cb cb = e.kind.load() == 1 && e.state == X_SOCK_LISTENING ? e.on_read : nullptr;
        void* ctx = e.ctx;
        lk.unlock();
        if (cb != nullptr && ctx != nullptr) {
          x_sock_accept_rec rec{sid, nsid, ctx};
          cb(sid, &rec);
        } else {
          x_sock_close(nsid);
        }
        lk.lock();
      }
      return;
    }
    case X_SOCK_CONNECTING: {
      if (!readable && !writable) return;
      int soerr = 0;
      socklen_t l = sizeof soerr;
      if (getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &soerr, &l) != 0) soerr = errno;
      if (soerr == 0) {
        e.state = X_SOCK_CONNECTED;
        e.last_ms = now;
        if (e.addr.ss_family == AF_INET) {
          const auto* a = reinterpret_cast<const sockaddr_in*>(&e.addr);
          const auto* b = reinterpret_cast<const uint8_t*>(&a->sin_addr);
          XLOG_I(kTagXSock, "fd[%d] Connect to %d.%d.%d.%d:%d \t\t .... " X_TAG_OK "\n", e.fd, b[0], b[1], b[2], b[3],
                 ntohs(a->sin_port));
        }
        if (e.on_read != nullptr) {
          x_sock_cb cb = e.on_read;
          void* ctx = e.ctx;
          lk.unlock();
          cb(sid, ctx);
        }
        return;
      }
      XLOG_E(kTagXSock, "sid[%d](%d) connect failed: %s\n", sid, e.fd, strerror(soerr));
      e.error = TSA_ERR_SOCK_NOCONN;
      e.state = X_SOCK_FAILED;
      handle_event(sid, e, lk);
      return;
    }
    case X_SOCK_CONNECTED: {
      // Receive until the socket would block or the input is full, hand the input to the owner,
      // and go on while the owner makes room and the socket may hold more.
      bool more = readable;
      for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool got = false;
        if (more && !(e.flags & X_SOCK_F_PAUSE)) {
          more = e.link ? pair_recv(sid, e, now, &got) : do_recv(sid, e, now, &got);
        } else if (e.link && !(e.flags & X_SOCK_F_PAUSE) && e.link->fed[e.side].exchange(false)) {
          got = true;  // the partner filled the input while it had room: the owner has not seen it
        }
        if (e.state != X_SOCK_CONNECTED) return;  // closed or failed: handled in the next cycle
        if (!read_due(e, x_buff_len(&e.in), got)) {
          e.rearm = false;
          e.again = false;
          break;
        }
        e.rearm = false;
        call_read(sid, e, lk);
        if (e.kind.load() != 1 || e.state != X_SOCK_CONNECTED) return;
        if (!more || (e.flags & X_SOCK_F_PAUSE) || x_buff_free_len(&e.in) < kRecvRoom) break;
      }
      // Sent whether or not poll reported the socket writable: callbacks of this cycle may have
      // queued output, and a send that would block costs one system call. Output an owner sent
      // early (flush_for) counts as sent in this cycle for write-done.
      bool due = e.link ? pair_send(e) : do_send(sid, e);
      // Bytes the partner took from the output count as sent.
      if (e.link && e.link->taken_from[e.side].exchange(false)) e.flushed = true;
      if (e.flushed) {
        e.flushed = false;
        due = due || (e.on_write != nullptr && x_buff_free_len(&e.out) >= e.wr.threshold);
      }
      if (due) {
        x_sock_cb cb = e.on_write;
        void* ctx = e.ctx;
        lk.unlock();
        cb(sid, ctx);
      }
      return;
    }
    case X_SOCK_PEER_CLOSED: {
      size_t len = x_buff_len(&e.in);
      if (len > 0 && e.rd.threshold > X_SOCK_BUFF_SIZE) return;  // owner paused it; resumes later
      if (read_due(e, len, false)) {
        e.rearm = false;
        call_read(sid, e, lk);
        if (e.kind.load() != 1 || e.state != X_SOCK_PEER_CLOSED) return;
        if (e.again || (x_buff_len(&e.in) > 0 && e.rd.threshold > X_SOCK_BUFF_SIZE)) return;
      }
      handle_event(sid, e, lk);
      return;
    }
    case X_SOCK_CLOSING: {
      bool gone = false;
      if (e.link) {
        e.link->taken_from[e.side].store(false);
        pair_send(e);
        gone = !pair_partner_open(e);
      } else if (writable) {
        do_send(sid, e);
      }
      if (e.state == X_SOCK_FAILED || x_buff_len(&e.out) == 0 || (e.fd < 0 && !e.link) || gone) {
        e.state = X_SOCK_CLOSING;
        e.on_event = nullptr;
        handle_event(sid, e, lk);
      }
      return;
    }
    case X_SOCK_FAILED:
      handle_event(sid, e, lk);
      return;
    default:
      return;
  }
}

void thread_main() {
  Table& t = T();
  t.thread_id.store(std::this_thread::get_id());
  {
    std::lock_guard<std::mutex> g(t.start_lock);
    t.run.store(1);
  }
  t.start_cv.notify_all();
  XLOG_I(kTagXSock, "start socket thread..\n");
  std::vector<int> to_release;
  while (t.run.load() == 1) {
    int64_t now = x_now_ms();
    const tsa_config_t& cfg = tsa_config();
    to_release.clear();
    bool ready = false;  // an entry can move bytes now: look again without waiting
    for (int sid = 0, high = t.high.load(); sid < high; ++sid) {
      x_sock_entry& e = t.entries[static_cast<size_t>(sid)];
      if (e.kind.load() != 1) continue;
      Guard g(e.lock);
      if (e.kind.load() != 1) continue;
      int64_t idle = now - e.last_ms;
      if (e.idle_timeout_ms != 0 && idle >= e.idle_timeout_ms) {
        if (e.state == X_SOCK_CLOSING) {
          to_release.push_back(sid);  // a closing socket whose peer stopped reading
          continue;
        }
        if (e.state != X_SOCK_FAILED && e.state != X_SOCK_FREE) {
          XLOG_W(kTagXSock, "sid[%d] is timeout\n", sid);
          XLOG_W(kTagXSock, "curr: %lld, last: %lld, timeout: %d\n", static_cast<long long>(now),
                 static_cast<long long>(e.last_ms), e.idle_timeout_ms);
          e.state = X_SOCK_FAILED;
          e.error = TSA_ERR_SOCK_TIMEOUT;
          t.pending.store(true);
        }
        if (idle - e.idle_timeout_ms > 1000000) to_release.push_back(sid);
        continue;
      }
      if (e.state == X_SOCK_CLOSING && idle >= cfg.close_linger_ms) {
        to_release.push_back(sid);
        continue;
      }
      // Registered once its socket is in use (a fresh unconnected socket reports itself hung up).
      if (e.fd >= 0 && e.reg_fd != e.fd && e.state != X_SOCK_RESERVED) {
        e.gen = ++t.next_gen;
        e.can_read = e.can_write = false;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = (static_cast<uint64_t>(e.gen) << 32) | static_cast<uint32_t>(sid);
        if (epoll_ctl(t.epfd, EPOLL_CTL_ADD, e.fd, &ev) == 0 ||
            (errno == EEXIST && epoll_ctl(t.epfd, EPOLL_CTL_MOD, e.fd, &ev) == 0)) {
          e.reg_fd = e.fd;
        } else {
          XLOG_E(kTagXSock, "sid[%d] epoll_ctl: %s\n", sid, strerror(errno));
        }
      }
      if ((e.can_read && wants_read(e)) || (e.can_write && wants_write(e)) || (e.link && pair_ready(e))) ready = true;
    }
    for (int sid : to_release) x_sock_socket_release(sid);
    int timeout = t.pending.exchange(false) || ready ? 0 : cfg.poll_interval_ms;
    int r = ::epoll_wait(t.epfd, t.events.data(), static_cast<int>(t.events.size()), timeout);
    if (r < 0 && errno != EINTR) {
      XLOG_E(kTagXSock, "epoll error: %s\n", strerror(errno));
    }
    for (int i = 0; i < r; ++i) {
      const epoll_event& ev = t.events[static_cast<size_t>(i)];
      if (ev.data.u64 == kWakeKey) {
        uint64_t v;
        ssize_t rr = ::read(t.wake_fd.load(), &v, sizeof v);
        (void)rr;
        continue;
      }
      const int sid = static_cast<int>(ev.data.u64 & 0xFFFFFFFFu);
      if (!valid_sid(sid)) continue;
      x_sock_entry& e = t.entries[static_cast<size_t>(sid)];
      Guard g(e.lock);
      if (e.kind.load() != 1 || e.gen != static_cast<uint32_t>(ev.data.u64 >> 32) || e.reg_fd != e.fd) continue;
      if (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) e.can_read = true;
      if (ev.events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) e.can_write = true;
    }
    now = x_now_ms();
    Guard dg(t.dispatch_lock);
    for (int sid = 0, high = t.high.load(); sid < high; ++sid)
      process_entry(sid, t.entries[static_cast<size_t>(sid)], now);
  }
  XLOG_I(kTagXSock, "socket thread finished\n");
}

}  // namespace

std::recursive_mutex& x_sock_dispatch_lock() {
  return T().dispatch_lock;
}

bool x_sock_on_socket_thread() {
  return T().thread_id.load() == std::this_thread::get_id();
}

bool x_sock_running() {
  return T().run.load() == 1;
}

void x_sock_set_bufsize(int send_size, int recv_size) {
  if (send_size != 0) g_sndbuf = send_size;
  if (recv_size != 0) g_rcvbuf = recv_size;
}

// A process that exits with the library still running must not destroy the table while its
// thread is joinable (that terminates the process): the thread is stopped first. Registered after
// the table exists, so it runs before the table's destructor.
void stop_socket_thread_at_exit() {
  Table& t = T();
  if (!t.initialised.load()) return;
  if (x_sock_on_socket_thread()) {
    // exit() from a callback: the thread cannot join itself; it ends with the process.
    if (t.thread.joinable()) t.thread.detach();
    return;
  }
  x_sock_terminate();
}

int x_sock_init() {
  Table& t = T();
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(stop_socket_thread_at_exit); });
  if (t.initialised.load()) return 0;
  {
    Guard tg(t.table_lock);
    for (auto& e : t.entries) {
      Guard eg(e.lock);
      e.kind.store(-1);
      e.fd = -1;
      e.state = X_SOCK_FREE;
      e.partner = -1;
    }
    t.high.store(0);
  }
  int wfd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wfd < 0) return TSA_ERR_SOCK_IMPL;
  int epfd = epoll_create1(EPOLL_CLOEXEC);
  epoll_event wev{};
  wev.events = EPOLLIN;
  wev.data.u64 = kWakeKey;
  if (epfd < 0 || epoll_ctl(epfd, EPOLL_CTL_ADD, wfd, &wev) != 0) {
    if (epfd >= 0) ::close(epfd);
    ::close(wfd);
    return TSA_ERR_SOCK_IMPL;
  }
  t.epfd = epfd;
  t.events.resize(X_SOCK_MAX + 1);
  t.wake_fd.store(wfd);
  t.initialised.store(true);
  t.thread = std::thread(thread_main);
  std::unique_lock<std::mutex> lk(t.start_lock);
  if (!t.start_cv.wait_for(lk, std::chrono::seconds(5), [&] { return t.run.load() == 1; })) return TSA_ERR_SOCK_IMPL;
  return 0;
}

void x_sock_terminate() {
  Table& t = T();
  if (!t.initialised.load()) return;
  // Sockets being closed (a relay's close packet, a channel's last bytes) get a moment to flush.
  for (int64_t end = x_now_ms() + 1000; t.run.load() == 1 && x_now_ms() < end;) {
    bool closing = false;
    for (int sid = 0; sid < X_SOCK_MAX && !closing; ++sid) closing = x_sock_get_state(sid) == X_SOCK_CLOSING;
    if (!closing) break;
    x_msleep(5);
  }
  if (t.run.load() == 1) {
    XLOG_I(kTagXSock, "waiting for socket thread stopping\n");
    t.run.store(2);
    wake();
  }
  // The thread is joined, not detached: a released library leaves no thread behind.
  if (t.thread.joinable()) t.thread.join();
  t.run.store(0);
  t.thread_id.store(std::thread::id{});
  for (int sid = 0; sid < X_SOCK_MAX; ++sid) {
    if (E(sid).kind.load() == 1 || x_sock_get_state(sid) != X_SOCK_FREE) x_sock_socket_release(sid);
  }
  int wfd = t.wake_fd.exchange(-1);
  if (wfd >= 0) ::close(wfd);
  if (t.epfd >= 0) ::close(t.epfd);
  t.epfd = -1;
  t.initialised.store(false);
}

int x_sock_socket(int type, const sockaddr* addr) {
  if (!x_sock_running()) return TSA_ERR_SOCK_STOP;
  if (type < 1 || type > 3) {
    XLOG_E(kTagXSock, X_TAG_ERROR " invalid socket type: %d\n", type);
    return TSA_ERR_SOCK_IMPL;
  }
  if (type != 1) return TSA_ERR_SOCK_IMPL;  // only stream sockets are used
  int family = addr != nullptr && addr->sa_family == AF_INET6 ? AF_INET6 : AF_INET;
  int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return TSA_ERR_SOCK_BADFD;
  XLOG_I(kTagXSock, "create %s socket:%d ok\n\n", family == AF_INET6 ? "ipv6" : "ipv4", fd);
  int sid = take_entry(fd, 1, family);
  if (!valid_sid(sid)) {
    XLOG_E(kTagXSock, "Socket list is running out\n");
    ::close(fd);
    return TSA_ERR_SOCK_BADSOCK;
  }
  return sid;
}

int x_sock_add_fd(int fd, int kind) {
  int soerr = 0;
  socklen_t l = sizeof soerr;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &l) != 0) {
    XLOG_E(kTagXSock, "getsockopt failed: sockfd[%d] \n", fd);
    return TSA_ERR_SOCK_INVAL;
  }
  if (soerr != 0) {
    XLOG_E(kTagXSock, "getsockopt: %d\n", soerr);
    return TSA_ERR_SOCK_INVAL;
  }
  set_nonblock(fd);
  sockaddr_storage ss{};
  socklen_t sl = sizeof ss;
  int family = AF_INET;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &sl) == 0) family = ss.ss_family;
  int sid = take_entry(fd, kind, family);
  if (!valid_sid(sid)) return -1;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    e.addrlen = sizeof e.addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&e.addr), &e.addrlen) != 0) {
      e.addrlen = 0;
      if (family != AF_UNIX) XLOG_E(kTagXSock, "Fail to get sid[%d]'s addr\n", sid);
    }
    e.state = X_SOCK_CONNECTED;
    e.last_ms = x_now_ms();
  }
  wake();
  return sid;
}

int x_sock_socket_release(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard tg(T().table_lock);
  x_sock_entry& e = E(sid);
  Guard eg(e.lock);
  if (e.state == X_SOCK_FREE && e.kind.load() != 1) return 0;
  if (e.fd >= 0) {
    XLOG_I(kTagXSock, "close(sid:%d, fd: %d)\n", sid, e.fd);
    ::close(e.fd);
  }
  pair_unlink(e);  // before the buffers go: the partner moves bytes under the link's lock
  x_buff_free(&e.in);
  x_buff_free(&e.out);
  e.fd = -1;
  e.kind.store(-1);
  e.state = X_SOCK_FREE;
  e.partner = -1;
  e.on_read = nullptr;
  e.on_write = nullptr;
  e.on_event = nullptr;
  e.ctx = nullptr;
  e.idle_timeout_ms = 0;
  e.flags = 0;
  e.reg_fd = -1;
  e.can_read = e.can_write = false;
  return 0;
}

int x_sock_close(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1) {
      XLOG_E(kTagXSock, X_TAG_ERROR " sid[%d] set as closing, but type == -1\n", sid);
      return TSA_ERR_SOCK_BADSOCK;
    }
    XLOG_I(kTagXSock, "sid[%d] set as closing\n", sid);
    e.state = X_SOCK_CLOSING;
    e.error = 0;
    e.on_read = nullptr;
    e.on_write = nullptr;
    e.on_event = nullptr;
    e.ctx = nullptr;
    e.last_ms = x_now_ms();
  }
  wake();
  return 0;
}

int x_sock_socketpair(int* sid_a, int* sid_b) {
  if (sid_a == nullptr || sid_b == nullptr) return TSA_ERR_SOCK_INVAL;
  int p[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) != 0) {
    XLOG_E(kTagXSock, "socketpair: %s\n", strerror(errno));
    return TSA_ERR_SOCK_IMPL;
  }
  // Linux has no per-socket broken-pipe option: every send passes MSG_NOSIGNAL instead.
  int a = x_sock_add_fd(p[0], 1);
  int b = valid_sid(a) ? x_sock_add_fd(p[1], 1) : -1;
  if (!valid_sid(a) || !valid_sid(b)) {
    XLOG_E(kTagXSock, "failed: p[0]: %d, p[1]: %d\n", a, b);
    if (valid_sid(a))
      x_sock_socket_release(a);
    else
      ::close(p[0]);
    ::close(p[1]);
    return TSA_ERR_SOCK_BADSOCK;
  }
  {
    Guard g(E(a).lock);
    E(a).partner = b;
  }
  {
    Guard g(E(b).lock);
    E(b).partner = a;
  }
  *sid_a = a;
  *sid_b = b;
  return 0;
}

int x_sock_localpair(int* sid_a, int* sid_b) {
  if (sid_a == nullptr || sid_b == nullptr) return TSA_ERR_SOCK_INVAL;
  if (!x_sock_running()) return TSA_ERR_SOCK_STOP;
  int a = take_entry(-1, 1, AF_UNIX);
  int b = valid_sid(a) ? take_entry(-1, 1, AF_UNIX) : -1;
  if (!valid_sid(a) || !valid_sid(b)) {
    XLOG_E(kTagXSock, "failed: a: %d, b: %d\n", a, b);
    if (valid_sid(a)) x_sock_socket_release(a);
    return TSA_ERR_SOCK_BADSOCK;
  }
  auto link = std::make_shared<x_sock_link>();
  link->sid[0] = a;
  link->sid[1] = b;
  const int sids[2] = {a, b};
  for (int side = 0; side < 2; ++side) {
    x_sock_entry& e = E(sids[side]);
    Guard g(e.lock);
    e.link = link;
    e.side = side;
    e.partner = sids[1 - side];
    e.state = X_SOCK_CONNECTED;
    e.last_ms = x_now_ms();
  }
  *sid_a = a;
  *sid_b = b;
  wake();
  return 0;
}

int x_sock_connect(int sid, const sockaddr* addr, socklen_t len) {
  if (!valid_sid(sid) || addr == nullptr) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1) {
      XLOG_E(kTagXSock, "invalid socket type: %d\n", e.kind.load());
      return TSA_ERR_SOCK_BADSOCK;
    }
    int r = ::connect(e.fd, addr, len);
    if (r != 0 && errno != EINPROGRESS) {
      XLOG_E(kTagXSock, "connect failed: %d, %s \t\t\t ... " X_TAG_ERROR "\n", errno, strerror(errno));
      e.error = TSA_ERR_SOCK_NOCONN;
      return -1;
    }
    e.state = X_SOCK_CONNECTING;
    std::memcpy(&e.addr, addr, len < sizeof e.addr ? len : sizeof e.addr);
    e.addrlen = len;
    e.error = 0;
    e.idle_timeout_ms = tsa_config().relay_connect_idle_ms;
    e.last_ms = x_now_ms();
  }
  wake();
  return 0;
}

int connect_timeout(int sid, const sockaddr* addr, socklen_t len) {
  if (!valid_sid(sid) || addr == nullptr) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  Guard g(e.lock);
  if (e.kind.load() != 1 || e.fd < 0) return TSA_ERR_SOCK_BADSOCK;
  auto fail = [&]() {
    ::close(e.fd);
    e.fd = -1;
    e.error = TSA_ERR_SOCK_NOCONN;
    e.state = X_SOCK_FAILED;
    return -1;
  };
  int r = ::connect(e.fd, addr, len);
  if (r != 0 && errno != EINPROGRESS) {
    XLOG_E(kTagXSock, "non-block connect failed: %s \t\t\t ... " X_TAG_ERROR "\n\n", strerror(errno));
    return fail();
  }
  if (r != 0) {
    // The wait is in milliseconds, bounded by the configured connect wait.
    pollfd pfd{e.fd, POLLOUT, 0};
    int64_t deadline = x_now_ms() + e.connect_wait_ms;
    int pr;
    do {
      int64_t left = deadline - x_now_ms();
      pr = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
    } while (pr < 0 && errno == EINTR);
    if (pr < 0) {
      XLOG_E(kTagXSock, "select error: %s\n", strerror(errno));
      return fail();
    }
    if (pr == 0) {
      XLOG_E(kTagXSock, "select timeout \t\t\t ... " X_TAG_ERROR "\n");
      return fail();
    }
    int soerr = 0;
    socklen_t l = sizeof soerr;
    if (getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &soerr, &l) != 0 || soerr != 0) {
      XLOG_E(kTagXSock, "getsockopt(%d) failed: %s\n", e.fd, strerror(soerr ? soerr : errno));
      return fail();
    }
  }
  std::memcpy(&e.addr, addr, len < sizeof e.addr ? len : sizeof e.addr);
  e.addrlen = len;
  e.state = X_SOCK_CONNECTED;
  e.last_ms = x_now_ms();
  wake();
  return 0;
}

int x_sock_listen(const sockaddr_in* addr) {
  if (addr == nullptr) return TSA_ERR_SOCK_BADADDR;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return TSA_ERR_SOCK_IMPL;
  int one = 1;
  int err = 0;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    err = TSA_ERR_SOCK_IMPL;
  else if (::bind(fd, reinterpret_cast<const sockaddr*>(addr), sizeof *addr) != 0)
    err = TSA_ERR_SOCK_NOBIND;
  else if (::listen(fd, 32) != 0)
    err = TSA_ERR_SOCK_NOLISTEN;
  if (err != 0) {
    XLOG_E(kTagXSock, "err: %d, listen_fd: %d\n", err, fd);
    ::close(fd);
    return err;
  }
  int sid = take_entry(fd, 1, AF_INET);
  if (!valid_sid(sid)) {
    XLOG_E(kTagXSock, "err: %d, listen_fd: %d\n", sid, fd);
    ::close(fd);
    return TSA_ERR_SOCK_BADSOCK;
  }
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    e.addrlen = sizeof e.addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&e.addr), &e.addrlen);
    e.state = X_SOCK_LISTENING;
  }
  wake();
  return sid;
}

int x_sock_set_callbacks(int sid, x_sock_cb on_read, x_sock_cb on_write, x_sock_event_cb on_event, void* ctx) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
    if (on_read) e.on_read = on_read;
    if (on_write) e.on_write = on_write;
    if (on_event) e.on_event = on_event;
    e.ctx = ctx;
    e.rearm = true;  // a new handler looks at what is already buffered
  }
  wake();
  return 0;
}

int x_sock_set_params(int sid, const x_sock_pair* write_pair, const x_sock_pair* read_pair) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
    if (write_pair) e.wr = *write_pair;
    if (read_pair) {
      e.rd = *read_pair;
      e.rearm = true;
    }
  }
  wake();
  return 0;
}

int x_sock_setopt(int sid, int option, int value) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  if (option != X_SOCK_OPT_IDLE_TIMEOUT) return TSA_ERR_SOCK_IMPL;
  x_sock_entry& e = E(sid);
  Guard g(e.lock);
  if (e.kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
  e.idle_timeout_ms = value;
  return 0;
}

static int flag_bit(int flag) {
  return flag >= 1 && flag <= 4 ? (1 << (flag + 2)) : 0;
}

int x_sock_set_flag(int sid, int flag) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  int bit = flag_bit(flag);
  if (bit == 0) return TSA_ERR_SOCK_INVAL;
  x_sock_entry& e = E(sid);
  Guard g(e.lock);
  e.flags |= bit;
  if (e.link && bit == X_SOCK_F_PAUSE) e.link->paused[e.side].store(true);
  return 0;
}

int x_sock_clear_flag(int sid, int flag) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  int bit = flag_bit(flag);
  if (bit == 0) return TSA_ERR_SOCK_INVAL;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    e.flags &= ~bit;
    e.rearm = true;
    if (e.link && bit == X_SOCK_F_PAUSE) e.link->paused[e.side].store(false);
  }
  wake();
  return 0;
}

int x_sock_get_fd(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  return E(sid).fd;
}

int x_sock_get_addr(int sid, sockaddr_in* dst) {
  if (!valid_sid(sid) || dst == nullptr) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  std::memcpy(dst, &E(sid).addr, sizeof *dst);
  return 0;
}

int x_sock_get_state(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  return E(sid).state;
}

int x_sock_get_error(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  return E(sid).error;
}

int x_sock_get_flags(int sid) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  return E(sid).flags;
}

x_buff* x_sock_get_buff(int sid, int which) {
  if (!valid_sid(sid)) return nullptr;
  return which == X_SOCK_IN ? &E(sid).in : which == X_SOCK_OUT ? &E(sid).out : nullptr;
}

int x_sock_buff_len(int sid, int which) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  Guard g(E(sid).lock);
  if (E(sid).kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
  return static_cast<int>(x_buff_len(x_sock_get_buff(sid, which)));
}

int x_sock_buff_free(int sid, int which) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  if (!x_sock_running()) return TSA_ERR_SOCK_STOP;
  Guard g(E(sid).lock);
  if (E(sid).kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
  return static_cast<int>(x_buff_free_len(x_sock_get_buff(sid, which)));
}

int x_sock_out_room(int sid, size_t want) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  if (!x_sock_running()) return TSA_ERR_SOCK_STOP;
  x_sock_entry& e = E(sid);
  Guard g(e.lock);
  if (e.kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
  flush_for(sid, e, want);
  return static_cast<int>(x_buff_free_len(&e.out));
}

int x_sock_peek(int sid, uint8_t* dst, size_t n) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  if (!x_sock_running()) return TSA_ERR_SOCK_STOP;
  Guard g(E(sid).lock);
  if (E(sid).kind.load() != 1) return TSA_ERR_SOCK_BADSOCK;
  const uint8_t* p = x_buff_peek(&E(sid).in, n);
  if (p == nullptr) return TSA_ERR_FILE_NOT_ENOUGH;
  if (dst != nullptr) std::memcpy(dst, p, n);
  return static_cast<int>(n);
}

int x_sock_read_from_buff(int sid, uint8_t* dst, size_t n) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  Guard g(e.lock);
  if (e.kind.load() != 1) {
    XLOG_E(kTagXSock, "sid[%d] read: %s\n", sid, tsa_strerror(TSA_ERR_SOCK_BADSOCK));
    return TSA_ERR_SOCK_BADSOCK;
  }
  size_t n_read = x_buff_read_data(&e.in, dst, n);
  if (n_read > 0) wake();  // room for the descriptor to be read again
  return static_cast<int>(n_read);
}

int x_sock_read(int sid, uint8_t* dst, size_t n, int flags) {
  return (flags & 1) ? x_sock_peek(sid, dst, n) : x_sock_read_from_buff(sid, dst, n);
}

int x_sock_write_to_buff(int sid, const uint8_t* bytes, size_t n) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1 || e.state == X_SOCK_CLOSING || e.state == X_SOCK_FREE) return TSA_ERR_SOCK_BADSOCK;
    flush_for(sid, e, n);
    if (x_buff_write(&e.out, bytes, n) != 0) {
      XLOG_I(kTagXSock, "sid[%d] write: %s\n", sid, tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
      return TSA_ERR_BUFF_OUTOFMEM;
    }
  }
  wake();
  return 0;
}

int x_sock_write2_to_buff(int sid, const uint8_t* head, size_t head_n, const uint8_t* body, size_t body_n) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  {
    Guard g(e.lock);
    if (e.kind.load() != 1 || e.state == X_SOCK_CLOSING || e.state == X_SOCK_FREE) return TSA_ERR_SOCK_BADSOCK;
    flush_for(sid, e, head_n + body_n);
    if (x_buff_free_len(&e.out) < head_n + body_n || x_buff_write(&e.out, head, head_n) != 0 ||
        x_buff_write(&e.out, body, body_n) != 0) {
      XLOG_I(kTagXSock, "sid[%d] write: %s\n", sid, tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
      return TSA_ERR_BUFF_OUTOFMEM;
    }
  }
  wake();
  return 0;
}

int x_sock_write_some(int sid, const uint8_t* bytes, size_t n) {
  if (!valid_sid(sid)) return TSA_ERR_SOCK_BADSOCK;
  x_sock_entry& e = E(sid);
  int r;
  {
    Guard g(e.lock);
    if (e.kind.load() != 1 || e.state == X_SOCK_CLOSING || e.state == X_SOCK_FREE) return TSA_ERR_SOCK_BADSOCK;
    flush_for(sid, e, n);
    r = x_buff_rearrange(&e.out, bytes, n);
  }
  if (r > 0) wake();
  return r;
}

int x_sock_count_in_use() {
  int n = 0;
  for (int sid = 0; sid < X_SOCK_MAX; ++sid)
    if (E(sid).kind.load() == 1) ++n;
  return n;
}
