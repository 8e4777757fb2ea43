#pragma once
// The application's two roots in a known state, for a person to look at (the ui-render program)
// and for the render check of the tests: the phone's navigation with the menu under the main tabs,
// and the tablet's split view with the local list beside the logo page.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class TessaraGlobalHandler;

class CoreGallery {
 public:
  static std::vector<std::string> screens();
  // Installs the hub's roots in a new key window as the application does at launch: on a phone the
  // main navigation holding [menu, main tabs]; on a tablet the split-view root.
  static std::shared_ptr<platform::ui::Window> installRoots(const std::shared_ptr<TessaraGlobalHandler>& hub);
  // A fresh hub in the idiom, its roots on screen; none for an unknown screen.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
