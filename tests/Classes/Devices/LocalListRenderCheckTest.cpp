// Render checks of the local list's screens, phone and tablet, drawn from the real pages on the
// real hub against simulated cameras: the scanning panel, the rows with their icons and a join
// button, the password page's layouts, the binding alert and the tablet master per mode. Each
// picture has the screen's size and real content, and is written as a PNG a person can open.
#include <string>

#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "LocalNetworkFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

namespace {

class LocalListRenders : public devicetest::LocalNetworkHub, public ::testing::WithParamInterface<bool> {
 protected:
  void start(bool withDevices) {
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) {
      return std::optional<uint32_t>(uint32_t{platform::net::kReachabilityReachable});
    });
    if (withDevices) {
      lan.addDevice(devicetest::device("00:1A:2B:3C:4D:31", "Hall", "admin123", true));
      lan.addDevice(devicetest::device("00:1A:2B:3C:4D:32", "Yard", "admin123", false));
    }
    startOnLan(GetParam());
    showLocalList();
  }
  // Draws the window; checks size and content; keeps the PNG.
  void check(const std::string& state) {
    SCOPED_TRACE(state);
    window->layoutIfNeeded();
    auto img = render::renderView(*window);
    ASSERT_TRUE(img);
    const Rect screen = window->bounds();
    EXPECT_EQ(img->pixelWidth(), static_cast<int>(screen.width()));
    EXPECT_EQ(img->pixelHeight(), static_cast<int>(screen.height()));
    const auto st = render::statsOf(*img);
    EXPECT_GT(st.distinctColors, 8u) << "a blank or flat picture";
    EXPECT_GT(st.nonBackgroundFraction, 0.02);
    const auto file =
        platform::paths::temporaryDirectory() / ("locallist-" + state + (GetParam() ? "_iPad" : "") + ".png");
    EXPECT_TRUE(render::writePNG(*img, file.string()));
  }
};

TEST_P(LocalListRenders, ScanningPanel) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  check("scanning");
}

TEST_P(LocalListRenders, RowsPasswordPagesAlertAndMaster) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  auto l = localList();
  ASSERT_TRUE(l);
  // Replies come in real time, one device after the other: wait for both cameras.
  ASSERT_TRUE(pump([&] { return l->acceptsTaps() && l->listtableView()->numberOfRowsInSection(0) == 3; }));
  platform::ui::testing::Driver driver(window);
  auto join = std::dynamic_pointer_cast<Button>(driver.findByTestId("join-button", l->listtableView()));
  ASSERT_TRUE(join);
  auto icon = std::dynamic_pointer_cast<ImageView>(driver.findByTestId("online_camera_not_signin", l->listtableView()));
  ASSERT_TRUE(icon);
  // Real pictures (a name without one draws a neutral frame), the join picture inside its button.
  ASSERT_TRUE(icon->image());
  EXPECT_FALSE(icon->image()->isPlaceholder());
  auto joinPicture = join->imageForState(StateNormal);
  ASSERT_TRUE(joinPicture);
  EXPECT_FALSE(joinPicture->isPlaceholder());
  EXPECT_LE(joinPicture->size().width, join->bounds().width());
  EXPECT_LE(joinPicture->size().height, join->bounds().height());
  // The name and model sit beside the device picture, not over it.
  for (int64_t row : {0, 1}) {
    auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(l->listtableView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell);
    const Rect picture = cell->coverImageView->frame();
    EXPECT_FALSE(cell->primaryLabel->frame().intersects(picture)) << row;
    EXPECT_FALSE(cell->detailLabel->frame().intersects(picture)) << row;
  }
  check("rows");
  std::shared_ptr<NavigationController> nav;
  if (auto root = hub->mainRootController()) {
    nav = root->splitViewController()->contentNavController();
  } else {
    nav = hub->mainNavigationController();
  }
  const DeviceWCPInfo record = *hub->localDevice()->recordAt(0);
  for (uint64_t layout : {0u, 1u, 2u}) {
    auto page = TessaraPasswordViewController::initWithLayoutType(layout, record, {});
    nav->pushViewController(page, false);
    check("password" + std::to_string(layout));
    nav->popViewControllerAnimated(false);
  }
  hub->setCurrLocalDeviceMac(record.mac());
  l->showBindingAlertMsg();
  ASSERT_EQ(driver.alertTag(), LocalDeviceListViewController::kTagBinding);
  check("binding-alert");
  ASSERT_TRUE(driver.answerAlert("UI_BTN_NO"));
  if (auto presented = nav->presentedViewController()) presented->dismissViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  if (auto root = hub->mainRootController()) {
    auto master = std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController());
    for (uint64_t mode : {3u, 1u, 2u}) {
      master->switchViewControllerWithServiceMode(mode, false);
      advance(1.5);
      check("master" + std::to_string(mode));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, LocalListRenders, ::testing::Bool(), idiomName);

}  // namespace
