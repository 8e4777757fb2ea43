// The render check of the wizard's last pages, drawn by the same code as the ui-render program:
// each screen on a phone and a tablet has the screen's size and real content and shows what it is
// about, and passes the layout check.
#include <gtest/gtest.h>

#include "Classes/Setup/SetupGallery.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "SetupFixture.h"
#include "support/GalleryCheck.h"

using namespace platform::ui;

namespace {

struct Screen {
  const char* name;
  const char* shows;  // a text the screen shows (a localisation key or a literal)
};

class SetupRenderCheck : public gallery_check::Check<std::tuple<Screen, bool>> {
 protected:
  void SetUp() override {
    gallery_check::Check<std::tuple<Screen, bool>>::SetUp();
    // The PIN page's search binds the Bluetooth LE manager to the program's one radio.
    setuptest::testRadio();
  }
};

TEST_P(SetupRenderCheck, ScreenSizeRealContentAndItsSubject) {
  const auto [screen, tablet] = GetParam();
  auto window = SetupGallery::gallery().build(screen.name, tablet);
  ASSERT_TRUE(window);
  platform::ui::testing::Driver driver(window);
  EXPECT_TRUE(gallery_check::showsText(driver, screen.shows)) << screen.name << " lacks " << screen.shows << "\n"
                                                              << driver.dump();
  auto img = render::renderView(*window, 1);
  ASSERT_TRUE(img);
  gallery_check::expectRealScreen(*img, tablet);
  gallery_check::expectPNGReadsBack(*img, screen.name, tablet);
}

// The view lies whole inside each of its ancestors, up to the window: nothing clips it away.
bool shownWhole(const View& v) {
  const Point o = v.toWindow({0, 0});
  const Rect r{o.x, o.y, v.bounds().width(), v.bounds().height()};
  for (const View* a = v.superview().get(); a; a = a->superview().get()) {
    const Point ao = a->toWindow({0, 0});
    if (r.x() < ao.x - 0.5 || r.y() < ao.y - 0.5 || r.x() + r.width() > ao.x + a->bounds().width() + 0.5 ||
        r.y() + r.height() > ao.y + a->bounds().height() + 0.5)
      return false;
  }
  return true;
}

class SurveyRowsShown : public SetupRenderCheck {};

// Each network row shows its signal picture (and its lock when the network has one) at the row's
// right end, and the survey's refresh button is on the screen, on tablets as on phones.
TEST_P(SurveyRowsShown, SignalLockAndRefreshInsideTheirRows) {
  const bool tablet = std::get<1>(GetParam());
  auto window = SetupGallery::gallery().build("setup-survey", tablet);
  ASSERT_TRUE(window);
  window->layoutIfNeeded();
  platform::ui::testing::Driver driver(window);
  const auto cells = driver.findAllOf<WirelessListCell>();
  ASSERT_EQ(cells.size(), 4u) << driver.dump();
  size_t locks = 0;
  for (const auto& cell : cells) {
    ASSERT_TRUE(cell->signalImageView && cell->needPasswordImageView);
    EXPECT_TRUE(shownWhole(*cell->signalImageView)) << cell->ssidLabel->text();
    const Point signal = cell->signalImageView->toWindow({0, 0});
    const Point cellOrigin = cell->toWindow({0, 0});
    // At the right end: within the last 60 points of the row.
    EXPECT_GT(signal.x, cellOrigin.x + cell->bounds().width() - 60) << cell->ssidLabel->text();
    if (!cell->needPasswordImageView->isHidden()) {
      ++locks;
      EXPECT_TRUE(shownWhole(*cell->needPasswordImageView)) << cell->ssidLabel->text();
      EXPECT_LT(cell->needPasswordImageView->toWindow({0, 0}).x, signal.x);
    }
  }
  EXPECT_EQ(locks, 3u);
  auto refresh = driver.findByTestId("site-survey-refresh");
  ASSERT_TRUE(refresh);
  EXPECT_TRUE(shownWhole(*refresh));
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, SurveyRowsShown,
                         ::testing::Combine(::testing::Values(Screen{"setup-survey", "Home Net"}), ::testing::Bool()),
                         [](const auto& info) { return std::get<1>(info.param) ? "tablet" : "phone"; });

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
    {"setup-manual-wep", "wep"},
    {"setup-manual-wpa", "wpa2_psk"},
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

INSTANTIATE_TEST_SUITE_P(Screens, SetupRenderCheck,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()), [](const auto& info) {
                           return gallery_check::testName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

TEST(SetupGalleryScreens, ListedAndUnknownRefused) {
  gallery_check::expectListedAndUnknownRefused(SetupGallery::gallery(), std::size(kScreens));
}

}  // namespace
