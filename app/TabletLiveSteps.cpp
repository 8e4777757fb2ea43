#include "TabletLiveSteps.h"

#include <chrono>

#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/NVR/NVRListVC.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {
constexpr auto kChannelFrameDeadline = std::chrono::seconds(40);
}

// A tap on the recorder's first channel in the tablet's channel list: the tablet live page opens
// as a recorder channel (mode 4) and plays the channel through the recorder's tunnel, without
// audio (a recorder channel brings none).
StepOutcome tabletRecorderLiveStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto list = nav ? std::dynamic_pointer_cast<NVRListVC>(nav->topViewController()) : nullptr;
  if (!list) return {false, "recorder live: the tablet channel list is not on screen"};
  auto table = list->infoTable();
  if (!table || table->numberOfRowsInSection(0) == 0) return {false, "recorder live: the channel list is empty"};
  auto first = table->cellForRowAtIndexPath({0, 0});
  const std::string channel = first ? first->textLabel()->text() : "";
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(table, {0, 0})) return {false, "recorder live: the channel's row: " + driver.lastError()};
  std::shared_ptr<IPCamLiveVC> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = std::dynamic_pointer_cast<IPCamLiveVC>(nav->topViewController());
        return page && page->framesShown() > 0;
      },
      kChannelFrameDeadline);
  if (!page) return {false, "recorder live: the tap on " + channel + " opened no live page within 40 s"};
  if (page->framesShown() == 0) return {false, "recorder live: " + channel + " showed no frame within 40 s"};
  // The push animates on the loop's clock.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows("recorder live: a tap on the channel " + channel + " in the tablet channel list opened " +
                   page->className() + " in mode " + std::to_string(page->mode()) + " (recorder channel), a decoded " +
                   std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight()) +
                   " frame through the recorder's tunnel (" + std::to_string(page->framesShown()) + " frames, " +
                   std::to_string(page->audioPacketsPlayed()) + " audio packets)",
               {page->className()}, {channel});
}

}  // namespace tessara::app
