#pragma once
// A scroll view: its bounds origin is the content offset. Dragging, deceleration, paging and zoom
// run on the virtual clock: the end state applies at once and the "did end" calls come after.
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // The delegate may move the target offset where the scroll comes to rest.
  virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View*) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View*, double /*scale*/) {}
};

class ScrollView : public View {
 public:
  static constexpr double kScrollAnimation = 0.3;
  static constexpr double kDeceleration = 0.5;

  explicit ScrollView(Rect frame = {}) : View(frame) { setClipsToBounds(true); }
  std::string className() const override { return "ScrollView"; }

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point p);
  // Animated: the offset applies at once, did-end-scrolling-animation comes after the animation.
  void setContentOffset(Point p, bool animated);
  EdgeInsets contentInset() const { return inset_; }
  void setContentInset(EdgeInsets e) { inset_ = e; }
  // The offsets the content can rest at (insets included).
  Point minContentOffset() const { return {-inset_.left, -inset_.top}; }
  Point maxContentOffset() const;
  Point clampedOffset(Point p) const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e) { scrollEnabled_ = e; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  double zoomScale() const { return zoom_; }
  void setZoomScale(double s, bool animated = false);
  double minimumZoomScale() const { return minZoom_; }
  void setMinimumZoomScale(double s) { minZoom_ = s; }
  double maximumZoomScale() const { return maxZoom_; }
  void setMaximumZoomScale(double s) { maxZoom_ = s; }
  bool isZooming() const { return zooming_; }

  std::weak_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_; }
  void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }

  // A finger drag by a translation, released with a velocity (points per second): the driver's pan.
  void simulateDrag(Point translation, Point velocity);
  // A person's drag as it goes (the window's touches): begun, moved to a translation from where it
  // began (the content follows the finger, past its ends while it bounces), released with a
  // velocity, after which it comes to rest as after simulateDrag.
  void beginDrag();
  void dragTo(Point translation);
  void endDrag(Point velocity);
  // Whether a drag along the axis moves the content: more content than room, or a view that always
  // bounces that way (a table pulled down to refresh).
  bool scrollsAlong(bool vertical) const;
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  // A two-finger pinch to a scale, reported in the delegate's zoom calls.
  void simulatePinch(double scale);

  std::string describe() const override;

 protected:
  void notifyDidScroll();

 private:
  Size contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true, paging_ = false, bounces_ = true, showsV_ = true, showsH_ = true;
  bool scrollsToTop_ = true, dragging_ = false, decelerating_ = false, zooming_ = false;
  bool alwaysBounceVertical_ = false;
  Point dragStart_, dragMoved_;  // where the content was, where the finger put it
  double zoom_ = 1, minZoom_ = 1, maxZoom_ = 1;
  Size unzoomedContent_;
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace platform::ui
