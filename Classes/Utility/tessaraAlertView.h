#pragma once
// An alert with the old alert view's interface (delegate, tag, cancel button index, show, text
// field access) that shows an alert controller on systems 8 and later and the plain alert view on
// earlier ones.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

class tessaraAlertView;

class tessaraAlertViewDelegate {
 public:
  virtual ~tessaraAlertViewDelegate() = default;
  // `plainAlert` is the plain alert that reported the click on systems before 8, none on later ones.
  virtual void alertViewClickedButtonAtIndex(tessaraAlertView& /*alert*/, platform::ui::AlertView* /*plainAlert*/,
                                             int64_t /*index*/) {}
};

class tessaraAlertView : public platform::ui::AlertViewDelegate, public std::enable_shared_from_this<tessaraAlertView> {
 public:
  // A button of the alert: an alert action (system 8 and later) or a view of the plain alert.
  struct ButtonRef {
    std::shared_ptr<platform::ui::AlertAction> action;
    std::shared_ptr<platform::ui::View> view;
    explicit operator bool() const { return action || view; }
    void setEnabled(bool e);
    bool isEnabled() const;
  };

  // initWithFrame: builds nothing.
  tessaraAlertView() = default;
  ~tessaraAlertView() override;
  static std::shared_ptr<tessaraAlertView> create(const std::string& title, const std::string& message,
                                                  std::weak_ptr<tessaraAlertViewDelegate> delegate,
                                                  std::weak_ptr<platform::ui::ViewController> presentingView,
                                                  std::optional<std::string> cancelButtonTitle,
                                                  std::optional<std::string> otherButtonTitle);
  // Builds the alert; call once, right after making the object with std::make_shared.
  void initWithTitle(const std::string& title, const std::string& message,
                     std::weak_ptr<tessaraAlertViewDelegate> delegate,
                     std::weak_ptr<platform::ui::ViewController> presentingView,
                     std::optional<std::string> cancelButtonTitle, std::optional<std::string> otherButtonTitle);

  void show();
  // Does nothing: the alert closes only through its buttons.
  void dismissWithClickedButtonIndex(int64_t, bool) {}
  // Style 1 (secure text input) adds a secure text field on systems 8 and later; other styles are
  // ignored there. The style is not stored.
  void setAlertViewStyle(int64_t style);
  int64_t alertViewStyle() const { return alertViewStyle_; }
  std::shared_ptr<platform::ui::TextField> textFieldAtIndex(size_t index) const;
  // System 8 and later: the action at position tag - 1; earlier: the plain alert's subview.
  ButtonRef viewWithTag(int64_t tag) const;

  std::weak_ptr<tessaraAlertViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<tessaraAlertViewDelegate> d) { delegate_ = std::move(d); }
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  int64_t cancelButtonIndex() const { return cancelButtonIndex_; }
  void setCancelButtonIndex(int64_t i) { cancelButtonIndex_ = i; }
  platform::ui::Transform transform() const { return transform_; }
  void setTransform(platform::ui::Transform t) { transform_ = t; }
  const std::shared_ptr<platform::ui::AlertController>& alertController() const { return alertController_; }
  void setAlertController(std::shared_ptr<platform::ui::AlertController> c) { alertController_ = std::move(c); }
  const std::shared_ptr<platform::ui::AlertView>& thisAlertView() const { return thisAlertView_; }
  void setThisAlertView(std::shared_ptr<platform::ui::AlertView> a) { thisAlertView_ = std::move(a); }
  const std::vector<std::shared_ptr<platform::ui::View>>& subviews() const { return subviews_; }

  // The plain alert's click.
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  // However the plain alert leaves the screen, the wrapper stops keeping itself.
  void alertViewWillDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

 protected:
  static bool usesAlertController();

 private:
  void actionTapped(int64_t index);

  std::weak_ptr<platform::ui::ViewController> presentingView_;
  std::weak_ptr<tessaraAlertViewDelegate> delegate_;
  std::shared_ptr<platform::ui::AlertView> thisAlertView_;
  std::shared_ptr<platform::ui::AlertController> alertController_;
  int64_t cancelButtonIndex_ = -1;
  std::vector<std::shared_ptr<platform::ui::View>> subviews_;
  int64_t tag_ = 0;
  int64_t alertViewStyle_ = 0;
  platform::ui::Transform transform_;
  // While the plain alert is up it refers to the wrapper only weakly: the wrapper keeps itself.
  std::shared_ptr<tessaraAlertView> keepAlive_;
};
