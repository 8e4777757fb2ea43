// The table of steps of a run, in the order the run goes through them; each flow's steps are in a
// file of their own (AppSteps.h and the step files' headers).
#include "AppSteps.h"

#include "AppRun.h"
#include "BleSetupSteps.h"
#include "CameraSettingsSteps2.h"
#include "LocalRecordingSteps.h"
#include "RecordingSteps.h"
#include "RepeaterSteps.h"
#include "RouterSteps2.h"
#include "SetupApSteps.h"
#include "SetupSteps.h"
#include "TabletLiveSteps.h"

namespace tessara::app {

namespace {

// Most steps belong to one idiom's run.
bool phoneOnly(const AppRun& run) {
  return !run.tablet;
}
bool tabletOnly(const AppRun& run) {
  return run.tablet;
}

}  // namespace

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"start", startStep, {}},
      {"whatsnew", whatsNewStep, [](const AppRun& r) { return r.window && whatsNewPage(r); }},
      {"signin", signInStep, {}},
      {"terms", termsStep, phoneOnly},
      {"list", deviceListStep, {}},
      {"live", liveStep, {}},
      {"fullscreen", tabletFullScreenStep, tabletOnly},
      {"fullscreen-back", tabletFullScreenBackStep, tabletOnly},
      {"multiview", tabletMultiViewStep, tabletOnly},
      {"multiview-back", tabletMultiViewBackStep, tabletOnly},
      {"menu", menuStep, phoneOnly},
      {"firmware", menuFirmwareStep, phoneOnly},
      {"removal", menuRemovalStep, phoneOnly},
      {"playback", playbackDaysStep, phoneOnly},
      {"playback-hours", playbackHoursStep, phoneOnly},
      {"playback-clips", playbackClipsStep, phoneOnly},
      {"playback-clip", playbackClipStep, phoneOnly},
      {"playback-settings", playbackSettingsStep, phoneOnly},
      {"firmware", firmwareStep, tabletOnly},
      {"removal", removalStep, tabletOnly},
      {"recorder-signin", recorderSignInStep, {}},
      {"recorder-channels", recorderChannelsStep, {}},
      {"recorder-live", recorderLiveStep, phoneOnly},
      {"recorder-live", tabletRecorderLiveStep, tabletOnly},
      {"back", recorderBackStep, {}},
      {"sddays", sdDaysStep, tabletOnly},
      {"sdhours", sdHoursStep, tabletOnly},
      {"sdclips", sdClipsStep, tabletOnly},
      {"clip", clipStep, {}},
      {"camsettings", cameraSettingsStep, tabletOnly},
      {"camsettings-timezone", timeZoneStep, tabletOnly},
      {"camsettings-activearea", activeAreaStep, tabletOnly},
      {"camsettings-soundlevel", soundLevelStep, tabletOnly},
      {"camsettings-temperature", temperatureStep, tabletOnly},
      {"camsettings-temperaturerange",
       [](AppRun& r) {
         StepOutcome o = temperatureRangeStep(r);
         r.afterScreen = [&r] { leaveCameraSettings(r); };
         return o;
       },
       tabletOnly},
      {"openurl", openURLStep, [](const AppRun& r) { return !r.openURL.empty(); }},
      {"push", pushStep, [](const AppRun& r) { return !r.push.is_null(); }},
      {"tablet", tabletSplitStep, {}},
      // Device lists.
      {"devices", deviceCellsStep, {}},
      {"emptylist", emptyListStep, {}},
      // A camera in Bluetooth LE setup from its QR state in the tablet's wizard, before the router
      // pages (a router restarting after its apply keeps the hub busy with its reads).
      {"tablet-setup-ble", bleSetupSurveyStep, tabletOnly},
      {"tablet-setup-ble-password", bleSetupPasswordStep, tabletOnly},
      {"local", localListStep, phoneOnly},
      {"locallive", localLiveStep, phoneOnly},
      {"locallive-wifi", localWirelessStep, phoneOnly},
      {"qrsetup", qrSetupStep, phoneOnly},
      {"qrsetup-password", qrSetupPasswordStep, phoneOnly},
      {"qrsetup-signin", qrSetupSignInStep, phoneOnly},
      {"qrsetup-finish", qrSetupFinishStep, phoneOnly},
      {"qrsetup-done", qrSetupDoneStep, phoneOnly},
      {"join", joinStep, phoneOnly},
      // The application menu and its pages.
      {"appmenu", appMenuStep, phoneOnly},
      {"settings", settingsStep, phoneOnly},
      {"profile", profileStep, phoneOnly},
      {"profile-settings", profileSettingsStep, phoneOnly},
      {"profile-saved", profileSavedStep, phoneOnly},
      {"profile-password", profilePasswordStep, phoneOnly},
      {"pushswitches", pushSwitchesStep, phoneOnly},
      {"about", aboutStep, phoneOnly},
      {"news", newsStep, phoneOnly},
      {"newsitem", newsItemStep, phoneOnly},
      {"otherapps", otherAppsStep, phoneOnly},
      // A camera's settings and time zone page (the tablet's come from the page bar after the clip).
      {"camsettings", cameraSettingsStep, phoneOnly},
      {"camsettings-timezone", timeZoneStep, phoneOnly},
      {"camsettings-activearea", activeAreaStep, phoneOnly},
      {"camsettings-soundlevel", soundLevelStep, phoneOnly},
      {"camsettings-temperature", temperatureStep, phoneOnly},
      {"camsettings-temperaturerange", temperatureRangeStep, phoneOnly},
      {"camsettings-wifiremind", cloudWirelessRemindStep, phoneOnly},
      {"camsettings-repeater", cameraRepeaterStep, phoneOnly},
      // The router's clients, opened from the cloud list's router.
      {"router-clients", routerClientsByTapStep, phoneOnly},
      {"router-client", routerClientStep, phoneOnly},
      {"router-status", routerStatusByTapStep, tabletOnly},
      {"router-device", routerDeviceStep, tabletOnly},
      {"router-settings", routerSettingsFromBarStep, tabletOnly},
      {"router-apply", routerSettingsApplyStep, tabletOnly},
      // The tablet's menu in the master column and its profile row (a hub of its own, signed in).
      {"profile", tabletProfileStep, tabletOnly},
      {"profile-settings", profileSettingsStep, tabletOnly},
      // The router's pages from the cloud list.
      {"router", routerByTapStep, phoneOnly},
      {"router-wifi", routerWifiStep, phoneOnly},
      {"router-notify", routerNotifyStep, phoneOnly},
      {"router-email", routerEmailStep, phoneOnly},
      {"router-apply", routerApplyAfterTapStep, phoneOnly},
      // A camera out of its box through its own access point, up to the rejoin page.
      {"setup-ap", setupAccessPointStep, phoneOnly},
      {"setup-ap-survey", setupAccessPointSurveyStep, phoneOnly},
      {"setup-ap-rejoin", setupAccessPointRejoinStep, phoneOnly},
      {"setup-ap-password", setupAccessPointPasswordStep, phoneOnly},
      // The camera set up from its power-on page to the cloud list.
      {"setup", setupPowerOnStep, phoneOnly},
      {"setup-guide", setupGuideStep, phoneOnly},
      {"setup-password", setupPasswordStep, phoneOnly},
      {"setup-bind", setupBindStep, phoneOnly},
      {"setup-finish", setupFinishStep, phoneOnly},
      {"setup-done", setupDoneStep, phoneOnly},
      // A camera in Bluetooth LE setup from its QR state: the survey over the radio, the password page.
      {"setup-ble", bleSetupSurveyStep, phoneOnly},
      {"setup-ble-password", bleSetupPasswordStep, phoneOnly},
      // The tablet's menu: the other applications and one's introduction page.
      {"otherapps", tabletOtherAppsStep, tabletOnly},
      {"otherapps-intro", otherAppsIntroStep, tabletOnly},
      // The tablet's wizard over the split view, from the master column's add-camera to the cloud.
      {"tablet-qrsetup", tabletQrSetupStep, tabletOnly},
      {"tablet-qrsetup-password", qrSetupPasswordStep, tabletOnly},
      {"tablet-qrsetup-signin", qrSetupSignInStep, tabletOnly},
      {"tablet-qrsetup-finish", qrSetupFinishStep, tabletOnly},
      {"tablet-qrsetup-done", tabletQrSetupDoneStep, tabletOnly},
      // The demo camera's cloud recording: tab bar, timeline, clip, events, deactivation and a new
      // subscription back on the tab bar.
      {"recording-tabs", recordingTabsStep, phoneOnly},
      {"recording-timeline", recordingTimelineStep, phoneOnly},
      {"recording-clip", recordingClipStep, phoneOnly},
      {"recording-events", recordingEventsStep, phoneOnly},
      {"recording-event", recordingEventStep, phoneOnly},
      {"recording-deactivate", recordingDeactivateStep, phoneOnly},
      {"recording-introduction", recordingIntroductionStep, phoneOnly},
      {"recording-terms", recordingTermsStep, phoneOnly},
      {"recording-plan", recordingPlanStep, phoneOnly},
      {"recording-available", recordingAvailableStep, phoneOnly},
      {"recording-back", recordingBackStep, phoneOnly},
      // The same camera's local recording on the router's volume: its timeline, the tab bar's camera
      // list, the camera's storage settings and a when-full change applied.
      {"local-recording", localRecordingTimelineStep, phoneOnly},
      {"local-recording-picker", localRecordingPickerStep, phoneOnly},
      // The tablet's local tab bar on the same timeline and its camera list.
      {"local-recording", localRecordingTimelineStep, tabletOnly},
      {"local-recording-picker", localRecordingPickerStep, tabletOnly},
      {"local-recording-policy", localRecordingPolicyStep, phoneOnly},
      {"local-recording-full", localRecordingFullStep, phoneOnly},
      {"local-recording-apply", localRecordingApplyStep, phoneOnly},
      {"local-recording-unpair", localRecordingUnpairStep, phoneOnly},
      {"local-recording-unpaired", localRecordingUnpairedStep, phoneOnly},
      {"local-recording-intro", localRecordingIntroStep, phoneOnly},
      {"local-recording-pair", localRecordingPairStep, phoneOnly},
      {"local-recording-volume", localRecordingVolumeStep, phoneOnly},
      {"local-recording-type", localRecordingTypeStep, phoneOnly},
      {"local-recording-triggers", localRecordingTriggersStep, phoneOnly},
      {"local-recording-done", localRecordingDoneStep, phoneOnly},
      {"local-recording-success", localRecordingSuccessStep, phoneOnly},
      // Last: the sign-out leaves the cloud tab on the sign-in page.
      {"signout", signOutStep, phoneOnly},
  };
  return table;
}

}  // namespace tessara::app
