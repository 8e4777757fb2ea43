// The integrator with its real modules (the default factories: tunnel worker and signalling
// connection) reaching a simulated camera that only a relay tunnel leads to: the video asked for
// before the device's information arrived is replayed through the tunnel's local port, its JPEG
// frames reach the screen's delegate as pictures, and the tunnel's device log reaches the
// signalling service. A camera closed half-way through its request opens again through the relay.
#include "CameraMediaFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_tunnel.h"
#include "libs/TessaraServiceIntegrator/TSIRealModules.h"
#include "libs/tunnelWorker/RelayWorld.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "platform/net/DeviceCertificates.h"

namespace {

using namespace workertest;
using platform::Value;
using tessara::peers::CameraPeer;
using tessara::testing::MediaDelegate;

class IntegratorThroughRelay : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    platform::net::DeviceCertificates::shared().forgetAll();
    TSIModuleFactories f = defaultModuleFactories();
    // The features come from the stand-ins below: a feature manager without a content server, so
    // none of its refreshes leaves the machine for the real one.
    f.featureManager = [](std::shared_ptr<FeatureManagerDelegate> delegate) {
      return std::make_shared<FeatureManager>(FeatureManager::Token{}, std::move(delegate), FeatureManager::Options{});
    };
    integrator = TessaraServiceIntegrator::initService(f);
    integrator->setFeatureQueries(tessara::testing::featureStandIns());
    integrator->renewTunnelWorker();
  }
  void TearDown() override {
    integrator->releaseCloudDevices(false);
    integrator.reset();
    workerLoop().runUntilIdle();
    WorkerTest::TearDown();
  }
  // A camera that sends `frames` small MJPEG pictures, reached only through the relay (its key in
  // use: capability 0x200), as the cloud lists it: registration pending, its screen `media`; the
  // worker has it.
  std::shared_ptr<tessaraDevice> relayCamera(CameraPeer& camera, int frames) {
    camera.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=640x480\r\n");
    std::vector<std::string> jpegs;
    for (int i = 0; i < frames; ++i) jpegs.push_back(tessara::peers::camera::makeJpeg(160, 120, i));
    camera.setJpegFrames(jpegs, 0);
    camera.setFrameInterval(std::chrono::milliseconds(20));
    tcpRelay(1, camera.http().port(), 0x200);
    infoReply("mac=001122AABBCC&caps=512&intip=" + address(5) + "&lhttp=9");
    auto d = tessaraDevice::initWithDict(Value{{"tessara_id", kNo},
                                               {"mac", kMacShown},
                                               {"device_model", "TC-5020"},
                                               {"online", "1"},
                                               {"auth_key", kKey},
                                               {"signal_addr", signalling_->address()},
                                               {"password", camera.options().password},
                                               {"features", {302}}});
    d->findDeviceType("CAMERA");
    d->device_cap = tessaraDevice::kCapRegistrationPending;
    d->delegate = media;
    integrator->loginResult().push_back(d);
    EXPECT_EQ(integrator->theWorker()->addDevice(kNo, kKey, signalling_->address()), 0);
    return d;
  }

  std::shared_ptr<TessaraServiceIntegrator> integrator;
  std::shared_ptr<MediaDelegate> media = std::make_shared<MediaDelegate>();
};

TEST_F(IntegratorThroughRelay, VideoAskedBeforeTheTunnelArrivesThroughTheRelay) {
  ASSERT_NE(integrator->theWorker(), nullptr);
  ASSERT_NE(integrator->logModule(), nullptr);
  CameraPeer camera({});
  // Not on the local network: the relay is the only path.
  auto d = relayCamera(camera, 4);

  ASSERT_TRUE(integrator->camStartVideo(kNo, std::string("480P")));
  EXPECT_EQ(d->cmdQueue, Value::array({"480P", 5}));
  ASSERT_TRUE(pump([&] { return d->device_cap >= 0; }, 10));
  EXPECT_EQ(d->device_cap & 0x200, 0x200);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(pump([&] { return media->count(0x20A) == 1; }, 30));
  EXPECT_EQ(media->last(0x20A)->connType, 3);
  EXPECT_EQ(d->connectionType, 3);
  EXPECT_EQ(platform::stringValue(d->tunnel_info["HTTP"], "servip"), "127.0.0.1");
  ASSERT_TRUE(pump([&] { return media->imagesOfFormat(0) >= 2; }, 10));
  EXPECT_EQ(media->images[0].key, kNo);
  EXPECT_EQ(media->images[0].image->width(), 160);
  EXPECT_GE(camera.requestCount("/config/stream_info.cgi"), 1u);
  // The ready tunnel's device log went to the device's signalling service, signed with its key.
  ASSERT_TRUE(pump([&] { return signalling_->count("/tssml.php", kNo) >= 1; }, 5));
  const auto logs = signalling_->requests("/tssml.php");
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs[0].accepted);
  EXPECT_NE(logs[0].parameter.find("status=1&ctype=Relay"), std::string::npos) << logs[0].parameter;
  EXPECT_NE(logs[0].parameter.find("0.70_4_2_A_0_"), std::string::npos) << logs[0].parameter;
  EXPECT_TRUE(integrator->camStopVideo(kNo));
  EXPECT_TRUE(integrator->closeTunnel(kNo));
}

// The camera is closed after its relay was refused but before the worker answered that: the
// screen that opens it again hears no old failure, and its tunnel comes up through the relay.
TEST_F(IntegratorThroughRelay, ACameraClosedBeforeItsRelayFailureWasAnsweredOpensAgain) {
  CameraPeer camera({});
  for (int i = 0; i < 3; ++i) signalling_->push("/tssmw.php", kNo, {.body = "FAIL", .encoded = true});
  auto d = relayCamera(camera, 2);
  ASSERT_TRUE(workerWaitFor([&] { return d->device_cap >= 0; }));

  ASSERT_TRUE(integrator->camStartVideo(kNo, std::string("480P")));
  // Three refusals end the relay; the worker's poll (virtual clock, not moved) has not answered.
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmw.php", kNo) == 3; }));
  auto* adapter = dynamic_cast<tsi::adapters::TunnelWorkerAdapter*>(integrator->theWorker().get());
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(workerWaitFor([&] {
    const deviceConnInfo* c = adapter->worker().connInfoOf(kNo);
    return c && c->State == deviceConnInfo::kStateFailed;
  }));
  EXPECT_TRUE(integrator->camStopVideo(kNo));
  EXPECT_TRUE(integrator->closeTunnel(kNo));

  ASSERT_TRUE(integrator->camStartVideo(kNo, std::string("480P")));
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(pump([&] { return media->count(0x20A) == 1; }, 5));
  EXPECT_EQ(d->connectionType, 3);
  for (const auto& e : media->events) EXPECT_EQ(e.code, 0x20A) << "no failure of the closed request is heard";
  ASSERT_TRUE(pump([&] { return media->imagesOfFormat(0) >= 1; }, 10));
  EXPECT_TRUE(integrator->camStopVideo(kNo));
  EXPECT_TRUE(integrator->closeTunnel(kNo));
}

}  // namespace
