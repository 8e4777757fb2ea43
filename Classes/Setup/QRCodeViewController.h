#pragma once
// The first page of the setup wizard, the QR-code scanner: in this least form a page under its
// layout name ("QRCodeViewController", tablets "QRCodeViewController_iPad") with the scanner's
// frame and prompt; the local device list opens it after the hub entered the setup flow.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class QRCodeViewController : public platform::ui::ViewController {
 public:
  // nibName: the layout; empty takes the idiom's.
  explicit QRCodeViewController(std::string nibName = {});
  static std::shared_ptr<QRCodeViewController> initWithNibName(const std::string& nibName);
  std::string className() const override { return "QRCodeViewController"; }
  void loadView() override;
  void viewDidLoad() override;
};

// Registers the wizard's pages with the hub's page table.
void registerSetupPages();
