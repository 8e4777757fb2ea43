// The recorder client end to end against the simulated recorder over real sockets: login and the
// channel list, live H.264 from two channels decoded to pictures, pan/tilt, keep-alive, the refusal
// rules, a recorder that closes mid-frame, byte-split writes and nonsense sizes. Re-sends, the
// keep-alive and reply time-outs run on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "myNUSPNVRController.h"
#include "peers/recorder/RecorderPeer.h"
#include "platform/foundation/RunLoop.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
using namespace std::chrono_literals;
using platform::Value;
using tessara::peers::RecorderPeer;

namespace {

platform::RunLoop& loop() {
  return platform::RunLoop::main();
}
// Returns as soon as the condition holds, and false when the time runs out. It does not move the
// virtual clock, so tests can wait for socket traffic without setting off timers.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = 10s) {
  return loop().runUntil(pred, t);
}
// Alternates between letting the sockets run and moving the virtual clock by one step. The order
// matters: moving time first could let a reply time out while it is still on its way. With steps
// of 50 ms the 400 rounds cover 20 virtual seconds.
bool pumpVirtual(const std::function<bool()>& pred, std::chrono::milliseconds step, int rounds = 400) {
  for (int i = 0; i < rounds && !pred(); ++i) {
    loop().runUntil(pred, 20ms);
    if (pred()) break;
    loop().advance(step);
  }
  return pred();
}

// The low byte of a code repeats the event, and some failures add higher bits. Event 12 with 0x400
// and 0x4000 gives 0x440C, or 17420. The defaulted comparison lets tests compare whole event lists
// in order.
struct NVREvent {
  int32_t event;
  int64_t code;
  bool operator==(const NVREvent&) const = default;
};

// Stands in for the application on both sides: it stores what the controller reports and, if an
// extractor is set, feeds it the H.264 frames and stores the pictures that come back. The three
// controller callbacks share one name and differ only in their parameters.
class Recorder : public myNUSPNVRControllerDelegate, public myH264VideoFrameExtractorDelegate {
 public:
  std::vector<Value> lists;
  std::vector<NVREvent> events;
  std::vector<std::string> frames;
  std::vector<std::pair<int, int>> sizes;
  std::vector<int16_t> types;
  std::vector<std::shared_ptr<const platform::media::RGBImage>> images;
  std::shared_ptr<myH264VideoFrameExtractor> extractor;  // decodes H.264 frames when set
  std::function<void(myNUSPNVRController&, int32_t)> onEvent;

  void onNVRController(myNUSPNVRController&, const Value& list) override { lists.push_back(list); }
  void onNVRController(myNUSPNVRController& c, int32_t event, int64_t code) override {
    events.push_back({event, code});
    if (onEvent) onEvent(c, event);
  }
  void onNVRController(myNUSPNVRController&, std::span<const uint8_t> video, int16_t type, int32_t w,
                       int32_t h) override {
    // Copied, since the span does not own the bytes and the tests compare them later.
    frames.emplace_back(reinterpret_cast<const char*>(video.data()), video.size());
    sizes.emplace_back(w, h);
    types.push_back(type);
    // Type 2 is H.264. The frame was stored just above, so a size of 1 marks the first frame since
    // the list was last cleared; a test that starts another stream with a new extractor must clear
    // the list first.
    if (extractor && type == 2)
      extractor->decodeH264Frame(video, static_cast<int32_t>(video.size()), frames.size() == 1, w, h, false);
  }
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor&,
                                 std::shared_ptr<const platform::media::RGBImage> image) override {
    images.push_back(std::move(image));
  }
  // Searches all events, so an earlier one also counts. A test that repeats a scenario needs a new
  // Recorder.
  bool has(int32_t event) const {
    for (const auto& e : events)
      if (e.event == event) return true;
    return false;
  }
};

// Turns the encoded units into strings of bytes, the form in which the peer takes frames and the
// Recorder stores them.
std::vector<std::string> framesOf(const fx::H264Stream& s) {
  std::vector<std::string> out;
  for (const auto& au : s.accessUnits) out.emplace_back(au.begin(), au.end());
  return out;
}

const fx::H264Stream& channelOne() {
  // Encoded once and kept for the whole run, so the tests share one stream and pointers to it stay
  // valid.
  static const fx::H264Stream s = fx::encodeH264({.width = 320, .height = 240, .frames = 8, .keyFrameInterval = 8});
  return s;
}
const fx::H264Stream& channelTwo() {
  static const fx::H264Stream s = fx::encodeH264({.width = 176, .height = 144, .frames = 6, .keyFrameInterval = 6});
  return s;
}

RecorderPeer::Options twoCameras() {
  RecorderPeer::Options o;
  // The two cameras differ in picture size, frame count and pan/tilt flag, so mixing them up is
  // noticed. The names contain blanks, which the client has to keep.
  o.cameras = {{"11", "Front door", "1", "H264", 320, 240, framesOf(channelOne())},
               {"12", "Back yard two", "0", "H264", 176, 144, framesOf(channelTwo())}};
  return o;
}

class NVRTest : public ::testing::Test {
 protected:
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

  std::shared_ptr<myNUSPNVRController> make(const RecorderPeer& peer) {
    // The recorder's address comes from the peer's connection info, so the peer must be created
    // first.
    auto c = myNUSPNVRController::initWithDelegate(rec, peer.connInfo(), Value::object());
    EXPECT_TRUE(c);
    return c;
  }
  // Logs in and waits for the camera list.
  std::shared_ptr<myNUSPNVRController> loggedIn(const RecorderPeer& peer) {
    auto c = make(peer);
    // A return of 0 only says that the login was started; its outcome arrives later through the
    // delegate.
    EXPECT_EQ(c->deviceLogin("admin", "nvr-secret"), 0);
    EXPECT_TRUE(waitFor([&] { return !rec->lists.empty(); }));
    return c;
  }
};

class NVRVirtualTest : public NVRTest {
 protected:
  // The clock is switched before a test creates its controller, so the controller's timers start
  // out on virtual time.
  void SetUp() override { loop().useVirtualClock(true); }
  void TearDown() override {
    // Work that is still queued is run before the real clock returns, so it cannot spill into the
    // next test.
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }
};

}  // namespace

TEST_F(NVRTest, LoginListsTheChannels) {
  RecorderPeer peer(twoCameras());
  auto c = loggedIn(peer);
  EXPECT_EQ(peer.lastLoginPassword(), "nvr-secret");
  // Event 0 with code 0 reports the successful login and is the only event here. Later tests
  // therefore read a count of one as "nothing has failed since".
  EXPECT_EQ(rec->events, (std::vector<NVREvent>{{0, 0}}));
  ASSERT_EQ(rec->lists.size(), 1u);
  EXPECT_EQ(
      rec->lists[0],
      (Value{{{"Camera-ID", "11"}, {"CameraName", "Front door"}, {"Camera-PTZs", "1"}, {"ChoiceProfile", "Low"}},
             {{"Camera-ID", "12"}, {"CameraName", "Back yard two"}, {"Camera-PTZs", "0"}, {"ChoiceProfile", "Low"}}}));
  EXPECT_EQ(c->sessionNo(), "5001");
  EXPECT_EQ(c->cameraCount(), 2u);
  EXPECT_TRUE(c->keepAliveRunning());
  const auto requests = peer.requests();
  // An ASSERT, because the checks below index the first two requests.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests[0].find("CSeq: 0\r\n"), std::string::npos);
  // "nvr-secret" has ten characters. The sequence number starts at 0 with the login and goes up by
  // one for the profile request.
  EXPECT_NE(requests[0].find("Password-Length: 10\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].rfind("GETPROFILES", 0), 0u);
  EXPECT_NE(requests[1].find("CSeq: 1\r\n"), std::string::npos);
}

TEST_F(NVRTest, LiveH264FromTwoChannelsDecodesToThePicturesSent) {
  RecorderPeer peer(twoCameras());
  auto c = loggedIn(peer);
  const fx::H264Stream* streams[] = {&channelOne(), &channelTwo()};
  // Both channels are played in turn over the same controller, which shows that a stopped view
  // leaves it ready for the next one.
  for (uint64_t channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    const fx::H264Stream& s = *streams[channel];
    // Emptied for each channel: the waiting condition counts pictures, and the first-frame flag
    // depends on the number of stored frames.
    rec->frames.clear();
    rec->images.clear();
    rec->sizes.clear();
    rec->extractor = myH264VideoFrameExtractor::initWithDelegate(rec, false, false);
    ASSERT_EQ(c->playLiveView(channel), 0);
    // Eight pictures for the first channel and six for the second, one per access unit.
    ASSERT_TRUE(waitFor([&] { return rec->images.size() == s.accessUnits.size(); }));
    EXPECT_EQ(rec->frames, framesOf(s));  // audio packets were not passed on
    EXPECT_EQ(rec->sizes.front(), std::make_pair(s.width, s.height));
    // The reference is decoded from the same encoded stream, so losses from encoding do not count.
    // The limit of 40 dB leaves room for small rounding differences between the two decoding
    // paths.
    const auto reference = fx::referenceDecodeRGB(s.accessUnits);
    for (size_t i = 0; i < rec->images.size(); ++i) {
      ASSERT_EQ(rec->images[i]->width(), s.width);
      EXPECT_GT(fx::psnr(*rec->images[i], reference[i]), 40.0) << "picture " << i;
    }
    EXPECT_TRUE(waitFor([&] { return peer.acks() >= 1; }));
    EXPECT_EQ(c->nvrStage(), myNUSPNVRController::kStageStreaming);
    ASSERT_EQ(c->stopLiveView(channel), 0);
    EXPECT_EQ(c->videoType(), 0);
    // The peer counts ended streams over its whole life, so one is expected after the first
    // channel and two after the second.
    ASSERT_TRUE(waitFor([&] { return peer.streamsEnded() == channel + 1; }));
    // The decoding thread is stopped before the next round replaces the extractor.
    rec->extractor->stopDecodeThread();
  }
  EXPECT_EQ(peer.count("DESCRIBE"), 2u);
  EXPECT_EQ(peer.count("SETUP"), 2u);
  EXPECT_EQ(peer.count("TEARDOWN"), 2u);
  // A stream ended after TEARDOWN is not a failure.
  EXPECT_EQ(rec->events.size(), 1u);
  const auto req = peer.requests();
  // Index 2, after the login and the profile request, which is also why the sequence number is 2.
  EXPECT_NE(req[2].find("DESCRIBE nusp://127.0.0.1/live#11_Low NUSP/2.0\r\nCSeq: 2\r\n"), std::string::npos);
}

TEST_F(NVRTest, PanTiltGoesToThePlayingCamera) {
  RecorderPeer peer(twoCameras());
  auto c = loggedIn(peer);
  // -1 means that the controller is not in a state to send the command; -3, further down, means
  // that the camera or operation number is out of range.
  EXPECT_EQ(c->controlPTZ(0, 1), -1);  // not playing yet
  ASSERT_EQ(c->playLiveView(0), 0);
  EXPECT_EQ(c->controlPTZ(0, 1), -1);  // DESCRIBE under way
  ASSERT_TRUE(waitFor([&] { return c->nvrStage() == myNUSPNVRController::kStageStreaming; }));
  // Two cameras allow indexes 0 and 1, and the operations run from 0 to 8, so 2 and 9 are the
  // first values past the end.
  EXPECT_EQ(c->controlPTZ(2, 1), -3);
  EXPECT_EQ(c->controlPTZ(0, 9), -3);
  EXPECT_EQ(c->controlPTZ(1, 1), 0);  // the index is only checked against the list
  // Also waits for the stage to return to 8. A command sent while another request is under way can
  // be refused, as the one during DESCRIBE was.
  ASSERT_TRUE(waitFor([&] { return peer.ptzControls().size() == 1 && c->nvrStage() == 8; }));
  EXPECT_EQ(c->controlPTZ(0, 8), 0);
  ASSERT_TRUE(waitFor([&] { return peer.ptzControls().size() == 2; }));
  // Operations 1 and 8 arrive as these two names, in the order in which they were sent.
  EXPECT_EQ(peer.ptzControls(), (std::vector<std::string>{"TiltUp", "DownRight"}));
  const auto req = peer.requests();
  EXPECT_NE(req.back().find("live#11_Low"), std::string::npos);
  EXPECT_EQ(c->playLiveView(2), -3);
  EXPECT_TRUE(rec->events.size() == 1);
}

TEST_F(NVRTest, ByteSplitWritesAreReadWhole) {
  RecorderPeer::Options o = twoCameras();
  // Three frames keep the stream short, as it is written in tiny pieces; the wait below also gets
  // 30 seconds in place of 10.
  o.cameras[0].frames.resize(3);
  RecorderPeer peer(o);
  RecorderPeer::Faults f;
  f.splitWrites = true;
  peer.setFaults(f);
  auto c = loggedIn(peer);
  EXPECT_EQ(rec->lists[0][1].at("CameraName"), "Back yard two");
  ASSERT_EQ(c->playLiveView(0), 0);
  ASSERT_TRUE(waitFor([&] { return rec->frames.size() == 3; }, 30s));
  EXPECT_EQ(rec->frames, std::vector<std::string>(o.cameras[0].frames.begin(), o.cameras[0].frames.end()));
  EXPECT_GT(peer.acks(), 3u);  // one after every read
}

TEST_F(NVRTest, FramesOverTheSocketBufferArriveWholeAndNonsenseClosesTheStream) {
  // 716800 bytes in a single frame, which has to be put together from many reads.
  std::string big(700 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31) >> 3);
  RecorderPeer::Options o;
  o.cameras = {{"1", "jpeg camera", "0", "NUMJ", 640, 480, {big, "small"}}};
  RecorderPeer peer(o);
  auto c = loggedIn(peer);
  ASSERT_EQ(c->playLiveView(0), 0);
  ASSERT_TRUE(waitFor([&] { return rec->frames.size() == 2; }));
  // Compared inside EXPECT_TRUE, so a mismatch does not print both frames in full.
  EXPECT_TRUE(rec->frames[0] == big);
  EXPECT_EQ(rec->types[0], 1);
  ASSERT_EQ(c->stopLiveView(0), 0);
  // The first stream must have ended before the next one starts, or the count of 2 at the end
  // could not be matched to the second.
  ASSERT_TRUE(waitFor([&] { return peer.streamsEnded() == 1; }));

  // A payload size beyond the limit: the stream is closed and reported, nothing delivered.
  std::string nonsense = RecorderPeer::packetUnit(1, "");
  const uint32_t huge = static_cast<uint32_t>(nusp::limits().maxFrameBytes + 1);
  // The last four bytes of an empty unit are its payload size, lowest byte first. They now claim
  // one byte more than the limit.
  for (int i = 0; i < 4; ++i) nonsense[nonsense.size() - 4 + i] = static_cast<char>((huge >> (8 * i)) & 0xFF);
  RecorderPeer::Faults f;
  // The peer sends these bytes in place of its normal media the next time a view is played.
  f.rawStream = nonsense;
  peer.setFaults(f);
  rec->frames.clear();
  ASSERT_EQ(c->playLiveView(0), 0);
  ASSERT_TRUE(waitFor([&] { return rec->has(12); }));
  EXPECT_EQ(rec->events.back(), (NVREvent{12, 12 | 0x400 | 0x4000}));
  EXPECT_TRUE(rec->frames.empty());
  EXPECT_TRUE(waitFor([&] { return peer.streamsEnded() == 2; }));
}

TEST_F(NVRTest, ARecorderThatEndsTheStreamMidFrameIsReported) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    // A new Recorder for each round, so that event 12 of the first round does not satisfy the wait
    // in the second.
    rec = std::make_shared<Recorder>();
    RecorderPeer peer(twoCameras());
    RecorderPeer::Faults f;
    // The peer breaks off inside the third frame, after two whole ones.
    f.closeMidFrameAfter = 2;
    f.resetMidFrame = reset;
    peer.setFaults(f);
    auto c = loggedIn(peer);
    ASSERT_EQ(c->playLiveView(0), 0);
    ASSERT_TRUE(waitFor([&] { return rec->has(12); }));
    // A reset may discard bytes the client had not read yet; a clean end delivers every whole frame.
    if (reset) {
      EXPECT_LE(rec->frames.size(), 2u);
    } else {
      EXPECT_EQ(rec->frames.size(), 2u);
    }
    // Only the 0x4000 bit and the low byte are checked; the other bits are left open, as the two
    // ways of ending need not set the same ones.
    EXPECT_EQ(rec->events.back().code & 0x4000, 0x4000);
    EXPECT_EQ(rec->events.back().code & 0xFF, 12);
  }
}

TEST_F(NVRTest, OldProtocolIsReportedWithoutProfiles) {
  RecorderPeer::Options o = twoCameras();
  o.oldProtocol = true;
  RecorderPeer peer(o);
  auto c = make(peer);
  ASSERT_EQ(c->deviceLogin("admin", "nvr-secret"), 0);
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  // Event 1 takes the place of the success event. The client then stops: it asks for no profiles
  // and starts no keep-alive.
  EXPECT_EQ(rec->events, (std::vector<NVREvent>{{1, 1}}));
  EXPECT_EQ(peer.count("GETPROFILES"), 0u);
  EXPECT_FALSE(c->keepAliveRunning());
}

TEST_F(NVRTest, CallerErrorsAreRefusedBeforeAnythingIsSent) {
  RecorderPeer peer(twoCameras());
  auto c = make(peer);
  EXPECT_EQ(c->deviceLogin("", "pw"), -3);
  EXPECT_EQ(c->deviceLogin("admin", ""), -3);
  // The user name is written into a header line of the login request, so a line break in it would
  // begin a header of its own. Such names are refused with -3, like empty ones.
  EXPECT_EQ(c->deviceLogin("admin\r\nUsername: root", "pw"), -3);
  EXPECT_EQ(c->deviceLogin("admin\n", "pw"), -3);
  EXPECT_EQ(c->deviceLogin("admin", std::string(129, 'p')), -1);
  // No camera list has arrived yet, so even index 0 names no camera.
  EXPECT_EQ(c->playLiveView(0), -3);
  EXPECT_EQ(c->stopLiveView(0), -3);
  EXPECT_EQ(peer.connectionsAccepted(), 0u);
  EXPECT_TRUE(rec->events.empty());
  // These settings give no controller: one lacks the port, the next has an HTTPS port of 0, and
  // the last lacks the address.
  EXPECT_FALSE(myNUSPNVRController::initWithDelegate(rec, Value{{"LIVEVIEW", {{"servip", "127.0.0.1"}}}}, Value()));
  EXPECT_FALSE(myNUSPNVRController::initWithDelegate(
      rec, Value{{"LIVEVIEW", {{"servip", "127.0.0.1"}, {"servport", 80}}}, {"HTTPS", {{"servport", 0}}}}, Value()));
  EXPECT_FALSE(myNUSPNVRController::initWithDelegate(rec, Value{{"LIVEVIEW", {{"servport", 80}}}}, Value()));
}

TEST_F(NVRTest, ARecorderThatIsNotThereIsReported) {
  uint16_t port;
  {
    // Opens a peer only to obtain a port number. Once the block ends nobody listens there, and the
    // connection is refused.
    RecorderPeer gone(twoCameras());
    port = gone.port();
  }
  auto c = myNUSPNVRController::initWithDelegate(
      rec, Value{{"LIVEVIEW", {{"servip", "127.0.0.1"}, {"servport", port}}}}, Value());
  // Starting still succeeds; the refused connection is reported afterwards as event 4 with the
  // 0x1000 bit added.
  ASSERT_EQ(c->deviceLogin("admin", "pw"), 0);
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  EXPECT_EQ(rec->events[0], (NVREvent{4, 4 | 0x1000}));
  EXPECT_EQ(c->nvrControllerState(), myNUSPNVRController::kStateRefused);
}

TEST_F(NVRVirtualTest, WrongPasswordIsTriedFourTimesThenReported) {
  RecorderPeer peer(twoCameras());
  auto c = make(peer);
  ASSERT_EQ(c->deviceLogin("admin", "not-it"), 0);
  // The steps of 50 ms let the delays between attempts pass on the virtual clock.
  ASSERT_TRUE(pumpVirtual([&] { return !rec->events.empty(); }, 50ms));
  EXPECT_EQ(rec->events, (std::vector<NVREvent>{{5, 5}}));
  // One first attempt and three more, with a single event after the last. The attempts in between
  // are not reported.
  EXPECT_EQ(peer.count("USERLOGIN"), 4u);
  EXPECT_EQ(peer.lastLoginPassword(), "not-it");
}

TEST_F(NVRVirtualTest, RefusedRequestsAreSentAgainThenReported) {
  struct Case {
    const char* kind;
    int refusals;
    int32_t event;  // -1: no event, the request succeeds in the end
    size_t sent;
  } cases[] = {
      {"DESCRIBE", 3, -1, 4}, {"DESCRIBE", 4, 7, 4}, {"SETUP", 4, 8, 4},     {"GETPROFILES", 4, 6, 4},
      {"PLAY", 1, -1, 2},     {"PLAY", 4, 9, 4},     {"TEARDOWN", 4, 10, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.kind) + " x" + std::to_string(k.refusals));
    rec = std::make_shared<Recorder>();
    RecorderPeer peer(twoCameras());
    RecorderPeer::Faults f;
    f.refuse[k.kind] = k.refusals;
    peer.setFaults(f);
    auto c = make(peer);
    ASSERT_EQ(c->deviceLogin("admin", "nvr-secret"), 0);
    // Without profiles there is no camera list and nothing can be played, so this case ends here.
    if (std::string(k.kind) == "GETPROFILES") {
      ASSERT_TRUE(pumpVirtual([&] { return rec->has(6); }, 50ms));
      EXPECT_EQ(peer.count("GETPROFILES"), k.sent);
      continue;
    }
    ASSERT_TRUE(pumpVirtual([&] { return !rec->lists.empty(); }, 50ms));
    ASSERT_EQ(c->playLiveView(1), 0);
    // TEARDOWN is sent only when a view is stopped, so the stream has to run first. Waiting for
    // all six frames makes sure that it does.
    if (std::string(k.kind) == "TEARDOWN") {
      ASSERT_TRUE(pumpVirtual([&] { return rec->frames.size() == channelTwo().accessUnits.size(); }, 50ms));
      ASSERT_EQ(c->stopLiveView(1), 0);
    }
    if (k.event >= 0) {
      ASSERT_TRUE(pumpVirtual([&] { return rec->has(k.event); }, 50ms));
      // After plain refusals the code equals the event, with no further bits added.
      EXPECT_EQ(rec->events.back().code, k.event);
    } else {
      ASSERT_TRUE(pumpVirtual([&] { return rec->frames.size() == channelTwo().accessUnits.size(); }, 50ms));
      // The one event is the successful login; the refusals that were overcome left none.
      EXPECT_EQ(rec->events.size(), 1u);
    }
    EXPECT_EQ(peer.count(k.kind), k.sent);
  }
}

TEST_F(NVRVirtualTest, KeepAliveEveryFiftyFiveSeconds) {
  RecorderPeer peer(twoCameras());
  auto c = make(peer);
  ASSERT_EQ(c->deviceLogin("admin", "nvr-secret"), 0);
  ASSERT_TRUE(waitFor([&] { return !rec->lists.empty(); }));
  // One second short of the interval, so no beat may have been sent yet. The login wait before it
  // did not move the virtual clock.
  loop().advance(54s);
  EXPECT_EQ(peer.keepAlives(), 0u);
  for (size_t n = 1; n <= 3; ++n) {
    // The next beat is due within a second; then the recorder's answer is read before time moves
    // on (a control connection silent for 60 s would be a failure).
    loop().advance(n == 1 ? 1s : 55s);
    ASSERT_TRUE(waitFor([&] { return peer.keepAlives() == n && c->controlReadsAfterLogin() >= n; }));
  }
  EXPECT_EQ(rec->events.size(), 1u);  // the control connection stayed up
  c->disconnect();
  EXPECT_FALSE(c->keepAliveRunning());
  // More than two intervals pass after the disconnect. A timer that was still running would raise
  // the count above 3.
  loop().advance(120s);
  EXPECT_EQ(peer.keepAlives(), 3u);
}

TEST_F(NVRVirtualTest, ASilentRecorderEndsInAnEvent) {
  RecorderPeer peer(twoCameras());
  RecorderPeer::Faults f;
  // Ten ignored requests are more than the four the client sends, so it never gets an answer.
  f.silent["GETPROFILES"] = 10;
  peer.setFaults(f);
  auto c = make(peer);
  ASSERT_EQ(c->deviceLogin("admin", "nvr-secret"), 0);
  // Each unanswered GETPROFILES is sent again on a new connection, three times; then event 14.
  ASSERT_TRUE(pumpVirtual([&] { return rec->has(14); }, 1s));
  EXPECT_EQ(peer.count("GETPROFILES"), 4u);
  // The code is 14 with 0x100 and 0x2000 added, 0x210E, unlike the plain 6 that refused
  // GETPROFILES requests end in.
  EXPECT_EQ(rec->events.back(), (NVREvent{14, 14 | 0x100 | 0x2000}));
}
