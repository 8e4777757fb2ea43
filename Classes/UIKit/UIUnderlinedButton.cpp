/*
 * Draws the button as usual, then a one-point line in the title's colour, exactly as wide as the
 * title label's frame.
 */
#include "UIUnderlinedButton.h"

#include "platform/ui/Canvas.h"

using namespace platform::ui;

double UIUnderlinedButton::underlineY() {
  auto& l = titleLabel();
  Rect f = l->frame();
  return f.y() + f.height() + l->font().descender() + m_offset;
}

void UIUnderlinedButton::draw(Canvas& c) {
  Button::draw(c);
  auto& l = titleLabel();
  Rect f = l->frame();
  double y = underlineY();
  c.line({f.x(), y}, {f.maxX(), y}, l->textColor(), 1);
}
