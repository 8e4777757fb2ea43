/*
 * Suggests the rest of a word in a grey label placed right after the typed text, and adds it to
 * the text when the field loses focus. Each edit posts a text-change notification that the field
 * itself observes; it then asks a data source for the completion and lays the label out again. The
 * field's own source comes first and the shared default second, both held weakly. Fields should
 * come from create, because the setup needs an object already owned by a shared_ptr.
 */
#include "PzAutocompleteTextField.h"

#include <algorithm>
#include <mutex>

#include "Classes/Utility/NotificationCenterHandler.h"

using namespace platform::ui;

namespace {

// Guards g_defaultSource, which is shared by all fields.
std::mutex g_defaultMu;
std::weak_ptr<PzAutocompleteDataSource> g_defaultSource;

// Returns a strong reference, so the source stays alive while a field queries it, and the query
// runs after the lock is released.
std::shared_ptr<PzAutocompleteDataSource> defaultSource() {
  std::lock_guard lk(g_defaultMu);
  return g_defaultSource.lock();
}

}  // namespace

PzAutocompleteTextField::PzAutocompleteTextField(Rect frame) : TextField(frame) {}

PzAutocompleteTextField::~PzAutocompleteTextField() {
  NotificationCenterHandler::sharedInstance().removeObserver(this);
}

std::shared_ptr<PzAutocompleteTextField> PzAutocompleteTextField::create(Rect frame) {
  auto f = std::make_shared<PzAutocompleteTextField>(frame);
  f->setupAutocompleteTextField();
  return f;
}

// Only a weak reference is kept, so the caller must keep the source alive for it to be used.
void PzAutocompleteTextField::setDefaultAutocompleteDataSource(std::weak_ptr<PzAutocompleteDataSource> source) {
  std::lock_guard lk(g_defaultMu);
  g_defaultSource = std::move(source);
}

// Runs once per field; a second pass would add another label and another observer.
void PzAutocompleteTextField::setupAutocompleteTextField() {
  if (setUp_) return;
  setUp_ = true;
  autocompleteLabel_ = std::make_shared<Label>(Rect{});
  autocompleteLabel_->setFont(font());
  autocompleteLabel_->setBackgroundColor(Color::clear());
  autocompleteLabel_->setTextColor(Color::lightGray());
  autocompleteLabel_->setLineBreakMode(LineBreakMode::Clip);
  autocompleteLabel_->setHidden(true);
  addSubview(autocompleteLabel_);
  bringSubviewToFront(autocompleteLabel_);
  autocompleteString_.clear();
  ignoreCase_ = true;

  auto self = std::static_pointer_cast<PzAutocompleteTextField>(shared_from_this());
  // Filtered by this object, so that edits in other fields do not refresh this one.
  NotificationCenterHandler::sharedInstance().addObserver(self, &PzAutocompleteTextField::ht_textDidChange,
                                                          kTextFieldTextDidChangeNotification, this);
  // Every edit announces the text change, as the platform's fields do; the field hears its own.
  std::weak_ptr<PzAutocompleteTextField> weak = self;
  addTarget(
      this,
      [weak](Control&) {
        if (auto f = weak.lock()) f->postTextDidChange();
      },
      EditingChanged, "textFieldDidChange");
}

void PzAutocompleteTextField::postTextDidChange() {
  NotificationCenterHandler::sharedInstance().postNotificationName(kTextFieldTextDidChangeNotification,
                                                                   static_cast<const void*>(this));
}

// The label does not exist until setup has run. Its font must match the field's, since the
// completion is placed by measuring the text in the field's font.
void PzAutocompleteTextField::setFont(const Font& f) {
  TextField::setFont(f);
  if (autocompleteLabel_) autocompleteLabel_->setFont(f);
}

bool PzAutocompleteTextField::becomeFirstResponder() {
  if (!autocompleteDisabled_ && autocompleteLabel_) autocompleteLabel_->setHidden(false);
  return TextField::becomeFirstResponder();
}

// Commits only if the field has focus, so resigning twice does not act twice. The text is
// completed before the notification goes out, so observers read the full text.
bool PzAutocompleteTextField::resignFirstResponder() {
  if (!autocompleteDisabled_ && isFirstResponder()) {
    if (autocompleteLabel_) autocompleteLabel_->setHidden(true);
    commitAutocompleteText();
    postTextDidChange();
  }
  return TextField::resignFirstResponder();
}

void PzAutocompleteTextField::ht_textDidChange(const platform::Notification&) {
  refreshAutocompleteText();
}

void PzAutocompleteTextField::refreshAutocompleteText() {
  if (autocompleteDisabled_) return;
  std::shared_ptr<PzAutocompleteDataSource> source = autocompleteDataSource_.lock();
  if (!source) source = defaultSource();
  if (!source) return;
  autocompleteString_ = source->textFieldCompletionForPrefix(*this, text(), ignoreCase_);
  updateAutocompleteLabel();
}

// The completion is only the missing end: "jo" with "hn" becomes "john". It is cleared afterwards
// so that a later commit cannot append it again.
void PzAutocompleteTextField::commitAutocompleteText() {
  if (autocompleteString_.empty() || autocompleteDisabled_) return;
  setText(text() + autocompleteString_);
  autocompleteString_.clear();
  updateAutocompleteLabel();
}

void PzAutocompleteTextField::updateAutocompleteLabel() {
  if (!autocompleteLabel_) return;
  autocompleteLabel_->setText(autocompleteString_);
  autocompleteLabel_->sizeToFit();
  autocompleteLabel_->setFrame(autocompleteRectForBounds(bounds()));
}

// Starts the label where the typed text ends and limits it to the space left. With 200-wide
// bounds, no side views and no offset, the text area is 7 to 193; typed text 60 wide puts the
// label at 67, and a completion 150 wide is cut to 126. Typed text that fills the area leaves
// width 0.
Rect PzAutocompleteTextField::autocompleteRectForBounds(const Rect& bounds) const {
  const Rect textRect = textRectForBounds(bounds);
  const double w1 = std::min(font().widthOfText(text()), textRect.width());
  const double w2 = std::min(font().widthOfText(autocompleteString_), std::max(0.0, textRect.width() - w1));
  return {textRect.x() + w1 + autocompleteTextOffset_.x, textRect.y() + autocompleteTextOffset_.y, w2,
          textRect.height()};
}

Rect PzAutocompleteTextField::textRectForBounds(const Rect& bounds) const {
  // Where the field draws its text: inside its side views, else 7 points from each edge.
  const double left = leftView() ? leftView()->frame().maxX() + 4 : 7;
  // Only the right view's width counts here, as it is measured in from the right edge; on the
  // left, maxX also includes the view's own offset. A left view ending at 30 starts the text at
  // 34.
  const double right = rightView() ? rightView()->frame().width() + 4 : 7;
  return {bounds.x() + left, bounds.y(), std::max(0.0, bounds.width() - left - right), bounds.height()};
}
