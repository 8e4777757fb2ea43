#include "RecordingPages.h"

#include "Classes/Core/HubPages.h"
#include "TimeLineViewController.h"

void registerRecordingPages() {
  TimeLineViewController::registerLayouts();
  HubPages::registerPage("TimeLineViewController", [] { return std::make_shared<TimeLineViewController>(); });
}
