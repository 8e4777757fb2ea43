// Camera media through the integrator against the simulated camera on 127.0.0.1: a cloud camera
// whose request waits for its tunnel and is replayed on the path the tunnel worker reports, local
// cameras added, used, replaced and removed, JPEG and H.264 video, audio and snapshots reaching the
// screen's delegate.
#include "CameraMediaFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraPeer;
using tessara::testing::IntegratorTest;
using tessara::testing::MediaDelegate;
namespace cam = tessara::peers::camera;

using tessara::testing::tsiWaitFor;

namespace {

constexpr const char* kMac = "B0:C5:54:12:34:56";

// The two profiles differ in size and in both URLs, so the peer's request counts show which one
// was chosen.
std::string mjpegProfiles() {
  return "vprofilenum=2\r\n"
         "vprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/"
         "dgvideo.mjpg.cgi\r\nvprofileres1=640x360\r\n"
         "vprofile2=MJPEG\r\nvprofileurl2=/video/mjpg.cgi\r\nvDprofileurl2=/av2/mjpg.cgi\r\nvprofileres2=1280x720\r\n";
}

// The pictures are 128x72, unlike either profile's resolution, so a test can tell a decoded size
// from a configured one.
std::vector<std::string> jpegFrames(int count) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.push_back(cam::makeJpeg(128, 72, i));
  return parts;
}

// Sets one simulated camera, one recording delegate and the fake tunnel worker around the
// integrator. Cloud tests drive the worker by hand to decide when capabilities and paths arrive;
// local tests reach the peer directly on its ports.
class CameraMediaTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    // The defaults and the certificate store are shared by the whole process, so what an earlier
    // test left there would carry over into this one.
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
    integrator->setFeatureQueries(
        tessara::testing::featureStandIns({{"TC-2100", Value::array({304, 301, 10})}, {"TC-9900", {305}}}));
    integrator->renewTunnelWorker();
    // Taken after the renewal, because the pointer doesn't own the worker and one taken earlier
    // could refer to a previous worker.
    worker = &fakes.worker();
    peer.setStreamInfo(mjpegProfiles());
    peer.setJpegFrames(jpegFrames(6), /*rounds=*/0);
    peer.setFrameInterval(std::chrono::milliseconds(20));
  }
  // Connections are closed while their records still exist, then the records are dropped. The base
  // class comes last because the steps before it still use the integrator.
  void TearDown() override {
    for (const auto& d : integrator->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    integrator->releaseCloudDevices(false);
    integrator->localDevice().clear();
    IntegratorTest::TearDown();
  }
  // Registers the number with the worker directly, so this addDevice call is among those the
  // worker has recorded. A test that counts registrations must clear the worker first.
  std::shared_ptr<tessaraDevice> cloudCamera(const std::string& no) {
    auto d = addCloud(no, "CAMERA", {{"features", {304, 301}}, {"password", "cam-secret"}});
    d->delegate = media;
    worker->addDevice(no, "key-" + no, "sig-" + no + ".test");
    return d;
  }
  // The MAC is the same in each call, so a second call replaces the record instead of adding
  // another.
  bool addLocal(const std::string& model = "TC-2100") {
    return integrator->camAddDelLocalDevice(true, media, kMac, model, "127.0.0.1", peer.http().port(),
                                            peer.https().port(), "cam-secret");
  }

  CameraPeer peer{{.family = "GANTO"}};
  std::shared_ptr<MediaDelegate> media = std::make_shared<MediaDelegate>();
  tessara::fakes::FakeTunnelWorker* worker = nullptr;
};

TEST_F(CameraMediaTest, CloudCameraQueuedBeforeItsTunnelIsServedAtTheResolutionAskedFor) {
  auto d = cloudCamera("12345678");
  ASSERT_EQ(d->device_cap, -1);
  // Capabilities still pending: queued, no tunnel asked for yet.
  EXPECT_TRUE(integrator->camStartVideo("12345678", std::string("720P")));
  // One start leaves two entries: the resolution as text, then 5 for the configuration.
  EXPECT_EQ(d->cmdQueue, Value::array({"720P", 5}));
  EXPECT_EQ(d->lastResolution, "720P");
  EXPECT_TRUE(d->initObject);
  EXPECT_EQ(worker->count("getTunnel"), 0u);
  // The capability report asks for the tunnel (HTTP only, two relay tunnels).
  worker->reportDeviceInfo("12345678", 0x10, 0);
  // Lets the main loop finish what the report set off before the worker's calls are counted.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(worker->count("getTunnel"), 1u);
  EXPECT_EQ(worker->callsOf("getTunnel")[0].args, Value::array({"12345678", 1, 20, false, 2}));

  worker->reportPath("12345678", 3, {{"031", peer.http().port()}});
  ASSERT_TRUE(tsiWaitFor([&] { return media->imagesOfFormat(0) >= 3; })) << media->events.size();
  // At least three pictures have arrived by now, yet this event is expected once: it belongs to
  // the start and not to each frame.
  EXPECT_EQ(media->count(0x20A), 1u);
  EXPECT_TRUE(d->cmdQueue.empty());
  EXPECT_TRUE(d->mainConn);
  EXPECT_EQ(platform::stringValue((*d->tmp_Dic)["PROFILE"], "CURR_RESOLUTION"), "720P");
  // Both URLs of the 640x360 profile stay untouched, which shows that 720P picked the 1280x720
  // profile.
  EXPECT_EQ(peer.requestCount("/video/mjpeg.cgi") + peer.requestCount("/dgvideo.mjpg.cgi"), 0u);
  // The queued 5 asked for the configuration.
  EXPECT_TRUE(tsiWaitFor([&] { return peer.requestCount("/cgi/admin/adv_snapshot_cont.cgi") >= 1; }));
  const auto& image = media->images[0];
  EXPECT_EQ(image.key, "12345678");
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(image.image->width(), 128);
  EXPECT_EQ(image.image->height(), 72);
  EXPECT_EQ(image.originByte, cam::makeJpeg(128, 72, 0).size());
  // This is the width from the chosen profile, 1280x720, and not that of the 128 pixel wide
  // picture.
  EXPECT_EQ(integrator->lastFrameWidth(), 1280u);
  // Stopping keeps the tunnel.
  EXPECT_TRUE(integrator->camStopVideo("12345678"));
  EXPECT_FALSE(d->mainConn);
  EXPECT_TRUE(d->enable_Tunnel);
}

// A screen that stops before the tunnel came up: its video and audio starts leave the queue, the
// rest of what waits is still served once the path is there.
TEST_F(CameraMediaTest, StopsBeforeTheTunnelTakeTheQueuedStartsBack) {
  auto d = cloudCamera("12345678");
  // Here the capabilities are known before the requests, so what the queue waits for is the path
  // alone.
  worker->reportDeviceInfo("12345678", 0x10, 0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(integrator->camStartVideo("12345678", std::string("720P")));
  EXPECT_TRUE(integrator->camStartHDVideo("12345678"));
  EXPECT_TRUE(integrator->camStartAudio("12345678"));
  EXPECT_TRUE(integrator->camGetSnapshot("12345678"));
  // In order of the calls: "720P" and 5 for video, 1 and 5 for high definition, 2 for audio, 3 and
  // 5 for the snapshot.
  ASSERT_EQ(d->cmdQueue, Value::array({"720P", 5, 1, 5, 2, 3, 5}));
  EXPECT_TRUE(integrator->camStopVideo("12345678"));
  // Stopping video removes both kinds of video start, "720P" and 1, but leaves their 5s, which ask
  // for the configuration and not for a stream. Stopping audio then takes out just the 2.
  EXPECT_EQ(d->cmdQueue, Value::array({5, 5, 2, 3, 5}));
  EXPECT_TRUE(integrator->camStopAudio("12345678"));
  EXPECT_EQ(d->cmdQueue, Value::array({5, 5, 3, 5}));

  worker->reportPath("12345678", 3, {{"031", peer.http().port()}});
  // The snapshot request proves that the queue was replayed. Without this wait the checks below,
  // that no video or audio was started, would pass before anything had happened.
  ASSERT_TRUE(tsiWaitFor([&] { return peer.requestCount("/image/jpeg.cgi") >= 1; }));
  EXPECT_TRUE(d->cmdQueue.empty());
  EXPECT_FALSE(d->mainConn);
  EXPECT_FALSE(d->audioConn);
  EXPECT_EQ(peer.requestCount("/config/stream_info.cgi"), 0u);
  // Notification streams may be open, so they are subtracted; no media stream may remain.
  EXPECT_EQ(peer.openStreams() - peer.openNotifyStreams(), 0);
}

TEST_F(CameraMediaTest, QueuedTextsReplayByTheirLeadingNumber) {
  // "1" is high-definition video (a TAVRA camera then asks nothing), "0" a resolution named "0".
  CameraPeer tavra({.family = "TAVRA"});
  tavra.setStreamInfo(mjpegProfiles());
  struct Case {
    const char* entry;
    size_t streamInfoRequests;
  };
  for (const Case& c : {Case{"1", 0}, Case{"0", 1}}) {
    SCOPED_TRACE(c.entry);
    // Each case needs a fresh record, so the one from the previous round is released and its
    // number taken from the worker before it is added again.
    integrator->releaseCloudDevices(false);
    worker->delDevice("12345678", false);
    auto d = addCloud("12345678", "CAMERA", {{"features", {302}}, {"password", "cam-secret"}});
    d->delegate = media;
    // Capability and queue are set by hand, and the tunnel state is delivered straight to the
    // integrator below. The queue thus holds exactly the one text under test, with no 5 after it.
    d->device_cap = 0;
    d->cmdQueue = Value::array({c.entry});
    // The peer counts over both rounds, so each case compares with the count it started from.
    const size_t before = tavra.requestCount("/config/stream_info.cgi");
    integrator->onGetTunnelState("12345678", 1, 1, {{"011", tunnelInfo{"127.0.0.1", tavra.http().port()}}}, 0, 0);
    EXPECT_TRUE(d->mainConn);
    EXPECT_TRUE(d->cmdQueue.empty());
    if (c.streamInfoRequests > 0) {
      EXPECT_TRUE(tsiWaitFor([&] { return tavra.requestCount("/config/stream_info.cgi") > before; }));
    } else {
      // An absent request can't be waited for. The condition never holds, so the loop runs for the
      // full 200 ms and gives an unwanted request time to show up.
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
      EXPECT_EQ(tavra.requestCount("/config/stream_info.cgi"), before);
    }
    // The TAVRA peer is local to this test and is destroyed before TearDown runs, so the
    // connection to it is closed here.
    d->deviceObject.disconnect();
  }
}

TEST_F(CameraMediaTest, RequestsBeforeAndAfterTheTunnel) {
  auto d = cloudCamera("12345678");
  worker->reportDeviceInfo("12345678", 0x12, 0);
  platform::RunLoop::main().runUntilIdle();
  // Two video starts and a snapshot before the tunnel is ready: every entry waits, in order.
  EXPECT_TRUE(integrator->camStartVideo("12345678", std::nullopt));
  EXPECT_TRUE(integrator->camStartHDVideo("12345678"));
  EXPECT_TRUE(integrator->camGetSnapshot("12345678"));
  EXPECT_TRUE(integrator->camStartAudio("12345678"));
  // No resolution given means "240P". Both video starts and the snapshot bring a 5 with them,
  // while audio adds only its 2.
  EXPECT_EQ(d->cmdQueue, Value::array({"240P", 5, 1, 5, 3, 5, 2}));
  EXPECT_EQ(d->lastResolution, "240P");
  // The total is exact, so a change in how often waiting requests ask for the tunnel shows up
  // here.
  EXPECT_EQ(worker->count("getTunnel"), 4u);
  // Requests of a device whose delegate went answer NO; so do unknown numbers.
  d->delegate.reset();
  EXPECT_FALSE(integrator->camStopVideo("12345678"));
  EXPECT_FALSE(integrator->camStartVideo("12345678", std::nullopt));
  EXPECT_FALSE(integrator->camStartVideo("99999999", std::nullopt));
  // The delegate is put back so that the refusal below can only come from the device being
  // offline.
  d->delegate = media;
  d->device_info["online"] = "0";
  EXPECT_FALSE(integrator->camGetSnapshot("12345678"));
}

TEST_F(CameraMediaTest, AFailedRegistrationIsReportedAndRetriedWithoutQueuing) {
  auto d = cloudCamera("12345678");
  worker->reportDeviceInfo("12345678", -2, 0);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(media->count(0x202), 1u);
  // Forgets the registration made by cloudCamera, so that the single addDevice counted below is
  // the retry.
  worker->clear();
  // The call answers YES although nothing is queued: the failure is reported a second time and the
  // device is registered again instead.
  EXPECT_TRUE(integrator->camStartVideo("12345678", std::string("720P")));
  EXPECT_EQ(media->count(0x202), 2u);
  EXPECT_EQ(media->last(0x202)->errText, "0.70_0_2_2_0");
  EXPECT_EQ(media->last(0x202)->connType, 0);
  // Back to the value a camera has before its first capability report, so the failed result
  // doesn't stick.
  EXPECT_EQ(d->device_cap, -1);
  EXPECT_TRUE(d->cmdQueue.empty());
  ASSERT_EQ(worker->count("addDevice"), 1u);
  // The retry must use the same key and signature address that cloudCamera registered.
  EXPECT_EQ(worker->callsOf("addDevice")[0].args, Value::array({"12345678", "key-12345678", "sig-12345678.test"}));
  EXPECT_EQ(worker->count("getTunnel"), 0u);
}

TEST_F(CameraMediaTest, NoAudioForTheFamilyThatOffersNone) {
  auto d = addCloud("12345678", "CAMERA", {{"device_model", "TC-9900"}});
  // With the capability already set, the refusal can't be put down to a pending report. The video
  // start at the end is accepted on the same device, so only audio is refused.
  d->device_cap = 0;
  EXPECT_FALSE(integrator->camStartAudio("12345678"));
  EXPECT_TRUE(d->cmdQueue.empty());
  EXPECT_TRUE(integrator->camStartVideo("12345678", std::nullopt));
}

TEST_F(CameraMediaTest, LocalCameraAddUseReplaceRemove) {
  ASSERT_TRUE(addLocal());
  ASSERT_EQ(integrator->localDevice().size(), 1u);
  auto d = integrator->localDevice()[0];
  EXPECT_EQ(d->mac_address, kMac);
  EXPECT_EQ(d->device_type, tessaraDevice::kTypeCamera);
  EXPECT_EQ(d->connectionType, 1);
  EXPECT_TRUE(d->initObject);
  ASSERT_NE(d->deviceObject.camera(), nullptr);
  // The extractor is created by the first video start and not by the add.
  EXPECT_EQ(d->h264Object, nullptr);
  ASSERT_EQ(fakes.talkbacks.size(), 1u);  // feature 10: "2WA"
  const Value& talkInfo = fakes.talkbacks[0]->connInfo();
  EXPECT_EQ(talkInfo["HTTP"], Value({{"servip", "127.0.0.1"}, {"servport", std::to_string(peer.http().port())}}));
  EXPECT_EQ(talkInfo["PASSWORD"], "cam-secret");
  EXPECT_EQ(talkInfo["MODEL"], "TC-2100");
  // The model's codes 304, 301 and 10 become the first three tags in that order; HLS is added
  // because a local camera has connection type 1.
  EXPECT_EQ(talkInfo["FEATURE"], Value::array({"GANTO", "STATUS", "2WA", "HLS"}));
  EXPECT_EQ(d->device_info["feature"], Value::array({304, 301, 10}));

  // The add does not register the screen's delegate.
  EXPECT_FALSE(integrator->camStartLocalVideo(kMac, std::nullopt));
  integrator->setLocalIPCamDelegate(kMac, media);
  EXPECT_EQ(d->connectionStatus, 3u);

  // JPEG video, with the configuration asked for once.
  ASSERT_TRUE(integrator->camStartLocalVideo(kMac, std::nullopt));
  // True after the add and false after the first start: this flag is what keeps later starts from
  // asking for the configuration again.
  EXPECT_FALSE(d->initObject);
  ASSERT_NE(d->h264Object, nullptr);
  ASSERT_TRUE(tsiWaitFor([&] { return media->imagesOfFormat(0) >= 3; }));
  EXPECT_EQ(media->images[0].key, kMac);

  // Snapshot.
  const std::string snap = cam::makeJpeg(64, 48, 7);
  peer.setSnapshot(snap);
  ASSERT_TRUE(integrator->camGetLocalSnapshot(kMac));
  ASSERT_TRUE(tsiWaitFor([&] { return !media->snapshots.empty(); }));
  EXPECT_EQ(media->snapshots[0], std::make_pair(std::string(kMac), snap));

  // Audio.
  peer.setAudioConfig("Audio=yes\r\n");
  peer.setAudio(cam::ulawTone(1600), 400, /*rounds=*/0);
  ASSERT_TRUE(integrator->camStartLocalAudio(kMac));
  EXPECT_TRUE(d->audioConn);
  ASSERT_TRUE(tsiWaitFor([&] { return media->audioBytes >= 800; }));
  EXPECT_EQ(media->audioKeys[0], kMac);
  EXPECT_TRUE(integrator->camStopLocalAudio(kMac));
  EXPECT_FALSE(d->audioConn);

  // H.264 video through a fresh extractor; the previous one waits in the release queue.
  const auto frames = tessara::testing::h264TestFrames(320, 240, 6, 2);
  std::vector<CameraPeer::Frame> units;
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  // The new profile list and frames are in place before the start, which has to find an H.264
  // profile to deliver pictures of format 1.
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=320x240\r\n");
  peer.setH264Frames(units, /*rounds=*/0);
  // Taken before the restart, which puts a new extractor into the same field.
  const auto jpegExtractor = d->h264Object;
  ASSERT_TRUE(integrator->camStartLocalVideo(kMac, std::string("240P")));
  EXPECT_NE(d->h264Object, jpegExtractor);
  EXPECT_EQ(integrator->releaseQueueSize(), 1u);
  ASSERT_TRUE(tsiWaitFor([&] { return media->imagesOfFormat(1) >= 3; }));
  for (const auto& i : media->images) {
    // The list still holds the JPEG pictures from the first start, which have another size.
    if (i.format != 1) continue;
    EXPECT_EQ(i.key, kMac);
    EXPECT_EQ(i.image->width(), 320);
    EXPECT_GT(i.originByte, 0u);
  }
  EXPECT_TRUE(integrator->camStopLocalVideo(kMac));

  // Another add of the same MAC replaces the record: the old parts are let go.
  const auto oldController = d->deviceObject.camera();
  ASSERT_TRUE(addLocal());
  ASSERT_EQ(integrator->localDevice().size(), 1u);
  auto fresh = integrator->localDevice()[0];
  EXPECT_NE(fresh, d);
  EXPECT_EQ(d->deviceObject.camera(), nullptr);
  EXPECT_EQ(d->h264Object, nullptr);
  EXPECT_EQ(d->twowayObject, nullptr);
  EXPECT_EQ(fakes.talkbacks[0]->count("stopRecording"), 1u);
  EXPECT_FALSE(fakes.talkbacks[0]->hasDelegate());
  // One extractor has waited since the H.264 start, and the replaced record adds its own: two in
  // all.
  EXPECT_EQ(integrator->releaseQueueSize(), 2u);
  // The delegate passed to the add isn't stored in the new record either, so the start below is
  // refused until setLocalIPCamDelegate is called again.
  EXPECT_FALSE(fresh->hasDelegate());
  EXPECT_FALSE(integrator->camStartLocalVideo(kMac, std::nullopt));

  // Removal (the same values as an add: a removal without an address is refused like an add).
  EXPECT_FALSE(integrator->camAddDelLocalDevice(false, media, kMac, "TC-2100", "", 0, 0, ""));
  EXPECT_EQ(integrator->localDevice().size(), 1u);
  // Zero ports and an empty password don't matter for a removal; the address does, as the refusal
  // above shows. A second removal finds no record and answers NO.
  EXPECT_TRUE(integrator->camAddDelLocalDevice(false, media, kMac, "TC-2100", "127.0.0.1", 0, 0, ""));
  EXPECT_TRUE(integrator->localDevice().empty());
  EXPECT_FALSE(integrator->camAddDelLocalDevice(false, media, kMac, "TC-2100", "127.0.0.1", 0, 0, ""));
}

TEST_F(CameraMediaTest, LocalAddRefusals) {
  // Two results carry the same MAC but different addresses, so the address that ends up in use
  // tells which one was taken: the later one, 127.0.0.1.
  deviceWCPInfo first, second;
  first.setMac(std::string(kMac));
  first.setIp(std::string("10.0.0.1"));
  first.setHwVer(std::string("B2"));
  second.setMac(std::string(kMac));
  second.setIp(std::string("127.0.0.1"));
  struct Case {
    const char* name;
    std::function<bool()> add;
    bool expected;
  };
  // The order matters. Discovery results are set only inside the last case, so the case before it
  // really has none to fall back on.
  const Case cases[] = {
      {"no password",
       [&] { return integrator->camAddDelLocalDevice(true, media, kMac, "TC-2100", "127.0.0.1", 0, 0, std::nullopt); },
       false},
      {"no delegate",
       [&] { return integrator->camAddDelLocalDevice(true, {}, kMac, "TC-2100", "127.0.0.1", 0, 0, "pw"); }, false},
      {"not a camera model",
       [&] { return integrator->camAddDelLocalDevice(true, media, kMac, "TR-900", "127.0.0.1", 0, 0, "pw"); }, false},
      {"no address and no discovery result",
       [&] { return integrator->camAddDelLocalDevice(true, media, kMac, "TC-2100", "", 0, 0, "pw"); }, false},
      {"the address of the last discovery result",
       [&] {
         integrator->setLocalDiscoveryResults({first, second});
         return integrator->camAddDelLocalDevice(true, media, kMac, "TC-2100", std::nullopt, 0, 0, "pw");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.add(), c.expected);
  }
  // One record and one talkback object after five calls: the four refusals left neither behind.
  ASSERT_EQ(integrator->localDevice().size(), 1u);
  ASSERT_EQ(fakes.talkbacks.size(), 1u);
  // Ports 0 become 80 and 443.
  EXPECT_EQ(fakes.talkbacks[0]->connInfo()["HTTP"], Value({{"servip", "127.0.0.1"}, {"servport", "80"}}));
  EXPECT_EQ(fakes.talkbacks[0]->connInfo()["HTTPS"], Value({{"servip", "127.0.0.1"}, {"servport", "443"}}));
}

}  // namespace
