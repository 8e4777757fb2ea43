// The multi view drawn at 1024 x 768 in landscape, as ui-render draws it: a page of four streaming
// tiles with the focused tile's blue border and each tile its own camera's picture; a page with an
// offline camera's message and a camera's privacy cover. The drawing is checked where it shows the
// page's state (borders, pictures, cover) and for texts inside their boxes.
#include <gtest/gtest.h>

#include <set>

#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/TabletLiveGallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

class MultiViewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
  void TearDown() override { Application::shared().reset(); }
  static bool near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
  }
  // The picture drawn and written as a PNG that reads back the same.
  static std::shared_ptr<Image> draw(Window& window, const std::string& stem) {
    window.layoutIfNeeded();
    auto img = render::renderView(window, 1);
    EXPECT_TRUE(img);
    if (!img) return nullptr;
    EXPECT_EQ(img->pixelWidth(), 1024);
    EXPECT_EQ(img->pixelHeight(), 768);
    const auto file = platform::paths::temporaryDirectory() / (stem + ".png");
    EXPECT_TRUE(render::writePNG(*img, file.string()));
    auto back = Image::fromPNGFile(file.string());
    EXPECT_TRUE(back);
    if (back) {
      EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0);
    }
    return img;
  }
};

TEST_F(MultiViewRender, FourStreamingTilesWithTheFocusedBorder) {
  auto window = TabletLiveGallery::gallery().build("multiview-streaming", true);
  ASSERT_TRUE(window);
  const auto img = draw(*window, "multiview-streaming");
  ASSERT_TRUE(img);
  // Borders: 2 points around each 400 x 300 tile, the scroll area starting under the title bar.
  const int top = 64 + 33, left = 103;
  const int xs[] = {left, left + 414}, ys[] = {top, top + 314};
  std::set<uint32_t> centres;
  for (int slot = 0; slot < 4; ++slot) {
    const int x = xs[slot % 2], y = ys[slot / 2];
    const Color edge = img->pixelAt(x + 1, y + 150);
    EXPECT_TRUE(near(edge, slot == 0 ? IPCamMultiViewVC::focusedBorderColor() : IPCamMultiViewVC::otherBorderColor()))
        << "border of slot " << slot;
    const Color c = img->pixelAt(x + 2 + 60, y + 2 + 40);
    centres.insert((static_cast<uint32_t>(c.r * 255) << 16) | (static_cast<uint32_t>(c.g * 255) << 8) |
                   static_cast<uint32_t>(c.b * 255));
  }
  EXPECT_EQ(centres.size(), 4u) << "each tile shows its own camera's picture";
  const auto shown = layout::shownOn(*window);
  EXPECT_TRUE(shown.hasText(platform::localizedString("IPCAMMULTIVIEW_TITLE")));
  EXPECT_TRUE(shown.hasPicture("device_menu_native_multiview_mute_focus"));
}

TEST_F(MultiViewRender, OfflineAndPrivacyTiles) {
  auto window = TabletLiveGallery::gallery().build("multiview-offline", true);
  ASSERT_TRUE(window);
  const auto img = draw(*window, "multiview-offline");
  ASSERT_TRUE(img);
  const int top = 64 + 33, left = 103;
  // No focus: every border grey. The privacy tile (bottom left) is covered in black.
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_TRUE(near(img->pixelAt((slot % 2 ? left + 414 : left) + 1, (slot / 2 ? top + 314 : top) + 150),
                     IPCamMultiViewVC::otherBorderColor()))
        << slot;
  EXPECT_TRUE(near(img->pixelAt(left + 60, top + 314 + 60), Color::black()));
  EXPECT_TRUE(layout::shownOn(*window).hasText("offline")) << "the offline camera's tile says so";
}

}  // namespace

namespace {

// A pinch on a tile zooms that tile's picture only: the pages of tiles stay where they are.
TEST_F(MultiViewRender, PinchZoomsOneTilesPicture) {
  auto window = TabletLiveGallery::gallery().build("multiview-streaming", true);
  ASSERT_TRUE(window);
  window->layoutIfNeeded();
  platform::ui::testing::Driver driver(window);
  std::vector<std::shared_ptr<ScrollView>> pictures;
  for (const auto& v : driver.findAll([](const View& x) { return x.testId() == "live-picture"; }))
    if (auto s = std::dynamic_pointer_cast<ScrollView>(v->superview()))
      pictures.push_back(s);
  ASSERT_GE(pictures.size(), 2u);
  ASSERT_TRUE(driver.pinch(pictures[0], 2)) << driver.lastError();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_GT(pictures[0]->zoomScale(), 1.5);
  for (size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i]->zoomScale(), 1) << "tile " << i;
  Application::shared().reset();
}

}  // namespace
