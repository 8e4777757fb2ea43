// The socket layer over real loopback sockets: delivery before close, connect failures, idle
// time-outs, full buffers and paused reading.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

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

TEST_F(XSockTest, PausedReadingResumesWhenTheFlagIsCleared) {
  int a = -1, b = -1;
  ASSERT_EQ(x_sock_socketpair(&a, &b), 0);
  x_sock_set_flag(b, 1);
  x_sock_set_callbacks(b, onRead, nullptr, onEvent, &rec);
  std::vector<uint8_t> msg = tunneltest::pattern(500, 3);
  ASSERT_EQ(x_sock_write_to_buff(a, msg.data(), msg.size()), 0);
  // While paused nothing is read from the descriptor.
  EXPECT_FALSE(waitFor([&] { return rec.reads.load() > 0 && !rec.data.empty(); }, 300));
  x_sock_clear_flag(b, 1);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> g(rec.mu);
    return rec.data.size() == msg.size();
  }));
  std::lock_guard<std::mutex> g(rec.mu);
  EXPECT_EQ(rec.data, msg);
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

// An owner on the socket thread (here a read callback) that writes more than one output holds:
// what is queued is sent at once, so one callback gets several buffers out, and a write-done
// callback still follows although the output was emptied by the owner's own writes.
struct Producer {
  std::vector<uint8_t> bytes;
  std::atomic<size_t> written{0};
  std::atomic<size_t> inFirstCallback{0};
  std::atomic<int> writeDone{0};
};

int produce(int sid, void* ctx) {
  auto* p = static_cast<Producer*>(ctx);
  uint8_t trigger[16];
  x_sock_read_from_buff(sid, trigger, sizeof trigger);
  constexpr size_t kChunk = 4096;
  while (p->written < p->bytes.size()) {
    const size_t n = std::min(kChunk, p->bytes.size() - p->written);
    if (x_sock_out_room(sid, n) < static_cast<int>(n)) break;  // the kernel took all it would
    if (x_sock_write_to_buff(sid, p->bytes.data() + p->written, n) != 0) break;
    p->written += n;
  }
  if (p->inFirstCallback == 0) p->inFirstCallback = p->written.load();
  x_sock_out_room(sid, X_SOCK_BUFF_SIZE);  // sends the rest too: nothing left for the cycle's own send
  return 0;
}

int producerDrained(int, void* ctx) {
  static_cast<Producer*>(ctx)->writeDone++;
  return 0;
}

TEST_F(XSockTest, AnOwnerOnTheSocketThreadSendsMoreThanItsOutputHoldsInOrder) {
  int a = -1, b = -1;
  ASSERT_EQ(x_sock_socketpair(&a, &b), 0);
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
  EXPECT_GT(prod.inFirstCallback.load(), 2 * X_SOCK_BUFF_SIZE);
  EXPECT_TRUE(waitFor([&] { return prod.writeDone.load() >= 1; }));
}

}  // namespace
