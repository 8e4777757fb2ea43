#pragma once
// The tablet's detail navigation on the right of the split view. Its root is the logo page; when
// the list on the left is empty, a no-device hint sits above it.
#include <functional>
#include <memory>

#include "tessaraBaseNavigationController.h"

class ContentController : public tessaraBaseNavigationController {
 public:
  static std::shared_ptr<ContentController> create(std::shared_ptr<platform::ui::ViewController> root);
  explicit ContentController(std::shared_ptr<platform::ui::ViewController> root)
      : tessaraBaseNavigationController(std::move(root)) {}
  std::string className() const override { return "ContentController"; }

  // Back to the logo page, with the no-device hint above it when the visible list is empty.
  void popToRootVC();
  // The same; the block runs exactly once: when the hint page has been shown, or 0.3 s after the
  // pop when no hint was needed or this column is covered (the hint is then not shown).
  void popToRootVCWithCompletionBlock(std::function<void()> block);

  bool isContentLoaded() const { return isContentLoaded_; }
  void setIsContentLoaded(bool loaded) { isContentLoaded_ = loaded; }
  bool hasCompletionBlock() const { return static_cast<bool>(completionBlock_); }

  void navigationControllerWillShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&,
                                                  bool) override;
  void navigationControllerDidShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&,
                                                 bool) override;

  static constexpr double kSettleDelay = 0.3;

 private:
  // Pops to the root and pushes the hint when needed; true when the hint was pushed and shown, its
  // did-show then running the block.
  bool popAndHint(std::function<void()> blockForHint);

  std::function<void()> completionBlock_;
  bool isContentLoaded_ = true;
};
