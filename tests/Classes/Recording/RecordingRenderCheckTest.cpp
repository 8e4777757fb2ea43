// The timeline screens drawn by the same code as the ui-render program, on a phone and a tablet:
// every screen has real content and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Recording/RecordingGallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

class RecordingRenderCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
};

TEST_P(RecordingRenderCheck, EveryScreenHasContentAndPassesTheLayoutCheck) {
  const bool tablet = GetParam();
  for (const auto& screen : RecordingGallery::screens()) {
    auto window = RecordingGallery::build(screen, tablet);
    ASSERT_TRUE(window) << screen;
    auto img = render::renderView(*window, 1);
    ASSERT_TRUE(img) << screen;
    EXPECT_EQ(img->pixelWidth(), tablet ? 1024 : 320) << screen;
    auto st = render::statsOf(*img);
    EXPECT_GT(st.distinctColors, 20u) << screen;
    const auto findings = layout::AllowList::standard().filter(std::string(tablet ? "tablet/" : "phone/") + screen,
                                                               layout::check(*window, img.get(), 1, layout::Options{}));
    for (const auto& f : findings) ADD_FAILURE() << screen << ": " << f.line();
    platform::ui::Application::shared().reset();
  }
}

TEST(RecordingRenderCheckContent, UnknownScreensAreRefused) {
  EXPECT_FALSE(RecordingGallery::render("nothing", false));
}

INSTANTIATE_TEST_SUITE_P(Idioms, RecordingRenderCheck, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });
