#pragma once
// The lower and upper limits of a camera's temperature detection and their unit (°C or °F): two
// unit buttons, two limit buttons, and a two-column picker (lower, upper) with Cancel and Done, in
// a popover on tablets and over a dimmed overlay on phones (Back disabled meanwhile). The page
// edits its own copy of the record and hands limits and unit to its opener at each Done; nothing
// goes to the camera from here. Limits outside the unit's list (a camera's own value, or a unit
// switch that leaves both equal) are brought into it, so the picker always has rows to show.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "platform/foundation/Value.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/ViewController.h"

class TDSettingDelegate {
 public:
  virtual ~TDSettingDelegate() = default;
  // The record's thresholds and unit are the ones to take.
  virtual void updateTDData(const IPCamSettingData& data) = 0;
};

class IPCamSetting_TDSetRange : public platform::ui::ViewController,
                                public platform::ui::PickerViewDataSource,
                                public platform::ui::PickerViewDelegate {
 public:
  IPCamSetting_TDSetRange(platform::Value infoDict, const IPCamSettingData& data);
  std::string className() const override { return "IPCamSetting_TDSetRange"; }

  std::weak_ptr<TDSettingDelegate> delegate;

  // (x − 32) × 5 / 9 into 0…45 for "C"; x × 9 / 5 + 32 into 32…113 for any other unit.
  static float unitConvert(float value, const std::string& toUnit);
  static const std::vector<std::string>& arrayCelsius();
  static const std::vector<std::string>& arrayFahrenheit();

  bool isCelsius() const;
  float valueLower() const { return valueLower_; }
  float valueUpper() const { return valueUpper_; }
  const IPCamSettingData& modifiedData() const { return modifiedData_; }
  const std::vector<std::string>& arrayLower() const { return arrayLower_; }
  const std::vector<std::string>& arrayUpper() const { return arrayUpper_; }
  const std::shared_ptr<platform::ui::Button>& btCelsius() const { return btCelsius_; }
  const std::shared_ptr<platform::ui::Button>& btFahrenheit() const { return btFahrenheit_; }
  const std::shared_ptr<platform::ui::Button>& btLower() const { return btLower_; }
  const std::shared_ptr<platform::ui::Button>& btUpper() const { return btUpper_; }
  // While open: the picker, its toolbar's buttons, and on phones the overlay.
  const std::shared_ptr<platform::ui::PickerView>& pickerTemperature() const { return pickerTemperature_; }
  const std::shared_ptr<platform::ui::View>& pickerView() const { return pickerView_; }
  const std::shared_ptr<platform::ui::PopoverController>& popover() const { return pop_setRange_; }
  const platform::ui::BarButtonItemPtr& doneItem() const { return doneItem_; }
  const platform::ui::BarButtonItemPtr& cancelItem() const { return cancelItem_; }
  bool isPickerOpen() const { return pickerTemperature_ != nullptr; }

  void onClickUnit();
  void onClickTemperatureButton();
  void DoneClick();
  void CancelClick();
  void hidePickerview();
  void onClickBackButton();

  int64_t numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 2; }
  int64_t numberOfRowsInComponent(platform::ui::PickerView&, int64_t component) override;
  std::string titleForRow(platform::ui::PickerView&, int64_t row, int64_t component) override;
  void didSelectRow(platform::ui::PickerView&, int64_t row, int64_t component) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

 private:
  const std::vector<std::string>& unitList() const;
  // Brings the limits into the unit's lists: the lower one into the lower column, the upper one
  // above the lower and within the list.
  void clampToLists();
  void buildColumns();
  void updateButtons();
  void updateLimitTitles();
  void closePicker();

  platform::Value m_infoDict;
  IPCamSettingData modifiedData_;
  float valueLower_ = 0, valueUpper_ = 0;
  std::vector<std::string> arrayLower_, arrayUpper_;
  std::shared_ptr<platform::ui::Button> btCelsius_, btFahrenheit_, btLower_, btUpper_;
  std::shared_ptr<platform::ui::PickerView> pickerTemperature_;
  std::shared_ptr<platform::ui::View> pickerView_;
  std::shared_ptr<platform::ui::PopoverController> pop_setRange_;
  platform::ui::BarButtonItemPtr doneItem_, cancelItem_;
};
