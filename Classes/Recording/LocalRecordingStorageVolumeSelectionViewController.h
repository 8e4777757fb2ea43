#pragma once
// Step two of the local recording setup: the volumes of every recorder of the account; the user
// picks the one the camera will record onto, and "next" hands a new pairing configuration to the
// recording type page. Without any recorder the right button is "exit", which ends the setup.
#include "LocalRecordingVolumeList.h"

class LocalRecordingStorageVolumeSelectionViewController : public LocalRecordingVolumeList {
 public:
  LocalRecordingStorageVolumeSelectionViewController()
      : LocalRecordingVolumeList("LocalRecordingStorageVolumeSelectionViewController") {}
  std::string className() const override { return "LocalRecordingStorageVolumeSelectionViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void next();
  void exit();
  // The right bar button as shown ("next" or "exit").
  std::shared_ptr<platform::ui::BarButtonItem> rightButton();

 protected:
  int64_t rowsPerVolume() const override { return 1; }
  int volumeCellStyle() const override { return 1; }

 private:
  void setRightButton(bool exitSetup);
};
