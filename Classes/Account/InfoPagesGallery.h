#pragma once
// The menu's information pages in known states, for a person to look at (the ui-render program):
// the tablet's grid of the maker's other applications (one and five of them, and the hint a device
// page points at it with), the phone's rows of three, an introduction page, the help web page and
// the two built-in help texts, the news list and an item, and the what-is-new page. Nothing goes
// to the network: the pages are given their text as a download would have.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class InfoPagesGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1 and puts the application back.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
