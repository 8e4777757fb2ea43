/*
 * Builds a panel in code and hands it out through a factory that registers the layout, loads an
 * instance, fills in the localised texts and stores the caller's handler. When the panel joins a
 * superview, the button is sized to the title the factory gave it. The Wi-Fi prompt and the button
 * share one strip of the panel, so showing the prompt pushes the button down and hiding it pulls
 * the button back. The outlets stay null in a view the layout did not build, so the methods check
 * the ones they use.
 */
#include "AddLocalCameraView.h"

#include <mutex>

#include "Classes/UIKit/UILabel_AutoShrink.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

// The once flag lets the factory call this for every panel while the layout name is registered a
// single time per process.
void AddLocalCameraView::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, [](ViewController*) -> std::shared_ptr<View> {
      auto v = make<AddLocalCameraView>(Rect{0, 0, 320, 260});
      v->setBackgroundColor(Color::white());
      v->setAutoresizingMask(FlexibleWidth | FlexibleLeftMargin | FlexibleRightMargin);
      auto picture = make<ImageView>(Rect{110, 16, 100, 80});
      picture->setImage(Image::named("devicelist_no_camera"));
      picture->setContentMode(ContentMode::ScaleAspectFit);
      picture->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
      v->addSubview(picture);
      v->lbNoCameraPrompt = make<Label>(Rect{20, 104, 280, 44});
      v->lbNoCameraPrompt->setFont(Font::fontWithName("HelveticaNeue", 16));
      v->lbNoCameraPrompt->setTextColor(Color::darkGray());
      v->lbNoCameraPrompt->setTextAlignment(TextAlignment::Center);
      v->lbNoCameraPrompt->setNumberOfLines(2);
      v->lbNoCameraPrompt->setAutoresizingMask(FlexibleWidth);
      v->lbNoCameraPrompt->setTestId("lbNoCameraPrompt");
      v->addSubview(v->lbNoCameraPrompt);
      // Spans y 154 to 190 and so overlaps the button's resting place at 156. The label therefore
      // starts hidden, and showing it has to move the button, to 196.
      v->lbSwitchToWifiPrompt = make<Label>(Rect{20, 154, 280, 36});
      v->lbSwitchToWifiPrompt->setFont(Font::fontWithName("HelveticaNeue", 14));
      v->lbSwitchToWifiPrompt->setTextColor(Color::rgba(0.72, 0.28, 0.08, 1));
      v->lbSwitchToWifiPrompt->setTextAlignment(TextAlignment::Center);
      v->lbSwitchToWifiPrompt->setNumberOfLines(2);
      v->lbSwitchToWifiPrompt->setAutoresizingMask(FlexibleWidth);
      v->lbSwitchToWifiPrompt->setHidden(true);
      v->lbSwitchToWifiPrompt->setTestId("lbSwitchToWifiPrompt");
      v->addSubview(v->lbSwitchToWifiPrompt);
      v->btAddCamera = make<Button>(Rect{80, 156, 160, 40});
      v->btAddCamera->setTitleColor(Color::white(), StateNormal);
      v->btAddCamera->setCornerRadius(6);
      v->btAddCamera->setTestId("btAddCamera");
      // The view owns the button and the button keeps this closure; a strong pointer here would
      // form a cycle and the panel would never be freed.
      std::weak_ptr<AddLocalCameraView> weak = v;
      v->btAddCamera->addTarget(
          v.get(),
          [weak](Control& sender) {
            if (auto self = weak.lock()) self->onButtonAddCameraClick(&sender);
          },
          TouchUpInside, "onButtonAddCameraClick:");
      v->addSubview(v->btAddCamera);
      return v;
    });
  });
}

std::shared_ptr<AddLocalCameraView> AddLocalCameraView::initWithOnAddCameraClickHandler(std::function<void()> handler) {
  registerLayouts();
  auto view = std::dynamic_pointer_cast<AddLocalCameraView>(Layouts::load(kLayoutName));
  // A failed load or a view of another type still gives the caller a panel, but a bare one: its
  // outlets are null and the text steps below are skipped.
  if (!view) view = make<AddLocalCameraView>();
  const std::string title = platform::localizedString("PROMPT_ADD_CAMERAS");
  if (view->btAddCamera) {
    view->btAddCamera->setTitle(title, StateNormal);
    view->btAddCamera->setTitle(title, StateHighlighted);
    view->btAddCamera->setBackgroundColor(Color::rgba(0, 0.69, 0.816, 1));
  }
  if (view->lbNoCameraPrompt) view->lbNoCameraPrompt->setText(platform::localizedString("PROMPT_CAMERAS_SCANNING"));
  if (view->lbSwitchToWifiPrompt) {
    view->lbSwitchToWifiPrompt->setText(platform::localizedString("PROMPT_SWITCH_TO_WIFI"));
    UILabel_AutoShrink::adjustFontSize(*view->lbSwitchToWifiPrompt);
  }
  view->onAddCameraClickHandler_ = std::move(handler);
  return view;
}

void AddLocalCameraView::showSwitchToWifiPrompt(bool show) {
  if (!lbSwitchToWifiPrompt || !btAddCamera) return;
  const bool shown = !lbSwitchToWifiPrompt->isHidden();
  // The label's hidden flag is the only record of the state. Without this return, a repeated call
  // would shift the button again: 156, 196, then 236 instead of staying at 196.
  if (shown == show) return;
  lbSwitchToWifiPrompt->setHidden(!show);
  auto f = btAddCamera->frame();
  f.origin.y += show ? kWifiPromptShift : -kWifiPromptShift;
  btAddCamera->setFrame(f);
}

void AddLocalCameraView::updateToNoDevice(bool noDevice) {
  if (lbNoCameraPrompt)
    lbNoCameraPrompt->setText(platform::localizedString(noDevice ? "PROMPT_NO_DEVICE" : "PROMPT_CAMERAS_SCANNING"));
}

void AddLocalCameraView::onButtonAddCameraClick(Control*) {
  if (onAddCameraClickHandler_) onAddCameraClickHandler_();
}

void AddLocalCameraView::didMoveToSuperview() {
  View::didMoveToSuperview();
  if (!btAddCamera) return;
  // Fits the button to its title plus 20 points: a title 120 wide in a 320 panel gives width 140
  // and x 90. The y is left alone, so a shift made for the Wi-Fi prompt survives.
  auto f = btAddCamera->frame();
  f.size.width =
      btAddCamera->titleLabel()->font().widthOfText(btAddCamera->titleForState(StateNormal).value_or("")) + 20;
  f.origin.x = (bounds().width() - f.size.width) / 2;
  btAddCamera->setFrame(f);
}
