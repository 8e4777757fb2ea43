#pragma once
// Stand-ins of the local recording pages that the recording settings and the introduction open by
// class name until those pages are built: each notes the calls it receives, so their use can be
// seen, and shows a plain page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "platform/ui/ViewController.h"

// "LocalRecordingSelectDevice": the local recording camera picker, opened from its layout (the
// tablet's has "_iPad" appended) in a list mode: 0 pair, 1 unpair, 2 event triggers, 3 policy.
class LocalRecordingSelectDevicePage {
 public:
  virtual ~LocalRecordingSelectDevicePage() = default;
  virtual void initWithNibName(const std::string& layout, int32_t listMode) = 0;
};

// "NoSupportDeviceViewController": the page telling that no camera can use the service.
class NoSupportDevicePage {
 public:
  virtual ~NoSupportDevicePage() = default;
  virtual void initWithModel(const std::string& model, const std::string& hwVer,
                             const std::vector<std::string>& buttonTitles) = 0;
};

class LocalRecordingSelectDevice : public platform::ui::ViewController,
                                   public StandIn,
                                   public LocalRecordingSelectDevicePage {
 public:
  LocalRecordingSelectDevice() : ViewController("LocalRecordingSelectDevice"), StandIn("LocalRecordingSelectDevice") {}
  std::string className() const override { return "LocalRecordingSelectDevice"; }
  void initWithNibName(const std::string& layout, int32_t listMode) override {
    record("initWithNibName:" + layout + " withListMode:" + std::to_string(listMode));
  }
  void loadView() override { setView(placeholderView("LocalRecordingSelectDevice")); }
};

class NoSupportDeviceViewController : public platform::ui::ViewController, public StandIn, public NoSupportDevicePage {
 public:
  NoSupportDeviceViewController()
      : ViewController("NoSupportDeviceViewController"), StandIn("NoSupportDeviceViewController") {}
  std::string className() const override { return "NoSupportDeviceViewController"; }
  void initWithModel(const std::string& model, const std::string& hwVer,
                     const std::vector<std::string>& buttonTitles) override {
    record("initWithModel:" + model + " andHWVer:" + hwVer + " andBtnTitles:" + std::to_string(buttonTitles.size()));
  }
  void loadView() override { setView(placeholderView("NoSupportDeviceViewController")); }
};

// Opens one of the two local recording pages by class name (a page of the folder or its stand-in).
std::shared_ptr<platform::ui::ViewController> makeLocalRecordingSelectDevice(int32_t listMode);
std::shared_ptr<platform::ui::ViewController> makeNoSupportDevicePage();
