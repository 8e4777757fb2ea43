// The phone's sign-in page in the cloud tab and pushed, over the real hub and integrator against
// the simulated home network: what reaches the cloud for what was typed, each answer's ending, the
// automatic sign-in, the terms re-consent and the forgot-password page.
#include "AccountHome.h"

namespace accounttests {
namespace {

class SignInPageTest : public AccountHome {};

struct InputRow {
  const char* name;
  const char* email;
  const char* password;
  bool sent;
};

TEST_F(SignInPageTest, TypedInputReachesTheCloudOnlyWhenItPassesTheRule) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_TRUE(page);
  // The refused inputs first: a sign-in the cloud refused may still be retried by the client while
  // the next row runs, and nothing of that may count for a row that sends nothing.
  const InputRow rows[] = {
      {"noAt", "ab", "abcdef", false},
      {"spaceBeforeAt", " @b", "abcdef", false},
      {"fivePassword", "a@b", "abcde", false},
      {"emptyBoth", "", "", false},
      {"shortest", "a@b", "abcdef", true},
      {"emailInText", "mail me at x@y please", "abcdef", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = requestsTo("/oauth/authorize");
    ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, row.email, row.password));
    ASSERT_TRUE(waitFor([&] { return alertShown(); }));
    if (row.sent) {
      EXPECT_GT(requestsTo("/oauth/authorize"), before);
      // The cloud refuses the account: its own words, not the input rule's.
      EXPECT_NE(alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS"));
    } else {
      EXPECT_EQ(requestsTo("/oauth/authorize"), before);
      EXPECT_EQ(alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS"));
      EXPECT_EQ(alertTag(), 2305);
    }
    EXPECT_FALSE(page->btLogin->isHidden());
    EXPECT_EQ(page->tfUsername->text(), row.email);  // the inputs stay as typed
    hub->forceCloseProgressHUD();
    settleCloudClient();  // whatever the client still does about this sign-in ends
    resetPresenter();
  }
}

TEST_F(SignInPageTest, AFieldRefusesThe256thCharacter) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_TRUE(page);
  driver->typeText(page->tfUsername, std::string(255, 'a'));
  EXPECT_EQ(page->tfUsername->text().size(), 255u);
  driver->typeText(page->tfUsername, "b");
  EXPECT_EQ(page->tfUsername->text().size(), 255u);
  driver->typeText(page->tfPassword, std::string(300, 'p'));
  EXPECT_EQ(page->tfPassword->text().size(), 255u);
}

TEST_F(SignInPageTest, AVerifiedAccountTurnsTheCloudTabIntoTheList) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, account(), password()));
  auto tabs = hub->mainTabBarController();
  ASSERT_TRUE(waitFor([&] { return cloudList() && tabs->viewControllers()[1] == cloudList(); }))
      << alertTitle() << " " << alertMessage();
  EXPECT_TRUE(hub->isSignIn());
  EXPECT_EQ(cloudList()->devicesArray() ? cloudList()->devicesArray()->count() : 0u, devicetests::homeDeviceCount());
  EXPECT_FALSE(alertShown());
  // The page gave up its account registration and no other.
  EXPECT_FALSE(hub->tessaraAccountDelegate());
}

TEST_F(SignInPageTest, AnUnverifiedAccountGetsTheNoticeAndCanAskForTheMailAgain) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  cloud().setEmailVerified(false);
  auto page = tabSignInPage();
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, account(), password()));
  ASSERT_TRUE(waitFor([&] { return alertTag() == TessaraGlobalHandler::kTagAccountNotVerified; })) << alertMessage();
  EXPECT_FALSE(page->btLogin->isHidden());
  const size_t resends = requestsTo("/me/user/activate_email");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_RESEND_EMAIL")) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return requestsTo("/me/user/activate_email") > resends; }));
  // The hub then ends the sign-in as a verified one would: the cloud tab holds the list.
  auto tabs = hub->mainTabBarController();
  ASSERT_TRUE(waitFor([&] { return cloudList() && tabs->viewControllers()[1] == cloudList(); }));
}

TEST_F(SignInPageTest, AWrongPasswordShowsTheCloudsMessage) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_TRUE(checkEnded(page));
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, account(), "not-the-password"));
  ASSERT_TRUE(waitFor([&] { return alertShown(); }));
  EXPECT_EQ(alertTitle(), "");
  EXPECT_NE(alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  EXPECT_FALSE(alertMessage().empty());
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_FALSE(page->tfPassword->isHidden());
}

// A failure answer while the connection check still runs waits for its result, with the main loop
// (and its timers) running meanwhile; the check found no route, so the network notice shows.
TEST_F(SignInPageTest, AFailureWithoutNetworkShowsTheNoticeOnceTheCheckHasEnded) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  setWorkerFlags(std::optional<uint32_t>());  // the page's check finds no route
  holdFlags(true);                            // and does not end yet
  auto page = tabSignInPage();
  ASSERT_TRUE(page->isCheckInternet());
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, account(), "not-the-password"));
  ASSERT_TRUE(waitFor([&] { return requestsTo("/oauth/authorize") > 0 && !hub->isShowProgressHUD(); }));
  int ticks = 0;
  auto timer = platform::Timer::scheduledUnowned(0.1, true, [&](platform::Timer&) { ++ticks; });
  waitFor([&] { return ticks >= 5; });
  EXPECT_GE(ticks, 5);
  const std::string notice = platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY");
  EXPECT_NE(alertTitle(), notice);  // not before the check has said there is no route
  holdFlags(false);
  // The hub may put up an alert of its own about the account meanwhile; the notice follows it.
  for (int i = 0; i < 3 && alertTitle() != notice; ++i) {
    if (alertShown()) resetPresenter();
    waitFor([&] { return alertShown(); });
  }
  timer->invalidate();
  EXPECT_EQ(alertTitle(), notice);
  EXPECT_EQ(alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  EXPECT_FALSE(page->btLogin->isHidden());
}

// The endings without a normal answer give the controls back after an automatic sign-in hid them.
TEST_F(SignInPageTest, SilenceAndAnExpiredAccountBringTheControlsBack) {
  for (const char* ending : {"expired", "silence"}) {
    SCOPED_TRACE(ending);
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(storeAccountThroughHub());
    if (std::string(ending) == "expired") {
      cloud().script("/me/user/info", {tessara::peers::CloudRestPeer::ReplyKind::Json, 200,
                                       R"({"data": {"email": "x@y", "email_verified": 0, "account_expired": 1}})"});
    } else {
      cloud().script("/oauth/authorize", {tessara::peers::CloudRestPeer::ReplyKind::Stall});
    }
    isFirstLaunch = true;
    auto page = tabSignInPage();
    ASSERT_TRUE(page);
    // Signing in by itself hides the controls. Only the stalled sign-in is sure to be still going
    // here: the expired account's answer may already have come while the page was being found.
    if (std::string(ending) == "silence") EXPECT_TRUE(page->btLogin->isHidden());
    ASSERT_TRUE(waitFor([&] { return !page->btLogin->isHidden(); }));
    EXPECT_FALSE(page->tfUsername->isHidden());
    EXPECT_FALSE(page->tfPassword->isHidden());
    if (std::string(ending) == "expired") {
      EXPECT_EQ(alertTag(), TessaraGlobalHandler::kTagAccountExpired);
    }
    EXPECT_FALSE(hub->isSignIn());
    TearDown();
  }
}

TEST_F(SignInPageTest, TheTabSignsInByItselfOncePerLaunch) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  ASSERT_NO_FATAL_FAILURE(storeAccountThroughHub());
  auto tabs = hub->mainTabBarController();
  const size_t before = requestsTo("/oauth/authorize");
  isFirstLaunch = true;
  auto page = tabSignInPage();
  ASSERT_TRUE(waitFor([&] { return hub->isSignIn(); }));
  const size_t afterAutomatic = requestsTo("/oauth/authorize");
  EXPECT_GT(afterAutomatic, before);
  EXPECT_FALSE(isFirstLaunch);
  // Signed out again, the tab shows the page once more: it only fills the fields.
  hub->signOutWithClearAccount(false);
  tabs->setSelectedIndex(0);
  platform::RunLoop::main().runUntilIdle();
  page = tabSignInPage();
  settleCloudClient();
  EXPECT_EQ(requestsTo("/oauth/authorize"), afterAutomatic);
  EXPECT_EQ(page->tfUsername->text(), account());
  EXPECT_EQ(page->tfPassword->text(), password());
  EXPECT_FALSE(page->btLogin->isHidden());
}

TEST_F(SignInPageTest, AnIncompleteStoredAccountDropsTheTokenBeforeASignIn) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  auto& d = platform::UserDefaults::standard();
  d.setObject("oa_token", "kept-from-before");
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, "a@b", "abcdef"));
  EXPECT_FALSE(d.hasKey("oa_token"));
}

// ---- the terms re-consent ----

class ReConsent : public AccountHome {
 protected:
  std::shared_ptr<ConsentsViewController> signInAndWaitForTerms(bool loads = true) {
    auto page = tabSignInPage();
    typeAndSignIn(page, account(), password());
    std::shared_ptr<ConsentsViewController> consents;
    waitFor([&] { return (consents = page->consentsPage()) != nullptr && consents->isViewLoaded(); });
    if (!consents) return nullptr;
    if (loads)
      waitFor([&] { return consents->controlPanel() && consents->controlPanel()->isShow(); });
    else
      waitFor([&] { return consents->failurePanel() && consents->failurePanel()->isShow(); });
    window->layoutIfNeeded();
    return consents;
  }
  bool tapPanelButton(const std::shared_ptr<ControlPanel>& panel, const std::string& key) {
    for (const auto& b : panel->buttons())
      if (b->currentTitle() == platform::localizedString(key)) return driver->tap(b);
    return false;
  }
};

TEST_F(ReConsent, AgreeingSendsBothConsentsAndTheCloudStopsAsking) {
  ASSERT_NO_FATAL_FAILURE(start(false, true));
  auto consents = signInAndWaitForTerms();
  ASSERT_TRUE(consents);
  EXPECT_EQ(consents->wvContent()->page().title, "Terms of Use");
  EXPECT_NE(consents->strUrl().find("/new+tessara/privacy_and_tos/webview_terms_of_use.html?lang="), std::string::npos);
  const size_t updates = requestsTo("/me/user/update");
  ASSERT_TRUE(tapPanelButton(consents->controlPanel(), "UI_BTN_AGREE"));
  ASSERT_TRUE(waitFor([&] { return requestsTo("/me/user/update") > updates; }));
  const auto sent = requestsOf("/me/user/update").back();
  const Value body = Value::parse(sent.body, nullptr, false);
  ASSERT_TRUE(body.is_object() && body.contains("data")) << sent.body;
  EXPECT_EQ(body["data"].value("privacy_policy_agree", Value()), Value(true)) << sent.body;
  EXPECT_EQ(body["data"].value("tos_agree", Value()), Value(true)) << sent.body;
  ASSERT_TRUE(waitFor([&] { return !platform::UserDefaults::standard().hasKey("tos"); }));
  EXPECT_FALSE(cloud().tosPending());
  EXPECT_TRUE(hub->isSignIn());
  EXPECT_FALSE(alertShown());
}

// After Agree the cloud tab is the device list under the list's own bar: the menu and refresh
// buttons, and no back arrow (which would open the application menu beneath the tabs).
TEST_F(ReConsent, AgreeingLeavesTheListUnderItsOwnBar) {
  ASSERT_NO_FATAL_FAILURE(start(false, true));
  auto consents = signInAndWaitForTerms();
  ASSERT_TRUE(consents);
  ASSERT_TRUE(tapPanelButton(consents->controlPanel(), "UI_BTN_AGREE"));
  ASSERT_TRUE(waitFor([&] { return !platform::UserDefaults::standard().hasKey("tos"); }));
  auto tabs = hub->mainTabBarController();
  auto nav = hub->mainNavigationController();
  ASSERT_TRUE(waitFor([&] { return !nav->presentedViewController(); }));
  advance(1);
  window->layoutIfNeeded();
  EXPECT_EQ(tabs->selectedIndex(), 1);
  auto list = std::dynamic_pointer_cast<DeviceListViewController>(tabs->selectedViewController());
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->isLocalList());
  auto bar = nav->navigationBar();
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_FALSE(bar->backButton()) << driver->dump(bar);
  auto refresh = tabs->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(refresh);
  EXPECT_TRUE(refresh->shownView() && refresh->shownView()->isDescendantOfView(bar.get())) << driver->dump(bar);
}

TEST_F(ReConsent, DecliningSignsOutAndForgetsTheAccount) {
  ASSERT_NO_FATAL_FAILURE(start(false, true));
  auto consents = signInAndWaitForTerms();
  ASSERT_TRUE(consents);
  // The simulated cloud lives as long as the test program: earlier tests' updates are counted.
  const size_t updates = requestsTo("/me/user/update");
  ASSERT_TRUE(tapPanelButton(consents->controlPanel(), "UI_BTN_DECLINE"));
  ASSERT_TRUE(waitFor([&] { return !hub->isSignIn(); }));
  EXPECT_FALSE(hub->getStoredAccount());
  EXPECT_EQ(requestsTo("/me/user/update"), updates);
  auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(hub->mainTabBarController()->signInVC());
  EXPECT_FALSE(page->btLogin->isHidden());
}

TEST_F(ReConsent, ATermsPageThatDoesNotLoadStillOffersDecline) {
  ASSERT_NO_FATAL_FAILURE(start(false, true));
  // Port 1 of the content server's name, resolved to the home network's address like its other
  // ports: nobody listens there, so the page fails without the name reaching the machine's resolver.
  const std::string host = "content." + devicetests::homeText(description(), "domain") + ":1";
  WebLoadOptions web = *WebView::loadOptions();
  web.resolve.push_back(host + ":" + devicetests::homeText(description(), "address"));
  WebView::setLoadOptions(web);
  account::setTermsHost("https://" + host);
  auto consents = signInAndWaitForTerms(false);
  ASSERT_TRUE(consents);
  EXPECT_NE(consents->lastErrorCode(), 0);
  ASSERT_EQ(consents->failurePanel()->buttons().size(), 1u);
  ASSERT_TRUE(tapPanelButton(consents->failurePanel(), "UI_BTN_DECLINE"));
  ASSERT_TRUE(waitFor([&] { return !hub->isSignIn(); }));
  EXPECT_FALSE(hub->getStoredAccount());
}

// ---- forgot password ----

TEST_F(SignInPageTest, TheForgotPasswordPageReturnsWhenItSendsTheBrowserToLoopback) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  auto nav = hub->mainNavigationController();
  const size_t depth = nav->viewControllers().size();
  ASSERT_TRUE(driver->tap(page->btForgetPW));
  std::shared_ptr<ConsentsViewController> forgot;
  ASSERT_TRUE(waitFor([&] {
    forgot = std::dynamic_pointer_cast<ConsentsViewController>(nav->topViewController());
    return forgot && forgot->wvContent() && !forgot->wvContent()->isLoading() &&
           !forgot->wvContent()->page().blocks.empty();
  }));
  EXPECT_NE(forgot->strUrl().find("/me/user/forgot_pwd?"), std::string::npos);
  EXPECT_FALSE(forgot->controlPanel()->isShow());
  window->layoutIfNeeded();
  auto link = driver->findByText("Send the link", forgot->view());
  ASSERT_TRUE(link) << driver->dump(forgot->view());
  ASSERT_TRUE(driver->tap(link)) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return nav->viewControllers().size() == depth; }));
  EXPECT_EQ(requestsTo("/me/user/forgot_pwd/sent"), 1u);
}

// ---- navigation mode ----

TEST_F(SignInPageTest, PushedItNamesTheAccountAlreadySignedIn) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  ASSERT_NO_FATAL_FAILURE(storeAccountThroughHub());
  auto answers = std::make_shared<devicetests::AccountAnswers>();
  hub->signInToTessaraByAccount(account(), password(), answers);
  ASSERT_TRUE(waitFor([&] { return !answers->events.empty(); }));
  hub->forceCloseProgressHUD();
  auto flow = HubPages::makeAccountFlow(true, false, [](uint64_t) {});
  hub->mainNavigationController()->presentViewController(flow, false);
  platform::RunLoop::main().runUntilIdle();
  auto nav = std::dynamic_pointer_cast<NavigationController>(flow);
  ASSERT_TRUE(nav);
  auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isShowInNavigationController());
  EXPECT_FALSE(page->lbAlreadySignInPrompt->isHidden());
  EXPECT_NE(page->lbAlreadySignInPrompt->text().find(account()), std::string::npos);
  EXPECT_TRUE(page->lbAddCamera->isHidden());
  EXPECT_EQ(page->tfUsername->text(), "");  // pushed pages never fill in the stored account
}

}  // namespace
}  // namespace accounttests
