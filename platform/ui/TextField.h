/*
 * Declares the text field, the byte range its edits use and the delegate through which an owner
 * permits or follows editing. The should-methods decide whether a step goes ahead and the
 * did-methods report it afterwards. The inline setters only store their value; draw and the
 * editing methods read it later.
 */
#pragma once
// Single-line text entry with the platform's delegate protocol. Ranges count bytes of UTF-8 text.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// A span of bytes, not characters: "é" has length 2. Length 0 marks an insertion point. Callers
// should keep both ends on character boundaries, since replaceCharacters checks only the size of
// the text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
};

// A stored preference, not a filter: replaceCharacters does not compare typed text with it, so
// restricting input to digits is the delegate's work.
enum class KeyboardType {
  Default,
  ASCIICapable,
  NumbersAndPunctuation,
  URL,
  NumberPad,
  PhonePad,
  EmailAddress,
  DecimalPad
};
// pressReturn behaves the same whichever key is chosen.
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send, Join };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
// Line and Bezel are drawn alike, as a plain dark gray rectangle; RoundedRect also fills its
// inside with white.
enum class BorderStyle { None, Line, Bezel, RoundedRect };

class TextField;

// The defaults allow each step and ignore each report, so a delegate overrides just what it needs.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  // Called before the change: the field still holds the old text, and the range is already cut to
  // fit it.
  virtual bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string&) { return true; }
  // Answering false keeps the field editing, and resignFirstResponder then returns false.
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool textFieldShouldReturn(TextField&) { return true; }
  virtual bool textFieldShouldClear(TextField&) { return true; }
};

class TextField : public Control {
 public:
  explicit TextField(Rect frame = {}) : Control(frame) {}
  std::string className() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  // Setting the text from code asks no delegate and sends no event, as on the platform.
  void setText(std::string t) { text_ = std::move(t); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  bool isSecureTextEntry() const { return secure_; }
  // Changes what draw and describe show; text() still returns the real characters.
  void setSecureTextEntry(bool s) { secure_ = s; }
  KeyboardType keyboardType() const { return keyboard_; }
  void setKeyboardType(KeyboardType k) { keyboard_ = k; }
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
  TextFieldViewMode clearButtonMode() const { return clearMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; }
  BorderStyle borderStyle() const { return border_; }
  void setBorderStyle(BorderStyle b) { border_ = b; }
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> v);
  TextFieldViewMode rightViewMode() const { return rightMode_; }
  void setRightViewMode(TextFieldViewMode m) { rightMode_ = m; }
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> v);
  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; }
  Color textColor() const { return color_; }
  void setTextColor(Color c) { color_ = c; }
  TextAlignment textAlignment() const { return align_; }
  void setTextAlignment(TextAlignment a) { align_ = a; }
  bool autocorrection() const { return autocorrect_; }
  void setAutocorrection(bool a) { autocorrect_ = a; }

  std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
  // The field does not own its delegate. Someone else must hold it; once it is gone, editing goes
  // on as if each question were answered yes.
  void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return isFirstResponder(); }
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // What typing does: asks should-change, applies the change and sends editing-changed.
  // Returns whether the change was applied.
  bool replaceCharacters(TextRange range, const std::string& replacement);
  // An empty range at the end of the text, so typing appends; the field keeps no caret position of
  // its own.
  bool insertText(const std::string& s) { return replaceCharacters({text_.size(), 0}, s); }
  // Removes the last whole UTF-8 character through replaceCharacters, so the delegate may refuse.
  // Returns false on empty text.
  bool deleteBackward();
  // The clear button.
  bool clear();
  // The return key: asks should-return and sends editing-did-end-on-exit. Returns its answer.
  bool pressReturn();

  void touchesEnded(const Touches& t) override;
  void draw(Canvas& c) override;
  std::string describe() const override;

 private:
  std::string text_;
  std::string placeholder_;
  bool secure_ = false;
  KeyboardType keyboard_ = KeyboardType::Default;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
  BorderStyle border_ = BorderStyle::None;
  std::shared_ptr<View> rightView_, leftView_;
  Font font_ = Font::systemFont(17);
  Color color_ = Color::black();
  TextAlignment align_ = TextAlignment::Left;
  bool autocorrect_ = true;
  std::weak_ptr<TextFieldDelegate> delegate_;
  // True just while resignFirstResponder is inside the base class call; it stops that method from
  // running twice at once.
  bool ending_ = false;
};

}  // namespace platform::ui
