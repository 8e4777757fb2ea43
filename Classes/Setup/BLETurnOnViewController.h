#pragma once
// The Bluetooth LE road's first page when the phone's Bluetooth is off: it asks the user to switch
// it on, and "next" goes on only once it is on (to the PIN page, or straight to the Wi-Fi survey
// when the QR code carried the device's PIN). Main thread only.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class BLETurnOnViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kLayoutName = "BLETurnOnViewController";
  static constexpr int64_t kTagNotReady = 2305;

  explicit BLETurnOnViewController(std::string nibName = {});
  // With the idiom's layout.
  static std::shared_ptr<BLETurnOnViewController> create();
  std::string className() const override { return "BLETurnOnViewController"; }
  static void registerLayouts();

  // Outlets.
  const std::shared_ptr<platform::ui::Label>& imgDescriptLB() const { return imgDescriptLB_; }
  const std::shared_ptr<platform::ui::ImageView>& ivBackground() const { return ivBackground_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  void onClickBackButton();
  void onClickNextButton();

 private:
  std::shared_ptr<platform::ui::Label> lbImgDescript_, imgDescriptLB_;
  std::shared_ptr<platform::ui::ImageView> ivImgDescript_, ivBackground_;
};

namespace setupwizard {

// The page after a Bluetooth LE guide with Bluetooth on: the Wi-Fi survey, which finds and unlocks
// the device itself, when the QR code gave its PIN; otherwise the PIN page.
std::shared_ptr<platform::ui::ViewController> nextBluetoothPage();

}  // namespace setupwizard
