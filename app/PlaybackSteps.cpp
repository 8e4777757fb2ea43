// The demo camera's SD card: the phone's recording list from the device menu, the tablet's days,
// hours and clips pages, and a clip played in the player of the idiom.
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/SDPlayback/PlayBackSettingViewController.h"
#include "Classes/SDPlayback/PlayBackTableViewController.h"
#include "Classes/SDPlayback/SDPlayback_FileListCell.h"
#include "Classes/SDPlayback/SDPlayback_FirstLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_PlaybackVC.h"
#include "Classes/SDPlayback/SDPlayback_SecondLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_ThirdLevelVC.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

// ---- an SD-card clip ----

constexpr auto kClipDeadline = std::chrono::seconds(40);

// The card's folder listing of a path, as the camera's record holds it once the answer came.
bool listCard(AppRun& run, const std::string& key, const std::string& path) {
  auto& loop = platform::RunLoop::main();
  const auto end = std::chrono::steady_clock::now() + kClipDeadline;
  // The camera's connection comes up through the tunnel first; until then the list cannot be asked.
  while (!run.hub->camGetSDCardList(key, path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    runFor(std::chrono::milliseconds(200));
  }
  return loop.runUntil(
      [&] {
        const Value info = run.hub->camGetConfigureInfo(key);
        return info.is_object() && info.contains("SDCARD_LIST") &&
               platform::stringValue(info.at("SDCARD_LIST"), "requestpath") == path;
      },
      kClipDeadline);
}

// The card's top folder read once, the camera's connection brought up through the relay tunnel
// as a live page starts it and closed again: false when the card did not list in time.
bool cardListedOnce(AppRun& run, const std::string& key) {
  auto watcher = std::make_shared<CameraKeeper>();
  run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  const bool listed = listCard(run, key, "/");
  run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
  return listed;
}

std::string tenths(double seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", seconds);
  return b;
}

// The last entry of a folder list by name ("path" of folders, "Name" of files).
const Value* newest(const Value& list, const char* nameKey) {
  const Value* best = nullptr;
  if (!list.is_array()) return nullptr;
  for (const auto& e : list)
    if (!best || platform::stringValue(e, nameKey) > platform::stringValue(*best, nameKey)) best = &e;
  return best;
}

// ---- the tablet's SD-card pages: the demo camera's days, then one day's hours ----

// The rows of a page's list section, joined for the line.
std::vector<std::string> listRows(const SDPlayback_RootFormVC& page) {
  std::vector<std::string> rows;
  auto t = page.m_table;
  const int64_t section = page.sectionList();
  for (int64_t r = 0; t && section < t->numberOfSections() && r < t->numberOfRowsInSection(section); ++r)
    if (auto cell = t->cellForRowAtIndexPath({section, r})) rows.push_back(cell->textLabel()->text());
  return rows;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// Until the page has its answers and its layout.
bool pageSettles(const SDPlayback_RootFormVC& page) {
  return platform::RunLoop::main().runUntil(
      [&] { return !page.isWaiting() && page.waitingLayout() == SDPlayback_RootFormVC::kLayoutNone; }, kClipDeadline);
}

// ---- the phone's recording list, from the device menu ----

// The rows of the phone's list, as the table shows them.
std::vector<std::string> playbackRows(const PlayBackTableViewController& page) {
  std::vector<std::string> rows;
  auto t = page.mainTable;
  for (int64_t r = 0; t && r < t->numberOfRowsInSection(0); ++r)
    if (auto cell = t->cellForRowAtIndexPath({0, r})) rows.push_back(cell->textLabel()->text());
  return rows;
}

std::shared_ptr<PlayBackTableViewController> playbackList(AppRun& run) {
  return std::dynamic_pointer_cast<PlayBackTableViewController>(deviceNavigation(run)->topViewController());
}

// A tap on a row of the list and the camera's listing of the level it leads to.
bool playbackTap(AppRun& run, PlayBackTableViewController& page, int64_t row, std::string& error) {
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page.mainTable, {0, row})) {
    error = driver.lastError();
    return false;
  }
  if (!platform::RunLoop::main().runUntil([&] { return page.hasListing(); }, kClipDeadline)) {
    error = "no listing within 40 s";
    return false;
  }
  drawWindow(run);
  return true;
}

}  // namespace

// The device menu's SD-card button: the recording list with the days on the demo camera's card.
StepOutcome playbackDaysStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
  if (!menu) return {false, "playback: the device menu is not on screen"};
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (!cardListedOnce(run, key)) return {false, "playback: " + name + "'s SD card did not list within 40 s"};
  std::shared_ptr<Button> button;
  platform::ui::testing::Driver driver(run.window);
  for (auto& b : driver.findAllOf<Button>(menu->view()))
    if (b->tag() == DeviceListViewCell::kFeaturePlayback) button = b;
  if (!button) return {false, "playback: the device menu of " + name + " offers no SD-card button"};
  if (!driver.tap(button)) return {false, "playback: " + driver.lastError()};
  auto page = playbackList(run);
  if (!page) return {false, "playback: the SD-card button opened no recording list"};
  endTransition(nav);
  const bool listed = platform::RunLoop::main().runUntil([&] { return page->hasListing(); }, kClipDeadline);
  drawWindow(run);
  if (!listed) return {false, "playback: " + name + "'s card did not answer the recording list within 40 s"};
  const auto rows = playbackRows(*page);
  if (rows.empty()) return {false, "playback: the recording list of " + name + " shows no day"};
  return shows("playback: the device menu's SD-card button opened PlayBackTableViewController with the " +
                   std::to_string(rows.size()) + " days recorded on " + name + "'s SD card: " + joined(rows),
               {"PlayBackTableViewController"}, rows);
}

// A tap on the newest day: its recorded hours in the same table.
StepOutcome playbackHoursStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-hours: the recording list is not on screen"};
  const auto days = playbackRows(*page);
  if (days.empty()) return {false, "playback-hours: the list shows no day"};
  std::string error;
  if (!playbackTap(run, *page, static_cast<int64_t>(days.size()) - 1, error))
    return {false, "playback-hours: " + days.back() + ": " + error};
  const auto hours = playbackRows(*page);
  if (hours.empty()) return {false, "playback-hours: " + days.back() + " shows no recorded hour"};
  return shows("playback-hours: a tap on " + days.back() + " lists its " + std::to_string(hours.size()) +
                   " recorded hours: " + joined(hours),
               {"PlayBackTableViewController"}, hours);
}

// A tap on the newest hour: its clips, newest first, with their snapshots fetched with the account.
StepOutcome playbackClipsStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-clips: the recording list is not on screen"};
  const auto hours = playbackRows(*page);
  if (hours.empty()) return {false, "playback-clips: the list shows no hour"};
  // The clips' addresses go through the relay tunnel, which the camera's stream keeps up.
  const std::string key = platform::stringValue(cloudEntry(run, "CAMERA"), "korvono");
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  std::string error;
  if (!playbackTap(run, *page, static_cast<int64_t>(hours.size()) - 1, error))
    return {false, "playback-clips: " + hours.back() + ": " + error};
  const auto clips = playbackRows(*page);
  if (clips.empty()) return {false, "playback-clips: " + hours.back() + " shows no clip"};
  // Until every thumbnail has loaded (or given up).
  auto settled = [&] {
    for (int64_t r = 0; r < static_cast<int64_t>(clips.size()); ++r) {
      auto cell = page->mainTable->cellForRowAtIndexPath({0, r});
      auto thumb = cell ? std::dynamic_pointer_cast<AsyncImageView>(cell->accessoryView()) : nullptr;
      if (thumb && thumb->isLoading()) return false;
    }
    return true;
  };
  platform::RunLoop::main().runUntil(settled, kClipDeadline);
  drawWindow(run);
  return shows(
      "playback-clips: a tap on " + hours.back() + " lists its " + std::to_string(clips.size()) +
          " clips, newest first, each row asking the camera for its snapshot with the account: " + joined(clips),
      {"PlayBackTableViewController"}, clips);
}

// A tap on the newest clip presents the player, which plays it through the relay tunnel.
StepOutcome playbackClipStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-clip: the recording list is not on screen"};
  const auto clips = playbackRows(*page);
  if (clips.empty() || page->pathlv() != 2) return {false, "playback-clip: the list shows no clip"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page->mainTable, {0, 0})) return {false, "playback-clip: " + driver.lastError()};
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(page->presentedViewController());
  if (!player) return {false, "playback-clip: the tap on " + clips.front() + " presented no player"};
  platform::RunLoop::main().runUntil([&] { return player->framesShown() >= 6 || player->failureShown(); },
                                     kClipDeadline);
  drawWindow(run);
  StepOutcome o;
  if (player->failureShown() || !player->currentFrame()) {
    o = {false, "playback-clip: " + clips.front() + " did not play (" + player->errorDescription() + ")"};
  } else {
    const auto& f = *player->currentFrame();
    o = shows("playback-clip: a tap on " + clips.front() + " presented " + player->className() +
                  ", playing the clip from the camera's SD card: a decoded " + std::to_string(f.width()) + "x" +
                  std::to_string(f.height()) + " picture " + tenths(player->currentFrameTime()) + " s into it",
              {player->className()});
  }
  run.afterScreen = [r = &run, page]() {
    page->dismissViewControllerAnimated(false);
    r->hub->camStopVideo(CameraHandler::kTypeCloud, platform::stringValue(cloudEntry(*r, "CAMERA"), "korvono"),
                         Value());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

// The bar's settings half: the card's space, the when-full choice and the format row.
StepOutcome playbackSettingsStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-settings: the recording list is not on screen"};
  // Back from the player the list asks the camera again; its progress display covers the bar.
  platform::RunLoop::main().runUntil([&] { return page->hasListing() && !run.hub->isShowProgressHUD(); },
                                     kClipDeadline);
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(page->settingButton)) return {false, "playback-settings: " + driver.lastError()};
  auto nav = deviceNavigation(run);
  endTransition(nav);
  auto settings = std::dynamic_pointer_cast<PlayBackSettingViewController>(nav->topViewController());
  if (!settings) return {false, "playback-settings: the settings half opened no settings page"};
  // The card's status read the page asks on appearing.
  platform::RunLoop::main().runUntil([&] { return !run.hub->isShowProgressHUD(); }, kClipDeadline);
  drawWindow(run);
  const auto& card = *settings->sdObj();
  const bool recycle = card.recorder().is_object() && platform::boolValue(card.recorder().value("recycle", Value("0")));
  const std::string space = card.getFreeSpace() + " free of " + card.getTotalSpace();
  run.afterScreen = [r = &run]() {
    popToList(*r);
    platform::RunLoop::main().runUntilIdle();
  };
  return shows("playback-settings: PlayBackSettingViewController shows the card's space (" + space + "), when full: " +
                   platform::localizedString(recycle ? "PLAYBACK_SETTING_CELL2_SUB_CONTINUE"
                                                     : "PLAYBACK_SETTING_CELL2_SUB_STOP") +
                   ", the format " + (settings->canFormatSDCard() ? "offered" : "not offered"),
               {"PlayBackSettingViewController"});
}

// The days page as the camera's page bar opens it (page 1), once the camera's connection is up.
StepOutcome sdDaysStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (key.empty()) return {false, "sd-days: no cloud camera"};
  if (!cardListedOnce(run, key)) return {false, "sd-days: " + name + "'s SD card did not list within 40 s"};
  currentDeviceTitle = name;
  auto page = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(HubPages::make("SDPlayback_FirstLevelVC"));
  if (!page) return {false, "sd-days: no days page"};
  // The camera's account, as the list's entry carries it: the clip list fetches thumbnails with it.
  Value info = camera;
  info["password"] = platform::stringValue(platform::settings("peers")["demo"]["camera"], "password");
  page->setPageArguments(Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"}, {"infoDict", info}});
  page->setPageCTLDelegate(std::dynamic_pointer_cast<PageCTLDelegate>(cloudList(run)));
  markInMaster(run, camera);
  clearDrawnPages(run);
  popToList(run);
  deviceNavigation(run)->pushViewController(page, false);
  const bool settled = pageSettles(*page);
  drawWindow(run);
  if (!settled) return {false, "sd-days: " + name + "'s card did not answer the days page within 40 s"};
  if (page->nowXIBName() != "SDPlayback_FirstLevelVC_Normal_iPad")
    return {false, "sd-days: the days page of " + name + " shows " + page->nowXIBName() + ", not its days"};
  const auto rows = listRows(*page);
  return shows("sd-days: SDPlayback_FirstLevelVC lists the " + std::to_string(rows.size()) + " days recorded on " +
                   name + "'s SD card, read through the relay tunnel: " + joined(rows),
               {"SDPlayback_FirstLevelVC"}, rows);
}

// A tap on the newest day opens its hours page.
StepOutcome sdHoursStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto days = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(nav->topViewController());
  if (!days || !days->m_table) return {false, "sd-hours: the days page is not on screen"};
  const auto rows = listRows(*days);
  if (rows.empty()) return {false, "sd-hours: the days page lists no day"};
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(static_cast<int64_t>(rows.size()) - 1, days->sectionList());
  if (!driver.selectRow(days->m_table, row)) return {false, "sd-hours: " + driver.lastError()};
  auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
  if (!hours) return {false, "sd-hours: the tap on " + rows.back() + " opened no hours page"};
  const bool settled = pageSettles(*hours);
  // The push's slide ends on the loop's clock.
  endTransition(nav);
  drawWindow(run);
  if (!settled) return {false, "sd-hours: the hours of " + rows.back() + " did not come within 40 s"};
  const auto spans = listRows(*hours);
  if (spans.empty()) return {false, "sd-hours: " + rows.back() + " shows no recorded hour"};
  return shows("sd-hours: a tap on " + rows.back() + " opened SDPlayback_SecondLevelVC with its " +
                   std::to_string(spans.size()) + " recorded hours: " + joined(spans),
               {"SDPlayback_SecondLevelVC"}, spans);
}

namespace {

// The thumbnails of a clip list's rows: loaded (a picture in place of the placeholder) or given up.
bool thumbnailsSettled(const SDPlayback_ThirdLevelVC& clips, size_t& drawn) {
  drawn = 0;
  auto t = clips.m_table;
  const int64_t section = clips.sectionList();
  for (int64_t r = 0; t && section < t->numberOfSections() && r < t->numberOfRowsInSection(section); ++r) {
    auto cell = std::dynamic_pointer_cast<SDPlayback_FileListCell>(t->cellForRowAtIndexPath({section, r}));
    if (!cell || !cell->snapshotView()) return false;
    for (const auto& v : cell->snapshotView()->subviews()) {
      auto loader = std::dynamic_pointer_cast<AsyncImageView_iPad>(v);
      if (!loader) continue;
      if (loader->isLoading()) return false;
      bool placeholder = false;
      for (const auto& sub : loader->subviews()) placeholder |= sub->tag() == AsyncImageView_iPad::kDefaultImageTag;
      if (!placeholder) ++drawn;
    }
  }
  return true;
}

}  // namespace

// A tap on the newest hour opens its clip list: the clips newest first, each with its snapshot
// fetched from the camera with its account.
StepOutcome sdClipsStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
  if (!hours || !hours->m_table) return {false, "sd-clips: the hours page is not on screen"};
  const auto spans = listRows(*hours);
  if (spans.empty()) return {false, "sd-clips: the hours page lists no hour"};
  // The clip list shows beside the camera's live page: its stream keeps the relay tunnel up, which
  // the listing's addresses (and so the thumbnails) go through. It stops after the clip step.
  const std::string key = platform::stringValue(cloudEntry(run, "CAMERA"), "korvono");
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(static_cast<int64_t>(spans.size()) - 1, hours->sectionList());
  if (!driver.selectRow(hours->m_table, row)) return {false, "sd-clips: " + driver.lastError()};
  auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(nav->topViewController());
  if (!clips) return {false, "sd-clips: the tap on " + spans.back() + " opened no clip list"};
  const bool settled = pageSettles(*clips);
  endTransition(nav);
  size_t drawn = 0;
  platform::RunLoop::main().runUntil([&] { return thumbnailsSettled(*clips, drawn); }, kClipDeadline);
  drawWindow(run);
  if (!settled) return {false, "sd-clips: the clips of " + spans.back() + " did not come within 40 s"};
  const auto names = clips->clipNames().value_or(std::vector<std::string>{});
  if (names.empty()) return {false, "sd-clips: " + spans.back() + " shows no clip"};
  if (drawn != names.size())
    return {false, "sd-clips: " + std::to_string(drawn) + " of the " + std::to_string(names.size()) +
                       " thumbnails of " + spans.back() + " were drawn"};
  return shows("sd-clips: a tap on " + spans.back() + " opened SDPlayback_ThirdLevelVC with its " +
                   std::to_string(names.size()) + " clips, newest first, each with the snapshot fetched from " +
                   currentDeviceTitle + "'s card with the camera account: " + joined(names),
               {"SDPlayback_ThirdLevelVC"}, names);
}

namespace {

// The tablet's newest clip of the clip list on screen, opened by a tap on its row.
StepOutcome clipFromListStep(AppRun& run, SDPlayback_ThirdLevelVC& clips) {
  const auto names = clips.clipNames().value_or(std::vector<std::string>{});
  if (names.empty() || !clips.m_table) return {false, "clip: the clip list shows no clip"};
  platform::ui::testing::Driver driver(run.window);
  auto nav = deviceNavigation(run);
  if (const std::string shown = waitForNoProgressDisplay(run, kClipDeadline); !shown.empty())
    return {false, "clip: a progress display stays over the clip list (" + shown + ")"};
  if (!driver.selectRow(clips.m_table, platform::ui::IndexPath::forRow(0, clips.sectionList())))
    return {false, "clip: " + driver.lastError() +
                       (run.hub->isShowProgressHUD() ? " (the hub counts a progress display)" : "")};
  auto page = std::dynamic_pointer_cast<SDPlayback_PlaybackVC>(nav->topViewController());
  if (!page) return {false, "clip: the tap on " + names.front() + " opened no player"};
  endTransition(nav);
  platform::RunLoop::main().runUntil([&] { return page->framesShown() >= 6 || page->failureShown(); }, kClipDeadline);
  drawWindow(run);
  StepOutcome o;
  if (page->failureShown() || !page->currentFrame()) {
    o = {false, "clip: the clip " + names.front() + " did not play (" + page->errorDescription() + ")"};
  } else {
    const auto& f = *page->currentFrame();
    o = shows("clip: a tap on " + names.front() + " in the clip list opened " + page->className() + ", playing " +
                  currentDeviceTitle + "'s clip fetched through the relay tunnel: a decoded " +
                  std::to_string(f.width()) + "x" + std::to_string(f.height()) + " picture " +
                  tenths(page->currentFrameTime()) + " s into it",
              {page->className()});
  }
  // The player goes after its PNG; the chain goes with it (the next steps start from the list).
  run.afterScreen = [r = &run]() {
    popToList(*r);
    r->hub->camStopVideo(CameraHandler::kTypeCloud, platform::stringValue(cloudEntry(*r, "CAMERA"), "korvono"),
                         Value());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

}  // namespace

// The demo camera's newest clip on its SD card, listed through the relay tunnel, in the player page
// of the idiom: the tablet's pushed on its chain, the phone's presented.
StepOutcome clipStep(AppRun& run) {
  if (run.tablet)
    if (auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(deviceNavigation(run)->topViewController()))
      return clipFromListStep(run, *clips);
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (key.empty()) return {false, "clip: no cloud camera"};
  auto watcher = std::make_shared<CameraKeeper>();
  run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
  // The camera's connection comes up through the tunnel as a live page starts it.
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  std::string clipURL, clipName, path = "/";
  for (int level = 0; level < 3; ++level) {
    if (!listCard(run, key, path)) return {false, "clip: " + name + "'s SD card did not list " + path + " within 40 s"};
    // Down the tree to the folder just listed.
    Value node = run.hub->camGetConfigureInfo(key)["SDCARD_LIST"];
    std::string walked;
    for (int l = 0; l < level; ++l) {
      const Value* next = newest(node["folders"], "path");
      if (!next) return {false, "clip: " + name + "'s SD card has no recordings"};
      node = *next;
    }
    if (level < 2) {
      const Value* next = newest(node["folders"], "path");
      if (!next) return {false, "clip: " + name + "'s SD card has no recordings"};
      path += (path == "/" ? "" : "/") + platform::stringValue(*next, "path");
    } else {
      const Value* file = newest(node["files"], "Name");
      if (!file) return {false, "clip: " + name + "'s SD card has no clip in " + path};
      clipURL = platform::stringValue(*file, "URL");
      clipName = platform::stringValue(*file, "Name");
    }
  }
  run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  Value device = camera;
  {
    const Value& peers = platform::settings("peers");
    device["password"] = platform::stringValue(peers["demo"]["camera"], "password");
  }
  currentDeviceTitle = name;
  clearDrawnPages(run);
  popToList(run);
  auto nav = deviceNavigation(run);
  std::shared_ptr<SDClipPlayerPage> page;
  if (run.tablet) {
    auto p = std::make_shared<SDPlayback_PlaybackVC>(device, clipName, clipURL);
    nav->pushViewController(p, false);
    page = p;
  } else {
    auto p = std::make_shared<tessaraAVPlayerViewController>(clipURL, device);
    nav->topViewController()->presentViewController(p, false);
    page = p;
  }
  // A few pictures in: the clip plays at its own pace.
  platform::RunLoop::main().runUntil([&] { return page->framesShown() >= 6 || page->failureShown(); }, kClipDeadline);
  drawWindow(run);
  const std::string via = SDClipRequest::split(clipURL).host == "127.0.0.1" ? "the relay tunnel" : "the network";
  StepOutcome o;
  if (page->failureShown() || !page->currentFrame()) {
    o = {false, "clip: " + name + "'s clip " + clipName + " did not play (" + page->errorDescription() + ")"};
  } else {
    const auto& f = *page->currentFrame();
    o = shows("clip: " + page->className() + " plays " + name + "'s newest SD-card clip " + clipName +
                  ", fetched through " + via + ": a decoded " + std::to_string(f.width()) + "x" +
                  std::to_string(f.height()) + " picture " + tenths(page->currentFrameTime()) + " s into it",
              {page->className()});
  }
  // The page's draw for the PNG comes first; the page and the camera registration go afterwards,
  // in the next step (the tree keeps them until then).
  run.afterScreen = [r = &run, page, watcher, key]() {
    if (r->tablet) {
      deviceNavigation(*r)->popViewControllerAnimated(false);
    } else {
      page->dismissViewControllerAnimated(false);
    }
    r->hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

}  // namespace tessara::app
