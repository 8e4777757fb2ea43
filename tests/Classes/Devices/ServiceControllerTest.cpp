// The tablet's master navigation on the real hub: which page it shows per mode, what each list is
// told and in which order, the slide from a list and the immediate switch from the menu, the
// content side back to its logo page, and a recorded setup device forgotten.
#include "Classes/Devices/ServiceController.h"

#include <algorithm>

#include "Classes/Core/ContentController.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/LocalDevicePages.h"
#include "platform/foundation/Timer.h"
#include "support/StandInPages.h"

using namespace platform::ui;

namespace {

// A list page that notes every call of the master in one log shared by both lists; its slide
// away takes the base page's 1.0 s on the virtual clock.
class RecordingList : public StandInDeviceList, public MasterListPage, public AddCameraFlowPage {
 public:
  // Keeps a reference to the log, which must therefore outlive the list. The prefix tells the two
  // lists apart, so a test can check the order of calls across both.
  RecordingList(const std::string& name, bool local, std::vector<std::string>& log)
      : StandInDeviceList(name, local), log_(log), who_(local ? "local:" : "remote:") {}
  // Notes only whether a collection was handed over, so an empty one still counts as "new".
  void reloadData(const std::shared_ptr<tessaraDevices>& devices) override {
    log_.push_back(who_ + (devices ? "reload:new" : "reload:none"));
  }
  void clearDeviceArray() override { log_.push_back(who_ + "clearDeviceArray"); }
  void clearSelection() override { log_.push_back(who_ + "clearSelection"); }
  // Without a completion the call ends once it is logged. With one, completion(true) comes 1.0 s
  // later and not within the call, so the master spends that time between two pages; the slide
  // tests step through it with advance().
  void refreshViewWithAnimatedAndIsAppeared(bool appeared, std::function<void(bool)> completion) override {
    log_.push_back(who_ + (appeared ? "slideIn" : "slideAway"));
    if (!completion) return;
    timer_ = platform::Timer::scheduled(
        1.0, false, [completion](platform::Timer&) { completion(true); }, weak_from_this());
  }
  // Held weakly, so the list doesn't keep the content side alive; content() gives null once that
  // is gone.
  void setContentController(const std::shared_ptr<ContentController>& content) override { content_ = content; }
  void onAddCameraClick(uint64_t source) override { log_.push_back(who_ + "addCamera:" + std::to_string(source)); }
  std::shared_ptr<ContentController> content() const { return content_.lock(); }

 private:
  std::vector<std::string>& log_;
  std::string who_;
  std::shared_ptr<platform::Timer> timer_;
  std::weak_ptr<ContentController> content_;
};

class ServiceControllerTest : public HubTestBase {
 protected:
  // Order matters: the recorders are registered after registerLocalDevicePages and before the
  // master is made, so that the master's two lists are recorders. The cast in the first test, and
  // every test that reads the log, depend on it.
  void SetUp() override {
    auto& log = this->log;
    startHub(true);
    registerLocalDevicePages();
    HubPages::registerPage("LocalDeviceListViewController", [&log] {
      return std::make_shared<RecordingList>("LocalDeviceListViewController", true, log);
    });
    HubPages::registerPage("RemoteDeviceListViewController", [&log] {
      return std::make_shared<RecordingList>("RemoteDeviceListViewController", false, log);
    });
    content = ContentController::create(std::make_shared<ViewController>());
    master = ServiceController::initWithRootViewController(nullptr, content);
    window->setRootViewController(master);
    window->layoutIfNeeded();
    // Empty collections are enough, since the recorders look only at whether they were given one.
    hub->setLocalDevice(std::make_shared<tessaraDevices>());
    hub->setRemoteDevice(std::make_shared<tessaraDevices>());
  }
  // A device page open on the content side.
  void openDevicePage() {
    // The second page makes a return to the logo page visible: the count falls from 2 to 1 only if
    // the master pops the content side.
    content->pushViewController(std::make_shared<ViewController>(), false);
    ASSERT_EQ(content->viewControllers().size(), 2u);
  }
  // Clearing the log last drops whatever the page change itself noted, so a test's log begins with
  // its own switch.
  void show(const std::shared_ptr<ViewController>& page) {
    master->setViewControllers({page}, false);
    log.clear();
  }
  // Declared ahead of master and so destroyed after it, because the lists write here by reference.
  std::vector<std::string> log;
  std::shared_ptr<ContentController> content;
  std::shared_ptr<ServiceController> master;
};

TEST_F(ServiceControllerTest, TheLocalListIsTheFirstPageAndBothListsGetTheContentSide) {
  EXPECT_EQ(master->topViewController(), master->localDeviceListVC());
  EXPECT_EQ(master->viewControllers().size(), 1u);
  EXPECT_FALSE(master->rootVC());
  EXPECT_EQ(master->contentNaviController(), content);
  for (const auto& list : {master->localDeviceListVC(), master->remoteDeviceListVC()})
    EXPECT_EQ(std::dynamic_pointer_cast<RecordingList>(list)->content(), content);
}

TEST_F(ServiceControllerTest, TheSplitViewMakesTheRegisteredMaster) {
  auto split = tessaraSplitViewController::create();
  // The cast is itself a check: it gives null if the split view built some other navigation
  // controller.
  auto made = std::dynamic_pointer_cast<ServiceController>(split->serviceNavController());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->contentNaviController(), split->contentNavController());
}

struct ModeRow {
  const char* name;
  const char* from;  // "local", "remote" or "menu"
  bool signedIn;
  // 0 only reloads, 1 goes to the local list, 2 to the cloud list and 3 to the menu. Higher
  // numbers bring up no other page, as the rows with 4 and 7 check.
  uint64_t mode;
  // True hands the lists a collection on reload, false hands them null. It shows in modes 0 to 2
  // only; the rows for 3 and above expect no reload.
  bool newData;
  const char* top;  // the page shown afterwards: "local", "remote", "menu"
  std::vector<std::string> log;
  // Whether the device page opened on the content side is gone afterwards. Going from a list to
  // the menu keeps it, while each row that starts from the menu loses it, even with mode 7.
  bool contentAtRoot;
};

class Modes : public ServiceControllerTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(Modes, ShowThePageAndTellTheListsInOrder) {
  const auto& row = GetParam();
  auto pageFor = [&](const std::string& which) -> std::shared_ptr<ViewController> {
    if (which == "local") return master->localDeviceListVC();
    if (which == "remote") return master->remoteDeviceListVC();
    return hub->settingTableViewController();
  };
  platform::UserDefaults::standard().setObject("signin", row.signedIn);
  // Set for every row, so that the last check covers a kept value as well as a forgotten one.
  hub->setCurrRemoteDeviceMac(std::string("b0c554000001"));
  show(pageFor(row.from));
  ASSERT_NO_FATAL_FAILURE(openDevicePage());
  master->switchViewControllerWithServiceMode(row.mode, row.newData);
  // A slide ends after its 1.0 s; the content side settles after its own short delay.
  advance(1.5);
  EXPECT_EQ(log, row.log);
  EXPECT_EQ(master->topViewController(), pageFor(row.top));
  EXPECT_EQ(master->viewControllers().size(), 1u);
  EXPECT_EQ(content->viewControllers().size() == 1, row.contentAtRoot);
  // Only a signed-out cloud list forgets the cloud's current device.
  const bool forgotten = !row.signedIn && std::string(row.from) == "remote" && row.mode != 0;
  // True on both sides for cloudToLocalSignedOut, the one row that starts signed out on the cloud
  // list; in the others the MAC must still be there.
  EXPECT_EQ(!hub->currRemoteDeviceMac().has_value(), forgotten);
}

// Between lists the order is fixed: the list being left is cleared, one list slides away, the
// target slides in, then both reload, local first. The cloud list left signed out loses its
// devices; otherwise only the selection goes. Which list slides away follows the mode and not the
// page shown: mode 2 on the cloud list still slides the local one. From the menu nothing slides,
// so the log holds reloads at most.
INSTANTIATE_TEST_SUITE_P(
    Table, Modes,
    ::testing::Values(
        ModeRow{"reloadOnly", "local", true, 0, false, "local", {"local:reload:none", "remote:reload:none"}, false},
        ModeRow{"reloadNewData", "local", true, 0, true, "local", {"local:reload:new", "remote:reload:new"}, false},
        ModeRow{"localToCloud",
                "local",
                true,
                2,
                true,
                "remote",
                {"local:clearSelection", "local:slideAway", "remote:slideIn", "local:reload:new", "remote:reload:new"},
                true},
        ModeRow{
            "localToCloudSignedOut",
            "local",
            false,
            2,
            false,
            "remote",
            {"local:clearSelection", "local:slideAway", "remote:slideIn", "local:reload:none", "remote:reload:none"},
            true},
        ModeRow{
            "cloudToLocalSignedOut",
            "remote",
            false,
            1,
            false,
            "local",
            {"remote:clearDeviceArray", "remote:slideAway", "local:slideIn", "local:reload:none", "remote:reload:none"},
            true},
        ModeRow{
            "cloudAgainSlidesTheHiddenLocalList",
            "remote",
            true,
            2,
            false,
            "remote",
            {"remote:clearSelection", "local:slideAway", "remote:slideIn", "local:reload:none", "remote:reload:none"},
            true},
        ModeRow{"menuToLocalAtOnce", "menu", true, 1, true, "local", {"local:reload:new", "remote:reload:new"}, true},
        ModeRow{
            "menuToCloudAtOnce", "menu", false, 2, false, "remote", {"local:reload:none", "remote:reload:none"}, true},
        ModeRow{"menu", "local", true, 3, true, "menu", {"local:clearSelection"}, false},
        ModeRow{"aboveThreeOnlyClears", "local", true, 4, true, "local", {"local:clearSelection"}, false},
        ModeRow{"aboveThreeFromTheMenuPops", "menu", true, 7, false, "menu", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceControllerTest, TheSwitchWaitsForTheSlideBeforeShowingTheOtherList) {
  master->switchViewControllerWithServiceMode(2, false);
  EXPECT_EQ(master->topViewController(), master->localDeviceListVC());
  // 0.9 s is just short of the slide's 1.0 s; the 0.2 s added next bring the total to 1.1, just
  // past its end.
  advance(0.9);
  EXPECT_EQ(master->topViewController(), master->localDeviceListVC());
  advance(0.2);
  EXPECT_EQ(master->topViewController(), master->remoteDeviceListVC());
}

// A switch while a list slides away wins: the slide's end does not put its list over the menu, nor
// over a list the later switch chose.
TEST_F(ServiceControllerTest, ALaterSwitchDuringTheSlideKeepsItsPage) {
  master->switchViewControllerWithServiceMode(2, false);
  advance(0.5);
  // The slide still has 0.5 s to go, so its completion comes while the menu is showing; the 2 s
  // below run well past it.
  master->switchViewControllerWithServiceMode(3, false);
  const auto menu = master->topViewController();
  ASSERT_NE(menu, master->localDeviceListVC());
  advance(2);
  EXPECT_TRUE(master->topViewController() == menu) << "the menu is gone";

  // Empties the log too, so the slideIn count at the end covers this second half alone.
  show(master->localDeviceListVC());
  master->switchViewControllerWithServiceMode(2, false);
  advance(0.5);
  master->switchViewControllerWithServiceMode(2, false);
  // Measured from the first switch, this reaches 1.1 s: past the first slide's end at 1.0 but
  // before the second's at 1.5. The next advance reaches 1.6.
  advance(0.6);
  EXPECT_TRUE(master->topViewController() == master->localDeviceListVC()) << "the first slide's end is passed over";
  advance(0.5);
  EXPECT_TRUE(master->topViewController() == master->remoteDeviceListVC());
  EXPECT_EQ(std::count(log.begin(), log.end(), "remote:slideIn"), 1) << "the cloud list slides in once";
}

TEST_F(ServiceControllerTest, ASwitchToEitherListForgetsTheRecordedSetupDevice) {
  // Each pass records everything anew, because the one before has dropped the setup device and one
  // current device. The second pass starts from the page the first one left.
  for (uint64_t mode : {1u, 2u}) {
    DeviceWCPInfo setup;
    setup.decode(platform::Value{{"mac", "00:1A:2B:3C:4D:77"}, {"model", "TC-3000"}});
    hub->setSetupDeviceInfo(setup);
    // The same MAC as in the record above, in lower case and without separators.
    hub->setCurrentSetupDevMac(std::string("001a2b3c4d77"));
    hub->setCurrLocalDeviceMac(std::string("00:1A:2B:3C:4D:01"));
    hub->setCurrRemoteDeviceMac(std::string("b0c554000001"));
    master->switchViewControllerWithServiceMode(mode, false);
    advance(1.5);
    EXPECT_FALSE(hub->getSetupDeviceInfo()) << mode;
    EXPECT_FALSE(hub->currentSetupDevMac()) << mode;
    // Only the list switched to loses its current device.
    EXPECT_EQ(hub->currLocalDeviceMac().has_value(), mode == 2) << mode;
    // The two comparisons mirror each other: mode 1 clears the local MAC and keeps the cloud one,
    // mode 2 the reverse.
    EXPECT_EQ(hub->currRemoteDeviceMac().has_value(), mode == 1) << mode;
  }
}

TEST_F(ServiceControllerTest, WithoutARecordedSetupDeviceTheCurrentDevicesStay) {
  hub->setCurrLocalDeviceMac(std::string("00:1A:2B:3C:4D:01"));
  // From the menu the switch happens at once, so no time has to pass before the check. What sets
  // this apart from the test above is the absent setup device: there mode 1 did clear the local
  // MAC.
  show(hub->settingTableViewController());
  master->switchViewControllerWithServiceMode(1, false);
  EXPECT_TRUE(hub->currLocalDeviceMac());
}

TEST_F(ServiceControllerTest, AddCameraRequestsReachTheLocalListWithTheirSource) {
  // Both entry points must pass their number on unchanged. Comparing the whole shared log also
  // shows that the cloud list was told nothing.
  master->switchToAddNewCameraFlow(0);
  master->onAddCameraClick(2);
  EXPECT_EQ(log, (std::vector<std::string>{"local:addCamera:0", "local:addCamera:2"}));
}

}  // namespace
