#pragma once
// The device lists' cell and hints in known states, for a person to look at (the ui-render program
// and the application's run) and for the render check of the tests: device rows in each state icon
// and one upgrading at 42 %, the device menu's feature row, the other applications' rows with the
// not-installed overlay, the local list's empty panel with the Wi-Fi prompt, and the detail pane's
// page for an empty list; each on a phone or a tablet.
#include <memory>
#include <string>

#include "Classes/UIKit/Gallery.h"
#include "platform/ui/View.h"

class DevicesGallery {
 public:
  static const Gallery& gallery();
  // The screen's view over a page of the given size (the application's run draws it on its window).
  static std::shared_ptr<platform::ui::View> page(const std::string& screen, platform::ui::Size size);
};
