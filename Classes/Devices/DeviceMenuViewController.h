#pragma once
// The phone's per-device menu: a grid of feature buttons (three per row) chosen from the device's
// group, state and features, then the maker's other applications that open the device. Every
// button opens another page or goes back; the menu's only device command stops a camera stream
// still running when it is shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"
#include "tessaraDeviceBaseViewController.h"

class DeviceListViewCell;

class DeviceMenuViewController : public tessaraDeviceBaseViewController,
                                 public CameraDelegate,
                                 public CameraMediaDelegate,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate {
 public:
  // Button codes the cells carry.
  enum Code : int64_t { kLive = 0, kRouter, kSetting, kSDCard, kRecorder, kFWUpgrade, kFWVersion, kRemove };
  static constexpr double kStopDelaySeconds = 0.1;
  static constexpr double kRowHeight = 107;

  // The local flag: a ":" in the dictionary's "mac" and no "korvono" mark a device found on the
  // local network.
  DeviceMenuViewController(std::string nibName, const platform::Value& device);
  std::string className() const override { return "DeviceMenuViewController"; }
  // {"device", "isLocalDevice", "connectType"}: without a flag the dictionary's "mac" decides.
  void setPageArguments(const platform::Value& arguments) override;

  std::vector<std::string> createFeatureArray() const;
  std::vector<std::string> createAppArray() const;
  // Header title keys of the sections and their rows, as last computed for showing.
  std::vector<std::pair<std::string, int64_t>> sections() const;
  const std::shared_ptr<platform::ui::TableView>& mainTable() const { return mainTable_; }
  const std::shared_ptr<DeviceListViewCell>& cell() const { return cell_; }

  // A feature button of one of this menu's own cells. The cells also post the application-wide
  // "featureButtonClick"; the menu does not answer that, so with two menus alive (a menu opened
  // from a live page reached from another menu) one tap opens one page.
  void featureButtonClick(platform::ui::Control& sender);
  // Opens what a code asks for (codes outside 0-7 do nothing).
  void openFeature(int64_t code);
  void stopVideo();
  void stopAudio();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  void onCameraDidReceiveData(const CameraResponseData&) override {}
  void didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte,
                        const platform::Value& param) override;
  void didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                         platform::media::AudioStreamBasicDescription format, const platform::Value& param) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }

 private:
  uint64_t cameraType() const { return isLocalDevice() ? 1 : 2; }
  std::string cameraKey() const;
  bool ownsApps() const;
  void push(const std::string& pageName, const platform::Value& arguments);
  void refreshName();
  void computeRows();
  // Makes the menu the answer of the feature buttons under the view.
  void answerOwnButtons(platform::ui::View& root);

  std::shared_ptr<platform::ui::TableView> mainTable_;
  std::shared_ptr<DeviceListViewCell> cell_;
  int64_t featureRows_ = 0, appRows_ = 0;
  bool bStopVideo_ = false, bStopAudio_ = false;
  bool shown_ = false;
};
