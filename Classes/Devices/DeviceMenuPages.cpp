#include "DeviceMenuPages.h"

#include "Classes/Core/HubPages.h"
#include "FirmwareInfoViewController.h"
#include "RemoveDeviceViewController.h"

void registerDeviceMenuPages() {
  HubPages::registerPage("FirmwareInfoViewController", [] { return std::make_shared<FirmwareInfoViewController>(); });
  HubPages::registerPage("RemoveDeviceViewController", [] { return std::make_shared<RemoveDeviceViewController>(); });
}
