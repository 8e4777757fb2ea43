// Decoding pictures held in memory (downloaded or read from a file copy).
#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Image.h"

namespace platform::ui {

namespace {

// Read position in a PNG held in memory; at stays at or below bytes.size(), and the bytes have to
// outlive the decoding.
struct PngReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // Written as a subtraction from the size so that a large length cannot overflow; a stream that
  // ends early fails the load instead of being read past its end.
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> sig) {
  if (bytes.size() < sig.size()) return false;
  return std::equal(sig.begin(), sig.end(), bytes.begin());
}

// A downloaded picture may announce any size in a few bytes: larger ones are refused before a
// pixel buffer is made for them.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;

bool pngSizeAcceptable(std::span<const uint8_t> png) {
  // The signature, then the IHDR chunk: length, "IHDR", width and height (big-endian).
  if (png.size() < 24) return false;
  auto be32 = [&](size_t at) {
    return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
  };
  // The 8-byte signature, 4-byte length and 4-byte type put the width at byte 16 and the height at
  // 20. Both fit 32 bits, so the 64-bit product cannot overflow; 4096 x 4096 is just accepted.
  const uint64_t w = be32(16), h = be32(20);
  return w > 0 && h > 0 && w * h <= kMaxPixels;
}

bool jpegSizeAcceptable(std::span<const uint8_t> jpeg) {
  tjhandle h = tjInitDecompress();
  if (!h) return false;
  int w = 0, hgt = 0, sub = 0, cs = 0;
  const bool ok =
      tjDecompressHeader3(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &hgt, &sub, &cs) == 0 && w > 0 &&
      hgt > 0 && static_cast<uint64_t>(w) * static_cast<uint64_t>(hgt) <= kMaxPixels;
  tjDestroy(h);
  return ok;
}

}  // namespace

std::shared_ptr<Image> Image::fromPNG(std::span<const uint8_t> png) {
  // Both tests come before cairo sees the bytes, as cairo makes its surface at the size the header
  // announces.
  if (!startsWith(png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}) || !pngSizeAcceptable(png)) return nullptr;
  PngReader reader{png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&readPng, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
  auto img = blank(w, h);
  if (img) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < w; ++x) img->pixels_[static_cast<size_t>(y) * w + x] = opaque ? row[x] | 0xFF000000u : row[x];
    }
  }
  cairo_surface_destroy(s);
  return img;
}

std::shared_ptr<Image> Image::fromData(std::span<const uint8_t> bytes) {
  // The header is read here only for the size limit, as fromJPEG sets none and reads it again.
  // Bytes that are neither JPEG nor PNG come back as null from fromPNG's signature test.
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return jpegSizeAcceptable(bytes) ? fromJPEG(bytes) : nullptr;
  return fromPNG(bytes);
}

}  // namespace platform::ui
