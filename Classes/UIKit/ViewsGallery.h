#pragma once
// The shared views in a known state for the ui-render program and the render check: the bottom
// button bar, the day picker, the refresh strip, an e-mail field showing a suggestion and a loaded
// device picture.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class ViewsGallery {
 public:
  static std::vector<std::string> screens();
  static bool has(const std::string& screen);
  // Puts the view on the page (already in a key window); false for an unknown name.
  static bool show(const std::string& screen, const std::shared_ptr<platform::ui::ViewController>& page);
};
