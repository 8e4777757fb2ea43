#pragma once
// Stand-ins of the recording settings tab and the recording introduction page until the
// subscription pages are built: each notes the calls it receives, so the tab bar's use of them
// can be seen, and shows a plain page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "platform/ui/ViewController.h"

// The settings tab reports a chosen function to its tab bar.
class RecordingSettingViewDelegate {
 public:
  virtual ~RecordingSettingViewDelegate() = default;
  virtual void didSelectFunction(int64_t function) = 0;
};

class RecordingSettingTableViewController : public platform::ui::ViewController, public StandIn {
 public:
  RecordingSettingTableViewController()
      : ViewController("RecordingSettingTableViewController"), StandIn("RecordingSettingTableViewController") {}
  std::string className() const override { return "RecordingSettingTableViewController"; }
  // The tab bar owns this page: held weakly.
  void setDelegate(std::weak_ptr<RecordingSettingViewDelegate> d) {
    delegate = std::move(d);
    record("setDelegate:");
  }
  void setRecordingType(uint64_t t) {
    recordingType = t;
    record("setRecordingType:" + std::to_string(t));
  }
  void loadView() override;

  std::weak_ptr<RecordingSettingViewDelegate> delegate;
  uint64_t recordingType = 0;
};

class RecordingIntroductionViewer : public platform::ui::ViewController, public StandIn {
 public:
  RecordingIntroductionViewer() : ViewController("RecordingIntroductionViewer"), StandIn("RecordingIntroductionViewer") {}
  std::string className() const override { return "RecordingIntroductionViewer"; }
  void setRecordingType(uint64_t t) {
    recordingType = t;
    record("setRecordingType:" + std::to_string(t));
  }
  void loadView() override;

  uint64_t recordingType = 0;
};
