// The render check of the wizard's last pages, drawn by the same code as the ui-render program:
// each screen on a phone and a tablet has the screen's size and real content and shows what it is
// about, and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Setup/SetupGallery.h"
#include "SetupFixture.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* shows;  // a text the screen shows (a localisation key or a literal)
};

class SetupRenderCheck : public ::testing::TestWithParam<std::tuple<Screen, bool>> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    // The PIN page's search binds the Bluetooth LE manager to the program's one radio.
    setuptest::testRadio();
  }
  void TearDown() override { Application::shared().reset(); }
};

TEST_P(SetupRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = SetupGallery::build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  const std::string text = platform::localizedString(screen.shows);
  EXPECT_TRUE(driver.findByText(text) ||
              (driver.hasAlert() && (driver.alertTitle() == text || driver.alertMessage() == text)))
      << screen.name << " lacks " << text << "\n"
      << driver.dump();
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), tablet ? 1024 : 320);
  EXPECT_EQ(img->pixelHeight(), tablet ? 768 : 568);
  EXPECT_GT(render::statsOf(*img).distinctColors, 20u) << "a blank or flat picture";
  const auto file =
      platform::paths::temporaryDirectory() / (std::string(screen.name) + (tablet ? "_iPad" : "") + ".png");
  ASSERT_TRUE(render::writePNG(*img, file.string()));
}

const Screen kScreens[] = {
    {"setup-password", "camera_setup"},
    {"setup-done-alert", "timezone_succeed"},
    {"setup-binding-alert", "account_binding_title"},
    {"setup-finish", "SETUP_COMPLETED_CONTENT"},
    {"setup-internettype", "Internet connection: Fail"},
    {"setup-form", "IP Address"},
    {"setup-wireless", "LABEL_WIRELESS_NETWORK"},
    {"setup-survey", "Home Net"},
    {"setup-survey-empty", "SITESURVEY_NO_WIFI"},
    {"setup-survey-key", "enter_password"},
    {"setup-manual-none", "Home Net"},
    {"setup-manual-wep", "CUSTOM_WIFI_SECURITY_WEP"},
    {"setup-manual-wpa", "CUSTOM_WIFI_SECURITY_WPA2"},
    {"setup-rejoin", "back_to_router_subtitle"},
    {"setup-close-ap", "close_ap"},
    {"setup-rejoin-error", "reset_camera_description"},
    {"setup-power-on", "power_cube"},
    {"setup-guide-ethernet", "plug_ethernet"},
    {"setup-guide-direct", "led_sub_title"},
    {"setup-guide-ble", "ble_qr_unplug_eth"},
    {"setup-ap-not-found", "ap_only_camera_not_detected_description"},
    {"setup-ble-on", "BLE_TURN_ON_BT_DESC"},
    {"setup-ble-pin", "TC-3000-77EE"},
    {"setup-qr-question", "find_qr"},
    {"setup-qr-scanning", "qr_setup"},
    {"setup-qr-scanfail", "POPUP_CONTENT_SCAN_FAIL"},
    {"setup-models", "TC-2100"},
    {"setup-versions", "find_hw"},
    {"setup-methods", "ble_option"},
    {"setup-wps", "find_wps"},
};

INSTANTIATE_TEST_SUITE_P(Screens, SetupRenderCheck, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()),
                         [](const auto& info) {
                           std::string n = std::string(std::get<0>(info.param).name) +
                                           (std::get<1>(info.param) ? "_tablet" : "_phone");
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
