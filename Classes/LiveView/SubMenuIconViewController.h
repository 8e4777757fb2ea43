#pragma once
// The small panel that slides up over the live video when a feature button with choices is
// tapped: a row of mode buttons made by SubMenuButtonCreater (the current choice selected), or one
// slider (camera brightness, camera speaker volume) that reports its value when the finger lifts.
// Its view is a FeatureMenuView; the pages add, slide and re-lay it out. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FeatureMenuView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"

class SubMenuIconViewController : public platform::ui::ViewController, public FeatureMenuTouchResponder {
 public:
  using Buttons = std::vector<std::shared_ptr<platform::ui::Button>>;
  // Values of `tag` for a slider menu: which notification its value goes out with.
  static constexpr int64_t kBrightnessSlider = 1, kCameraSpeakerSlider = 2;
  // The slider's size (points).
  static constexpr double kSliderWidth = 252, kSliderHeight = 33;

  // A button menu over prototype buttons (their pictures, tags and actions are copied).
  static std::shared_ptr<SubMenuIconViewController> initwithBtnArray(Buttons prototypes, bool fullScreen);
  // A slider menu from 0 to 100 with pictures at its ends (either may be none).
  static std::shared_ptr<SubMenuIconViewController> initSliderControlWithMaxImg(platform::ui::ImagePtr imgMax,
                                                                                platform::ui::ImagePtr imgMin,
                                                                                bool fullScreen, int64_t initVal);
  SubMenuIconViewController() = default;
  std::string className() const override { return "SubMenuIconViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Re-lays a button menu out with new prototypes; the current choice stays selected when offered.
  void updateLayout(Buttons prototypes, bool fullScreen);
  // Re-lays a slider menu out.
  void updateLayoutWithFullScreen(bool fullScreen);
  // Selects the buttons whose tag is the value (none for a tag no button has) and keeps it.
  void setDefaultValue(int64_t value);
  void setSliderDefaultValue(int64_t value) { theSliderValue = value; }
  void updateButtonStatus(platform::ui::Control& button);
  // Reports the value (truncated) as the finger lifts, for a tag of 1 or 2.
  void sliderValueChanged(platform::ui::Control& slider);
  // A touch ending on the menu outside its controls: the live panel's automatic hiding restarts.
  void menuTouchesEnded(const platform::ui::Touches& touches) override;

  const Buttons& buttonArray() const { return buttonArray_; }
  bool isSliderController() const { return isSliderController_; }
  const std::shared_ptr<platform::ui::Slider>& slider() const { return slider_; }
  const platform::ui::ImagePtr& imgMin() const { return imgMin_; }
  const platform::ui::ImagePtr& imgMax() const { return imgMax_; }
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  int64_t state() const { return state_; }
  int64_t sliderValue() const { return theSliderValue; }
  bool isFullScreen() const { return fullScreen_; }
  const std::shared_ptr<FeatureMenuView>& aniView() const { return aniView_; }
  // Where the first button sits and each button's size, as last laid out.
  int64_t iconXOffset() const { return iconXOffset_; }
  int64_t iconYOffset() const { return iconYOffset_; }
  int64_t iconWidth() const { return iconWidth_; }
  int64_t iconHeight() const { return iconHeight_; }
  // The buttons shown, left to right.
  Buttons shownButtons() const;

 private:
  void setViewFrame();
  void setButtonLayoutandAction();
  void setSliderLayoutandAction();
  void removeShownButtons();

  Buttons buttonArray_;
  std::shared_ptr<FeatureMenuView> aniView_;
  bool fullScreen_ = false;
  int64_t state_ = 0;
  int64_t iconXOffset_ = 0, iconYOffset_ = 0, iconWidth_ = 0, iconHeight_ = 0;
  int64_t yOffset_ = 0, viewWidth_ = 0, viewHeight_ = 0;
  int64_t theSliderValue = 0;
  bool isSliderController_ = false;
  std::shared_ptr<platform::ui::Slider> slider_;
  platform::ui::ImagePtr imgMin_, imgMax_;
  int64_t tag_ = 0;
};
