#pragma once
// One step of a model's quick install guide of one guide type: the step's picture with its step
// number over it, the step's text and, on the direct and Bluetooth LE guides, a line about the
// device's LED. "next" opens the following step; "ready" on the last step starts the guide's way to
// the device: the camera's access point (direct), Bluetooth LE (switched on, then the PIN page or,
// with the QR code's PIN, the Wi-Fi survey), or a discovery scan on the home network that finds the
// device and opens its password page. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class QIGViewController : public platform::ui::ViewController,
                          public platform::ui::AlertViewDelegate,
                          public WCPDelegate {
 public:
  static constexpr const char* kLayoutName = "QIGViewController";
  static constexpr int64_t kTagFailed = 2367;
  static constexpr double kScanSeconds = 45;
  static constexpr int64_t kScanType = 2;
  // Guide types of the feature file.
  enum : uint64_t { kEthernet = 1, kPowerLine = 2, kDirect = 3, kWPS = 4, kOutfit = 5, kPower = 6, kBLE = 7 };

  QIGViewController(std::function<void(bool)> finishHandler, std::string model, std::string hwVer, int64_t index,
                    uint64_t type);
  static std::shared_ptr<QIGViewController> initWithFinishHandler(std::function<void(bool)> finishHandler,
                                                                  const std::string& model, const std::string& hwVer,
                                                                  int64_t index, uint64_t type);
  // Render seam: a page with the given step keys, as the feature file would give them.
  static std::shared_ptr<QIGViewController> initWithSteps(std::function<void(bool)> finishHandler,
                                                          const std::string& model, const std::string& hwVer,
                                                          int64_t index, uint64_t type, std::vector<std::string> steps);
  std::string className() const override { return "QIGViewController"; }
  static void registerLayouts();

  const std::string& model() const { return model_; }
  const std::string& hwVer() const { return hwVer_; }
  uint64_t type() const { return type_; }
  int64_t index() const { return index_; }
  const std::vector<std::string>& dataArray() const { return dataArray_; }
  const std::optional<DeviceWCPInfo>& currentDevice() const { return currentDevice_; }
  double contentWidth() const;
  // The step's elements (none when the step has no such element).
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::ui::View>& pictureView() const { return picture_; }
  const std::shared_ptr<platform::ui::View>& overlayView() const { return overlay_; }
  const std::shared_ptr<platform::ui::Label>& subTitleLabel() const { return subTitle_; }
  const std::shared_ptr<platform::ui::Label>& stepLabel() const { return stepText_; }
  bool isLastStep() const;

  void getDataArray();
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  void onClickBackButton();
  void onClickNextButton();
  void onClickReadyButton();
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<QIGViewController> self();
  void buildStep();
  void startBLE(bool checkTop);
  void failed();

  std::function<void(bool)> finishHandler_;
  std::string model_, hwVer_;
  int64_t index_ = 0;
  uint64_t type_ = 0;
  std::vector<std::string> dataArray_;
  std::optional<DeviceWCPInfo> currentDevice_;
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::View> picture_, overlay_;
  std::shared_ptr<platform::ui::Label> subTitle_, stepText_;
};
