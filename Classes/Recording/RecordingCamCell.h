#pragma once
// A camera row of the local recording picker: cover picture, name, model and device number, and a
// status in one of four states (offline, online, firmware needed, upgrading).
#include <memory>
#include <string>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class RecordingCamCell : public PaddingTableViewCell {
 public:
  static constexpr int64_t kCoverTag = 999;
  RecordingCamCell();
  std::string className() const override { return "RecordingCamCell"; }
  // The layouts "RecordingCamCell" and "RecordingCamCell_iPad".
  static void registerLayouts();
  static std::shared_ptr<RecordingCamCell> loadFromLayout();

  void setCameraNameText(const std::string& name);
  void setModelNameText(const std::string& model);
  // 0 offline, 1 online, 2 firmware upgrade needed, 3 upgrading.
  void setDeviceStatusIcon(int state);
  int deviceStatus() const { return state_; }

  std::shared_ptr<platform::ui::View> coverImageView;
  std::shared_ptr<platform::ui::Label> cameraName, modelName, upgradeMessage;
  std::shared_ptr<platform::ui::ImageView> statusImageView;
  std::shared_ptr<platform::ui::View> normalBG, offlineBG, fwneedUpgradeBG;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator;

 private:
  int state_ = 1;
};
