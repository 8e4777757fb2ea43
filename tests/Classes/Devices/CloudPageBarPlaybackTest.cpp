// The tablet's cloud list opens the demo camera's live page over its relay, and the page bar's
// playback button opens the SD-card days page addressed to that cloud camera: the card's answers
// travel relay → controller → integrator → hub → page, and the page lists the days the simulated
// camera's card holds. Back to the live page through the bar leaves nothing waiting. Real hub and
// integrator against the home network on 127.0.0.1; the hub's timers on the virtual clock.
#include <set>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/SDPlayback/SDPlayback_FirstLevelVC.h"
#include "DeviceListHome.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/ui/Button.h"

using namespace devicetests;
using platform::Value;
using namespace platform::ui;

namespace {

// The loopback device needs no sound system; keep OpenAL Soft from probing one.
const bool kNoSoundSystem = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

class CloudPageBarPlayback : public DeviceListHome {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startHub(true, true, true));
    registerLiveViewPages();
    registerSDPlaybackPages();
    SDPlayback_RootFormVC::setSharedIsSettingMode(false);
    savedCard = home()->cameraSettings().card();
  }
  void TearDown() override {
    // The pages leave before the hub: a live page still streaming or a days page still waiting
    // would outlive the camera connection they use.
    if (hub && hub->mainRootController() && hub->mainRootController()->splitViewController())
      if (auto c = content()) c->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    waitFor([] { return home()->camera().openStreams() == home()->camera().openNotifyStreams(); });
    home()->cameraSettings().setCard(savedCard);
    currentDeviceTitle.clear();
    DeviceListHome::TearDown();
  }
  std::shared_ptr<RemoteDeviceListViewController> list() const {
    return std::dynamic_pointer_cast<RemoteDeviceListViewController>(
        serviceController() ? serviceController()->remoteList() : nullptr);
  }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  std::shared_ptr<ViewController> topPage() const { return content()->topViewController(); }
  // A tap on the bar's button of that code where the page's navigation bar draws it.
  bool tapBar(const std::string& code) {
    window->layoutIfNeeded();
    auto button = std::dynamic_pointer_cast<Button>(driver->findByTestId("page-bar-" + code));
    if (!button) {
      ADD_FAILURE() << "no bar button " << code << "\n" << driver->dump();
      return false;
    }
    // The days page shows its progress over the window while it asks the camera for its card, page
    // by page a tenth of a second apart: the bar can be touched once the card answered (bounded:
    // 10 s of virtual time).
    const auto touchable = [&] {
      window->layoutIfNeeded();
      auto hit = window->hitTest(button->toWindow({button->bounds().width() / 2, button->bounds().height() / 2}));
      return hit && hit->isDescendantOfView(button.get());
    };
    for (int step = 0; step < 100 && !touchable(); ++step) {
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
      platform::RunLoop::main().advanceSeconds(0.1);
    }
    if (!driver->tap(button)) {
      ADD_FAILURE() << driver->lastError();
      return false;
    }
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advanceSeconds(1);  // the push's transition
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return true;
  }
  // The card listings the demo camera answered with its account.
  static size_t listings() {
    size_t n = 0;
    for (const auto& r : home()->camera().http().requests())
      if (r.path == "/config/sdcard_list.cgi" && r.authorized) ++n;
    return n;
  }
  static std::vector<std::string> daysShown(SDPlayback_FirstLevelVC& page) {
    std::vector<std::string> days;
    for (int64_t r = 0; r < page.m_table->numberOfRowsInSection(page.sectionList()); ++r)
      days.push_back(page.m_table->cellForRowAtIndexPath({page.sectionList(), r})->textLabel()->text());
    return days;
  }

  tessara::peers::CameraSettingsPeer::Card savedCard;
};

TEST_F(CloudPageBarPlayback, TheRelayCamerasCardReachesTheDaysPageOfTheBar) {
  // A card of the test's own, so that what the page lists can only have come from the camera.
  tessara::peers::CameraSettingsPeer::Card card = savedCard;
  card.tree.clear();
  card.tree["20261109"]["06"] = {"20261109_061500.mp4"};
  card.tree["20261111"]["21"] = {"20261111_210000.mp4", "20261111_213000.mp4"};
  home()->cameraSettings().setCard(card);

  auto l = list();
  ASSERT_TRUE(l);
  l->view();
  l->reloadData(hub->remoteDevice());
  window->layoutIfNeeded();
  const int64_t row = cloudIndexOfGroup("CAMERA");
  ASSERT_EQ(row, 0) << "the demo camera leads the cloud list";
  ASSERT_TRUE(driver->selectRow(l->listtableView(), IndexPath::forRow(row, 0)));
  auto live = [&] { return std::dynamic_pointer_cast<IPCamLiveVC>(topPage()); };
  ASSERT_TRUE(waitFor([&] { return live() && live()->framesShown() > 0; }));
  const auto livePage = live();
  const size_t listingsBefore = listings();

  ASSERT_TRUE(tapBar("1"));
  auto days = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(topPage());
  ASSERT_TRUE(days) << topPage()->className();
  // A cloud camera: addressed by its device number, not as a local one by its MAC.
  EXPECT_EQ(days->cameraType(), 2u);
  ASSERT_TRUE(waitFor([&] {
    return !days->isWaiting() && days->waitingLayout() == SDPlayback_RootFormVC::kLayoutNone &&
           days->nowXIBName() == "SDPlayback_FirstLevelVC_Normal_iPad";
  })) << days->nowXIBName();
  EXPECT_EQ(listings(), listingsBefore + 1) << "the card was listed once, over the relay";
  EXPECT_EQ(daysShown(*days), (std::vector<std::string>{"Nov 9 2026", "Nov 11 2026"}));

  // The bar's live button takes the user back to the live page, the days page gone.
  ASSERT_TRUE(tapBar("0"));
  EXPECT_EQ(topPage(), livePage);
}

}  // namespace
