// The render check of the shared views: each state drawn by the same code as the ui-render program.
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/UIKit/UIKitGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct ViewShot {
  std::string screen;
  bool tablet;
};

// The panel's cyan-blue buttons (the stretched one-colour image shades towards its edges).
bool bluish(Color c) {
  return c.b > c.r + 0.3 && c.g > c.r + 0.2;
}

bool nearColor(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

class ViewsRenderCheck : public gallery_check::Check<ViewShot> {
 protected:
  void TearDown() override {
    platform::RunLoop::main().runUntilIdle();
    gallery_check::Check<ViewShot>::TearDown();
  }
};

TEST_P(ViewsRenderCheck, DrawsRealContent) {
  auto [screen, tablet] = GetParam();
  auto img = UIKitGallery::gallery().render(screen, tablet);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet, 20, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewsRenderCheck,
                         ::testing::Values(ViewShot{"panel", false}, ViewShot{"panel", true}, ViewShot{"picker", false},
                                           ViewShot{"picker", true}, ViewShot{"strip", false},
                                           ViewShot{"suggestion", false}, ViewShot{"picture", false},
                                           ViewShot{"picture", true}),
                         [](const auto& info) {
                           return gallery_check::testName(info.param.screen, info.param.tablet);
                         });

TEST(ViewsRenderContent, PanelButtonsAndStripColoursAreOnScreen) {
  gallery_check::start();
  auto phone = UIKitGallery::gallery().render("panel", false);
  ASSERT_TRUE(phone);
  // The first button: 10 + 92 / 2 across, 5 points below its top (568 - 60 + 10) (the tablet: 50 + 209 / 2).
  EXPECT_TRUE(bluish(phone->pixelAt(56, 523)));   // above the title text
  EXPECT_FALSE(bluish(phone->pixelAt(56, 490)));  // above the panel: the page
  auto tablet = UIKitGallery::gallery().render("panel", true);
  ASSERT_TRUE(tablet);
  EXPECT_TRUE(bluish(tablet->pixelAt(154, 768 - 80 + 40)));
  auto strip = UIKitGallery::gallery().render("strip", false);
  ASSERT_TRUE(strip);
  EXPECT_TRUE(nearColor(strip->pixelAt(5, 64 + 5), Color::rgba(0.886, 0.906, 0.929)));
}

TEST(ViewsRenderContent, LoadedPictureIsDrawnToFitItsCover) {
  gallery_check::start();
  auto shot = UIKitGallery::gallery().render("picture", false);
  ASSERT_TRUE(shot);
  // The cover is 280 x 210 at (20, 100) of the page, below the 44-point bar: the 4:3 picture
  // fills it, sky above grass.
  const double top = 144;
  const Color sky = shot->pixelAt(160, static_cast<int>(top + 40));
  const Color grass = shot->pixelAt(160, static_cast<int>(top + 200));
  EXPECT_GT(sky.b, sky.r + 0.3) << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(grass.g, grass.b + 0.2) << grass.r << "," << grass.g << "," << grass.b;
  // Below the cover: the page again.
  const Color below = shot->pixelAt(160, static_cast<int>(top + 230));
  EXPECT_FALSE(below.g > below.b + 0.2 && below.g > below.r + 0.2);
}

}  // namespace
