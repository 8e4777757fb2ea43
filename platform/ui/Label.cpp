/*
 * Measures a label's text and draws it, either as plain text or as runs with their own font and
 * colour. Drawing takes one of three paths: runs broken into several rows, runs on one line, or
 * plain text with optional shrinking and shadow. Measuring works on the joined plain text, which
 * is why setting runs also rebuilds text_.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace platform::ui {

void Label::setAttributedText(std::vector<TextRun> runs) {
  std::string joined;
  for (auto& r : runs) joined += r.text;
  text_ = std::move(joined);
  runs_ = std::move(runs);
}

Size Label::textSizeWithin(double width) const {
  if (lines_ == 1) return {std::ceil(font_.widthOfText(text_)), text_.empty() ? 0 : std::ceil(font_.lineHeight())};
  Size s = font_.sizeOfText(text_, width);
  // With two lines of 20.3 points the height is capped at 41 (40.6 rounded up); 0 lines leaves it
  // uncapped.
  if (lines_ > 1) s.height = std::min(s.height, std::ceil(font_.lineHeight() * lines_));
  return s;
}

Size Label::sizeThatFits(Size s) const {
  // A width of zero or less counts as unlimited.
  return textSizeWithin(s.width > 0 ? s.width : 1e9);
}

void Label::draw(Canvas& c) {
  // Highlighting wins over the disabled state, whose dimming applies to the plain text colour
  // only.
  Color col = highlighted_ ? highlightedColor_ : enabled_ ? color_ : color_.withAlpha(color_.a * 0.45);
  Rect r = bounds();
  r.origin = {0, 0};
  if (!runs_.empty() && lines_ != 1) {
    // A line break inside the runs starts a new line (a date above a time); each line as below.
    std::vector<std::vector<TextRun>> rows(1);
    for (const auto& run : runs_) {
      size_t from = 0;
      for (size_t nl = run.text.find('\n'); nl != std::string::npos; nl = run.text.find('\n', from)) {
        TextRun part = run;
        part.text = run.text.substr(from, nl - from);
        if (!part.text.empty()) rows.back().push_back(std::move(part));
        rows.emplace_back();
        from = nl + 1;
      }
      TextRun part = run;
      part.text = run.text.substr(from);
      if (!part.text.empty()) rows.back().push_back(std::move(part));
    }
    if (rows.size() > 1) {
      double lh = font_.lineHeight();
      for (const auto& run : runs_) lh = std::max(lh, run.font.value_or(font_).lineHeight());
      // Centres the block of rows, but starts at the top when it is taller than the label, so the
      // first row stays in view.
      double y = std::max(0.0, (r.height() - lh * static_cast<double>(rows.size())) / 2);
      for (const auto& line : rows) {
        double total = 0;
        for (auto& run : line) total += run.font.value_or(font_).widthOfText(run.text);
        double x = align_ == TextAlignment::Left     ? 0
                   : align_ == TextAlignment::Center ? (r.width() - total) / 2
                                                     : r.width() - total;
        for (auto& run : line) {
          Font f = run.font.value_or(font_);
          double w = f.widthOfText(run.text);
          c.drawText(run.text, {x, y, w + 1, lh}, f, run.color.value_or(col), TextAlignment::Left, 1);
          x += w;
        }
        y += lh;
      }
      return;
    }
  }
  if (!runs_.empty()) {
    // Runs are laid out on one line, each in its own font and colour.
    double total = 0;
    for (auto& run : runs_) total += run.font.value_or(font_).widthOfText(run.text);
    // 60 points of text centred in 100 start at x = 20.
    double x = align_ == TextAlignment::Left     ? 0
               : align_ == TextAlignment::Center ? (r.width() - total) / 2
                                                 : r.width() - total;
    for (auto& run : runs_) {
      Font f = run.font.value_or(font_);
      double w = f.widthOfText(run.text);
      c.drawText(run.text, {x, 0, w + 1, r.height()}, f, run.color.value_or(col), TextAlignment::Left, 1);
      if (run.underline) {
        // Takes the line as centred vertically: 20 points in a label 40 high end at 30, and the
        // underline lies at 29.
        double y = (r.height() + f.lineHeight()) / 2 - 1;
        c.line({x, y}, {x + w, y}, run.color.value_or(col), 1);
      }
      x += w;
    }
    return;
  }
  Font f = font_;
  if (adjusts_ && lines_ == 1 && r.width() > 0) {
    // Without a scale factor the font may shrink to half: 17 points go down in steps of 0.5 to 8.5
    // at the least.
    double minSize = f.pointSize() * (minScale_ > 0 ? minScale_ : 0.5);
    while (f.pointSize() > minSize && f.widthOfText(text_) > r.width()) f = f.withSize(f.pointSize() - 0.5);
  }
  // Drawn first so that the text lies over its shadow.
  if (!shadowColor_.isClear())
    c.drawText(text_, r.offsetBy(shadowOffset_.width, shadowOffset_.height), f, shadowColor_, align_, lines_);
  c.drawText(text_, r, f, col, align_, lines_);
}

std::string Label::describe() const {
  return "text=\"" + text_ + "\"";
}

}  // namespace platform::ui
