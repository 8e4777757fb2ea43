#pragma once
// The tablet page of a camera's SD-card recordings by date (page code 1 of the camera's page bar).
// It keeps its own copy of the device (the opener may empty its own) and addresses the camera by
// "korvono", or by "mac" when there is none; "password" is a local camera's device password.
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/ui/ViewController.h"

class SDPlayback_FirstLevelVC : public platform::ui::ViewController, public ArgumentsPage, public PageBarClient {
 public:
  static constexpr int64_t kPageCode = 1;
  SDPlayback_FirstLevelVC() : ViewController("SDPlayback_FirstLevelVC_Normal_iPad") {}
  std::string className() const override { return "SDPlayback_FirstLevelVC"; }

  // "infoDict": the device dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }

  const std::string& deviceKey() const { return key_; }
  uint64_t cameraType() const { return type_; }
  // Back to the live view through the list's page bar.
  void backToLiveView();

  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  platform::Value arguments_ = platform::Value::object();
  platform::Value device_ = platform::Value::object();
  std::string key_;
  uint64_t type_ = 2;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
};
