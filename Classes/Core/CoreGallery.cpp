#include "CoreGallery.h"

#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraPadRootViewController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;

std::vector<std::string> CoreGallery::screens() {
  return {"root"};
}

std::shared_ptr<Window> CoreGallery::installRoots(const std::shared_ptr<TessaraGlobalHandler>& hub) {
  auto& app = Application::shared();
  if (app.isPad()) app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  auto window = std::make_shared<Window>(app.screenBounds());
  if (auto root = hub->mainRootController()) {
    window->setRootViewController(root);
  } else if (auto nav = hub->mainNavigationController()) {
    nav->setViewControllers({hub->settingTableViewController(), hub->mainTabBarController()}, false);
    window->setRootViewController(nav);
  }
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Window> CoreGallery::build(const std::string& screen, bool tablet) {
  if (screen != "root") return nullptr;
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) app.setScreenSize({768, 1024});
  auto presenter = myUIString::sharedInstance();
  presenter->discardQueuedAlerts();
  presenter->reSetAlert();
  // A run that has seen this version: no what-is-new page over the tabs.
  platform::UserDefaults::standard().setObject("Settings.LastVersionRun", platform::app::version());
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  auto window = installRoots(hub);
  if (auto root = hub->mainRootController()) {
    if (auto master =
            std::dynamic_pointer_cast<ServiceControllerPage>(root->splitViewController()->serviceNavController()))
      master->switchViewControllerWithServiceMode(1, false);
  }
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> CoreGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  TessaraGlobalHandler::resetSharedInstance();
  Application::shared().reset();
  return img;
}
