#pragma once
// The weekdays of the recording schedule: seven rows, Sunday first, checked by the day mask (bit 0
// Sunday … bit 6 Saturday). Each tap flips its day and hands the new mask (decimal text) to the
// schedule page at once; there is no apply step here. Bits above Saturday are dropped by the
// first tap. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class RecordingSettingDelegate {
 public:
  virtual ~RecordingSettingDelegate() = default;
  virtual void updateScheduleDay(const std::string& mask) = 0;
};

class IPCamSetting_ScheduleRecordRepeat : public platform::ui::ViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate {
 public:
  IPCamSetting_ScheduleRecordRepeat(platform::Value infoDict, const IPCamSettingData& data);
  std::string className() const override { return "IPCamSetting_ScheduleRecordRepeat"; }

  std::weak_ptr<RecordingSettingDelegate> delegate;

  // The integer as `size` characters of "0" and "1", the highest bit first.
  static std::string getBitStringForNSInt(int64_t value, int size);
  // The text of "0" and "1" as an integer; biggerInLeft: the leftmost character is the highest bit.
  static int64_t getNSIntegerForBitString(const std::string& bits, bool biggerInLeft);
  bool isChecked(int64_t row) const;
  const IPCamSettingData& modifiedData() const { return modifiedData_; }
  const std::vector<std::string>& days() const { return m_arrayWeek; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return m_table; }
  void saveChanged(const platform::ui::IndexPath& ip);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 7; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }

 private:
  int64_t mask() const;

  platform::Value m_infoDict;
  std::string m_key;
  IPCamSettingData modifiedData_;
  std::vector<std::string> m_arrayWeek;
  std::shared_ptr<platform::ui::TableView> m_table;
};
