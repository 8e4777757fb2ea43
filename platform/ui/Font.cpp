/*
 * Measures text and breaks it into lines through cairo, using one process-wide context that is
 * built on first use and guarded by a mutex. The methods that ask cairo for a metric take the
 * lock, apply their font and read the extents, so the font left by an earlier caller does not
 * matter. sizeOfText builds on wrapLines, which calls widthOfText for one trial line after
 * another. That mutex is not recursive, so wrapLines and sizeOfText must not hold it themselves
 * when they call down.
 */
#include "platform/ui/Font.h"

#include <cairo.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace platform::ui {

namespace {

// One measuring context for the process; cairo contexts are not shared across threads.
struct Measurer {
  std::mutex mu;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Measurer() {
    // One pixel is enough: the surface is only there to give the context a target, as nothing is
    // drawn on it.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr = cairo_create(surface);
  }
  ~Measurer() {
    // The context and surface must go before the static data is reset, since cairo expects no live
    // objects by then.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Lets go of the font caches cairo keeps for the process (the sanitizer would call them leaks).
    cairo_debug_reset_static_data();
    // cairo reaches fonts through fontconfig, whose configuration outlives cairo's caches; it is
    // looked up at run time as fontconfig is cairo's own dependency, not ours.
    using FcFiniFn = void (*)();
    // A null result means no loaded library exports the symbol, and the call is skipped.
    if (auto fini = reinterpret_cast<FcFiniFn>(dlsym(RTLD_DEFAULT, "FcFini"))) fini();
  }
};

Measurer& measurer() {
  static Measurer m;
  return m;
}

// Returns the index just after the character at i, reading its length from the lead byte: 0xC3 >>
// 5 is 6, so two bytes. A byte that is no valid lead counts as one, so a loop over bad input still
// advances, and a sequence cut off at the end is clamped to the size.
size_t utf8Next(std::string_view s, size_t i) {
  if (i >= s.size()) return s.size();
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(s.size(), i + n);
}

}  // namespace

// Applies the face to a cairo context; the renderer uses the same call so drawing matches measuring.
void applyFont(cairo_t* cr, const Font& font) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         font.isBold() ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Zero, negative and NaN sizes all fail the test and become 0.01, so cairo gets a positive
  // scale.
  cairo_set_font_size(cr, font.pointSize() > 0 ? font.pointSize() : 0.01);
  cairo_font_options_t* opts = cairo_font_options_create();
  // Without metric hinting advances are not rounded to whole pixels, so widths stay fractional.
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, opts);
  cairo_font_options_destroy(opts);
}

Font Font::fontWithName(const std::string& name, double size) {
  // The name decides only the weight, as applyFont selects the same family for any name. The match
  // covers "Bold" and "bold" but not "BOLD".
  return Font(name, size, name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos);
}

double Font::ascender() const {
  auto& m = measurer();
  std::lock_guard lk(m.mu);
  applyFont(m.cr, *this);
  cairo_font_extents_t fe;
  cairo_font_extents(m.cr, &fe);
  return fe.ascent;
}

double Font::descender() const {
  auto& m = measurer();
  std::lock_guard lk(m.mu);
  applyFont(m.cr, *this);
  cairo_font_extents_t fe;
  cairo_font_extents(m.cr, &fe);
  // cairo gives the descent as a positive distance, hence the sign change.
  return -fe.descent;
}

double Font::lineHeight() const {
  auto& m = measurer();
  std::lock_guard lk(m.mu);
  applyFont(m.cr, *this);
  cairo_font_extents_t fe;
  cairo_font_extents(m.cr, &fe);
  // Adds the extents directly; calling ascender() here would lock the mutex a second time.
  return fe.ascent + fe.descent;
}

double Font::widthOfText(std::string_view text) const {
  if (text.empty()) return 0;
  auto& m = measurer();
  std::lock_guard lk(m.mu);
  applyFont(m.cr, *this);
  // A string_view need not end in a NUL, which cairo's C string needs.
  std::string s(text);
  cairo_text_extents_t te;
  cairo_text_extents(m.cr, s.c_str(), &te);
  // The advance, unlike the ink width, counts trailing spaces.
  return te.x_advance;
}

// Handles one paragraph per "\n" and fills lines greedily. There is at least one line in the
// result: "" gives one empty line and "a\n" gives "a" and "".
std::vector<std::string> Font::wrapLines(std::string_view text, double maxWidth) const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (maxWidth <= 0) {
      lines.emplace_back(para);
    } else {
      std::string line;
      size_t i = 0;
      // The <= lets a trailing space produce a last empty word, so "ab " keeps its space.
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (widthOfText(candidate) <= maxWidth || (line.empty() && word.empty())) {
          line = std::move(candidate);
        } else {
          if (!line.empty()) lines.push_back(line);
          line.clear();
          // A word wider than the line is broken between characters.
          std::string chunk;
          // With room for five equal characters, "ab cdefghi" pushes "ab", then "cdefg", and
          // leaves "hi".
          for (size_t k = 0; k < word.size();) {
            size_t n = utf8Next(word, k);
            std::string next = chunk + std::string(word.substr(k, n - k));
            // A chunk takes its first character even when that alone is too wide, so no empty line
            // is pushed and the loop ends.
            if (!chunk.empty() && widthOfText(next) > maxWidth) {
              lines.push_back(chunk);
              chunk = std::string(word.substr(k, n - k));
            } else {
              chunk = std::move(next);
            }
            k = n;
          }
          // The remainder stays open so that the next word can join it.
          line = std::move(chunk);
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

Size Font::sizeOfText(std::string_view text, double maxWidth) const {
  // Needed because wrapLines would return one empty line, which has a height.
  if (text.empty()) return {0, 0};
  auto lines = wrapLines(text, maxWidth);
  double w = 0;
  for (auto& l : lines) w = std::max(w, widthOfText(l));
  // Rounds up so the box is not narrower than its widest line: 40.2 becomes 41.
  return {std::ceil(w), std::ceil(lineHeight() * static_cast<double>(lines.size()))};
}

}  // namespace platform::ui
