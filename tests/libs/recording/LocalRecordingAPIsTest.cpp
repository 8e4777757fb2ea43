// The local recording client against the simulated router and camera: request shapes, answers,
// sessions, encoding, TLS and challenges, time-outs and lifetimes.
#include <gtest/gtest.h>

#include "LRFixture.h"
#include "myLRConnection.h"
#include "peers/localrecording/LRCameraPeer.h"
#include "peers/localrecording/LRRouterPeer.h"
#include "platform/crypto/Base64.h"

using namespace lrtest;
using namespace std::chrono_literals;
using platform::Value;
using tessara::peers::HttpPeer;
using tessara::peers::HttpPeerRequest;
using tessara::peers::LRCameraPeer;
using tessara::peers::LRDevicePeer;
using tessara::peers::LRRouterPeer;

namespace {

// Checks the recording client against simulated peers: a client logs in, starts an operation, and
// the test compares the request the peer recorded and the one callback that came back. A router
// login goes over the network and yields a session that later requests carry; a camera login ends
// inside the call and yields a Basic value. An Outcome's callbacks write to it by pointer, so it
// must stay alive until it has settled. Tests that create myLRConnection themselves check the
// layer below, where headers, query and body are put together.
const std::string kEscapedRouterPw = "r&uter=pw%1";
// Both passwords are raw text. They contain &, = and %, which cut up a form body or start an
// escape, so sending them unescaped would deliver a wrong field.
const std::string kEscapedCameraPw = "cam pw&=%";

std::string basicOf(const std::string& user, const std::string& pw) {
  return "Basic " + platform::crypto::base64Encode(user + ":" + pw);
}

class LocalRecordingAPIsTest : public LRTest {
 protected:
  LRRouterPeer router{kEscapedRouterPw};
  LRCameraPeer camera{kEscapedCameraPw};

  std::shared_ptr<LocalRecordingAPIs> routerClient(LRRouterPeer& peer, bool tls = false,
                                                   const std::string& deviceKey = {}) {
    auto c = LocalRecordingAPIs::init();
    // Set before the login, since the login's TLS connection is where the certificate is matched
    // to this key. Plain HTTP logins can leave it empty.
    c->setCertificateKey(deviceKey);
    Outcome o;
    // A router login returns false because the answer is still to come; the callback follows from
    // the loop. The last host and port are kept for playlist addresses, apart from the address
    // that requests go to.
    EXPECT_FALSE(c->loginWithIPAddress(peer.host(), peer.port(tls), "admin", peer.password(), false, tls, peer.host(),
                                       peer.httpPort(), o.complete(), o.fail()));
    EXPECT_TRUE(settle(o));
    EXPECT_TRUE(o.ok) << o.code << " " << o.message;
    return c;
  }
  std::shared_ptr<LocalRecordingAPIs> cameraClient(const std::string& user = "admin") {
    auto c = LocalRecordingAPIs::init();
    Outcome o;
    // A camera login returns true and calls back before it returns, without waiting for an answer,
    // so a caller must be ready for the callback during the call itself.
    EXPECT_TRUE(c->loginWithIPAddress(camera.host(), camera.httpPort(), user, kEscapedCameraPw, true, false, camera.host(),
                                      camera.httpPort(), o.complete(), o.fail()));
    EXPECT_EQ(o.calls, 1);  // inside the call
    return c;
  }
  // Runs an operation to its one outcome.
  template <class Fn>
  Outcome run(Fn&& fn) {
    // The callbacks hold a pointer to this local, so it is returned only after settle has seen the
    // first call and given a second one time to show.
    Outcome o;
    fn(o);
    EXPECT_TRUE(settle(o));
    return o;
  }
};

using Op = std::function<void(LocalRecordingAPIs&, Outcome&)>;

}  // namespace

TEST_F(LocalRecordingAPIsTest, RequestShapesPerOperation) {
  router.addSpan("CAM00001", {100, 200});
  auto r = routerClient(router);
  auto cam = cameraClient();
  const std::string session = router.lastSession();
  const std::string admin = basicOf("admin", kEscapedCameraPw);
  struct Row {
    const char* endpoint;
    bool onCamera;
    Op op;
    const char* method;
    std::string target;  // path and query as sent
    std::string body;
    int type;
  };
  // type is the header set expected, not the method: the unbind calls are POSTs yet go out with
  // type 1 headers, and only setconf.cgi uses type 2. A GET without parameters keeps the bare
  // question mark at the end of its target.
  const std::vector<Row> rows = {
      {"getrecordrange", false,
       [](auto& c, auto& o) { c.routerGetRecordRangeWithTessaraId("CAM00001", false, o.complete(), o.fail()); }, "GET",
       "/localrecording/getrecordrange?no=CAM00001", "", 1},
      {"querytimerange", false,
       [](auto& c, auto& o) {
         c.routerGetTimeLineListWithTessaraId("CAM00001", "100", "200", false, o.complete(), o.fail());
       },
       "GET", "/localrecording/querytimerange?no=CAM00001&time-from=100&time-to=200", "", 1},
      {"queryevent", false,
       [](auto& c, auto& o) {
         c.routerGetEventListWithTessaraId("CAM00001", "100", "200", false, o.complete(), o.fail());
       },
       "GET", "/localrecording/queryevent?no=CAM00001&time-from=100&time-to=200", "", 1},
      {"getunbindmapping", false,
       [](auto& c, auto& o) { c.routerGetUnbindMappingWithIsCamera(false, o.complete(), o.fail()); }, "GET",
       "/localrecording/getunbindmapping?", "", 1},
      {"unbindmapping", false,
       [](auto& c, auto& o) {
         // vol&1=x must reach the body as vol%261%3Dx; left raw, it would be read as a volume path
         // of vol and a stray field named 1.
         c.routerSetUnbindMappingWithVolumeID("vol&1=x", "CAM00001", false, o.complete(), o.fail());
       },
       "POST", "/localrecording/unbindmapping", "no=CAM00001&volume-path=vol%261%3Dx", 1},
      {"queryusedtime", false,
       [](auto& c, auto& o) { c.routerGetUsedTimeWithTessaraId("CAM00001", false, o.complete(), o.fail()); }, "GET",
       "/localrecording/queryusedtime?no=CAM00001", "", 1},
      {"autodiscover.cgi", true, [](auto& c, auto& o) { c.camAutoDiscoverDevicesWithComplete(o.complete(), o.fail()); },
       "GET", "/localrecording/autodiscover.cgi?", "", 1},
      {"queryconf.cgi", true,
       [](auto& c, auto& o) { c.camGetLocalRecordingConfigWithComplete(o.complete(), o.fail()); }, "GET",
       "/localrecording/queryconf.cgi?", "", 1},
      {"setconf.cgi", true,
       [](auto& c, auto& o) {
         c.camSetLocalRecordingConfig(Value{{"enable", "1"}, {"UID", "v1"}}, o.complete(), o.fail());
       },
       "POST", "/localrecording/setconf.cgi", "enable=1&UID=v1", 2},
      {"unbindsetting.cgi", true, [](auto& c, auto& o) { c.camUnbindMappingWithComplete(o.complete(), o.fail()); },
       "POST", "/localrecording/unbindsetting.cgi", "", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.endpoint);
    LRDevicePeer& peer = row.onCamera ? static_cast<LRDevicePeer&>(camera) : router;
    Outcome o = run([&](Outcome& out) { row.op(row.onCamera ? *cam : *r, out); });
    EXPECT_TRUE(o.ok) << o.code << " " << o.message;
    auto req = peer.lastRequest(row.endpoint);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->method, row.method);
    EXPECT_EQ(req->target, row.target);
    EXPECT_EQ(req->body, row.body);
    const std::string auth = row.onCamera ? admin : session;
    // For a router the session is the whole Authorization value, with no scheme word in front, and
    // is repeated in the cookie after uid=. The camera gets its Basic value in both places.
    EXPECT_EQ(req->header("Authorization"), auth);
    EXPECT_EQ(req->header("Cookie"), "uid=" + auth);
    if (row.type == 1) {
      EXPECT_EQ(req->header("Content-Type"), "application/json");
      EXPECT_EQ(req->header("Chache-Control"), "no-cache");
      EXPECT_EQ(req->header("pragma"), "no-cache");
    } else {
      EXPECT_EQ(req->header("Content-Type"), "application/x-www-form-urlencoded");
      EXPECT_FALSE(req->headers.has("Chache-Control"));
    }
    EXPECT_EQ(req->header("Access-Control-Allow-Origin"), "*");
    // The challenge account never travels in the request itself.
    for (const std::string& s : {std::string("device_account"), std::string("device_password"), kEscapedRouterPw})
      EXPECT_EQ((req->target + req->body).find(s), std::string::npos) << s;
  }
}

TEST_F(LocalRecordingAPIsTest, RouterLoginRequestIsAFormWithByteLengthAndNoAuthorisation) {
  // The letters outside ASCII and the form's own delimiters test both escaping and length. A raw &
  // would make a third pair, and a length counted on the unescaped text would come out shorter
  // than the body sent.
  const std::string pw = "pässwörd&=%";
  LRRouterPeer peer(pw);
  auto c = routerClient(peer);
  auto req = peer.lastRequest("form_login");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->method, "POST");
  EXPECT_EQ(req->target, "/localrecording/form_login");
  EXPECT_EQ(LRDevicePeer::formField(req->body, "login_n"), "admin");
  EXPECT_EQ(LRDevicePeer::formField(req->body, "login_pass"), pw);
  EXPECT_EQ(LRDevicePeer::formPairs(req->body).size(), 2u);
  EXPECT_EQ(req->header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(req->header("Content-Length"), std::to_string(req->body.size()));
  EXPECT_FALSE(req->headers.has("Authorization"));
  EXPECT_FALSE(req->headers.has("Cookie"));
  EXPECT_TRUE(c->checkLogin());
}

TEST_F(LocalRecordingAPIsTest, AuthorisationSourcesAndTheMismatch) {
  auto r = routerClient(router);
  auto cam = cameraClient("viewer");  // the login's own account builds the camera-login value
  // A router operation on the camera-login client with isCamera true sends the camera login
  // value; with isCamera false it sends the empty session.
  for (bool isCamera : {true, false}) {
    run([&](Outcome& o) { cam->routerGetUsedTimeWithTessaraId("X", isCamera, o.complete(), o.fail()); });
    auto req = camera.lastRequest("queryusedtime");
    ASSERT_TRUE(req);
    const std::string expected = isCamera ? basicOf("viewer", kEscapedCameraPw) : "";
    EXPECT_EQ(req->header("Authorization"), expected);
    // Checked apart from the value: the header must be present even when it carries the empty
    // session, not left out.
    EXPECT_TRUE(req->headers.has("Authorization"));
    EXPECT_EQ(req->header("Cookie"), "uid=" + expected);
  }
  // Camera operations build the admin value afresh, whatever account logged in.
  run([&](Outcome& o) { cam->camAutoDiscoverDevicesWithComplete(o.complete(), o.fail()); });
  EXPECT_EQ(camera.lastRequest("autodiscover.cgi")->header("Authorization"), basicOf("admin", kEscapedCameraPw));
  // The router client asked with isCamera true sends its (empty) camera value: the router refuses.
  Outcome o = run([&](Outcome& out) { r->routerGetUsedTimeWithTessaraId("X", true, out.complete(), out.fail()); });
  // A router login leaves the camera value empty, so the wrong flag gives 401 although the client
  // still holds a good session. The flag has to match the kind of login.
  EXPECT_EQ(o.code, "401");
  EXPECT_EQ(router.lastRequest("queryusedtime")->header("Cookie"), "uid=");
}

TEST_F(LocalRecordingAPIsTest, CredentialsLeaveTheCallersDictionary) {
  Value param = {{"no", "1"}, {"device_account", "admin"}, {"device_password", "secret"}};
  // Takes the dictionary by pointer and removes the two account entries from it, keeping the
  // account in the connection. What is left becomes the query, so the caller finds only no in its
  // dictionary afterwards.
  auto c = myLRConnection::initWithDelegate({}, "http://127.0.0.1:1/localrecording/x", &param);
  EXPECT_EQ(param, (Value{{"no", "1"}}));
  EXPECT_EQ(c->param(), (Value{{"no", "1"}}));
  EXPECT_EQ(c->deviceAccount(), "admin");
  // Method 0 puts the parameters in the query. The request is only built, not sent, so the port
  // needs no listener.
  const auto req = c->buildRequest(0, std::nullopt);
  EXPECT_EQ(req.url, "http://127.0.0.1:1/localrecording/x?no=1");
  EXPECT_EQ(req.url.find("secret"), std::string::npos);
}

TEST_F(LocalRecordingAPIsTest, AnswersTable) {
  auto r = routerClient(router);
  auto cam = cameraClient();
  struct Row {
    const char* endpoint;
    int status;
    std::string body;
    bool ok;
    std::string code, message;
  };
  // getrecordrange takes its verdict from return and querytimerange from result, so an answer that
  // passes one fails the other. queryconf.cgi and queryusedtime accept an answer with no verdict
  // at all. The error_code 1400500 brings its text as a number but not as a string, and 1234 has
  // no text. An empty body gives 204, a status of 500 gives the body as the message, and valid
  // JSON that isn't an object gives 306 just as an HTML page does.
  const std::vector<Row> rows = {
      {"getrecordrange", 200, R"({"return":"Success"})", true, "", ""},
      {"querytimerange", 200, R"({"return":"success"})", false, "", ""},
      {"querytimerange", 200, R"({"result":"Success","data":[]})", true, "", ""},
      {"queryconf.cgi", 200, R"({"UID":"v"})", true, "", ""},
      {"queryconf.cgi", 200, R"({"result":"FAIL","error_code":505})", false, "505", "Auth failed"},
      {"queryusedtime", 200, R"({"result":"fail"})", false, "", ""},
      {"queryusedtime", 200, R"({"result":"fail","error_code":3000500})", false, "3000500", "mdb command fail"},
      {"queryusedtime", 200, R"({"used":5})", true, "", ""},
      {"queryevent", 200, R"({"result":"fail","error_code":1234})", false, "1234", ""},
      {"queryevent", 200, R"({"result":"fail","error_code":"1400500"})", false, "1400500", ""},
      {"queryevent", 200, R"({"result":"fail","error_code":1400500})", false, "1400500", "Unavailable tessara no."},
      {"getunbindmapping", 200, "", false, "204", "No Content"},
      {"getunbindmapping", 500, "disk on fire", false, "500", "disk on fire"},
      {"getunbindmapping", 200, "<html>ok</html>", false, "306", "JSON PARSER FAIL"},
      {"getunbindmapping", 200, "[1,2,3]", false, "306", "JSON PARSER FAIL"},
      {"getunbindmapping", 200, "\"success\"", false, "306", "JSON PARSER FAIL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.endpoint) + " " + row.body);
    const bool onCamera = std::string(row.endpoint).ends_with(".cgi");
    LRDevicePeer& peer = onCamera ? static_cast<LRDevicePeer&>(camera) : router;
    peer.script(row.endpoint, row.status, row.body, "application/json", 1);
    Outcome o = run([&](Outcome& out) {
      // An endpoint missing from this chain starts no operation, and its row then fails on the
      // wait, so a new endpoint in the table needs a line here too.
      const std::string ep = row.endpoint;
      if (ep == "getrecordrange") r->routerGetRecordRangeWithTessaraId("C", false, out.complete(), out.fail());
      if (ep == "querytimerange")
        r->routerGetTimeLineListWithTessaraId("C", "1", "2", false, out.complete(), out.fail());
      if (ep == "queryevent") r->routerGetEventListWithTessaraId("C", "1", "2", false, out.complete(), out.fail());
      if (ep == "queryusedtime") r->routerGetUsedTimeWithTessaraId("C", false, out.complete(), out.fail());
      if (ep == "getunbindmapping") r->routerGetUnbindMappingWithIsCamera(false, out.complete(), out.fail());
      if (ep == "queryconf.cgi") cam->camGetLocalRecordingConfigWithComplete(out.complete(), out.fail());
    });
    EXPECT_EQ(o.ok, row.ok);
    if (row.ok) {
      EXPECT_EQ(o.dict, Value::parse(row.body));  // the whole answer
    } else {
      EXPECT_EQ(o.code, row.code);
      EXPECT_EQ(o.message, row.message);
    }
  }
}

TEST_F(LocalRecordingAPIsTest, BeforeLoginEveryOperationFailsAtOnceAndSendsNothing) {
  auto c = LocalRecordingAPIs::init();
  const std::vector<Op> ops = {
      [](auto& c, auto& o) { c.routerGetRecordRangeWithTessaraId("C", false, o.complete(), o.fail()); },
      [](auto& c, auto& o) { c.routerGetUnbindMappingWithIsCamera(false, o.complete(), o.fail()); },
      [](auto& c, auto& o) { c.camAutoDiscoverDevicesWithComplete(o.complete(), o.fail()); },
      [](auto& c, auto& o) { c.camSetLocalRecordingConfig(Value::object(), o.complete(), o.fail()); },
      [](auto& c, auto& o) {
        c.routerGetPlayListFromLocalRecordingWithTessaraId("C", "1", false, o.complete(), o.fail());
      },
      [](auto& c, auto& o) { c.routerGetPreviewImageWithTessaraId("C", "1", false, o.complete(), o.fail()); },
  };
  for (const auto& op : ops) {
    Outcome o;
    op(*c, o);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.code, "203");
    EXPECT_EQ(o.message, "Non-Authoritative Information");
  }
  lrLoop().runUntil([] { return false; }, 20ms);
  EXPECT_EQ(router.requests().size() + camera.requests().size(), 0u);
}

TEST_F(LocalRecordingAPIsTest, SecondLoginCallsNeitherCallback) {
  auto c = routerClient(router);
  Outcome o;
  // Here true means already logged in: no request goes out and no callback comes, so a caller that
  // waits for one would wait for ever. A camera login also returns true but does call back, so the
  // return value alone doesn't tell the two apart.
  EXPECT_TRUE(c->loginWithIPAddress(router.host(), router.httpPort(), "admin", kEscapedRouterPw, false, false, "h", "1",
                                    o.complete(), o.fail()));
  lrLoop().runUntil([] { return false; }, 20ms);
  EXPECT_EQ(o.calls, 0);
  EXPECT_EQ(router.requestCount("form_login"), 1u);
}

TEST_F(LocalRecordingAPIsTest, LoginAnswersAndCookieTrimming) {
  struct Row {
    std::string answer;
    bool ok;
    std::string cookie;   // in the completion dictionary
    std::string session;  // sent afterwards
  };
  // The cookie is the answer with each ok; taken out and its blanks kept; the session sent later
  // is that text trimmed. The second answer thus gives a cookie of two spaces, S2 tail and a line
  // end, and a session of S2 tail. An ok; that isn't at the start, leading blanks aside, is no
  // login. Neither is a line end inside the session, which would cut the request header in two.
  const std::vector<Row> rows = {
      {"ok;S1\r\n", true, "S1\r\n", "S1"},
      {"  ok;S2 ok;tail\n", true, "  S2 tail\n", "S2 tail"},
      {"<html>session ok; expired</html>", false, "", ""},
      {"ok;ab\r\ncd\r\n", false, "", ""},  // a line end inside the session
      {"fail", false, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    router.script("form_login", 200, row.answer, "text/plain", 1);
    auto c = LocalRecordingAPIs::init();
    Outcome o;
    c->loginWithIPAddress(router.host(), router.httpPort(), "admin", kEscapedRouterPw, false, false, router.host(),
                          router.httpPort(), o.complete(), o.fail());
    ASSERT_TRUE(settle(o));
    EXPECT_EQ(o.ok, row.ok);
    EXPECT_EQ(c->checkLogin(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(o.code, "401");
      EXPECT_EQ(o.message, "Unauthorized");
      EXPECT_EQ(c->responseString(), "ERROR CODE = 401 / ERROR MSG = Unauthorized");
      continue;
    }
    EXPECT_EQ(o.dict["login"], "ok");
    EXPECT_EQ(o.dict["cookie"], row.cookie);
    EXPECT_EQ(c->responseString().find(row.session), std::string::npos);  // the session is masked
    run([&](Outcome& out) { c->routerGetUsedTimeWithTessaraId("C", false, out.complete(), out.fail()); });
    EXPECT_EQ(router.lastRequest("queryusedtime")->header("Authorization"), row.session);
  }
}

TEST_F(LocalRecordingAPIsTest, ExpiredSessionGives401AndARetriedLoginRecovers) {
  auto c = LocalRecordingAPIs::init();
  Outcome login;
  c->loginWithIPAddress(router.host(), router.httpPort(), "admin", kEscapedRouterPw, false, false, "10.0.0.9", "8081",
                        login.complete(), login.fail());
  ASSERT_TRUE(settle(login));
  // The peer forgets the session while the client goes on sending it, so the first sign of the
  // expiry is the 401 on the next request.
  router.expireSessions();
  Outcome o = run([&](Outcome& out) { c->routerGetUnbindMappingWithIsCamera(false, out.complete(), out.fail()); });
  EXPECT_EQ(o.code, "401");
  EXPECT_EQ(o.message, "Unauthorized");
  Outcome retry;
  c->retryLoginWithComplete(retry.complete(), retry.fail());
  // The old session is dropped as soon as the retry starts, so the client counts as logged out
  // until the new answer arrives.
  EXPECT_FALSE(c->checkLogin());
  ASSERT_TRUE(settle(retry));
  EXPECT_TRUE(retry.ok);
  EXPECT_TRUE(c->checkLogin());
  o = run([&](Outcome& out) { c->routerGetUnbindMappingWithIsCamera(false, out.complete(), out.fail()); });
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(router.requestCount("form_login"), 2u);
  Outcome p;
  c->routerGetPlayListFromLocalRecordingWithTessaraId("C", "5", false, p.complete(), p.fail());
  // The retry takes no address or account, so these, and the separate playlist host and port, must
  // have been kept from the first login.
  EXPECT_TRUE(p.dict["path"].get<std::string>().starts_with("http://10.0.0.9:8081/"));
}

TEST_F(LocalRecordingAPIsTest, PlaylistAndPreviewAddresses) {
  auto c = LocalRecordingAPIs::init();
  Outcome login;
  c->loginWithIPAddress(router.host(), router.httpsPort(), "admin", kEscapedRouterPw, false, true, "127.0.0.1", "8080",
                        login.complete(), login.fail());
  ASSERT_TRUE(settle(login));
  const std::string session = router.lastSession();
  c->setMillisClock([] { return int64_t{1765600000123}; });
  Outcome p;
  // The time argument is in seconds and becomes a target in milliseconds: 1765500000 turns into
  // 1765500000000. The trigger is the clock's reading unchanged. The token is the session even
  // though isCamera is true.
  c->routerGetPlayListFromLocalRecordingWithTessaraId("CAM00001", "1765500000", true, p.complete(), p.fail());
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(p.dict["path"],
            "http://127.0.0.1:8080/localrecording/getplaylist.m3u8?no=CAM00001&trigger=1765600000123"
            "&target=1765500000000&access_token=" +
                session);
  // The real clock gives a 13-digit trigger today.
  c->setMillisClock(nullptr);
  c->routerGetPlayListFromLocalRecordingWithTessaraId("CAM00001", "1", true, p.complete(), p.fail());
  const std::string path = p.dict["path"];
  const size_t at = path.find("trigger=") + 8;
  EXPECT_EQ(path.find('&', at) - at, 13u);
  Outcome v;
  // The preview address uses the login's own host, port and scheme, leaves the time in seconds and
  // has no token. The session comes beside it under cookie, for the caller to send.
  c->routerGetPreviewImageWithTessaraId("CAM00001", "1765500000", false, v.complete(), v.fail());
  EXPECT_EQ(v.calls, 1);
  EXPECT_EQ(v.dict["preview"],
            "https://127.0.0.1:" + router.httpsPort() + "/localrecording/preimage?no=CAM00001&time=1765500000");
  EXPECT_EQ(v.dict["cookie"], session);
}

TEST_F(LocalRecordingAPIsTest, HostileValuesRoundTripThroughTheCameraConfiguration) {
  auto cam = cameraClient();
  // Values that suffer under careless escaping: %25 turns into % if decoded twice, a raw + reads
  // as a space, and the last characters take several bytes each. Both directions are checked,
  // first what the camera stored, then what the client reads back.
  const Value config = {{"enable", "1"},       {"policy", "2"},
                        {"day", "1010101"},    {"period", "14301730"},
                        {"UID", "vol=1&x=2%"}, {"overwrite", "0"},
                        {"account", "admin"},  {"password", "p&w=d%25 +ü漢"},
                        {"no", "ROUTER01"},    {"mac", "00:11:22:33:44:55"}};
  Outcome w = run([&](Outcome& o) { cam->camSetLocalRecordingConfig(config, o.complete(), o.fail()); });
  ASSERT_TRUE(w.ok) << w.code;
  EXPECT_EQ(camera.config(), config);
  Outcome r = run([&](Outcome& o) { cam->camGetLocalRecordingConfigWithComplete(o.complete(), o.fail()); });
  ASSERT_TRUE(r.ok);
  Value expected = config;
  expected["result"] = "success";
  EXPECT_EQ(r.dict, expected);
}

TEST_F(LocalRecordingAPIsTest, TimeOutAfterFifteenSecondsOfSilence) {
  auto c = routerClient(router);
  router.misbehave("queryevent", {HttpPeer::Misbehaviour::Stall});
  Outcome o;
  c->routerGetEventListWithTessaraId("C", "1", "2", false, o.complete(), o.fail());
  // The clock may move only once the request has reached the peer; otherwise the time could pass
  // before there is a request to time out.
  ASSERT_TRUE(lrWaitFor([&] { return router.requestCount("queryevent") == 1; }));
  // 14 seconds on the virtual clock must leave the request open and the fifteenth must end it,
  // which fixes the limit from both sides without a real wait.
  lrLoop().advance(14s);
  EXPECT_EQ(o.calls, 0);
  lrLoop().advance(1s);
  ASSERT_TRUE(settle(o));
  EXPECT_EQ(o.code, "-1001");
  EXPECT_EQ(o.message, "The Request Timeout.");
}

TEST_F(LocalRecordingAPIsTest, BrokenAnswersEndInOneFailure) {
  auto c = routerClient(router);
  // 2u << 20 is 2097152 bytes, a body longer than the client accepts, and it has its own code. For
  // the other faults a failure with some non-empty code is enough.
  const std::vector<HttpPeer::Fault> faults = {
      {HttpPeer::Misbehaviour::CloseMidBody, 500, 10, 1},
      {HttpPeer::Misbehaviour::Reset, 500, 0, 1},
      {HttpPeer::Misbehaviour::Garbage, 500, 64, 1},
      {HttpPeer::Misbehaviour::OversizeBody, 200, 2u << 20, 1},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(static_cast<int>(f.kind));
    router.misbehave("getrecordrange", f);
    Outcome o =
        run([&](Outcome& out) { c->routerGetRecordRangeWithTessaraId("C", false, out.complete(), out.fail()); });
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.code.empty());
    if (f.kind == HttpPeer::Misbehaviour::OversizeBody) {
      EXPECT_EQ(o.code, "-1103");
    }
    router.http().behave("/localrecording/getrecordrange");
  }
}

TEST_F(LocalRecordingAPIsTest, DroppedClientStillCallsBackOnce) {
  auto c = routerClient(router);
  Outcome o;
  c->routerGetUnbindMappingWithIsCamera(false, o.complete(), o.fail());
  // The client goes while its request is under way. The request must keep itself and the callbacks
  // alive until the answer, and the caller must keep what the callbacks write to, here o.
  c.reset();
  EXPECT_TRUE(settle(o));
  EXPECT_TRUE(o.ok);
  // A login whose client is gone: the callback runs, nothing else is touched.
  auto d = LocalRecordingAPIs::init();
  Outcome l;
  d->loginWithIPAddress(router.host(), router.httpPort(), "admin", kEscapedRouterPw, false, false, "h", "1", l.complete(),
                        l.fail());
  d.reset();
  EXPECT_TRUE(settle(l));
  EXPECT_TRUE(l.ok);
}

TEST_F(LocalRecordingAPIsTest, DeviceCertificatePinnedPerDeviceNumber) {
  // The first login under a key records the certificate it meets, and later ones under that key
  // must meet the same one. The fixture forgets them all before each test, so ROUTER01 starts
  // unknown.
  auto first = routerClient(router, true, "ROUTER01");
  EXPECT_TRUE(first->checkLogin());
  // Another device key learns its own certificate; the same key with a changed certificate fails.
  LRRouterPeer impostor(kEscapedRouterPw);
  auto other = routerClient(impostor, true, "ROUTER02");
  EXPECT_TRUE(other->checkLogin());
  auto c = LocalRecordingAPIs::init();
  c->setCertificateKey("ROUTER01");
  Outcome o;
  // Account and password are right, so the certificate alone causes the refusal, and it comes
  // before the login form is sent.
  c->loginWithIPAddress(impostor.host(), impostor.httpsPort(), "admin", kEscapedRouterPw, false, true, "h", "1", o.complete(),
                        o.fail());
  ASSERT_TRUE(settle(o));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, "-1202");
  EXPECT_FALSE(c->checkLogin());
  EXPECT_EQ(impostor.requestCount("form_login"), 1u);  // only the first, trusted login reached it
}

TEST_F(LocalRecordingAPIsTest, ChallengesOnADirectlyReachedDevice) {
  LRDevicePeer::Options direct;
  direct.bindAddress = "127.0.0.2";
  {
    // Basic over plain HTTP on the home network: the device's own host is answered with its account.
    LRRouterPeer peer(kEscapedRouterPw, direct);
    peer.requireAuth(HttpPeer::Auth::Basic, "admin", kEscapedRouterPw);
    auto c = LocalRecordingAPIs::init();
    Outcome o;
    c->loginWithIPAddress(peer.host(), peer.httpPort(), "admin", kEscapedRouterPw, false, false, "h", "1", o.complete(),
                          o.fail());
    ASSERT_TRUE(settle(o));
    EXPECT_TRUE(o.ok) << o.code;
    // The first login carries no Authorization and is met with a challenge; the second is the same
    // request repeated with the answer. The caller still sees one outcome.
    EXPECT_EQ(peer.requestCount("form_login"), 2u);
    EXPECT_TRUE(peer.lastRequest("form_login")->header("Authorization").starts_with("Basic "));
  }
  {
    // Digest answers the request's own host.
    LRRouterPeer peer(kEscapedRouterPw, direct);
    peer.requireAuth(HttpPeer::Auth::Digest, "admin", kEscapedRouterPw);
    auto c = LocalRecordingAPIs::init();
    Outcome o;
    c->loginWithIPAddress(peer.host(), peer.httpPort(), "admin", kEscapedRouterPw, false, false, "h", "1", o.complete(),
                          o.fail());
    ASSERT_TRUE(settle(o));
    EXPECT_TRUE(o.ok) << o.code;
    EXPECT_EQ(peer.requestCount("form_login"), 2u);
    EXPECT_TRUE(peer.lastRequest("form_login")->header("Authorization").starts_with("Digest "));
  }
}

TEST_F(LocalRecordingAPIsTest, UnknownMethodFailsAtOnceAndPlaylistTypeReadsText) {
  auto c = myLRConnection::initWithDelegate({}, router.http().url("/localrecording/list.m3u8"), nullptr);
  Outcome o;
  c->sendSyncRequestWithMethod(7, std::nullopt, o.complete(), o.fail());
  EXPECT_EQ(o.calls, 1);
  EXPECT_FALSE(o.ok);
  router.http().serveText("/localrecording/list.m3u8", "#EXTM3U\n");
  // For types 0 and 3 the body is handed on as text under strM3U with a result of ok; read as
  // JSON, it would have ended in a parser failure.
  for (int32_t type : {0, 3}) {
    auto t = myLRConnection::initWithDelegate({}, router.http().url("/localrecording/list.m3u8"), nullptr);
    t->setType(type);
    Outcome p;
    t->sendSyncRequestWithMethod(0, std::string("sess"), p.complete(), p.fail());
    ASSERT_TRUE(settle(p));
    EXPECT_EQ(p.dict, (Value{{"result", "ok"}, {"strM3U", "#EXTM3U\n"}}));
  }
  EXPECT_EQ(router.http().lastRequest("/localrecording/list.m3u8")->header("Cookie"), "uid=sess");
}

TEST_F(LocalRecordingAPIsTest, HeadersByTypeWithAndWithoutAuthorisation) {
  struct Row {
    int32_t type;
    bool auth;
    std::vector<std::pair<std::string, std::string>> present;
    std::vector<std::string> absent;
  };
  // auth says whether a session is passed in, and the type decides what becomes of it. Type 1
  // sends it as Authorization and cookie, type 3 as a cookie alone, and type 4 not at all, which
  // is the shape a router login has. Type 2 is plain text without a session and a form with one.
  const std::vector<Row> rows = {
      {0, true, {{"Content-Type", "application/vnd.apple.mpegurl"}, {"Chache-Control", "no-cache"}}, {"Authorization"}},
      {1, false, {{"Content-Type", "application/json"}, {"pragma", "no-cache"}}, {"Authorization", "Cookie"}},
      {1, true, {{"Authorization", "A"}, {"Cookie", "uid=A"}, {"Access-Control-Allow-Origin", "*"}}, {}},
      {2, false, {{"Content-Type", "text/plain; charset=utf-8"}}, {"Access-Control-Allow-Origin", "Authorization"}},
      {2, true, {{"Content-Type", "application/x-www-form-urlencoded"}, {"Access-Control-Allow-Origin", "*"}}, {}},
      {3, true, {{"Cookie", "uid=A"}}, {"Authorization", "Content-Type"}},
      {4,
       true,
       {{"Content-Type", "application/x-www-form-urlencoded"}, {"Content-Length", "7"}},
       {"Authorization", "Cookie"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + (row.auth ? " with" : " without"));
    Value param = {{"a", "b&c"}};
    auto c = myLRConnection::initWithDelegate({}, "http://127.0.0.1:1/localrecording/x", &param);
    c->setType(row.type);
    // Method 1 puts the parameters in the body: b&c becomes b%26c, and a=b%26c is 7 bytes, the
    // Content-Length expected of type 4.
    const auto req = c->buildRequest(1, row.auth ? std::optional<std::string>("A") : std::nullopt);
    EXPECT_EQ(std::string(req.body.begin(), req.body.end()), "a=b%26c");
    for (const auto& [name, value] : row.present) EXPECT_EQ(req.headers.get(name), value) << name;
    for (const auto& name : row.absent) EXPECT_FALSE(req.headers.has(name)) << name;
  }
}
