#pragma once
// The local list's join road end to end: the real hub and integrator on the virtual clock, phone or
// tablet, a joinable camera (not registered, with an admin password) among simulated discovery
// devices on loopback, and the account at the cloud simulator over HTTPS on 127.0.0.1 (names under
// "cloud.test", a test CA). The account's own operations go to the integrator (no recording seam),
// so what the screens ask for is what reaches the cloud's request log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/ContentController.h"
#include "Classes/Core/KeychainHelper.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "LocalNetworkFixture.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "support/StandInPages.h"

namespace joinroad {

using platform::Value;
using tessara::peers::CloudRestPeer;
using tessara::peers::HttpPeerRequest;

constexpr const char* kAccount = "user@example.com";
constexpr const char* kAccountPassword = "secret-pass";
constexpr const char* kPassword = "admin123";
constexpr const char* kJoinMac = "00:1A:2B:3C:4D:62";
constexpr const char* kJoinMacPlain = "001A2B3C4D62";
constexpr const char* kJoinNumber = "31415926";

struct JoinAccountAnswers : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};

class JoinHub : public devicetest::LocalNetworkHub {
 protected:
  // The camera on the LAN, the hub up with the application's pages, the cloud connected, the list
  // on screen and its first scan answered.
  void startJoin(bool tablet, bool verifiedAccount = true) {
    tablet_ = tablet;
    clearAccountState();
    edition_.emplace();
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) {
      return std::optional<uint32_t>(uint32_t{platform::net::kReachabilityReachable});
    });
    auto c = devicetest::device(kJoinMac, "Yard", kPassword, false);
    c.cloudNumber = kJoinNumber;
    camera = &lan.addDevice(c);
    // The edition the cloud simulator serves: its feature file lets this edition open the camera.
    startOnLan(tablet, R"({"Device": {"Camera": {"TC-3000": {"Hardware": {"B1": {"Feature":
        {"default": [1, 304]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}}}}})");
    HubIntegratorSeam::install(nullptr);
    cloud = std::make_unique<tessara::testing::TestCloud>("localjoin", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    peer->setEmailVerified(verifiedAccount);
    cloud->connect(*hub->tsi());
    list = localList();
    ASSERT_TRUE(list);
    showLocalList();
    ASSERT_TRUE(pump([&] { return list->acceptsTaps() && hub->localDevice() && hub->localDevice()->count() == 1; }));
    window->layoutIfNeeded();
  }
  void TearDown() override {
    advance(1);  // transitions a test left running end before the pages go
    list.reset();
    devicetest::LocalNetworkHub::TearDown();
    peer = nullptr;
    cloud.reset();
    clearAccountState();
    edition_.reset();
  }
  static void clearAccountState() { tessara::testing::clearStoredAccount(); }

  // The account's list as the cloud answers it: empty, or the joined camera once bound.
  void scriptAccountList(bool withCamera) {
    if (!withCamera) {
      peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": []})"});
      return;
    }
    const std::string number = kJoinNumber;
    peer->script("/me/device/list",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": [{"tessara_id": ")" + number + R"(", "mac": ")" + kJoinMac + R"("}]})"});
    peer->script("/me/device/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": [{"tessara_id": ")" + number +
                      R"(", "device_model": "TC-3000", "online": "1", "hw_ver": "B1", "auth_key": "ak-join",)"
                      R"( "signal_addr": "sig.cloud.test", "password": ")" +
                      kPassword + R"(", "device_name": "Yard"}]})"});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
  }
  // Signs in at the cloud through the hub (what the sign-in flow's pages do).
  void signIn() {
    scriptAccountList(false);
    auto answers = std::make_shared<JoinAccountAnswers>();
    hub->signInToTessaraByAccount(kAccount, kAccountPassword, answers);
    ASSERT_TRUE(pump([&] { return !answers->events.empty(); })) << requestLog();
    ASSERT_TRUE(hub->isSignIn()) << requestLog();
    hub->forceCloseProgressHUD();
    platform::RunLoop::main().runUntilIdle();
  }
  // Signed out keeping the stored account (what a later binding could sign in with).
  void signInThenOut() {
    ASSERT_NO_FATAL_FAILURE(signIn());
    hub->signOutWithClearAccount(false);
    ASSERT_FALSE(hub->isSignIn());
    ASSERT_TRUE(hub->getStoredAccount());
    platform::RunLoop::main().runUntilIdle();
  }

  platform::ui::testing::Driver driver() const { return platform::ui::testing::Driver(window); }
  std::shared_ptr<platform::ui::TableView> table() const { return list->listtableView(); }
  std::shared_ptr<DeviceListViewCell> joinCell() const {
    return std::dynamic_pointer_cast<DeviceListViewCell>(table()->cellForRowAtIndexPath({0, 0}));
  }
  std::shared_ptr<platform::ui::View> joinButton() const { return driver().findByTestId("join-button", joinCell()); }
  // The page the list opened: the detail pane's top (tablets) or the main navigation's (phones).
  std::shared_ptr<platform::ui::ViewController> openedPage() const {
    if (auto root = hub->mainRootController())
      return root->splitViewController()->contentNavController()->topViewController();
    return hub->mainNavigationController()->topViewController();
  }
  // The sign-in flow, presented over the split view (tablets) or the list's navigation (phones).
  std::shared_ptr<StandInAccountFlow> presentedFlow() const {
    std::shared_ptr<platform::ui::ViewController> over;
    if (auto root = hub->mainRootController())
      over = root->splitViewController();
    else
      over = hub->mainNavigationController();
    return over ? std::dynamic_pointer_cast<StandInAccountFlow>(over->presentedViewController()) : nullptr;
  }

  // Join button → the password page (phones: layout 0; tablets: layout 2, the remember alert
  // declined, then the invitation of layout 1) → the password typed and checked by the camera →
  // the binding alert or the sign-in flow.
  void joinThroughPasswordPage() {
    auto d = driver();
    auto button = joinButton();
    ASSERT_TRUE(button) << d.dump(table());
    ASSERT_TRUE(d.tap(button)) << d.lastError();
    EXPECT_TRUE(list->isJoin());
    ASSERT_EQ(hub->currLocalDeviceMac().value_or(""), kJoinMac);
    advance(1);  // the push's transition
    auto page = std::dynamic_pointer_cast<TessaraPasswordViewController>(openedPage());
    ASSERT_TRUE(page) << (openedPage() ? openedPage()->className() : "no page");
    ASSERT_EQ(page->layoutType(),
              tablet_ ? TessaraPasswordViewController::kLayoutView : TessaraPasswordViewController::kLayoutJoin);
    const size_t checks = passwordChecks(*camera);
    d.typeText(page->passwordField(), kPassword);
    ASSERT_TRUE(d.tapBarButton(page->navigationItem().rightBarButtonItem())) << d.lastError();
    if (tablet_) {
      ASSERT_TRUE(pump([&] { return d.hasAlert(); })) << "no answer to the password check";
      ASSERT_EQ(d.alertTag(), LocalDeviceListViewController::kTagRememberPassword);
      ASSERT_TRUE(d.answerAlert("UI_BTN_NO"));
      advance(1);
      auto invitation = std::dynamic_pointer_cast<TessaraPasswordViewController>(openedPage());
      ASSERT_TRUE(invitation);
      ASSERT_EQ(invitation->layoutType(), TessaraPasswordViewController::kLayoutPromotion);
      ASSERT_TRUE(d.tapBarButton(invitation->navigationItem().rightBarButtonItem())) << d.lastError();
    }
    ASSERT_TRUE(pump([&] { return d.hasAlert() || presentedFlow(); })) << "neither the binding alert nor sign-in";
    EXPECT_EQ(passwordChecks(*camera), checks + 1);
    advance(1);  // the phone's pop
    if (!tablet_) {
      EXPECT_FALSE(std::dynamic_pointer_cast<TessaraPasswordViewController>(openedPage())) << "not popped";
    }
  }

  std::vector<HttpPeerRequest> requestsTo(const std::string& path) const {
    std::vector<HttpPeerRequest> out;
    for (const auto& r : peer->requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // Position of the first request to the path in the cloud's log (npos: none).
  size_t firstIndexOf(const std::string& path) const {
    const auto all = peer->requests();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].path == path) return i;
    return std::string::npos;
  }
  size_t lastIndexOf(const std::string& path) const {
    const auto all = peer->requests();
    for (size_t i = all.size(); i-- > 0;)
      if (all[i].path == path) return i;
    return std::string::npos;
  }
  std::string requestLog() const {
    std::string out;
    for (const auto& r : peer->requests()) out += " " + r.method + " " + r.path;
    return out;
  }
  // What the cloud was asked to bind: the camera's MAC without separators and its cloud number.
  static void expectBindOfTheCamera(const HttpPeerRequest& r) {
    EXPECT_EQ(r.method, "POST");
    const Value body = Value::parse(r.body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("data")) << r.body;
    EXPECT_EQ(platform::stringValue(body["data"], "mac"), kJoinMacPlain);
    EXPECT_EQ(platform::stringValue(body["data"], "tessara_id"), kJoinNumber);
    // The device's password stays between the phone and the device.
    EXPECT_EQ(r.body.find(kPassword), std::string::npos);
  }

  bool tablet_ = false;
  std::optional<tessara::testing::LiteEditionScope> edition_;
  tessara::peers::WcpDevicePeer* camera = nullptr;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  std::shared_ptr<LocalDeviceListViewController> list;
};

}  // namespace joinroad
