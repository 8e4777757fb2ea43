// The render check of the profile pages, the enable-service page and the account creation form,
// drawn by the same code as the ui-render program: each screen on a phone and a tablet has the
// window's size and real content, shows what it is about, and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Account/ProfileGallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* shows;   // a text the screen shows (a localisation key or a literal)
  const char* testId;  // a view it must hold (the verification marks), or null
};

class ProfileRenderCheck : public ::testing::TestWithParam<std::tuple<Screen, bool>> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
  }
  void TearDown() override { Application::shared().reset(); }
};

TEST_P(ProfileRenderCheck, WindowSizeRealContentItsSubjectAndNoLayoutFindings) {
  const auto [screen, tablet] = GetParam();
  auto window = ProfileGallery::build(screen.name, tablet);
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
  EXPECT_EQ(img->pixelWidth(), static_cast<int>(window->bounds().width()));
  EXPECT_EQ(img->pixelHeight(), static_cast<int>(window->bounds().height()));
  const auto st = render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 8u) << "a blank or flat picture";
  EXPECT_GT(st.nonBackgroundFraction, 0.02);
  const std::string name = std::string(tablet ? "tablet/" : "phone/") + screen.name;
  for (const auto& f : layout::AllowList::standard().filter(name, layout::check(*window, img.get(), 1)))
    ADD_FAILURE() << name << ": " << f.line();
  const auto file =
      platform::paths::temporaryDirectory() / (std::string(screen.name) + (tablet ? "_iPad" : "") + ".png");
  EXPECT_TRUE(render::writePNG(*img, file.string()));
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
                           std::string n = std::get<0>(info.param).name;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n + (std::get<1>(info.param) ? "_tablet" : "_phone");
                         });

TEST(ProfileGalleryScreens, ListedAndUnknownRefused) {
  EXPECT_EQ(ProfileGallery::screens().size(), std::size(kScreens));
  EXPECT_FALSE(ProfileGallery::render("nothing", false));
}

}  // namespace
