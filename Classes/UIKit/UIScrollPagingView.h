/*
 * Keeps an ordered list of pages and gives each one a slot as wide as the inner scroll view.
 * Adding or removing a page updates the list, the count and the scroll view together, then lays
 * all pages out again. The container is also the scroll view's delegate, a link made by create.
 */
#pragma once
// A horizontal container that lays page views side by side in a scroll view.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/ScrollView.h"

// A scroll view whose drags still scroll when they start on a button inside a page.
class KMUIScrollView : public platform::ui::ScrollView {
 public:
  using platform::ui::ScrollView::ScrollView;
  std::string className() const override { return "KMUIScrollView"; }
  // Answers yes for every view, buttons included, so a touch that began on a control can be taken
  // over by a drag.
  bool touchesShouldCancelInContentView(const platform::ui::View*) const { return true; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool c) { canCancelContentTouches_ = c; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool b) { bouncesZoom_ = b; }

 private:
  bool delaysContentTouches_ = true, canCancelContentTouches_ = true, bouncesZoom_ = true;
};

class UIScrollPagingView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
 public:
  // Builds the inner scroll view; use create(), which makes the view the scroll view's parent and delegate.
  explicit UIScrollPagingView(platform::ui::Rect frame);
  static std::shared_ptr<UIScrollPagingView> create(platform::ui::Rect frame);
  std::string className() const override { return "UIScrollPagingView"; }

  // Appends at the right end and ignores null. The view's own frame is overwritten by the layout.
  void addContentView(const std::shared_ptr<platform::ui::View>& view);
  // The last remaining page cannot be removed, and a view that is not a page is ignored. With
  // pages 320 wide, removing the second of three moves the third from x = 640 to 320.
  void removeContentView(const std::shared_ptr<platform::ui::View>& view);
  // Holds only until the next page is added or removed, when the layout sets the size from the
  // page count again.
  void setContentSize(platform::ui::Size size) { m_scrollView->setContentSize(size); }
  void setShouldShowDotOnSinglePage(bool show) { m_shouldShowDotOnSinglePage = show; }
  bool shouldShowDotOnSinglePage() const { return m_shouldShowDotOnSinglePage; }

  const std::shared_ptr<KMUIScrollView>& scrollView() const { return m_scrollView; }
  const std::shared_ptr<platform::ui::PageControl>& pageControl() const { return m_pageControl; }
  void setPageControl(std::shared_ptr<platform::ui::PageControl> pc) { m_pageControl = std::move(pc); }
  int64_t totalPage() const { return m_totalPage; }
  bool pageControlBeingUsed() const { return m_pageControlBeingUsed; }
  void changePage() {}

  void scrollViewWillBeginDragging(platform::ui::ScrollView&) override { m_pageControlBeingUsed = false; }
  void scrollViewDidEndDecelerating(platform::ui::ScrollView&) override { m_pageControlBeingUsed = false; }
  void scrollViewDidScroll(platform::ui::ScrollView&) override {}

 private:
  // Must run after each change to the pages or their count, since it derives both the frames and
  // the content width from them.
  void layoutPages();

  std::shared_ptr<KMUIScrollView> m_scrollView;
  bool m_shouldShowDotOnSinglePage = true;
  // Kept equal to the number of entries in pages_; change both together.
  int64_t m_totalPage = 0;
  bool m_pageControlBeingUsed = false;
  std::shared_ptr<platform::ui::PageControl> m_pageControl;
  // The order is the order on screen, left to right. The list shares ownership, so a page lives at
  // least as long as it is listed.
  std::vector<std::shared_ptr<platform::ui::View>> pages_;
};
