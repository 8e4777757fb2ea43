/*
 * Turns drags on a table into loading cycles for its two strips. A drag sets isDragging_,
 * scrolling switches the strip's state as the pull passes pullHeight_, and the release picks a
 * direction and calls startPullLoading, which holds the strip open with a content inset and calls
 * refreshNextPage. stopPullLoading takes the inset back, and stopLoadingComplete then resets the
 * strip. While isLoading_ is set the three scroll handlers return at once, so a cycle that nobody
 * ends leaves pulling switched off.
 */
#include "RefreshTableViewController.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

// The self-stop request of refreshNextPage is keyed to this object, so it is withdrawn with it.
RefreshTableViewController::~RefreshTableViewController() { platform::cancelPreviousPerformRequests(this); }

void RefreshTableViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  auto table = tableView();
  const double width = table ? table->bounds().width() : 0;
  headerView_ = RefreshView::loadFromLayout("HeaderView");
  footerView_ = RefreshView::loadFromLayout("FooterView");
  if (headerView_) {
    headerView_->setFrame({0, -kStripHeight, width, kStripHeight});
    headerView_->initialize(RefreshView::kStatePullDown);
    headerView_->setHidden(true);
    if (table) table->addSubview(headerView_);
  }
  if (footerView_) {
    // Placed by the content height at load time; once rows change that height, reloadPullLayout
    // has to move the strip.
    footerView_->setFrame({0, table ? table->contentSize().height : 0, width, kStripHeight});
    footerView_->initialize(RefreshView::kStateNormal);
    footerView_->setHidden(true);
    if (table) table->addSubview(footerView_);
  }
  direction_ = kNone;
  pullHeight_ = Application::shared().systemVersion() < 7 ? 60 : 124;
}

std::shared_ptr<RefreshView> RefreshTableViewController::stripOf(uint64_t direction) const {
  if (direction == kHeader) return headerView_;
  if (direction == kFooter) return footerView_;
  return nullptr;
}

void RefreshTableViewController::showPullView(bool show, uint64_t direction) {
  if (auto strip = stripOf(direction)) strip->setHidden(!show);
}

void RefreshTableViewController::reloadPullLayout(double y, uint64_t direction) {
  auto strip = stripOf(direction);
  auto table = tableView();
  if (strip && table) strip->setFrame({0, y, table->bounds().width(), kStripHeight});
}

void RefreshTableViewController::scrollViewWillBeginDragging(ScrollView&) {
  if (isLoading_) return;
  isDragging_ = true;
}

void RefreshTableViewController::scrollViewDidScroll(ScrollView& sv) {
  // The offset also moves without a drag, for example when the insets are animated; such scrolls
  // must not switch a strip.
  if (isLoading_ || !isDragging_) return;
  const double offset = sv.contentOffset().y;
  const double content = sv.contentSize().height;
  const double bottom = sv.contentInset().bottom;
  const double bounds = sv.bounds().height();
  if (offset < 0 && headerView_ && !headerView_->isHidden()) {
    direction_ = kHeader;
    const int32_t status = offset < -pullHeight_ ? RefreshView::kStateRelease : RefreshView::kStatePullDown;
    auto strip = headerView_;
    View::animate(0.25, [strip, status] { strip->updateStatus(status); });
  } else if (offset > pullHeight_ + content + bottom - bounds && footerView_ && !footerView_->isHidden()) {
    direction_ = kFooter;
    const int32_t status =
        offset - (content - bounds) > pullHeight_ ? RefreshView::kStateRelease : RefreshView::kStateNormal;
    auto strip = footerView_;
    View::animate(0.25, [strip, status] { strip->updateStatus(status); });
  }
}

void RefreshTableViewController::scrollViewWillEndDragging(ScrollView& sv, Point, Point&) {
  if (isLoading_) return;
  isDragging_ = false;
  const double offset = sv.contentOffset().y;
  const double content = sv.contentSize().height;
  const double bottom = sv.contentInset().bottom;
  const double bounds = sv.bounds().height();
  uint64_t candidate = kNone;
  // With a pull height of 124, content of 1000 and bounds of 600 without a bottom inset, an offset
  // of -124 or less picks the header and one above 524 the footer.
  if (offset <= -pullHeight_)
    candidate = kHeader;
  else if (offset > pullHeight_ + content + bottom - bounds)
    candidate = kFooter;
  auto strip = stripOf(candidate);
  if (!strip || strip->isHidden()) return;
  // Set before startPullLoading, which takes both the strip and the inset from it.
  direction_ = candidate;
  startPullLoading();
}

void RefreshTableViewController::startPullLoading() {
  isLoading_ = true;
  if (auto strip = stripOf(direction_)) strip->updateStatus(RefreshView::kStateLoading);
  std::weak_ptr<TableView> weakTable = tableView();
  const EdgeInsets inset = direction_ == kHeader ? EdgeInsets{pullHeight_, 0, 0, 0} : EdgeInsets{0, 0, 60, 0};
  View::animate(0.5, [weakTable, inset] {
    if (auto t = weakTable.lock()) t->setContentInset(inset);
  });
  refreshNextPage();
}

void RefreshTableViewController::stopPullLoading() {
  // The flag clears before the animation, so a new drag counts at once, while the strip is reset
  // in the completion.
  isLoading_ = false;
  std::weak_ptr<TableView> weakTable = tableView();
  const EdgeInsets inset =
      Application::shared().systemVersion() < 7 ? EdgeInsets{64, 0, 0, 0} : EdgeInsets{0, 0, 0, 0};
  std::weak_ptr<ViewController> weak = weak_from_this();
  View::animate(
      0.3,
      [weakTable, inset] {
        if (auto t = weakTable.lock()) t->setContentInset(inset);
      },
      [weak](bool) {
        if (auto self = std::static_pointer_cast<RefreshTableViewController>(weak.lock())) self->stopLoadingComplete();
      });
}

void RefreshTableViewController::stopLoadingComplete() {
  // direction_ is not cleared when a cycle ends, so it still tells which strip to reset.
  if (direction_ == kFooter && footerView_) footerView_->updateStatus(RefreshView::kStateNormal);
  if (direction_ == kHeader && headerView_) headerView_->updateStatus(RefreshView::kStatePullDown);
}

void RefreshTableViewController::refreshNextPage() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // An override that fetches by itself must call stopPullLoading on failure too, since this timed
  // end goes away with the base version.
  platform::performAfter(
      this, kSelfStopDelay,
      [weak] {
        if (auto self = std::static_pointer_cast<RefreshTableViewController>(weak.lock())) self->stopPullLoading();
      },
      "stopPullLoading");
}
