/*
 * Builds a strip with a spinner and a label in code, registers the builder under two layout names,
 * and changes its text and spinner with the refresh state. The strip from loadFromLayout holds its
 * parts as tagged subviews; initialize must run next, because until it has found them by tag
 * updateStatus has nothing to write to.
 */
#include "RefreshView.h"

#include <mutex>

#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

// The once flag makes repeated calls harmless, so loadFromLayout can call this before each load.
void RefreshView::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {"HeaderView", "FooterView"}) {
      Layouts::registerLayout(name, [](ViewController*) -> std::shared_ptr<View> {
        auto strip = std::make_shared<RefreshView>(Rect{0, 0, 320, 60});
        auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
        spinner->setFrame({40, 20, 20, 20});
        spinner->setTag(kSpinnerTag);
        auto label = std::make_shared<Label>(Rect{70, 20, 230, 20});
        label->setTag(kLabelTag);
        label->setFont(Font::systemFont(14));
        label->setTextAlignment(TextAlignment::Center);
        label->setAutoresizingMask(FlexibleWidth);
        strip->addSubview(spinner);
        strip->addSubview(label);
        return strip;
      });
    }
  });
}

std::shared_ptr<RefreshView> RefreshView::loadFromLayout(const std::string& name) {
  registerLayouts();
  return std::dynamic_pointer_cast<RefreshView>(Layouts::load(name));
}

void RefreshView::initialize(int32_t state) {
  setAutoresizingMask(FlexibleWidth);
  setBackgroundColor(Color::rgba(0.886, 0.906, 0.929));
  spinner_ = std::dynamic_pointer_cast<ActivityIndicatorView>(viewWithTag(kSpinnerTag));
  statusLabel_ = std::dynamic_pointer_cast<Label>(viewWithTag(kLabelTag));
  if (statusLabel_) statusLabel_->setTextColor(Color::rgba(0.3, 0.66, 0.75));
  updateStatus(state);
}

// An unknown state returns before anything is touched, so the previous text and spinner stay and
// key is never null when it is looked up. Label and spinner are checked separately, so a strip
// lacking one still updates the other.
void RefreshView::updateStatus(int32_t state) {
  const char* key = nullptr;
  bool spinning = false;
  switch (state) {
    case kStatePullDown:
    case kStateNormal:
      key = "DISPLAY_PULL_TO_REFRESH";
      break;
    case kStateRelease:
      key = "DISPLAY_RELEASE_TO_REFRESH";
      break;
    case kStateLoading:
      key = "SIGNAL_LOADING";
      spinning = true;
      break;
    default:
      return;
  }
  if (statusLabel_) statusLabel_->setText(platform::localizedString(key));
  if (!spinner_) return;
  if (spinning)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
}
