#pragma once
// The local recording camera picker. Its list mode, fixed at creation, says what it is for: 0 pair
// a new camera (unpaired cameras; a tap leads to the volume page), 1 unpair a camera (after a
// warning), 2 a paired camera's event triggers, 3 a paired camera's storage settings. The list is
// fetched afresh from the hub each time the page comes into view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class RecordingCamCell;

// What the openers of the picker call on it when they make it by class name.
class LocalRecordingSelectDevicePage {
 public:
  virtual ~LocalRecordingSelectDevicePage() = default;
  virtual void initWithNibName(const std::string& layout, int32_t listMode) = 0;
};

class LocalRecordingSelectDevice : public platform::ui::ViewController,
                                   public LocalRecordingSelectDevicePage,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public platform::ui::AlertViewDelegate,
                                   public RecordingDelegate {
 public:
  static constexpr int32_t kPair = 0, kUnpair = 1, kEventTrigger = 2, kStoragePolicy = 3;
  LocalRecordingSelectDevice() : ViewController("LocalRecordingSelectDevice") {}
  std::string className() const override { return "LocalRecordingSelectDevice"; }
  static void registerLayouts();
  void initWithNibName(const std::string& layout, int32_t listMode) override;

  int32_t tableListMode() const { return tableListMode_; }
  const std::vector<std::shared_ptr<LocalRecordingDevObject>>& deviceList() const { return deviceList_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // The "cant_find_camera" strip (pair mode only).
  const std::shared_ptr<platform::ui::View>& footerStrip() const { return footer_; }

  // Shows cameras a caller already holds (a drawing of the page); the next appearance asks the hub.
  void showDevices(std::vector<std::shared_ptr<LocalRecordingDevObject>> list);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;

 private:
  void reloadDevices();
  void buildHeaderAndFooter();
  void push(const std::shared_ptr<platform::ui::ViewController>& page);
  std::vector<std::string> featuresOf(const std::string& number) const;

  int32_t tableListMode_ = kPair;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::View> footer_;
  std::vector<std::shared_ptr<LocalRecordingDevObject>> deviceList_;
  std::shared_ptr<LocalRecordingDevObject> tapped_;
};

// The openers of the local recording pages (the settings tab, the introductions): the picker in a
// list mode and the not-supported page, made by class name.
std::shared_ptr<platform::ui::ViewController> makeLocalRecordingSelectDevice(int32_t listMode);
std::shared_ptr<platform::ui::ViewController> makeNoSupportDevicePage();
// The local recording tab bar, in retrieve mode or not.
std::shared_ptr<platform::ui::ViewController> makeLocalRecordingTabBar(bool recover);
// The answer 263 (cameras with recordings but no pairing): the tab bar in retrieve mode pushed, or
// with none the "no_retrieve_videos" alert.
void pushRecoverTabBar(platform::ui::ViewController& from, const RecordingResponseData& data);
