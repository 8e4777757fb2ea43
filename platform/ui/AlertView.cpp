/*
 * Shows a modal alert on a dimmed overlay and reports its progress to a weakly held delegate.
 * Buttons are plain titles until show() builds the views, lays them out and registers the alert
 * with Application. A tap reports the click first and then goes through
 * dismissWithClickedButtonIndex(), which takes the overlay down and reports the dismissal. The
 * built_ flag ties the title and field lists to the views: changing the buttons or the style
 * clears it, and layout does nothing until the content is built again. The alert must be owned by
 * a shared_ptr, since showing and dismissing it call shared_from_this().
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

AlertView::AlertView(Rect frame) : View(frame) {}

// The height of 120 is only a starting value; layoutSubviews() works out the real one from the
// content.
AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View({0, 0, kWidth, 120}),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
  // Without a cancel title cancelIndex_ stays -1, so button 0 counts as an ordinary button.
  if (cancelButtonTitle) {
    buttons_.push_back(*cancelButtonTitle);
    cancelIndex_ = 0;
  }
  for (auto& o : otherButtonTitles) buttons_.push_back(o);
}

AlertView::~AlertView() = default;

int64_t AlertView::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  // Views built earlier no longer match the list, so a later show() has to build them again.
  built_ = false;
  return static_cast<int64_t>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int64_t i) const {
  if (i < 0 || i >= numberOfButtons()) return {};
  return buttons_[static_cast<size_t>(i)];
}

// With the cancel button at 0 and two others this gives 1; with the cancel button last, as in an
// action sheet, it gives 0. An alert with nothing but a cancel button gives -1.
int64_t AlertView::firstOtherButtonIndex() const {
  for (int64_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) return i;
  return -1;
}

// Replaces the fields, so a pointer taken earlier from textFieldAtIndex() no longer refers to a
// field of this alert.
void AlertView::setAlertViewStyle(AlertViewStyle s) {
  style_ = s;
  for (auto& f : fields_) f->removeFromSuperview();
  fields_.clear();
  auto make = [&](bool secure, const std::string& placeholder) {
    auto f = std::make_shared<TextField>(Rect{0, 0, kWidth - 30, 28});
    f->setSecureTextEntry(secure);
    f->setPlaceholder(placeholder);
    f->setBorderStyle(BorderStyle::RoundedRect);
    f->setFont(Font::systemFont(14));
    fields_.push_back(f);
  };
  if (s == AlertViewStyle::SecureTextInput) make(true, "");
  if (s == AlertViewStyle::PlainTextInput) make(false, "");
  if (s == AlertViewStyle::LoginAndPasswordInput) {
    make(false, "Login");
    make(true, "Password");
  }
  built_ = false;
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(size_t i) const {
  return i < fields_.size() ? fields_[i] : nullptr;
}

void AlertView::buildContent() {
  // Walks a copy, because removing a view from its parent changes the list of subviews.
  for (auto& v : std::vector(subviews())) v->removeFromSuperview();
  buttonViews_.clear();
  auto bg = std::make_shared<ImageView>();
  bg->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 0.98));
  bg->setCornerRadius(12);
  // Tags tell the parts apart: 0 is the background that layoutSubviews() looks for, -1 the title
  // and -2 the message. Buttons get index + 1, so button 0 does not share the background's tag.
  bg->setTag(0);
  addSubview(bg);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setText(title_);
  titleLabel_->setFont(Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setTag(-1);
  addSubview(titleLabel_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setText(message_);
  messageLabel_->setFont(Font::systemFont(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setTag(-2);
  addSubview(messageLabel_);
  for (auto& f : fields_) {
    addSubview(f);
    // The handler holds the alert weakly, since the alert owns the field and a strong reference
    // would form a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    // Fields outlive a rebuild, unlike the buttons, so the earlier target goes first to keep one
    // edit from refreshing twice.
    f->removeTarget(this);
    f->addTarget(
        this,
        [weak](Control&) {
          if (auto self = std::static_pointer_cast<AlertView>(weak.lock())) self->refreshFirstOtherButton();
        },
        EditingChanged);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    auto b = std::make_shared<Button>(Rect{}, ButtonType::System);
    b->setTitle(buttons_[i]);
    // The cancel button is in regular weight only when it has company; a lone button is bold.
    b->titleLabel()->setFont(static_cast<int64_t>(i) == cancelIndex_ && buttons_.size() > 1 ? Font::systemFont(17)
                                                                                            : Font::boldSystemFont(17));
    b->setTag(static_cast<int64_t>(i) + 1);
    std::weak_ptr<View> weak = weak_from_this();
    b->addTarget(
        this,
        [weak, i](Control&) {
          if (auto self = std::static_pointer_cast<AlertView>(weak.lock()))
            self->tapButtonAtIndex(static_cast<int64_t>(i));
        },
        TouchUpInside);
    buttonViews_.push_back(b);
    addSubview(b);
  }
  built_ = true;
}

// Stacks the parts downwards and takes the final y as the alert's height. With no title, message
// or fields, two buttons give 18 + 14 + 44 = 76 and three give 18 + 14 + 3 * 44 = 164.
void AlertView::layoutSubviews() {
  if (!built_) return;
  double w = frame().width() > 0 ? frame().width() : kWidth;
  double y = 18;
  double textW = w - 32;
  Size ts = titleLabel_ && !title_.empty() ? titleLabel_->font().sizeOfText(title_, textW) : Size{};
  if (titleLabel_) titleLabel_->setFrame({16, y, textW, ts.height});
  y += ts.height + (ts.height > 0 ? 4 : 0);
  Size ms = messageLabel_ && !message_.empty() ? messageLabel_->font().sizeOfText(message_, textW) : Size{};
  if (messageLabel_) messageLabel_->setFrame({16, y, textW, ms.height});
  y += ms.height + 14;
  for (auto& f : fields_) {
    f->setFrame({15, y, w - 30, 28});
    y += 34;
  }
  double bh = 44;
  // Exactly two buttons share one row; any other number is stacked, one row each.
  if (buttonViews_.size() == 2) {
    buttonViews_[0]->setFrame({0, y, w / 2, bh});
    buttonViews_[1]->setFrame({w / 2, y, w / 2, bh});
    y += bh;
  } else {
    for (auto& b : buttonViews_) {
      b->setFrame({0, y, w, bh});
      y += bh;
    }
  }
  Rect f = frame();
  // Resizes around the current center, so a centered alert stays centered, and leaves the frame
  // alone once the size has settled.
  if (f.height() != y || f.width() != w) {
    Point c = f.size.width > 0 ? center() : Point{};
    View::setFrame({c.x - w / 2, c.y - y / 2, w, y});
  }
  for (auto& v : subviews())
    if (auto iv = std::dynamic_pointer_cast<ImageView>(v); iv && iv->tag() == 0) iv->setFrame({0, 0, w, y});
}

void AlertView::refreshFirstOtherButton() {
  int64_t first = firstOtherButtonIndex();
  if (first < 0 || first >= static_cast<int64_t>(buttonViews_.size())) return;
  // This casts across to an unrelated interface, so it succeeds only if the delegate's own class
  // implements both. Otherwise the button's state is left as it is.
  auto d = std::dynamic_pointer_cast<AlertViewFirstOtherButtonDelegate>(delegate_.lock());
  if (d) buttonViews_[static_cast<size_t>(first)]->setEnabled(d->alertViewShouldEnableFirstOtherButton(*this));
}

bool AlertView::isButtonEnabled(int64_t index) const {
  if (index < 0 || index >= numberOfButtons()) return false;
  // Before the content is built there is no view to ask, and a valid index counts as enabled.
  if (static_cast<size_t>(index) < buttonViews_.size()) return buttonViews_[static_cast<size_t>(index)]->isEnabled();
  return true;
}

void AlertView::show() {
  if (visible_) return;
  // Holding a reference here keeps the alert alive through the delegate calls below.
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  if (!built_) buildContent();
  auto d = delegate_.lock();
  if (d) d->willPresentAlertView(*this);
  auto& app = Application::shared();
  auto window = app.keyWindow();
  Rect screen = window ? window->bounds() : app.screenBounds();
  auto overlay = std::make_shared<View>(screen);
  overlay_ = overlay;
  overlay->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
  overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // On a 320x568 screen the default width starts at x = 160 - 135 = 25 and y = 284 - 60 = 224.
  // Layout then replaces the height of 120, and setCenter() below puts the finished size in the
  // middle.
  View::setFrame({screen.midX() - kWidth / 2, screen.midY() - 60, frame().width() > 0 ? frame().width() : kWidth, 120});
  overlay->addSubview(self);
  setNeedsLayout();
  layoutIfNeeded();
  setCenter({screen.midX(), screen.midY()});
  setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  if (window) window->addOverlayView(overlay);
  // Without a window the alert and its overlay hold each other; dismissal breaks that cycle by
  // resetting keepOverlay_.
  keepOverlay_ = window ? nullptr : overlay;
  visible_ = true;
  app.addVisibleAlert(self);
  refreshFirstOtherButton();
  if (d) d->didPresentAlertView(*this);
}

// Takes the alert off the screen at once; animated only delays the final did-dismiss call by
// kDismissDuration. The index is passed on unchecked to the delegate, so -1 can arrive there when
// there is no cancel button.
void AlertView::dismissWithClickedButtonIndex(int64_t index, bool animated) {
  if (!visible_) return;
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  // Cleared before any callback, so a delegate that dismisses again from inside one returns at the
  // check above.
  visible_ = false;
  endEditing(true);
  auto d = delegate_.lock();
  if (d) d->alertViewWillDismissWithButtonIndex(*this, index);
  if (auto o = overlay_.lock()) o->removeFromSuperview();
  removeFromSuperview();
  overlay_.reset();
  keepOverlay_.reset();
  Application::shared().removeVisibleAlert(this);
  if (!animated) {
    if (d) d->alertViewDidDismissWithButtonIndex(*this, index);
    return;
  }
  // The closure keeps the alert alive until the delayed call and looks the delegate up again then,
  // so one that has gone by that time is not called.
  RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(kDismissDuration)), [self, index] {
        if (auto dd = self->delegate_.lock()) dd->alertViewDidDismissWithButtonIndex(*self, index);
      });
}

bool AlertView::tapButtonAtIndex(int64_t index) {
  if (!visible_ || !isButtonEnabled(index)) return false;
  auto self = shared_from_this();
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
  // If the delegate already dismissed the alert while handling the click, this call does nothing.
  // The tap still counts as handled and returns true.
  dismissWithClickedButtonIndex(index, true);
  return true;
}

std::string AlertView::describe() const {
  std::string d = "title=\"" + title_ + "\" message=\"" + message_ + "\" tag=" + std::to_string(tag()) + " buttons=[";
  for (size_t i = 0; i < buttons_.size(); ++i) d += (i ? "," : "") + buttons_[i];
  return d + "]";
}

// The base gets no cancel title, since it would put that button at index 0. Here the order is
// destructive, others, cancel: with two others the indices are 0, 1 and 2, and 3.
ActionSheet::ActionSheet(std::string title, std::weak_ptr<AlertViewDelegate> delegate,
                         std::optional<std::string> cancel, std::optional<std::string> destructive,
                         std::vector<std::string> others)
    : AlertView(std::move(title), "", std::move(delegate), std::nullopt, {}) {
  if (destructive) {
    destructiveIndex_ = addButtonWithTitle(*destructive);
  }
  for (auto& o : others) addButtonWithTitle(o);
  if (cancel) setCancelButtonIndex(addButtonWithTitle(*cancel));
}

void ActionSheet::show() {
  AlertView::show();
  // The base has centered the sheet by now, so it is moved to 8 points above the bottom edge. A
  // 270x164 sheet on a 320x568 overlay lands at x = 25, y = 568 - 164 - 8 = 396. The overlay is
  // null if the delegate dismissed the sheet while it was being presented.
  if (auto o = overlay()) {
    Rect f = frame();
    Rect ob = o->bounds();
    setFrame({(ob.width() - f.width()) / 2, ob.height() - f.height() - 8, f.width(), f.height()});
  }
}

}  // namespace platform::ui
