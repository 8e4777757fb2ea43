#pragma once
// The pages of every screen folder, registered with the hub before it makes any: the application and
// the screen renderer both make pages by name as the other does.
#include "Classes/Account/AccountPages.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/Devices/LocalDevicePages.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/NVR/NVRPages.h"
#include "Classes/Recording/RecordingPages.h"
#include "Classes/Router/RouterPages.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/Setup/QRCodeViewController.h"

inline void registerEveryFolderPages() {
  // The device lists' first.
  registerDevicePages();
  // The pages a device opens into (live view, router, playback, other applications).
  registerLiveViewPages();
  registerRouterPages();
  registerSDPlaybackPages();
  registerAccountPages();
  registerNVRPages();
  registerCameraSettingsPages();
  registerLocalDevicePages();
  registerSetupPages();
  registerRecordingPages();
}
