/*
 * Builds the bar from a registered layout and turns a tap on its prompt into a call of the stored
 * handler. The creator registers the layout before loading it, so no earlier set-up call is
 * needed. If the layout or its prompt is not found, the view is still returned but has no tap to
 * answer.
 */
#include "JoinHintView.h"

#include <mutex>

#include "DeviceListHintLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

void JoinHintView::registerLayouts() {
  // Registration is asked for at start-up and again at each creation; the flag lets only the first
  // request through.
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, [](ViewController*) -> std::shared_ptr<View> {
      auto v = make<View>(Rect{0, 0, 320, kBarHeight});
      v->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
      v->setAutoresizingMask(FlexibleWidth);
      auto prompt = make<Label>(Rect{10, 0, 300, kBarHeight});
      prompt->setFont(Font::fontWithName("HelveticaNeue", 14));
      prompt->setTextColor(Color::rgba(0, 0.69, 0.816, 1));
      prompt->setTextAlignment(TextAlignment::Center);
      prompt->setAutoresizingMask(FlexibleWidth);
      // Must match the name given to outlet() at creation, or lbPrompt_ stays null.
      prompt->setTestId("lbPrompt");
      v->addSubview(prompt);
      return v;
    });
  });
}

std::shared_ptr<JoinHintView> JoinHintView::initWithOnJoinClickHandler(std::function<void()> handler) {
  registerLayouts();
  auto view = make<JoinHintView>();
  auto content = Layouts::load(kLayoutName);
  if (content) {
    view->setFrame(content->frame());
    view->setAutoresizingMask(FlexibleWidth);
    view->addSubview(content);
    view->lbPrompt_ = devicehints::outlet<Label>(content, "lbPrompt");
  }
  view->onJoinClickHandler_ = std::move(handler);
  if (view->lbPrompt_) {
    view->lbPrompt_->setText(platform::localizedString("LABEL_VIEW_CAMERA_ANYWHERE"));
    view->lbPrompt_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    // The view holds the label and the label its recognizer, so a strong pointer here would keep
    // the view alive in a cycle.
    std::weak_ptr<JoinHintView> weak = view;
    tap->addTarget(view.get(), [weak](GestureRecognizer&) {
      if (auto self = weak.lock()) self->onJoinClick();
    });
    view->lbPrompt_->addGestureRecognizer(tap);
  }
  return view;
}

void JoinHintView::onJoinClick() {
  if (onJoinClickHandler_) onJoinClickHandler_();
}
