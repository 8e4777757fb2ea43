#pragma once
// The recording tab bar's settings tab: a short list of the service's functions. Cloud recording
// leads to subscribing more cameras and to deactivating subscribed ones; local recording to the
// camera picker in its four modes and to the recordings of cameras no longer bound to a recorder.
// The page only opens other pages and tells its delegate (the tab bar) which function was chosen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/BaseTableViewController.h"

// The settings tab reports the title of a chosen row to its tab bar.
class RecordingSettingViewDelegate {
 public:
  virtual ~RecordingSettingViewDelegate() = default;
  virtual void didSelectFunction(const std::string& /*title*/) {}
};

class RecordingSettingTableViewController : public BaseTableViewController, public RecordingDelegate {
 public:
  RecordingSettingTableViewController() : BaseTableViewController(platform::ui::TableViewStyle::Grouped) {}
  std::string className() const override { return "RecordingSettingTableViewController"; }

  // The tab bar owns this page: held weakly, so the pair never keeps itself alive.
  void setDelegate(std::weak_ptr<RecordingSettingViewDelegate> d) { _delegate = std::move(d); }
  std::weak_ptr<RecordingSettingViewDelegate> delegate() const { return _delegate; }
  // 0 cloud recording, any other value local recording; set before the page loads.
  void setRecordingType(uint64_t t) { recordingType_ = t; }
  uint64_t recordingType() const { return recordingType_; }
  const std::vector<std::string>& functions() const { return _arFunctions; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  // Only the unbound-camera list (263) is handled.
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;

 private:
  void push(const std::shared_ptr<platform::ui::ViewController>& page);

  std::vector<std::string> _arFunctions;
  std::weak_ptr<RecordingSettingViewDelegate> _delegate;
  uint64_t recordingType_ = 0;
};
