#pragma once
// The base page of the setup wizard's device pages and of the device password page: the record of
// the device being handled and the page's own progress display. Header only, so pages of other
// folders can derive from it without linking the wizard.
#include <memory>
#include <string>

#include "Classes/Core/DeviceWCPInfo.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

class WCPDeviceBaseViewController : public platform::ui::ViewController {
 public:
  WCPDeviceBaseViewController(std::string nibName, DeviceWCPInfo info)
      : ViewController(std::move(nibName)), deviceWCPInfo_(std::move(info)) {}
  std::string className() const override { return "WCPDeviceBaseViewController"; }

  const DeviceWCPInfo& deviceWCPInfo() const { return deviceWCPInfo_; }
  void setDeviceWCPInfo(DeviceWCPInfo info) { deviceWCPInfo_ = std::move(info); }
  const std::shared_ptr<platform::ui::ProgressHUD>& progressHUD() const { return progressHUD_; }
  void setProgressHUD(std::shared_ptr<platform::ui::ProgressHUD> hud) { progressHUD_ = std::move(hud); }

 private:
  DeviceWCPInfo deviceWCPInfo_;
  std::shared_ptr<platform::ui::ProgressHUD> progressHUD_;
};
