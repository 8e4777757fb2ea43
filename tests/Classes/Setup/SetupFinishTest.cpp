// The finish page: when the bound device counts as ready (a table of cloud entries), and the
// polling after Done against the cloud simulator on 127.0.0.1 on the virtual clock: ready at once,
// ready at the third answer (one list refresh), never ready (ten requests 3 s apart, then the
// alert saying the device is bound but not yet online), and Back ending the polling.
#include <ostream>
#include <string>
#include <vector>

#include "SetupFixture.h"

using namespace platform::ui;
using namespace setuptest;
using platform::Value;

namespace {

struct ReadyCase {
  const char* name;
  std::string entries;  // JSON array of cloud entries
  bool ready;
};
void PrintTo(const ReadyCase& c, std::ostream* os) {
  *os << c.name;
}

class FinishReady : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(FinishReady, CheckDeviceReadyMatchesTheBoundDeviceAndReadsItsState) {
  const auto& c = GetParam();
  DeviceWCPInfo info;
  info.decode(Value{{"mac", "00:1A:2B:3C:4D:70"}, {"model", "TC-3000"}});
  auto page = SetupFinishViewController::initWithWCPInfo(info, Value::array());
  EXPECT_EQ(page->checkDeviceReady(Value::parse(c.entries)), c.ready);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FinishReady,
    ::testing::Values(
        ReadyCase{"lower_case_plain", R"([{"mac": "001a2b3c4d70", "online": "1", "private_port": 8080, "password": "p"}])",
                  true},
        ReadyCase{"upper_case_plain", R"([{"mac": "001A2B3C4D70", "online": "1", "private_port": 8080, "password": "p"}])",
                  true},
        ReadyCase{"with_colons", R"([{"mac": "00:1A:2B:3C:4D:70", "online": 1, "private_port": "8080", "password": "p"}])",
                  true},
        ReadyCase{"other_device", R"([{"mac": "001A2B3C4D71", "online": "1", "private_port": 8080, "password": "p"}])",
                  false},
        ReadyCase{"offline", R"([{"mac": "001A2B3C4D70", "online": "0", "private_port": 8080, "password": "p"}])", false},
        ReadyCase{"port_zero", R"([{"mac": "001A2B3C4D70", "online": "1", "private_port": 0, "password": "p"}])", false},
        ReadyCase{"empty_password", R"([{"mac": "001A2B3C4D70", "online": "1", "private_port": 8080, "password": ""}])",
                  false},
        ReadyCase{"no_password", R"([{"mac": "001A2B3C4D70", "online": "1", "private_port": 8080}])", true},
        ReadyCase{"first_match_wins",
                  R"([{"mac": "001A2B3C4D70", "online": "0", "private_port": 8080},
                      {"mac": "001A2B3C4D70", "online": "1", "private_port": 8080}])",
                  false},
        ReadyCase{"empty_list", "[]", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FinishReadyKeep, AnAnswerWithoutTheDeviceKeepsTheEntryMatchedBefore) {
  DeviceWCPInfo info;
  info.decode(Value{{"mac", "00:1A:2B:3C:4D:70"}});
  auto page = SetupFinishViewController::initWithWCPInfo(info, Value::array());
  EXPECT_TRUE(page->checkDeviceReady(Value::parse(R"([{"mac": "001A2B3C4D70", "online": "1", "private_port": 1}])")));
  EXPECT_TRUE(page->checkDeviceReady(Value::array()));
  EXPECT_EQ(platform::stringValue(*page->serverInfo(), "mac"), "001A2B3C4D70");
}

class FinishPolling : public SetupHub, public ::testing::WithParamInterface<bool> {
 protected:
  void openFinish(bool readyList) {
    Options o;
    o.tablet = GetParam();
    // Bound: the account's list has the camera, not yet online.
    o.listsCamera = true;
    ASSERT_NO_FATAL_FAILURE(start(o));
    Value list = Value::array();
    list.push_back(Value{{"tessara_id", kNumber},
                         {"mac", kMacPlain},
                         {"online", readyList ? "1" : "0"},
                         {"private_port", readyList ? 8080 : 0},
                         {"password", kNewPassword}});
    finish = SetupFinishViewController::initWithWCPInfo(record, list);
    finish->setBoundTessaraNo(kNumber);
    finish->setCompletionBlock([this](bool ok) { completions.push_back(ok); });
    nav()->pushViewController(finish, true);
    advance(1);
    window->layoutIfNeeded();
    // The sign-in reads the account's devices once, and under load its read may still be on the
    // way: the page's own requests count from the moment the cloud has answered that read.
    ASSERT_TRUE(pump([&] { return peer->scriptedLeft("/me/device/info") == 0; }, 30)) << requestLog();
    infoBase = requestsTo("/me/device/info").size();
  }
  void tapDone() { ASSERT_TRUE(driver().tapBarButton(finish->navigationItem().rightBarButtonItem())); }
  size_t infoRequests() const { return requestsTo("/me/device/info").size() - infoBase; }
  size_t infoBase = 0;

  std::shared_ptr<SetupFinishViewController> finish;
  std::vector<bool> completions;
};

TEST_P(FinishPolling, AReadyDeviceFinishesAtTheFirstDoneWithoutARequest) {
  ASSERT_NO_FATAL_FAILURE(openFinish(true));
  EXPECT_TRUE(driver().findByText(platform::localizedString("SETUP_COMPLETED_CONTENT")));
  ASSERT_NO_FATAL_FAILURE(tapDone());
  EXPECT_EQ(completions, std::vector<bool>{true});
  pump([] { return false; }, 4);
  EXPECT_EQ(infoRequests(), 0u);
}

TEST_P(FinishPolling, ReadyAtTheThirdAnswerRefreshesTheListOnceAndFinishes) {
  ASSERT_NO_FATAL_FAILURE(openFinish(false));
  scriptDeviceInfo(false);
  scriptDeviceInfo(false);
  scriptDeviceInfo(true);
  const size_t lists = requestsTo("/me/device/list").size();
  ASSERT_NO_FATAL_FAILURE(tapDone());
  EXPECT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(pump([&] { return !completions.empty(); }, 30)) << requestLog();
  EXPECT_TRUE(finish->endedReady());
  // The request names the bound device.
  EXPECT_NE(requestsTo("/me/device/info").at(infoBase).body.find(kNumber), std::string::npos);
  ASSERT_TRUE(pump([&] { return requestsTo("/me/device/list").size() == lists + 1; }, 10)) << requestLog();
  // The page's own reads are those before the list refresh it asks for once the device is ready
  // (the refresh reads the listed devices' information again, at its own pace).
  size_t info = 0, listed = 0;
  for (const auto& r : peer->requests()) {
    if (r.path == "/me/device/list" && ++listed == lists + 1) break;
    if (r.path == "/me/device/info") ++info;
  }
  EXPECT_EQ(info - infoBase, 3u) << requestLog();
  pump([] { return false; }, 4);
  EXPECT_EQ(requestsTo("/me/device/list").size(), lists + 1);
}

TEST_P(FinishPolling, NeverReadyAsksTenTimesThreeSecondsApartThenSaysItIsNotOnlineYet) {
  ASSERT_NO_FATAL_FAILURE(openFinish(false));
  for (int i = 0; i < 12; ++i) scriptDeviceInfo(false);
  ASSERT_NO_FATAL_FAILURE(tapDone());
  // Nothing before the first 3 s.
  pump([] { return false; }, 2.8);
  EXPECT_EQ(infoRequests(), 0u);
  ASSERT_TRUE(pump([&] { return !completions.empty(); }, 60)) << requestLog();
  EXPECT_EQ(infoRequests(), 10u);
  EXPECT_FALSE(finish->endedReady());
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertMessage(), platform::localizedString("SETUP_BOUND_NOT_ONLINE"));
  EXPECT_FALSE(hub->isShowProgressHUD());
  pump([] { return false; }, 10);
  EXPECT_EQ(infoRequests(), 10u);
}

TEST_P(FinishPolling, BackStopsThePollingAndNoRequestFollows) {
  ASSERT_NO_FATAL_FAILURE(openFinish(false));
  for (int i = 0; i < 3; ++i) scriptDeviceInfo(false);
  ASSERT_NO_FATAL_FAILURE(tapDone());
  ASSERT_TRUE(pump([&] { return infoRequests() == 1 && !finish->hasPendingCheck() ? false : infoRequests() >= 1; }, 10));
  ASSERT_TRUE(pump([&] { return finish->hasPendingCheck(); }, 10));
  const size_t asked = infoRequests();
  // The polling's progress display covers the bar, so no touch reaches Back meanwhile: the item's
  // action is what a back of the page's own (the platform's back gesture) would run.
  EXPECT_FALSE(driver().tapBarButton(finish->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(finish->navigationItem().leftBarButtonItem()->perform());
  pump([] { return false; }, 10);
  EXPECT_EQ(infoRequests(), asked);
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(top(), page);
}

INSTANTIATE_TEST_SUITE_P(Idioms, FinishPolling, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
