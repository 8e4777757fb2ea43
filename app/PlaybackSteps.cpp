// The demo camera's SD card: the phone's recording list from the device menu, the tablet's days,
// hours and clips pages, and a clip played in the player of the idiom.
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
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

std::string tenths(double seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", seconds);
  return b;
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

namespace {

// The device menu's SD-card button, touched where it is drawn, and the recording list it opened once
// the camera answered its days (none: error says why).
std::shared_ptr<PlayBackTableViewController> openPlaybackList(AppRun& run, std::string& error) {
  auto nav = deviceNavigation(run);
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
  if (!menu) {
    error = "the device menu is not on screen";
    return nullptr;
  }
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  std::shared_ptr<Button> button;
  platform::ui::testing::Driver driver(run.window);
  for (auto& b : driver.findAllOf<Button>(menu->view()))
    if (b->tag() == DeviceListViewCell::kFeaturePlayback) button = b;
  if (!button) {
    error = "the device menu of " + name + " offers no SD-card button";
    return nullptr;
  }
  if (!driver.tap(button)) {
    error = driver.lastError();
    return nullptr;
  }
  auto page = playbackList(run);
  if (!page) {
    error = "the SD-card button opened no recording list";
    return nullptr;
  }
  endTransition(nav);
  const bool listed = platform::RunLoop::main().runUntil([&] { return page->hasListing(); }, kClipDeadline);
  drawWindow(run);
  if (!listed) {
    error = name + "'s card did not answer the recording list within 40 s";
    return nullptr;
  }
  return page;
}

}  // namespace

// The device menu's SD-card button: the recording list with the days on the demo camera's card.
StepOutcome playbackDaysStep(AppRun& run) {
  const std::string name = platform::stringValue(cloudEntry(run, "CAMERA"), "name");
  std::string error;
  auto page = openPlaybackList(run, error);
  if (!page) return {false, "playback: " + error};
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

namespace {

// The phone player's Done, touched where it is drawn: the page closes and the list shows again.
void closePlayer(AppRun& run, const std::shared_ptr<tessaraAVPlayerViewController>& player) {
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(player->doneButton()))
    std::fprintf(stderr, "tessara: the player's Done: %s\n", driver.lastError().c_str());
  platform::RunLoop::main().runUntil([&] { return !player->presentingViewController(); }, std::chrono::seconds(5));
  runFor(std::chrono::milliseconds(500));
}

}  // namespace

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
  run.afterScreen = [r = &run, player]() { closePlayer(*r, player); };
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
    if (const std::string error = backToListByTouch(*r); !error.empty())
      std::fprintf(stderr, "tessara: back to the list: %s\n", error.c_str());
  };
  return shows("playback-settings: PlayBackSettingViewController shows the card's space (" + space + "), when full: " +
                   platform::localizedString(recycle ? "PLAYBACK_SETTING_CELL2_SUB_CONTINUE"
                                                     : "PLAYBACK_SETTING_CELL2_SUB_STOP") +
                   ", the format " + (settings->canFormatSDCard() ? "offered" : "not offered"),
               {"PlayBackSettingViewController"});
}

// A tap on the camera's row opens its live page beside the list; the page bar's SD-card button
// then opens the days page.
StepOutcome sdDaysStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string name = platform::stringValue(camera, "name");
  if (camera.is_null()) return {false, "sd-days: no cloud camera"};
  if (const std::string error = tapDeviceRow(run, camera); !error.empty()) return {false, "sd-days: " + error};
  std::optional<LiveFacts> live;
  platform::RunLoop::main().runUntil(
      [&] {
        live = liveFacts(run);
        return live && live->frames > 0;
      },
      kFrameDeadline);
  if (!live) return {false, "sd-days: the tap on " + name + "'s row opened no live page, " + alertShown()};
  if (const std::string error = tapPageBarButton(run, RemoteDeviceListViewController::kPagePlayback); !error.empty())
    return {false, "sd-days: the page bar's SD-card button: " + error};
  auto nav = deviceNavigation(run);
  std::shared_ptr<SDPlayback_FirstLevelVC> page;
  platform::RunLoop::main().runUntil(
      [&] { return (page = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(nav->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  if (!page) return {false, "sd-days: the page bar's SD-card button opened no days page"};
  const bool settled = pageSettles(*page);
  endTransition(nav);
  drawWindow(run);
  if (!settled) return {false, "sd-days: " + name + "'s card did not answer the days page within 40 s"};
  if (page->nowXIBName() != "SDPlayback_FirstLevelVC_Normal_iPad")
    return {false, "sd-days: the days page of " + name + " shows " + page->nowXIBName() + ", not its days"};
  const auto rows = listRows(*page);
  return shows("sd-days: the page bar's SD-card button over " + name +
                   "'s live page: SDPlayback_FirstLevelVC lists the " + std::to_string(rows.size()) +
                   " days recorded on " + name + "'s SD card, read through the relay tunnel: " + joined(rows),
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

// Tablet: from the clip back to the days page as a person goes, by the pages' back buttons (the days
// page has none: it opened from the page bar, whose buttons lead on): "" or why it could not be.
std::string backToTabletDaysPage(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto atDays = [&] { return std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(nav->topViewController()) != nullptr; };
  const std::string error = backByTouchUntil(run, nav, atDays, 6, std::chrono::seconds(5));
  if (!error.empty()) return error == kBacksLedElsewhere ? "the backs did not lead to the days page" : error;
  return {};
}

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
  // The player goes after its PNG, and the clips and hours pages with it: the next steps start from
  // the days page beside the list.
  run.afterScreen = [r = &run]() {
    if (const std::string error = backToTabletDaysPage(*r); !error.empty())
      std::fprintf(stderr, "tessara: back to the days page: %s\n", error.c_str());
  };
  return o;
}

}  // namespace

namespace {

// Phone: the camera's row, its live page's Menu, the menu's SD-card button, the newest day and hour
// of its recording list, each touched where it is drawn: the list of that hour's clips (none: error
// says why).
std::shared_ptr<PlayBackTableViewController> walkToNewestClips(AppRun& run, const Value& camera, std::string& error) {
  auto nav = deviceNavigation(run);
  if (error = tapDeviceRow(run, camera); !error.empty()) return nullptr;
  std::shared_ptr<StandardLiveViewController> live;
  platform::RunLoop::main().runUntil(
      [&] {
        live = std::dynamic_pointer_cast<StandardLiveViewController>(livePage(run));
        return live && live->menuButton() && live->menuButton()->isEnabled();
      },
      kFrameDeadline);
  if (!live) {
    error = "the camera's row opened no live page, " + alertShown();
    return nullptr;
  }
  endTransition(nav);
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tapBarButton(live->menuButton())) {
    error = "the live page's menu button: " + driver.lastError();
    return nullptr;
  }
  platform::RunLoop::main().runUntil(
      [&] { return std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController()) != nullptr; },
      std::chrono::seconds(5));
  endTransition(nav);
  runFor(std::chrono::milliseconds(300));
  auto page = openPlaybackList(run, error);
  if (!page) return nullptr;
  for (const char* level : {"day", "hour"}) {
    const auto rows = playbackRows(*page);
    if (rows.empty()) {
      error = std::string("the recording list shows no ") + level;
      return nullptr;
    }
    // The rows run oldest first: the newest is the last.
    if (!playbackTap(run, *page, static_cast<int64_t>(rows.size()) - 1, error)) {
      error = rows.back() + ": " + error;
      return nullptr;
    }
  }
  return page;
}

}  // namespace

// The demo camera's newest clip on its SD card, listed through the relay tunnel, in the player page
// of the idiom: the tablet's pushed from its clip list, the phone's presented from its recording
// list, each reached by touches from the cloud list.
StepOutcome clipStep(AppRun& run) {
  if (run.tablet) {
    auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(deviceNavigation(run)->topViewController());
    if (!clips) return {false, "clip: the clip list is not on screen"};
    return clipFromListStep(run, *clips);
  }
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (key.empty()) return {false, "clip: no cloud camera"};
  std::string error;
  auto list = walkToNewestClips(run, camera, error);
  if (!list) return {false, "clip: " + error};
  const auto clips = playbackRows(*list);
  if (clips.empty() || list->pathlv() != 2) return {false, "clip: the newest hour shows no clip"};
  // Newest first: the first row.
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->mainTable, {0, 0})) return {false, "clip: " + clips.front() + ": " + driver.lastError()};
  auto page = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(list->presentedViewController());
  if (!page) return {false, "clip: the tap on " + clips.front() + " presented no player"};
  // A few pictures in: the clip plays at its own pace.
  platform::RunLoop::main().runUntil([&] { return page->framesShown() >= 6 || page->failureShown(); }, kClipDeadline);
  drawWindow(run);
  const std::string via =
      SDClipRequest::split(page->clipURL()).host == "127.0.0.1" ? "the relay tunnel" : "the network";
  StepOutcome o;
  if (page->failureShown() || !page->currentFrame()) {
    o = {false, "clip: " + name + "'s clip " + clips.front() + " did not play (" + page->errorDescription() + ")"};
  } else {
    const auto& f = *page->currentFrame();
    o = shows("clip: " + page->className() + " plays " + name + "'s newest SD-card clip " + clips.front() +
                  ", fetched through " + via + ": a decoded " + std::to_string(f.width()) + "x" +
                  std::to_string(f.height()) + " picture " + tenths(page->currentFrameTime()) +
                  " s into it (the camera's row, Menu, SD card, newest day and hour, newest clip touched)",
              {page->className()});
  }
  // The page's draw for the PNG comes first; the player and the list's pages go afterwards by their
  // Done and back buttons.
  run.afterScreen = [r = &run, page, key]() {
    closePlayer(*r, page);
    if (const std::string error = backToListByTouch(*r); !error.empty())
      std::fprintf(stderr, "tessara: back to the list: %s\n", error.c_str());
  };
  return o;
}

}  // namespace tessara::app
