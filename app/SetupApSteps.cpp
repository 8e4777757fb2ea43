/*
 * Carries the setup from the page that asks for the home Wi-Fi to the camera's password page. It
 * joins the network the settings name for the demo, taps the page's next, then runs the main loop
 * until the password page is on top, an alert shows or 90 s pass. The join comes before the tap
 * because next looks for the camera on the home network. No password is typed here; a hook stored
 * in the run backs out of the wizard later.
 */
#include "SetupApSteps.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "SetupSteps.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;

// Null both without a navigation and while another page is on top, so a wait can poll it until the
// page arrives.
template <class Page>
std::shared_ptr<Page> setupApOnTop(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

std::string setupApAlertText(platform::ui::testing::Driver& driver) {
  return driver.hasAlert() ? " (alert \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\")" : "";
}

}  // namespace

StepOutcome setupAccessPointPasswordStep(AppRun& run) {
  run.screen = run.window;
  platform::ui::testing::Driver driver(run.window);
  auto guide = setupApOnTop<GuideConnectWifiViewCtrler>(run);
  if (!guide) return {false, "setup back home: no page asking to rejoin the home Wi-Fi"};
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  const std::string home = platform::stringValue(demo.value("home_wifi", Value::object()), "ssid");
  // Read before joinWifi replaces it, as the closing line names the network the phone left.
  const std::string left = run.joinedWifi().value_or("");
  // The wizard ends here for the run: the password page's back leaves it, the flag off, back on the
  // list (the camera keeps no password).
  run.afterScreen = [&run] {
    if (const std::string error = leaveWizardByBack(run); !error.empty())
      std::fprintf(stderr, "tessara: setup back home: leaving the wizard: %s\n", error.c_str());
  };
  // As the page asks: the phone back on the home Wi-Fi, then its next.
  run.joinWifi(home);
  if (!driver.tapBarButton(guide->navigationItem().rightBarButtonItem()))
    return {false, "setup back home: the page's next took no tap (" + driver.lastError() + ")"};
  std::shared_ptr<DevicePasswordSettingViewController> page;
  // An alert ends the wait early and leaves page null, so its text is reported at once instead of
  // after 90 s.
  platform::RunLoop::main().runUntil(
      [&] { return (page = setupApOnTop<DevicePasswordSettingViewController>(run)) != nullptr || driver.hasAlert(); },
      std::chrono::seconds(90));
  if (!page)
    return {false, "setup back home: no password page within 90 s (misses " +
                       std::to_string(guide->currentReScanCount()) + ")" + setupApAlertText(driver)};
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "setup back home: the password page's progress display stays up (" + shown + ")"};
  // The condition never holds: a plain pause of 500 ms with the main loop running.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  const auto found = run.hub->getSetupDeviceInfo();
  // A missing name or MAC shows as "?" and does not fail the step.
  const std::string name = found && found->name() ? *found->name() : std::string("?");
  const std::string mac = found && found->mac() ? *found->mac() : std::string("?");
  return shows("setup back home: the phone left \"" + left + "\" for the home Wi-Fi \"" + home +
                   "\" as the page asked; its next found " + name + " (" + mac +
                   ") on the home network and its cloud information opened the password page",
               {"DevicePasswordSettingViewController"});
}

}  // namespace tessara::app
