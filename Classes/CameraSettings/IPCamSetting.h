#pragma once
// The camera settings page, in the least form the device lists and the device menu need of it: it
// keeps its own copy of the device dictionary (the opener may empty its own right after), addresses
// the camera by device number or, without one, by MAC, starts from the connection type the hub's
// camera configuration records, uses a "password" entry as a local camera's password, and serves
// the tablet page bar. The settings themselves come with the camera settings screens.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

class IPCamSetting : public platform::ui::ViewController, public ArgumentsPage, public PageBarClient {
 public:
  IPCamSetting();
  std::string className() const override { return "IPCamSetting"; }

  // {"nibName", "infoDict": device dictionary} (also "InfoDict", "tessaraDevice").
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) override { pageCTLDelegate_ = std::move(d); }
  void setM_pageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) { setPageCTLDelegate(std::move(d)); }

  const platform::Value& infoDict() const { return infoDict_; }
  // The camera's key and type: the device number (type 2), else the MAC (type 1).
  std::string cameraKey() const;
  uint64_t cameraType() const;
  // A local camera's password from the dictionary, if it has one.
  std::optional<std::string> devicePassword() const;
  int64_t lastConnType() const { return lastConnType_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  static constexpr uint64_t kPage = 3;

 private:
  platform::Value arguments_;
  platform::Value infoDict_ = platform::Value::object();
  std::weak_ptr<PageCTLDelegate> pageCTLDelegate_;
  int64_t lastConnType_ = 0;
};

// Registers the page with the hub's page maker.
void registerCameraSettingsPages();
