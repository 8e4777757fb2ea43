// The render check of the live view's overlays and sub menus, drawn by the same code as the
// ui-render program: each screen on a phone and a tablet has the screen's size and real content
// (no picture drawn as a neutral shape), shows its subject, and keeps its texts inside their boxes.
#include <gtest/gtest.h>

#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/LiveViewGallery.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct GalleryScreen {
  const char* name;
  const char* shows;   // a text the screen shows (a localisation key or a literal), or null
  const char* testId;  // a view the screen must show, or null
  bool menu;           // an icon sub menu: one selected and one warning-marked button
};

const GalleryScreen kGalleryScreens[] = {
    {"liveview-strip", "25°C", "sdImg", false},
    {"liveview-connecting", "TSI_EVENT_CAM_TWOWAY_RECORDING", "connectingView", false},
    {"liveview-privacy", "privacy_mode_activated", "privacyView", false},
    {"liveview-info", "Bit Rate: 812.4 kbps", "infoView", false},
    {"liveview-submenu-resolution", nullptr, "liveview_sub_720p", true},
    {"liveview-submenu-fisheye", nullptr, "liveview_sub_2p", true},
    {"liveview-submenu-ptmode", nullptr, "liveview_sub_pt", true},
    {"liveview-submenu-nightview", nullptr, "liveview_sub_nightview_night", true},
    {"liveview-submenu-whitelight", nullptr, "liveview_sub_whitelight_auto", true},
    {"liveview-submenu-brightness", nullptr, "subMenuSlider", false},
    {"liveview-featurebar", nullptr, "liveview_control_pt_gesture_normal", false},
    {"liveview-featurebar-full", nullptr, "liveview_control_pt_preset_normal", false},
    {"liveview-ptpad", nullptr, "liveview_point_button", false},
    {"liveview-ptpad-full", nullptr, "liveview_direct_ion_upleft", false},
    {"liveview-ptmini", nullptr, "ptMiniature", false},
    {"liveview-presets", "Garden", "presetListView", false},
    {"liveview-presets-full", "Terrace", "presetListView", false},
    {"liveview-lullaby-playing", "Brahms Lullaby.mp3", "lullabyAction", false},
    {"liveview-lullaby-sd", "Quiet Forest", "lullabySongList", false},
    {"liveview-lullaby-full", "Brahms Lullaby.mp3", "lullabyPanelView", false},
    {"liveview-sdmusic", "2. Sea & Stars 100%", "sdMusicTable", false},
};

using LiveViewRenderCheck = gallery_check::Check<std::tuple<GalleryScreen, bool>>;

// Every picture in the tree, from image views and buttons.
std::vector<ImagePtr> picturesIn(platform::ui::testing::Driver& driver) {
  std::vector<ImagePtr> out;
  for (const auto& v : driver.findAll([](const View& x) { return !x.isHidden(); })) {
    if (auto iv = std::dynamic_pointer_cast<ImageView>(v); iv && iv->image()) out.push_back(iv->image());
    if (auto b = std::dynamic_pointer_cast<Button>(v)) {
      if (auto bg = b->currentBackgroundImage()) out.push_back(bg);
      if (auto fg = b->currentImage()) out.push_back(fg);
    }
    if (auto s = std::dynamic_pointer_cast<Slider>(v)) {
      if (s->minimumValueImage()) out.push_back(s->minimumValueImage());
      if (s->maximumValueImage()) out.push_back(s->maximumValueImage());
    }
  }
  return out;
}

TEST_P(LiveViewRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = LiveViewGallery::gallery().build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  if (screen.shows) {
    const std::string text = platform::localizedString(screen.shows);
    EXPECT_TRUE(driver.findByText(text)) << screen.name << " lacks " << text << "\n" << driver.dump();
  }
  if (screen.testId) {
    auto v = driver.findByTestId(screen.testId);
    ASSERT_TRUE(v) << screen.name << "\n" << driver.dump();
    EXPECT_FALSE(v->isHidden());
    const Rect r = v->convertRectToView(v->bounds(), nullptr);
    EXPECT_TRUE(window->bounds().contains({r.midX(), r.midY()})) << screen.name << " shows it off screen";
  }
  if (screen.menu) {
    size_t selected = 0, marked = 0;
    for (const auto& b : driver.findAllOf<Button>()) {
      selected += b->isSelected();
      marked += UIButton_TessaraFeatureButton::status(*b);
    }
    EXPECT_EQ(selected, 1u);
    EXPECT_EQ(marked, 1u);
  }
  const auto pictures = picturesIn(driver);
  EXPECT_GE(pictures.size(), 1u) << "the live picture at least";
  for (const auto& p : pictures) EXPECT_FALSE(p->isPlaceholder()) << p->name() << " is drawn as a neutral shape";
  // Texts fit their labels: a single line within the width, wrapped lines within the height.
  for (const auto& l : driver.findAllOf<Label>()) {
    if (l->isHidden() || l->text().empty() || l->bounds().width() <= 0) continue;
    const Size need = l->textSizeWithin(l->bounds().width());
    if (l->numberOfLines() == 1)
      EXPECT_LE(l->font().widthOfText(l->text()), l->bounds().width() + 0.5) << l->text();
    else
      EXPECT_LE(need.height, std::max(l->bounds().height(), l->font().lineHeight()) + 0.5) << l->text();
  }

  // The feature bar of a camera whose firmware lags its model: its pan/tilt buttons carry the mark.
  if (std::string(screen.name).starts_with("liveview-featurebar") && !tablet) {
    size_t marked = 0;
    for (const auto& b : driver.findAllOf<Button>()) marked += UIButton_TessaraFeatureButton::status(*b);
    EXPECT_EQ(marked, 2u);
  }

  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  // A full-screen phone page lies in landscape.
  const bool landscape = !tablet && std::string(screen.name).ends_with("-full");
  gallery_check::expectRealPicture(*img,
                                   tablet      ? 1024
                                   : landscape ? 568
                                               : 320,
                                   tablet      ? 768
                                   : landscape ? 320
                                               : 568,
                                   20, 0.03);
  gallery_check::expectPNGReadsBack(*img, screen.name, tablet);
}

INSTANTIATE_TEST_SUITE_P(Screens, LiveViewRenderCheck,
                         ::testing::Combine(::testing::ValuesIn(kGalleryScreens), ::testing::Bool()),
                         [](const auto& info) {
                           return gallery_check::testName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

TEST(LiveViewGalleryScreens, ListedAndUnknownRefused) {
  gallery_check::expectListedAndUnknownRefused(LiveViewGallery::gallery(), std::size(kGalleryScreens));
}

}  // namespace
