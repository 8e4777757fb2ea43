#include "DetectionGallery.h"

#include <algorithm>
#include <cmath>

#include "IPCamSetting_DetectionRoot.h"
#include "IPCamSetting_MDActiveArea.h"
#include "IPCamSetting_SDThredsholdVC.h"
#include "platform/foundation/RunLoop.h"

using namespace platform::ui;
using platform::Value;

namespace detection_gallery {
namespace {

Value detectionDevice(const std::string& family, bool pir) {
  Value deviceFeature = Value::array({family, "SDCARD"});
  if (pir) deviceFeature.push_back("PIR");
  return Value{{"korvono", "TSDEMO01"},
               {"mac", "B0:C5:54:0D:E0:01"},
               {"name", "Front-door"},
               {"feature", Value::array({family, "MD", "SD", "SDCARD"})},
               {"device_feature", deviceFeature}};
}

// A porch as a camera sees it: sky, a house wall with a door and a window, the path.
std::shared_ptr<Image> snapshot() {
  constexpr int w = 320, h = 240;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b;
      if (y < 70) {
        r = static_cast<uint8_t>(120 + y);
        g = static_cast<uint8_t>(170 + y / 2);
        b = 230;
      } else if (y < 190) {
        const bool door = x > 130 && x < 185 && y > 95;
        const bool window = x > 40 && x < 100 && y > 95 && y < 145;
        r = door ? 110 : window ? 60 : static_cast<uint8_t>(200 - (x % 40 == 0 ? 40 : 0));
        g = door ? 60 : window ? 90 : 180;
        b = door ? 30 : window ? 140 : 150;
      } else {
        const bool path = std::abs(x - 158) < (y - 150);
        r = path ? 170 : 70;
        g = path ? 160 : static_cast<uint8_t>(120 + (x * 7 + y * 3) % 30);
        b = path ? 150 : 50;
      }
      const size_t i = (static_cast<size_t>(y) * w + x) * 3;
      rgb[i] = r;
      rgb[i + 1] = g;
      rgb[i + 2] = b;
    }
  return Image::fromRGB24(w, h, rgb);
}

void settle() {
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
}

}  // namespace

std::vector<std::string> screens() {
  return {"camsettings-motion",          "camsettings-motionpir",      "camsettings-activearea-orvel",
          "camsettings-activearea-tavra", "camsettings-activearea-ganto", "camsettings-sound",
          "camsettings-soundlevel"};
}

bool build(const std::string& screen, const std::shared_ptr<NavigationController>& nav, IPCamSettingData record) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return false;
  record.MD_isSetting = record.SD_isSetting = record.recorder_isSetting = true;
  record.MD_status = record.SD_status = true;
  record.MD_supportRecording = record.SD_supportRecording = true;
  record.MD_recordingStatus = true;
  record.MD_sensitivity = "65";
  record.MD_mask = "0000000110001100000000000";
  record.SD_DB = 70;
  if (screen == "camsettings-motion" || screen == "camsettings-motionpir") {
    auto md = std::make_shared<IPCamSetting_MDRootVC>();
    md->setPageArguments(Value{{"infoDict", detectionDevice("TAVRA", screen == "camsettings-motionpir")}});
    md->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(md, false);
    settle();
    if (screen == "camsettings-motion") md->NotificationChange();  // an edit: the panel comes up
  } else if (screen.rfind("camsettings-activearea-", 0) == 0) {
    std::string family = screen.substr(std::string("camsettings-activearea-").size());
    std::transform(family.begin(), family.end(), family.begin(), [](unsigned char c) { return std::toupper(c); });
    // The same area (the door and the path) in each family's own mask form.
    const std::vector<std::string> on = {"0", "0", "1", "0", "0", "0", "0", "1", "1", "0", "0", "0", "1",
                                         "1", "0", "0", "1", "1", "1", "0", "0", "1", "1", "1", "0"};
    IPCamSettingData r = record;
    if (auto text = motion_mask::encode(motion_mask::familyOf({family}), on)) r.MD_mask = *text;
    auto md = std::make_shared<IPCamSetting_MDRootVC>();
    md->setPageArguments(Value{{"infoDict", detectionDevice(family, false)}});
    md->setSettingData(std::make_shared<const IPCamSettingData>(r));
    nav->pushViewController(md, false);
    settle();
    nav->pushViewController(std::make_shared<IPCamSetting_MDActiveArea>(detectionDevice(family, false), r, snapshot()),
                            false);
  } else if (screen == "camsettings-sound") {
    auto sd = std::make_shared<IPCamSetting_SDRootVC>();
    sd->setPageArguments(Value{{"infoDict", detectionDevice("TAVRA", false)}});
    sd->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav->pushViewController(sd, false);
  } else {
    auto level = std::make_shared<IPCamSetting_SDThredsholdVC>(detectionDevice("TAVRA", false), record);
    nav->pushViewController(level, false);
    settle();
    // Live reports on both sides of the level (70): red above it, green at or below.
    for (int v : {42, 55, 63, 71, 78, 66, 58, 49, 61, 74, 82, 69, 57, 45, 52, 64, 77, 85, 72, 60, 51, 47, 59, 68})
      level->chart()->updateData(v);
  }
  return true;
}

}  // namespace detection_gallery
