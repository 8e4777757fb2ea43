// Audio and sound level: the audio configuration of each family, audio blocks with their stream
// description from the simulated camera, the bounded configuration retry, and sound levels.
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>

#include "libs/tessaraCameraModule/mySoundDBStreaming.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::HttpPeer;
namespace cam = tessara::peers::camera;
namespace media = platform::media;

namespace {

// Runs the main run loop until the predicate holds or the time is up, so controller events can be
// delivered while a test waits. The result says whether the predicate held. With a predicate that
// stays false it serves as a fixed pause, 0.05 giving 50 ms. The cast drops fractions of a
// millisecond.
bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
  return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// The span borrows the characters without copying them, so the string must outlive its use. The
// string literals in the table below do.
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The rows fix how strictly a reply is read. The line x=1 is skipped, a value with a second equals
// sign (enable=1=2) still counts as enabled, and lower-case audio=1 gives the same false as an
// empty reply.
TEST(AudioConfig, EnablingLines) {
  struct Case {
    const char* reply;
    bool enabled;
  };
  const Case cases[] = {
      {"Audio=yes\r\n", true},         {"enable=0\r\n", false},         {"AudioEnable=Y\r\n", true},
      {"audio=1\r\n", false},          {"x=1\r\nenable=1=2\r\n", true}, {"", false},
      {"enable=no\r\nAudio=1", false},  // the first matching line decides
  };
  for (const auto& c : cases)
    EXPECT_EQ(tessaraCameraController::parseAudioProfile(bytesOf(c.reply)), c.enabled) << c.reply;
}

// The controller is a member while each test's camera is a local, so in most tests the controller
// briefly outlives its camera and is released in TearDown. Tests that run several families replace
// rec and config before calling connect, which hands both to the new controller.
class AudioAgainstCamera : public ::testing::Test {
 protected:
  // User defaults and the certificate store are process-wide, so whatever an earlier test left
  // there would otherwise affect the next connection.
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    // Peers of earlier tests may have had the same port with another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  // Runs even when an ASSERT has left the test body early. The tests that switch the virtual clock
  // on rely on this to switch it off again. The fixture's controller reference is dropped first,
  // while the clock that test used is still in force.
  void TearDown() override {
    controller.reset();
    platform::RunLoop::main().useVirtualClock(false);
  }
  std::shared_ptr<tessaraCameraController> connect(CameraPeer& peer) {
    Value info = peer.connInfo();
    // Taken out of this copy of the peer's details, so the controller gets no HTTPS entry to
    // choose.
    info.erase("HTTPS");
    controller = tessaraCameraController::initWithDelegate(rec, info, config, "7654321");
    return controller;
  }
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  // Shared with the controller, which writes its findings into it. Tests read AUDIO, TYPE, DB and
  // _aurl back from here.
  std::shared_ptr<Value> config = std::make_shared<Value>(Value::object());
  std::shared_ptr<tessaraCameraController> controller;
};

TEST_F(AudioAgainstCamera, AcsMuLawBlocksCarryTheirDescription) {
  for (const char* family : {"TAVRA", "GANTO"}) {
    CameraPeer peer({.family = family});
    const std::string tone = cam::ulawTone(4000);
    peer.setAudio(tone, 500);
    peer.setAudioConfig("Audio=yes\r\n");
    // A fresh recorder is needed for each family. With the old one, the first family's eight
    // blocks would satisfy the wait at once and be joined to the second family's samples.
    rec = std::make_shared<CameraControllerRecorder>();
    config = std::make_shared<Value>(Value::object());
    auto c = connect(peer);
    c->getAudioStream();
    // 4000 bytes sent in units of 500 make exactly 8 blocks, so the joined bytes can be compared
    // with the whole tone.
    ASSERT_TRUE(waitFor([&] { return rec->audio().size() >= 8; })) << family;
    EXPECT_EQ(platform::stringValue((*config)["AUDIO"], "Audio_Enable"), "1");
    EXPECT_TRUE(rec->has(7));
    EXPECT_TRUE(rec->has(24));
    std::string joined;
    for (const auto& a : rec->audio()) {
      EXPECT_EQ(a.format.mFormatID, media::kAudioFormatULaw);
      EXPECT_EQ(a.format.mSampleRate, 8000.0);
      EXPECT_EQ(a.format.mBitsPerChannel, 16u);
      joined.append(a.bytes.begin(), a.bytes.end());
    }
    EXPECT_EQ(joined, tone) << family;
    const std::string expectPath = std::string(family) == "TAVRA" ? "/av2/ACAS-ULAW.cgi" : "/av2/ACAS.cgi";
    EXPECT_EQ(peer.requestCount(expectPath), 1u) << family;
    EXPECT_NE(platform::stringValue(*config, "_aurl").find(expectPath), std::string::npos);
  }
}

// The camera sends units of 700 bytes but the delegate must get blocks of 1024, so the controller
// has to regroup them. Of the 5000 bytes, four blocks take 4096 and the remaining 904 do not fill
// a fifth, which is why the last check compares a prefix.
TEST_F(AudioAgainstCamera, OrvelWaveStreamGivesPcmBlocksOf1024) {
  CameraPeer peer({.family = "ORVEL"});
  std::string pcm(5000, '\0');
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i * 7);
  peer.setAudio(pcm, 700);
  peer.setAudioConfig("AudioEnable=Y\r\n");
  auto c = connect(peer);
  c->getAudioStream();
  ASSERT_TRUE(waitFor([&] { return rec->audio().size() >= 4; }));
  EXPECT_EQ(peer.requestCount("/audiocfg.cgi"), 1u);
  EXPECT_EQ(peer.requestCount("/dgaudio.cgi"), 1u);
  std::string joined;
  for (const auto& a : rec->audio()) {
    EXPECT_EQ(a.bytes.size(), 1024u);
    EXPECT_EQ(a.format.mFormatID, media::kAudioFormatLinearPCM);
    EXPECT_EQ(a.format.mBitsPerChannel, 16u);
    joined.append(a.bytes.begin(), a.bytes.end());
  }
  EXPECT_EQ(joined, pcm.substr(0, joined.size()));
}

// No audio configuration is set on this peer. The enabled state comes from Audio=1 in channel 0's
// information, so video is started first and audio is requested after event 17. The 1600-byte tone
// in units of 320 gives the five blocks awaited.
TEST_F(AudioAgainstCamera, KethAudioFollowsTheStreamInformation) {
  CameraPeer peer({.family = "Z17"});
  peer.setChannelInfo(0, "StreamMode=1<br>Video_Size=320x240<br>Mode=MJPEG<br>Audio=1");
  peer.setChannelInfo(1, "StreamMode=3");
  const std::string tone = cam::ulawTone(1600);
  peer.setAudio(tone, 320);
  auto c = connect(peer);
  c->getVideoStream("240P");
  ASSERT_TRUE(waitFor([&] { return rec->has(17); }));
  c->disconnectVideoStream();
  c->getAudioStream();
  ASSERT_TRUE(waitFor([&] { return rec->audio().size() >= 5; }));
  EXPECT_EQ(platform::stringValue((*config)["AUDIO"], "Audio_Enable"), "1");
  // The video request goes out on the network thread and may reach the camera after the audio
  // request even though it was cancelled first: look for the audio request itself.
  const auto requests = peer.http().requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) {
    return r.path == "/GetStream.cgi" && r.query == "Audio=0";
  }));
  std::string joined;
  for (const auto& a : rec->audio()) {
    EXPECT_EQ(a.format.mFormatID, media::kAudioFormatULaw);
    EXPECT_EQ(a.format.mSampleRate, 8000.0);
    joined.append(a.bytes.begin(), a.bytes.end());
  }
  EXPECT_EQ(joined, tone);
}

TEST_F(AudioAgainstCamera, DisabledAudioOpensNoStream) {
  CameraPeer peer({.family = "GANTO"});
  peer.setAudioConfig("enable=no\r\n");
  auto c = connect(peer);
  c->getAudioStream();
  ASSERT_TRUE(waitFor([&] { return rec->has(7); }));
  EXPECT_EQ(platform::stringValue((*config)["AUDIO"], "Audio_Enable"), "0");
  EXPECT_EQ(platform::stringValue(*config, "TYPE"), "AUDIO");
  // Gives a wrongly opened stream 100 ms to reach the camera before the counts are read. The wait
  // is bound to time out, so its result is ignored.
  waitFor([] { return false; }, 0.1);
  EXPECT_EQ(peer.requestCount("/av2/ACAS.cgi") + peer.requestCount("/audio/ACAS.cgi"), 0u);
}

// The stored addresses point at port 1, yet the two blocks (800 bytes in units of 400) must come
// from the peer. What counts is that the entries are present: they spare the configuration read,
// which the zero count for mic.cgi confirms.
TEST_F(AudioAgainstCamera, KnownAudioUrlOpensAtOnce) {
  CameraPeer peer({.family = "TAVRA"});
  peer.setAudio(cam::ulawTone(800), 400);
  (*config)["_vurl"] = "http://127.0.0.1:1/v";
  (*config)["_vwidth"] = 640;
  (*config)["_vheight"] = 480;
  (*config)["_vformat"] = 0;
  (*config)["_aurl"] = "http://127.0.0.1:1/a";
  auto c = connect(peer);
  c->getAudioStream();
  ASSERT_TRUE(waitFor([&] { return rec->audio().size() >= 2; }));
  EXPECT_EQ(peer.requestCount("/config/mic.cgi"), 0u);
}

// Both paths answer 404, so the fallback fails as well. One request on each path shows that
// neither is repeated before event 26 reports the failure.
TEST_F(AudioAgainstCamera, FailedDigestStreamIsTriedOnceWithoutThenReported) {
  CameraPeer peer({.family = "TAVRA"});
  peer.setAudioConfig("enable=1\r\n");
  peer.http().misbehave("/av2/ACAS-ULAW.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 404});
  peer.http().misbehave("/audio/ACAS-ULAW.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 404});
  auto c = connect(peer);
  c->getAudioStream();
  ASSERT_TRUE(waitFor([&] { return rec->has(26); }));
  EXPECT_EQ(peer.requestCount("/av2/ACAS-ULAW.cgi"), 1u);
  EXPECT_EQ(peer.requestCount("/audio/ACAS-ULAW.cgi"), 1u);
  EXPECT_EQ(c->controllerState(), 6);
}

TEST_F(AudioAgainstCamera, ConfigurationReadRetryIsBounded) {
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "TAVRA"});
  peer.http().misbehave("/config/mic.cgi", {.kind = HttpPeer::Misbehaviour::Stall});
  auto c = connect(peer);
  c->getAudioStream();
  // Runs two rounds past the last permitted request to show that no more follow. With a limit of
  // 3, for example, rounds 1 to 4 expect 1, 2, 3 and 4 requests, and rounds 5 and 6 still expect
  // 4.
  for (int round = 1; round <= tessaraCameraController::kMaxAudioConfigRetries + 3; ++round) {
    ASSERT_TRUE(waitFor([&] {
      return peer.requestCount("/config/mic.cgi") >=
             static_cast<size_t>(std::min(round, tessaraCameraController::kMaxAudioConfigRetries + 1));
    }));
    // Moves the virtual clock past the read's timeout without a real wait. The short pause after
    // it lets the loop handle what the timeout set off.
    platform::RunLoop::main().advanceSeconds(51);
    waitFor([] { return false; }, 0.05);
  }
  EXPECT_EQ(peer.requestCount("/config/mic.cgi"),
            static_cast<size_t>(tessaraCameraController::kMaxAudioConfigRetries + 1));
  // The extra rounds must not repeat the final report either.
  EXPECT_EQ(rec->count(25), 1u);
}

// ---- sound level ----

TEST_F(AudioAgainstCamera, EveryByteIsALevelFrom0To255) {
  for (const char* family : {"ORVEL", "TAVRA"}) {
    CameraPeer peer({.family = family});
    // Two chunks carry four levels, one per byte: 0x37 is 55, then 0xC8, 0x01 and 0xFF are 200, 1
    // and 255. Bytes above 127 must be read as unsigned, or 200 would come out as -56.
    peer.setSoundLevelChunks({std::string("\x37"), std::string("\xC8\x01\xFF", 3)});
    rec = std::make_shared<CameraControllerRecorder>();
    config = std::make_shared<Value>(Value::object());
    std::vector<uint64_t> levels;
    // The level is read inside the event because DB holds one value at a time. Read after the
    // stream had ended, it could not show the sequence.
    rec->onEvent = [&](tessaraCameraController&, int64_t code) {
      if (code == 27) levels.push_back(platform::intValue((*config)["DB"]));
    };
    auto c = connect(peer);
    c->getSoundDBStream();
    ASSERT_TRUE(waitFor([&] { return rec->has(28); })) << family;
    EXPECT_EQ(levels, (std::vector<uint64_t>{55, 200, 1, 255})) << family;
    EXPECT_EQ(rec->codes().back(), 28);
    EXPECT_EQ(peer.requestCount(std::string(family) == "ORVEL" ? "/dgsounddb.cgi" : "/dev2/dgsounddb.cgi"), 1u);
  }
}

// A refusal raises event 28 twice, so a delegate must cope with the repeat. Waiting for a count of
// two pins this down.
TEST_F(AudioAgainstCamera, RefusedSoundLevelStreamEndsTwice) {
  CameraPeer peer({.family = "TAVRA"});
  peer.http().misbehave("/dev2/dgsounddb.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 403});
  auto c = connect(peer);
  c->getSoundDBStream();
  ASSERT_TRUE(waitFor([&] { return rec->count(28) >= 2; }));
  EXPECT_FALSE(rec->has(27));
}

TEST_F(AudioAgainstCamera, WrongPasswordEndsTheSoundLevelStream) {
  CameraPeer peer({.family = "GANTO", .password = "right"});
  peer.setSoundLevelChunks({"\x10"});
  Value info = peer.connInfo();
  info.erase("HTTPS");
  info["PASSWORD"] = "wrong";
  // Built directly because connect would use the peer's own, correct password. Storing it in the
  // member keeps the release in TearDown.
  controller = tessaraCameraController::initWithDelegate(rec, info, config, "1");
  controller->getSoundDBStream();
  ASSERT_TRUE(waitFor([&] { return rec->has(28); }));
  EXPECT_FALSE(rec->has(27));
}

TEST_F(AudioAgainstCamera, StalledSoundLevelStreamTimesOut) {
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "TAVRA"});
  peer.http().misbehave("/dev2/dgsounddb.cgi", {.kind = HttpPeer::Misbehaviour::Stall});
  auto c = connect(peer);
  c->getSoundDBStream();
  // The request must have reached the camera before the clock moves, so that the jump falls within
  // a stream that is already waiting.
  ASSERT_TRUE(waitFor([&] { return peer.requestCount("/dev2/dgsounddb.cgi") >= 1; }));
  waitFor([] { return false; }, 0.05);
  platform::RunLoop::main().advanceSeconds(51);
  ASSERT_TRUE(waitFor([&] { return rec->has(28); }));
  EXPECT_EQ(platform::intValue((*config)["DB"]), 0);
}

}  // namespace

// The camera resets the audio stream halfway through a block and the transport re-sends the
// request: no block is completed with the new answer's header or samples, and the new answer is
// delivered from its start.
TEST_F(AudioAgainstCamera, StreamResetMidBlockStartsTheNewAnswerAfresh) {
  struct Case {
    const char* family;
    const char* config;
    size_t sendBlock;     // the camera's unit
    size_t deliverBlock;  // what reaches the delegate
  };
  // TAVRA blocks pass through at the size sent, while ORVEL's are regrouped. Two ORVEL units make
  // 1400 bytes, one block of 1024 with 376 over. If that remainder survived the reset, the new
  // answer's first 648 bytes would be used to complete it.
  const Case cases[] = {{"TAVRA", "Audio=yes\r\n", 500, 500}, {"ORVEL", "AudioEnable=Y\r\n", 700, 1024}};
  for (const auto& c : cases) {
    CameraPeer peer({.family = c.family});
    std::string samples(10 * c.deliverBlock, '\0');
    // i * 13 alone repeats every 256 bytes, which would make all 1024-byte blocks identical.
    // Adding i / 256 makes them differ, so a misplaced block is noticed.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 13 + i / 256);
    peer.setAudio(samples, c.sendBlock);
    peer.setAudioConfig(c.config);
    peer.setStreamFault({.cutAfterFrames = 2, .cutStreams = 1});
    rec = std::make_shared<CameraControllerRecorder>();
    config = std::make_shared<Value>(Value::object());
    auto ctl = connect(peer);
    ctl->getAudioStream();
    const size_t whole = samples.size() / c.deliverBlock;
    // Compares the last ten blocks, in order, with the complete answer. Blocks delivered before
    // the reset may stand in front of them, so the index counts from the end. The size check keeps
    // that unsigned subtraction from wrapping.
    auto endsWithWholeAnswer = [&] {
      const auto& a = rec->audio();
      if (a.size() < whole) return false;
      for (size_t i = 0; i < whole; ++i) {
        const auto& b = a[a.size() - whole + i].bytes;
        if (std::string(b.begin(), b.end()) != samples.substr(i * c.deliverBlock, c.deliverBlock)) return false;
      }
      return true;
    };
    EXPECT_TRUE(waitFor(endsWithWholeAnswer)) << c.family << ": " << rec->audio().size() << " blocks";
    // Every block is one the camera sent, at a block boundary of its answer.
    for (size_t i = 0; i < rec->audio().size(); ++i) {
      const auto& b = rec->audio()[i].bytes;
      const std::string block(b.begin(), b.end());
      bool known = false;
      // Steps by whole blocks, so samples that are genuine but shifted, such as a block starting
      // at byte 376, do not count as known.
      for (size_t at = 0; at + block.size() <= samples.size() && !known; at += c.deliverBlock)
        known = samples.compare(at, block.size(), block) == 0;
      EXPECT_TRUE(known) << c.family << ": block " << i << " was never sent";
    }
    // Event 26 reports a failed stream, and a reset that the re-sent request makes good must not
    // raise it.
    EXPECT_FALSE(rec->has(26)) << c.family;
    ctl->disconnect();
    // ctl still holds a reference here. It is declared after peer and so is destroyed before it,
    // which means the test's last reference goes while the camera still exists.
    controller.reset();
  }
}
