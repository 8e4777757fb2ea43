#pragma once
// The end of the setup through a camera's own access point: the rejoin page asked the phone back
// to the home Wi-Fi; the run joins it, the page's next finds the camera on the home network and its
// cloud information opens the password page.
#include "AppRun.h"

namespace tessara::app {

StepOutcome setupAccessPointPasswordStep(AppRun& run);

}  // namespace tessara::app
