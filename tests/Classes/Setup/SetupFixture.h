#pragma once
// The wizard's last pages against the real hub and integrator on the virtual clock, phone or
// tablet: an out-of-box camera (unregistered, no admin password) on the simulated LAN whose camera
// side is a simulated camera on 127.0.0.1, and the account at the cloud simulator over HTTPS. The
// password page is opened as the wizard opens it: the hub in the setup flow, the device in setup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Core/SetupCameraSeam.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Devices/LocalNetworkFixture.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/ble/SimulatedRadio.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/testing/Driver.h"

namespace setuptest {

using platform::Value;
using tessara::peers::CloudRestPeer;
using tessara::peers::HttpPeerRequest;

constexpr const char* kAccount = "user@example.com";
constexpr const char* kAccountPassword = "secret-pass";
constexpr const char* kMac = "00:1A:2B:3C:4D:70";
constexpr const char* kMacPlain = "001A2B3C4D70";
constexpr const char* kNumber = "27182818";
constexpr const char* kNewPassword = "garden42";

// The one simulated radio of the test program: the shared Bluetooth LE manager binds to the radio
// that is the default when it is first used, so every test of the program must use this one.
inline std::shared_ptr<platform::ble::SimulatedRadio> testRadio() {
  static auto radio = [] {
    auto r = platform::ble::SimulatedRadio::create(0.01);
    platform::ble::setDefaultTransport(r);
    return r;
  }();
  return radio;
}

class SetupHub : public devicetest::LocalNetworkHub {
 protected:
  struct Options {
    bool tablet = false;
    bool signIn = true;
    bool verified = true;
    std::vector<std::string> features = {"GANTO"};
    bool internet = true;
    bool dhcp = true;
    bool listsCamera = false;
    bool openPassword = true;  // false: the test opens the wizard's earlier page itself
    // The feature file (none: the models of the wizard's last pages, without guides).
    const char* featureDocument = nullptr;
    // Changes to the out-of-box camera's discovery side, and more devices on the LAN after it.
    std::function<void(tessara::peers::WcpDeviceConfig&)> editDevice;
    std::vector<tessara::peers::WcpDeviceConfig> moreDevices;
  };

  void start(const Options& o) {
    tablet_ = o.tablet;
    tessara::testing::clearStoredAccount();
    edition_.emplace();
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) {
      return std::optional<uint32_t>(uint32_t{platform::net::kReachabilityReachable});
    });
    tessara::peers::CameraPeer::Options co;
    co.family = "GANTO";
    co.password = "";
    co.auth = tessara::peers::HttpPeer::Auth::None;
    cameraPeer = std::make_unique<tessara::peers::CameraPeer>(co);
    cameraSettings = std::make_unique<tessara::peers::CameraSettingsPeer>(*cameraPeer);
    auto c = devicetest::device(kMac, "Porch", "", false);
    c.cloudNumber = kNumber;
    c.ip = "127.0.0.1";
    c.internet = o.internet;
    c.dhcp = o.dhcp;
    c.curIP = "192.168.1.77";
    if (o.editDevice) o.editDevice(c);
    device = &lan.addDevice(c);
    for (const auto& more : o.moreDevices) others.push_back(&lan.addDevice(more));
    startOnLan(o.tablet, o.featureDocument ? o.featureDocument : R"({"Device": {"Camera": {"TC-3000": {"Hardware": {"B1": {"Feature":
        {"default": [1, 304]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}}}}})");
    HubIntegratorSeam::install(nullptr);
    registerSetupPages();
    setupcamera::setPorts(cameraPeer->http().port(), cameraPeer->https().port());
    cloud = std::make_unique<tessara::testing::TestCloud>("setupwizard", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    peer->setEmailVerified(o.verified);
    cloud->connect(*hub->tsi());
    if (o.signIn) {
      ASSERT_NO_FATAL_FAILURE(signInAtCloud(o.listsCamera));
    }
    record = recordOf(*device);
    Value encoded = record.encode();
    encoded["feature"] = Value::array();
    for (const auto& f : o.features) encoded["feature"].push_back(f);
    encoded["ip"] = "127.0.0.1";
    record.decode(encoded);
    // The phone's wizard starts from the local list's add-camera, where the bar with the pages'
    // Next and Back shows (the sign-in tab a hub without an account opens on hides it).
    if (!o.tablet)
      if (auto nav = hub->mainNavigationController()) nav->setNavigationBarHidden(false, false);
    hub->setIsInSetupFlow(true);
    hub->setSetupDeviceInfo(record);
    hub->setCurrLocalDeviceMac(std::string(kMac));
    if (o.openPassword) openPasswordPage();
  }

  void TearDown() override {
    advance(1);
    page.reset();
    devicetest::LocalNetworkHub::TearDown();
    peer = nullptr;
    cloud.reset();
    setupcamera::resetPorts();
    cameraSettings.reset();
    cameraPeer.reset();
    tessara::testing::clearStoredAccount();
    edition_.reset();
  }

  // withCamera: the account already lists the new camera (offline).
  void signInAtCloud(bool withCamera = false) {
    scriptAccountList(withCamera, false);
    struct Answers : TessaraAccountDelegate {
      std::vector<uint64_t> events;
      void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
    };
    auto answers = std::make_shared<Answers>();
    hub->signInToTessaraByAccount(kAccount, kAccountPassword, answers);
    ASSERT_TRUE(pump([&] { return !answers->events.empty(); })) << requestLog();
    ASSERT_TRUE(hub->isSignIn()) << requestLog();
    hub->forceCloseProgressHUD();
    platform::RunLoop::main().runUntilIdle();
  }

  // The account's list: empty, or the new camera once bound (online with its port and password
  // when asked).
  void scriptAccountList(bool withCamera, bool online = true) {
    if (!withCamera) {
      peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": []})"});
      return;
    }
    peer->script("/me/device/list",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  std::string(R"({"data": [{"tessara_id": ")") + kNumber + R"(", "mac": ")" + kMacPlain + R"("}]})"});
    scriptDeviceInfo(online);
  }
  void scriptDeviceInfo(bool online) {
    peer->script("/me/device/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  std::string(R"({"data": [{"tessara_id": ")") + kNumber + R"(", "korvono": ")" + kNumber +
                      R"(", "mac": ")" + kMacPlain + R"(", "device_model": "TC-3000", "online": ")" +
                      (online ? "1" : "0") + R"(", "private_port": )" + (online ? "8080" : "0") +
                      R"(, "hw_ver": "B1", "auth_key": "ak-setup", "signal_addr": "sig.cloud.test", "password": ")" +
                      kNewPassword + R"(", "device_name": "Porch"}]})"});
  }

  void openPasswordPage() {
    page = DevicePasswordSettingViewController::initWithNibName("", record);
    if (tablet_) {
      wizardNav = tessaraBaseNavigationController::create(page);
      hub->pushViewController(wizardNav);
    } else {
      hub->mainNavigationController()->pushViewController(page, true);
    }
    advance(1);
    window->layoutIfNeeded();
  }
  std::shared_ptr<platform::ui::NavigationController> nav() const {
    return tablet_ ? wizardNav : hub->mainNavigationController();
  }
  std::shared_ptr<platform::ui::ViewController> top() const { return nav() ? nav()->topViewController() : nullptr; }
  platform::ui::testing::Driver driver() const { return platform::ui::testing::Driver(window); }

  // Types the password and taps Next.
  void typeAndNext(const std::string& password) {
    auto d = driver();
    auto field = page->passwordField();
    ASSERT_TRUE(field) << d.dump();
    d.typeText(field, password);
    ASSERT_TRUE(d.tapBarButton(page->navigationItem().rightBarButtonItem())) << d.lastError();
  }

  size_t passwordRequests() const {
    size_t n = 0;
    for (const auto& r : device->requests())
      if (r.type == "7" && r.text.find(";P=") != std::string::npos) ++n;
    return n;
  }
  // The zone the camera recorded ("0": none written yet).
  std::string recordedZone() const {
    const std::string a = cameraSettings->value("/config/datetime.cgi", "timezone");
    return a != "0" && !a.empty() ? a : cameraSettings->value("/datetime.cgi", "TimeZoneIndex");
  }
  size_t timeZoneRequests() const {
    size_t n = 0;
    for (auto* server : {&cameraPeer->http(), &cameraPeer->https()})
      for (const auto& r : server->requests())
        if ((r.path == "/config/datetime.cgi" || r.path == "/datetime.cgi") &&
            (r.query.find("zone") != std::string::npos || r.query.find("Zone") != std::string::npos))
          ++n;
    return n;
  }
  std::vector<HttpPeerRequest> requestsTo(const std::string& path) const {
    std::vector<HttpPeerRequest> out;
    for (const auto& r : peer->requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  std::string requestLog() const {
    std::string out;
    for (const auto& r : peer->requests()) out += " " + r.method + " " + r.path;
    return out;
  }
  // Waits for an alert of the tag (the discovery answers travel in real time).
  bool waitAlert(int64_t tag, double seconds = 30) {
    auto d = driver();
    return pump([&] { return d.hasAlert() && d.alertTag() == tag; }, seconds);
  }

  // The setup log from here on (lines an earlier test of the program wrote are not read), and
  // its page lines written since.
  void startSetupLog() {
    logPath_ = myDebug::initLogger();
    std::error_code ec;
    const auto size = std::filesystem::file_size(logPath_, ec);
    logStart_ = ec ? 0 : size;
  }
  std::string setupLog() const {
    myDebug::flushLogger();
    std::ifstream in(logPath_);
    in.seekg(static_cast<std::streamoff>(logStart_));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool tablet_ = false;
  std::string logPath_;
  uintmax_t logStart_ = 0;
  std::optional<tessara::testing::LiteEditionScope> edition_;
  std::unique_ptr<tessara::peers::CameraPeer> cameraPeer;
  std::unique_ptr<tessara::peers::CameraSettingsPeer> cameraSettings;
  tessara::peers::WcpDevicePeer* device = nullptr;
  std::vector<tessara::peers::WcpDevicePeer*> others;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  DeviceWCPInfo record;
  std::shared_ptr<DevicePasswordSettingViewController> page;
  std::shared_ptr<platform::ui::NavigationController> wizardNav;
};

}  // namespace setuptest
