// Device progress: firmware, Wi-Fi and reboot entries in the user defaults (surviving a restart),
// their time-outs on an injected wall clock, the cloud status tables, the 60 s poll on the virtual
// clock, the firmware upgrade start and the tablet reboot count-down.
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

using platform::Value;

namespace {

// This and kFiltered are one address in two spellings. Entries are stored in the filtered form,
// lower case without colons, and have to be found by either.
constexpr const char* kProgressCameraMac = "B0:C5:54:AB:CD:EF";
constexpr const char* kFiltered = "b0c554abcdef";

class DeviceProgressTest : public HubTestBase {
 protected:
  void SetUp() override { start(false); }
  // Also called by tests that need a tablet, which replaces the phone hub from SetUp. The stored
  // entries are removed because they outlive a hub, and the clock is set again because the new hub
  // has a new handler.
  void start(bool tablet) {
    startHub(tablet);
    for (const char* k : {"upgrading", "wireless_setting", "device_reboot", "fwup_timeout"})
      platform::UserDefaults::standard().removeObjectForKey(k);
    useClock();
  }
  void useClock() {
    // The lambda reads wall at each call, so changing the member is enough to move the handler's
    // time.
    handler().setClock([this] { return wall; });
  }
  DeviceProgressHandler& handler() const { return *hub->deviceProgressHandler(); }
  DeviceProgressHandler* handlerPtr() const { return hub->deviceProgressHandler().get(); }
  // Moves two clocks together: wall decides time stamps and time-outs, advance() drives the
  // timers. wall goes first, so a poll that fires during the step already sees the new time.
  void pass(double s) {
    wall += s;
    advance(s);
  }
  // Fields in extra are written last and replace a number or address of the same name.
  static Value dev(const std::string& no, const std::string& mac, Value extra = Value::object()) {
    Value d{{"korvono", no}, {"mac", mac}};
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  }
  double wall = 1.8e9;
};

}  // namespace

TEST(FWUpgradeStatusRecord, ClampsThePercentageAndReadsTexts) {
  // Percentages are kept between -1 and 100, so 150 becomes 100 and -7 becomes -1. Text is read as
  // a number, and text that is none, such as "x", gives 0 and not -1.
  EXPECT_EQ(FWUpgradeStatus("aa", 150, 2).percentage(), 100);
  EXPECT_EQ(FWUpgradeStatus("aa", -7, 2).percentage(), -1);
  FWUpgradeStatus s("aabbccddeeff", "42", "3");
  EXPECT_EQ(s.mac(), "aabbccddeeff");
  EXPECT_EQ(s.percentage(), 42);
  EXPECT_EQ(s.step(), 3);
  EXPECT_EQ(FWUpgradeStatus("", "-1", "-1").percentage(), -1);
  EXPECT_EQ(FWUpgradeStatus("", nullptr, "x").step(), 0);
}

TEST_F(DeviceProgressTest, EntriesAreUpsertedPerKindAcrossMacSpellings) {
  NotificationLog log({"fwUpgradeStatusChange"});
  handler().setDeviceIsProgressing(0, true, dev("1234", kProgressCameraMac, {{"progress", "10"}, {"step", "2"}}));
  pass(5);
  // The other spelling of the address has to update the existing entry. For firmware the time
  // stamp is renewed too, so each progress report restarts the time-out.
  handler().setDeviceIsProgressing(0, true, dev("1234", kFiltered, {{"progress", "55"}, {"step", "2"}}));
  Value fw = handler().getProgressingDevices(0);
  ASSERT_EQ(fw.size(), 1u);
  EXPECT_EQ(fw[0]["mac"], kFiltered);
  EXPECT_EQ(fw[0]["progress"], "55");
  EXPECT_EQ(fw[0]["progress_status_timestamp"], wall);
  ASSERT_EQ(log.count("fwUpgradeStatusChange"), 2u);
  auto posted = std::any_cast<FWUpgradeStatus>(log.objects.back());
  EXPECT_EQ(posted.mac(), kFiltered);
  EXPECT_EQ(posted.percentage(), 55);

  // Wi-Fi: the first start time stays.
  const double started = wall;
  handler().setDeviceIsProgressing(1, true, dev("1234", kProgressCameraMac), Value{{"wireless_setting_ssid", "home"}});
  pass(5);
  // A second Wi-Fi start changes nothing: both the network name "home" and the first time stamp
  // stay. Repeating the call therefore cannot extend the wait.
  handler().setDeviceIsProgressing(1, true, dev("1234", kProgressCameraMac), Value{{"wireless_setting_ssid", "other"}});
  Value wl = handler().getProgressingDevices(1);
  ASSERT_EQ(wl.size(), 1u);
  EXPECT_EQ(wl[0]["progress_status_timestamp"], started);
  EXPECT_EQ(wl[0]["wireless_setting_ssid"], "home");
  EXPECT_EQ(wl[0]["progress"], "-1");
  EXPECT_EQ(wl[0]["reboot_time"], "");
  EXPECT_TRUE(handler().isDeviceProgressingWithMac(1, "b0:c5:54:ab:cd:ef"));
  EXPECT_TRUE(handler().isDeviceProgressingWithTessaraNo(1, "1234"));
  EXPECT_FALSE(handler().isDeviceProgressingWithTessaraNo(2, "1234"));

  // Removal, and a kind that names no list.
  handler().setDeviceIsProgressing(0, false, dev("1234", kProgressCameraMac));
  // Removal posts a notification as well, with a record whose address is empty, so a listener has
  // to expect a status that names no device.
  EXPECT_TRUE(handler().getProgressingDevices(0).empty());
  EXPECT_EQ(std::any_cast<FWUpgradeStatus>(log.objects.back()).mac(), "");
  handler().setDeviceIsProgressing(3, true, dev("1234", kProgressCameraMac));
  EXPECT_TRUE(handler().getProgressingDevices(3).empty());
  EXPECT_EQ(handler().getFWProgressStatusWithDevice(dev("1234", kProgressCameraMac)).step(), -1);

  // They survive a restart of the application.
  hub->setDeviceIsProgressing(2, true, "1234", kProgressCameraMac, Value{{"reboot_time", 90}});
  platform::UserDefaults::standard().reload();
  // startHub() is called directly because start() would delete the stored entries this part wants
  // to find again. The new handler then needs the test clock.
  startHub(false);
  useClock();
  EXPECT_TRUE(hub->isDeviceProgressingWithTessaraNo(1, "1234"));
  EXPECT_TRUE(hub->isDeviceProgressingWithTessaraNo(2, "1234"));
  // Sign-out empties firmware and Wi-Fi, reboots run out on their own.
  handler().removeAllDevices();
  EXPECT_FALSE(hub->isDeviceProgressingWithTessaraNo(1, "1234"));
  EXPECT_EQ(handler().getProgressingDevices(2).size(), 1u);
}

TEST_F(DeviceProgressTest, TimeOutsPerKind) {
  struct Case {
    int64_t kind;
    Value info;
    std::optional<double> fwupTimeout;
    double timeout;
  };
  // Firmware waits 900 s unless fwup_timeout sets another value, Wi-Fi waits 330 s, and a reboot
  // uses the reboot_time stored with its entry.
  const std::vector<Case> cases = {{0, nullptr, std::nullopt, 900},
                                   {0, nullptr, 120.0, 120},
                                   {1, nullptr, std::nullopt, 330},
                                   {2, Value{{"reboot_time", 90}}, std::nullopt, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.timeout));
    if (c.fwupTimeout)
      platform::UserDefaults::standard().setObject("fwup_timeout", *c.fwupTimeout);
    else
      platform::UserDefaults::standard().removeObjectForKey("fwup_timeout");
    handler().setDeviceIsProgressing(c.kind, true, dev("1234", kProgressCameraMac), c.info);
    pass(c.timeout - 1);
    EXPECT_FALSE(handler().isDeviceProgressingTimeout(c.kind, "1234"));
    EXPECT_TRUE(handler().isDeviceProgressingWithTessaraNo(c.kind, "1234"));
    pass(1);
    // The limit itself counts as expired: at 329 s a Wi-Fi change is still running, at 330 s it is
    // over. This query also removes the entry, which is why the next line no longer finds it.
    EXPECT_TRUE(handler().isDeviceProgressingTimeout(c.kind, "1234"));
    EXPECT_FALSE(handler().isDeviceProgressingWithTessaraNo(c.kind, "1234"));
  }
  EXPECT_FALSE(handler().isDeviceProgressingTimeout(7, "1234"));
}

TEST_F(DeviceProgressTest, RemainingTime) {
  handler().setDeviceIsProgressing(1, true, dev("1234", kProgressCameraMac));
  pass(100);
  // The answer is a pair of remaining and total seconds: 330 - 100 leaves 230. At the limit the
  // first part is the text "0" instead of a number, and once the entry is gone there is no answer
  // at all.
  EXPECT_EQ(handler().getRemainProgressTime(1, "1234"), Value::array({230, 330}));
  pass(230);
  EXPECT_EQ(handler().getRemainProgressTime(1, "1234"), Value::array({"0", 330}));
  EXPECT_FALSE(handler().isDeviceProgressingWithTessaraNo(1, "1234"));
  EXPECT_EQ(handler().getRemainProgressTime(1, "1234"), std::nullopt);
}

TEST_F(DeviceProgressTest, CloudStatusTables) {
  struct Case {
    int64_t kind;
    Value device;
    double after;
    int64_t status;
    bool entryLeft;
  };
  // For Wi-Fi the online flag decides only after the full 330 s: "1" then gives 0, "0" gives 2,
  // and both remove the entry. An unreadable flag stays at 1 and keeps its entry even past the
  // limit. A failed firmware upgrade gives 2 but leaves the entry too.
  const std::vector<Case> cases = {
      {0, dev("1234", kProgressCameraMac, {{"status", "done"}}), 0, 0, false},
      {0, dev("1234", kProgressCameraMac, {{"status", "fail"}}), 0, 2, true},
      {0, dev("1234", kProgressCameraMac, {{"status", "downloading"}}), 0, 1, true},
      {1, dev("1234", kProgressCameraMac, {{"online", "1"}}), 10, 1, true},
      {1, dev("1234", kProgressCameraMac, {{"online", "1"}}), 330, 0, false},
      {1, dev("1234", kProgressCameraMac, {{"online", "0"}}), 10, 1, true},
      {1, dev("1234", kProgressCameraMac, {{"online", "0"}}), 330, 2, false},
      {1, dev("1234", kProgressCameraMac, {{"online", "x"}}), 330, 1, true},
      {2, dev("1234", kProgressCameraMac), 0, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.dump() + " after " + std::to_string(c.after));
    handler().removeAllDevices();
    // removeAllDevices() leaves reboots alone, so their list is deleted by hand. An entry from the
    // row before would falsify entryLeft.
    platform::UserDefaults::standard().removeObjectForKey("device_reboot");
    handler().setDeviceIsProgressing(c.kind, true, dev("1234", kProgressCameraMac), Value{{"reboot_time", 900}});
    pass(c.after);
    EXPECT_EQ(handler().getDeviceProgressStatus(c.kind, c.device), c.status);
    EXPECT_EQ(handler().isDeviceProgressingWithTessaraNo(c.kind, "1234"), c.entryLeft);
  }
  EXPECT_EQ(handler().getDeviceProgressStatus(5, dev("1234", kProgressCameraMac)), 2);
}

TEST_F(DeviceProgressTest, PollEverySixtySecondsUntilBothListsAreEmpty) {
  std::vector<std::vector<std::string>> asked;
  hub->setDeviceInfoRequest([&](const std::vector<std::string>& n) { asked.push_back(n); });
  hub->setDeviceIsProgressing(1, true, "98765432123", kProgressCameraMac, nullptr);  // not a cloud number
  EXPECT_FALSE(hub->isCheckingDeviceProgressStatus());
  hub->setDeviceIsProgressing(1, true, "1234", kProgressCameraMac, Value{{"wireless_setting_ssid", "home"}});
  EXPECT_TRUE(hub->isCheckingDeviceProgressStatus());
  pass(59);
  EXPECT_TRUE(asked.empty());
  pass(1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::vector<std::string>{"1234"});
  // The poll marks its own request as command 0x104. The recording lambda never completes it, so
  // the test has to put the command back to 0x100 itself.
  EXPECT_EQ(hub->currExecuteCommand(), 0x104u);

  // A tick while another request runs leaves it alone.
  hub->setCurrExecuteCommand(0x103);
  // With 0x103 running, the tick asks nothing and keeps the command, but the timer goes on: the
  // next tick under 0x100 asks again.
  pass(60);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  hub->setCurrExecuteCommand(0x100);
  pass(60);
  EXPECT_EQ(asked.size(), 2u);

  hub->setCurrExecuteCommand(0x100);
  hub->setDeviceIsProgressing(1, false, "1234", kProgressCameraMac, nullptr);
  // Removing the last polled entry does not stop the timer at once. The next tick finds nothing to
  // ask for and ends the poll without a request, and a later start with empty lists does not begin
  // one.
  EXPECT_TRUE(hub->isCheckingDeviceProgressStatus());
  pass(60);
  EXPECT_FALSE(hub->isCheckingDeviceProgressStatus());
  EXPECT_EQ(asked.size(), 2u);
  hub->checkDeviceProgressStatusCyclically();
  EXPECT_FALSE(hub->isCheckingDeviceProgressStatus());
}

TEST_F(DeviceProgressTest, UpgradeStartWritesTheEntryRedrawsAndPolls) {
  start(true);
  NotificationLog log({"fwUpgradeStatusChange"});
  auto m = master();
  // Drops the calls made while the tablet hub was starting, so the comparison below sees only the
  // redraw caused by the upgrade.
  m->clearCalls();
  hub->upgradeDeviceFirmwareWithTessaraNo("1234", kProgressCameraMac);
  EXPECT_TRUE(hub->isDeviceProgressingWithMac(0, kFiltered));
  EXPECT_EQ(log.count("fwUpgradeStatusChange"), 1u);
  // No progress is known when an upgrade starts, so the first notification carries -1 and not 0.
  EXPECT_EQ(std::any_cast<FWUpgradeStatus>(log.objects[0]).percentage(), -1);
  EXPECT_EQ(hub->getFWUpgradeStatusWithDevice(dev("1234", kProgressCameraMac)).mac(), kFiltered);
  EXPECT_EQ(m->calls(), std::vector<std::string>{"switchViewControllerWithServiceMode:0,1"});
  EXPECT_TRUE(hub->isCheckingDeviceProgressStatus());
  // The entry is still present, so the poll would not end by itself; it is stopped before the test
  // leaves the hub.
  hub->stopCheckingDeviceProgressStatus();
}

TEST_F(DeviceProgressTest, TabletRebootCountDown) {
  auto screen = std::make_shared<CountdownScreen>();
  hub->setDeviceIsProgressing(2, true, "1234", kProgressCameraMac, Value{{"reboot_time", 90}});
  EXPECT_FALSE(hub->isShowDeviceProgressing("1234", screen));  // phones never
  start(true);
  // The entry is written again because start() has just removed the stored ones.
  hub->setDeviceIsProgressing(2, true, "1234", kProgressCameraMac, Value{{"reboot_time", 90}});
  pass(30);
  EXPECT_FALSE(hub->isShowDeviceProgressing("5678", screen));
  EXPECT_TRUE(hub->isShowDeviceProgressing("1234", screen));
  EXPECT_TRUE(hub->isCountDownProgressHUDShowing());
  // 30 of the 90 s are already gone, so 60 remain and a step of 61 runs past the end. The screen
  // must be told exactly once, and after that the device no longer counts as rebooting.
  pass(61);
  EXPECT_EQ(screen->finished, 1);
  EXPECT_FALSE(hub->isShowDeviceProgressing("1234", screen));
}
