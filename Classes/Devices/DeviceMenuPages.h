#pragma once
// Registers the per-device pages of this folder with the hub's page maker: the device menu, the
// firmware page and the removal page (called by registerDevicePages()).
void registerDeviceMenuPages();
