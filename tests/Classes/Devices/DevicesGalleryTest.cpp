// The render check of the device lists' cell and hints, drawn by the same code as the ui-render
// program and the application's run: each screen on a phone and a tablet has the screen's size and
// real content, and shows what it is about (a percentage, the overlay, the prompt, the hint).
#include <gtest/gtest.h>

#include "Classes/Devices/DevicesGallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* phoneShows;   // a text the phone screen shows (a localisation key or a literal), or null
  const char* testIdShown;  // a view the screen must hold, or null
};

class DevicesRenderCheck : public ::testing::TestWithParam<std::tuple<Screen, bool>> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
  void TearDown() override { Application::shared().reset(); }
};

TEST_P(DevicesRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = DevicesGallery::build(screen.name, tablet);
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
  EXPECT_EQ(img->pixelWidth(), tablet ? 1024 : 320);
  EXPECT_EQ(img->pixelHeight(), tablet ? 768 : 568);
  const auto st = render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 20u) << "a blank or flat picture";
  EXPECT_GT(st.nonBackgroundFraction, 0.03);
  const auto file =
      platform::paths::temporaryDirectory() / (std::string(screen.name) + (tablet ? "_iPad" : "") + ".png");
  ASSERT_TRUE(render::writePNG(*img, file.string()));
  auto back = Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0);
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
                           std::string n = std::get<0>(info.param).name;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n + (std::get<1>(info.param) ? "_tablet" : "_phone");
                         });

TEST(DevicesGalleryScreens, ListedAndUnknownRefused) {
  EXPECT_EQ(DevicesGallery::screens().size(), std::size(kScreens));
  EXPECT_FALSE(DevicesGallery::render("nothing", false));
}

TEST(DevicesGalleryScreens, NotInstalledOverlayOnlyOnTheLaterApplications) {
  platform::RunLoop::main().useVirtualClock(true);
  auto window = DevicesGallery::build("devicelist-apps", false);
  platform::ui::testing::Driver driver(window);
  size_t overlays = driver.findAll([](const View& v) { return v.testId() == "readyForInstall"; }).size();
  EXPECT_EQ(overlays, 5u) << "eight applications, three installed";
  Application::shared().reset();
}

}  // namespace
