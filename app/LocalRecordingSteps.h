#pragma once
// The run's steps through the demo camera's local recording (LocalRecordingSteps.cpp): the
// recording tab bar of the local service on the camera's timeline from the router's volume, then
// its camera list dropped (the tablet's end there), the storage settings of the camera read from
// it; then (phone) the when-full policy applied, the camera unpaired and the pairing road from
// the introduction through the trigger page's done and the success page to the local tab bar.
#include "AppRun.h"

namespace tessara::app {

StepOutcome localRecordingTimelineStep(AppRun& run);
StepOutcome localRecordingPickerStep(AppRun& run);
StepOutcome localRecordingPolicyStep(AppRun& run);
StepOutcome localRecordingFullStep(AppRun& run);
StepOutcome localRecordingApplyStep(AppRun& run);
StepOutcome localRecordingUnpairStep(AppRun& run);
StepOutcome localRecordingUnpairedStep(AppRun& run);
StepOutcome localRecordingIntroStep(AppRun& run);
StepOutcome localRecordingPairStep(AppRun& run);
StepOutcome localRecordingVolumeStep(AppRun& run);
StepOutcome localRecordingTypeStep(AppRun& run);
StepOutcome localRecordingTriggersStep(AppRun& run);
StepOutcome localRecordingDoneStep(AppRun& run);
StepOutcome localRecordingSuccessStep(AppRun& run);

}  // namespace tessara::app
