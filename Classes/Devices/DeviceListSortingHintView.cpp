/*
 * Registers a pale two-line banner as a layout and wraps a loaded copy in a view of this class.
 * The prompt gets no text here; callers reach the label through lbPrompt().
 */
#include "DeviceListSortingHintView.h"

#include <mutex>

#include "DeviceListHintLayouts.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

void DeviceListSortingHintView::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, [](ViewController*) -> std::shared_ptr<View> {
      auto v = make<View>(Rect{0, 0, 320, 44});
      v->setBackgroundColor(Color::rgba(1, 0.98, 0.85, 1));
      v->setAutoresizingMask(FlexibleWidth);
      auto prompt = make<Label>(Rect{12, 0, 296, 44});
      prompt->setFont(Font::fontWithName("HelveticaNeue", 14));
      prompt->setTextColor(Color::darkGray());
      prompt->setNumberOfLines(2);
      prompt->setTextAlignment(TextAlignment::Center);
      prompt->setAutoresizingMask(FlexibleWidth);
      prompt->setTestId("lbPrompt");
      v->addSubview(prompt);
      return v;
    });
  });
}

std::shared_ptr<DeviceListSortingHintView> DeviceListSortingHintView::create() {
  registerLayouts();
  auto view = make<DeviceListSortingHintView>();
  auto content = Layouts::load(kLayoutName);
  // If the load fails the view is returned empty, so lbPrompt() can be null.
  if (!content) return view;
  // Takes the banner's 320 by 44 frame, since the view was made with an empty one and would
  // otherwise have no height.
  view->setFrame(content->frame());
  view->setAutoresizingMask(FlexibleWidth);
  view->addSubview(content);
  // The id must match the one set in the builder, or the search finds nothing and the label stays
  // null.
  view->lbPrompt_ = devicehints::outlet<Label>(content, "lbPrompt");
  return view;
}
