// Automatic restore of a camera connection and per-device teardown. On a path, the real camera
// controller asks the simulated camera for video and audio again and frames flow into a fresh
// extractor; without a path the tunnel is closed and asked for again with the running work queued.
// A scheduled restore belongs to its record: it dies with sign-out, refresh and release.
#include "IntegratorFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::testing::IntegratorTest;
namespace cam = tessara::peers::camera;

namespace {

// Follows restoreConn down its two branches, chosen by connectionType. Non-zero means a path: the
// record gets a new extractor and the controller requests the streams again. Zero means none: the
// tunnel is stopped, cmdQueue is refilled from mainConn, audioConn and lastResolution, and
// getTunnel is called. Either way protectTimes goes up by one. scheduleRestore runs the same work
// two seconds later on the main run loop, so those tests move a virtual clock. The teardown test
// shows which fields are cleared and which survive for a restore.
class RestoreOnAPath : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    // Defaults and remembered certificates are shared by the whole process, so values from an
    // earlier test could change how the controller connects.
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  void TearDown() override {
    // Disconnects while the peer and the recorder still exist, and before the record is dropped.
    // The guard covers a test that stopped before it made a controller.
    if (device && device->deviceObject) device->deviceObject.disconnect();
    device.reset();
    IntegratorTest::TearDown();
  }
  // The camera may be asked under either address, so both are summed; the test compares counts
  // before and after the restore.
  size_t videoRequests() const {
    return peer.requestCount("/av2/ACVS-H264.cgi") + peer.requestCount("/video/ACVS-H264.cgi");
  }
  size_t audioRequests() const { return peer.requestCount("/av2/ACAS.cgi") + peer.requestCount("/audio/ACAS.cgi"); }

  CameraPeer peer{{.family = "GANTO"}};
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device;
  size_t framesIntoCurrentExtractor = 0;
};

TEST_F(RestoreOnAPath, AsksTheCameraAgainThroughAFreshExtractor) {
  const auto frames = tessara::testing::h264TestFrames(320, 240, 6, 2);
  std::vector<CameraPeer::Frame> units;
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=320x240\r\n");
  peer.setH264Frames(units, /*rounds=*/0);
  peer.setFrameInterval(std::chrono::milliseconds(20));
  peer.setAudio(cam::ulawTone(1600), 400, /*rounds=*/0);
  peer.setAudioConfig("Audio=yes\r\n");

  device = addCloud("12345678");
  // Non-zero, so the restore takes the branch that keeps the path. mainConn and audioConn below
  // tell it which streams were running.
  device->connectionType = 1;
  device->enable_Tunnel = true;
  device->mainConn = true;
  device->audioConn = true;
  device->lastResolution = "240P";
  Value info = peer.connInfo();
  info.erase("HTTPS");
  auto controller = tessaraCameraController::initWithDelegate(rec, info, device->tmp_Dic, device->tessara_no);
  device->deviceObject = controller;
  device->h264Object = myH264VideoFrameExtractor::initWithDelegate({}, false, false);
  device->firstH264 = true;
  // Frames go to whatever extractor the record holds now, as the camera callbacks hand them on.
  rec->onFrame = [this](tessaraCameraController&, const CameraControllerRecorder::Frame& f) {
    // Frames that arrive while there is no record or no extractor are dropped and not counted.
    if (!device || !device->h264Object) return;
    device->h264Object->decodeH264Frame(f.bytes, static_cast<int32_t>(f.bytes.size()), device->firstH264,
                                        static_cast<int32_t>(f.width), static_cast<int32_t>(f.height),
                                        f.codingType == 1);
    // Set just for the first frame an extractor gets. The restore has to raise it again, or the
    // new extractor would not be told that its stream is starting.
    device->firstH264 = false;
    ++framesIntoCurrentExtractor;
  };
  controller->getVideoStream("240P");
  controller->getAudioStream();
  // Both streams must really be running first; otherwise the requests seen later could be the
  // initial ones.
  ASSERT_TRUE(tessara::testing::tsiWaitFor([&] { return framesIntoCurrentExtractor >= 3 && !rec->audio().empty(); }));
  // A weak pointer, so that the test itself does not keep the old extractor alive.
  const std::weak_ptr<myH264VideoFrameExtractor> old = device->h264Object;
  const size_t videoBefore = videoRequests(), audioBefore = audioRequests();

  integrator->restoreConn(device);

  EXPECT_EQ(device->protectTimes, 1u);
  EXPECT_TRUE(device->firstH264);
  ASSERT_NE(device->h264Object, nullptr);
  // Holds whether the old one is still alive or already gone, because the new pointer is not null.
  EXPECT_NE(device->h264Object, old.lock());
  EXPECT_EQ(integrator->releaseQueueSize(), 1u);  // the old one waits for its release
  // Counting starts over after the restore, so the frames awaited below can only have gone to the
  // new extractor.
  framesIntoCurrentExtractor = 0;
  const size_t audioBlocks = rec->audio().size();
  ASSERT_TRUE(tessara::testing::tsiWaitFor([&] {
    // Each stream needs both a new request and new data: a request alone would not show that media
    // flows again.
    return videoRequests() > videoBefore && audioRequests() > audioBefore && framesIntoCurrentExtractor >= 3 &&
           rec->audio().size() > audioBlocks;
  })) << videoRequests()
      << " " << audioRequests() << " " << framesIntoCurrentExtractor;
  // The fresh extractor opened its decoder on the first frame and keeps up with the stream.
  EXPECT_EQ(device->h264Object->outputWidth(), 320);
  // An empty queue means that the frames handed over were taken up, not just piled up behind the
  // decoder.
  EXPECT_TRUE(tessara::testing::tsiWaitFor([&] { return device->h264Object->queuedFrameCount() == 0; }));
  // A second restore counts again; routers and recorders only rebuild their tunnel.
  integrator->restoreConn(device);
  EXPECT_EQ(device->protectTimes, 2u);
}

class RestoreWithoutAPath : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    // The fake worker exists once this has run, so the pointer below has to be fetched afterwards.
    integrator->renewTunnelWorker();
    worker = &fakes.worker();
  }
  tessara::fakes::FakeTunnelWorker* worker = nullptr;
};

TEST_F(RestoreWithoutAPath, ClosesAndAsksForTheTunnelWithTheRunningWorkQueued) {
  struct Case {
    const char* name;
    bool mainConn, audioConn;
    std::string lastResolution;
    Value queue;
  };
  // A queue starts with one picture entry: the last resolution if video ran and one is known, 0 if
  // video ran without one, 3 if no video ran. Audio then adds 2, so audio alone gives [3, 2].
  const Case cases[] = {
      {"video at the last resolution and audio", true, true, "720P", Value::array({"720P", 2})},
      {"standard video", true, false, "", Value::array({0})},
      {"no video: a snapshot", false, false, "", Value::array({3})},
      {"audio only", false, true, "", Value::array({3, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the record and the calls of the row before, as every row uses the same number and
    // counts from zero.
    integrator->releaseCloudDevices(false);
    worker->clear();
    auto d = addCloud("12345678");
    worker->addDevice("12345678", "key-12345678", "sig");
    worker->reportDeviceInfo("12345678", 0x12, 0x1A0000);
    d->device_cap = 0x12;
    d->enable_Tunnel = true;  // a tunnel was up: closing it tears the device down
    d->connectionType = 0;
    d->mainConn = c.mainConn;
    d->audioConn = c.audioConn;
    d->lastResolution = c.lastResolution;
    d->cmdQueue.push_back(5);  // emptied by the teardown
    // The teardown has to empty the queue before the new work goes in; the other way round, the
    // work to restore would be lost with the 5.
    integrator->restoreConn(d);
    EXPECT_EQ(worker->count("stopRelay"), 1u);
    EXPECT_FALSE(d->enable_Tunnel);
    EXPECT_EQ(d->cmdQueue, c.queue);
    const auto asks = worker->callsOf("getTunnel");
    ASSERT_EQ(asks.size(), 1u);
    // HTTP and HTTPS, two relay tunnels (capability bits 0x2 and 0x10), 20 s.
    EXPECT_EQ(asks[0].args, Value::array({"12345678", 3, 20, false, 2}));
    EXPECT_EQ(d->protectTimes, 1u);
  }
}

TEST_F(RestoreWithoutAPath, RoutersOnlyRebuildTheirTunnel) {
  auto router = addCloud("87654321", "ROUTER");
  router->device_cap = 0x2;
  // Video is marked as running to show that a router gets no picture entry queued even so.
  router->mainConn = true;
  integrator->restoreConn(router);
  EXPECT_TRUE(router->cmdQueue.empty());
  ASSERT_EQ(worker->count("getTunnel"), 1u);
  EXPECT_EQ(worker->callsOf("getTunnel")[0].args[1], 2);  // HTTPS only
  router->connectionType = 3;
  integrator->restoreConn(router);  // on a path: nothing but the count
  EXPECT_EQ(worker->count("getTunnel"), 1u);
  EXPECT_EQ(router->protectTimes, 2u);
}

TEST_F(RestoreWithoutAPath, AScheduledRestoreDiesWithSignOutRefreshAndRelease) {
  // With the virtual clock the two seconds pass only when the test advances them.
  platform::RunLoop::main().useVirtualClock(true);
  struct Case {
    const char* name;
    std::function<void()> drop;
  };
  const Case cases[] = {
      {"sign-out or refresh", [&] { integrator->releaseCloudDevices(false); }},
      {"releaseService", [&] { integrator->releaseService(); }},
      {"the record replaced without the integrator knowing", [&] { integrator->loginResult().clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    worker->clear();
    // The test keeps this record alive throughout, so a restore that merely checked whether its
    // record still exists would run.
    auto old = addCloud("12345678");
    integrator->scheduleRestore(old);
    EXPECT_EQ(integrator->pendingRestores(), 1u);
    c.drop();
    // The next sign-in result makes a new record of the same number.
    auto fresh = addCloud("12345678");
    fresh->mainConn = true;
    // Past the two-second delay, so a surviving timer would have fired.
    platform::RunLoop::main().advanceSeconds(2.5);
    EXPECT_EQ(worker->count("getTunnel"), 0u);
    EXPECT_TRUE(fresh->cmdQueue.empty());
    EXPECT_EQ(fresh->protectTimes, 0u);
    EXPECT_EQ(old->protectTimes, 0u);
    integrator->releaseCloudDevices(false);
  }
}

TEST_F(RestoreWithoutAPath, AScheduledRestoreRunsAfterTwoSeconds) {
  platform::RunLoop::main().useVirtualClock(true);
  auto d = addCloud("12345678");
  d->mainConn = true;
  integrator->scheduleRestore(d);
  // Just short of the delay; the next 0.1 s reaches exactly 2.0 s.
  platform::RunLoop::main().advanceSeconds(1.9);
  EXPECT_EQ(d->protectTimes, 0u);
  platform::RunLoop::main().advanceSeconds(0.1);
  EXPECT_EQ(d->protectTimes, 1u);
  // Video ran and no resolution was recorded, so the standard stream is queued.
  EXPECT_EQ(d->cmdQueue, Value::array({0}));
  // The integrator going away takes its restores along.
  integrator->scheduleRestore(d);
  integrator.reset();
  // The second restore would have been due by now, yet the count stays at 1.
  platform::RunLoop::main().advanceSeconds(3);
  EXPECT_EQ(d->protectTimes, 1u);
}

class TeardownTest : public IntegratorTest {};

TEST_F(TeardownTest, ReleaseControllerTearsTheFirstCloudRecordDown) {
  platform::RunLoop::main().useVirtualClock(true);
  auto d = addCloud("12345678");
  // A second record of the same number shows that the teardown stops at the first match.
  auto second = addCloud("12345678");
  auto local = addLocal("B0:C5:54:AA:BB:CC");
  auto talkback = std::make_shared<tessara::fakes::FakeTwoWayAudio>(std::weak_ptr<TSITwoWayAudioControllerDelegate>(),
                                                                    Value::object());
  struct TalkDelegate : TSITwoWayAudioControllerDelegate {};
  // Owned here for the whole test, so that a missing delegate later on means the teardown removed
  // it, not that it expired.
  auto talkDelegate = std::make_shared<TalkDelegate>();
  talkback->setDelegate(talkDelegate);
  // All three records start in the same state, so whatever differs afterwards is the work of
  // releaseController.
  for (const auto& r : {d, second, local}) {
    r->enable_Tunnel = true;
    r->tunnel_info = Value{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", "8080"}}}};
    r->connectionType = 3;
    r->initObject = true;
    r->h264Object = myH264VideoFrameExtractor::initWithDelegate({}, false, false);
    r->firstH264 = true;
    r->device_login = true;
    r->cmdQueue = Value::array({0, "720P"});
    r->mainConn = r->audioConn = true;
    r->lastResolution = "720P";
    r->protectTimes = 2;
    r->device_cap = 0x12;
  }
  d->twowayObject = talkback;
  integrator->releaseController("12345678");
  EXPECT_FALSE(d->enable_Tunnel);
  EXPECT_TRUE(d->tunnel_info.empty());
  EXPECT_EQ(d->connectionType, 0);
  EXPECT_FALSE(d->initObject);
  EXPECT_EQ(d->h264Object, nullptr);
  EXPECT_FALSE(d->firstH264);
  EXPECT_EQ(d->twowayObject, nullptr);
  // The test's own pointer keeps the talkback object alive, so its calls can still be read after
  // the record has let go of it.
  EXPECT_EQ(talkback->count("stopRecording"), 1u);
  EXPECT_FALSE(talkback->hasDelegate());
  EXPECT_FALSE(d->device_login);
  EXPECT_TRUE(d->cmdQueue.empty());
  // The extractor is handed to the release queue instead of being destroyed on the spot. One
  // entry, since the other two records keep theirs.
  EXPECT_EQ(integrator->releaseQueueSize(), 1u);
  // What a restore needs stays.
  EXPECT_TRUE(d->mainConn && d->audioConn);
  EXPECT_EQ(d->lastResolution, "720P");
  EXPECT_EQ(d->protectTimes, 2u);
  EXPECT_EQ(d->device_cap, 0x12);
  // Only the first record of the number; local cameras are never touched.
  EXPECT_TRUE(second->enable_Tunnel);
  EXPECT_NE(second->h264Object, nullptr);
  EXPECT_TRUE(local->enable_Tunnel);
  EXPECT_EQ(local->cmdQueue.size(), 2u);
  integrator->releaseController("99999999");          // unknown: nothing
  // False although the second record of this number still has its flag set: the first record
  // decides here too.
  EXPECT_FALSE(integrator->closeTunnel("12345678"));  // no tunnel up any more
}

}  // namespace
