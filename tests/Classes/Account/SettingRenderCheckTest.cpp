// Render checks of the application menu and its pages, drawn from the real pages on the real hub
// against the simulated home network: the menu signed in and out (phone and tablet, the tablet's
// hint page beside it), the settings page, the push switches with a camera that does not offer
// the service, and the about page. Each picture has the screen's size, real content and passes
// the layout check; it is kept as a PNG.
#include "SettingMenuFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"

namespace accounttests {
namespace {

using Menu = SettingTableViewController;

class SettingRenders : public SettingMenuHome {
 protected:
  void check(const std::string& state) {
    SCOPED_TRACE(state);
    driver->advance(1);
    window->layoutIfNeeded();
    auto img = render::renderView(*window);
    ASSERT_TRUE(img);
    const Rect screen = window->bounds();
    EXPECT_EQ(img->pixelWidth(), static_cast<int>(screen.width()));
    EXPECT_EQ(img->pixelHeight(), static_cast<int>(screen.height()));
    const auto st = render::statsOf(*img);
    EXPECT_GT(st.distinctColors, 8u) << "a blank or flat picture";
    EXPECT_GT(st.nonBackgroundFraction, 0.02);
    const std::string name = std::string(tablet() ? "tablet/" : "phone/") + "setting-" + state;
    const auto findings =
        layout::AllowList::standard().filter(name, layout::check(*window, img.get(), 1));
    for (const auto& f : findings) ADD_FAILURE() << name << ": " << f.line();
    const auto file =
        platform::paths::temporaryDirectory() / ("setting-" + state + (tablet() ? "-tablet" : "") + ".png");
    EXPECT_TRUE(render::writePNG(*img, file.string()));
  }
};

TEST_P(SettingRenders, MenuSignedOutAndInWithItsPages) {
  start(tablet());
  openMenu(true);
  check(tablet() ? "menu-signedout-hint" : "menu-signedout");
  menu()->onClickBackButton();
  driver->advance(1);
  signInToHome();
  openMenu(false);
  check("menu");
  tapRow(Menu::kSettings);
  check("settings");
  backToMenu();
  // One camera that does not offer the service: its row greyed out.
  Value* camera = cloudCamera();
  ASSERT_TRUE(camera);
  const Value kept = *camera;
  (*camera)["push_enable"] = "0";
  tapRow(Menu::kPush);
  check("push-unavailable");
  *camera = kept;
  backToMenu();
  tapRow(Menu::kAbout);
  check("about");
}

INSTANTIATE_TEST_SUITE_P(Idioms, SettingRenders, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
