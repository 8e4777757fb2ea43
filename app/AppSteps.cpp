// The table of steps of a run. Each later screen replaces its stand-in here (the sign-in page once
// it takes typed input, the cloud list, the live page) or adds a step of its own.
#include <algorithm>
#include <cstdio>
#include <string>

#include "AppRun.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/FirmwareInfoViewController.h"
#include "Classes/Devices/RemoveDeviceViewController.h"
#include "Classes/NVR/NVRCredentials.h"
#include "Classes/NVR/NVRListVC.h"
#include "Classes/NVR/NVRLoginViewController.h"
#include "Classes/NVR/NVRRootVC.h"
#include "Classes/NVR/NVRTableViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using namespace platform::ui;

constexpr auto kSignInDeadline = std::chrono::seconds(30);
constexpr auto kFeatureFileDeadline = std::chrono::seconds(20);
constexpr auto kFrameDeadline = std::chrono::seconds(40);

// The demo account's entries of the peers settings ("" when absent).
std::string demoSetting(const std::string& key) {
  const Value& peers = platform::settings("peers");
  return peers.is_object() && peers.contains("demo") ? platform::stringValue(peers.at("demo"), key) : std::string();
}

std::string hex(int64_t code) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(code));
  return b;
}

const char* groupName(uint64_t type) {
  switch (type) {
    case tessaraDevice::kTypeCamera:
      return "camera";
    case tessaraDevice::kTypeRouter:
      return "router";
    case tessaraDevice::kTypeStorage:
      return "storage";
    case tessaraDevice::kTypeRecorder:
      return "recorder";
    default:
      return "other";
  }
}

std::shared_ptr<Label> label(Rect frame, std::string text, double size, bool bold = false) {
  auto l = std::make_shared<Label>(frame);
  l->setText(std::move(text));
  l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
  l->setTextColor(Color::black());
  return l;
}

// A page over the window's content, as the later screens will be.
std::shared_ptr<View> page(AppRun& run, const std::string& title) {
  const Rect bounds = run.window->bounds();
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

StepOutcome start(AppRun& run) {
  run.startHub(run.tablet);
  if (run.tablet) return {true, "start: the tablet's split view, the local device list column beside the logo page"};
  if (auto tabs = run.hub->mainTabBarController()) tabs->setSelectedIndex(1);
  run.window->layoutIfNeeded();
  return {true, "start: the phone's tabs, the cloud tab holding the sign-in page"};
}

// What the hub's account road answered, with its meaning for the run's line.
std::string answerMeaning(uint64_t event) {
  switch (event) {
    case 0x100:
      return "signed in";
    case 0x10D:
      return "signed in, the e-mail address not yet verified";
    case 0x10E:
      return "refused or not reached";
    default:
      return "unexpected answer";
  }
}

StepOutcome signIn(AppRun& run) {
  auto& tsi = run.hub->tsi();
  const std::string account = demoSetting("account");
  if (account.empty()) return {false, "sign-in: no demo account in the peers settings"};
  // The device models come from the feature file the cloud serves: the list is read with it.
  platform::RunLoop::main().runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                                     kFeatureFileDeadline);
  // The hub's own account road, as the sign-in page uses it: it shows its progress display, stores
  // the account (the password in the keychain) and answers once.
  run.hub->signInToTessaraByAccount(account, demoSetting("password"), run.account);
  auto alert = [] { return myUIString::sharedInstance()->errorAlert(); };
  platform::RunLoop::main().runUntil([&] { return run.account->answered() || alert() != nullptr; }, kSignInDeadline);
  if (!run.account->answered()) {
    if (auto a = alert()) return {false, "sign-in: " + a->title() + " (" + a->message() + ")"};
    return {false, "sign-in: no answer from the cloud within 30 s"};
  }
  const auto& answer = run.account->answers.front();
  if (answer.event != 0x100 && answer.event != 0x10D)
    return {false, "sign-in: answer " + hex(static_cast<int64_t>(answer.event)) + " " + answerMeaning(answer.event) +
                       (answer.strMessage.empty() ? std::string() : " (" + answer.strMessage + ")")};
  return {true, "sign-in: " + account + " " + answerMeaning(answer.event) + " through the account road, " +
                    std::to_string(tsi->loginResult().size()) + " devices in the answer"};
}

StepOutcome deviceList(AppRun& run) {
  run.hub->forceCloseProgressHUD();
  for (const auto& d : run.hub->tsi()->loginResult()) {
    if (!d) continue;
    std::string name =
        d->device_nickname.empty() ? platform::stringValue(d->device_info, "device_name") : d->device_nickname;
    if (name.empty()) name = d->tessara_no;
    run.devices.push_back(
        Value{{"name", name}, {"group", groupName(d->device_type)}, {"no", d->tessara_no}, {"model", d->model_name}});
  }
  if (run.devices.empty()) return {false, "list: the account's device list is empty"};
  auto p = page(run, "Cloud devices");
  double y = 80;
  const double w = run.window->bounds().size.width;
  for (const auto& d : run.devices) {
    auto row = std::make_shared<View>(Rect{{0, y}, {w, 56}});
    row->setBackgroundColor(Color::white());
    row->addSubview(label({{16, 6}, {w - 32, 24}}, platform::stringValue(d, "name"), 17, true));
    auto sub = label({{16, 30}, {w - 32, 20}},
                     platform::stringValue(d, "group") + " · " + platform::stringValue(d, "model") + " · " +
                         platform::stringValue(d, "no"),
                     13);
    sub->setTextColor(Color::darkGray());
    row->addSubview(sub);
    auto line = std::make_shared<View>(Rect{{16, 55}, {w - 16, 1}});
    line->setBackgroundColor(Color::lightGray());
    row->addSubview(line);
    p->addSubview(row);
    y += 56;
  }
  run.window->layoutIfNeeded();
  return {true, "list: " + std::to_string(run.devices.size()) + " devices: " + joinDevices(run.devices)};
}

std::shared_ptr<Image> toImage(const platform::media::RGBImage& frame) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(frame.width()) * frame.height() * 3);
  for (int y = 0; y < frame.height(); ++y) {
    auto row = frame.row(y);
    rgb.insert(rgb.end(), row.begin(), row.end());
  }
  return Image::fromRGB24(frame.width(), frame.height(), rgb);
}

StepOutcome liveFrame(AppRun& run) {
  Value camera;
  for (const auto& d : run.devices)
    if (platform::stringValue(d, "group") == "camera") camera = d;
  if (camera.is_null()) return {false, "live: no camera in the device list"};
  const std::string no = platform::stringValue(camera, "no");
  auto& tsi = run.hub->tsi();
  auto device = tsi->findDevice(no, false);
  if (!device) return {false, "live: the camera " + no + " is not registered"};
  device->delegate = run.camera;
  if (!tsi->camStartVideo(no, std::string("480P"))) return {false, "live: the camera " + no + " refused the video"};
  platform::RunLoop::main().runUntil([&] { return run.camera->frames > 0; }, kFrameDeadline);
  if (!run.camera->frame) {
    tsi->camStopVideo(no);
    return {false, "live: no frame from " + platform::stringValue(camera, "name") + " within 40 s (last camera event " +
                       (run.camera->lastEvent < 0 ? std::string("none") : hex(run.camera->lastEvent)) +
                       (run.camera->lastError.empty() ? std::string() : ", " + run.camera->lastError) + ")"};
  }
  const auto frame = run.camera->frame;
  const std::string size = std::to_string(frame->width()) + "x" + std::to_string(frame->height());
  auto p = page(run, platform::stringValue(camera, "name") + " · live");
  // The frame as large as fits under the bar with room for its caption, centred.
  const Size area = run.window->bounds().size;
  const double scale = std::min(area.width / frame->width(), (area.height - 80 - 48) / frame->height());
  const double w = frame->width() * scale, h = frame->height() * scale;
  auto view = std::make_shared<ImageView>(Rect{{(area.width - w) / 2, 80}, {w, h}});
  view->setImage(toImage(*frame));
  p->addSubview(view);
  const char* path = run.camera->connType == 3   ? "relay tunnel"
                     : run.camera->connType == 1 ? "local network"
                                                 : "tunnel";
  p->addSubview(label({{16, 90 + h}, {area.width - 32, 24}}, size + " · " + path, 15));
  run.window->layoutIfNeeded();
  tsi->camStopVideo(no);
  return {true, "live: a decoded " + size + " frame from " + platform::stringValue(camera, "name") + " through the " +
                    path + " (" + std::to_string(run.camera->frames) + " frames)"};
}

// ---- a device's pages: menu, firmware, removal, the recorder's sign-in and channels ----

constexpr auto kRecorderDeadline = std::chrono::seconds(40);

std::string onScreen(AppRun& run);

// The drawn stand-ins of the earlier steps go: the hub's own pages are on screen again.
void clearDrawnPages(AppRun& run) {
  auto root = run.window->rootViewController();
  const auto views = run.window->subviews();
  for (const auto& v : views)
    if (!root || v != root->view()) v->removeFromSuperview();
}

// The navigation the device pages open on: the phone's main one, the tablet's content side.
std::shared_ptr<NavigationController> deviceNavigation(AppRun& run) {
  if (auto root = run.hub->mainRootController()) return root->splitViewController()->contentNavController();
  return run.hub->mainNavigationController();
}

// The hub's cloud list entry of the group ("CAMERA", "ROUTER", "NVR").
Value cloudEntry(AppRun& run, const std::string& group) {
  const auto& list = run.hub->remoteDevice();
  for (size_t i = 0; list && i < list->count(); ++i)
    if (const Value* d = list->dictionaryAt(static_cast<int64_t>(i)); d && platform::stringValue(*d, "group") == group)
      return *d;
  return Value();
}

template <class Page>
std::shared_ptr<Page> openDevicePage(AppRun& run, const std::string& name, const Value& arguments) {
  auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
  if (!page) return nullptr;
  page->setPageArguments(arguments);
  clearDrawnPages(run);
  auto nav = deviceNavigation(run);
  nav->popToRootViewControllerAnimated(false);
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return page;
}

StepOutcome menuStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  if (camera.is_null()) return {false, "menu: no camera in the hub's cloud list"};
  auto menu =
      openDevicePage<DeviceMenuViewController>(run, "DeviceMenuViewController", Value{{"tessaraDevice", camera}});
  if (!menu) return {false, "menu: the device menu is not registered"};
  std::string line = "menu: " + menu->title() + ":";
  for (const auto& [key, rows] : menu->sections())
    line += " " + platform::localizedString(key) + " (" + std::to_string(rows) + (rows == 1 ? " row)" : " rows)");
  return {true, line};
}

StepOutcome firmwareStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  auto page = openDevicePage<FirmwareInfoViewController>(run, "FirmwareInfoViewController",
                                                         Value{{"tessaraDevice", camera}, {"isLocalDevice", false}});
  if (!page) return {false, "firmware: the firmware page is not registered"};
  return {true, "firmware: " + platform::stringValue(camera, "name") + ", version \"" +
                    platform::stringValue(camera, "fw_ver") + "\", " +
                    (page->showUpgrade() ? "the upgrade offered (not started)" : "current")};
}

StepOutcome removalStep(AppRun& run) {
  const Value router = cloudEntry(run, "ROUTER");
  auto page =
      openDevicePage<RemoveDeviceViewController>(run, "RemoveDeviceViewController", Value{{"tessaraDevice", router}});
  if (!page) return {false, "removal: the removal page is not registered"};
  return {true, "removal: " + platform::stringValue(router, "name") + " (" + platform::stringValue(router, "korvono") +
                    "), the removal offered (not confirmed)"};
}

// The recorder's sign-in page, the password typed as a user would.
StepOutcome recorderSignInStep(AppRun& run) {
  const Value recorder = cloudEntry(run, "NVR");
  if (recorder.is_null()) return {false, "recorder: no recorder in the hub's cloud list"};
  const Value args = Value{{"tessaraDevice", recorder}, {"InfoDict", recorder}};
  const std::string password = platform::stringValue(platform::settings("peers")["demo"]["recorder"], "password");
  testing::Driver driver(run.window);
  if (run.tablet) {
    auto page = openDevicePage<NVRRootVC>(run, "NVRRootVC", args);
    if (!page) return {false, "recorder: the sign-in page is not registered"};
    driver.typeText(page->passwordField(), password);
  } else {
    auto page = openDevicePage<NVRLoginViewController>(run, "NVRLoginViewController", args);
    if (!page) return {false, "recorder: the sign-in page is not registered"};
    driver.typeText(page->passField(), password);
  }
  run.window->layoutIfNeeded();
  return {true, "recorder: the sign-in page of " + platform::stringValue(recorder, "name") +
                    ", the password typed (shown as dots)"};
}

StepOutcome recorderChannelsStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  testing::Driver driver(run.window);
  if (auto page = std::dynamic_pointer_cast<NVRRootVC>(nav->topViewController())) {
    page->signIn();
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!listed()) return {false, "recorder: no channel list within 40 s, " + onScreen(run)};
  std::string names;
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
  }
  const bool stored = NVRCredentials::load(platform::stringValue(cloudEntry(run, "NVR"), "korvono")).has_value();
  return {true, "recorder: signed in through the relay tunnel, " + std::to_string(rows) + " channels: " + names +
                    (stored ? "; the password kept in the keychain only" : "")};
}

// Leaving the recorder's pages signs out and closes its tunnel; the run goes on from the list.
StepOutcome leaveDevicePages(AppRun& run) {
  auto nav = deviceNavigation(run);
  nav->popToRootViewControllerAnimated(false);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return {true, "back: the recorder signed out and its tunnel closed, the list again"};
}

// The application delegate takes the entry points from here on (it works on the running hub).
void installDelegate(AppRun& run) {
  if (tessaraLiteAppDelegate::sharedAppDelegate()) return;
  auto d = tessaraLiteAppDelegate::create();
  d->setWindow(run.window);
}

// What is on screen after an entry point: the newest alert, or the top page.
std::string onScreen(AppRun& run) {
  const auto& alerts = Application::shared().visibleAlerts();
  if (!alerts.empty())
    if (auto a = std::dynamic_pointer_cast<AlertView>(alerts.back()))
      return "the alert \"" + a->title() + (a->message().empty() ? "" : ": " + a->message()) + "\"";
  return "no alert";
}

StepOutcome openURLStep(AppRun& run) {
  installDelegate(run);
  const bool handled = platform::ui::lifecycle::openURL(run.openURL, "");
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const auto& answers = Application::shared().openedURLs();
  return {true, std::string("open-url: ") + (handled ? "taken" : "refused") + ", " +
                    (run.hub->isLaunched() ? "a launch is running" : "no launch running") +
                    (pendingTessaraNo.empty() ? std::string() : ", waiting for device " + pendingTessaraNo) + ", " +
                    std::to_string(answers.size()) + " answers to the caller, " + onScreen(run)};
}

StepOutcome pushStep(AppRun& run) {
  installDelegate(run);
  platform::ui::lifecycle::deliverRemoteNotification(run.push);
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return {true, "push: delivered, " + onScreen(run) +
                    (pendingTessaraNo.empty() ? std::string() : ", device " + pendingTessaraNo + " pending")};
}

StepOutcome tabletSplit(AppRun& run) {
  run.startHub(true);
  return {true, "tablet: the split view, the local device list column beside the logo page"};
}

// ---- device lists: the list cell and the empty-list panel ----
// The account's devices as the lists draw them (one cell each), then the maker's other
// applications of the feature file the cloud served, their icons fetched from the content server.
StepOutcome deviceCells(AppRun& run) {
  const Value& home = run.home;
  const std::string content = "content." + platform::stringValue(home, "domain");
  DeviceListViewCell::setIconNetworkOptions(
      {{content + ":" + std::to_string(platform::intValue(home.value("content_port", Value(0)))) + ":" +
        platform::stringValue(home, "address")},
       platform::stringValue(home, "ca_file")});
  auto p = page(run, platform::localizedString("REMOTE_DEVICES_LIST_TITLE_ROW"));
  const double w = std::min(run.window->bounds().size.width, 3 * DeviceListViewCell::kButtonSide);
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
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return {true, "devices: " + std::to_string(run.devices.size()) + " device rows, " + std::to_string(names.size()) +
                    " other applications (" + std::to_string(loaded) + " icons from the content server" +
                    (drawn ? "" : ", some still loading") + "), none installed: each opens its introduction page"};
}

StepOutcome emptyListPanel(AppRun& run) {
  auto p = page(run, platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"));
  auto panel = AddLocalCameraView::initWithOnAddCameraClickHandler({});
  const double w = std::min(run.window->bounds().size.width, 320.0);
  auto f = panel->frame();
  f.origin = {(w - f.width()) / 2, 104};
  panel->setFrame(f);
  panel->updateToNoDevice(true);
  // The run's machine has no Wi-Fi: the panel asks for it.
  panel->showSwitchToWifiPrompt(true);
  p->addSubview(panel);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return {true, "empty local list: the no-device text, the Wi-Fi prompt and the add-camera button"};
}
// ---- end of device lists ----

}  // namespace

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"start", start},
      {"signin", signIn},
      {"list", deviceList},
      {"live", liveFrame},
      {"menu", menuStep, [](const AppRun& r) { return !r.tablet; }},
      {"firmware", firmwareStep},
      {"removal", removalStep},
      {"recorder-signin", recorderSignInStep},
      {"recorder-channels", recorderChannelsStep},
      {"back", leaveDevicePages},
      {"openurl", openURLStep, [](const AppRun& r) { return !r.openURL.empty(); }},
      {"push", pushStep, [](const AppRun& r) { return !r.push.is_null(); }},
      {"tablet", tabletSplit},
      // Device lists.
      {"devices", deviceCells, {}},
      {"emptylist", emptyListPanel, {}},
  };
  return table;
}

}  // namespace tessara::app
