/*
 * Gives the hub's page maker one builder for each page under its class name. The menu starts from
 * an empty dictionary, so its device has to arrive through setPageArguments.
 */
#include "DeviceMenuPages.h"

#include "Classes/Core/HubPages.h"
#include "DeviceMenuViewController.h"
#include "FirmwareInfoViewController.h"
#include "RemoveDeviceViewController.h"

void registerDeviceMenuPages() {
  HubPages::registerPage("DeviceMenuViewController", [] {
    return std::make_shared<DeviceMenuViewController>("DeviceMenuViewController", platform::Value::object());
  });
  HubPages::registerPage("FirmwareInfoViewController", [] { return std::make_shared<FirmwareInfoViewController>(); });
  HubPages::registerPage("RemoveDeviceViewController", [] { return std::make_shared<RemoveDeviceViewController>(); });
}
