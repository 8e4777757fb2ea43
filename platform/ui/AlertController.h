#pragma once
// The alert controller: actions with handlers and optional text fields, presented over the
// presenting controller. Tapping an action dismisses the alert, then runs the action's handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

class AlertAction {
 public:
  using Handler = std::function<void(AlertAction&)>;
  AlertAction(std::string title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
  static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
  }
  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  // Runs the handler once and lets it go (handlers often hold the object that made the alert).
  void run();
  void release() { handler_ = nullptr; }
  Handler takeHandler() { return std::move(handler_); }
  // The button that shows the action while the alert is up.
  std::weak_ptr<Button> button;

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

class AlertController : public ViewController {
 public:
  AlertController(std::string title, std::string message, AlertControllerStyle style);
  std::string className() const override { return "AlertController"; }

  const std::string& message() const { return message_; }
  void setMessage(std::string m) { message_ = std::move(m); }
  // Title and message as attributed text (runs with their own colours); the plain title and
  // message become the runs' texts joined.
  const std::vector<TextRun>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::vector<TextRun> runs);
  const std::vector<TextRun>& attributedMessage() const { return attributedMessage_; }
  void setAttributedMessage(std::vector<TextRun> runs);
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(std::shared_ptr<AlertAction> a);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure);
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

  // A user's tap on an action: false when it is disabled or the alert is not up.
  bool tapAction(size_t index);
  bool isShowing() const { return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void build();
  std::string message_;
  std::vector<TextRun> attributedTitle_, attributedMessage_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::vector<std::shared_ptr<TextField>> fields_;
  std::shared_ptr<View> box_;
};

}  // namespace platform::ui
