#pragma once
// What a paired camera does when its volume is full. With the camera's pairing configuration the
// page offers "continue_and_overwrite" (0) and "stop_recording" (1) and applies a change at once
// through the panel; the configuration itself changes only once the camera has taken it. Without
// a configuration it lists four notification thresholds (1-4) and sends nothing.
#include <cstdint>
#include <functional>
#include <memory>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/BaseTableViewController.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/ui/AlertView.h"

class LocalRecordingStorageFullSolutionCtrler : public BaseTableViewController,
                                                public platform::ui::AlertViewDelegate,
                                                public RecordingDelegate {
 public:
  using Handler = std::function<void(uint64_t code)>;
  static constexpr int64_t kTagCancelQuestion = 2309;

  LocalRecordingStorageFullSolutionCtrler(std::shared_ptr<LocalRecordingConfig> config, uint64_t type, Handler handler);
  static std::shared_ptr<LocalRecordingStorageFullSolutionCtrler> initWithConfig(
      std::shared_ptr<LocalRecordingConfig> config, uint64_t type, Handler handler);
  std::string className() const override { return "LocalRecordingStorageFullSolutionCtrler"; }

  uint64_t solutionType() const { return _solutionType; }
  uint64_t prevSolutionType() const { return _prevSolutionType; }
  bool isModified() const { return _solutionType != _prevSolutionType; }
  const std::shared_ptr<ControlPanel>& controlPanel() const { return _controlPanel; }
  const std::vector<std::shared_ptr<platform::ui::View>>& failedViews() const { return failedViews_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void clickBack() override;
  void apply();
  void cancel();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 44; }
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;

 private:
  void send();
  void showPanelIfModified();
  void askCancelQuestion();
  void leave();

  uint64_t _solutionType = 0, _prevSolutionType = 0;
  std::shared_ptr<LocalRecordingConfig> _lrConfig;
  // The configuration as sent: the shared one changes only when the camera confirmed it.
  std::shared_ptr<LocalRecordingConfig> sent_;
  bool isLocalRecording = false;
  Handler _onSelectStopHandler;
  std::shared_ptr<ControlPanel> _controlPanel;
  std::shared_ptr<platform::ui::TableViewCell> _lastSelectedCell;
  bool willPopViewController = false;
  bool appeared_ = false;
  std::vector<std::shared_ptr<platform::ui::View>> failedViews_;
};
