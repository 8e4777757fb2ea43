/*
 * Builds images from PNG files, raw RGB or BGRX rows, JPEG bytes or a single colour, and stores
 * them as one 32-bit word per pixel: alpha in the top byte, then red, green and blue. A factory
 * fills in the pixel size, the point size and the pixels of a new image. Large pixel buffers come
 * from a shared store under a mutex, and the destructor offers them back to it, so a buffer can
 * pass from one image to the next. Named pictures are loaded once and kept in a cache under a
 * second mutex.
 */
#include "platform/ui/Image.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/foundation/Paths.h"
#include "platform/ui/Pictures.h"

namespace platform::ui {

namespace {
// Each channel is multiplied by alpha before rounding, so with inputs in 0 to 1 no channel exceeds
// the alpha byte. Red 1, green 0.5, blue 0 at alpha 0.5 gives alpha 128 (127.5 rounded), red 128,
// green 64 (63.75) and blue 0: 0x80804000.
uint32_t premultiplied(Color c) {
  auto ch = [&](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v * c.a, 0.0, 1.0) * 255)); };
  uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(c.a, 0.0, 1.0) * 255));
  return (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// Rows of bytesPerRow bytes, each holding width pixels of pixelBytes; the last row may end at its
// last pixel.
bool rowsFit(int width, int height, int bytesPerRow, int pixelBytes, size_t size) {
  if (width <= 0 || height <= 0 || bytesPerRow < width * pixelBytes) return false;
  // Only the last row may leave out its padding: two rows of 2 RGB pixels with 8 bytes per row
  // need 8 + 6 = 14 bytes, not 16.
  return size >= static_cast<size_t>(bytesPerRow) * (height - 1) + static_cast<size_t>(width) * pixelBytes;
}

// Live video makes an image per decoded frame, the size of the one before. The allocator maps rows
// that large afresh for each and hands them back when the image goes, and first touching new pages
// costs more than converting a frame into them: the rows of the last few large images are kept for
// the next of their size. Their old pixels stay; every taker writes each one.
class PixelRows {
 public:
  static constexpr size_t kLarge = 64 * 1024;            // pixels; smaller rows come from the allocator's pools
  static constexpr size_t kKeptBytes = 32 * 1024 * 1024;  // four full-HD frames

  // Rows for a taker that writes every pixel.
  static std::vector<uint32_t> take(size_t pixels) {
    if (auto rows = reuse(pixels)) return std::move(*rows);
    return std::vector<uint32_t>(pixels);
  }
  // Rows holding one value (new rows are made with it, not zeroed first).
  static std::vector<uint32_t> filled(size_t pixels, uint32_t value) {
    auto rows = reuse(pixels);
    if (!rows) return std::vector<uint32_t>(pixels, value);
    std::fill(rows->begin(), rows->end(), value);
    return std::move(*rows);
  }

  static void give(std::vector<uint32_t>&& rows) {
    const size_t bytes = rows.size() * sizeof(uint32_t);
    // Rows above the whole budget are let go too; without that test the loop below would empty the
    // list and then read the front of nothing.
    if (rows.size() < kLarge || bytes > kKeptBytes) return;
    auto& k = kept();
    std::lock_guard lock(k.mu);
    while (k.bytes + bytes > kKeptBytes) {  // the oldest go first
      // The loop ends by the time the list is empty, since bytes then counts 0 and one buffer fits
      // the budget. With four full-HD frames held (33,177,600 bytes) a fifth pushes out the first.
      k.bytes -= k.rows.front().size() * sizeof(uint32_t);
      k.rows.erase(k.rows.begin());
    }
    k.bytes += bytes;
    k.rows.push_back(std::move(rows));
  }

 private:
  // Matches on the pixel count alone, so rows from a 1920x1080 image can serve a 1080x1920 one.
  // Small requests return before the lock is taken.
  static std::optional<std::vector<uint32_t>> reuse(size_t pixels) {
    if (pixels < kLarge) return std::nullopt;
    auto& k = kept();
    std::lock_guard lock(k.mu);
    for (auto it = k.rows.begin(); it != k.rows.end(); ++it) {
      if (it->size() != pixels) continue;
      std::vector<uint32_t> rows = std::move(*it);
      k.rows.erase(it);
      k.bytes -= pixels * sizeof(uint32_t);
      return rows;
    }
    return std::nullopt;
  }
  struct Kept {
    std::mutex mu;
    std::vector<std::vector<uint32_t>> rows;
    // Total size of the kept rows in bytes; it changes together with the list, under mu.
    size_t bytes = 0;
  };
  // Never destroyed: an image may still go while the program ends.
  static Kept& kept() {
    static Kept* k = new Kept;
    return *k;
  }
};

}  // namespace

Image::~Image() {
  if (!pixels_.empty()) PixelRows::give(std::move(pixels_));
}

std::shared_ptr<Image> Image::fromPNGFile(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  auto img = std::make_shared<Image>();
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  cairo_format_t fmt = cairo_image_surface_get_format(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  img->pw_ = w;
  img->ph_ = h;
  img->pixels_ = PixelRows::take(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      // The top byte of an RGB24 pixel is unused in cairo, so alpha is set to opaque here; ARGB32
      // words are already premultiplied and are kept as they are.
      if (fmt == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
      img->pixels_[static_cast<size_t>(y) * w + x] = p;
    }
  }
  cairo_surface_destroy(s);
  img->size_ = {static_cast<double>(w), static_cast<double>(h)};
  return img;
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<Image>> cache;
  // Held through loading and drawing, so two threads asking for one name get the same image. The
  // mutex is not recursive: nothing called from here may ask for a named image.
  std::lock_guard lk(mu);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto dir = paths::resourcesDirectory() / "images";
  std::shared_ptr<Image> img;
  for (const char* suffix : {"@2x.png", ".png"}) {
    auto file = dir / (name + suffix);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    img = fromPNGFile(file.string());
    if (img && std::string(suffix) == "@2x.png") {
      img->scale_ = 2;
      // A 60x60 pixel file becomes a 30x30 point image, while pw_ and ph_ stay 60.
      img->size_ = {img->size_.width / 2, img->size_.height / 2};
    }
    if (img) break;
  }
  if (!img) {
    const auto& table = Pictures::shared();
    auto entry = table.entry(name);
    img = entry ? table.draw(name, *entry) : Pictures::neutral(name);
  }
  img->name_ = name;
  // Drawn and neutral pictures are cached as well, so a file added later under this name is not
  // picked up while the program runs.
  cache[name] = img;
  return img;
}

std::shared_ptr<Image> Image::fromRGB24(int width, int height, std::span<const uint8_t> rgb) {
  return fromRGB24(width, height, width * 3, rgb);
}

std::shared_ptr<Image> Image::fromRGB24(int width, int height, int bytesPerRow, std::span<const uint8_t> rgb) {
  if (!rowsFit(width, height, bytesPerRow, 3, rgb.size())) return nullptr;
  auto img = std::make_shared<Image>();
  img->pw_ = width;
  img->ph_ = height;
  img->size_ = {static_cast<double>(width), static_cast<double>(height)};
  img->pixels_ = PixelRows::take(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb.data() + static_cast<size_t>(y) * bytesPerRow;
    uint32_t* dst = img->pixels_.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = 0xFF000000u | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
  }
  return img;
}

std::shared_ptr<Image> Image::fromBGRX(int width, int height, int bytesPerRow, std::span<const uint8_t> bgrx) {
  if (!rowsFit(width, height, bytesPerRow, 4, bgrx.size())) return nullptr;
  auto img = std::make_shared<Image>();
  img->pw_ = width;
  img->ph_ = height;
  img->size_ = {static_cast<double>(width), static_cast<double>(height)};
  img->pixels_ = PixelRows::take(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = bgrx.data() + static_cast<size_t>(y) * bytesPerRow;
    uint32_t* dst = img->pixels_.data() + static_cast<size_t>(y) * width;
    if constexpr (std::endian::native == std::endian::little) {
      // On a little-endian machine the bytes B, G, R, X already read as the word 0xXXRRGGBB. The
      // fourth byte becomes the alpha unchanged, so it has to be 0xFF as the header asks; the
      // other branch sets it itself.
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    } else {
      for (int x = 0; x < width; ++x)
        dst[x] = 0xFF000000u | (uint32_t(src[4 * x + 2]) << 16) | (uint32_t(src[4 * x + 1]) << 8) | src[4 * x];
    }
  }
  return img;
}

std::shared_ptr<Image> Image::fromJPEG(std::span<const uint8_t> jpeg) {
  if (jpeg.empty()) return nullptr;
  tjhandle h = tjInitDecompress();
  if (!h) return nullptr;
  int w = 0, hgt = 0, sub = 0, cs = 0;
  std::shared_ptr<Image> img;
  if (tjDecompressHeader3(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &hgt, &sub, &cs) == 0 && w > 0 &&
      hgt > 0) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * hgt * 3);
    // A pitch of 0 means tightly packed rows of w * 3 bytes, which is the layout the
    // three-argument fromRGB24 expects.
    if (tjDecompress2(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(), w, 0, hgt, TJPF_RGB,
                      TJFLAG_FASTDCT) == 0) {
      img = fromRGB24(w, hgt, rgb);
    }
  }
  tjDestroy(h);
  return img;
}

std::shared_ptr<Image> Image::blank(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto img = std::make_shared<Image>();
  img->pw_ = width;
  img->ph_ = height;
  img->size_ = {static_cast<double>(width), static_cast<double>(height)};
  // Needs filled rather than take, because reused rows would show an earlier image through.
  img->pixels_ = PixelRows::filled(static_cast<size_t>(width) * height, 0u);
  return img;
}

std::shared_ptr<Image> Image::withColor(Color c, Size size) {
  auto img = std::make_shared<Image>();
  img->size_ = size;
  // The point size keeps its fraction while the pixels round up to at least one: 10.2 x 0 points
  // becomes 11 x 1 pixels.
  img->pw_ = std::max(1, static_cast<int>(std::ceil(size.width)));
  img->ph_ = std::max(1, static_cast<int>(std::ceil(size.height)));
  img->pixels_ = PixelRows::filled(static_cast<size_t>(img->pw_) * img->ph_, premultiplied(c));
  return img;
}

std::shared_ptr<Image> Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  auto img = std::make_shared<Image>(*this);
  img->leftCap_ = leftCapWidth;
  img->topCap_ = topCapHeight;
  return img;
}

Color Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pw_ || y >= ph_) return Color::clear();
  uint32_t p = pixels_[static_cast<size_t>(y) * pw_ + x];
  double a = ((p >> 24) & 0xFF) / 255.0;
  if (a == 0) return Color::clear();
  // Undoes the premultiplication: for 0x80400000 alpha is 128/255 and red is 64/128 = 0.5.
  return {((p >> 16) & 0xFF) / 255.0 / a, ((p >> 8) & 0xFF) / 255.0 / a, (p & 0xFF) / 255.0 / a, a};
}

}  // namespace platform::ui
