#pragma once
// The steps of the run's flows, by the file that holds them; app/AppSteps.cpp puts them in order.
// The step files of later flows (recording, set-up by QR code and Bluetooth LE, the router's taps,
// ...) have headers of their own.
#include <memory>
#include <string>

#include "AppRun.h"

class LiveStreamPage;
class NewFeatureVC;

namespace tessara::app {

// StartSteps.cpp: the launch, the what-is-new pages, the sign-in and terms, the entry points.
StepOutcome startStep(AppRun& run);
StepOutcome whatsNewStep(AppRun& run);
StepOutcome signInStep(AppRun& run);
StepOutcome termsStep(AppRun& run);
StepOutcome openURLStep(AppRun& run);
StepOutcome pushStep(AppRun& run);
// The what-is-new page a first start presents over the screen, while it is there.
std::shared_ptr<NewFeatureVC> whatsNewPage(const AppRun& run);
// The terms page's Agree, when the cloud asked for it: "" or the line's ", the terms agreed ...".
std::string agreeToTerms(AppRun& run);

// DeviceListSteps.cpp: the cloud list after the sign-in, the list cells, the empty local list.
StepOutcome deviceListStep(AppRun& run);
StepOutcome deviceCellsStep(AppRun& run);
StepOutcome emptyListStep(AppRun& run);

// LiveSteps.cpp: a camera's live page; the tablet's full screen and multi view.
StepOutcome liveStep(AppRun& run);
StepOutcome tabletFullScreenStep(AppRun& run);
StepOutcome tabletFullScreenBackStep(AppRun& run);
StepOutcome tabletMultiViewStep(AppRun& run);
StepOutcome tabletMultiViewBackStep(AppRun& run);
// The phone live panel's information overlay opened by a touch on its info button, after two ticks
// of its rate figures: what it shows ("" without the panel or ticks); `error` names a control a
// person could not touch.
std::string touchedPanelRates(AppRun& run, const std::shared_ptr<LiveStreamPage>& page, std::string& error);

// DevicePageSteps.cpp: the phone's device menu, firmware and removal pages.
StepOutcome menuStep(AppRun& run);
StepOutcome menuFirmwareStep(AppRun& run);
StepOutcome menuRemovalStep(AppRun& run);
StepOutcome firmwareStep(AppRun& run);
StepOutcome removalStep(AppRun& run);

// RecorderSteps.cpp: the recorder's sign-in, channels, a channel's live page, and back.
StepOutcome recorderSignInStep(AppRun& run);
StepOutcome recorderChannelsStep(AppRun& run);
StepOutcome recorderLiveStep(AppRun& run);
StepOutcome recorderBackStep(AppRun& run);

// PlaybackSteps.cpp: the SD card's recordings (phone's list, tablet's pages) and a clip played.
StepOutcome playbackDaysStep(AppRun& run);
StepOutcome playbackHoursStep(AppRun& run);
StepOutcome playbackClipsStep(AppRun& run);
StepOutcome playbackClipStep(AppRun& run);
StepOutcome playbackSettingsStep(AppRun& run);
StepOutcome sdDaysStep(AppRun& run);
StepOutcome sdHoursStep(AppRun& run);
StepOutcome sdClipsStep(AppRun& run);
StepOutcome clipStep(AppRun& run);

// LocalListSteps.cpp: the local list of a new user, its live page, set-up and join; the tablet's split.
StepOutcome localListStep(AppRun& run);
// The phone as a new user has it: the application launched anew, the account it signs in signed
// out through the menu, the local list's scan of the home network answered. "" or why not.
std::string relaunchAsNewUser(AppRun& run);
StepOutcome localLiveStep(AppRun& run);
StepOutcome qrSetupStep(AppRun& run);
StepOutcome joinStep(AppRun& run);
StepOutcome tabletSplitStep(AppRun& run);

// AppMenuSteps.cpp: the application menu and its pages, the sign-out.
StepOutcome appMenuStep(AppRun& run);
StepOutcome settingsStep(AppRun& run);
StepOutcome profileStep(AppRun& run);
StepOutcome profileSettingsStep(AppRun& run);
StepOutcome profileSavedStep(AppRun& run);
StepOutcome profilePasswordStep(AppRun& run);
StepOutcome tabletProfileStep(AppRun& run);
// The signed-in account signed out as a person does: the cloud list's settings button (on a phone
// its tab first), the menu's settings row, the settings page's sign-out. "" or why not.
std::string signOutThroughMenu(AppRun& run);
StepOutcome pushSwitchesStep(AppRun& run);
StepOutcome aboutStep(AppRun& run);
StepOutcome newsStep(AppRun& run);
StepOutcome newsItemStep(AppRun& run);
StepOutcome otherAppsStep(AppRun& run);
StepOutcome tabletOtherAppsStep(AppRun& run);
StepOutcome otherAppsIntroStep(AppRun& run);
StepOutcome signOutStep(AppRun& run);
// The phone started and signed in with the demo account, the cloud list's settings button tapped:
// the application menu uncovered. An error text, or "" when the menu shows.
std::string uncoverAppMenu(AppRun& run);

// CameraSettingsSteps.cpp: a camera's settings page and the pages it opens.
StepOutcome cameraSettingsStep(AppRun& run);
StepOutcome timeZoneStep(AppRun& run);
StepOutcome temperatureStep(AppRun& run);
StepOutcome temperatureRangeStep(AppRun& run);
StepOutcome activeAreaStep(AppRun& run);
StepOutcome soundLevelStep(AppRun& run);

// RouterSteps.cpp: the router's Wi-Fi, notification and client pages, the tablet's apply.
StepOutcome routerWifiStep(AppRun& run);
StepOutcome routerNotifyStep(AppRun& run);
StepOutcome routerEmailStep(AppRun& run);
StepOutcome routerClientStep(AppRun& run);
StepOutcome routerDeviceStep(AppRun& run);
StepOutcome routerSettingsApplyStep(AppRun& run);

// CameraSetupSteps.cpp: a camera out of its box set up on the home network, wired and over its
// own access point.
StepOutcome setupPowerOnStep(AppRun& run);
StepOutcome setupGuideStep(AppRun& run);
StepOutcome setupPasswordStep(AppRun& run);
StepOutcome setupBindStep(AppRun& run);
StepOutcome setupFinishStep(AppRun& run);
StepOutcome setupDoneStep(AppRun& run);
StepOutcome setupAccessPointStep(AppRun& run);
StepOutcome setupAccessPointSurveyStep(AppRun& run);
StepOutcome setupAccessPointRejoinStep(AppRun& run);

}  // namespace tessara::app
