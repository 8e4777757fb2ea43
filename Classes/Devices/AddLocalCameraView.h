#pragma once
// The local list's empty-list panel: the scanning / no-device text, the add-camera button and the
// prompt to join a Wi-Fi network. The view is the first object of the layout "AddLocalCameraView".
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class AddLocalCameraView : public platform::ui::View {
 public:
  static constexpr const char* kLayoutName = "AddLocalCameraView";
  // How far the button moves when the Wi-Fi prompt shows or hides.
  static constexpr double kWifiPromptShift = 40;

  explicit AddLocalCameraView(platform::ui::Rect frame = {}) : View(frame) {}
  std::string className() const override { return "AddLocalCameraView"; }
  // The panel of the layout, its texts set; the handler runs on each tap of the button.
  static std::shared_ptr<AddLocalCameraView> initWithOnAddCameraClickHandler(std::function<void()> handler);
  static void registerLayouts();

  // Shows or hides the Wi-Fi prompt, moving the button; asking for the state it has changes nothing.
  void showSwitchToWifiPrompt(bool show);
  // "PROMPT_NO_DEVICE" (YES) or "PROMPT_CAMERAS_SCANNING" (NO).
  void updateToNoDevice(bool noDevice);
  // The button's action: runs the handler when there is one.
  void onButtonAddCameraClick(platform::ui::Control* sender);
  // Re-centres the button on its title.
  void didMoveToSuperview() override;

  // Outlets of the layout.
  std::shared_ptr<platform::ui::Button> btAddCamera;
  std::shared_ptr<platform::ui::Label> lbNoCameraPrompt;
  std::shared_ptr<platform::ui::Label> lbSwitchToWifiPrompt;

 private:
  std::function<void()> onAddCameraClickHandler_;
};
