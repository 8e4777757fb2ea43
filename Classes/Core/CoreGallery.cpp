/*
 * Builds the application's root window for a gallery screen and clears the hub afterwards.
 * rootScreen fixes the idiom, replaces the shared hub and initialises it, then installRoots puts
 * whichever root the hub has into a key window. The hub is shared state, so it is reset both
 * before a screen is built and when it is cleared.
 */
#include "CoreGallery.h"

#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraPadRootViewController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;

std::shared_ptr<Window> CoreGallery::installRoots(const std::shared_ptr<TessaraGlobalHandler>& hub) {
  auto& app = Application::shared();
  if (app.isPad()) app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  auto window = std::make_shared<Window>(app.screenBounds());
  if (auto root = hub->mainRootController()) {
    window->setRootViewController(root);
  } else if (auto nav = hub->mainNavigationController()) {
    // The last controller is the one on top, so the tabs show and the menu lies beneath them.
    nav->setViewControllers({hub->settingTableViewController(), hub->mainTabBarController()}, false);
    window->setRootViewController(nav);
  }
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

namespace {

std::shared_ptr<Window> rootScreen(const std::string&, bool tablet) {
  auto& app = Application::shared();
  // Set before the roots are installed, because installRoots reads the idiom.
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) app.setScreenSize({768, 1024});
  Gallery::clearAlerts();
  // A run that has seen this version: no what-is-new page over the tabs.
  platform::UserDefaults::standard().setObject("Settings.LastVersionRun", platform::app::version());
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  auto window = CoreGallery::installRoots(hub);
  if (auto root = hub->mainRootController()) {
    if (auto master =
            std::dynamic_pointer_cast<ServiceControllerPage>(root->splitViewController()->serviceNavController()))
      master->switchViewControllerWithServiceMode(1, false);
  }
  // The mode switch comes after the layout done in installRoots, so the window is laid out once
  // more.
  window->layoutIfNeeded();
  return window;
}

void clearHub(const std::string&, Window&) {
  TessaraGlobalHandler::resetSharedInstance();
}

}  // namespace

const Gallery& CoreGallery::gallery() {
  static const Gallery g({{{"root"}, rootScreen, clearHub}});
  return g;
}
