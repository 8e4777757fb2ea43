/*
 * Builds the account form and carries its contents to the hub. loadView() looks the controls up in
 * the layout by test id, and viewDidLoad() then fills and wires them, so it must run second. Edits
 * in the four fields switch the next button; pressing it checks the password and has the e-mail
 * address confirmed before createAccount() sends anything. The hub's reply arrives as an event
 * that either raises an alert or informs the delegate. A control the layout lacks stays null, so
 * the code tests controls before using them.
 */
#include "CreateTessaraAccountViewController.h"

#include <algorithm>

#include "AccountStyle.h"
#include "Classes/Core/TessaraAccountData.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// Searches depth first, a view before its subviews, and returns the first match, so ids have to be
// unique within a layout. A null root or an unknown id gives null, which loadView() keeps as an
// empty control.
std::shared_ptr<View> formViewById(const std::shared_ptr<View>& root, const std::string& id) {
  if (!root) return nullptr;
  if (root->testId() == id) return root;
  for (const auto& v : root->subviews())
    if (auto found = formViewById(v, id)) return found;
  return nullptr;
}

template <class T>
std::shared_ptr<T> addFormChild(const std::shared_ptr<View>& parent, std::shared_ptr<T> v, const std::string& id) {
  // The id has to equal the string loadView() looks for. A changed id still compiles, but the
  // control is then null and its caption or wiring is skipped.
  v->setTestId(id);
  parent->addSubview(v);
  return v;
}

std::shared_ptr<Label> hintLabel(const std::shared_ptr<View>& parent, Rect frame, const std::string& id) {
  auto l = addFormChild(parent, std::make_shared<Label>(frame), id);
  l->setNumberOfLines(0);
  l->setFont(Font::systemFont(12));
  l->setTextColor(Color::rgba(0.36, 0.36, 0.38));
  return l;
}

// The form's layout: a caption and a field per row, the hints under the e-mail, password and
// newsletter rows. Tablets show it as a centred column.
std::shared_ptr<View> formLayoutView() {
  const bool pad = account::isPad();
  const Rect b = Application::shared().screenBounds();
  // The tablet page is landscape only, so the longer side is the width even when the screen
  // reports portrait: 768 x 1024 gives w = 1024 and h = 768.
  const double w = pad ? std::max(b.width(), b.height()) : b.width();
  const double h = pad ? std::min(b.width(), b.height()) : b.height();
  auto v = std::make_shared<View>(Rect{0, 0, w, h});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96));
  // A phone 320 wide gives cw = 290, x = 15 and fields from 107 to 305. A tablet 1024 wide gives
  // the 480 column at x = 272 and fields from 402 to 752.
  const double cw = pad ? 480 : w - 30, x = (w - cw) / 2, caption = pad ? 130 : 92;
  double y = pad ? 84 : 74;
  // The name goes into both ids of a row: "email" makes create-email-label and create-email. On a
  // phone the rows start at 74, 120, 166 and, below the e-mail hint, 242.
  for (const char* name : {"first", "last", "email", "password"}) {
    auto label =
        addFormChild(v, std::make_shared<Label>(Rect{x, y, caption - 6, 40}), std::string("create-") + name + "-label");
    label->setFont(Font::systemFont(14));
    auto field = addFormChild(v, std::make_shared<TextField>(Rect{x + caption, y, cw - caption, 40}),
                              std::string("create-") + name);
    field->setBackgroundColor(Color::white());
    y += 46;
    if (std::string(name) == "email") {
      // The hint begins 2 under the field (on a phone the field ends at 206, the hint runs from
      // 208 to 240). This text is set here and not in viewDidLoad(), so another layout under the
      // same name has to bring its own.
      hintLabel(v, {x, y - 4, cw, 32}, "create-email-hint")->setText(platform::localizedString("desc_account_email"));
      y += 30;
    } else if (std::string(name) == "password") {
      hintLabel(v, {x, y - 4, cw, 22}, "create-password-hint");
      y += 22;
    }
  }
  y += 6;
  auto promo = addFormChild(v, std::make_shared<Label>(Rect{x, y, cw - 62, 40}), "create-promotion-label");
  promo->setFont(Font::systemFont(14));
  promo->setNumberOfLines(0);
  // Right-aligned in the column: on a 320 phone it spans 254 to 305, and the label, 62 narrower
  // than the column, ends at 243, which leaves a gap of 11.
  addFormChild(v, std::make_shared<Switch>(Rect{x + cw - 51, y + 5, 51, 31}), "create-promotion");
  y += 44;
  hintLabel(v, {x, y, cw, 46}, "create-promotion-hint");
  return v;
}

}  // namespace

void CreateTessaraAccountViewController::registerLayouts() {
  // An existing registration is kept, so repeated calls do no harm and a layout registered earlier
  // under this name is the one loadView() gets.
  if (!Layouts::has(kLayoutName))
    Layouts::registerLayout(kLayoutName, [](ViewController*) { return formLayoutView(); });
}

std::shared_ptr<CreateTessaraAccountViewController>
CreateTessaraAccountViewController::instantiateInitialViewController() {
  registerLayouts();
  return std::make_shared<CreateTessaraAccountViewController>();
}

// Works only once a shared_ptr owns the page, as instantiateInitialViewController() arranges; in
// the constructor shared_from_this() would throw.
std::shared_ptr<CreateTessaraAccountViewController> CreateTessaraAccountViewController::self() {
  return std::static_pointer_cast<CreateTessaraAccountViewController>(shared_from_this());
}

void CreateTessaraAccountViewController::loadView() {
  auto v = Layouts::load(kLayoutName, this);
  if (!v) v = formLayoutView();
  setView(v);
  // The cast gives null for a view of the wrong type just as for a missing id, so a mismatched
  // layout shows up as an empty control.
  auto label = [&](const char* id) { return std::dynamic_pointer_cast<Label>(formViewById(v, id)); };
  auto field = [&](const char* id) { return std::dynamic_pointer_cast<TextField>(formViewById(v, id)); };
  firstNameLabel = label("create-first-label");
  lastNameLabel = label("create-last-label");
  emailLabel = label("create-email-label");
  passwordLabel = label("create-password-label");
  promotionLabel = label("create-promotion-label");
  firstName = field("create-first");
  lastName = field("create-last");
  email = field("create-email");
  password = field("create-password");
  promotion = std::dynamic_pointer_cast<Switch>(formViewById(v, "create-promotion"));
  emailDescription = label("create-email-hint");
  passwordDescription = label("create-password-hint");
  promotionDescription = label("create-promotion-hint");
}

void CreateTessaraAccountViewController::viewDidLoad() {
  auto me = self();
  // The handlers below are held by controls that this page owns. Capturing a shared pointer in
  // them would close a cycle and keep the page alive for good.
  std::weak_ptr<CreateTessaraAccountViewController> weak = me;
  setTitle(platform::localizedString("create_account_title"));
  const std::pair<std::shared_ptr<Label>, const char*> captions[] = {{firstNameLabel, "first_name"},
                                                                     {lastNameLabel, "last_name"},
                                                                     {emailLabel, "email"},
                                                                     {passwordLabel, "password"},
                                                                     {promotionLabel, "sw_account_promotion"}};
  for (const auto& [l, key] : captions)
    if (l) l->setText(platform::localizedString(key));
  for (const auto& f : {firstName, lastName, email, password}) {
    if (!f) continue;
    f->setPlaceholder(platform::localizedString("required"));
    account::styleField(*f, 3);
    f->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
    f->addTarget(
        this,
        [weak](Control& c) {
          auto s = weak.lock();
          if (auto* t = dynamic_cast<TextField*>(&c); s && t) s->textFieldDidChange(*t);
        },
        EditingChanged, "textFieldDidChange:");
  }
  if (email) email->setKeyboardType(KeyboardType::EmailAddress);
  if (password) password->setSecureTextEntry(true);
  if (passwordDescription) passwordDescription->setText(platform::localizedString("PROMPT_DEVICE_PASSWORD_LIMITATION"));
  if (promotionDescription) promotionDescription->setText(platform::localizedString("desc_account_promotion"));
  auto next = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(platform::localizedString("next"), this,
                                                                               [weak](Control&) {
                                                                                 if (auto s = weak.lock())
                                                                                   s->onClickSignUpButton();
                                                                               });
  // The fields start empty, so the button starts off; textFieldDidChange() finds this same item
  // again through nextItem().
  next->setEnabled(false);
  navigationItem().setRightBarButtonItem(next);
}

unsigned CreateTessaraAccountViewController::supportedInterfaceOrientations() const {
  return account::isPad() ? MaskLandscape : MaskPortrait;
}

bool CreateTessaraAccountViewController::shouldAutorotate() const {
  return account::isPad();
}

void CreateTessaraAccountViewController::textFieldDidChange(TextField&) {
  // Every field must hold something as typed; blanks count (the submit trims them).
  bool complete = true;
  // A null field counts as unfilled, and the && chain tests the pointer before reading its text.
  // With three fields filled and the password empty, complete ends up false.
  for (const auto& f : {firstName, lastName, email, password}) complete = complete && f && !f->text().empty();
  if (auto next = nextItem()) next->setEnabled(complete);
}

// Return walks first name, last name, e-mail, password by comparing the field's address with each
// pair. A step taken returns false; the password field, which starts no pair, or a missing
// successor drops the focus and returns true.
bool CreateTessaraAccountViewController::textFieldShouldReturn(TextField& field) {
  const std::pair<TextField*, std::shared_ptr<TextField>> chain[] = {
      {firstName.get(), lastName}, {lastName.get(), email}, {email.get(), password}};
  for (const auto& [from, to] : chain) {
    if (&field != from || !to) continue;
    to->becomeFirstResponder();
    return false;
  }
  field.resignFirstResponder();
  return true;
}

void CreateTessaraAccountViewController::focusEmail() {
  if (email) email->becomeFirstResponder();
}

void CreateTessaraAccountViewController::onClickSignUpButton() {
  const std::string address = account::trimmedOfBlanks(email ? email->text() : "");
  // Tested as typed, because createAccount() also sends the password untrimmed. A false result
  // ends the press before the e-mail question is asked.
  if (!account::passwordKeepsRuleOrAlert(password ? password->text() : "", std::weak_ptr<AlertViewDelegate>(self())))
    return;
  std::weak_ptr<CreateTessaraAccountViewController> weak = self();
  // The answer has two ways back: the two callbacks here, or alertViewClickedButtonAtIndex()
  // through the delegate and kTagConfirmEmail. Both lead to focusEmail() or createAccount(), so a
  // change to one has to be made in the other.
  account::confirmNewAccountEmail(
      *this, address, std::weak_ptr<AlertViewDelegate>(self()), kTagConfirmEmail,
      [weak] {
        if (auto s = weak.lock()) s->focusEmail();
      },
      [weak] {
        if (auto s = weak.lock()) s->createAccount();
      });
}

void CreateTessaraAccountViewController::createAccount() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  auto text = [](const std::shared_ptr<TextField>& f) { return f ? f->text() : std::string(); };
  // The hub gets only a weak reference to this page and replies through
  // onTessaraAccountDidReceiveData(). A layout without the switch sends false for the newsletter.
  hub->createTessaraAccount(
      TessaraAccountData(account::trimmedOfBlanks(text(firstName)), account::trimmedOfBlanks(text(lastName)),
                         account::trimmedOfBlanks(text(email)), text(password), promotion && promotion->isOn()),
      std::weak_ptr<TessaraAccountDelegate>(self()));
}

void CreateTessaraAccountViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // This page is also the delegate of the password and error alerts. Without the tag test, button
  // 0 of an alert with another tag would start a creation.
  if (alert.tag() != kTagConfirmEmail) return;
  if (index == 0)
    createAccount();
  else
    focusEmail();
}

void CreateTessaraAccountViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // Holds the page until the end of the call, since the delegate may take it off the screen and
  // drop the last other reference.
  auto keep = self();
  // 0x10E shows the reply's message and leaves the form as filled in, so the user can correct it
  // and press next again; 0x108 reports success. Other events change nothing.
  if (data.event == 0x10E) {
    myUIString::sharedInstance()->errorAlert("", data.strMessage, std::weak_ptr<AlertViewDelegate>(keep),
                                             account::kAlertTagPlain);
  } else if (data.event == 0x108) {
    if (auto d = delegate_.lock()) d->didCreateAccountFinished(true);
  }
}
