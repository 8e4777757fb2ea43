// The render check of the device lists' cell and hints, drawn by the same code as the ui-render
// program and the application's run: each screen on a phone and a tablet has the screen's size and
// real content, and shows what it is about (a percentage, the overlay, the prompt, the hint).
#include <gtest/gtest.h>

#include "Classes/Devices/DevicesGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* phoneShows;   // a text the phone screen shows (a localisation key or a literal), or null
  const char* testIdShown;  // a view the screen must hold, or null
};

using DevicesRenderCheck = gallery_check::Check<std::tuple<Screen, bool>>;

TEST_P(DevicesRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = DevicesGallery::gallery().build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  if (screen.phoneShows) {
    const std::string text = platform::localizedString(screen.phoneShows);
    EXPECT_TRUE(driver.findByText(text)) << screen.name << " lacks " << text << "\n" << driver.dump();
  }
  if (screen.testIdShown) {
    auto v = driver.findByTestId(screen.testIdShown);
    ASSERT_TRUE(v) << screen.name << "\n" << driver.dump();
    EXPECT_FALSE(v->isHidden());
  }
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet, 20, 0.03);
  gallery_check::expectPNGReadsBack(*img, screen.name, tablet);
}

const Screen kScreens[] = {
    {"devicelist-rows", "42%", "fwSpinner"},
    {"devicelist-features", "TABLE_CELL_NAME_LIVE", "feature_camera"},
    {"devicelist-apps", "Tessara Music", "readyForInstall"},
    {"devicelist-empty", "PROMPT_SWITCH_TO_WIFI", "btAddCamera"},
    {"devicelist-nodevice", "PROMPT_ADD_CAMERAS", "ivArrow"},
    {"devicelist-nodevice-cloud", "ALERT_NVR_NO_DEVICE", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Screens, DevicesRenderCheck,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()), [](const auto& info) {
                           return gallery_check::testName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

TEST(DevicesGalleryScreens, ListedAndUnknownRefused) {
  gallery_check::expectListedAndUnknownRefused(DevicesGallery::gallery(), std::size(kScreens));
}

TEST(DevicesGalleryScreens, NotInstalledOverlayOnlyOnTheLaterApplications) {
  platform::RunLoop::main().useVirtualClock(true);
  auto window = DevicesGallery::gallery().build("devicelist-apps", false);
  platform::ui::testing::Driver driver(window);
  size_t overlays = driver.findAll([](const View& v) { return v.testId() == "readyForInstall"; }).size();
  EXPECT_EQ(overlays, 5u) << "eight applications, three installed";
  Application::shared().reset();
}

}  // namespace
