/*
 * Signs the user in to the cloud with an e-mail address and password, either typed or taken from
 * the stored account, and then switches the app's main pages over to the new data.
 * willLoginWithClick checks the input and sends the request; onTessaraAccountDidReceiveData sorts
 * the answers into success, failure or a renewed consent to the terms. A network check runs beside
 * the sign-in on a worker queue and decides which failure text is shown. Page state is changed on
 * the main loop, where the check posts its result. The page behaves differently when shown in a
 * navigation controller than when embedded in another page.
 */
#include "tessaraSignInViewController.h"

#include "AccountStyle.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraAccountProfileData.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoShrink.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "ConsentsViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. An é is stored as C3 A9: C3 is counted, A9 is skipped, and the result is 1.
size_t characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Places the controls at fixed heights for a phone; widths follow the screen with a margin of 20
// on both sides. The prompt and the add-camera label start hidden, since viewWillAppear decides
// which of them applies.
std::shared_ptr<View> phoneSignInLayout() {
  const Rect b = Application::shared().screenBounds();
  const double w = b.width();
  auto v = std::make_shared<View>(Rect{0, 0, w, b.height()});
  v->setBackgroundColor(Color::rgba(0.95, 0.96, 0.97));
  auto bg = Layouts::add(v, std::make_shared<ImageView>(Rect{0, 0, w, b.height()}), "signin-bg");
  bg->setBackgroundColor(Color::clear());
  Layouts::add(v, std::make_shared<ImageView>(Rect{(w - 172) / 2, 40, 172, 105}), "signin-logo");
  const double fx = 20, fw = w - 40;
  auto prompt = Layouts::add(v, std::make_shared<Label>(Rect{fx, 172, fw, 20}), "signin-prompt");
  prompt->setFont(Font::systemFont(13));
  prompt->setTextAlignment(TextAlignment::Center);
  prompt->setHidden(true);
  Layouts::add(v, std::make_shared<TextField>(Rect{fx, 200, fw, 40}), "signin-email");
  Layouts::add(v, std::make_shared<TextField>(Rect{fx, 250, fw, 40}), "signin-password");
  auto login = Layouts::add(v, std::make_shared<Button>(Rect{fx, 305, fw, 44}), "signin-button");
  login->setCornerRadius(3);
  Layouts::add(v, std::make_shared<Button>(Rect{fx, 357, fw, 30}), "signin-forgot");
  auto addCamera = Layouts::add(v, std::make_shared<Label>(Rect{fx, 400, fw, 24}), "signin-add-camera");
  addCamera->setFont(Font::systemFont(14));
  addCamera->setTextAlignment(TextAlignment::Center);
  addCamera->setHidden(true);
  return v;
}

// The connection check's worker: one at a time, never on the main loop.
platform::DispatchQueue& checkQueue() {
  // Built at first use and shared by the pages of this class, so drainConnectionChecks reaches
  // checks started by a page that is already gone.
  static platform::DispatchQueue queue("signin.network-check");
  return queue;
}

}  // namespace

std::shared_ptr<tessaraSignInViewController> tessaraSignInViewController::initWithNibName() {
  registerLayouts();
  return std::make_shared<tessaraSignInViewController>();
}

tessaraSignInViewController::tessaraSignInViewController() : ViewController(kLayoutName) {}

tessaraSignInViewController::~tessaraSignInViewController() {
  // textFieldShouldReturn schedules a sign-in under this page's address. Cancelling it here keeps
  // a pending call from outliving the object it was registered for.
  platform::cancelPreviousPerformRequests(this);
}

void tessaraSignInViewController::registerLayouts() {
  account::SignInForm::registerLayout(kLayoutName, phoneSignInLayout);
}

void tessaraSignInViewController::drainConnectionChecks() {
  checkQueue().drain();
}

// Arms the automatic sign-in in viewDidAppear again, which otherwise runs at most once because
// that method clears the flag.
void tessaraSignInViewController::resetFirstLaunchState() {
  isFirstLaunch = true;
}

std::shared_ptr<tessaraSignInViewController> tessaraSignInViewController::self() {
  return std::static_pointer_cast<tessaraSignInViewController>(shared_from_this());
}

// The values are matched to the form's members by position, so the order here has to follow the
// declaration of SignInForm. The background and the prompt are not among them, and loadView
// fetches those two separately.
account::SignInForm tessaraSignInViewController::form() {
  return {ivLogo, tfUsername, tfPassword, btLogin, btForgetPW, lbAddCamera};
}

void tessaraSignInViewController::loadView() {
  const auto v = form().load(*this, phoneSignInLayout);
  ivBg = account::SignInForm::control<ImageView>(v, "signin-bg");
  lbAlreadySignInPrompt = account::SignInForm::control<Label>(v, "signin-prompt");
}

void tessaraSignInViewController::viewDidLoad() {
  auto me = self();
  std::weak_ptr<tessaraSignInViewController> weak = me;
  btEye = form().setUpFields(3, std::weak_ptr<TextFieldDelegate>(me), this);
  for (const auto& f : {tfUsername, tfPassword}) {
    if (!f) continue;
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setTag(1);
  }
  // The key labels match what textFieldShouldReturn does: Next moves on to the password, Done
  // signs in.
  if (tfUsername) tfUsername->setReturnKeyType(ReturnKeyType::Next);
  if (tfPassword) tfPassword->setReturnKeyType(ReturnKeyType::Done);
  form().setUpActions<tessaraSignInViewController>(
      me, [](tessaraSignInViewController& page) { page.willLoginWithClick(true); });
  if (btLogin) btLogin->setBackgroundColor(account::accent());
  if (isShowInNavigationController_) {
    setTitle(platform::localizedString("SIGNIN"));
    // The first page of the stack can only be cancelled, while a pushed page gets a back arrow.
    // Both buttons share one action, and onClickLeftBarButtonItem makes the same distinction again
    // when pressed.
    const bool first = account::isFirstInStack(*this);
    auto action = [weak](Control&) {
      if (auto s = weak.lock()) s->onClickLeftBarButtonItem();
    };
    navigationItem().setLeftBarButtonItem(
        first ? UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
                    platform::localizedString("UI_BTN_CANCEL"), this, action)
              : UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, action));
    if (ivLogo) ivLogo->setFrame({74, 64, 172, 105});
  }
  if (ivLogo) ivLogo->setImage(Image::named(account::logoImageName()));
}

unsigned tessaraSignInViewController::supportedInterfaceOrientations() const {
  return MaskPortrait;
}

void tessaraSignInViewController::viewWillAppear(bool) {
  // Set before the check starts, because a check result can lower this flag but not raise it.
  // Without the reset, one failed check would mark the network as down for later visits too.
  isConnectInternet_ = true;
  startConnectionCheck();
  auto parent = parentViewController();
  // A parent that is not a navigation controller means the page is embedded, and then the title on
  // screen is the parent's. Otherwise the title goes to this page and replaces the one viewDidLoad
  // set.
  if (parent && !std::dynamic_pointer_cast<NavigationController>(parent))
    parent->setTitle(platform::localizedString("SIGN_IN_TO_TESSARA_TITLE_ROW"));
  else
    setTitle(platform::localizedString("SIGN_IN_TO_TESSARA_TITLE_ROW"));
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (isShowInNavigationController_) {
    Application::shared().setStatusBarStyle(1);
  } else {
    Application::shared().setStatusBarStyle(0);
    if (parent && !std::dynamic_pointer_cast<NavigationController>(parent)) {
      parent->navigationItem().setLeftBarButtonItem(nullptr);
      parent->navigationItem().setRightBarButtonItem(nullptr);
      if (auto nav = parent->navigationController()) nav->setNavigationBarHidden(true, false);
    }
  }
  if (lbAlreadySignInPrompt) {
    lbAlreadySignInPrompt->setHidden(true);
    if (isShowInNavigationController_ && hub && hub->isSignIn()) {
      std::string text = platform::localizedString("LABEL_ALREADY_SIGN_IN_WITH_ANOTHER_ACCOUNT_PROMPT");
      // Puts the stored account name in place of the first "%@", so "Signed in as %@" with the
      // name ann becomes "Signed in as ann". A translation without the placeholder is shown
      // unchanged.
      if (const size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, account::storedFields().name);
      lbAlreadySignInPrompt->setText(text);
      lbAlreadySignInPrompt->setHidden(false);
      UILabel_AutoShrink::adjustFontSize(*lbAlreadySignInPrompt);
    }
  }
  if (lbAddCamera) {
    lbAddCamera->setHidden(isShowInNavigationController_);
    if (!isShowInNavigationController_) {
      account::setAccentText(*lbAddCamera, platform::localizedString("SHORTCUT_NEW_CAMERA"), true);
      lbAddCamera->setUserInteractionEnabled(true);
      UILabel_AutoShrink::adjustFontSize(*lbAddCamera);
    }
  }
  showControls(true);
  // The fields are emptied on each appearance. viewDidAppear fills them again from the stored
  // account when the page is embedded; in a navigation controller they stay empty for another
  // account.
  if (tfUsername) tfUsername->setText("");
  if (tfPassword) tfPassword->setText("");
  // How far the view is lifted for the keyboard: on a screen 568 high, 40 in a navigation
  // controller and 0 embedded; at other heights 130 and 70.
  const bool tall = Application::shared().screenBounds().height() == 568;
  fKeyboardOffset_ =
      tall ? (isShowInNavigationController_ ? 40.f : 0.f) : (isShowInNavigationController_ ? 130.f : 70.f);
  bKeyboardShow_ = false;
}

// Fills in the stored account and, once after launch, signs in with it unasked. The fields must be
// filled first, because willLoginWithClick reads the name and password from them. The automatic
// attempt is skipped if the hub reports itself as launched, and the flag is cleared on the other
// paths too, so a later visit waits for the user.
void tessaraSignInViewController::viewDidAppear(bool) {
  if (!isShowInNavigationController_) {
    const auto stored = account::storedFields();
    if (stored.complete()) {
      if (tfUsername) tfUsername->setText(stored.name);
      if (tfPassword) tfPassword->setText(stored.password);
      auto hub = TessaraGlobalHandler::sharedInstance();
      if (isFirstLaunch && !(hub && hub->isLaunched())) {
        showControls(false);
        isFirstLaunch = false;
        willLoginWithClick(false);
        return;
      }
      if (isSiteInMaintenceMode_) showControls(true);
    }
  }
  isFirstLaunch = false;
}

void tessaraSignInViewController::viewWillDisappear(bool) {
  Application::shared().setStatusBarStyle(Application::shared().systemVersion() >= 7 ? 1 : 0);
}

// viewDidAppear hides the form during the automatic sign-in, so a path that ends in failure has to
// call this with true, or the user is left with nothing to type into. The explicit list type is
// needed because the button and the text fields share just the View base.
void tessaraSignInViewController::showControls(bool shown) {
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{btLogin, tfUsername, tfPassword})
    if (v) v->setHidden(!shown);
}

// ---- connection check ----

void tessaraSignInViewController::checkInternet() {
  startConnectionCheck();
}

void tessaraSignInViewController::startConnectionCheck() {
  isCheckInternet_ = true;
  // Numbers the check so that connectionCheckEnded can tell the latest from an older one. If a
  // second check starts while the first runs, result 1 arrives when the counter is at 2 and does
  // not end the waiting.
  const uint64_t generation = ++checkGeneration_;
  std::weak_ptr<tessaraSignInViewController> weak =
      std::static_pointer_cast<tessaraSignInViewController>(shared_from_this());
  // The reading may wait on the system: it runs on the worker, and only its result comes back.
  checkQueue().async([weak, generation] {
    const bool reachable = NetworkUtility::isNetworkReachable();
    // The members are touched on the main loop, so the worker posts its result there instead of
    // writing it itself. The weak pointer lets the page go away while a check is still running.
    platform::RunLoop::main().post([weak, generation, reachable] {
      if (auto s = weak.lock()) s->connectionCheckEnded(generation, reachable);
    });
  });
}

void tessaraSignInViewController::connectionCheckEnded(uint64_t generation, bool reachable) {
  // Comes before the generation test, so an unreachable result counts even from an older check.
  // Just the end of the waiting and the held-back message are tied to the newest one.
  if (!reachable) isConnectInternet_ = false;
  if (generation != checkGeneration_) return;  // a newer check runs: its result counts
  isCheckInternet_ = false;
  if (pendingFailure_) {
    // The message is copied and the member cleared before the alert, so a later check finds
    // nothing pending and does not show it twice.
    const std::string message = *pendingFailure_;
    pendingFailure_.reset();
    showFailure(message);
  }
}

// Shows the cloud's own message if the network was there, and the network text otherwise. The
// empty delegate means that nothing follows the closing of the alert. The form is shown again in
// both cases so that the user can retry.
void tessaraSignInViewController::showFailure(const std::string& message) {
  auto presenter = myUIString::sharedInstance();
  if (isConnectInternet_) {
    presenter->errorAlert("", message, {}, kTagPlain);
  } else {
    presenter->errorAlert(platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"),
                          platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"), {}, kTagPlain);
  }
  showControls(true);
}

// ---- sign-in ----

void tessaraSignInViewController::willLoginWithClick(bool bySender) {
  // An earlier check found no network. The flag is set back and a new check started, so a failure
  // of this attempt is judged by the present state. The sign-in does not wait for the check, whose
  // result just selects the failure text.
  if (!isConnectInternet_) {
    isConnectInternet_ = true;
    startConnectionCheck();
  }
  if (bySender && bKeyboardShow_) {
    // Moves the view back down and clears the flag, so another keyboardWillHide does not shift it
    // a second time. Giving the password field the focus and taking it away again closes the
    // keyboard whichever field was being edited.
    keyboardWillHide();
    if (tfPassword) {
      tfPassword->becomeFirstResponder();
      tfPassword->resignFirstResponder();
    }
  }
  const std::string name = tfUsername ? tfUsername->text() : std::string();
  const std::string password = tfPassword ? tfPassword->text() : std::string();
  // Asks for text without blanks on both sides of an @ and for at least 6 characters in the
  // password. Characters are counted, not bytes: "ab12é" takes 6 bytes but is 5 characters long
  // and is refused. The form is shown again first, as an automatic attempt may have hidden it.
  if (!nsstring::matchesPattern(name, "(\\S+)@(\\S+)") || characters(password) <= 5) {
    showControls(true);
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS"), {},
                                             kTagPlain);
    return;
  }
  auto& defaults = platform::UserDefaults::standard();
  // A token of an incompletely stored account must not stand in for this sign-in.
  if (!account::storedFields().complete()) defaults.removeObjectForKey("oa_token");
  defaults.synchronize();
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->signInToTessaraByAccount(name, password, std::weak_ptr<TessaraAccountDelegate>(self()));
}

void tessaraSignInViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // Telling the delegate or closing the navigation controller may release the page, and this
  // pointer keeps it alive until the answer is handled.
  auto keep = self();
  switch (data.event) {
    case 0x100:
      signedIn();
      break;
    case 0x101:
    case 0x10E:
      // A failed consent update arrives under the same events as a failed sign-in, and the flag
      // tells them apart. For the update just the cloud's message is shown, without the network
      // check deciding the text.
      if (awaitingConsentUpdate_) {
        awaitingConsentUpdate_ = false;
        myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, kTagPlain);
        break;
      }
      if (isCheckInternet_) {
        pendingFailure_ = data.strMessage;  // shown once the running check has said whether the net is there
        showControls(true);
      } else {
        showFailure(data.strMessage);
      }
      break;
    case 0x10D:
      account::alertAccountNotVerified();
      showControls(true);
      break;
    case 0x10F:
      showControls(true);
      break;
    case 0x111:
      termsReConsent(data.data);
      break;
    case 0x112:
      if (awaitingConsentUpdate_) {
        // The cloud has the consents: the next sign-in does not ask again.
        awaitingConsentUpdate_ = false;
        platform::UserDefaults::standard().removeObjectForKey("tos");
        platform::UserDefaults::standard().synchronize();
      }
      break;
    default:
      break;
  }
}

void tessaraSignInViewController::accountRequestEndedWithoutAnswer() {
  // The hub answered with an alert of its own (an expired account): the user must be able to go on.
  showControls(true);
}

// When "tos" is stored as "1", the sign-in is not completed yet: the account data is requested,
// and event 0x111 leads on to termsReConsent. Otherwise the delegate is told, a presented
// navigation controller is closed and the main pages are refreshed.
void tessaraSignInViewController::signedIn() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (platform::UserDefaults::standard().stringForKey("tos") == "1") {
    hub->getUserAccountInfo(std::weak_ptr<TessaraAccountDelegate>(self()));
    return;
  }
  account::tellSignInFinished(delegate_, this);
  if (auto nav = navigationController()) {
    if (nav->presentingViewController()) nav->dismissViewControllerAnimated(true);
  }
  refreshRoots();
}

// On a tablet the split view's service controller is switched to mode 0, on other devices the tab
// bar controller reloads. A root that does not exist yet or has another type gives null and is
// passed over.
void tessaraSignInViewController::refreshRoots() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (isPad()) {
    auto root = hub->mainRootController();
    auto split = root ? root->splitViewController() : nullptr;
    if (auto master = std::dynamic_pointer_cast<ServiceControllerPage>(split ? split->serviceNavController() : nullptr))
      master->switchViewControllerWithServiceMode(0, true);
    return;
  }
  if (auto tabs = hub->mainTabBarController()) tabs->switchViewControllerWithNewData(true, true);
}

void tessaraSignInViewController::termsReConsent(const std::any& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The pointer form of any_cast returns null when the data holds another type, where the
  // reference form would throw.
  const auto* found = std::any_cast<TessaraAccountProfileData>(&data);
  if (!hub || !found) return;
  // The handler below runs after this method has returned, when the received data may be gone, and
  // it changes the profile. A shared copy lets it do both, and a std::function has to be copyable,
  // which rules out a unique_ptr.
  auto profile = std::make_shared<TessaraAccountProfileData>(*found);
  profile->setPassword(account::storedFields().password);
  std::weak_ptr<tessaraSignInViewController> weak = self();
  auto consents = ConsentsViewController::initWithCompletionHandler([weak, profile](bool agreed) {
    auto s = weak.lock();
    auto h = TessaraGlobalHandler::sharedInstance();
    if (!s || !h) return;
    // The same choice as at the end of the method, so that the controller that presented the page
    // also dismisses it. The casts give both branches of the conditional one type.
    auto presenter = s->navigationController() ? std::static_pointer_cast<ViewController>(s->navigationController())
                                               : std::static_pointer_cast<ViewController>(s);
    // The list takes the cloud tab while the terms still cover it: uncovered, it comes on screen
    // with its own bar (swapped during the uncovering, it never heard it appear and the bar kept
    // the sign-in's title and back arrow).
    if (agreed) s->refreshRoots();
    presenter->dismissViewControllerAnimated(true);
    if (agreed) {
      // Agreeing records both consents as given.
      profile->setPrivacyPolicyAgree(true);
      profile->setTosAgree(true);
      // Set before the request, so that an answer arriving at once is already recognised as
      // belonging to the consent update.
      s->awaitingConsentUpdate_ = true;
      h->setUserAccountInfo(*profile, std::weak_ptr<TessaraAccountDelegate>(s));
    } else {
      // Declining ends the session that had just been opened, and the form comes back for another
      // sign-in.
      h->signOutWithClearAccount(true);
      h->clearDeviceFullDuplexStatus();
      s->showControls(true);
    }
  });
  consents->setStrUrl(account::termsOfUseAddress(TessaraGlobalHandler::getLanguage()));
  consents_ = consents;
  auto presenter = navigationController() ? std::static_pointer_cast<ViewController>(navigationController())
                                          : std::static_pointer_cast<ViewController>(self());
  // The page comes with its own bar, so it is shown inside a navigation controller of its own.
  auto nav = std::make_shared<NavigationController>(consents);
  presenter->presentViewController(nav, true);
}

// ---- other actions ----

void tessaraSignInViewController::clickForgetPW() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto url = hub ? hub->getURLByType(7, std::nullopt) : std::nullopt;
  std::weak_ptr<tessaraSignInViewController> weak = self();
  auto page = ConsentsViewController::initWithCompletionHandler([weak](bool) {
    if (auto s = weak.lock())
      if (auto nav = s->navigationController()) nav->dismissViewControllerAnimated(true);
  });
  page->setStrUrl(url.value_or(""));
  page->setShowPanel(false);
  page->setTitle(platform::localizedString("forgot_password"));
  Application::shared().setStatusBarStyle(0);
  auto nav = navigationController();
  // viewWillAppear may have hidden the navigation bar. It has to be visible again before the push,
  // or the page would come up without its title and back button.
  if (nav) nav->setNavigationBarHidden(false, false);
  if (nav) nav->pushViewController(page, true);
}

void tessaraSignInViewController::onAddCameraClick() {
  auto d = account::addCameraDelegateWithWifi(delegate_);
  // With nobody to take over the camera set-up, the event is not sent either.
  if (!d) return;
  myGoogleAnalyticsWrapper::sendEvent("Launch", "Enter_New_User_Link", "Enter_New_User_Link", 1);
  d->onAddCameraClick(0);
}

void tessaraSignInViewController::showPassword() {
  if (tfPassword && btEye) account::togglePassword(*tfPassword, *btEye);
}

void tessaraSignInViewController::onClickLeftBarButtonItem() {
  auto nav = navigationController();
  if (!nav) return;
  if (account::isFirstInStack(*this)) {
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->setReSelectDone();
    nav->dismissViewControllerAnimated(true);
  } else {
    nav->popViewControllerAnimated(true);
  }
}

// Lifts the view once, however often the keyboard is announced. With an offset of 130, y goes from
// 0 to -130, a second call leaves it there, and keyboardWillHide adds the 130 back. The offset
// must therefore not change while the view is lifted.
void tessaraSignInViewController::keyboardWillShow() {
  if (!bKeyboardShow_ && isViewLoaded()) {
    Rect f = view()->frame();
    f.origin.y -= fKeyboardOffset_;
    view()->setFrame(f);
  }
  bKeyboardShow_ = true;
}

void tessaraSignInViewController::keyboardWillHide() {
  if (bKeyboardShow_ && isViewLoaded()) {
    Rect f = view()->frame();
    f.origin.y += fKeyboardOffset_;
    view()->setFrame(f);
  }
  bKeyboardShow_ = false;
}

// ---- text fields ----

bool tessaraSignInViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                                  const std::string& replacement) {
  const size_t length = characters(field.text()) + characters(replacement);
  // Length after the edit: replacing 3 of 10 characters with 2 gives 10 + 2 - 3 = 9. The first
  // test refuses a range longer than the text, because the unsigned subtraction would otherwise
  // wrap to a huge number.
  return length >= range.length && length - range.length <= kMaxFieldLength;
}

bool tessaraSignInViewController::textFieldShouldReturn(TextField& field) {
  if (&field == tfUsername.get()) {
    if (tfPassword) tfPassword->becomeFirstResponder();
    return true;
  }
  field.resignFirstResponder();
  if (tfUsername && !tfUsername->text().empty()) {
    std::weak_ptr<tessaraSignInViewController> weak = self();
    // The sign-in is put off with a delay of 0, so this callback returns and the keyboard can
    // close before the request or an alert starts. With an empty user name nothing is scheduled,
    // and the keyboard just closes.
    platform::performAfter(this, 0, [weak] {
      if (auto s = weak.lock()) s->willLoginWithClick(true);
    });
  }
  return true;
}

void tessaraSignInViewController::textFieldDidEndEditing(TextField& field) {
  // A non-zero tag on the eye triggers one more toggle, so a revealed password does not stay
  // readable once the field is left.
  if (&field == tfPassword.get() && btEye && btEye->tag() != 0) showPassword();
}
