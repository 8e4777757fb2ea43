/*
 * Registers the device layouts, the local list page, the password page layouts and the service
 * controller in turn.
 */
#include "LocalDevicePages.h"

#include "DevicePages.h"
#include "LocalDeviceListViewController.h"
#include "ServiceController.h"
#include "TessaraPasswordViewController.h"

void registerLocalDevicePages() {
  registerDeviceLayouts();
  registerLocalDeviceListPage();
  TessaraPasswordViewController::registerLayouts();
  ServiceController::registerWithHub();
}
