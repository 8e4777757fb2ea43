#pragma once
// The setup wizard's run steps after the sticker was read: the scan for the camera the code names,
// its password page, the sign-in a phone without an account needs inside the wizard, the binding,
// the finish page and the cloud list; and the camera's reset button for a later setup.
#include <cstdint>
#include <optional>
#include <string>

#include "AppRun.h"

namespace tessara::app {

StepOutcome qrSetupPasswordStep(AppRun& run);
StepOutcome qrSetupSignInStep(AppRun& run);
StepOutcome qrSetupFinishStep(AppRun& run);
StepOutcome qrSetupDoneStep(AppRun& run);

// The row of the device of the number in the hub's cloud list, if it is listed.
std::optional<int64_t> cloudListRow(AppRun& run, const std::string& number);
// The cloud list in its tab, scrolled to the row of the device of the number.
void showInCloudList(AppRun& run, const std::string& number);

// Presses the out-of-box camera's reset button (the home network's simulated camera): the password
// an earlier setup gave it is gone. An error text, or "" when the camera took it.
std::string pressSetupCameraReset(AppRun& run);

}  // namespace tessara::app
