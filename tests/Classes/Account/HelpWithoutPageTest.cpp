// The help web page when the mobile pages name no help page: nothing loads and no indicator shows.
#include "Classes/Account/AccountPages.h"
#include "Classes/Account/SettingHelpController.h"
#include "Classes/Core/HubFixture.h"
#include "platform/ui/testing/Driver.h"

using platform::Value;

// Runs the help page against a hub whose mobile page table holds only an introduction entry, once
// as a phone and once as a tablet. The page is put in a navigation controller and made to appear
// by hand; the web view must then have no address and no load under way, while the title is still
// set.
class HelpWithoutPageTest : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    startHub(GetParam());
    seam->mobilePages = Value{{"NewAppIntro_Portrait", "https://content.example/whatsnew/index.html"}};
    // The hub made by startHub predates the table above, so a fresh instance is created and
    // initialised with it.
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
  }
};

TEST_P(HelpWithoutPageTest, NothingLoadsAndNoIndicatorShows) {
  auto page = SettingHelpController::initWithNibName();
  auto nav = std::make_shared<platform::ui::NavigationController>(page);
  nav->view();
  page->viewWillAppear(false);
  EXPECT_TRUE(page->helpView()->currentURL().empty());
  EXPECT_FALSE(page->helpView()->isLoading());
  EXPECT_FALSE(page->activity());
  EXPECT_EQ(page->title(), platform::localizedString("SETTING_HELP"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, HelpWithoutPageTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });
