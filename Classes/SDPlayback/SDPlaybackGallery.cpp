/*
 * Builds the SD-card pages in fixed states without a camera. Value trees shaped like a camera's
 * answers are made here, wrapped by one helper and handed straight to a page's receive method;
 * between steps the main run loop is drained, so that each page has loaded and reacted before the
 * next answer or tap. Three builders cover the clip player, the tablet's page chain and the
 * phone's list, and a table pairs each with its screen names. The builders leave traces outside
 * their window (cached thumbnails, alerts, the shared setting mode), which one common cleanup
 * takes back.
 */
#include "SDPlaybackGallery.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Utility/myUIString.h"
#include "PlayBackSettingViewController.h"
#include "PlayBackTableViewController.h"
#include "SDPlayback_FirstLevelVC.h"
#include "SDPlayback_PlaybackVC.h"
#include "SDPlayback_RemoveFilesVC.h"
#include "SDPlayback_SecondLevelVC.h"
#include "SDPlayback_ThirdLevelVC.h"
#include "Classes/UIKit/AsyncImageSupport.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/SplitViewController.h"
#include "tessaraAVPlayerViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A picture as a camera records it: a porch at dusk, with a lamp and a door.
std::shared_ptr<platform::media::RGBImage> clipPicture(double dusk = 0) {
  // Colours are worked out from fractions of the width and height, so the shapes scale with these
  // two numbers. At the top left pixel the wall is 70, 80, 120 with dusk 0, and 40, 57, 135 with
  // dusk 0.75.
  constexpr int w = 320, h = 240;
  auto img = platform::media::RGBImage::make(w, h);
  for (int y = 0; y < h; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < w; ++x) {
      const double fy = double(y) / h, fx = double(x) / w;
      double r = 70 + 60 * fy - 40 * dusk, g = 80 + 50 * fy - 30 * dusk, b = 120 - 30 * fy + 20 * dusk;
      // The order matters: each shape overwrites the colour set before it. Dusk changes only the
      // wall, because the floor, door and lamp use fixed colours.
      if (fy > 0.7) r = 110 - 20 * fx, g = 95, b = 80;                               // the floor
      if (fx > 0.58 && fx < 0.8 && fy > 0.25 && fy <= 0.7) r = 120, g = 70, b = 40;  // the door
      // The distance is measured in fractions of each side, so the lamp is an ellipse in pixels:
      // 0.04 gives 12.8 across and 9.6 down, around the point 134, 84.
      if (std::hypot(fx - 0.42, fy - 0.35) < 0.04) r = 255, g = 230, b = 160;        // the lamp
      // The clamp keeps the conversion defined for a dusk outside the range used here, since a
      // double that does not fit a uint8_t has no defined result.
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  return img;
}

// The camera's answer of a group as the hub hands it to the page.
template <class Page>
void answer(Page& page, const std::string& type, Value others) {
  // The tree is taken by value, which lets callers send one const tree twice under different
  // types.
  others["TYPE"] = type;
  CameraResponseData r;
  r.event = SDPlayback_RootFormVC::kEvConfigAnswer;
  r.connType = 1;
  // The id comes from the page being answered, so it agrees with that page's own key. Event and
  // connection type stand both in the record and in this tree; change the two places together.
  r.data = Value{{"Device_ID", page.deviceKey()},
                 {"TSI Event", static_cast<int64_t>(r.event)},
                 {"TSI Error Code", ""},
                 {"TSI Connect Type", 1},
                 {"Others", std::move(others)}};
  // A direct call, not a posted one: the page's handler has run by the time this returns, so
  // callers can rely on the order of their answers.
  page.onCameraDidReceiveData(r);
}

// The demo card: two days, the second listed down to its hours.
Value demoCard(const std::string& status, bool recordings) {
  Value day13{{"path", "20261213"},
              {"folders", Value::array({Value{{"path", "07"}, {"files", Value::array()}},
                                        Value{{"path", "09"}, {"files", Value::array()}},
                                        Value{{"path", "23"}, {"files", Value::array()}}})}};
  // "num" is text and has to agree with the number of folders: two days, or none for the empty
  // card. The status is written here and in the card group, so both tell the same story.
  Value list{{"num", recordings ? "2" : "0"},
             {"sd_status", status},
             {"folders", recordings ? Value::array({Value{{"path", "20261212"}}, day13}) : Value::array()}};
  // The sizes are text too, and they add up: 8425472 used + 22690816 free = 31116288 total, so
  // about 27 % of the card is taken.
  Value card{{"SDCARD_Status", status}, {"total", "31116288"}, {"used", "8425472"}, {"free", "22690816"}};
  // The groups travel together in one tree. An answer sends the whole tree, and only its TYPE
  // tells the page which group is meant.
  return Value{{"SDCARD", card}, {"SDCARD_LIST", list}, {"RECORDER", Value{{"recordEnable", "1"}, {"recycle", "1"}}}};
}

// The demo hour's clips (newest last) and the download address of a file of it.
const char* const kDemoClips[] = {"20261213_090512", "20261213_091744", "20261213_093322", "20261213_095901"};
// The same four times as above with a mark at the end of the name. The cleanup walks both arrays
// with a fixed count of 4, so a change in the number of clips needs that bound changed as well.
const char* const kBabyClips[] = {"20261213_090512_m", "20261213_091744_s", "20261213_093322_m", "20261213_095901_s"};
// The address is also the key of the thumbnail copy. Writing and removing the copies both go
// through here, so they reach the same file.
std::string demoFileURL(const std::string& name) {
  return "http://192.168.1.20:80/config/sdcard_download.cgi?type=video&path=/20261213/09&file=" + name;
}

// The hour's listing with each clip's snapshot; the snapshots are put where the thumbnail loader
// keeps its copies, so the gallery's thumbnails show without any camera.
Value demoHour(bool baby) {
  Value files = Value::array();
  // Counts the pictures written, not the clips: it moves on only when a cache path was given. With
  // four copies the dusk runs 0, 0.25, 0.5, 0.75, which makes the thumbnails easy to tell apart.
  int k = 0;
  for (const char* base : baby ? kBabyClips : kDemoClips) {
    const std::string jpg = std::string(base) + ".jpg";
    // Each clip gives two entries, its snapshot and its video, with the same base name; four clips
    // make eight files.
    files.push_back(Value{{"Name", jpg}, {"URL", demoFileURL(jpg)}});
    files.push_back(Value{{"Name", std::string(base) + ".mp4"}, {"URL", demoFileURL(std::string(base) + ".mp4")}});
    // Without a cache path the clip is still listed, only no picture is stored for it.
    if (auto copy = AsyncImageSupport::cachePathForURL(demoFileURL(jpg))) {
      const auto pic = clipPicture(0.25 * k++);
      std::vector<uint8_t> rgb;
      // The rows are joined into one block without gaps, 320 x 240 x 3 = 230400 bytes, as the
      // width and height passed with it imply.
      for (int y = 0; y < pic->height(); ++y) rgb.insert(rgb.end(), pic->row(y).begin(), pic->row(y).end());
      const auto png = render::encodePNG(*Image::fromRGB24(pic->width(), pic->height(), rgb));
      platform::paths::writeFileAtomically(*copy, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
  }
  // One day with one hour: row 0 is therefore the right choice at both levels when the phone's
  // list is walked down to the clips.
  Value day13{{"path", "20261213"}, {"folders", Value::array({Value{{"path", "09"}, {"files", files}}})}};
  Value list{{"num", "1"}, {"sd_status", "1"}, {"folders", Value::array({day13})}};
  Value card{{"SDCARD_Status", "1"}, {"total", "31116288"}, {"used", "8425472"}, {"free", "22690816"}};
  return Value{{"SDCARD", card}, {"SDCARD_LIST", list}};
}

void removeDemoCopies() {
  for (const auto* names : {kDemoClips, kBabyClips})
    for (size_t i = 0; i < 4; ++i)
      if (auto copy = AsyncImageSupport::cachePathForURL(demoFileURL(std::string(names[i]) + ".jpg"))) {
        // The error code form does not throw, and a copy that was never written is no error. So
        // both sets of names can be removed whichever screen was shown.
        std::error_code ec;
        std::filesystem::remove(*copy, ec);
      }
}

// Fed by hand, the page waits on no request, so each answer completes its wait on its own: the
// listing goes first, then, as after the refresh button, the card's status lays the page out with
// both (the status alone would lay it out as a card without recordings).
void answerCard(SDPlayback_RootFormVC& page, const Value& groups) {
  answer(page, "SDCARD_LIST", groups);
  page.onRefresh();
  answer(page, "SDCARD", groups);
}

// The chain's pages in the tablet's detail side, beside a master column.
std::shared_ptr<Window> chainScreen(const std::string& screen) {
  auto& app = Application::shared();
  const bool settings =
      screen == "sdplayback-days-settings" || screen == "sdplayback-whenfull" || screen == "sdplayback-format-alert";
  // Written for each screen, false as well as true, because the flag is shared by the pages and
  // one left over would open the next screen in the wrong mode.
  SDPlayback_RootFormVC::setSharedIsSettingMode(settings);
  const Value device{{"korvono", "B0:C5:54:0D:E0:01"}, {"name", "Front door"}};
  auto days = std::make_shared<SDPlayback_FirstLevelVC>("SDPlayback_FirstLevelVC_Normal_iPad", device);
  // Set before the page gets into a window, so it already holds when the loop below lets the page
  // load and appear.
  days->setAnswersByHand(true);
  auto nav = tessaraBaseNavigationController::create(days);
  auto master = std::make_shared<ViewController>();
  master->view()->setBackgroundColor(Color::rgba(0.93, 0.95, 0.96, 1));
  auto split = std::make_shared<SplitViewController>();
  split->setViewControllers({master, nav});
  auto window = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  window->setBackgroundColor(Color::white());
  window->setRootViewController(split);
  window->makeKeyAndVisible();
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  loop.advanceSeconds(1);
  // The status alone makes the no-access and format screens. The empty screen keeps "1" and
  // differs by its missing folders.
  std::string status = "1";
  if (screen == "sdplayback-days-noaccess") status = "0";
  if (screen == "sdplayback-days-format") status = "5";
  answerCard(*days, demoCard(status, screen != "sdplayback-days-empty"));
  loop.runUntilIdle();
  if (screen == "sdplayback-hours") {
    auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", device, "20261213");
    hours->setAnswersByHand(true);
    nav->pushViewController(hours, false);
    loop.runUntilIdle();
    answerCard(*hours, demoCard("1", true));
  } else if (screen.starts_with("sdplayback-clips") || screen.starts_with("sdplayback-remove")) {
    const bool baby = screen == "sdplayback-clips-baby";
    Value info = device;
    // Has to go with the marked clip names that demoHour(true) lists, so that the camera's
    // features and its files agree.
    if (baby) info["feature"] = Value::array({"LULLABY"});
    // Pushed straight onto the days page, with no hours page between; day and hour are given as
    // the folder names of the demo listing.
    auto clips = std::make_shared<SDPlayback_ThirdLevelVC>("SDPlayback_ThirdLevelVC_iPad", info, "20261213", "09");
    clips->setAnswersByHand(true);
    nav->pushViewController(clips, false);
    loop.runUntilIdle();
    // The listing first: the first completed wait lays the page out.
    const Value hour = demoHour(baby);
    answer(*clips, "SDCARD_LIST", hour);
    answer(*clips, "SDCARD", hour);
    loop.runUntilIdle();
    if (screen.starts_with("sdplayback-remove")) {
      clips->onRemove();
      loop.runUntilIdle();
      loop.advanceSeconds(1);
      // The remove page is looked up only after the push has had a second of loop time. If another
      // page is on top, the cast gives null and the screen stays as it is.
      if (auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController())) {
        remove->didSelectRowAtIndexPath(*remove->m_table, {0, 2});
        remove->didSelectRowAtIndexPath(*remove->m_table, {0, 3});
        // Comes after both rows are chosen, so the delete question is put for two clips.
        if (screen == "sdplayback-remove-confirm") remove->onVirtualDone();
      }
    }
  } else if (screen == "sdplayback-datepicker") {
    days->onQuickSearch();
  } else if (screen == "sdplayback-whenfull") {
    days->didSelectRowForSetting(*days->m_table, {0, 0});
  } else if (screen == "sdplayback-format-alert") {
    days->onFormat();
  }
  loop.runUntilIdle();
  loop.advanceSeconds(1);
  (void)app;
  return window;
}

// The phone's recording list (and its settings pages) in a navigation bar, fed by hand.
std::shared_ptr<Window> phoneListScreen(const std::string& screen) {
  auto& loop = platform::RunLoop::main();
  const bool baby = screen == "playback-clips-baby";
  Value device{{"mac", "B0:C5:54:0D:E0:01"}, {"name", "Front door"}, {"password", "demo"}};
  if (baby) device["feature"] = Value::array({"LULLABY"});
  auto list = std::make_shared<PlayBackTableViewController>();
  list->setAnswersByHand(true);
  // Given before the push, so the arguments are there when the page loads.
  list->setPageArguments(
      Value{{"nibName", "PlayBackTableViewController"}, {"tessaraDevice", device}, {"isLocalDevice", true}});
  // A blank page lies at the bottom, so the list is a pushed page, as it is when opened from
  // elsewhere.
  auto nav = tessaraBaseNavigationController::create(std::make_shared<ViewController>());
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window->setBackgroundColor(Color::white());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(list, false);
  loop.runUntilIdle();
  std::string status = screen == "playback-noaccess" ? "0" : "1";
  const bool clips = screen.starts_with("playback-clips") || screen == "playback-delete";
  const Value days = screen == "playback-empty" ? demoCard(status, false) : demoCard(status, true);
  if (clips) {
    const Value hour = demoHour(baby);
    answer(*list, "SDCARD", hour);
    answer(*list, "SDCARD_LIST", hour);
    // Walks down by hand: the first tap opens day 20261213, the second its hour 09. The listing is
    // answered again after each tap to fill the level just opened.
    list->didSelectRowAtIndexPath(*list->mainTable, {0, 0});
    answer(*list, "SDCARD_LIST", hour);
    list->didSelectRowAtIndexPath(*list->mainTable, {0, 0});
    answer(*list, "SDCARD_LIST", hour);
    if (screen == "playback-delete") {
      list->deleteClicked();
      for (int64_t row : {1, 2}) {
        // The row is selected in the table and then reported to the page, so that the table's
        // marks and the page's own choice agree.
        list->mainTable->selectRowAtIndexPath(IndexPath{0, row}, false, TableViewScrollPosition::None);
        list->didSelectRowAtIndexPath(*list->mainTable, {0, row});
      }
    }
  } else {
    answer(*list, "SDCARD", days);
    answer(*list, "SDCARD_LIST", days);
    if (screen == "playback-hours") {
      // Row 1 is the place of 20261213 in the demo card's folders, the day that has hours;
      // 20261212 at row 0 has none.
      list->didSelectRowAtIndexPath(*list->mainTable, {0, 1});
      answer(*list, "SDCARD_LIST", days);
    }
  }
  loop.runUntilIdle();
  if (screen == "playback-settings" || screen == "playback-whenfull" || screen == "playback-format-success") {
    list->settingClicked();
    loop.runUntilIdle();
    loop.advanceSeconds(1);
    auto settings = std::dynamic_pointer_cast<PlayBackSettingViewController>(nav->topViewController());
    if (settings && screen == "playback-whenfull") {
      settings->didSelectRowAtIndexPath(*settings->table(), {0, 1});
    } else if (settings && screen == "playback-format-success") {
      // Calls the end of the format directly; no format is started here.
      settings->finishLoadingAnimationSuccess(true);
    }
  }
  loop.runUntilIdle();
  loop.advanceSeconds(1);
  return window;
}

// Every SD-card screen starts so: the camera's name as the pages' title, no alert left.
void startScreen(bool tablet) {
  Gallery::useIdiom(tablet, InterfaceOrientation::LandscapeLeft);
  Gallery::clearAlerts();
  currentDeviceTitle = "Front door";
}

// The single-page list is the phone's.
std::shared_ptr<Window> listScreen(const std::string& screen, bool tablet) {
  startScreen(tablet);
  auto& app = Application::shared();
  // Has to follow startScreen(), which sets the idiom from the tablet flag. The size is that of
  // the window built next.
  app.setIdiom(UserInterfaceIdiom::Phone);
  app.setScreenSize({320, 568});
  auto w = phoneListScreen(screen);
  w->layoutIfNeeded();
  return w;
}

// The chain is the tablet's: a phone shows the same tablet pages.
std::shared_ptr<Window> pageChainScreen(const std::string& screen, bool tablet) {
  startScreen(tablet);
  Gallery::useIdiom(true, InterfaceOrientation::LandscapeLeft);
  auto w = chainScreen(screen);
  w->layoutIfNeeded();
  return w;
}

// The one builder that follows the tablet flag. Both players are held as their common base, so the
// states below are shown by the same calls; a name that is neither of the first two gives the
// failure.
std::shared_ptr<Window> playerScreen(const std::string& screen, bool tablet) {
  startScreen(tablet);
  const Value device{{"mac", "B0:C5:54:0D:E0:01"}, {"name", "Front door"}};
  auto window = Gallery::whiteWindow(Gallery::screenSize(tablet));
  std::shared_ptr<SDClipPlayerPage> page;
  if (tablet) {
    auto p = std::make_shared<SDPlayback_PlaybackVC>();
    // Arguments only: the gallery sends no request (the page asks when it has appeared, and the
    // gallery's page shows its states by hand before that).
    p->setPageArguments(Value{{"infoDict", device}, {"TimeString", "20261213_093322"}, {"MP4URL", ""}});
    auto nav = std::make_shared<NavigationController>(p);
    nav->navigationBar()->setBarTintColor(Color::black());
    window->setRootViewController(nav);
    page = p;
  } else {
    auto p = std::make_shared<tessaraAVPlayerViewController>();
    p->setPageArguments(Value{{"videoURL", ""}, {"infoDict", device}});
    window->setRootViewController(p);
    page = p;
  }
  window->makeKeyAndVisible();
  // The page is loaded and laid into the window before its state is set, so the preview has views
  // to work on.
  platform::RunLoop::main().runUntilIdle();
  if (screen == "sdplayback-downloading") {
    page->previewDownloading(0.4);
  } else if (screen == "sdplayback-frame") {
    page->previewFrame(clipPicture());
  } else {
    page->showFailure();
  }
  Gallery::settle(*window);
  return window;
}

// Shared by the three groups, so it also has to work after screens that stored no thumbnails or
// raised no alert.
void clearScreen(const std::string&, Window&) {
  removeDemoCopies();
  platform::ui::Application::shared().dismissAllAlerts();
  myUIString::sharedInstance()->reSetAlert();
  SDPlayback_RootFormVC::setSharedIsSettingMode(false);
}

}  // namespace

// Built once, on the first call. The builders tell screens apart by comparing these names, so a
// new one needs an entry here and a branch there; a chain name without a branch shows the plain
// days page.
const Gallery& SDPlaybackGallery::gallery() {
  static const Gallery g(
      {{{"sdplayback-downloading", "sdplayback-frame", "sdplayback-failed"}, playerScreen, clearScreen},
       {{"sdplayback-days", "sdplayback-days-empty", "sdplayback-days-noaccess", "sdplayback-days-format",
         "sdplayback-days-settings", "sdplayback-hours", "sdplayback-datepicker", "sdplayback-whenfull",
         "sdplayback-format-alert", "sdplayback-clips", "sdplayback-clips-baby", "sdplayback-remove",
         "sdplayback-remove-confirm"},
        pageChainScreen,
        clearScreen},
       {{"playback-days", "playback-hours", "playback-clips", "playback-clips-baby", "playback-delete",
         "playback-empty", "playback-noaccess", "playback-settings", "playback-whenfull", "playback-format-success"},
        listScreen,
        clearScreen}});
  return g;
}
