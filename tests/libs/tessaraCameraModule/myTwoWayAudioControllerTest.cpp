// Talk-back end to end against the simulated camera's talk-back endpoint: a 1 kHz tone from the
// test source arrives decoded at the camera with its frequency and level, for the mu-law and the
// PCM families; busy camera, wrong password, a camera gone mid-talk, a stop during the handshake
// and a microphone that cannot start each end with their event and leave no connection behind.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "libs/tessaraCameraModule/myTwoWayAudioController.h"
#include "peers/TcpEchoPeer.h"
#include "peers/camera/TalkbackPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioCapture.h"

using platform::Value;
using tessara::peers::TalkbackPeer;
using Ctl = myTwoWayAudioController;

namespace {

struct AudioEvents : myTwoWayAudioControllerDelegate {
  std::vector<int64_t> codes;
  void onTwoWayAudioEvent(myTwoWayAudioController&, int64_t e) override { codes.push_back(e); }
  bool has(int64_t e) const { return std::find(codes.begin(), codes.end(), e) != codes.end(); }
};

// Power of one frequency in the samples (Goertzel).
double goertzel(const std::vector<int16_t>& x, double freq, double rate) {
  const double w = 2 * std::numbers::pi * freq / rate, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    const double s = v + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

class TalkBack : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::media::setCaptureSourceFactory([] { return platform::media::makeToneSource(1000, 0.5); });
  }
  void TearDown() override { platform::media::setCaptureSourceFactory(nullptr); }

  static Value info(uint16_t port, const std::string& family, const std::string& password = "cam-secret") {
    return Value{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(port)}}},
                 {"PASSWORD", password},
                 {"FEATURE", Value::array({family, "2WA"})}};
  }
  bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }
};

}  // namespace

TEST_F(TalkBack, CreationNeedsAnAddressPortAndPassword) {
  auto ev = std::make_shared<AudioEvents>();
  // A name that does not resolve; its empty label fails the look-up here, before any resolver is asked.
  EXPECT_FALSE(Ctl::initWithDelegate(
      ev, Value{{"HTTP", {{"servip", "nowhere..invalid"}, {"servport", "80"}}}, {"PASSWORD", "x"}}, {}));
  EXPECT_FALSE(
      Ctl::initWithDelegate(ev, Value{{"HTTP", {{"servip", "10.0.0.1"}, {"servport", "0"}}}, {"PASSWORD", "x"}}, {}));
  EXPECT_FALSE(Ctl::initWithDelegate(ev, Value{{"HTTP", {{"servip", "10.0.0.1"}, {"servport", "80"}}}}, {}));
  auto c = Ctl::initWithDelegate(ev, info(80, "GANTO"), {});
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->enablePCM());
  EXPECT_TRUE(Ctl::initWithDelegate(ev, info(80, "TAVRA"), {})->enablePCM());
  EXPECT_TRUE(Ctl::initWithDelegate(ev, info(80, "ORVEL"), {})->isOrvelDevice());
}

TEST_F(TalkBack, AToneArrivesWithItsFrequencyAndLevelForEachFamily) {
  struct Case {
    const char* family;
    uint16_t coding;
    uint16_t rate;
    bool fullDuplex;
  };
  for (const auto& tc :
       {Case{"GANTO", 1, 8000, false}, Case{"TAVRA", 16, 8000, true}, Case{"ORVEL", 16, 16000, false}}) {
    SCOPED_TRACE(tc.family);
    TalkbackPeer cam({});
    auto ev = std::make_shared<AudioEvents>();
    auto c = Ctl::initWithDelegate(ev, info(cam.port(), tc.family), {});
    ASSERT_TRUE(c);
    c->setFullDuplex(tc.fullDuplex);
    c->startRecording();
    ASSERT_TRUE(waitFor([&] { return ev->has(Ctl::kEventTalking); }));
    ASSERT_TRUE(waitFor([&] { return cam.sampleCount() >= tc.rate / 2u; }));
    c->stopRecording();
    ASSERT_TRUE(waitFor([&] { return cam.controlTypes().size() >= 6; }));
    EXPECT_EQ(cam.controlTypes(), (std::vector<uint32_t>{1, 2, tc.fullDuplex ? 7u : 4u, 5, 3, 6}));
    EXPECT_EQ(ev->codes, (std::vector<int64_t>{Ctl::kEventHandshakeDone, Ctl::kEventTalking}));
    EXPECT_EQ(cam.challenges(), 1u);
    EXPECT_EQ(cam.authorized(), 1u);

    // One numbering for control and audio packets, from 1; audio in the family's form.
    const auto packets = cam.packets();
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].sequence, i + 1);
      if (packets[i].controlType == 0) {
        EXPECT_EQ(packets[i].codingType, tc.coding);
        EXPECT_EQ(packets[i].sampleRate, tc.rate);
        EXPECT_LE(packets[i].length, 1024u);
      }
    }

    // The tone as the camera decoded it: 1 kHz is where the power is, at the level that was sent
    // (0.5 of full scale: RMS 11585) within 0.5 dB.
    const auto all = cam.samples();
    const std::vector<int16_t> x(all.begin(), all.begin() + tc.rate / 2);
    const double at = goertzel(x, 1000, tc.rate);
    for (double f : {700.0, 900.0, 950.0, 1050.0, 1100.0, 1300.0}) EXPECT_GT(at, 100 * goertzel(x, f, tc.rate)) << f;
    double sum = 0;
    for (int16_t v : x) sum += static_cast<double>(v) * v;
    const double rmsDb = 20 * std::log10(std::sqrt(sum / x.size()) / (0.5 * 32767 / std::sqrt(2.0)));
    EXPECT_NEAR(rmsDb, 0.0, 0.5);

    c.reset();
    EXPECT_TRUE(waitFor([&] { return cam.openConnections() == 0; })) << "the connection goes with the controller";
  }
}

TEST_F(TalkBack, EndingsEachGiveTheirEventAndLeaveNoConnection) {
  struct Case {
    const char* name;
    TalkbackPeer::Options camera;
    std::string password;
    int64_t event;
  };
  const std::vector<Case> cases = {
      {"busy camera", {.ending = TalkbackPeer::Ending::Busy409}, "cam-secret", Ctl::kEventBusy},
      {"wrong password", {}, "wrong", Ctl::kEventAuthRefused},
      // The controller leaves the socket once talking has begun, so the camera's 200 is seen while
      // the upload is being authenticated.
      {"camera ends the upload", {.ending = TalkbackPeer::Ending::End200}, "cam-secret", Ctl::kEventEndedByCamera},
      {"camera gone mid-talk",
       {.ending = TalkbackPeer::Ending::Reset, .afterAudioPackets = 3},
       "cam-secret",
       Ctl::kEventConnection},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TalkbackPeer cam(tc.camera);
    auto ev = std::make_shared<AudioEvents>();
    auto c = Ctl::initWithDelegate(ev, info(cam.port(), "GANTO", tc.password), {});
    c->startRecording();
    ASSERT_TRUE(waitFor([&] { return ev->has(tc.event); }));
    if (tc.event == Ctl::kEventAuthRefused) {
      EXPECT_EQ(cam.refused(), 1u + Ctl::kMaxRetries) << "three retries, no more";
    }
    if (tc.event == Ctl::kEventBusy || tc.event == Ctl::kEventAuthRefused) {
      EXPECT_FALSE(ev->has(Ctl::kEventTalking));
    }
    if (tc.event == Ctl::kEventConnection || tc.event == Ctl::kEventEndedByCamera) {
      EXPECT_EQ(c->audioState(), Ctl::kStopped) << "capture stopped";
    }
    EXPECT_EQ(std::count(ev->codes.begin(), ev->codes.end(), tc.event), 1);
    c->stopRecording();
    c.reset();
    EXPECT_TRUE(waitFor([&] { return cam.openConnections() == 0; }));
  }
}

// The page keeps its controller until it leaves; every ending must still give the camera its
// talk-back connection back at once, and a new start asks on a connection of its own.
TEST_F(TalkBack, EachEndingClosesTheConnectionWhileTheControllerStays) {
  struct Case {
    const char* name;
    TalkbackPeer::Options camera;
    std::string password;
    bool microphone;
    int64_t event;
  };
  const std::vector<Case> cases = {
      {"busy camera", {.ending = TalkbackPeer::Ending::Busy409}, "cam-secret", true, Ctl::kEventBusy},
      {"refused after the last retry", {}, "wrong", true, Ctl::kEventAuthRefused},
      {"camera ends the upload", {.ending = TalkbackPeer::Ending::End200}, "cam-secret", true,
       Ctl::kEventEndedByCamera},
      {"microphone cannot start", {}, "cam-secret", false, Ctl::kEventCaptureFailed},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (!tc.microphone)
      platform::media::setCaptureSourceFactory([] { return platform::media::makeFileSource("/nonexistent.wav"); });
    TalkbackPeer cam(tc.camera);
    auto ev = std::make_shared<AudioEvents>();
    auto c = Ctl::initWithDelegate(ev, info(cam.port(), "GANTO", tc.password), {});
    size_t acceptedBefore = 0;
    for (std::ptrdiff_t attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      c->startRecording();
      ASSERT_TRUE(waitFor([&] { return std::count(ev->codes.begin(), ev->codes.end(), tc.event) == attempt; }));
      EXPECT_TRUE(waitFor([&] { return cam.openConnections() == 0; })) << "the ended upload's connection stays open";
      EXPECT_GT(cam.connectionsAccepted(), acceptedBefore) << "a new start asks on a connection of its own";
      acceptedBefore = cam.connectionsAccepted();
    }
    EXPECT_FALSE(ev->has(Ctl::kEventTalking));
    if (tc.event == Ctl::kEventBusy || tc.event == Ctl::kEventEndedByCamera || tc.event == Ctl::kEventAuthRefused) {
      EXPECT_TRUE(cam.packets().empty()) << "no handshake after the camera's answer";
    }
    platform::media::setCaptureSourceFactory([] { return platform::media::makeToneSource(1000, 0.5); });
  }
}

TEST_F(TalkBack, StopDuringTheHandshakeLeavesNoStepPending) {
  TalkbackPeer cam({});
  auto ev = std::make_shared<AudioEvents>();
  auto c = Ctl::initWithDelegate(ev, info(cam.port(), "TAVRA"), {});
  c->startRecording();
  // The authenticated request is in; the first control step is due 0.5 s later.
  ASSERT_TRUE(waitFor([&] { return cam.authorized() == 1; }));
  c->stopRecording();
  EXPECT_EQ(c->audioState(), Ctl::kStopped);
  // Let the time of every step pass on the loop: a talk that had started would have sent packets.
  bool tick = false;
  auto timer = platform::Timer::scheduled(1.6, false, [&](platform::Timer&) { tick = true; });
  ASSERT_TRUE(waitFor([&] { return tick; }));
  c.reset();
  ASSERT_TRUE(waitFor([&] { return cam.openConnections() == 0; }));
  EXPECT_TRUE(cam.packets().empty());
  EXPECT_TRUE(ev->codes.empty());
}

TEST_F(TalkBack, MicrophoneThatCannotStartGivesEventTwo) {
  platform::media::setCaptureSourceFactory([] { return platform::media::makeFileSource("/nonexistent.wav"); });
  TalkbackPeer cam({});
  auto ev = std::make_shared<AudioEvents>();
  auto c = Ctl::initWithDelegate(ev, info(cam.port(), "GANTO"), {});
  c->startRecording();
  ASSERT_TRUE(waitFor([&] { return ev->has(Ctl::kEventCaptureFailed); }));
  EXPECT_FALSE(ev->has(Ctl::kEventTalking));
  EXPECT_EQ(cam.sampleCount(), 0u);
}

TEST_F(TalkBack, StartRetriesAreBoundedEvenWhenEveryConnectSucceeds) {
  // A camera that accepts every connection and answers the first request with 404.
  tessara::peers::TcpEchoPeer cam({.echo = false, .greeting = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
  auto ev = std::make_shared<AudioEvents>();
  auto c = Ctl::initWithDelegate(ev, info(cam.port(), "GANTO"), {});
  c->startRecording();
  ASSERT_TRUE(waitFor([&] { return ev->has(Ctl::kEventBadReply); }));
  EXPECT_EQ(cam.connectionsAccepted(), 1u + Ctl::kMaxRetries);
  c.reset();
  EXPECT_TRUE(waitFor([&] { return cam.openConnections() == 0; }));
}

TEST_F(TalkBack, SilentCameraEndsWithTheTimeoutEventAfterThreeRetries) {
  TalkbackPeer cam({.ending = TalkbackPeer::Ending::Silent});
  auto ev = std::make_shared<AudioEvents>();
  auto c = Ctl::initWithDelegate(ev, info(cam.port(), "GANTO"), {});
  c->setSocketTimeout(0.3);  // 180 s on the phone
  c->startRecording();
  ASSERT_TRUE(waitFor([&] { return ev->has(Ctl::kEventTimeout); }));
  EXPECT_EQ(ev->codes, (std::vector<int64_t>{Ctl::kEventTimeout}));
  EXPECT_EQ(cam.connectionsAccepted(), 1u + Ctl::kMaxRetries);
  c.reset();
  EXPECT_TRUE(waitFor([&] { return cam.openConnections() == 0; }));
}

TEST_F(TalkBack, NoCameraListeningGivesTheConnectionEvent) {
  uint16_t port;
  {
    TalkbackPeer gone({});
    port = gone.port();
  }
  auto ev = std::make_shared<AudioEvents>();
  auto c = Ctl::initWithDelegate(ev, info(port, "GANTO"), {});
  c->startRecording();
  ASSERT_TRUE(waitFor([&] { return ev->has(Ctl::kEventConnection); }));
  EXPECT_EQ(ev->codes.size(), 1u);
}
