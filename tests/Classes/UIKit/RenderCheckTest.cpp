// The render check of CI: the presenter's alert, the progress overlay and a table page, drawn by
// the same code as the ui-render program, on a phone and a tablet.
#include <gtest/gtest.h>

#include "Classes/UIKit/UIKitGallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

struct Shot {
  std::string screen;
  bool tablet;
};

class RenderCheck : public ::testing::TestWithParam<Shot> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
};

TEST_P(RenderCheck, HasTheScreenSizeAndRealContent) {
  auto [screen, tablet] = GetParam();
  auto img = UIKitGallery::render(screen, tablet);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), tablet ? 1024 : 320);
  EXPECT_EQ(img->pixelHeight(), tablet ? 768 : 568);
  auto st = render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 20u) << "a blank or flat picture";
  EXPECT_GT(st.nonBackgroundFraction, 0.02);
  // Fully opaque: the window paints every pixel.
  EXPECT_EQ(img->pixelAt(0, 0).a, 1);
  EXPECT_EQ(img->pixelAt(img->pixelWidth() - 1, img->pixelHeight() - 1).a, 1);
  auto file = platform::paths::temporaryDirectory() / (screen + (tablet ? "_iPad" : "") + ".png");
  ASSERT_TRUE(render::writePNG(*img, file.string()));
  auto back = Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, RenderCheck,
                         ::testing::Values(Shot{"alert", false}, Shot{"alert", true}, Shot{"hud", false},
                                           Shot{"hud", true}, Shot{"table", false}, Shot{"table", true}),
                         [](const auto& info) {
                           return info.param.screen + (info.param.tablet ? "_tablet" : "_phone");
                         });

TEST(RenderCheckContent, TheAlertSitsLightOnADimmedPage) {
  platform::RunLoop::main().useVirtualClock(true);
  auto alert = UIKitGallery::render("alert", false);
  auto table = UIKitGallery::render("table", false);
  ASSERT_TRUE(alert && table);
  Color centre = alert->pixelAt(160, 284);
  EXPECT_GT(centre.r, 0.9);  // the alert's light box
  Color corner = alert->pixelAt(5, 560);
  Color undimmed = table->pixelAt(5, 560);
  EXPECT_LT(corner.r, undimmed.r - 0.2);  // the dimmed page around it
}

TEST(RenderCheckContent, TheHudShowsALightSpinnerOnADarkOverlay) {
  platform::RunLoop::main().useVirtualClock(true);
  auto hud = UIKitGallery::render("hud", false);
  ASSERT_TRUE(hud);
  EXPECT_LT(hud->pixelAt(5, 500).r, 0.3);
  double brightest = 0;
  for (int y = 250; y < 330; ++y)
    for (int x = 120; x < 200; ++x) brightest = std::max(brightest, hud->pixelAt(x, y).r);
  EXPECT_GT(brightest, 0.8);
}

TEST(RenderCheckContent, UnknownScreensAreRefused) {
  EXPECT_FALSE(UIKitGallery::render("nothing", false));
}
