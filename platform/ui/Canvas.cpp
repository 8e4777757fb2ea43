/*
 * Draws shapes, wrapped text and images on a cairo context held as a bare pointer. The shape
 * helpers set the source colour, build a path and then fill or stroke it, which also clears the
 * path; roundedRectPath leaves its path for the caller to finish. Work that needs a clip or a
 * transform sits between cairo_save and cairo_restore, so the next call starts from the old clip
 * and coordinates. A colour or line width set outside such a pair stays on the context.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

namespace platform::ui {

void Canvas::setColor(Color c) {
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
}

void Canvas::fillRect(const Rect& r, Color c) {
  if (c.isClear()) return;
  setColor(c);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_fill(cr_);
}

void Canvas::strokeRect(const Rect& r, Color c, double width) {
  setColor(c);
  cairo_set_line_width(cr_, width);
  // Cairo centres a stroke on its path, so the path is moved in by half the width to keep the line
  // inside r. A 10 by 10 box with width 1 is traced from 0.5 to 9.5.
  cairo_rectangle(cr_, r.x() + width / 2, r.y() + width / 2, r.width() - width, r.height() - width);
  cairo_stroke(cr_);
}

void Canvas::roundedRectPath(const Rect& r, double radius) {
  // Half the shorter side is the largest radius whose corners do not overlap: 100 by 30 with
  // radius 50 becomes 15, a capsule.
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  if (radius <= 0) {
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    return;
  }
  double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  // Starts without a current point, so no stray line joins an earlier path to the first arc. Cairo
  // itself adds the straight edges between the four arcs.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr_, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr_, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr_, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void Canvas::fillRoundedRect(const Rect& r, double radius, Color c) {
  if (c.isClear()) return;
  setColor(c);
  roundedRectPath(r, radius);
  cairo_fill(cr_);
}

void Canvas::strokeRoundedRect(const Rect& r, double radius, Color c, double width) {
  setColor(c);
  cairo_set_line_width(cr_, width);
  roundedRectPath(r, radius);
  cairo_stroke(cr_);
}

void Canvas::fillEllipse(const Rect& r, Color c) {
  if (r.isEmpty()) return;
  setColor(c);
  // The unit circle is stretched into the ellipse while the path is built. The path survives
  // cairo_restore, so the fill runs with the old transform back in place. An empty r has returned
  // already, as a zero scale would put the context into an error state.
  cairo_save(cr_);
  cairo_translate(cr_, r.midX(), r.midY());
  cairo_scale(cr_, r.width() / 2, r.height() / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  cairo_fill(cr_);
}

void Canvas::line(Point a, Point b, Color c, double width) {
  setColor(c);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  cairo_stroke(cr_);
}

void Canvas::drawText(const std::string& text, const Rect& r, const Font& font, Color c, TextAlignment align,
                      int maxLines, bool centreVertically) {
  if (text.empty() || c.isClear()) return;
  auto lines = font.wrapLines(text, maxLines == 1 ? 0 : r.width());
  double lh = font.lineHeight();
  // Whole lines that fit, at least one even in a box that is too low. The 0.01 absorbs rounding: a
  // height of 39.99 with 20 high lines gives 1.9995, which still counts as 2.
  size_t fit = lh > 0 ? static_cast<size_t>(std::max(1.0, std::floor(r.height() / lh + 0.01))) : lines.size();
  size_t n = lines.size();
  // A positive maxLines caps the count without looking at the height, so lines beyond the box are
  // cut by the clip below.
  if (maxLines > 0) n = std::min(n, static_cast<size_t>(maxLines));
  if (maxLines == 0) n = std::min(n, fit);
  double total = lh * static_cast<double>(n);
  double y = centreVertically ? r.y() + (r.height() - total) / 2 : r.y();
  cairo_save(cr_);
  // The clip leaves one unit of slack above and below the box.
  cairo_rectangle(cr_, r.x(), r.y() - 1, r.width(), r.height() + 2);
  cairo_clip(cr_);
  applyFont(cr_, font);
  setColor(c);
  for (size_t i = 0; i < n; ++i) {
    std::string l = lines[i];
    double w = font.widthOfText(l);
    // A single line too long for its box ends in an ellipsis, as labels truncate their tail.
    if (w > r.width() && !l.empty()) {
      while (!l.empty() && font.widthOfText(l + "...") > r.width()) {
        l.pop_back();
        while (!l.empty() && (static_cast<unsigned char>(l.back()) & 0xC0) == 0x80) l.pop_back();
      }
      l += "...";
      w = font.widthOfText(l);
    }
    double x = align == TextAlignment::Left     ? r.x()
               : align == TextAlignment::Center ? r.x() + (r.width() - w) / 2
                                                : r.maxX() - w;
    // Cairo places text by its baseline, so the ascender is added to the top of the line.
    cairo_move_to(cr_, x, y + font.ascender() + lh * static_cast<double>(i));
    cairo_show_text(cr_, l.c_str());
  }
  cairo_restore(cr_);
}

void Canvas::drawPlaceholder(const std::string& caption, const Rect& r) {
  if (r.isEmpty()) return;
  fillRect(r, Color::rgba(0.86, 0.88, 0.92, 1));
  strokeRect(r, Color::rgba(0.55, 0.6, 0.68, 1), 1);
  line({r.x(), r.y()}, {r.maxX(), r.maxY()}, Color::rgba(0.7, 0.74, 0.8, 1), 0.5);
  line({r.maxX(), r.y()}, {r.x(), r.maxY()}, Color::rgba(0.7, 0.74, 0.8, 1), 0.5);
  // A quarter of the height, kept between 6 and 11: a box 20 high gets 6, one 32 high gets 8, one
  // 60 high gets 11.
  double size = std::clamp(r.height() / 4, 6.0, 11.0);
  drawText(caption, r.insetBy(2, 2), Font::systemFont(size), Color::rgba(0.2, 0.25, 0.3, 1), TextAlignment::Center, 0,
           true);
}

void Canvas::drawImage(const Image& img, const Rect& r, ContentMode mode) {
  if (r.isEmpty()) return;
  if (img.pixels().empty()) {
    // Nothing to show: a neutral box, never the picture's name.
    fillRoundedRect(r, std::min(r.width(), r.height()) / 6, Color::rgba(0.9, 0.91, 0.93, 1));
    return;
  }
  int w = img.pixelWidth(), h = img.pixelHeight();
  // The surface borrows the image's pixels without copying them, so img must outlive it. It serves
  // purely as a source, which is why casting away const does no harm. The stride w * 4 means rows
  // are packed without padding.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img.pixels().data())), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  Rect dst = r;
  double sx = r.width() / w, sy = r.height() / h;
  if (mode == ContentMode::ScaleAspectFit || mode == ContentMode::ScaleAspectFill) {
    // Fit takes the smaller factor and fill the larger. For 100 by 50 pixels in a 200 by 200 box
    // the factors are 2 and 4: fit gives 200 by 100, centred, and fill gives 400 by 200 with the
    // sides clipped.
    double s2 = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
    sx = sy = s2;
    dst = {r.midX() - w * s2 / 2, r.midY() - h * s2 / 2, w * s2, h * s2};
  } else if (mode == ContentMode::Top || mode == ContentMode::Center) {
    // These modes keep the natural size: at image scale 2, 100 pixels span 50 units however large
    // the box is.
    double s2 = 1 / img.scale();
    sx = sy = s2;
    double top = mode == ContentMode::Top ? r.y() : r.midY() - h * s2 / 2;
    dst = {r.midX() - w * s2 / 2, top, w * s2, h * s2};
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
  cairo_translate(cr_, dst.x(), dst.y());
  cairo_scale(cr_, sx, sy);
  cairo_set_source_surface(cr_, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(s);
}

void Canvas::drawImageTinted(const Image& img, const Rect& r, Color c) {
  if (r.isEmpty() || img.pixels().empty()) return;
  const int w = img.pixelWidth(), h = img.pixelHeight();
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img.pixels().data())), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  const double scale = std::min(r.width() / w, r.height() / h);
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
  cairo_translate(cr_, r.midX() - w * scale / 2, r.midY() - h * scale / 2);
  cairo_scale(cr_, scale, scale);
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
  cairo_pattern_t* mask = cairo_pattern_create_for_surface(s);
  cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
  // Paints the current colour through the alpha of the picture; the picture's own colours play no
  // part.
  cairo_mask(cr_, mask);
  cairo_pattern_destroy(mask);
  cairo_restore(cr_);
  cairo_surface_destroy(s);
}

}  // namespace platform::ui
