// The hub's binding of a locally found device, with a recording stand-in for the discovery road's
// registration read: the rings, the 6 s list refresh, the one DFP retry with a renewed token, the
// refusals that answer 0x107, and the sign-in first when signed out.
#include "HubFixture.h"
#include "NSStringEncode.h"
#include "platform/foundation/Localization.h"

using platform::Value;

namespace {

struct BindingScreen : TessaraAccountDelegate {
  std::vector<TessaraAccountResponseData> answers;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { answers.push_back(d); }
};

class BindingRoadTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    hub->setBindingDiscoveryRead([this](const std::string& model, const std::string& mac, bool renew) {
      reads.push_back(model + "/" + mac + "/" + (renew ? "1" : "0"));
      return readAccepted;
    });
    device.decode(Value{{"model", "TC-5020"}, {"mac", "b0c554000002"}});
  }
  void TearDown() override {
    for (const char* k : {"signin", "username", "password", "password_saved", "email_verified", "account_expired"})
      platform::UserDefaults::standard().removeObjectForKey(k);
    HubTestBase::TearDown();
  }
  void signedIn(bool in) { platform::UserDefaults::standard().setObject("signin", in); }
  void expectFailure(const std::string& message) {
    ASSERT_EQ(screen->answers.size(), 1u);
    EXPECT_EQ(screen->answers[0].event, 0x107u);
    EXPECT_EQ(screen->answers[0].strMessage, message);
    EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
    EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  }
  static std::string connectivityFailed() {
    return platform::localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED");
  }

  std::vector<std::string> reads;
  bool readAccepted = true;
  DeviceWCPInfo device;
  std::shared_ptr<BindingScreen> screen = std::make_shared<BindingScreen>();
};

TEST_F(BindingRoadTest, SignedInBindingReadsTheDeviceAndRefreshesSixSecondsAfterSuccess) {
  signedIn(true);
  hub->bindDevice(device, screen);
  EXPECT_EQ(reads, std::vector<std::string>{"TC-5020/b0c554000002/0"});
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  hub->didDeviceBindingFinished(true, "");
  EXPECT_TRUE(hub->isNeedReSelect());
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  const size_t before = seam->count("reLogin");
  advance(TessaraGlobalHandler::kBindingRefreshDelay - 0.5);
  EXPECT_EQ(seam->count("reLogin"), before);
  advance(1);
  EXPECT_EQ(seam->count("reLogin"), before + 1);
  EXPECT_TRUE(screen->answers.empty());
}

// On a tablet the sign-in and the binding's list refresh the local list, whose scan starts while
// the binding still waits for its list: the bound list must still answer the binding screen.
TEST_F(BindingRoadTest, AListScanStartedDuringTheBindingLeavesTheBindingItsAnswer) {
  signedIn(true);
  platform::UserDefaults::standard().setObject("email_verified", "1");
  platform::UserDefaults::standard().setObject("account_expired", "0");
  hub->bindDevice(device, screen);
  hub->didDeviceBindingFinished(true, "");
  hub->scanWCPDeviceByTimeInterval(15, true, 0, std::shared_ptr<WCPDelegate>());
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  advance(TessaraGlobalHandler::kBindingRefreshDelay + 0.5);
  hub->tessaraAccountHandler()->onTSILogin(0x103, Value{{"list", Value::array()}});
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(screen->answers.size(), 1u);
  EXPECT_EQ(screen->answers[0].event, 0x106u);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
}

TEST_F(BindingRoadTest, AReadThatCannotGoOutYetIsAskedAgainUntilTheDiscoveryRoadIsBack) {
  signedIn(true);
  // Just after a sign-in the discovery road is rebuilt: the first reads cannot go out.
  readAccepted = false;
  hub->bindDevice(device, screen);
  EXPECT_EQ(reads.size(), 1u);
  advance(1.2);
  EXPECT_GE(reads.size(), 2u);
  EXPECT_TRUE(screen->answers.empty());
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  readAccepted = true;
  advance(0.6);
  const size_t asked = reads.size();
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  advance(5);
  EXPECT_EQ(reads.size(), asked);
  EXPECT_TRUE(screen->answers.empty());
}

TEST_F(BindingRoadTest, ADiscoveryRoadThatStaysAwayEndsInTheFailureAnswer) {
  signedIn(true);
  readAccepted = false;
  hub->bindDevice(device, screen);
  advance(10);
  EXPECT_EQ(reads.size(), 11u);
  expectFailure(connectivityFailed());
  advance(5);
  EXPECT_EQ(reads.size(), 11u);
}

TEST_F(BindingRoadTest, OneDFPRefusalAsksAgainWithARenewedTokenTheSecondAnswers107) {
  signedIn(true);
  hub->bindDevice(device, screen);
  EXPECT_FALSE(hub->renewDFP());
  // The current device of the discovery handler is the one asked; without a handler the stand-in
  // still sees the renewal.
  hub->didDeviceBindingFailedWithDFPError();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1].substr(reads[1].size() - 2), "/1");
  EXPECT_TRUE(hub->renewDFP());
  EXPECT_TRUE(screen->answers.empty());
  hub->didDeviceBindingFailedWithDFPError();
  EXPECT_EQ(reads.size(), 2u);
  expectFailure(connectivityFailed());
}

TEST_F(BindingRoadTest, ARefusedCloudBindingAnswers107) {
  signedIn(true);
  hub->bindDevice(device, screen);
  hub->didDeviceBindingFinished(false, "refused by the cloud");
  expectFailure("refused by the cloud");
  // No list refresh follows a refusal.
  const size_t before = seam->count("reLogin");
  advance(TessaraGlobalHandler::kBindingRefreshDelay + 1);
  EXPECT_EQ(seam->count("reLogin"), before);
}

TEST_F(BindingRoadTest, ARegistrationReadThatCannotBeBoundAnswers107InsteadOfTheDiscoveryAnswer) {
  signedIn(true);
  hub->bindDevice(device, screen);
  // No registration record to bind with: the binding request cannot go out.
  hub->didGetDeviceTessaraInfoFinished(true, "");
  expectFailure(connectivityFailed());
}

TEST_F(BindingRoadTest, SignedOutBindingSignsInAgainFirst) {
  signedIn(false);
  // The account the user signed out of stays stored: the binding signs in with it.
  platform::UserDefaults::standard().setObject("username", *nsstring::encString("owner@example.com"));
  platform::UserDefaults::standard().setObject("password", *nsstring::encString("pw"));
  hub->bindDevice(device, screen);
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(hub->currExecuteCommand(), 0x102u);
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), std::optional<std::string>("b0c554000002"));
  // The loaded list of a verified account goes on with the read of the device.
  platform::UserDefaults::standard().setObject("email_verified", "1");
  platform::UserDefaults::standard().setObject("account_expired", "0");
  hub->tessaraAccountHandler()->onTSILogin(0x103, Value{{"list", Value::array()}});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(reads, std::vector<std::string>{"TC-5020/b0c554000002/0"});
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
}

}  // namespace
