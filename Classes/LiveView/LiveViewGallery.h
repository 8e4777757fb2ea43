#pragma once
// The live view's overlays and sub menus in known states, for a person to look at (the ui-render
// program, later the application's run) and for the render check of the tests: the status strip
// with its three marks, the connecting cover with a two-line tip, the privacy cover, the filled
// information overlay, each icon sub menu open with a selected and a warning-marked button, and
// the brightness slider; each over a live picture on a phone or a tablet.
#include <memory>
#include <string>

#include "Classes/UIKit/Gallery.h"
#include "platform/ui/View.h"

class LiveViewGallery {
 public:
  static const Gallery& gallery();
  // The screen's view over a page of the given size; it keeps alive whatever drives it.
  static std::shared_ptr<platform::ui::View> page(const std::string& screen, platform::ui::Size size);
};
