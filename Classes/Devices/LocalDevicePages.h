#pragma once
// Registers the local list's pages with the hub's page table: the local device list, the device
// password page's layouts and the tablet master navigation. The application and the tests call it.
void registerLocalDevicePages();
