/*
 * Clears the background colour and replaces the toolbar's drawing with an empty body, so the base
 * class paints nothing behind the items.
 */
#pragma once
// A toolbar that draws no background.
#include "platform/ui/BarItems.h"

class TransparentUIToolBar : public platform::ui::Toolbar {
 public:
  explicit TransparentUIToolBar(platform::ui::Rect frame = {}) : Toolbar(frame) {
    setBackgroundColor(platform::ui::Color::clear());
  }
  std::string className() const override { return "TransparentUIToolBar"; }
  void draw(platform::ui::Canvas&) override {}
};
