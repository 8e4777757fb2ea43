// The table of steps of a run. Each later screen replaces its stand-in here (the sign-in page once
// it takes typed input, the cloud list, the live page) or adds a step of its own.
#include <algorithm>
#include <cstdio>
#include <string>

#include "AppRun.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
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

// ---- local device list (a new user, no account yet) ----

constexpr auto kScanDeadline = std::chrono::seconds(30);
constexpr auto kJoinDeadline = std::chrono::seconds(30);

std::string demoCameraPassword() {
  const Value& peers = platform::settings("peers");
  if (!peers.is_object() || !peers.contains("demo") || !peers.at("demo").contains("camera")) return {};
  return platform::stringValue(peers.at("demo").at("camera"), "password");
}

std::shared_ptr<LocalDeviceListViewController> localList(AppRun& run) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs || tabs->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front());
}

StepOutcome localCameras(AppRun& run) {
  // A phone as a new user has it: no account stored.
  run.startHub(false);
  run.hub->signOutWithClearAccount(true);
  auto list = localList(run);
  if (!list) return {false, "local: the local device list is not the first tab"};
  run.hub->mainTabBarController()->setSelectedIndex(0);
  run.window->layoutIfNeeded();
  // The models shown come from the feature file the cloud serves: scan again once it is read.
  auto& tsi = run.hub->tsi();
  platform::RunLoop::main().runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                                     kFeatureFileDeadline);
  platform::RunLoop::main().runUntil([&] { return list->acceptsTaps(); }, kScanDeadline);
  list->onClickedRefreshButton(nullptr);
  platform::RunLoop::main().runUntil([&] { return list->acceptsTaps(); }, kScanDeadline);
  if (!list->acceptsTaps()) return {false, "local: the scan of the home network did not answer within 30 s"};
  run.window->layoutIfNeeded();
  auto devices = run.hub->localDevice();
  if (!devices || devices->count() == 0) return {false, "local: no camera found on the home network"};
  std::string names;
  for (int64_t i = 0; i < static_cast<int64_t>(devices->count()); ++i) {
    const auto* r = devices->recordAt(i);
    if (!names.empty()) names += ", ";
    names += r->name().value_or("?") + (r->reg() ? " (registered)" : " (can be joined)");
  }
  return {true, "local: " + std::to_string(devices->count()) + " cameras on this network without an account: " + names};
}

StepOutcome joinFromList(AppRun& run) {
  auto list = localList(run);
  if (!list) return {false, "join: no local device list"};
  platform::ui::testing::Driver driver(run.window);
  auto join = driver.findByTestId("join-button", list->listtableView());
  if (!join || !driver.tap(join)) return {false, "join: no join button in the list (" + driver.lastError() + ")"};
  auto nav = run.hub->mainNavigationController();
  std::shared_ptr<TessaraPasswordViewController> page;
  platform::RunLoop::main().runUntil(
      [&] {
        return (page = std::dynamic_pointer_cast<TessaraPasswordViewController>(nav->topViewController())) != nullptr;
      },
      std::chrono::seconds(5));
  if (!page) return {false, "join: the password page did not open"};
  run.window->layoutIfNeeded();
  driver.typeText(page->passwordField(), demoCameraPassword());
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "join: the join button stayed off (" + driver.lastError() + ")"};
  platform::RunLoop::main().runUntil([&] { return nav->presentedViewController() != nullptr || driver.hasAlert(); },
                                     kJoinDeadline);
  run.window->layoutIfNeeded();
  if (driver.hasAlert()) return {false, "join: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  auto flow = nav->presentedViewController();
  if (!flow) return {false, "join: the camera did not answer the password check within 30 s"};
  const std::string name = flow->className();
  // The flow is left as the user would cancel it: the list again on top.
  nav->dismissViewControllerAnimated(false);
  // The page transitions end (their pending steps hold the pages).
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  return {true, "join: the camera took its password, the sign-in flow (" + name + ") opened"};
}

StepOutcome tabletSplit(AppRun& run) {
  run.startHub(true);
  return {true, "tablet: the split view, the local device list column beside the logo page"};
}

}  // namespace

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"start", start},
      {"signin", signIn},
      {"list", deviceList},
      {"live", liveFrame},
      {"openurl", openURLStep, [](const AppRun& r) { return !r.openURL.empty(); }},
      {"push", pushStep, [](const AppRun& r) { return !r.push.is_null(); }},
      {"tablet", tabletSplit},
      {"local", localCameras, [](const AppRun& r) { return !r.tablet; }},
      {"join", joinFromList, [](const AppRun& r) { return !r.tablet; }},
  };
  return table;
}

}  // namespace tessara::app
