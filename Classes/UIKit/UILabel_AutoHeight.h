#pragma once
// Label heights that fit their text.
#include <memory>
#include <string>

#include "platform/ui/Label.h"

class UILabel_AutoHeight {
 public:
  // The height of the text in the label's font within 320 points (not the label's width).
  static double heightForLabel(const platform::ui::Label& label, const std::string& text);
  static double heightForFont(const platform::ui::Font& font, float width, const std::string& text);
  static void resizeHeightToFitForLabel(platform::ui::Label& label);
  static void resizeHeightToFitForLabel(platform::ui::Label& label, const std::string& text);
};
