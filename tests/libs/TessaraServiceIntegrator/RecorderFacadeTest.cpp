// The recorder facade: sign-in over a device tunnel, the channel list as 0x301, live H.264 of one
// channel, pan/tilt, a renewed list restarting the channel, stop and sign-out, against the
// simulated recorder through the real recorder client; the event and pan/tilt tables with the fake.
//
// The tunnel worker is the fake; what the integrator does once a recorder's tunnel is ready (make
// the controller and sign in with the kept credentials) is played by tunnelReady() below, as the
// tunnel code does it.
#include "IntegratorFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_nvr.h"
#include "peers/recorder/RecorderPeer.h"
#include "support/media_fixtures.h"

using platform::Value;
using tessara::peers::RecorderPeer;
using tessara::testing::IntegratorTest;
namespace fx = tessara::testing::media;

using tessara::testing::tsiWaitFor;

namespace {

// Turns the encoded access units into byte strings, one per frame, the form in which the simulated
// recorder takes a camera's stream.
std::vector<std::string> framesOf(const fx::H264Stream& s) {
  std::vector<std::string> out;
  for (const auto& au : s.accessUnits) out.emplace_back(au.begin(), au.end());
  return out;
}

// The stream is encoded at the first call and kept for the rest of the run, so both cameras and
// each test share one encoding. With 30 frames and an interval of 10, a key frame comes up three
// times per pass.
const fx::H264Stream& channelStream() {
  static const fx::H264Stream s = fx::encodeH264({.width = 320, .height = 240, .frames = 30, .keyFrameInterval = 10});
  return s;
}

constexpr const char* kNumber = "87654321";

// Connects the integrator to a simulated recorder through the real recorder client, while the
// other factories stay fakes. The device starts without a tunnel, so a test decides when it
// becomes ready.
class RecorderAgainstPeer : public IntegratorTest {
 protected:
  void SetUp() override {
    auto factories = fakes.factories();
    // The replacement has to be made before initService() receives the factories.
    factories.nvrController = makeNUSPNVRController;
    integrator = TessaraServiceIntegrator::initService(factories);
    integrator->renewTunnelWorker();
    RecorderPeer::Options o;
    o.cameras = {{"11", "Front door", "1", "H264", 320, 240, framesOf(channelStream())},
                 {"12", "Back yard", "0", "H264", 320, 240, framesOf(channelStream())}};
    peer = std::make_unique<RecorderPeer>(o);
    device = addCloud(kNumber, "NVR");
    // With the registration failed state, nvrLogin() would register the recorder again instead of
    // asking for a tunnel, as the last test shows.
    device->device_cap = 0;
  }
  void TearDown() override {
    // The order matters: the client is disconnected and the device released first, and the peer
    // goes last, so that no connection outlives the server it talks to.
    if (device && device->deviceObject) device->deviceObject.disconnect();
    device.reset();
    IntegratorTest::TearDown();
    peer.reset();
  }

  // The tunnel became ready: the recorder gets its controller and signs in with what was kept.
  void tunnelReady() {
    device->enable_Tunnel = true;
    device->tunnel_info = peer->connInfo();
    device->connectionType = 3;
    // nvrLogin() raised this flag when it had to wait for a tunnel; the wait is over now.
    device->initObject = false;
    // A controller that already exists is kept, so a repeated call only signs in again.
    if (!device->deviceObject.recorder())
      device->deviceObject = integrator->factories().nvrController(integrator->nvrControllerDelegate(),
                                                                   device->tunnel_info, device->tmp_Dic);
    ASSERT_TRUE(device->deviceObject.recorder());
    // The credentials are read from device_info, where nvrLogin() left them. The 0 only means that
    // the sign-in was started; its outcome arrives later as an event.
    ASSERT_EQ(
        device->deviceObject.recorder()->deviceLogin(platform::stringValue(device->device_info, "device_username"),
                                                     platform::stringValue(device->device_info, "device_password")),
        0);
  }

  // Counts over the whole test, because the delegate's events are never cleared. A check for 1
  // after a second sign-in therefore proves that nothing was reported again.
  size_t eventsOf(int64_t code) const {
    size_t n = 0;
    for (const auto& e : delegate->events) n += e.code == code ? 1 : 0;
    return n;
  }

  std::unique_ptr<RecorderPeer> peer;
  std::shared_ptr<tessaraDevice> device;
};

}  // namespace

TEST_F(RecorderAgainstPeer, SignInBeforeTheTunnelThenLiveViewPanTiltAndARenewedList) {
  // Before any tunnel: the credentials are kept and the tunnel is asked for; nothing else yet.
  ASSERT_TRUE(integrator->nvrLogin(kNumber, "admin", "nvr-secret"));
  EXPECT_EQ(platform::stringValue(device->device_info, "device_username"), "admin");
  EXPECT_EQ(platform::stringValue(device->device_info, "device_password"), "nvr-secret");
  EXPECT_TRUE(device->initObject);
  EXPECT_FALSE(device->deviceObject);
  ASSERT_EQ(fakes.worker().count("getTunnel"), 1u);
  EXPECT_EQ(fakes.worker().callsOf("getTunnel")[0].args[1], 1 | 4) << "HTTP and live view";
  EXPECT_EQ(peer->count("USERLOGIN"), 0u);

  tunnelReady();
  ASSERT_TRUE(tsiWaitFor([&] { return eventsOf(TessaraServiceIntegrator::kNVRSignedIn) == 1; }));
  const auto& signedIn = delegate->events.back();
  EXPECT_EQ(signedIn.area, "nvr");
  EXPECT_EQ(signedIn.key, kNumber);
  // The numbers after the version are the connection, the two digits 3 and 1 of event 0x301, and a
  // detail of 0. Connection type 3 appears as 4 in this text, while types 1 and 2 appear unchanged
  // in the tests below.
  EXPECT_EQ(signedIn.errText, "0.70_4_3_1_0");
  EXPECT_EQ(signedIn.connType, 3);
  // any_cast throws if the event carries something other than a Value, which would fail the test
  // here.
  const Value list = std::any_cast<Value>(signedIn.param)["list"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["Camera-ID"], "11");
  EXPECT_EQ(list[1]["Camera-ID"], "12");
  EXPECT_TRUE(device->device_login);
  EXPECT_EQ(peer->lastLoginPassword(), "nvr-secret");
  EXPECT_EQ(fakes.logs().count("sendReqToSignalSev"), 1u) << "the sign-in goes to the device log";

  // Live H.264 of channel 0 reaches the channel's extractor and is decoded at its size.
  ASSERT_TRUE(integrator->nvrStartLiveView(kNumber, 0));
  EXPECT_EQ(device->nvrDeviceIndex, 0);
  ASSERT_TRUE(device->h264Object);
  // The extractor knows its output width only once a picture has been decoded, so 320 proves that
  // frames were not just received. The pointer is tested again because the loop runs between the
  // checks.
  ASSERT_TRUE(tsiWaitFor([&] {
    return peer->framesSent() >= 10 && device->imgDataSize > 0 && device->h264Object &&
           device->h264Object->outputWidth() == 320;
  }));
  EXPECT_EQ(device->h264Object->outputHeight(), 240);
  EXPECT_FALSE(device->firstH264);

  // Pan/tilt while playing, one tap after the other (the client has one request connection).
  const std::pair<int64_t, int64_t> taps[] = {{-3, 7}, {0, 0}, {5, -1}};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(integrator->nvrPTZCommand(kNumber, 0, taps[i].first, taps[i].second));
    // The peer's list has to grow by one before the next tap, which also fixes the order compared
    // below.
    ASSERT_TRUE(tsiWaitFor([&] { return peer->ptzControls().size() == i + 1; }));
  }
  EXPECT_EQ(peer->ptzControls(), (std::vector<std::string>{"UpLeft", "Home", "DownRight"}));
  EXPECT_FALSE(integrator->nvrPTZCommand(kNumber, 5, 1, 1)) << "no such channel";

  // A renewed sign-in while channel 0 plays: the list restarts the channel and reports nothing.
  const size_t plays = peer->count("PLAY");
  ASSERT_TRUE(integrator->nvrLogin(kNumber, "admin", "nvr-secret"));
  ASSERT_TRUE(tsiWaitFor([&] { return peer->count("USERLOGIN") == 2 && peer->count("PLAY") > plays; }))
      << peer->count("USERLOGIN") << " " << peer->count("PLAY") << " " << plays << " " << delegate->events.size() << " "
      << delegate->events.back().code;
  EXPECT_EQ(eventsOf(TessaraServiceIntegrator::kNVRSignedIn), 1u);
  EXPECT_EQ(device->nvrDeviceIndex, 0);

  // Stop: the extractor goes; frames still on their way are dropped.
  ASSERT_TRUE(integrator->nvrStopLiveView(kNumber, 0));
  EXPECT_EQ(device->nvrDeviceIndex, -1);
  EXPECT_FALSE(device->h264Object);
  // The size is noted so that a frame arriving after the stop can be shown to leave it unchanged.
  const uint64_t size = device->imgDataSize;
  const std::string late = channelStream().accessUnits.empty() ? std::string()
                                                               : std::string(channelStream().accessUnits[0].begin(),
                                                                             channelStream().accessUnits[0].end());
  // The frame is handed straight to the controller delegate, which makes the late arrival certain
  // instead of a matter of timing. The 2 marks H.264 here; the JPEG test below passes 1.
  integrator->nvrControllerDelegate().lock()->onNVRController(
      *device->deviceObject.recorder(),
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(late.data()), late.size()), 2, 320, 240);
  EXPECT_EQ(device->imgDataSize, size);
  // nvrStopLiveView() returns before the recorder has been told, so the request is waited for.
  ASSERT_TRUE(tsiWaitFor([&] { return peer->count("TEARDOWN") >= 1; }));

  // Sign-out keeps the controller: twice YES.
  EXPECT_TRUE(integrator->nvrLogout(kNumber));
  EXPECT_TRUE(integrator->nvrLogout(kNumber));
  EXPECT_TRUE(device->deviceObject.recorder());
}

TEST_F(RecorderAgainstPeer, WrongPasswordIsReportedAsLoginFailure) {
  // The tunnel is already in place, so nvrLogin() goes on to the recorder by itself and
  // tunnelReady() is not needed.
  device->enable_Tunnel = true;
  device->tunnel_info = peer->connInfo();
  device->connectionType = 1;
  ASSERT_TRUE(integrator->nvrLogin(kNumber, "admin", "wrong"));
  ASSERT_TRUE(tsiWaitFor([&] { return eventsOf(TessaraServiceIntegrator::kNVRLoginFail) == 1; }, 30));
  // Only the first 11 characters are compared: connection 1 and the digits 3 and 5 of the event.
  // The detail after them is left open.
  EXPECT_EQ(delegate->events.back().errText.substr(0, 11), "0.70_1_3_5_");
  EXPECT_EQ(eventsOf(TessaraServiceIntegrator::kNVRSignedIn), 0u);
}

// The operations number a three by three pad row by row from the upper left, with positive y as
// up. In numbers: (1 - sign of y) * 3 + sign of x + 1, so (5, -1) gives 2 * 3 + 2 = 8. The extreme
// values check that only the signs are used, since negating INT64_MIN would overflow.
TEST(RecorderTables, PanTiltPad) {
  struct Case {
    int64_t x, y;
    int32_t op;
  };
  const Case cases[] = {{-1, 1, 0},  {0, 1, 1},  {1, 1, 2},  {-1, 0, 3}, {0, 0, 4},  {1, 0, 5},
                        {-1, -1, 6}, {0, -1, 7}, {1, -1, 8}, {-3, 7, 0}, {5, -1, 8}, {INT64_MIN, INT64_MAX, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(TessaraServiceIntegrator::ptzOperation(c.x, c.y), c.op);
  }
}

// Several controller events share one recorder event, such as 6 to 9, which become 0x306. The
// unknown 99 gives 0x30A like 13 and 14, and 0 means that there is no event to report.
TEST(RecorderTables, ControllerEventsToRecorderEvents) {
  const std::vector<std::pair<int64_t, int64_t>> table = {
      {0, 0},     {1, 0x302}, {2, 0x303},  {3, 0x303},  {4, 0x304},  {5, 0x305},  {6, 0x306},  {7, 0x306},
      {8, 0x306}, {9, 0x306}, {10, 0x307}, {11, 0x308}, {12, 0x309}, {13, 0x30A}, {14, 0x30A}, {99, 0x30A}};
  for (const auto& [event, code] : table) {
    SCOPED_TRACE(event);
    EXPECT_EQ(TessaraServiceIntegrator::nvrEventCode(event), code);
  }
}

TEST_F(IntegratorTest, RecorderEventsCarryTheirTextAndGoToTheDeviceLog) {
  integrator->renewTunnelWorker();
  auto d = addCloud(kNumber, "NVR");
  d->device_cap = 0;
  d->connectionType = 2;
  d->device_property = 0x1234;
  d->deviceObject =
      fakes.factories().nvrController(integrator->nvrControllerDelegate(),
                                      Value{{"LIVEVIEW", {{"servip", "127.0.0.1"}, {"servport", "1"}}}}, d->tmp_Dic);
  ASSERT_TRUE(d->deviceObject.recorder());
  // The fake factory has just recorded the controller it made, so the last entry is this device's
  // recorder.
  auto& nvr = *fakes.recorders.back();
  nvr.emitEvent(0, 0);
  nvr.emitEvent(9, 0x2009);
  // The events are delivered through the main loop, so it has to run before the delegate is
  // checked.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->events.size(), 1u) << "signed in (0) is reported by the list, not as an event";
  EXPECT_EQ(delegate->events[0].code, 0x306);
  // Connection type 2, then 3 and 6 from 0x306, then 9, which is what remains of the detail
  // 0x2009.
  EXPECT_EQ(delegate->events[0].errText, "0.70_2_3_6_9");
  EXPECT_FALSE(delegate->events[0].param.has_value());
  ASSERT_EQ(fakes.logs().count("sendReqToSignalSev"), 1u);
  // The device log gets the same text with the device property added in hex, here 0x1234.
  EXPECT_NE(platform::describe(fakes.logs().calls()[0].args).find("0.70_2_3_6_9_1234"), std::string::npos);

  // A JPEG frame with no channel started is reported with channel -1 (through the decoder seam).
  struct Nvr : TSINVRDelegate {
    std::vector<std::pair<int64_t, uint64_t>> frames;
    void onTSINVR(const std::string&, int64_t channel, const TSIImage&, int64_t, uint64_t bytes) override {
      frames.emplace_back(channel, bytes);
    }
  };
  auto screen = std::make_shared<Nvr>();
  integrator->setNVRDelegate(kNumber, screen);
  // This decoder looks only at the length: the four bytes of jpeg give a picture, the single byte
  // of corrupt gives none. One reported frame therefore shows that a failed decoding is dropped.
  integrator->setJPEGDecoder([](std::span<const uint8_t> b) -> TSIImage {
    return b.size() > 2 ? TSIImage(platform::media::RGBImage::make(2, 2)) : nullptr;
  });
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
  const uint8_t corrupt[] = {0xFF};
  integrator->nvrControllerDelegate().lock()->onNVRController(nvr, std::span<const uint8_t>(jpeg), 1, 2, 2);
  integrator->nvrControllerDelegate().lock()->onNVRController(nvr, std::span<const uint8_t>(corrupt), 1, 2, 2);
  ASSERT_EQ(screen->frames.size(), 1u);
  // The 4 is the size of the encoded frame, not of the decoded picture.
  EXPECT_EQ(screen->frames[0], (std::pair<int64_t, uint64_t>{-1, 4}));
  integrator->setNVRDelegate(kNumber, {});
  EXPECT_FALSE(d->hasDelegate());
}

TEST_F(IntegratorTest, RecorderRefusedByTheWorkerIsRegisteredAgainWith0x202) {
  integrator->renewTunnelWorker();
  auto d = addCloud(kNumber, "NVR");
  d->device_cap = tessaraDevice::kCapRegistrationFailed;
  // The call returns true although no sign-in is started: it was accepted, but only the new
  // registration goes ahead.
  ASSERT_TRUE(integrator->nvrLogin(kNumber, "admin", "pw"));
  // The state moves from failed to pending before the worker has answered.
  EXPECT_EQ(d->device_cap, tessaraDevice::kCapRegistrationPending);
  ASSERT_EQ(fakes.worker().count("addDevice"), 1u);
  EXPECT_EQ(fakes.worker().callsOf("addDevice")[0].args[0], kNumber);
  ASSERT_EQ(delegate->events.size(), 1u);
  EXPECT_EQ(delegate->events[0].code, 0x202);
  // No connection exists yet, so its number is 0; the two digits 2 come from 0x202.
  EXPECT_EQ(delegate->events[0].errText, "0.70_0_2_2_0");
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  // Unknown or offline recorders are refused.
  EXPECT_FALSE(integrator->nvrLogin("11111111", "admin", "pw"));
  d->device_info["online"] = "0";
  EXPECT_FALSE(integrator->nvrLogin(kNumber, "admin", "pw"));
  // An offline recorder is refused for live view as well as for sign-in.
  EXPECT_FALSE(integrator->nvrStartLiveView(kNumber, 0));
}
