// A cloud camera's SD-card clip through the relay tunnel, from the list's camera to its player
// page: the hub signed in to the simulated home network lists the demo camera's card over the
// tunnel, the listing's download address names the tunnel's local port on 127.0.0.1, and the
// player page of the idiom authenticates there and shows the clip's decoded pictures.
#include <filesystem>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/SDPlayback/SDPlayback_PlaybackVC.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "DeviceListHome.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/SDClipMedia.h"

namespace devicetests {
namespace {

struct Watcher : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

using ClipThroughRelay = DeviceListHomeOnIdiom;

TEST_P(ClipThroughRelay, TheListedClipPlaysAtTheTunnelsPortWithTheAccount) {
  startHub(tablet());
  const Value camera = *hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
  const std::string key = platform::stringValue(camera, "korvono");
  auto watcher = std::make_shared<Watcher>();
  hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
  // The camera's connection comes up through the tunnel as a live page starts it.
  hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  // Down the card to its newest clip, each listing answered through the tunnel.
  std::string path = "/";
  Value node;
  for (int level = 0; level < 3; ++level) {
    ASSERT_TRUE(waitFor([&] { return hub->camGetSDCardList(key, path); })) << path;
    ASSERT_TRUE(waitFor([&] {
      return platform::stringValue(hub->camGetConfigureInfo(key)["SDCARD_LIST"], "requestpath") == path;
    })) << path;
    node = hub->camGetConfigureInfo(key)["SDCARD_LIST"];
    for (int l = 0; l < level; ++l) node = node["folders"].back();
    if (level < 2) path += (path == "/" ? "" : "/") + platform::stringValue(node["folders"].back(), "path");
  }
  hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  const Value file = node["files"].back();
  const std::string url = platform::stringValue(file, "URL");
  const auto address = SDClipRequest::split(url);
  EXPECT_EQ(address.host, "127.0.0.1");
  EXPECT_NE(address.port, home()->camera().http().port()) << "the address is the tunnel's local end";

  Value device = camera;
  device["password"] = homeText(demo()["camera"], "password");
  std::shared_ptr<SDClipPlayerPage> page;
  home()->camera().http().clearLog();
  if (tablet()) {
    page = std::make_shared<SDPlayback_PlaybackVC>(device, platform::stringValue(file, "Name"), url);
  } else {
    page = std::make_shared<tessaraAVPlayerViewController>(url, device);
  }
  auto nav = std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
  window->setRootViewController(nav);
  if (tablet()) {
    nav->pushViewController(page, false);
  } else {
    nav->topViewController()->presentViewController(page, false);
  }
  ASSERT_TRUE(waitFor([&] { return page->framesShown() >= 3 || page->failureShown(); }));
  ASSERT_FALSE(page->failureShown()) << page->errorDescription();
  const int shown = tessara::peers::camera::frameNumberOf(*page->currentFrame());
  EXPECT_GE(shown, 2);
  // The camera saw the file asked at the tunnel's port, with the account, and no address with it.
  bool fileAsked = false;
  for (const auto& r : home()->camera().http().requests()) {
    EXPECT_EQ(r.target.find('@'), std::string::npos);
    if (r.path.starts_with("/sdcard/") && r.authorized) {
      fileAsked = true;
      EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(address.port));
    }
  }
  EXPECT_TRUE(fileAsked);
  hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClipThroughRelay, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests
