#pragma once
// The camera's temperature detection form: one switch (high and low detection follow it) and,
// while it is on, the row that opens the range page for the limits and their unit. Apply sends the
// thermal group once; the camera's confirmation refreshes both copies and goes to the opener when
// there is one (the recording screens open the page without a delegate). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting_GroupForm.h"
#include "Classes/CameraSettings/IPCamSetting_TDSetRange.h"

class IPCamSetting_TDRootVC : public IPCamSetting_GroupForm, public TDSettingDelegate {
 public:
  static constexpr const char* kGroup = "Thermal_Detect_Config";
  static constexpr const char* kRowEnable = "IPCAMSETTDROOTVC_TITLE_ROW_TD_ENABLE";
  static constexpr const char* kRowRange = "temperature_range_title";

  IPCamSetting_TDRootVC();
  std::string className() const override { return "IPCamSetting_TDRootVC"; }

  // The rows of a section, in order.
  std::vector<std::string> rowKeys(int64_t section) const;
  const std::vector<std::string>& sectionFooters() const { return m_sectionFootersList; }
  int64_t sectionTD() const { return m_SECTION_TD; }
  int64_t sectionTDSetting() const { return m_SECTION_TDSETTING; }
  const std::shared_ptr<platform::ui::Switch>& enableSwitch() const { return m_switch_TDEanble; }

  void parseAllThings() override;
  void applyAll() override;
  void onApply() override;
  void TDEnableChange();
  // Pushes the range page over the edited record.
  std::shared_ptr<IPCamSetting_TDSetRange> openRange();
  void updateTDData(const IPCamSettingData& data) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override;

 private:
  std::string footerKey(int64_t section) const;
  std::vector<std::string> m_sectionFootersList;
  std::vector<std::string> tdRows_, tdSettingRows_;
  std::shared_ptr<platform::ui::Switch> m_switch_TDEanble;
  int64_t m_SECTION_TD = -1, m_SECTION_TDSETTING = -1;
};

void registerTemperaturePages();
