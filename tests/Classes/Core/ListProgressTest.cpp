// What a loaded cloud list and the poll's answers do to open device progress: firmware results
// (done, failed, running), Wi-Fi changes judged by the camera's "lat" stamp, and reboot entries whose
// time has run out, on an injected wall clock.
#include "HubFixture.h"
#include "platform/foundation/Localization.h"

using platform::Value;

namespace {

// Runs on the phone hub. The first argument of the progress calls picks the kind of work: 0 is
// firmware, 1 is Wi-Fi, 2 is a reboot.
class ListProgressTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    auto& d = platform::UserDefaults::standard();
    // Left-over values in the standard defaults would outlive a test and could count as devices
    // still in progress.
    for (const char* k : {"upgrading", "wireless_setting", "device_reboot", "fwup_timeout"}) d.removeObjectForKey(k);
    d.setObject("email_verified", "1");
    d.setObject("account_expired", "0");
    // The clock reads wall at each call, so pass() takes effect without setting it again.
    progress().setClock([this] { return wall; });
  }
  void TearDown() override {
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"upgrading", "wireless_setting", "device_reboot", "email_verified", "account_expired",
                          "username", "password_saved", "signin"})
      d.removeObjectForKey(k);
    HubTestBase::TearDown();
  }
  DeviceProgressHandler& progress() const { return *hub->deviceProgressHandler(); }
  // Moves both clocks by the same seconds. The wall clock goes first, so that work run by
  // advance() already sees the new time.
  void pass(double s) {
    wall += s;
    advance(s);
  }
  // A cloud list arrives as the answer of a refresh.
  void loadList(Value devices) {
    // Goes in through the account handler, as a real answer would, then runs the queue dry so that
    // a test can check results straight away.
    hub->tessaraAccountHandler()->onTSILogin(0x103, Value{{"list", std::move(devices)}});
    platform::RunLoop::main().runUntilIdle();
  }
  // The number is stored under both of its keys, and the name becomes "Hall T1" for "T1", which
  // the alert texts are checked against. Entries in extra replace defaults of the same key.
  static Value device(const std::string& number, const std::string& mac, Value extra = Value::object()) {
    Value d{{"korvono", number}, {"tessara_id", number}, {"mac", mac}, {"name", "Hall " + number}};
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  }
  // Null while no error alert has been shown, which the tests use as "nothing was said".
  static std::shared_ptr<platform::ui::AlertView> alert() { return myUIString::sharedInstance()->errorAlert(); }
  double wall = 1.8e9;
};

// One firmware status in a loaded list and what must follow from it; title and message are
// localisation keys, not the shown text.
struct FirmwareRow {
  const char* name;
  const char* status;
  const char* title;    // empty: no alert
  const char* message;  // the localised text after the device name
  bool entryLeft;
};

class FirmwareOnList : public ListProgressTest, public ::testing::WithParamInterface<FirmwareRow> {};

TEST_P(FirmwareOnList, EndsTheUpgradeAndTellsTheUser) {
  const auto& row = GetParam();
  // The entry has its mac with colons and capitals, the list below without them; the difference
  // must not keep the result from its entry.
  progress().setDeviceIsProgressing(0, true, Value{{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}});
  // T2 carries no status, so it must not cause an alert of its own.
  loadList(Value::array({device("T1", "b0c554000001", {{"status", row.status}}), device("T2", "b0c554000002")}));
  EXPECT_EQ(progress().isDeviceProgressingWithTessaraNo(0, "T1"), row.entryLeft);
  if (!*row.title) {
    EXPECT_FALSE(alert());
    return;
  }
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), platform::localizedString(row.title));
  EXPECT_EQ(alert()->message(), "Hall T1\n\n" + platform::localizedString(row.message));
  // Holds for the failed row too: the success title must not slip into the message text.
  EXPECT_NE(alert()->message(), "Hall T1\n\n" + platform::localizedString("TITLE_FW_UPGRADE_SUCCESS"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirmwareOnList,
    ::testing::Values(FirmwareRow{"done", "done", "TITLE_FW_UPGRADE_SUCCESS", "FW_UPGRADE_SUCCESS", false},
                      FirmwareRow{"failed", "fail", "TITLE_FW_UPGRADE_FAIL", "FW_UPGRADE_FAIL", false},
                      FirmwareRow{"running", "upgrading", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListProgressTest, WiFiChangeIsJudgedByTheLaterStamp) {
  progress().setDeviceIsProgressing(1, true, Value{{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}});
  // The first list notes the stamp and says nothing.
  loadList(Value::array({device("T1", "b0c554000001", {{"online", "1"}, {"lat", "5"}})}));
  // The entry started without a "lat"; the first list writes 5 into it, and later lists are
  // compared with that.
  Value stored = progress().getProgressingDevices(1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(platform::intValue(stored[0]["lat"]), 5);
  EXPECT_FALSE(alert());
  // Same stamp: still running.
  pass(10);
  loadList(Value::array({device("T1", "b0c554000001", {{"online", "1"}, {"lat", "5"}})}));
  EXPECT_FALSE(alert());
  EXPECT_TRUE(progress().isDeviceProgressingWithTessaraNo(1, "T1"));
  // A newer stamp: the camera came back with its new Wi-Fi.
  pass(10);
  // 6 against the noted 5 ends the change; being online alone did not, as the list before showed.
  loadList(Value::array({device("T1", "b0c554000001", {{"online", "1"}, {"lat", "6"}})}));
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), platform::localizedString("successful_title"));
  EXPECT_EQ(alert()->message(), "Hall T1\n" + platform::localizedString("wifi_succeed"));
  EXPECT_FALSE(progress().isDeviceProgressingWithTessaraNo(1, "T1"));
  ASSERT_TRUE(hub->remoteDevice());
  // The loaded device had no such key, so the hub added it to its own list.
  EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(0), "fw_uptodate"), "1");
}

TEST_F(ListProgressTest, WiFiChangeOfAnOfflineCameraFailsWhenItsTimeRunsOut) {
  progress().setDeviceIsProgressing(1, true, Value{{"korvono", "T1"}, {"mac", "b0c554000001"}});
  // Being offline is not yet a failure, since the camera may still be changing networks.
  loadList(Value::array({device("T1", "b0c554000001", {{"online", "0"}, {"lat", "5"}})}));
  EXPECT_FALSE(alert());
  // One second past the limit; with the stamp still at 5, the next list has to report the failure.
  pass(DeviceProgressHandler::kWirelessTimeout + 1);
  loadList(Value::array({device("T1", "b0c554000001", {{"online", "0"}, {"lat", "5"}})}));
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), platform::localizedString("failed_title"));
  EXPECT_EQ(alert()->message(), "Hall T1\n" + platform::localizedString("wifi_failed"));
  EXPECT_FALSE(progress().isDeviceProgressingWithTessaraNo(1, "T1"));
}

TEST_F(ListProgressTest, ARebootEndsOnTheFirstListAfterItsTime) {
  progress().setDeviceIsProgressing(2, true, Value{{"korvono", "T1"}, {"mac", "b0c554000001"}},
                                    Value{{"reboot_time", 90}});
  progress().setDeviceIsProgressing(2, true, Value{{"korvono", "T3"}, {"mac", "b0c554000003"}},
                                    Value{{"reboot_time", 90}});
  // 60 of the 90 seconds have passed, so the entry must survive this list. The further 31 make 91,
  // and the next list ends it.
  pass(60);
  loadList(Value::array({device("T1", "b0c554000001")}));
  EXPECT_TRUE(progress().isDeviceProgressingWithTessaraNo(2, "T1"));
  pass(31);
  loadList(Value::array({device("T1", "b0c554000001")}));
  EXPECT_FALSE(progress().isDeviceProgressingWithTessaraNo(2, "T1"));
  // Not in the list: left to its own next check.
  EXPECT_TRUE(progress().isDeviceProgressingWithTessaraNo(2, "T3"));
}

TEST_F(ListProgressTest, PollFirmwareAnswersUpdateTheEntryThenEndIt) {
  // The list comes first because the poll's answers carry only the number; the name in the alert
  // has to come from the hub's list.
  loadList(Value::array({device("T1", "b0c554000001"), device("T2", "b0c554000002")}));
  progress().setDeviceIsProgressing(0, true, Value{{"korvono", "T1"}, {"mac", "b0c554000001"}});
  hub->didReceiveFWUpgradeInfo(Value{{"tessara_id", "T1"}, {"status", "upgrading"}, {"progress", "40"}, {"step", "2"}});
  // Found by mac alone, and the text "40" has become a number.
  EXPECT_EQ(progress().getFWProgressStatusWithDevice(Value{{"mac", "b0c554000001"}}).percentage(), 40);
  EXPECT_FALSE(alert());
  hub->didReceiveFWUpgradeInfo(Value{{"tessara_id", "T1"}, {"status", "done"}});
  EXPECT_FALSE(progress().isDeviceProgressingWithTessaraNo(0, "T1"));
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "Hall T1\n\n" + platform::localizedString("FW_UPGRADE_SUCCESS"));
  EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(0), "fw_uptodate"), "1");
  // The answer named T1 only, so the other device keeps no mark.
  EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(1), "fw_uptodate"), "");
}

}  // namespace
