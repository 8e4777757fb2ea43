/*
 * Builds the logo page from a layout made in code and swaps the picture for one edition. The
 * layout hands its image view to the page, so that viewDidLoad can reach it afterwards.
 */
#include "ContentRootVC.h"

#include <mutex>

#include "platform/foundation/AppInfo.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

void ContentRootVC::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("ContentRootVC_iPad", [](ViewController* owner) -> std::shared_ptr<View> {
      // The detail area beside the 320-point master column of the landscape tablet.
      auto v = std::make_shared<View>(Rect{0, 0, 704, 768});
      v->setBackgroundColor(Color::white());
      // Centred across: 252 + 200 + 252 = 704. With all four margins flexible the logo keeps its
      // size when the area is resized.
      auto logo = std::make_shared<ImageView>(Rect{252, 300, 200, 120});
      logo->setImage(Image::named("logo"));
      logo->setContentMode(ContentMode::ScaleAspectFit);
      logo->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
      logo->setTestId("imglogo");
      v->addSubview(logo);
      // The page holds the logo weakly; the view it was added to keeps it alive.
      if (auto page = dynamic_cast<ContentRootVC*>(owner)) page->setImglogo(logo);
      return v;
    });
  });
}

void ContentRootVC::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  if (platform::app::displayName() == kBabyEditionDisplayName) {
    if (auto logo = imglogo()) logo->setImage(Image::named("logo_baby"));
  }
}
