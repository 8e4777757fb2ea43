#pragma once
// The setup wizard's Bluetooth LE road in the run: the home's camera in Bluetooth LE setup, found
// by the setup name and unlocked by the PIN its QR code carries, lists the Wi-Fi networks it sees;
// the home network is picked with its key, the camera joins it and is found on the LAN, and the
// password page opens. On a tablet the pages go in the wizard's navigation over the split view.
#include "AppRun.h"

namespace tessara::app {

StepOutcome bleSetupSurveyStep(AppRun& run);
StepOutcome bleSetupPasswordStep(AppRun& run);

}  // namespace tessara::app
