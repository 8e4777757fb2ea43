#pragma once
// The privacy-mode cover of the live pages: an icon with a caption shown instead of the video while
// the camera is in privacy mode. Its background is the owner's to set.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class PrivacyView : public platform::ui::View {
 public:
  static std::shared_ptr<PrivacyView> initWithFrame(platform::ui::Rect frame);
  explicit PrivacyView(platform::ui::Rect frame);
  std::string className() const override { return "PrivacyView"; }

  std::shared_ptr<platform::ui::ImageView> privacyIcon;
  std::shared_ptr<platform::ui::Label> descriptLabel;
};
