#pragma once
// The phone's clip player page, presented modally by the single-page recording list with the
// clip's download address and the camera (its device dictionary). It asks the address when its
// view loads and plays the redirect target, or the address itself when the camera answers without
// one. Rotates to every orientation but upside-down. Its Done closes it.
#include "SDClipPlayerPage.h"

namespace platform::ui {
class Button;
}

class tessaraAVPlayerViewController : public SDClipPlayerPage {
 public:
  tessaraAVPlayerViewController() = default;
  tessaraAVPlayerViewController(std::string contentURL, platform::Value infoDict);
  std::string className() const override { return "tessaraAVPlayerViewController"; }

  // "videoURL" (the clip's download address), "infoDict" (the device dictionary).
  void setPageArguments(const platform::Value& arguments) override;
  const std::string& videoURL() const { return clipURL(); }

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskAllButUpsideDown; }
  bool shouldAutorotate() const override { return true; }
  // Closes the presented page (none before its view loads).
  std::shared_ptr<platform::ui::Button> doneButton() const { return doneButton_; }

 private:
  std::shared_ptr<platform::ui::Button> doneButton_;
};
