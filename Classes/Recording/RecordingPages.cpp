/*
 * Fills two lookups by name: layouts, which pages load their views from, and factories, which
 * HubPages runs to make a page. Code elsewhere can then open a page knowing only its name, as the
 * availability page does with the tab bar. No page is built here, and the names must match the
 * strings passed to HubPages::make.
 */
#include "RecordingPages.h"

#include "Classes/Core/HubPages.h"
#include "DuduvEDILearnMoreViewController.h"
#include "DuduvEDITabBarController.h"
#include "EventListViewController.h"
#include "EventLogViewController.h"
#include "DuduvEDISelectCam.h"
#include "RecordingIntroductionViewer.h"
#include "RecordingSettingTableViewController.h"
#include "LRIntroViewController.h"
#include "LocalRecordingSelectDevice.h"
#include "LocalRecordingStorageVolumeTableViewCell.h"
#include "RecordingCamCell.h"
#include "TimeLineViewController.h"

void registerRecordingPages() {
  TimeLineViewController::registerLayouts();
  EventLogViewController::registerLayouts();
  EventListViewController::registerLayouts();
  DevPopupListCtrler::registerLayouts();
  DuduvEDILearnMoreViewController::registerLayouts();
  HubPages::registerPage("TimeLineViewController", [] { return std::make_shared<TimeLineViewController>(); });
  HubPages::registerPage("EventLogViewController", [] { return std::make_shared<EventLogViewController>(); });
  HubPages::registerPage("EventListViewController", [] { return std::make_shared<EventListViewController>(); });
  HubPages::registerPage("RecordingSettingTableViewController",
                         [] { return std::make_shared<RecordingSettingTableViewController>(); });
  HubPages::registerPage("RecordingIntroductionViewer", [] { return std::make_shared<RecordingIntroductionViewer>(); });
  HubPages::registerPage("DuduvEDILearnMoreViewController",
                         [] { return std::make_shared<DuduvEDILearnMoreViewController>(); });
  // Made through its own loader, not a plain constructor as most pages here are.
  HubPages::registerPage("DuduvEDITabBarController", [] { return DuduvEDITabBarController::loadFromLayout(); });
  // The pages also call these two from loadView; their once flags make the extra call harmless.
  RecordingIntroductionViewer::registerLayouts();
  RecordingAvailableViewer::registerLayouts();
  DuduvEDISelectCam::registerLayouts();
  DuduvEDICamCell::registerLayouts();
  HubPages::registerPage("RecordingAvailableViewer", [] { return std::make_shared<RecordingAvailableViewer>(); });
  // Opened by name, this page is in subscribe mode; the settings tab makes the deactivate form
  // directly.
  HubPages::registerPage("DuduvEDISelectCam",
                         [] { return DuduvEDISelectCam::initWithListMode(DuduvEDISelectCam::kSubscribe); });
  LocalRecordingSelectDevice::registerLayouts();
  RecordingCamCell::registerLayouts();
  LocalRecordingStorageVolumeTableViewCell::registerLayouts();
  // The factory sets no list mode; makeLocalRecordingSelectDevice passes it in after making the
  // page.
  HubPages::registerPage("LocalRecordingSelectDevice", [] { return std::make_shared<LocalRecordingSelectDevice>(); });
  HubPages::registerPage("NoSupportDeviceViewController",
                         [] { return std::make_shared<NoSupportDeviceViewController>(); });
  HubPages::registerPage("LRIntroViewController", [] { return std::make_shared<LRIntroViewController>(); });
}
