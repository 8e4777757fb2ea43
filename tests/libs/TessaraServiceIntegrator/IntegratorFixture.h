#pragma once
// An integrator made with the fake modules, with helpers to put device records in its registry as
// a sign-in or a local camera would, and a delegate that records what it is told.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeModules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/RunLoop.h"

namespace tessara::testing {

// Runs the main loop until pred holds (real time, at most the given seconds: the bound only ends a
// failing test, and a camera connection under the sanitizers on two busy cores can take over ten).
inline bool tsiWaitFor(const std::function<bool()>& pred, double seconds = 30) {
  return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// Answers every device area; records each event with its error text.
class RecordingDelegate : public TSIIPCamDelegate,
                          public TSINVRDelegate,
                          public TSIRouterDelegate,
                          public TSILoginDelegate {
 public:
  struct Event {
    std::string area;
    std::string key;
    int64_t code;
    std::string errText;
    int64_t connType;
    std::any param;
  };
  void onTSIIPCam(const std::string& key, int64_t event, const std::string& err, int64_t connType,
                  const std::any& param) override {
    events.push_back({"cam", key, event, err, connType, param});
  }
  void onTSINVR(const std::string& key, int64_t event, const std::string& err, int64_t connType,
                const std::any& param) override {
    events.push_back({"nvr", key, event, err, connType, param});
  }
  void onTSIRouter(const std::string& key, int64_t event, const std::string& err, int64_t connType,
                   const std::any& param) override {
    events.push_back({"router", key, event, err, connType, param});
  }
  void onTSILogin(int64_t event, const std::any& param) override {
    events.push_back({"login", "", event, "", 0, param});
  }
  std::vector<Event> events;
};

class IntegratorTest : public ::testing::Test {
 protected:
  void SetUp() override { integrator = TessaraServiceIntegrator::initService(fakes.factories()); }
  void TearDown() override {
    integrator.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().useVirtualClock(false);
  }

  // A cloud record as a sign-in makes it; with a delegate unless told otherwise.
  std::shared_ptr<tessaraDevice> addCloud(const std::string& number, const std::string& group = "CAMERA",
                                          platform::Value extra = platform::Value::object(), bool withDelegate = true) {
    platform::Value entry = {{"tessara_id", number},        {"mac", "B0:C5:54:00:00:" + number.substr(0, 2)},
                             {"device_model", "TC-5020"},   {"online", "1"},
                             {"auth_key", "key-" + number}, {"signal_addr", "sig-" + number + ".test"},
                             {"password", "pw-" + number}};
    for (auto& [k, v] : extra.items()) entry[k] = v;
    auto d = tessaraDevice::initWithDict(entry);
    d->findDeviceType(group);
    d->device_cap = tessaraDevice::kCapRegistrationPending;
    if (withDelegate) d->delegate = delegate;
    integrator->loginResult().push_back(d);
    return d;
  }
  std::shared_ptr<tessaraDevice> addLocal(const std::string& mac, bool withDelegate = true) {
    auto d = tessaraDevice::initWithDict(platform::Value{{"mac", mac}, {"device_model", "TC-2100"}});
    d->findDeviceType("CAMERA");
    if (withDelegate) d->delegate = delegate;
    integrator->localDevice().push_back(d);
    return d;
  }

  tessara::fakes::FakeModules fakes;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<TessaraServiceIntegrator> integrator;
};

}  // namespace tessara::testing
