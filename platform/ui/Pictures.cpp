/*
 * Reads a JSON table into entries and rasterises them with cairo at two pixels per point. The
 * constructor runs each table entry through parse, which drops those with an unusable size or code
 * point. draw takes its pixels from drawLocked and falls back to neutral when that returns null.
 * The functions that draw or probe the font take one shared, non-recursive mutex themselves, so
 * none of them may be called while it is held; draw reaches neutral only after drawLocked has
 * released it.
 */
#include "platform/ui/Pictures.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/ui/Font.h"

namespace platform::ui {

namespace {

// Accepts six or eight hex digits after '#', with alpha last. "#336699" is widened to 0x336699FF,
// giving red 0x33 / 255 = 0.2 and alpha 1. Anything else gives nullopt, and parse then keeps the
// entry's default colour.
std::optional<Color> parseColor(const Value& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  if (s.size() != 7 && s.size() != 9) return std::nullopt;
  if (s[0] != '#') return std::nullopt;
  unsigned long n = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<unsigned long>(d);
  }
  if (s.size() == 7) n = (n << 8) | 0xFF;
  return Color::rgba(((n >> 24) & 0xFF) / 255.0, ((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0,
                     (n & 0xFF) / 255.0);
}

// The lead byte's high bits tell the length, and each later byte carries six bits: 0xE3B0 becomes
// EE 8E B0. Table code points are capped at 0x10FFFF by parse, so four bytes are enough.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void roundedRect(cairo_t* cr, double w, double h, double radius) {
  // Corners may not overlap: a 20 by 10 box with radius 8 gets radius 5.
  radius = std::min({radius, w / 2, h / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, 0, 0, w, h);
    return;
  }
  // Without a new sub-path cairo would draw a line from any current point to the first arc. The
  // straight edges come from cairo joining each arc to the end of the one before.
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, w - radius, h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, radius, h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// cairo and fontconfig are not safe to share between threads without a lock.
std::mutex& drawMutex() {
  // The text measurer lets go of cairo's and fontconfig's caches at exit; it must exist before the
  // first glyph is drawn here, or those caches outlive the process's clean-up.
  static const bool measurerReady = Font::systemFont(10).lineHeight() > 0;
  (void)measurerReady;
  static std::mutex mu;
  return mu;
}

// The glyph index of the character in the icon font; 0 when the font is missing (fontconfig then
// offers another family) or has no such glyph.
unsigned long glyphIndex(cairo_t* cr, const std::string& family, char32_t codepoint) {
  // The scaled font takes its size from the context, so callers set the font size first. The face
  // stays selected afterwards, and drawLocked relies on that when it measures and shows the glyph.
  cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) return 0;
  if (cairo_font_face_get_type(cairo_scaled_font_get_font_face(sf)) == CAIRO_FONT_TYPE_FT) {
    FT_Face face = cairo_ft_scaled_font_lock_face(sf);
    // A substituted family is found out by comparing the requested name with the one the loaded
    // face reports. The face may be used only between lock and unlock, so the comparison is done
    // here.
    const bool right = face && face->family_name && family == face->family_name;
    cairo_ft_scaled_font_unlock_face(sf);
    if (!right) return 0;
  }
  const std::string text = utf8(codepoint);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  unsigned long index = 0;
  // Given a null array, cairo allocates the glyphs, hence the free below. One character must yield
  // exactly one glyph; any other count leaves the index at 0.
  if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &n, nullptr,
                                       nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      n == 1)
    index = glyphs[0].index;
  cairo_glyph_free(glyphs);
  return index;
}

// Copies the pixels, so the caller still owns the surface and may destroy it afterwards. The flush
// completes pending drawing before the memory is read directly.
ImagePtr imageFromSurface(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto img = Image::blank(w, h);
  if (!img) return nullptr;
  const unsigned char* data = cairo_image_surface_get_data(s);
  auto& px = img->mutablePixels();
  // Rows are copied one by one because the surface's stride may be longer than the w * 4 bytes of
  // a packed image row.
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[static_cast<size_t>(y) * w], data + static_cast<size_t>(y) * stride, w * 4u);
  return img;
}

// Pixels per point. It sizes the surfaces, scales the drawing and is stored in the image, so the
// three agree: 60 points give 120 pixels.
constexpr double kScale = 2;

}  // namespace

// A valid size is required and a malformed code point string rejects the entry. The other fields
// are optional, and one of the wrong type keeps its default.
std::optional<PictureEntry> Pictures::parse(const Value& v) {
  if (!v.is_object()) return std::nullopt;
  PictureEntry e;
  const auto size = v.find("size");
  if (size == v.end() || !size->is_array() || size->size() != 2 || !(*size)[0].is_number() || !(*size)[1].is_number())
    return std::nullopt;
  e.size = {(*size)[0].get<double>(), (*size)[1].get<double>()};
  if (e.size.width <= 0 || e.size.height <= 0 || e.size.width > 2048 || e.size.height > 2048) return std::nullopt;
  if (auto g = v.find("glyph"); g != v.end() && g->is_string()) e.glyph = g->get<std::string>();
  if (auto c = v.find("codepoint"); c != v.end() && c->is_string()) {
    const std::string hex = c->get<std::string>();
    char* end = nullptr;
    const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
    // The whole string must be hex: "e3b0" gives 0xE3B0, while "e3b0x" stops early and is
    // rejected. Zero is refused because it stands for "no glyph" in an entry.
    if (hex.empty() || !end || *end != '\0' || cp == 0 || cp > 0x10FFFF) return std::nullopt;
    e.codepoint = static_cast<char32_t>(cp);
  }
  if (auto c = v.find("color"); c != v.end())
    if (auto col = parseColor(*c)) e.color = *col;
  if (auto c = v.find("background"); c != v.end())
    if (auto col = parseColor(*c)) e.background = *col;
  if (auto r = v.find("radius"); r != v.end() && r->is_number()) e.radius = r->get<double>();
  if (auto t = v.find("text"); t != v.end() && t->is_string()) e.text = t->get<std::string>().substr(0, 16);
  return e;
}

Pictures::Pictures(const Value& table) {
  if (!table.is_object()) return;
  if (auto f = table.find("fontFamily"); f != table.end() && f->is_string()) family_ = f->get<std::string>();
  // Entries are judged one at a time, so a bad one is left out without losing the rest of its
  // section.
  auto load = [](const Value& t, const char* key, std::map<std::string, PictureEntry>& into) {
    auto section = t.find(key);
    if (section == t.end() || !section->is_object()) return;
    for (auto it = section->begin(); it != section->end(); ++it)
      if (auto e = parse(it.value())) into[it.key()] = *e;
  };
  load(table, "pictures", pictures_);
  load(table, "deviceGroups", devices_);
}

const Pictures& Pictures::shared() {
  static const Pictures table = [] {
    std::string text;
    paths::readFile(paths::resourcesDirectory() / "images" / "pictures.json", text);
    return Pictures(Value::parse(text, nullptr, false));
  }();
  return table;
}

std::optional<PictureEntry> Pictures::entry(const std::string& name) const {
  auto it = pictures_.find(name);
  if (it == pictures_.end()) return std::nullopt;
  return it->second;
}

std::optional<PictureEntry> Pictures::deviceEntry(const std::string& group) const {
  auto it = devices_.find(group);
  if (it == devices_.end()) it = devices_.find("default");
  if (it == devices_.end()) return std::nullopt;
  return it->second;
}

// The names come out sorted, since std::map iterates in key order.
std::vector<std::string> Pictures::names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : pictures_) out.push_back(name);
  return out;
}

std::vector<std::string> Pictures::deviceGroups() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : devices_) out.push_back(name);
  return out;
}

bool Pictures::fontHasGlyph(char32_t codepoint) const {
  std::lock_guard lk(drawMutex());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_size(cr, 24);
  const bool has = glyphIndex(cr, family_, codepoint) != 0;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return has;
}

// The fallback keeps the entry's point size, so a missing glyph does not change the layout.
ImagePtr Pictures::draw(const std::string& name, const PictureEntry& e) const {
  ImagePtr img = drawLocked(e);
  if (!img) return neutral(name, e.size);
  img->name_ = name;
  img->size_ = e.size;
  img->scale_ = kScale;
  return img;
}

ImagePtr Pictures::drawLocked(const PictureEntry& e) const {
  std::lock_guard lk(drawMutex());
  // Rounding up keeps the last partial pixel: 10.3 points need 20.6 pixels and get 21.
  const int pw = static_cast<int>(std::ceil(e.size.width * kScale));
  const int ph = static_cast<int>(std::ceil(e.size.height * kScale));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, kScale, kScale);
  if (!e.background.isClear()) {
    cairo_set_source_rgba(cr, e.background.r, e.background.g, e.background.b, e.background.a);
    roundedRect(cr, e.size.width, e.size.height, e.radius);
    cairo_fill(cr);
  }
  // Stays false only when a glyph was asked for, there is no caption and the font lacks it; the
  // result is then null.
  bool drawn = e.codepoint == 0;  // a plain background is complete as it is
  if (!e.text.empty()) {
    // The caption takes about half the height, narrowed until it fits four fifths of the width.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double fontSize = e.size.height * 0.45;
    cairo_text_extents_t ext;
    // The floor of 6 guarantees an end even if the caption is still too wide. It is tested before
    // shrinking, so the size can land just below it: starting from 18, the smallest is about 5.6.
    for (;;) {
      cairo_set_font_size(cr, fontSize);
      cairo_text_extents(cr, e.text.c_str(), &ext);
      if (ext.x_advance <= e.size.width * 0.8 || fontSize <= 6) break;
      fontSize *= 0.9;
    }
    cairo_set_source_rgba(cr, e.color.r, e.color.g, e.color.b, e.color.a);
    // Bearings run from the text origin to the ink's top left corner, so subtracting them centres
    // the ink. With height 40, ink height 14 and y bearing -14, the baseline lies at 13 + 14 = 27.
    cairo_move_to(cr, (e.size.width - ext.width) / 2 - ext.x_bearing, (e.size.height - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, e.text.c_str());
    drawn = true;
  } else if (e.codepoint != 0) {
    // The glyph fills most of the shorter side, centred on its ink.
    const double fontSize = std::min(e.size.width, e.size.height) * (e.background.isClear() ? 0.9 : 0.7);
    // Must precede glyphIndex, which builds the scaled font from it. A 60 by 40 picture uses size
    // 36 on a clear background and 28 on a coloured one, leaving a margin.
    cairo_set_font_size(cr, fontSize);
    if (const unsigned long index = glyphIndex(cr, family_, e.codepoint)) {
      cairo_glyph_t g{index, 0, 0};
      cairo_text_extents_t ext;
      cairo_glyph_extents(cr, &g, 1, &ext);
      g.x = (e.size.width - ext.width) / 2 - ext.x_bearing;
      g.y = (e.size.height - ext.height) / 2 - ext.y_bearing;
      cairo_set_source_rgba(cr, e.color.r, e.color.g, e.color.b, e.color.a);
      cairo_show_glyphs(cr, &g, 1);
      drawn = true;
    }
  }
  cairo_destroy(cr);
  ImagePtr img = drawn ? imageFromSurface(s) : nullptr;
  cairo_surface_destroy(s);
  return img;
}

// Callers may pass sizes that never went through parse, so each side is held to at least one
// pixel.
ImagePtr Pictures::neutral(const std::string& name, Size size) {
  std::lock_guard lk(drawMutex());
  const int pw = std::max(1, static_cast<int>(std::ceil(size.width * kScale)));
  const int ph = std::max(1, static_cast<int>(std::ceil(size.height * kScale)));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, kScale, kScale);
  // Half the frame's line width, so the one-point stroke covers 0 to 1 and is not cut off at the
  // image edge.
  const double inset = 0.5;
  cairo_save(cr);
  cairo_translate(cr, inset, inset);
  roundedRect(cr, size.width - 2 * inset, size.height - 2 * inset, std::min(size.width, size.height) / 6);
  // Undoes the translation but not the path, which cairo keeps outside the saved state and has
  // already transformed.
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 0.9, 0.91, 0.93, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0.7, 0.73, 0.77, 1);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_destroy(cr);
  ImagePtr img = imageFromSurface(s);
  cairo_surface_destroy(s);
  if (!img) return nullptr;
  img->name_ = name;
  img->size_ = size;
  img->scale_ = kScale;
  img->placeholder_ = true;
  return img;
}

// The prefix goes into the image's name only; the table is searched by the bare group. The 60 by
// 60 shape appears when the table has neither the group nor a "default".
ImagePtr deviceGroupImage(const std::string& group) {
  const auto& table = Pictures::shared();
  if (auto e = table.deviceEntry(group)) return table.draw("device:" + group, *e);
  return Pictures::neutral("device:" + group, {60, 60});
}

}  // namespace platform::ui
