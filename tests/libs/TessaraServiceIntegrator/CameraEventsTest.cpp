// Camera controller, extractor and talk-back callbacks as the screen's delegate sees them: event
// codes with their error texts and device logs, video failures restored three times on the virtual
// clock before they are reported, the access-point survey, JPEG frames decoded (a corrupt one
// dropped), and the delayed controller calls that must not reach a controller the record let go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "CameraMediaFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"

using platform::Value;
using tessara::testing::IntegratorTest;
using tessara::testing::MediaDelegate;
namespace cam = tessara::peers::camera;

namespace {

// A port that takes connections into its backlog and never answers: a request the controller
// makes there neither fails nor succeeds while a test runs, so it adds no events of its own.
class SilentPort {
 public:
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

Value unreachableInfo() {
  static SilentPort silent;
  return Value{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(silent.port())}}},
               {"PASSWORD", "pw"},
               {"FEATURE", {"TAVRA"}},
               {"MODEL", "TC-5020"}};
}

class CameraEventsTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    integrator->renewTunnelWorker();
  }
  void TearDown() override {
    for (const auto& d : integrator->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    integrator->releaseCloudDevices(false);
    integrator->localDevice().clear();
    IntegratorTest::TearDown();
  }
  // A camera record on a relay path with a controller of its own.
  std::shared_ptr<tessaraDevice> cloudWithController(const std::string& no) {
    auto d = addCloud(no);
    d->delegate = media;
    d->enable_Tunnel = true;
    d->connectionType = 3;
    d->device_property = 0x1A;
    d->deviceObject = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(integrator), unreachableInfo(), d->tmp_Dic, no);
    return d;
  }
  std::shared_ptr<tessaraDevice> localWithController(const std::string& mac) {
    auto d = addLocal(mac);
    d->delegate = media;
    d->connectionType = 1;
    d->deviceObject = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(integrator), unreachableInfo(), d->tmp_Dic, "");
    return d;
  }
  size_t logCount() { return fakes.logs().count("sendReqToSignalSev"); }

  std::shared_ptr<MediaDelegate> media = std::make_shared<MediaDelegate>();
};

TEST_F(CameraEventsTest, ControllerEventsToCodesErrorTextsAndLogs) {
  // Controller event -> camera event code; error events also go to the device log.
  std::map<int64_t, int64_t> codes = {
      {0, 0x501},  {1, 0x502},  {2, 0x503},  {3, 0x504},  {4, 0x505},  {22, 0x506}, {23, 0x507}, {24, 0x508},
      {25, 0x509}, {26, 0x50A}, {27, 0x513}, {28, 0x514}, {31, 0x51A}, {32, 0x50B}, {33, 0x50C}, {34, 0x50D},
      {35, 0x512}, {36, 0x50E}, {37, 0x50F}, {41, 0x500}, {43, 0x522}, {44, 0x51F}, {45, 0x520}, {46, 0x51E},
      {47, 0x525}, {48, 0x521}, {49, 0x524}, {50, 0x523}, {53, 0x526}, {57, 0x527}, {58, 0x510}, {59, 0x529},
      {60, 0x52B}, {61, 0x52C}, {62, 0x52D}, {63, 0x52E}, {64, 0x52F}, {65, 0x530}, {66, 0x531}, {68, 0x500}};
  for (int64_t e :
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 29, 30, 38, 39, 40, 42, 51, 52, 54, 55, 56, 67})
    codes[e] = 0x511;
  const std::set<int64_t> logged = {3, 4, 25, 26, 28, 31, 37, 45, 58, 59};
  ASSERT_EQ(codes.size(), 69u);

  auto cloud = cloudWithController("12345678");
  auto local = localWithController(std::string("B0:C5:54:00:00:01"));
  cloud->protectTimes = local->protectTimes = 3;  // video failures are reported, not restored
  auto cloudController = cloud->deviceObject.camera();
  auto localController = local->deviceObject.camera();
  const Value param = {{"TYPE", "PROFILE"}, {"CONFIG_DONE", "1"}};
  for (const auto& [event, code] : codes) {
    SCOPED_TRACE(event);
    media->events.clear();
    const size_t logsBefore = logCount();
    integrator->onCameraController(*cloudController, event, -5, param);
    integrator->onCameraController(*localController, event, -5, param);
    ASSERT_EQ(media->events.size(), 2u);
    char text[64];
    std::snprintf(text, sizeof text, "0.70_4_5_%llX_5", static_cast<unsigned long long>(code & 0x3F));
    EXPECT_EQ(media->events[0].key, "12345678");
    EXPECT_EQ(media->events[0].code, code);
    EXPECT_EQ(media->events[0].errText, text);  // -5 written as 5; relay as 4
    EXPECT_EQ(media->events[0].connType, 3);
    EXPECT_EQ(std::any_cast<Value>(media->events[0].param), param);
    EXPECT_EQ(media->events[1].key, "B0:C5:54:00:00:01");
    EXPECT_EQ(media->events[1].code, code);
    // Only the cloud camera's error events are logged, with the full text.
    ASSERT_EQ(logCount() - logsBefore, logged.count(event));
    if (logged.count(event)) {
      const std::string log = fakes.logs().calls().back().args[0].get<std::string>();
      EXPECT_NE(log.find(std::string(text) + "_001A"), std::string::npos) << log;
      EXPECT_NE(log.find("&status=0&"), std::string::npos);
    }
  }
}

TEST_F(CameraEventsTest, VideoFailuresAreRestoredThreeTimesThenReported) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto d = cloudWithController("12345678");
  d->lastResolution = "720P";
  auto controller = d->deviceObject.camera();
  for (uint64_t round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    integrator->onCameraController(*controller, 3, -5, Value::object());
    EXPECT_EQ(media->count(0x504), 0u);
    EXPECT_EQ(integrator->pendingRestores(), 1u);
    loop.advanceSeconds(1.9);
    EXPECT_EQ(d->protectTimes, round - 1);
    loop.advanceSeconds(0.1);
    EXPECT_EQ(d->protectTimes, round);
    // On a path the restore asks the same controller again.
    EXPECT_EQ(d->deviceObject.camera(), controller);
  }
  EXPECT_EQ(logCount(), 0u);
  integrator->onCameraController(*controller, 3, -5, Value::object());
  ASSERT_EQ(media->count(0x504), 1u);
  EXPECT_EQ(media->last(0x504)->errText, "0.70_4_5_4_5");
  EXPECT_EQ(logCount(), 1u);
  EXPECT_EQ(integrator->pendingRestores(), 0u);
  integrator->onCameraController(*controller, 4, 2, Value::object());
  EXPECT_EQ(media->count(0x505), 1u);
  // Audio failures are reported at once.
  d->protectTimes = 0;
  integrator->onCameraController(*controller, 25, 0, Value::object());
  EXPECT_EQ(media->count(0x509), 1u);
}

TEST_F(CameraEventsTest, CallbacksFromAControllerNoRecordHoldsAreDropped) {
  auto d = cloudWithController("12345678");
  auto controller = d->deviceObject.camera();
  integrator->releaseController("12345678");
  integrator->onCameraController(*controller, 35, 0, Value::object());
  const std::string jpeg = cam::makeJpeg(32, 24);
  integrator->onCameraController(*controller, std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()), 32,
                                 24, 0, 0);
  EXPECT_TRUE(media->events.empty());
  EXPECT_TRUE(media->images.empty());
  EXPECT_EQ(integrator->pendingRestores(), 0u);
}

TEST_F(CameraEventsTest, JpegFramesAreDecodedAndACorruptOneIsDropped) {
  auto d = cloudWithController("12345678");
  auto controller = d->deviceObject.camera();
  std::vector<const tessaraDevice*> fedFrom;
  integrator->setMovieFeed({[&](const tessaraDevice* dev, const TSIImage&) { fedFrom.push_back(dev); }, {}});
  const std::string good = cam::makeJpeg(160, 90, 3);
  std::string truncated = good.substr(0, good.size() / 2);
  const std::string garbage(500, 'x');
  auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  integrator->onCameraController(*controller, bytes(truncated), 640, 360, 0, 0);
  integrator->onCameraController(*controller, bytes(garbage), 640, 360, 0, 0);
  EXPECT_TRUE(media->images.empty());
  integrator->onCameraController(*controller, bytes(good), 640, 360, 0, 0);
  ASSERT_EQ(media->images.size(), 1u);
  const auto& img = media->images[0];
  EXPECT_EQ(img.format, 0);
  EXPECT_EQ(img.originByte, good.size());
  ASSERT_EQ(img.image->width(), 160);
  ASSERT_EQ(img.image->height(), 90);
  // The pixels are the picture's (the reference decoder takes the fast transform: a few levels off).
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(cam::decodeJpeg(good, w, h, &rgb));
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    const auto row = img.image->row(y);
    for (size_t x = 0; x < row.size(); ++x)
      worst = std::max(worst, std::abs(int(row[x]) - int(rgb[static_cast<size_t>(y) * w * 3 + x])));
  }
  EXPECT_LE(worst, 8);
  // The movie gets the same picture with the record it came from.
  ASSERT_EQ(fedFrom.size(), 1u);
  EXPECT_EQ(fedFrom[0], d.get());
  EXPECT_EQ(integrator->lastFrameWidth(), 640u);
  // Formats other than JPEG and H.264 are dropped.
  integrator->onCameraController(*controller, bytes(good), 640, 360, 2, 0);
  EXPECT_EQ(media->images.size(), 1u);
}

TEST_F(CameraEventsTest, TalkbackEvents) {
  auto d = cloudWithController("12345678");
  auto talk = fakes.factories().twoWayAudio(integrator, unreachableInfo(), d->tmp_Dic);
  d->twowayObject = talk;
  auto* fake = static_cast<tessara::fakes::FakeTwoWayAudio*>(talk.get());
  const std::map<int32_t, int64_t> reported = {{1, 0x519}, {2, 0x519}, {3, 0x519},  {4, 0x518},
                                               {5, 0x518}, {6, 0x517}, {10, 0x515}, {11, 0x518}};
  for (int32_t e = 0; e <= 12; ++e) fake->emit(e);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(media->events.size(), reported.size());
  size_t i = 0;
  for (const auto& [event, code] : reported) {
    SCOPED_TRACE(event);
    EXPECT_EQ(media->events[i].code, code);
    char text[32];
    std::snprintf(text, sizeof text, "0.70_4_5_%llX_0", static_cast<unsigned long long>(code & 0x1F));
    EXPECT_EQ(media->events[i].errText, text);
    EXPECT_FALSE(media->events[i].param.has_value());
    ++i;
  }
  EXPECT_EQ(logCount(), 0u);  // talk-back events are not logged
}

TEST_F(CameraEventsTest, SurveyIsConvertedOnACopy) {
  const Value survey = {
      {"TYPE", "WIRELESS_AP_SURVEY"},
      {"WIRELESS_AP_SURVEY",
       {{"1", {{"SSID", "home"}, {"Encryption", "3"}, {"Mode", "1"}, {"Signal", "70"}}},
        {"2", {{"SSID", "adhoc"}, {"Encryption", "0"}, {"Mode", "0"}, {"Signal", "20"}}},
        {"3",
         {{"ssid", "office"},
          {"auth", "WPA2-PSK"},
          {"encryption", "AES"},
          {"mode", "infrastructure"},
          {"signal", "55"}}},
        {"4", {{"ssid", "old"}, {"auth", "open"}, {"encryption", "WEP"}, {"mode", "Ad-hoc"}, {"signal", "9"}}},
        // Unknown texts give 0, not the previous entry's values.
        {"5", {{"ssid", "odd"}, {"auth", "WPA3-SAE"}, {"encryption", "GCMP"}, {"mode", "mesh"}, {"signal", "x"}}}}}};
  auto entry = [](const char* ssid, int mode, int secu, int enc, int signal) {
    return Value{{"ssid", ssid},
                 {"wirelessMode", mode},
                 {"wirelessSecuType", secu},
                 {"wirelessEncType", enc},
                 {"wirelessSignal", signal}};
  };
  auto d = cloudWithController("12345678");
  auto controller = d->deviceObject.camera();
  *d->tmp_Dic = survey;
  integrator->onCameraController(*controller, 46, 0, *d->tmp_Dic);
  ASSERT_EQ(media->events.size(), 1u);
  EXPECT_EQ(media->events[0].code, 0x51E);
  const Value got = std::any_cast<Value>(media->events[0].param);
  EXPECT_EQ(got["WIRELESS_AP_SURVEY"]["1"], entry("home", 0, 3, 3, 70));
  EXPECT_EQ(got["WIRELESS_AP_SURVEY"]["2"], entry("adhoc", 1, 0, 0, 20));
  EXPECT_EQ(got["WIRELESS_AP_SURVEY"]["3"], entry("office", 0, 5, 2, 55));
  EXPECT_EQ(got["WIRELESS_AP_SURVEY"]["4"], entry("old", 1, 1, 1, 9));
  EXPECT_EQ(got["WIRELESS_AP_SURVEY"]["5"], entry("odd", 0, 0, 0, 0));
  // The controller's own dictionary is untouched.
  EXPECT_EQ(*d->tmp_Dic, survey);
}

// The 2 s (configuration, date read) and 1 s (date write) waits of the settings requests: the
// controller is called on the main loop after the wait, and only while the record still holds it.
TEST_F(CameraEventsTest, DelayedControllerCallsReachOnlyTheControllerTheRecordStillHolds) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto d = cloudWithController("12345678");
  auto controller = d->deviceObject.camera();
  EXPECT_EQ(integrator->cameraControllerFor("12345678"), controller);
  std::vector<std::string> calls;
  auto call = [&](const char* what) { return [&calls, what](tessaraCameraController&) { calls.push_back(what); }; };
  ASSERT_TRUE(integrator->callCameraControllerLater(d, 2.0, call("getConfigures")));
  ASSERT_TRUE(integrator->callCameraControllerLater(d, 1.0, call("setDateTime")));
  loop.advanceSeconds(0.9);
  EXPECT_TRUE(calls.empty());
  loop.advanceSeconds(0.1);
  EXPECT_EQ(calls, std::vector<std::string>({"setDateTime"}));
  loop.advanceSeconds(1.0);
  EXPECT_EQ(calls, std::vector<std::string>({"setDateTime", "getConfigures"}));

  struct Case {
    const char* name;
    std::function<void()> between;
  };
  const Case cases[] = {
      {"the record released its controller", [&] { integrator->releaseController("12345678"); }},
      {"the record holds another controller now",
       [&] {
         d->deviceObject = tessaraCameraController::initWithDelegate(
             std::weak_ptr<tessaraCameraControllerDelegate>(integrator), unreachableInfo(), d->tmp_Dic, "12345678");
       }},
      {"the record is gone (sign-out)", [&] { integrator->releaseCloudDevices(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    integrator->releaseCloudDevices(false);
    d = cloudWithController("12345678");
    ASSERT_TRUE(integrator->callCameraControllerLater(d, 2.0, call("getDateTime")));
    c.between();
    loop.advanceSeconds(2.0);
    EXPECT_TRUE(calls.empty());
  }
  // Without a controller there is nothing to wait for: the request answers NO.
  integrator->releaseController("12345678");
  EXPECT_EQ(integrator->cameraControllerFor("12345678"), nullptr);
  EXPECT_FALSE(integrator->callCameraControllerLater(d, 2.0, call("getConfigures")));
}

}  // namespace

namespace {

// A settings request without a controller: the privacy-mode read waits for the tunnel when one can
// be built; every other case answers NO instead of a YES that no event would ever follow.
TEST_F(CameraEventsTest, WithoutAControllerOnlyAWaitableRequestIsTaken) {
  auto& worker = fakes.worker();
  auto d = addCloud("12345678");
  d->delegate = media;
  worker.addDevice("12345678", "key", "sig");
  worker.reportDeviceInfo("12345678", 0, 0);
  platform::RunLoop::main().runUntilIdle();
  int called = 0;
  auto privacy = [&](tessaraCameraController&) { ++called; };
  // No tunnel, capabilities known: queued (once per call) and the tunnel asked for.
  EXPECT_TRUE(
      integrator->callCameraControllerOrQueue("12345678", TessaraServiceIntegrator::kQueuePrivacyMode, privacy));
  EXPECT_TRUE(
      integrator->callCameraControllerOrQueue("12345678", TessaraServiceIntegrator::kQueuePrivacyMode, privacy));
  EXPECT_EQ(d->cmdQueue, Value::array({6, 6}));
  EXPECT_EQ(worker.count("getTunnel"), 2u);
  // A tunnel flagged up without a controller, or a registration not done: nothing can happen.
  d->enable_Tunnel = true;
  EXPECT_FALSE(integrator->callCameraControllerOrQueue("12345678", 6, privacy));
  d->enable_Tunnel = false;
  d->device_cap = -1;
  EXPECT_FALSE(integrator->callCameraControllerOrQueue("12345678", 6, privacy));
  EXPECT_FALSE(integrator->callCameraControllerOrQueue("99999999", 6, privacy));
  auto local = addLocal("B0:C5:54:00:00:02");
  local->delegate = media;
  EXPECT_FALSE(integrator->callCameraControllerOrQueue("B0:C5:54:00:00:02", 6, privacy));
  EXPECT_EQ(d->cmdQueue.size(), 2u);
  EXPECT_EQ(called, 0);
  // With a controller the request goes at once.
  auto withController = cloudWithController("87654321");
  EXPECT_TRUE(integrator->callCameraControllerOrQueue("87654321", 6, privacy));
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(withController->cmdQueue.empty());
}

// Decoded H.264 pictures go to the camera or, for a recorder channel, the recorder interface; the
// movie sees every picture and every audio block, also from parts no record holds.
TEST_F(CameraEventsTest, DecodedPicturesByDeviceTypeAndTheMovieFeed) {
  struct NvrImages : TSINVRDelegate {
    void onTSINVR(const std::string& key, int64_t index, const TSIImage&, int64_t format, uint64_t bytes) override {
      got.push_back({key, index, format, bytes});
    }
    struct Got {
      std::string key;
      int64_t index, format;
      uint64_t bytes;
    };
    std::vector<Got> got;
  };
  auto nvrDelegate = std::make_shared<NvrImages>();
  auto camera = cloudWithController("11111111");
  camera->h264Object = myH264VideoFrameExtractor::initWithDelegate({}, false, false);
  camera->imgDataSize = 1234;
  auto nvr = addCloud("22222222", "NVR");
  nvr->delegate = nvrDelegate;
  nvr->h264Object = myH264VideoFrameExtractor::initWithDelegate({}, false, false);
  nvr->nvrDeviceIndex = 3;
  nvr->imgDataSize = 99;
  auto orphan = myH264VideoFrameExtractor::initWithDelegate({}, false, false);
  std::vector<const tessaraDevice*> fed;
  size_t audioFed = 0;
  integrator->setMovieFeed({[&](const tessaraDevice* dev, const TSIImage&) { fed.push_back(dev); },
                            [&](const tessaraDevice*, std::span<const uint8_t> a,
                                const platform::media::AudioStreamBasicDescription&) { audioFed += a.size(); }});
  auto image = platform::media::RGBImage::make(16, 16);
  integrator->onH264VideoFrameExtractor(*camera->h264Object, image);
  integrator->onH264VideoFrameExtractor(*nvr->h264Object, image);
  integrator->onH264VideoFrameExtractor(*orphan, image);
  ASSERT_EQ(media->images.size(), 1u);
  EXPECT_EQ(media->images[0].key, "11111111");
  EXPECT_EQ(media->images[0].format, 1);
  EXPECT_EQ(media->images[0].originByte, 1234u);
  ASSERT_EQ(nvrDelegate->got.size(), 1u);
  EXPECT_EQ(nvrDelegate->got[0].key, "22222222");
  EXPECT_EQ(nvrDelegate->got[0].index, 3);
  EXPECT_EQ(nvrDelegate->got[0].bytes, 99u);
  EXPECT_EQ(fed, std::vector<const tessaraDevice*>({camera.get(), nvr.get(), nullptr}));
  // Audio of a released controller still reaches the movie, not the screen.
  const uint8_t block[160] = {};
  auto controller = camera->deviceObject.camera();
  integrator->onCameraController(*controller, std::span<const uint8_t>(block), {});
  EXPECT_EQ(media->audioBytes, 160u);
  integrator->releaseController("11111111");
  integrator->onCameraController(*controller, std::span<const uint8_t>(block), {});
  EXPECT_EQ(media->audioBytes, 160u);
  EXPECT_EQ(audioFed, 320u);
  orphan->stopDecodeThread();
}

}  // namespace
