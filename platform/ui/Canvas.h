#pragma once
// What a view draws with: a cairo context positioned at the view's origin, plus the toolkit's
// drawing helpers (text in the toolkit's fonts, images, placeholders for images not shipped).
#include <cairo.h>

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

void applyFont(cairo_t* cr, const Font& font);

class Canvas {
 public:
  explicit Canvas(cairo_t* cr) : cr_(cr) {}
  cairo_t* cairo() const { return cr_; }

  void setColor(Color c);
  void fillRect(const Rect& r, Color c);
  void strokeRect(const Rect& r, Color c, double width = 1);
  void roundedRectPath(const Rect& r, double radius);
  void fillRoundedRect(const Rect& r, double radius, Color c);
  void strokeRoundedRect(const Rect& r, double radius, Color c, double width = 1);
  void fillEllipse(const Rect& r, Color c);
  void line(Point a, Point b, Color c, double width = 1);
  // Lines of text wrapped to the rectangle's width; maxLines 0 means as many as fit.
  void drawText(const std::string& text, const Rect& r, const Font& font, Color c,
                TextAlignment align = TextAlignment::Left, int maxLines = 0, bool centreVertically = true);
  void drawImage(const Image& img, const Rect& r, ContentMode mode = ContentMode::ScaleToFill);
  // The picture's shape in one colour (its alpha as a mask), fitted into the rectangle: how a
  // control draws a picture as a template in its own tint.
  void drawImageTinted(const Image& img, const Rect& r, Color c);
  void drawPlaceholder(const std::string& caption, const Rect& r);

 private:
  cairo_t* cr_;
};

}  // namespace platform::ui
