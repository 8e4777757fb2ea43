// The render check of the camera settings pages, drawn by the same code as the ui-render program:
// each screen on a phone and a tablet has the screen's size and real content, and shows what it is
// about (the sections, the privacy switch, the photo menu, the zone list, the name alert).
#include <gtest/gtest.h>

#include "Classes/CameraSettings/CameraSettingsGallery.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

// Builds each camera settings screen as a phone and as a tablet, looks for one text that
// identifies it and, where given, for the absence of another, then renders it and checks the
// image. The table of screens drives the parameterised test, and its length is also handed to the
// check of the gallery's own list, so a screen added to or removed from the gallery needs the same
// change in the table.
struct Screen {
  const char* name;
  const char* shows;   // a text the screen shows (a localisation key or a literal)
  const char* absent;  // a text it must not show, or null
};

using CameraSettingsRenderCheck = gallery_check::Check<std::tuple<Screen, bool>>;

// The window and the image are asserted because they are dereferenced afterwards. The text checks
// only record a failure, so the rendering is still checked when a text is wrong.
TEST_P(CameraSettingsRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = CameraSettingsGallery::gallery().build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  // A failure prints the driver's dump of the screen, which shows what was there in place of the
  // expected text.
  EXPECT_TRUE(gallery_check::showsText(driver, screen.shows)) << screen.name << " lacks " << screen.shows << "\n"
                                                              << driver.dump();
  if (screen.absent) {
    EXPECT_FALSE(driver.findByText(platform::localizedString(screen.absent))) << screen.name;
  }
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet);
  gallery_check::expectPNGReadsBack(*img, screen.name, tablet);
}

// Some rows work in pairs: the SMTP server row must be missing with Gmail and present with another
// provider. The two range screens show one temperature in both units, 10 × 9 / 5 + 32 = 50. Their
// degree sign is a literal of its own because a hexadecimal escape takes in all hex digits that
// follow, and the C or F of the unit would be read as part of it.
const Screen kScreens[] = {
    {"camsettings-root", "IPCAMSETVC_TITLE_ROW_MD", nullptr},
    {"camsettings-privacy", "privacy_mode", "IPCAMSETVC_TITLE_ROW_MD"},
    {"camsettings-z17", "timezone", nullptr},
    {"camsettings-photomenu", "LABEL_TAKE_SNAPSHOT_AS_PHOTO", nullptr},
    {"camsettings-timezone", "GMT+01:00", nullptr},
    {"camsettings-namealert", "IPCAMSETTING_MSG_INVALID_NAME_COMPOSITION", nullptr},
    {"camsettings-wifi", "guest net", "home"},
    {"camsettings-wifipassword", "enter_password", nullptr},
    {"camsettings-wifimanual", "wpa2_psk", nullptr},
    {"camsettings-wifiremind", "wifi_setting_reminding", nullptr},
    {"camsettings-ethernetoff", "disable_wifi_description", nullptr},
    {"camsettings-etherneton", "enable_wifi_description", nullptr},
    {"camsettings-repeater", "Home-Extender-2", nullptr},
    {"camsettings-repeatersecurity", "IPCAMSETREPEATERSECURITY_TITLE_ROW_WEP128", nullptr},
    {"camsettings-repeaterkey", "IPCAMSETREPEATERSECURITYKEY_TITLE_ROW_KEY", nullptr},
    {"camsettings-email", "Gmail", "IPCAMSETEMAILVC_TITLE_ROW_SMTPSERVER"},
    {"camsettings-emailother", "IPCAMSETEMAILVC_TITLE_ROW_SMTPSERVER", nullptr},
    {"camsettings-temperature", "IPCAMSETTDROOTVC_TITLE_ROW_TD_ENABLE", "temperature_range_title"},
    {"camsettings-temperatureon", "IPCAMSETTDROOTVC_TITLE_ROW_SETTINGRANGE_DETAIL", nullptr},
    {"camsettings-range",
     "10\xC2\xB0"
     "C",
     nullptr},
    {"camsettings-rangef",
     "50\xC2\xB0"
     "F",
     nullptr},
    {"camsettings-schedule", "IPCAMSETSCHEDULEVC_TITLE_ROW_CONTINUEENABLE", "IPCAMSETSCHEDULEVC_TITLE_ROW_REPEAT"},
    {"camsettings-scheduled", "IPCAMSETTING_SCHEDULERECORD_REPEAT_WEEKDAYS", nullptr},
    {"camsettings-scheduledays", "LBSTR_WEDNESDAY", nullptr},
    {"camsettings-scheduletime", "IPCAMSETSCHEDULEVC_TITLE_ROW_DURATION", nullptr},
    {"camsettings-motion", "IPCAMSETMDROOTVC_TITLE_ROW_RECORD_BY_MD", "motion_detection_pir_switch"},
    {"camsettings-motionpir", "motion_detection_pir_switch", nullptr},
    {"camsettings-activearea-orvel", "sensitivity", nullptr},
    {"camsettings-activearea-tavra", "clear_all", nullptr},
    {"camsettings-activearea-ganto", "65%", nullptr},
    {"camsettings-sound", "detection_level_title", nullptr},
    {"camsettings-soundlevel", "IPCAMSETTING_SDTHREDSHOLDVC_LABEL_DESCRIPTION", nullptr},
};

// The order in Combine matches the tuple the test unpacks, screen first and tablet second, and
// gives two runs for each row.
INSTANTIATE_TEST_SUITE_P(Screens, CameraSettingsRenderCheck,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()), [](const auto& info) {
                           // The name is made from the screen and the idiom together, since the
                           // screen alone would give its two runs the same name.
                           return gallery_check::testName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

TEST(CameraSettingsGalleryScreens, ListedAndUnknownRefused) {
  gallery_check::expectListedAndUnknownRefused(CameraSettingsGallery::gallery(), std::size(kScreens));
}

}  // namespace
