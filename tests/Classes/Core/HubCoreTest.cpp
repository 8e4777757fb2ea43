// The hub's creation, release, mode switch, current device, name synchronisation, web links and the
// tablet's page push and pop, with the real integrator on the virtual clock.
#include <gtest/gtest.h>

#include "AppGlobals.h"
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Timer.h"
#include "support/StandInPages.h"

using namespace platform::ui;
using platform::Value;

// The body runs once as a phone and once as a tablet. SetUp has already called startHub, so Init
// has run, the roots are in the window and the loop is idle.
TEST_P(HubOnIdiom, StateAfterInit) {
  auto& d = platform::UserDefaults::standard();
  // startHub removes this key before the hub exists, so finding it here with the value false means
  // that startup wrote the default.
  EXPECT_TRUE(d.hasKey("signin"));
  EXPECT_FALSE(d.boolForKey("signin"));
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_TRUE(d.objectForKey("net_interface").is_array());
  EXPECT_EQ(d.objectForKey("net_interface"), hub->arNetworkInterfaceInfo());
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  // -100 is the index that stands for no selection. The same value comes back when a MAC is set
  // that the list does not hold.
  EXPECT_EQ(hub->currLocalDeviceIndex(), -100);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), -100);
  EXPECT_FALSE(hub->currLocalDeviceMac());
  EXPECT_FALSE(hub->currRemoteDeviceMac());
  ASSERT_TRUE(hub->tsi());
  // The handlers have different pointer types, so each is turned into a bool to fit one list.
  for (bool made : {bool(hub->cameraHandler()), bool(hub->wcpHandler()), bool(hub->routerHandler()),
                    bool(hub->nvrHandler()), bool(hub->tessaraAccountHandler()), bool(hub->deviceProgressHandler())})
    EXPECT_TRUE(made);
  EXPECT_EQ(hub->cameraHandler()->delegate().lock(), hub);
  EXPECT_EQ(hub->tessaraAccountHandler()->tsi(), hub->tsi());
  EXPECT_TRUE(hub->isLRNeedInitial());
  EXPECT_TRUE(hub->hasRecordingCaches());
  EXPECT_EQ(hub->cameraDelegateCount(), 0u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  // The feature-file copies were asked for at creation.
  EXPECT_EQ(seam->count("getConfigMobilePages"), 1u);
  EXPECT_EQ(seam->count("getAppList"), 1u);
  // The two idioms have separate roots: a tablet has only the main root controller, a phone only
  // the tab bar and navigation controllers.
  EXPECT_EQ(tablet(), bool(hub->mainRootController()));
  EXPECT_EQ(!tablet(), bool(hub->mainTabBarController()));
  EXPECT_EQ(!tablet(), bool(hub->mainNavigationController()));
  ASSERT_TRUE(hub->settingTableViewController());
  EXPECT_EQ(hub->settingTableViewController()->className(), "SettingTableViewController");
  EXPECT_EQ(hub->newsViewController()->className(), "SettingNewsController");
  EXPECT_FALSE(hub->localDevice());
  EXPECT_FALSE(hub->remoteDevice());
}

// First gives the hub something of each kind to let go of: a cloud list, a HUD with text, a
// count-down with a delegate and a custom HUD. Then unInit has to drop them all at once.
TEST_P(HubOnIdiom, UnInitReleasesEverythingAndLeavesNoTimer) {
  setCloudList({"02AABBCCDDEE"});
  hub->setCurrExecuteCommand(0x103);
  hub->showProgressHUD(true, 1, std::string("busy"), nullptr);
  CountdownScreen screen;
  // The screen lives on the stack, so the shared pointer gets a deleter that does nothing. Being
  // declared after the screen, it is also destroyed before it.
  auto keep = std::shared_ptr<CountdownScreen>(&screen, [](CountdownScreen*) {});
  hub->showProgressHUD(true, 1, 30, 60, std::string("wait"), nullptr, keep);
  hub->showCustomProgressHUDWithStatus(true, "done");
  // A reference of the test's own keeps the container alive past unInit, which shows that its
  // entries were removed and not just the hub's pointer to it.
  auto container = hub->remoteDevice();
  hub->unInit();
  EXPECT_FALSE(hub->tsi());
  EXPECT_FALSE(hub->mainTabBarController());
  EXPECT_FALSE(hub->mainNavigationController());
  EXPECT_FALSE(hub->settingTableViewController());
  EXPECT_FALSE(hub->remoteDevice());
  EXPECT_EQ(container->count(), 0u);
  EXPECT_FALSE(hub->cameraHandler());
  EXPECT_FALSE(hub->hasProgressTimeoutTimer());
  EXPECT_FALSE(hub->hasCountdownTimer());
  // Delayed calls are counted per target. One left here would still fire at the hub after its
  // release.
  EXPECT_EQ(platform::pendingPerformRequests(hub.get()), 0u);
  EXPECT_FALSE(hub->hasRecordingCaches());
  // The tablet root stays.
  EXPECT_EQ(tablet(), bool(hub->mainRootController()));
  // Nothing the hub scheduled fires afterwards.
  advance(200);
  // 200 virtual seconds have passed, so a count-down timer left running would have had time to
  // reach the delegate and raise this counter.
  EXPECT_EQ(screen.finished, 0);
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
}

// Fills the account, router and WCP slots and checks which of them cleanDelegate empties: the
// first two go, the WCP delegate stays registered.
TEST_P(HubOnIdiom, CleanDelegateClearsFourSlots) {
  auto account = std::make_shared<AccountScreen>();
  auto router = std::make_shared<RouterScreen>();
  hub->setTessaraAccountDelegate(account);
  hub->setRouterDelegate(router);
  struct Wcp : WCPDelegate {
    void onWCPDidReceiveData(const WCPResponseData&) override {}
  };
  auto wcp = std::make_shared<Wcp>();
  hub->setWCPDelegate(wcp);
  // The locals still own all three delegates, so an empty slot below is the work of cleanDelegate
  // and not of an object that has died.
  hub->cleanDelegate();
  EXPECT_FALSE(hub->tessaraAccountDelegate());
  EXPECT_FALSE(hub->routerDelegate());
  EXPECT_EQ(hub->wcpDelegate(), wcp);
}

// ---- mode switch ----

struct ModeCase {
  // Sets the stored sign-in flag after the hub has started, so the hub must look at it when the
  // notification comes.
  bool signedIn;
  // The object posted with the notification. 1, 2 and 3 each have a reaction, and 7 stands for a
  // value without one.
  int64_t object;
  // Whether a count-down HUD is up when the notification arrives.
  bool countdown;
};

// Takes a pair as its parameter, the idiom first and the case second, so it builds on HubTestBase
// and not on HubOnIdiom, whose parameter is a lone bool.
class ModeSwitch : public HubTestBase, public ::testing::WithParamInterface<std::tuple<bool, ModeCase>> {
 protected:
  void SetUp() override { startHub(std::get<0>(GetParam())); }
};

// Posts one modeSwitch and checks the three places where a tablet can react: the calls on the
// master, the pages on the detail and the controller presented over the split view. A phone leaves
// early, as it has none of them.
TEST_P(ModeSwitch, ReactsByIdiomSignInAndObject) {
  auto [isTablet, c] = GetParam();
  if (c.signedIn) signIn();
  auto screen = std::make_shared<CountdownScreen>();
  if (c.countdown) hub->showProgressHUD(true, 1, 60, 60, std::string("wait"), nullptr, screen);
  std::vector<std::string> masterBefore;
  std::shared_ptr<ViewController> presentedBefore;
  size_t detailBefore = 0;
  if (isTablet) {
    // Startup may have driven the master already. Clearing the log leaves only what the
    // notification causes.
    master()->clearCalls();
    // The page count is compared with this starting value, so the checks do not depend on how many
    // pages startup put on the detail.
    detailBefore = hub->mainRootController()->splitViewController()->contentNavController()->viewControllers().size();
  }
  NotificationCenterHandler::sharedInstance().postNotificationName("modeSwitch", c.object);
  // Gives an animated presentation or push time to end before the state is read.
  advance(1);
  // Holds for every case, also for object 7 and for cases that never showed a count-down.
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  if (!isTablet) {
    // A phone only hides the count-down.
    EXPECT_EQ(hub->mainNavigationController()->presentedViewController(), nullptr);
    return;
  }
  auto split = hub->mainRootController()->splitViewController();
  auto calls = master()->calls();
  auto detail = split->contentNavController()->viewControllers();
  switch (c.object) {
    case 1:
      EXPECT_EQ(calls, std::vector<std::string>{"switchViewControllerWithServiceMode:1,0"});
      break;
    case 2:
      if (c.signedIn) {
        EXPECT_EQ(calls, std::vector<std::string>{"switchViewControllerWithServiceMode:2,0"});
        EXPECT_FALSE(split->presentedViewController());
      } else {
        // Signed out, the master is left alone for now. It turns to the cloud list only when the
        // sign-in flow finishes, which the TabletHub tests follow.
        EXPECT_TRUE(calls.empty());
        auto flow = std::dynamic_pointer_cast<StandInAccountFlow>(split->presentedViewController());
        ASSERT_TRUE(flow);
        EXPECT_TRUE(flow->onlySignIn());
        EXPECT_FALSE(flow->skip());
      }
      break;
    case 3:
      EXPECT_EQ(calls, std::vector<std::string>{"switchViewControllerWithServiceMode:3,0"});
      // Mode 3 does two things: it switches the master and pushes one hint page on the detail.
      ASSERT_EQ(detail.size(), detailBefore + 1);
      EXPECT_EQ(detail.back()->className(), "SettingHintVC");
      break;
    default:
      // Object 7 ends here: the count-down is hidden as in the other cases, but nothing is
      // switched, pushed or presented.
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(detail.size(), detailBefore);
      EXPECT_FALSE(split->presentedViewController());
  }
}

// Crosses 2 sign-in states, 4 objects and 2 count-down states into 16 cases. With both idioms the
// suite runs 32 tests.
std::vector<ModeCase> modeCases() {
  std::vector<ModeCase> out;
  for (bool s : {false, true})
    for (int64_t o : {1, 2, 3, 7})
      for (bool cd : {false, true}) out.push_back({s, o, cd});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, ModeSwitch, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(modeCases())),
                         [](const auto& info) {
                           // The name is built from all four inputs, since googletest wants each
                           // name in a suite to be unique. A signed-in tablet with object 2 and a
                           // count-down gives tablet_in_obj2_countdown.
                           bool t = std::get<0>(info.param);
                           const auto& c = std::get<1>(info.param);
                           return std::string(t ? "tablet" : "phone") + (c.signedIn ? "_in" : "_out") + "_obj" +
                                  std::to_string(c.object) + (c.countdown ? "_countdown" : "");
                         });

// For behaviour that exists only with the tablet root, so the idiom is fixed and the tests are
// plain TEST_F.
class TabletHub : public HubTestBase {
 protected:
  void SetUp() override { startHub(true); }
  // Brings up the sign-in flow the way the hub does it, by posting mode 2. The account must be
  // signed out, or the master switches instead and the result is null. The argument decides the
  // animation: true presents at once, false animates.
  std::shared_ptr<StandInAccountFlow> presentSignIn(bool firstLaunch) {
    isFirstLaunch = firstLaunch;
    // The literal is given as int64_t, the type that ModeCase::object posts too.
    NotificationCenterHandler::sharedInstance().postNotificationName("modeSwitch", int64_t{2});
    // The global goes back to true whatever the argument was, so a false does not leak into later
    // calls. This can follow directly because the hub reacts inside the post.
    isFirstLaunch = true;
    return std::dynamic_pointer_cast<StandInAccountFlow>(
        hub->mainRootController()->splitViewController()->presentedViewController());
  }
  std::shared_ptr<ContentController> detail() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
};

TEST_F(TabletHub, SignInFlowIsUnanimatedRightAfterLaunchAndAnimatedLater) {
  auto split = hub->mainRootController()->splitViewController();
  auto flow = presentSignIn(true);
  ASSERT_TRUE(flow);
  // Without animation the flow is fully on screen in the same turn.
  EXPECT_FALSE(flow->isBeingPresented());
  // The first flow has to be off the split view before the second can be presented on it.
  split->dismissViewControllerAnimated(false);
  advance(1);
  flow = presentSignIn(false);
  ASSERT_TRUE(flow);
  // The animated flow is returned while still on its way in. A test that finishes such a flow
  // first advances the clock.
  EXPECT_TRUE(flow->isBeingPresented());
  advance(1);
  EXPECT_FALSE(flow->isBeingPresented());
}

// Walks through the results 1, 2, 4 and 5 on a single hub. The sign-in flag is never set, so each
// modeSwitch presents the flow again.
TEST_F(TabletHub, FinishResultsOfTheSignInFlow) {
  auto split = hub->mainRootController()->splitViewController();
  // 1 and 2 with the detail holding fewer than 2 pages: the master switches to the cloud list.
  for (uint64_t result : {1u, 2u}) {
    auto flow = presentSignIn(true);
    ASSERT_TRUE(flow);
    // Cleared after the presentation and before finish, so the log holds only the reaction to the
    // result.
    master()->clearCalls();
    flow->finish(result);
    advance(1);
    EXPECT_EQ(master()->calls(), std::vector<std::string>{"switchViewControllerWithServiceMode:2,0"}) << result;
    EXPECT_FALSE(split->presentedViewController());
  }
  // 1 or 2 with more pages on the detail: pop to the root, then switch with new data and clear the
  // list once the detail has settled.
  setCloudList({"02AABBCCDDEE"});
  std::shared_ptr<StandInAccountFlow> flow;
  for (uint64_t result : {1u, 2u}) {
    // Two pages on top of the root put the detail in the other branch, whatever the rounds before
    // left there.
    detail()->pushViewController(standin_pages::page("SomeDevicePage"), false);
    detail()->pushViewController(standin_pages::page("AnotherPage"), false);
    flow = presentSignIn(true);
    ASSERT_TRUE(flow);
    master()->clearCalls();
    flow->finish(result);
    // Nothing reaches the master within finish itself. The switch waits for the pop on the detail,
    // and switching here would be too early.
    EXPECT_TRUE(master()->calls().empty());
    advance(0.31);
    EXPECT_EQ(master()->calls(), (std::vector<std::string>{"switchViewControllerWithServiceMode:2,1"})) << result;
    // The list is looked up only after the switch, as the switch decides which controller is on
    // top of the master.
    auto list = std::dynamic_pointer_cast<StandInDeviceList>(master()->topViewController());
    ASSERT_TRUE(list);
    // Checking the last call fixes the order: the selection is cleared after everything else the
    // list was told.
    EXPECT_EQ(list->calls().back(), "clearSelection");
    EXPECT_EQ(detail()->viewControllers().size(), 1u);
    EXPECT_FALSE(split->presentedViewController());
  }
  // 4: dismissed, then the add-camera flow once the dismissal is over.
  flow = presentSignIn(false);
  ASSERT_TRUE(flow);
  // The flow came in animated, so its presentation must end before the result can dismiss it.
  advance(1);
  master()->clearCalls();
  flow->finish(4);
  // The add-camera flow must not start while the sign-in flow is still leaving, so right after
  // finish the log is empty.
  EXPECT_TRUE(master()->calls().empty());
  advance(1);
  EXPECT_EQ(master()->calls(), std::vector<std::string>{"switchToAddNewCameraFlow:0"});
  EXPECT_FALSE(split->presentedViewController());
  // 5: only dismissed.
  flow = presentSignIn(true);
  master()->clearCalls();
  flow->finish(5);
  advance(1);
  // Result 5 shares the dismissal with the others but has no step after it.
  EXPECT_TRUE(master()->calls().empty());
  EXPECT_FALSE(split->presentedViewController());
}

// The sign-in ends while the local list on the master is still empty (its scan has not answered)
// and the no-device hint stands over the logo page: the hint comes again under the flow, which still
// covers the split view, so it is not shown. The master still turns to the cloud list.
TEST_F(TabletHub, SignInEndingBeforeTheLocalScanAnswersStillShowsTheCloudList) {
  auto split = hub->mainRootController()->splitViewController();
  master()->switchViewControllerWithServiceMode(1, false);
  // The detail goes back to its root and the hint is put on it again, which is why two pages are
  // expected below and not one.
  detail()->popToRootVC();
  ASSERT_EQ(detail()->viewControllers().size(), 2u) << "the local list's hint";
  setCloudList({"02AABBCCDDEE"});
  for (uint64_t result : {1u, 2u}) {
    SCOPED_TRACE(result);
    // The round before ended on the cloud list, so each round has to return to the local list
    // first.
    master()->switchViewControllerWithServiceMode(1, false);
    auto flow = presentSignIn(false);
    ASSERT_TRUE(flow);
    advance(1);
    master()->clearCalls();
    flow->finish(result);
    advance(1);
    // The hint makes two pages, so the switch carries the flag 1, as it does with device pages on
    // the detail.
    EXPECT_EQ(master()->calls(), (std::vector<std::string>{"switchViewControllerWithServiceMode:2,1"}));
    // The log proves only that the switch was asked for. This looks at the controller really on
    // top.
    EXPECT_TRUE(master()->topViewController() == master()->remoteList()) << "the master still shows the local list";
    EXPECT_FALSE(split->presentedViewController());
    // The step waiting on the detail must be used up too. One left standing would belong to a
    // sign-in that is already over.
    EXPECT_FALSE(detail()->hasCompletionBlock());
  }
}

// ---- current device ----

TEST_P(HubOnIdiom, SelectionByMacForms) {
  // Entry 0 differs from entry 1 in a single digit and entry 2 is in lower case, so a match must
  // compare the whole MAC and ignore case.
  setCloudList({"00AABBCCDDEE", "02AABBCCDDEE", "02aabbccddff"});
  struct Case {
    const char* given;
    const char* kept;
    int32_t index;
  };
  // The setter drops the colons and lowers the case before it searches: 02:AA:BB:CC:DD:EE is kept
  // as 02aabbccddee and matches entry 1. The last MAC is in no entry, so it is still kept but the
  // index is -100.
  for (auto c : {Case{"02:AA:BB:CC:DD:EE", "02aabbccddee", 1}, Case{"02AABBCCDDEE", "02aabbccddee", 1},
                 Case{"02:aa:bb:cc:dd:ff", "02aabbccddff", 2}, Case{"02:AA:BB:CC:DD:00", "02aabbccdd00", -100}}) {
    hub->setCurrRemoteDeviceMac(std::string(c.given));
    EXPECT_EQ(hub->currRemoteDeviceMac(), std::optional<std::string>(c.kept)) << c.given;
    EXPECT_EQ(hub->currRemoteDeviceIndex(), c.index) << c.given;
  }
  hub->setCurrRemoteDeviceMac(std::string("02:AA:BB:CC:DD:EE"));
  // setCloudList numbers its entries from 10000000, so entry 1 has 10000001.
  EXPECT_EQ(hub->getCurrRemoteDeviceTessaraNo(), std::optional<std::string>("10000001"));
  // This getter returns the MAC as the cloud entry spells it, while currRemoteDeviceMac returns
  // the lowered form without colons.
  EXPECT_EQ(hub->getCurrRemoteDeviceMac(), std::optional<std::string>("02AABBCCDDEE"));
  hub->setCurrRemoteDeviceMac(std::nullopt);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), -100);
  EXPECT_FALSE(hub->getCurrRemoteDeviceTessaraNo());

  tessaraDevices::Entries local;
  // A local entry is a decoded record and not a dictionary. The container takes both kinds.
  DeviceWCPInfo rec;
  rec.decode(Value{{"mac", "02:AA:BB:CC:DD:EE"}, {"name", "hall"}});
  local.emplace_back(rec);
  hub->setLocalDevice(std::make_shared<tessaraDevices>(local));
  hub->setCurrLocalDeviceMac(std::string("02:AA:BB:CC:DD:EE"));
  EXPECT_EQ(hub->currLocalDeviceIndex(), 0);
  hub->setCurrLocalDeviceMac(std::string("02AABBCCDDEE"));  // the local list matches the text exactly
  EXPECT_EQ(hub->currLocalDeviceIndex(), -100);
  hub->setCurrLocalDeviceMac(std::string("02:AA:BB:CC:DD:EE"));
  // Clearing forgets the MAC but leaves the index at 0, so on the local side an index alone does
  // not prove that a device is selected.
  hub->clearCurrLocalDeviceMac();
  EXPECT_FALSE(hub->currLocalDeviceMac());
  EXPECT_EQ(hub->currLocalDeviceIndex(), 0);
}

// The device is in the cloud list from the start, so the sign-in flag is the only thing that
// changes between the two halves.
TEST_P(HubOnIdiom, BindingAndPasswordCacheNeedASignedInAccount) {
  setCloudList({"02AABBCCDDEE"});
  DeviceWCPInfo rec;
  rec.decode(Value{{"mac", "02:AA:BB:CC:DD:EE"}});
  EXPECT_FALSE(hub->isDeviceBindedToCurrentSignInAccount(rec));
  hub->saveRemoteDevicePasswordIntoCache(rec);
  EXPECT_FALSE(hub->wcpHandler()->devicePassword("02:AA:BB:CC:DD:EE", 0));
  signIn();
  EXPECT_TRUE(hub->isDeviceBindedToCurrentSignInAccount(rec));
  hub->saveRemoteDevicePasswordIntoCache(rec);
  // The record carries only a MAC, so the password comes from the cloud entry with the same MAC.
  // The first entry made by setCloudList has pw1.
  EXPECT_EQ(hub->wcpHandler()->devicePassword("02:AA:BB:CC:DD:EE", 0), std::optional<std::string>("pw1"));
}

// A rename on one list reaches the other whatever form the cloud gives the MAC in.
TEST_P(HubOnIdiom, NameSyncComparesFilteredMacs) {
  for (const char* cloudMac : {"02AABBCCDDEE", "02aabbccddee", "02:aa:bb:cc:dd:ee"}) {
    // A new list each round puts the names back to cam, so a rename from the round before cannot
    // pass for a match.
    setCloudList({"00AABBCCDD00", cloudMac});
    DeviceWCPInfo rec;
    rec.decode(Value{{"mac", "02:AA:BB:CC:DD:EE"}, {"name", "garden"}});
    // With 1 as the second argument the call returns false and changes no name. The same record
    // with 0 is applied.
    EXPECT_FALSE(hub->listSyncLocalToRemove(rec, 1));
    EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(1), "name"), "cam");
    EXPECT_TRUE(hub->listSyncLocalToRemove(rec, 0)) << cloudMac;
    EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(1), "name"), "garden");
    // Only the entry with the matching MAC is renamed; its neighbour keeps its name.
    EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(0), "name"), "cam");

    tessaraDevices::Entries local;
    local.emplace_back(rec);
    hub->setLocalDevice(std::make_shared<tessaraDevices>(local));
    Value entry{{"mac", cloudMac}, {"name", "porch"}};
    // The other direction has the same rule: an argument of 2 is refused, and 0 writes the name
    // into the local record.
    EXPECT_FALSE(hub->listSyncRemoteToLocal(entry, 2));
    EXPECT_TRUE(hub->listSyncRemoteToLocal(entry, 0)) << cloudMac;
    EXPECT_EQ(hub->localDevice()->recordAt(0)->name(), std::optional<std::string>("porch"));
  }
  DeviceWCPInfo other;
  other.decode(Value{{"mac", "02:00:00:00:00:01"}, {"name", "x"}});
  // A MAC that is in no entry gives false even with the accepted argument 0.
  EXPECT_FALSE(hub->listSyncLocalToRemove(other, 0));
}

TEST_P(HubOnIdiom, ClearCurrentSetupDev) {
  hub->setCurrentSetupDevMac(std::string("m"));
  hub->setCurrentSetupDevPinCode(std::string("1234"));
  hub->setSetupDeviceInfo(DeviceWCPInfo());
  // Called for its side effect: it remembers the type, 3 here, which the clearing must set back to
  // 0.
  hub->getSetupQIGByType(3, "cam", "A");
  EXPECT_EQ(hub->currentSetupQIGType(), 3u);
  hub->clearCurrentSetupDev();
  EXPECT_FALSE(hub->currentSetupDevMac());
  EXPECT_FALSE(hub->currentSetupDevPinCode());
  EXPECT_FALSE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->currentSetupQIGType(), 0u);
}

TEST(HubWebLink, Table) {
  // The first language in this list is the one that getWebLink puts in the query.
  platform::UserDefaults::standard().setObject("AppleLanguages", Value::array({"de-AT", "en"}));
  struct Case {
    std::vector<std::string> parts;
    const char* link;
  };
  // Fewer than three parts give an empty link. Otherwise the first two are joined, the third is
  // the query key and the fourth its value. An empty key gives no query, a missing or empty value
  // becomes the language, and a fifth part is ignored.
  for (const auto& c : std::vector<Case>{{{"a"}, ""},
                                         {{"a", "b"}, ""},
                                         {{"a", "b", ""}, "ab"},
                                         {{"a", "b", "lang"}, "ab?lang=de-AT"},
                                         {{"a", "b", "k", "v"}, "ab?k=v"},
                                         {{"a", "b", "k", ""}, "ab?k=de-AT"},
                                         {{"a", "b", "k", "v", "extra"}, "ab?k=v"}})
    EXPECT_EQ(TessaraGlobalHandler::getWebLink(c.parts), c.link) << c.parts.size();
  // The defaults are shared by all tests in the process, so the language must not stay behind.
  platform::UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST(HubEdition, NewVersionAndPlusEdition) {
  auto& d = platform::UserDefaults::standard();
  // Covers three states of the stored version: absent counts as new, equal to the running one does
  // not, and an older one does.
  d.removeObjectForKey("Settings.LastVersionRun");
  EXPECT_TRUE(TessaraGlobalHandler::isNewVersion());
  d.setObject("Settings.LastVersionRun", platform::app::version());
  EXPECT_FALSE(TessaraGlobalHandler::isNewVersion());
  d.setObject("Settings.LastVersionRun", "0.0.1");
  EXPECT_TRUE(TessaraGlobalHandler::isNewVersion());
  platform::app::setInfo("RunExe", "plus");
  EXPECT_TRUE(TessaraGlobalHandler::isPlusEdition());
  platform::app::setInfo("RunExe", "lite");
  EXPECT_FALSE(TessaraGlobalHandler::isPlusEdition());
}

// ---- tablet push and pop ----

TEST_F(TabletHub, PushThenPopRestoresFrames) {
  auto root = hub->mainRootController();
  auto split = root->splitViewController();
  Rect splitFrame = split->view()->frame();
  auto page = HubPages::make("QRCodeViewController");
  // Wider than the 768 by 1024 screen of the fixture, so the check after the push shows that the
  // page keeps its own frame.
  Rect pageFrame{0, 0, 1024, 768};
  page->view()->setFrame(pageFrame);
  hub->pushViewController(page);
  EXPECT_TRUE(hub->isRootTransitionRunning());
  ASSERT_EQ(root->childViewControllers().size(), 2u);
  EXPECT_EQ(page->view()->frame(), pageFrame);
  // The split view's frame already holds its end position, one width to the left, while the
  // transition is still running.
  EXPECT_EQ(split->view()->frame().x(), -splitFrame.width());
  advance(0.5);
  EXPECT_FALSE(hub->isRootTransitionRunning());
  EXPECT_EQ(split->view()->frame(), splitFrame);  // put back for its return
  EXPECT_EQ(root->childViewControllers().back(), page);

  hub->popViewController(page);
  // The pop mirrors the push: the page's frame moves one page width to the right, to x 1024, and
  // the split view stands in its place.
  EXPECT_EQ(page->view()->frame().x(), pageFrame.width());
  EXPECT_EQ(split->view()->frame(), splitFrame);
  advance(0.5);
  EXPECT_EQ(root->childViewControllers().size(), 1u);
  EXPECT_EQ(split->view()->frame(), splitFrame);
  EXPECT_EQ(split->view()->superview(), root->view());
  // A pop with only the split view left does nothing and starts nothing.
  hub->popViewController(split);
  EXPECT_FALSE(hub->isRootTransitionRunning());
  EXPECT_EQ(root->childViewControllers().size(), 1u);
}

TEST_F(TabletHub, TwoPushesInOneTurnRunInTurn) {
  auto root = hub->mainRootController();
  auto first = HubPages::make("QRCodeViewController");
  auto second = HubPages::make("TimeZoneViewController");
  hub->pushViewController(first);
  hub->pushViewController(second);
  // The second waits for the first: one transition at a time.
  EXPECT_EQ(root->childViewControllers().size(), 2u);
  // Enough for the first transition to end and the second to begin, so the second page is now a
  // child but a transition is still running.
  advance(0.5);
  ASSERT_EQ(root->childViewControllers().size(), 3u);
  EXPECT_EQ(root->childViewControllers()[1], first);
  EXPECT_EQ(root->childViewControllers()[2], second);
  EXPECT_TRUE(hub->isRootTransitionRunning());
  advance(0.5);
  EXPECT_FALSE(hub->isRootTransitionRunning());
  EXPECT_EQ(second->view()->superview(), root->view());
  // The covered page leaves the view tree but remains a child controller, so a later pop can bring
  // it back.
  EXPECT_EQ(first->view()->superview(), nullptr);
  // Pop twice in one turn: back to the split view, in order.
  hub->popViewController(second);
  hub->popViewController(first);
  // Two queued pops, each with the 0.5 seconds that one transition was given above.
  advance(1.0);
  EXPECT_EQ(root->childViewControllers().size(), 1u);
  EXPECT_EQ(root->splitViewController()->view()->superview(), root->view());
}

TEST_P(HubOnIdiom, PushAndPopNeedTheTabletRoot) {
  if (tablet()) GTEST_SKIP() << "tablet pushes are tested above";
  auto page = HubPages::make("QRCodeViewController");
  hub->pushViewController(page);
  hub->popViewController(page);
  // Without a tablet root both calls return with nothing started and the page attached to no
  // parent.
  EXPECT_FALSE(hub->isRootTransitionRunning());
  EXPECT_FALSE(page->parentViewController());
}

// Bool runs false and then true, so each HubOnIdiom test is made for the phone first and the
// tablet second.
INSTANTIATE_TEST_SUITE_P(Idioms, HubOnIdiom, ::testing::Bool(), idiomName);
