#pragma once
// A button whose title is underlined; the offset moves the line below the title's descender.
#include <memory>

#include "platform/ui/Button.h"

class UIUnderlinedButton : public platform::ui::Button {
 public:
  UIUnderlinedButton() : Button({}, platform::ui::ButtonType::Custom) {}
  static std::shared_ptr<UIUnderlinedButton> underlinedButton() { return std::make_shared<UIUnderlinedButton>(); }
  std::string className() const override { return "UIUnderlinedButton"; }
  void setUnderlinOffset(double offset) { m_offset = offset; }
  double underlineOffset() const { return m_offset; }
  // The y of the underline in the button: title top + title height + descender + offset.
  double underlineY();
  void draw(platform::ui::Canvas& c) override;

 private:
  double m_offset = 0;
};
