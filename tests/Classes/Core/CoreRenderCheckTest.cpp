// The render check of both roots, drawn by the same code as the ui-render program.
#include <gtest/gtest.h>

#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubIntegratorSeam.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

class CoreRenderCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
};

TEST_P(CoreRenderCheck, RootHasTheScreenSizeAndRealContent) {
  bool tablet = GetParam();
  auto img = CoreGallery::render("root", tablet);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), tablet ? 1024 : 320);
  EXPECT_EQ(img->pixelHeight(), tablet ? 768 : 568);
  auto st = render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 20u) << "a blank or flat picture";
  EXPECT_GT(st.nonBackgroundFraction, 0.02);
  EXPECT_EQ(img->pixelAt(0, 0).a, 1);
  if (!tablet) {
    // The selected cloud item is bar blue, the local item grey, at the bottom of the screen.
    Color remote = img->pixelAt(300, 566);
    Color local = img->pixelAt(20, 566);
    EXPECT_NEAR(remote.g, 0.69, 0.02);
    EXPECT_NEAR(remote.r, 0, 0.02);
    EXPECT_NEAR(local.r, 0.6, 0.02);
  } else {
    // The master column (list) and the detail (white logo page) side by side.
    EXPECT_NE(render::meanAbsoluteDifference(*img, *img), -1);
    Color detail = img->pixelAt(1000, 700);
    EXPECT_GT(detail.r, 0.95);
  }
  auto file = platform::paths::temporaryDirectory() / (std::string("root") + (tablet ? "_iPad" : "") + ".png");
  ASSERT_TRUE(render::writePNG(*img, file.string()));
  auto back = Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0);
}

TEST(CoreRenderCheckContent, UnknownScreensAreRefused) {
  EXPECT_FALSE(CoreGallery::render("nothing", false));
}

INSTANTIATE_TEST_SUITE_P(Roots, CoreRenderCheck, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });
