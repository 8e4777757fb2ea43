/*
 * Declares a scrolling text view and its delegate. It shares TextRange with the single-line field,
 * so offsets are bytes here too, and characterIndexAtPoint returns an offset in the same units.
 * The editable flag gates both focus and replaceCharacters, while setText works regardless of it.
 */
#pragma once
// Multi-line text, editable or not, with the character under a tap (links and help texts).
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

class TextView;

// Unlike the text field's delegate, this one cannot refuse the end of editing. The defaults allow
// every change and ignore every report.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldChangeText(TextView&, TextRange, const std::string&) { return true; }
  // Follows an edit made through replaceCharacters, when text() is already new; setText does not
  // cause it.
  virtual void textViewDidChange(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
};

class TextView : public ScrollView {
 public:
  // Margin between the view's edge and its text. draw and characterIndexAtPoint both rely on it; a
  // change in just one would shift taps against the letters.
  static constexpr double kInset = 8;
  explicit TextView(Rect frame = {}) : ScrollView(frame) { setBackgroundColor(Color::white()); }
  std::string className() const override { return "TextView"; }
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; }
  Color textColor() const { return color_; }
  void setTextColor(Color c) { color_ = c; }
  TextAlignment textAlignment() const { return align_; }
  void setTextAlignment(TextAlignment a) { align_ = a; }
  bool isEditable() const { return editable_; }
  void setEditable(bool e) { editable_ = e; }
  std::weak_ptr<TextViewDelegate> delegate() const { return delegate_; }
  // Held weakly, so the caller must keep the delegate alive.
  void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }

  // The byte offset of the character at a point of the view, or none off the text.
  std::optional<size_t> characterIndexAtPoint(Point p) const;
  // Typing (editable views): should-change, the change, did-change.
  bool replaceCharacters(TextRange range, const std::string& replacement);
  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void draw(Canvas& c) override;
  std::string describe() const override { return "text=\"" + text_ + "\""; }

 private:
  std::string text_;
  Font font_ = Font::systemFont(14);
  Color color_ = Color::black();
  TextAlignment align_ = TextAlignment::Left;
  bool editable_ = true;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform::ui
