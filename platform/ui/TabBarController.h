/*
 * Declares a controller that owns a list of pages, shows the selected one above a tab bar and
 * passes appearance changes on to that page alone. Taps arrive through userSelectTab, which
 * consults the delegate and then uses the same setSelectedIndex as code does. The selection can be
 * set before the view exists; loadView then shows it.
 */
#pragma once
// Controllers side by side behind a tab bar; one is shown at a time.
#include <memory>
#include <vector>

#include "platform/ui/BarItems.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) { return true; }
  virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
 public:
  explicit TabBarController(std::string nibName = {}) : ViewController(std::move(nibName)) {}
  std::string className() const override { return "TabBarController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return vcs_; }
  // Keeps the selected page if it is in the new list, otherwise selects the first one.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
  int64_t selectedIndex() const { return selected_; }
  // From code: no delegate calls.
  void setSelectedIndex(int64_t i);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& vc);
  // Loads the view first, since loadView creates the bar.
  std::shared_ptr<TabBar> tabBar();
  bool isTabBarHidden() const { return tabBarHidden_; }
  void setTabBarHidden(bool h);

  std::weak_ptr<TabBarControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
  // A user's tap on a tab: should-select, the switch, did-select. Returns whether it switched.
  bool userSelectTab(size_t index);

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  // Before the view is loaded this just records the index; afterwards it swaps the page views and
  // refreshes the bar.
  void show(int64_t index);
  void refreshBar();
  std::vector<std::shared_ptr<ViewController>> vcs_;
  int64_t selected_ = -1;
  std::shared_ptr<TabBar> bar_;
  // show() casts this to TabContentView without a check, so it must hold that type.
  std::shared_ptr<View> content_;
  bool tabBarHidden_ = false;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform::ui
