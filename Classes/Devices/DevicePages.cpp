#include "DevicePages.h"

#include "AddLocalCameraView.h"
#include "Classes/Core/HubPages.h"
#include "DeviceListAddCameraView.h"
#include "DeviceListSortingHintView.h"
#include "DeviceListSortingHintViewController.h"
#include "DeviceListViewCell.h"
#include "DeviceListViewController.h"
#include "JoinHintView.h"
#include "WithoutDeviceHintViewController.h"

void registerDeviceLayouts() {
  // The list base, its cell and the hints.
  DeviceListViewController::registerLayouts();
  DeviceListViewCell::registerLayouts();
  DeviceListAddCameraView::registerLayouts();
  AddLocalCameraView::registerLayouts();
  DeviceListSortingHintViewController::registerLayouts();
  DeviceListSortingHintView::registerLayouts();
  JoinHintView::registerLayouts();
  WithoutDeviceHintViewController::registerLayouts();
}

void registerDevicePages() {
  registerDeviceLayouts();
  // The list hints.
  HubPages::registerPage("WithoutDeviceHintViewController",
                         [] { return std::make_shared<WithoutDeviceHintViewController>(); });
  HubPages::registerPage("DeviceListSortingHintViewController",
                         [] { return std::make_shared<DeviceListSortingHintViewController>(); });
  // The cloud list, the local list and the other pages of this folder register below.
}
