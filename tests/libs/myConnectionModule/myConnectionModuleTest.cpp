// The connection module against the simulated HTTP peer over real sockets; its timers (watchdog,
// retries) on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ModuleFixture.h"
#include "myConnectionModule.h"
#include "myDebug.h"
#include "peers/HttpPeer.h"
#include "platform/net/DeviceCertificates.h"

using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;
using tessara::peers::MultipartStream;
using namespace std::chrono_literals;

namespace {

// Each test gets its own owner and module. The module is built from the owner, so owner has to
// stay declared first.
class ModuleTest : public VirtualClockTest {
 protected:
  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  std::shared_ptr<myConnectionModule> module = myConnectionModule::initWithDelegate(owner);

  // Stream type 0 asks for one whole body. The time-out of 50 seconds is on the virtual clock, so
  // it cannot expire in a test that does not advance it that far.
  void get(const std::string& url, int64_t streamType = 0, double timeout = 50) {
    module->connectWithURL(url, timeout, "admin", "secret", 1024, streamType, "get", std::nullopt);
  }
};

std::string jpeg(int i, size_t n = 3000) {
  std::string s(n, static_cast<char>('a' + i % 26));
  s[0] = '\xff';
  s[1] = '\xd8';
  return s;
}

}  // namespace

TEST_F(ModuleTest, SingleRequestDeliversBodyOnceAndFreesSlot) {
  HttpPeer peer;
  peer.serveText("/common/info.cgi", "model=cam\nversion=1.0\n");
  get(peer.url("/common/info.cgi"));
  // The slot is taken inside the call, before the loop has done any socket work.
  EXPECT_EQ(module->openConnections(), 1u);
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies, std::vector<std::string>{"model=cam\nversion=1.0\n"});
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, 0);
  EXPECT_EQ(owner->events[0].code, 200);
  EXPECT_EQ(owner->events[0].url, peer.url("/common/info.cgi"));
  // The request has freed its slot by the time the body has been handed over; nobody has to close
  // it.
  EXPECT_EQ(module->openConnections(), 0u);
  auto seen = peer.lastRequest("/common/info.cgi");
  EXPECT_EQ(seen->method, "GET");
  EXPECT_EQ(seen->header("Referer"), peer.baseUrl() + "/");
}

// An answer without content still calls the body operation, with zero bytes. An owner waiting for
// its answer would otherwise never hear that the request ended.
TEST_F(ModuleTest, EmptyBodyIsStillAnAnswerAndFreesTheSlot) {
  HttpPeer peer;
  peer.serveText("/config/stream_info.cgi", "");
  get(peer.url("/config/stream_info.cgi"));
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies, std::vector<std::string>{""});
  EXPECT_EQ(owner->count(0), 1u);
  EXPECT_EQ(module->openConnections(), 0u);
}

TEST_F(ModuleTest, PostSendsFormBody) {
  HttpPeer peer;
  // The peer sends the received body back, so the answer shows that the form arrived unchanged.
  peer.handle("/set.cgi", [](HttpExchange& ex) { ex.respond(200, "ok=" + ex.request().body); });
  const std::string form = "a=1&b=two";
  module->connectWithURL(peer.url("/set.cgi"), 50, "admin", "secret", 512, 0, "POST",
                         std::vector<uint8_t>(form.begin(), form.end()));
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies[0], "ok=" + form);
  auto seen = peer.lastRequest("/set.cgi");
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen->header("Content-Length"), std::to_string(form.size()));
}

// A complete answer with another status counts as a failure: event -1 with the status as its code,
// and the body is not delivered.
TEST_F(ModuleTest, StatusOtherThan200IsEventMinusOneAndFreesSlot) {
  HttpPeer peer;
  peer.serveText("/missing", "nope", 404);
  peer.misbehave("/refused", {HttpPeer::Misbehaviour::WrongStatus, 499});
  for (auto [path, code] : {std::pair{"/missing", 404}, std::pair{"/refused", 499}}) {
    owner->events.clear();
    get(peer.url(path));
    ASSERT_TRUE(waitFor([&] { return !owner->events.empty(); })) << path;
    // The condition is never true, so the loop runs for the full 50 ms; a second event or a late
    // body would be recorded in that time.
    loop().runUntil([] { return false; }, 50ms);
    ASSERT_EQ(owner->events.size(), 1u) << path;
    EXPECT_EQ(owner->events[0].event, -1);
    EXPECT_EQ(owner->events[0].code, code);
    EXPECT_TRUE(owner->bodies.empty());
    EXPECT_EQ(module->openConnections(), 0u) << path;
  }
}

TEST_F(ModuleTest, BodyLargerThanReceiveBufferIsDeliveredWhole) {
  HttpPeer peer;
  std::string big(3 * 1024 * 1024, '\0');
  // The first term alone repeats every 256 bytes, so two swapped blocks of 4096 could look the
  // same. The second term changes from block to block and makes such an error visible.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 12));
  peer.serveText("/snapshot.jpg", big, 200, "image/jpeg");
  get(peer.url("/snapshot.jpg"));
  // An error event ends the wait as well, so a failed transfer is seen at once and not after the
  // full waiting time.
  ASSERT_TRUE(
      waitFor([&] { return !owner->bodies.empty() || (!owner->events.empty() && owner->events.back().event < 0); }));
  ASSERT_EQ(owner->bodies.size(), 1u);
  EXPECT_EQ(owner->bodies[0].size(), big.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print three megabytes.
  EXPECT_TRUE(owner->bodies[0] == big);
}

TEST_F(ModuleTest, BodyPastTheLimitIsAnErrorNotACutSuccess) {
  HttpPeer peer;
  // One byte over the limit is the smallest body that has to fail. Cut at the limit and reported
  // as a success, it would look like a complete answer.
  const size_t tooMuch = myHTTPconnection::kDefaultMaxBodySize + 1;
  peer.misbehave("/huge", {HttpPeer::Misbehaviour::OversizeBody, 0, tooMuch});
  get(peer.url("/huge"));
  ASSERT_TRUE(waitFor([&] { return owner->count(-1) > 0; }, 20s));
  EXPECT_TRUE(owner->bodies.empty());
  EXPECT_EQ(owner->events.back().code, -1103);
  EXPECT_EQ(module->openConnections(), 0u);
}

TEST_F(ModuleTest, MultipartSplitAtEveryByteOfItsPartHeadersDeliversEveryPartWhole) {
  const std::string boundary = "myboundary";
  const std::string partHead = "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: ";
  std::vector<std::string> parts;
  // One part per split position: part i is written in two chunks split at byte i of its header.
  const size_t headLen = partHead.size() + 4 + 4;  // + "3000" + "\r\n\r\n"
  // The header is 56 + 8 = 64 bytes long, so the positions 0 to 64 give 65 parts. Position 0 sends
  // nothing first, and position 64 cuts exactly between header and picture.
  for (size_t i = 0; i <= headLen; ++i) parts.push_back(jpeg(static_cast<int>(i)));
  // Declared after what its handler reads, so it stops (and its handler ends) before they go: the
  // handler may still be on its last part when the test has all it needs.
  HttpPeer peer;
  peer.handle("/video/mjpg.cgi", [&](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=" + boundary);
    ex.writeHead(200, f);
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string bytes = partHead + std::to_string(parts[i].size()) + "\r\n\r\n" + parts[i] + "\r\n";
      // A failed write means the client has gone, so the handler ends.
      if (!ex.write(std::string_view(bytes).substr(0, i))) return;
      ex.sleepFor(2ms);  // the peer's pacing, so the client reads the two chunks apart
      if (!ex.write(std::string_view(bytes).substr(i))) return;
    }
    ex.endParts(boundary);
  });
  std::vector<std::string> got;
  owner->onBuffer = [&](myBuffer& b) {
    got.emplace_back(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
    b.setReadIndex(b.writeIndex());
  };
  get(peer.url("/video/mjpg.cgi"), 1);
  ASSERT_TRUE(waitFor([&] { return got.size() == parts.size(); }, 20s)) << got.size();
  EXPECT_EQ(got, parts);  // the last one too: flushed when the stream ends
  // A stream reports event 0 once for each part, not once for the connection.
  EXPECT_EQ(owner->count(0), parts.size());
  EXPECT_EQ(owner->count(-1), 0u);
  EXPECT_EQ(module->openConnections(), 1u);  // a stream keeps its slot until closed
  // The stream has to end here, because onBuffer refers to locals of this test while the module
  // lives until the fixture goes.
  module->disconnect();
}

// The first delivery leaves "BBBB" unread. The next part is put behind it, so the owner sees eight
// bytes again, the old four first.
TEST_F(ModuleTest, PartialFrameLeftInBufferIsKeptForNextDelivery) {
  HttpPeer peer;
  MultipartStream s;
  s.parts = {"AAAABBBB", "CCCC"};
  peer.serveMultipart("/mjpg", s);
  std::vector<std::string> seen;
  owner->onBuffer = [&](myBuffer& b) {
    seen.emplace_back(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
    b.setReadIndex(b.readIndex() + 4);  // consume only four bytes each time
  };
  get(peer.url("/mjpg"), 1);
  ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0], "AAAABBBB");
  EXPECT_EQ(seen[1], "BBBBCCCC");
  module->disconnect();
}

// A picture stream's parts are read where the network thread put them; whatever the owner does with
// a delivery (leave bytes, pack, trim, disconnect), the next one is what it would be had each part
// been copied into the connection's buffer first.
TEST_F(ModuleTest, WhatTheOwnerLeavesOfAPartComesFirstInTheNext) {
  struct Case {
    const char* name;
    // Does what an owner might do with a delivery; the second argument counts the deliveries from
    // zero.
    std::function<void(myBuffer&, size_t delivery)> take;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"four bytes, then pack as a stream parser does",
       [](myBuffer& b, size_t) {
         // Takes four bytes each time: "BBBB" is left for the second delivery and "CCCC" for the
         // third. The pack() moves the rest to the front and must not change what comes next.
         b.setReadIndex(b.readIndex() + 4);
         b.pack();
       },
       {"AAAABBBB", "BBBBCCCC", "CCCCDDDDDD"}},
      {"nothing of the first",
       [](myBuffer& b, size_t i) {
         // The first part stays unread as a whole, so the second delivery has all twelve bytes;
         // these are taken, and the third part comes alone.
         if (i > 0) b.setReadIndex(b.writeIndex());
       },
       {"AAAABBBB", "AAAABBBBCCCC", "DDDDDD"}},
      {"trims the end, then takes the rest",
       [](myBuffer& b, size_t) {
         // Moving writeIndex back discards the last two bytes. They do not return in the next
         // delivery, which is why "CCCC" stands alone.
         b.setWriteIndex(b.writeIndex() - 2);
         b.setReadIndex(b.writeIndex());
       },
       {"AAAABBBB", "CCCC", "DDDDDD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpPeer peer;
    MultipartStream s;
    s.parts = {"AAAABBBB", "CCCC", "DDDDDD"};
    peer.serveMultipart("/mjpg", s);
    std::vector<std::string> seen;
    owner->onBuffer = [&](myBuffer& b) {
      seen.emplace_back(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
      // The delivery has just been added to seen, so its index is the size less one.
      c.take(b, seen.size() - 1);
    };
    get(peer.url("/mjpg"), 1);
    ASSERT_TRUE(waitFor([&] { return seen.size() == c.expected.size(); }));
    EXPECT_EQ(seen, c.expected);
    // Frees the slot and ends this stream before the next case replaces onBuffer and seen.
    module->disconnect();
  }
}

// The owner ends the stream from inside a delivery it has not read to the end: nothing follows.
TEST_F(ModuleTest, DisconnectInsideAPartDeliveryEndsTheStream) {
  HttpPeer peer;
  MultipartStream s;
  // The first part is large and hardly read, so there is plenty left to deliver at the moment of
  // the disconnect.
  s.parts = {std::string(200000, 'a'), std::string(100, 'b')};
  s.rounds = 0;  // until the client goes
  peer.serveMultipart("/mjpg", s);
  size_t deliveries = 0;
  owner->onBuffer = [&](myBuffer& b) {
    ++deliveries;
    b.setReadIndex(b.readIndex() + 10);
    module->disconnect();
  };
  get(peer.url("/mjpg"), 1);
  ASSERT_TRUE(waitFor([&] { return deliveries > 0; }));
  // The peer would send for ever, so its connection can only go because the client closed it.
  ASSERT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
  // Runs whatever is still queued, so that a delivery made after the disconnect would be counted.
  loop().runUntilIdle();
  EXPECT_EQ(deliveries, 1u);
}

// This owner has no buffer operation. It gets the first part through the body operation, and the
// module then closes the stream, since the owner could not take the rest.
TEST_F(ModuleTest, StreamToBodyOnlyOwnerEndsAfterFirstDelivery) {
  HttpPeer peer;
  MultipartStream s;
  s.parts = {"one", "two", "three"};
  s.rounds = 0;
  s.interval = 5ms;
  peer.serveMultipart("/mjpg", s);
  auto bodyOwner = std::make_shared<BodyOnlyOwner>();
  auto m = myConnectionModule::initWithDelegate(bodyOwner);
  m->connectWithURL(peer.url("/mjpg"), 50, "admin", "secret", 1024, 1, "get", std::nullopt);
  ASSERT_TRUE(waitFor([&] { return !bodyOwner->bodies.empty(); }));
  EXPECT_EQ(bodyOwner->bodies[0], "one");
  EXPECT_EQ(m->openConnections(), 0u);
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
}

// The same endless source is asked for twice: as a single request, which ends with its first
// chunk, and as a stream, which runs until its slot is closed.
TEST_F(ModuleTest, IncrementalStreamDeliversChunksAndStopsWhenClosed) {
  HttpPeer peer;
  peer.serveEndlessChunked("/h264", std::string(4096, 'h'), 1ms, "video/ACVS-H264");
  // Stream type 0, but the content type asks for chunk-by-chunk delivery.
  get(peer.url("/h264"), 0);
  // A single request's owner takes its first chunk as the body, which ends the request.
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(module->openConnections(), 0u);
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
  EXPECT_EQ(owner->bodies.size(), 1u);

  owner->bodies.clear();
  get(peer.url("/h264"), 2);
  ASSERT_TRUE(waitFor([&] { return owner->streamed.size() >= 64 * 1024; }));
  // Holds the connection through the call that removes it from the module.
  const auto slot = module->connectionAt(0);
  ASSERT_TRUE(slot);
  module->disconnectCurrentConnection(slot.get());
  // Read straight after the close; the bytes may not grow any more, even when the loop has run
  // everything left.
  const size_t atClose = owner->streamed.size();
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
  loop().runUntilIdle();
  EXPECT_EQ(owner->streamed.size(), atClose);
  EXPECT_EQ(module->openConnections(), 0u);
}

// One row of the table below: the scheme the peer asks for, the password the client uses and
// whether it is the right one.
struct ChallengeCase {
  HttpPeer::Auth scheme;
  const char* password;
  bool ok;
};

class ModuleAuthTest : public ModuleTest, public ::testing::WithParamInterface<ChallengeCase> {};

TEST_P(ModuleAuthTest, DeviceAccountAnswersTheChallenge) {
  const auto c = GetParam();
  HttpPeer peer;
  peer.requireAuth(c.scheme, "admin", "secret");
  peer.serveText("/config/datetime.cgi", "time=1");
  module->connectWithURL(peer.url("/config/datetime.cgi"), 50, "admin", c.password, 512, 0, "get", std::nullopt);
  if (c.ok) {
    ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); })) << owner->events.size();
    EXPECT_EQ(owner->bodies[0], "time=1");
    // The first request is challenged and the second carries the answer.
    EXPECT_EQ(peer.requestCount("/config/datetime.cgi"), 2u);
  } else {
    // Refused every time: the first try and three retries, each answered once, then -1.
    ASSERT_TRUE(pumpVirtual([&] { return owner->count(-1) > 0; }, 100ms));
    EXPECT_TRUE(owner->bodies.empty());
    // Four tries of two requests each make eight.
    EXPECT_EQ(peer.requestCount("/config/datetime.cgi"), 8u);
    EXPECT_EQ(owner->events.back().code, -1012);
    for (const auto& r : peer.requests()) EXPECT_EQ(r.authorized, false);
  }
  EXPECT_EQ(module->openConnections(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Challenges, ModuleAuthTest,
                         ::testing::Values(ChallengeCase{HttpPeer::Auth::Digest, "secret", true},
                                           ChallengeCase{HttpPeer::Auth::Digest, "wrong", false},
                                           ChallengeCase{HttpPeer::Auth::Basic, "secret", true},
                                           ChallengeCase{HttpPeer::Auth::Basic, "wrong", false}));

// Covers a peer that never answers and one that stops within the body. Both must end with event -2
// when the ten seconds are over, and free the slot.
TEST_F(ModuleTest, WatchdogEndsAStalledRequestWithMinusTwo) {
  HttpPeer peer;
  peer.misbehave("/stall", {HttpPeer::Misbehaviour::Stall});
  peer.misbehave("/slowbody", {HttpPeer::Misbehaviour::StallBody, 0, 1000});
  for (const char* path : {"/stall", "/slowbody"}) {
    owner->events.clear();
    get(peer.url(path), 0, 10);
    // The request has to be with the peer before the clock moves, so that the time-out meets a
    // request under way.
    ASSERT_TRUE(waitFor([&] { return peer.requestCount(path) == 1; }));
    if (std::string(path) == "/slowbody") {
      // Here the head has already arrived and was reported with event 0; the watchdog must still
      // end the request.
      ASSERT_TRUE(waitFor([&] { return owner->count(0) == 1; }));
    }
    // Stops 100 ms short of the ten seconds, where nothing may have happened; the next step
    // reaches the limit exactly.
    loop().advance(9900ms);
    EXPECT_EQ(owner->count(-2), 0u) << path;
    loop().advance(100ms);
    ASSERT_EQ(owner->count(-2), 1u) << path;
    EXPECT_EQ(module->openConnections(), 0u);
    EXPECT_TRUE(owner->bodies.empty());
    // No retry follows a watchdog time-out.
    loop().advance(2s);
    loop().runUntil([] { return false; }, 50ms);
    EXPECT_EQ(peer.requestCount(path), 1u);
  }
}

TEST_F(ModuleTest, ThreeRetriesThenMinusOneOnAPeerThatDropsEveryConnection) {
  HttpPeer peer;
  peer.misbehave("/flaky", {HttpPeer::Misbehaviour::Reset});
  get(peer.url("/flaky"));
  ASSERT_TRUE(waitFor([&] { return peer.requestCount("/flaky") == 1; }));
  // Three retries, each within half a second of the failure before it, then event -1. The clock
  // moves in small steps with the sockets served in between: a failure is taken in (and its retry
  // scheduled) whenever the reset arrives, so the test does not assume it lands between steps.
  const auto start = loop().now();
  ASSERT_TRUE(pumpVirtual([&] { return owner->count(-1) == 1; }, 20ms, 400));
  // Three waits of at most 500 ms, plus one clock step of 20 ms for each of the four attempts:
  // 1580 ms at the most.
  EXPECT_LE(loop().now() - start, 3 * 500ms + 4 * 20ms);
  // The first try and its three retries; the owner hears only of the last failure.
  EXPECT_EQ(peer.requestCount("/flaky"), 4u);
  EXPECT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(module->openConnections(), 0u);
  loop().advance(2s);
  EXPECT_EQ(peer.requestCount("/flaky"), 4u);
}

TEST_F(ModuleTest, RetryRecoversWhenThePeerComesBack) {
  HttpPeer peer;
  // The final 2 limits the misbehaviour to two requests, so the third, which is the second retry,
  // gets the normal answer.
  peer.misbehave("/once", {HttpPeer::Misbehaviour::Reset, 500, 0, 2});
  peer.serveText("/once", "back");
  get(peer.url("/once"));
  ASSERT_TRUE(pumpVirtual([&] { return !owner->bodies.empty(); }, 100ms));
  EXPECT_EQ(owner->bodies[0], "back");
  EXPECT_EQ(peer.requestCount("/once"), 3u);
}

TEST_F(ModuleTest, SecureFailureOnTunnelPortFallsBackToPlainHttp) {
  HttpPeer plain;
  plain.serveText("/common/info.cgi", "plain answer");
  // https on a port that speaks plain HTTP: the TLS handshake fails at once.
  const std::string https = "https://127.0.0.1:" + std::to_string(plain.port()) + "/common/info.cgi";
  // The last argument is the address to use when the secure one fails.
  module->connectWithURL(https, 50, "admin", "secret", 512, 0, "get", std::nullopt, plain.url("/common/info.cgi"));
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies[0], "plain answer");
  // The failed handshake is not reported: the owner sees one event, that of the plain answer.
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, 0);
  EXPECT_EQ(plain.requestCount("/common/info.cgi"), 1u);
}

// A secure request that gets no answer in time is repeated at the fallback address. Event 1 tells
// the owner of the move, and the body then comes from the plain peer.
TEST_F(ModuleTest, TunnelTimeoutMovesToFallbackWithEventOne) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer secure(o);
  secure.misbehave("/", {HttpPeer::Misbehaviour::Stall});
  HttpPeer plain;
  plain.serveText("/common/info.cgi", "via http");
  module->connectWithURL(secure.url("/common/info.cgi"), 10, "admin", "secret", 512, 0, "get", std::nullopt,
                         plain.url("/common/info.cgi"));
  ASSERT_TRUE(waitFor([&] { return secure.requestCount() == 1; }));
  loop().advance(10s);
  // The fallback's own event may already have been recorded, so only the first one is certain
  // here.
  ASSERT_GE(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, 1);
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies[0], "via http");
  EXPECT_EQ(module->openConnections(), 0u);
}

// The same stall as above, but the address names localhost. A time-out is then final: the owner
// gets -2 and the plain peer is never asked.
TEST_F(ModuleTest, TimeoutOnOtherHostIsMinusTwoEvenWithFallback) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer secure(o);
  secure.misbehave("/", {HttpPeer::Misbehaviour::Stall});
  HttpPeer plain;
  plain.serveText("/x", "never");
  module->connectWithURL("https://localhost:" + std::to_string(secure.port()) + "/x", 10, "admin", "secret", 512, 0,
                         "get", std::nullopt, plain.url("/x"));
  ASSERT_TRUE(waitFor([&] { return secure.requestCount() == 1; }));
  loop().advance(10s);
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, -2);
  EXPECT_EQ(plain.requestCount(), 0u);
}

TEST_F(ModuleTest, FallbackUrlBelongsToItsRequestOnly) {
  HttpPeer peer;
  // A stalled peer keeps both requests open, so their connections can be inspected.
  peer.misbehave("/", {HttpPeer::Misbehaviour::Stall});
  module->connectWithURL(peer.url("/a"), 50, "admin", "secret", 512, 0, "get", std::nullopt, peer.url("/fallback"));
  get(peer.url("/b"));
  ASSERT_EQ(module->openConnections(), 2u);
  EXPECT_EQ(module->connectionAt(0)->_strHttpURL(), peer.url("/fallback"));
  // The second request was made without a fallback and must not take over the one given before it.
  EXPECT_EQ(module->connectionAt(1)->_strHttpURL(), "");
  module->disconnect();
  EXPECT_EQ(module->openConnections(), 0u);
}

// Fills all the slots with stalled streams. One more request is refused without reaching the peer;
// after one slot is released, the same request succeeds.
TEST_F(ModuleTest, ThirtyTwoSlotsAndTheThirtyThirdRefused) {
  HttpPeer peer;
  peer.misbehave("/stream", {HttpPeer::Misbehaviour::Stall});
  peer.serveText("/after", "accepted again");
  // The query makes each address different, yet the peer counts them all under "/stream".
  for (int i = 0; i < 32; ++i) get(peer.url("/stream?n=" + std::to_string(i)), 1);
  EXPECT_EQ(module->openConnections(), 32u);
  ASSERT_TRUE(waitFor([&] { return peer.requestCount("/stream") == 32; }));
  get(peer.url("/after"));
  // The loop has not run since the call, so the refusal comes from inside connectWithURL. Code 0
  // tells that no answer was received.
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, -1);
  EXPECT_EQ(owner->events[0].code, 0);
  EXPECT_EQ(owner->events[0].url, peer.url("/after"));
  EXPECT_EQ(peer.requestCount("/after"), 0u);
  // A slot in the middle is freed, so the next request has to find a gap and not just the end.
  module->disconnectCurrentConnection(module->connectionAt(7).get());
  EXPECT_EQ(module->openConnections(), 31u);
  get(peer.url("/after"));
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  EXPECT_EQ(owner->bodies[0], "accepted again");
  module->disconnect();
  // The stalled streams are gone; only the idle keep-alive connection of "/after" may remain.
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() <= 1; }));
}

// Without an address no slot is taken: event -1 with code 0 and an empty address comes back before
// the call returns.
TEST_F(ModuleTest, RequestWithoutUrlIsRefusedAtOnce) {
  module->connectWithURL(std::nullopt, 50, "admin", "secret", 512, 0, "get", std::nullopt);
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].event, -1);
  EXPECT_EQ(owner->events[0].code, 0);
  EXPECT_EQ(owner->events[0].url, "");
  EXPECT_EQ(module->openConnections(), 0u);
}

TEST_F(ModuleTest, ReleasingTheModuleClosesItsStreams) {
  HttpPeer peer;
  peer.serveEndlessChunked("/audio", std::string(512, 'a'), 2ms);
  get(peer.url("/audio"), 3);
  ASSERT_TRUE(waitFor([&] { return !owner->streamed.empty(); }));
  // Gives up the test's only reference without calling disconnect(), so the closing has to come
  // from the module's own end.
  module.reset();
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
}

// The referer is the address up to and including the first slash after host and port. The two rows
// without a path or without a port give an empty one.
TEST(myHTTPconnectionReferer, Table) {
  struct Case {
    const char* url;
    const char* referer;
  };
  for (const auto& c :
       {Case{"http://192.168.0.20:80/video/mjpg.cgi", "http://192.168.0.20:80/"}, Case{"https://10.0.0.5:443", ""},
        Case{"http://h/x", ""}, Case{"http://10.0.0.5:80/a/b", "http://10.0.0.5:80/"}})
    EXPECT_EQ(myHTTPconnection::refererFor(c.url), c.referer) << c.url;
}

// Sends one request with logging on and reads the log back: address details and stream type may be
// written, the password may not.
TEST_F(ModuleTest, SetupLogWritesTheRequestWithoutThePassword) {
  const std::string path = myDebug::initLogger();
  ASSERT_FALSE(path.empty());
  HttpPeer peer;
  peer.serveText("/set.cgi", "ok");
  // Logging is switched on for this module and has to be on before the request it should record.
  module->setIsSetupLoggingActivate(true);
  const std::string form = "ssid=home";
  module->connectWithURL(peer.url("/set.cgi"), 50, "admin", "TopSecret1", 512, 0, "post",
                         std::vector<uint8_t>(form.begin(), form.end()));
  ASSERT_TRUE(waitFor([&] { return !owner->bodies.empty(); }));
  myDebug::flushLogger();
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  myDebug::removeLogger();
  EXPECT_NE(text.find("C["), std::string::npos) << text;
  // Both checks belong together: the mask shows that something was written in place of a hidden
  // value, and the last check that the password itself is absent.
  EXPECT_NE(text.find("XXX"), std::string::npos) << text;
  EXPECT_NE(text.find("streamType=0"), std::string::npos) << text;
  EXPECT_EQ(text.find("TopSecret1"), std::string::npos) << text;
}

// Picture streams are moved and cut on the network thread; each owner is still called on the
// main thread with its stream's pictures, one by one and in order, however many streams run at
// once (part lengths announced or not). Also run under ThreadSanitizer.
TEST_F(ModuleTest, ManyPictureStreamsDeliverInOrderOnTheMainThread) {
  HttpPeer peer;
  constexpr int kStreams = 8;
  std::vector<std::vector<std::string>> sent(kStreams);
  for (int i = 0; i < kStreams; ++i) {
    MultipartStream s;
    // Part p is 3000 + p * 997 bytes long, from 3000 up to 41883, so parts are cut at many
    // different places.
    for (int p = 0; p < 40; ++p) s.parts.push_back(jpeg(i * 1000 + p) + std::string(static_cast<size_t>(p * 997), 'x'));
    // Even streams announce the length of each part and odd ones do not, so both ways of finding a
    // part's end run side by side.
    s.withContentLength = i % 2 == 0;
    sent[i] = s.parts;
    peer.serveMultipart("/video/mjpg" + std::to_string(i) + ".cgi", s);
  }
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::shared_ptr<RecordingOwner>> owners;
  std::vector<std::shared_ptr<myConnectionModule>> modules;
  // Sized before the callbacks are made, so the element each of them writes to does not move.
  std::vector<std::vector<std::string>> got(kStreams);
  bool offMain = false;
  for (int i = 0; i < kStreams; ++i) {
    owners.push_back(std::make_shared<RecordingOwner>());
    // The index is captured by value, since the callback runs long after this round of the loop
    // has ended.
    owners.back()->onBuffer = [&, i](myBuffer& b) {
      offMain = offMain || std::this_thread::get_id() != mainThread;
      got[i].emplace_back(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
      b.setReadIndex(b.writeIndex());
    };
    modules.push_back(myConnectionModule::initWithDelegate(owners.back()));
    modules.back()->connectWithURL(peer.url("/video/mjpg" + std::to_string(i) + ".cgi"), 50, "admin", "secret", 65536,
                                   1, "get", std::nullopt);
  }
  ASSERT_TRUE(waitFor(
      [&] {
        // Done when each stream has at least as many pictures as were sent; too many would show in
        // the comparison below.
        for (int i = 0; i < kStreams; ++i)
          if (got[i].size() < sent[i].size()) return false;
        return true;
      },
      60s));
  EXPECT_FALSE(offMain);
  for (int i = 0; i < kStreams; ++i) {
    EXPECT_TRUE(got[i] == sent[i]) << "stream " << i;
    EXPECT_EQ(owners[i]->count(0), sent[i].size()) << "stream " << i;
    EXPECT_EQ(owners[i]->count(-1), 0u) << "stream " << i;
    // Ends the stream before the locals its callback refers to are gone.
    modules[i]->disconnect();
  }
}
