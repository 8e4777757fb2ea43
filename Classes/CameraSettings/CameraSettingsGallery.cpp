#include "CameraSettingsGallery.h"

#include <algorithm>

#include "IPCamSetting.h"
#include "TimeZoneViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A camera that reports every group, as the gallery's record holds them.
IPCamSettingData fullRecord(bool privacy) {
  IPCamSettingData r;
  r.MD_isSetting = r.SD_isSetting = r.thermal_isSetting = r.repeater_isSetting = r.timeZone_isSetting = true;
  r.LED_isSetting = true;
  r.MD_status = true;
  r.SD_status = false;
  r.repeater_status = true;
  r.repeater_APExtendName = "1";
  r.repeater_APSSID = "Home-Extender";
  r.LED_status = "on";
  r.privacy_status = privacy;
  r.timeZone_index = 117;
  return r;
}

Value device(const std::string& family) {
  Value features = Value::array({family, "MD", "SD", "WIFI", "PTZ", "LED", "STATUS", "PRIVACY"});
  return Value{{"korvono", "TSDEMO01"},
               {"mac", "B0:C5:54:0D:E0:01"},
               {"name", "Front-door"},
               {"feature", features},
               {"device_feature", Value::array()}};
}

}  // namespace

std::vector<std::string> CameraSettingsGallery::screens() {
  return {"camsettings-root",      "camsettings-privacy",  "camsettings-z17",
          "camsettings-photomenu", "camsettings-timezone", "camsettings-namealert"};
}

std::shared_ptr<Window> CameraSettingsGallery::build(const std::string& screen, bool tablet) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return nullptr;
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) {
    app.setScreenSize({768, 1024});
    app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  }
  const Size size = tablet ? Size{1024, 768} : Size{320, 568};
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::white());
  auto page = std::make_shared<IPCamSetting>();
  page->setPageArguments(Value{{"nibName", tablet ? "IPCamSetting_iPad" : "IPCamSetting"},
                               {"infoDict", device(screen == "camsettings-z17" ? "Z17" : "TAVRA")}});
  // The application's own navigation (its blue bar under the white titles).
  auto nav = tessaraBaseNavigationController::create(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  const IPCamSettingData record = fullRecord(screen == "camsettings-privacy");
  page->setCamSettingData(record);
  page->setCamSettingModifyData(record);
  page->parseAllThings();
  page->table()->reloadData();
  if (screen == "camsettings-photomenu") {
    page->onImageTapped();
  } else if (screen == "camsettings-namealert") {
    page->isValidName("Front door");
  } else if (screen == "camsettings-timezone") {
    auto zones = TimeZoneViewController::initWithInfoDict(page->infoDict(), record);
    nav->pushViewController(zones, false);
    platform::RunLoop::main().runUntilIdle();
    // A zone chosen: the check mark moves and the Apply and Cancel panel comes up.
    zones->tableView()->selectRowAtIndexPath(IndexPath::forRow(0, 11), false, TableViewScrollPosition::None);
    zones->didSelectRowAtIndexPath(*zones->tableView(), IndexPath::forRow(0, 11));
  }
  // Transitions and the panel's slide end on the virtual clock.
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> CameraSettingsGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  Application::shared().reset();
  return img;
}
