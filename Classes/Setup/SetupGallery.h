#pragma once
// The wizard's last pages in known states, for a person to look at (the ui-render program) and for
// the render check of the tests: the device password page, its set-up and binding alerts, the
// finish page, the internet type page, the static address form and the wireless page (on, WPA);
// each on a phone or a tablet. No device or cloud is reached: the pages only show.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class SetupGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
