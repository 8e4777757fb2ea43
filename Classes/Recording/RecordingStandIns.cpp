/*
 * Makes two local recording pages by name through HubPages, then hands each its start values
 * through an interface cast; a page that lacks the interface is returned without them.
 */
#include "RecordingStandIns.h"

#include "platform/ui/Layouts.h"

std::shared_ptr<platform::ui::ViewController> makeLocalRecordingSelectDevice(int32_t listMode) {
  auto page = HubPages::make("LocalRecordingSelectDevice");
  if (auto* p = dynamic_cast<LocalRecordingSelectDevicePage*>(page.get()))
    p->initWithNibName(platform::ui::Layouts::nameForIdiom("LocalRecordingSelectDevice"), listMode);
  return page;
}

std::shared_ptr<platform::ui::ViewController> makeNoSupportDevicePage() {
  auto page = HubPages::make("NoSupportDeviceViewController");
  if (auto* p = dynamic_cast<NoSupportDevicePage*>(page.get())) p->initWithModel("", "", {});
  return page;
}
