#pragma once
// The cloud recording camera selection. In list mode 0 (subscribe) it lists the account's cameras
// that can use cloud recording and are not subscribed; the user agrees to the terms, ticks cameras,
// picks a plan for each and checks out. In list mode 1 (deactivate) it lists the subscribed cameras
// and deactivates the ticked ones after a confirmation. Both end in one service change at the hub;
// a refused change shows the cloud's reason and leaves the list as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/ControlPanel.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "libs/TessaraServiceIntegrator/tsiCNVRService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

class DuduvEDISelectCam;
class DuduvEDIDeactivateData;

// One camera row of both lists, in one of four looks: normal, ticked, offline, firmware.
class DuduvEDICamCell : public PaddingTableViewCell {
 public:
  static constexpr double kHeight = 80;
  DuduvEDICamCell();
  std::string className() const override { return "DuduvEDICamCell"; }
  // The layouts "DuduvEDICamCell" and "DuduvEDICamCell_iPad".
  static void registerLayouts();
  static std::shared_ptr<DuduvEDICamCell> loadFromLayout();

  void setCameraNameText(const std::string& name);
  void setModelNameText(const std::string& model);
  void setSelectedCam(bool on);
  void setDeactivateCam(bool on);
  // 0 offline, 1 online, 2 needs a firmware upgrade, 3 upgrading.
  void setDeviceStatusIcon(int state);
  void selectedDev();
  void deactivateDev();
  // The look shown (one of the four background views).
  const std::shared_ptr<platform::ui::View>& look() const { return look_; }

  bool selected = false;
  std::shared_ptr<platform::ui::Label> cameraName, selectedCameraName, modelName, selectedModelName, eventType, cost,
      offlineCameraName, offlineModelName, upgradeCameraName, upgradeMessage;
  std::shared_ptr<platform::ui::Button> checkboxBtn;
  std::shared_ptr<platform::ui::View> normalBG, selectedBG, offlineBG, fwneedUpgradeBG;
  std::shared_ptr<platform::ui::View> coverImageView;
  std::shared_ptr<platform::ui::ImageView> statusImageView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator;

 private:
  void showLook(const std::shared_ptr<platform::ui::View>& bg);
  std::shared_ptr<platform::ui::View> look_;
};

// A camera row of a list: the reused one, or a new one from its layout whose check box calls the
// list's clickButton: (`made` tells which, so a list can bind more to a new row).
template <class List>
std::shared_ptr<DuduvEDICamCell> dequeueCnvrCell(platform::ui::TableView& tv, List& list, bool& made) {
  auto cell = std::dynamic_pointer_cast<DuduvEDICamCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  made = !cell;
  if (cell) return cell;
  cell = DuduvEDICamCell::loadFromLayout();
  std::weak_ptr<List> weak = std::static_pointer_cast<List>(list.shared_from_this());
  cell->checkboxBtn->addTarget(
      &list,
      [weak](platform::ui::Control& sender) {
        if (auto s = weak.lock()) s->clickButton(sender);
      },
      platform::ui::TouchUpInside, "clickButton:");
  return cell;
}

// Plan and billing texts of a camera, and the monthly amount its cycle adds to the total.
std::string cnvrPlanText(int64_t planType);
std::string cnvrCostText(int64_t billingCycle);
double cnvrMonthlyAmount(int64_t billingCycle);
// The camera's cover picture (its address, or the no-picture icon) in the cell's cover view.
void fillCnvrCover(DuduvEDICamCell& cell, const DeviceObject& camera);

// The subscribe list: data source and delegate of the camera table in list mode 0.
class DuduvEDICamListData : public platform::ui::TableViewDataSource,
                            public platform::ui::TableViewDelegate,
                            public platform::ui::AlertViewDelegate,
                            public std::enable_shared_from_this<DuduvEDICamListData> {
 public:
  static std::shared_ptr<DuduvEDICamListData> init();
  // Cloud cameras that could subscribe (service type 0).
  std::vector<std::shared_ptr<DuduvEDICam>> getDevData();
  double totalAmount() const;
  // Any camera ticked; shows or hides the owner's check-out panel accordingly.
  bool hadSelectedDevice();
  void clickButton(platform::ui::Control& sender);
  void openPlanPicker(int64_t row);

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return DuduvEDICamCell::kHeight;
  }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;

  std::weak_ptr<DuduvEDISelectCam> camListDelegate;
  std::vector<std::shared_ptr<DuduvEDICam>> deviceList;
  std::shared_ptr<DuduvEDICam> didSelectedCam;

 private:
  bool isUpgrading(const DuduvEDICam& cam) const;
};

// The plan picker of one ticked camera: one plan (the free event plan) to choose.
class DuduvEDIBillTableViewer : public platform::ui::TableViewController {
 public:
  using Handler = std::function<void(const std::shared_ptr<DuduvEDICam>&)>;
  DuduvEDIBillTableViewer(Handler handler);
  static std::shared_ptr<DuduvEDIBillTableViewer> initWithHandler(Handler handler);
  std::string className() const override { return "DuduvEDIBillTableViewer"; }
  void setCamIndex(int64_t i) { camIndex = i; }
  void setCamDataDelegate(std::weak_ptr<DuduvEDICamListData> d) { camDataDelegate = std::move(d); }
  void viewDidLoad() override;
  void onClickBackButton();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  std::weak_ptr<DuduvEDICamListData> camDataDelegate;
  int64_t camIndex = 0;
  std::vector<std::string> arSectionTitles;
  Handler billTableViewHandler;

 private:
  std::shared_ptr<DuduvEDICam> camera() const;
};

class DuduvEDISelectCam : public platform::ui::ViewController,
                          public RecordingDelegate,
                          public platform::ui::AlertViewDelegate {
 public:
  static constexpr int32_t kSubscribe = 0, kDeactivate = 1;
  static constexpr int64_t kFailedAlertTag = 2305;
  static constexpr const char* kTermsOfUsePath = "/Services/Terms_of_Use/en/Terms_of_Use.html";
  explicit DuduvEDISelectCam(int32_t listMode);
  // The layout "DuduvEDISelectCam" ("DuduvEDISelectCam_iPad" on tablets) in a list mode.
  static std::shared_ptr<DuduvEDISelectCam> initWithListMode(int32_t listMode);
  std::string className() const override { return "DuduvEDISelectCam"; }
  static void registerLayouts();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void checkoutAction();
  // One service record per ticked camera, in list order.
  std::vector<tsiCNVRService> getSelectedDevArray() const;
  void settingNoAvailableDeviceView();
  void showEula();
  static std::string getTermsOfUseUrl();
  void learnMoreLinkTapped();
  void onClickBackButton();
  void onClickDeactivateBackButton();
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;

  int32_t tableListMode = kSubscribe;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<DuduvEDICamListData> tableData;
  std::shared_ptr<DuduvEDIDeactivateData> deactivateData;
  std::shared_ptr<platform::ui::View> noAvailableDeviceView;
  std::shared_ptr<ControlPanel> controlPanel, freeTrialPanel;
  std::shared_ptr<platform::ui::View> deactivateTableHeader;
  std::shared_ptr<platform::ui::Label> deactivateLabel, learnMoreLabel, learnMoreLink, noAvailableLabel;
  // The alert asking to confirm a deactivation (kept for its answer).
  std::shared_ptr<platform::ui::AlertView> confirmAlert;

 private:
  void request();
  bool eulaShown_ = false;
};
