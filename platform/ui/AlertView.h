#pragma once
// The plain alert view: title, message, a cancel button at index 0 (when given) and other buttons
// after it, an integer tag, optional text fields. A button tap reports the click, then dismisses
// the alert through dismissWithClickedButtonIndex (which subclasses may refuse).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform::ui {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView&, int64_t /*index*/) {}
  virtual void alertViewCancel(AlertView&) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void alertViewWillDismissWithButtonIndex(AlertView&, int64_t) {}
  virtual void alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {}
};

// A delegate that decides whether the first other button is enabled (asked on show and on every
// change of the alert's text fields).
class AlertViewFirstOtherButtonDelegate {
 public:
  virtual ~AlertViewFirstOtherButtonDelegate() = default;
  virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) = 0;
};

enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

class AlertView : public View {
 public:
  static constexpr double kWidth = 270;
  static constexpr double kDismissDuration = 0.2;

  explicit AlertView(Rect frame = {});
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
  ~AlertView() override;
  std::string className() const override { return "AlertView"; }

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& message() const { return message_; }
  void setMessage(std::string m) { message_ = std::move(m); }
  std::weak_ptr<AlertViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

  int64_t addButtonWithTitle(const std::string& title);
  int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
  std::string buttonTitleAtIndex(int64_t i) const;
  int64_t cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int64_t i) { cancelIndex_ = i; }
  int64_t firstOtherButtonIndex() const;

  AlertViewStyle alertViewStyle() const { return style_; }
  virtual void setAlertViewStyle(AlertViewStyle s);
  std::shared_ptr<TextField> textFieldAtIndex(size_t i) const;

  virtual void show();
  bool isVisible() const { return visible_; }
  virtual void dismissWithClickedButtonIndex(int64_t index, bool animated);
  // A user's tap on a button: the click, then the dismissal. False when the button is disabled or
  // the alert is not on screen.
  bool tapButtonAtIndex(int64_t index);
  bool isButtonEnabled(int64_t index) const;
  // The button views (index order), present once the alert was shown.
  const std::vector<std::shared_ptr<Button>>& buttonViews() const { return buttonViews_; }
  // The dimmed layer the alert sits on while shown.
  std::shared_ptr<View> overlay() const { return overlay_.lock(); }

  void layoutSubviews() override;
  std::string describe() const override;

 protected:
  // Builds the alert's subviews: background picture (an image view, tag 0), labels, fields, buttons.
  virtual void buildContent();
  void refreshFirstOtherButton();
  std::vector<std::string> buttons_;

 private:
  std::string title_, message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  int64_t cancelIndex_ = -1;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::shared_ptr<TextField>> fields_;
  std::vector<std::shared_ptr<Button>> buttonViews_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  // Held by the window, not by the alert (the overlay holds the alert).
  std::weak_ptr<View> overlay_;
  // Without a window nothing else holds the overlay; the alert is then its own screen.
  std::shared_ptr<View> keepOverlay_;
  bool visible_ = false;
  bool built_ = false;
};

// An action sheet: the same buttons and callbacks, laid out at the bottom of the screen.
class ActionSheet : public AlertView {
 public:
  ActionSheet(std::string title, std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancel,
              std::optional<std::string> destructive, std::vector<std::string> others);
  std::string className() const override { return "ActionSheet"; }
  int64_t destructiveButtonIndex() const { return destructiveIndex_; }
  void showInView(View*) { show(); }
  void show() override;

 private:
  int64_t destructiveIndex_ = -1;
};

}  // namespace platform::ui
