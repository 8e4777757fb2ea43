// The removal page on the real hub signed in to the simulated home network: a confirmed removal
// reaches the cloud and returns to a list without the device; a refusal and a cloud error show the
// failure alert (2305) and keep the page; cancelling sends nothing; the tablet page bar shows 7.
#include "Classes/Devices/RemoveDeviceViewController.h"
#include "DevicePagesHome.h"
#include "peers/signalling/SignallingPeer.h"

namespace devicetests {
namespace {

using tessara::peers::CloudRestPeer;

// Its own home network, whose cloud answers are scripted per test: the sign-in, then the removal
// and the list after it.
class RemovePage : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  // Runs once for the suite, so its tests share one home network and the cloud's request counts
  // only grow from test to test. The bundle name is saved before setInfo overwrites it, and the
  // folder name carries the process id so that test processes running side by side don't share a
  // folder.
  static void SetUpTestSuite() {
    savedName() = platform::app::infoString("CFBundleName");
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    folder() = std::filesystem::temp_directory_path() / ("removal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder());
    home() = std::make_unique<tessara::peers::HomeNetwork>(folder());
    description() = home()->describe();
  }
  // The list is scripted before start so that the hub's first read of it finds the three devices;
  // expectedDevices has to match the number of kinds passed. The parameter is true for the tablet
  // and false for the phone.
  void SetUp() override {
    scriptList({"camera", "router", "recorder"});
    expectedDevices = 3;
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
  }
  // One answer of the device list (and its details) holding the demo devices of these kinds.
  static void scriptList(const std::vector<std::string>& kinds) {
    // Both arrays grow together, one entry per kind under the same tessara_id: the short list
    // entry and its details. An empty kinds list gives two empty arrays, an answer without
    // devices.
    Value list = Value::array(), info = Value::array();
    for (const auto& k : kinds) {
      const Value d = demo()[k];
      list.push_back(Value{{"tessara_id", d["tessara_id"]}, {"mac", d["mac"]}, {"gen", 1}});
      info.push_back(Value{{"tessara_id", d["tessara_id"]},
                           {"device_model", d["model"]},
                           {"online", "1"},
                           {"hw_ver", d["hw_ver"]},
                           {"auth_key", d["auth_key"]},
                           {"signal_addr", home()->signalling().address()},
                           {"device_name", d["name"]},
                           {"features", d.value("features", Value::array())},
                           {"agent_ver", "1.0.0"}});
    }
    auto& cloud = home()->cloud();
    cloud.script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", list}}.dump()});
    cloud.script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", info}}.dump()});
    cloud.script("/me/user/services", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": []}})"});
  }
  // Arguments and bar delegate are set before the push, so that a view loading during the push
  // already has its device and a bar to call; the tablet test reads the bar's log right after this
  // returns.
  std::shared_ptr<RemoveDeviceViewController> openRemove(const Value& d) {
    auto page = std::dynamic_pointer_cast<RemoveDeviceViewController>(HubPages::make("RemoveDeviceViewController"));
    EXPECT_NE(page, nullptr);
    page->setPageArguments(Value{{"tessaraDevice", d}});
    page->setPageCTLDelegate(bar);
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // The last alert button confirms, while the first one cancels, as CancelSendsNothing uses it. A
  // failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  void confirm(RemoveDeviceViewController& page) {
    ASSERT_NE(page.panel(), nullptr);
    ASSERT_TRUE(driver->tap(page.panel()->buttons().front())) << driver->lastError();
    ASSERT_TRUE(driver->hasAlert());
    EXPECT_EQ(driver->alertTag(), RemoveDeviceViewController::kConfirmAlertTag);
    ASSERT_TRUE(driver->answerAlert(driver->alertButtons().back()));
  }
  // Reads the hub's list afresh on each step, and a hub without a list counts as not listed. A
  // false result alone therefore proves no removal, which is why the success test also waits for
  // the page to go.
  bool listed(const std::string& no) const {
    for (size_t i = 0; hub->remoteDevice() && i < hub->remoteDevice()->count(); ++i)
      if (platform::stringValue(*hub->remoteDevice()->dictionaryAt(static_cast<int64_t>(i)), "korvono") == no)
        return true;
    return false;
  }
  // googletest builds a new fixture for each test, so the log starts empty; the tablet check
  // compares it as a whole and relies on that.
  std::shared_ptr<PageBarLog> bar = std::make_shared<PageBarLog>();
};

TEST_P(RemovePage, ConfirmedRemovalReturnsToAListWithoutTheDevice) {
  const Value router = cloudDevice("ROUTER");
  const std::string no = platform::stringValue(router, "korvono");
  const auto before = nav()->viewControllers();
  const size_t asked = cloudRequests("/me/device/del").size();  // the suite's cloud serves every test
  auto page = openRemove(router);
  if (GetParam()) {
    EXPECT_EQ(bar->calls, std::vector<std::string>{"enable 7 on"});
  }
  render("removal");
  // Success is told by the device named in data: a refusal is a 200 as well, but with an empty
  // data array.
  home()->cloud().script("/me/device/del", {CloudRestPeer::ReplyKind::Json, 200,
                                            Value{{"data", Value::array({Value{{"tessara_id", no}}})}}.dump()});
  // Scripted before the confirmation, because the hub may read the list as soon as the removal
  // succeeds; with the old answer the router would still be in it.
  scriptList({"camera", "recorder"});
  ASSERT_NO_FATAL_FAILURE(confirm(*page));
  ASSERT_TRUE(waitFor([&] { return !listed(no) && nav()->topViewController() != page; }));
  const auto dels = cloudRequests("/me/device/del");
  ASSERT_EQ(dels.size(), asked + 1);
  EXPECT_NE(dels.back().body.find(no), std::string::npos);
  settle();
  EXPECT_FALSE(driver->hasAlert());
  // The tablet ends with its root page alone. The phone goes back to the second page of the stack
  // taken before the removal page opened, not to the root.
  if (GetParam())
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
  else
    EXPECT_EQ(nav()->topViewController(), before[1]);
}

struct FailureRow {
  const char* name;
  CloudRestPeer::Reply reply;
};

TEST_P(RemovePage, RefusalAndCloudErrorShowTheFailureAlert) {
  const std::vector<FailureRow> rows = {
      {"refused", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": []})"}},
      {"cloudError", {CloudRestPeer::ReplyKind::Json, 500, R"({"error": "internal"})"}},
  };
  const Value router = cloudDevice("ROUTER");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = openRemove(router);
    // Counted anew in each pass: the first row's request stays in the cloud's record, so a count
    // taken once before the loop would be one too low for the second row.
    const size_t asked = cloudRequests("/me/device/del").size();
    home()->cloud().script("/me/device/del", row.reply);
    ASSERT_NO_FATAL_FAILURE(confirm(*page));
    ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
    EXPECT_EQ(cloudRequests("/me/device/del").size(), asked + 1);
    EXPECT_EQ(driver->alertTitle(), platform::localizedString("REMOVE_DEVICE_FAILED_TITLE"));
    EXPECT_EQ(driver->alertMessage(), platform::localizedString("REMOVE_DEVICE_FAILED_MSG"));
    EXPECT_EQ(nav()->topViewController(), page);
    EXPECT_TRUE(listed(platform::stringValue(router, "korvono")));
    // Alert, progress HUD and page are cleared in turn, so that the next row's wait for an alert
    // can't be met by this one and its page opens from the root again.
    ASSERT_TRUE(driver->answerAlert(driver->alertButtons().front()));
    settle();
    hub->forceCloseProgressHUD();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_P(RemovePage, CancelSendsNothing) {
  const size_t asked = cloudRequests("/me/device/del").size();
  auto page = openRemove(cloudDevice("CAMERA"));
  ASSERT_TRUE(driver->tap(page->panel()->buttons().front()));
  ASSERT_TRUE(driver->hasAlert());
  ASSERT_TRUE(driver->answerAlert(driver->alertButtons().front()));
  // Settling first gives a request sent by mistake the chance to show up in the count below.
  settle();
  EXPECT_EQ(nav()->topViewController(), page);
  EXPECT_EQ(cloudRequests("/me/device/del").size(), asked);
  // The row names the device: name, number and model.
  const std::string text = page->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text();
  for (const char* key : {"name", "korvono", "model"})
    EXPECT_NE(text.find(platform::stringValue(page->device(), key)), std::string::npos) << key << " in " << text;
}

TEST_P(RemovePage, EachFailureAnswerOfTheHubShowsTheAlertAndOthersAreIgnored) {
  // 0x117 and 0x10E are the failures. 0x118 directly follows one of them, so a page that tested
  // for a range instead of the exact values would be caught.
  for (uint64_t event : {0x117u, 0x10Eu, 0x100u, 0x118u}) {
    SCOPED_TRACE(event);
    auto page = openRemove(cloudDevice("CAMERA"));
    // Handed straight to the page with only its event set, so no cloud answer takes part.
    TessaraAccountResponseData answer;
    answer.event = event;
    page->onTessaraAccountDidReceiveData(answer);
    const bool failure = event == 0x117 || event == 0x10E;
    // Checked before settling: the alert must be up when the callback returns.
    ASSERT_EQ(driver->hasAlert(), failure);
    if (failure) {
      EXPECT_EQ(driver->alertTitle(), platform::localizedString("REMOVE_DEVICE_FAILED_TITLE"));
      ASSERT_TRUE(driver->answerAlert(driver->alertButtons().front()));
    }
    settle();
    EXPECT_EQ(nav()->topViewController(), page);
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, RemovePage, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests
