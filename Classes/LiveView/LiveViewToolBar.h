#pragma once
// The phone live page's tool bar background (portrait and full screen). For a pan/tilt camera it
// holds the position miniature and the direction pad and switches between the two control modes:
// dragging the picture with the miniature shown (0) and the pad (1). The hub keeps the mode from
// one use of the application to the next. It also holds the relay help button.
#include <memory>

#include "PTButtonView.h"
#include "PTMiniature.h"
#include "StandardLiveViewControllerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class LiveViewToolBar : public platform::ui::View {
 public:
  static std::shared_ptr<LiveViewToolBar> initWithFrame(platform::ui::Rect frame, bool withPT, bool isFullScreen);
  explicit LiveViewToolBar(platform::ui::Rect frame) : View(frame) {}
  std::string className() const override { return "LiveViewToolBar"; }

  // Shows the miniature for mode 0 and the pad otherwise, and has the hub keep the mode.
  void switchPTModeto(int mode);
  // As switchPTModeto; with show NO both pieces are hidden and the pad takes no touches of its own.
  void updatePTZUIwithMode(int mode, bool isShow);
  void qna_clicked(const std::shared_ptr<platform::ui::Button>& button);

  std::shared_ptr<platform::ui::ImageView> toolBarbg() const { return toolBarbg_; }
  bool isPTZThumbnailHidden() const { return thumbnailHidden_; }
  bool isFullScreen() const { return fullScreen_; }
  std::shared_ptr<PTMiniature> ptMini;
  std::shared_ptr<PTButtonView> ptBtnView;
  std::shared_ptr<platform::ui::Button> qnaButton;
  int ptMode = 0;
  std::weak_ptr<StandardLiveViewControllerDelegate> m_dQnaDelegate;

 private:
  std::shared_ptr<platform::ui::ImageView> toolBarbg_;
  bool thumbnailHidden_ = false;
  bool fullScreen_ = false;
};
