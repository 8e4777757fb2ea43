// The signalling client against the simulated signalling server over loopback: message codec,
// envelope, encryption and signature as the server reads them; reply decoding; failures.
#include <gtest/gtest.h>

#include "WorkerFixture.h"
#include "mySignalingConnection.h"
#include "peers/signalling/SignallingPeer.h"

namespace {

using tessara::peers::SignallingPeer;
using workertest::workerLoop;
using workertest::workerWaitFor;

// The number and key are registered together with the simulated server in SetUp. A request signed
// with another key under this number is refused, which AWrongKeyIsRefusedByTheServer relies on.
constexpr const char* kDeviceNo = "TS012345";
constexpr const char* kDeviceKey = "b3f1c2d4e5a697887766554433221100";

// One callback as the listener received it. A reply with text sets body, a failure sets event, and
// an empty reply leaves both unset, so a test can tell "answered with nothing" from "failed".
struct Heard {
  std::string no;
  std::optional<std::string> body;
  std::optional<int64_t> event;
};

// Both overloads append to the same vector, so its size counts callbacks of either kind and its
// order is their order of arrival. The UrlError is dropped because the tests compare only the
// event number.
class Listener : public mySignalingConnectionDelegate {
 public:
  std::vector<Heard> heard;
  void onSignalSevConnection(mySignalingConnection&, const std::string& no,
                             const std::optional<std::string>& body) override {
    heard.push_back({no, body, std::nullopt});
  }
  void onSignalSevConnection(mySignalingConnection&, const std::string& no, int64_t event,
                             const platform::net::UrlError&) override {
    heard.push_back({no, std::nullopt, event});
  }
};

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(SignallingCodec, PaddingMarksShortLastGroups) {
  // One byte: "$$" at the end once the position exchange is undone; two bytes one "$"; three none.
  for (const auto& [input, pads] : std::vector<std::pair<std::string, int>>{{"a", 2}, {"ab", 1}, {"abc", 0}}) {
    // One, two and three bytes all come out as eight characters, so the size cannot tell the
    // inputs apart. Only the number of pad characters does.
    const std::string enc = mySignalingConnection::codecEncode(bytes(input));
    ASSERT_EQ(enc.size(), 8u) << input;
    // Decoding goes through the server's codec rather than the client's own, because a mistake
    // made alike in both of the client's directions would cancel out and stay unseen. The peer's
    // encoding is then read by the client for the same reason.
    const auto back = tessara::peers::signalling_codec::decode(enc);
    ASSERT_TRUE(back) << input;
    EXPECT_EQ(std::string(back->begin(), back->end()), input);
    // Undo the exchange with the peer's own table by decoding a re-encoding with a known seed.
    const std::string peerEnc = tessara::peers::signalling_codec::encode(bytes(input), 0x123456);
    const auto mine = mySignalingConnection::codecDecode(peerEnc, 64);
    ASSERT_TRUE(mine);
    EXPECT_EQ(std::string(mine->begin(), mine->end()), input);
    // The pads are counted over the whole text instead of being looked for at the end, since the
    // position exchange may have moved them while their number stays the same.
    EXPECT_EQ(static_cast<int>(std::count(enc.begin(), enc.end(), '$')), pads) << input;
  }
}

TEST(SignallingCodec, FreshSeedEachTimeSameBytesBack) {
  const std::string text = "ed=AAAA&em=2&et=1700000000&no=TS012345";
  const std::string a = mySignalingConnection::codecEncode(bytes(text));
  const std::string b = mySignalingConnection::codecEncode(bytes(text));
  // The same input must not give the same text twice. Each result still decodes below although
  // codecDecode is given no seed, so the text itself has to carry what the decoder needs.
  EXPECT_NE(a, b);
  for (const auto& enc : {a, b}) {
    auto dec = mySignalingConnection::codecDecode(enc, enc.size() + 4);
    ASSERT_TRUE(dec);
    EXPECT_EQ(std::string(dec->begin(), dec->end()), text);
  }
  // Only characters a URL query carries unescaped.
  for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '$') << c;
}

TEST(SignallingCodec, RefusesTextsOfAWrongLength) {
  // Four characters are fewer than the eight that even a single byte takes, and nine is no whole
  // number of groups of four.
  EXPECT_FALSE(mySignalingConnection::codecDecode("abcd", 64));
  EXPECT_FALSE(mySignalingConnection::codecDecode("abcdefghi", 64));
  // Here the length is fine, as the eight-character texts above show. It is the second argument,
  // 3, that is too small and makes the decoder refuse.
  EXPECT_FALSE(mySignalingConnection::codecDecode("abcdefgh", 3));
}

// A reply counts as encoded only if it starts with "msg=" and the rest decodes. "abcde" has five
// characters and cannot, so that reply comes back whole, prefix included. With a valid rest the
// prefix is removed and only the plain text is returned.
TEST(SignallingDecode, RepliesAsTheCallerSeesThem) {
  EXPECT_EQ(mySignalingConnection::dataDecode({}), std::nullopt);
  EXPECT_EQ(mySignalingConnection::dataDecode(bytes("OK")), "OK");
  EXPECT_EQ(mySignalingConnection::dataDecode(bytes("msg=abcde")), "msg=abcde");
  const std::string enc = "msg=" + tessara::peers::signalling_codec::encode(bytes("mac=001122AABBCC&caps=3"), 77);
  EXPECT_EQ(mySignalingConnection::dataDecode(bytes(enc)), "mac=001122AABBCC&caps=3");
}

class SignallingTest : public workertest::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    peer_ = std::make_unique<SignallingPeer>(workertest::address(2));
    peer_->addDevice(kDeviceNo, kDeviceKey);
    conn_ = mySignalingConnection::initData();
    listener_ = std::make_shared<Listener>();
  }
  // The client goes before the server it talks to, and the base class, set up first, is torn down
  // last.
  void TearDown() override {
    conn_.reset();
    peer_.reset();
    VirtualClockTest::TearDown();
  }
  // The return value only says whether the request was taken: 0 for yes, -1 for refused on the
  // spot. What became of it arrives later at listener_, so callers have to wait for that
  // separately.
  int send(int64_t type, const std::string& parameter) {
    return conn_->sendReqToSignalSev(listener_, parameter, kDeviceNo, kDeviceKey, type, peer_->address());
  }
  std::unique_ptr<SignallingPeer> peer_;
  std::shared_ptr<mySignalingConnection> conn_;
  std::shared_ptr<Listener> listener_;
};

TEST_F(SignallingTest, EveryRequestTypeReachesItsEntryPointSignedAndEncrypted) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {1, "/tssmw.php"}, {2, "/tssmg.php"}, {3, "/tssmc.php"}, {4, "/tssml.php"}, {5, "/tssmi.php"}};
  for (const auto& [type, path] : cases) {
    peer_->push(path, kDeviceNo, {.body = "reply" + std::to_string(type)});
    // The caps value differs for each type, so the parameter check below also proves that no
    // request landed at another type's entry point.
    ASSERT_EQ(send(type, "no=TS012345&caps=" + std::to_string(type)), 0);
  }
  // Only the number of callbacks is awaited. The five requests are under way together, and the
  // order of their replies is left open.
  ASSERT_TRUE(workerWaitFor([&] { return listener_->heard.size() == cases.size(); }));
  EXPECT_EQ(peer_->rejected(), 0u);
  for (const auto& [type, path] : cases) {
    const auto reqs = peer_->requests(path);
    ASSERT_EQ(reqs.size(), 1u) << path;
    EXPECT_TRUE(reqs[0].accepted);
    EXPECT_EQ(reqs[0].tessaraNo, kDeviceNo);
    EXPECT_EQ(reqs[0].parameter, "no=TS012345&caps=" + std::to_string(type));
  }
  EXPECT_EQ(conn_->pendingRequests(), 0u);
}

TEST_F(SignallingTest, AWrongKeyIsRefusedByTheServer) {
  // The call still returns 0, because the client cannot know that the key is wrong. Only the
  // server's check of the request reveals it.
  ASSERT_EQ(conn_->sendReqToSignalSev(listener_, "no=TS012345", kDeviceNo, "not-the-key", 5, peer_->address()), 0);
  ASSERT_TRUE(workerWaitFor([&] { return listener_->heard.size() == 1; }));
  EXPECT_EQ(peer_->rejected(), 1u);
  // A 403 is no reply: it reaches the caller as a failure, not as a body to parse.
  EXPECT_EQ(listener_->heard[0].event, mySignalingConnection::kEventFailure);
}

TEST_F(SignallingTest, RepliesAreDecodedOrPassedOnAsTheyCame) {
  peer_->push("/tssmi.php", kDeviceNo, {.body = "mac=001122AABBCC&intip=10.0.0.2", .encoded = true});
  peer_->push("/tssmi.php", kDeviceNo, {.body = "OK"});
  peer_->push("/tssmi.php", kDeviceNo, {.body = ""});
  peer_->push("/tssmi.php", kDeviceNo, {.body = "msg=abc"});
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(send(5, "no=TS012345"), 0);
    // Each reply is awaited before the next request goes out. This ties the four queued replies to
    // heard[0] to heard[3] in the order they were pushed.
    ASSERT_TRUE(workerWaitFor([&] { return listener_->heard.size() == static_cast<size_t>(i + 1); }));
  }
  EXPECT_EQ(listener_->heard[0].body, "mac=001122AABBCC&intip=10.0.0.2");
  EXPECT_EQ(listener_->heard[1].body, "OK");
  EXPECT_FALSE(listener_->heard[2].body.has_value());
  EXPECT_FALSE(listener_->heard[2].event.has_value());
  EXPECT_EQ(listener_->heard[3].body, "msg=abc");
}

TEST_F(SignallingTest, FailuresBecomeEvents) {
  // advance is the virtual time in seconds needed to bring the failure out. It is 0 where the
  // server's behaviour alone causes it.
  struct Case {
    SignallingPeer::Reply reply;
    int64_t event;
    double advance;
  };
  const std::vector<Case> cases = {
      {{.body = "FAIL", .status = 500}, mySignalingConnection::kEventFailure, 0},
      {{.body = "mac=001122AABBCC", .status = 404}, mySignalingConnection::kEventFailure, 0},
      {{.body = "", .reset = true}, mySignalingConnection::kEventFailure, 0},
      {{.body = "", .stall = true}, mySignalingConnection::kEventTimeout, 5.1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Standing, not one-shot: the transport may send a request again on a fresh connection after a reset.
    peer_->setStanding("/tssmi.php", kDeviceNo, cases[i].reply);
    ASSERT_EQ(send(5, "no=TS012345"), 0);
    // The count runs on over all cases, and a request sent again after a reset adds to it, hence
    // "at least" and not "equal".
    ASSERT_TRUE(workerWaitFor([&] { return peer_->count("/tssmi.php") >= i + 1; })) << i;
    if (cases[i].advance > 0) {
      workerLoop().advanceSeconds(4.9);
      // The condition is never true, so this simply gives a wrongly early event 50 ms of real time
      // to arrive. The result of the wait is of no interest.
      workerWaitFor([&] { return false; }, std::chrono::milliseconds(50));
      EXPECT_EQ(listener_->heard.size(), i) << "time-out before 5 s";
      // 5.1 - 4.9 adds the last 0.2 s, which carries the clock from 4.9 s over the limit of 5 s.
      workerLoop().advanceSeconds(cases[i].advance - 4.9);
    }
    ASSERT_TRUE(workerWaitFor([&] { return listener_->heard.size() == i + 1; })) << i;
    EXPECT_EQ(listener_->heard[i].event, cases[i].event) << i;
    EXPECT_FALSE(listener_->heard[i].body.has_value()) << i;
  }
}

// Valid types run from 1 to 5, so 0 and 6 are the nearest values outside. A refusal must also
// leave no pending record, since no reply would ever clear it.
TEST_F(SignallingTest, MissingParameterOrUnknownTypeSendsNothing) {
  EXPECT_EQ(send(5, ""), -1);
  EXPECT_EQ(send(0, "no=1"), -1);
  EXPECT_EQ(send(6, "no=1"), -1);
  EXPECT_EQ(conn_->pendingRequests(), 0u);
}

TEST_F(SignallingTest, DisconnectionSilencesPendingRequestsOfThatDeviceOnly) {
  peer_->addDevice("TS999999", kDeviceKey);
  peer_->push("/tssmi.php", kDeviceNo, {.body = "late", .hold = true});
  ASSERT_EQ(send(5, "no=TS012345"), 0);
  // The second device has the same key and entry point as the first, so only the device number can
  // decide whose requests are silenced.
  ASSERT_EQ(conn_->sendReqToSignalSev(listener_, "no=TS999999", "TS999999", kDeviceKey, 5, peer_->address()), 0);
  // Both conditions are needed: the first request must be parked at the server and the second
  // already answered, or the disconnection would not meet exactly one pending request.
  ASSERT_TRUE(workerWaitFor([&] { return peer_->held() == 1 && listener_->heard.size() == 1; }));
  EXPECT_EQ(listener_->heard[0].no, "TS999999");
  conn_->disConnection(kDeviceNo);
  EXPECT_EQ(conn_->pendingRequests(), 0u);
  // The held reply leaves the server only now, after its request was dropped. The 100 ms that
  // follow give it time to show up if it were still passed on.
  peer_->release();
  workerWaitFor([&] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(listener_->heard.size(), 1u);
}

TEST_F(SignallingTest, ARequestWithoutListenerLeavesNoRecord) {
  peer_->push("/tssml.php", kDeviceNo, {.body = "OK"});
  ASSERT_EQ(conn_->sendReqToSignalSev({}, "id=1&no=TS012345&type=32", kDeviceNo, kDeviceKey, 4, peer_->address()), 0);
  // With no listener there is no callback to wait for, so the pending count falling back to 0 is
  // the sign that the request has ended.
  ASSERT_TRUE(workerWaitFor([&] { return conn_->pendingRequests() == 0; }));
  EXPECT_EQ(peer_->count("/tssml.php"), 1u);
}

TEST_F(SignallingTest, SynchronousModeHoldsForOneCallOnly) {
  peer_->push("/tssmc.php", kDeviceNo, {.body = "OK"});
  // The extra true selects the waiting mode for this call. The heard count is therefore checked
  // right after it, without any workerWaitFor.
  ASSERT_EQ(conn_->sendReqToSignalSev(listener_, "did=ABCDEF0123&bid=0123ABCDEF", kDeviceNo, kDeviceKey, 3, true,
                                      peer_->address()),
            0);
  // Answered before the call returned.
  ASSERT_EQ(listener_->heard.size(), 1u);
  EXPECT_EQ(listener_->heard[0].body, "OK");
  // The next plain call does not wait: its reply is held by the server until released.
  peer_->push("/tssmi.php", kDeviceNo, {.body = "later", .hold = true});
  ASSERT_EQ(send(5, "no=TS012345"), 0);
  // Still one callback and one pending request: the call came back before its reply, so the
  // waiting mode did not carry over.
  EXPECT_EQ(listener_->heard.size(), 1u);
  EXPECT_EQ(conn_->pendingRequests(), 1u);
  ASSERT_TRUE(workerWaitFor([&] { return peer_->held() == 1; }));
  peer_->release();
  ASSERT_TRUE(workerWaitFor([&] { return listener_->heard.size() == 2; }));
  EXPECT_EQ(listener_->heard[1].body, "later");
}

}  // namespace
