#pragma once
// The status strip of the phone live panel: small marks at the top right of the picture for sound
// detection, motion detection and the temperature text. The owner decides which marks are on (by
// name in indicatorArray) and what they show; the strip only lays them out from the right edge.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class indicatorView : public platform::ui::View {
 public:
  // The names the owner puts into indicatorArray.
  static constexpr const char* kSoundStatus = "SD_status";
  static constexpr const char* kMotionStatus = "MD_status";
  static constexpr const char* kTemperatureStatus = "TD_status";
  // Each mark's size and the gap between two marks (points).
  static constexpr double kMarkWidth = 26, kMarkHeight = 25, kGap = 2;

  static std::shared_ptr<indicatorView> initWithFrame(platform::ui::Rect frame);
  explicit indicatorView(platform::ui::Rect frame);
  std::string className() const override { return "indicatorView"; }

  // Shows the marks named in indicatorArray, from the right edge: sound, motion, temperature,
  // whatever the order of the names. The flag is not used.
  void reArrangeIndicator(bool unused = false);

  std::shared_ptr<platform::ui::Label> tdLabel;
  // Kept for owners that set a temperature picture; never shown on the strip.
  std::shared_ptr<platform::ui::ImageView> tdImg;
  std::shared_ptr<platform::ui::ImageView> mdImg;
  std::shared_ptr<platform::ui::ImageView> sdImg;
  std::vector<std::string> indicatorArray;

 private:
  bool has(const char* name) const;
};
