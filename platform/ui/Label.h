#pragma once
// A text label: plain or attributed text, font, colour, alignment, lines, shadow.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

// One run of attributed text; absent attributes take the label's.
struct TextRun {
  std::string text;
  std::optional<Font> font;
  std::optional<Color> color;
  bool underline = false;
};

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

class Label : public View {
 public:
  explicit Label(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  std::string className() const override { return "Label"; }

  const std::string& text() const { return text_; }
  void setText(std::string t) {
    text_ = std::move(t);
    runs_.clear();
  }
  const std::vector<TextRun>& attributedText() const { return runs_; }
  // The attributed text; the plain text becomes the runs' texts joined.
  void setAttributedText(std::vector<TextRun> runs);

  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; }
  Color textColor() const { return color_; }
  void setTextColor(Color c) { color_ = c; }
  Color highlightedTextColor() const { return highlightedColor_; }
  void setHighlightedTextColor(Color c) { highlightedColor_ = c; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  TextAlignment textAlignment() const { return align_; }
  void setTextAlignment(TextAlignment a) { align_ = a; }
  // 0 means as many lines as the text needs.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n) { lines_ = n; }
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode m) { lineBreak_ = m; }
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color c) { shadowColor_ = c; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; }
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjusts_ = a; }
  double minimumScaleFactor() const { return minScale_; }
  void setMinimumScaleFactor(double s) { minScale_ = s; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }

  // The size the text needs within the width (unlimited height when lines are 0).
  Size textSizeWithin(double width) const;
  Size sizeThatFits(Size s) const override;
  void draw(Canvas& c) override;
  std::string describe() const override;

 private:
  std::string text_;
  std::vector<TextRun> runs_;
  Font font_ = Font::systemFont(17);
  Color color_ = Color::black();
  Color highlightedColor_ = Color::white();
  bool highlighted_ = false;
  TextAlignment align_ = TextAlignment::Left;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  Color shadowColor_ = Color::clear();
  Size shadowOffset_{0, -1};
  bool adjusts_ = false;
  double minScale_ = 0;
  bool enabled_ = true;
};

}  // namespace platform::ui
