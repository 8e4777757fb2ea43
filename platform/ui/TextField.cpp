/*
 * Runs the editing cycle of a one-line text field and paints it. Typing, clearing and focus
 * changes first ask the delegate, then change the state, then send a control event, so listeners
 * already read the new state. Inserting and deleting meet in replaceCharacters. The editing
 * methods take a shared pointer to the field itself, so it must be owned by a shared_ptr before
 * they run.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Canvas.h"

namespace platform::ui {

// The view keeps its own size: a 20 by 10 view in a 200 by 30 field lands at x 180, y 10. The
// frame comes from the bounds at the time of the call, so size the field first. Null just removes
// the old view.
void TextField::setRightView(std::shared_ptr<View> v) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(v);
  if (rightView_) {
    Rect r = rightView_->frame();
    rightView_->setFrame({bounds().width() - r.width(), (bounds().height() - r.height()) / 2, r.width(), r.height()});
    addSubview(rightView_);
  }
}

void TextField::setLeftView(std::shared_ptr<View> v) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(v);
  if (leftView_) {
    Rect r = leftView_->frame();
    leftView_->setFrame({0, (bounds().height() - r.height()) / 2, r.width(), r.height()});
    addSubview(leftView_);
  }
}

// Returns true without telling the delegate again when the field is already editing. The did-begin
// call and the event wait until the base class has accepted the focus.
bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!isEnabled()) return false;
  // A delegate or action may drop the last outside reference to the field; this one keeps it alive
  // until the method returns.
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Control::becomeFirstResponder()) return false;
  if (d) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(EditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  // While ending_ is set, a nested call made as the base class gives up focus returns here, so the
  // delegate is neither asked nor told twice.
  if (!isFirstResponder() || ending_) return true;
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (d && !d->textFieldShouldEndEditing(*this)) return false;
  ending_ = true;
  Control::resignFirstResponder();
  ending_ = false;
  if (d) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(EditingDidEnd);
  return true;
}

bool TextField::replaceCharacters(TextRange range, const std::string& replacement) {
  if (range.location > text_.size()) return false;
  // The check above keeps this subtraction from wrapping. With 5 bytes of text, location 3 and
  // length 10 become length 2, and that is the range the delegate sees.
  range.length = std::min(range.length, text_.size() - range.location);
  auto keep = shared_from_this();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
  text_.replace(range.location, range.length, replacement);
  sendActionsForControlEvents(EditingChanged);
  return true;
}

bool TextField::deleteBackward() {
  if (text_.empty()) return false;
  // Steps back over UTF-8 continuation bytes so no partial character is left: in "aé" (3 bytes)
  // start goes from 2 to 1 and two bytes are removed.
  size_t start = text_.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
  return replaceCharacters({start, text_.size() - start}, "");
}

// Sends editing-changed even when the text was already empty.
bool TextField::clear() {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
  text_.clear();
  sendActionsForControlEvents(EditingChanged);
  return true;
}

bool TextField::pressReturn() {
  auto keep = shared_from_this();
  bool ok = true;
  if (auto d = delegate_.lock()) ok = d->textFieldShouldReturn(*this);
  if (ok) sendActionsForControlEvents(EditingDidEndOnExit);
  return ok;
}

void TextField::touchesEnded(const Touches& t) {
  Control::touchesEnded(t);
  becomeFirstResponder();
}

void TextField::draw(Canvas& c) {
  Rect r{0, 0, bounds().width(), bounds().height()};
  if (border_ == BorderStyle::RoundedRect) {
    c.fillRoundedRect(r, 5, Color::white());
    c.strokeRoundedRect(r, 5, Color::lightGray(), 1);
  } else if (border_ != BorderStyle::None) {
    c.strokeRect(r, Color::darkGray(), 1);
  }
  double left = leftView_ ? leftView_->frame().maxX() + 4 : 7;
  double right = rightView_ ? rightView_->frame().width() + 4 : 7;
  Rect tr{left, 0, r.width() - left - right, r.height()};
  // A secure entry shows one dot (U+2022) per character typed, as the platform draws it.
  std::string shown;
  if (secure_) {
    // Skipping continuation bytes gives the two bytes of "é" a single dot.
    for (unsigned char ch : text_)
      if ((ch & 0xC0) != 0x80) shown += "\u2022";
  } else {
    shown = text_;
  }
  if (text_.empty())
    c.drawText(placeholder_, tr, font_, Color::rgba(0.7, 0.7, 0.72, 1), align_, 1);
  else
    c.drawText(shown, tr, font_, color_, align_, 1);
  if (!isFirstResponder() || tr.width() <= 0) return;
  // The field that takes the keys says so: a ring inside its edge and the caret where typing goes.
  const Color tint = Color::systemBlue();
  c.strokeRoundedRect(r.insetBy(1, 1), border_ == BorderStyle::RoundedRect ? 5 : 2, tint, 2);
  // Text wider than its rectangle must not carry the caret out with it, hence the cap.
  const double w = std::min(font_.widthOfText(shown), tr.width());
  // Centred text ends half the free space plus its own width from the left: width 100 and text 40
  // give 30 + 40 = 70, the same as (100 + 40) / 2.
  const double x = align_ == TextAlignment::Left     ? tr.x() + w
                   : align_ == TextAlignment::Center ? tr.x() + (tr.width() + w) / 2
                                                     : tr.maxX();
  const double h = std::min(font_.lineHeight(), r.height() - 6);
  const double caretX = std::min(x + 1, r.width() - 3);
  c.line({caretX, (r.height() - h) / 2}, {caretX, (r.height() + h) / 2}, tint, 2);
}

std::string TextField::describe() const {
  // Secure text is masked with one star per byte, so "é" shows two here but one dot on screen.
  std::string d = "text=\"" + (secure_ ? std::string(text_.size(), '*') : text_) + "\"";
  if (!placeholder_.empty()) d += " placeholder=\"" + placeholder_ + "\"";
  if (isFirstResponder()) d += " editing";
  return d + Control::describe();
}

}  // namespace platform::ui
