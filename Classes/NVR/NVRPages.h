#pragma once
// Registers the recorder pages with the hub's page maker ("NVRLoginViewController", "NVRRootVC").
void registerNVRPages();
