#pragma once
// The run's steps through the demo camera's cloud recording pages (RecordingSteps.cpp), in the
// order of the run: the tab bar with its picker, the timeline, a clip, the event log, an event on
// the timeline, a deactivation and a new subscription back to the tab bar.
#include <memory>
#include <string>

#include "AppRun.h"
#include "platform/ui/NavigationController.h"

class DuduvEDITabBarController;

namespace tessara::app {

StepOutcome recordingTabsStep(AppRun& run);
StepOutcome recordingTimelineStep(AppRun& run);
StepOutcome recordingClipStep(AppRun& run);
StepOutcome recordingEventsStep(AppRun& run);
StepOutcome recordingEventStep(AppRun& run);
StepOutcome recordingDeactivateStep(AppRun& run);
StepOutcome recordingIntroductionStep(AppRun& run);
StepOutcome recordingTermsStep(AppRun& run);
StepOutcome recordingPlanStep(AppRun& run);
StepOutcome recordingAvailableStep(AppRun& run);
StepOutcome recordingBackStep(AppRun& run);

// The recording tab bar's tab of a page (DuduvEDITabBarController::kEventLog, kSettings, ...),
// touched where it is drawn: the phone's tab item, the tablet's toolbar button. "" or why not.
std::string tapRecordingTab(AppRun& run, DuduvEDITabBarController& tabs, int64_t tag);

// Closes a presented navigation of recording pages as a person does: the back item of each page
// on top, the first page's back dismissing it. "" or why it could not be closed.
std::string closeRecordingPages(AppRun& run, const std::shared_ptr<platform::ui::NavigationController>& nav);

// The camera picker's bar over the recording pages, touched where it is drawn: its camera list
// drops down, or goes up again when it shows. "" or why it could not be touched.
std::string tapRecordingPicker(AppRun& run, DuduvEDITabBarController& tabs);

}  // namespace tessara::app
