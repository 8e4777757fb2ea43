#pragma once
// Step three of the local recording setup: the recording type (continuous recording is the one
// offered); "next" hands the pairing configuration on to the event trigger page.
#include <cstdint>
#include <memory>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/UIKit/BaseTableViewController.h"

class LocalRecordingTypeCtrler : public BaseTableViewController {
 public:
  LocalRecordingTypeCtrler() : BaseTableViewController(platform::ui::TableViewStyle::Grouped, "LocalRecordingTypeCtrler") {}
  std::string className() const override { return "LocalRecordingTypeCtrler"; }

  void setConfig(std::shared_ptr<LocalRecordingConfig> c) { config_ = std::move(c); }
  void setDevObj(std::shared_ptr<DeviceObject> d) { devObj_ = std::move(d); }
  int64_t selectedRecordingType() const { return selectedRecordingType_; }
  void setSelectedRecordingType(int64_t t) { selectedRecordingType_ = t; }
  const std::shared_ptr<LocalRecordingConfig>& config() const { return config_; }

  void viewDidLoad() override;
  void next();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 44; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  int64_t selectedRecordingType_ = 0;
  std::shared_ptr<LocalRecordingConfig> config_;
  std::shared_ptr<DeviceObject> devObj_;
};

// A choice row's text: "✓" before the text of the chosen row, a wide space before the others, so
// the texts line up.
std::string markedChoiceText(const std::string& text, bool chosen);
