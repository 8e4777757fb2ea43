#include "RecordingStandIns.h"


void RecordingSettingTableViewController::loadView() {
  setView(placeholderView("RecordingSettingTableViewController"));
}

void RecordingIntroductionViewer::loadView() { setView(placeholderView("RecordingIntroductionViewer")); }
