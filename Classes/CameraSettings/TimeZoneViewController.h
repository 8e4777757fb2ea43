#pragma once
// The time zones one camera family knows, grouped under their GMT offset, with the camera's zone
// checked; a newly chosen zone is sent to the camera with Apply. The settings root also uses it
// unshown to name the camera's zone, and the setup wizard to send the phone's zone to a new camera.
//
// The table is resources/settings/timezone.json, which the simulated cameras read too: per family
// tag ("ORVEL", "TAVRA", "GANTO", "Z17") a list of groups {"Timezone": the offset as the ICU date
// pattern "ZZZZ" writes it, "Country": [{"Name", "Index", "Zones"}]}. "Index" is the family's own
// zone number (never 0, which the camera reads as "keep"); "Zones" lists the zone identifiers the
// entry stands for, so the phone's zone is found in summer and in winter alike.
//
// Main thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableViewController.h"

class TimeZoneViewController : public platform::ui::TableViewController,
                               public CameraDelegate,
                               public platform::ui::AlertViewDelegate,
                               public ArgumentsPage,
                               public CameraSettingGroupPage {
 public:
  // A bare page (the setup wizard's use).
  TimeZoneViewController();
  std::string className() const override { return "TimeZoneViewController"; }

  // The page of a device dictionary and a received record; none for a family without a page
  // ("Z17") or a dictionary without a known family tag in "feature".
  static std::shared_ptr<TimeZoneViewController> initWithInfoDict(const platform::Value& infoDict,
                                                                  const IPCamSettingData& data);
  // "ORVEL", "TAVRA", "GANTO" or "Z17", first found in that order; none otherwise.
  static std::optional<std::string> getDeviceModel(const platform::Value& features);
  // The family's groups from the table; an empty list when it cannot be read or lacks the family.
  static platform::Value timeZoneTable(const std::string& family);
  // The index for a phone zone: the entry listing the zone identifier; else the first group whose
  // label is the zone's "ZZZZ" label at the date, in it the first entry whose "Name" the identifier
  // contains or that contains it, else its first entry; else the family's first entry. None for an
  // empty list.
  static std::optional<int64_t> phoneZoneIndex(const platform::Value& groups, const std::string& zoneId,
                                               std::chrono::system_clock::time_point now);

  // ArgumentsPage and CameraSettingGroupPage: made by name, then given the dictionary and the record.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setSettingData(const std::shared_ptr<const IPCamSettingData>& data) override;
  void setSettingDelegate(std::weak_ptr<IPCamSettingDelegate> d) override { delegate = std::move(d); }

  // {"Country": the entry's "Name", "TimeZone": its group's label}, or null; the last group holding
  // the index wins. Sets the edited record's index to the entry's.
  platform::Value findTimeZoneDictionarywithIndex(int64_t index, bool scrollToRow);
  void setSysTimeZonetoDev(const std::string& key, const platform::Value& features,
                           std::weak_ptr<CameraDelegate> camDelegate);
  void loadTimeZoneFromFile();
  void cancelAll();
  void applyCancelClick();
  void onClickBackButton();
  void onControlPanelClick(const std::string& title);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return platform::ui::isPad(); }

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  const IPCamSettingData& originData() const { return _originData; }
  const IPCamSettingData& modifiedData() const { return _modifiedData; }
  const std::string& tessaraNO() const { return _tessaraNO; }
  const std::optional<std::string>& devModel() const { return _devModel; }
  const platform::Value& zones() const { return _arTimezone; }
  const std::shared_ptr<ControlPanel>& controlPanel() const { return _controlPanel; }
  // An apply went out and neither its answer nor a configuration time-out or error came since.
  bool isAwaitingApply() const { return _applyTimeouts.has_value(); }

  std::weak_ptr<IPCamSettingDelegate> delegate;

 private:
  void setInfoDict(const platform::Value& infoDict);
  const platform::Value* entryAt(int64_t section, int64_t row) const;
  bool isUnchanged() const { return _modifiedData.isEqualtoObj(_originData, "DATETIME"); }
  void askDiscard();

  platform::Value arguments_;
  platform::Value _arTimezone = platform::Value::array();
  IPCamSettingData _originData, _modifiedData;
  std::optional<std::string> _devModel;
  std::string _tessaraNO;
  bool m_clickBack = false;
  // The hub's time-out count when the last apply went out, until its answer: the hub's own
  // time-out told the user of that silence when the count moved since.
  std::optional<uint64_t> _applyTimeouts;
  std::shared_ptr<ControlPanel> _controlPanel;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Registers the settings pages with the hub's page maker.
void registerTimeZonePage();
