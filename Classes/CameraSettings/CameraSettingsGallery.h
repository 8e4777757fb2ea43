#pragma once
// The camera settings pages in known states, for a person to look at (the ui-render program) and
// for the render check of the tests: the settings root with every section, with privacy on, for a
// Z17 camera (a time zone row without a page), the photo menu (an action sheet on a phone, a
// popover on a tablet), the time zone page with a zone chosen, and the invalid-name alert; each on
// a phone or a tablet.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class CameraSettingsGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1 and puts the application back.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
