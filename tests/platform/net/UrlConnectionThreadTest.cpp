// Loads on the network thread: whatever the network thread does meanwhile, every delegate call
// happens on the main thread, in the order of the stream, with every byte (also under
// ThreadSanitizer), and a main thread that does not keep up pauses the stream instead of letting
// received bytes pile up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "peers/HttpPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/UrlConnection.h"

using namespace platform::net;
using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;
using tessara::peers::MultipartStream;
using namespace std::chrono_literals;

namespace {

// Checks each call as it comes: on the main thread, parts in order, data only inside a part,
// nothing after the end. Bytes handed over in place are overwritten once read, as a delegate may
// do: a buffer still in use by the network thread, or handed over twice, shows as wrong bytes.
struct OrderChecker : UrlConnectionDelegate {
  std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> parts;
  std::vector<size_t> piecesPerPart;
  std::vector<std::string> faults;
  bool finished = false;
  bool failed = false;
  size_t inPlace = 0;

  void fault(const std::string& what) { faults.push_back(what); }
  void common() {
    if (std::this_thread::get_id() != mainThread) fault("called off the main thread");
    if (finished || failed) fault("called after the end");
  }
  void didReceiveResponse(UrlConnection&, const UrlResponse& r) override {
    common();
    if (r.partIndex != static_cast<int64_t>(parts.size()))
      fault("part " + std::to_string(r.partIndex) + " after " + std::to_string(parts.size()) + " parts");
    parts.emplace_back();
    piecesPerPart.push_back(0);
  }
  void didReceiveData(UrlConnection&, std::span<const uint8_t> b) override {
    common();
    if (parts.empty()) {
      fault("data before the first part");
      return;
    }
    parts.back().append(reinterpret_cast<const char*>(b.data()), b.size());
    ++piecesPerPart.back();
  }
  void didReceiveDataInPlace(UrlConnection& c, std::span<uint8_t> b) override {
    ++inPlace;
    didReceiveData(c, b);
    std::fill(b.begin(), b.end(), uint8_t{0xEE});
  }
  void didFinishLoading(UrlConnection&) override {
    common();
    finished = true;
  }
  void didFailWithError(UrlConnection&, const UrlError&) override {
    common();
    failed = true;
  }
};

// Parts of many sizes, each filled so that a byte out of place shows: empty, tiny, around the
// libcurl read size, and longer than what the network thread hands over in one piece.
std::vector<std::string> partsFor(int stream) {
  const std::vector<size_t> sizes = {0, 1, 17, 4096, 65536, 262143, 262145, 1 << 20, (1 << 20) + 3, 3 << 20, 333};
  std::vector<std::string> parts;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string p(sizes[(i + stream) % sizes.size()], '\0');
    for (size_t k = 0; k < p.size(); ++k) p[k] = static_cast<char>('a' + (k * 7 + i * 13 + stream) % 26);
    parts.push_back(std::move(p));
  }
  return parts;
}

UrlRequest threadedGet(const std::string& url) {
  UrlRequest r;
  r.url = url;
  r.timeoutSeconds = 30;
  r.onNetworkThread = true;
  return r;
}

}  // namespace

TEST(UrlConnectionThreadTest, ManyStreamsKeepOrderAndBytesOnTheMainThread) {
  HttpPeer peer;
  constexpr int kStreams = 6;
  std::vector<std::vector<std::string>> expected;
  for (int i = 0; i < kStreams; ++i) {
    MultipartStream s;
    s.parts = partsFor(i);
    s.rounds = 2;
    s.withContentLength = i % 2 == 0;  // cut at the delimiter, or passed through by length
    peer.serveMultipart("/mjpg" + std::to_string(i), s);
    std::vector<std::string> all = s.parts;
    all.insert(all.end(), s.parts.begin(), s.parts.end());
    expected.push_back(std::move(all));
  }
  std::vector<std::shared_ptr<OrderChecker>> checkers;
  std::vector<std::shared_ptr<UrlConnection>> conns;
  for (int i = 0; i < kStreams; ++i) {
    checkers.push_back(std::make_shared<OrderChecker>());
    conns.push_back(UrlConnection::start(threadedGet(peer.url("/mjpg" + std::to_string(i))), checkers.back()));
  }
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return std::all_of(checkers.begin(), checkers.end(), [](auto& c) { return c->finished || c->failed; }); },
      60s));
  for (int i = 0; i < kStreams; ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const auto& c = *checkers[i];
    EXPECT_TRUE(c.finished);
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
    ASSERT_EQ(c.parts.size(), expected[i].size());
    for (size_t p = 0; p < c.parts.size(); ++p) EXPECT_TRUE(c.parts[p] == expected[i][p]) << "part " << p;
    EXPECT_GT(c.inPlace, 0u);
    EXPECT_FALSE(conns[i]->isRunning());
  }
}

// A part that fits one hand-over reaches the delegate whole, in one call, whatever libcurl's reads
// cut it into (with a length, as soon as its last byte came; without, once the next part began):
// the owner can read it where it lies. Longer parts come in a few pieces, each byte once.
TEST(UrlConnectionThreadTest, PartsUpToOneHandOverArriveWholeInOneCall) {
  HttpPeer peer;
  constexpr size_t kPiece = 1024 * 1024;  // what the network thread hands over at most at once
  struct Case {
    bool withLength;
    std::vector<size_t> sizes;
  };
  const std::vector<Case> cases = {
      {true, {1, 300, 65536, 262145, 700000, kPiece, 5}},
      {true, {kPiece + 1, 3 * kPiece + 17, 2}},
      {false, {1, 300, 262145, 700000, 3 * kPiece + 17, 5}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    MultipartStream s;
    for (size_t i = 0; i < cases[k].sizes.size(); ++i) {
      std::string p(cases[k].sizes[i], '\0');
      for (size_t b = 0; b < p.size(); ++b) p[b] = static_cast<char>((b * 31 + i * 7 + k) % 251);
      s.parts.push_back(std::move(p));
    }
    s.rounds = 3;  // the buffers of the first round are used again
    s.withContentLength = cases[k].withLength;
    const std::string path = "/m" + std::to_string(k);
    peer.serveMultipart(path, s);
    auto checker = std::make_shared<OrderChecker>();
    auto conn = UrlConnection::start(threadedGet(peer.url(path)), checker);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return checker->finished || checker->failed; }, 60s));
    EXPECT_TRUE(checker->finished);
    EXPECT_TRUE(checker->faults.empty()) << checker->faults.front();
    ASSERT_EQ(checker->parts.size(), 3 * s.parts.size());
    for (size_t p = 0; p < checker->parts.size(); ++p) {
      const std::string& want = s.parts[p % s.parts.size()];
      EXPECT_TRUE(checker->parts[p] == want) << "part " << p;
      const size_t pieces = checker->piecesPerPart[p];
      if (want.size() <= kPiece) {
        EXPECT_EQ(pieces, 1u) << "part " << p;
      }
      EXPECT_LE(pieces, want.size() / kPiece + 2) << "part " << p;
    }
  }
}

// A cancel on the main thread wins over whatever the network thread already handed over.
TEST(UrlConnectionThreadTest, NothingAfterCancelWhileThePartsKeepComing) {
  HttpPeer peer;
  MultipartStream s;
  s.parts = {std::string(100000, 'x'), "small"};
  s.rounds = 0;  // until the client goes
  peer.serveMultipart("/mjpg", s);
  auto checker = std::make_shared<OrderChecker>();
  auto conn = UrlConnection::start(threadedGet(peer.url("/mjpg")), checker);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return checker->parts.size() >= 20; }));
  conn->cancel();
  const size_t seen = checker->parts.size();
  const std::string last = checker->parts.back();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return peer.openConnections() == 0; }));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(checker->parts.size(), seen);
  EXPECT_EQ(checker->parts.back(), last);
  EXPECT_FALSE(checker->finished || checker->failed);
  EXPECT_TRUE(checker->faults.empty());
}

// The main thread is busy (does not run its loop): the network thread stops reading once
// kMaxUndelivered bytes wait, and the stream goes on intact when the main thread is back.
TEST(UrlConnectionThreadTest, BusyMainThreadPausesTheStream) {
  HttpPeer peer;
  MultipartStream s;
  for (int i = 0; i < 96; ++i) s.parts.push_back(std::string(256 * 1024, static_cast<char>('A' + i % 26)));
  peer.serveMultipart("/big", s);
  auto checker = std::make_shared<OrderChecker>();
  auto conn = UrlConnection::start(threadedGet(peer.url("/big")), checker);
  // libcurl hands over at most its buffer (256 KiB) per read, and a read is refused at the limit.
  const size_t bound = UrlConnection::kMaxUndelivered + 256 * 1024;
  size_t most = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (most < UrlConnection::kMaxUndelivered && std::chrono::steady_clock::now() < deadline) {
    most = std::max(most, conn->undeliveredBytes());
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(most, UrlConnection::kMaxUndelivered) << "the network thread never filled its allowance";
  // Paused: it stays within the bound however long the main thread is away.
  for (int i = 0; i < 100; ++i) {
    most = std::max(most, conn->undeliveredBytes());
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_LE(most, bound);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return checker->finished || checker->failed; }, 60s));
  EXPECT_TRUE(checker->finished);
  EXPECT_TRUE(checker->faults.empty());
  ASSERT_EQ(checker->parts.size(), s.parts.size());
  for (size_t p = 0; p < s.parts.size(); ++p) EXPECT_TRUE(checker->parts[p] == s.parts[p]) << "part " << p;
  EXPECT_EQ(conn->undeliveredBytes(), 0u);
}

// A picture the camera sent whole reaches the delegate while the camera waits before the next one:
// nothing of it stays behind on the network thread until more bytes come.
TEST(UrlConnectionThreadTest, APartIsDeliveredWhileTheStreamWaitsForTheNext) {
  HttpPeer peer;
  const std::string picture(100000, 'p');
  std::promise<void> seen;
  std::shared_future<void> seenF = seen.get_future().share();
  peer.handle("/one", [picture, seenF](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=b");
    if (!ex.writeHead(200, f)) return;
    const std::string head = "--b\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(picture.size());
    if (!ex.write(head + "\r\n\r\n" + picture + "\r\n")) return;
    seenF.wait_for(10s);  // the next picture only once the client has this one
    ex.write("--b--\r\n");
  });
  auto checker = std::make_shared<OrderChecker>();
  auto conn = UrlConnection::start(threadedGet(peer.url("/one")), checker);
  const bool whole = platform::RunLoop::main().runUntil(
      [&] { return checker->parts.size() == 1 && checker->parts[0].size() == picture.size(); }, 5s);
  seen.set_value();
  ASSERT_TRUE(whole);
  EXPECT_TRUE(checker->parts[0] == picture);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return checker->finished || checker->failed; }, 10s));
  EXPECT_TRUE(checker->finished);
  EXPECT_TRUE(checker->faults.empty());
}

// Bytes that complete no part still count as activity for the idle time-out (on the main loop's
// clock, here the virtual one), although they wake nobody on the main thread: a long picture that
// trickles in is not timed out while it comes, and is once it stops.
TEST(UrlConnectionThreadTest, BytesWithinAPartKeepTheIdleTimeOutAway) {
  HttpPeer peer;
  std::promise<void> more, end;
  std::shared_future<void> moreF = more.get_future().share(), endF = end.get_future().share();
  peer.handle("/trickle", [moreF, endF](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=b");
    if (!ex.writeHead(200, f)) return;
    if (!ex.write("--b\r\nContent-Type: image/jpeg\r\nContent-Length: 1000\r\n\r\n0123456789")) return;
    if (moreF.wait_for(10s) != std::future_status::ready || !ex.write("abcdefghij")) return;
    endF.wait_for(10s);  // the part stays open until the test is done
  });
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto checker = std::make_shared<OrderChecker>();
  UrlRequest req = threadedGet(peer.url("/trickle"));
  req.timeoutSeconds = 5;
  auto conn = UrlConnection::start(req, checker);
  ASSERT_TRUE(loop.runUntil([&] { return conn->undeliveredBytes() >= 10; }, 10s));
  loop.advance(4000ms);
  more.set_value();
  ASSERT_TRUE(loop.runUntil([&] { return conn->undeliveredBytes() >= 20; }, 10s));
  loop.advance(4000ms);  // 8 s since the start, 4 s since the last bytes
  EXPECT_FALSE(checker->failed);
  loop.advance(1100ms);
  EXPECT_TRUE(checker->failed);
  EXPECT_TRUE(checker->faults.empty());
  conn->cancel();
  end.set_value();
  loop.useVirtualClock(false);
}

// A main thread slower than the stream takes its backlog in slices: work posted meanwhile (a
// timer, a tap, another connection) runs after a slice, not after seconds of queued pictures.
TEST(UrlConnectionThreadTest, ABacklogLeavesTheMainLoopTurnsBetweenSlices) {
  HttpPeer peer;
  MultipartStream s;
  for (int i = 0; i < 2048; ++i) s.parts.push_back(std::string(4096, static_cast<char>('a' + i % 26)));
  peer.serveMultipart("/backlog", s);
  struct SlowChecker : OrderChecker {
    bool slow = true;
    void didReceiveDataInPlace(UrlConnection& c, std::span<uint8_t> b) override {
      OrderChecker::didReceiveDataInPlace(c, b);
      if (slow) std::this_thread::sleep_for(1ms);  // a picture that takes long to show
    }
  };
  auto checker = std::make_shared<SlowChecker>();
  auto conn = UrlConnection::start(threadedGet(peer.url("/backlog")), checker);
  // The main thread is away while the network thread queues half its allowance: 512 parts.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (conn->undeliveredBytes() < UrlConnection::kMaxUndelivered / 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(conn->undeliveredBytes(), UrlConnection::kMaxUndelivered / 2);
  auto& loop = platform::RunLoop::main();
  size_t partsBeforeTurn = 0;
  bool turned = false;
  loop.post([&] {
    partsBeforeTurn = checker->parts.size();
    turned = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return turned; }, 30s));
  EXPECT_LT(partsBeforeTurn, 100u) << "the posted work waited for the backlog";
  checker->slow = false;
  ASSERT_TRUE(loop.runUntil([&] { return checker->finished || checker->failed; }, 60s));
  EXPECT_TRUE(checker->finished);
  EXPECT_TRUE(checker->faults.empty());
  ASSERT_EQ(checker->parts.size(), s.parts.size());
  for (size_t p = 0; p < s.parts.size(); ++p) EXPECT_TRUE(checker->parts[p] == s.parts[p]) << "part " << p;
}
