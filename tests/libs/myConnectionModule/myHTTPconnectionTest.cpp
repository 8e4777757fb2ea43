// One HTTP connection with an owner that only listens (it never disconnects on an event), so the
// connection's own time-out, retry and fallback rules show.
#include <gtest/gtest.h>

#include "ModuleFixture.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "myHTTPconnection.h"
#include "peers/HttpPeer.h"

using tessara::peers::HttpPeer;
using namespace std::chrono_literals;

namespace {

class Listener : public myHTTPconnectionDelegate {
 public:
  std::vector<int64_t> events;
  std::vector<std::string> data;
  void onHTTPConnection(myHTTPconnection&, int64_t e) override { events.push_back(e); }
  void onHTTPConnection(myHTTPconnection&, myBuffer& b) override {
    data.emplace_back(reinterpret_cast<const char*>(b.getBytesPtrAtReadIndex()), b.length());
    b.setReadIndex(b.writeIndex());
  }
};

class HTTPconnectionTest : public VirtualClockTest {
 protected:
  std::shared_ptr<Listener> owner = std::make_shared<Listener>();
  std::shared_ptr<myHTTPconnection> conn = myHTTPconnection::initWithDelegate(owner);
};

}  // namespace

TEST_F(HTTPconnectionTest, StalledFallbackTimesOutAndRetriesThreeTimes) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer tunnel(o);  // https on the tunnel's local port: never answers
  tunnel.misbehave("/", {HttpPeer::Misbehaviour::Stall});
  HttpPeer plain;  // the fallback: never answers either
  plain.misbehave("/", {HttpPeer::Misbehaviour::Stall});
  conn->set_url(tunnel.url("/video.cgi"));
  conn->connectWithURL(tunnel.url("/video.cgi"), 0, std::nullopt, 10, "admin", "pw", 1024, 0, false,
                       plain.url("/video.cgi"));
  ASSERT_TRUE(waitFor([&] { return tunnel.requestCount() == 1; }));
  loop().advance(10s);  // the watchdog: on to the fallback
  EXPECT_EQ(owner->events, std::vector<int64_t>{1});
  ASSERT_TRUE(waitFor([&] { return plain.requestCount() == 1; }));
  // The fired watchdog is not made again: the fallback's own load time-out ends each attempt, and
  // each is retried within half a second, three times.
  for (size_t attempt = 1; attempt <= 4; ++attempt) {
    loop().advance(10s);
    EXPECT_EQ(conn->responseCode(), -1001);
    if (attempt < 4) {
      loop().advance(500ms);
      ASSERT_TRUE(waitFor([&] { return plain.requestCount() == attempt + 1; })) << attempt;
    }
  }
  EXPECT_EQ(owner->events, (std::vector<int64_t>{1, -2, -2, -2, -2, -1}));
  loop().advance(2s);
  EXPECT_EQ(plain.requestCount(), 4u);
  EXPECT_EQ(conn->retryCount(), 4u);
}

TEST_F(HTTPconnectionTest, DisconnectCancelsAScheduledRetry) {
  HttpPeer peer;
  peer.misbehave("/", {HttpPeer::Misbehaviour::Reset});
  conn->set_url(peer.url("/x"));
  conn->connectWithURL(peer.url("/x"), 0, std::nullopt, 10, "admin", "pw", 1024, 0, false);
  ASSERT_TRUE(waitFor([&] { return conn->retryCount() == 1; }));
  conn->disconnect();
  loop().advance(1s);
  loop().runUntil([] { return false; }, 50ms);
  EXPECT_EQ(peer.requestCount(), 1u);
  EXPECT_TRUE(owner->events.empty());
  EXPECT_EQ(conn->_url(), "");
}

TEST_F(HTTPconnectionTest, MultipartPartsEachAfterTheirSuccessor) {
  HttpPeer peer;
  tessara::peers::MultipartStream s;
  s.parts = {"p1", "p2", "p3"};
  peer.serveMultipart("/mjpg", s);
  conn->set_url(peer.url("/mjpg"));
  conn->connectWithURL(peer.url("/mjpg"), 0, std::nullopt, 10, "admin", "pw", 1024, 1, false);
  ASSERT_TRUE(waitFor([&] { return owner->data.size() == 3; }));
  EXPECT_EQ(owner->data, (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_EQ(owner->events, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_TRUE(conn->isMultiPart());
}

namespace {
std::vector<std::string>& traced() {
  static std::vector<std::string> lines;
  return lines;
}
void traceSink(const char* line) {
  traced().emplace_back(line);
}
}  // namespace

// With tracing on, the request's URL, its form body and the answer's header fields are traced;
// the secrets in them (spaces, "&", ";" and quotes included) are not.
TEST_F(HTTPconnectionTest, TraceLinesCarryNoSecrets) {
  HttpPeer peer;
  peer.handle("/login.cgi", [](tessara::peers::HttpExchange& ex) {
    tessara::peers::HttpFields f;
    f.add("Set-Cookie", "sid=Qs1 Qs2; Path=/; HttpOnly");
    ex.respond(200, "ok", "text/plain", f);
  });
  const std::string secret = "Qa1 Qb2&Qc3;Qd4\"Qe5'Qf6";
  const std::string body = "user=admin&password=" + secret + "&remember=1";
  traced().clear();
  mytrace::setSink(&traceSink);
  mytrace::setMask(~0ull);
  conn->set_url(peer.url("/login.cgi"));
  conn->connectWithURL(peer.url("/login.cgi?pw=Qg7%20Qh8&auth_key=Qi9"), myHTTPconnection::kMethodPost,
                       std::vector<uint8_t>(body.begin(), body.end()), 10, "admin", "Qj0 pass", 1024, 0, false);
  const bool answered = waitFor([&] { return !owner->data.empty(); });
  mytrace::setMask(0);
  mytrace::setSink(nullptr);
  ASSERT_TRUE(answered);
  EXPECT_EQ(peer.lastRequest("/login.cgi")->body, body);  // the device still gets it all
  std::string all;
  for (const auto& l : traced()) all += l;
  EXPECT_NE(all.find("postString="), std::string::npos) << all;
  EXPECT_NE(all.find("Set-Cookie: XXX"), std::string::npos) << all;
  EXPECT_NE(all.find("remember=1"), std::string::npos) << all;
  for (const char* piece : {"Qa1", "Qb2", "Qc3", "Qd4", "Qe5", "Qf6", "Qg7", "Qh8", "Qi9", "Qj0", "Qs1", "Qs2"})
    EXPECT_EQ(all.find(piece), std::string::npos) << piece << " in\n" << all;
}
