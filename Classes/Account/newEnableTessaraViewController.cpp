/*
 * Builds the sign-up form, reacts to its controls and turns the answers that come back into one
 * result number for the finish handler. loadView finds the controls by their test ids; viewDidLoad
 * wires them and asks the global handler about the site and the device. A sign-up runs from
 * doSignUp through the e-mail confirmation to createAccount, with the entered values parked in the
 * pending members between those steps. Closures and delegates get weak pointers to the page, so a
 * late answer does not keep it alive, and the page itself has to be owned by a shared_ptr.
 */
#include "newEnableTessaraViewController.h"

#include <algorithm>
#include <cctype>

#include "AccountStyle.h"
#include "Classes/Core/TessaraAccountData.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/myUIString.h"
#include "ConsentsViewController.h"
#include "SignInVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "tessaraSignInViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Searches depth first, testing a view before its children, and returns the first match, so a
// repeated id hides the later views that carry it. A null root or an unknown id gives null.
std::shared_ptr<View> signUpViewById(const std::shared_ptr<View>& root, const std::string& id) {
  if (!root) return nullptr;
  if (root->testId() == id) return root;
  for (const auto& v : root->subviews())
    if (auto found = signUpViewById(v, id)) return found;
  return nullptr;
}

// Tags the child with the id that loadView later searches for, and hands the typed pointer back so
// the caller can go on configuring it. The id has to be the same string in both places, or the
// member for that control stays null.
template <class T>
std::shared_ptr<T> addSignUpChild(const std::shared_ptr<View>& parent, std::shared_ptr<T> v, const char* id) {
  v->setTestId(id);
  parent->addSubview(v);
  return v;
}

// Stacks the controls downward with y as the running top edge. On a phone y is 74 for the logo,
// 130, 176 and 222 for the fields, 268 for the terms, 342 for the newsletter row, 378 and 430 for
// the two wide buttons and 484 for the skip link. When a control's height changes, the step in y
// after it has to change too, or rows overlap.
std::shared_ptr<View> signUpLayoutView(bool pad) {
  const Rect b = Application::shared().screenBounds();
  // The tablet page is landscape only, but the screen may report portrait bounds when this runs,
  // so the longer side is taken as the width. With 768 by 1024 the width is 1024 and the 420 wide
  // column starts at x = 302.
  const double w = pad ? std::max(b.width(), b.height()) : b.width();
  const double h = pad ? std::min(b.width(), b.height()) : b.height();
  auto v = std::make_shared<View>(Rect{0, 0, w, h});
  v->setBackgroundColor(Color::rgba(0.95, 0.96, 0.97));
  const double cw = pad ? 420 : w - 40, x = (w - cw) / 2;
  double y = pad ? 80 : 74;
  addSignUpChild(v, std::make_shared<ImageView>(Rect{(w - 160) / 2, y, 160, 44}), "signup-logo");
  y += 56;
  for (const char* id : {"signup-name", "signup-email", "signup-password"}) {
    addSignUpChild(v, std::make_shared<TextField>(Rect{x, y, cw, 38}), id);
    y += 46;
  }
  addSignUpChild(v, std::make_shared<Button>(Rect{x, y + 4, 24, 24}), "signup-terms-box");
  // The consent sentence wraps into more lines in the narrow phone column, hence 66 points against
  // 44. The step that follows, 74 or 52, leaves 8 points below the text in both cases.
  auto terms = addSignUpChild(v, std::make_shared<TextView>(Rect{x + 32, y, cw - 32, pad ? 44.0 : 66.0}), "signup-terms");
  terms->setBackgroundColor(Color::clear());
  y += pad ? 52 : 74;
  addSignUpChild(v, std::make_shared<Button>(Rect{x, y, 24, 24}), "signup-news-box");
  addSignUpChild(v, std::make_shared<Label>(Rect{x + 32, y, cw - 32, 24}), "signup-news");
  y += 36;
  addSignUpChild(v, std::make_shared<Button>(Rect{x, y, cw, 42}), "signup-button");
  y += 52;
  addSignUpChild(v, std::make_shared<Button>(Rect{x, y, cw, 42}), "signup-signin");
  y += 54;
  auto skip = addSignUpChild(v, std::make_shared<Label>(Rect{x, y, cw, 24}), "signup-skip");
  skip->setTextAlignment(TextAlignment::Center);
  return v;
}

}  // namespace

std::shared_ptr<newEnableTessaraViewController>
newEnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler(FinishHandler handler) {
  registerLayouts();
  return std::make_shared<newEnableTessaraViewController>(std::move(handler));
}

newEnableTessaraViewController::newEnableTessaraViewController(FinishHandler handler)
    : ViewController(Layouts::nameForIdiom(kLayoutName)), handler_(std::move(handler)) {}

// Registers the phone layout under the plain name and the tablet one under the same name with
// "_iPad" added. The has() tests leave a layout already registered under either name in place, so
// this can run again for each new page.
void newEnableTessaraViewController::registerLayouts() {
  if (!Layouts::has(kLayoutName))
    Layouts::registerLayout(kLayoutName, [](ViewController*) { return signUpLayoutView(false); });
  const std::string pad = std::string(kLayoutName) + "_iPad";
  if (!Layouts::has(pad)) Layouts::registerLayout(pad, [](ViewController*) { return signUpLayoutView(true); });
}

// shared_from_this throws when no shared_ptr owns the page, so this must not be called from the
// constructor or on a page that lives on the stack.
std::shared_ptr<newEnableTessaraViewController> newEnableTessaraViewController::self() {
  return std::static_pointer_cast<newEnableTessaraViewController>(shared_from_this());
}

// A registered layout wins, and the one built in code is the fallback when loading returns
// nothing. The casts leave a member null both when its id is missing and when the view has another
// type, which is why the other methods test a control before using it.
void newEnableTessaraViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = signUpLayoutView(isPad());
  setView(v);
  imgLogo = std::dynamic_pointer_cast<ImageView>(signUpViewById(v, "signup-logo"));
  txtName = std::dynamic_pointer_cast<TextField>(signUpViewById(v, "signup-name"));
  txtEmail = std::dynamic_pointer_cast<TextField>(signUpViewById(v, "signup-email"));
  txtPassword = std::dynamic_pointer_cast<TextField>(signUpViewById(v, "signup-password"));
  chkTermOfUse = std::dynamic_pointer_cast<Button>(signUpViewById(v, "signup-terms-box"));
  txtTermOfUse = std::dynamic_pointer_cast<TextView>(signUpViewById(v, "signup-terms"));
  chkPromotion = std::dynamic_pointer_cast<Button>(signUpViewById(v, "signup-news-box"));
  lblPromotion = std::dynamic_pointer_cast<Label>(signUpViewById(v, "signup-news"));
  btnSignUp = std::dynamic_pointer_cast<Button>(signUpViewById(v, "signup-button"));
  btnSignIn = std::dynamic_pointer_cast<Button>(signUpViewById(v, "signup-signin"));
  lblSkipBind = std::dynamic_pointer_cast<Label>(signUpViewById(v, "signup-skip"));
}

// Joins the five localized parts with single spaces, so parts A to E read "A B C D E".
// linkAtOffset depends on this: it searches the joined text for parts 2 and 4 and uses the spaces
// to find where words start.
std::string newEnableTessaraViewController::consentSentence() {
  std::string s;
  for (int i = 1; i <= 5; ++i) {
    if (i > 1) s += " ";
    s += platform::localizedString("checkbox_mainview_privacynterms_" + std::to_string(i));
  }
  return s;
}

void newEnableTessaraViewController::viewDidLoad() {
  auto me = self();
  // The page owns its controls and the controls own these closures, so a shared pointer captured
  // here would close a ring and keep the page alive after it is left. Locking at the time of the
  // call turns a late event into nothing.
  std::weak_ptr<newEnableTessaraViewController> weak = me;
  isCNSite_ = false;
  // Building the page.
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  setTitle(platform::localizedString("LABEL_SIGN_UP"));
  if (txtPassword) {
    txtPassword->setSecureTextEntry(true);
    // The eye button is not part of the layout. Without a password field btEye stays null, and
    // showPassword and textFieldDidEndEditing test for that.
    btEye = account::addEyeButton(*txtPassword, this);
  }
  if (btnSignUp) {
    // Disabled until checkUncheck sees the terms box ticked. doSignUp does not test the consent
    // itself, so it relies on this.
    btnSignUp->setEnabled(false);
    btnSignUp->setBackgroundColor(account::accent());
    btnSignUp->setCornerRadius(3);
    btnSignUp->setTitleColor(Color::white());
    btnSignUp->setTitle(platform::localizedString("LABEL_SIGN_UP"));
    btnSignUp->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->doSignUp();
        },
        TouchUpInside);
  }
  if (btnSignIn) {
    btnSignIn->setBackgroundColor(Color::white());
    btnSignIn->setCornerRadius(3);
    btnSignIn->layer().borderWidth = 1;
    btnSignIn->layer().borderColor = account::accent();
    btnSignIn->setTitleColor(account::accent());
    btnSignIn->setTitle(platform::localizedString("SIGNIN"));
    btnSignIn->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->doSignIn();
        },
        TouchUpInside);
  }
  const std::pair<std::shared_ptr<TextField>, const char*> fields[] = {
      {txtName, "item_name_optional"}, {txtEmail, "profile_curr_email"}, {txtPassword, "password"}};
  for (const auto& [f, placeholder] : fields) {
    if (!f) continue;
    f->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
    account::styleField(*f, 3);
    f->setPlaceholder(platform::localizedString(placeholder));
  }
  if (txtEmail) txtEmail->setKeyboardType(KeyboardType::EmailAddress);
  for (const auto& box : {chkTermOfUse, chkPromotion}) {
    if (!box) continue;
    // The tag is the state of the box: 0 is unticked, non-zero is ticked. The picture has to be
    // set along with it, because checkUncheck derives the next picture from the tag and
    // createAccount reads the newsletter choice from it.
    box->setTag(0);
    box->setImage(Image::named("btn_ios_signup_disagree"));
    box->addTarget(
        this,
        [weak](Control& c) {
          if (auto s = weak.lock()) s->checkUncheck(static_cast<Button&>(c));
        },
        TouchUpInside);
  }
  if (txtTermOfUse) {
    txtTermOfUse->setText(consentSentence());
    txtTermOfUse->setFont(Font::systemFont(isPad() ? 16 : 14));
    txtTermOfUse->setEditable(false);
    auto tap = std::make_shared<TapGestureRecognizer>();
    std::weak_ptr<TextView> text = txtTermOfUse;
    // The tap is measured in the text view's own coordinates, as characterIndexAtPoint is asked
    // about that view. A tap that hits no character yields an empty result and is dropped. The
    // text view is captured weakly because it holds the recognizer and so this closure.
    tap->addTarget(this, [weak, text](GestureRecognizer& g) {
      auto s = weak.lock();
      auto t = text.lock();
      if (!s || !t) return;
      if (auto at = t->characterIndexAtPoint(g.locationInView(t.get()))) s->onTermOfUseTapedAtOffset(*at);
    });
    txtTermOfUse->addGestureRecognizer(tap);
  }
  if (lblPromotion) lblPromotion->setText(platform::localizedString("chk_create_account_ads"));
  if (lblSkipBind) {
    account::setAccentText(*lblSkipBind, platform::localizedString("link_skipto_local"), true);
    lblSkipBind->setUserInteractionEnabled(true);
    account::onTap(*lblSkipBind, this, [weak] {
      if (auto s = weak.lock()) s->skipEnableAccount();
    });
  }
  if (imgLogo) imgLogo->setImage(Image::named(account::logoImageName()));

  auto hub = TessaraGlobalHandler::sharedInstance();
  // The form is complete at this point; without the global handler just the requests below are
  // left out.
  if (!hub) return;
  hub->getCurrentTessaraSiteWithDelegate(std::weak_ptr<TessaraAccountDelegate>(me));
  isWCPGetInfoFailed_ = false;
  // The device being set up, else the current local device; a cloud camera has no local entry
  // (its index is negative), and then nothing is asked.
  std::optional<DeviceWCPInfo> device = hub->getSetupDeviceInfo();
  if (!device && hub->localDevice()) {
    if (const auto* record = hub->localDevice()->recordAt(hub->currLocalDeviceIndex())) device = *record;
  }
  if (device) hub->getDeviceTessaraInfo(*device, std::weak_ptr<WCPDelegate>(me));
}

void newEnableTessaraViewController::viewWillAppear(bool) {
  // The skip link is offered only where the opener allows skipping.
  if (lblSkipBind) lblSkipBind->setHidden(!canSkip_);
}

// Belongs together with signUpLayoutView, which lays the tablet page out for the long side as
// width. Changing the orientations here means changing the sides chosen there.
unsigned newEnableTessaraViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool newEnableTessaraViewController::shouldAutorotate() const {
  return isPad();
}

// The picture is picked from the old tag, then the tag is flipped, and the sign-up button follows
// the new tag. A first tap on the terms box finds tag 0, shows the agree picture, stores 1 and
// enables the button; a second tap undoes this. The newsletter box changes just its own picture
// and tag.
void newEnableTessaraViewController::checkUncheck(Button& box) {
  box.setImage(Image::named(box.tag() != 0 ? "btn_ios_signup_disagree" : "btn_ios_signup_agree"));
  box.setTag(box.tag() != 0 ? 0 : 1);
  if (&box == chkTermOfUse.get() && btnSignUp) btnSignUp->setEnabled(box.tag() != 0);
}

std::optional<newEnableTessaraViewController::LinkTarget> newEnableTessaraViewController::linkAtOffset(
    size_t offset) const {
  const std::string sentence = txtTermOfUse ? txtTermOfUse->text() : consentSentence();
  if (offset > sentence.size()) return std::nullopt;
  // The word around the tap, and where it starts.
  size_t start = std::min(offset, sentence.size());
  while (start > 0 && sentence[start - 1] != ' ') --start;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // On the China site the page with the cn tag is tried first, and the general tag serves when
  // that has no address. If neither has one the result is empty, and onTermOfUseTapedAtOffset then
  // opens nothing.
  auto address = [&](const std::string& tag, const std::string& cnTag) {
    std::string url;
    if (isCNSite_ && hub) url = hub->getURLByWebPageTag(cnTag).value_or("");
    if (url.empty() && hub) url = hub->getURLByWebPageTag(tag).value_or("");
    return url;
  };
  const std::pair<const char*, std::pair<const char*, const char*>> links[] = {
      {"checkbox_mainview_privacynterms_2", {"tos", "tos_cn"}},
      {"checkbox_mainview_privacynterms_4", {"privacy", "privacy_cn"}}};
  for (const auto& [key, tags] : links) {
    const std::string text = platform::localizedString(key);
    const size_t at = sentence.find(text);
    // Finding an empty string succeeds at position 0, so without the empty test a missing
    // translation would turn the start of the sentence into a link.
    if (text.empty() || at == std::string::npos) continue;
    if (start >= at && start <= at + text.size()) return LinkTarget{address(tags.first, tags.second), text};
  }
  return std::nullopt;
}

void newEnableTessaraViewController::onTermOfUseTapedAtOffset(size_t offset) {
  auto link = linkAtOffset(offset);
  if (!link || link->url.empty()) return;
  // No completion handler is passed: reading the page does not tick the terms box, which stays the
  // user's own step.
  auto page = ConsentsViewController::initWithCompletionHandler(nullptr);
  page->setShowPanel(false);
  page->setStrUrl(link->url);
  page->setIsUrlNeedEnCode(false);
  page->setHiddenBackOnPad(false);
  page->setTitle(link->title);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void newEnableTessaraViewController::doSignUp() {
  // Name and e-mail address are trimmed, while the password is taken exactly as typed, because a
  // blank can be part of it. A password that breaks the rule ends the attempt before the pending
  // values are touched.
  const std::string name = account::trimmedOfBlanks(txtName ? txtName->text() : "");
  const std::string email = account::trimmedOfBlanks(txtEmail ? txtEmail->text() : "");
  const std::string password = txtPassword ? txtPassword->text() : "";
  if (!account::passwordKeepsRuleOrAlert(password, std::weak_ptr<AlertViewDelegate>(self()))) return;
  // The confirmation is answered later, so the values are kept here. createAccount then sends what
  // was confirmed, even if a field has been edited since.
  pendingName_ = name;
  pendingEmail_ = email;
  pendingPassword_ = password;
  std::weak_ptr<newEnableTessaraViewController> weak = self();
  // The question can be answered by two routes with the same outcome: the alert tagged
  // kTagConfirmEmail, handled in alertViewClickedButtonAtIndex, or these callbacks, of which the
  // first returns to the e-mail field and the second creates the account.
  account::confirmNewAccountEmail(
      *this, email, std::weak_ptr<AlertViewDelegate>(self()), kTagConfirmEmail,
      [weak] {
        if (auto s = weak.lock())
          if (s->txtEmail) s->txtEmail->becomeFirstResponder();
      },
      [weak] {
        if (auto s = weak.lock()) s->createAccount();
      });
}

void newEnableTessaraViewController::createAccount() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // Unlike the pending values, the newsletter choice is read at the moment of sending. A missing
  // box counts as a no.
  const bool news = chkPromotion && chkPromotion->tag() != 0;
  hub->createTessaraAccount(TessaraAccountData(pendingName_, "", pendingEmail_, pendingPassword_, news),
                            std::weak_ptr<TessaraAccountDelegate>(self()));
}

void newEnableTessaraViewController::doSignIn() {
  if (auto nav = navigationController())
    nav->pushViewController(account::signInPage(std::weak_ptr<tessaraSignInDelegate>(self())), true);
}

void newEnableTessaraViewController::skipEnableAccount() {
  finish(3);
}

// As the first page of its navigation controller it cannot be popped, so the whole controller is
// dismissed; anywhere else in the stack one page is popped. The finish handler is not called, so
// going back reports no result.
void newEnableTessaraViewController::onClickBackButton() {
  auto nav = navigationController();
  if (!nav) return;
  auto vcs = nav->viewControllers();
  if (!vcs.empty() && vcs.front().get() == this)
    nav->dismissViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

void newEnableTessaraViewController::showPassword() {
  if (txtPassword && btEye) account::togglePassword(*txtPassword, *btEye);
}

// Calls the handler and does nothing else, so closing the page is up to the code that supplied it.
// Calling an empty std::function would throw, hence the test.
void newEnableTessaraViewController::finish(uint64_t result) {
  if (handler_) handler_(result);
}

void newEnableTessaraViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // The handler run by finish may drop the last owner of the page; this pointer keeps it alive
  // until the method returns.
  auto keep = self();
  switch (data.event) {
    case 0x11C: {
      const auto* site = std::any_cast<Value>(&data.data);
      if (!site) break;
      std::string host;
      // The site arrives either as an object with a "data" entry or as a bare string. A "data"
      // entry that is not a string is turned into text first, so that the search below still works
      // on it.
      if (site->is_object() && site->contains("data"))
        host = (*site)["data"].is_string() ? (*site)["data"].get<std::string>() : platform::describe((*site)["data"]);
      else if (site->is_string())
        host = site->get<std::string>();
      std::transform(host.begin(), host.end(), host.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const std::string fragment = account::setting("china_host_fragment");
      // The host has been lowered but the fragment has not, so the setting must be in lower case
      // to match. An empty fragment would be found in every host, which is why it is excluded. The
      // flag is raised here and not lowered again until viewDidLoad runs.
      if (!fragment.empty() && host.find(fragment) != std::string::npos) isCNSite_ = true;
      break;
    }
    case 0x10E:
      myUIString::sharedInstance()->errorAlert("", data.strMessage, std::weak_ptr<AlertViewDelegate>(self()),
                                               kTagPlain);
      break;
    case 0x108:
      finish(0);
      break;
    default:
      break;
  }
}

void newEnableTessaraViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  if (data.event != 268) return;
  // Raised before the alert is shown, because closing a plain alert leaves the page when this flag
  // is set.
  isWCPGetInfoFailed_ = true;
  myUIString::sharedInstance()->errorAlert("", data.strMessage, std::weak_ptr<AlertViewDelegate>(self()), kTagPlain);
}

void newEnableTessaraViewController::didTessaraSignInFinished(bool verified) {
  finish(verified ? 1 : 2);
}

void newEnableTessaraViewController::didCreateAccountFinished(bool ok) {
  finish(ok ? 0 : 3);
}

// A plain alert just closes, unless the device request failed, in which case the user is taken
// back. For the e-mail question, button 0 confirms the address and another button returns to the
// field for correction.
void newEnableTessaraViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  if (alert.tag() == kTagPlain) {
    myUIString::sharedInstance()->reSetAlert();
    if (isWCPGetInfoFailed_) onClickBackButton();
  } else if (alert.tag() == kTagConfirmEmail) {
    if (index == 0)
      createAccount();
    else if (txtEmail)
      txtEmail->becomeFirstResponder();
  }
}

bool newEnableTessaraViewController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void newEnableTessaraViewController::textFieldDidEndEditing(TextField& field) {
  // Toggles when the eye's tag is non-zero, so a revealed password is covered again on leaving the
  // field. With tag 0 a toggle would do the opposite.
  if (&field == txtPassword.get() && btEye && btEye->tag() != 0) showPassword();
}
