#pragma once
// The root page of the tablet's detail navigation: the logo.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class ContentRootVC : public platform::ui::ViewController {
 public:
  // The display name of the baby-camera edition, which shows its own logo.
  static constexpr const char* kBabyEditionDisplayName = "Tessara Baby";

  ContentRootVC() : ViewController("ContentRootVC_iPad") {}
  std::string className() const override { return "ContentRootVC"; }
  // The layout "ContentRootVC_iPad" (registered once by the first page made).
  static void registerLayouts();

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) const override {
    return platform::ui::isLandscape(o);
  }
  std::shared_ptr<platform::ui::ImageView> imglogo() const { return imglogo_.lock(); }
  void setImglogo(const std::shared_ptr<platform::ui::ImageView>& v) { imglogo_ = v; }

 private:
  std::weak_ptr<platform::ui::ImageView> imglogo_;
};
