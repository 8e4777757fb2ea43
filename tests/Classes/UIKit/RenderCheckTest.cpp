// The render check of CI: the presenter's alert, the progress overlay and a table page, drawn by
// the same code as the ui-render program, on a phone and a tablet.
#include <gtest/gtest.h>

#include "Classes/UIKit/UIKitGallery.h"
#include "Classes/UIKit/ViewsGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

struct Shot {
  std::string screen;
  bool tablet;
};

using RenderCheck = gallery_check::Check<Shot>;

TEST_P(RenderCheck, HasTheScreenSizeAndRealContent) {
  auto [screen, tablet] = GetParam();
  auto img = UIKitGallery::gallery().render(screen, tablet);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet, 20, 0.02);
  // Fully opaque: the window paints every pixel.
  EXPECT_EQ(img->pixelAt(0, 0).a, 1);
  EXPECT_EQ(img->pixelAt(img->pixelWidth() - 1, img->pixelHeight() - 1).a, 1);
  gallery_check::expectPNGReadsBack(*img, screen, tablet);
}

INSTANTIATE_TEST_SUITE_P(Screens, RenderCheck,
                         ::testing::Values(Shot{"alert", false}, Shot{"alert", true}, Shot{"hud", false},
                                           Shot{"hud", true}, Shot{"table", false}, Shot{"table", true}),
                         [](const auto& info) {
                           return gallery_check::testName(info.param.screen, info.param.tablet);
                         });

TEST(RenderCheckContent, TheAlertSitsLightOnADimmedPage) {
  gallery_check::start();
  auto alert = UIKitGallery::gallery().render("alert", false);
  auto table = UIKitGallery::gallery().render("table", false);
  ASSERT_TRUE(alert && table);
  Color centre = alert->pixelAt(160, 284);
  EXPECT_GT(centre.r, 0.9);  // the alert's light box
  Color corner = alert->pixelAt(5, 560);
  Color undimmed = table->pixelAt(5, 560);
  EXPECT_LT(corner.r, undimmed.r - 0.2);  // the dimmed page around it
}

TEST(RenderCheckContent, TheHudShowsALightSpinnerOnADarkOverlay) {
  gallery_check::start();
  auto hud = UIKitGallery::gallery().render("hud", false);
  ASSERT_TRUE(hud);
  EXPECT_LT(hud->pixelAt(5, 500).r, 0.3);
  double brightest = 0;
  for (int y = 250; y < 330; ++y)
    for (int x = 120; x < 200; ++x) brightest = std::max(brightest, hud->pixelAt(x, y).r);
  EXPECT_GT(brightest, 0.8);
}

TEST(RenderCheckContent, UnknownScreensAreRefused) {
  gallery_check::expectListedAndUnknownRefused(UIKitGallery::gallery(), 3 + ViewsGallery::screens().size());
}
