#pragma once
// The hub's recording engine with the real integrator on the virtual clock: the local recording
// controller's worker is scripted and leads straight to the simulated routers and cameras on
// 127.0.0.1; the cloud recording client talks to the simulated cloud; the phone's clock and time
// zone are pinned. The cloud device list is the account of the local recording tests plus a few
// cloud cameras.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/recording/LRControllerFixture.h"
#include "peers/cloud/CloudPeer.h"

namespace rectest {

using platform::Value;

// A screen of the recording pages: notes every answer it hears.
struct RecordingScreen : RecordingDelegate {
  std::vector<RecordingResponseData> answers;
  void onRecordingDidReceiveData(const RecordingResponseData& d) override { answers.push_back(d); }
  std::vector<uint64_t> events() const {
    std::vector<uint64_t> out;
    for (const auto& a : answers) out.push_back(a.event);
    return out;
  }
  const Value& value(size_t i = SIZE_MAX) const {
    static const Value none;
    if (answers.empty()) return none;
    const auto* v = std::any_cast<Value>(&answers[i == SIZE_MAX ? answers.size() - 1 : i].data);
    return v ? *v : none;
  }
};

// TZ for the life of the scope ("CET-1CEST,M3.5.0,M10.5.0/3" is Europe/Berlin).
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kKolkata = "IST-5:30";

// Seconds since 1970 of a local time in the pinned zone.
inline double localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

// Its picture lies on port 1 of loopback, where nobody listens: the pages that show it fail to
// fetch it there, as they would a picture the cloud no longer serves, without a name to resolve.
inline Value cloudDevice(const std::string& no, const std::string& group, Value extra) {
  Value d = {{"korvono", no},
             {"name", "dev " + no},
             {"model", group == "CAMERA" ? "TC-5020" : "TR-7000"},
             {"image", "https://127.0.0.1:1/" + no + ".png"},
             {"mac", "B0:C5:54:00:" + no.substr(6)},
             {"online", "1"},
             {"group", group},
             {"fw_uptodate", "1"}};
  for (auto& [k, v] : extra.items()) d[k] = v;
  return d;
}

inline Value pairedWith(const std::string& recorder, const std::string& volume, bool enabled = true) {
  return Value{
      {"streamer", {{"enabled", enabled}, {"target", Value::array({{{"tessara_id", recorder}, {"vol_id", volume}}})}}}};
}

// The account: TC000001 paired with TR000001 and subscribed to the cloud, TC000002 not paired and
// due for an upgrade, TC000007 a cloud camera on plan state 2, TC000008 an offline cloud camera,
// TR000001 online, TR000002 offline.
inline std::vector<Value> standardCloudList() {
  return {
      cloudDevice(lrtest::kCam1, "CAMERA",
                  {{"device_feature", Value::array({"CNVR", "LR"})},
                   {"feature", Value::array({"CNVR"})},
                   {"cnvr_service", {{"cnvr_state", 1}}},
                   {"lvr_info", pairedWith(lrtest::kRouter1, "vol-1")}}),
      cloudDevice(lrtest::kCam2, "CAMERA",
                  {{"device_feature", Value::array({"CNVR"})},
                   {"feature", Value::array()},
                   {"fw_uptodate", "0"},
                   {"cnvr_service", {{"cnvr_state", 0}}}}),
      cloudDevice("TC000007", "CAMERA",
                  {{"device_feature", Value::array({"CNVR"})},
                   {"feature", Value::array({"CNVR"})},
                   {"cnvr_service", {{"cnvr_state", 2}}}}),
      cloudDevice("TC000008", "CAMERA",
                  {{"device_feature", Value::array({"CNVR"})},
                   {"feature", Value::array({"CNVR"})},
                   {"online", "0"},
                   {"cnvr_service", {{"cnvr_state", 1}}}}),
      cloudDevice(lrtest::kRouter1, "ROUTER", Value::object()),
      cloudDevice(lrtest::kRouter2, "ROUTER", {{"online", "0"}}),
  };
}

class RecordingHubTest : public HubTestBase {
 protected:
  void SetUp() override {
    platform::net::DeviceCertificates::shared().forgetAll();
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    TessaraGlobalHandler::setRecordingClock([this] { return now; });
    tsi = hub->tsi();
    tsi->setLocalRecordingWorkerFactory([this](std::weak_ptr<myTunnelWorkerDelegate>, uint64_t) {
      worker = std::make_shared<lrtest::ScriptedWorker>();
      return worker;
    });
    account = lrtest::standardAccount();
    tsi->loadLocalRecording(TessaraServiceIntegrator::localRecordingPolicy(true, false), account);
    ctrl = tsi->localRecordingController();
    for (const auto& e : ctrl->deviceList()) ctrl->onGetDeviceInfo(platform::stringValue(*e, "tessara_no"), 0, 0);
    setList(standardCloudList());
    auto& m = tsi->duduvEDIModule();
    m->setUseHTTPS(false);
    m->setSite(cloud.site(false));
    m->setAccess_token(cloud.token());
  }
  void TearDown() override {
    ctrl.reset();
    tsi.reset();
    TessaraGlobalHandler::setRecordingClock(nullptr);
    HubTestBase::TearDown();
  }
  void setList(const std::vector<Value>& list) {
    tessaraDevices::Entries e;
    for (const auto& d : list) e.emplace_back(d);
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(e)));
  }
  bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = std::chrono::seconds(10)) {
    return platform::RunLoop::main().runUntil(pred, t);
  }
  size_t asked(const std::string& no) const { return worker ? worker->countPrefix("get " + no) : 0; }
  // The worker's path to a device, once the controller has asked for it more than `before` times.
  void pathTo(const std::string& no, tessara::peers::LRDevicePeer& peer, size_t before = 0) {
    ASSERT_TRUE(waitFor([&] { return asked(no) > before; })) << no;
    tunnelInfoDic map;
    map["011"] = tunnelInfo{peer.host(), std::stoull(peer.httpPort())};
    ctrl->onGetTunnelState(no, 1, 1, map, 0, 0);
  }
  // Opens the hub's connection to a device and waits for its completion.
  bool open(const std::string& no, tessara::peers::LRDevicePeer& peer, bool isSetting = false) {
    std::optional<bool> result;
    const size_t before = asked(no);
    hub->initLocalRecordingDeviceWithKorvoNumber(no, isSetting, [&](bool ok) { result = ok; });
    if (!result) pathTo(no, peer, before);
    return waitFor([&] { return result.has_value(); }) && *result;
  }
  size_t answered(size_t n) {
    waitFor([&] { return screen->answers.size() >= n; });
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
    return screen->answers.size();
  }

  double now = 1700000000;  // 2023-11-14 22:13:20 UTC
  tessara::peers::LRRouterPeer router1{lrtest::kRouterPw};
  tessara::peers::LRRouterPeer router3{lrtest::kRouterPw};
  tessara::peers::LRCameraPeer camera1{lrtest::kCamPw};
  tessara::peers::CloudPeer cloud;
  std::shared_ptr<TessaraServiceIntegrator> tsi;
  std::shared_ptr<tessaraLRController> ctrl;
  std::shared_ptr<lrtest::ScriptedWorker> worker;
  Value account;
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace rectest
