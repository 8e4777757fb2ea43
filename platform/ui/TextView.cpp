/*
 * Edits and draws multi-line text and maps a tap to a byte offset in it. Changes and the start of
 * editing need the delegate's consent, while the end of editing is just reported. Hit testing
 * wraps the text again with the same font and inset as draw, so those must stay in step.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/Canvas.h"

namespace platform::ui {

std::optional<size_t> TextView::characterIndexAtPoint(Point p) const {
  double width = bounds().width() - 2 * kInset;
  auto lines = font_.wrapLines(text_, width);
  double lh = font_.lineHeight();
  // Guards the division below against a font without height.
  if (lh <= 0) return std::nullopt;
  double y = p.y + contentOffset().y - kInset;
  if (y < 0) return std::nullopt;
  auto line = static_cast<size_t>(y / lh);
  if (line >= lines.size()) return std::nullopt;
  // Offsets of the line in the text: the wrapped lines follow the text in order.
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) {
    // The wrapped lines carry no offsets, so each is searched for from the end of the one before,
    // and the blanks at the break are skipped. If "ab cd" wraps into "ab" and "cd", the first ends
    // at 2 and the second starts at 3.
    size_t at = text_.find(lines[i], start);
    start = (at == std::string::npos ? start : at) + lines[i].size();
    while (start < text_.size() && (text_[start] == ' ' || text_[start] == '\n')) ++start;
  }
  size_t at = text_.find(lines[line], start);
  if (at != std::string::npos) start = at;
  const std::string& l = lines[line];
  double x = p.x - kInset;
  if (x < 0) return std::nullopt;
  for (size_t i = 0; i < l.size();) {
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(l[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    // Measures the whole prefix up to each character and stops at the first whose right edge lies
    // beyond x. The step n comes from the UTF-8 lead byte, so the offset returned is that of a
    // character's first byte.
    if (font_.widthOfText(l.substr(0, i + n)) > x) return start + i;
    i += n;
  }
  return std::nullopt;
}

bool TextView::becomeFirstResponder() {
  // A read-only view does not take focus; the answer is whether it already has it.
  if (!editable_ || isFirstResponder()) return isFirstResponder();
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!ScrollView::becomeFirstResponder()) return false;
  if (d) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  ScrollView::resignFirstResponder();
  if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
  return true;
}

bool TextView::replaceCharacters(TextRange range, const std::string& replacement) {
  if (!editable_ || range.location > text_.size()) return false;
  range.length = std::min(range.length, text_.size() - range.location);
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
  text_.replace(range.location, range.length, replacement);
  if (d) d->textViewDidChange(*this);
  return true;
}

void TextView::draw(Canvas& c) {
  // The taller of view and content is used, so text below the visible part is drawn too and can
  // scroll into sight.
  Rect r{kInset, kInset, bounds().width() - 2 * kInset, std::max(bounds().height(), contentSize().height)};
  c.drawText(text_, r, font_, color_, align_, 0, false);
}

}  // namespace platform::ui
