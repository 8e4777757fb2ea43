/*
 * Measures text wrapped to a width and applies the height to a label. The overload with a text
 * sets it first, then measures the label as it stands.
 */
#include "UILabel_AutoHeight.h"

using namespace platform::ui;

double UILabel_AutoHeight::heightForLabel(const Label& label, const std::string& text) {
  return label.font().sizeOfText(text, 320).height;
}

double UILabel_AutoHeight::heightForFont(const Font& font, float width, const std::string& text) {
  return font.sizeOfText(text, width).height;
}

void UILabel_AutoHeight::resizeHeightToFitForLabel(Label& label) {
  Rect f = label.frame();
  // Only the height changes; origin and width stay.
  label.setFrame({f.origin, {f.width(), heightForLabel(label, label.text())}});
}

void UILabel_AutoHeight::resizeHeightToFitForLabel(Label& label, const std::string& text) {
  label.setText(text);
  resizeHeightToFitForLabel(label);
}
