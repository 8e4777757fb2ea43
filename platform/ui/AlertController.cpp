/*
 * Builds and shows an alert or a sheet of actions that is answered once. Actions and text fields
 * are collected beforehand, and the box is laid out from them each time the view is about to
 * appear, so one added later is not shown until the next build. A tap dismisses the controller
 * before it runs the chosen handler.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform::ui {

// The state is stored as well as passed on, since the button may not be built yet; build reads it
// from the action.
void AlertAction::setEnabled(bool e) {
  enabled_ = e;
  if (auto b = button.lock()) b->setEnabled(e);
}

void AlertAction::run() {
  // The member is emptied before the call, so running the action again, even from inside its
  // handler, does nothing.
  auto h = std::move(handler_);
  handler_ = nullptr;
  if (h) h(*this);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

namespace {
std::string joined(const std::vector<TextRun>& runs) {
  std::string out;
  for (const auto& r : runs) out += r.text;
  return out;
}
}  // namespace

void AlertController::setAttributedTitle(std::vector<TextRun> runs) {
  // The plain text is kept beside the runs: build uses the runs only while both agree, so a later
  // plain title wins over them.
  setTitle(joined(runs));
  attributedTitle_ = std::move(runs);
}

void AlertController::setAttributedMessage(std::vector<TextRun> runs) {
  message_ = joined(runs);
  attributedMessage_ = std::move(runs);
}

void AlertController::addAction(std::shared_ptr<AlertAction> a) {
  if (a) actions_.push_back(std::move(a));
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure) {
  auto f = std::make_shared<TextField>(Rect{0, 0, 240, 28});
  f->setBorderStyle(BorderStyle::RoundedRect);
  f->setFont(Font::systemFont(14));
  // The caller's settings come after the defaults and can override them, except the frame, which
  // build sets again.
  if (configure) configure(*f);
  fields_.push_back(f);
}

void AlertController::loadView() {
  auto v = std::make_shared<View>(Application::shared().screenBounds());
  v->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(v);
}

void AlertController::viewWillAppear(bool) {
  build();
}

void AlertController::build() {
  // The view can appear more than once, and the old box would otherwise stay beneath the new one.
  // Text fields are reused and keep their contents; labels and buttons are made anew.
  if (box_) box_->removeFromSuperview();
  auto root = view();
  // A sheet leaves 8 points on each side up to a width of 400: a root 375 wide gives 359, one 500
  // wide gives 400.
  double w = style_ == AlertControllerStyle::Alert ? 270 : std::min(root->bounds().width() - 16, 400.0);
  box_ = std::make_shared<View>(Rect{0, 0, w, 100});
  box_->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 0.98));
  box_->setCornerRadius(12);
  // y is the running height of the content. A title 20 high moves it from 18 to 42; the final
  // value becomes the height of the box.
  double y = 18;
  auto addLabel = [&](const std::string& text, const std::vector<TextRun>& runs, const Font& f) {
    if (text.empty()) return;
    double h = f.sizeOfText(text, w - 32).height;
    auto l = std::make_shared<Label>(Rect{16, y, w - 32, h});
    // Attributed runs only while they still say what the plain text says. One run in the label's
    // font is its colour on the plain text, which wraps (runs of several styles stay on one line).
    if (!runs.empty() && joined(runs) == text) {
      if (runs.size() == 1 && !runs[0].font && !runs[0].underline) {
        l->setText(text);
        if (runs[0].color) l->setTextColor(*runs[0].color);
      } else {
        l->setAttributedText(runs);
      }
    } else {
      l->setText(text);
    }
    l->setFont(f);
    l->setNumberOfLines(0);
    l->setTextAlignment(TextAlignment::Center);
    box_->addSubview(l);
    y += h + 4;
  };
  addLabel(title(), attributedTitle_, Font::boldSystemFont(17));
  addLabel(message_, attributedMessage_, Font::systemFont(13));
  y += 10;
  for (auto& f : fields_) {
    f->setFrame({15, y, w - 30, 28});
    box_->addSubview(f);
    y += 34;
  }
  // Just two actions in an alert share one row, 135 wide each. That row is added to y once after
  // the loop, while stacked buttons add 44 each.
  bool sideBySide = style_ == AlertControllerStyle::Alert && actions_.size() == 2;
  for (size_t i = 0; i < actions_.size(); ++i) {
    auto& a = actions_[i];
    auto b = std::make_shared<Button>(Rect{}, ButtonType::System);
    b->setTitle(a->title());
    b->titleLabel()->setFont(a->style() == AlertActionStyle::Cancel ? Font::boldSystemFont(17) : Font::systemFont(17));
    if (a->style() == AlertActionStyle::Destructive) b->setTitleColor(Color::red());
    b->setEnabled(a->isEnabled());
    b->setTag(static_cast<int64_t>(i) + 1);
    // The button belongs to the controller's own box, so a strong pointer in its callback would
    // keep the controller alive in a cycle.
    std::weak_ptr<ViewController> weak = weak_from_this();
    b->addTarget(
        this,
        [weak, i](Control&) {
          if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->tapAction(i);
        },
        TouchUpInside);
    a->button = b;
    if (sideBySide) {
      b->setFrame({i == 0 ? 0 : w / 2, y, w / 2, 44});
    } else {
      b->setFrame({0, y, w, 44});
      y += 44;
    }
    box_->addSubview(b);
  }
  if (sideBySide) y += 44;
  Rect rb = root->bounds();
  // An alert is centred and a sheet ends 8 above the bottom: with a root 800 high and y at 142,
  // top is 329 or 650.
  double top = style_ == AlertControllerStyle::Alert ? (rb.height() - y) / 2 : rb.height() - y - 8;
  box_->setFrame({(rb.width() - w) / 2, top, w, y});
  box_->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  root->addSubview(box_);
}

bool AlertController::tapAction(size_t index) {
  if (index >= actions_.size() || !isShowing()) return false;
  auto action = actions_[index];
  if (!action->isEnabled()) return false;
  // Dismissal may drop the last outside reference, so this one keeps the controller alive until
  // the end of the method.
  auto self = shared_from_this();
  // Taken out before dismissal, because viewDidDisappear releases the actions and the chosen
  // handler would be lost. Running it afterwards also lets it present something else.
  auto handler = action->takeHandler();
  dismissViewControllerAnimated(false);
  if (handler) handler(*action);
  // The alert answers once: the other handlers (and what they hold) go now.
  for (auto& a : actions_) a->release();
  return true;
}

// Covers an alert that goes away without a tap, so handlers do not keep what they captured.
void AlertController::viewDidDisappear(bool) {
  for (auto& a : actions_) a->release();
}

}  // namespace platform::ui
