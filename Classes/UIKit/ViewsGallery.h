#pragma once
// The shared views in a known state, screens of the UIKit gallery: the bottom
// button bar, the day picker, the refresh strip, an e-mail field showing a suggestion and a loaded
// device picture.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class ViewsGallery {
 public:
  static std::vector<std::string> screens();
  // Puts the view on the page (already in a key window); false for an unknown name.
  static bool show(const std::string& screen, const std::shared_ptr<platform::ui::ViewController>& page);
};
