/*
 * Builds the empty-list page in code and fills it in once its view loads. The builder makes the
 * arrow and the hint and hands both to the page through its setters; viewDidLoad then picks the
 * text and shows or hides the arrow. That choice is made once, so isLocal has to be set before the
 * view loads; setting it later changes only the flag.
 */
#include "WithoutDeviceHintViewController.h"

#include <mutex>

#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// The detail pane: an arrow pointing left towards the master list, and the hint in the middle.
Layouts::Builder builder(double width, double height) {
  return [width, height](ViewController* owner) -> std::shared_ptr<View> {
    auto v = make<View>(Rect{0, 0, width, height});
    v->setBackgroundColor(Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto arrow = make<ImageView>(Rect{20, 40, 80, 60});
    arrow->setImage(Image::named("devicelist_hint_arrow"));
    arrow->setContentMode(ContentMode::ScaleAspectFit);
    arrow->setTestId("ivArrow");
    v->addSubview(arrow);
    // The 120-point label is centred in the pane: at 704 by 704 it runs from y 292 to 412, and the
    // flexible margins keep it centred when the height changes.
    auto hint = make<Label>(Rect{60, height / 2 - 60, width - 120, 120});
    hint->setFont(Font::fontWithName("HelveticaNeue", 20));
    hint->setTextColor(Color::darkGray());
    hint->setTextAlignment(TextAlignment::Center);
    hint->setNumberOfLines(0);
    hint->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
    hint->setTestId("lbHint");
    v->addSubview(hint);
    // An owner of another class still gets the view, but no pointers to its parts.
    if (auto page = dynamic_cast<WithoutDeviceHintViewController*>(owner)) {
      page->setIvArrow(arrow);
      page->setLbHint(hint);
    }
    return v;
  };
}

}  // namespace

WithoutDeviceHintViewController::WithoutDeviceHintViewController() : ViewController(kLayoutName) {
  registerLayouts();
}

void WithoutDeviceHintViewController::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, builder(320, 504));
    Layouts::registerLayout(std::string(kLayoutName) + "_iPad", builder(704, 704));
  });
}

void WithoutDeviceHintViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (isLocal_) {
    if (lbHint_) lbHint_->setText(platform::localizedString("PROMPT_ADD_CAMERAS"));
    if (ivArrow_) ivArrow_->setHidden(false);
  } else {
    if (ivArrow_) ivArrow_->setHidden(true);
    if (lbHint_) lbHint_->setText(platform::localizedString("ALERT_NVR_NO_DEVICE"));
  }
}
