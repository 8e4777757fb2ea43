#pragma once
// Fonts and text metrics. Every face maps onto the DejaVu family shipped by Debian's
// fonts-dejavu-core, so measurements are the same on every machine and in every render.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class Font {
 public:
  Font() = default;
  Font(std::string name, double pointSize, bool bold = false) : name_(std::move(name)), size_(pointSize), bold_(bold) {}

  static Font systemFont(double size) { return Font("System", size, false); }
  static Font boldSystemFont(double size) { return Font("System-Bold", size, true); }
  // "HelveticaNeue", "HelveticaNeue-Bold", "Arial", "Arial-BoldMT", ...: a name with "Bold" is bold.
  static Font fontWithName(const std::string& name, double size);

  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  Font withSize(double size) const { return Font(name_, size, bold_); }

  // Metrics of the face at this size: ascender above the baseline (positive), descender below it
  // (negative, as the platform reports it), and the distance between two lines.
  double ascender() const;
  double descender() const;
  double lineHeight() const;

  // Width of one line of text (no wrapping).
  double widthOfText(std::string_view text) const;
  // Breaks text into lines no wider than maxWidth (words first, then characters); "\n" breaks.
  // maxWidth <= 0 means unlimited.
  std::vector<std::string> wrapLines(std::string_view text, double maxWidth) const;
  // The size of the text laid out in lines within maxWidth, unlimited height (line-fragment layout).
  Size sizeOfText(std::string_view text, double maxWidth) const;

  bool operator==(const Font&) const = default;

 private:
  std::string name_ = "System";
  double size_ = 17;
  bool bold_ = false;
};

}  // namespace platform::ui
