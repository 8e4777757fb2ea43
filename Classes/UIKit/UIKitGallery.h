#pragma once
// Screens of the shared kit in a known state, for a person to look at (the ui-render program) and
// for the render check of the tests: the presenter's alert, the progress overlay and a table page,
// each on a phone or a tablet.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class UIKitGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom, builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
