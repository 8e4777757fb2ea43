// Device logs as the signalling connection receives them: log request type 4, the device's current
// key and signalling address, and the phone's facts; nothing for a device that may not be logged.
#include "IntegratorFixture.h"

using platform::Value;
using tessara::testing::IntegratorTest;

namespace {

class DeviceLogTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    integrator->setAppFacts({"17.4.1", "iPhone15,2"});
    integrator->renewTunnelWorker();
  }
};

TEST_F(DeviceLogTest, LogCarriesTheCurrentKeyTheSignallingAddressAndThePhone) {
  auto d = addCloud("12345678");
  d->connectionType = 3;
  d->device_property = 0x1A;
  // A later device-details answer brought a new key.
  d->updateAUK("key-new");
  const auto text = TessaraServiceIntegrator::tunnelErrorText(*d, 0x20A, 0);
  integrator->sendDeviceLog(*d, true, text.full);
  const auto sent = fakes.logs().callsOf("sendReqToSignalSev");
  ASSERT_EQ(sent.size(), 1u);
  const Value& args = sent[0].args;  // parameter, number, key, type, server
  EXPECT_EQ(args[1], "12345678");
  EXPECT_EQ(args[2], "key-new");
  EXPECT_EQ(args[3], 4);
  EXPECT_EQ(args[4], "sig-12345678.test");
  EXPECT_EQ(args[0], "id=" + integrator->uuidStr() +
                         "&no=12345678&type=32&state=&status=1&ctype=Relay&browser=tessara/1.0.0 iOS"
                         "&message=[17.4.1][iPhone15,2]0.70_4_2_A_0_001A");
  // The key never travels inside the logged text.
  EXPECT_EQ(args[0].get<std::string>().find("key-new"), std::string::npos);
}

TEST_F(DeviceLogTest, ConnectionWordsAndStatus) {
  addCloud("12345678");
  const std::pair<int64_t, const char*> words[] = {
      {0, "Unknown"}, {1, "Local"}, {2, "UPnP"}, {3, "Relay"}, {7, "Unknown"}};
  for (const auto& [type, word] : words) {
    const std::string text = integrator->deviceLogText("12345678", false, type, "m");
    EXPECT_NE(text.find(std::string("&status=0&ctype=") + word + "&"), std::string::npos) << text;
  }
}

TEST_F(DeviceLogTest, NothingForADeviceThatMayNotBeLogged) {
  auto offline = addCloud("11111111");
  offline->device_info["online"] = "0";
  addCloud("22222222", "CAMERA", Value::object(), /*withDelegate=*/false);
  addLocal("B0:C5:54:AA:BB:CC");
  integrator->sendLogWithKorvoId("11111111", "k", true, 1, "m");
  integrator->sendLogWithKorvoId("22222222", "k", true, 1, "m");
  integrator->sendLogWithKorvoId("B0:C5:54:AA:BB:CC", "k", true, 1, "m");
  integrator->sendLogWithKorvoId("99999999", "k", true, 1, "m");
  EXPECT_EQ(fakes.logs().count("sendReqToSignalSev"), 0u);
}

TEST_F(DeviceLogTest, NothingWithoutASignallingConnection) {
  auto other = TessaraServiceIntegrator::initService();
  auto d = tessaraDevice::initWithDict(Value{{"tessara_id", "12345678"}});
  d->delegate = delegate;
  other->loginResult().push_back(d);
  other->sendDeviceLog(*d, true, "m");  // no connection: silently nothing
  SUCCEED();
}

}  // namespace
