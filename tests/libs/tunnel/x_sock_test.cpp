// The socket layer over real loopback sockets: delivery before close, connect failures, idle
// time-outs, full buffers and paused reading.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

#include "libs/tunnel/x_log.h"
#include "libs/tunnel/x_sock.h"
#include "libs/tunnel/x_thread.h"
#include "peers/TcpEchoPeer.h"
#include "peers/relay/RelayPeerUtil.h"
#include "tests/libs/tunnel/TunnelFixture.h"

namespace {

using tunneltest::waitFor;

struct Recorder {
  std::mutex mu;
  std::vector<uint8_t> data;
  std::atomic<int> reads{0};
  std::atomic<int> events{0};
  std::atomic<int> lastError{0};
  std::atomic<bool> readBeforeEvent{false};
  std::atomic<int64_t> eventAt{0};
};

int onRead(int sid, void* ctx) {
  auto* r = static_cast<Recorder*>(ctx);
  uint8_t buf[16384];
  int n = x_sock_read_from_buff(sid, buf, sizeof buf);
  if (n > 0) {
    std::lock_guard<std::mutex> g(r->mu);
    r->data.insert(r->data.end(), buf, buf + n);
    if (r->events.load() == 0) r->readBeforeEvent = true;
  }
  r->reads++;
  return 0;
}

int onEvent(int sid, void* ctx, int err) {
  auto* r = static_cast<Recorder*>(ctx);
  r->lastError = err;
  r->eventAt = x_now_ms();
  r->events++;
  x_sock_close(sid);
  return 0;
}

class XSockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsa_set_config(tunneltest::testConfig());
    x_log_init(3, nullptr);
    ASSERT_EQ(x_sock_init(), 0);
  }
  void TearDown() override { x_sock_terminate(); }

  // A member, not a local of the test: the socket thread may still call back with it until
  // TearDown has joined that thread.
  Recorder rec;

  // A connected entry to a plain loopback server; the server's descriptor in *server.
  int connectedPair(int* server, Recorder* rec) {
    std::atomic<bool> stop{false};
    uint16_t port = 0;
    int lfd = relaypeer::listenLoopback(0, &port);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    int sid = x_sock_socket(1, reinterpret_cast<sockaddr*>(&a));
    EXPECT_GE(sid, 0);
    x_sock_set_callbacks(sid, onRead, nullptr, onEvent, rec);
    EXPECT_EQ(x_sock_connect(sid, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    *server = relaypeer::acceptUntil(lfd, stop);
    ::close(lfd);
    EXPECT_TRUE(waitFor([&] { return x_sock_get_state(sid) == X_SOCK_CONNECTED; }));
    return sid;
  }
};

TEST_F(XSockTest, BytesBufferedWhenThePeerClosesAreDeliveredBeforeTheEvent) {
  int server = -1;
  int sid = connectedPair(&server, &rec);
  ASSERT_GE(server, 0);
  std::vector<uint8_t> hundred = tunneltest::pattern(100, 1);
  ASSERT_TRUE(relaypeer::writeAll(server, hundred.data(), hundred.size()));
  ::close(server);
  ASSERT_TRUE(waitFor([&] { return rec.events.load() == 1; }));
  EXPECT_EQ(rec.lastError.load(), TSA_ERR_SOCK_UNCONN);
  std::lock_guard<std::mutex> g(rec.mu);
  EXPECT_EQ(rec.data, hundred);
  EXPECT_TRUE(rec.readBeforeEvent.load());
  EXPECT_TRUE(waitFor([&] { return x_sock_get_state(sid) == X_SOCK_FREE; }));
}

TEST_F(XSockTest, ConnectToAClosedPortEndsInTheEventOrASilentRelease) {
  tessara::peers::HeldPort held;  // bound, never listening: refused, and no other test takes it
  const uint16_t port = held.port();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  int sid = x_sock_socket(1, reinterpret_cast<sockaddr*>(&a));
  x_sock_set_callbacks(sid, onRead, nullptr, onEvent, &rec);
  int r = x_sock_connect(sid, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (r == 0) {
    ASSERT_TRUE(waitFor([&] { return rec.events.load() == 1; }));
    EXPECT_EQ(rec.lastError.load(), TSA_ERR_SOCK_NOCONN);
  } else {
    EXPECT_EQ(x_sock_get_error(sid), TSA_ERR_SOCK_NOCONN);
    x_sock_close(sid);
  }
  // Without an event callback the entry is released silently.
  int sid2 = x_sock_socket(1, reinterpret_cast<sockaddr*>(&a));
  if (x_sock_connect(sid2, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) x_sock_close(sid2);
  EXPECT_TRUE(waitFor([&] { return x_sock_count_in_use() == 0; }));
}

TEST_F(XSockTest, IdleTimeOutFailsASilentSocketOnTime) {
  int server = -1;
  int sid = connectedPair(&server, &rec);
  int64_t start = x_now_ms();
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, 300);
  ASSERT_TRUE(waitFor([&] { return rec.events.load() == 1; }, 3000));
  EXPECT_EQ(rec.lastError.load(), TSA_ERR_SOCK_TIMEOUT);
  int64_t took = rec.eventAt.load() - start;
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 1500);
  ::close(server);
}

TEST_F(XSockTest, OutputTakesExactlyItsSizeUntilSomethingIsSent) {
  int sid = x_sock_socket(1, nullptr);  // not connected: nothing leaves the output
  ASSERT_GE(sid, 0);
  std::vector<uint8_t> full(X_SOCK_BUFF_SIZE, 1);
  EXPECT_EQ(x_sock_write_to_buff(sid, full.data(), full.size()), 0);
  uint8_t one = 2;
  EXPECT_EQ(x_sock_write_to_buff(sid, &one, 1), TSA_ERR_BUFF_OUTOFMEM);
  EXPECT_EQ(x_sock_write_some(sid, full.data(), 10), TSA_ERR_BUFF_OUTOFMEM);
  x_sock_socket_release(sid);
}

// A packet's header and payload go into the output together or not at all: half a packet would
// shift the framing of every packet after it.
TEST_F(XSockTest, HeaderAndBodyGoInTogetherOrNotAtAll) {
  int sid = x_sock_socket(1, nullptr);  // not connected: nothing leaves the output
  ASSERT_GE(sid, 0);
  const uint8_t head[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<uint8_t> body = tunneltest::pattern(X_SOCK_BUFF_SIZE - sizeof head - 10, 6);
  const uint8_t ten[10] = {};
  ASSERT_EQ(x_sock_write_to_buff(sid, ten, sizeof ten), 0);
  EXPECT_EQ(x_sock_write2_to_buff(sid, head, sizeof head, body.data(), body.size() + 1), TSA_ERR_BUFF_OUTOFMEM);
  EXPECT_EQ(x_sock_buff_len(sid, X_SOCK_OUT), static_cast<int>(sizeof ten));
  ASSERT_EQ(x_sock_write2_to_buff(sid, head, sizeof head, body.data(), body.size()), 0);
  ASSERT_EQ(x_sock_buff_len(sid, X_SOCK_OUT), static_cast<int>(X_SOCK_BUFF_SIZE));
  const uint8_t* out = x_buff_peek(x_sock_get_buff(sid, X_SOCK_OUT), X_SOCK_BUFF_SIZE);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out + sizeof ten, out + sizeof ten + sizeof head),
            std::vector<uint8_t>(head, head + sizeof head));
  EXPECT_EQ(std::vector<uint8_t>(out + sizeof ten + sizeof head, out + X_SOCK_BUFF_SIZE), body);
  x_sock_socket_release(sid);
}

TEST_F(XSockTest, SidsOutsideTheTableAreRefused) {
  EXPECT_LT(x_sock_write_to_buff(-1, nullptr, 0), 0);
  EXPECT_LT(x_sock_write_to_buff(512, nullptr, 0), 0);
  EXPECT_LT(x_sock_close(600), 0);
  EXPECT_LT(x_sock_set_flag(3, 9), 0);
  EXPECT_EQ(x_sock_setopt(0, 12, 1), TSA_ERR_SOCK_IMPL);
}

TEST_F(XSockTest, BlockingConnectIsBoundedAndReportsRefusal) {
  uint16_t port = 0;
  int lfd = relaypeer::listenLoopback(0, &port);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  int sid = x_sock_socket(1, nullptr);
  EXPECT_EQ(connect_timeout(sid, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(x_sock_get_state(sid), X_SOCK_CONNECTED);
  x_sock_close(sid);
  ::close(lfd);
  tessara::peers::HeldPort held;
  a.sin_port = htons(held.port());
  int sid2 = x_sock_socket(1, nullptr);
  int64_t start = x_now_ms();
  EXPECT_EQ(connect_timeout(sid2, reinterpret_cast<sockaddr*>(&a), sizeof a), -1);
  EXPECT_LT(x_now_ms() - start, 2500);
  EXPECT_EQ(x_sock_get_error(sid2), TSA_ERR_SOCK_NOCONN);
  x_sock_close(sid2);
}

// The same behaviours through both pairs: the kernel's socket pair and the in-process pair (no
// descriptor), which the HTTP relay carries its stream through.
struct PairKind {
  const char* name;
  int (*make)(int*, int*);
  // What one read callback gets out at least, when it writes more than its output holds: the
  // kernel's buffer behind a socket pair takes more than the in-process partner's input.
  size_t firstCallbackMoreThan;
};

class XSockPairTest : public XSockTest, public ::testing::WithParamInterface<PairKind> {};

TEST_P(XSockPairTest, PausedReadingResumesWhenTheFlagIsCleared) {
  int a = -1, b = -1;
  ASSERT_EQ(GetParam().make(&a, &b), 0);
  x_sock_set_flag(b, 1);
  x_sock_set_callbacks(b, onRead, nullptr, onEvent, &rec);
  std::vector<uint8_t> msg = tunneltest::pattern(500, 3);
  ASSERT_EQ(x_sock_write_to_buff(a, msg.data(), msg.size()), 0);
  // While paused nothing is taken in.
  EXPECT_FALSE(waitFor([&] { return rec.reads.load() > 0 && !rec.data.empty(); }, 300));
  EXPECT_EQ(x_sock_buff_len(b, X_SOCK_IN), 0);
  x_sock_clear_flag(b, 1);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> g(rec.mu);
    return rec.data.size() == msg.size();
  }));
  std::lock_guard<std::mutex> g(rec.mu);
  EXPECT_EQ(rec.data, msg);
}

TEST_P(XSockPairTest, ClosedEndHandsOverItsOutputBeforeThePartnerSeesTheClose) {
  int a = -1, b = -1;
  ASSERT_EQ(GetParam().make(&a, &b), 0);
  // Two outputs' worth, closed before the partner has a reader: what the partner's input cannot
  // take yet stays with the closing end until it can.
  std::vector<uint8_t> msg = tunneltest::pattern(2 * X_SOCK_BUFF_SIZE, 4);
  ASSERT_EQ(x_sock_write_to_buff(a, msg.data(), X_SOCK_BUFF_SIZE), 0);
  ASSERT_TRUE(waitFor([&] { return x_sock_buff_free(a, X_SOCK_OUT) == static_cast<int>(X_SOCK_BUFF_SIZE); }));
  ASSERT_EQ(x_sock_write_to_buff(a, msg.data() + X_SOCK_BUFF_SIZE, X_SOCK_BUFF_SIZE), 0);
  ASSERT_EQ(x_sock_close(a), 0);
  x_sock_set_callbacks(b, onRead, nullptr, onEvent, &rec);
  ASSERT_TRUE(waitFor([&] { return rec.events.load() == 1; }));
  EXPECT_EQ(rec.lastError.load(), TSA_ERR_SOCK_UNCONN);
  EXPECT_TRUE(rec.readBeforeEvent.load());
  {
    std::lock_guard<std::mutex> g(rec.mu);
    EXPECT_EQ(rec.data, msg);
  }
  EXPECT_TRUE(waitFor([&] { return x_sock_count_in_use() == 0; }));
}

TEST_P(XSockPairTest, ReleasedEndIsSeenAsClosedAndWritesToItAreRefused) {
  int a = -1, b = -1;
  ASSERT_EQ(GetParam().make(&a, &b), 0);
  x_sock_set_callbacks(b, onRead, nullptr, onEvent, &rec);
  ASSERT_EQ(x_sock_socket_release(a), 0);
  const uint8_t one = 1;
  EXPECT_LT(x_sock_write_to_buff(a, &one, 1), 0);
  ASSERT_TRUE(waitFor([&] { return rec.events.load() == 1; }));
  EXPECT_EQ(rec.lastError.load(), TSA_ERR_SOCK_UNCONN);
  EXPECT_TRUE(waitFor([&] { return x_sock_count_in_use() == 0; }));
}

// A reader that takes at most `take` bytes per callback and pauses itself every few callbacks;
// the test thread resumes it. Everything must still arrive, in order.
struct SlowReader {
  Recorder rec;
  size_t take = 3000;
  std::atomic<int> pausedAt{0};
};

int slowRead(int sid, void* ctx) {
  auto* r = static_cast<SlowReader*>(ctx);
  uint8_t buf[4096];
  int n = x_sock_read_from_buff(sid, buf, std::min(sizeof buf, r->take));
  if (n > 0) {
    std::lock_guard<std::mutex> g(r->rec.mu);
    r->rec.data.insert(r->rec.data.end(), buf, buf + n);
  }
  if (++r->rec.reads % 7 == 0) {
    x_sock_set_flag(sid, 1);
    r->pausedAt = r->rec.reads.load();
  }
  return 0;
}

TEST_P(XSockPairTest, BothDirectionsCarryEveryByteInOrderUnderLoadWithPauses) {
  int a = -1, b = -1;
  ASSERT_EQ(GetParam().make(&a, &b), 0);
  SlowReader atA, atB;
  x_sock_set_callbacks(a, slowRead, nullptr, onEvent, &atA);
  x_sock_set_callbacks(b, slowRead, nullptr, onEvent, &atB);
  const size_t total = 2 * 1024 * 1024;
  std::vector<uint8_t> toB = tunneltest::pattern(total, 8), toA = tunneltest::pattern(total, 9);
  size_t sentB = 0, sentA = 0;
  auto received = [](SlowReader& r) {
    std::lock_guard<std::mutex> g(r.rec.mu);
    return r.rec.data.size();
  };
  const int64_t deadline = x_now_ms() + 60000;
  while ((received(atA) < total || received(atB) < total) && x_now_ms() < deadline) {
    bool moved = false;
    for (auto [sid, bytes, sent] : {std::tuple{a, &toB, &sentB}, std::tuple{b, &toA, &sentA}}) {
      if (*sent == total) continue;
      int w = x_sock_write_some(sid, bytes->data() + *sent, std::min<size_t>(total - *sent, 5000));
      if (w > 0) {
        *sent += static_cast<size_t>(w);
        moved = true;
      }
    }
    for (int sid : {a, b})
      if (x_sock_get_flags(sid) & X_SOCK_F_PAUSE) x_sock_clear_flag(sid, 1);
    if (!moved) std::this_thread::yield();
  }
  ASSERT_EQ(received(atB), total);
  ASSERT_EQ(received(atA), total);
  std::lock_guard<std::mutex> ga(atA.rec.mu), gb(atB.rec.mu);
  EXPECT_TRUE(atB.rec.data == toB);
  EXPECT_TRUE(atA.rec.data == toA);
}

// An owner on the socket thread (here a read callback) that writes more than one output holds:
// what is queued is sent at once, so one callback gets several buffers out, and a write-done
// callback still follows although the output was emptied by the owner's own writes.
struct Producer {
  std::vector<uint8_t> bytes;
  std::atomic<size_t> written{0};
  std::atomic<size_t> inFirstCallback{0};
  std::atomic<int> writeDone{0};
};

// Writes what the output (and what lies behind it) takes now.
void produceMore(int sid, Producer* p) {
  constexpr size_t kChunk = 4096;
  while (p->written < p->bytes.size()) {
    const size_t n = std::min(kChunk, p->bytes.size() - p->written);
    if (x_sock_out_room(sid, n) < static_cast<int>(n)) break;  // the partner took all it would
    if (x_sock_write_to_buff(sid, p->bytes.data() + p->written, n) != 0) break;
    p->written += n;
  }
}

int produce(int sid, void* ctx) {
  auto* p = static_cast<Producer*>(ctx);
  uint8_t trigger[16];
  x_sock_read_from_buff(sid, trigger, sizeof trigger);
  produceMore(sid, p);
  if (p->inFirstCallback == 0) p->inFirstCallback = p->written.load();
  x_sock_out_room(sid, X_SOCK_BUFF_SIZE);  // sends the rest too: nothing left for the cycle's own send
  return 0;
}

// Write-done: the rest follows (with a socket pair the kernel took it all in the first callback).
int producerDrained(int sid, void* ctx) {
  auto* p = static_cast<Producer*>(ctx);
  p->writeDone++;
  produceMore(sid, p);
  return 0;
}

TEST_P(XSockPairTest, AnOwnerOnTheSocketThreadSendsMoreThanItsOutputHoldsInOrder) {
  int a = -1, b = -1;
  ASSERT_EQ(GetParam().make(&a, &b), 0);
  Producer prod;
  prod.bytes = tunneltest::pattern(3 * X_SOCK_BUFF_SIZE, 5);
  x_sock_set_callbacks(a, produce, producerDrained, onEvent, &prod);
  x_sock_set_params(a, &X_PAIR_DRAINED, nullptr);
  x_sock_set_callbacks(b, onRead, nullptr, onEvent, &rec);
  const uint8_t go = 1;
  ASSERT_EQ(x_sock_write_to_buff(b, &go, 1), 0);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> g(rec.mu);
    return rec.data.size() == prod.bytes.size();
  }));
  {
    std::lock_guard<std::mutex> g(rec.mu);
    EXPECT_EQ(rec.data, prod.bytes);
  }
  EXPECT_GT(prod.inFirstCallback.load(), GetParam().firstCallbackMoreThan);
  EXPECT_TRUE(waitFor([&] { return prod.writeDone.load() >= 1; }));
}

INSTANTIATE_TEST_SUITE_P(Pairs, XSockPairTest,
                         ::testing::Values(PairKind{"kernel", x_sock_socketpair, 2 * X_SOCK_BUFF_SIZE},
                                           PairKind{"inprocess", x_sock_localpair, 2 * X_SOCK_BUFF_SIZE - 1}),
                         [](const ::testing::TestParamInfo<PairKind>& i) { return std::string(i.param.name); });

}  // namespace
