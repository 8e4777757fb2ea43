// The timeline screens drawn by the same code as the ui-render program, on a phone and a tablet:
// every screen has real content and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Recording/RecordingGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

using RecordingRenderCheck = gallery_check::Check<bool>;

TEST_P(RecordingRenderCheck, EveryScreenHasContentAndPassesTheLayoutCheck) {
  const bool tablet = GetParam();
  for (const auto& screen : RecordingGallery::gallery().screens()) {
    SCOPED_TRACE(screen);
    auto window = RecordingGallery::gallery().build(screen, tablet);
    ASSERT_TRUE(window);
    auto img = render::renderView(*window, 1);
    ASSERT_TRUE(img);
    gallery_check::expectRealScreen(*img, tablet);
    gallery_check::expectCleanLayout(*window, *img, gallery_check::checkedName(screen, tablet));
    platform::ui::Application::shared().reset();
  }
}

TEST(RecordingRenderCheckContent, UnknownScreensAreRefused) {
  EXPECT_FALSE(RecordingGallery::gallery().render("nothing", false));
}

INSTANTIATE_TEST_SUITE_P(Idioms, RecordingRenderCheck, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });
