// The enable-service page of a device setup and the account creation form over the real hub and
// integrator against the simulated home network: the results the opener gets, the device's cloud
// information read over local discovery (given or refused), the terms before the form, the
// setup-log lines, and the form's rules up to the account the cloud simulator creates.
#include <fstream>
#include <sstream>

#include "AccountHome.h"
#include "Classes/Account/CreateTessaraAccountViewController.h"
#include "Classes/Account/EnableTessaraViewController.h"
#include "Classes/Core/WCPHandler.h"
#include "libs/myDebugModule/myDebug.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "peers/home/HomeNetwork.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/Driver.h"

namespace accounttests {
namespace {

using Enable = EnableTessaraViewController;
using Form = CreateTessaraAccountViewController;

class EnableService : public AccountHome, public ::testing::WithParamInterface<bool> {
 protected:
  bool tablet() const { return GetParam(); }
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(tablet())); }
  void TearDown() override {
    if (hub) {
      hub->setIsInSetupFlow(false);
      hub->setSetupDeviceInfo(std::nullopt);
    }
    home()->joinableCamera().refuse("2", 0);
    AccountHome::TearDown();
  }
  std::shared_ptr<ViewController> over() const {
    if (auto root = hub->mainRootController()) return root->splitViewController();
    return hub->mainNavigationController();
  }
  // The page in a navigation flow presented over the idiom's root, as a setup page opens it; with
  // a handler that notes the results, or as opened by name (no handler).
  std::shared_ptr<Enable> present(bool skip, bool withHandler = true) {
    std::shared_ptr<Enable> page =
        withHandler ? Enable::initWithOnEnableTessaraServiceFinishHandler([this](uint64_t r) { results.push_back(r); })
                    : std::dynamic_pointer_cast<Enable>(HubPages::make("EnableTessaraViewController"));
    if (!page) return nullptr;
    page->setCanSkipEnableTessaraService(skip);
    flow = std::make_shared<NavigationController>(page);
    over()->presentViewController(flow, false);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    page->tableView()->layoutIfNeeded();
    return page;
  }
  void selectRow(const std::shared_ptr<Enable>& page, int64_t row) {
    ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(row, 0))) << driver->lastError();
  }
  // The terms page presented over the flow, once it is there.
  std::shared_ptr<ConsentsViewController> terms() {
    std::shared_ptr<ConsentsViewController> page;
    waitFor([&] {
      auto nav = std::dynamic_pointer_cast<NavigationController>(flow->presentedViewController());
      page = nav ? std::dynamic_pointer_cast<ConsentsViewController>(nav->topViewController()) : nullptr;
      return page && page->controlPanel() && page->controlPanel()->isShow();
    });
    if (page) window->layoutIfNeeded();
    return page;
  }
  bool answerTerms(const std::shared_ptr<ConsentsViewController>& page, const std::string& key) {
    for (const auto& b : page->controlPanel()->buttons())
      if (b->currentTitle() == platform::localizedString(key)) {
        const bool ok = driver->tap(b);
        advance(1);
        return ok;
      }
    return false;
  }
  // The joinable camera on the LAN is the device being set up: found by a scan, its password known.
  void joinableCameraInSetup() {
    auto scan = std::make_shared<ScanAnswers>();
    hub->scanWCPDeviceByTimeInterval(15, true, 0, scan);
    ASSERT_TRUE(waitFor([&] { return !scan->events.empty(); }));
    hub->forceCloseProgressHUD();
    const auto state = home()->joinableCamera().state();
    hub->wcpHandler()->saveDevicePassword(state.mac, state.password, 0);
    DeviceWCPInfo device;
    device.decode(Value{{"mac", state.mac},
                        {"model", state.model},
                        {"name", state.name},
                        {"hwVer", state.hwVer},
                        {"reg", false},
                        {"hasPW", true}});
    hub->setSetupDeviceInfo(device);
  }
  // The e-mail confirmation the form (or page) presents from system 8 on, and a tap on its action
  // (0 "RETYPE-EMAIL", 1 "UI_BTN_OK").
  static std::shared_ptr<AlertController> confirmation(const std::shared_ptr<ViewController>& page) {
    return std::dynamic_pointer_cast<AlertController>(page->presentedViewController());
  }
  static bool answerConfirmation(const std::shared_ptr<ViewController>& page, size_t action) {
    auto c = confirmation(page);
    if (!c || !c->tapAction(action)) return false;
    advance(1);
    return true;
  }
  size_t cloudInfoReads() const { return home()->joinableCamera().requestCount("2"); }
  std::shared_ptr<Form> shownForm() const { return std::dynamic_pointer_cast<Form>(flow->topViewController()); }

  struct ScanAnswers : WCPDelegate {
    std::vector<uint64_t> events;
    void onWCPDidReceiveData(const WCPResponseData& d) override { events.push_back(d.event); }
  };
  std::vector<uint64_t> results;
  std::shared_ptr<NavigationController> flow;
};

TEST_P(EnableService, RowsFollowTheSkipFlagAndEachWayOutGivesItsResult) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skip allowed" : "no skip");
    auto page = present(skip);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), platform::localizedString("create_account_title"));
    const int64_t rows = page->tableView()->numberOfRowsInSection(0);
    ASSERT_EQ(rows, skip ? 3 : 2);
    const char* keys[] = {"create_account", "already_have_account", "not_create_account"};
    for (int64_t r = 0; r < rows; ++r) {
      auto cell = page->tableView()->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), platform::localizedString(keys[r]));
      EXPECT_EQ(cell->accessoryType(), TableViewCellAccessory::DisclosureIndicator);
    }
    results.clear();
    if (skip) selectRow(page, Enable::kSkip);
    ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem())) << driver->lastError();
    page->didTessaraSignInFinished(true);
    page->didTessaraSignInFinished(false);
    page->didCreateAccountFinished(true);
    page->didCreateAccountFinished(false);
    const std::vector<uint64_t> expected =
        skip ? std::vector<uint64_t>{3, 4, 1, 2, 0, 3} : std::vector<uint64_t>{4, 1, 2, 0, 3};
    EXPECT_EQ(results, expected);
    // The page never leaves by itself after telling its opener.
    EXPECT_EQ(over()->presentedViewController(), std::static_pointer_cast<ViewController>(flow));
    flow->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
  }
}

// Opened by name, with no one to tell: Cancel and going on without an account close the flow, a
// sign-in or a created account leave it as it is.
TEST_P(EnableService, WithoutAHandlerTheWaysOutCloseTheFlow) {
  for (const bool viaSkip : {false, true}) {
    auto page = present(true, false);
    ASSERT_TRUE(page);
    page->didTessaraSignInFinished(true);
    page->didCreateAccountFinished(true);
    EXPECT_EQ(over()->presentedViewController(), std::static_pointer_cast<ViewController>(flow));
    if (viaSkip)
      selectRow(page, Enable::kSkip);
    else
      ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
    advance(1);
    EXPECT_FALSE(over()->presentedViewController()) << (viaSkip ? "skip" : "cancel");
  }
}

TEST_P(EnableService, SignInRowPushesTheIdiomsSignInPageAndItsResultComesBack) {
  auto page = present(false);
  selectRow(page, Enable::kSignIn);
  advance(1);
  auto top = flow->topViewController();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->className(), tablet() ? "SignInVC" : "tessaraSignInViewController");
  if (tablet()) {
    EXPECT_TRUE(std::static_pointer_cast<SignInVC>(top)->isLoginToAnotherAccount());
    return;
  }
  auto signIn = std::static_pointer_cast<tessaraSignInViewController>(top);
  EXPECT_TRUE(signIn->isShowInNavigationController());
  // A real sign-in at the cloud simulator: the verified account gives 1.
  window->layoutIfNeeded();
  ASSERT_NO_FATAL_FAILURE(typeAndSignIn(signIn, account(), password()));
  ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<uint64_t>{1});
}

// The device being set up gives its cloud information over local discovery; then the terms; only
// agreeing opens the form. A refusal is told, and the row can be chosen again.
TEST_P(EnableService, CreateReadsTheDeviceThenTheTermsAndOnlyAgreeingOpensTheForm) {
  ASSERT_NO_FATAL_FAILURE(joinableCameraInSetup());
  auto page = present(false);
  // Refused often enough that no retry of the discovery road gets through.
  home()->joinableCamera().refuse("2", 50);
  const size_t reads = cloudInfoReads();
  selectRow(page, Enable::kCreateAccount);
  ASSERT_TRUE(waitFor([&] { return alertShown(); }));
  EXPECT_GT(cloudInfoReads(), reads);
  EXPECT_EQ(alertTitle(), "");
  EXPECT_EQ(alertTag(), account::kAlertTagPlain);
  EXPECT_FALSE(flow->presentedViewController());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  hub->forceCloseProgressHUD();
  home()->joinableCamera().refuse("2", 0);
  EXPECT_EQ(flow->topViewController(), std::static_pointer_cast<ViewController>(page));

  // Asked again, the device gives its information: the terms of use in the hub's language.
  selectRow(page, Enable::kCreateAccount);
  auto consents = terms();
  ASSERT_TRUE(consents) << driver->dump();
  EXPECT_FALSE(alertShown()) << alertMessage();
  EXPECT_EQ(consents->strUrl(), account::termsOfUseAddress(TessaraGlobalHandler::getLanguage()));
  EXPECT_EQ(consents->wvContent()->page().title, "Terms of Use");
  ASSERT_TRUE(answerTerms(consents, "UI_BTN_DECLINE"));
  EXPECT_FALSE(flow->presentedViewController());
  EXPECT_EQ(flow->topViewController(), std::static_pointer_cast<ViewController>(page));

  selectRow(page, Enable::kCreateAccount);
  consents = terms();
  ASSERT_TRUE(consents);
  ASSERT_TRUE(answerTerms(consents, "UI_BTN_AGREE"));
  EXPECT_FALSE(flow->presentedViewController());
  ASSERT_TRUE(shownForm());
  EXPECT_TRUE(results.empty());
}

// Neither a device in setup nor a current local device: nothing to ask, so the terms come at once
// and the account is made at the default site; the form's success reaches the opener as 0.
TEST_P(EnableService, WithNoDeviceTheTermsComeAtOnceAndTheAccountIsMade) {
  hub->setSetupDeviceInfo(std::nullopt);
  ASSERT_LT(hub->currLocalDeviceIndex(), 0);
  auto page = present(false);
  selectRow(page, Enable::kCreateAccount);
  auto consents = terms();
  ASSERT_TRUE(consents);
  ASSERT_TRUE(answerTerms(consents, "UI_BTN_AGREE"));
  auto form = shownForm();
  ASSERT_TRUE(form);
  form->view()->layoutIfNeeded();
  const size_t added = requestsTo("/me/user/add");
  driver->typeText(form->firstName, "Robin");
  driver->typeText(form->lastName, "Lee");
  driver->typeText(form->email, "robin@cloud.test");
  driver->typeText(form->password, "new-pass-1");
  ASSERT_TRUE(driver->tapBarButton(form->nextItem())) << driver->lastError();
  advance(1);
  ASSERT_TRUE(answerConfirmation(form, 1));
  ASSERT_TRUE(waitFor([&] { return !results.empty(); })) << alertMessage();
  EXPECT_EQ(results, std::vector<uint64_t>{0});
  EXPECT_EQ(requestsTo("/me/user/add"), added + 1);
}

TEST_P(EnableService, NoNetworkIsToldAndNothingIsAsked) {
  ASSERT_NO_FATAL_FAILURE(joinableCameraInSetup());
  auto page = present(false);
  setFlags(std::nullopt);
  const size_t reads = cloudInfoReads();
  selectRow(page, Enable::kCreateAccount);
  ASSERT_TRUE(alertShown());
  EXPECT_EQ(alertTitle(), platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  EXPECT_EQ(alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  advance(2);
  EXPECT_EQ(cloudInfoReads(), reads);
  EXPECT_FALSE(flow->presentedViewController());
}

TEST_P(EnableService, SetupLogLinesOnlyWhileInSetup) {
  const std::string file = myDebug::initLogger();
  ASSERT_FALSE(file.empty());
  auto read = [&] {
    myDebug::flushLogger();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (bool inSetup : {false, true}) {
    SCOPED_TRACE(inSetup ? "in setup" : "outside setup");
    hub->setIsInSetupFlow(inSetup);
    const std::string before = read();
    auto page = present(true);
    setFlags(std::nullopt);  // the create row then ends at its alert
    selectRow(page, Enable::kCreateAccount);
    resetPresenter();
    selectRow(page, Enable::kSkip);
    // Last: the sign-in page covers the page (coming back would show it, and log it, again).
    selectRow(page, Enable::kSignIn);
    advance(1);
    const std::string after = read();
    for (const char* line : {"P[17]", "P[18]", "P[19]", "P[20]"})
      EXPECT_EQ(count(after, line) - count(before, line), inSetup ? 1u : 0u) << line;
    setFlags(uint32_t{platform::net::kReachabilityReachable});
    flow->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
  }
  myDebug::removeLogger();
}

// ---- the creation form ----

class CreationForm : public EnableService {
 protected:
  struct Finished : CreateTessaraAccountDelegate {
    std::vector<bool> calls;
    void didCreateAccountFinished(bool ok) override { calls.push_back(ok); }
  };
  // The form pushed on a flow of its own, as the enable-service page pushes it.
  std::shared_ptr<Form> openForm() {
    auto form = std::dynamic_pointer_cast<Form>(HubPages::make("CreateTessaraAccountViewController"));
    if (!form) return nullptr;
    form->setDelegate(finished);
    flow = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    over()->presentViewController(flow, false);
    flow->pushViewController(form, false);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    form->view()->layoutIfNeeded();
    return form;
  }
  void fill(const std::shared_ptr<Form>& form, const std::string& first, const std::string& last,
            const std::string& email, const std::string& pw) {
    const std::pair<std::shared_ptr<TextField>, std::string> fields[] = {
        {form->firstName, first}, {form->lastName, last}, {form->email, email}, {form->password, pw}};
    for (const auto& [f, text] : fields) {
      if (!f->text().empty()) driver->deleteBackward(f, static_cast<int>(f->text().size()));
      if (!text.empty()) driver->typeText(f, text);
    }
  }
  bool tapNext(const std::shared_ptr<Form>& form) {
    const bool ok = driver->tapBarButton(form->nextItem());
    advance(1);
    return ok;
  }
  Value lastAdd() const {
    auto sent = requestsOf("/me/user/add");
    if (sent.empty()) return Value::object();
    const Value body = Value::parse(sent.back().body, nullptr, false);
    return body.is_object() && body.contains("data") ? body["data"] : Value::object();
  }
  std::shared_ptr<Finished> finished = std::make_shared<Finished>();
};

TEST_P(CreationForm, NextIsEnabledExactlyWhileEveryFieldHoldsText) {
  auto form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title(), platform::localizedString("create_account_title"));
  EXPECT_EQ(form->firstName->placeholder(), platform::localizedString("required"));
  EXPECT_EQ(form->passwordDescription->text(), platform::localizedString("PROMPT_DEVICE_PASSWORD_LIMITATION"));
  ASSERT_TRUE(form->nextItem());
  EXPECT_FALSE(form->nextItem()->isEnabled());
  struct Case {
    const char *first, *last, *email, *pw;
    bool enabled;
  };
  for (auto c : {Case{"Ann", "Lee", "a@b.test", "secret-1", true}, Case{"", "Lee", "a@b.test", "secret-1", false},
                 Case{"Ann", "", "a@b.test", "secret-1", false}, Case{"Ann", "Lee", "", "secret-1", false},
                 Case{"Ann", "Lee", "a@b.test", "", false}, Case{"  ", "\t", " ", "x", true}}) {
    fill(form, c.first, c.last, c.email, c.pw);
    EXPECT_EQ(form->nextItem()->isEnabled(), c.enabled) << c.first << "|" << c.last << "|" << c.email << "|" << c.pw;
  }
}

TEST_P(CreationForm, ReturnMovesThroughTheFieldsAndTheLastClosesTheKeyboard) {
  auto form = openForm();
  ASSERT_TRUE(form);
  const std::shared_ptr<TextField> order[] = {form->firstName, form->lastName, form->email, form->password};
  ASSERT_TRUE(driver->focus(order[0]));
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    EXPECT_FALSE(form->textFieldShouldReturn(*order[i]));
    EXPECT_TRUE(order[i + 1]->isFirstResponder()) << i;
  }
  EXPECT_TRUE(form->textFieldShouldReturn(*form->password));
  for (const auto& f : order) EXPECT_FALSE(f->isFirstResponder());
}

TEST_P(CreationForm, PasswordRuleRefusesBeforeAnythingIsSent) {
  auto form = openForm();
  ASSERT_TRUE(form);
  struct Case {
    std::string pw;
    bool ok;
  };
  const Case cases[] = {
      {"abcde", false},   {"abcdef", true},   {std::string(30, 'x'), true}, {std::string(31, 'x'), false},
      {"abc def", false}, {" abcdef", false}, {"abcdef ", false},           {"p\xC3\xA4sswort", false},
      {"!~{}[]", true}};
  const size_t added = requestsTo("/me/user/add");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pw);
    fill(form, "Ann", "Lee", "ann@cloud.test", c.pw);
    ASSERT_TRUE(tapNext(form)) << driver->lastError();
    if (c.ok) {
      auto confirm = confirmation(form);
      ASSERT_TRUE(confirm);
      EXPECT_EQ(confirm->title(), "ann@cloud.test");
      EXPECT_EQ(confirm->message(), platform::localizedString("CHECK_EMAIL_OR_RETYPE_HINT"));
      EXPECT_FALSE(alertShown());
      ASSERT_TRUE(answerConfirmation(form, 0));
    } else {
      EXPECT_EQ(alertTitle(), platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"));
      EXPECT_EQ(alertMessage(), platform::localizedString("ERR_MSG_DEVICE_PASSWORD_INVALID"));
      EXPECT_EQ(alertTag(), account::kAlertTagPlain);
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
      resetPresenter();
    }
    advance(1);
    EXPECT_EQ(form->password->text(), c.pw);
  }
  EXPECT_EQ(requestsTo("/me/user/add"), added);
}

// Both confirmations (the alert controller from system 8 on, the presenter's alert before): retype
// sends nothing and puts the cursor in the e-mail field; OK sends the trimmed names and address,
// the password as typed and the newsletter switch; the cloud's answer reaches the delegate.
TEST_P(CreationForm, BothConfirmationsRetypeSendsNothingAndOkCreatesTheAccount) {
  for (int version : {9, 7}) {
    SCOPED_TRACE(version);
    Application::shared().setSystemVersion(version);
    auto form = openForm();
    ASSERT_TRUE(form);
    const std::string address = "new" + std::to_string(version) + "@cloud.test";
    fill(form, "  Ann ", "\tLee", " " + address + " ", "pass-" + std::to_string(version) + "x");
    ASSERT_TRUE(driver->toggleSwitch(form->promotion));
    const size_t added = requestsTo("/me/user/add");
    // Retype is the first action of the new confirmation and the second button of the old one.
    auto answer = [&](bool create) {
      if (version >= 8) return answerConfirmation(form, create ? 1 : 0);
      EXPECT_EQ(alertTitle(), address);
      EXPECT_EQ(alertTag(), Form::kTagConfirmEmail);
      const bool ok = driver->answerAlert(create ? "UI_BTN_OK" : "RETYPE-EMAIL");
      advance(1);
      return ok;
    };
    ASSERT_TRUE(tapNext(form));
    if (version >= 8) {
      ASSERT_TRUE(confirmation(form));
      EXPECT_EQ(confirmation(form)->title(), address);
      // The trimmed address in black over the hint in grey.
      EXPECT_EQ(shownColour(*driver, address), platform::ui::Color::black());
      EXPECT_EQ(shownColour(*driver, platform::localizedString("CHECK_EMAIL_OR_RETYPE_HINT")), kHintGrey);
    }
    ASSERT_TRUE(answer(false));
    EXPECT_TRUE(form->email->isFirstResponder());
    EXPECT_EQ(requestsTo("/me/user/add"), added);
    ASSERT_TRUE(tapNext(form));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitFor([&] { return !finished->calls.empty(); })) << alertMessage();
    EXPECT_EQ(finished->calls, std::vector<bool>{true});
    EXPECT_EQ(requestsTo("/me/user/add"), added + 1);
    const Value sent = lastAdd();
    EXPECT_EQ(platform::stringValue(sent, "first_name"), "Ann") << sent.dump();
    EXPECT_EQ(platform::stringValue(sent, "last_name"), "Lee") << sent.dump();
    EXPECT_EQ(platform::stringValue(sent, "email"), address) << sent.dump();
    EXPECT_EQ(platform::intValue(sent.value("receive_news", Value(0))), 1) << sent.dump();
    // The form stays: where to go is the delegate's choice.
    EXPECT_EQ(flow->topViewController(), std::static_pointer_cast<ViewController>(form));
    finished->calls.clear();
    hub->forceCloseProgressHUD();
    resetPresenter();
    flow->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_P(CreationForm, ARefusalIsShownAndTheFormKeepsItsTexts) {
  auto form = openForm();
  ASSERT_TRUE(form);
  cloud().script("/me/user/add", {tessara::peers::CloudRestPeer::ReplyKind::Json, 400,
                                  R"({"error": {"code": 21, "message": "This e-mail address has an account."}})"});
  fill(form, "Ann", "Lee", "taken@cloud.test", "new-pass-1");
  ASSERT_TRUE(tapNext(form));
  ASSERT_TRUE(answerConfirmation(form, 1));
  ASSERT_TRUE(waitFor([&] { return alertShown(); }));
  EXPECT_EQ(alertTitle(), "");
  EXPECT_NE(alertMessage().find("has an account"), std::string::npos) << alertMessage();
  EXPECT_EQ(alertTag(), account::kAlertTagPlain);
  EXPECT_TRUE(finished->calls.empty());
  EXPECT_EQ(flow->topViewController(), std::static_pointer_cast<ViewController>(form));
  EXPECT_EQ(form->email->text(), "taken@cloud.test");
  EXPECT_EQ(form->password->text(), "new-pass-1");
}

INSTANTIATE_TEST_SUITE_P(Idioms, EnableService, ::testing::Bool(), idiomName);
INSTANTIATE_TEST_SUITE_P(Idioms, CreationForm, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
