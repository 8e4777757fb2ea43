#pragma once
// The profile pages in known states, for a person to look at (the ui-render program): the profile
// page with the verified and the warning mark, the settings page with its Apply panel, the country
// list, the change page in its three variants, the deletion information, and a device setup's
// enable-service page and account creation form.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class ProfileGallery {
 public:
  static std::vector<std::string> screens();
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
