#pragma once
// The add-camera row both lists put into their last row: its look comes from the layout
// "DeviceListAddCameraView" ("DeviceListAddCameraView_iPad" on tablets).
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class DeviceListAddCameraView : public platform::ui::View {
 public:
  static constexpr const char* kLayoutName = "DeviceListAddCameraView";
  // Base initialisation only (no layout).
  explicit DeviceListAddCameraView(platform::ui::Rect frame = {}) : View(frame) {}
  std::string className() const override { return "DeviceListAddCameraView"; }
  // A view holding the first object of its layout; lbPrompt is the layout's prompt label.
  static std::shared_ptr<DeviceListAddCameraView> create();
  static void registerLayouts();

  const std::shared_ptr<platform::ui::Label>& lbPrompt() const { return lbPrompt_; }
  void setLbPrompt(std::shared_ptr<platform::ui::Label> l) { lbPrompt_ = std::move(l); }

 private:
  std::shared_ptr<platform::ui::Label> lbPrompt_;
};
