#pragma once
// The recorder pages on the real hub and integrator (with the real recorder client) on the virtual
// clock: the fake tunnel worker reports a path on 127.0.0.1 to the simulated recorder, which speaks
// its protocol over real sockets. Phone or tablet by the test's parameter.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/NVR/NVRCredentials.h"
#include "Classes/NVR/NVRPages.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_nvr.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.h"
#include "peers/recorder/RecorderPeer.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Render.h"

namespace nvrtest {

using platform::Value;
using tessara::peers::RecorderPeer;

inline constexpr const char* kRecorder = "87654321";
inline constexpr const char* kPassword = "nvr-secret";

// Every file under the data directory but the secret store, as text (the defaults, the logs).
inline std::string storedOutsideSecrets() {
  std::string all;
  std::error_code ec;
  const auto secrets = platform::paths::dataDirectory() / "Keychain";
  for (auto it = std::filesystem::recursive_directory_iterator(platform::paths::dataDirectory(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (it->path().string().rfind(secrets.string(), 0) == 0) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

class RecorderPagesTest : public HubTestBase {
 protected:
  void start(bool tablet, std::vector<RecorderPeer::Camera> cameras) {
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"nvrarray", "firsttap", "keyCountdown", "g_NVRConnectionType", "MYAPP_VIRGIN"})
      d.removeObjectForKey(k);
    platform::SecretStore::standard().removeService(NVRCredentials::kService);
    TessaraGlobalHandler::setIntegratorMaker([this] {
      auto f = fakes.factories();
      f.nvrController = makeNUSPNVRController;
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(tablet);
    HubIntegratorSeam::install(nullptr);
    hub->tsi()->renewTunnelWorker();
    registerNVRPages();
    driver_ = std::make_unique<platform::ui::testing::Driver>(window);
    RecorderPeer::Options o;
    o.password = kPassword;
    o.cameras = std::move(cameras);
    recorder = std::make_unique<RecorderPeer>(o);
    Value entry = {{"tessara_id", kRecorder}, {"mac", "B0:C5:54:00:00:87"}, {"device_model", "TN-8104"},
                   {"online", "1"},           {"auth_key", "key-nvr"},      {"signal_addr", "sig-nvr.test"}};
    device = tessaraDevice::initWithDict(entry);
    device->findDeviceType("NVR");
    hub->tsi()->loginResult().push_back(device);
    fakes.worker().addDevice(kRecorder, "key-nvr", "sig-nvr.test");
  }
  void TearDown() override {
    // Transitions still under way finish first (each holds its navigation controller until then).
    advance(1);
    if (hub && hub->tsi()) {
      for (const auto& d : hub->tsi()->loginResult())
        if (d->deviceObject) d->deviceObject.disconnect();
      hub->tsi()->releaseCloudDevices(false);
    }
    device.reset();
    platform::ui::lifecycle::setDelegate(nullptr);
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    recorder.reset();
    platform::SecretStore::standard().removeService(NVRCredentials::kService);
  }
  static Value recorderDictionary(const std::string& fw = "1") {
    return Value{{"korvono", kRecorder}, {"mac", "B0C554000087"}, {"name", "Basement recorder"},
                 {"model", "TN-8104"},   {"group", "NVR"},        {"online", "1"},
                 {"fw_uptodate", fw}};
  }
  std::shared_ptr<platform::ui::NavigationController> nav() const {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  template <class Page>
  std::shared_ptr<Page> open(const std::string& name, const Value& device) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setPageArguments(Value{{"tessaraDevice", device}});
    nav()->pushViewController(page, false);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  // Small steps of the virtual clock (at most 5 s in all) until the condition holds; network answers
  // are awaited at each step.
  bool advanceUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 50; ++i) {
      if (platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(200))) return true;
      advance(0.1);
    }
    return pred();
  }
  // The sign-in asked for the tunnel: the worker reports the path to the simulated recorder.
  bool answerTunnel() {
    if (!waitFor([&] { return fakes.worker().count("getTunnel") > tunnelsAnswered; })) return false;
    tunnelsAnswered = fakes.worker().count("getTunnel");
    fakes.worker().reportPath(kRecorder, 3, {{"034", recorder->port()}});
    return true;
  }
  template <class T>
  bool waitForTop() {
    return waitFor([&] {
      window->layoutIfNeeded();
      return std::dynamic_pointer_cast<T>(nav()->topViewController()) != nullptr;
    });
  }
  // The [title, message] the presenter gives an event.
  static std::vector<std::string> textsOf(int64_t event, const std::string& err) {
    return myUIString::sharedInstance()
        ->tsiErrorAlert(event, Value(err), {}, false, 2305)
        .value_or(std::vector<std::string>{});
  }
  static std::vector<RecorderPeer::Camera> threeChannels() {
    return {{"11", "Front door", "1", "H264", 320, 240, {}},
            {"12", "", "0", "H264", 320, 240, {}},
            {"13", "Garage", "0", "H264", 320, 240, {}}};
  }
  // Draws the window: the screen's size, real content, and the PNG reads back the same.
  void render(const std::string& name) { checkWindowRender(*window, name); }

  tessara::fakes::FakeModules fakes;
  std::unique_ptr<RecorderPeer> recorder;
  std::shared_ptr<tessaraDevice> device;
  size_t tunnelsAnswered = 0;
  std::unique_ptr<platform::ui::testing::Driver> driver_;
  platform::ui::testing::Driver& driver() { return *driver_; }
};

}  // namespace nvrtest
