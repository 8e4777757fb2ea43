#pragma once
// The run's further steps through a camera's settings: the local camera's Wi-Fi page with its
// survey, straight from the camera on this network; the cloud camera's Wi-Fi row, which over the
// relay shows the reminder to be on the camera's network; and leaving the tablet's settings pages
// so the steps after them start from the content side's first page.
#include "AppRun.h"

namespace tessara::app {

// Lets running slides and posted work end (the run has no virtual clock), then lays the window out.
void settleFor(AppRun& run, int ms);

StepOutcome localWirelessStep(AppRun& run);
StepOutcome cloudWirelessRemindStep(AppRun& run);

// Back from the camera settings pages to the content side's first page, the hub's display closed
// (for the tablet, whose later steps open their pages there).
void leaveCameraSettings(AppRun& run);

}  // namespace tessara::app
