#pragma once
// The tablet's split view: a master column on the left and the detail on the right.
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class SplitViewController : public ViewController {
 public:
  static constexpr double kMasterWidth = 320;
  SplitViewController() = default;
  std::string className() const override { return "SplitViewController"; }
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return vcs_; }
  // Master first, then the detail.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs);
  std::shared_ptr<ViewController> master() const { return vcs_.empty() ? nullptr : vcs_[0]; }
  std::shared_ptr<ViewController> detail() const { return vcs_.size() < 2 ? nullptr : vcs_[1]; }
  void loadView() override;
  void layoutColumns();
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override { return vcs_; }

 private:
  std::vector<std::shared_ptr<ViewController>> vcs_;
};

class PopoverController;

class PopoverControllerDelegate {
 public:
  virtual ~PopoverControllerDelegate() = default;
  virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
  virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A controller shown in a bubble next to a rectangle (tablets).
class PopoverController : public std::enable_shared_from_this<PopoverController> {
 public:
  explicit PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}
  const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
  Size popoverContentSize() const { return size_; }
  void setPopoverContentSize(Size s) { size_ = s; }
  void presentPopoverFromRect(const Rect& r, View* inView, unsigned arrowDirections, bool animated);
  void dismissPopoverAnimated(bool animated);
  bool isPopoverVisible() const { return visible_; }
  std::weak_ptr<PopoverControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }
  // A tap outside the popover: asks should-dismiss, dismisses and reports did-dismiss.
  bool userDismiss();

 private:
  std::shared_ptr<ViewController> content_;
  std::shared_ptr<View> container_;
  Size size_{320, 480};
  bool visible_ = false;
  std::weak_ptr<PopoverControllerDelegate> delegate_;
};

}  // namespace platform::ui
