#pragma once
// The application's two roots in a known state, a fresh hub's: the phone's navigation with the menu
// under the main tabs, and the tablet's split view with the local list beside the logo page.
#include <memory>

#include "Classes/UIKit/Gallery.h"
#include "platform/ui/Window.h"

class TessaraGlobalHandler;

class CoreGallery {
 public:
  static const Gallery& gallery();
  // Installs the hub's roots in a new key window as the application does at launch: on a phone the
  // main navigation holding [menu, main tabs]; on a tablet the split-view root.
  static std::shared_ptr<platform::ui::Window> installRoots(const std::shared_ptr<TessaraGlobalHandler>& hub);
};
