#pragma once
// The setup wizard's Bluetooth LE road in the run: from the local list's add-camera, without the
// camera's QR code at hand, its model picked and the Bluetooth LE guide followed; the PIN page finds
// the home's camera in Bluetooth LE setup by its setup name and unlocks it with its sticker's PIN;
// the camera lists the Wi-Fi networks it sees, the home network is picked with its key, the camera
// joins it and is found on the LAN, and the password page opens. On a tablet the pages go in the
// wizard's navigation over the split view.
#include "AppRun.h"

namespace tessara::app {

StepOutcome bleSetupSurveyStep(AppRun& run);
StepOutcome bleSetupPasswordStep(AppRun& run);

}  // namespace tessara::app
