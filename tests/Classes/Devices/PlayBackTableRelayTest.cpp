// The phone's recording list of the demo cloud camera, opened from its device menu on the real hub
// signed in to the simulated home network: the card's listings, the thumbnails, the clip and the
// delete travel through the camera's relay tunnel on 127.0.0.1. Waits run on the virtual clock.
#include <algorithm>

#include "Classes/Core/CameraHandler.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/SDPlayback/PlayBackTableViewController.h"
#include "Classes/SDPlayback/SDCard.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "DevicePagesHome.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/camera/SDClipMedia.h"

namespace devicetests {
namespace {

using platform::ui::Button;

class PlayBackTableRelay : public DevicePagesHome {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start(false));
    registerSDPlaybackPages();
    savedCard = home()->cameraSettings().card();
  }
  void TearDown() override {
    // The list and the player leave before the hub, with the loads they started ending on the loop.
    if (hub && nav()) {
      if (auto top = nav()->topViewController(); top && top->presentedViewController())
        top->dismissViewControllerAnimated(false);
      nav()->popToRootViewControllerAnimated(false);
    }
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
    waitFor([] { return home()->camera().openStreams() == home()->camera().openNotifyStreams(); });
    home()->cameraSettings().setCard(savedCard);
    DevicePagesHome::TearDown();
  }
  // The rows as the table shows them.
  static std::vector<std::string> rows(const PlayBackTableViewController& p) {
    std::vector<std::string> out;
    for (int64_t r = 0; p.mainTable && r < p.mainTable->numberOfRowsInSection(0); ++r)
      out.push_back(p.mainTable->cellForRowAtIndexPath({0, r})->textLabel()->text());
    return out;
  }
  bool tapRow(PlayBackTableViewController& p, int64_t row) {
    if (!driver->selectRow(p.mainTable, {0, row})) {
      ADD_FAILURE() << driver->lastError();
      return false;
    }
    return waitFor([&] { return p.hasListing() || p.presentedViewController(); });
  }
  tessara::peers::CameraSettingsPeer::Card savedCard;
};

struct PlaybackWatcher : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

TEST_F(PlayBackTableRelay, TheCloudCamerasDaysHoursAndClipsFromItsMenu) {
  Value camera = cloudDevice("CAMERA");
  ASSERT_TRUE(camera.contains("korvono"));
  const std::string key = platform::stringValue(camera, "korvono");
  // The camera's connection and its tunnel come up as the live page the menu is opened from starts
  // the stream; the menu comes on screen with the stream stopped.
  auto watcher = std::make_shared<PlaybackWatcher>();
  hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
  hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return hub->camGetSDCardStatus(key); }));
  hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
  hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  auto menu = open<DeviceMenuViewController>("DeviceMenuViewController", Value{{"nibName", "DeviceMenuViewController"},
                                                                               {"tessaraDevice", camera},
                                                                               {"connectType", 0},
                                                                               {"isLocalDevice", false}});
  ASSERT_TRUE(menu);
  std::shared_ptr<Button> playback;
  for (auto& b : driver->findAllOf<Button>(menu->view()))
    if (b->tag() == DeviceListViewCell::kFeaturePlayback) playback = b;
  ASSERT_TRUE(playback) << driver->dump();
  ASSERT_TRUE(driver->tap(playback)) << driver->lastError();
  settle();
  auto list = std::dynamic_pointer_cast<PlayBackTableViewController>(nav()->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->deviceKey(), platform::stringValue(camera, "korvono"));
  ASSERT_TRUE(waitFor([&] { return list->hasListing(); }));

  // The days, hours and clips the camera's card holds.
  const auto card = home()->cameraSettings().card();
  ASSERT_FALSE(card.tree.empty());
  std::vector<std::string> days;
  for (const auto& [day, hours] : card.tree) days.push_back(SDCard::TransitMonth(day));
  EXPECT_EQ(rows(*list), days);
  const auto& [day, hours] = *card.tree.rbegin();
  ASSERT_TRUE(tapRow(*list, static_cast<int64_t>(days.size()) - 1));
  std::vector<std::string> spans;
  for (const auto& [hour, files] : hours) spans.push_back(SDCard::TransitHour(hour));
  EXPECT_EQ(rows(*list), spans);
  const auto& [hour, files] = *hours.rbegin();
  ASSERT_TRUE(tapRow(*list, static_cast<int64_t>(spans.size()) - 1));
  EXPECT_EQ(list->requestPath(), day + "/" + hour);
  std::vector<std::string> clips;
  for (const auto& f : files)
    if (f.ends_with(".mp4")) clips.push_back(f);
  std::sort(clips.rbegin(), clips.rend());
  ASSERT_EQ(rows(*list), clips);
  ASSERT_GE(clips.size(), 2u);

  // Every thumbnail is the clip's snapshot, fetched through the tunnel with the account.
  ASSERT_TRUE(waitFor([&] {
    for (int64_t r = 0; r < static_cast<int64_t>(clips.size()); ++r) {
      auto thumb = std::dynamic_pointer_cast<AsyncImageView>(list->mainTable->cellForRowAtIndexPath({0, r})->accessoryView());
      if (!thumb || thumb->isLoading()) return false;
    }
    return true;
  }));
  auto thumb = std::dynamic_pointer_cast<AsyncImageView>(list->mainTable->cellForRowAtIndexPath({0, 0})->accessoryView());
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->urlStr().find('@'), std::string::npos);
  size_t snapshots = 0;
  for (const auto& r : home()->camera().http().requests()) {
    EXPECT_EQ(r.target.find('@'), std::string::npos);
    if (r.authorized && r.target.find(".jpg") != std::string::npos) ++snapshots;
  }
  EXPECT_GE(snapshots, clips.size());

  // The newest clip plays: decoded numbered pictures of it.
  ASSERT_TRUE(tapRow(*list, 0));
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(list->presentedViewController());
  ASSERT_TRUE(player);
  EXPECT_NE(player->videoURL().find(clips.front()), std::string::npos);
  ASSERT_TRUE(waitFor([&] { return player->framesShown() >= 3 || player->failureShown(); }));
  ASSERT_FALSE(player->failureShown()) << player->errorDescription();
  EXPECT_GE(tessara::peers::camera::frameNumberOf(*player->currentFrame()), 0);
  list->dismissViewControllerAnimated(false);
  ASSERT_TRUE(waitFor([&] { return list->hasListing() && !hub->isShowProgressHUD(); }));

  // The newest clip deleted: gone at the camera with its snapshot, the others stay.
  ASSERT_TRUE(driver->tap(list->deleteButton)) << driver->lastError();
  ASSERT_TRUE(driver->selectRow(list->mainTable, {0, 1})) << driver->lastError();
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES")) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return !list->isDeleting() && list->hasListing(); }));
  const auto left = home()->cameraSettings().card().tree.at(day).at(hour);
  EXPECT_EQ(std::count(left.begin(), left.end(), clips.front()), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), clips.front().substr(0, clips.front().size() - 4) + ".jpg"), 0);
  EXPECT_EQ(rows(*list), std::vector<std::string>(clips.begin() + 1, clips.end()));
}

}  // namespace
}  // namespace devicetests
