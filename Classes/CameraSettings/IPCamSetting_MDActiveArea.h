#pragma once
// The motion detection's active area: a 5 x 5 grid over a snapshot of the camera, read from the
// camera's mask text in its family's form and written back in that form when the user leaves (only
// when a cell changed), and the sensitivity on a slider. Hands both to the motion form through
// MDSettingDelegate; sends nothing itself. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/CameraSettings/MotionDetectionView.h"
#include "Classes/CameraSettings/MotionMask.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class IPCamSetting_MDActiveArea : public platform::ui::ViewController {
 public:
  IPCamSetting_MDActiveArea(const platform::Value& infoDict, const IPCamSettingData& record,
                            std::shared_ptr<platform::ui::Image> snapshot);
  std::string className() const override { return "IPCamSetting_MDActiveArea"; }

  std::weak_ptr<MDSettingDelegate> delegate;

  const IPCamSettingData& modifiedData() const { return modifiedData_; }
  const std::shared_ptr<MotionDetectionView>& mdView() const { return m_mdView; }
  const std::shared_ptr<platform::ui::Slider>& slider() const { return m_sensitivitySlider; }
  const std::shared_ptr<platform::ui::Label>& percentageLabel() const { return m_lbSensitivityPercentage; }
  const std::shared_ptr<platform::ui::Button>& clearAllButton() const { return m_btn_ClearAll; }
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return m_imageView; }
  const std::vector<std::string>& maskArray() const { return m_maskArray; }
  motion_mask::Family family() const { return family_; }

  void SliderChanged();
  void ClearAll();
  // Back: the mask written where a cell changed, both values to the delegate, then the pop.
  void onBack();
  void saveMDData();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

 private:
  platform::Value m_infoDict;
  std::string m_tessaraNO;
  std::shared_ptr<platform::ui::Image> m_snapshotImage;
  std::shared_ptr<platform::ui::Label> m_titleLabel, m_sensitivityLabel, m_lbSensitivityPercentage;
  std::shared_ptr<platform::ui::ImageView> m_imageView;
  std::shared_ptr<MotionDetectionView> m_mdView;
  std::shared_ptr<platform::ui::Button> m_btn_ClearAll;
  std::shared_ptr<platform::ui::Slider> m_sensitivitySlider;
  IPCamSettingData modifiedData_;
  std::vector<std::string> m_maskArray;
  int32_t m_Wnum = 0, m_Hnum = 0;
  motion_mask::Family family_ = motion_mask::Family::None;
};
