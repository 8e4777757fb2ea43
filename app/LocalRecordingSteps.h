#pragma once
// The run's steps through the demo camera's local recording (LocalRecordingSteps.cpp): the
// recording tab bar of the local service on the camera's timeline from the router's volume, then
// its camera list dropped, the storage settings of the camera read from it.
#include "AppRun.h"

namespace tessara::app {

StepOutcome localRecordingTimelineStep(AppRun& run);
StepOutcome localRecordingPickerStep(AppRun& run);
StepOutcome localRecordingPolicyStep(AppRun& run);

}  // namespace tessara::app
