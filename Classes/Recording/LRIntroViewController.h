#pragma once
// The introduction of local recording, shown modally inside the setup navigation: what recording
// onto a router or storage device offers (text by the account's site), "start" leading to the
// camera picker, and outside Europe a link back to recordings of cameras no longer paired.
#include <memory>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/SetupViewController.h"

class LRIntroViewController : public SetupViewController, public RecordingDelegate {
 public:
  LRIntroViewController();
  std::string className() const override { return "LRIntroViewController"; }

  void viewDidLoad() override;
  void clickPanelButton(int64_t index) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
};

// The page shown instead of the camera picker when no camera of the account could be paired; its
// link opens the list of models that can record locally.
class NoSupportDeviceViewController : public SetupViewController {
 public:
  NoSupportDeviceViewController() : SetupViewController("", "", std::nullopt) {}
  std::string className() const override { return "NoSupportDeviceViewController"; }

  void viewDidLoad() override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
};

// The end of the local recording setup: the pairing is written; "start" opens the local recording
// tab bar. There is no way back into the setup from here.
class LocalRecordingSuccessViewController : public SetupViewController {
 public:
  LocalRecordingSuccessViewController();
  std::string className() const override { return "LocalRecordingSuccessViewController"; }

  void viewDidLoad() override;
  void clickPanelButton(int64_t index) override;
};
