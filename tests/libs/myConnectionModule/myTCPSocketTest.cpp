// The TCP client against the echo peer over real sockets; its time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ModuleFixture.h"
#include "myTCPSocket.h"
#include "peers/TcpEchoPeer.h"

using tessara::peers::HeldPort;
using tessara::peers::TcpEchoPeer;
using namespace std::chrono_literals;

namespace {

// Keeps a record of the socket's callbacks for the tests to poll. The two onSocket overloads
// differ only in their second parameter: a buffer means data to read, a number means an event.
// Events are kept in order, so a test can check the full sequence and not just that one occurred.
class SocketOwner : public myTCPSocketDelegate {
 public:
  std::string received;
  std::vector<int64_t> events;
  // When false, delivered bytes stay unread in the buffer, which is how a test makes it fill up.
  bool consume = true;
  size_t reads = 0;
  void onSocket(myTCPSocket&, myBuffer& b) override {
    ++reads;
    if (!consume) return;
    received.append(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
    // Moving the read index up to the write index marks the whole block as taken.
    b.setReadIndex(b.writeIndex());
  }
  void onSocket(myTCPSocket&, int64_t event) override { events.push_back(event); }
  bool has(int64_t e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// The extra byte keeps the capacity above zero for an empty string. Callers pass the raw pointer
// of a temporary, whose reference ends with that statement, although the loop may send the bytes
// only later.
std::shared_ptr<myBuffer> bufferOf(const std::string& s) {
  auto b = myBuffer::initWithCapacity(s.size() + 1);
  b->appendBytes(s.data(), s.size());
  return b;
}

// Members are destroyed in reverse order, so the fixture lets go of the socket before its owner.
class TCPSocketTest : public VirtualClockTest {
 protected:
  std::shared_ptr<SocketOwner> owner = std::make_shared<SocketOwner>();
  std::shared_ptr<myTCPSocket> sock = myTCPSocket::initWithDelegate(owner);

  // A return of 0 means only that the attempt has begun: the state is CONNECTING until the loop,
  // run by waitFor, delivers the event. The 5 seconds given here are the time-out that the later
  // clock steps are measured against. A failing ASSERT leaves this helper, not the calling test.
  void connect(const TcpEchoPeer& peer, const char* host = "127.0.0.1") {
    ASSERT_EQ(sock->connectToHost(host, peer.port(), 5), 0);
    EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTING);
    ASSERT_TRUE(waitFor([&] { return owner->has(MYSOCKET_EVENT_CONNECTED); }));
    EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTED);
  }
};

}  // namespace

TEST_F(TCPSocketTest, ConnectWriteAndReadEcho) {
  TcpEchoPeer peer;
  connect(peer);
  // The time-out passed to connectToHost also becomes the read and write time-out.
  EXPECT_EQ(sock->readTimeout(), 5);
  EXPECT_EQ(sock->writeTimeout(), 5);
  const std::string msg = "NUSP/2.0 hello\r\n\r\n";
  EXPECT_EQ(sock->dataWrite(bufferOf(msg).get()), static_cast<int64_t>(msg.size()));
  ASSERT_TRUE(waitFor([&] { return owner->received == msg; }));
  // A second connect on a connected socket changes nothing.
  EXPECT_EQ(sock->connectToHost("127.0.0.1", peer.port(), 5), -2);
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTED);
  sock->disconnect();
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
  // The owner's own disconnect raises no event, so the list still holds just the connect.
  EXPECT_EQ(owner->events, std::vector<int64_t>{MYSOCKET_EVENT_CONNECTED});
}

TEST_F(TCPSocketTest, LargeWriteDoesNotBlockAndArrivesWhole) {
  TcpEchoPeer peer;
  connect(peer);
  std::string big(3 * 1024 * 1024, '\0');
  // A period of 251 doesn't divide block sizes that are powers of two, so lost or swapped blocks
  // show up: 4096 % 251 is 80, which shifts the pattern by 80.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  EXPECT_EQ(sock->dataWrite(bufferOf(big).get()), static_cast<int64_t>(big.size()));
  // Returns at once: the bytes are queued, and the loop sends them while it reads the echo. (Told by
  // the queue, not a clock: on a loaded machine a bound on the call's time failed while it queued.)
  EXPECT_EQ(sock->pendingWriteBytes(), big.size());
  ASSERT_TRUE(waitFor([&] { return owner->received.size() == big.size(); }));
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of data.
  EXPECT_TRUE(owner->received == big);
  EXPECT_EQ(sock->pendingWriteBytes(), 0u);
}

TEST_F(TCPSocketTest, ConnectRefusedStaysConnectingUntilDisconnect) {
  // Bound but not listening, and held for the whole test: refused, and no parallel test takes it.
  HeldPort held;
  const uint16_t closedPort = held.port();
  ASSERT_EQ(sock->connectToHost("127.0.0.1", closedPort, 5), 0);
  ASSERT_TRUE(waitFor([&] { return !owner->events.empty(); }));
  EXPECT_EQ(owner->events[0], MYSOCKET_EVENT_CONNECT_FAILED);
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTING);
  // A failed attempt still occupies the socket: a new connect gets -2 until disconnect brings the
  // state back to IDLE, after which the same object can connect again.
  EXPECT_EQ(sock->connectToHost("127.0.0.1", closedPort, 5), -2);
  sock->disconnect();
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
  TcpEchoPeer peer;
  owner->events.clear();
  connect(peer);
}

TEST_F(TCPSocketTest, CallerErrorsAreRefused) {
  EXPECT_EQ(sock->connectToHost("", 80, 5), -1);
  EXPECT_EQ(sock->connectToHost("127.0.0.1", 0, 5), -1);
  // One above 65535, the highest port a 16-bit field can hold.
  EXPECT_EQ(sock->connectToHost("127.0.0.1", 65536, 5), -1);
  EXPECT_EQ(sock->connectToHost("127.0.0.1", 80, 0), -1);
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
  EXPECT_EQ(sock->dataWrite(nullptr), -1);
  TcpEchoPeer peer;
  connect(peer);
  auto empty = myBuffer::initWithCapacity(16);
  EXPECT_EQ(sock->dataWrite(empty.get()), -1);
  EXPECT_EQ(peer.bytesReceived(), 0u);
}

TEST_F(TCPSocketTest, HostNameIsResolvedWithoutBlocking) {
  TcpEchoPeer peer;
  // The helper checks for CONNECTING right after the call, so the name's lookup and the connect
  // must finish later, on the loop.
  connect(peer, "localhost");
  EXPECT_EQ(sock->dataWrite(bufferOf("x").get()), 1);
  ASSERT_TRUE(waitFor([&] { return owner->received == "x"; }));
}

TEST_F(TCPSocketTest, IPv6AddressIsUsed) {
  TcpEchoPeer::Options o;
  o.bindAddress = "::1";
  TcpEchoPeer peer(o);
  connect(peer, "::1");
  EXPECT_EQ(sock->dataWrite(bufferOf("six").get()), 3);
  ASSERT_TRUE(waitFor([&] { return owner->received == "six"; }));
}

TEST_F(TCPSocketTest, ReadTimeoutCountsFromTheLastBlock) {
  TcpEchoPeer::Options o;
  // With the echo off, the greeting is the only block received, so the time-out has a single
  // starting point.
  o.echo = false;
  o.greeting = "block";
  TcpEchoPeer peer(o);
  connect(peer);
  ASSERT_TRUE(waitFor([&] { return owner->received == "block"; }));
  // 4.9 s is just short of the 5 s limit; the next 0.1 s reaches it exactly, and that must be
  // enough to fire.
  loop().advance(4900ms);
  EXPECT_FALSE(owner->has(MYSOCKET_EVENT_READ_TIMEOUT));
  loop().advance(100ms);
  EXPECT_TRUE(owner->has(MYSOCKET_EVENT_READ_TIMEOUT));
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_FAILED);
}

TEST_F(TCPSocketTest, SilentPeerGivesNoReadTimeout) {
  TcpEchoPeer::Options o;
  o.echo = false;
  TcpEchoPeer peer(o);
  connect(peer);
  // Twelve times the read time-out, yet no event: without a first block there is nothing to count
  // from.
  loop().advance(60s);
  EXPECT_EQ(owner->events, std::vector<int64_t>{MYSOCKET_EVENT_CONNECTED});
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTED);
}

TEST_F(TCPSocketTest, PeerClosingIsEventThreeAndNothingMoreIsRead) {
  TcpEchoPeer peer;
  connect(peer);
  // Our connect completes in the peer's listen queue; close once the peer really has it.
  ASSERT_TRUE(peer.waitForAccepted(1));
  peer.closeAll();
  ASSERT_TRUE(waitFor([&] { return owner->has(MYSOCKET_EVENT_END); }));
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_FAILED);
  const size_t reads = owner->reads;
  // The predicate is never true, so the loop simply runs for the whole 50 ms, giving a stray read
  // the chance to show.
  loop().runUntil([] { return false; }, 50ms);
  EXPECT_EQ(owner->reads, reads);
  EXPECT_EQ(sock->dataWrite(bufferOf("late").get()), -1);
  sock->disconnect();
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
}

TEST_F(TCPSocketTest, PeerClosingMidWriteIsAStreamError) {
  TcpEchoPeer::Options o;
  o.echo = false;
  // The peer closes after 64 KiB of the 4 MiB, so most of the data is still to be sent.
  o.closeAfterBytes = 64 * 1024;
  TcpEchoPeer peer(o);
  connect(peer);
  const std::string big(4 * 1024 * 1024, 'w');
  EXPECT_EQ(sock->dataWrite(bufferOf(big).get()), static_cast<int64_t>(big.size()));
  ASSERT_TRUE(waitFor([&] { return owner->has(MYSOCKET_EVENT_ERROR) || owner->has(MYSOCKET_EVENT_END); }));
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_FAILED);
  // The end of the peer's stream may be read before the refused write comes back (a half-closed
  // peer could still read): what was queued is dropped once the write fails.
  EXPECT_TRUE(waitFor([&] { return sock->pendingWriteBytes() == 0; })) << sock->pendingWriteBytes();
  sock->disconnect();
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
}

TEST_F(TCPSocketTest, WriteTimeoutWhenThePeerStopsReading) {
  TcpEchoPeer::Options o;
  o.echo = false;
  o.stopReadingAfter = 1;
  TcpEchoPeer peer(o);
  connect(peer);
  const std::string chunk(4 * 1024 * 1024, 'q');
  ASSERT_GT(sock->dataWrite(bufferOf(chunk).get()), 0);
  loop().runUntil([] { return false; }, 100ms);
  // The kernel's socket buffers may swallow the first chunk whole. A second one is then needed to
  // leave bytes in the queue, since a write time-out needs a write that is still waiting.
  if (sock->pendingWriteBytes() == 0) {
    ASSERT_GT(sock->dataWrite(bufferOf(chunk).get()), 0);
  }
  ASSERT_TRUE(waitFor([&] { return peer.bytesReceived() >= 1; }));
  loop().runUntil([] { return false; }, 100ms);
  ASSERT_GT(sock->pendingWriteBytes(), 0u) << "the kernel took everything; the peer must stop reading";
  loop().advance(5s);
  EXPECT_TRUE(owner->has(MYSOCKET_EVENT_WRITE_TIMEOUT));
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_FAILED);
}

TEST_F(TCPSocketTest, FullReadBufferIsReportedOnceAsAFailure) {
  TcpEchoPeer peer;
  connect(peer);
  owner->consume = false;
  // The echo is 4096 bytes larger than the read buffer, so it can't fit while nothing is consumed.
  const std::string big(myBuffer::kTCPCapacity + 4096, 'f');
  sock->dataWrite(bufferOf(big).get());
  ASSERT_TRUE(waitFor([&] { return owner->has(MYSOCKET_EVENT_ERROR); }));
  const size_t reads = owner->reads;
  loop().runUntil([] { return false; }, 50ms);
  EXPECT_EQ(owner->reads, reads);  // not delivered again and again
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_FAILED);
}

TEST_F(TCPSocketTest, ConnectTimeoutOnVirtualClock) {
  // A loopback listener that never accepts, with its backlog filled: further handshakes go
  // unanswered, so a connect stays pending until its time-out.
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so bind picks a free one and getsockname reads it back for the connects
  // below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(lfd, 0), 0);
  socklen_t len = sizeof a;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that gets no answer from the full backlog would otherwise
    // hang the test here.
    const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  loop().runUntil([] { return false; }, 50ms);
  ASSERT_EQ(sock->connectToHost("127.0.0.1", ntohs(a.sin_port), 3), 0);
  loop().runUntil([] { return false; }, 100ms);
  if (owner->has(MYSOCKET_EVENT_CONNECTED)) GTEST_SKIP() << "this kernel completed the handshake anyway";
  loop().advance(3s);
  ASSERT_FALSE(owner->events.empty());
  EXPECT_EQ(owner->events[0], MYSOCKET_EVENT_CONNECT_TIMEOUT);
  // As with a refused connect, the time-out is reported but the state stays CONNECTING until the
  // owner disconnects.
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_CONNECTING);
  loop().runUntil([] { return false; }, 50ms);
  EXPECT_EQ(owner->events.size(), 1u);  // the attempt in flight completes nothing later
  sock->disconnect();
  EXPECT_EQ(sock->clientState(), MYSOCKET_STATE_IDLE);
  // The fillers stay open until now to keep the backlog occupied during the attempt.
  for (int f : fillers) ::close(f);
  ::close(lfd);
}

TEST_F(TCPSocketTest, ReleasingAConnectedSocketClosesIt) {
  TcpEchoPeer peer;
  connect(peer);
  // Without first seeing the connection open, the final check for zero could pass before the peer
  // had accepted it.
  ASSERT_TRUE(waitFor([&] { return peer.openConnections() == 1; }));
  sock.reset();
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
}
