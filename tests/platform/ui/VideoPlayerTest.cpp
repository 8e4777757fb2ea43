// The player page against the simulated camera over real sockets: the clip downloads into the
// caches folder with its progress, decodes, and each picture is shown at its own time on the
// virtual clock; every way the download can go wrong ends playback with an error, never a hang.
#include <filesystem>
#include <memory>
#include <optional>

#include "UiTestFixture.h"
#include "peers/HttpPeer.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/camera/SDClipMedia.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/VideoPlayerController.h"

using namespace platform::ui;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using tessara::peers::HttpPeer;
namespace cam = tessara::peers::camera;
namespace fs = std::filesystem;

namespace {

// Twelve pictures at four a second make a clip of three seconds: picture k is due at k / 4 s, so
// the last one, k = 11, starts at 2.75 s and has its time up at 3 s.
constexpr int kFrames = 12;
constexpr int kFps = 4;
// The clip's name holds a space, so an address has to carry it escaped; the redirect test below
// writes it by hand as clip%201.mp4.
const std::string kDay = "20261213", kHour = "10", kClip = "clip 1.mp4";

// The clip is encoded on the first call and kept in a function static, so all tests in the process
// share one copy and the returned reference stays valid.
const std::string& clipBytes() {
  static const std::string bytes = cam::makeNumberedClip(kFrames, kFps);
  return bytes;
}

class VideoPlayerTest : public UiTest {
 protected:
  // The observer's handler writes into this fixture, so it is removed before the base class drains
  // the main loop, and before the fixture is destroyed. Left registered, it would hold a dangling
  // pointer for the next test.
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    UiTest::TearDown();
  }
  // A camera whose card holds the numbered clip.
  std::unique_ptr<CameraPeer> camera(HttpPeer::Auth auth, const std::string& password = "cam-secret") {
    auto c = std::make_unique<CameraPeer>(CameraPeer::Options{.password = password, .auth = auth});
    // settings_ is replaced on each call, so where a test makes two cameras it steers only the
    // newer one.
    settings_ = std::make_unique<CameraSettingsPeer>(*c);
    settings_->setFile("/" + kDay + "/" + kHour, kClip, clipBytes());
    return c;
  }
  std::string fileUrl(CameraPeer& c) {
    // The folder and name must match what camera() filed the clip under, or the card has nothing
    // at this address.
    return c.http().url(CameraSettingsPeer::fileAddress("/" + kDay + "/" + kHour, kClip));
  }
  std::shared_ptr<VideoPlayerController> player(const std::string& url, HttpPeer& accountOf,
                                                const std::string& password = "cam-secret") {
    auto p = std::make_shared<VideoPlayerController>(url);
    // The account is tied to the host and port given here, which need not be those in the player's
    // address; the test with a second server relies on passing two different ones.
    p->setAccount({"admin", password}, "127.0.0.1", accountOf.port());
    (void)p->view();
    // The handler does not ask which player sent the notice, it just keeps the latest reason. That
    // is why the loops below clear reason_ before each new player.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, VideoPlayerController::kPlaybackDidFinish,
        [this](const platform::Notification& n) { reason_ = static_cast<PlaybackFinishReason>(n.userInfo["reason"].get<int>()); });
    return p;
  }
  // For work over the sockets, which takes real time; playback is moved with advance() instead.
  // The result must be checked, since false means the predicate never came true.
  static bool waitFor(const std::function<bool()>& pred) { return platform::RunLoop::main().runUntil(pred); }
  std::unique_ptr<CameraSettingsPeer> settings_;
  std::optional<PlaybackFinishReason> reason_;
};

// Checks the ruler the playback test measures with: a picture drawn for number n has to read back
// as n, or a mismatch there would say nothing about the player. These pictures are drawn directly,
// not taken out of the clip.
TEST_F(VideoPlayerTest, TheClipMadeForTheCardDecodesToItsFrameNumbers) {
  ASSERT_FALSE(clipBytes().empty());
  for (int n : {0, 1, 5, 200, 255}) EXPECT_EQ(cam::frameNumberOf(*cam::numberedPicture(n, 160, 120)), n);
}

TEST_F(VideoPlayerTest, PlaysEachPictureAtItsTimeAndEndsWithTheFileGone) {
  struct Case {
    HttpPeer::Auth auth;
    std::string password;
  };
  // Both schemes run with a plain password and with one full of characters that mean something in
  // an address. Were it ever unescaped, %41 would turn into A and the camera would refuse the
  // login.
  for (const Case& c : {Case{HttpPeer::Auth::Basic, "cam-secret"}, Case{HttpPeer::Auth::Digest, "cam-secret"},
                        Case{HttpPeer::Auth::Basic, "p@ss:w/rd%41"}, Case{HttpPeer::Auth::Digest, "p@ss:w/rd%41"}}) {
    SCOPED_TRACE(c.password + (c.auth == HttpPeer::Auth::Basic ? " basic" : " digest"));
    // A reason left from the round before would fail the check that playback has not ended yet.
    reason_.reset();
    auto cam = camera(c.auth, c.password);
    auto p = player(fileUrl(*cam), cam->http(), c.password);
    p->play();
    // play() only starts the download; nothing has arrived until the loop runs.
    EXPECT_EQ(p->playbackState(), PlaybackState::Loading);
    // Waiting for the end of Loading, not for Playing, lets a failed download stop the wait at
    // once and show its error text.
    ASSERT_TRUE(waitFor([&] { return p->playbackState() != PlaybackState::Loading; })) << p->errorDescription();
    ASSERT_EQ(p->playbackState(), PlaybackState::Playing) << p->errorDescription();
    EXPECT_DOUBLE_EQ(p->downloadProgress(), 1.0);
    // Kept now because the file is looked for again after playback has removed it.
    const fs::path file = p->downloadPath();
    EXPECT_TRUE(fs::path(file).string().starts_with(platform::paths::cachesDirectory().string()));
    // Half a frame into each frame's time, that frame is on the screen.
    advance(0.5 / kFps);
    // The looks fall at 0.125 s, 0.375 s and so on up to 2.875 s for k = 11, well away from the
    // moments where pictures change. The last advance reaches 3.125 s, past the end of the clip.
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_TRUE(p->currentFrame());
      EXPECT_EQ(cam::frameNumberOf(*p->currentFrame()), k) << "at frame time " << k;
      // This is the picture's own time, not the clock: for k = 1 the clock stands at 0.375 s and
      // the expected value is 0.25.
      EXPECT_NEAR(p->currentFrameTime(), double(k) / kFps, 1e-6);
      // Checked for the last picture too, so playback may not end before that one has had its full
      // time.
      EXPECT_FALSE(reason_);
      advance(1.0 / kFps);
    }
    ASSERT_TRUE(reason_);
    EXPECT_EQ(*reason_, PlaybackFinishReason::Ended);
    EXPECT_EQ(p->framesShown(), kFrames);
    EXPECT_FALSE(fs::exists(file));
    // The account travelled only as the answer to a challenge, never in an address.
    for (const auto& r : cam->http().requests()) EXPECT_EQ(r.target.find('@'), std::string::npos);
  }
}

TEST_F(VideoPlayerTest, ProgressRisesInStepsOnASlowBody) {
  auto cam = camera(HttpPeer::Auth::Digest);
  CameraSettingsPeer::DownloadBehaviour slow;
  // The body goes out in four parts, each held back until releaseFileStep() is called.
  slow.steps = 4;
  settings_->setDownload(slow);
  auto p = player(fileUrl(*cam), cam->http());
  p->play();
  std::vector<double> seen;
  for (int step = 1; step <= 4; ++step) {
    settings_->releaseFileStep();
    // The thresholds are 0.24, 0.49, 0.74 and 0.99; the hundredth leaves room for a size that four
    // does not divide evenly. The second condition ends the wait when the last part already
    // started playback, or when the download failed.
    ASSERT_TRUE(waitFor([&] { return p->downloadProgress() >= 0.25 * step - 0.01 || p->playbackState() != PlaybackState::Loading; }));
    seen.push_back(p->downloadProgress());
  }
  ASSERT_TRUE(waitFor([&] { return p->playbackState() == PlaybackState::Playing; })) << p->errorDescription();
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // After one part of four, a value of a half or more would mean progress was not counted from the
  // bytes received.
  EXPECT_LT(seen[0], 0.5);
  EXPECT_DOUBLE_EQ(seen.back(), 1.0);
}

TEST_F(VideoPlayerTest, EveryMisbehaviourEndsInAnErrorWithTheFileGone) {
  using M = HttpPeer::Misbehaviour;
  struct Case {
    const char* name;
    HttpPeer::Fault fault;
    double advanceBy;  // of the virtual clock, for the idle time-out
  };
  // Only the two stalls need the clock moved, because there nothing more arrives and just the idle
  // time-out can end the load. The others show their failure in the connection or the answer, so
  // they advance by 0.
  const std::vector<Case> cases = {
      {"stall", {M::Stall}, VideoPlayerController::kDownloadTimeout + 1},
      {"stall in body", {M::StallBody, 500, 1000}, VideoPlayerController::kDownloadTimeout + 1},
      {"close mid-body", {M::CloseMidBody, 500, 1000}, 0},
      {"garbage", {M::Garbage, 500, 300}, 0},
      {"reset", {M::Reset}, 0},
      {"server error", {M::WrongStatus, 500}, 0},
      {"not a movie", {M::OversizeBody, 200, 5000}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reason_.reset();
    auto cam = camera(HttpPeer::Auth::Digest);
    // Set before play(), so that the first request for the file already meets the fault.
    cam->http().misbehave("/sdcard/", c.fault);
    auto p = player(fileUrl(*cam), cam->http());
    p->play();
    // The request has to be out before the clock jumps, or the stall would not be what the
    // time-out measures.
    ASSERT_TRUE(waitFor([&] { return cam->http().requestCount() >= 1; }));
    if (c.advanceBy > 0) {
      // Wait until the body (if any) started coming, then let the idle time pass.
      platform::RunLoop::main().runUntil([&] { return false; }, std::chrono::milliseconds(100));
      advance(c.advanceBy);
    }
    ASSERT_TRUE(waitFor([&] { return reason_.has_value(); }));
    EXPECT_EQ(*reason_, PlaybackFinishReason::PlaybackError);
    EXPECT_FALSE(p->errorDescription().empty());
    // An empty path counts as absent as well, so this also holds if no file was ever begun.
    EXPECT_FALSE(fs::exists(p->downloadPath()));
    EXPECT_EQ(p->playbackState(), PlaybackState::Stopped);
  }
}

TEST_F(VideoPlayerTest, AWrongAccountAndARedirectFail) {
  {
    auto cam = camera(HttpPeer::Auth::Digest);
    auto p = player(fileUrl(*cam), cam->http(), "wrong");
    p->play();
    ASSERT_TRUE(waitFor([&] { return reason_.has_value(); }));
    EXPECT_EQ(*reason_, PlaybackFinishReason::PlaybackError);
  }
  // Without this the wait in the next block would return at once on the reason left by the wrong
  // password.
  reason_.reset();
  {
    // The player plays the address it was given; a redirect from there is not followed.
    auto cam = camera(HttpPeer::Auth::Basic);
    CameraSettingsPeer::DownloadBehaviour redirect;
    redirect.mode = CameraSettingsPeer::Download::Redirect;
    settings_->setDownload(redirect);
    // This address names the download script instead of the file itself, since the script is what
    // answers with the redirect.
    auto p = player(cam->http().url("/config/sdcard_download.cgi?path=/" + kDay + "/" + kHour + "&file=clip%201.mp4"),
                    cam->http());
    p->play();
    ASSERT_TRUE(waitFor([&] { return reason_.has_value(); }));
    EXPECT_EQ(*reason_, PlaybackFinishReason::PlaybackError);
    // The error alone would not prove the point, as a followed redirect could fail too; no request
    // under the file folder does.
    EXPECT_EQ(cam->http().requestCount(std::string_view("/sdcard/") ), 0u);
  }
}

TEST_F(VideoPlayerTest, TheAccountGoesOnlyToItsOwnHostAndPort) {
  auto cam = camera(HttpPeer::Auth::Basic);
  HttpPeer other;
  other.requireAuth(HttpPeer::Auth::Basic, "admin", "cam-secret");
  other.serveText("/sdcard/x.mp4", clipBytes(), 200, "video/mp4");
  auto p = player(other.url("/sdcard/x.mp4"), cam->http());
  p->play();
  ASSERT_TRUE(waitFor([&] { return reason_.has_value(); }));
  EXPECT_EQ(*reason_, PlaybackFinishReason::PlaybackError);
  // At least one request must have arrived, or the loop below would pass without checking
  // anything.
  ASSERT_GE(other.requestCount(), 1u);
  for (const auto& r : other.requests()) EXPECT_FALSE(r.headers.has("Authorization"));
}

TEST_F(VideoPlayerTest, LeavingThePageEndsPlaybackAsUserExitedAndRemovesTheFile) {
  auto cam = camera(HttpPeer::Auth::Digest);
  auto p = player(fileUrl(*cam), cam->http());
  p->play();
  ASSERT_TRUE(waitFor([&] { return p->playbackState() == PlaybackState::Playing; }));
  const fs::path file = p->downloadPath();
  // One picture's time, 0.25 s of the 3 s clip, so the file is checked while playback is still
  // going on.
  advance(1.0 / kFps);
  EXPECT_TRUE(fs::exists(file));
  p->viewDidDisappear(false);
  // The loop is not run in between: the notice has to be sent inside viewDidDisappear() itself.
  ASSERT_TRUE(reason_);
  EXPECT_EQ(*reason_, PlaybackFinishReason::UserExited);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(VideoPlayerTest, AChangedDeviceCertificateIsRefused) {
  // The first connection settles which certificate belongs to the device name used in the policy.
  // The second camera comes with a certificate of its own under that name, so the order of the two
  // players matters.
  auto first = camera(HttpPeer::Auth::Digest);
  auto url = [](CameraPeer& c) {
    return c.https().url(CameraSettingsPeer::fileAddress("/" + kDay + "/" + kHour, kClip));
  };
  auto p = player(url(*first), first->https());
  p->setTlsPolicy(platform::net::TlsPolicy::device("player-test-camera"));
  p->play();
  ASSERT_TRUE(waitFor([&] { return p->playbackState() != PlaybackState::Loading; }));
  EXPECT_EQ(p->playbackState(), PlaybackState::Playing) << p->errorDescription();
  p->stop();
  // Another certificate under the same device: refused.
  auto second = camera(HttpPeer::Auth::Digest);
  auto q = player(url(*second), second->https());
  q->setTlsPolicy(platform::net::TlsPolicy::device("player-test-camera"));
  q->play();
  ASSERT_TRUE(waitFor([&] { return reason_.has_value(); }));
  EXPECT_EQ(*reason_, PlaybackFinishReason::PlaybackError);
  // No request got through, so the refusal came during the handshake, before the account could be
  // sent.
  EXPECT_EQ(second->https().requestCount(), 0u);
}

}  // namespace
