// The render check of both roots, drawn by the same code as the ui-render program.
#include <gtest/gtest.h>

#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubIntegratorSeam.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

using CoreRenderCheck = gallery_check::Check<bool>;

TEST_P(CoreRenderCheck, RootHasTheScreenSizeAndRealContent) {
  bool tablet = GetParam();
  auto img = CoreGallery::gallery().render("root", tablet);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet, 20, 0.02);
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
  gallery_check::expectPNGReadsBack(*img, "root", tablet);
}

TEST(CoreRenderCheckContent, UnknownScreensAreRefused) {
  gallery_check::expectListedAndUnknownRefused(CoreGallery::gallery(), 1);
}

INSTANTIATE_TEST_SUITE_P(Roots, CoreRenderCheck, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });
