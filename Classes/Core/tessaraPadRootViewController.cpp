/*
 * Fills the screen with a plain white view and embeds the split view in it as a child controller,
 * both resizing with their parent.
 */
#include "tessaraPadRootViewController.h"

#include "platform/ui/Application.h"

using namespace platform::ui;

void tessaraPadRootViewController::loadView() {
  Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(v);
}

void tessaraPadRootViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Containment order matters: the child is added first, then its view, and
  // didMoveToParentViewController closes the sequence.
  addChildViewController(split_);
  auto sv = split_->view();
  sv->setFrame(view()->bounds());
  sv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  view()->addSubview(sv);
  split_->didMoveToParentViewController(this);
}
