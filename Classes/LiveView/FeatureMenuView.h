#pragma once
// The base view of every sub-menu panel over the live video (icon sub menus, preset and lullaby
// panels): its colour, its frame for the orientation, and a title bar that, in landscape, slides the
// panel away when tapped or swiped down. In portrait the page closes its panels itself.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class FeatureMenuViewDelegate {
 public:
  virtual ~FeatureMenuViewDelegate() = default;
  // The panel slid away and left its superview.
  virtual void didFeatureMenuViewRemoved() = 0;
};

// A controller whose root view is a panel hears the touches that end on the panel outside its
// controls, as the next responder after its view.
class FeatureMenuTouchResponder {
 public:
  virtual ~FeatureMenuTouchResponder() = default;
  virtual void menuTouchesEnded(const platform::ui::Touches& touches) = 0;
};

class FeatureMenuView : public platform::ui::View {
 public:
  // How long the landscape panel takes to slide away (seconds).
  static constexpr double kRetractDuration = 0.5;
  // Title bar heights (points).
  static constexpr double kPortraitTitleHeight = 30, kLandscapeTitleHeight = 34;

  // The panel, laid out for the orientation (subMenuMode).
  static std::shared_ptr<FeatureMenuView> initWithFrame(platform::ui::Rect frame, bool portrait,
                                                        std::weak_ptr<FeatureMenuViewDelegate> delegate);
  FeatureMenuView(platform::ui::Rect frame, bool portrait, std::weak_ptr<FeatureMenuViewDelegate> delegate);
  std::string className() const override { return "FeatureMenuView"; }

  // Lays the panel out for an orientation: its width (phones: the screen's short side in portrait,
  // its long side otherwise), its title bar and, in landscape, the down arrow and separator.
  virtual void subMenuMode(bool portrait);
  void singleTapGestureCaptured(platform::ui::GestureRecognizer&) { retractFeatureMenuView(); }
  void downSwipeGestureCaptured(platform::ui::GestureRecognizer&) { retractFeatureMenuView(); }
  // Landscape: slides the panel down and out, then removes it and tells the delegate once; a
  // second call while it slides does nothing. Portrait: nothing.
  virtual void retractFeatureMenuView();

  std::weak_ptr<FeatureMenuViewDelegate> delegate() const { return _delegate; }
  void setDelegate(std::weak_ptr<FeatureMenuViewDelegate> d) { _delegate = std::move(d); }
  bool isPortrait() const { return _portrait; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return _titleLabel; }
  const std::shared_ptr<platform::ui::ImageView>& downArrowImg() const { return _downArrowImg; }

  void touchesEnded(const platform::ui::Touches& t) override;

 protected:
  // Slides the panel down by the distance over kRetractDuration, then removes it and tells the
  // delegate once; a second call while it slides does nothing.
  void slideAway(double distance);
  std::shared_ptr<platform::ui::Label> _titleLabel;
  std::shared_ptr<platform::ui::ImageView> _downArrowImg;
  std::shared_ptr<platform::ui::Label> _tipLabel;
  bool _portrait = true;
  float _fXPosition = 0, _fYPosition = 0, _fWidth = 0, _fHeight = 0;
  std::weak_ptr<FeatureMenuViewDelegate> _delegate;
  bool _retracting = false;
};

// The feature-button status of the live pages' toolbars: status 1 puts the warning mark
// "liveview_control_warning" on the button as its foreground picture (normal and highlighted), any
// other status takes it off. The status is the presence of that picture, nothing stored beside it.
class UIButton_TessaraFeatureButton {
 public:
  static void setStatus(platform::ui::Button& button, uint64_t status);
  static uint64_t status(const platform::ui::Button& button);
};
