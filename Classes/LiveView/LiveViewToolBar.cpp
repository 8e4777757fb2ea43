/*
 * Assembles a control bar with a backdrop, a hidden question button and, on request, a miniature
 * and a direction pad that stand above it. Mode 0 shows the miniature and any other mode the pad,
 * and the chosen mode is also stored globally.
 */
#include "LiveViewToolBar.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

namespace {
// The screen's long side as the layout sees it.
double longSide() {
  const Size s = Application::shared().screenSize();
  return std::max(s.width, s.height);
}
}  // namespace

// Without withPT the miniature and pad stay null, which is why the mode methods test them.
std::shared_ptr<LiveViewToolBar> LiveViewToolBar::initWithFrame(Rect frame, bool withPT, bool isFullScreen) {
  auto bar = std::make_shared<LiveViewToolBar>(frame);
  bar->fullScreen_ = isFullScreen;
  bar->setTestId(isFullScreen ? "liveViewToolBarFull" : "liveViewToolBar");
  const Size bgSize = isFullScreen ? frame.size : Size{320, 176};
  bar->toolBarbg_ = make<ImageView>(Rect{{0, 0}, bgSize});
  bar->toolBarbg_->setBackgroundColor(Color::rgba(50 / 255.0, 54 / 255.0, 54 / 255.0, 1));
  bar->addSubview(bar->toolBarbg_);
  const bool tall = longSide() == 568;
  if (withPT) {
    // The miniature and the pad sit above the bar, over the picture.
    bar->ptMini = PTMiniature::init();
    bar->ptMini->setFrame({12.5, -227.5, 85, 57});
    bar->addSubview(bar->ptMini);
    // Negative offsets lift the pad over the bar. Its lower edge meets the bar's top, except in
    // tall portrait, where -284 + 240 leaves 44 points between them.
    const Rect padFrame =
        isFullScreen ? Rect{0, -239, tall ? 568.0 : 480.0, 239} : Rect{0, tall ? -284.0 : -240.0, 320, 240};
    bar->ptBtnView = PTButtonView::initWithFrame(padFrame, isFullScreen);
    auto padView = bar->ptBtnView->view();
    padView->setUserInteractionEnabled(true);
    bar->addSubview(padView);
  }
  bar->qnaButton = std::make_shared<Button>(Rect{}, ButtonType::Custom);
  bar->qnaButton->setBackgroundImage(Image::named("liveview_control_timeout_icon"));
  bar->qnaButton->setTestId("liveview_control_timeout_icon");
  bar->qnaButton->setFrame(isFullScreen ? Rect{tall ? 179.0 : 135.0, -29, 30, 30} : Rect{135, 6, 30, 30});
  // The bar owns the button, so a strong capture would keep both alive forever.
  std::weak_ptr<LiveViewToolBar> weak = bar;
  bar->qnaButton->addTarget(
      bar.get(),
      [weak](Control&) {
        if (auto self = weak.lock()) self->qna_clicked(self->qnaButton);
      },
      TouchUpInside, "qna_clicked:");
  bar->qnaButton->setHidden(true);
  bar->addSubview(bar->qnaButton);
  if (isFullScreen) bar->setAlpha(0.8);
  return bar;
}

// Records the mode even when the bar has neither view.
void LiveViewToolBar::switchPTModeto(int mode) {
  if (ptBtnView) ptBtnView->view()->setHidden(mode == 0);
  if (ptMini) ptMini->setHidden(mode != 0);
  thumbnailHidden_ = mode != 0;
  ptMode = mode;
  TessaraGlobalHandler::setPTUIMode(mode);
}

// The switch must run first, since it unhides one of the views; hiding comes after it. With mode 1
// and isShow false both end hidden, yet ptMode stays 1.
void LiveViewToolBar::updatePTZUIwithMode(int mode, bool isShow) {
  switchPTModeto(mode);
  if (isShow) return;
  thumbnailHidden_ = true;
  if (ptMini) ptMini->setHidden(true);
  if (ptBtnView) {
    ptBtnView->view()->setHidden(true);
    ptBtnView->view()->setUserInteractionEnabled(false);
  }
}

void LiveViewToolBar::qna_clicked(const std::shared_ptr<Button>&) {
  if (auto d = m_dQnaDelegate.lock()) d->doQnaClick(*this);
}
