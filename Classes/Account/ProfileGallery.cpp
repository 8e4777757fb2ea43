/*
 * Builds a window for a named screen and registers the names with the gallery. profileScreen sets
 * the device idiom, creates the page with fixed sample data, pushes it and lets the run loop
 * settle. Changes that need a loaded view wait in a closure that runs after that. clearHub then
 * drops the shared hub the pages used.
 */
#include "ProfileGallery.h"

#include <unicode/locid.h>

#include "ChangeCountryViewController.h"
#include "ChangeEmailAndPWViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "CreateTessaraAccountViewController.h"
#include "EnableTessaraViewController.h"
#include "MyProfileViewController.h"
#include "deleteAccountInfoViewController.h"
#include "myProfileSettingViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

TessaraAccountProfileData demoProfile() {
  return TessaraAccountProfileData("Demo", "User", "demo", "demo@cloud.test", "demo-pass", "en", "DE", true);
}

std::shared_ptr<Window> profileScreen(const std::string& screen, bool tablet) {
  // Comes before any view is built, because the profile pages take their measures from the current
  // idiom.
  Gallery::useIdiom(tablet);
  // The tablet shows the profile pages in its detail pane; the enable-service page and the creation
  // form come over the whole screen, as a device setup presents them.
  const bool whole = screen == "profile-enable" || screen == "profile-create";
  // On a tablet "profile-enable" gets 1024 x 768 and "profile" 704 x 768; on a phone the size is
  // 320 x 568 for both.
  const Size size = tablet ? Size{whole ? 1024.0 : 704.0, 768} : Size{320, 568};
  auto window = Gallery::whiteWindow(size);
  std::shared_ptr<ViewController> page;
  std::function<void()> after;
  if (screen == "profile" || screen == "profile-unverified") {
    auto p = MyProfileViewController::initWithNibName();
    p->setProfileData(demoProfile());
    page = p;
    // Has to wait until the page has loaded, since loading reads the flag and would overwrite an
    // earlier value.
    after = [p, verified = screen == "profile"] { p->setAccountVerified(verified); };
  } else if (screen == "profile-settings") {
    auto p = myProfileSettingViewController::initWithDelegate({}, demoProfile());
    page = p;
    // Picks a country other than the sample profile's "DE", so the page has a change to apply.
    after = [p] { p->didSelectCountry("FR"); };
  } else if (screen == "profile-countries") {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale is process-wide. Fixing it keeps locale-dependent text the same on
    // every machine, and it stays set after this screen.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    auto p = ChangeCountryViewController::initWithNibName();
    p->setCurrentCountry("DE");
    page = p;
  } else if (screen == "profile-delete") {
    page = deleteAccountInfoViewController::initWithNibName();
  } else if (screen == "profile-enable") {
    auto p = EnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler([](uint64_t) {});
    p->setCanSkipEnableTessaraService(true);
    page = p;
  } else if (screen == "profile-create") {
    auto p = CreateTessaraAccountViewController::instantiateInitialViewController();
    page = p;
    after = [p] {
      p->firstName->setText("Ann");
      p->lastName->setText("Lee");
      p->email->setText("ann@cloud.test");
      p->password->setText("new-pass-1");
      // Called by hand because text set from code does not count as typing, so the form would not
      // react to the new values.
      p->textFieldDidChange(*p->email);
    };
  } else {
    // Takes the remaining names: "profile-change-device" sets a device, "profile-change-email" the
    // e-mail variant, and anything else, a mistyped name included, the account password variant.
    auto p = ChangeEmailAndPWViewController::initWithNibName();
    if (screen == "profile-change-device")
      p->setDeviceID("TSDEMO01", ChangeEmailAndPWViewController::kDevicePassword, "devpass-9");
    else
      p->setProfileData(demoProfile(), screen == "profile-change-email" ? ChangeEmailAndPWViewController::kEmail
                                                                          : ChangeEmailAndPWViewController::kAccountPassword);
    page = p;
  }
  // An empty root sits under the page, so the page is pushed as the second one and has something
  // to go back to.
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  if (after) after();
  Gallery::settle(*window);
  return window;
}

// The pages asked the hub for the stored account and the verification.
void clearHub(const std::string&, Window&) {
  TessaraGlobalHandler::resetSharedInstance();
}

}  // namespace

const Gallery& ProfileGallery::gallery() {
  // Built once, on first use. A name added here also needs its own branch in profileScreen, or it
  // shows the password page.
  static const Gallery g(
      {{{"profile", "profile-unverified", "profile-settings", "profile-countries", "profile-change-email",
         "profile-change-password", "profile-change-device", "profile-delete", "profile-enable", "profile-create"},
        profileScreen,
        clearHub}});
  return g;
}
