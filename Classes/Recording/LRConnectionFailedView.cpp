/*
 * Builds a white sheet with one centred message and puts a refresh button on the page it covers.
 * The constructor sizes the sheet from the screen, then showOn fits it to the page's view. A page
 * that keeps the returned sheet calls setRefreshButton itself when showing it again.
 */
#include "LRConnectionFailedView.h"

#include <algorithm>

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

namespace {
constexpr double kNavigationBarHeight = 44;
}

LRConnectionFailedView::LRConnectionFailedView() {
  // The screen in portrait, whatever way the tests or the device hold it.
  const Size s = Application::shared().screenSize();
  // Smaller side as width, larger as height, less the bar: a 1024 x 768 screen gives 768 x 980.
  const double w = std::min(s.width, s.height), h = std::max(s.width, s.height) - kNavigationBarHeight;
  setFrame({0, 0, w, h});
  setBackgroundColor(Color::white());
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setTestId("lr-connection-failed");
  label_ = std::make_shared<Label>(Rect{17, 0, w - 34, h});
  label_->setText(platform::localizedString("local_recording_disconnect_to_camera"));
  label_->setFont(Font::systemFont(17));
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setTextColor(Color::darkGray());
  const double lh = UILabel_AutoHeight::heightForFont(label_->font(), static_cast<float>(w - 34), label_->text());
  // The wrapped text is measured first, then centred: 40 high on a 980 sheet starts at 470.
  label_->setFrame({17, (h - lh) / 2, w - 34, lh});
  label_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
  addSubview(label_);
}

// The page's bar item keeps the callback, so a callback holding the page strongly would keep the
// page alive. An empty callback makes the button do nothing.
void LRConnectionFailedView::setRefreshButton(ViewController& page, std::function<void()> refresh) {
  page.navigationItem().setRightBarButtonItem(UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(
      &page, [refresh = std::move(refresh)](Control&) {
        if (refresh) refresh();
      }));
}

std::shared_ptr<LRConnectionFailedView> LRConnectionFailedView::showOn(ViewController& page,
                                                                       std::function<void()> refresh) {
  setRefreshButton(page, std::move(refresh));
  auto sheet = std::make_shared<LRConnectionFailedView>();
  if (auto v = page.view()) {
    // Over the page as it stands: the portrait screen reached past a landscape tablet's edge.
    const Rect bounds = v->bounds();
    sheet->setFrame({0, 0, bounds.width(), bounds.height()});
    v->addSubview(sheet);
    v->bringSubviewToFront(sheet);
  }
  return sheet;
}
