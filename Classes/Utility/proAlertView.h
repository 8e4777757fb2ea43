#pragma once
// A plain alert view that draws its own rounded, glossy background in colours set for the whole
// class, can shake, can hide itself after a delay and can refuse dismissal for one button index.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

class proAlertView : public platform::ui::AlertView {
 public:
  // The time of one shake step and its distance.
  static constexpr double kShakeStep = 0.05;
  static constexpr double kShakeDistance = 10;

  using platform::ui::AlertView::AlertView;
  std::string className() const override { return "proAlertView"; }

  // The class-wide fill and stroke colours (one pair for every instance).
  static void setBackgroundColor(platform::ui::Color fill, platform::ui::Color stroke);
  static std::optional<platform::ui::Color> fillColor();
  static std::optional<platform::ui::Color> strokeColor();

  void layoutSubviews() override;
  void draw(platform::ui::Canvas& c) override;
  static void drawRoundedRect(const platform::ui::Rect& rect, cairo_t* context, double radius);

  void disableDismissForIndex(int32_t index);
  void dismissWithClickedButtonIndex(int64_t index, bool animated) override;
  void dismissAlert();
  void hideAfter(float seconds);
  void vibrateAlert(float seconds);
  void moveLeft();
  void moveRight();
  void stopVibration();

  int32_t canIndex() const { return canIndex_; }
  bool isDismissDisabled() const { return disableDismiss_; }
  bool isVibrating() const { return canVirate_; }

 private:
  int32_t canIndex_ = 0;
  bool disableDismiss_ = false;
  bool canVirate_ = false;
};
