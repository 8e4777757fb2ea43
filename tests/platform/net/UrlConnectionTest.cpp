// URL loads against the simulated HTTP peer over real sockets, each test with the transfer on the
// main run loop and again on the network thread (the delegate is on the main run loop in both).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "peers/HttpPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/net/DeviceCertificates.h"
#include "platform/net/ProcessNetwork.h"
#include "platform/net/UrlConnection.h"
#include "platform/net/UrlLoader.h"

using namespace platform::net;
using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;
using tessara::peers::MultipartStream;
using namespace std::chrono_literals;

namespace {

// Runs URL loads against a local HTTP peer and checks what the delegate is told about status,
// bodies, authentication, redirects, timeouts and certificate trust. A test sets up handlers on an
// HttpPeer, builds a request with get, starts a connection with a shared Recorder and runs the
// main loop through waitFor until the Recorder is done. The fixtures set gNetworkThread before the
// test body, so get must be called inside it, and they reset the shared state afterwards. The
// UrlLoader tests use the blocking call on a worker thread instead and need no Recorder.
struct Recorder : UrlConnectionDelegate {
  std::vector<UrlResponse> responses;
  std::vector<std::string> bodies;  // one per response
  bool finished = false;
  std::optional<UrlError> error;
  std::function<void(UrlConnection&)> onData;

  void didReceiveResponse(UrlConnection&, const UrlResponse& r) override {
    responses.push_back(r);
    bodies.emplace_back();
  }
  void didReceiveData(UrlConnection& c, std::span<const uint8_t> b) override {
    // Data arriving before any response gets a body of its own, since back() on an empty list is
    // undefined.
    if (bodies.empty()) bodies.emplace_back();
    bodies.back().append(reinterpret_cast<const char*>(b.data()), b.size());
    // The hook runs after the bytes are appended, so it sees a body size that includes them.
    if (onData) onData(c);
  }
  void didFinishLoading(UrlConnection&) override { finished = true; }
  void didFailWithError(UrlConnection&, const UrlError& e) override { error = e; }
  // A cancelled connection reports neither end, so waiting for done() after a cancel would run
  // into waitFor's time limit.
  bool done() const { return finished || error.has_value(); }
};

// Whether get() asks for the network thread; set per test by the fixtures.
bool gNetworkThread = false;

// The delegate is called on the main run loop, so a wait has to keep that loop running; merely
// blocking would stop the very callbacks it waits for. The result is false when the time runs out
// first.
bool waitFor(const std::function<bool()>& pred, std::chrono::seconds t = 10s) {
  return platform::RunLoop::main().runUntil(pred, t);
}

UrlRequest get(const std::string& url) {
  UrlRequest r;
  r.url = url;
  // Longer than waitFor's 10 seconds on purpose of the checks: a request that hangs fails the wait
  // before its own time-out could pass for a proper ending.
  r.timeoutSeconds = 20;
  r.onNetworkThread = gNetworkThread;
  return r;
}

class UrlConnectionBase : public ::testing::Test {
 protected:
  // The main run loop and gNetworkThread outlive each test, so both go back to their defaults
  // here. This also runs after a failed ASSERT, where lines at the end of the test body would be
  // skipped.
  void TearDown() override {
    platform::RunLoop::main().useVirtualClock(false);
    gNetworkThread = false;
  }
};

class UrlConnectionTest : public UrlConnectionBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { gNetworkThread = GetParam(); }
};

// These become part of the test names, where the framework takes letters and digits but no spaces
// or punctuation.
std::string loopName(bool networkThread) {
  return networkThread ? "NetworkThread" : "MainLoop";
}

}  // namespace

TEST_P(UrlConnectionTest, WholeRequestDeliversStatusHeadersAndBody) {
  HttpPeer peer;
  // The handler returns the query parameter in a header and the method in the body, so one reply
  // shows that both got there and that both parts of the answer came back.
  peer.handle("/cgi", [](HttpExchange& ex) {
    HttpFields f;
    f.add("X-Reply", ex.request().param("a").value_or("?"));
    ex.respond(200, "hello " + ex.request().method, "text/plain", f);
  });
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/cgi?a=1"));
  req.headers.add("Referer", peer.baseUrl() + "/");
  auto conn = UrlConnection::start(req, rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  ASSERT_TRUE(rec->finished);
  ASSERT_EQ(rec->responses.size(), 1u);
  EXPECT_EQ(rec->responses[0].statusCode, 200);
  EXPECT_EQ(rec->responses[0].header("X-Reply"), "1");
  EXPECT_EQ(rec->bodies[0], "hello GET");
  EXPECT_EQ(peer.lastRequest("/cgi")->header("Referer"), peer.baseUrl() + "/");
}

TEST_P(UrlConnectionTest, PostSendsBodyWithFormType) {
  HttpPeer peer;
  peer.handle("/set", [](HttpExchange& ex) { ex.respond(200, ex.request().body); });
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/set"));
  req.method = "POST";
  req.headers.add("Content-Type", "application/x-www-form-urlencoded");
  // The length is set by hand and must agree with the body: "a=1&b=2" is 7 bytes.
  req.headers.add("Content-Length", "7");
  const std::string body = "a=1&b=2";
  req.body.assign(body.begin(), body.end());
  auto conn = UrlConnection::start(req, rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  EXPECT_EQ(rec->bodies.at(0), body);
  auto seen = peer.lastRequest("/set");
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen->header("Content-Length"), "7");
}

TEST_P(UrlConnectionTest, MultipartStreamGivesOneResponsePerPart) {
  HttpPeer peer;
  MultipartStream s;
  // The 70000-byte part is there to arrive in several pieces, which must all be appended to one
  // body without opening a new response.
  s.parts = {"first-jpeg", std::string(70000, 'x'), "third"};
  peer.serveMultipart("/mjpg", s);
  auto rec = std::make_shared<Recorder>();
  auto conn = UrlConnection::start(get(peer.url("/mjpg")), rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  ASSERT_TRUE(rec->finished);
  ASSERT_EQ(rec->responses.size(), 3u);
  // Each part gets a response of its own, numbered from 0, that repeats the status and headers of
  // the whole reply; the part's own headers are kept apart in partHeaders, so the two Content-Type
  // values do not mix.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec->responses[i].partIndex, i);
    EXPECT_EQ(rec->responses[i].statusCode, 200);
    EXPECT_TRUE(rec->responses[i].header("Content-Type").starts_with("multipart/x-mixed-replace"));
    EXPECT_EQ(rec->responses[i].partHeaders.get("Content-Type"), "image/jpeg");
    EXPECT_EQ(rec->bodies[i], s.parts[i]);
  }
}

TEST_P(UrlConnectionTest, EndlessChunkedStreamCancelledMidway) {
  HttpPeer peer;
  peer.serveEndlessChunked("/live", std::string(1000, 'a'), 1ms);
  auto rec = std::make_shared<Recorder>();
  std::shared_ptr<UrlConnection> conn;
  size_t atCancel = 0;
  // rec is captured by reference: a copy of the shared pointer inside its own onData would keep
  // the Recorder alive for good.
  rec->onData = [&](UrlConnection& c) {
    // Testing atCancel keeps the recorded size at the value of the first cancel, so a later
    // delivery would show up as a larger body.
    if (rec->bodies[0].size() >= 20000 && atCancel == 0) {
      atCancel = rec->bodies[0].size();
      c.cancel();  // from inside the data callback
    }
  };
  conn = UrlConnection::start(get(peer.url("/live")), rec);
  ASSERT_TRUE(waitFor([&] { return atCancel > 0; }));
  // The peer sees the client go, and nothing more is delivered.
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
  // Deliveries already queued on the main loop get their chance to run here; only then does an
  // unchanged size prove that they were dropped.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(rec->bodies[0].size(), atCancel);
  // Cancelling is silent: neither the finish nor the error callback comes.
  EXPECT_FALSE(rec->done());
  EXPECT_FALSE(conn->isRunning());
}

// The peer expects the same account in every case, so password alone decides whether the answer is
// right; tls puts the same exchange behind a certificate.
struct AuthCase {
  HttpPeer::Auth scheme;
  const char* password;
  bool tls;
  bool expectOk;
};

class AuthTest : public UrlConnectionBase, public ::testing::WithParamInterface<std::tuple<AuthCase, bool>> {
 protected:
  void SetUp() override { gNetworkThread = std::get<1>(GetParam()); }
};

TEST_P(AuthTest, ChallengeAnsweredOnceWithGivenAccount) {
  const AuthCase c = std::get<0>(GetParam());
  HttpPeer::Options o;
  o.tls = c.tls;
  HttpPeer peer(o);
  peer.requireAuth(c.scheme, "admin", "secret");
  peer.serveText("/p", "private");
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/p?x=1"));
  req.credentials = Credentials{"admin", c.password};
  // The certificate is null on a plain peer, so it is looked at only where there is one.
  req.tls = TlsPolicy::pinned(peer.certificate() ? peer.certificate()->sha256Hex() : "");
  auto conn = UrlConnection::start(req, rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  if (c.expectOk) {
    ASSERT_TRUE(rec->finished) << (rec->error ? rec->error->description : "");
    EXPECT_EQ(rec->bodies.at(0), "private");
    // The first request goes out without an answer and is challenged, the second carries the
    // answer. The account is thus not sent before the server asks.
    EXPECT_EQ(peer.requestCount("/p"), 2u);
  } else {
    ASSERT_TRUE(rec->error);
    EXPECT_EQ(rec->error->code, UrlErrorCode::UserCancelledAuthentication);
    // The 401 reply is not handed to the delegate as a response; a refused account shows only as
    // the error.
    EXPECT_TRUE(rec->responses.empty());
    EXPECT_EQ(peer.requestCount("/p"), 2u);  // the second challenge is not answered again
  }
}

// Six cases, each on both loops, make twelve runs.
INSTANTIATE_TEST_SUITE_P(Challenges, AuthTest,
                         ::testing::Combine(::testing::Values(AuthCase{HttpPeer::Auth::Digest, "secret", false, true},
                                                              AuthCase{HttpPeer::Auth::Digest, "wrong", false, false},
                                                              AuthCase{HttpPeer::Auth::Basic, "secret", false, true},
                                                              AuthCase{HttpPeer::Auth::Basic, "wrong", false, false},
                                                              AuthCase{HttpPeer::Auth::Basic, "secret", true, true},
                                                              AuthCase{HttpPeer::Auth::Digest, "secret", true, true}),
                                            ::testing::Bool()));

TEST_P(UrlConnectionTest, BasicAnswersTheRequestsOwnHostWhereverItIs) {
  // Over ::1 the peer is another host than the relay end 127.0.0.1: a device there that asks for
  // Basic is still answered with the account given for it.
  HttpPeer::Options o;
  // The address has to be in the options before the peer is built from them.
  o.bindAddress = "::1";
  HttpPeer peer(o);
  peer.requireAuth(HttpPeer::Auth::Basic, "admin", "secret");
  peer.serveText("/p", "private");
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/p"));
  req.credentials = Credentials{"admin", "secret"};
  auto conn = UrlConnection::start(req, rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  ASSERT_TRUE(rec->finished) << (rec->error ? rec->error->description : "");
  EXPECT_EQ(rec->bodies.at(0), "private");
  EXPECT_EQ(peer.requestCount("/p"), 2u);
  // Checks that the account really went out as Basic, so the success does not come from a peer
  // that asked for nothing.
  EXPECT_TRUE(peer.lastRequest("/p")->header("Authorization").starts_with("Basic "));
}

TEST_P(UrlConnectionTest, IdleTimeoutOnVirtualClockIsItsOwnError) {
  HttpPeer peer;
  peer.misbehave("/stall", {HttpPeer::Misbehaviour::Stall});
  // Switched on before the request starts, so that its timer is set on the clock the test moves.
  platform::RunLoop::main().useVirtualClock(true);
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/stall"));
  req.timeoutSeconds = 5;
  auto conn = UrlConnection::start(req, rec);
  // The request still travels over a real socket, so the test waits until the peer has it and only
  // then moves the clock.
  ASSERT_TRUE(waitFor([&] { return peer.requestCount("/stall") == 1; }));
  // 4.9 seconds stay inside the 5-second limit and the next 0.2 go past it, to 5.1. No waiting
  // follows, so the error has to be delivered by the time advance returns, on the network thread
  // too.
  platform::RunLoop::main().advance(4900ms);
  EXPECT_FALSE(rec->done());
  platform::RunLoop::main().advance(200ms);
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, UrlErrorCode::TimedOut);
}

TEST_P(UrlConnectionTest, FailuresMapToDistinctCodes) {
  HttpPeer peer;
  peer.misbehave("/garbage", {HttpPeer::Misbehaviour::Garbage, 0, 64});
  peer.misbehave("/cut", {HttpPeer::Misbehaviour::CloseMidBody, 0, 1000});
  peer.serveText("/plain", "x");
  struct Case {
    std::string url;
    long code;
  };
  // The https row speaks TLS to the peer's plain port, so the handshake fails after the connection
  // is made. The last row counts on nothing listening on port 1, which refuses the connection
  // itself.
  const std::vector<Case> cases = {
      {peer.url("/cut"), UrlErrorCode::NetworkConnectionLost},
      {"https://127.0.0.1:" + std::to_string(peer.port()) + "/plain", UrlErrorCode::SecureConnectionFailed},
      {"ftp://127.0.0.1/x", UrlErrorCode::UnsupportedURL},
      {"http://127.0.0.1:1/x", UrlErrorCode::CannotConnectToHost},
  };
  for (const auto& c : cases) {
    auto rec = std::make_shared<Recorder>();
    auto conn = UrlConnection::start(get(c.url), rec);
    ASSERT_TRUE(waitFor([&] { return rec->done(); })) << c.url;
    ASSERT_TRUE(rec->error) << c.url;
    EXPECT_EQ(rec->error->code, c.code) << c.url << " " << rec->error->description;
  }
  auto rec = std::make_shared<Recorder>();
  auto conn = UrlConnection::start(get(peer.url("/garbage")), rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, UrlErrorCode::BadServerResponse) << rec->error->description;
}

TEST_P(UrlConnectionTest, RedirectsFollowedOrReportedPerRequest) {
  HttpPeer peer;
  peer.handle("/old", [&](HttpExchange& ex) {
    HttpFields f;
    f.add("Location", "/new");
    ex.respond(302, "", "text/plain", f);
  });
  peer.serveText("/new", "moved here");
  for (bool follow : {true, false}) {
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(peer.url("/old"));
    req.followRedirects = follow;
    auto conn = UrlConnection::start(req, rec);
    ASSERT_TRUE(waitFor([&] { return rec->done(); }));
    // One response either way: a followed 302 is not shown to the delegate, an unfollowed one is
    // the result.
    ASSERT_EQ(rec->responses.size(), 1u);
    EXPECT_EQ(rec->responses[0].statusCode, follow ? 200 : 302);
    if (follow) {
      EXPECT_EQ(rec->bodies[0], "moved here");
    }
  }
}

// A redirect under an account: each address of the host answers its own challenge. Basic, sent in
// the clear, only answers the origin the account was given for: another port of the host gets none.
TEST_P(UrlConnectionTest, RedirectsUnderAnAccountAnswerTheNewAddresssChallenge) {
  struct Case {
    const char* name;
    HttpPeer::Auth scheme;
    bool samePort;
    const char* password;
    bool ok;
  };
  // Digest may go on to another port of the same host, since the password itself is not sent,
  // while Basic stops there. The wrong password fails at the first address, before any redirect.
  const Case cases[] = {
      {"Digest, same port", HttpPeer::Auth::Digest, true, "secret", true},
      {"Digest, another port", HttpPeer::Auth::Digest, false, "secret", true},
      {"Basic, same port", HttpPeer::Auth::Basic, true, "secret", true},
      {"Basic, another port", HttpPeer::Auth::Basic, false, "secret", false},
      {"Digest, wrong password", HttpPeer::Auth::Digest, true, "wrong", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpPeer target;
    target.requireAuth(c.scheme, "admin", "secret");
    target.serveText("/file/clip.mp4", "the clip");
    HttpPeer peer;
    peer.requireAuth(c.scheme, "admin", "secret");
    peer.serveText("/file/clip.mp4", "the clip");
    // A path alone stays on the peer that redirects; the full address leads to the second peer on
    // its own port. Both serve the same clip under the same account, so only the port differs.
    const std::string to = c.samePort ? "/file/clip.mp4" : target.url("/file/clip.mp4");
    // The target is captured by copy because the handler is kept by the peer and runs later.
    peer.handle("/download.cgi", [to](HttpExchange& ex) {
      HttpFields f;
      f.add("Location", to);
      ex.respond(302, "", "text/plain", f);
    });
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(peer.url("/download.cgi?file=clip.mp4"));
    req.credentials = Credentials{"admin", c.password};
    auto conn = UrlConnection::start(req, rec);
    ASSERT_TRUE(waitFor([&] { return rec->done(); }));
    if (!c.ok) {
      ASSERT_TRUE(rec->error);
      EXPECT_EQ(rec->error->code, UrlErrorCode::UserCancelledAuthentication);
      // The redirect is either not reached, with the wrong password, or leads to the other port,
      // so the first peer's clip is not asked for in the failing cases.
      EXPECT_EQ(peer.requestCount("/file/clip.mp4"), 0u);
      // The other port may well be contacted, since the redirect is followed; what counts is that
      // no request there carries the account.
      for (const auto& r : target.requests()) EXPECT_EQ(r.header("Authorization"), "") << "no account sent to " << r.target;
      continue;
    }
    ASSERT_TRUE(rec->finished) << (rec->error ? rec->error->description : "");
    ASSERT_FALSE(rec->responses.empty());
    // The last response is the one looked at, as that is where the redirect ended, and its url
    // must name the new address, not the one asked for.
    EXPECT_EQ(rec->responses.back().statusCode, 200);
    EXPECT_EQ(rec->bodies.back(), "the clip");
    EXPECT_NE(rec->responses.back().url.find("/file/clip.mp4"), std::string::npos);
  }
}

TEST_P(UrlConnectionTest, ARedirectToAnotherHostGetsNoAnswerToItsChallenge) {
  HttpPeer::Options o;
  o.bindAddress = "127.0.0.2";
  HttpPeer elsewhere(o);
  elsewhere.requireAuth(HttpPeer::Auth::Digest, "admin", "secret");
  elsewhere.serveText("/clip.mp4", "elsewhere");
  HttpPeer peer;
  peer.requireAuth(HttpPeer::Auth::Digest, "admin", "secret");
  const std::string to = "http://127.0.0.2:" + std::to_string(elsewhere.port()) + "/clip.mp4";
  peer.handle("/download.cgi", [to](HttpExchange& ex) {
    HttpFields f;
    f.add("Location", to);
    ex.respond(302, "", "text/plain", f);
  });
  auto rec = std::make_shared<Recorder>();
  UrlRequest req = get(peer.url("/download.cgi"));
  req.credentials = Credentials{"admin", "secret"};
  auto conn = UrlConnection::start(req, rec);
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, UrlErrorCode::UserCancelledAuthentication);
  // Requests may arrive there, but none with an accepted answer.
  for (const auto& r : elsewhere.requests()) EXPECT_FALSE(r.authorized);
}

// Plain HTTP to a TLS port ends as soon as the server refuses the handshake, as with any TLS
// server, not when the request's time-out comes.
TEST_P(UrlConnectionTest, PlainRequestToATlsPortEndsAtOnce) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer peer(o);
  peer.serveText("/x", "secure");
  auto rec = std::make_shared<Recorder>();
  auto conn = UrlConnection::start(get("http://127.0.0.1:" + std::to_string(peer.port()) + "/x"), rec);
  // waitFor gives up after 10 seconds and the request only after 20, so a load that ended by its
  // own time-out would fail here.
  ASSERT_TRUE(waitFor([&] { return rec->done(); }));
  EXPECT_TRUE(rec->error);
  // The bytes fail as a TLS handshake, so the peer does not see them as a request for /x.
  EXPECT_EQ(peer.requestCount("/x"), 0u);
}

TEST_P(UrlConnectionTest, TlsPolicies) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer peer(o);
  peer.serveText("/x", "secure");
  HttpPeer::Options o2;
  o2.tls = true;
  HttpPeer impostor(o2);  // another certificate
  impostor.serveText("/x", "impostor");
  const auto caFile = std::filesystem::temp_directory_path() / ("peer-ca-" + std::to_string(peer.port()) + ".pem");
  peer.certificate()->writeCertificate(caFile);
  // Remembered certificates are shared by the whole process; without this, an entry left by
  // another test could decide the cam-1 checks.
  DeviceCertificates::shared().forgetAll();

  // Gives the error code of one load, with 0 for success, so each policy below is a one-line
  // check.
  auto run = [&](const std::string& url, TlsPolicy policy) {
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(url);
    req.tls = policy;
    auto conn = UrlConnection::start(req, rec);
    EXPECT_TRUE(waitFor([&] { return rec->done(); }));
    return rec->error ? rec->error->code : 0L;
  };
  // The peer's certificate comes from no authority the system knows, so the plain system policy
  // has to refuse it.
  EXPECT_EQ(run(peer.url("/x"), TlsPolicy::system()), UrlErrorCode::ServerCertificateUntrusted);
  TlsPolicy withCa;
  withCa.caFile = caFile.string();
  EXPECT_EQ(run(peer.url("/x"), withCa), 0);
  EXPECT_EQ(run(peer.url("/x"), TlsPolicy::pinned(peer.certificate()->sha256Hex())), 0);
  EXPECT_EQ(run(impostor.url("/x"), TlsPolicy::pinned(peer.certificate()->sha256Hex())),
            UrlErrorCode::ServerCertificateUntrusted);
  // A device's first certificate is remembered; another one for that device is refused.
  EXPECT_EQ(run(peer.url("/x"), TlsPolicy::device("cam-1")), 0);
  // The second load finds the remembered certificate and matches it; the third comes from the
  // impostor under the same key and is refused, while under cam-2 that certificate is simply the
  // first one seen.
  EXPECT_EQ(run(peer.url("/x"), TlsPolicy::device("cam-1")), 0);
  EXPECT_EQ(run(impostor.url("/x"), TlsPolicy::device("cam-1")), UrlErrorCode::ServerCertificateUntrusted);
  EXPECT_EQ(run(impostor.url("/x"), TlsPolicy::device("cam-2")), 0);
  // Without a device key, a loopback tunnel port identifies no device: both are accepted, and
  // nothing is remembered under the port.
  EXPECT_EQ(run(peer.url("/x"), TlsPolicy::device()), 0);
  EXPECT_EQ(run(impostor.url("/x"), TlsPolicy::device()), 0);
  EXPECT_FALSE(DeviceCertificates::shared().remembered("127.0.0.1:" + std::to_string(peer.port())));
  // Authorities are parsed once per content: the file rewritten in place trusts what it holds now
  // from the next new connection on (the impostor was never reached with it); a file gone, nothing.
  HttpPeer::Options o3;
  o3.tls = true;
  // A third certificate that is not written to the file, so its refusal shows that the file's
  // present content is what decides.
  HttpPeer stranger(o3);
  stranger.serveText("/x", "stranger");
  impostor.certificate()->writeCertificate(caFile);
  EXPECT_EQ(run(impostor.url("/x"), withCa), 0);
  EXPECT_EQ(run(stranger.url("/x"), withCa), UrlErrorCode::ServerCertificateUntrusted);
  std::filesystem::remove(caFile);
  // The stranger has had no accepted connection with this file, so the load must verify anew
  // instead of passing on an open one.
  EXPECT_EQ(run(stranger.url("/x"), withCa), UrlErrorCode::ServerCertificateUntrusted);
}

// One authority file, its authority replaced between servers (a test cloud per test, its root
// written to the same path): each new server is verified against what the file holds now, on one
// loop as on the network threads.
TEST_P(UrlConnectionTest, AnAuthorityFileRewrittenInPlaceIsReadAfresh) {
  const auto caFile = std::filesystem::temp_directory_path() / ("rewritten-ca-" + std::to_string(::getpid()) + ".pem");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Every round makes a new root under the same path, so trust kept from the round before would
    // refuse this round's server.
    tessara::peers::TestCA ca("Round Root " + std::to_string(round));
    ca.writeRoot(caFile);
    HttpPeer::Options o;
    o.tls = true;
    // The certificate is issued for names under round.test, not for an address, so the loads below
    // must use such a name.
    o.certificate = ca.issue({"*.round.test"});
    HttpPeer peer(o);
    peer.serveText("/x", "round");
    for (int load = 0; load < 2; ++load) {
      auto rec = std::make_shared<Recorder>();
      UrlRequest req = get("https://api.round.test:" + std::to_string(peer.port()) + "/x");
      // The entry reads host:port:address and sends the name to loopback without a DNS query; the
      // port is part of it and changes with each peer.
      req.resolve = {"api.round.test:" + std::to_string(peer.port()) + ":127.0.0.1"};
      req.tls.caFile = caFile.string();
      auto conn = UrlConnection::start(req, rec);
      ASSERT_TRUE(waitFor([&] { return rec->done(); }));
      EXPECT_FALSE(rec->error) << (rec->error ? rec->error->description : "");
    }
  }
  std::filesystem::remove(caFile);
}

// A program on a network of its own names its hosts and its CA once for every load: names resolve
// there and its certificates are trusted, while a request's own trust settings still win.
TEST_P(UrlConnectionTest, ProcessNetworkResolvesItsNamesAndTrustsItsAuthority) {
  // Two unrelated roots: one signs the peer's certificate, the other is valid in itself but did
  // not sign it.
  tessara::peers::TestCA ca("Process Net Root"), foreign("Foreign Root");
  HttpPeer::Options o;
  o.tls = true;
  o.certificate = ca.issue({"*.net.test"});
  HttpPeer peer(o);
  peer.serveText("/x", "named");
  const auto dir = std::filesystem::temp_directory_path();
  const auto caFile = ca.writeRoot(dir / ("process-ca-" + std::to_string(peer.port()) + ".pem"));
  const auto foreignFile = foreign.writeRoot(dir / ("process-foreign-" + std::to_string(peer.port()) + ".pem"));
  // A first label longer than the 63 octets a DNS query can carry: a name no resolver is ever asked
  // about, so without the network's entry its look-up fails on this machine, before any packet.
  const std::string host = std::string(64, 'a') + ".net.test";
  const std::string entry = host + ":" + std::to_string(peer.port()) + ":127.0.0.1";
  const std::string url = "https://" + host + ":" + std::to_string(peer.port()) + "/x";
  auto run = [&](TlsPolicy policy, std::string* body = nullptr) {
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(url);
    req.tls = std::move(policy);
    auto conn = UrlConnection::start(req, rec);
    EXPECT_TRUE(waitFor([&] { return rec->done(); }));
    if (body && !rec->bodies.empty()) *body = rec->bodies[0];
    return rec->error ? rec->error->code : 0L;
  };
  // The process network applies to every later load in this process, so the destructor clears it
  // however the test is left.
  struct Reset {
    ~Reset() { setProcessNetwork({}, {}); }
  } reset;
  // The name is the network's own: the system's resolver has no answer for it.
  EXPECT_EQ(run(TlsPolicy::system()), UrlErrorCode::CannotFindHost);
  // From here on the same request, with the same system policy, finds the host and trusts its
  // certificate; nothing in the request itself has changed.
  setProcessNetwork({entry}, caFile.string());
  std::string body;
  EXPECT_EQ(run(TlsPolicy::system(), &body), 0);
  EXPECT_EQ(body, "named");
  // A request that names its own anchors trusts only those.
  TlsPolicy own;
  own.caFile = foreignFile.string();
  // The process authority would accept this server, so a refusal shows that the request's own file
  // replaces it and is not added to it.
  EXPECT_EQ(run(own), UrlErrorCode::ServerCertificateUntrusted);
  // Resolving alone trusts nothing.
  setProcessNetwork({entry}, {});
  // The error is now about the certificate and no longer about the host: the name resolved, but no
  // authority came with it.
  EXPECT_EQ(run(TlsPolicy::system()), UrlErrorCode::ServerCertificateUntrusted);
  setProcessNetwork({}, {});
  EXPECT_NE(run(TlsPolicy::system()), 0);
  std::filesystem::remove(caFile);
  std::filesystem::remove(foreignFile);
}

// Pins outlive the process: after a restart (a new secret store on the same file) a device that
// shows another certificate is still refused, over a real TLS connection too.
TEST_P(UrlConnectionTest, DevicePinsSurviveARestart) {
  HttpPeer::Options o;
  o.tls = true;
  HttpPeer peer(o);
  peer.serveText("/x", "secure");
  // Built from the same options as the first peer, yet with a certificate of its own, which the
  // checks below depend on.
  HttpPeer impostor(o);
  impostor.serveText("/x", "impostor");
  const std::string good = peer.certificate()->sha256Hex();
  const std::string bad = impostor.certificate()->sha256Hex();
  {
    const auto file = platform::paths::dataDirectory() / "pins" / "items.json";
    platform::SecretStore store(file);
    DeviceCertificates pins(store);
    EXPECT_TRUE(pins.accept("cam-7", good));
    // The first store still exists when the second opens the file, so the pin must have been
    // written when it was accepted, not when the store is destroyed.
    platform::SecretStore restarted(file);
    DeviceCertificates again(restarted);
    EXPECT_EQ(again.remembered("cam-7"), good);
    // The refusal must leave the old pin in place, which the accept of the good certificate on the
    // next line confirms.
    EXPECT_FALSE(again.accept("cam-7", bad));
    EXPECT_TRUE(again.accept("cam-7", good));
    EXPECT_FALSE(again.accept("", good));  // no device, nothing to pin under
    again.forget("cam-7");
    // Forgetting is the way to a new certificate: the next one shown counts as the first again.
    EXPECT_TRUE(again.accept("cam-7", bad));
  }

  DeviceCertificates::shared().forgetAll();
  auto run = [&](HttpPeer& p, const std::string& key) {
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(p.url("/x"));
    req.tls = TlsPolicy::device(key);
    auto conn = UrlConnection::start(req, rec);
    EXPECT_TRUE(waitFor([&] { return rec->done(); }));
    return rec->error ? rec->error->code : 0L;
  };
  EXPECT_EQ(run(peer, "cam-1"), 0);
  // The standard store is dropped, so the pin for cam-1 has to come back from what was saved.
  platform::SecretStore::resetStandard();  // the application starts again
  EXPECT_EQ(run(impostor, "cam-1"), UrlErrorCode::ServerCertificateUntrusted);
  // The real device still gets in after the refusal, so the impostor's certificate did not take
  // over the pin.
  EXPECT_EQ(run(peer, "cam-1"), 0);
  EXPECT_EQ(DeviceCertificates::shared().remembered("cam-1"), good);
  // Clears the shared pins so that cam-1 is unknown again for tests that use the same key.
  DeviceCertificates::shared().forgetAll();
  EXPECT_FALSE(DeviceCertificates::shared().remembered("cam-1"));
}

// A device that offers Digest with SHA-256 beside MD5 gets the SHA-256 answer; a nonce it
// declares stale is answered once more with the new nonce (the account was right), a second stale
// one ends the request as a refused account, not a loop.
TEST_P(UrlConnectionTest, DigestSha256AndStaleNoncesOverTheWire) {
  HttpPeer peer;
  // The handler reads and changes both counters, and the test body sets this one between runs,
  // hence the atomics.
  std::atomic<int> staleRounds{1};
  std::atomic<int> nonceNumber{0};
  peer.handle("/d", [&](HttpExchange& ex) {
    const std::string given = ex.request().header("Authorization");
    // Taken before any new challenge raises the number, so this is the nonce issued last and the
    // only one not out of date.
    const std::string nonce = "nonce-" + std::to_string(nonceNumber.load());
    auto challenge = [&](bool stale) {
      // Raising the number first gives each challenge a fresh nonce and makes the one before it
      // outdated.
      ++nonceNumber;
      const std::string next = "nonce-" + std::to_string(nonceNumber.load());
      HttpFields f;
      // MD5 is listed first, so a client that simply took the first challenge would fail the
      // algorithm check below.
      f.add("WWW-Authenticate", "Digest realm=\"cam\", qop=\"auth\", algorithm=MD5, nonce=\"" + next + "\"");
      f.add("WWW-Authenticate", "Digest realm=\"cam\", qop=\"auth\", algorithm=SHA-256, nonce=\"" + next + "\"" +
                                    (stale ? ", stale=true" : ""));
      ex.respond(401, "", "text/plain", f);
    };
    if (given.empty()) {
      challenge(false);
      return;
    }
    auto param = [&](const std::string& name) {
      const auto at = given.find(name + "=");
      if (at == std::string::npos) return std::string();
      auto start = at + name.size() + 1;
      if (given[start] == '"') return given.substr(start + 1, given.find('"', start + 1) - start - 1);
      return given.substr(start, given.find(',', start) - start);
    };
    auto hex = [](std::string_view s) { return platform::crypto::toHex(platform::crypto::sha256(s)); };
    // The expected answer is worked out here from the digest rule itself, apart from the client's
    // code: a hash of account and realm, one of method and path, then both joined with the nonces,
    // the count and qop.
    const std::string ha1 = hex("admin:cam:s3cret");
    const std::string ha2 = hex("GET:" + param("uri"));
    const std::string expected =
        hex(ha1 + ":" + param("nonce") + ":" + param("nc") + ":" + param("cnonce") + ":auth:" + ha2);
    // A wrong answer gets 403 and no new challenge, so it shows up as a body other than "in" and
    // cannot be mistaken for a stale round.
    if (param("algorithm") != "SHA-256" || param("response") != expected) {
      ex.respond(403, "wrong answer");
      return;
    }
    // Reached only with a right answer, so stale=true tells the client that its account was good
    // and just the nonce was old.
    if (param("nonce") != nonce || staleRounds.load() > 0) {
      --staleRounds;
      challenge(true);
      return;
    }
    ex.respond(200, "in");
  });
  // Returns the error code, 0 for none, with the last body, empty when nothing came.
  auto run = [&] {
    auto rec = std::make_shared<Recorder>();
    UrlRequest req = get(peer.url("/d"));
    req.credentials = Credentials{"admin", "s3cret"};
    auto conn = UrlConnection::start(req, rec);
    EXPECT_TRUE(waitFor([&] { return rec->done(); }));
    return std::make_pair(rec->error ? rec->error->code : 0L, rec->bodies.empty() ? "" : rec->bodies.back());
  };
  // One stale nonce: answered again, then in.
  EXPECT_EQ(run(), std::make_pair(0L, std::string("in")));
  // The first request has no answer and gets nonce-1. The second uses it correctly but takes up
  // the one stale round and gets nonce-2. The third uses that and is let in.
  EXPECT_EQ(peer.requestCount("/d"), 3u);
  // Stale again and again: the second one ends it.
  staleRounds = 100;
  // Emptying the log lets the count below start from zero for the second run.
  peer.clearLog();
  EXPECT_EQ(run().first, UrlErrorCode::UserCancelledAuthentication);
  // No answer, then one called stale, then a second called stale: the request ends there, although
  // the server would have gone on for many more rounds.
  EXPECT_EQ(peer.requestCount("/d"), 3u);
}

TEST(UrlLoaderTest, ARedirectUnderDigestAnswersTheNewAddresssChallenge) {
  HttpPeer peer;
  peer.requireAuth(HttpPeer::Auth::Digest, "admin", "secret");
  peer.serveText("/file/clip.mp4", "the clip");
  peer.handle("/download.cgi", [](HttpExchange& ex) {
    HttpFields f;
    f.add("Location", "/file/clip.mp4");
    ex.respond(302, "", "text/plain", f);
  });
  UrlLoader::Result ok, wrong;
  // The main thread sits in join and does not run its loop meanwhile, so the blocking call has to
  // finish without it. Results are read only after join, when the worker no longer writes them.
  std::thread worker([&] {
    UrlRequest req;
    req.url = peer.url("/download.cgi?file=clip.mp4");
    req.credentials = Credentials{"admin", "secret"};
    ok = UrlLoader::sendSynchronousRequest(req);
    // The same request is used again with only the password changed, so that alone explains the
    // different outcome.
    req.credentials->password = "nope";
    wrong = UrlLoader::sendSynchronousRequest(req);
  });
  worker.join();
  ASSERT_FALSE(ok.error) << ok.error->description;
  EXPECT_EQ(ok.response.statusCode, 200);
  EXPECT_EQ(std::string(ok.body.begin(), ok.body.end()), "the clip");
  ASSERT_TRUE(wrong.error);
  EXPECT_EQ(wrong.error->code, UrlErrorCode::UserCancelledAuthentication);
}

TEST(UrlLoaderTest, BlockingFormOnWorkerThread) {
  HttpPeer peer;
  peer.requireAuth(HttpPeer::Auth::Digest, "admin", "secret");
  peer.serveText("/p", std::string(300000, 'b'));
  UrlLoader::Result ok, tooLong, badPassword;
  std::thread worker([&] {
    UrlRequest req;
    req.url = peer.url("/p");
    req.credentials = Credentials{"admin", "secret"};
    ok = UrlLoader::sendSynchronousRequest(req);
    // The second argument caps the body at 1000 bytes, far below the 300000 served, and the load
    // ends in an error instead of a shortened body.
    tooLong = UrlLoader::sendSynchronousRequest(req, 1000);
    req.credentials->password = "nope";
    badPassword = UrlLoader::sendSynchronousRequest(req);
  });
  worker.join();
  EXPECT_FALSE(ok.error);
  EXPECT_EQ(ok.response.statusCode, 200);
  EXPECT_EQ(ok.body.size(), 300000u);
  // Asserted, not just expected, because the next line reads through the optional error.
  ASSERT_TRUE(tooLong.error);
  EXPECT_EQ(tooLong.error->code, UrlErrorCode::DataLengthExceedsMaximum);
  ASSERT_TRUE(badPassword.error);
  EXPECT_EQ(badPassword.error->code, UrlErrorCode::UserCancelledAuthentication);
}

TEST_P(UrlConnectionTest, StreamStopsWhenItsDelegateIsGone) {
  HttpPeer peer;
  peer.serveEndlessChunked("/live", std::string(1000, 'a'), 1ms);
  auto rec = std::make_shared<Recorder>();
  auto conn = UrlConnection::start(get(peer.url("/live")), rec);
  // Waits until data is really flowing, so the stop is tested on a live stream and not on one
  // still connecting.
  ASSERT_TRUE(waitFor([&] { return !rec->bodies.empty() && !rec->bodies[0].empty(); }));
  // Drops the test's only reference while conn is kept, so the stream can end only because the
  // connection holds no lasting reference to its delegate and notices that it is gone.
  rec.reset();
  EXPECT_TRUE(waitFor([&] { return peer.openConnections() == 0; }));
  EXPECT_FALSE(conn->isRunning());
}

// Every TEST_P of this fixture runs once with false and once with true, named MainLoop and
// NetworkThread, so a new test joins both loops without further work.
INSTANTIATE_TEST_SUITE_P(Loops, UrlConnectionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return loopName(info.param); });
