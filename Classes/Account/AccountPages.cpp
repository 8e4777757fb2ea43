#include "AccountPages.h"

#include "Classes/Core/HubPages.h"
#include "ConsentsViewController.h"
#include "MyAppsVC.h"
#include "SignInVC.h"
#include "TessaraAccountNavigationController.h"
#include "newEnableTessaraViewController.h"
#include "tessaraSignInViewController.h"

void registerAccountPages() {
  HubPages::registerPage("MyAppsVC", [] { return std::make_shared<MyAppsVC>(); });
  HubPages::registerPage("tessaraSignInViewController", [] { return tessaraSignInViewController::initWithNibName(); });
  HubPages::registerPage("SignInVC", [] { return SignInVC::initWithNibName(); });
  HubPages::registerPage("ConsentsViewController",
                         [] { return ConsentsViewController::initWithCompletionHandler({}); });
  HubPages::registerAccountFlow([](bool onlySignIn, bool skip, HubPages::AccountFinish finish) {
    return TessaraAccountNavigationController::initWithOnlySignIn(onlySignIn, skip, std::move(finish));
  });
}
