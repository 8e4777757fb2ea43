#pragma once
// The overlay a screen puts over one of its views while work is under way: a small spinning
// progress HUD in its centre, with an optional label.
#include <memory>
#include <string>

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"

class myActivityIndicatorView : public platform::ui::View, public platform::ui::ProgressHUDDelegate {
 public:
  // Builds the overlay, hidden.
  static std::shared_ptr<myActivityIndicatorView> create(const platform::ui::Rect& frame, double alpha,
                                                         platform::ui::Color bgColor);
  explicit myActivityIndicatorView(const platform::ui::Rect& frame) : View(frame) {}
  ~myActivityIndicatorView() override;
  std::string className() const override { return "myActivityIndicatorView"; }

  void startAnimating();
  void startAnimatingWithString(const std::string& text);
  void setLabel(const std::string& text);
  void stopAnimating();
  bool isAnimating() const { return !isHidden(); }
  const std::shared_ptr<platform::ui::ProgressHUD>& hudView() const { return hudView_; }

  void hudWasHidden(platform::ui::ProgressHUD&) override {}

 private:
  std::shared_ptr<platform::ui::ProgressHUD> hudView_;
};
