// Video: profile choice, the JPEG check, and frames from the simulated camera of each family to the
// delegate (MJPEG decoded with libturbojpeg, H.264 decoded with libavcodec), with the failure
// paths a user meets: a stalled stream, a camera that goes away, bad pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"
#include "support/media_fixtures.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::HttpPeer;
namespace cam = tessara::peers::camera;

namespace {

// Runs the main loop until the predicate holds or the time is up, and passes on what runUntil
// returns. A predicate that always gives false turns this into a plain pause: 0.2 becomes 200 ms
// in which sockets are still served.
bool loopUntil(const std::function<bool()>& pred, double seconds = 10) {
  return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// Builds stream information with a single profile. It ends with a line break so that a caller can
// append further lines, such as vDprofileurl1, and without that line the profile carries no digest
// path of its own.
std::string info1(const char* codec, const char* url, const char* res) {
  return std::string("vprofilenum=1\r\nvprofile1=") + codec + "\r\nvprofileurl1=" + url + "\r\nvprofileres1=" + res +
         "\r\n";
}

// A controller for a family with no network use (profile choice and checks).
std::shared_ptr<tessaraCameraController> offline(const char* family, std::vector<std::string> extra = {}) {
  // The family name is the first FEATURE entry and any extra ones follow it.
  Value features = Value::array({family});
  for (auto& e : extra) features.push_back(e);
  Value info = {{"HTTP", {{"servip", "192.168.0.20"}, {"servport", "80"}}}, {"PASSWORD", "pw"}, {"FEATURE", features}};
  return tessaraCameraController::initWithDelegate(std::make_shared<CameraControllerRecorder>(), info,
                                                   std::make_shared<Value>(Value::object()), "1");
}

// Keeps the order and the number of the profiles, so comparing the result also catches a profile
// too many or one in the wrong place.
std::vector<std::string> classesOf(const Value& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(platform::stringValue(p, "RESOLUTION"));
  return out;
}

// Each case runs its text through the same two steps, parseKeyValueText and then parseStreamInfo,
// and compares the list the controller kept.
TEST(VideoProfiles, ChoiceByResolutionClass) {
  struct Case {
    const char* name;
    const char* family;
    std::string text;
    std::vector<std::string> classes;
    // formats and urls run parallel to classes: entry i describes the profile of class i. In these
    // cases 0 stands for MJPEG, 1 for H.264 and 3 for the ORVEL profile that has no usable
    // address.
    std::vector<int64_t> formats;
    std::vector<std::string> urls;
  };
  // The height alone decides the class: 300 gives 240P, 301 gives 480P, and 10000 lies outside
  // every class and is dropped. Heights 360 and 480 both fall in 480P, so only one of the two
  // survives, the taller.
  const Case cases[] = {
      {"H.264 wins at equal height",
       "TAVRA",
       "vprofilenum=2\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=640x480\r\n"
       "vprofile2=H.264\r\nvprofileurl2=/video/ACVS-H264.cgi\r\nvprofileres2=640x480\r\n",
       {"480P"},
       {1},
       {"/video/ACVS-H264.cgi"}},
      {"one class each",
       "TAVRA",
       "vprofilenum=2\r\nvprofile1=H.264\r\nvprofileurl1=/a\r\nvprofileres1=1280x720\r\n"
       "vprofile2=H.264\r\nvprofileurl2=/b\r\nvprofileres2=1920x1080\r\n",
       {"720P", "1080P"},
       {1, 1},
       {"/a", "/b"}},
      {"class bounds 300/301/10000",
       "TAVRA",
       "vprofilenum=3\r\nvprofile1=MJPEG\r\nvprofileurl1=/s\r\nvprofileres1=400x300\r\n"
       "vprofile2=MJPEG\r\nvprofileurl2=/m\r\nvprofileres2=400x301\r\n"
       "vprofile3=MJPEG\r\nvprofileurl3=/x\r\nvprofileres3=9000x10000\r\n",
       {"240P", "480P"},
       {0, 0},
       {"/s", "/m"}},
      {"MPEG4 never taken", "TAVRA", info1("MPEG4", "/mp4", "640x480"), {}, {}, {}},
      {"tallest in class wins",
       "GANTO",
       "vprofilenum=2\r\nvprofile1=MJPEG\r\nvprofileurl1=/low\r\nvprofileres1=640x360\r\n"
       "vprofile2=MJPEG\r\nvprofileurl2=/high\r\nvprofileres2=640x480\r\n",
       {"480P"},
       {0},
       {"/high"}},
      {"ORVEL H.264 without .mpt is kept as an empty profile",
       "ORVEL",
       info1("H.264", "/video.h264", "1280x720"),
       {"720P"},
       {3},
       {""}},
      {"ORVEL .mpt",
       "ORVEL",
       "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video.mpt\r\nvDprofileurl1=/dgvideo.mpt\r\n"
       "vprofileres1=1280x720\r\n",
       {"720P"},
       {1},
       {"/video.mpt"}},
      {"sizes without x are skipped", "TAVRA", info1("MJPEG", "/v", "640*480"), {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto ctl = offline(c.family);
    const bool ok = ctl->parseStreamInfo(tessaraCameraController::parseKeyValueText(c.text, "\r\n"), false);
    // Parsing succeeds exactly when at least one profile is kept, so a camera that offers only
    // MPEG4 counts as a failure.
    EXPECT_EQ(ok, !c.classes.empty()) << c.name;
    EXPECT_EQ(classesOf(ctl->streamInfoArray()), c.classes) << c.name;
    // The second bound keeps a list that came out too short from being read past its end. The
    // missing entry has already been reported by the comparison of classes, which does not stop
    // the test.
    for (size_t i = 0; i < c.formats.size() && i < ctl->streamInfoArray().size(); ++i) {
      EXPECT_EQ(platform::intValue(ctl->streamInfoArray()[i]["format"]), c.formats[i]) << c.name;
      EXPECT_EQ(platform::stringValue(ctl->streamInfoArray()[i], "url"), c.urls[i]) << c.name;
    }
  }
}

// Neither profile names a digest path. The first, whose file is ACVS-H264.cgi, gets that file
// under /av2/, while the second keeps its ordinary address.
TEST(VideoProfiles, DigestPathFallsBackToAv2AndTargetFallsBackToFirst) {
  auto ctl = offline("TAVRA");
  ctl->parseStreamInfo(tessaraCameraController::parseKeyValueText(
                           "vprofilenum=2\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\n"
                           "vDprofileurl1=\r\nvprofileres1=1280x720\r\n"
                           "vprofile2=H.264\r\nvprofileurl2=/video/b.cgi\r\nvprofileres2=1920x1080\r\n",
                           "\r\n"),
                       false);
  EXPECT_EQ(platform::stringValue(ctl->streamInfoArray()[0], "durl"), "/av2/ACVS-H264.cgi");
  EXPECT_EQ(platform::stringValue(ctl->streamInfoArray()[1], "durl"), "/video/b.cgi");
  // No "480P" profile: the first one is taken.
  ctl->getVideoStream("480P");  // (its request fails offline; only the choice matters here)
  // Works on the target that getVideoStream stored, so it has to come after that call. With only
  // 720P and 1080P on offer, the target 480P ends at entry 0, which has height 720.
  ctl->fillProfileVariable();
  EXPECT_EQ(ctl->videoHeight(), 720);
  // The host and port come from servip and servport in the information that offline() passed in.
  EXPECT_EQ(ctl->videoDigestURL(), "http://192.168.0.20:80/av2/ACVS-H264.cgi");
  const Value& profile = (*ctl->configDic())["PROFILE"];
  EXPECT_EQ(platform::stringValue(profile, "CURR_RESOLUTION"), "720P");
  // The full list stays available beside the chosen entry: both classes are listed although only
  // 720P is current.
  EXPECT_EQ(profile["ALL_RESOLUTION"].size(), 2u);
  ctl->disconnect();
}

// Only the given separator splits lines, so the <br> stays inside the value of b. Only the first
// equals sign splits a line, which is why b keeps x=y.
TEST(VideoProfiles, CommaValuesBecomeArraysAndLinesWithoutEqualsAreSkipped) {
  const Value v = tessaraCameraController::parseKeyValueText("a=1,2\r\nnoequals\r\nb=x=y<br>c=3", "\r\n");
  EXPECT_EQ(v["a"], Value::array({"1", "2"}));
  EXPECT_EQ(v["b"], "x=y<br>c=3");
  EXPECT_FALSE(v.contains("noequals"));
}

// The check reports two things: whether the bytes hold a picture, and through dump how many bytes
// follow its last end marker, which a caller can then cut off.
TEST(JpegCheck, StartMarkerAndLastEndMarker) {
  const std::string img = cam::makeJpeg(32, 24);
  const std::string thumb = cam::makeJpegWithThumbnail(32, 24);
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    uint64_t dump;
  };
  // Most of the bad inputs are a good picture with one part spoiled: the first two bytes replaced
  // by xx removes the start marker, and keeping only the first half removes the end marker. The
  // garbage case shows that an end marker alone is not enough.
  const Case cases[] = {
      {"plain image", img, true, 0},
      {"4 stray bytes after the end", img + "abcd", true, 4},
      // The thumbnail's end marker comes first; the picture runs to the last one.
      {"embedded thumbnail", thumb, true, 0},
      {"end marker but no start marker", "xx" + img.substr(2) + "zz", false, 0},
      {"garbage holding FF D9 inside", std::string("hello\xFF\xD9world"), false, 0},
      {"start without end", img.substr(0, img.size() / 2), false, 0},
      {"too short", std::string("\xFF\xD8"), false, 0},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a check that accepts a picture but forgets to set dump is noticed.
    uint64_t dump = 99;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(tessaraCameraController::isValidJPEGImage(bytes, dump), c.valid) << c.name;
    // For a rejected picture the value of dump is left open, so it is compared only for valid
    // ones.
    if (c.valid) {
      EXPECT_EQ(dump, c.dump) << c.name;
    }
  }
  int w = 0, h = 0;
  // A decoder must agree with the check: the width 32 is that of the outer picture, so the
  // embedded thumbnail has not been taken for it.
  EXPECT_TRUE(cam::decodeJpeg(thumb, w, h));
  EXPECT_EQ(w, 32);
}

// ---- against the simulated camera ----

class VideoAgainstCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults are shared by the whole process, so a value set by another test would still be
    // there and could change the path the controller takes.
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    // Peers of earlier tests may have had the same port with another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  // The controller is released while the clock is still the one the test used. Tests that switch
  // to the virtual clock rely on this step to switch it back for the next test.
  void TearDown() override {
    controller.reset();
    platform::RunLoop::main().useVirtualClock(false);
  }
  // Without HTTPS in the information the controller has only the plain port to work with, which is
  // what most tests want. The fixture keeps a reference too, so the controller lives until
  // TearDown or until the next call replaces it.
  std::shared_ptr<tessaraCameraController> connect(CameraPeer& peer, bool withHttps = false) {
    Value info = peer.connInfo();
    if (!withHttps) info.erase("HTTPS");
    controller = tessaraCameraController::initWithDelegate(rec, info, config, "7654321");
    return controller;
  }
  // connect() hands over whichever recorder is current. A test that loops over families must
  // therefore replace it before connecting, or frames and events of the previous family would be
  // counted again.
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  // The same object goes to every controller of a test, and the controller writes into it, so a
  // test can read results such as GANTO_BUG from here.
  std::shared_ptr<Value> config = std::make_shared<Value>(Value::object());
  std::shared_ptr<tessaraCameraController> controller;
};

TEST_F(VideoAgainstCamera, MjpegFramesReachTheDelegateAsDecodableJpeg) {
  for (const char* family : {"TAVRA", "GANTO"}) {
    // Another simulated camera under the same device number has another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
    CameraPeer peer({.family = family});
    peer.setStreamInfo(info1("MJPEG", "/video/mjpg.cgi", "1280x720") + "vDprofileurl1=/av2/mjpg.cgi\r\n");
    std::vector<std::string> parts;
    // Each picture is drawn with its own index, so comparing frame i with picture i further down
    // also proves the order and that none was skipped.
    for (int i = 0; i < 5; ++i) parts.push_back(cam::makeJpeg(128, 72, i));
    parts[2] += "JUNK";  // stray bytes after the end marker are cut
    peer.setJpegFrames(parts);
    rec = std::make_shared<CameraControllerRecorder>();
    auto c = connect(peer, /*withHttps=*/true);
    c->getVideoStream("720P");
    ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= 4; })) << family;
    // The profile is known before the stream answers.
    const auto codes = rec->codes();
    // Were event 17 missing, find would give the end and the comparison would fail. A missing
    // event 2 would slip through it, and the count check that follows catches that.
    const auto profile = std::find(codes.begin(), codes.end(), 17);
    const auto answered = std::find(codes.begin(), codes.end(), 2);
    EXPECT_TRUE(profile < answered) << family;
    EXPECT_EQ(rec->count(2), 1u) << family;
    for (size_t i = 0; i < rec->frames.size(); ++i) {
      const auto& f = rec->frames[i];
      EXPECT_EQ(f.format, 0);
      EXPECT_EQ(f.codingType, 0);
      // The size comes from the announced profile, not from the picture: the pictures are 128 by
      // 72, yet the frame says 1280 by 720.
      EXPECT_EQ(f.width, 1280u);
      EXPECT_EQ(f.height, 720u);
      // For index 2 this compares with the picture as it was before JUNK was appended, so the four
      // stray bytes must be gone.
      EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), cam::makeJpeg(128, 72, static_cast<int>(i))) << i;
      int w = 0, h = 0;
      EXPECT_TRUE(cam::decodeJpeg(std::string(f.bytes.begin(), f.bytes.end()), w, h));
      EXPECT_EQ(w, 128);
    }
    EXPECT_EQ(c->controllerState(), 2);
    // The stream opened with the digest path first.
    EXPECT_EQ(peer.requestCount("/av2/mjpg.cgi"), 1u) << family;
    EXPECT_EQ(peer.requestCount("/video/mjpg.cgi"), 0u) << family;
    c->disconnect();
  }
}

TEST_F(VideoAgainstCamera, H264FramesInAcsHeadersDecodeToImages) {
  CameraPeer peer({.family = "GANTO"});
  const auto frames = tessara::testing::h264TestFrames(320, 240, 6);
  std::vector<CameraPeer::Frame> units;
  // The key frame mark travels beside the bytes, so the simulated camera can announce it without
  // parsing H.264.
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  peer.setStreamInfo(info1("H.264", "/video/ACVS-H264.cgi", "320x240"));
  peer.setH264Frames(units);
  auto c = connect(peer);
  c->getVideoStream("240P");
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= frames.size(); }));
  std::vector<std::vector<uint8_t>> received, sent;
  for (size_t i = 0; i < rec->frames.size(); ++i) {
    const auto& f = rec->frames[i];
    EXPECT_EQ(f.format, 1);
    // On this stream a key frame is reported as 1 and any other frame as 2.
    EXPECT_EQ(f.codingType, frames[i].keyFrame ? 1 : 2) << i;
    EXPECT_EQ(f.width, 320u);
    received.push_back(f.bytes);
    sent.emplace_back(frames[i].bytes.begin(), frames[i].bytes.end());
  }
  // Every frame decodes to the picture the camera encoded.
  const auto images = tessara::testing::media::referenceDecodeRGB(received);
  EXPECT_EQ(images.size(), frames.size());
  EXPECT_EQ(images, tessara::testing::media::referenceDecodeRGB(sent));
  ASSERT_FALSE(images.empty());
  // Three bytes per pixel: 320 x 240 x 3 = 230400 bytes for a picture.
  EXPECT_EQ(images[0].size(), 320u * 240u * 3u);
}

TEST_F(VideoAgainstCamera, OrvelMptStreamDropsItsHeaderPart) {
  CameraPeer peer({.family = "ORVEL"});
  const auto frames = tessara::testing::h264TestFrames(320, 240, 4);
  std::vector<CameraPeer::Frame> units;
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video.mpt\r\nvDprofileurl1=/dgvideo.mpt\r\n"
      "vprofileres1=320x240\r\n");
  peer.setH264Frames(units);
  auto c = connect(peer);
  c->getVideoStream("240P");
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= 3; }));
  tessara::testing::H264Decoder decoder;
  for (size_t i = 0; i < rec->frames.size(); ++i) {
    EXPECT_EQ(rec->frames[i].format, 1);
    // Frames from this stream arrive with coding type 0, key frame or not, unlike those with ACS
    // headers.
    EXPECT_EQ(rec->frames[i].codingType, 0);
    // The header part is recognised by its size of 128 bytes, so no delivered frame may have that
    // length.
    EXPECT_NE(rec->frames[i].bytes.size(), 128u);
    decoder.decode(rec->frames[i].bytes);
  }
  EXPECT_GE(decoder.images(), 3u);
}

TEST_F(VideoAgainstCamera, OrvelWithoutMptPollsSinglePicturesAtAPace) {
  CameraPeer peer({.family = "ORVEL"});
  // An H.264 address without .mpt gives the empty profile of format 3, and the controller then
  // fetches single pictures from /image/jpeg.cgi.
  peer.setStreamInfo(info1("H.264", "/video.h264", "640x480"));
  peer.setSnapshot(cam::makeJpeg(64, 48, 3));
  auto c = connect(peer);
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= 3; }));
  for (const auto& f : rec->frames) EXPECT_EQ(f.format, 0);
  // This test stays on the real clock, because it measures a rate. The elapsed time is measured
  // and not assumed, since the pause may last longer than asked.
  const auto start = std::chrono::steady_clock::now();
  const size_t before = peer.requestCount("/image/jpeg.cgi");
  loopUntil([] { return false; }, 0.5);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t polled = peer.requestCount("/image/jpeg.cgi") - before;
  // At most one picture per 0.1 s (plus the one in flight).
  EXPECT_LE(static_cast<double>(polled), seconds / 0.1 + 2);
  EXPECT_GE(polled, 1u);
  c->disconnectVideoStream();
}

TEST_F(VideoAgainstCamera, KethChannelsAndKethFrames) {
  CameraPeer peer({.family = "Z17"});
  const auto frames = tessara::testing::h264TestFrames(320, 240, 4);
  std::vector<CameraPeer::Frame> units;
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  // Channel 0 is high-definition H.264, which needs "HLS": only channel 1 gives a profile.
  peer.setChannelInfo(0, "StreamMode=1<br>Video_Size=1920x1080<br>Mode=H.264<br>Audio=1");
  peer.setChannelInfo(1, "StreamMode=1<br>Video_Size=320x240<br>Mode=H.264<br>Audio=0");
  peer.setH264Frames(units);
  auto c = connect(peer);
  c->getVideoStream("240P");
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= frames.size(); }));
  // One request for each of the two channels.
  EXPECT_EQ(peer.requestCount("/GetMultimedia.cgi"), 2u);
  // The query carries the number of the channel that gave the profile, here 1.
  EXPECT_EQ(peer.http().lastRequest("/GetStream.cgi")->query, "Video=1");
  tessara::testing::H264Decoder decoder;
  for (size_t i = 0; i < rec->frames.size(); ++i) {
    EXPECT_EQ(rec->frames[i].format, 1);
    EXPECT_EQ(rec->frames[i].codingType, frames[i].keyFrame ? 1 : 2);
    decoder.decode(rec->frames[i].bytes);
  }
  EXPECT_EQ(decoder.images(), frames.size());
}

TEST_F(VideoAgainstCamera, GantoEmptyStreamInfoUsesBuiltInProfilesAndWaits) {
  // The wait before the first stream request is then under the test's control: it ends when the
  // clock is advanced, not when real time passes.
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "GANTO"});
  peer.setStreamInfo("");
  peer.setJpegFrames({cam::makeJpeg(64, 36)});
  auto c = connect(peer);
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return rec->has(34); }));
  ASSERT_TRUE(loopUntil([&] { return rec->has(17); }));
  EXPECT_EQ(platform::stringValue(*config, "GANTO_BUG"), "YES");
  EXPECT_EQ(classesOf(c->streamInfoArray()), (std::vector<std::string>{"240P", "480P", "720P"}));
  EXPECT_EQ(c->videoFormat(), 0);
  // Gives a request that was sent too early the chance to reach the camera; the virtual clock has
  // not been advanced yet, so the count must still be zero.
  loopUntil([] { return false; }, 0.2);
  EXPECT_EQ(peer.requestCount("/av2/mjpg.cgi") + peer.requestCount("/video/mjpg.cgi"), 0u);
  platform::RunLoop::main().advanceSeconds(10.0);
  EXPECT_TRUE(loopUntil([&] { return !rec->frames.empty(); }));
  // A later request replays the stored information at once, without asking the camera.
  c->disconnectVideoStream();
  const size_t asked = peer.requestCount("/config/stream_info.cgi");
  c->getVideoStream("240P");
  // Read straight after the call, without running the loop, so the stored profiles must have been
  // applied inside getVideoStream. The built-in 240P profile has height 176.
  EXPECT_EQ(c->videoHeight(), 176);
  EXPECT_EQ(peer.requestCount("/config/stream_info.cgi"), asked);
}

// The counterpart of the GANTO case: the same empty answer also raises event 34, but no built-in
// profiles step in, and the request ends with event 4 and code 500.
TEST_F(VideoAgainstCamera, EmptyStreamInformationOfOtherFamiliesIsAnError) {
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "TAVRA"});
  peer.setStreamInfo("");
  auto c = connect(peer);
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return rec->has(34); }));
  ASSERT_TRUE(loopUntil([&] { return rec->has(4); }));
  EXPECT_EQ(rec->events.back().errorCode, 500);
  EXPECT_EQ(c->controllerState(), 6);
}

TEST_F(VideoAgainstCamera, StalledStreamTimesOut) {
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "TAVRA"});
  peer.setStreamInfo(info1("MJPEG", "/video/mjpg.cgi", "640x480"));
  peer.setJpegFrames({cam::makeJpeg(64, 48, 1), cam::makeJpeg(64, 48, 2), cam::makeJpeg(64, 48, 3)});
  // Two of the three pictures are sent, then the connection stays open and silent, so only a time
  // limit can end the stream.
  peer.setStreamFault({.stallAfterFrames = 2});
  auto c = connect(peer);
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= 1 && rec->has(2); }));
  loopUntil([] { return false; }, 0.2);
  // A short silence must not count as a stall. Only after the clock has moved 51 seconds is event
  // 3 expected.
  EXPECT_FALSE(rec->has(3));
  platform::RunLoop::main().advanceSeconds(51);
  ASSERT_TRUE(loopUntil([&] { return rec->has(3); }));
  EXPECT_EQ(c->controllerState(), 8);
}

// Moves the virtual clock in small steps (retry delays, watchdogs) while sockets are served.
bool advanceUntil(const std::function<bool()>& pred, double seconds, double step = 0.25) {
  // The predicate is tested before each step, and each step serves the loop for up to 20 ms so
  // that answers can arrive between two timers. With 60 seconds in steps of 1.0 that is at most 60
  // rounds, or about 1.2 s of real waiting. The virtual clock must be on.
  for (double t = 0; t < seconds; t += step) {
    if (pred()) return true;
    platform::RunLoop::main().advanceSeconds(step);
    platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(20));
  }
  return pred();
}

TEST_F(VideoAgainstCamera, CameraGoneMidStreamEndsWithAnEventNotAHang) {
  platform::RunLoop::main().useVirtualClock(true);
  CameraPeer peer({.family = "TAVRA"});
  peer.setStreamInfo(info1("MJPEG", "/video/mjpg.cgi", "640x480"));
  std::vector<std::string> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(cam::makeJpeg(64, 48, i));
  peer.setJpegFrames(parts);
  // The camera goes away in the middle of the third picture.
  peer.setStreamFault({.cutAfterFrames = 2});
  auto c = connect(peer);
  c->getVideoStream("480P");
  // Waits until the cut has really happened. Stopping the camera earlier could end the stream at
  // another place, and the number of pictures expected below would no longer hold.
  ASSERT_TRUE(loopUntil([&] { return rec->frames.size() >= 1 && peer.openStreams() == 0; }));
  peer.http().stop();
  // A stream that just stops is caught by its watchdog (event 3); a broken one fails (event 4).
  ASSERT_TRUE(advanceUntil([&] { return rec->has(3) || rec->has(4); }, 60, 1.0))
      << ::testing::PrintToString(rec->codes());
  // Only whole pictures were delivered.
  for (const auto& f : rec->frames) {
    int w = 0, h = 0;
    EXPECT_TRUE(cam::decodeJpeg(std::string(f.bytes.begin(), f.bytes.end()), w, h));
  }
  // Pictures 0 and 1 arrived whole; the third was cut and must not show up, not even in part.
  EXPECT_EQ(rec->frames.size(), 2u);
  // Asking again while the camera is gone fails after the transport's retries.
  // (A stopped peer still holds its port: the request goes unanswered until its time-out.)
  const size_t errorsBefore = rec->count(4);
  c->getVideoStream("480P");
  ASSERT_TRUE(advanceUntil([&] { return rec->count(4) > errorsBefore || rec->has(36); }, 60, 1.0))
      << ::testing::PrintToString(rec->codes());
}

TEST_F(VideoAgainstCamera, SixInvalidPicturesInARowPutTheControllerInError) {
  CameraPeer peer({.family = "TAVRA"});
  peer.setStreamInfo(info1("MJPEG", "/video/mjpg.cgi", "640x480"));
  // Five bad pictures are one short of the limit, so the good one after them still has to reach
  // the delegate. Six more bad ones then make a full run.
  std::vector<std::string> parts(5, "not a picture");
  parts.push_back(cam::makeJpeg(64, 48));
  // These parts hold an end marker but no start marker, so finding an end is not enough to pass.
  for (int i = 0; i < 6; ++i) parts.push_back("\x01\x02 bad \xFF\xD9 bytes");
  peer.setJpegFrames(parts);
  auto c = connect(peer);
  std::vector<int64_t> statesAtFrames;
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return c->invalidJPEGCount() >= 6; }));
  // Five bad, one good, six bad: only the twelfth part puts the controller in error.
  EXPECT_EQ(c->controllerState(), 6);
  EXPECT_EQ(rec->frames.size(), 1u);
}

TEST_F(VideoAgainstCamera, ClosingOnARelayPathSwapsTheTunnelPorts) {
  // The two local ports of one camera service on a relay tunnel.
  CameraPeer first({.family = "TAVRA"}), second({.family = "TAVRA"});
  for (CameraPeer* p : {&first, &second}) {
    p->setStreamInfo(info1("MJPEG", "/video/mjpg.cgi", "640x480"));
    p->setJpegFrames({cam::makeJpeg(64, 48)}, 0);
    p->setFrameInterval(std::chrono::milliseconds(20));
  }
  Value info = first.connInfo();
  info.erase("HTTPS");
  // The first camera's port is listed under HTTP and the second's under HTTP_2. Each peer counts
  // its own requests, which shows which port was used for what.
  info["HTTP_2"] = second.connInfo()["HTTP"];
  controller = tessaraCameraController::initWithDelegate(rec, info, config, "1");
  auto c = controller;
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return !rec->frames.empty(); }));
  // Requests go to the data port, the stream to the control port.
  EXPECT_EQ(first.requestCount("/config/stream_info.cgi"), 1u);
  EXPECT_EQ(second.requestCount("/video/mjpg.cgi"), 1u);
  const int64_t data = c->httpDataPort(), ctrl = c->httpCtrlPort();
  // Closing a running stream exchanges the two ports, so the next requests go where the stream
  // was.
  c->disconnectVideoStream();
  EXPECT_EQ(c->httpDataPort(), ctrl);
  EXPECT_EQ(c->httpCtrlPort(), data);
  c->disconnectVideoStream();  // no stream in between: nothing changes
  EXPECT_EQ(c->httpDataPort(), ctrl);
  // Otherwise the wait below would be satisfied at once by frames of the first stream.
  rec->frames.clear();
  c->getVideoStream("480P");
  ASSERT_TRUE(loopUntil([&] { return !rec->frames.empty(); }));
  // The roles are now reversed: the second camera answers the information request, which is made
  // anew, and the first one carries the stream.
  EXPECT_EQ(second.requestCount("/config/stream_info.cgi"), 1u);
  EXPECT_EQ(first.requestCount("/video/mjpg.cgi"), 1u);
}

TEST_F(VideoAgainstCamera, UnsupportedStreamHeaderTearsTheConnectionDown) {
  CameraPeer peer({.family = "Z17"});
  peer.setChannelInfo(0, "StreamMode=1<br>Video_Size=320x240<br>Mode=MJPEG<br>Audio=0");
  // Gives neither a size nor a mode, so channel 0 is the only one that can supply a profile.
  peer.setChannelInfo(1, "StreamMode=3");
  // The handler keeps its own reference, so the flag stays valid even if the handler ends after
  // the test body. It is atomic because the camera may serve requests on another thread.
  auto closed = std::make_shared<std::atomic<bool>>(false);
  peer.http().handle("/GetStream.cgi", [closed](tessara::peers::HttpExchange& ex) {
    tessara::peers::HttpFields f;
    f.add("Content-Type", "application/octet-stream");
    if (!ex.writeHead(200, f)) return;
    // The stream begins in the usual way with a system header. The header after it is built with 7
    // and a length of 16, and exactly 16 bytes follow it, so the length gives no reason to refuse
    // it.
    ex.write(cam::kethHeader(0, 0) + cam::kethSystemHeader() + cam::kethHeader(7, 16) + std::string(16, 'x') +
             std::string(64, '\0'));
    // The flag is set only after this returns. The test waits at most 10 seconds for it, less than
    // the 20 given here, so it passes only if the controller closes the connection and ends the
    // stall early.
    ex.stall(std::chrono::seconds(20));
    *closed = true;
  });
  auto c = connect(peer);
  c->getVideoStream("240P");
  ASSERT_TRUE(loopUntil([&] { return c->controllerState() == 6; }));
  EXPECT_FALSE(c->slotModule(tessaraCameraController::Slot::VideoStream));
  // The camera sees the stream closed.
  EXPECT_TRUE(loopUntil([&] { return closed->load(); }));
  EXPECT_TRUE(rec->frames.empty());
}

TEST_F(VideoAgainstCamera, SnapshotOfEachFamily) {
  for (const char* family : {"ORVEL", "TAVRA", "GANTO", "Z17"}) {
    CameraPeer peer({.family = family});
    const std::string jpeg = cam::makeJpeg(80, 60, 9);
    peer.setSnapshot(jpeg);
    // A fresh recorder makes snapshots[0] the picture of this family and not one left from the
    // round before.
    rec = std::make_shared<CameraControllerRecorder>();
    auto c = connect(peer);
    c->getSnapshot();
    ASSERT_TRUE(loopUntil([&] { return !rec->snapshots.empty(); })) << family;
    EXPECT_EQ(std::string(rec->snapshots[0].begin(), rec->snapshots[0].end()), jpeg) << family;
    // Z17 has its own address for single pictures; the other three families share one. Exactly one
    // request means that nothing was fetched twice.
    EXPECT_EQ(peer.requestCount(std::string(family) == "Z17" ? "/GetImage.cgi" : "/image/jpeg.cgi"), 1u);
  }
}

}  // namespace

// The camera resets the stream in the middle of a frame and the transport re-sends the request on
// its own: the delegate gets only frames the camera sent, whole, and the new answer from its first
// key frame on (no half frame completed with the new answer's bytes, no ".mpt" header part).
TEST_F(VideoAgainstCamera, StreamResetMidFrameStartsTheNewAnswerAfresh) {
  struct Case {
    const char* family;
    // A function and not a text, because Z17 describes its streams per channel while the others
    // use stream information.
    std::function<void(CameraPeer&)> setUp;
  };
  const Case cases[] = {
      {"TAVRA", [](CameraPeer& p) { p.setStreamInfo(info1("H.264", "/video/ACVS-H264.cgi", "320x240")); }},
      {"GANTO", [](CameraPeer& p) { p.setStreamInfo(info1("H.264", "/video/ACVS-H264.cgi", "320x240")); }},
      {"ORVEL",
       [](CameraPeer& p) {
         p.setStreamInfo(
             "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video.mpt\r\nvDprofileurl1=/dgvideo.mpt\r\n"
             "vprofileres1=320x240\r\n");
       }},
      {"Z17",
       [](CameraPeer& p) {
         // Leaves channel 0 without a profile, so the stream must come from channel 1.
         p.setChannelInfo(0, "StreamMode=3");
         p.setChannelInfo(1, "StreamMode=1<br>Video_Size=320x240<br>Mode=H.264<br>Audio=0");
       }},
  };
  const auto frames = tessara::testing::h264TestFrames(320, 240, 5);
  std::vector<CameraPeer::Frame> units;
  std::vector<std::vector<uint8_t>> sent;
  for (const auto& f : frames) {
    units.push_back({f.bytes, f.keyFrame});
    sent.emplace_back(f.bytes.begin(), f.bytes.end());
  }
  for (const auto& c : cases) {
    CameraPeer peer({.family = c.family});
    c.setUp(peer);
    peer.setH264Frames(units);
    // The first answer breaks off halfway through its third frame; the re-sent request runs whole.
    peer.setStreamFault({.cutAfterFrames = 2, .cutStreams = 1});
    rec = std::make_shared<CameraControllerRecorder>();
    auto ctl = connect(peer);
    ctl->getVideoStream("240P");
    // Compares the last five recorded frames with the five sent. With two frames from the broken
    // answer and five from the new one, seven are recorded and indexes 2 to 6 are compared. The
    // size test must come first, because the unsigned subtraction would wrap with fewer than five
    // frames.
    auto endsWithWholeAnswer = [&] {
      if (rec->frames.size() < sent.size()) return false;
      for (size_t i = 0; i < sent.size(); ++i)
        if (rec->frames[rec->frames.size() - sent.size() + i].bytes != sent[i]) return false;
      return true;
    };
    EXPECT_TRUE(loopUntil(endsWithWholeAnswer)) << c.family << ": " << rec->frames.size() << " frames";
    // Looks each delivered frame up among those sent. A half frame, or one completed with bytes of
    // the new answer, would match none of them.
    for (size_t i = 0; i < rec->frames.size(); ++i)
      EXPECT_NE(std::find(sent.begin(), sent.end(), rec->frames[i].bytes), sent.end())
          << c.family << ": frame " << i << " of " << rec->frames[i].bytes.size() << " bytes was never sent";
    // At most 5 + 2 = 7 frames: the two whole ones before the break and the complete second
    // answer.
    EXPECT_LE(rec->frames.size(), sent.size() + 2) << c.family;
    // The last request is the one for the stream, so its path must have been asked for at least
    // twice: the broken answer and the repeat.
    EXPECT_GE(peer.requestCount(peer.http().lastRequest()->path), 2u) << c.family;
    // The repeat happens below the controller, so the delegate must not hear of a failure.
    EXPECT_FALSE(rec->has(4)) << c.family;
    ctl->disconnect();
    // Drops the fixture's reference, which would otherwise outlive this round's camera. The local
    // ctl was declared after peer and is therefore destroyed before it.
    controller.reset();
  }
}
