#pragma once
// The tablet's detail pane while the application menu is open and no row is chosen yet: a plain
// page whose content is all in its layout ("SettingHintVC_iPad").
#include "platform/ui/ViewController.h"

class SettingHintVC : public platform::ui::ViewController {
 public:
  SettingHintVC() : ViewController("SettingHintVC_iPad") {}
  std::string className() const override { return "SettingHintVC"; }
  // The layout "SettingHintVC_iPad" (registered with the account pages).
  static void registerLayouts();
  void loadView() override;
  void viewWillAppear(bool animated) override;
};
