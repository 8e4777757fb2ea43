#pragma once
// The wizard's last page: setup is complete. Done finishes at once when the cloud list handed over
// already shows the bound device online with a private port and a password; otherwise the page
// asks the cloud for the device again, 3 s after each answer, at most ten times, and then finishes
// saying the device is bound but not yet online. The completion handler decides where to go.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

class SetupFinishViewController : public SetupViewController, public TessaraAccountDelegate {
 public:
  static constexpr double kCheckIntervalSeconds = 3;
  static constexpr uint64_t kMaxChecks = 10;

  SetupFinishViewController(const DeviceWCPInfo& info, platform::Value devList);
  static std::shared_ptr<SetupFinishViewController> initWithWCPInfo(const DeviceWCPInfo& info,
                                                                    const platform::Value& devList);
  std::string className() const override { return "SetupFinishViewController"; }

  void setCompletionBlock(std::function<void(bool)> block) { completionBlock_ = std::move(block); }
  // The bound device's cloud number (from its cloud information): what the page asks for until a
  // list entry matched.
  void setBoundTessaraNo(std::string number) { boundTessaraNo_ = std::move(number); }
  uint64_t retryCout() const { return retryCout_; }
  const std::optional<platform::Value>& serverInfo() const { return serverInfo_; }
  bool hasPendingCheck() const { return rTimer_ && rTimer_->isValid(); }
  bool isFinished() const { return finished_; }
  // Whether the last ending found the device ready (false: bound, not yet online).
  bool endedReady() const { return endedReady_; }

  void viewDidLoad() override;
  void clickBackButton();
  void clickNextButton();
  void onTimeCheck();
  bool checkDeviceReady(const platform::Value& list);
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;

 private:
  std::shared_ptr<SetupFinishViewController> self();
  void scheduleCheck();
  void finish(bool ready);

  DeviceWCPInfo bindingWCPInfo_;
  platform::Value updatedList_;
  std::optional<platform::Value> serverInfo_;
  std::string boundTessaraNo_;
  uint64_t retryCout_ = 0;
  std::shared_ptr<platform::Timer> rTimer_;
  std::function<void(bool)> completionBlock_;
  bool polling_ = false;
  bool finished_ = false;
  bool endedReady_ = false;
};
