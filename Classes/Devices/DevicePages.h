#pragma once
// Registers the device pages of this folder with the hub's page maker ("DeviceMenuViewController",
// "FirmwareInfoViewController", "RemoveDeviceViewController").
void registerDevicePages();
