#include "AppRun.h"

#include <cstdio>

#include "Classes/Account/AccountPages.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/SetupCameraSeam.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/Devices/LocalDevicePages.h"
#include "Classes/EveryFolderPages.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/NVR/NVRPages.h"
#include "Classes/Recording/RecordingPages.h"
#include "Classes/Router/RouterPages.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TSIRealModules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/ble/LoopbackTransport.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/CaptureSession.h"
#include "platform/net/ProcessNetwork.h"
#include "platform/net/WifiInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;

namespace {

std::string text(const Value& v, const std::string& key) {
  return platform::stringValue(v, key);
}

std::string port(const Value& home, const std::string& key) {
  return std::to_string(platform::intValue(home.is_object() && home.contains(key) ? home.at(key) : Value()));
}

// The cloud's names lead to the home network's address; only its CA is added to what is trusted,
// and certificates are checked as always.
OpenAccessAPI::NetOptions cloudOptions(const Value& home) {
  auto o = OpenAccessAPI::NetOptions::fromSettings();
  const std::string domain = text(home, "domain");
  o.trustedSuffixes = {domain};
  o.caFile = text(home, "ca_file");
  for (const char* name : {"api.", "eu.", "us.", "www.", "wwwapi."})
    o.resolve.push_back(name + domain + ":" + port(home, "cloud_port") + ":" + text(home, "address"));
  return o;
}

std::shared_ptr<FeatureManager> featureManager(const Value& home, std::shared_ptr<FeatureManagerDelegate> delegate) {
  auto o = FeatureManager::Options::fromSettings();
  const std::string host = "content." + text(home, "domain");
  o.server = "https://" + host + ":" + port(home, "content_port");
  o.net.caFile = text(home, "ca_file");
  o.net.resolve = {host + ":" + port(home, "content_port") + ":" + text(home, "address")};
  return FeatureManager::initWithDelegate(std::move(delegate), o);
}

}  // namespace

void CameraWatcher::onTSIIPCam(const std::string&, int64_t event, const std::string& errCode, int64_t type,
                               const std::any&) {
  lastEvent = event;
  lastError = errCode;
  if (type != 0) connType = type;
}

void CameraWatcher::onTSIIPCam(const std::string&, const TSIImage& image, int64_t, uint64_t) {
  if (!image) return;
  frame = image;
  ++frames;
}

AppRun::AppRun(std::filesystem::path runFolder, Value homeDescription, bool padIdiom)
    : folder(std::move(runFolder)), home(std::move(homeDescription)), tablet(padIdiom) {
  const Value description = home;
  // The phone is on the home's Wi-Fi.
  const Value peers = platform::settings("peers");
  const Value homeWifi = peers.is_object() ? peers.value("demo", Value::object()).value("home_wifi", Value::object())
                                           : Value::object();
  if (const std::string ssid = platform::stringValue(homeWifi, "ssid"); !ssid.empty()) *wifi_ = ssid;
  auto joined = wifi_;
  platform::net::WifiInfo::setProvider({[] { return std::vector<std::string>{"wlan0"}; },
                                        [joined](const std::string&) -> std::optional<Value> {
                                          if (!*joined) return std::nullopt;
                                          return Value{{"SSID", **joined}};
                                        }});
  // A camera in setup serves on the ports the home network gave it, not on the usual ones.
  if (const Value boxed = description.value("setup_camera", Value::object()); boxed.is_object()) {
    const auto http = platform::intValue(boxed.value("http_port", Value(0)));
    const auto https = platform::intValue(boxed.value("https_port", Value(0)));
    if (http > 0 && https > 0) setupcamera::setPorts(static_cast<uint64_t>(http), static_cast<uint64_t>(https));
  }
  // This machine has no Bluetooth controller: the radio is the home network's radio host.
  if (const Value ble = description.value("ble", Value::object()); ble.is_object()) {
    const auto radioPort = platform::intValue(ble.value("port", Value(0)));
    if (radioPort > 0 && radioPort < 65536)
      platform::ble::setDefaultTransport(
          platform::ble::LoopbackTransport::create(text(ble, "address"), static_cast<uint16_t>(radioPort)));
  }
  // The phone's camera looks at the out-of-box camera's sticker that the home network drew.
  if (const std::string frames = text(description, "camera_frames"); !frames.empty())
    platform::media::CaptureDevice::setFrameSourcePath(frames);
  // The loads that take no network options of their own (the cloud recording service, its clips and
  // pictures) find the home network's names and trust its CA, as on a phone of that network.
  std::vector<std::string> hosts = cloudOptions(home).resolve;
  hosts.push_back("content." + text(home, "domain") + ":" + port(home, "content_port") + ":" + text(home, "address"));
  platform::net::setProcessNetwork(std::move(hosts), text(home, "ca_file"));
  TessaraGlobalHandler::setIntegratorMaker([description] {
    TSIModuleFactories f = defaultModuleFactories();
    f.featureManager = [description](std::shared_ptr<FeatureManagerDelegate> d) {
      return featureManager(description, std::move(d));
    };
    // Local discovery speaks only to the home network's cameras on loopback.
    tessaraWCPTransport wcp;
    wcp.bindAddress = text(description, "address");
    wcp.broadcastAddress = text(description, "wcp_address");
    wcp.broadcastPort = static_cast<uint16_t>(platform::intValue(description.value("wcp_port", Value(0))));
    f.wcpController = makeWCPControllerFactory(wcp);
    // Discovered models are shown by what the feature file lets this application open, and carry
    // its feature tags: the integrator wires both itself (a source set here without the tags left
    // every discovered record without them, so a Bluetooth LE camera was never recognised).
    auto tsi = TessaraServiceIntegrator::initService(std::move(f));
    tsi->setCloudNetOptions(cloudOptions(description),
                            "api." + text(description, "domain") + ":" + port(description, "cloud_port"));
    if (!tsi->theWorker()) tsi->renewTunnelWorker();
    return tsi;
  });
}

void AppRun::joinWifi(std::optional<std::string> ssid) {
  *wifi_ = std::move(ssid);
}

AppRun::~AppRun() {
  platform::net::WifiInfo::setProvider({});
  setupcamera::resetPorts();
  platform::ui::lifecycle::setDelegate(nullptr);
  if (hub) {
    if (auto& tsi = hub->tsi()) tsi->releaseCloudDevices(false);
    hub->unInit();
  }
  hub.reset();
  window.reset();
  screen.reset();
  TessaraGlobalHandler::resetSharedInstance();
  TessaraGlobalHandler::setIntegratorMaker({});
  platform::RunLoop::main().runUntilIdle();
  platform::ui::Application::shared().reset();
  platform::net::setProcessNetwork({}, {});
}

void AppRun::startHub(bool pad) {
  if (hub) {
    if (auto& tsi = hub->tsi()) tsi->releaseCloudDevices(false);
    hub->unInit();
    hub.reset();
    TessaraGlobalHandler::resetSharedInstance();
  }
  // Each start is a launch of the process: no delegate, not running, no registrations, and no
  // device number an earlier notification left for the cloud list (it would answer this launch's
  // list with "not in your device list" over whatever the step shows).
  platform::ui::lifecycle::reset();
  pendingTessaraNo.clear();
  auto& app = platform::ui::Application::shared();
  app.reset();
  myUIString::sharedInstance()->discardQueuedAlerts();
  myUIString::sharedInstance()->reSetAlert();
  app.setIdiom(pad ? platform::ui::UserInterfaceIdiom::Pad : platform::ui::UserInterfaceIdiom::Phone);
  if (pad) app.setScreenSize({768, 1024});
  // Every folder's pages, before the hub makes any.
  registerEveryFolderPages();
  // The other applications' icons come from the home network's content server.
  const std::string content = "content." + text(home, "domain");
  DeviceListViewCell::setIconNetworkOptions(
      {{content + ":" + port(home, "content_port") + ":" + text(home, "address")}, text(home, "ca_file")});
  // The platform launches the application through its delegate, which brings up the hub and the
  // window and then becomes active.
  auto delegate = tessaraLiteAppDelegate::create();
  platform::ui::lifecycle::finishLaunching();
  hub = TessaraGlobalHandler::sharedInstance();
  window = delegate->window();
  launchAlert = answerLaunchAlert();
  // The tablet's master column starts on its first page, the local device list; the sign-in flow the
  // launch presents turns it to the cloud list once an account is signed in.
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  screen = window;
}

std::string AppRun::answerLaunchAlert() {
  using platform::ui::AlertView;
  std::string answered;
  launchAlertError.clear();
  // Becoming active asks about mobile data costs (or says the network is not ready): answered as a
  // user who wants no more reminders would.
  platform::ui::testing::Driver driver(window);
  const auto shownAlerts = platform::ui::Application::shared().visibleAlerts();
  for (const auto& shown : shownAlerts) {
    auto alert = std::dynamic_pointer_cast<AlertView>(shown);
    if (!alert || !alert->isVisible()) continue;
    if (alert->tag() == tessaraLiteAppDelegate::kTagCostReminder) {
      if (!driver.tapAlertButton(alert, 0)) {
        launchAlertError = "the cost reminder: " + driver.lastError();
        return {};
      }
      answered = "the cost reminder answered (" + alert->buttonTitleAtIndex(0) + ")";
    } else if (alert->tag() == tessaraLiteAppDelegate::kTagNoNetwork) {
      if (!driver.tapAlertButton(alert, 0)) {
        launchAlertError = "the network-not-ready notice: " + driver.lastError();
        return {};
      }
      answered = "the network-not-ready notice closed";
    }
  }
  platform::RunLoop::main().runUntilIdle();
  return answered;
}

StepOutcome shows(std::string line, std::vector<std::string> pages, std::vector<std::string> texts,
                  std::vector<std::string> pictures) {
  StepOutcome o;
  o.line = std::move(line);
  o.pages = std::move(pages);
  o.texts = std::move(texts);
  o.pictures = std::move(pictures);
  return o;
}

std::string alertShown() {
  const auto& alerts = platform::ui::Application::shared().visibleAlerts();
  if (alerts.empty()) return "no alert";
  if (auto a = std::dynamic_pointer_cast<platform::ui::AlertView>(alerts.back()))
    return "the alert \"" + a->title() + (a->title().empty() || a->message().empty() ? "" : ": ") + a->message() +
           "\"";
  return "an alert";
}

std::string alertText(platform::ui::testing::Driver& driver) {
  return driver.hasAlert() ? " (alert \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\")" : "";
}

std::string missingFromScreen(platform::ui::View& screen, const StepOutcome& outcome) {
  const auto shown = platform::ui::layout::shownOn(screen);
  std::string missing;
  auto add = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
  for (const auto& p : outcome.pages)
    if (!shown.hasPage(p)) add("the page " + p);
  for (const auto& t : outcome.texts)
    if (!shown.hasText(t)) add("the text \"" + t + "\"");
  for (const auto& p : outcome.pictures)
    if (!shown.hasPicture(p)) add("the picture " + p);
  return missing;
}

bool writeScreen(platform::ui::View& view, const std::filesystem::path& file, std::string& size) {
  if (!platform::ui::render::writePNG(view, file.string())) return false;
  auto back = platform::ui::Image::fromPNGFile(file.string());
  if (!back || back->pixels().empty()) return false;
  const auto& px = back->pixels();
  bool varied = false;
  for (uint32_t p : px)
    if (p != px.front()) {
      varied = true;
      break;
    }
  size = std::to_string(back->pixelWidth()) + "x" + std::to_string(back->pixelHeight());
  return varied;
}

}  // namespace tessara::app
