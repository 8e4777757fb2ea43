#pragma once
// The device photo's option list (shown in a popover on tablets): take a snapshot as the photo
// and, when the phone holds a stored snapshot of the device, reset the photo to the default. A
// selection tells the handler the option's code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewController.h"

class IPCamSetting_DeviceImageOptionsVC : public platform::ui::TableViewController {
 public:
  // Option codes.
  static constexpr uint64_t kOptionReset = 0;
  static constexpr uint64_t kOptionSnapshot = 1;
  static constexpr uint64_t kOptionOther = 2;
  using ClickHandler = std::function<void(uint64_t option)>;

  IPCamSetting_DeviceImageOptionsVC(std::string mac, ClickHandler handler);
  static std::shared_ptr<IPCamSetting_DeviceImageOptionsVC> initWithMac(const std::string& mac, ClickHandler handler) {
    return std::make_shared<IPCamSetting_DeviceImageOptionsVC>(mac, std::move(handler));
  }
  std::string className() const override { return "IPCamSetting_DeviceImageOptionsVC"; }
  const std::string& mac() const { return _strMac; }

  void viewDidLoad() override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  ClickHandler _onDeviceImageOptionsClickHandler;
  std::string _strMac;
};
