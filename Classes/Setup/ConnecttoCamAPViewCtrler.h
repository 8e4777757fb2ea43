#pragma once
// The direct guide's way to the camera: the user joins the camera's own access point, and "next"
// looks for the camera there (a one-target discovery scan). The camera of the model found is the
// one in setup and the Wi-Fi survey opens for it; none gives an alert with a rescan, whose text
// says whether the model can also be set up over Ethernet. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"

class ConnecttoCamAPViewCtrler : public SetupViewController,
                                 public platform::ui::AlertViewDelegate,
                                 public WCPDelegate {
 public:
  static constexpr int64_t kTagNotFound = 2369;
  static constexpr double kScanSeconds = 45;
  static constexpr int64_t kScanType = 1;

  ConnecttoCamAPViewCtrler(std::string model, std::string hwVer, std::optional<std::vector<std::string>> titles);
  static std::shared_ptr<ConnecttoCamAPViewCtrler> initWithModel(const std::string& model, const std::string& hwVer,
                                                                 std::optional<std::vector<std::string>> titles);
  std::string className() const override { return "ConnecttoCamAPViewCtrler"; }

  const std::optional<DeviceWCPInfo>& currentDeviceWCPInfo() const { return currentDeviceWCPInfo_; }
  const platform::Value& qigType() const { return qigType_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void onClickNextButton();
  void onClickBackButton();
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<ConnecttoCamAPViewCtrler> self();
  std::optional<DeviceWCPInfo> currentDeviceWCPInfo_;
  platform::Value qigType_;
};
