#pragma once
// The tablet detail pane's page for an empty list: the add-camera hint with an arrow towards the
// list for the local list, the recorder text without arrow for the cloud list.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class WithoutDeviceHintViewController : public platform::ui::ViewController, public NoDeviceHintPage {
 public:
  static constexpr const char* kLayoutName = "WithoutDeviceHintViewController";
  WithoutDeviceHintViewController();
  std::string className() const override { return "WithoutDeviceHintViewController"; }
  static void registerLayouts();
  // Chooses the text (and the arrow) by isLocal.
  void viewDidLoad() override;

  void setIsLocal(bool local) override { isLocal_ = local; }
  bool isLocal() const override { return isLocal_; }

  const std::shared_ptr<platform::ui::ImageView>& ivArrow() const { return ivArrow_; }
  void setIvArrow(std::shared_ptr<platform::ui::ImageView> v) { ivArrow_ = std::move(v); }
  const std::shared_ptr<platform::ui::Label>& lbHint() const { return lbHint_; }
  void setLbHint(std::shared_ptr<platform::ui::Label> l) { lbHint_ = std::move(l); }

 private:
  std::shared_ptr<platform::ui::ImageView> ivArrow_;
  std::shared_ptr<platform::ui::Label> lbHint_;
  bool isLocal_ = false;
};
