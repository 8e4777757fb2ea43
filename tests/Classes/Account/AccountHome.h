#pragma once
// The account pages on the real hub and integrator against the simulated home network on
// 127.0.0.1 (cloud over HTTPS with a test CA, the content server with the feature file and the
// terms pages), phone or tablet, the account folder's pages registered, web pages loaded from the
// simulated servers. The device lists are the device tests' lists; the local one also starts
// adding a camera, as the real local list does when the sign-in page hands it the link.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Classes/Account/AccountPages.h"
#include "Classes/Account/AccountStyle.h"
#include "Classes/Account/ConsentsViewController.h"
#include "Classes/Account/SignInVC.h"
#include "Classes/Account/TessaraAccountNavigationController.h"
#include "Classes/Account/newEnableTessaraViewController.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Devices/DeviceListHome.h"
#include "Classes/Devices/ServiceController.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "peers/cloud/CloudRestPeer.h"
#include "platform/net/NetworkReachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"
#include "support/StandInPages.h"

namespace accounttests {

using platform::Value;
using namespace platform::ui;

class AddingLocalList : public devicetests::TestDeviceList, public AddCameraPage {
 public:
  AddingLocalList() : TestDeviceList(true) {}
  void startAddingCamera(uint64_t source) override { addCameraSources.push_back(source); }
  std::vector<uint64_t> addCameraSources;
};

class AccountHome : public devicetests::DeviceListHome {
 protected:
  static void SetUpTestSuite() { DeviceListHome::SetUpTestSuite(); }

  void start(bool tablet, bool tosPending = false) {
    tessara::testing::clearStoredAccount();
    auto& loop = freshIdiom(tablet);
    platform::net::setFlagsProvider([this](const platform::net::ReachabilityTarget&) { return flags(); });
    cloud().setTosPending(tosPending);
    cloud().setEmailVerified(true);
    auto& d = platform::UserDefaults::standard();
    d.setObject("Settings.LastVersionRun", platform::app::version());
    const Value desc = description();
    TessaraGlobalHandler::setIntegratorMaker([desc] {
      TSIModuleFactories f = defaultModuleFactories();
      f.featureManager = [desc](std::shared_ptr<FeatureManagerDelegate> delegate) {
        auto o = FeatureManager::Options::fromSettings();
        const std::string host = "content." + devicetests::homeText(desc, "domain");
        o.server = "https://" + host + ":" + devicetests::homePort(desc, "content_port");
        o.net.caFile = devicetests::homeText(desc, "ca_file");
        o.net.resolve = {host + ":" + devicetests::homePort(desc, "content_port") + ":" +
                         devicetests::homeText(desc, "address")};
        return FeatureManager::initWithDelegate(std::move(delegate), o);
      };
      // Local discovery speaks only to the home network's cameras on loopback.
      tessaraWCPTransport wcp;
      wcp.bindAddress = devicetests::homeText(desc, "address");
      wcp.broadcastAddress = devicetests::homeText(desc, "wcp_address");
      wcp.broadcastPort = static_cast<uint16_t>(platform::intValue(desc.value("wcp_port", Value(0))));
      f.wcpController = makeWCPControllerFactory(wcp);
      auto tsi = TessaraServiceIntegrator::initService(std::move(f));
      auto o = OpenAccessAPI::NetOptions::fromSettings();
      const std::string domain = devicetests::homeText(desc, "domain");
      o.trustedSuffixes = {domain};
      o.caFile = devicetests::homeText(desc, "ca_file");
      for (const char* name : {"api.", "eu.", "us.", "www.", "wwwapi."})
        o.resolve.push_back(name + domain + ":" + devicetests::homePort(desc, "cloud_port") + ":" +
                            devicetests::homeText(desc, "address"));
      tsi->setCloudNetOptions(o, "api." + domain + ":" + devicetests::homePort(desc, "cloud_port"));
      if (!tsi->theWorker()) tsi->renewTunnelWorker();
      return tsi;
    });
    // Web pages come from the simulated cloud and content server only.
    WebLoadOptions web = WebLoadOptions::fromSettings();
    web.caFile = devicetests::homeText(desc, "ca_file");
    const std::string domain = devicetests::homeText(desc, "domain");
    for (const char* name : {"api.", "content."})
      web.resolve.push_back(name + domain + ":" +
                            devicetests::homePort(desc, std::string(name) == "api." ? "cloud_port" : "content_port") +
                            ":" + devicetests::homeText(desc, "address"));
    WebView::setLoadOptions(web);
    account::setTermsHost(contentBase());
    standin_pages::reset();
    registerDevicePages();
    registerAccountPages();
    // The tablet's real master navigation, for pages that open through it (the application menu).
    if (realMaster_) ServiceController::registerWithHub();
    HubPages::registerPage("RemoteDeviceListViewController",
                           [] { return std::make_shared<devicetests::TestDeviceList>(false); });
    HubPages::registerPage("LocalDeviceListViewController", [] { return std::make_shared<AddingLocalList>(); });
    resetPresenter();
    isFirstLaunch = false;
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    loop.runUntilIdle();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    auto& tsi = hub->tsi();
    ASSERT_TRUE(waitFor([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); }));
  }

  void TearDown() override {
    holdFlags(false);
    tessaraSignInViewController::drainConnectionChecks();
    platform::net::setFlagsProvider(nullptr);
    DeviceListHome::TearDown();
    WebView::setLoadOptions(std::nullopt);
    account::setTermsHost(std::nullopt);
    cloud().setTosPending(true);
    cloud().setEmailVerified(true);
    tessara::testing::clearStoredAccount();
    isFirstLaunch = true;
  }

  static void advance(double seconds) { platform::RunLoop::main().advanceSeconds(seconds); }
  static tessara::peers::CloudRestPeer& cloud() { return home()->cloud(); }
  static std::string contentBase() {
    const Value& d = description();
    return "https://content." + devicetests::homeText(d, "domain") + ":" + devicetests::homePort(d, "content_port");
  }
  static std::string account() { return devicetests::homeText(devicetests::demo(), "account"); }
  static std::string password() { return devicetests::homeText(devicetests::demo(), "password"); }

  // What the network readings say (the route flags of every target); may be held up by a test.
  // Only readings off the main thread are held (the sign-in page's check); the main loop never waits.
  std::optional<uint32_t> flags() {
    std::unique_lock lk(flagsMu_);
    if (std::this_thread::get_id() == mainThread_) return currentFlags_;
    flagsCv_.wait(lk, [&] { return !holdFlags_; });
    return workerFlags_ ? *workerFlags_ : currentFlags_;
  }
  // What the sign-in page's own check reads on its worker, apart from everything else.
  void setWorkerFlags(std::optional<std::optional<uint32_t>> f) {
    std::lock_guard lk(flagsMu_);
    workerFlags_ = f;
  }
  void setFlags(std::optional<uint32_t> f) {
    std::lock_guard lk(flagsMu_);
    currentFlags_ = f;
  }
  void holdFlags(bool hold) {
    {
      std::lock_guard lk(flagsMu_);
      holdFlags_ = hold;
    }
    flagsCv_.notify_all();
  }

  size_t requestsTo(const std::string& path) const { return cloud().requestCount(path); }
  std::vector<tessara::peers::HttpPeerRequest> requestsOf(const std::string& path) const {
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : cloud().requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // The phone's sign-in page in the cloud tab, shown.
  std::shared_ptr<tessaraSignInViewController> tabSignInPage() {
    auto tabs = hub->mainTabBarController();
    if (!tabs) return nullptr;
    // Shown anew, as a user coming back to the tab sees it.
    tabs->setSelectedIndex(0);
    platform::RunLoop::main().runUntilIdle();
    tabs->setSelectedIndex(1);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<tessaraSignInViewController>(tabs->signInVC());
  }
  // Types into both fields of a sign-in page and taps its button.
  void typeAndSignIn(const std::shared_ptr<tessaraSignInViewController>& page, const std::string& name,
                     const std::string& pw) {
    page->tfUsername->setText("");
    page->tfPassword->setText("");
    driver->typeText(page->tfUsername, name);
    driver->typeText(page->tfPassword, pw);
    ASSERT_TRUE(driver->tap(page->btLogin)) << driver->lastError();
  }
  // Moves the virtual clock as far as a waitFor that nothing ends would (so a retry or time-out the
  // cloud client still has pending comes due), but spends real time only while the client has a
  // request out or queued: the sign-in cases check that nothing more reaches the cloud.
  void settleCloudClient() {
    auto& loop = platform::RunLoop::main();
    const auto idle = [&] {
      const auto& client = hub->tsi()->oaAPI();
      return !client || (!client->requestRunning() && client->queuedCommands().empty());
    };
    for (int step = 0; step < 600; ++step) {
      loop.runOnce(std::chrono::milliseconds(0));
      if (!idle()) loop.runUntil(idle, std::chrono::milliseconds(20));
      loop.advanceSeconds(0.05);
    }
    loop.runUntil(idle, std::chrono::seconds(10));
  }
  // Waits for the running connection check of a page to end.
  bool checkEnded(const std::shared_ptr<tessaraSignInViewController>& page) {
    return waitFor([&] { return !page->isCheckInternet(); });
  }
  bool alertShown() const { return myUIString::sharedInstance()->errorAlert() != nullptr; }
  std::string alertMessage() const {
    auto a = myUIString::sharedInstance()->errorAlert();
    return a ? a->message() : std::string();
  }
  std::string alertTitle() const {
    auto a = myUIString::sharedInstance()->errorAlert();
    return a ? a->title() : std::string();
  }
  int64_t alertTag() const {
    auto a = myUIString::sharedInstance()->errorAlert();
    return a ? a->tag() : -1;
  }
  // Signs in through the hub alone and back out, keeping the account (stored for the pages).
  void storeAccountThroughHub() {
    auto answers = std::make_shared<devicetests::AccountAnswers>();
    hub->signInToTessaraByAccount(account(), password(), answers);
    ASSERT_TRUE(waitFor([&] { return !answers->events.empty(); }));
    hub->forceCloseProgressHUD();
    hub->signOutWithClearAccount(false);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(hub->getStoredAccount());
  }

  bool realMaster_ = false;
  const std::thread::id mainThread_ = std::this_thread::get_id();
  std::mutex flagsMu_;
  std::condition_variable flagsCv_;
  bool holdFlags_ = false;
  std::optional<uint32_t> currentFlags_ = uint32_t{platform::net::kReachabilityReachable};
  std::optional<std::optional<uint32_t>> workerFlags_;
};

// The colour a presented alert's label shows its text in (its attributed run's, else its own).
inline std::optional<platform::ui::Color> shownColour(const platform::ui::testing::Driver& d, const std::string& text) {
  auto label = std::dynamic_pointer_cast<platform::ui::Label>(d.findByText(text));
  if (!label) return std::nullopt;
  const auto& runs = label->attributedText();
  if (runs.size() == 1 && runs[0].color) return runs[0].color;
  return runs.empty() ? std::optional(label->textColor()) : std::nullopt;
}
// The grey of an alert's second line of text.
inline const platform::ui::Color kHintGrey = platform::ui::Color::rgba(142.0 / 255, 142.0 / 255, 147.0 / 255, 1);

}  // namespace accounttests
