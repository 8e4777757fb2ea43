/*
 * Runs a password prompt on top of the general alert view, acting as the delegate of both the
 * alert and its text field. Edits pass a length check first and then switch the Done button on or
 * off. A button click ends in a single handler call that carries the password, or no value after a
 * cancel. The object must already be owned by a shared_ptr when it is set up, because it hands out
 * weak references to itself.
 */
#include "DevicePasswordAlertView.h"

#include "myUIString.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;

std::shared_ptr<DevicePasswordAlertView> DevicePasswordAlertView::create(const std::string& title,
                                                                         const std::string& message,
                                                                         std::weak_ptr<ViewController> presentingView,
                                                                         DismissHandler handler) {
  auto a = std::make_shared<DevicePasswordAlertView>();
  a->initWithTitle(title, message, std::move(presentingView), std::move(handler));
  return a;
}

void DevicePasswordAlertView::initWithTitle(const std::string& title, const std::string& message,
                                            std::weak_ptr<ViewController> presentingView, DismissHandler handler) {
  auto self = std::static_pointer_cast<DevicePasswordAlertView>(shared_from_this());
  tessaraAlertView::initWithTitle(title, message, std::weak_ptr<tessaraAlertViewDelegate>(self),
                                  std::move(presentingView), platform::localizedString("UI_BTN_CANCEL"),
                                  platform::localizedString("UI_BTN_DONE"));
  setAlertViewStyle(1);
  onDevicePasswordAlertViewDismissHandler_ = std::move(handler);
  vDone_ = viewWithTag(2);
  // No text has been entered yet, so Done stays off until an edit brings some.
  vDone_.setEnabled(false);
  bIsCancel_ = false;
  if (auto field = textFieldAtIndex(0)) {
    field->setDelegate(std::weak_ptr<TextFieldDelegate>(self));
    // The field keeps this callback, so a strong reference could hold the prompt alive through its
    // own field.
    std::weak_ptr<DevicePasswordAlertView> weak = self;
    field->addTarget(
        this,
        [weak](Control& c) {
          if (auto s = weak.lock()) s->textFieldDidChange(static_cast<TextField&>(c));
        },
        EditingChanged, "textFieldDidChange:");
  }
}

void DevicePasswordAlertView::alertViewClickedButtonAtIndex(tessaraAlertView& alert, AlertView* plainAlert,
                                                            int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  auto field = textFieldAtIndex(0);
  // The cancel index comes from the plain alert when there is one, otherwise from the wrapping
  // alert view.
  int64_t cancelIndex = plainAlert ? plainAlert->cancelButtonIndex() : alert.cancelButtonIndex();
  if (index == cancelIndex) {
    bIsCancel_ = true;
    if (field && field->isEditing()) field->setText("");
  }
  if (bIsCancel_)
    didEnterPassword(std::nullopt);
  else
    didEnterPassword(field ? field->text() : std::string());
}

bool DevicePasswordAlertView::alertViewShouldEnableFirstOtherButton(AlertView& alert) {
  auto f = alert.textFieldAtIndex(0);
  return f && !f->text().empty();
}

bool DevicePasswordAlertView::textFieldShouldChangeCharacters(TextField& f, TextRange range,
                                                              const std::string& replacement) {
  if (replacement.empty()) return true;
  if (range.location >= kMaxLength + 1) return false;
  // Length after the edit, in bytes: 60 bytes with 2 replaced by 5 give 63 and pass, by 6 give 64
  // and are refused. The min keeps the unsigned subtraction from wrapping when the range is longer
  // than the text.
  return f.text().size() - std::min(range.length, f.text().size()) + replacement.size() < kMaxLength + 1;
}

bool DevicePasswordAlertView::textFieldShouldReturn(TextField&) {
  // Asks the alert to close as button 2, which the alert ignores: Return never closes the prompt.
  dismissWithClickedButtonIndex(2, true);
  return true;
}

void DevicePasswordAlertView::textFieldDidChange(TextField& f) {
  vDone_.setEnabled(!f.text().empty());
}

void DevicePasswordAlertView::didEnterPassword(std::optional<std::string> password) {
  // A moved-from optional still has a value, so the flag is right whichever argument is evaluated
  // first.
  if (onDevicePasswordAlertViewDismissHandler_)
    onDevicePasswordAlertViewDismissHandler_(password.has_value(), std::move(password));
}
