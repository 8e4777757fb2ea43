/*
 * Draws a view tree into an image with cairo, writes images as PNG and measures their pixels.
 * renderView lays the view out first, then drawView recurses through the tree, painting
 * background, content, subviews and border in that order. The surfaces use an Image's own pixel
 * memory without copying, so the image must outlive its surface.
 */
#include "platform/ui/Render.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutCheck.h"

namespace platform::ui::render {

namespace {

// A hidden view hides its whole subtree. The root ignores its frame position and translation, so
// it lands at the image's origin.
void drawView(cairo_t* cr, View& v, bool root) {
  if (v.isHidden() || v.alpha() <= 0.001) return;
  cairo_save(cr);
  Rect f = v.frame();
  Rect b = v.bounds();
  Transform t = v.transform();
  if (!root) cairo_translate(cr, f.x() + t.tx, f.y() + t.ty);
  if (t.scale != 1 && t.scale > 0) {
    // Scales about the centre: a view 100 wide at scale 0.5 covers 25 to 75.
    cairo_translate(cr, b.width() / 2, b.height() / 2);
    cairo_scale(cr, t.scale, t.scale);
    cairo_translate(cr, -b.width() / 2, -b.height() / 2);
  }
  bool group = v.alpha() < 1;
  // The subtree is painted into a group and blended once, so overlapping children do not show
  // through each other.
  if (group) cairo_push_group(cr);
  Canvas canvas(cr);
  Rect local{0, 0, b.width(), b.height()};
  double radius = v.cornerRadius();
  canvas.fillRoundedRect(local, radius, v.backgroundColor());
  if (v.clipsToBounds()) {
    canvas.roundedRectPath(local, radius);
    cairo_clip(cr);
  }
  // Keeps state changed by the view's draw from reaching its subviews; the clip set above still
  // holds for them.
  cairo_save(cr);
  v.draw(canvas);
  cairo_restore(cr);
  // The bounds origin acts as the scroll offset: a y of 50 moves the subviews up by 50. It is
  // undone before the border, which stays put.
  cairo_translate(cr, -b.x(), -b.y());
  for (auto& s : std::vector(v.subviews())) drawView(cr, *s, false);
  cairo_translate(cr, b.x(), b.y());
  if (v.layer().borderWidth > 0 && !v.layer().borderColor.isClear())
    canvas.strokeRoundedRect(local.insetBy(v.layer().borderWidth / 2, v.layer().borderWidth / 2), radius,
                             v.layer().borderColor, v.layer().borderWidth);
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, v.alpha());
  }
  cairo_restore(cr);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// The const_cast is there for cairo's signature; the callers only read the surface to write a PNG.
cairo_surface_t* surfaceFor(const Image& img) {
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img.pixels().data())), CAIRO_FORMAT_ARGB32,
      img.pixelWidth(), img.pixelHeight(), img.pixelWidth() * 4);
}

}  // namespace

std::shared_ptr<Image> renderView(View& view, double scale) {
  view.layoutIfNeeded();
  int w = std::max(1, static_cast<int>(std::lround(view.bounds().width() * scale)));
  int h = std::max(1, static_cast<int>(std::lround(view.bounds().height() * scale)));
  auto img = Image::blank(w, h);
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(img->mutablePixels().data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, scale, scale);
  drawView(cr, view, true);
  cairo_destroy(cr);
  // Drawing must have reached the pixels before the observer and the caller see the image.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  if (const auto& observe = layout::renderObserver()) observe(view, *img, scale);
  return img;
}

std::vector<uint8_t> encodePNG(const Image& image) {
  std::vector<uint8_t> out;
  if (image.pixels().empty()) return out;
  cairo_surface_t* s = surfaceFor(image);
  cairo_surface_write_to_png_stream(s, appendBytes, &out);
  cairo_surface_destroy(s);
  return out;
}

bool writePNG(const Image& image, const std::string& path) {
  if (image.pixels().empty()) return false;
  cairo_surface_t* s = surfaceFor(image);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

bool writePNG(View& view, const std::string& path, double scale) {
  auto img = renderView(view, scale);
  return img && writePNG(*img, path);
}

PixelStats statsOf(const Image& image) {
  PixelStats st;
  st.width = image.pixelWidth();
  st.height = image.pixelHeight();
  std::map<uint32_t, size_t> counts;
  // Dropping the low two bits of each channel counts near-equal shades as one, so 0xFC to 0xFF are
  // the same.
  for (uint32_t p : image.pixels()) ++counts[p & 0xFCFCFCFCu];
  st.distinctColors = counts.size();
  size_t most = 0;
  for (auto& [c, n] : counts) most = std::max(most, n);
  size_t total = image.pixels().size();
  // The most frequent colour is taken as the background: 80 of 100 pixels alike give 0.2.
  st.nonBackgroundFraction = total ? double(total - most) / double(total) : 0;
  return st;
}

// Averages over all four channels, so a single pixel differing by 8 in one channel gives 2. Images
// of different sizes give -1, which no real difference can be.
double meanAbsoluteDifference(const Image& a, const Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
  double sum = 0;
  size_t n = a.pixels().size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = a.pixels()[i], q = b.pixels()[i];
    for (int sh = 0; sh < 32; sh += 8) sum += std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF));
  }
  return n ? sum / (n * 4.0) : 0;
}

}  // namespace platform::ui::render
