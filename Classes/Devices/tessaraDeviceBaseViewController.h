#pragma once
// The base of every page that shows one device: its own copy of the device dictionary, whether the
// device is addressed by MAC on the local network, and the tunnel connection type the opener saw.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

// The device dictionary among a page's arguments: under the initialiser's name ("tessaraDevice",
// "InfoDict", "infoDict") or "device"; a dictionary without any of them is the device itself.
platform::Value deviceArgument(const platform::Value& arguments);

class tessaraDeviceBaseViewController : public platform::ui::ViewController, public ArgumentsPage {
 public:
  tessaraDeviceBaseViewController(std::string nibName, const platform::Value& device);
  std::string className() const override { return "tessaraDeviceBaseViewController"; }

  const platform::Value& dicDevice() const { return dicDevice_; }
  bool isLocalDevice() const { return isLocalDevice_; }
  virtual void setIsLocalDevice(bool local) { isLocalDevice_ = local; }
  int64_t connectType() const { return connectType_; }
  void setConnectType(int64_t type) { connectType_ = type; }

  // Merges a camera's configuration answer: a "NAME" answer renames the page's device when the
  // device is a camera of the cloud list. YES when a name was set.
  bool updateDeviceStatus(const platform::Value& configuration);

  // Opened by name: {"tessaraDevice": dictionary, "isLocalDevice": bool, "connectType": number}.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }

 protected:
  virtual void deviceDidChange() {}
  platform::Value dicDevice_ = platform::Value::object();
  std::shared_ptr<platform::ui::ProgressHUD> progressHUD_;

 private:
  platform::Value arguments_;
  bool isLocalDevice_ = false;
  int64_t connectType_ = 0;
};
