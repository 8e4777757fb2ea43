/*
 * Draws a pane with a logo above a centred line of hint text and no back button. registerLayouts
 * has to run before loadView for these to show.
 */
#include "SettingHintVC.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

void SettingHintVC::registerLayouts() {
  // The builder runs when the layout is loaded, not when it is registered, so the hint text is
  // looked up at that time.
  Layouts::registerLayout("SettingHintVC_iPad", [](ViewController*) {
    auto v = std::make_shared<View>(Rect{0, 0, 704, 704});
    v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96, 1));
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto logo = std::make_shared<ImageView>(Rect{0, 220, 704, 80});
    logo->setImage(Image::named("a_s_logo"));
    logo->setContentMode(ContentMode::ScaleAspectFit);
    logo->setAutoresizingMask(FlexibleWidth);
    v->addSubview(logo);
    // Margins of 40 on both sides fill the 704 points, and the flexible width keeps them when the
    // pane is resized.
    auto hint = std::make_shared<Label>(Rect{40, 320, 624, 44});
    hint->setText(platform::localizedString("SETTING_HINT_CHOOSE"));
    hint->setTextAlignment(TextAlignment::Center);
    hint->setTextColor(Color::darkGray());
    hint->setFont(Font::systemFont(17));
    hint->setNumberOfLines(0);
    hint->setAutoresizingMask(FlexibleWidth);
    hint->setTestId("setting-hint");
    v->addSubview(hint);
    return v;
  });
}

void SettingHintVC::loadView() {
  auto v = Layouts::load("SettingHintVC_iPad");
  // Without the registered layout the page still gets a view, of the same size but empty.
  if (!v) v = std::make_shared<View>(Rect{0, 0, 704, 704});
  setView(v);
}

void SettingHintVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  navigationItem().setHidesBackButton(true);
}
