#pragma once
// The base of the paged event tables: a strip above the first row armed by pulling down and one
// below the last row armed by pulling up. A drag released past an armed, shown strip starts one
// loading cycle, which calls refreshNextPage; subclasses fetch there and call stopPullLoading when
// their data is in. Both strips start hidden; a hidden strip never arms.
#include <cstdint>
#include <memory>

#include "Classes/UIKit/BaseTableViewController.h"
#include "Classes/UIKit/RefreshView.h"

class RefreshTableViewController : public BaseTableViewController {
 public:
  // Directions: none, the header (pull down), the footer (pull up).
  static constexpr uint64_t kNone = 0, kHeader = 1, kFooter = 2;
  static constexpr double kStripHeight = 160;
  static constexpr double kSelfStopDelay = 2.0;

  using BaseTableViewController::BaseTableViewController;
  ~RefreshTableViewController() override;
  std::string className() const override { return "RefreshTableViewController"; }

  void viewDidLoad() override;

  void showPullView(bool show, uint64_t direction);
  // Places the strip at y across the table (the footer under the last row: the content height).
  void reloadPullLayout(double y, uint64_t direction);
  void startPullLoading();
  void stopPullLoading();
  void stopLoadingComplete();
  // Fetches the next page; the base only ends the cycle by itself after 2 s.
  virtual void refreshNextPage();

  void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
  void scrollViewDidScroll(platform::ui::ScrollView&) override;
  void scrollViewWillEndDragging(platform::ui::ScrollView&, platform::ui::Point velocity,
                                 platform::ui::Point& target) override;

  uint64_t direction() const { return direction_; }
  bool isLoading() const { return isLoading_; }
  bool isDragging() const { return isDragging_; }
  double pullHeight() const { return pullHeight_; }
  const std::shared_ptr<RefreshView>& headerView() const { return headerView_; }
  const std::shared_ptr<RefreshView>& footerView() const { return footerView_; }

 protected:
  std::shared_ptr<RefreshView> stripOf(uint64_t direction) const;

 private:
  std::shared_ptr<RefreshView> headerView_, footerView_;
  bool isDragging_ = false;
  bool isLoading_ = false;
  double pullHeight_ = 124;
  uint64_t direction_ = kNone;
};
