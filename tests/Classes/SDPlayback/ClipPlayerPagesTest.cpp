// The clip player pages on the real hub and camera connection against the simulated camera on
// 127.0.0.1: the clip address is the one the camera's own listing gave (camGetSDCardList:withPath:);
// the page asks it with the camera account, plays the redirect target and shows the decoded
// pictures; every way the camera can refuse ends in the failure alert with no player.
#include <filesystem>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/SDPlayback/SDPlayback_PlaybackVC.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/camera/SDClipMedia.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using tessara::peers::HttpPeer;
using namespace platform::ui;
namespace cam = tessara::peers::camera;
namespace fs = std::filesystem;

namespace {

constexpr const char* kClipCameraMac = "B0:C5:54:AA:BB:D1";
constexpr int kFrames = 8, kFps = 4;
const std::string kDay = "20261213", kHour = "10", kClip = "clip 1.mp4";

const std::string& clipBytes() {
  static const std::string b = cam::makeNumberedClip(kFrames, kFps);
  return b;
}

struct Page : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

class ClipPlayerPagesTest : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    closeCamera();
    HubTestBase::TearDown();
  }
  void closeCamera() {
    if (device && device->deviceObject) device->deviceObject.disconnect();
    if (hub) hub->tsi()->localDevice().clear();
    device.reset();
  }
  // The hub on the idiom with one local camera of the given account scheme and password.
  void start(HttpPeer::Auth auth, const std::string& password = "cam-secret") {
    startHub(GetParam());
    registerSDPlaybackPages();
    camera = std::make_unique<CameraPeer>(
        CameraPeer::Options{.family = "TAVRA", .password = password, .auth = auth, .extraFeatures = {"SDCARD"}});
    settings = std::make_unique<CameraSettingsPeer>(*camera);
    CameraSettingsPeer::Card card;
    card.tree[kDay][kHour] = {kClip};
    settings->setCard(card);
    settings->setFile("/" + kDay + "/" + kHour, kClip, clipBytes());
    // As the camera does: the download address redirects to the file's own address.
    CameraSettingsPeer::DownloadBehaviour redirect;
    redirect.mode = CameraSettingsPeer::Download::Redirect;
    settings->setDownload(redirect);
    device = tessaraDevice::initWithDict(Value{{"mac", kClipCameraMac}, {"device_model", "TC-2100"}});
    device->findDeviceType("CAMERA");
    device->connectionType = 1;
    hub->tsi()->localDevice().push_back(device);
    Value info = camera->connInfo();
    info.erase("HTTPS");
    device->deviceObject = tessaraCameraController::initWithDelegate(rec, info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
    key = device->mac_address;
    hub->camSetDelegate(1, key, page);
    infoDict = Value{{"mac", kClipCameraMac}, {"password", password}, {"name", "Porch"}};
    currentDeviceTitle = "Porch";
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  // The clip's download address as the camera's listing gave it: the card is listed down to the
  // hour, as the lists do.
  std::string listedClipURL() {
    for (const std::string& path : {std::string("/"), "/" + kDay, "/" + kDay + "/" + kHour}) {
      const size_t before = rec->count(29);
      EXPECT_TRUE(hub->camGetSDCardList(key, path));
      if (!waitFor([&] { return rec->count(29) > before; })) return {};
    }
    const Value list = hub->camGetConfigureInfo(key)["SDCARD_LIST"];
    for (const auto& day : list["folders"])
      for (const auto& hour : day["folders"])
        for (const auto& file : hour["files"])
          if (platform::stringValue(file, "Name") == kClip) return platform::stringValue(file, "URL");
    ADD_FAILURE() << list.dump();
    return {};
  }
  // The page as its list opens it: pushed on the tablet chain, presented on a phone.
  std::shared_ptr<SDClipPlayerPage> open(const std::string& url) {
    std::shared_ptr<SDClipPlayerPage> p;
    if (GetParam()) {
      p = std::dynamic_pointer_cast<SDClipPlayerPage>(HubPages::make("SDPlayback_PlaybackVC"));
      p->setPageArguments(Value{{"nibName", "SDPlayback_PlaybackVC_iPad"}, {"infoDict", infoDict},
                                {"TimeString", "clip 1"}, {"MP4URL", url}});
      nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
      window->setRootViewController(nav);
      nav->pushViewController(p, false);
    } else {
      p = std::dynamic_pointer_cast<SDClipPlayerPage>(HubPages::make("tessaraAVPlayerViewController"));
      p->setPageArguments(Value{{"videoURL", url}, {"infoDict", infoDict}});
      nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
      window->setRootViewController(nav);
      nav->topViewController()->presentViewController(p, true);
    }
    platform::RunLoop::main().advanceSeconds(0.5);
    return p;
  }

  std::unique_ptr<CameraPeer> camera;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<Page> page = std::make_shared<Page>();
  std::shared_ptr<NavigationController> nav;
  std::string key;
  Value infoDict;
};

TEST_P(ClipPlayerPagesTest, PlaysTheListedClipThroughTheRedirectWithEitherScheme) {
  for (auto auth : {HttpPeer::Auth::Basic, HttpPeer::Auth::Digest}) {
    SCOPED_TRACE(auth == HttpPeer::Auth::Basic ? "basic" : "digest");
    start(auth, "p@ss:w/rd%41");
    const std::string url = listedClipURL();
    ASSERT_FALSE(url.empty());
    EXPECT_EQ(SDClipRequest::split(url).port, camera->http().port());
    auto p = open(url);
    ASSERT_TRUE(waitFor([&] { return p->playbackState() == PlaybackState::Playing || p->failureShown(); }));
    ASSERT_EQ(p->playbackState(), PlaybackState::Playing) << p->errorDescription();
    EXPECT_EQ(p->redirectURL(), camera->http().url(CameraSettingsPeer::fileAddress("/" + kDay + "/" + kHour, kClip)));
    // Playback may have begun while the page opened (its half second went by on the clock): the
    // picture moves on from where it is by the time that passes.
    const int from = p->currentFrame() ? cam::frameNumberOf(*p->currentFrame()) : 0;
    platform::RunLoop::main().advanceSeconds(2.5 / kFps);
    ASSERT_TRUE(p->currentFrame());
    EXPECT_GE(cam::frameNumberOf(*p->currentFrame()), from + 2);
    EXPECT_LE(cam::frameNumberOf(*p->currentFrame()), from + 3);
    const fs::path file = p->downloadPath();
    EXPECT_TRUE(fs::exists(file));
    // No address carried the account; the file's own address was asked with it.
    for (const auto& r : camera->http().requests()) EXPECT_EQ(r.target.find("ss:w"), std::string::npos);
    const auto fileReq = camera->http().lastRequest("/sdcard/" + kDay + "/" + kHour + "/clip%201.mp4");
    ASSERT_TRUE(fileReq);
    EXPECT_TRUE(fileReq->authorized);
    // Closing the page ends playback and removes the download.
    if (GetParam()) {
      nav->popViewControllerAnimated(false);
    } else {
      p->dismissViewControllerAnimated(false);
    }
    platform::RunLoop::main().advanceSeconds(0.5);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(p->failureShown());
    closeCamera();
    HubTestBase::TearDown();
  }
}

TEST_P(ClipPlayerPagesTest, ACameraWithoutARedirectHasTheAddressItselfPlayed) {
  start(HttpPeer::Auth::Digest);
  CameraSettingsPeer::DownloadBehaviour direct;
  direct.mode = CameraSettingsPeer::Download::Direct;
  settings->setDownload(direct);
  const std::string url = listedClipURL();
  auto p = open(url);
  ASSERT_TRUE(waitFor([&] { return p->playbackState() == PlaybackState::Playing || p->failureShown(); }));
  ASSERT_EQ(p->playbackState(), PlaybackState::Playing) << p->errorDescription();
  EXPECT_EQ(p->redirectURL(), url);
  // As above: playback may have begun while the page opened, so the picture is counted on from
  // where it stands once playing.
  const int from = p->currentFrame() ? cam::frameNumberOf(*p->currentFrame()) : 0;
  platform::RunLoop::main().advanceSeconds(2.5 / kFps);
  ASSERT_TRUE(p->currentFrame());
  EXPECT_GE(cam::frameNumberOf(*p->currentFrame()), from + 2);
  EXPECT_LE(cam::frameNumberOf(*p->currentFrame()), from + 3);
}

TEST_P(ClipPlayerPagesTest, RefusalsShowTheFailureAlertAndNoPlayer) {
  start(HttpPeer::Auth::Basic);
  const std::string url = listedClipURL();
  HttpPeer other;
  other.requireAuth(HttpPeer::Auth::Basic, "admin", "cam-secret");
  other.serveText("/sdcard/x.mp4", clipBytes(), 200, "video/mp4");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    double idle;  // virtual seconds to let pass (a silent camera)
  };
  const std::vector<Case> cases = {
      {"401 for ever",
       [&] {
         CameraSettingsPeer::DownloadBehaviour b;
         b.mode = CameraSettingsPeer::Download::Unauthorized;
         settings->setDownload(b);
       },
       0},
      {"redirect to another port",
       [&] {
         CameraSettingsPeer::DownloadBehaviour b;
         b.mode = CameraSettingsPeer::Download::OtherPort;
         b.redirectBase = other.baseUrl();
         settings->setDownload(b);
       },
       0},
      {"silent camera",
       [&] {
         CameraSettingsPeer::DownloadBehaviour b;
         b.mode = CameraSettingsPeer::Download::Redirect;
         settings->setDownload(b);
         camera->http().misbehave("/config/sdcard_download.cgi", {HttpPeer::Misbehaviour::Stall});
       },
       SDClipRequest::kTimeout + 1},
      {"connection refused", [&] { camera->http().behave("/config/sdcard_download.cgi"); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetPresenter();
    c.arrange();
    std::string target = url;
    if (std::string(c.name) == "connection refused") target = "http://127.0.0.1:1/config/sdcard_download.cgi?x=1";
    auto p = open(target);
    if (c.idle > 0) {
      ASSERT_TRUE(waitFor([&] { return camera->http().requestCount("/config/sdcard_download.cgi") > 0; }));
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(50));
      platform::RunLoop::main().advanceSeconds(c.idle);
    }
    ASSERT_TRUE(waitFor([&] { return p->failureShown(); }));
    platform::ui::testing::Driver driver(window);
    platform::RunLoop::main().advanceSeconds(0.5);
    EXPECT_EQ(driver.alertTag(), SDClipPlayerPage::kFailedAlertTag);
    EXPECT_EQ(p->playbackState(), PlaybackState::Stopped);
    EXPECT_FALSE(p->currentFrame());
    camera->http().clearLog();
  }
  ASSERT_GE(other.requestCount(), 1u);
  for (const auto& r : other.requests()) EXPECT_FALSE(r.headers.has("Authorization")) << "the other port got the account";
}

// The phone's page is presented over the whole screen without a bar: its Done is touched where it
// is drawn and closes it, while the clip plays and after a failure (the tablet's page is left by
// its navigation's back).
TEST_P(ClipPlayerPagesTest, ThePhonePagesDoneIsTouchedAndClosesIt) {
  if (GetParam()) GTEST_SKIP() << "the tablet's player is pushed on its chain";
  start(HttpPeer::Auth::Digest);
  const std::string url = listedClipURL();
  ASSERT_FALSE(url.empty());
  platform::ui::testing::Driver driver(window);
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "after a failure" : "while playing");
    if (failing) camera->http().behave("/config/sdcard_download.cgi");
    auto p = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(
        open(failing ? "http://127.0.0.1:1/config/sdcard_download.cgi?x=1" : url));
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([&] { return p->playbackState() == PlaybackState::Playing || p->failureShown(); }));
    EXPECT_EQ(p->failureShown(), failing);
    if (failing) {
      platform::RunLoop::main().advanceSeconds(0.5);
      ASSERT_TRUE(driver.hasAlert());
      ASSERT_TRUE(driver.answerAlert(driver.alertButtons().front())) << driver.lastError();
      platform::RunLoop::main().advanceSeconds(0.5);
    }
    const fs::path file = p->downloadPath();
    ASSERT_TRUE(driver.tap(p->doneButton())) << driver.lastError();
    platform::RunLoop::main().advanceSeconds(0.5);
    EXPECT_FALSE(p->presentingViewController());
    EXPECT_EQ(nav->topViewController()->presentedViewController(), nullptr);
    EXPECT_NE(p->playbackState(), PlaybackState::Playing);
    if (!file.empty()) EXPECT_FALSE(fs::exists(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Idiom, ClipPlayerPagesTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Tablet" : "Phone"; });

}  // namespace

TEST(SDClipRequestAddress, SplitAndResolveKeepAccountsOutOfAddresses) {
  struct Split {
    std::string url, scheme, host;
    int64_t port;
  };
  for (const auto& c : std::vector<Split>{
           {"http://10.0.0.5:80/config/sdcard_download.cgi?path=/a&file=b.mp4", "http", "10.0.0.5", 80},
           {"https://127.0.0.1:40123/x", "https", "127.0.0.1", 40123},
           {"http://cam.local/x", "http", "cam.local", 80},
           {"", "", "", -1},
       }) {
    const auto a = SDClipRequest::split(c.url);
    EXPECT_EQ(a.scheme, c.scheme) << c.url;
    EXPECT_EQ(a.host, c.host) << c.url;
    EXPECT_EQ(a.port, c.port) << c.url;
  }
  const std::string base = "http://127.0.0.1:4000/config/sdcard_download.cgi?path=/a/b&file=c.mp4";
  struct Resolve {
    std::string location, expect;
  };
  for (const auto& c : std::vector<Resolve>{
           {"/sdcard/a/b/c.mp4", "http://127.0.0.1:4000/sdcard/a/b/c.mp4"},
           {"c.mp4", "http://127.0.0.1:4000/config/c.mp4"},
           {"http://127.0.0.1:5000/f.mp4", "http://127.0.0.1:5000/f.mp4"},
           {"//127.0.0.1:5000/f.mp4", "http://127.0.0.1:5000/f.mp4"},
           {"http://admin:p%40ss@127.0.0.1:4000/f.mp4", "http://127.0.0.1:4000/f.mp4"},
       })
    EXPECT_EQ(SDClipRequest::resolve(base, c.location), c.expect) << c.location;
}
