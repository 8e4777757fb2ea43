// The render check of the profile pages, the enable-service page and the account creation form,
// drawn by the same code as the ui-render program: each screen on a phone and a tablet has the
// window's size and real content, shows what it is about, and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Account/ProfileGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* shows;   // a text the screen shows (a localisation key or a literal)
  const char* testId;  // a view it must hold (the verification marks), or null
};

using ProfileRenderCheck = gallery_check::Check<std::tuple<Screen, bool>>;

TEST_P(ProfileRenderCheck, WindowSizeRealContentItsSubjectAndNoLayoutFindings) {
  const auto [screen, tablet] = GetParam();
  auto window = ProfileGallery::gallery().build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  const std::string text = platform::localizedString(screen.shows);
  // Headers join a prompt and the address in one label: the text is looked for inside the shown ones.
  const auto holder = driver.find([&](const View& v) {
    return !v.isHidden() && platform::ui::testing::Driver::textOf(v).find(text) != std::string::npos;
  });
  EXPECT_TRUE(holder) << screen.name << " lacks " << text << "\n" << driver.dump();
  if (screen.testId) {
    EXPECT_TRUE(driver.findByTestId(screen.testId)) << screen.name << " lacks " << screen.testId;
  }
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealPicture(*img, static_cast<int>(window->bounds().width()),
                                   static_cast<int>(window->bounds().height()), 8, 0.02);
  gallery_check::expectCleanLayout(*window, *img, gallery_check::checkedName(screen.name, tablet));
  gallery_check::expectPNGReadsBack(*img, screen.name, tablet);
}

const Screen kScreens[] = {
    {"profile", "demo@cloud.test", "profile-verified"},
    {"profile-unverified", "demo@cloud.test", "profile-not-verified"},
    {"profile-settings", "UI_BTN_APPLY", nullptr},
    {"profile-countries", "DE, Germany", nullptr},
    {"profile-change-email", "NEW_EMAIL", nullptr},
    {"profile-change-password", "item_title_enter_pwd", nullptr},
    {"profile-change-device", "PROMPT_DEVICE_PASSWORD_LIMITATION", nullptr},
    {"profile-delete", "del_account_title", nullptr},
    {"profile-enable", "not_create_account", nullptr},
    {"profile-create", "desc_account_promotion", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Screens, ProfileRenderCheck,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()), [](const auto& info) {
                           return gallery_check::testName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

TEST(ProfileGalleryScreens, ListedAndUnknownRefused) {
  gallery_check::expectListedAndUnknownRefused(ProfileGallery::gallery(), std::size(kScreens));
}

}  // namespace
