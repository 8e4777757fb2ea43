#include "UIScrollPagingView.h"

#include <algorithm>

using namespace platform::ui;

UIScrollPagingView::UIScrollPagingView(Rect frame) : View(frame) {
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
  m_scrollView = std::make_shared<KMUIScrollView>(Rect{0, 0, frame.width(), frame.height()});
  m_scrollView->setScrollEnabled(true);
  m_scrollView->setPagingEnabled(false);
  m_scrollView->setBounces(true);
  m_scrollView->setBouncesZoom(true);
  m_scrollView->setShowsHorizontalScrollIndicator(true);
  m_scrollView->setShowsVerticalScrollIndicator(false);
  m_scrollView->setDelaysContentTouches(false);
  m_scrollView->setCanCancelContentTouches(true);
  m_scrollView->setBackgroundColor(Color::rgba(32 / 255.0, 32 / 255.0, 36 / 255.0));
}

std::shared_ptr<UIScrollPagingView> UIScrollPagingView::create(Rect frame) {
  auto v = std::make_shared<UIScrollPagingView>(frame);
  // Added once the view is owned: a subview added inside the constructor gets no superview, so
  // points in the pages (a popover's anchor on the toolbar) would not convert to the window.
  v->addSubview(v->m_scrollView);
  v->m_scrollView->setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(v));
  return v;
}

void UIScrollPagingView::layoutPages() {
  const double w = m_scrollView->frame().width();
  const double h = m_scrollView->frame().height();
  for (size_t k = 0; k < pages_.size(); ++k) pages_[k]->setFrame({static_cast<double>(k) * w, 0, w, h});
  m_scrollView->setContentSize({static_cast<double>(m_totalPage) * w, h});
}

void UIScrollPagingView::addContentView(const std::shared_ptr<View>& view) {
  if (!view) return;
  pages_.push_back(view);
  ++m_totalPage;
  m_scrollView->addSubview(view);
  layoutPages();
}

void UIScrollPagingView::removeContentView(const std::shared_ptr<View>& view) {
  if (m_totalPage <= 1) return;
  auto it = std::find(pages_.begin(), pages_.end(), view);
  if (it == pages_.end()) return;  // not one of ours: removing it would shrink the pages we hold
  pages_.erase(it);
  view->removeFromSuperview();
  --m_totalPage;
  // Later pages move left one place, so removing an inner page leaves no empty gap.
  layoutPages();
}
