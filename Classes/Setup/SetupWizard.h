#pragma once
// Leaving the setup wizard. Every way out of it (bound, skipped, abandoned, back) goes through
// leaveSetup: the hub's setup flag and setup state are cleared first, so the hub answers local
// scans again and the screen may dim, and then the wizard's pages go (phones: the main navigation
// back to the main tab bar page; tablets: the wizard's own navigation leaves the root).
#include <memory>

#include "platform/ui/ViewController.h"

namespace setupwizard {

void leaveSetup(const platform::ui::ViewController& page);

}  // namespace setupwizard

class DeviceWCPInfo;

namespace setupwizard {

// The device password page for a device found again on the home network, pushed on the page's
// navigation unless one is already on top (a late second answer opens no second page). Closes the
// hub's progress display first.
void pushPasswordPage(const platform::ui::ViewController& page, const DeviceWCPInfo& device);

// Whether the phone has left the camera's own access point (no Wi-Fi at all counts as left).
bool phoneLeftCameraNetwork();

}  // namespace setupwizard
