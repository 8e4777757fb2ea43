/*
 * Connects a sign-in page's layout to its member variables and gives the controls their texts and
 * actions. load must run first, because it fills the references that setUpFields and setUpActions
 * then work on; a control the layout lacks stays null and is skipped. The two free functions deal
 * with the page's delegate, casting it to the narrower interface each needs.
 */
#include "SignInForm.h"

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;

namespace account {

void SignInForm::registerLayout(const char* name, BuiltInLayout builtIn) {
  // A layout already registered under the name wins, so calling this again changes nothing.
  if (!Layouts::has(name)) Layouts::registerLayout(name, [builtIn](ViewController*) { return builtIn(); });
}

std::shared_ptr<View> SignInForm::load(ViewController& page, BuiltInLayout builtIn) const {
  auto v = Layouts::load(page.nibName(), &page);
  if (!v) v = builtIn();
  page.setView(v);
  // The form's fields are references, so this const method assigns straight into the page's own
  // members.
  logo = control<ImageView>(v, "signin-logo");
  email = control<TextField>(v, "signin-email");
  password = control<TextField>(v, "signin-password");
  signIn = control<Button>(v, "signin-button");
  forgot = control<Button>(v, "signin-forgot");
  addCamera = control<Label>(v, "signin-add-camera");
  return v;
}

std::shared_ptr<Button> SignInForm::setUpFields(double cornerRadius, std::weak_ptr<TextFieldDelegate> delegate,
                                                const void* owner) const {
  for (const auto& f : {email, password}) {
    if (!f) continue;
    styleField(*f, cornerRadius);
    f->setDelegate(delegate);
  }
  if (email) {
    email->setPlaceholder(platform::localizedString("SIGNIN_EMAIL"));
    email->setKeyboardType(KeyboardType::EmailAddress);
  }
  // Without a password field there is no eye button either, so callers must expect null.
  if (!password) return nullptr;
  password->setPlaceholder(platform::localizedString("SIGNIN_PASSWORD"));
  password->setSecureTextEntry(true);
  return addEyeButton(*password, owner);
}

void SignInForm::setUpActions(const void* owner, std::function<void()> onSignIn, std::function<void()> onForgot,
                              std::function<void()> onAddCamera) const {
  if (signIn) {
    signIn->setTitle(platform::localizedString("SIGNIN"), StateNormal);
    signIn->setTitle(platform::localizedString("SIGNIN"), StateHighlighted);
    signIn->setTitleColor(Color::white());
    signIn->addTarget(
        owner, [action = std::move(onSignIn)](Control&) { action(); }, TouchUpInside);
  }
  if (forgot) {
    forgot->setTitle(platform::localizedString("forgot_password"));
    forgot->setTitleColor(accent());
    forgot->addTarget(
        owner, [action = std::move(onForgot)](Control&) { action(); }, TouchUpInside);
  }
  if (addCamera) onTap(*addCamera, owner, std::move(onAddCamera));
}

void tellSignInFinished(const std::weak_ptr<tessaraSignInDelegate>& delegate, const TessaraAccountDelegate* page) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A delegate that is gone or doesn't implement the finished interface hears nothing, and the
  // page's registration then stays in place. Without a hub the delegate is told false.
  if (auto d = std::dynamic_pointer_cast<tessaraSignInFinishedDelegate>(delegate.lock())) {
    if (hub) hub->releaseAccountDelegate(page);
    d->didTessaraSignInFinished(hub && hub->isAccountVerified());
  }
}

std::shared_ptr<tessaraAddCameraDelegate> addCameraDelegateWithWifi(
    const std::weak_ptr<tessaraSignInDelegate>& delegate) {
  // Checked before the delegate, so the user gets the Wi-Fi alert even when no delegate could
  // answer.
  if (!wifiForSetupOrAlert()) return nullptr;
  return std::dynamic_pointer_cast<tessaraAddCameraDelegate>(delegate.lock());
}

}  // namespace account
