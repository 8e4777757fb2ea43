// A camera's live page from the cloud list, and the tablet live page's full screen and multi view.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/LiveView/StdLiveView.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

// The tablet page's toolbar buttons that the camera's configuration enabled, once its audio
// plays (bounded: a camera without audio leaves the count at 0).
std::string tabletToolbarFacts(AppRun& run) {
  auto page = std::dynamic_pointer_cast<IPCamLiveVC>(
      run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController());
  if (!page) return {};
  const std::pair<const char*, std::shared_ptr<platform::ui::Button>> buttons[] = {
      {"resolution", page->_ptzButtonHD},        {"lullaby", page->_ptzButtonLullaby},
      {"pan/tilt", page->_ptzButtonPTMode},      {"presets", page->_ptzButtonPT},
      {"talk", page->_ptzButtonWalkieTalkie},    {"night view", page->_ptzButtonIR},
      {"view mode", page->_ptzButtonViewMode},   {"white light", page->_ptzButtonWLED},
      {"brightness", page->_ptzButtonBrightness}};
  platform::RunLoop::main().runUntil([&] { return page->audioPacketsPlayed() > 0 && page->_ptzButtonHD->isEnabled(); },
                                     std::chrono::seconds(10));
  std::string enabled;
  for (const auto& [label, b] : buttons)
    if (b && !b->isHidden() && b->isEnabled()) enabled += (enabled.empty() ? "" : ", ") + std::string(label);
  // The info panel shows the stream, its audio line among them: its button opens it.
  std::string infoError;
  if (page->_infoView && page->_infoView->isHidden()) {
    testing::Driver driver(run.window);
    if (!driver.tap(page->_ptzButtonInfo)) infoError = " (the info button: " + driver.lastError() + ")";
  }
  run.window->layoutIfNeeded();
  if (!infoError.empty()) return infoError;
  return "; the camera's data enabled " + (enabled.empty() ? std::string("none of its feature buttons") : enabled) +
         "; " + std::to_string(page->audioPacketsPlayed()) + " audio packets played (info panel: \"" +
         page->infoLine(7) + "\")";
}

}  // namespace

// The phone live panel's information overlay opened by a touch on its info button, after two ticks
// of its rate figures: what it shows ("" for a page without the panel or without ticks in time);
// `error` names the button a person could not touch.
std::string touchedPanelRates(AppRun& run, const std::shared_ptr<LiveStreamPage>& page, std::string& error) {
  auto phone = std::dynamic_pointer_cast<StandardLiveViewController>(page);
  auto panel = phone ? phone->liveView() : nullptr;
  if (!panel) return "";
  auto& loop = platform::RunLoop::main();
  // The pan/tilt tutorial lies over the page for its few seconds and closes by itself; the camera's
  // sound comes with its video: the first packets are played by then.
  loop.runUntil([&] { return !panel->_ptTutorialView && panel->audioPacketsPlayed() > 0; }, std::chrono::seconds(10));
  testing::Driver driver(run.window);
  auto openInfo = [&] {
    if (panel->infoview && !panel->infoview->isHidden()) return true;
    auto info = panel->stdscrollView ? panel->stdscrollView->infoButton : nullptr;
    if (!info) {
      error = "the live panel shows no info button";
      return false;
    }
    if (!driver.tap(info)) {
      error = "the info button: " + driver.lastError();
      return false;
    }
    run.window->layoutIfNeeded();
    return true;
  };
  if (!openInfo()) return "";
  const int64_t from = panel->sec;
  loop.runUntil([&] { return panel->sec >= from + 2; }, std::chrono::seconds(10));
  if (panel->sec < from + 2) return "";
  // What the page did meanwhile (a sub menu, a recording) may have closed the overlay: a person
  // touches the button again, and its rate lines fill at the next tick.
  if (!openInfo()) return "";
  const int64_t shown = panel->sec;
  loop.runUntil([&] { return panel->sec > shown; }, std::chrono::seconds(3));
  run.window->layoutIfNeeded();
  size_t enabled = 0, buttons = 0;
  for (const auto& b : panel->stdscrollView->arBtnFeature()) {
    ++buttons;
    if (b->isEnabled()) ++enabled;
  }
  char text[240];
  std::snprintf(text, sizeof text,
                "; its information overlay (its info button touched) shows %.1f fps and %.1f kbps; %zu audio "
                "packets played; %zu of %zu toolbar buttons enabled from the camera's answers",
                panel->avgFrameCount, panel->avgBitRate, panel->audioPacketsPlayed(), enabled, buttons);
  return text;
}

// A tap on the online camera's row: the account check at the cloud, then its live page, which
// streams through the hub's camera road.
StepOutcome liveStep(AppRun& run) {
  Value camera;
  for (const auto& d : run.devices)
    if (platform::stringValue(d, "group") == "camera" && platform::stringValue(d, "online") == "1") {
      camera = d;
      break;
    }
  if (camera.is_null()) return {false, "live: no online camera in the device list"};
  auto list = cloudList(run);
  if (!list) return {false, "live: the cloud device list is not on screen"};
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(platform::intValue(camera["row"]), 0);
  if (!driver.selectRow(list->listtableView(), row)) return {false, "live: the camera's row: " + driver.lastError()};
  std::optional<LiveFacts> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = liveFacts(run);
        return page && page->frames > 0;
      },
      kFrameDeadline);
  const std::string name = platform::stringValue(camera, "name");
  if (!page) {
    if (auto a = myUIString::sharedInstance()->errorAlert())
      return {false, "live: the tap on " + name + " ended in \"" + a->title() + ": " + a->message() + "\""};
    return {false, "live: the tap on " + name + " opened no live page within 40 s"};
  }
  if (page->frames == 0) return {false, "live: " + page->className + " of " + name + " showed no frame within 40 s"};
  run.window->layoutIfNeeded();
  std::string infoError;
  const std::string rates = run.tablet ? std::string() : touchedPanelRates(run, livePage(run), infoError);
  if (!infoError.empty()) return {false, "live: " + infoError};
  const std::string toolbar = run.tablet ? tabletToolbarFacts(run) : std::string();
  if (toolbar.rfind(" (the info button", 0) == 0) return {false, "live:" + toolbar};
  page = liveFacts(run);
  const std::string size = std::to_string(page->width) + "x" + std::to_string(page->height);
  const int64_t connType = page->connType;
  const char* path = connType == 3 ? "relay tunnel" : connType == 1 ? "local network" : "tunnel";
  // The phone page's start checks end in the camera's privacy query or a plain video request.
  std::string started;
  if (auto phone = std::dynamic_pointer_cast<StandardLiveViewController>(livePage(run)))
    started = phone->startPath() == "privacy" ? ", started by the privacy query"
              : phone->startPath() == "video" ? ", started by a video request"
                                              : ", started by \"" + phone->startPath() + "\"";
  return shows("live: a tap on " + name + " opened " + page->className + started + ", a decoded " + size +
                   " frame through the " + path + " (" + std::to_string(page->frames) + " frames)" +
                   (run.tablet ? " under its toolbar" + toolbar : rates),
               {page->className}, {name});
}

namespace {

// ---- the tablet live page's full screen: its own stream, a snapshot, and back ----

std::shared_ptr<IPCamLiveVC> tabletLivePage(AppRun& run) {
  return std::dynamic_pointer_cast<IPCamLiveVC>(
      run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController());
}

// The pan/tilt tutorial a page shows on its first appearances lies dimmed over the picture for
// a few seconds; a tap on it ends it, as the user would to see the picture.
void tapTutorialAway(AppRun& run, IPCamLiveVC& page) {
  if (!page._ptTutorialView) return;
  platform::ui::testing::Driver driver(run.window);
  driver.tap(page._ptTutorialView);
  // Waited for by what it does: with a stream arriving, the loop may never fall idle.
  platform::RunLoop::main().runUntil([&] { return !page._ptTutorialView; }, std::chrono::seconds(5));
}

}  // namespace

// The full-screen button of the live page: the full-screen page takes the running stream over;
// its snapshot button writes the picture into the album.
StepOutcome tabletFullScreenStep(AppRun& run) {
  auto page = tabletLivePage(run);
  if (!page) return {false, "fullscreen: the tablet live page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.tap(page->_ptzButtonFullScreen))
    return {false, "fullscreen: the full-screen button: " + driver.lastError()};
  std::shared_ptr<IPCamLiveVC> full;
  platform::RunLoop::main().runUntil(
      [&] {
        full = page->fullScreenPage();
        return full && full->isViewLoaded() && full->framesShown() > 0;
      },
      kFrameDeadline);
  if (!full || full->framesShown() == 0) return {false, "fullscreen: the full-screen page showed no frame within 40 s"};
  tapTutorialAway(run, *full);
  // The snapshot button answers once the page shows video; its bar comes back with a tap on the
  // picture.
  platform::RunLoop::main().runUntil([&] { return full->_ptzButtonSnapshot->isEnabled(); }, std::chrono::seconds(10));
  if (full->_ptzScrollView && full->_ptzScrollView->isHidden()) {
    if (!driver.tap(full->_liveScrollView)) return {false, "fullscreen: the picture: " + driver.lastError()};
    // The tap waits out a possible second tap first.
    platform::RunLoop::main().runUntil([&] { return !full->_ptzScrollView->isHidden(); }, std::chrono::seconds(2));
    run.window->layoutIfNeeded();
  }
  const bool showing = full->isShowingVideo();
  const size_t framesAtTap = full->framesShown();
  if (!driver.tap(full->_ptzButtonSnapshot)) return {false, "fullscreen: the snapshot button: " + driver.lastError()};
  platform::RunLoop::main().runUntil([&] { return !full->savedSnapshots().empty(); }, std::chrono::seconds(10));
  if (full->savedSnapshots().empty())
    return {false, "fullscreen: the snapshot reached no album file (the page " +
                       std::string(showing ? "showed video" : "showed no video") + " at the tap, " +
                       std::to_string(framesAtTap) + " frames; " + std::to_string(full->framesShown()) + " now)"};
  // The bars show over the picture, as a tap on it shows them.
  if (full->_ptzScrollView && full->_ptzScrollView->isHidden()) {
    if (!driver.tap(full->_liveScrollView)) return {false, "fullscreen: the picture: " + driver.lastError()};
    platform::RunLoop::main().runUntil([&] { return !full->_ptzScrollView->isHidden(); }, std::chrono::seconds(2));
  }
  run.window->layoutIfNeeded();
  const std::string size = std::to_string(full->frameWidth()) + "x" + std::to_string(full->frameHeight());
  return shows("fullscreen: the live page's full-screen button opened " + full->className() +
                   " in full screen on the running stream, a decoded " + size + " frame under its toolbar; " +
                   "its snapshot was saved to the album as " + full->savedSnapshots().front(),
               {"IPCamLiveVC"});
}

// Back from full screen: the page beside the list takes the stream and its state back.
StepOutcome tabletFullScreenBackStep(AppRun& run) {
  auto page = tabletLivePage(run);
  if (!page || !page->fullScreenPage()) return {false, "fullscreen back: no full-screen page is open"};
  auto full = page->fullScreenPage();
  const size_t before = page->framesShown();
  // The full screen's bars are hidden over the picture: a tap on the picture brings them back (once
  // the double tap's wait is over), and Back is touched in the bar where it is drawn.
  testing::Driver driver(run.window);
  auto nav = full->navigationController();
  if (!nav) return {false, "fullscreen back: the full-screen page has no navigation bar"};
  if (nav->isNavigationBarHidden()) {
    if (!driver.tap(full->_liveImage)) return {false, "fullscreen back: the picture: " + driver.lastError()};
    platform::RunLoop::main().runUntil([&] { return !nav->isNavigationBarHidden(); }, std::chrono::seconds(2));
    if (nav->isNavigationBarHidden()) return {false, "fullscreen back: a tap on the picture did not show the bar"};
  }
  if (!driver.tapBarButton(full->navigationItem().leftBarButtonItem()))
    return {false, "fullscreen back: the back button: " + driver.lastError()};
  platform::RunLoop::main().runUntil(
      [&] { return !page->fullScreenPage() && page->framesShown() > before && !full->view()->window(); },
      kFrameDeadline);
  if (page->fullScreenPage() || full->view()->window()) return {false, "fullscreen back: the full-screen page stayed"};
  if (page->framesShown() == before) return {false, "fullscreen back: the page beside the list got no frame again"};
  tapTutorialAway(run, *page);
  run.window->layoutIfNeeded();
  return shows("fullscreen back: its back button returned to " + page->className() +
                   " beside the list, which took the stream back with " + std::to_string(page->getLeftRelayTime()) +
                   " s of relay time left",
               {"IPCamLiveVC"});
}

namespace {

// The multi button of the live page's bar: the account's cameras four to a page, each tile showing
// its own camera's decoded picture through its relay. The button is the plus edition's: the run
// takes that edition for the two multi-view steps.
std::shared_ptr<IPCamMultiViewVC> shownMultiView(AppRun& run) {
  auto root = run.hub->mainRootController();
  return root && !root->childViewControllers().empty()
             ? std::dynamic_pointer_cast<IPCamMultiViewVC>(root->childViewControllers().back())
             : nullptr;
}

std::string& editionBeforeMultiView() {
  static std::string edition;
  return edition;
}

}  // namespace

StepOutcome tabletMultiViewStep(AppRun& run) {
  auto page = tabletLivePage(run);
  auto list = cloudList(run);
  if (!page || !list) return {false, "multiview: the live page is not beside the cloud list"};
  // The edition is the installed application's, which no touch changes: the run sets it, and the
  // page asks the list for its bar again, as it does when it comes on screen.
  editionBeforeMultiView() = platform::app::infoString("RunExe");
  platform::app::setInfo("RunExe", "plus");
  list->setSegmentEnable(true, 0, *page);
  run.window->layoutIfNeeded();
  testing::Driver driver(run.window);
  auto button = std::dynamic_pointer_cast<Button>(driver.findByTestId("page-bar-4"));
  if (!button) return {false, "multiview: the live page's bar shows no multi button"};
  if (!driver.tap(button)) return {false, "multiview: the multi button: " + driver.lastError()};
  std::shared_ptr<IPCamMultiViewVC> multi;
  const auto shown = [&] {
    multi = shownMultiView(run);
    if (!multi || !multi->isOnRootController() || multi->tiles().size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
      if (multi->tiles()[i]->framesShown() < 2) return false;
    return true;
  };
  platform::RunLoop::main().runUntil(shown, kFrameDeadline);
  if (!multi) return {false, "multiview: the multi button opened no multi view"};
  if (!shown()) {
    std::string frames;
    for (size_t i = 0; i < std::min<size_t>(4, multi->tiles().size()); ++i)
      frames += (i ? ", " : "") + std::to_string(multi->tiles()[i]->framesShown());
    return {false, "multiview: the first page's four tiles showed no frames within 40 s (frames per tile: " +
                       (frames.empty() ? std::string("no tiles") : frames) + ")"};
  }
  // A second of streaming, counted per tile.
  std::vector<size_t> before;
  for (size_t i = 0; i < 4; ++i) before.push_back(multi->tiles()[i]->framesShown());
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  std::string perTile;
  for (size_t i = 0; i < 4; ++i) {
    const auto& tile = multi->tiles()[i];
    perTile += (i ? ", " : "") + platform::stringValue(tile->device(), "name") + " " +
               std::to_string(tile->frameWidth()) + "x" + std::to_string(tile->frameHeight()) + " " +
               std::to_string(tile->framesShown() - before[i]);
  }
  run.screen = run.window;
  return shows(
      "multiview: the live page's multi button opened " + multi->className() + " with " +
          std::to_string(multi->tiles().size()) + " cameras in " + std::to_string(multi->pageCount()) +
          " pages; the first page's four tiles show decoded frames, " +
          platform::stringValue(multi->tiles()[static_cast<size_t>(std::max<int64_t>(0, multi->lastIndex()))]->device(),
                                "name") +
          " focused; frames shown in one second per tile: " + perTile,
      {"IPCamMultiViewVC"});
}

// Back from the multi view: the list opens the focused camera beside it again.
StepOutcome tabletMultiViewBackStep(AppRun& run) {
  auto multi = shownMultiView(run);
  if (!multi) return {false, "multiview back: the multi view is not on screen"};
  const std::string number = multi->focusedID().empty() ? multi->startID() : multi->focusedID();
  testing::Driver driver(run.window);
  auto back = driver.findByTestId("multi-back", multi->view());
  if (!back) return {false, "multiview back: the multi view's bar shows no back button"};
  if (!driver.tap(back)) return {false, "multiview back: the back button: " + driver.lastError()};
  platform::app::setInfo("RunExe", editionBeforeMultiView().empty() ? "lite" : editionBeforeMultiView());
  std::shared_ptr<IPCamLiveVC> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = tabletLivePage(run);
        return page && page->getTessaraID() == number && page->framesShown() > 0 && !shownMultiView(run);
      },
      kFrameDeadline);
  if (shownMultiView(run)) return {false, "multiview back: the multi view stayed on screen"};
  if (!page || page->getTessaraID() != number)
    return {false, "multiview back: the list opened no live page of " + number};
  if (page->framesShown() == 0) return {false, "multiview back: the live page of " + number + " showed no frame"};
  multi.reset();
  drawWindow(run);
  return shows("multiview back: its back button flipped to the list, which opened " + page->className() + " of " +
                   number + " beside it again, streaming with " + std::to_string(page->getLeftRelayTime()) +
                   " s of relay time left",
               {"IPCamLiveVC"});
}

}  // namespace tessara::app
