#pragma once
// The tablet live page in known states at 1024 x 768, for a person to look at (ui-render) and for
// the render check: beside the list connecting and streaming, full screen, a recorder channel, a
// multi-view tile with its snapshot, the privacy cover, the relay count-down with its help and the
// alert once the relay time is used up, sub menus, the lullaby panel, "Saved!" and a recording.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class TabletLiveGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application on a tablet in landscape (whatever idiom is asked for: the page is the
  // tablet's) and builds a key window showing the screen; none for an unknown name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
