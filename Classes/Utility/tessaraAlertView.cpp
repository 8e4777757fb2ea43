/*
 * Puts one interface over two kinds of alert, chosen by system version: a controller with actions
 * or the plain alert view. initWithTitle builds one of them and show puts it on screen. A tap
 * comes back through actionTapped or the plain alert's delegate call, and both pass it on to the
 * wrapper's own delegate. A shared_ptr must own the object before initWithTitle runs, since both
 * kinds refer back to it. The action handlers or keepAlive_ hold the wrapper while its alert is
 * up.
 */
#include "tessaraAlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"

using namespace platform::ui;

void tessaraAlertView::ButtonRef::setEnabled(bool e) {
  if (action) action->setEnabled(e);
  // A view that is not a Control has no enabled state to set and is left as it is.
  if (auto c = std::dynamic_pointer_cast<Control>(view)) c->setEnabled(e);
}

bool tessaraAlertView::ButtonRef::isEnabled() const {
  if (action) return action->isEnabled();
  if (auto c = std::dynamic_pointer_cast<Control>(view)) return c->isEnabled();
  return false;
}

tessaraAlertView::~tessaraAlertView() = default;

bool tessaraAlertView::usesAlertController() {
  return Application::shared().systemVersion() >= 8;
}

std::shared_ptr<tessaraAlertView> tessaraAlertView::create(const std::string& title, const std::string& message,
                                                           std::weak_ptr<tessaraAlertViewDelegate> delegate,
                                                           std::weak_ptr<ViewController> presentingView,
                                                           std::optional<std::string> cancelButtonTitle,
                                                           std::optional<std::string> otherButtonTitle) {
  // Creation takes two steps because shared_from_this throws until a shared_ptr owns the object,
  // so the constructor could not build the alert.
  auto a = std::make_shared<tessaraAlertView>();
  a->initWithTitle(title, message, std::move(delegate), std::move(presentingView), std::move(cancelButtonTitle),
                   std::move(otherButtonTitle));
  return a;
}

void tessaraAlertView::initWithTitle(const std::string& title, const std::string& message,
                                     std::weak_ptr<tessaraAlertViewDelegate> delegate,
                                     std::weak_ptr<ViewController> presentingView,
                                     std::optional<std::string> cancelButtonTitle,
                                     std::optional<std::string> otherButtonTitle) {
  delegate_ = std::move(delegate);
  presentingView_ = std::move(presentingView);
  cancelButtonIndex_ = -1;
  transform_ = Transform::identity();
  if (usesAlertController()) {
    alertController_ = std::make_shared<AlertController>(title, message, AlertControllerStyle::Alert);
    // Each action keeps the wrapper alive until it has reported its click.
    auto self = shared_from_this();
    // The reported indexes are fixed and are not positions: without a cancel title the other
    // button is the first action, yet it still reports 1.
    if (cancelButtonTitle)
      alertController_->addAction(AlertAction::make(*cancelButtonTitle, AlertActionStyle::Default,
                                                    [self](AlertAction&) { self->actionTapped(0); }));
    if (otherButtonTitle)
      alertController_->addAction(AlertAction::make(*otherButtonTitle, AlertActionStyle::Default,
                                                    [self](AlertAction&) { self->actionTapped(1); }));
  } else {
    std::vector<std::string> others;
    if (otherButtonTitle) others.push_back(*otherButtonTitle);
    thisAlertView_ = std::make_shared<AlertView>(title, message, weak_from_this(), cancelButtonTitle, others);
    thisAlertView_->setAlertViewStyle(AlertViewStyle::Default);
  }
}

void tessaraAlertView::actionTapped(int64_t index) {
  // Holds the wrapper through the callback, during which the delegate may drop its own reference.
  auto keep = shared_from_this();
  if (alertController_) alertController_->dismissViewControllerAnimated(true);
  // Set before the delegate is called, and 0 whichever button was tapped; the index argument tells
  // the buttons apart.
  cancelButtonIndex_ = 0;
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, nullptr, index);
}

void tessaraAlertView::show() {
  if (usesAlertController()) {
    // If the presenting controller is gone, nothing appears and the delegate is not told.
    if (auto p = presentingView_.lock(); p && alertController_) p->presentViewController(alertController_, true);
  } else if (thisAlertView_) {
    // Taken before showing, so the wrapper outlives a caller that drops its reference right after
    // show.
    keepAlive_ = shared_from_this();
    thisAlertView_->show();
  }
}

void tessaraAlertView::setAlertViewStyle(int64_t style) {
  if (usesAlertController()) {
    // Each call with style 1 adds one more field to the controller.
    if (style == 1 && alertController_)
      alertController_->addTextFieldWithConfigurationHandler([](TextField& f) { f.setSecureTextEntry(true); });
  } else if (thisAlertView_) {
    thisAlertView_->setAlertViewStyle(static_cast<AlertViewStyle>(style));
  }
}

std::shared_ptr<TextField> tessaraAlertView::textFieldAtIndex(size_t index) const {
  if (usesAlertController()) {
    if (!alertController_ || index >= alertController_->textFields().size()) return nullptr;
    return alertController_->textFields()[index];
  }
  return thisAlertView_ ? thisAlertView_->textFieldAtIndex(index) : nullptr;
}

tessaraAlertView::ButtonRef tessaraAlertView::viewWithTag(int64_t tag) const {
  ButtonRef ref;
  if (usesAlertController()) {
    // Tags count from 1, so tag 1 is the first action; the lower bound keeps tag 0 from reading
    // position -1. A tag out of range gives an empty reference.
    if (alertController_ && tag >= 1 && static_cast<size_t>(tag) <= alertController_->actions().size())
      ref.action = alertController_->actions()[static_cast<size_t>(tag - 1)];
  } else if (thisAlertView_) {
    ref.view = thisAlertView_->viewWithTag(tag);
  }
  return ref;
}

void tessaraAlertView::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // keepAlive_ may be the last owner, so a local reference is taken before it is reset; otherwise
  // the object could be destroyed before its delegate is called.
  auto keep = shared_from_this();
  keepAlive_.reset();
  cancelButtonIndex_ = index;
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, &alert, index);
}

void tessaraAlertView::alertViewWillDismissWithButtonIndex(AlertView&, int64_t) {
  // Covers a dismissal without a click; if a click came first, keepAlive_ is already empty and
  // nothing changes. The reset may destroy the wrapper, so no member may be used after it.
  keepAlive_.reset();
}
