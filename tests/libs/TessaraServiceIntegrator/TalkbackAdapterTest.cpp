// Talk-back through the integrator with the real talk-back client behind its adapter, against the
// simulated camera's talk-back endpoint: the camera hears the microphone, and the client's events
// reach the camera's screen as camera events.
#include "IntegratorFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_talkback.h"
#include "peers/camera/TalkbackPeer.h"
#include "platform/media/AudioCapture.h"

using platform::Value;
using tessara::peers::TalkbackPeer;
using tessara::testing::IntegratorTest;

namespace {

class TalkbackThroughAdapter : public IntegratorTest {
 protected:
  void SetUp() override {
    auto factories = fakes.factories();
    factories.twoWayAudio = makeTwoWayAudioController;
    integrator = TessaraServiceIntegrator::initService(factories);
    platform::media::setCaptureSourceFactory([] { return platform::media::makeToneSource(1000, 0.5); });
  }
  void TearDown() override {
    if (device && device->twowayObject) device->twowayObject->stopRecording();
    device.reset();
    platform::media::setCaptureSourceFactory(nullptr);
    IntegratorTest::TearDown();
  }
  void attach(const TalkbackPeer& cam) {
    device = addCloud("12345678");
    device->connectionType = 1;
    const Value info{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(cam.port())}}},
                     {"PASSWORD", "cam-secret"},
                     {"FEATURE", Value::array({"GANTO", "2WA"})}};
    device->twowayObject =
        integrator->factories().twoWayAudio(integrator->twoWayAudioDelegate(), info, device->tmp_Dic);
    ASSERT_TRUE(device->twowayObject);
  }
  bool waitForCode(int64_t code) {
    return platform::RunLoop::main().runUntil([&] {
      for (const auto& e : delegate->events)
        if (e.code == code) return true;
      return false;
    });
  }
  std::shared_ptr<tessaraDevice> device;
};

}  // namespace

TEST_F(TalkbackThroughAdapter, TheCameraHearsTheMicrophoneAndTheScreenHearsOfIt) {
  TalkbackPeer cam({});
  attach(cam);
  ASSERT_TRUE(integrator->camStartTwoWayAudio("12345678", false));
  ASSERT_TRUE(waitForCode(0x515));
  EXPECT_EQ(delegate->events.back().errText, "0.70_1_5_15_0");
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return cam.sampleCount() > 1000; }));
  ASSERT_TRUE(integrator->camStopTwoWayAudio("12345678"));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return cam.controlTypes().size() >= 6; }));
  EXPECT_EQ(cam.controlTypes(), (std::vector<uint32_t>{1, 2, 4, 5, 3, 6})) << "half duplex, then the end of the talk";
  // The teardown lets the controller go with its connection.
  device->twowayObject.reset();
  EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return cam.openConnections() == 0; }));
}

TEST_F(TalkbackThroughAdapter, BusyCameraIsReportedAsNotReady) {
  TalkbackPeer cam({.ending = TalkbackPeer::Ending::Busy409});
  attach(cam);
  ASSERT_TRUE(integrator->camStartTwoWayAudio("12345678", true));
  ASSERT_TRUE(waitForCode(0x517));
  for (const auto& e : delegate->events) EXPECT_NE(e.code, 0x515);
}

TEST(TalkbackAdapter, UnusableConnectionInformationGivesNoController) {
  // A name that does not resolve; its empty label fails the look-up here, before any resolver is asked.
  EXPECT_FALSE(
      makeTwoWayAudioController({}, Value{{"HTTP", {{"servip", "nowhere..invalid"}, {"servport", "80"}}}}, nullptr));
  EXPECT_FALSE(makeTwoWayAudioController({}, Value{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", "80"}}}}, nullptr))
      << "no password";
}
