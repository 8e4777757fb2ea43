#pragma once
// The prompt for a device or Wi-Fi password: a hidden text field, Cancel and Done (Done only while
// the field holds text), the outcome told to a handler as (done, password).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextField.h"
#include "tessaraAlertView.h"

class DevicePasswordAlertView : public tessaraAlertView,
                                public tessaraAlertViewDelegate,
                                public platform::ui::AlertViewFirstOtherButtonDelegate,
                                public platform::ui::TextFieldDelegate {
 public:
  // The longest password the field takes.
  static constexpr size_t kMaxLength = 63;
  using DismissHandler = std::function<void(bool done, std::optional<std::string> password)>;

  static std::shared_ptr<DevicePasswordAlertView> create(const std::string& title, const std::string& message,
                                                         std::weak_ptr<platform::ui::ViewController> presentingView,
                                                         DismissHandler handler);
  // Builds the prompt; call once, right after making the object with std::make_shared.
  void initWithTitle(const std::string& title, const std::string& message,
                     std::weak_ptr<platform::ui::ViewController> presentingView, DismissHandler handler);

  // The plain alert's own click still goes to the alert view, which hands it on to this one.
  using tessaraAlertView::alertViewClickedButtonAtIndex;
  void alertViewClickedButtonAtIndex(tessaraAlertView& alert, platform::ui::AlertView* plainAlert,
                                     int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int64_t) override {}
  bool alertViewShouldEnableFirstOtherButton(platform::ui::AlertView& alert) override;

  bool textFieldShouldBeginEditing(platform::ui::TextField&) override { return true; }
  void textFieldDidBeginEditing(platform::ui::TextField& f) override { f.setText(""); }
  bool textFieldShouldEndEditing(platform::ui::TextField&) override { return true; }
  void textFieldDidEndEditing(platform::ui::TextField&) override {}
  bool textFieldShouldChangeCharacters(platform::ui::TextField& f, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidChange(platform::ui::TextField& f);
  void didEnterPassword(std::optional<std::string> password);

  bool isCancel() const { return bIsCancel_; }

 private:
  DismissHandler onDevicePasswordAlertViewDismissHandler_;
  ButtonRef vDone_;
  bool bIsCancel_ = false;
};
