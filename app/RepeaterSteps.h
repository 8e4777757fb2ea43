#pragma once
// The run's step through a camera's Wi-Fi repeater (phone): the cloud camera whose model repeats
// Wi-Fi, its settings from its device menu, the extender row's repeater page switched on without
// applying it.
#include "AppRun.h"

namespace tessara::app {

StepOutcome cameraRepeaterStep(AppRun& run);

}  // namespace tessara::app
