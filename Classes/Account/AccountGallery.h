#pragma once
// The account pages in known states, for a person to look at (the ui-render program): the phone's
// sign-in page with an address typed, the tablet's sign-in page, the sign-up page with the terms
// box ticked, the terms page with its decline and agree panel, and the application menu (signed in and
// out) with its settings, push switch and about pages and the tablet's hint page.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class AccountGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1 and puts the application back.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
