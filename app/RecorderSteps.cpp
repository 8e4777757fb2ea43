// The recorder's pages: its sign-in, its channels and a channel's live picture, then back to the list.
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/NVR/NVRCredentials.h"
#include "Classes/NVR/NVRListVC.h"
#include "Classes/NVR/NVRLoginViewController.h"
#include "Classes/NVR/NVRRootVC.h"
#include "Classes/NVR/NVRTableViewController.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

constexpr auto kRecorderDeadline = std::chrono::seconds(40);

}  // namespace

// A tap on the recorder's row opens its sign-in page (after the list's account check), where the
// password is typed as a user would: the field touched, then key by key.
StepOutcome recorderSignInStep(AppRun& run) {
  const Value recorder = cloudEntry(run, "NVR");
  if (recorder.is_null()) return {false, "recorder: no recorder in the hub's cloud list"};
  const std::string password = platform::stringValue(platform::settings("peers")["demo"]["recorder"], "password");
  if (const std::string error = tapDeviceRow(run, recorder); !error.empty()) return {false, "recorder: " + error};
  auto nav = deviceNavigation(run);
  std::shared_ptr<TextField> field;
  platform::RunLoop::main().runUntil(
      [&] {
        if (auto page = std::dynamic_pointer_cast<NVRRootVC>(nav->topViewController()))
          field = page->passwordField();
        else if (auto login = std::dynamic_pointer_cast<NVRLoginViewController>(nav->topViewController()))
          field = login->passField();
        return field != nullptr || Application::shared().visibleAlerts().size() > 0;
      },
      kRecorderDeadline);
  if (!field) {
    auto top = nav->topViewController();
    return {false, "recorder: the tap on the recorder's row opened " + (top ? top->className() : "nothing") + ", " +
                       alertShown()};
  }
  // The push slides in on the loop's clock before a person touches the page.
  endTransition(nav);
  runFor(std::chrono::milliseconds(500));
  if (const std::string error = typeByTouch(run, field, password); !error.empty())
    return {false, "recorder: the password field: " + error};
  drawWindow(run);
  return shows("recorder: a tap on its row opened the sign-in page of " + platform::stringValue(recorder, "name") +
                   ", the password typed (shown as dots)",
               {run.tablet ? "NVRRootVC" : "NVRLoginViewController"});
}

StepOutcome recorderChannelsStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  testing::Driver driver(run.window);
  if (auto page = std::dynamic_pointer_cast<NVRRootVC>(nav->topViewController())) {
    // The tablet page's sign-in is the row under the fields.
    if (!driver.selectRow(page->infoTable(), {1, 0}))
      return {false, "recorder: the sign-in row: " + driver.lastError()};
  } else if (auto login = std::dynamic_pointer_cast<NVRLoginViewController>(nav->topViewController())) {
    if (!driver.tap(login->loginButton())) return {false, "recorder: the sign-in button: " + driver.lastError()};
  } else {
    return {false, "recorder: the sign-in page is not on screen"};
  }
  auto top = [&] { return nav->topViewController(); };
  auto listed = [&] {
    return std::dynamic_pointer_cast<NVRTableViewController>(top()) || std::dynamic_pointer_cast<NVRListVC>(top());
  };
  platform::RunLoop::main().runUntil([&] { return listed() || Application::shared().visibleAlerts().size() > 0; },
                                     kRecorderDeadline);
  // The push animates on the loop's clock.
  runFor(std::chrono::milliseconds(500));
  drawWindow(run);
  if (!listed()) return {false, "recorder: no channel list within 40 s, " + alertShown()};
  std::string names;
  std::vector<std::string> texts;
  int64_t rows = 0;
  std::shared_ptr<TableView> table;
  if (auto list = std::dynamic_pointer_cast<NVRTableViewController>(top()))
    table = list->mainTable();
  else if (auto tl = std::dynamic_pointer_cast<NVRListVC>(top()))
    table = tl->infoTable();
  rows = table ? table->numberOfRowsInSection(0) : 0;
  for (int64_t r = 0; r < rows; ++r) {
    auto cell = table->cellForRowAtIndexPath({0, r});
    if (!cell) continue;
    if (!names.empty()) names += ", ";
    names += cell->textLabel()->text();
    if (!cell->textLabel()->text().empty()) texts.push_back(cell->textLabel()->text());
  }
  const bool stored = NVRCredentials::load(platform::stringValue(cloudEntry(run, "NVR"), "korvono")).has_value();
  return shows("recorder: signed in through the relay tunnel, " + std::to_string(rows) + " channels: " + names +
                   (stored ? "; the password kept in the keychain only" : ""),
               {top()->className()}, texts);
}

// A tap on the recorder's first channel: the phone live page plays that channel through the
// recorder's relay tunnel.
StepOutcome recorderLiveStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto list = std::dynamic_pointer_cast<NVRTableViewController>(nav->topViewController());
  if (!list) return {false, "recorder live: the channel list is not on screen"};
  auto table = list->mainTable();
  if (!table || table->numberOfRowsInSection(0) == 0) return {false, "recorder live: the channel list is empty"};
  auto first = table->cellForRowAtIndexPath({0, 0});
  const std::string channel = first ? first->textLabel()->text() : "";
  testing::Driver driver(run.window);
  if (!driver.selectRow(table, {0, 0})) return {false, "recorder live: the channel's row: " + driver.lastError()};
  std::shared_ptr<StandardLiveViewController> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = std::dynamic_pointer_cast<StandardLiveViewController>(nav->topViewController());
        return page && page->framesShown() > 0;
      },
      kFrameDeadline);
  if (!page) return {false, "recorder live: the tap on " + channel + " opened no live page within 40 s"};
  if (page->framesShown() == 0) return {false, "recorder live: " + channel + " showed no frame within 40 s"};
  // The push animates on the loop's clock.
  runFor(std::chrono::milliseconds(500));
  drawWindow(run);
  return shows("recorder live: a tap on the channel " + channel + " opened " + page->className() + ", a decoded " +
                   std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight()) +
                   " H.264 frame from the recorder through its relay tunnel (" + std::to_string(page->framesShown()) +
                   " frames)",
               {page->className()}, {channel});
}

// Leaving the recorder's pages by their back buttons signs out: the phone's sign-in page goes too and
// closes its tunnel, the run going on from the list; the tablet's sign-in page stays beside the list
// until another row is touched.
StepOutcome recorderBackStep(AppRun& run) {
  if (const std::string error = backToListByTouch(run); !error.empty()) return {false, "back: " + error};
  runFor(std::chrono::milliseconds(300));
  drawWindow(run);
  if (run.tablet)
    return shows(
        "back: by the pages' back buttons, signed out of the recorder, its sign-in page beside the cloud "
        "device list again",
        {"RemoteDeviceListViewController", "NVRRootVC"});
  return shows(
      "back: by the pages' back buttons, the recorder signed out and its tunnel closed, the cloud device "
      "list again",
      {"RemoteDeviceListViewController"});
}

}  // namespace tessara::app
