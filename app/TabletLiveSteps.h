#pragma once
// The tablet run's own live-page steps (TabletLiveSteps.cpp): a recorder channel opened from the
// tablet's channel list.
#include "AppRun.h"

namespace tessara::app {

StepOutcome tabletRecorderLiveStep(AppRun& run);

}  // namespace tessara::app
