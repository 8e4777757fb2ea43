#pragma once
// The gallery's motion and sound detection screens: the motion form with and without PIR, the
// active area over a snapshot for each camera family, the sound form and the level chart with bars
// on both sides of the level.
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "platform/ui/NavigationController.h"

namespace detection_gallery {
std::vector<std::string> screens();
// Pushes the screen's pages onto the navigation; false for a screen that is not one of these.
bool build(const std::string& screen, const std::shared_ptr<platform::ui::NavigationController>& nav,
           IPCamSettingData record);
}  // namespace detection_gallery
