// The settings page's least form as the device pages open it: its own copy of the dictionary, the
// camera's key and type, a local camera's password, and the tablet page bar.
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraSplitViewController.h"

namespace {

using platform::Value;

struct Bar : PageCTLDelegate {
  std::vector<int64_t> pages;
  void setSegmentEnable(bool, int64_t page, platform::ui::ViewController&) override { pages.push_back(page); }
  void jumpToPage(int64_t, bool, platform::ui::ViewController&) override {}
};

class IPCamSettingTest : public HubOnIdiom {};

TEST_P(IPCamSettingTest, KeepsItsOwnDeviceAndAddressesTheCamera) {
  registerCameraSettingsPages();
  Value cloud = {{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}, {"name", "Hall"}};
  auto page = std::dynamic_pointer_cast<IPCamSetting>(HubPages::make("IPCamSetting"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(Value{{"nibName", "IPCamSetting"}, {"infoDict", cloud}});
  cloud.clear();  // the opener empties its own
  EXPECT_EQ(page->cameraKey(), "T1");
  EXPECT_EQ(page->cameraType(), 2u);
  EXPECT_FALSE(page->devicePassword());
  auto bar = std::make_shared<Bar>();
  page->setPageCTLDelegate(bar);
  auto nav = tablet() ? std::static_pointer_cast<platform::ui::NavigationController>(
                            hub->mainRootController()->splitViewController()->contentNavController())
                      : std::static_pointer_cast<platform::ui::NavigationController>(hub->mainNavigationController());
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(page->title(), "Hall");
  EXPECT_EQ(bar->pages, tablet() ? std::vector<int64_t>{3} : std::vector<int64_t>{});

  IPCamSetting local;
  local.setPageArguments(Value{{"infoDict", {{"mac", "B0:C5:54:00:00:02"}, {"password", "pw"}}}});
  EXPECT_EQ(local.cameraKey(), "B0:C5:54:00:00:02");
  EXPECT_EQ(local.cameraType(), 1u);
  EXPECT_EQ(local.devicePassword(), std::optional<std::string>("pw"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, IPCamSettingTest, ::testing::Bool(), idiomName);

}  // namespace
