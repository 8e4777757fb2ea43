/*
 * Runs one sign-in form from layout to answer. loadView fills the control members, viewDidLoad
 * wires them, and viewWillAppear adapts the page to its place in the navigation stack and may
 * start the sign-in itself. signInButtonClick reads both text fields, then either shows an error
 * or gives the hub the name and password with this page as weak delegate. The hub's answer arrives
 * in onTessaraAccountDidReceiveData, which passes a finished sign-in to delegate_ and shows
 * failures as alerts.
 */
#include "SignInVC.h"

#include "AccountStyle.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/net/NetworkReachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

// Places the controls on a fixed 1024 by 748 landscape canvas. The 400 wide column starts at 312,
// which leaves 312 on the right as well; the logo has the same centre, 426 + 172 / 2 = 512. The
// names given to Layouts::add are the keys by which loadView finds controls, so a renamed one must
// change in both places.
std::shared_ptr<View> tabletSignInLayout() {
  auto v = std::make_shared<View>(Rect{0, 0, 1024, 748});
  v->setBackgroundColor(Color::rgba(0.95, 0.96, 0.97));
  const double x = 312, w = 400;
  Layouts::add(v, std::make_shared<ImageView>(Rect{426, 90, 172, 105}), "signin-logo");
  Layouts::add(v, std::make_shared<TextField>(Rect{x, 230, w, 44}), "signin-email");
  Layouts::add(v, std::make_shared<TextField>(Rect{x, 286, w, 44}), "signin-password");
  Layouts::add(v, std::make_shared<Button>(Rect{x, 350, w, 48}), "signin-button");
  auto orLabel = Layouts::add(v, std::make_shared<Label>(Rect{x, 404, w, 24}), "signin-or");
  orLabel->setTextAlignment(TextAlignment::Center);
  Layouts::add(v, std::make_shared<Button>(Rect{x, 434, w, 48}), "signin-local");
  Layouts::add(v, std::make_shared<Button>(Rect{x, 494, w, 30}), "signin-forgot");
  auto prompt = Layouts::add(v, std::make_shared<Label>(Rect{x, 534, w, 24}), "signin-add-camera");
  prompt->setTextAlignment(TextAlignment::Center);
  prompt->setHidden(true);
  Layouts::add(v, std::make_shared<Button>(Rect{x, 570, w, 30}), "signin-help")->setHidden(true);
  return v;
}

}  // namespace

// The layout is registered first, under the name the constructor passes to ViewController. view()
// is used before imgLogo because the logo is one of the view's controls and stays null until the
// view is loaded.
std::shared_ptr<SignInVC> SignInVC::initWithNibName() {
  registerLayouts();
  auto page = std::make_shared<SignInVC>();
  page->view()->setFrame({0, 0, 1024, 748});
  if (page->imgLogo) page->imgLogo->setImage(Image::named(account::logoImageName()));
  return page;
}

SignInVC::SignInVC() : ViewController(kLayoutName) {}

SignInVC::~SignInVC() {
  // Only its own registration: another page's pending answer stays where it is.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->releaseAccountDelegate(this);
}

void SignInVC::registerLayouts() {
  account::SignInForm::registerLayout(kLayoutName, tabletSignInLayout);
}

// Needs a page already owned by a shared_ptr, so it cannot be used in the constructor or
// destructor; the destructor passes the plain this pointer instead.
std::shared_ptr<SignInVC> SignInVC::self() {
  return std::static_pointer_cast<SignInVC>(shared_from_this());
}

// The members are matched to the form's fields by position. Swapping two of the same type, such as
// the two text fields, would still compile but mix up name and password.
account::SignInForm SignInVC::form() {
  return {imgLogo, usernameTextField, passwordTextField, loginButton, btForgetPW, lbAlreadySignInPrompt};
}

// The form loads the controls it knows; the three that belong to this page alone are looked up by
// name afterwards. The control called "signin-local" becomes cancelButton.
void SignInVC::loadView() {
  const auto v = form().load(*this, tabletSignInLayout);
  lbOr = account::SignInForm::control<Label>(v, "signin-or");
  cancelButton = account::SignInForm::control<Button>(v, "signin-local");
  helpButton = account::SignInForm::control<Button>(v, "signin-help");
}

void SignInVC::viewDidLoad() {
  auto me = self();
  // The button handlers below capture this weak pointer. The page owns its buttons and they own
  // their handlers, so a strong capture would keep the page alive for good.
  std::weak_ptr<SignInVC> weak = me;
  setTitle(platform::localizedString("SIGN_IN_TO_TESSARA_TITLE_ROW"));
  form().setUpActions<SignInVC>(me, [](SignInVC& page) { page.signInButtonClick(); });
  if (loginButton) {
    // Both states get the same image, so the background keeps its colour while the button is
    // pressed.
    for (unsigned state : {StateNormal, StateHighlighted})
      loginButton->setBackgroundImage(Image::withColor(account::accent()), state);
    // The radius alone does not cut the background image; clipping to the bounds makes the rounded
    // corners visible.
    loginButton->setCornerRadius(5);
    loginButton->setClipsToBounds(true);
  }
  if (cancelButton) {
    for (unsigned state : {StateNormal, StateHighlighted})
      cancelButton->setTitle(platform::localizedString("UI_BTN_LOCAL_CAMERA_VIEW"), state);
    cancelButton->setCornerRadius(5);
    cancelButton->setClipsToBounds(true);
    cancelButton->setBackgroundColor(Color::white());
    cancelButton->layer().borderWidth = 1;
    cancelButton->layer().borderColor = account::accent();
    cancelButton->setTitleColor(account::accent());
    cancelButton->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->cancelButtonClick();
        },
        TouchUpInside);
  }
  // The returned button is kept because showPassword and textFieldDidEndEditing both need it.
  btEye = form().setUpFields(5, std::weak_ptr<TextFieldDelegate>(me), this);
  if (lbOr) {
    lbOr->setText(platform::localizedString("LABEL_OR"));
    lbOr->setTextColor(account::accent());
  }
}

unsigned SignInVC::supportedInterfaceOrientations() const {
  return MaskLandscape;
}

// Runs on each appearance, also when a page above this one is popped, so its settings must bear
// being repeated.
void SignInVC::viewWillAppear(bool) {
  auto nav = navigationController();
  std::weak_ptr<SignInVC> weak = self();
  // The first page hides the navigation bar, as there is nothing to go back to. A pushed page
  // instead loses the local camera choice with its "or" label and gets a back button.
  if (account::isFirstInStack(*this)) {
    if (nav) nav->setNavigationBarHidden(true, false);
  } else {
    if (lbOr) lbOr->setHidden(true);
    if (cancelButton) cancelButton->setHidden(true);
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          if (auto s = weak.lock()) s->onClickLeftBarButtonItem();
        }));
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Leaves the fields as they are, so text already typed for another account is not replaced by
  // the stored one.
  if (isLoginToAnotherAccount_ || (hub && hub->isLaunched())) return;
  const auto stored = account::storedFields();
  // The fields must be filled before signInButtonClick is called below, since it takes the name
  // and password from them and not from the stored record.
  if (usernameTextField) usernameTextField->setText(stored.name);
  if (passwordTextField) passwordTextField->setText(stored.password);
  if (stored.complete()) {
    signInButtonClick();
    return;
  }
  // Reached only when the stored name and password are not complete, so the prompt does not appear
  // beside an automatic sign-in.
  if (lbAlreadySignInPrompt) {
    account::setAccentText(*lbAlreadySignInPrompt, platform::localizedString("SHORTCUT_NEW_CAMERA"), true);
    lbAlreadySignInPrompt->setUserInteractionEnabled(true);
    lbAlreadySignInPrompt->setHidden(false);
  }
}

void SignInVC::viewDidAppear(bool) {
  auto nav = navigationController();
  const bool only = !nav || nav->viewControllers().size() <= 1;
  // A page alone in its stack, or without a navigation controller, gets style 0. With two pages,
  // system version 7 or later gives 1 and an earlier one 0.
  Application::shared().setStatusBarStyle(only ? 0 : (Application::shared().systemVersion() >= 7 ? 1 : 0));
  isFirstLaunch = false;
}

void SignInVC::viewWillDisappear(bool) {
  // Unlike viewDidAppear this ignores the stack, so the style set for a lone first page does not
  // stay on for the page that follows.
  Application::shared().setStatusBarStyle(Application::shared().systemVersion() >= 7 ? 1 : 0);
}

bool SignInVC::checkNetworkIsValid() {
  auto reachability = platform::net::NetworkReachability::withAddress("0.0.0.0");
  const auto flags = reachability ? reachability->flags() : std::nullopt;
  // No reachability object or no flags counts as no network.
  if (!flags) return false;
  // A usable route needs the reachable flag; the transient or cellular flag alone says nothing
  // about a route being there.
  const bool reachable = (*flags & platform::net::kReachabilityReachable) != 0;
  const bool needsConnection = (*flags & platform::net::kReachabilityConnectionRequired) != 0;
  const bool transientOrCellular =
      (*flags & (platform::net::kReachabilityTransientConnection | platform::net::kReachabilityIsWWAN)) != 0;
  // Reachable alone gives true. Reachable with a connection required gives false, but true again
  // if the transient or cellular flag is set too.
  return reachable && (!needsConnection || transientOrCellular);
}

// Shared by the button, the return key in the password field and the automatic sign-in of
// viewWillAppear.
void SignInVC::signInButtonClick() {
  if (passwordTextField) passwordTextField->resignFirstResponder();
  const std::string name = usernameTextField ? usernameTextField->text() : std::string();
  const std::string password = passwordTextField ? passwordTextField->text() : std::string();
  int64_t code = name.empty() || password.empty() ? kErrorEmptyInput : 0;
  // Checked last, so a missing network wins over empty input: an empty name while offline shows
  // 0x102, not 0x101.
  if (!checkNetworkIsValid()) code = kErrorNoNetwork;
  if (code == 0) {
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->signInToTessaraByAccount(name, password, std::weak_ptr<TessaraAccountDelegate>(self()));
    return;
  }
  myUIString::sharedInstance()->tsiErrorAlert(code, platform::Value(), {}, true, kTagPlain);
}

void SignInVC::cancelButtonClick() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->setReSelectDone();
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void SignInVC::clickForgetPW() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto url = hub ? hub->getURLByType(7, std::nullopt) : std::nullopt;
  if (url) Application::shared().openURL(*url);
}

void SignInVC::showPassword() {
  if (passwordTextField && btEye) account::togglePassword(*passwordTextField, *btEye);
}

void SignInVC::onAddCameraClick() {
  // The delegate is stored by its sign-in type, so the helper has to supply its add-camera side
  // and may give null. TessaraAccountNavigationController ignores the number passed here.
  if (auto d = account::addCameraDelegateWithWifi(delegate_)) d->onAddCameraClick(0);
}

void SignInVC::onClickLeftBarButtonItem() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SignInVC::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // The delegate may dismiss the whole flow in answer to a finished sign-in; this reference keeps
  // the page alive until the method returns.
  auto keep = self();
  switch (data.event) {
    case 0x100:
      account::tellSignInFinished(delegate_, this);
      break;
    // These are event numbers of the answer. 0x101 here has nothing to do with kErrorEmptyInput,
    // which has the same value but goes to tsiErrorAlert.
    case 0x101:
    case 0x10E:
      myUIString::sharedInstance()->errorAlert("", data.strMessage, std::weak_ptr<AlertViewDelegate>(self()),
                                               kTagPlain);
      break;
    case 0x10D:
      account::alertAccountNotVerified();
      break;
    default:
      break;
  }
}

void SignInVC::alertViewClickedButtonAtIndex(AlertView&, int64_t) {
  // The alerts with this page as delegate only inform, so the button index does not matter.
  myUIString::sharedInstance()->reSetAlert();
}

bool SignInVC::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  // Fields are told apart by address. Return in the name field just closes the keyboard.
  if (&field == passwordTextField.get()) signInButtonClick();
  return true;
}

void SignInVC::textFieldDidEndEditing(TextField& field) {
  field.resignFirstResponder();
  // The tag test lets the toggle run only from a nonzero tag; without it, ending an edit at tag 0
  // would switch the password display too.
  if (&field == passwordTextField.get() && btEye && btEye->tag() != 0) showPassword();
}
