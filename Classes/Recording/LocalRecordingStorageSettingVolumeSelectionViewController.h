#pragma once
// A paired camera's storage settings: the recorder and volume it records onto and, under each
// volume, what the camera does when the volume is full ("when_storage_full"), which leads to the
// storage-full page. A failed answer covers the page with the connection-failed sheet until a
// refresh succeeds.
#include "LocalRecordingVolumeList.h"

class LocalRecordingStorageSettingVolumeSelectionViewController : public LocalRecordingVolumeList {
 public:
  LocalRecordingStorageSettingVolumeSelectionViewController()
      : LocalRecordingVolumeList("LocalRecordingStorageSettingVolumeSelectionViewController") {}
  std::string className() const override { return "LocalRecordingStorageSettingVolumeSelectionViewController"; }

  static constexpr int32_t numberOfCellsInEveryVolume = 2;
  // The camera's pairing; none until it arrived.
  const std::shared_ptr<LocalRecordingConfig>& config() const { return config_; }
  // The connection-failed sheets shown so far (a new one at each failure).
  const std::vector<std::shared_ptr<platform::ui::View>>& failedViews() const { return failedViews_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void refresh();

 protected:
  int64_t rowsPerVolume() const override { return numberOfCellsInEveryVolume; }
  int volumeCellStyle() const override { return 2; }
  std::shared_ptr<platform::ui::TableViewCell> extraCell(platform::ui::TableView&, const Volume&) override;

 private:
  void showTable();

  std::shared_ptr<LocalRecordingConfig> config_;
  std::vector<std::shared_ptr<platform::ui::View>> failedViews_;
};
