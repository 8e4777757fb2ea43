#pragma once
// The setup wizard's run steps after the sticker was read: the scan for the camera the code names,
// its password page, the sign-in a phone without an account needs inside the wizard, the binding,
// the finish page and the cloud list; and the camera's reset button for a later setup.
#include <cstdint>
#include <optional>
#include <string>

#include "AppRun.h"
#include "Classes/Setup/QRCodeScanInfo.h"
#include "platform/ui/NavigationController.h"

class DevicePasswordSettingViewController;
class QIGViewController;

namespace tessara::app {

// The tablet's wizard: from the master column's add-camera to the guide's last step, and its
// finish page's done; the steps between are the phone's.
StepOutcome tabletQrSetupStep(AppRun& run);
StepOutcome tabletQrSetupDoneStep(AppRun& run);

StepOutcome qrSetupPasswordStep(AppRun& run);
StepOutcome qrSetupSignInStep(AppRun& run);
StepOutcome qrSetupFinishStep(AppRun& run);
StepOutcome qrSetupDoneStep(AppRun& run);

// From the QR code page's "yes" to the last step of the code's install guide: the sticker read, the
// power-on page, the WPS question answered "no", the method list's Ethernet card. `error` says what
// stopped it.
struct GuideReached {
  std::string error;
  QRCodeScanInfo code;
  std::shared_ptr<QIGViewController> guide;
  int steps = 0;  // "next" taps on the guide
};
GuideReached walkFromCodeToGuide(AppRun& run);

// The navigation controller the wizard's pages are pushed on: the phone's main one; on a tablet
// the wizard's own, which the hub slid over the split view (none when the wizard is not shown).
std::shared_ptr<platform::ui::NavigationController> wizardNavigation(AppRun& run);

// The row of the device of the number in the hub's cloud list, if it is listed.
std::optional<int64_t> cloudListRow(AppRun& run, const std::string& number);
// The cloud list in its tab, scrolled to the row of the device of the number.
void showInCloudList(AppRun& run, const std::string& number);

// Next on the wizard's password page, then the camera's answer: its set-up-done alert, answered.
struct PasswordTaken {
  bool taken = false;
  std::string text;  // the alert's message when taken, else what went wrong
};
PasswordTaken passwordNextAndAnswer(AppRun& run, DevicePasswordSettingViewController* page);

// The tablet's master column on its local (or cloud) list, switched by the list-switch bar under
// the list shown: "" or why not.
std::string showTabletList(AppRun& run, bool local);

// The local list (the phone's first tab, the tablet's master column) and its add-camera row
// touched once the list takes touches: the wizard opens. "" or why not.
std::string openWizardFromLocalList(AppRun& run);

// Leaves the wizard as a person does: the back item of each page on top until the wizard is gone
// (the password page's back leaves it at once), after its progress display went by itself. ""
// or why it could not be left.
std::string leaveWizardByBack(AppRun& run);

// Presses the out-of-box camera's reset button (the home network's simulated camera): the password
// an earlier setup gave it is gone. An error text, or "" when the camera took it.
std::string pressSetupCameraReset(AppRun& run);

}  // namespace tessara::app
