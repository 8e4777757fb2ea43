// Finding a device by its key: cloud numbers under 9 characters, MAC addresses from 9 on, the
// delegate-and-online check, and nothing left after the service is released.
#include "IntegratorFixture.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/AppInfo.h"

using platform::Value;
using tessara::testing::IntegratorTest;

namespace {

using RegistryTest = IntegratorTest;

// Looks devices up in records that the fixture's addCloud and addLocal put straight into the
// integrator's lists, without a sign-in. findDevice picks the list by key length and takes the
// first match; unless its second argument is false, it passes over a record with no living
// delegate or with the online text "0". findDeviceInfo searches the cloud records alone and checks
// nothing. Since the first match wins, the order in which records are added matters. The last
// tests cover release, the bundle text, the feature-file flag and a new integrator's state.
TEST_F(RegistryTest, KeyLengthChoosesTheList) {
  auto cloud = addCloud("12345678");
  auto local = addLocal("123456789");  // 9 characters: a MAC key even though it looks like a number
  EXPECT_EQ(integrator->findDevice("12345678"), cloud);
  EXPECT_EQ(integrator->findDevice("123456789"), local);
  // A cloud number with a stray character is looked up among local cameras (and not found there).
  auto cloud9 = addCloud("123456780");
  EXPECT_EQ(integrator->findDevice("123456780"), nullptr);
  // Seven characters still choose the cloud list, but the whole number must match: a prefix of
  // 12345678 finds nothing.
  EXPECT_EQ(integrator->findDevice("1234567"), nullptr);
  EXPECT_EQ(integrator->findDevice(""), nullptr);
  (void)cloud9;
}

TEST_F(RegistryTest, OnlineAndDelegateCheck) {
  struct Case {
    const char* name;
    Value online;  // null: the entry is removed
    bool delegate;
    bool found;
  };
  const Case cases[] = {
      {"online", "1", true, true},           {"offline text 0", "0", true, false},
      {"online unset", Value(), true, true}, {"online the number 0 (not the text)", 0, true, true},
      {"no delegate", "1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row adds the same number and the first match wins, so a record left from the row before
    // would answer instead.
    integrator->loginResult().clear();
    auto d = addCloud("11112222", "CAMERA", Value::object(), c.delegate);
    if (c.online.is_null()) {
      d->device_info.erase("online");
    } else {
      d->device_info["online"] = c.online;
    }
    EXPECT_EQ(integrator->findDevice("11112222") != nullptr, c.found);
    // The static check sees the record alone, without the lists, and must agree with what the
    // lookup decided.
    EXPECT_EQ(TessaraServiceIntegrator::checkDelegateAndStatus(*d), c.found);
    // Without the check, and through findDeviceInfo, the record is always there.
    EXPECT_EQ(integrator->findDevice("11112222", false), d);
    ASSERT_TRUE(integrator->findDeviceInfo("11112222").has_value());
  }
}

TEST_F(RegistryTest, SearchGoesOnPastARecordFailingTheCheck) {
  auto offline = addCloud("22223333");
  offline->device_info["online"] = "0";
  auto second = addCloud("22223333");
  // The offline record comes first in the list, so the search has to step over it; with the check
  // off it stops there.
  EXPECT_EQ(integrator->findDevice("22223333"), second);
  EXPECT_EQ(integrator->findDevice("22223333", false), offline);
  // findDeviceInfo takes the first, with no check.
  EXPECT_EQ(integrator->findDeviceInfo("22223333")->at("online"), "0");
}

TEST_F(RegistryTest, ADelegateThatHasGoneCountsAsAbsent) {
  auto d = addCloud("33334444");
  // The record holds its delegate weakly. Dropping the fixture's pointer is enough to fail the
  // check, although the record stays in the list.
  delegate.reset();
  EXPECT_EQ(integrator->findDevice("33334444"), nullptr);
}

TEST_F(RegistryTest, LocalCamerasAreNotFoundByFindDeviceInfo) {
  addLocal("B0:C5:54:AA:BB:CC");
  EXPECT_FALSE(integrator->findDeviceInfo("B0:C5:54:AA:BB:CC").has_value());
}

TEST_F(RegistryTest, NothingIsFoundAfterReleaseService) {
  // Must come before fakes.worker(), since the integrator has no worker until it is renewed.
  integrator->renewTunnelWorker();
  auto& worker = fakes.worker();
  auto a = addCloud("12345678");
  addCloud("87654321");
  auto local = addLocal("B0:C5:54:AA:BB:CC");
  // Just one of the two cloud devices is made known to the worker, yet both are unregistered
  // below: the release goes by the integrator's own list.
  worker.addDevice("12345678", "key-12345678", "sig");
  integrator->releaseService();
  EXPECT_EQ(integrator->findDevice("12345678", false), nullptr);
  EXPECT_EQ(integrator->findDevice("87654321", false), nullptr);
  EXPECT_EQ(integrator->findDevice("B0:C5:54:AA:BB:CC", false), nullptr);
  EXPECT_FALSE(integrator->findDeviceInfo("12345678").has_value());
  // Each cloud device was unregistered, for good (terminate).
  const auto dels = worker.callsOf("delDevice");
  // Two calls in list order, and none for the local camera.
  ASSERT_EQ(dels.size(), 2u);
  EXPECT_EQ(dels[0].args, Value::array({"12345678", true}));
  EXPECT_EQ(dels[1].args, Value::array({"87654321", true}));
  // The worker and the log connection stay.
  EXPECT_NE(integrator->theWorker(), nullptr);
  EXPECT_NE(integrator->logModule(), nullptr);
  (void)a;
  (void)local;
}

TEST_F(RegistryTest, BundleInfoAndFeatureFileReadiness) {
  platform::app::setInfo("CFBundleName", "tessara lite");
  platform::app::setInfo("CFBundleVersion", "3.1(7)");
  EXPECT_EQ(TessaraServiceIntegrator::getBundleInfo(false), "tessara lite/3.1(7) iOS");
  // The encoded form is the same text with all but letters, digits and dots escaped here: the
  // space becomes %20, "/" becomes %2F and "(" becomes %28.
  EXPECT_EQ(TessaraServiceIntegrator::getBundleInfo(true), "tessara%20lite%2F3.1%287%29%20iOS");
  platform::app::setInfo("CFBundleName", "a!*'();:@&=+$,/?%#[]");
  // The percent sign is escaped too, as %25, so encoding a text twice would change it again.
  EXPECT_EQ(TessaraServiceIntegrator::getBundleInfo(true),
            "a%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%2F3.1%287%29%20iOS");
  // The bundle values are shared by the whole process, so later tests see what is left here.
  platform::app::setInfo("CFBundleName", "tessara");
  platform::app::setInfo("CFBundleVersion", "1.0.0");

  integrator->setLoginDelegate(delegate);
  EXPECT_FALSE(integrator->checkConfigReady());
  // Event 0 makes the configuration ready and is reported as status "0"; event 3 is reported as
  // "1" under the same code.
  integrator->onFeatureManagerEvent(0);
  EXPECT_TRUE(integrator->checkConfigReady());
  integrator->onFeatureManagerEvent(3);
  ASSERT_EQ(delegate->events.size(), 2u);
  EXPECT_EQ(delegate->events[0].code, 0x10C);
  EXPECT_EQ(std::any_cast<Value>(delegate->events[0].param), (Value{{"status", "0"}}));
  EXPECT_EQ(std::any_cast<Value>(delegate->events[1].param), (Value{{"status", "1"}}));
}

TEST_F(RegistryTest, StartState) {
  EXPECT_TRUE(platform::crypto::isUuidString(integrator->uuidStr()));
  auto other = TessaraServiceIntegrator::initService();
  // Each integrator has an identifier of its own, so two in one process can be told apart.
  EXPECT_NE(other->uuidStr(), integrator->uuidStr());
  EXPECT_TRUE(integrator->loginSameAccount());
  EXPECT_EQ(integrator->theWorker(), nullptr);
  EXPECT_EQ(integrator->logModule(), nullptr);
  EXPECT_FALSE(integrator->releaseTimerRunning());
  // Without factories nothing is made, and nothing fails.
  other->renewTunnelWorker();
  EXPECT_EQ(other->theWorker(), nullptr);
  EXPECT_FALSE(other->buildTunnel("12345678"));
  integrator->renewTunnelWorker();
  // A renewed worker is already set to two relay tunnels, before any device is added.
  EXPECT_EQ(fakes.worker().relayTunnels(), 2u);
}

}  // namespace
