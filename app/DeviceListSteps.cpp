// The account's device list after the sign-in, the list cells as the lists draw them and the
// empty local list's panel.
#include <algorithm>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

std::shared_ptr<Label> label(Rect frame, std::string text, double size, bool bold = false) {
  auto l = std::make_shared<Label>(frame);
  l->setText(std::move(text));
  l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
  l->setTextColor(Color::black());
  return l;
}

// A page over the window's content, for steps that draw parts of screens on their own.
std::shared_ptr<View> page(AppRun& run, const std::string& title, double width = 0) {
  Rect bounds = run.window->bounds();
  if (width > 0) bounds.size.width = std::min(bounds.size.width, width);
  auto p = std::make_shared<View>(Rect{{0, 0}, bounds.size});
  p->setBackgroundColor(Color::white());
  auto bar = std::make_shared<View>(Rect{{0, 0}, {bounds.size.width, 64}});
  bar->setBackgroundColor(Color::rgba(0.93, 0.94, 0.96));
  p->addSubview(bar);
  bar->addSubview(label({{16, 24}, {bounds.size.width - 32, 32}}, title, 18, true));
  run.window->addSubview(p);
  return p;
}

std::string joinDevices(const Value& devices) {
  std::string s;
  for (const auto& d : devices) {
    if (!s.empty()) s += ", ";
    s += platform::stringValue(d, "name") + " (" + platform::stringValue(d, "group") + ")";
  }
  return s;
}

// The group of a cloud dictionary as the run's lines name it.
std::string groupWord(const std::string& group) {
  if (group == "CAMERA") return "camera";
  if (group == "ROUTER") return "router";
  if (group == "NVR") return "recorder";
  return group.empty() ? "other" : group;
}

// The signed-in user's first page: the cloud list with the account's devices, as the sign-in page
// leaves it (the cloud tab on phones, the cloud list in the master column on tablets).
// The window as drawn now, to tell whether a step changed what a person sees.
std::vector<uint32_t> drawnNow(AppRun& run) {
  auto img = render::renderView(*run.window);
  return img ? img->pixels() : std::vector<uint32_t>();
}

}  // namespace

StepOutcome deviceListStep(AppRun& run) {
  const std::string agreed = agreeToTerms(run);
  const auto before = drawnNow(run);
  // The sign-in's progress display goes by itself once the list came.
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "list: a progress display stays over the list (" + shown + ")"};
  // The sign-in's end turns the tablet's master column to the cloud list by itself, sliding the
  // lists past each other: a person looks once the column stands.
  if (run.tablet) {
    platform::RunLoop::main().runUntil([&] { return cloudList(run) != nullptr; }, std::chrono::seconds(3));
    waitForMasterToStand(run);
  }
  if (run.tablet && !cloudList(run)) {
    // Still the local list: its bottom bar switches to the cloud's.
    auto master = run.hub->mainRootController()->splitViewController()->serviceNavController();
    auto shown = master ? master->topViewController() : nullptr;
    testing::Driver driver(run.window);
    auto toCloud = shown ? driver.findByTestId("switchLabel", shown->view()) : nullptr;
    if (!toCloud) return {false, "list: the master column shows no switch to the cloud list"};
    if (!driver.tap(toCloud)) return {false, "list: the switch to the cloud list: " + driver.lastError()};
  }
  // The tablet's master slides the lists over each other: the cloud list is on top once it ends.
  platform::RunLoop::main().runUntil(
      [&] {
        auto l = cloudList(run);
        return l && l->devicesArray() && l->devicesArray()->count() > 0;
      },
      std::chrono::seconds(5));
  runFor(std::chrono::milliseconds(300));
  auto list = cloudList(run);
  if (!list) return {false, "list: the cloud device list is not on screen"};
  run.window->layoutIfNeeded();
  const auto container = list->devicesArray();
  if (!container || container->count() == 0) return {false, "list: the account's device list is empty"};
  for (size_t i = 0; i < container->count(); ++i) {
    const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
    if (!d) continue;
    run.devices.push_back(Value{{"name", platform::stringValue(*d, "name")},
                                {"group", groupWord(platform::stringValue(*d, "group"))},
                                {"no", platform::stringValue(*d, "korvono")},
                                {"model", platform::stringValue(*d, "model")},
                                {"online", platform::stringValue(*d, "online")},
                                {"row", i}});
  }
  // The line names the rows the screen shows whole; a longer list goes on below the screen's edge.
  Value shown = Value::array();
  std::vector<std::string> names;
  const auto table = list->listtableView();
  for (const auto& d : run.devices) {
    if (table) {
      const auto row = table->rectForRowAtIndexPath(IndexPath::forRow(platform::intValue(d.value("row", Value(0))), 0));
      const auto visible = table->bounds();
      if (row.height() <= 0 || row.minY() < visible.minY() || row.maxY() > visible.maxY()) continue;
    }
    shown.push_back(d);
    names.push_back(platform::stringValue(d, "name"));
  }
  const std::string which =
      shown.size() == run.devices.size() ? "" : ", the first " + std::to_string(shown.size()) + " on screen";
  auto o = shows("list: the cloud device list with " + std::to_string(run.devices.size()) + " devices" + which + ": " +
                     joinDevices(shown) + agreed,
                 {"RemoteDeviceListViewController"}, names);
  // The sign-in page may have left the list on screen already.
  if ((o.unchanged = drawnNow(run) == before)) o.line += " (the screen unchanged: the sign-in left it there)";
  return o;
}

// ---- device lists: the list cell and the empty-list panel ----
// The account's devices as the lists draw them (one cell each), then the maker's other
// applications of the feature file the cloud served, their icons fetched from the content server.
StepOutcome deviceCellsStep(AppRun& run) {
  const Value& home = run.home;
  const std::string content = "content." + platform::stringValue(home, "domain");
  DeviceListViewCell::setIconNetworkOptions(
      {{content + ":" + std::to_string(platform::intValue(home.value("content_port", Value(0)))) + ":" +
        platform::stringValue(home, "address")},
       platform::stringValue(home, "ca_file")});
  const double w = std::min(run.window->bounds().size.width, 3 * DeviceListViewCell::kButtonSide);
  auto p = page(run, platform::localizedString("REMOTE_DEVICES_LIST_TITLE_ROW"), w);
  const double h = isPad() ? 87 : 76;
  double y = 64;
  for (const auto& d : run.devices) {
    auto cell = DeviceListViewCell::loadFromLayout();
    cell->setFrame({0, y, w, h});
    cell->primaryLabel->setText(platform::stringValue(d, "name"));
    cell->detailLabel->setText(platform::stringValue(d, "model") + " · " + platform::stringValue(d, "no"));
    const std::string group = platform::stringValue(d, "group");
    cell->coverImageView->setImage(deviceGroupImage(group == "recorder" ? "NVR"
                                                    : group == "router" ? "ROUTER"
                                                                        : "CAMERA"));
    cell->statusIamgeView->setImage(Image::named("remote_icon"));
    p->addSubview(cell);
    y += h;
  }
  // The feature file is read again by each new hub: wait for its application list, bounded.
  platform::RunLoop::main().runUntil(
      [&] { return run.hub->dicAppList().is_object() && !run.hub->dicAppList().empty(); }, kFeatureFileDeadline);
  std::vector<std::string> names;
  if (run.hub->dicAppList().is_object())
    for (auto it = run.hub->dicAppList().begin(); it != run.hub->dicAppList().end(); ++it) names.push_back(it.key());
  std::vector<std::shared_ptr<AsyncImageView>> icons;
  for (int64_t row = 0; row * DeviceListViewCell::kAppsPerRow < static_cast<int64_t>(names.size()); ++row) {
    auto cell = DeviceListViewCell::loadFromLayout();
    cell->setFrame({0, y, w, DeviceListViewCell::kButtonSide});
    cell->setClipsToBounds(true);
    cell->updateAppsTableCell(names, row);
    for (auto& v : cell->contentView()->subviews())
      if (auto icon = std::dynamic_pointer_cast<AsyncImageView>(v->viewWithTag(DeviceListViewCell::kAppIconTag)))
        icons.push_back(icon);
    p->addSubview(cell);
    y += DeviceListViewCell::kButtonSide;
  }
  const bool drawn = platform::RunLoop::main().runUntil(
      [&] {
        for (auto& i : icons)
          if (i->isLoading()) return false;
        return true;
      },
      std::chrono::seconds(20));
  size_t loaded = 0;
  for (auto& i : icons) loaded += i->subviews().empty() ? 0 : 1;
  // The screen is the cells' column, as tall as they are.
  p->setFrame({0, 0, w, y});
  run.window->layoutIfNeeded();
  run.screen = p;
  std::vector<std::string> texts;
  for (const auto& d : run.devices) texts.push_back(platform::stringValue(d, "name"));
  for (const auto& n : names) texts.push_back(n);
  return shows("devices: " + std::to_string(run.devices.size()) + " device rows, " + std::to_string(names.size()) +
                   " other applications (" + std::to_string(loaded) + " icons from the content server" +
                   (drawn ? "" : ", some still loading") + "), none installed: each opens its introduction page",
               {}, texts);
}

StepOutcome emptyListStep(AppRun& run) {
  auto p = page(run, platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"), 320);
  auto panel = AddLocalCameraView::initWithOnAddCameraClickHandler({});
  const double w = std::min(run.window->bounds().size.width, 320.0);
  auto f = panel->frame();
  f.origin = {(w - f.width()) / 2, 104};
  panel->setFrame(f);
  panel->updateToNoDevice(true);
  // The run's machine has no Wi-Fi: the panel asks for it.
  panel->showSwitchToWifiPrompt(true);
  p->addSubview(panel);
  // The screen is the list's column.
  p->setFrame({0, 0, w, std::min(run.window->bounds().size.height, 568.0)});
  run.window->layoutIfNeeded();
  run.screen = p;
  return shows("empty local list: the no-device text, the Wi-Fi prompt and the add-camera button", {},
               {platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW")});
}

}  // namespace tessara::app
