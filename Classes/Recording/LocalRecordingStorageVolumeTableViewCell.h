#pragma once
// A storage volume row: its name, the time left to record and, under one gigabyte, a note that it
// is too small; a bar of the used share; check marks on the left or right while selected. A volume
// under one gigabyte takes no touches.
#include <memory>
#include <string>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"

class LocalRecordingStorageVolumeTableViewCell : public PaddingTableViewCell {
 public:
  static constexpr double kOneGigabyteKB = 1048576;
  LocalRecordingStorageVolumeTableViewCell();
  std::string className() const override { return "LocalRecordingStorageVolumeTableViewCell"; }
  static void registerLayouts();
  static std::shared_ptr<LocalRecordingStorageVolumeTableViewCell> loadFromLayout();

  // 0 right check mark, 1 left check mark, anything else none.
  void setStyle(int style);
  void setVolumeNameText(const std::string& name);
  // Sizes in kilobytes as decimal texts.
  void setTotalSpaceInKByte(const std::string& total, const std::string& used, const std::string& threshold);
  void setSelected(bool selected, bool animated) override;
  void setFrame(const platform::ui::Rect& frame) override;

  std::shared_ptr<platform::ui::Label> volumeName, remainTime, remainSpace, rightCheckMark, leftCheckMark;
  std::shared_ptr<platform::ui::GradientProgressView> progress;

 private:
  void layoutBar();
  int style_ = 2;
};

// The recorder above its volumes: its picture, name and device number, 80 points high.
class LocalRecordingStorageVolumeSectionHeader : public platform::ui::View {
 public:
  static constexpr double kHeight = 80;
  explicit LocalRecordingStorageVolumeSectionHeader(platform::ui::Rect frame);
  std::string className() const override { return "LocalRecordingStorageVolumeSectionHeader"; }

  void setDeviceIconURL(const std::string& url);
  void setDeviceName(const std::string& name);
  void setTessaraNo(const std::string& number);
  void setPadding(float padding);
  void setFrame(const platform::ui::Rect& frame) override;

  std::shared_ptr<platform::ui::View> group;
  std::shared_ptr<platform::ui::View> icon;
  std::shared_ptr<platform::ui::Label> deviceName, tessaraNo;

 private:
  float padding_ = 0;
  platform::ui::Rect outer_;  // the frame before the side insets
};
