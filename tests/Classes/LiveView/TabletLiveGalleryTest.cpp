// The tablet live page's screens at 1024 x 768 as ui-render draws them: each shows its subject
// (what a person sees on the drawn picture: texts, pictures, the views that show), passes the layout
// check (no clipped or overlapping text), and its PNG reads back the same.
#include <gtest/gtest.h>

#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/TabletLiveGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct TabletScreen {
  const char* name;
  const char* text;     // a text the drawn screen shows (a localisation key or a literal), or null
  const char* shown;    // a view (test id) that shows, or null
  const char* hidden;   // a view (test id) that is there but does not show, or null
  int64_t alertTag;     // the alert over the screen, 0: none
};

const TabletScreen kTabletScreens[] = {
    {"tabletlive-connecting", nullptr, "live-connecting", nullptr, 0},
    {"tabletlive-streaming", "Front door", "live-picture", nullptr, 0},
    {"tabletlive-fullscreen", nullptr, "live-toolbar", nullptr, 0},
    {"tabletlive-channel", "Driveway", "live-picture", nullptr, 0},
    {"tabletlive-tile", nullptr, "live-picture", nullptr, 0},
    {"tabletlive-privacy", nullptr, "live-privacy", nullptr, 0},
    {"tabletlive-countdown", "Timeout:  45 sec", "live-relay-help", "live-relay-resume", 0},
    {"tabletlive-cameradata", nullptr, "live-toolbar", nullptr, 0},
    {"tabletlive-info", "Resolution: 320 x 240", "live-info", nullptr, 0},
    {"tabletlive-indicators", nullptr, "live-temperature", nullptr, 0},
    {"tabletlive-privacyevent", nullptr, "live-privacy", nullptr, 0},
    // A sub menu open beside the list (night view) and in full screen (resolution). Tiles and
    // recorder channels have no sub-menu buttons.
    {"tabletlive-submenu", nullptr, "liveview_sub_nightview_night", nullptr, 0},
    {"tabletlive-fullsubmenu", nullptr, "liveview_sub_720p", nullptr, 0},
    {"tabletlive-fullbarshidden", nullptr, "live-picture", "live-toolbar", 0},
    {"tabletlive-lullaby", nullptr, "lullabyPanelView", nullptr, 0},
    {"tabletlive-relayhelp", "Timeout:  45 sec", "live-relay-help-text", nullptr, 0},
    {"tabletlive-saved", "IPCAMLIVEVC_SNAPSHOT_SAVED", "live-label", nullptr, 0},
    {"tabletlive-recording", "0:42", "live-recording-display", nullptr, 0},
    {"multiview-streaming", nullptr, nullptr, nullptr, 0},
    {"multiview-offline", "offline", nullptr, nullptr, 0},
    {"tabletlive-relayexpired", "RELAYTIMER_EXPIRE", "live-relay-resume", nullptr, IPCamLiveVC::kTagRelayExpired},
};

[[maybe_unused]] void PrintTo(const TabletScreen& s, std::ostream* os) {
  *os << s.name;
}

using TabletLiveRenderCheck = gallery_check::Check<TabletScreen>;

// The view and all its ancestors show, and it lies on the screen.
bool showsOnScreen(const std::shared_ptr<View>& v, const Window& window) {
  for (auto p = v; p; p = p->superview())
    if (p->isHidden() || p->alpha() <= 0.01) return false;
  const Rect r = v->convertRectToView(v->bounds(), nullptr);
  return window.bounds().contains({r.midX(), r.midY()});
}

TEST_P(TabletLiveRenderCheck, ShowsItsSubjectLegiblyAt1024x768) {
  const TabletScreen screen = GetParam();
  auto window = TabletLiveGallery::gallery().build(screen.name, true);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, true);

  if (screen.text) {
    const std::string text = platform::localizedString(screen.text);
    EXPECT_TRUE(layout::shownOn(*window).hasText(text)) << screen.name << " does not show " << text << "\n"
                                                        << driver.dump();
  }
  if (screen.shown) {
    auto v = driver.findByTestId(screen.shown);
    ASSERT_TRUE(v) << screen.name << "\n" << driver.dump();
    EXPECT_TRUE(showsOnScreen(v, *window)) << screen.name << ": " << screen.shown << " does not show";
  }
  if (screen.hidden) {
    auto v = driver.findByTestId(screen.hidden);
    ASSERT_TRUE(v) << screen.name;
    EXPECT_FALSE(showsOnScreen(v, *window)) << screen.name << ": " << screen.hidden << " shows";
  }
  if (screen.alertTag != 0) {
    EXPECT_EQ(driver.alertTag(), screen.alertTag) << screen.name;
  } else {
    EXPECT_FALSE(driver.hasAlert()) << screen.name << ": " << driver.alertMessage();
  }
  gallery_check::expectCleanLayout(*window, *img, gallery_check::checkedName(screen.name, true));
  gallery_check::expectPNGReadsBack(*img, screen.name, true);
}

INSTANTIATE_TEST_SUITE_P(Screens, TabletLiveRenderCheck, ::testing::ValuesIn(kTabletScreens),
                         [](const auto& info) { return gallery_check::testName(info.param.name); });

TEST(TabletLiveGalleryScreens, EveryScreenIsCheckedAndUnknownOnesAreRefused) {
  const auto screens = TabletLiveGallery::gallery().screens();
  ASSERT_EQ(screens.size(), std::size(kTabletScreens));
  for (size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(screens[i], kTabletScreens[i].name);
  EXPECT_FALSE(TabletLiveGallery::gallery().build("tabletlive-nothing", true));
}

// A fading message on the picture ("Saved!") stays readable for its time and goes then; a newer
// message is not taken away by an older one's end.
TEST(TabletLiveFadeMessage, StaysForItsTimeThenGoesUnlessReplaced) {
  platform::RunLoop::main().useVirtualClock(true);
  const platform::Value camera{{"korvono", "TSDEMO01"}, {"mac", "B0:C5:54:0D:E0:01"}, {"name", "Front door"}};
  auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", camera, IPCamLiveVC::kModePage, 3, false, 300, 300);
  page->view();
  ASSERT_TRUE(page->_liveLabel);
  auto& label = *page->_liveLabel;
  auto& loop = platform::RunLoop::main();
  page->showFadeMessage("Saved!", 0, Color::white());
  EXPECT_FALSE(label.isHidden());
  EXPECT_EQ(label.alpha(), 1);
  loop.advanceSeconds(1.9);
  EXPECT_EQ(label.alpha(), 1) << "shown for 2 s";
  loop.advanceSeconds(0.2);
  EXPECT_EQ(label.alpha(), 0) << "gone after 2 s";
  page->showFadeMessage("Saved!", 0, Color::white());
  loop.advanceSeconds(1.5);
  page->showFadeMessage("Recording", 10, Color::white());
  loop.advanceSeconds(1.0);
  EXPECT_EQ(label.text(), "Recording");
  EXPECT_EQ(label.alpha(), 1) << "the first message's end does not take the second away";
  loop.advanceSeconds(9.1);
  EXPECT_EQ(label.alpha(), 0);
  page.reset();
  loop.advanceSeconds(1);
  Application::shared().reset();
}

}  // namespace
