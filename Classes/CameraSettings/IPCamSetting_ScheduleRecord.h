#pragma once
// The camera's SD-card recording form: recording on or off, continuous or scheduled, the weekdays
// of the schedule (its own page) and the daily start and stop time (the time view in its row).
// Apply sends the whole recorder group with one request; the camera's confirmation refreshes both
// copies and goes to the opener. No settings page offers this form today; one that does passes
// the device dictionary and its working record. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting_GroupForm.h"
#include "Classes/CameraSettings/IPCamSetting_ScheduleRecordRepeat.h"
#include "Classes/CameraSettings/ScheduleDurationView.h"

class IPCamSetting_ScheduleRecord : public IPCamSetting_GroupForm,
                                    public ScheduleDurationViewDelegate,
                                    public RecordingSettingDelegate {
 public:
  static constexpr const char* kSection = "IPCAMSETSCHEDULEVC_TITLE_SECTION_SCHEDULE";
  static constexpr const char* kRowEnable = "IPCAMSETSCHEDULEVC_TITLE_ROW_ENABLE";
  static constexpr const char* kRowContinue = "IPCAMSETSCHEDULEVC_TITLE_ROW_CONTINUEENABLE";
  static constexpr const char* kRowRepeat = "IPCAMSETSCHEDULEVC_TITLE_ROW_REPEAT";
  static constexpr const char* kRowDuration = "IPCAMSETSCHEDULEVC_TITLE_ROW_DURATION";

  IPCamSetting_ScheduleRecord();
  std::string className() const override { return "IPCamSetting_ScheduleRecord"; }

  // The localisation key of a day mask's summary (weekend only, both, weekdays only, no day).
  static std::string summaryKey(const std::string& maskText);
  const std::vector<std::string>& rowKeys() const { return rows_; }
  std::string rowValue(const std::string& key) const;
  int64_t sectionSchedule() const { return m_SECTION_SCHEDULE; }
  const std::shared_ptr<platform::ui::Switch>& enableSwitch() const { return m_switch_Enable; }
  const std::shared_ptr<platform::ui::Switch>& continueSwitch() const { return m_switch_ContinueEanble; }
  const std::shared_ptr<ScheduleDurationView>& durationView() const { return m_durationView; }

  void parseAllThings() override;
  void applyAll() override;
  void onApply() override;
  void applyCancelClick(platform::ui::Control* sender) override;
  void RecordEnableChange();
  void ContinueEnableChange();
  std::shared_ptr<IPCamSetting_ScheduleRecordRepeat> openRepeat();
  void updateScheduleDay(const std::string& mask) override;
  void onDurationChanged() override;

  void viewDidLoad() override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  void afterEdit();
  std::vector<std::string> rows_;
  platform::Value m_sectDict_Schedule = platform::Value::object();
  std::shared_ptr<platform::ui::Switch> m_switch_Enable, m_switch_ContinueEanble;
  std::shared_ptr<ScheduleDurationView> m_durationView;
  int64_t m_SECTION_SCHEDULE = -1;
};

void registerSchedulePages();
