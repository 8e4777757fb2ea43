// Pages on the hub fed through the tunnel road: the integrator's fake tunnel worker reports a path on
// 127.0.0.1 to the simulated recorder (two channels on one page, started by "Camera-ID", stopped by
// channel) or to simulated cloud cameras (each page gets only its own camera's frames).
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/CameraMediaFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_nvr.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/recorder/RecorderPeer.h"
#include "platform/net/DeviceCertificates.h"
#include "support/media_fixtures.h"

namespace {

using platform::Value;
using tessara::peers::CameraPeer;
using tessara::peers::RecorderPeer;
namespace fx = tessara::testing::media;

// Pictures are logged by key alone, whatever camera they came from, so comparing frameKeys.size()
// with framesOf(key) shows whether a picture arrived under another key. Audio and snapshots are
// dropped.
struct TunnelCameraPage : CameraDelegate, CameraMediaDelegate {
  std::vector<uint64_t> events;
  std::vector<std::string> frameKeys;
  void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d.event); }
  void didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t, uint64_t, const Value&) override {
    // An empty image leaves no key behind, so the waits on framesOf() count only callbacks that
    // carried a picture.
    if (image) frameKeys.push_back(key);
  }
  void didIPCamAudioData(const std::string&, std::span<const uint8_t>, platform::media::AudioStreamBasicDescription,
                         const Value&) override {}
  void didIPCamSnapshot(const std::string&, std::span<const uint8_t>, const Value&) override {}
  size_t framesOf(const std::string& key) const {
    return static_cast<size_t>(std::count(frameKeys.begin(), frameKeys.end(), key));
  }
};

// The hub over an integrator made with the fake modules (and the real recorder client).
class TunnelRoadBase : public HubTestBase {
 protected:
  // The maker has to be in place before startHub(), so that the hub's integrator is built on this
  // fixture's fakes. Only the recorder controller is swapped back to the real one.
  void SetUp() override {
    TessaraGlobalHandler::setIntegratorMaker([this] {
      auto f = fakes.factories();
      f.nvrController = makeNUSPNVRController;
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    tsi().renewTunnelWorker();
    ASSERT_FALSE(fakes.workers.empty());
  }
  // Devices are disconnected and released while the hub still exists, since tsi() reads through
  // it. The maker is cleared last because its lambda holds this fixture's address and would dangle
  // in the next test.
  void TearDown() override {
    for (const auto& d : tsi().loginResult())
      if (d->deviceObject) d->deviceObject.disconnect();
    tsi().releaseCloudDevices(false);
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
  }
  TessaraServiceIntegrator& tsi() const { return *hub->tsi(); }
  tessara::fakes::FakeTunnelWorker& worker() { return fakes.worker(); }
  // Runs the main run loop while waiting, so callbacks queued there are delivered during the call.
  // The result is false if ten seconds pass first.
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  // Registers one device on both sides: in the integrator's login list and in the fake worker,
  // with the same key and signal address. The MAC ends in the first two characters of the number,
  // so "12345678" gives B0:C5:54:00:00:12; numbers used together need different beginnings to get
  // different MACs.
  std::shared_ptr<tessaraDevice> addCloud(const std::string& no, const std::string& group, const std::string& model,
                                          Value extra = Value::object()) {
    Value entry = {{"tessara_id", no},        {"mac", "B0:C5:54:00:00:" + no.substr(0, 2)},
                   {"device_model", model},   {"online", "1"},
                   {"auth_key", "key-" + no}, {"signal_addr", "sig-" + no + ".test"}};
    // Applied after the defaults, so an entry in extra replaces a default of the same name.
    for (auto& [k, v] : extra.items()) entry[k] = v;
    auto d = tessaraDevice::initWithDict(entry);
    d->findDeviceType(group);
    // Recorder tests overwrite this with 0 after the call; cloud cameras start out with it.
    d->device_cap = tessaraDevice::kCapRegistrationPending;
    tsi().loginResult().push_back(d);
    worker().addDevice(no, "key-" + no, "sig-" + no + ".test");
    return d;
  }

  tessara::fakes::FakeModules fakes;
};

std::vector<std::string> framesOf(const fx::H264Stream& s) {
  std::vector<std::string> out;
  for (const auto& au : s.accessUnits) out.emplace_back(au.begin(), au.end());
  return out;
}

// Encoded once, on the first call, and then shared by every camera that uses it. Thirty frames
// with a key frame interval of 10 let a decoder start at several points.
const fx::H264Stream& channelStream() {
  static const fx::H264Stream s = fx::encodeH264({.width = 320, .height = 240, .frames = 30, .keyFrameInterval = 10});
  return s;
}

constexpr const char* kRecorder = "87654321";

class RecorderRoadTest : public TunnelRoadBase {
 protected:
  void SetUp() override {
    TunnelRoadBase::SetUp();
    RecorderPeer::Options o;
    // The channel is the position in this list, not the id: "Camera-ID" 2 means the third entry,
    // "13". All three serve the same pictures, so tests tell channels apart by the SETUP requests.
    o.cameras = {{"11", "Front door", "1", "H264", 320, 240, framesOf(channelStream())},
                 {"12", "Back yard", "0", "H264", 320, 240, framesOf(channelStream())},
                 {"13", "Garage", "0", "H264", 320, 240, framesOf(channelStream())}};
    recorder = std::make_unique<RecorderPeer>(o);
    device = addCloud(kRecorder, "NVR", "TN-8104");
    device->device_cap = 0;
  }
  // The recorder goes last, so it is still there to be talked to while the base class disconnects
  // the device.
  void TearDown() override {
    device.reset();
    TunnelRoadBase::TearDown();
    recorder.reset();
  }
  // SETUP requests the recorder received, by the camera they name.
  std::vector<std::string> setups() const {
    std::vector<std::string> out;
    for (const auto& r : recorder->requests()) {
      if (r.rfind("SETUP", 0) != 0) continue;
      const size_t hash = r.find('#');
      // The camera id sits between '#' and the next '_': for "#13_" with the hash at 20,
      // substr(21, 23 - 20 - 1) gives "13". Requests without a '#' are skipped, and arrival order
      // is kept.
      if (hash != std::string::npos) out.push_back(r.substr(hash + 1, r.find('_', hash) - hash - 1));
    }
    return out;
  }

  std::unique_ptr<RecorderPeer> recorder;
  std::shared_ptr<tessaraDevice> device;
};

}  // namespace

TEST_F(RecorderRoadTest, CameraIdStartsItsChannelTwoChannelsReachTheOnePageStopByChannel) {
  auto page = std::make_shared<TunnelCameraPage>();
  hub->camSetDelegate(3, kRecorder, page);
  // Signing in asks for the tunnel; the worker reports a live-view path to the simulated recorder.
  ASSERT_TRUE(tsi().nvrLogin(kRecorder, "admin", "nvr-secret"));
  ASSERT_EQ(worker().count("getTunnel"), 1u);
  worker().reportPath(kRecorder, 3, {{"034", recorder->port()}});
  ASSERT_TRUE(waitFor([&] { return device->device_login; }));
  EXPECT_EQ(recorder->count("USERLOGIN"), 1u);

  // "Camera-ID" 2 starts channel 2 (the third camera); its frames reach the page.
  hub->camSetDelegate(3, kRecorder, page, Value{{"Camera-ID", 2}});
  // Checked without a wait: the channel index must already be set when camSetDelegate returns,
  // while pictures come later through the run loop.
  EXPECT_EQ(device->nvrDeviceIndex, 2);
  ASSERT_TRUE(waitFor([&] { return page->framesOf(kRecorder) >= 3; })) << page->frameKeys.size();
  EXPECT_EQ(setups(), std::vector<std::string>{"13"});

  // A second channel on the same page.
  const size_t before = page->framesOf(kRecorder);
  hub->camSetDelegate(3, kRecorder, page, Value{{"Camera-ID", 0}});
  EXPECT_EQ(device->nvrDeviceIndex, 0);
  ASSERT_TRUE(waitFor([&] { return page->framesOf(kRecorder) >= before + 3; }));
  EXPECT_EQ(setups(), (std::vector<std::string>{"13", "11"}));
  EXPECT_EQ(page->frameKeys.size(), page->framesOf(kRecorder));

  // Stop by channel: the recorder is told to tear that stream down.
  const size_t torn = recorder->count("TEARDOWN");
  // The index falls back to -1 and the video object is gone by the time this returns; only the
  // TEARDOWN needs a wait.
  EXPECT_FALSE(hub->camStopVideo(3, kRecorder, 0));
  EXPECT_EQ(device->nvrDeviceIndex, -1);
  EXPECT_FALSE(device->h264Object);
  ASSERT_TRUE(waitFor([&] { return recorder->count("TEARDOWN") > torn; }));
}

namespace {

std::string mjpegProfiles() {
  return "vprofilenum=2\r\n"
         "vprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
         "vprofileres1=640x360\r\n"
         "vprofile2=MJPEG\r\nvprofileurl2=/video/mjpg.cgi\r\nvDprofileurl2=/av2/mjpg.cgi\r\nvprofileres2=1280x720\r\n";
}

// Distinct pictures per camera: the seed tells one camera's frames from the other's.
std::vector<std::string> tunnelJpegFrames(int count, int seed) {
  // Seeds run from seed to seed + count - 1: six pictures use 0 to 5 for one camera and 100 to 105
  // for the other, with no overlap.
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.push_back(tessara::peers::camera::makeJpeg(128, 72, seed + i));
  return parts;
}

class CloudCameraRoadTest : public TunnelRoadBase {
 protected:
  void SetUp() override {
    TunnelRoadBase::SetUp();
    // User defaults and the certificate store are shared by the whole process, so values left by
    // an earlier test are removed before any camera connects.
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
    tsi().setFeatureQueries(tessara::testing::featureStandIns());
    for (auto* peer : {&camA, &camB}) {
      peer->setStreamInfo(mjpegProfiles());
      peer->setFrameInterval(std::chrono::milliseconds(20));
    }
    camA.setJpegFrames(tunnelJpegFrames(6, 0), /*rounds=*/0);
    camB.setJpegFrames(tunnelJpegFrames(6, 100), /*rounds=*/0);
  }
  std::shared_ptr<tessaraDevice> cloudCamera(const std::string& no) {
    return addCloud(no, "CAMERA", "TC-5020", Value{{"features", {304, 301}}, {"password", "cam-secret"}});
  }

  // As members, the cameras are built before SetUp and destroyed after TearDown, so they outlive
  // the hub's connections to them.
  CameraPeer camA{{.family = "GANTO"}};
  CameraPeer camB{{.family = "GANTO"}};
};

}  // namespace

TEST_F(CloudCameraRoadTest, EachPageGetsOnlyItsOwnCamerasFramesThroughTheTunnel) {
  auto a = cloudCamera("12345678");
  auto b = cloudCamera("23456789");
  auto pageA = std::make_shared<TunnelCameraPage>();
  auto pageB = std::make_shared<TunnelCameraPage>();
  hub->camSetDelegate(2, "12345678", pageA);
  hub->camSetDelegate(2, "23456789", pageB);
  // Video asked for before the tunnels exist: queued, then replayed on the path the worker reports.
  EXPECT_TRUE(hub->camStartVideo(2, "12345678", std::nullopt));
  EXPECT_TRUE(hub->camStartVideo(2, "23456789", std::nullopt));
  for (const char* no : {"12345678", "23456789"}) worker().reportDeviceInfo(no, 0x10, 0);
  // Both tunnel requests must have reached the worker before a path is reported for either device.
  ASSERT_TRUE(waitFor([&] { return worker().count("getTunnel") == 2; }));
  // Each number is tied to its own camera's port, which is what keeps the two streams apart.
  worker().reportPath("12345678", 3, {{"031", camA.http().port()}});
  worker().reportPath("23456789", 3, {{"031", camB.http().port()}});
  ASSERT_TRUE(waitFor([&] { return pageA->framesOf("12345678") >= 3 && pageB->framesOf("23456789") >= 3; }))
      << pageA->frameKeys.size() << " " << pageB->frameKeys.size();
  EXPECT_EQ(pageA->frameKeys.size(), pageA->framesOf("12345678"));
  EXPECT_EQ(pageB->frameKeys.size(), pageB->framesOf("23456789"));
  EXPECT_TRUE(a->enable_Tunnel);
  EXPECT_TRUE(b->enable_Tunnel);

  // Closing one page leaves the other's flowing.
  hub->camClose(2, "12345678", false);
  // Sampled right after the close. Waiting for three more pictures on the other page keeps the run
  // loop turning, at 20 ms a frame, long enough for a late picture from the closed camera to show
  // up in the count.
  const size_t closedAt = pageA->frameKeys.size();
  const size_t bAt = pageB->frameKeys.size();
  ASSERT_TRUE(waitFor([&] { return pageB->frameKeys.size() >= bAt + 3; }));
  EXPECT_EQ(pageA->frameKeys.size(), closedAt);
  EXPECT_EQ(pageB->frameKeys.size(), pageB->framesOf("23456789"));
}
