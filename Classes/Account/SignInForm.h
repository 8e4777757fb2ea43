#pragma once
// The e-mail and password form both sign-in pages show (the tablet's and the phone's): its controls
// found by their ids in the page's layout, how they look and what a tap on them runs, and what a
// sign-in's end tells the page's delegate. The form works on the page's own members, so each page
// keeps the names its callers know.
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace account {

struct SignInForm {
  using BuiltInLayout = std::shared_ptr<platform::ui::View> (*)();

  std::shared_ptr<platform::ui::ImageView>& logo;      // "signin-logo"
  std::shared_ptr<platform::ui::TextField>& email;     // "signin-email"
  std::shared_ptr<platform::ui::TextField>& password;  // "signin-password"
  std::shared_ptr<platform::ui::Button>& signIn;       // "signin-button"
  std::shared_ptr<platform::ui::Button>& forgot;       // "signin-forgot"
  std::shared_ptr<platform::ui::Label>& addCamera;     // "signin-add-camera"

  // The built-in layout under the page's layout name, unless one is registered already.
  static void registerLayout(const char* name, BuiltInLayout builtIn);
  // A control of a sign-in layout by its id, when it is of that kind.
  template <class T>
  static std::shared_ptr<T> control(const std::shared_ptr<platform::ui::View>& root, const char* id) {
    return std::dynamic_pointer_cast<T>(platform::ui::Layouts::byId(root, id));
  }

  // The page's view: the layout registered under its nib name, else the built-in one; the form's
  // controls are found in it. The view comes back for the page's own controls.
  std::shared_ptr<platform::ui::View> load(platform::ui::ViewController& page, BuiltInLayout builtIn) const;

  // Both fields in the account pages' look with that corner radius, their placeholders, the
  // e-mail keyboard and the hidden password with its eye button, which comes back; `delegate`
  // answers both fields, `owner` (the page) holds the eye's action.
  std::shared_ptr<platform::ui::Button> setUpFields(double cornerRadius,
                                                    std::weak_ptr<platform::ui::TextFieldDelegate> delegate,
                                                    const void* owner) const;
  // The sign-in button's title in white, the forgot-password link in the accent colour and the
  // add-a-camera link: a tap on each runs its action, registered under `owner` (the page).
  void setUpActions(const void* owner, std::function<void()> onSignIn, std::function<void()> onForgot,
                    std::function<void()> onAddCamera) const;
  // The same with the page's own sign-in step, its clickForgetPW and its onAddCameraClick, each run
  // only while the page lives.
  template <class Page>
  void setUpActions(const std::shared_ptr<Page>& page, std::function<void(Page&)> onSignIn) const {
    std::weak_ptr<Page> weak = page;
    auto whileAlive = [weak](std::function<void(Page&)> step) -> std::function<void()> {
      return [weak, step = std::move(step)] {
        if (auto p = weak.lock()) step(*p);
      };
    };
    setUpActions(page.get(), whileAlive(std::move(onSignIn)), whileAlive(&Page::clickForgetPW),
                 whileAlive(&Page::onAddCameraClick));
  }
};

// The cloud took the sign-in: a delegate that waits for its end hears whether the account is
// verified, after the page's registration with the hub (`page`) is released.
void tellSignInFinished(const std::weak_ptr<tessaraSignInDelegate>& delegate, const TessaraAccountDelegate* page);

// The delegate that sets a camera up from the add-a-camera link, when one can be set up now: without
// Wi-Fi the user is told so and none comes back.
std::shared_ptr<tessaraAddCameraDelegate> addCameraDelegateWithWifi(
    const std::weak_ptr<tessaraSignInDelegate>& delegate);

}  // namespace account
