// The recording settings tab, the introduction and availability pages and the cloud recording
// camera selection (subscribe and deactivate) over the real hub and integrator: the camera lists
// come from the hub's cloud device list, the service changes go to the cloud simulator on
// 127.0.0.1 and the documents come from a content server there.
#include <gtest/gtest.h>

#include "Classes/Core/ConsentPage.h"
#include "Classes/Core/DeviceProgressHandler.h"
#include "Classes/Core/RecordingFixture.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Recording/DuduvEDIDeactivateData.h"
#include "Classes/Recording/DuduvEDISelectCam.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/RecordingIntroductionViewer.h"
#include "Classes/Recording/RecordingPages.h"
#include "Classes/Recording/RecordingSettingTableViewController.h"
#include "Classes/Recording/LRIntroViewController.h"
#include "Classes/Recording/LocalRecordingSelectDevice.h"
#include "RecordingPageFixture.h"
#include "Classes/Utility/myUIString.h"
#include "peers/cloud/ContentPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace rectest;
using namespace platform::ui;
using platform::localizedString;
using platform::Value;
using tessara::peers::CloudRestPeer;

// The terms page as the selection opens it by class name: notes its address and lets the test
// choose.
class TermsPage : public ViewController, public ConsentPage {
 public:
  // The name given to the base matches the one the fixture registers the page under, so a test
  // sees the same class name as the code that opens the page.
  TermsPage() : ViewController("ConsentsViewController") {}
  // The parameter hides the member of the same name, so the member has to be reached through this.
  void setStrUrl(std::string url) override { this->url = std::move(url); }
  // Keeps the callback instead of running it. The tests play the user by calling handler with true
  // for agreeing and false for declining, so a choice happens exactly when the test makes it.
  void setCompletionHandler(std::function<void(bool)> h) override { handler = std::move(h); }
  std::string url;
  std::function<void(bool)> handler;
};

// Stands in for the settings tab's delegate and keeps the titles in the order they arrive. One
// instance serves the pages a test opens, so a test that opens several clears the titles between
// them.
struct Told : RecordingSettingViewDelegate {
  std::vector<std::string> titles;
  void didSelectFunction(const std::string& t) override { titles.push_back(t); }
};

// Cloud cameras that could subscribe: TC000011 online, TC000012 offline, TC000013 without the
// firmware the service needs; TC000014 subscribed.
std::vector<Value> subscriptionList() {
  // Builds the fields of a camera that can subscribe, then lets the caller replace some of them.
  // With no override the camera names CNVR in both feature lists and has cnvr_state 0.
  auto feature = [](Value extra) {
    Value d = {{"device_feature", Value::array({"CNVR"})},
               {"feature", Value::array({"CNVR"})},
               {"cnvr_service", {{"cnvr_state", 0}}}};
    // Replaces whole values and merges nothing: an override of cnvr_service takes the place of the
    // full object, and an empty feature array leaves no entry behind, while device_feature keeps
    // its CNVR.
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  };
  // The cameras differ from the base in one field that matters for the selection. TC000013 still
  // has CNVR in device_feature but not in feature, which is what makes it a firmware case;
  // TC000014 differs by cnvr_state 1 and so belongs to the deactivate list instead of the
  // subscribe list.
  return {cloudDevice("TC000011", "CAMERA", feature({{"image", ""}})),
          cloudDevice("TC000012", "CAMERA", feature({{"online", "0"}})),
          cloudDevice("TC000013", "CAMERA", feature({{"feature", Value::array()}})),
          cloudDevice("TC000014", "CAMERA", feature({{"cnvr_service", {{"cnvr_state", 1}}}}))};
}

// Shared ground of the page tests: it puts a camera list into the hub, opens a page and catches
// the terms page that the selection may open. Each test runs for the phone and for the tablet
// idiom, so expected sizes are often chosen by tablet().
class Subscription : public RecordingPageTest {
 protected:
  // The base comes first because the later steps use what it sets up. The list goes in last and is
  // only a default: a test that needs other cameras calls setList again before it opens its page,
  // as the pages read the list when they are shown.
  void SetUp() override {
    RecordingPageTest::SetUp();
    // The factory runs each time the page is opened by name, so terms is the page made last. It
    // stays null as long as nobody asks for the terms, and a test can check just that.
    HubPages::registerPage("ConsentsViewController", [this] {
      terms = std::make_shared<TermsPage>();
      return terms;
    });
    setList(subscriptionList());
  }
  // Lets go of the terms page, and of the handler stored in it, before the base takes its own
  // objects down.
  void TearDown() override {
    terms.reset();
    RecordingPageTest::TearDown();
  }
  // Type and delegate are set before the page is shown, so its rows are built for the right
  // service from the start. Type 0 gives the two cloud recording rows, type 1 the five local
  // recording rows.
  std::shared_ptr<RecordingSettingTableViewController> showSettings(uint64_t type) {
    auto page = std::make_shared<RecordingSettingTableViewController>();
    page->setRecordingType(type);
    page->setDelegate(told);
    show(page);
    return page;
  }
  // The mode is fixed at creation and decides which list the page fills: tableData for
  // subscribing, deactivateData for deactivating.
  std::shared_ptr<DuduvEDISelectCam> showSelection(int32_t mode) {
    auto page = DuduvEDISelectCam::initWithListMode(mode);
    show(page);
    return page;
  }
  // Lays the table out first, so that a pending reload is done before the cell is fetched. The
  // result is null when the table has no cell for the row or the cell is of another class. A cell
  // fetched before a reload may be stale, so fetch it again after a change.
  std::shared_ptr<DuduvEDICamCell> cellAt(TableView& tv, int64_t row) {
    tv.layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<DuduvEDICamCell>(tv.cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    return cell;
  }
  // Finds a camera's row by its number, so the tests need not rely on the order of the list. The
  // index serves directly as the row in section 0; -1 means the camera is not listed, which the
  // deactivation test uses as its expected result.
  int64_t rowOf(const std::vector<std::shared_ptr<DuduvEDICam>>& list, const std::string& no) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->streamerTessaraNumber == no) return static_cast<int64_t>(i);
    return -1;
  }
  std::shared_ptr<TermsPage> terms;
  std::shared_ptr<Told> told = std::make_shared<Told>();
};

// ---- settings tab ----

TEST_P(Subscription, SettingsTabListsTheServicesRowsInOrder) {
  // Both services are checked with one body; the keys below are the expected rows from top to
  // bottom, so a changed order fails as well as a missing row.
  for (uint64_t type : {0u, 1u}) {
    auto page = showSettings(type);
    auto tv = page->tableView();
    const std::vector<std::string> keys =
        type == 0 ? std::vector<std::string>{"CNVR_SETTING_SUBSCRIBE", "CNVR_SETTING_DEACTIVE"}
                  : std::vector<std::string>{"event_trigger", "recording_policy", "pair_new_camera", "unpair",
                                             "retrieve_mode"};
    // Has to stop the test on a mismatch, since the loop asks for one row per key.
    ASSERT_EQ(tv->numberOfRowsInSection(0), static_cast<int64_t>(keys.size()));
    for (size_t r = 0; r < keys.size(); ++r) {
      // Asks the page and not the table for the cell, so a row that is outside the visible area is
      // checked too.
      auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(
          page->cellForRowAtIndexPath(*tv, IndexPath::forRow(static_cast<int64_t>(r), 0)));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), localizedString(keys[r].c_str()));
      EXPECT_EQ(cell->accessoryType(), TableViewCellAccessory::DisclosureIndicator);
      EXPECT_EQ(cell->padding(), tablet() ? 192 : 0);
      EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(static_cast<int64_t>(r), 0)), tablet() ? 87 : 76);
    }
    EXPECT_EQ(tv->frame().x(), 0);
    EXPECT_EQ(tv->frame().y(), 0);
  }
}

// Selects each row that pushes a page at once and checks three things: the class on top, the mode
// it was opened in, and the title the delegate was told. The retrieve row is absent because it
// waits for an answer from the hub; it has its own test.
TEST_P(Subscription, SettingsTabRowsPushTheirPagesInTheirModesAndTellTheDelegate) {
  struct Case {
    uint64_t type;
    int64_t row;
    std::string page;
    int32_t mode;  // the picker's list mode; -1 for other pages
  };
  // The picker's modes do not follow the row order: rows 0 and 1 open modes 2 and 3, while pairing
  // in row 2 opens mode 0 and unpairing in row 3 opens mode 1.
  const std::vector<Case> cases = {
      {0, 0, "RecordingIntroductionViewer", -1},
      {0, 1, "DuduvEDISelectCam", -1},
      {1, 0, "LocalRecordingSelectDevice", 2},
      {1, 1, "LocalRecordingSelectDevice", 3},
      {1, 2, "LocalRecordingSelectDevice", 0},
      {1, 3, "LocalRecordingSelectDevice", 1},
  };
  // The standard account: TC000002 not yet paired.
  setList(standardCloudList());
  // Each case opens a fresh settings page, because the selection before it left another page on
  // top.
  for (const auto& c : cases) {
    told->titles.clear();
    auto page = showSettings(c.type);
    auto d = drive();
    ASSERT_TRUE(d.selectRow(page->tableView(), IndexPath::forRow(c.row, 0))) << d.lastError();
    settle(1);
    auto shown = top();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->className(), c.page) << c.row;
    // The cast decides which check applies: for a page of another class it gives null and the mode
    // is not compared, so the -1 in the table is never looked at.
    if (auto picker = std::dynamic_pointer_cast<LocalRecordingSelectDevice>(shown)) {
      EXPECT_EQ(picker->tableListMode(), c.mode);
    }
    if (auto cam = std::dynamic_pointer_cast<DuduvEDISelectCam>(shown)) {
      EXPECT_EQ(cam->tableListMode, DuduvEDISelectCam::kDeactivate);
    }
    // Comparing with a list of one title also catches a delegate that is told twice.
    EXPECT_EQ(told->titles, std::vector<std::string>{page->functions()[static_cast<size_t>(c.row)]});
  }
}

// Row 2 is the pairing row that opens the picker in the test above. Only the account's cameras
// differ here, so the page has to look at the list before it chooses what to push.
TEST_P(Subscription, PairingWithEveryCameraPairedOpensTheNotSupportedPage) {
  // No camera of the account is left unpaired.
  setList({standardCloudList()[0]});
  auto page = showSettings(1);
  ASSERT_TRUE(drive().selectRow(page->tableView(), IndexPath::forRow(2, 0)));
  settle(1);
  auto shown = std::dynamic_pointer_cast<NoSupportDeviceViewController>(top());
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->buttonsView());  // no panel
}

// Retrieving takes two steps. The tap tells the delegate and asks the hub; a page or an alert
// follows only when answer 263 arrives with the list of cameras. The test hands the answers to the
// page itself, so it controls their content and their order.
TEST_P(Subscription, RetrieveOpensTheRecoverTabBarOrSaysThereIsNothing) {
  auto page = showSettings(1);
  ASSERT_TRUE(drive().selectRow(page->tableView(), IndexPath::forRow(4, 0)));
  settle();
  EXPECT_EQ(top(), page);  // nothing pushed while the hub asks
  EXPECT_EQ(told->titles, std::vector<std::string>{localizedString("retrieve_mode")});
  // The hub's answer: nothing unbound.
  RecordingResponseData none{263, std::any(std::vector<std::shared_ptr<LocalRecordingDevObject>>{}), "", 1};
  // An empty list under code 263 is a valid answer and leads to the alert, not to a push.
  page->onRecordingDidReceiveData(none);
  settle();
  EXPECT_TRUE(alertShows(localizedString("failed_title"), localizedString("no_retrieve_videos"), 2305));
  EXPECT_EQ(top(), page);
  // The alert is cleared in the shared presenter as well as on the screen, so that the answers
  // which follow start without a trace of it.
  myUIString::sharedInstance()->reSetAlert();
  Application::shared().dismissAllAlerts();
  // Other answers are not this page's.
  page->onRecordingDidReceiveData({0x100, {}, "", 1});
  // Code 0x100 comes with an empty payload here, so the page has to go by the code before it reads
  // the data.
  EXPECT_EQ(top(), page);
  // Cameras with recordings: the local tab bar in retrieve mode.
  auto cam = std::make_shared<LocalRecordingDevObject>("cam", "TC000001", "TR000001", "TC-5020", "", "", false, 1);
  // The same code with one camera in the list now pushes the tab bar; the content of the list is
  // all that differs from the first answer.
  page->onRecordingDidReceiveData(
      {263, std::any(std::vector<std::shared_ptr<LocalRecordingDevObject>>{cam}), "", 1});
  settle(1);
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(top());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->getRecordingType(), 1u);
  EXPECT_TRUE(tabs->isRecover());
}

// ---- introduction and availability ----

class Introduction : public Subscription {
 protected:
  // Lets the pages load their real https addresses from a local server. The server's certificate
  // is issued for the public host name by a test CA, the web view is told to trust that CA, and
  // connections to the host are led to the local port. The options are in place before a test
  // opens a page.
  void SetUp() override {
    Subscription::SetUp();
    content = std::make_unique<tessara::peers::ContentPeer>(ca.issue({"content.tessaracloud.com"}));
    // The process id in the name keeps test processes that run side by side from overwriting or
    // removing each other's CA file.
    caFile = ca.writeRoot(std::filesystem::temp_directory_path() /
                          ("subscription-ca-" + std::to_string(::getpid()) + ".pem"));
    // Starts from the configured options and changes only the two the test needs.
    WebLoadOptions o = WebLoadOptions::fromSettings();
    o.caFile = caFile.string();
    // Reads as host, port, new host, new port: a connection meant for port 443 of the content host
    // goes to the local server's port. The address in the page stays as it is, so the certificate
    // is still checked against the public name.
    o.connectTo = {"content.tessaracloud.com:443:127.0.0.1:" + std::to_string(content->port())};
    WebView::setLoadOptions(o);
  }
  // Takes things down from the user to the used: first the pages with their web views, then the
  // load options, then the server, and last the CA file that the options pointed to.
  void TearDown() override {
    Subscription::TearDown();
    WebView::setLoadOptions(std::nullopt);
    content.reset();
    std::filesystem::remove(caFile);
  }
  static std::string path(uint64_t type) {
    const std::string url = RecordingIntroductionViewer::introductionURL(type);
    return url.substr(url.find('/', std::string("https://").size()));
  }
  std::shared_ptr<RecordingIntroductionViewer> showIntro(uint64_t type) {
    auto page = std::make_shared<RecordingIntroductionViewer>();
    page->setRecordingType(type);
    show(page);
    return page;
  }
  // Waits until the web view is idle and the indicator has stopped, running the loop on each try.
  // That holds for a failed load as well as for a good one, so true means finished, not succeeded;
  // the button's state tells the two apart.
  bool loaded(RecordingIntroductionViewer& page) {
    return waitFor([&] {
      settle();
      return page.IntroduceWebView && !page.IntroduceWebView->isLoading() && !page.indicator->isAnimating();
    });
  }
  tessara::peers::TestCA ca;
  std::filesystem::path caFile;
  std::unique_ptr<tessara::peers::ContentPeer> content;
};

TEST_P(Introduction, TheButtonWaitsForTheDocumentAndLeadsToTheSubscription) {
  // The file must be on the server before the page is shown, because showing it starts the load
  // and a missing file would be a 404.
  content->setFile(path(0), "<html><head><title>Cloud NVR</title></head><body><h1>Cloud NVR</h1></body></html>");
  auto page = showIntro(0);
  EXPECT_EQ(page->navigationItem().title(), "Cloud NVR");
  EXPECT_EQ(page->SubscribeBtn->titleForState(StateNormal).value_or(""), localizedString("CNVR_BTN_FREE_TRIAL"));
  ASSERT_TRUE(loaded(*page));
  EXPECT_TRUE(page->SubscribeBtn->isEnabled());
  // Layout passes do not load the document again.
  page->view()->setNeedsLayout();
  page->view()->layoutIfNeeded();
  settle();
  // One request after an extra layout pass shows that the load is tied to the page's first
  // appearance and not to layout.
  EXPECT_EQ(content->requestCount(path(0)), 1u);
  // The document gets the whole view except for the strip the button takes.
  EXPECT_EQ(page->IntroduceWebView->frame().height(), page->view()->bounds().height() - page->SubscribeBtn->frame().height());
  ASSERT_TRUE(drive().tap(page->SubscribeBtn)) << drive().lastError();
  settle(1);
  auto selection = std::dynamic_pointer_cast<DuduvEDISelectCam>(top());
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->tableListMode, DuduvEDISelectCam::kSubscribe);
}

// A load that fails must still end the waiting: the indicator goes, but the button stays disabled,
// so nobody gets to the subscription without having had the document.
TEST_P(Introduction, AFailedDocumentLeavesTheButtonDisabled) {
  // Nothing at the path: the content server answers 404.
  auto page = showIntro(0);
  ASSERT_TRUE(loaded(*page));
  EXPECT_EQ(content->requestCount(path(0)), 1u);
  EXPECT_FALSE(page->SubscribeBtn->isEnabled());
  EXPECT_TRUE(page->indicator->isHidden());
  // The driver may refuse to tap a disabled button or may tap it without effect; both are
  // accepted. Only a tap that goes through and changes the top page fails.
  EXPECT_FALSE(drive().tap(page->SubscribeBtn) && top() != page);
  // A push would need time to show, so the page on top is checked again once the loop has run on.
  settle(1);
  EXPECT_EQ(top(), page);
}

TEST_P(Introduction, LocalRecordingLeadsToThePickerOrTheNotSupportedPage) {
  content->setFile(path(1), "<html><head><title>Local</title></head><body><h1>Local</h1></body></html>");
  // The list is set before the page is opened. With the standard list a camera is left to pair and
  // the picker opens; with its first camera alone nothing is left and the page for unsupported
  // devices comes instead.
  for (bool anyUnpaired : {true, false}) {
    setList(anyUnpaired ? standardCloudList() : std::vector<Value>{standardCloudList()[0]});
    auto page = showIntro(1);
    EXPECT_EQ(page->navigationItem().title(), "Local Recording");
    ASSERT_TRUE(loaded(*page));
    ASSERT_TRUE(page->SubscribeBtn->isEnabled());
    ASSERT_TRUE(drive().tap(page->SubscribeBtn));
    settle(1);
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->className(), anyUnpaired ? "LocalRecordingSelectDevice" : "NoSupportDeviceViewController");
  }
}

// OK does not push: it presents a new navigation controller that has the tab bar at its root. On
// the phone the stack underneath is also back at its root, so closing the presented pages does not
// return to this page.
TEST_P(Subscription, AvailabilityPageOnlyGoesOnToTheTabBarAndLeavesTheStackAtItsRoot) {
  auto page = std::make_shared<RecordingAvailableViewer>();
  show(page);
  EXPECT_EQ(page->navigationItem().title(), localizedString("CNVR_AVAILABLE_NAV_TITLE"));
  EXPECT_EQ(page->Available_L1->text(), localizedString("CNVR_AVAILABLE_L1"));
  EXPECT_EQ(page->Available_L3->text(), localizedString("CNVR_AVAILABLE_L3"));
  EXPECT_TRUE(page->navigationItem().hidesBackButton());
  // A 568-point phone keeps the third line's height; others take 90 points off, once.
  const double expected = tablet() ? page->line3Height - 90 : page->line3Height;
  // Two forced layout passes would take the 90 points off twice if the page did not remember that
  // it had done so: a line of 200 points would end at 20 instead of 110.
  page->view()->setNeedsLayout();
  page->view()->layoutIfNeeded();
  page->view()->setNeedsLayout();
  page->view()->layoutIfNeeded();
  EXPECT_EQ(page->Available_L3->frame().height(), expected);
  ASSERT_TRUE(drive().tap(page->okBtn));
  settle(1);
  // Looked up on the navigation controller because the tab bar is presented over the stack and
  // does not appear in it.
  auto presented = std::dynamic_pointer_cast<NavigationController>(nav->presentedViewController());
  ASSERT_TRUE(presented);
  ASSERT_FALSE(presented->viewControllers().empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<DuduvEDITabBarController>(presented->viewControllers().front()));
  if (!tablet()) {
    EXPECT_EQ(nav->viewControllers().size(), 1u);
  }
}

// ---- camera selection, without the cloud ----

TEST_P(Subscription, SubscribeListAsksForTheTermsAndFollowsTheChoice) {
  // With cameras to offer, the page asks for the terms as soon as it is shown; no tap is needed.
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  ASSERT_TRUE(terms);
  EXPECT_EQ(page->presentedViewController(), terms);
  EXPECT_EQ(terms->url, "https://content.tessaracloud.com/Services/Terms_of_Use/en/Terms_of_Use.html");
  // Agreed: the list stays.
  terms->handler(true);
  settle(1);
  EXPECT_FALSE(page->presentedViewController());
  EXPECT_EQ(top(), page);
  // Back with cameras listed asks again; declining leaves for the root.
  ASSERT_TRUE(drive().tapBarButton(page->navigationItem().leftBarButtonItem()));
  settle(1);
  // The terms are asked for on the way out too, so agreeing once does not settle it. If the page
  // was made anew, the factory has already put the new one in terms.
  ASSERT_EQ(page->presentedViewController(), terms);
  terms->handler(false);
  settle(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_P(Subscription, SubscribeRowsFollowTheirCamerasState) {
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  terms->handler(true);
  settle(1);
  // A reference to the page's own list, so that the selected flags read further down are the
  // current ones.
  auto& list = page->tableData->deviceList;
  ASSERT_EQ(list.size(), 3u);  // the subscribed camera is not offered
  auto tv = page->tableView;
  // The rows are looked up and checked before use, because -1 must not serve as an index.
  const int64_t online = rowOf(list, "TC000011"), offline = rowOf(list, "TC000012"), old = rowOf(list, "TC000013");
  ASSERT_GE(online, 0);
  ASSERT_GE(offline, 0);
  ASSERT_GE(old, 0);
  // Looks: offline, firmware needed, normal; a camera without picture shows the no-picture icon.
  auto offCell = cellAt(*tv, offline);
  ASSERT_TRUE(offCell);
  // The look is compared with the cell's own background views, so the check tells which of them is
  // in use.
  EXPECT_EQ(offCell->look(), offCell->offlineBG);
  EXPECT_FALSE(offCell->isUserInteractionEnabled());
  auto oldCell = cellAt(*tv, old);
  EXPECT_EQ(oldCell->look(), oldCell->fwneedUpgradeBG);
  // Only the checkbox is disabled for old firmware. The row itself must still react, since
  // selecting it brings the upgrade offer, whereas the offline cell takes no touches at all.
  EXPECT_FALSE(oldCell->checkboxBtn->isEnabled());
  EXPECT_EQ(oldCell->upgradeMessage->text(), localizedString("CNVR_FIRMWARE_NOT_SUPPORT"));
  auto onCell = cellAt(*tv, online);
  EXPECT_EQ(onCell->look(), onCell->normalBG);
  EXPECT_EQ(onCell->modelName->text(), "TC000011");
  EXPECT_FALSE(onCell->coverImageView->subviews().empty());
  EXPECT_EQ(onCell->padding(), tablet() ? 192 : 0);
  // The offline row takes no tick.
  auto d = drive();
  // The result of the tap is left unchecked on purpose: whether the driver refuses it or the cell
  // ignores it, what counts is that the camera stays unselected.
  d.tap(offCell->checkboxBtn);
  settle();
  EXPECT_FALSE(list[static_cast<size_t>(offline)]->selected);
  // Firmware needed: the upgrade offer.
  page->tableData->didSelectRowAtIndexPath(*tv, IndexPath::forRow(old, 0));
  settle();
  EXPECT_TRUE(alertShows(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"), 2311));
  ASSERT_TRUE(d.answerAlert("UI_BTN_NOT_UPGRADE")) << d.lastError();
  settle();
  EXPECT_EQ(top(), page);
}

// Follows one camera from the tick to the record for the check-out. The tick selects the camera,
// shows the check-out panel and opens the plan picker on top, and leaving the picker keeps the
// tick with the free plan.
TEST_P(Subscription, ATickOpensThePlanPickerAndTheTotalFollows) {
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  terms->handler(true);
  settle(1);
  auto tv = page->tableView;
  auto& list = page->tableData->deviceList;
  const int64_t row = rowOf(list, "TC000011");
  // Nothing ticked: no total, no check-out.
  EXPECT_EQ(page->tableData->heightForHeaderInSection(*tv, 0), 0);
  EXPECT_FALSE(page->tableData->viewForHeaderInSection(*tv, 0));
  EXPECT_FALSE(page->freeTrialPanel->isShow());
  auto cell = cellAt(*tv, row);
  ASSERT_TRUE(drive().tap(cell->checkboxBtn)) << drive().lastError();
  settle(1);
  auto picker = std::dynamic_pointer_cast<DuduvEDIBillTableViewer>(top());
  ASSERT_TRUE(picker);
  // The picker knows its camera only by the index in the list, so this index has to match the
  // ticked row.
  EXPECT_EQ(picker->camIndex, row);
  EXPECT_TRUE(page->freeTrialPanel->isShow());
  auto planCell = picker->cellForRowAtIndexPath(*picker->tableView(), IndexPath::forRow(0, 0));
  EXPECT_EQ(planCell->textLabel()->text(), localizedString("CNVR_PLAN_FREE"));
  EXPECT_FALSE(planCell->imageView()->isHidden());
  ASSERT_TRUE(drive().tapBarButton(picker->navigationItem().leftBarButtonItem()));
  settle(1);
  EXPECT_EQ(top(), page);
  // The ticked row shows its plan; the hub's cameras come without a billing cycle: no cost.
  cell = cellAt(*tv, row);
  // The cell was fetched again after the picker closed, since the table may have replaced it in
  // the meantime.
  EXPECT_EQ(cell->look(), cell->selectedBG);
  EXPECT_EQ(cell->eventType->text(), localizedString("CNVR_PLAN_FREE"));
  EXPECT_EQ(cell->cost->text(), "");
  EXPECT_EQ(page->tableData->totalAmount(), 0);
  // These records hold what a check-out asks for. The state is a string here, while the tests of
  // the posted body read it through intValue.
  const auto records = page->getSelectedDevArray();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].uid, "TC000011");
  EXPECT_EQ(records[0].state, "1");
  EXPECT_EQ(records[0].plan, "cnvr-event-free");
  // A paid cycle shows in the header.
  list[static_cast<size_t>(row)]->billingCycle = 0;
  // Cycle 0 is the monthly one, so the total goes from 0 to 4.99 and the header gets a height and
  // a view. A tick without a billing cycle leaves the total at 0.
  EXPECT_EQ(page->tableData->heightForHeaderInSection(*tv, 0), tablet() ? 67 : 44);
  EXPECT_TRUE(page->tableData->viewForHeaderInSection(*tv, 0));
}

// Plain functions that need no page, hence no fixture and a single run. Cycle 0 is monthly and 1
// is yearly, spread over twelve months: 49.99 / 12 is about 4.17. Any other cycle in the table,
// negative ones included, gives an empty text and 0.
TEST(SubscriptionPlans, CostsAndMonthlyAmountsByBillingCycle) {
  struct Case {
    int64_t cycle;
    std::string cost;
    double monthly;
  };
  for (const auto& c : std::vector<Case>{{0, "Monthly $ 4.99", 4.99},
                                         {1, "Yearly $ 49.99", 49.99 / 12},
                                         {2, "", 0},
                                         {7, "", 0},
                                         {-1, "", 0}}) {
    EXPECT_EQ(cnvrCostText(c.cycle), c.cost) << c.cycle;
    EXPECT_DOUBLE_EQ(cnvrMonthlyAmount(c.cycle), c.monthly) << c.cycle;
  }
  // Plans 1 and 2 have texts of their own; 0 and the unknown 5 both fall back to the free plan's
  // text.
  EXPECT_EQ(cnvrPlanText(1), localizedString("CNVR_EVENT_TRIGGER"));
  EXPECT_EQ(cnvrPlanText(2), localizedString("CNVR_CONTINUE_7DAYS"));
  EXPECT_EQ(cnvrPlanText(0), localizedString("CNVR_PLAN_FREE"));
  EXPECT_EQ(cnvrPlanText(5), localizedString("CNVR_PLAN_FREE"));
}

// The one camera in the list cannot be subscribed, so there is nothing to agree to. The terms page
// must not even be made, which shows in terms still being null.
TEST_P(Subscription, NoCameraToSubscribeShowsTheEmptyViewAndNoTerms) {
  setList({standardCloudList()[0]});
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  EXPECT_FALSE(terms);
  EXPECT_FALSE(page->presentedViewController());
  // The empty view exists either way; having a superview is what tells that it is on the page.
  ASSERT_TRUE(page->noAvailableDeviceView->superview());
  EXPECT_EQ(page->noAvailableLabel->text(), localizedString("CNVR_NOAVAILABLE_STR"));
  // Back pops at once.
  ASSERT_TRUE(drive().tapBarButton(page->navigationItem().leftBarButtonItem()));
  settle(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// On the phone the panel takes its height from the table, on the tablet the table keeps its size.
// The panel depends on whether any camera is ticked, not on how many are.
TEST_P(Subscription, DeactivateListShowsThePanelWhileACameraIsTicked) {
  setList(standardCloudList());
  auto page = showSelection(DuduvEDISelectCam::kDeactivate);
  EXPECT_EQ(page->navigationItem().title(), localizedString("CNVR_DEACTIVATE_CAM"));
  EXPECT_EQ(page->deactivateLabel->text(), localizedString("CNVR_DEACTIVATE_TABLE_HEADER"));
  auto& list = page->deactivateData->deviceList;
  ASSERT_EQ(list.size(), 3u);  // TC000001, TC000007 and the offline TC000008
  auto tv = page->tableView;
  // Taken before the first tick, as the full height that the table must return to.
  const double h = tv->frame().height();
  auto first = cellAt(*tv, 0), second = cellAt(*tv, 1);
  ASSERT_TRUE(first && second);
  // This list shows model and number, while the subscribe list shows the number alone.
  EXPECT_EQ(first->modelName->text(), "TC-5020 / " + list[0]->streamerTessaraNumber);
  auto d = drive();
  ASSERT_TRUE(d.tap(first->checkboxBtn));
  settle(1);
  EXPECT_TRUE(page->controlPanel->isShow());
  const double panel = page->controlPanel->frame().height();
  EXPECT_EQ(tv->frame().height(), tablet() ? h : h - panel);
  // A second tick changes nothing; the last untick hides the panel and gives the height back.
  ASSERT_TRUE(d.tap(second->checkboxBtn));
  settle(1);
  // A second tick must not shrink the table again: with a table of 500 and a panel of 100 points
  // it stays at 400 and does not drop to 300.
  EXPECT_EQ(tv->frame().height(), tablet() ? h : h - panel);
  ASSERT_TRUE(d.tap(first->checkboxBtn));
  ASSERT_TRUE(d.tap(second->checkboxBtn));
  settle(1);
  EXPECT_FALSE(page->controlPanel->isShow());
  EXPECT_EQ(tv->frame().height(), h);
}

// ---- service changes at the cloud simulator ----

class ServiceChange : public Subscription {
 protected:
  // The order matters. The edition and the cleared account come before the base builds the hub,
  // the hub is connected to the simulator before it signs in, and the replies are scripted before
  // the sign-in asks for them. The camera list goes in last, since the sign-in loads the account's
  // own.
  void SetUp() override {
    edition.emplace();
    tessara::testing::clearStoredAccount();
    Subscription::SetUp();
    // The fixture owns the cloud through rest; peer only points into it and is valid as long as
    // rest is.
    rest = std::make_unique<tessara::testing::TestCloud>("subscription", "wwwapi.cloud.test");
    peer = rest->peer.get();
    rest->connect(*hub->tsi());
    scriptAccount();
    auto account = std::make_shared<AccountScreen>();
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", account);
    ASSERT_TRUE(waitFor([&] { return !account->events.empty(); }));
    // Exactly one event 0x100 is expected; a failed or repeated sign-in stops the test here
    // instead of confusing the steps after it.
    ASSERT_EQ(account->events, std::vector<uint64_t>{0x100});
    // The cameras as the feature document would describe them.
    setList(subscriptionList());
  }
  void TearDown() override {
    // An upgrade the test started is kept in the user defaults: the next test starts without it.
    std::make_shared<DeviceProgressHandler>()->removeAllDevices();
    // The pages and the hub go before the cloud they talk to. The edition is reset last, as it was
    // set first.
    Subscription::TearDown();
    peer = nullptr;
    rest.reset();
    tessara::testing::clearStoredAccount();
    edition.reset();
  }
  // Scripts the answers that a sign-in reads. A service change makes the hub read the account
  // again, so a test calls this once more before it sends one. The account holds TC000011 and
  // TC000013 only, so TC000014 drops out of the list with that reload.
  void scriptAccount() {
    peer->script("/me/user/info", {CloudRestPeer::ReplyKind::Json, 200,
                                   R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    // The account holds the camera that subscribes and the one whose firmware is too old (the cloud
    // upgrades only cameras of the account).
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "TC000011", "mac": "B0:C5:54:00:00:11"}, {"tessara_id": "TC000013", "mac": "B0:C5:54:00:13"}]})"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "TC000011", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Hall"},
        {"tessara_id": "TC000013", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-3",
         "signal_addr": "sig1.cloud.test", "password": "pw3", "device_name": "Porch"}]})"});
    // The services (push entries and recording plans) are the cloud's own state.
  }
  // The cloud's plan record of a camera (null when it keeps none).
  Value planAtCloud(const std::string& no) const {
    // The entry is dumped and parsed again, which gives the caller a separate Value that later
    // changes at the simulator do not touch.
    for (const auto& e : peer->cnvrEntries())
      if (e.value("tessara_id", "") == no) return Value::parse(e.dump());
    return Value();
  }
  // Returns the body of the last POST to the services path; requests to the same path with another
  // method are passed over. Without a POST the result is empty, which the tests take as nothing
  // sent.
  std::string posted() const {
    std::string body;
    for (const auto& r : peer->requests())
      if (r.path == "/me/user/services" && r.method == "POST") body = r.body;
    return body;
  }
  // Ticks a camera in whichever list the page shows: tableData in mode 0, deactivateData
  // otherwise. On the subscribe list the tick also opens the plan picker, and the caller has to
  // leave it. A failed ASSERT ends only this helper, not the test that called it.
  void tick(DuduvEDISelectCam& page, const std::string& no) {
    auto& list = page.tableListMode == 0 ? page.tableData->deviceList : page.deactivateData->deviceList;
    const int64_t row = rowOf(list, no);
    ASSERT_GE(row, 0);
    auto cell = cellAt(*page.tableView, row);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(drive().tap(cell->checkboxBtn));
    settle(1);
  }

  // Optional so that SetUp and TearDown decide how long the edition lasts: it begins before the
  // hub exists and ends after the cloud is gone.
  std::optional<tessara::testing::LiteEditionScope> edition;
  std::unique_ptr<tessara::testing::TestCloud> rest;
  CloudRestPeer* peer = nullptr;
};

// Runs the whole subscription: tick, leave the picker with the free plan, check out. The result is
// checked at three places: the body that was posted, the plan the cloud now keeps, and the page
// the user ends on.
TEST_P(ServiceChange, CheckOutSubscribesAtTheCloudAndShowsTheAvailabilityPage) {
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  terms->handler(true);
  settle(1);
  tick(*page, "TC000011");
  auto picker = std::dynamic_pointer_cast<DuduvEDIBillTableViewer>(top());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(drive().tapBarButton(picker->navigationItem().leftBarButtonItem()));
  settle(1);
  ASSERT_TRUE(page->freeTrialPanel->isShow());
  scriptAccount();  // the reload after the change
  ASSERT_FALSE(page->freeTrialPanel->buttons().empty());
  ASSERT_TRUE(drive().tap(page->freeTrialPanel->buttons()[0])) << drive().lastError();
  // The push comes only after the cloud has answered, so the loop is run on each try until the
  // page is on top.
  ASSERT_TRUE(waitFor([&] {
    settle();
    return std::dynamic_pointer_cast<RecordingAvailableViewer>(top()) != nullptr;
  }));
  // The push's animation ends before the hub goes (a running one holds the pages).
  settle(1);
  const std::string body = posted();
  // With exceptions turned off, a body that is not JSON gives a discarded value, so the test can
  // fail with the body in its message.
  const Value doc = Value::parse(body, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << body;
  Value cnvr;
  // The body may hold several services, so the devices are taken from the one named cnvr. If there
  // is none, cnvr stays null with size 0 and the check below fails.
  for (const auto& s : doc["data"]["services"])
    if (s.value("name", "") == "cnvr") cnvr = s["devices"];
  ASSERT_EQ(cnvr.size(), 1u) << body;
  EXPECT_EQ(cnvr[0].value("tessara_id", ""), "TC000011");
  EXPECT_EQ(cnvr[0].value("plan", ""), "cnvr-event-free");
  EXPECT_EQ(platform::intValue(cnvr[0]["state"]), 1);
  // The cloud keeps the plan.
  const Value kept = planAtCloud("TC000011");
  EXPECT_EQ(platform::intValue(kept["state"]), 1) << kept.dump();
  EXPECT_EQ(platform::stringValue(kept, "plan"), "cnvr-event-free");
  // One availability page.
  size_t availability = 0;
  // Each page on the stack adds 1 if it is an availability page and 0 if not, so a second push
  // would give 2.
  for (const auto& vc : nav->viewControllers()) availability += dynamic_cast<RecordingAvailableViewer*>(vc.get()) != nullptr;
  EXPECT_EQ(availability, 1u);
}

TEST_P(ServiceChange, ConfirmedDeactivationReachesTheCloudAndRereadsTheList) {
  auto page = showSelection(DuduvEDISelectCam::kDeactivate);
  // Only TC000014 has a cnvr_state of 1 in the fixture's list.
  ASSERT_EQ(page->deactivateData->deviceList.size(), 1u);
  tick(*page, "TC000014");
  ASSERT_TRUE(page->controlPanel->isShow());
  // The count is checked because the button at index 0, used from here on, is the one that asks
  // for the deactivation.
  ASSERT_EQ(page->controlPanel->buttons().size(), 2u);
  // Cancel on the confirmation sends nothing.
  ASSERT_TRUE(drive().tap(page->controlPanel->buttons()[0]));
  settle(1);
  auto d = drive();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTitle(), localizedString("CNVR_DEACTIVATE_CONFIRM_TITLE"));
  ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL")) << d.lastError();
  settle(1);
  EXPECT_EQ(posted(), "");
  // Confirmed.
  peer->setCnvrEntries(nlohmann::ordered_json::parse(R"([{"tessara_id": "TC000014", "plan": "cnvr-event-free",
      "space": 0, "plan_expire_time": 0, "content_valid_thru": 0, "state": 1}])"));
  // The deactivation ends with the list being read again, so the account's answers must be ready
  // before it is confirmed.
  scriptAccount();
  ASSERT_TRUE(drive().tap(page->controlPanel->buttons()[0]));
  settle(1);
  ASSERT_TRUE(d.answerAlert("UI_BTN_DEACTIVATE")) << d.lastError();
  // Waiting for the request alone would be too early, because the list is read again after it. The
  // progress display going away marks the end of the whole change.
  ASSERT_TRUE(waitFor([&] {
    settle();
    return !posted().empty() && !hub->isShowProgressHUD();
  }));
  const Value doc = Value::parse(posted(), nullptr, false);
  Value cnvr;
  for (const auto& s : doc["data"]["services"])
    if (s.value("name", "") == "cnvr") cnvr = s["devices"];
  ASSERT_EQ(cnvr.size(), 1u) << posted();
  EXPECT_EQ(cnvr[0].value("tessara_id", ""), "TC000014");
  // A deactivation sends state 0 and leaves the plan out altogether, unlike the subscription,
  // which names one.
  EXPECT_EQ(platform::intValue(cnvr[0]["state"]), 0);
  EXPECT_FALSE(cnvr[0].contains("plan"));
  EXPECT_EQ(platform::intValue(planAtCloud("TC000014")["state"]), 0);
  // The list as the reloaded account has it: the camera is gone.
  EXPECT_EQ(rowOf(page->deactivateData->deviceList, "TC000014"), -1);
  ASSERT_TRUE(hub->customHUD());
  EXPECT_EQ(hub->customHUD()->labelText(), localizedString("CNVR_DEACTIVATE_SUCCEED_MSG"));
  EXPECT_EQ(top(), page);
}

// A refusal has to leave everything as the user had it, so that the check-out can be tried again:
// the same page, the tick, the panel, and no plan at the cloud.
TEST_P(ServiceChange, ARefusalShowsTheCloudsReasonAndKeepsTheList) {
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  terms->handler(true);
  settle(1);
  tick(*page, "TC000011");
  drive().tapBarButton(std::dynamic_pointer_cast<DuduvEDIBillTableViewer>(top())->navigationItem().leftBarButtonItem());
  settle(1);
  // Set only now, after the steps that lead to the check-out, so the refusal meets the
  // subscription request.
  peer->setRefuseSubscription(true);
  ASSERT_TRUE(drive().tap(page->freeTrialPanel->buttons()[0]));
  ASSERT_TRUE(waitFor([&] {
    settle();
    return drive().hasAlert();
  }));
  auto d = drive();
  EXPECT_EQ(d.alertTitle(), localizedString("failed_title"));
  // Looks for the cloud's text inside the message, so words around it do not matter.
  EXPECT_NE(d.alertMessage().find(CloudRestPeer::subscriptionRefusal()), std::string::npos) << d.alertMessage();
  EXPECT_EQ(d.alertTag(), 2305);
  EXPECT_EQ(top(), page);
  // Null means the cloud has no entry for the camera at all, not one with state 0.
  EXPECT_TRUE(planAtCloud("TC000011").is_null());
  // The tick stays and the check-out panel is back.
  EXPECT_TRUE(page->tableData->deviceList[static_cast<size_t>(rowOf(page->tableData->deviceList, "TC000011"))]->selected);
  EXPECT_TRUE(page->freeTrialPanel->isShow());
}

// Goes from the offer to the state after it: the request must name the camera, and the same row
// must then behave differently, with a notice to wait in place of the offer.
TEST_P(ServiceChange, UpgradeOfferedForOldFirmwareReachesTheCloudThenTheRowSaysUpgrading) {
  auto page = showSelection(DuduvEDISelectCam::kSubscribe);
  terms->handler(true);
  settle(1);
  auto& list = page->tableData->deviceList;
  const int64_t old = rowOf(list, "TC000013");
  ASSERT_GE(old, 0);
  page->tableData->didSelectRowAtIndexPath(*page->tableView, IndexPath::forRow(old, 0));
  settle();
  ASSERT_TRUE(alertShows(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"), 2311));
  auto d = drive();
  ASSERT_TRUE(d.answerAlert("UI_BTN_UPGRADE")) << d.lastError();
  // The request goes out some time after the answer to the alert, so its arrival is awaited before
  // the body is read.
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/fw_upgrade") > 0; }));
  std::string asked;
  for (const auto& r : peer->requests())
    if (r.path == "/me/device/fw_upgrade") asked = r.body;
  EXPECT_NE(asked.find("TC000013"), std::string::npos) << asked;
  settle(1);
  // Without clearing, the last check could find an alert left from the upgrade instead of the one
  // that the second selection brings.
  myUIString::sharedInstance()->reSetAlert();
  Application::shared().dismissAllAlerts();
  // The camera is upgrading now: the row says so and a tap only tells the user to wait (the
  // presenter shows that alert under the generic tag, with its one exit button).
  auto cell = cellAt(*page->tableView, old);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->upgradeMessage->text(), localizedString("CNVR_FIRMWARE_UPGRADING"));
  EXPECT_FALSE(cell->checkboxBtn->isEnabled());
  page->tableData->didSelectRowAtIndexPath(*page->tableView, IndexPath::forRow(old, 0));
  settle();
  EXPECT_TRUE(alertShows("", "\n\n" + localizedString("INDICATOR_UPGRADING") + "\n\n", 2305));
  EXPECT_EQ(drive().alertButtons(), std::vector<std::string>{localizedString("exit")});
  // Neither the accepted upgrade nor the tap while it runs may leave the camera ticked for a
  // check-out.
  EXPECT_FALSE(list[static_cast<size_t>(old)]->selected);
}

// False runs a test as Phone and true as Tablet. GoogleTest treats each fixture class as a suite
// of its own, so the derived fixtures need their own instantiation, and the tests written for
// Subscription are not repeated under them.
INSTANTIATE_TEST_SUITE_P(Idioms, Subscription, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, Introduction, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, ServiceChange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
