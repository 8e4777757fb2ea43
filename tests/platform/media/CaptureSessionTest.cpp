// The camera capture stand-in: which frame source makes a default camera, frames taken on the main
// loop's clock, QR symbols read by zbar from stickers drawn like photographs (and nothing from a
// sticker without a code), and camera access answered from another thread but heard on the main
// loop.
#include "platform/media/CaptureSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "peers/sticker/Sticker.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace {

using namespace platform::media;
using tessara::peers::drawSticker;
using tessara::peers::StickerLook;

const std::string kCode = "TC-3000,B1,27182818,00:1A:2B:3C:4D:70,TC-3000-4D70,482913";

// Each test begins on the virtual clock with no camera: neither a path set by an earlier test nor
// the environment variable may leak in. The process id in the folder name keeps test processes
// running side by side out of each other's files.
class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    CaptureDevice::resetFrameSource();
    ::unsetenv("TESSARA_CAMERA_FRAMES");
    dir_ = platform::paths::temporaryDirectory() / ("capture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    CaptureDevice::resetFrameSource();
    // Without this the refusing responder of the last test would stay installed for whatever runs
    // next.
    setVideoAccessResponder(nullptr);
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // end the test run.
    std::filesystem::remove_all(dir_, ec);
    // Work still posted to the shared main loop runs here, not in the middle of the next test.
    platform::RunLoop::main().runUntilIdle();
  }
  std::filesystem::path dir_;
};

TEST_F(Capture, StickersLikePhotographsGiveTheirCodesAndNoneGiveNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> codes;
    StickerLook look;
  };
  // Turned, noisy and drawn with small modules of a fractional size. The seed is fixed here, not
  // drawn anew for each run.
  StickerLook photo;
  photo.moduleSize = 3.5;
  photo.turnDegrees = 17;
  photo.noise = 40;
  photo.seed = 7;
  StickerLook two;
  two.width = 900;
  two.moduleSize = 4;
  // Ends in a comma, which must come back too: the text is compared whole, not field by field.
  const std::string second = "TC-4000,A1,31415926,001A2B3C4D71,TC-4000-4D71,";
  for (const Case& c : {Case{"clean", {kCode}, {}}, Case{"photograph", {kCode}, photo},
                        Case{"two codes", {kCode, second}, two}, Case{"none", {}, {}}}) {
    SCOPED_TRACE(c.what);
    auto frame = drawSticker(c.codes, c.look);
    ASSERT_TRUE(frame);
    const auto found = scanQRCodes(*frame);
    // The exact count matters in both directions: the plain sticker must give zero results, and a
    // code read twice would fail as well.
    ASSERT_EQ(found.size(), c.codes.size());
    std::vector<std::string> texts;
    for (const auto& f : found) {
      EXPECT_EQ(f.type, kMetadataObjectTypeQRCode);
      texts.push_back(f.stringValue);
    }
    // Both lists are sorted because a picture with two codes may report them in either order.
    std::sort(texts.begin(), texts.end());
    auto expected = c.codes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
  }
}

TEST_F(Capture, ACameraExistsOnlyWithAFrameSource) {
  EXPECT_FALSE(CaptureDevice::defaultVideoDevice());
  EXPECT_FALSE(CaptureSession::create(nullptr));
  // A file that is not there still names a camera; it simply shows no frame.
  CaptureDevice::setFrameSourcePath((dir_ / "missing.png").string());
  auto device = CaptureDevice::defaultVideoDevice();
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->nextFrame());
  // Clears the path set above, so that the environment variable is what names the camera. The
  // device is then asked for again, as the old one was made for the missing file.
  CaptureDevice::resetFrameSource();
  ::setenv("TESSARA_CAMERA_FRAMES", (dir_ / "sticker.png").string().c_str(), 1);
  ASSERT_TRUE(tessara::peers::writeStickerPNG((dir_ / "sticker.png").string(), {kCode}));
  device = CaptureDevice::defaultVideoDevice();
  ASSERT_TRUE(device);
  auto frame = device->nextFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->format(), PixelFormat::BGRX);
  ASSERT_EQ(scanQRCodes(*frame).size(), 1u);
  EXPECT_EQ(scanQRCodes(*frame)[0].stringValue, kCode);
  ::unsetenv("TESSARA_CAMERA_FRAMES");
}

TEST_F(Capture, AFolderOfFramesIsReadInNameOrderOnTheLoopsClockAndStopsWithTheSession) {
  // The code is only in the second file by name, so the moment it is reported shows the order in
  // which the folder is read.
  ASSERT_TRUE(tessara::peers::writeStickerPNG((dir_ / "01.png").string(), {}));
  ASSERT_TRUE(tessara::peers::writeStickerPNG((dir_ / "02.png").string(), {kCode}));
  CaptureDevice::setFrameSourcePath(dir_.string());
  auto session = CaptureSession::create(CaptureDevice::defaultVideoDevice());
  ASSERT_TRUE(session);
  int frames = 0;
  std::vector<std::string> codes;
  session->setFrameHandler([&](const std::shared_ptr<const RGBImage>& f) { frames += f ? 1 : 0; });
  session->setMetadataHandler([&](const std::vector<MetadataObject>& found) {
    for (const auto& f : found) codes.push_back(f.stringValue);
  });
  session->startRunning();
  // Runs what is due now without moving the virtual clock, so a frame taken at once on start would
  // be caught.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(frames, 0) << "no frame before the first interval";
  platform::RunLoop::main().advanceSeconds(CaptureSession::frameInterval());
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(codes.empty()) << "the first frame by name has no code";
  platform::RunLoop::main().advanceSeconds(CaptureSession::frameInterval());
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(codes, std::vector<std::string>{kCode});
  // A disabled connection still shows frames but reports no code.
  session->setConnectionEnabled(false);
  // Two more intervals bring the count from 2 to 4 although the folder holds two pictures: frames
  // keep coming after the last file. The code count stays at 1 because the connection is off.
  platform::RunLoop::main().advanceSeconds(2 * CaptureSession::frameInterval());
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(codes.size(), 1u);
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  // A whole second passes after the stop, so a timer left running would raise the frame count.
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(frames, 4);
}

TEST_F(Capture, PushedFramesAreTakenInOrderAndTheLastStaysOnShow) {
  auto clean = drawSticker({kCode});
  auto none = drawSticker({});
  CaptureDevice::pushFrame(none);
  CaptureDevice::pushFrame(clean);
  auto device = CaptureDevice::defaultVideoDevice();
  ASSERT_TRUE(device);
  // The pointers are compared, so the very image that was pushed must come back, not an equal
  // copy. The third call finds nothing new and gets the last image again.
  EXPECT_EQ(device->nextFrame(), none);
  EXPECT_EQ(device->nextFrame(), clean);
  EXPECT_EQ(device->nextFrame(), clean);
}

TEST_F(Capture, CameraAccessIsAnsweredElsewhereAndHeardOnceOnTheMainLoop) {
  const auto mainThread = std::this_thread::get_id();
  // Granted must come first: that round runs with no responder, and once the refusing one is
  // installed it stays until TearDown.
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "granted");
    if (refuse)
      setVideoAccessResponder([](VideoAccessCallback answer) {
        // The thread is joined inside the responder, so both answers are given before it returns.
        // The handler must still run on the main thread, which shows the answer is carried over to
        // it.
        std::thread([answer] {
          answer(false);
          answer(true);  // a second answer is not heard
        }).join();
      });
    std::vector<bool> answers;
    std::thread::id heardOn;
    requestVideoAccess([&](bool granted) {
      answers.push_back(granted);
      heardOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !answers.empty(); }));
    // Gives a second answer the chance to arrive before the list is compared with exactly one
    // entry.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool>{!refuse});
    EXPECT_EQ(heardOn, mainThread);
  }
}

}  // namespace
