// The controller core: creation from the connection information, URL building for local and
// relay paths, the force-HTTP memory, events of failed requests, state and teardown.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;

namespace {

// The port is text, as in the connection information: the creation test also puts "0" and "http"
// in this field and expects both to be refused.
Value entry(const std::string& ip, const std::string& port) {
  return Value{{"servip", ip}, {"servport", port}};
}

// The smallest description from which a controller is created: a plain HTTP address, a password
// and one family tag. Without an "HTTPS" entry, secure URLs need that entry added first. Callers
// get a value of their own, so erasing keys in one test cannot affect another.
Value baseInfo(const std::string& ip = "192.168.0.20") {
  return Value{{"HTTP", entry(ip, "80")}, {"PASSWORD", "pw"}, {"FEATURE", Value::array({"TAVRA"})}};
}

// Returns null when the description is refused. A recorder or dictionary made here is not handed
// back, so a test that looks at events passes its own recorder. The default number is deliberately
// usable next to the list test: it is the beginning of "12345678" but not equal to it.
std::shared_ptr<tessaraCameraController> make(const Value& info, std::shared_ptr<CameraControllerRecorder> rec = {},
                                              std::string number = "1234567", std::shared_ptr<Value> config = nullptr) {
  if (!rec) rec = std::make_shared<CameraControllerRecorder>();
  if (!config) config = std::make_shared<Value>(Value::object());
  return tessaraCameraController::initWithDelegate(rec, info, config, number);
}

class ControllerCore : public ::testing::Test {
 protected:
  // The user defaults are shared by the whole process and outlive a test. A "force_http_relay"
  // list left behind would change the starting flag of controllers created later under a listed
  // number.
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    // Peers of earlier tests may have had the same port with another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
  }
};

// Every case starts from a complete description and makes one change, so a refused creation can be
// put down to that change. The first case changes nothing and shows that the starting point is
// accepted.
TEST_F(ControllerCore, CreationNeedsFeaturesAddressPortPasswordAndFamily) {
  struct Case {
    const char* name;
    std::function<void(Value&)> change;
    bool created;
  };
  const Case cases[] = {
      {"complete", [](Value&) {}, true},
      {"no FEATURE", [](Value& v) { v.erase("FEATURE"); }, false},
      {"no HTTP servip", [](Value& v) { v["HTTP"].erase("servip"); }, false},
      {"HTTP servport 0", [](Value& v) { v["HTTP"]["servport"] = "0"; }, false},
      {"HTTP servport not a number", [](Value& v) { v["HTTP"]["servport"] = "http"; }, false},
      {"no PASSWORD", [](Value& v) { v.erase("PASSWORD"); }, false},
      {"no family tag",
       [](Value& v) {
         // The list is present and not empty, but neither entry names a family, so creation still
         // fails.
         v["FEATURE"] = Value::array({"STATUS", "HLS"});
       },
       false},
      {"Z17 family",
       [](Value& v) {
         v["FEATURE"] = Value::array({"STATUS", "Z17"});
       },
       true},
  };
  for (const auto& c : cases) {
    Value info = baseInfo();
    c.change(info);
    EXPECT_EQ(make(info) != nullptr, c.created) << c.name;
  }
}

// The order of the families decides, not the order in the list. "Z17" comes first in both lists
// and loses both times: with all three tags the result is Orvel although "ORVEL" is last, and
// without it the result is Ganto.
TEST_F(ControllerCore, FamilyIsTheFirstTagInFamilyOrder) {
  Value info = baseInfo();
  info["FEATURE"] = Value::array({"Z17", "GANTO", "ORVEL"});
  auto c = make(info);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->family(), tessaraCameraController::Family::Orvel);
  EXPECT_STREQ(c->mydevicemodule().familyTag(), "ORVEL");
  info["FEATURE"] = Value::array({"Z17", "GANTO"});
  EXPECT_EQ(make(info)->family(), tessaraCameraController::Family::Ganto);
}

TEST_F(ControllerCore, UrlsForLocalAndTunnelPorts) {
  struct Case {
    const char* name;
    Value info;
    bool forceHttp;
    const char* path;
    const char* secure;
    const char* plain;
  };
  // A loopback address stands for a relay tunnel. The entries have different ports so that a URL
  // shows which entry it was built from: 5001 is "HTTP", 5002 is "HTTP_2", and 5003 must not turn
  // up in any expected URL.
  Value relay = {{"HTTP", entry("127.0.0.1", "5001")},
                 {"HTTP_2", entry("127.0.0.1", "5002")},
                 {"LIVEVIEW", entry("127.0.0.1", "5003")},
                 {"PASSWORD", "pw"},
                 {"FEATURE", Value::array({"TAVRA"})}};
  Value relayTls = relay;
  relayTls["HTTPS"] = entry("127.0.0.1", "443");
  relayTls["HTTPS_2"] = entry("127.0.0.1", "4443");
  // The loopback "HTTP_2" entry is kept on purpose. If the second ports were used for a local
  // camera, port 5002 would show in the plain URL instead of 80.
  Value local = relay;
  local["HTTP"] = entry("192.168.0.20", "80");
  local["HTTPS"] = entry("192.168.0.20", "443");
  local["HTTPS_2"] = entry("192.168.0.20", "4443");
  // Over a relay, a secure URL takes "HTTPS_2" (4443) when it is there; with no HTTPS entry, or
  // with force-HTTP on, it becomes plain HTTP on 5001. A plain URL takes 5002 in all three relay
  // cases. The path "GetName.cgi" has no leading slash and gets one in the URL.
  const Case cases[] = {
      {"relay, no HTTPS", relay, false, "/a.cgi", "http://127.0.0.1:5001/a.cgi", "http://127.0.0.1:5002/a.cgi"},
      {"relay with HTTPS and HTTPS_2", relayTls, false, "/a.cgi", "https://127.0.0.1:4443/a.cgi",
       "http://127.0.0.1:5002/a.cgi"},
      {"relay with HTTPS, force-HTTP", relayTls, true, "/a.cgi", "http://127.0.0.1:5001/a.cgi",
       "http://127.0.0.1:5002/a.cgi"},
      {"local ignores the second ports", local, false, "GetName.cgi", "https://192.168.0.20:443/GetName.cgi",
       "http://192.168.0.20:80/GetName.cgi"},
      {"local, force-HTTP only concerns relay addresses", local, true, "/a.cgi", "https://192.168.0.20:443/a.cgi",
       "http://192.168.0.20:80/a.cgi"},
  };
  for (const auto& c : cases) {
    auto ctl = make(c.info);
    ASSERT_TRUE(ctl) << c.name;
    // Set after creation and before the URLs are asked for, so the case's value replaces the one
    // the controller started with.
    ctl->setIsForceHttpUnderRelayTunnel(c.forceHttp);
    EXPECT_EQ(ctl->getURL(c.path, true), c.secure) << c.name;
    EXPECT_EQ(ctl->getURL(c.path, false), c.plain) << c.name;
  }
}

// With no second entries the first ones serve: the secure URL stays on 443 although the address is
// a loopback one, and the data and control ports are both 5001.
TEST_F(ControllerCore, HttpsPortAloneWithoutHttps2) {
  Value info = {{"HTTP", entry("127.0.0.1", "5001")},
                {"HTTPS", entry("127.0.0.1", "443")},
                {"PASSWORD", "pw"},
                {"FEATURE", Value::array({"TAVRA"})}};
  auto c = make(info);
  EXPECT_EQ(c->getURL("/a.cgi", true), "https://127.0.0.1:443/a.cgi");
  EXPECT_EQ(c->httpDataPort(), 5001);
  EXPECT_EQ(c->httpCtrlPort(), 5001);
}

// One new address replaces the host of both entries, while 80 and 443 stay as they were.
TEST_F(ControllerCore, UpdateIPAddressKeepsPorts) {
  Value info = baseInfo();
  info["HTTPS"] = entry("192.168.0.20", "443");
  auto c = make(info);
  c->updateIPAddress("10.0.0.9");
  EXPECT_EQ(c->getURL("/x", false), "http://10.0.0.9:80/x");
  EXPECT_EQ(c->getURL("/x", true), "https://10.0.0.9:443/x");
}

TEST_F(ControllerCore, ForceHttpListMatchesWholeDeviceNumbersOnly) {
  // The list is one string with a comma before each number, so the first entry also has a comma in
  // front of it.
  platform::UserDefaults::standard().setObject("force_http_relay", ",12345678,ABCDEFGH");
  EXPECT_TRUE(make(baseInfo(), {}, "12345678")->isForceHttpUnderRelayTunnel());
  EXPECT_TRUE(make(baseInfo(), {}, "ABCDEFGH")->isForceHttpUnderRelayTunnel());
  // A number that is only part of a listed one does not inherit its fallback.
  EXPECT_FALSE(make(baseInfo(), {}, "1234567")->isForceHttpUnderRelayTunnel());
  // This text does occur in the list, across the comma between the two entries. A plain substring
  // search would accept it.
  EXPECT_FALSE(make(baseInfo(), {}, "45678,AB")->isForceHttpUnderRelayTunnel());
  EXPECT_FALSE(make(baseInfo(), {}, "7654321")->isForceHttpUnderRelayTunnel());
}

TEST_F(ControllerCore, StreamValuesAreRestoredOnlyWhenAllPresent) {
  auto config = std::make_shared<Value>(
      Value{{"_vurl", "http://h/v"}, {"_aurl", "http://h/a"}, {"_vwidth", 640}, {"_vheight", 480}, {"_vformat", 1}});
  auto c = make(baseInfo(), {}, "1", config);
  EXPECT_EQ(c->videoURL(), "http://h/v");
  EXPECT_EQ(c->audioURL(), "http://h/a");
  EXPECT_EQ(c->videoWidth(), 640);
  EXPECT_EQ(c->videoFormat(), 1);
  // Four of the five values are still there, yet the new controller takes none of them: the URLs
  // are empty and the width is 0, not 640. A second controller is needed because the values are
  // restored at creation.
  config->erase("_vformat");
  auto d = make(baseInfo(), {}, "1", config);
  EXPECT_EQ(d->videoURL(), "");
  EXPECT_EQ(d->audioURL(), "");
  EXPECT_EQ(d->videoWidth(), 0);
  // The controller writes into the very dictionary it was given.
  EXPECT_EQ(d->configDic().get(), config.get());
}

TEST_F(ControllerCore, DisconnectFromIdleSendsNothingAndEndsIdle) {
  auto rec = std::make_shared<CameraControllerRecorder>();
  auto c = make(baseInfo(), rec);
  c->disconnect();
  EXPECT_EQ(c->controllerState(), 0);
  EXPECT_TRUE(rec->events.empty());
}

// A change to state 7 is reported as event 58, and repeating it reports nothing. Of the other two,
// 42 is not a known state and ends as 5, while 4 leaves the controller at 0. Events are checked
// before those two steps, so the test says nothing about what they send.
TEST_F(ControllerCore, StateManagerMapsUnknownStatesAndReservedState) {
  auto rec = std::make_shared<CameraControllerRecorder>();
  auto c = make(baseInfo(), rec);
  c->myStateMgr(7);
  EXPECT_EQ(c->controllerState(), 7);
  EXPECT_EQ(rec->codes(), std::vector<int64_t>({58}));
  c->myStateMgr(7);  // same state: nothing
  EXPECT_EQ(rec->events.size(), 1u);
  c->myStateMgr(42);
  EXPECT_EQ(c->controllerState(), 5);
  c->myStateMgr(4);
  EXPECT_EQ(c->controllerState(), 0);
}

// ---- against the simulated camera ----

class ControllerAgainstCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    // Peers of earlier tests may have had the same port with another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  // Runs the main run loop while waiting, so that replies and events can be delivered on it;
  // sleeping here would hold them up. The result is false if the condition does not come true in
  // time, which is why callers assert it.
  bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }
};

TEST_F(ControllerAgainstCamera, ReadAllPassCountsFailuresAndEndsWithTheLastFailure) {
  CameraPeer cam({.family = "TAVRA"});
  cam.http().serveText("/ok1.cgi", "a=1");
  cam.http().serveText("/ok2.cgi", "a=2");
  cam.http().serveText("/ok3.cgi", "a=3");
  cam.http().misbehave("/bad.cgi", {.kind = tessara::peers::HttpPeer::Misbehaviour::WrongStatus, .status = 404});
  auto rec = std::make_shared<CameraControllerRecorder>();
  Value info = cam.connInfo();
  // The pages are set up on the plain HTTP side of the simulated camera. Without this entry the
  // controller has no HTTPS port to go to and its requests arrive there.
  info.erase("HTTPS");
  auto c = make(info, rec);
  ASSERT_TRUE(c);
  // The last argument makes the request a counted one. Each of the four uses a different slot, and
  // one of them fails with 404, so the pass must go on past a failure and still come to an end.
  c->issueRequest(tessaraCameraController::Slot::SpeakerRead, "/bad.cgi", 1024, "get", {}, true);
  c->issueRequest(tessaraCameraController::Slot::IRStatus, "/ok1.cgi", 1024, "get", {}, true);
  c->issueRequest(tessaraCameraController::Slot::RecorderRead, "/ok2.cgi", 1024, "get", {}, true);
  c->issueRequest(tessaraCameraController::Slot::MotionRead, "/ok3.cgi", 1024, "get", {}, true);
  // Read before the main loop is run, so that all four requests are still outstanding. After the
  // closing event 37 the count must be back at 0.
  ASSERT_EQ(c->totalConfReqCount(), 4u);
  // The reply handler counts each answer of a counted read (their bodies are parsed as settings).
  ASSERT_TRUE(waitFor([&] { return rec->has(37); }));
  EXPECT_TRUE(rec->has(8));  // the speaker group's own failure event, with "TYPE" = "SPEAKER"
  EXPECT_FALSE(rec->has(35));
  EXPECT_EQ(platform::stringValue(*c->configDic(), "CONFIG_DONE"), "1");
  EXPECT_EQ(c->totalConfReqCount(), 0u);
  for (const auto& e : rec->events) {
    if (e.code == 8) {
      EXPECT_EQ(e.errorCode, 404);
    }
  }
}

TEST_F(ControllerAgainstCamera, AccountIsAdminWithTheDevicePasswordUnderDigestAndBasic) {
  for (auto auth : {tessara::peers::HttpPeer::Auth::Digest, tessara::peers::HttpPeer::Auth::Basic}) {
    CameraPeer cam({.family = "GANTO", .password = "s3cret!", .auth = auth});
    // The bytes around the text are the JPEG start and end markers. They are not valid text, so
    // the comparison below also shows that the body arrives unconverted.
    cam.setSnapshot("\xFF\xD8snapshot\xFF\xD9");
    auto rec = std::make_shared<CameraControllerRecorder>();
    Value info = cam.connInfo();
    info.erase("HTTPS");
    auto c = make(info, rec);
    c->getSnapshot();
    ASSERT_TRUE(waitFor([&] { return !rec->snapshots.empty(); }));
    EXPECT_EQ(std::string(rec->snapshots[0].begin(), rec->snapshots[0].end()), "\xFF\xD8snapshot\xFF\xD9");
    const auto req = cam.http().lastRequest("/image/jpeg.cgi");
    ASSERT_TRUE(req);
    EXPECT_TRUE(req->authorized);
    // Digest sends the account name readable in the header. Basic encodes name and password
    // together in base64, so here the test looks for the scheme alone and relies on the peer's
    // authorized flag for the rest.
    EXPECT_TRUE(req->header("Authorization")
                    .find(auth == tessara::peers::HttpPeer::Auth::Digest ? "username=\"admin\"" : "Basic ") !=
                std::string::npos);
  }
}

TEST_F(ControllerAgainstCamera, WrongPasswordGivesTheVideoErrorEvent) {
  CameraPeer cam({.family = "TAVRA", .password = "right"});
  Value info = cam.connInfo();
  // Changes the controller's copy of the password; the camera goes on expecting the right one.
  info["PASSWORD"] = "wrong";
  info.erase("HTTPS");
  auto rec = std::make_shared<CameraControllerRecorder>();
  auto c = make(info, rec);
  c->getVideoStream("720P");
  ASSERT_TRUE(waitFor([&] { return rec->has(4); }));
  EXPECT_EQ(c->controllerState(), 6);
  // The second challenge is not answered: the load fails as a cancelled authentication.
  EXPECT_EQ(rec->events.back().errorCode, -1012);
}

TEST_F(ControllerAgainstCamera, DestroyingARunningControllerStopsItsStreams) {
  CameraPeer cam({.family = "TAVRA"});
  cam.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=640x480\r\n");
  cam.setJpegFrames({tessara::peers::camera::makeJpeg(64, 48)}, 0);
  cam.setFrameInterval(std::chrono::milliseconds(20));
  Value info = cam.connInfo();
  info.erase("HTTPS");
  auto rec = std::make_shared<CameraControllerRecorder>();
  auto c = make(info, rec);
  c->getVideoStream("480P");
  // Waits for two frames, so that the stream is known to be running and not merely opened when the
  // controller goes away.
  ASSERT_TRUE(waitFor([&] { return rec->frames.size() >= 2; }));
  // No disconnect comes first: destruction alone has to close the stream. This pointer must be the
  // last owner, or the controller would live on and the camera would keep its stream open.
  c.reset();
  EXPECT_TRUE(waitFor([&] { return cam.openStreams() == 0; }));
}

// The trace sink below is a lambda without captures, so the lines go to a place it can reach by
// itself. The list is static and is cleared before use.
std::vector<std::string>& traceLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(ControllerAgainstCamera, DevicePasswordReachesNoSetupLogOrTraceLine) {
  CameraPeer cam({.family = "TAVRA", .password = "Pw-9f3k-unique"});
  cam.setSnapshot(tessara::peers::camera::makeJpeg(32, 24));
  cam.setSoundLevelChunks({"\x20"});
  cam.setNotifyChunks({"md=on\r\n"});
  const std::string logFile = myDebug::initLogger();
  ASSERT_FALSE(logFile.empty());
  traceLines().clear();
  mytrace::setSink([](const char* line) { traceLines().emplace_back(line); });
  mytrace::setMask(~0ull);
  auto rec = std::make_shared<CameraControllerRecorder>();
  auto c = make(cam.connInfo(), rec);
  c->setIsSetupLoggingActivate(true);
  c->getSnapshot();
  c->getSoundDBStream();
  c->getCamNotifStream();
  // The result is kept and asserted further down. A failed ASSERT returns at once and would leave
  // the trace sink and the full mask in place for the tests that follow.
  const bool done = waitFor([&] { return !rec->snapshots.empty() && rec->has(28) && rec->has(49); });
  c->disconnect();
  mytrace::setMask(0);
  mytrace::setSink(nullptr);
  // Flushed before the file is opened, so that the search covers lines still held in a buffer.
  myDebug::flushLogger();
  ASSERT_TRUE(done);
  std::ifstream in(logFile);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  myDebug::removeLogger();
  // Shows that a line with the password field was written and masked. Without it, the next check
  // would also pass on an empty log; the check that trace lines exist does the same for the trace.
  EXPECT_NE(log.find("password=XXX"), std::string::npos);
  EXPECT_EQ(log.find("Pw-9f3k-unique"), std::string::npos);
  EXPECT_FALSE(traceLines().empty());
  for (const auto& line : traceLines()) EXPECT_EQ(line.find("Pw-9f3k-unique"), std::string::npos) << line;
}

}  // namespace

// A camera behind a relay tunnel is reached on a loopback port that the next tunnel reuses for
// another device: its certificate is pinned under its device number, and the pin holds after a
// restart. Another certificate under that number is refused (no fall-back to plain HTTP).
TEST_F(ControllerAgainstCamera, CertificatePinnedPerDeviceNumberOnTunnelPortsAcrossRestarts) {
  // Both cameras live to the end of the test, so they hold different ports and certificates
  // throughout.
  CameraPeer camera({.family = "TAVRA"});
  CameraPeer other({.family = "TAVRA"});  // another certificate
  for (auto* c : {&camera, &other})
    c->setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=640x480\r\n");
  // 17: the profile was read; 4: the stream information could not be read.
  auto profileRead = [&](CameraPeer& cam, const std::string& number) {
    // A fresh controller and recorder for each attempt: the event of an earlier attempt cannot
    // decide this one, and what carries over is the stored certificate. The "HTTPS" entry is left
    // in place here, since the certificate is what is being tested.
    auto rec = std::make_shared<CameraControllerRecorder>();
    auto c = make(cam.connInfo(), rec, number);
    c->getVideoStream("480P");
    // Either event ends the wait, so a refusal does not have to run into the time limit. EXPECT is
    // used because ASSERT returns without a value, which a lambda returning bool does not allow.
    EXPECT_TRUE(waitFor([&] { return rec->has(17) || rec->has(4); })) << number;
    c->disconnect();
    return rec->has(17);
  };
  // The order matters: this first contact stores the certificate that the later attempts under the
  // same number are measured against.
  EXPECT_TRUE(profileRead(camera, "8800001"));
  EXPECT_TRUE(platform::net::DeviceCertificates::shared().remembered("8800001"));
  EXPECT_FALSE(profileRead(other, "8800001"));
  EXPECT_EQ(other.requestCount("/config/stream_info.cgi"), 0u);  // not over plain HTTP either
  platform::SecretStore::resetStandard();                        // the application starts again
  EXPECT_FALSE(profileRead(other, "8800001"));
  // The refused attempts must not have replaced the stored certificate, so the first camera is
  // still accepted.
  EXPECT_TRUE(profileRead(camera, "8800001"));
  // The same camera is accepted under another number, so the refusals came from the mismatch with
  // the number and not from a fault in this peer.
  EXPECT_TRUE(profileRead(other, "8800002"));
}
