// What the integrator asks of the tunnel worker for each kind of device, and closing a tunnel.
#include "IntegratorFixture.h"

using platform::Value;
using tessara::testing::IntegratorTest;

namespace {

class TunnelRequestTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    integrator->renewTunnelWorker();
  }
};

TEST_F(TunnelRequestTest, ServiceMaskAndTunnelCountByDeviceKind) {
  struct Case {
    const char* name;
    const char* group;
    int64_t cap;
    int64_t mask;
    uint64_t tunnels;
  };
  const Case cases[] = {
      {"camera serving HTTPS with two relay tunnels", "CAMERA", 0x12, 3, 2},
      {"plain camera", "CAMERA", 0, 1, 1},
      {"camera still registering (no bits yet)", "CAMERA", -1, 1, 1},
      {"recorder", "NVR", 0x2, 5, 1},
      {"router serving HTTPS: HTTPS only", "ROUTER", 0x2, 2, 1},
      {"router without HTTPS", "ROUTER", 0, 1, 1},
      {"storage", "NAS", 0x12, 1, 1},
      {"other", "", 0x12, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    integrator->loginResult().clear();
    auto& worker = fakes.worker();
    worker.clear();
    auto d = addCloud("12345678", c.group);
    d->device_cap = c.cap;
    worker.script("getTunnel", 0);
    EXPECT_TRUE(integrator->buildTunnel("12345678"));
    ASSERT_EQ(worker.count("getTunnel"), 1u);
    EXPECT_EQ(worker.callsOf("getTunnel")[0].args, Value::array({"12345678", c.mask, 20, false, c.tunnels}));
  }
}

TEST_F(TunnelRequestTest, ARefusedRequestTriesTheNextRecordOfTheNumber) {
  auto& worker = fakes.worker();
  addCloud("12345678");
  addCloud("12345678", "ROUTER");
  worker.script("getTunnel", -1);
  worker.script("getTunnel", -1);
  EXPECT_FALSE(integrator->buildTunnel("12345678"));
  EXPECT_EQ(worker.count("getTunnel"), 2u);
  EXPECT_FALSE(integrator->buildTunnel("99999999"));
  EXPECT_EQ(worker.count("getTunnel"), 2u);
}

TEST_F(TunnelRequestTest, CloseTunnelOnlyWhenOneIsUp) {
  auto& worker = fakes.worker();
  auto d = addCloud("12345678", "ROUTER");
  d->initObject = true;
  d->cmdQueue = Value::array({1});
  // A router's tunnel still being built: nothing closed, the queued work stays.
  EXPECT_FALSE(integrator->closeTunnel("12345678"));
  EXPECT_EQ(d->cmdQueue.size(), 1u);
  EXPECT_EQ(worker.count("stopRelay"), 0u);
  d->enable_Tunnel = true;
  d->connectionType = 3;
  EXPECT_TRUE(integrator->closeTunnel("12345678"));
  ASSERT_EQ(worker.count("stopRelay"), 1u);
  EXPECT_EQ(worker.callsOf("stopRelay")[0].args, Value::array({"12345678"}));
  EXPECT_FALSE(d->enable_Tunnel);
  EXPECT_EQ(d->connectionType, 0);
  EXPECT_TRUE(d->cmdQueue.empty());
  // The device stays registered with the worker.
  EXPECT_EQ(worker.count("delDevice"), 0u);
  EXPECT_FALSE(integrator->closeTunnel("99999999"));
}

// A camera closed while its tunnel is still asked for: the request ends with the work that waited
// for it, so a tunnel coming up later starts no stream for a screen that went.
TEST_F(TunnelRequestTest, ClosingACameraWhoseTunnelIsAskedForEndsTheRequest) {
  auto& worker = fakes.worker();
  auto d = addCloud("12345678");
  // Nothing asked for yet: nothing to close.
  EXPECT_FALSE(integrator->closeTunnel("12345678"));
  EXPECT_EQ(worker.count("stopRelay"), 0u);
  d->initObject = true;
  d->cmdQueue = Value::array({"720P", 5, 2});
  EXPECT_TRUE(integrator->closeTunnel("12345678"));
  ASSERT_EQ(worker.count("stopRelay"), 1u);
  EXPECT_EQ(worker.callsOf("stopRelay")[0].args, Value::array({"12345678"}));
  EXPECT_TRUE(d->cmdQueue.empty());
  EXPECT_FALSE(d->initObject);
  EXPECT_EQ(worker.count("delDevice"), 0u);
  // Its capabilities arriving afterwards ask for no tunnel.
  worker.clear();
  integrator->onGetDeviceInfo("12345678", 0x10, 0);
  EXPECT_EQ(worker.count("getTunnel"), 0u);
}

}  // namespace
