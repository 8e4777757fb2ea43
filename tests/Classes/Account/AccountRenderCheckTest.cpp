// Render checks of the account pages, drawn from the real pages on the real hub against the
// simulated home network: the sign-in page in the cloud tab and pushed with the notice of the
// account signed in, the tablet's sign-in page, the sign-up page on both idioms and the terms page
// with its panel. Each picture has the screen's size and real content, and is kept as a PNG.
#include "AccountHome.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Render.h"

namespace accounttests {
namespace {

class AccountRenders : public AccountHome {
 protected:
  void check(const std::string& state) {
    SCOPED_TRACE(state);
    window->layoutIfNeeded();
    auto img = render::renderView(*window);
    ASSERT_TRUE(img);
    const Rect screen = window->bounds();
    EXPECT_EQ(img->pixelWidth(), static_cast<int>(screen.width()));
    EXPECT_EQ(img->pixelHeight(), static_cast<int>(screen.height()));
    const auto st = render::statsOf(*img);
    EXPECT_GT(st.distinctColors, 8u) << "a blank or flat picture";
    EXPECT_GT(st.nonBackgroundFraction, 0.02);
    const auto file = platform::paths::temporaryDirectory() / ("account-" + state + ".png");
    EXPECT_TRUE(render::writePNG(*img, file.string()));
  }
  std::shared_ptr<TessaraAccountNavigationController> present(bool onlySignIn) {
    auto flow = std::dynamic_pointer_cast<TessaraAccountNavigationController>(
        HubPages::makeAccountFlow(onlySignIn, true, [](uint64_t) {}));
    std::shared_ptr<ViewController> over = hub->mainNavigationController();
    if (auto root = hub->mainRootController()) over = root->splitViewController();
    over->presentViewController(flow, false);
    platform::RunLoop::main().runUntilIdle();
    return flow;
  }
};

TEST_F(AccountRenders, SignInPages) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_TRUE(page);
  driver->typeText(page->tfUsername, account());
  check("signin-tab");
  // Signed in, the flow's page names the account.
  ASSERT_NO_FATAL_FAILURE(storeAccountThroughHub());
  auto answers = std::make_shared<devicetests::AccountAnswers>();
  hub->signInToTessaraByAccount(account(), password(), answers);
  ASSERT_TRUE(waitFor([&] { return !answers->events.empty(); }));
  hub->forceCloseProgressHUD();
  present(true);
  check("signin-navigation");
}

TEST_F(AccountRenders, TabletSignInPage) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  present(true);
  check("signin-tablet");
}

TEST_F(AccountRenders, SignUpPages) {
  for (bool tablet : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(start(tablet));
    auto flow = present(false);
    auto page = std::dynamic_pointer_cast<newEnableTessaraViewController>(flow->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(driver->tap(page->chkTermOfUse));
    page->txtEmail->setText("new@cloud.test");
    check(tablet ? "signup-tablet" : "signup-phone");
    TearDown();
  }
}

TEST_F(AccountRenders, TermsWithTheirPanel) {
  ASSERT_NO_FATAL_FAILURE(start(false, true));
  auto page = tabSignInPage();
  typeAndSignIn(page, account(), password());
  std::shared_ptr<ConsentsViewController> consents;
  ASSERT_TRUE(waitFor([&] {
    consents = page->consentsPage();
    return consents && consents->controlPanel() && consents->controlPanel()->isShow();
  }));
  advance(1);
  check("terms");
}

}  // namespace
}  // namespace accounttests
