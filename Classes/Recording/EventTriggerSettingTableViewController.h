#pragma once
// The detections of a camera that can trigger recording (motion, sound, temperature), each leading
// to its camera settings page. On the local recording setup road it also carries the pairing
// configuration: "done" writes it to the camera, turns on e-mail notification for the camera and
// opens the success page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/BaseTableViewController.h"
#include "platform/ui/AlertView.h"

class EventTriggerSettingTableViewController : public BaseTableViewController,
                                               public CameraDelegate,
                                               public CameraMediaDelegate,
                                               public RecordingDelegate,
                                               public TessaraAccountDelegate,
                                               public platform::ui::AlertViewDelegate {
 public:
  static constexpr uint64_t kEvConfigTimeout = 1294, kEvConfigError = 1295, kEvConfigNotice = 1297,
                            kEvConfigDone = 1298;
  EventTriggerSettingTableViewController() : BaseTableViewController(platform::ui::TableViewStyle::Grouped) {}
  static std::shared_ptr<EventTriggerSettingTableViewController> init();
  std::string className() const override { return "EventTriggerSettingTableViewController"; }

  void setDevObj(std::shared_ptr<DeviceObject> d) { devObj_ = std::move(d); }
  void setConfig(std::shared_ptr<LocalRecordingConfig> c) { config_ = std::move(c); }
  const std::vector<std::string>& arEvents() const { return _arEvents; }
  bool isConfigDone() const { return isConfigDone_; }
  const std::shared_ptr<platform::ui::View>& failedView() const { return viewFailed_; }
  // What the detection pages are given about the camera.
  platform::Value infoDict() const;

  void viewDidLoad() override;
  void clickBack() override;
  void done();
  void refresh();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didIPCamSnapshot(const std::string& key, std::span<const uint8_t> snapshot,
                        const platform::Value& param) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;

 private:
  std::string number() const { return devObj_ ? devObj_->streamerTessaraNumber : std::string(); }
  void registerAsCameraDelegate();
  // The setup road's "done" as the right-hand button (again after a refresh that was answered).
  void showDoneButton();
  void requestConfig();
  void parse(const platform::Value& config);
  void showFailed();
  void pushDetectionPage(const std::string& name, std::shared_ptr<platform::ui::Image> snapshot);
  std::shared_ptr<platform::ui::View> hudHost();
  void turnOnEmailNotification();

  std::shared_ptr<DeviceObject> devObj_;
  std::shared_ptr<LocalRecordingConfig> config_;
  std::shared_ptr<IPCamSettingData> camSettingData_;
  std::vector<std::string> _arEvents;
  bool isConfigDone_ = false;
  bool noticeShown_ = false;
  bool waitingForSnapshot_ = false;
  std::shared_ptr<platform::ui::View> viewFailed_;
};
