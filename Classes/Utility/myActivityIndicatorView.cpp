/*
 * Builds a hidden overlay that owns a progress HUD, and shows or hides the two together. The
 * overlay's hidden state doubles as the record of whether it is animating.
 */
#include "myActivityIndicatorView.h"

using namespace platform::ui;

std::shared_ptr<myActivityIndicatorView> myActivityIndicatorView::create(const Rect& frame, double alpha,
                                                                         Color bgColor) {
  auto v = std::make_shared<myActivityIndicatorView>(frame);
  v->setAlpha(alpha);
  v->setBackgroundColor(bgColor);
  v->setHidden(true);
  v->setAutoresizesSubviews(true);
  v->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  // Half of the 40-point size is taken off the centre: a 200 by 100 frame puts the HUD at 80, 30.
  v->hudView_ = std::make_shared<ProgressHUD>(Rect{frame.width() / 2 - 20, frame.height() / 2 - 20, 40, 40});
  v->hudView_->setDelegate(std::weak_ptr<ProgressHUDDelegate>(v));
  v->hudView_->setBackgroundColor(Color::clear());
  v->addSubview(v->hudView_);
  return v;
}

myActivityIndicatorView::~myActivityIndicatorView() {
  if (hudView_) {
    hudView_->hide(true);
    // The HUD is shared and may outlive this view, so it must not keep it as delegate.
    hudView_->setDelegate({});
  }
}

void myActivityIndicatorView::startAnimating() {
  setHidden(false);
  hudView_->show(true);
}

void myActivityIndicatorView::startAnimatingWithString(const std::string& text) {
  hudView_->setLabelText(text);
  setHidden(false);
  hudView_->show(true);
}

void myActivityIndicatorView::setLabel(const std::string& text) {
  hudView_->setLabelText(text);
}

void myActivityIndicatorView::stopAnimating() {
  // A label set while the overlay is hidden survives this call.
  if (!isHidden()) {
    hudView_->hide(true);
    hudView_->setLabelText("");
  }
  setHidden(true);
}
