/*
 * Shows an icon and a centred text about changing the order, on a page whose layout comes in a
 * tablet and a phone size. The constructor registers both layouts, the builder hands the hint
 * label to the controller that owns the load, and viewDidLoad then fills in the localised text.
 */
#include "DeviceListSortingHintViewController.h"

#include <mutex>

#include "DeviceListHintLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

Layouts::Builder hintBuilder(double width, double height) {
  return [width, height](ViewController* owner) -> std::shared_ptr<View> {
    auto v = make<View>(Rect{0, 0, width, height});
    v->setBackgroundColor(Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Icon and text are placed around the middle: at height 504 the icon spans y 142 to 202 and
    // the hint 212 to 292, leaving a gap of 10.
    auto icon = make<ImageView>(Rect{(width - 60) / 2, height / 2 - 110, 60, 60});
    icon->setImage(Image::named("devicelist_sorting_hint"));
    icon->setContentMode(ContentMode::ScaleAspectFit);
    icon->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
    v->addSubview(icon);
    auto hint = make<Label>(Rect{40, height / 2 - 40, width - 80, 80});
    hint->setFont(Font::fontWithName("HelveticaNeue", 18));
    hint->setTextColor(Color::darkGray());
    hint->setTextAlignment(TextAlignment::Center);
    hint->setNumberOfLines(0);
    hint->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
    hint->setTestId("lbHint");
    v->addSubview(hint);
    // Connects the outlet only when the owner is this kind of page; for another owner, or none,
    // the view is still built but nobody receives the label.
    if (auto page = dynamic_cast<DeviceListSortingHintViewController*>(owner)) page->setLbHint(hint);
    return v;
  };
}

}  // namespace

DeviceListSortingHintViewController::DeviceListSortingHintViewController(std::string nibName)
    : ViewController(std::move(nibName)) {
  registerLayouts();
}

void DeviceListSortingHintViewController::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The detail pane beside the master column, and a phone page.
    Layouts::registerLayout(std::string(kLayoutName) + "_iPad", hintBuilder(704, 704));
    Layouts::registerLayout(kLayoutName, hintBuilder(320, 504));
  });
}

void DeviceListSortingHintViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // The label is null if the view did not come from the builder above, and the page then simply
  // has no text to set.
  if (lbHint_) lbHint_->setText(platform::localizedString("PROMPT_CHANGE_ORDER"));
}
