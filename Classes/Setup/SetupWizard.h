#pragma once
// Leaving the setup wizard. Every way out of it (bound, skipped, abandoned, back) goes through
// leaveSetup: the hub's setup flag and setup state are cleared first, so the hub answers local
// scans again and the screen may dim, and then the wizard's pages go (phones: the main navigation
// back to the main tab bar page; tablets: the wizard's own navigation leaves the root).
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/DeviceWCPInfo.h"

#include "platform/ui/ViewController.h"

namespace setupwizard {

void leaveSetup(const platform::ui::ViewController& page);

}  // namespace setupwizard


namespace setupwizard {

// The device password page for a device found again on the home network, pushed on the page's
// navigation unless one is already on top (a late second answer opens no second page). Closes the
// hub's progress display first.
void pushPasswordPage(const platform::ui::ViewController& page, const DeviceWCPInfo& device);

// Whether the phone has left the camera's own access point (no Wi-Fi at all counts as left).
bool phoneLeftCameraNetwork();

}  // namespace setupwizard

namespace setupwizard {

// The first record of a discovery answer (a list, or one record) of the model whose hardware
// version begins with the given one, or that reports none: a "B1" camera is a "B" model.
std::optional<DeviceWCPInfo> firstOfModel(const std::any& data, const std::string& model, const std::string& hwVer);

// Takes a found device as the one in setup: whatever password the phone kept for its MAC, in
// memory or stored, belonged to an earlier life of the device and is dropped.
void takeAsSetupDevice(const DeviceWCPInfo& device);

// The title view of the wizard's pages without a title: white bold system font, sized to fit.
std::shared_ptr<platform::ui::View> titleView(const std::string& text, double fontSize);

}  // namespace setupwizard

namespace setupwizard {

// Bluetooth LE failures the setup pages tell apart: the link went away (an action's failure code),
// and a write the locked device refused (a write error's code).
constexpr int64_t kBLEErrorDisconnected = 19;
constexpr int64_t kBLEErrorAuthentication = 14;

}  // namespace setupwizard
