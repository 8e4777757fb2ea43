#pragma once
// The run's further steps through a camera's settings: the local camera's Wi-Fi page with its
// survey, straight from the camera on this network; the cloud camera's Wi-Fi row, which over the
// relay shows the reminder to be on the camera's network; and the tablet's settings pages left back
// to the settings page by their back buttons.
#include "AppRun.h"

namespace tessara::app {

// Lets running slides and posted work end (the run has no virtual clock), then lays the window out.
void settleFor(AppRun& run, int ms);

StepOutcome localWirelessStep(AppRun& run);
StepOutcome cloudWirelessRemindStep(AppRun& run);

// Back from the camera settings' inner pages to the settings page by their back buttons, the hub's
// display closed (the tablet's settings page shows no back: it stays until a person leaves it from
// the master column or the application starts anew).
void leaveCameraSettings(AppRun& run);

}  // namespace tessara::app
