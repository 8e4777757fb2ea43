// Live pictures decoded for the view that shows them, against the simulated camera on 127.0.0.1:
// a view size told mid-stream gives pictures of that size from the next frame on (JPEG and H.264),
// full size comes back when the view asks for it, and snapshots stay full size meanwhile.
#include "CameraMediaFixture.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using platform::media::PixelFormat;
using tessara::peers::CameraPeer;
using tessara::testing::IntegratorTest;
using tessara::testing::MediaDelegate;
using tessara::testing::tsiWaitFor;
namespace cam = tessara::peers::camera;

namespace {

constexpr const char* kViewSizeMac = "B0:C5:54:12:34:57";

class CameraViewSizeTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
    integrator->setFeatureQueries(tessara::testing::featureStandIns({{"TC-2100", Value::array({304, 301})}}));
    integrator->renewTunnelWorker();
    peer.setFrameInterval(std::chrono::milliseconds(15));
    ASSERT_TRUE(integrator->camAddDelLocalDevice(true, media, kViewSizeMac, "TC-2100", "127.0.0.1", peer.http().port(),
                                                 peer.https().port(), "cam-secret"));
    integrator->setLocalIPCamDelegate(kViewSizeMac, media);
    device = integrator->localDevice().at(0);
  }
  void TearDown() override {
    for (const auto& d : integrator->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    integrator->localDevice().clear();
    IntegratorTest::TearDown();
  }
  // Waits for `more` pictures beyond those already there; returns the index of the first new one.
  size_t waitForMore(size_t more) {
    const size_t from = media->images.size();
    EXPECT_TRUE(tsiWaitFor([&] { return media->images.size() >= from + more; }));
    return from;
  }

  CameraPeer peer{{.family = "GANTO"}};
  std::shared_ptr<MediaDelegate> media = std::make_shared<MediaDelegate>();
  std::shared_ptr<tessaraDevice> device;
};

TEST_F(CameraViewSizeTest, JpegPicturesTakeTheViewSizeFromTheNextFrameAndSnapshotsStayFullSize) {
  peer.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=1280x720\r\n");
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(cam::makeJpeg(1280, 720, i));
  peer.setJpegFrames(frames, /*rounds=*/0);
  ASSERT_TRUE(integrator->camStartLocalVideo(kViewSizeMac, std::nullopt));
  waitForMore(2);
  for (const auto& i : media->images) {
    EXPECT_EQ(i.image->width(), 1280);
    EXPECT_EQ(i.image->format(), PixelFormat::RGB24);
  }

  // The phone's 640-pixel view: half size, in the renderer's layout, from the very next picture.
  ASSERT_TRUE(integrator->camSetViewSize(kViewSizeMac, 640, 360));
  size_t from = waitForMore(3);
  for (size_t k = from; k < media->images.size(); ++k) {
    const auto& image = *media->images[k].image;
    EXPECT_EQ(image.width(), 640) << "picture " << k;
    EXPECT_EQ(image.height(), 360) << "picture " << k;
    EXPECT_EQ(image.format(), PixelFormat::BGRX);
  }

  // A snapshot meanwhile is the camera's full picture.
  const std::string snap = cam::makeJpeg(1280, 720, 9);
  peer.setSnapshot(snap);
  ASSERT_TRUE(integrator->camGetLocalSnapshot(kViewSizeMac));
  ASSERT_TRUE(tsiWaitFor([&] { return !media->snapshots.empty(); }));
  int w = 0, h = 0;
  ASSERT_TRUE(cam::decodeJpeg(media->snapshots[0].second, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);

  // A multi-view tile, then full screen (no size): each from the next picture.
  ASSERT_TRUE(integrator->camSetViewSize(kViewSizeMac, 300, 200));
  from = waitForMore(2);
  for (size_t k = from; k < media->images.size(); ++k) EXPECT_EQ(media->images[k].image->width(), 320);
  ASSERT_TRUE(integrator->camSetViewSize(kViewSizeMac, 0, 0));
  from = waitForMore(2);
  for (size_t k = from; k < media->images.size(); ++k) {
    EXPECT_EQ(media->images[k].image->width(), 1280);
    EXPECT_EQ(media->images[k].image->format(), PixelFormat::RGB24);
  }
  EXPECT_FALSE(integrator->camSetViewSize("B0:C5:54:00:00:00", 640, 360));
}

TEST_F(CameraViewSizeTest, H264PicturesAreConvertedStraightToTheViewSize) {
  const auto frames = tessara::testing::h264TestFrames(320, 240, 12, 4);
  std::vector<CameraPeer::Frame> units;
  for (const auto& f : frames) units.push_back({f.bytes, f.keyFrame});
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=320x240\r\n");
  peer.setH264Frames(units, /*rounds=*/0);
  ASSERT_TRUE(integrator->camStartLocalVideo(kViewSizeMac, std::string("240P")));
  waitForMore(2);
  EXPECT_EQ(media->images.back().image->width(), 320);
  // A view wider than the picture's shape: the height decides (aspect-fit), 4:3 kept.
  ASSERT_TRUE(integrator->camSetViewSize(kViewSizeMac, 400, 120));
  size_t from = waitForMore(3);
  for (size_t k = from; k < media->images.size(); ++k) {
    const auto& image = *media->images[k].image;
    EXPECT_EQ(image.width(), 160) << "picture " << k;
    EXPECT_EQ(image.height(), 120) << "picture " << k;
    ASSERT_EQ(image.format(), PixelFormat::BGRX);
    EXPECT_EQ(image.row(image.height() / 2)[3], 0xFF);
  }
  // A view larger than the stream: the stream's own size.
  ASSERT_TRUE(integrator->camSetViewSize(kViewSizeMac, 1024, 768));
  from = waitForMore(2);
  for (size_t k = from; k < media->images.size(); ++k) EXPECT_EQ(media->images[k].image->width(), 320);
}

}  // namespace
