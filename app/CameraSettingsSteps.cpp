// A camera's settings page and the pages it opens: time zone, temperature detection and its range,
// the motion area and the sound level.
#include <optional>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_MDActiveArea.h"
#include "Classes/CameraSettings/IPCamSetting_SDThredsholdVC.h"
#include "Classes/CameraSettings/IPCamSetting_TDRootVC.h"
#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/Utility/NSStringCategories.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

constexpr auto kSettingsDeadline = std::chrono::seconds(40);

std::shared_ptr<IPCamSetting> settingsPage(AppRun& run) {
  return std::dynamic_pointer_cast<IPCamSetting>(deviceNavigation(run)->topViewController());
}

// The sections the settings page shows, by their header titles (untitled ones left out).
std::string sectionTitles(IPCamSetting& page, std::vector<std::string>& texts) {
  std::string out;
  const int64_t n = page.table()->numberOfSections();
  for (int64_t i = 0; i < n; ++i) {
    std::string t = page.titleForHeaderInSection(*page.table(), i).value_or("");
    // Tablet headers are views of their own: their label holds the title.
    if (auto header = t.empty() ? page.viewForHeaderInSection(*page.table(), i) : nullptr)
      for (const auto& v : header->subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(v); l && t.empty()) t = l->text();
    if (t.empty()) continue;
    out += (out.empty() ? "" : ", ") + t;
    if (texts.size() < 2) texts.push_back(t);
  }
  return out;
}

// The settings page's row of the section with the header key, scrolled to the top and touched
// where it is drawn: "" or why it could not be (the row named as the line names it).
std::string tapSettingsSection(AppRun& run, testing::Driver& driver, IPCamSetting& page, const char* key,
                               const std::string& row) {
  const int64_t section = page.sectionOf(key);
  if (section < 0) return "the settings page has no " + row + " row";
  page.table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
  if (!driver.selectRow(page.table(), IndexPath::forRow(0, section))) return driver.lastError();
  return {};
}

bool settingsRead(IPCamSetting& page) {
  return page.sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE") >= 0;
}

}  // namespace

StepOutcome cameraSettingsStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  if (key.empty()) return {false, "camera settings: no camera in the hub's cloud list"};
  const std::string name = platform::stringValue(camera, "name");
  testing::Driver driver(run.window);
  auto& loop = platform::RunLoop::main();
  // The camera's row in the cloud list opens its live page: the phone's menu button leads to the
  // device menu and its settings button, the tablet's page bar (the cloud list's) to the settings.
  if (!run.tablet) {
    // The list's tabs back over the application menu the steps before left.
    if (const std::string error = backToTabs(run); !error.empty()) return {false, "camera settings: " + error};
    if (const std::string error = tapTab(run, 1); !error.empty()) return {false, "camera settings: " + error};
  }
  auto list = cloudList(run);
  if (!list) return {false, "camera settings: the cloud device list is not on screen"};
  clearDrawnPages(run);
  const auto container = list->devicesArray();
  int64_t row = -1;
  for (size_t i = 0; container && i < container->count(); ++i)
    if (const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
        d && platform::stringValue(*d, "korvono") == key)
      row = static_cast<int64_t>(i);
  if (row < 0) return {false, "camera settings: " + name + " is not in the cloud list"};
  // On a tablet the pages the steps before opened over a device's page beside the list go by their
  // back buttons. This camera may be the chosen one, its page bar over its page: a tap on the chosen
  // row is ignored, so a person goes straight to the page bar's settings; otherwise its row.
  if (run.tablet)
    if (const std::string error = popToList(run); !error.empty())
      return {false, "camera settings: back to the device's page: " + error};
  const std::string settingsButton = "page-bar-" + std::to_string(IPCamSetting::kPage);
  const bool chosen = run.tablet && run.hub->currRemoteDeviceMac() &&
                      *run.hub->currRemoteDeviceMac() == nsstring::filteredMAC(platform::stringValue(camera, "mac"));
  if (!chosen) {
    if (!driver.selectRow(list->listtableView(), IndexPath::forRow(row, 0)))
      return {false, "camera settings: the camera's row: " + driver.lastError()};
    std::optional<LiveFacts> live;
    loop.runUntil(
        [&] {
          live = liveFacts(run);
          return live && live->frames > 0;
        },
        kFrameDeadline);
    if (!live) return {false, "camera settings: the tap on " + name + " opened no live page, " + alertShown()};
  }
  run.window->layoutIfNeeded();
  if (run.tablet) {
    std::shared_ptr<View> button;
    loop.runUntil(
        [&] {
          run.window->layoutIfNeeded();
          button = driver.findByTestId(settingsButton);
          return button && button->isUserInteractionEnabled() &&
                 (!std::dynamic_pointer_cast<Control>(button) ||
                  std::dynamic_pointer_cast<Control>(button)->isEnabled());
        },
        kSettingsDeadline);
    if (!button) return {false, "camera settings: the live page shows no page bar"};
    if (!driver.tap(button)) return {false, "camera settings: the page bar's settings button: " + driver.lastError()};
    runFor(std::chrono::milliseconds(500));
  } else {
    // The menu button answers once the camera's answers enabled it.
    auto page = std::dynamic_pointer_cast<StandardLiveViewController>(livePage(run));
    if (!page) return {false, "camera settings: the phone live page is not on screen"};
    loop.runUntil([&] { return page->menuButton() && page->menuButton()->isEnabled(); }, kSettingsDeadline);
    if (!page->menuButton() || !page->menuButton()->isEnabled())
      return {false, "camera settings: the live page's menu button stayed disabled"};
    if (!driver.tapBarButton(page->menuButton()))
      return {false, "camera settings: the live page's menu button: " + driver.lastError()};
    std::shared_ptr<DeviceMenuViewController> menu;
    loop.runUntil(
        [&] {
          menu = std::dynamic_pointer_cast<DeviceMenuViewController>(deviceNavigation(run)->topViewController());
          return menu != nullptr;
        },
        std::chrono::seconds(5));
    if (!menu) return {false, "camera settings: the menu button opened no device menu, " + alertShown()};
    runFor(std::chrono::milliseconds(500));
    std::shared_ptr<Button> settings;
    for (auto& b : driver.findAllOf<Button>(menu->view()))
      if (b->tag() == 2) settings = b;
    if (!settings || !driver.tap(settings))
      return {false, "camera settings: the menu's settings button: " + driver.lastError()};
    runFor(std::chrono::milliseconds(500));
  }
  auto page = settingsPage(run);
  if (!page) return {false, "camera settings: " + alertShown() + ", no settings page"};
  loop.runUntil([&] { return settingsRead(*page); }, kSettingsDeadline);
  if (!settingsRead(*page))
    return {false, "camera settings: " + name + "'s settings were not read within 40 s, " + alertShown()};
  // The page reads the camera under a progress display: a person waits for it to go.
  if (const std::string shown = waitForNoProgressDisplay(run, kSettingsDeadline); !shown.empty())
    return {false, "camera settings: a progress display stays over the settings page (" + shown + ")"};
  drawWindow(run);
  std::vector<std::string> texts;
  const std::string sections = sectionTitles(*page, texts);
  return shows("camera settings: " + name + "'s settings page" +
                   (run.tablet ? " from the live page's page bar" : " from its device menu") + ", sections " + sections,
               {"IPCamSetting"}, texts);
}

StepOutcome timeZoneStep(AppRun& run) {
  auto page = settingsPage(run);
  if (!page) return {false, "time zone: the camera settings page is not on screen"};
  testing::Driver driver(run.window);
  if (const std::string error =
          tapSettingsSection(run, driver, *page, "IPCAMSETVC_TITLE_SECTION_TIMEZONE", "time zone");
      !error.empty())
    return {false, "time zone: " + error};
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  auto zones = std::dynamic_pointer_cast<TimeZoneViewController>(deviceNavigation(run)->topViewController());
  if (!zones) return {false, "time zone: the time zone row opened no time zone page, " + alertShown()};
  const Value current = zones->findTimeZoneDictionarywithIndex(page->camSettingData().timeZone_index, true);
  run.window->layoutIfNeeded();
  const std::string where = platform::stringValue(current, "Country");
  const std::string label = platform::stringValue(current, "TimeZone");
  return shows("time zone: the camera's time zone page, " + std::to_string(zones->zones().size()) +
                   " zone groups, the camera on " + (where.empty() ? "?" : where) + " (" + label + ") checked",
               {"TimeZoneViewController"},
               where.empty() ? std::vector<std::string>{} : std::vector<std::string>{where});
}

namespace {

// The settings page under whatever the settings steps pushed over it.
std::shared_ptr<IPCamSetting> settingsPageBelow(AppRun& run) {
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto page = std::dynamic_pointer_cast<IPCamSetting>(vc)) return page;
  return nullptr;
}

// Back on the settings page by the bar's back button, page by page (those above it left without
// applying): the page, or none with `error` saying which back a person could not touch.
std::shared_ptr<IPCamSetting> backToSettings(AppRun& run, std::string& error) {
  auto page = settingsPageBelow(run);
  if (!page) return error = "the camera settings page is not open", nullptr;
  auto nav = deviceNavigation(run);
  testing::Driver driver(run.window);
  // The steps push at most a few pages over it.
  for (int i = 0; i < 5 && nav->topViewController() != page; ++i) {
    const auto top = nav->topViewController();
    const std::string name = top ? top->className() : std::string("?");
    // A page may read the camera again as it shows: a person waits for its progress display.
    if (const std::string shown = waitForNoProgressDisplay(run, kSettingsDeadline); !shown.empty())
      return error = "a progress display stays over " + name + " (" + shown + ")", nullptr;
    if (!driver.tapBack(nav)) return error = "the back button of " + name + ": " + driver.lastError(), nullptr;
    runFor(std::chrono::milliseconds(300));
    // A page left with changes not applied asks first: the run discards them.
    if (driver.hasAlert()) {
      const auto buttons = driver.alertButtons();
      if (buttons.size() < 2 || !driver.answerAlert(buttons[1]))
        return error =
                   "the question of " + name + " on leaving (\"" + driver.alertMessage() + "\"): " + driver.lastError(),
               nullptr;
    }
    endTransition(nav);
    runFor(std::chrono::milliseconds(500));
  }
  run.window->layoutIfNeeded();
  if (nav->topViewController() != page) return error = "the back buttons did not lead to the settings page", nullptr;
  return page;
}

}  // namespace

StepOutcome temperatureStep(AppRun& run) {
  std::string back;
  auto page = backToSettings(run, back);
  if (!page) return {false, "temperature: " + back};
  testing::Driver driver(run.window);
  if (const std::string error =
          tapSettingsSection(run, driver, *page, "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE", "temperature");
      !error.empty())
    return {false, "temperature: " + error};
  runFor(std::chrono::milliseconds(800));
  auto td = std::dynamic_pointer_cast<IPCamSetting_TDRootVC>(deviceNavigation(run)->topViewController());
  if (!td) return {false, "temperature: the row opened no temperature page, " + alertShown()};
  // Detection switched on (not applied): the range row and its note appear with the Apply panel.
  if (!td->enableSwitch()->isOn() && !driver.toggleSwitch(td->enableSwitch()))
    return {false, "temperature: the switch: " + driver.lastError()};
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  return shows(
      "temperature: the camera's temperature detection page, switched on: the range row and its note, "
      "Apply and Cancel offered",
      {"IPCamSetting_TDRootVC"}, {platform::localizedString("temperature_range_title")});
}

StepOutcome temperatureRangeStep(AppRun& run) {
  auto td = std::dynamic_pointer_cast<IPCamSetting_TDRootVC>(deviceNavigation(run)->topViewController());
  if (!td || td->sectionTDSetting() < 0) return {false, "temperature range: the temperature page shows no range row"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(td->table(), IndexPath::forRow(0, td->sectionTDSetting())))
    return {false, "temperature range: " + driver.lastError()};
  runFor(std::chrono::milliseconds(800));
  auto range = std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(deviceNavigation(run)->topViewController());
  if (!range) return {false, "temperature range: the range row opened no range page, " + alertShown()};
  const std::string before = range->btLower()->currentTitle() + "-" + range->btUpper()->currentTitle();
  if (!driver.tap(range->btFahrenheit())) return {false, "temperature range: the unit: " + driver.lastError()};
  runFor(std::chrono::milliseconds(300));
  drawWindow(run);
  const std::string after = range->btLower()->currentTitle() + "-" + range->btUpper()->currentTitle();
  return shows("temperature range: the limits " + before + " shown in Fahrenheit as " + after,
               {"IPCamSetting_TDSetRange"}, {range->btLower()->currentTitle()});
}

namespace {

// ---- the camera's motion area and sound level, from its settings page ----

template <class Page>
std::shared_ptr<Page> waitForTop(AppRun& run, std::chrono::milliseconds deadline) {
  std::shared_ptr<Page> page;
  platform::RunLoop::main().runUntil(
      [&] { return (page = std::dynamic_pointer_cast<Page>(deviceNavigation(run)->topViewController())) != nullptr; },
      deadline);
  return page;
}

}  // namespace

StepOutcome activeAreaStep(AppRun& run) {
  std::string back;
  auto page = backToSettings(run, back);
  if (!page) return {false, "active area: " + back};
  testing::Driver driver(run.window);
  // The row asks the camera for a snapshot first; the motion page opens over it when it came.
  if (const std::string error =
          tapSettingsSection(run, driver, *page, "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD", "motion");
      !error.empty())
    return {false, "active area: " + error};
  auto md = waitForTop<IPCamSetting_MDRootVC>(run, kSettingsDeadline);
  if (!md) return {false, "active area: the motion row opened no motion page, " + alertShown()};
  // The page reads the camera's motion settings under a progress display: a person waits for it.
  if (const std::string shown = waitForNoProgressDisplay(run, kSettingsDeadline); !shown.empty())
    return {false, "active area: a progress display stays over the motion page (" + shown + ")"};
  if (!md->modifiedData().MD_status && !driver.toggleSwitch(md->enableSwitch()))
    return {false, "active area: the motion switch: " + driver.lastError()};
  run.window->layoutIfNeeded();
  if (!driver.selectRow(md->table(), IndexPath::forRow(0, 1))) return {false, "active area: " + driver.lastError()};
  auto area = waitForTop<IPCamSetting_MDActiveArea>(run, std::chrono::seconds(5));
  if (!area) return {false, "active area: the area row opened no area page, " + alertShown()};
  // Once the page has slid in, a person marks the middle column: three cells.
  runFor(std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  auto grid = area->mdView();
  for (size_t i : {7u, 12u, 17u})
    if (i < grid->cells().size() &&
        !driver.tap(grid, Point{grid->cells()[i]->frame().midX(), grid->cells()[i]->frame().midY()}))
      return {false, "active area: the grid's cell " + std::to_string(i) + ": " + driver.lastError()};
  runFor(std::chrono::milliseconds(500));
  drawWindow(run);
  const auto image = area->imageView()->image();
  if (!image) return {false, "active area: no snapshot under the grid"};
  size_t on = 0;
  for (const auto& v : grid->getMDAllValues()) on += v == "1";
  return shows("active area: the demo camera's motion area over its live snapshot (" +
                   std::to_string(static_cast<int>(image->size().width)) + "x" +
                   std::to_string(static_cast<int>(image->size().height)) + "), a 5x5 grid with " + std::to_string(on) +
                   " cells on, sensitivity " + area->percentageLabel()->text(),
               {"IPCamSetting_MDActiveArea"}, {area->percentageLabel()->text()});
}

StepOutcome soundLevelStep(AppRun& run) {
  std::string back;
  auto page = backToSettings(run, back);
  if (!page) return {false, "sound level: " + back};
  testing::Driver driver(run.window);
  if (const std::string error =
          tapSettingsSection(run, driver, *page, "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_SD", "sound");
      !error.empty())
    return {false, "sound level: " + error};
  auto sd = waitForTop<IPCamSetting_SDRootVC>(run, std::chrono::seconds(5));
  if (!sd) return {false, "sound level: the sound row opened no sound page, " + alertShown()};
  if (!sd->modifiedData().SD_status && !driver.toggleSwitch(sd->enableSwitch()))
    return {false, "sound level: the sound switch: " + driver.lastError()};
  run.window->layoutIfNeeded();
  if (!driver.selectRow(sd->table(), IndexPath::forRow(0, 1))) return {false, "sound level: " + driver.lastError()};
  auto level = waitForTop<IPCamSetting_SDThredsholdVC>(run, std::chrono::seconds(5));
  if (!level) return {false, "sound level: the level row opened no level page, " + alertShown()};
  // The camera's level stream fills the chart.
  auto count = [&] {
    size_t n = 0;
    for (int64_t v : level->chart()->samples()) n += v > 0;
    return n;
  };
  platform::RunLoop::main().runUntil([&] { return count() >= 20; }, kSettingsDeadline);
  drawWindow(run);
  size_t above = 0;
  for (int64_t v : level->chart()->samples()) above += v > level->currentLevel();
  if (count() == 0) return {false, "sound level: no level came from the camera's stream"};
  return shows("sound level: the chart of the demo camera's live sound level, " + std::to_string(count()) +
                   " reports, " + std::to_string(above) + " above the level " + std::to_string(level->currentLevel()) +
                   " (red), the others green",
               {"IPCamSetting_SDThredsholdVC"}, {platform::localizedString("detection_level_title")});
}

}  // namespace tessara::app
