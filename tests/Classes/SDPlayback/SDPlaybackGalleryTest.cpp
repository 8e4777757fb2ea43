// The render check of the SD-card screens, drawn by the same code as the ui-render program: the
// phone's recording list and its settings pages, the tablet's page chain and the clip player on
// both idioms. Each screen has the screen's size and real content, shows what it is about, passes
// the layout check, and its PNG reads back the same.
#include <gtest/gtest.h>

#include <set>

#include "Classes/SDPlayback/PlayBackSettingViewController.h"
#include "Classes/SDPlayback/PlayBackTableViewController.h"
#include "Classes/SDPlayback/SDPlaybackGallery.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  bool tablet;
  const char* shows;  // a text the screen shows, on screen or in its alert (a localisation key or a literal)
};

const Screen kScreens[] = {
    {"playback-days", false, "2026 December 13"},
    {"playback-hours", false, "9:00AM - 10:00AM"},
    {"playback-clips", false, "20261213_095901.mp4"},
    {"playback-clips-baby", false, "Motion Detected"},
    {"playback-delete", false, "PLAYBACK_TABLE_SELECT_ALL"},
    {"playback-empty", false, "PLAYBACK_TABLE_EMPTY_TXT"},
    {"playback-noaccess", false, "SD_ACCESS_ALERT"},
    {"playback-settings", false, "PLAYBACK_SETTING_CELL1_MAIN"},
    {"playback-whenfull", false, "SD_FORMAT_SETTING_CONTINUE"},
    {"playback-format-success", false, "PLAYBACK_SETTING_CELL3_MAIN"},
    {"sdplayback-days", true, "Dec 13 2026"},
    {"sdplayback-days-empty", true, nullptr},
    {"sdplayback-days-noaccess", true, nullptr},
    {"sdplayback-days-format", true, nullptr},
    {"sdplayback-days-settings", true, nullptr},
    {"sdplayback-hours", true, "09:00 AM - 10:00 AM"},
    {"sdplayback-datepicker", true, nullptr},
    {"sdplayback-whenfull", true, nullptr},
    {"sdplayback-format-alert", true, nullptr},
    {"sdplayback-clips", true, "20261213_095901"},
    {"sdplayback-clips-baby", true, "20261213_095901_s"},
    {"sdplayback-remove", true, nullptr},
    {"sdplayback-remove-confirm", true, nullptr},
    {"sdplayback-downloading", false, nullptr},
    {"sdplayback-downloading", true, nullptr},
    {"sdplayback-frame", false, nullptr},
    {"sdplayback-frame", true, nullptr},
    {"sdplayback-failed", false, nullptr},
    {"sdplayback-failed", true, nullptr},
};

class SDPlaybackRenderCheck : public gallery_check::Check<Screen> {
 protected:
  void TearDown() override {
    Application::shared().dismissAllAlerts();
    gallery_check::Check<Screen>::TearDown();
  }
};

// The thumbnails of the clip screens that drew the clip's snapshot (320 x 240), not the
// placeholder.
size_t thumbnailsDrawn(const View& root) {
  size_t drawn = 0;
  std::vector<const View*> stack{&root};
  while (!stack.empty()) {
    const View* v = stack.back();
    stack.pop_back();
    if (auto a = dynamic_cast<const AsyncImageView*>(v); a && !a->isHidden() && !a->isLoading()) {
      for (const auto& s : a->subviews())
        if (auto i = std::dynamic_pointer_cast<ImageView>(s); i && i->image() && i->image()->pixelWidth() == 320) {
          ++drawn;
          break;
        }
      continue;
    }
    for (const auto& s : v->subviews()) stack.push_back(s.get());
  }
  return drawn;
}

// Navigation bar titles shown shorter than their text (the layout check lets a label truncate to
// half its text; a page's title should read whole).
std::vector<std::string> cutTitles(const View& root) {
  std::vector<std::string> cut;
  std::vector<const View*> stack{&root};
  while (!stack.empty()) {
    const View* v = stack.back();
    stack.pop_back();
    if (auto bar = dynamic_cast<const NavigationBar*>(v); bar && !bar->isHidden() && bar->titleLabel()) {
      const auto& t = *bar->titleLabel();
      if (t.font().widthOfText(t.text()) > t.frame().width() + 0.5) cut.push_back(t.text());
    }
    for (const auto& s : v->subviews()) stack.push_back(s.get());
  }
  return cut;
}

TEST_P(SDPlaybackRenderCheck, ScreenSizeRealContentItsSubjectAndLayout) {
  const Screen& screen = GetParam();
  auto window = SDPlaybackGallery::gallery().build(screen.name, screen.tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  if (screen.shows) {
    EXPECT_TRUE(gallery_check::showsText(driver, screen.shows)) << screen.name << " lacks " << screen.shows << "\n"
                                                                << driver.dump();
  }
  const std::string name = screen.name;
  if (name == "playback-clips" || name == "playback-clips-baby" || name == "playback-delete") {
    EXPECT_EQ(thumbnailsDrawn(*window), 4u) << name;
  }
  if (name == "playback-delete") {
    auto list = std::dynamic_pointer_cast<PlayBackTableViewController>(
        std::dynamic_pointer_cast<NavigationController>(window->rootViewController())->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isDeleteMode());
    EXPECT_EQ(list->deleteList().size(), 2u);
  }
  if (name == "playback-format-success") {
    auto page = std::dynamic_pointer_cast<PlayBackSettingViewController>(
        std::dynamic_pointer_cast<NavigationController>(window->rootViewController())->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->finishMark(), "success");
  }
  EXPECT_EQ(cutTitles(*window), std::vector<std::string>{}) << name;
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, screen.tablet);
  gallery_check::expectCleanLayout(*window, *img, gallery_check::checkedName(name, screen.tablet));
  gallery_check::expectPNGReadsBack(*img, name, screen.tablet);
}

INSTANTIATE_TEST_SUITE_P(Screens, SDPlaybackRenderCheck, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return gallery_check::testName(info.param.name, info.param.tablet); });

TEST(SDPlaybackGalleryScreens, EveryScreenCheckedAndUnknownRefused) {
  std::set<std::string> checked;
  for (const auto& s : kScreens) checked.insert(s.name);
  for (const auto& s : SDPlaybackGallery::gallery().screens())
    EXPECT_TRUE(checked.count(s)) << s << " has no render check";
  gallery_check::expectListedAndUnknownRefused(SDPlaybackGallery::gallery(), checked.size());
}

}  // namespace
