#pragma once
// The phone's reordering hint: the cloud list's table header while the user reorders.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class DeviceListSortingHintView : public platform::ui::View {
 public:
  static constexpr const char* kLayoutName = "DeviceListSortingHintView";
  explicit DeviceListSortingHintView(platform::ui::Rect frame = {}) : View(frame) {}
  std::string className() const override { return "DeviceListSortingHintView"; }
  // A view holding the first object of its layout.
  static std::shared_ptr<DeviceListSortingHintView> create();
  static void registerLayouts();

  const std::shared_ptr<platform::ui::Label>& lbPrompt() const { return lbPrompt_; }
  void setLbPrompt(std::shared_ptr<platform::ui::Label> l) { lbPrompt_ = std::move(l); }

 private:
  std::shared_ptr<platform::ui::Label> lbPrompt_;
};
