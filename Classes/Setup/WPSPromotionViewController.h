#pragma once
// The wizard's WPS question, shown before the setup methods when the model has a WPS guide: does
// the router have a WPS button? The panel's "no" answers 0 and "yes" answers 1 to the creator's
// handler, which opens what follows.
#include <functional>
#include <memory>
#include <string>

#include "Classes/UIKit/SetupViewController.h"

class WPSPromotionViewController : public SetupViewController {
 public:
  static constexpr const char* kLayoutName = "WPSPromotionViewController";

  WPSPromotionViewController(std::string model, std::string hwVer, std::function<void(int64_t)> handler);
  // The layout name is not used: the page is a setup step page.
  static std::shared_ptr<WPSPromotionViewController> initWithNibName(const std::string& nibName,
                                                                     const std::string& model, const std::string& hwVer,
                                                                     std::function<void(int64_t)> handler);
  std::string className() const override { return "WPSPromotionViewController"; }
  static void registerLayouts() {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void clickPanelButton(int64_t index) override;
  void onClickBackButton();

 private:
  std::function<void(int64_t)> onWPSPromotionSelectedHandler_;
};
