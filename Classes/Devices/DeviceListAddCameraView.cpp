/*
 * Builds the row in two parts: a registered layout that draws the plus sign and the prompt, and a
 * wrapper view that create() sizes to that layout and puts it into. One parameterised builder
 * serves both the phone and the tablet size, and the idiom picks the name to load.
 */
#include "DeviceListAddCameraView.h"

#include <mutex>

#include "DeviceListHintLayouts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// A row-wide prompt with a plus sign before it; the tablet row is the taller master-column row.
Layouts::Builder builder(double width, double height, double fontSize) {
  // Captures by value because the returned builder runs later, after these parameters are gone.
  return [width, height, fontSize](ViewController*) -> std::shared_ptr<View> {
    auto v = make<View>(Rect{0, 0, width, height});
    v->setAutoresizingMask(FlexibleWidth);
    auto plus = make<ImageView>(Rect{16, (height - 30) / 2, 30, 30});
    plus->setImage(Image::named("devicelist_add_camera"));
    plus->setContentMode(ContentMode::ScaleAspectFit);
    v->addSubview(plus);
    // Starts 10 points after the plus sign (16 + 30 + 10 = 56) and ends 10 before the right edge:
    // at width 320 it is 254 wide and stops at 310.
    auto prompt = make<Label>(Rect{56, 0, width - 66, height});
    prompt->setFont(Font::fontWithName("HelveticaNeue", fontSize));
    // The maker's teal, deepened for text: the bar teal reads at 2.6:1 on white.
    prompt->setTextColor(Color::rgba(0, 0.478, 0.569, 1));
    prompt->setAutoresizingMask(FlexibleWidth);
    prompt->setTestId("lbPrompt");
    v->addSubview(prompt);
    return v;
  };
}

}  // namespace

void DeviceListAddCameraView::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, builder(320, 76, 16));
    Layouts::registerLayout(std::string(kLayoutName) + "_iPad", builder(320, 87, 17));
  });
}

std::shared_ptr<DeviceListAddCameraView> DeviceListAddCameraView::create() {
  registerLayouts();
  auto view = make<DeviceListAddCameraView>();
  auto content = Layouts::load(Layouts::nameForIdiom(kLayoutName));
  // Without a layout the caller still gets a view, with an empty frame and a null lbPrompt.
  if (!content) return view;
  view->setFrame(content->frame());
  view->setAutoresizingMask(FlexibleWidth);
  view->addSubview(content);
  view->lbPrompt_ = devicehints::outlet<Label>(content, "lbPrompt");
  return view;
}
