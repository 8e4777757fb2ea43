#pragma once
// The run's router steps that start from the cloud list as a person does: the router's row tapped
// (the list checks the account first, then opens the router's page: the phone's main page, the
// tablet's status page with the router's page bar), the tablet's settings from that bar.
#include <functional>
#include <memory>
#include <string>

#include "AppRun.h"

class CloudGateViewController;

namespace tessara::app {

// Waits on the real clock (up to 40 s) for the condition: the router answers through its relay.
bool waitRouter(const std::function<bool()>& pred);
// Lets a router page's animations end and takes the window as the step's screen.
void settleRouterPage(AppRun& run);

// The phone's router main page opened by a tap on the router's row of the cloud list, its data
// read; nullptr with the reason in `why` when the tap opened nothing.
std::shared_ptr<CloudGateViewController> openRouterByTap(AppRun& run, std::string& why);

// The phone's client list from the router's main page, that page opened by the tap.
StepOutcome routerClientsByTapStep(AppRun& run);
// The phone's router main page opened again by the tap: rates, clients and the Wi-Fi state.
StepOutcome routerByTapStep(AppRun& run);
// Back to the Wi-Fi page, the 5 GHz band off (the visit's first change, with its notice), Apply:
// the router restarts under the count-down.
StepOutcome routerApplyAfterTapStep(AppRun& run);

// The tablet's status page opened by a tap on the router's row of the cloud list in the master
// column (the page bar of the router comes with it).
StepOutcome routerStatusByTapStep(AppRun& run);
// The tablet's settings page from the settings button of that page bar.
StepOutcome routerSettingsFromBarStep(AppRun& run);

}  // namespace tessara::app
