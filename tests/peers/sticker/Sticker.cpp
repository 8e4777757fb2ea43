/*
 * Draws setup codes side by side on a white label over a grey background and hands the frame out
 * as an image or a PNG file. Both public drawing functions go through drawInto(), which encodes
 * the texts, sizes the label to fit them, paints the modules and finally adds noise to the
 * finished pixels. The same texts and look, seed included, give the same noise.
 */
#include "peers/sticker/Sticker.h"

#include <cairo.h>
#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tessara::peers {

namespace {

// Owns the cairo surface, so each early return in the callers frees it.
struct Surface {
  cairo_surface_t* s = nullptr;
  ~Surface() {
    if (s) cairo_surface_destroy(s);
  }
};

// Draws the sticker into a new surface; false when a code cannot be encoded.
bool drawInto(Surface& out, const std::vector<std::string>& codes, const StickerLook& look) {
  out.s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, look.width, look.height);
  if (cairo_surface_status(out.s) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = cairo_create(out.s);
  // A grey table top, the white label on it.
  cairo_set_source_rgb(cr, 0.55, 0.57, 0.6);
  cairo_paint(cr);
  // Moves the origin to the middle of the frame before turning, so the label is laid out around
  // (0, 0) and rotates about its own centre.
  cairo_translate(cr, look.width / 2.0, look.height / 2.0);
  cairo_rotate(cr, look.turnDegrees * M_PI / 180.0);
  std::vector<QRcode*> encoded;
  bool ok = true;
  for (const auto& text : codes) {
    QRcode* qr = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!qr) {
      // Leaves the loop instead of returning, so that the codes already encoded and the cairo
      // context are still freed below.
      ok = false;
      break;
    }
    encoded.push_back(qr);
  }
  // Four empty modules on each side of a code, which readers need to find it. A code of 21 modules
  // at 5 pixels takes 105 + 2 * 20 = 145 pixels.
  const double quiet = 4 * look.moduleSize;
  double total = 0;
  for (auto* qr : encoded) total += qr->width * look.moduleSize + 2 * quiet;
  // The minimum sizes keep a label visible without codes: 220 by 140 pixels. One code 145 pixels
  // wide gives 220 by 165.
  const double labelW = std::max(total, 200.0) + 20,
               labelH = std::max(encoded.empty() ? 120.0 : 0.0,
                                 [&] {
                                   double h = 0;
                                   for (auto* qr : encoded) h = std::max(h, qr->width * look.moduleSize + 2 * quiet);
                                   return h;
                                 }()) +
                        20;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, -labelW / 2, -labelH / 2, labelW, labelH);
  cairo_fill(cr);
  double x = -total / 2;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto* qr : encoded) {
    const double side = qr->width * look.moduleSize;
    const double ox = x + quiet, oy = -side / 2;
    // Bit 0 of a libqrencode module byte means black; the other bits describe the module's role.
    // The squares gather in one path, filled once per code.
    for (int row = 0; row < qr->width; ++row)
      for (int col = 0; col < qr->width; ++col)
        if (qr->data[row * qr->width + col] & 1)
          cairo_rectangle(cr, ox + col * look.moduleSize, oy + row * look.moduleSize, look.moduleSize, look.moduleSize);
    cairo_fill(cr);
    x += side + 2 * quiet;
  }
  for (auto* qr : encoded) QRcode_free(qr);
  cairo_destroy(cr);
  cairo_surface_flush(out.s);
  if (!ok) return false;
  // Noise goes straight into the pixel memory, so it needs the flush before it and the dirty mark
  // after it.
  if (look.noise > 0) {
    std::mt19937 rng(look.seed);
    std::uniform_int_distribution<int> d(-look.noise, look.noise);
    unsigned char* data = cairo_image_surface_get_data(out.s);
    const int stride = cairo_image_surface_get_stride(out.s);
    for (int y = 0; y < look.height; ++y)
      for (int px = 0; px < look.width; ++px)
        for (int c = 0; c < 3; ++c) {
          unsigned char& v = data[static_cast<size_t>(y) * stride + px * 4 + c];
          // Clamped so that bright or dark values do not wrap around: 250 + 10 stays at 255.
          v = static_cast<unsigned char>(std::clamp(v + d(rng), 0, 255));
        }
    cairo_surface_mark_dirty(out.s);
  }
  return true;
}

}  // namespace

std::string stickerCode(const std::string& model, const std::string& hwVer, const std::string& number,
                        const std::string& mac, const std::string& ssid, const std::string& pin) {
  return model + "," + hwVer + "," + number + "," + mac + "," + ssid + "," + pin;
}

std::shared_ptr<platform::media::RGBImage> drawSticker(const std::vector<std::string>& codes, const StickerLook& look) {
  Surface surface;
  if (!drawInto(surface, codes, look)) return nullptr;
  auto img = platform::media::RGBImage::make(look.width, look.height, platform::media::PixelFormat::BGRX);
  if (!img) return nullptr;
  const unsigned char* data = cairo_image_surface_get_data(surface.s);
  const int stride = cairo_image_surface_get_stride(surface.s);
  for (int y = 0; y < look.height; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < look.width; ++x) {
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = data[static_cast<size_t>(y) * stride + x * 4 + c];
      // Cairo leaves the fourth byte of an RGB24 pixel undefined, so it is set to a fixed value
      // here.
      row[x * 4 + 3] = 0xFF;
    }
  }
  return img;
}

bool writeStickerPNG(const std::string& path, const std::vector<std::string>& codes, const StickerLook& look) {
  Surface surface;
  if (!drawInto(surface, codes, look)) return false;
  return cairo_surface_write_to_png(surface.s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace tessara::peers
