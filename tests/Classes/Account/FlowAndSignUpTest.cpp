// The sign-in flow, the tablet's sign-in page and the sign-up page over the real hub and
// integrator against the simulated home network: the results each creator gets, the input rules,
// the terms and privacy links, and where a new account's password may go.
#include "AccountHome.h"
#include "Classes/Core/HubIntegratorSeam.h"
#include "peers/HttpPeer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/Driver.h"

namespace accounttests {
namespace {

// Fixture of the sign-in and sign-up flow tests. It starts no hub by itself: each test calls
// start() with the idiom it needs, and a test that loops over idioms or system versions calls
// TearDown() at the end of each round so that the next start() begins anew. The framework then
// calls TearDown() once more after such a test, so it has to stand being run twice in a row.
class AccountFlow : public AccountHome {
 protected:
  // A flow presented over the idiom's root, as the hub and the lists present it.
  std::shared_ptr<TessaraAccountNavigationController> presentFlow(bool onlySignIn, bool skip,
                                                                  std::vector<uint64_t>* results) {
    // The handler keeps the bare pointer it was given, so the caller's vector has to outlive every
    // result the flow may still send. The tests declare the vector before they present the flow
    // for that reason.
    auto flow = std::dynamic_pointer_cast<TessaraAccountNavigationController>(
        HubPages::makeAccountFlow(onlySignIn, skip, [results](uint64_t r) { results->push_back(r); }));
    if (!flow) return nullptr;
    std::shared_ptr<ViewController> over = hub->mainNavigationController();
    // With a main root controller, the tablet's case, the flow goes over its split view
    // controller; without one it goes over the phone's main navigation controller. A test that
    // checks whether the flow has closed must ask that same presenter.
    if (auto root = hub->mainRootController()) over = root->splitViewController();
    over->presentViewController(flow, false);
    // Presenting without animation still leaves work on the run loop. It is drained first and the
    // window laid out after, so that the pages have their views and frames before a test taps on
    // them.
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return flow;
  }
  std::shared_ptr<newEnableTessaraViewController> signUpPage(
      const std::shared_ptr<TessaraAccountNavigationController>& flow) {
    // Looks at the bottom of the stack, so it still finds the sign-up page after another page was
    // pushed on top. It gives null when the flow was opened for sign-in only, and it needs a flow
    // that is not null and holds at least one page.
    return std::dynamic_pointer_cast<newEnableTessaraViewController>(flow->viewControllers().front());
  }
};

TEST_F(AccountFlow, EachCreatorGetsItsFirstPage) {
  for (bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ASSERT_NO_FATAL_FAILURE(start(tablet));
    std::vector<uint64_t> results;
    auto only = presentFlow(true, false, &results);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->viewControllers().front()->className(), tablet ? "SignInVC" : "tessaraSignInViewController");
    if (!tablet) {
      auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(only->viewControllers().front());
      EXPECT_TRUE(page->isShowInNavigationController());
    }
    // The first flow has to be gone before the second is presented, since both go over the same
    // presenter.
    only->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    auto signUp = presentFlow(false, true, &results);
    ASSERT_TRUE(signUp);
    auto page = signUpPage(signUp);
    ASSERT_TRUE(page);
    // The skip argument of the flow reaches the page both as its flag and as the visible skip
    // label. A flow opened with skip false hides the label, which the test of the terms box
    // checks.
    EXPECT_TRUE(page->canSkipEnableTessaraService());
    EXPECT_FALSE(page->lblSkipBind->isHidden());
    EXPECT_EQ(page->nibName(), tablet ? "newEnableTessaraViewController_iPad" : "newEnableTessaraViewController");
    // Ends this round by hand, because the framework calls TearDown() only after the whole test
    // and the tablet round needs a start() of its own.
    TearDown();
  }
}

TEST_F(AccountFlow, SignUpResultsPassOnAndAnUnknownOneBecomesFive) {
  // The mapping is a plain function that needs no hub, so it is checked before start(). 0 to 3
  // come back unchanged, and anything above becomes 5: 4 is the first value past the range and 77
  // one far from it.
  for (uint64_t r : {0u, 1u, 2u, 3u}) EXPECT_EQ(TessaraAccountNavigationController::flowResultOfSignUp(r), r);
  EXPECT_EQ(TessaraAccountNavigationController::flowResultOfSignUp(4), 5u);
  EXPECT_EQ(TessaraAccountNavigationController::flowResultOfSignUp(77), 5u);
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto flow = presentFlow(false, true, &results);
  auto page = signUpPage(flow);
  ASSERT_TRUE(driver->tap(page->lblSkipBind)) << driver->lastError();
  // These calls stand in for the child pages reporting back. With the tap on skip before them the
  // results read in order: skip 3, creation failed 3, sign-in not verified 2, sign-in verified 1,
  // account created 0. A failed creation thus looks the same to the opener as a skip.
  page->didCreateAccountFinished(false);
  page->didTessaraSignInFinished(false);
  page->didTessaraSignInFinished(true);
  page->didCreateAccountFinished(true);
  EXPECT_EQ(results, (std::vector<uint64_t>{3, 3, 2, 1, 0}));
}

TEST_F(AccountFlow, ASignInThroughThePhoneFlowEndsWithItsVerifiedFlag) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  // Set before the sign-in, because the flag in the cloud's answer decides between result 1 and
  // result 2. An unverified account also brings up an alert, which the test answers before it
  // waits for the result.
  cloud().setEmailVerified(false);
  std::vector<uint64_t> results;
  auto flow = presentFlow(true, false, &results);
  auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(flow->topViewController());
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(page, account(), password()));
  ASSERT_TRUE(waitFor([&] { return alertTag() == TessaraGlobalHandler::kTagAccountNotVerified; }));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<uint64_t>{2});
  // The outcome of this wait is not looked at; it only gives the dismissal time to finish, and the
  // expectation after it does the judging.
  waitFor([&] { return !hub->mainNavigationController()->presentedViewController(); });
  EXPECT_FALSE(hub->mainNavigationController()->presentedViewController());  // the page closed the flow
}

// A page of the setup waits for its binding answer while a sign-in of the flow ends: the sign-in
// page gives up only its own registration.
TEST_F(AccountFlow, ABindingAskedMeanwhileStillGetsItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto flow = presentFlow(true, false, &results);
  auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(flow->topViewController());
  auto setupPage = std::make_shared<devicetests::AccountAnswers>();
  // From here the hub's single delegate slot belongs to the setup page. The sign-in answer is
  // therefore handed straight to the sign-in page below instead of going through the hub.
  hub->setTessaraAccountDelegate(setupPage);
  TessaraAccountResponseData signedIn;
  signedIn.event = 0x100;
  page->onTessaraAccountDidReceiveData(signedIn);
  EXPECT_EQ(results.size(), 1u);
  // The sign-in page may clear the slot only if it finds itself there. Here it finds the setup
  // page, so the slot stays as it is; in the second half it finds itself and leaves the slot
  // empty. Clearing without that comparison would lose the setup page its binding answer.
  EXPECT_EQ(hub->tessaraAccountDelegate(), setupPage);
  // Its own registration it does give up.
  hub->setTessaraAccountDelegate(page);
  page->onTessaraAccountDidReceiveData(signedIn);
  EXPECT_FALSE(hub->tessaraAccountDelegate());
}

TEST_F(AccountFlow, TheTabletsAddCameraLinkEndsTheHubsFlowWithAddingACamera) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  // The notification makes the hub open its own flow, unlike presentFlow(), so there is no result
  // vector here. What the hub does with the flow's result is read from the calls that the service
  // controller notes.
  NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
  platform::RunLoop::main().runUntilIdle();
  advance(1);
  auto split = hub->mainRootController()->splitViewController();
  auto flow = std::dynamic_pointer_cast<TessaraAccountNavigationController>(split->presentedViewController());
  ASSERT_TRUE(flow);
  auto page = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
  ASSERT_TRUE(page);
  window->layoutIfNeeded();
  ASSERT_FALSE(page->lbAlreadySignInPrompt->isHidden());
  ASSERT_TRUE(driver->tap(page->lbAlreadySignInPrompt)) << driver->lastError();
  ASSERT_TRUE(waitFor([&] { return !split->presentedViewController(); }));
  advance(1);
  auto calls = serviceController()->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "switchToAddNewCameraFlow:0"), calls.end());
}

TEST_F(AccountFlow, ThePhoneTabHandsTheAddCameraLinkToTheLocalList) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = tabSignInPage();
  ASSERT_TRUE(driver->tap(page->lbAddCamera)) << driver->lastError();
  auto local = std::dynamic_pointer_cast<AddingLocalList>(hub->mainTabBarController()->localDeviceListVC());
  ASSERT_TRUE(local);
  // The local list notes one source per request, 0 for this link. The second tap below, without a
  // network, must leave the count at 1 and bring up the Wi-Fi alert instead.
  EXPECT_EQ(local->addCameraSources, std::vector<uint64_t>{0});
  // Without Wi-Fi the link asks for it instead.
  setFlags(std::nullopt);
  ASSERT_TRUE(driver->tap(page->lbAddCamera));
  EXPECT_EQ(local->addCameraSources.size(), 1u);
  EXPECT_EQ(alertTitle(), platform::localizedString("ALERT_TITLE_WIFI_REQUIRED"));
}

// ---- the tablet's sign-in page ----

TEST_F(AccountFlow, TheTabletPageRefusesEmptyFieldsAndAMissingRoute) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  std::vector<uint64_t> results;
  auto flow = presentFlow(true, false, &results);
  auto page = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
  ASSERT_TRUE(page);
  struct Row {
    const char* name;
    const char* email;
    const char* password;
    std::optional<uint32_t> flags;
    int64_t code;  // 0: sent
  };
  using namespace platform::net;
  // The route is checked before the input: emptyAndNoRoute has both faults and gets the network
  // error. A route counts when the reachable bit is set and no connection is still required. The
  // cellular bit neither helps nor harms: alone it is refused, together with the reachable bit the
  // request goes out. No flags at all and flags of 0 are both refused.
  const Row rows[] = {
      {"emptyPassword", "a@b", "", kReachabilityReachable, SignInVC::kErrorEmptyInput},
      {"emptyName", "", "x", kReachabilityReachable, SignInVC::kErrorEmptyInput},
      {"cellularAlone", "a@b", "x", kReachabilityIsWWAN, SignInVC::kErrorNoNetwork},
      {"transientAlone", "a@b", "x", kReachabilityTransientConnection, SignInVC::kErrorNoNetwork},
      {"noFlags", "a@b", "x", std::nullopt, SignInVC::kErrorNoNetwork},
      {"emptyAndNoRoute", "", "", 0u, SignInVC::kErrorNoNetwork},
      {"connectionRequired", "a@b", "x", kReachabilityReachable | kReachabilityConnectionRequired,
       SignInVC::kErrorNoNetwork},
      {"reachableCellular", "a@b", "x", kReachabilityReachable | kReachabilityIsWWAN, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    setFlags(row.flags);
    // Counted anew in each row, so a row compares only with its own start and the order of the
    // table does not matter.
    const size_t before = requestsTo("/oauth/authorize");
    page->usernameTextField->setText(row.email);
    page->passwordTextField->setText(row.password);
    ASSERT_TRUE(driver->tap(page->loginButton)) << driver->lastError();
    if (row.code == 0) {
      ASSERT_TRUE(waitFor([&] { return requestsTo("/oauth/authorize") > before; }));
      // The request was sent but the name has no account, so the cloud's refusal comes up as an
      // alert. Waiting for it keeps a late answer from falling into the clean-up below or into
      // whatever runs next.
      ASSERT_TRUE(waitFor([&] { return alertShown(); }));  // no such account
    } else {
      ASSERT_TRUE(alertShown());
      const auto* expected = myUIString::eventRow(row.code);
      ASSERT_TRUE(expected);
      // The presenter's text of that event (it may add the error code after it).
      EXPECT_EQ(alertMessage().rfind(platform::localizedString(expected->messageKey), 0), 0u) << alertMessage();
      EXPECT_EQ(requestsTo("/oauth/authorize"), before);
    }
    // An alert left standing would satisfy alertShown() in the next row even if that row showed
    // nothing, so progress display and alert are both cleared after each row.
    hub->forceCloseProgressHUD();
    resetPresenter();
  }
}

TEST_F(AccountFlow, TheTabletPageSignsInByItselfOnEachAppearanceUnlessPushedOrLaunched) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  // The stored account is what the page signs in with when it appears; no name or password is
  // typed in this test.
  ASSERT_NO_FATAL_FAILURE(storeAccountThroughHub());
  // Two rounds, because a page that signed in by itself only the first time would pass a single
  // one.
  for (int appearance = 0; appearance < 2; ++appearance) {
    SCOPED_TRACE(appearance);
    std::vector<uint64_t> results;
    // Taken before the flow is presented, since the appearance itself starts the sign-in and a
    // later count could already include the request.
    const size_t before = requestsTo("/oauth/authorize");
    auto flow = presentFlow(true, false, &results);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<uint64_t>{1});
    EXPECT_GT(requestsTo("/oauth/authorize"), before);
    hub->forceCloseProgressHUD();
    flow->dismissViewControllerAnimated(false);
    // Signs out with false so that the stored account remains. The second round stores nothing
    // again and could not sign in by itself without it.
    hub->signOutWithClearAccount(false);
    platform::RunLoop::main().runUntilIdle();
  }
  // Pushed by the sign-up page to sign in to another account: empty fields, nothing sent.
  std::vector<uint64_t> results;
  auto flow = presentFlow(false, false, &results);
  const size_t before = requestsTo("/oauth/authorize");
  signUpPage(flow)->doSignIn();
  advance(1);
  auto pushed = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_TRUE(pushed->isLoginToAnotherAccount());
  EXPECT_EQ(pushed->usernameTextField->text(), "");
  EXPECT_TRUE(pushed->cancelButton->isHidden());
  // Lets requests already under way reach the cloud simulator before the count is compared.
  // Without this, a sign-in wrongly started by the pushed page could arrive after the check and go
  // unnoticed.
  settleCloudClient();
  EXPECT_EQ(requestsTo("/oauth/authorize"), before);
}

TEST_F(AccountFlow, LeavingForTheLocalCamerasEndsTheFlowWithoutAResult) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  std::vector<uint64_t> results;
  auto flow = presentFlow(true, false, &results);
  auto page = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
  ASSERT_TRUE(driver->tap(page->cancelButton)) << driver->lastError();
  advance(1);
  EXPECT_FALSE(hub->mainRootController()->splitViewController()->presentedViewController());
  // Leaving this way closes the flow without calling the opener's handler, so an opener must not
  // count on getting a result for each flow it presents.
  EXPECT_TRUE(results.empty());
}

// ---- sign-up ----

TEST_F(AccountFlow, TheTermsBoxGatesTheSignUpButton) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto page = signUpPage(presentFlow(false, false, &results));
  EXPECT_TRUE(page->lblSkipBind->isHidden());  // the opener does not allow skipping
  EXPECT_FALSE(page->btnSignUp->isEnabled());
  // The promotion box is ticked first to show that it has no part in enabling the button. The
  // terms box then works both ways: ticked enables it, unticked disables it again.
  ASSERT_TRUE(driver->tap(page->chkPromotion));
  EXPECT_FALSE(page->btnSignUp->isEnabled());
  ASSERT_TRUE(driver->tap(page->chkTermOfUse));
  EXPECT_TRUE(page->btnSignUp->isEnabled());
  ASSERT_TRUE(driver->tap(page->chkTermOfUse));
  EXPECT_FALSE(page->btnSignUp->isEnabled());
}

TEST_F(AccountFlow, SignUpPasswordsFollowTheWholeTextRule) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  // From system 8 on the confirmation is an alert controller presented by the page, while a
  // refused password uses the presenter's alert. On 9 the two outcomes therefore show up in
  // different places and cannot be mistaken for each other.
  Application::shared().setSystemVersion(9);
  std::vector<uint64_t> results;
  auto page = signUpPage(presentFlow(false, false, &results));
  ASSERT_TRUE(driver->tap(page->chkTermOfUse));
  struct Row {
    const char* name;
    std::string password;
    bool accepted;
  };
  // Accepted are 6 to 30 characters with no space, line break or accented letter; 5 and 31 are the
  // first lengths outside. The lineEnd row has 7 characters and would pass on length alone. It
  // guards against a pattern whose end anchor also matches before a final line break.
  const Row rows[] = {{"six", "abc!12", true},     {"thirty", std::string(30, 'x'), true},
                      {"five", "abc12", false},    {"thirtyOne", std::string(31, 'x'), false},
                      {"space", "abc 123", false}, {"lineEnd", "abcdef\n", false},
                      {"accent", "abcdé1", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    page->txtEmail->setText("new@cloud.test");
    page->txtPassword->setText(row.password);
    ASSERT_TRUE(driver->tap(page->btnSignUp));
    advance(1);
    if (row.accepted) {
      auto confirm = std::dynamic_pointer_cast<AlertController>(page->presentedViewController());
      ASSERT_TRUE(confirm);
      EXPECT_EQ(confirm->title(), "new@cloud.test");
      // Closes the confirmation without choosing an action, so an accepted password creates no
      // account either and the count after the loop can stay at 0.
      confirm->dismissViewControllerAnimated(false);
      platform::RunLoop::main().runUntilIdle();
      advance(1);
    } else {
      EXPECT_EQ(alertTitle(), platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"));
      EXPECT_FALSE(page->presentedViewController());
      resetPresenter();
    }
  }
  EXPECT_EQ(requestsTo("/me/user/add"), 0u);
}

TEST_F(AccountFlow, BothConfirmationsCreateTheAccountOrGoBackToTheAddress) {
  for (double version : {9.0, 7.0}) {
    SCOPED_TRACE(version);
    ASSERT_NO_FATAL_FAILURE(start(false));
    Application::shared().setSystemVersion(version);
    // The count is compared as a difference, so the check in the second round holds whether or not
    // the cloud simulator still remembers the requests of the first.
    const size_t addsBefore = requestsTo("/me/user/add");
    std::vector<uint64_t> results;
    auto page = signUpPage(presentFlow(false, false, &results));
    ASSERT_TRUE(driver->tap(page->chkTermOfUse));
    ASSERT_TRUE(driver->tap(page->chkPromotion));
    // The version goes into the address, giving made9 and made7. The search among the created
    // accounts at the end can then not be satisfied by the account of the other round.
    const std::string email = "made" + std::to_string(static_cast<int>(version)) + "@cloud.test";
    page->txtName->setText("  Ann Lee\t");
    page->txtEmail->setText(" " + email + " ");
    page->txtPassword->setText("new-pass-1");
    // First the user goes back to the address field, then confirms.
    ASSERT_TRUE(driver->tap(page->btnSignUp));
    advance(1);
    if (version >= 8) {
      auto confirm = std::dynamic_pointer_cast<AlertController>(page->presentedViewController());
      ASSERT_TRUE(confirm);
      // The address in black over the hint in grey.
      EXPECT_EQ(shownColour(*driver, email), platform::ui::Color::black());
      // The order of the actions matters to the taps that follow: 0 goes back to the address, 1
      // confirms. The old alert is answered by its button's text key instead.
      EXPECT_EQ(shownColour(*driver, platform::localizedString("CHECK_EMAIL_OR_RETYPE_HINT")), kHintGrey);
      ASSERT_EQ(confirm->actions().size(), 2u);
      EXPECT_EQ(confirm->actions()[0]->title(), platform::localizedString("RETYPE-EMAIL"));
      ASSERT_TRUE(confirm->tapAction(0));
    } else {
      EXPECT_EQ(alertTag(), newEnableTessaraViewController::kTagConfirmEmail);
      ASSERT_TRUE(driver->answerAlert("RETYPE-EMAIL")) << driver->lastError();
    }
    platform::RunLoop::main().runUntilIdle();
    // Going back must put the cursor in the address field and send nothing. The page keeps its
    // texts and the ticked terms box, so the next tap on the sign-up button needs no new input.
    EXPECT_TRUE(page->txtEmail->isFirstResponder());
    EXPECT_EQ(requestsTo("/me/user/add"), addsBefore);
    resetPresenter();
    advance(1);
    ASSERT_TRUE(driver->tap(page->btnSignUp));
    advance(1);
    if (version >= 8) {
      auto confirm = std::dynamic_pointer_cast<AlertController>(page->presentedViewController());
      ASSERT_TRUE(confirm);
      ASSERT_TRUE(confirm->tapAction(1));
    } else {
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK")) << driver->lastError();
    }
    ASSERT_TRUE(waitFor([&] { return !results.empty(); })) << alertMessage();
    EXPECT_EQ(results, std::vector<uint64_t>{0});  // answer 264
    const auto adds = requestsOf("/me/user/add");
    ASSERT_EQ(adds.size(), addsBefore + 1);
    const Value sent = Value::parse(adds.back().body, nullptr, false)["data"];
    EXPECT_EQ(sent.value("email", ""), email);
    EXPECT_EQ(sent.value("first_name", ""), "Ann Lee");
    // The page has one name field: the trimmed text goes whole into first_name, so the blanks and
    // the tab around Ann Lee are gone but the blank inside stays. The default x differs from the
    // expected value, so a request that left last_name out would fail here too.
    EXPECT_EQ(sent.value("last_name", "x"), "");
    EXPECT_EQ(sent.value("receive_news", Value()), Value(1));
    // The new account signs in.
    auto created = cloud().createdAccounts();
    EXPECT_NE(std::find(created.begin(), created.end(), email), created.end());
    TearDown();
  }
}

TEST_F(AccountFlow, ACloudRefusalIsShownAndThePageStays) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto flow = presentFlow(false, false, &results);
  auto page = signUpPage(flow);
  // The scripted answer has to be in place before the confirmation is tapped, as that tap sends
  // the request. Its message must come through to the user's alert, and the page stays open
  // without a result so that the input can be corrected.
  cloud().script("/me/user/add", {tessara::peers::CloudRestPeer::ReplyKind::Json, 400,
                                  R"({"error": {"code": 21, "message": "This e-mail address has an account."}})"});
  ASSERT_TRUE(driver->tap(page->chkTermOfUse));
  page->txtEmail->setText("taken@cloud.test");
  page->txtPassword->setText("new-pass-1");
  Application::shared().setSystemVersion(9);
  ASSERT_TRUE(driver->tap(page->btnSignUp));
  advance(1);
  auto confirm = std::dynamic_pointer_cast<AlertController>(page->presentedViewController());
  ASSERT_TRUE(confirm);
  ASSERT_TRUE(confirm->tapAction(1));
  ASSERT_TRUE(waitFor([&] { return alertShown(); }));
  EXPECT_NE(alertMessage().find("has an account"), std::string::npos) << alertMessage();
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(flow->topViewController(), page);
}

TEST_F(AccountFlow, ADeviceWithoutCloudInformationLeavesThePageOnTheAlertsAnswer) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  DeviceWCPInfo missing;
  missing.decode(Value{{"mac", "B0:C5:54:0D:E0:99"}, {"model", "TC-D100"}, {"name", "Nowhere"}});
  // Set before the flow is presented, so that the sign-up page already finds a device in setup
  // when it opens.
  hub->setSetupDeviceInfo(missing);
  std::vector<uint64_t> results;
  auto flow = presentFlow(false, true, &results);
  auto page = signUpPage(flow);
  // The discovery road's failure answer for the device.
  WCPResponseData failed;
  // Event 268 is given to the page directly, so the test does not depend on how long a real search
  // for the device would take. The page then remembers the failure and shows the message, and
  // answering that alert closes the whole flow.
  failed.event = 268;
  failed.strMessage = "The camera did not answer.";
  page->onWCPDidReceiveData(failed);
  EXPECT_TRUE(page->isWCPGetInfoFailed());
  ASSERT_TRUE(alertShown());
  EXPECT_EQ(alertMessage(), "The camera did not answer.");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  advance(1);
  EXPECT_FALSE(hub->mainNavigationController()->presentedViewController());
}

TEST_F(AccountFlow, NoDeviceInSetupAndNoCurrentLocalDeviceAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  hub->setSetupDeviceInfo(std::nullopt);
  ASSERT_LT(hub->currLocalDeviceIndex(), 0);
  std::vector<uint64_t> results;
  auto page = signUpPage(presentFlow(false, true, &results));
  // The condition never holds, so the full waiting time passes. That gives a wrongly started query
  // the chance to fail and show its alert before the two checks below.
  waitFor([] { return false; });
  EXPECT_FALSE(page->isWCPGetInfoFailed());
  EXPECT_FALSE(alertShown());
}

// Where each tap on the consent sentence leads: the word's start decides, the China site has its
// own pages unless its entry is empty, and a tap elsewhere opens nothing.
TEST_F(AccountFlow, TheConsentLinksOpenTheirPages) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto flow = presentFlow(false, false, &results);
  auto page = signUpPage(flow);
  const std::string sentence = page->txtTermOfUse->text();
  const std::string tos = platform::localizedString("checkbox_mainview_privacynterms_2");
  const std::string privacy = platform::localizedString("checkbox_mainview_privacynterms_4");
  // The offsets come from the localized words themselves, so the rows follow the sentence if its
  // wording changes. A word that is missing from it stops the test at the checks below.
  const size_t tosAt = sentence.find(tos), privacyAt = sentence.find(privacy);
  ASSERT_NE(tosAt, std::string::npos);
  ASSERT_NE(privacyAt, std::string::npos);
  const std::string base = contentBase();
  // Each row is a tap position, the site in force and the page that must open. For example, tosAt
  // + 1 lies inside the terms link and still opens the terms page, as does the word's last letter,
  // while offset 1 and the sentence's last character belong to no link.
  struct Row {
    const char* name;
    size_t offset;
    bool china;
    const char* expected;  // path on the content server, "" for none
  };
  // The site answer only ever turns the China flag on: the general rows come first.
  const Row rows[] = {
      {"tosGeneral", tosAt + 1, false, "/terms/tos.html"},
      {"tosLastLetter", tosAt + tos.size() - 1, false, "/terms/tos.html"},
      {"privacyGeneral", privacyAt + 2, false, "/terms/privacy.html"},
      {"outside", 1, false, ""},
      {"tosChina", tosAt, true, "/terms/cn/tos.html"},
      {"privacyChina", privacyAt, true, "/terms/cn/privacy.html"},
      {"outsideChina", sentence.size() - 1, true, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TessaraAccountResponseData site;
    site.event = 0x11C;
    // The China host is written in capitals here and in small letters in the next test, and both
    // must be recognised, so the comparison has to ignore case.
    site.data = Value{{"data", row.china ? "API.TESSARACLOUD.CN" : "api.tessaracloud.com"}};
    if (row.china) page->onTessaraAccountDidReceiveData(site);
    EXPECT_EQ(page->isCNSite(), row.china);
    auto link = page->linkAtOffset(row.offset);
    if (std::string(row.expected).empty()) {
      EXPECT_FALSE(link);
      continue;
    }
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, base + row.expected);
  }
  // Opening one pushes the page with the link's title, unescaped address and a back button.
  page->onTermOfUseTapedAtOffset(privacyAt);
  advance(1);
  auto pushed = std::dynamic_pointer_cast<ConsentsViewController>(flow->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->title(), privacy);
  // The page is opened for reading only, so it has no panel to agree or decline with, unlike the
  // terms page that comes before the creation form.
  EXPECT_FALSE(pushed->showPanel());
  ASSERT_TRUE(waitFor([&] { return !pushed->wvContent()->isLoading(); }));
  // The China flag is still on from the last rows of the table, which is why the tap on the
  // general sentence ends at the China page.
  EXPECT_EQ(pushed->wvContent()->page().title, "Privacy Policy (China)");
}

TEST_F(AccountFlow, AnEmptyChinaEntryFallsBackToTheGeneralPage) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  std::vector<uint64_t> results;
  auto page = signUpPage(presentFlow(false, false, &results));
  TessaraAccountResponseData site;
  site.event = 0x11C;
  site.data = Value{{"data", "api.tessaracloud.cn"}};
  page->onTessaraAccountDidReceiveData(site);
  ASSERT_TRUE(page->isCNSite());
  // A feature file whose China entry of the privacy page is empty.
  struct EmptyChinaPrivacy : HubIntegratorSeam {
    // Answers the one tag with a string that is present but empty, which is not the same as no
    // answer at all. Other tags go on to the base class, so the terms link still gets its China
    // page and shows that the fallback is decided for each link by itself.
    std::optional<std::string> getWebPagesURLByTag(Tsi& tsi, const std::string& tag) override {
      if (tag == "privacy_cn") return std::string();
      return HubIntegratorSeam::getWebPagesURLByTag(tsi, tag);
    }
  };
  HubIntegratorSeam::install(std::make_shared<EmptyChinaPrivacy>());
  const std::string sentence = page->txtTermOfUse->text();
  auto privacy = page->linkAtOffset(sentence.find(platform::localizedString("checkbox_mainview_privacynterms_4")));
  auto tos = page->linkAtOffset(sentence.find(platform::localizedString("checkbox_mainview_privacynterms_2")));
  // Taken out before the assertions, because a failing ASSERT leaves the test at once and would
  // keep this seam installed for the tests after it. Both links are looked up beforehand for the
  // same reason.
  HubIntegratorSeam::install(nullptr);
  ASSERT_TRUE(privacy);
  EXPECT_EQ(privacy->url, contentBase() + "/terms/privacy.html");
  ASSERT_TRUE(tos);
  EXPECT_EQ(tos->url, contentBase() + "/terms/cn/tos.html");
}

// The device's LAN answer names the portal that gets the new account's password: a host outside the
// cloud's names gets nothing.
TEST_F(AccountFlow, ANewAccountsPasswordNeverGoesToAnUntrustedHost) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  tessara::peers::HttpPeer evil;
  evil.handle("/openapi/", [](tessara::peers::HttpExchange& ex) { ex.respond(200, "http://evil.example\n"); });
  evil.setFallback([](tessara::peers::HttpExchange& ex) { ex.respond(200, "{}", "application/json"); });
  // The function refers to the local peer and reads its port when called, so it must not stay in
  // the hub after this test. The last line of the test replaces it with an empty one.
  hub->setSetupDeviceHostName([&] { return "127.0.0.1:" + std::to_string(evil.port()); });
  hub->createTessaraAccount(TessaraAccountData("A", "", "b@cloud.test", "new-pass-1", false),
                            std::make_shared<devicetests::AccountAnswers>());
  // Waits out the full time, since the creation runs on its own and a request could reach the peer
  // late.
  waitFor([] { return false; });
  // The count covers every path, as the fallback answers whatever the first handler does not, so
  // even the question for the portal must not reach this host. It is an EXPECT so that the host
  // function is still reset when the check fails.
  EXPECT_EQ(evil.requests().size(), 0u);
  hub->setSetupDeviceHostName({});
}

}  // namespace
}  // namespace accounttests
