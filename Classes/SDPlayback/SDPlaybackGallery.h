#pragma once
// The SD-card pages in known states. The clip player pages, for a person to look at (ui-render) and for the render
// and layout checks: a clip downloading (about 40 %), a decoded picture playing, and the failure
// alert of a clip that could not be fetched; the tablet's page pushed on its chain with the
// camera's name as title, the phone's page presented full screen.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class SDPlaybackGallery {
 public:
  static std::vector<std::string> screens();
  // The SD-card page chain's screens (tablet only): days Normal, Empty, NoAccess and Format, the
  // expanded settings with the space header, an hours page, the date picker, the when-full sheet
  // and the format confirmation; the clip list of an hour with its thumbnails, the same on a baby
  // camera with its trigger marks, the remove-files page with two clips chosen and its delete
  // question; each fed the demo card's answers by hand (no camera).
  static bool isChainScreen(const std::string& screen);
  // The phone's recording list ("playback-…", phone only): days, an hour list, clips with their
  // thumbnails (also a baby camera's), the delete mode with two clips chosen, an empty level, the
  // no-access alert, the card settings, the when-full page and the format's success mark.
  // Puts the application in the idiom and builds a key window showing the screen; none for an
  // unknown screen name.
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet);
  // Renders the screen at scale 1 and puts the application back.
  static std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet);
};
