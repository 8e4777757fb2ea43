#pragma once
// The timeline page in known states, for a person to look at (ui-render) and for the render and
// layout checks: hour, three-minute and second rows with recording bars, motion, sound and group
// marks and a row across midnight; the preview of the pointed moment with its play icon; the day
// picker; a clip playing (full screen on a phone, inside the page on a tablet). Made rows and a
// drawn picture: no network.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class RecordingGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1 and puts the application back.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
  // A recorded picture of a porch at dusk (RGB), as the previews and the clip show it.
  static std::shared_ptr<platform::ui::Image> recordedPicture(int width, int height);
};
