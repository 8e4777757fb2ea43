#include "AccountGallery.h"

#include <algorithm>

#include "ConsentsViewController.h"
#include "SignInVC.h"
#include "newEnableTessaraViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "tessaraSignInViewController.h"

using namespace platform::ui;

namespace {

const char* const kTermsPage =
    "<html><head><title>Terms of Use</title></head><body><h1>Terms of Use</h1>"
    "<p>These terms were updated. Please read them and agree to go on using the cloud service.</p>"
    "<ul><li>What the service stores about your devices.</li><li>How long recordings are kept.</li></ul>"
    "<p><a href=\"/privacy\">Privacy Policy</a></p></body></html>";

}  // namespace

std::vector<std::string> AccountGallery::screens() {
  return {"account-signin", "account-signin-pushed", "account-signin-tablet", "account-signup", "account-terms"};
}

std::shared_ptr<Window> AccountGallery::build(const std::string& screen, bool tablet) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return nullptr;
  auto& app = Application::shared();
  app.reset();
  const bool pad = tablet || screen == "account-signin-tablet";
  app.setIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (pad) {
    app.setScreenSize({768, 1024});
    app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  }
  const Size size = pad ? Size{1024, 768} : Size{320, 568};
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::white());
  std::shared_ptr<ViewController> root;
  if (screen == "account-signin" || screen == "account-signin-pushed") {
    auto page = tessaraSignInViewController::initWithNibName();
    page->setIsShowInNavigationController(screen == "account-signin-pushed");
    auto nav = std::make_shared<NavigationController>(page);
    nav->setNavigationBarHidden(screen == "account-signin", false);
    root = nav;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::RunLoop::main().runUntilIdle();
    page->tfUsername->setText("demo@cloud.test");
    page->tfPassword->setText("demo-pass");
  } else if (screen == "account-signin-tablet") {
    auto page = SignInVC::initWithNibName();
    page->setIsLoginToAnotherAccount(true);
    root = std::make_shared<NavigationController>(page);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  } else if (screen == "account-signup") {
    auto page = newEnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler({});
    page->setCanSkipEnableTessaraService(true);
    root = std::make_shared<NavigationController>(page);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::RunLoop::main().runUntilIdle();
    page->checkUncheck(*page->chkTermOfUse);
    page->txtEmail->setText("new@cloud.test");
  } else {
    auto page = ConsentsViewController::initWithCompletionHandler([](bool) {});
    root = std::make_shared<NavigationController>(page);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    page->wvContent()->loadHTMLString(kTermsPage, "https://content.tessaracloud.com/terms");
  }
  // Loads, transitions and the panel's slide end on the virtual clock.
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> AccountGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  Application::shared().reset();
  return img;
}
