#include "LocalDevicePages.h"

#include "ServiceController.h"
#include "TessaraPasswordViewController.h"

void registerLocalDevicePages() {
  TessaraPasswordViewController::registerLayouts();
  ServiceController::registerWithHub();
}
