// The local recording setup and settings pages over the real hub and integrator: the camera lists
// come from the hub's local recording controller and cloud list, the pairing and unpairing reach
// the simulated camera on 127.0.0.1 through the controller's connection, and the e-mail
// notification reaches the cloud simulator.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/Core/ConsentPage.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/EventTriggerSettingTableViewController.h"
#include "Classes/Recording/LRIntroViewController.h"
#include "Classes/Recording/LocalRecordingSelectDevice.h"
#include "Classes/Recording/LocalRecordingStorageFullSolutionCtrler.h"
#include "Classes/Recording/LocalRecordingStorageSettingVolumeSelectionViewController.h"
#include "Classes/Recording/LocalRecordingStorageVolumeSelectionViewController.h"
#include "Classes/Recording/LocalRecordingStorageVolumeTableViewCell.h"
#include "Classes/Recording/LocalRecordingTypeCtrler.h"
#include "Classes/Recording/RecordingCamCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "RecordingPageFixture.h"
#include "peers/camera/CameraMedia.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "support/StandInPages.h"

namespace {

using namespace rectest;
using namespace platform::ui;
using platform::localizedString;
using platform::Value;

// The web page the not-supported link opens by class name: notes what it is given.
class ModelsPage : public ViewController, public ConsentPage {
 public:
  ModelsPage() : ViewController("ConsentsViewController") {}
  void setStrUrl(std::string u) override { url = std::move(u); }
  void setCompletionHandler(std::function<void(bool)>) override {}
  void setShowPanel(bool s) override { panel = s; }
  void setHiddenBackOnPad(bool h) override { hiddenBack = h; }
  std::string url;
  // Both flags start as true because the test expects false: a page that was opened without its
  // setters being called would still hold true and fail the check.
  bool panel = true, hiddenBack = true;
};

using platform::L;

// The title of a bar item made from a styled button.
std::string titleOf(const BarButtonItemPtr& item) {
  // Yields an empty string when the item is null, when it has no custom view, or when that view is
  // not a Button, so a caller can compare titles without checking the item first.
  auto b = item ? std::dynamic_pointer_cast<Button>(item->customView()) : nullptr;
  return b ? b->titleForState(StateNormal).value_or("") : std::string();
}

// The base fixture of the page tests here. It runs once per parameter value, as phone and as
// tablet, and fixes the account's site to "us" so that tests which don't care about the site see
// the longer introduction with its router rows.
class LocalRecordingSetup : public RecordingPageTest {
 protected:
  void SetUp() override {
    RecordingPageTest::SetUp();
    platform::UserDefaults::standard().setObject("oa_usersite", "us");
  }
  void TearDown() override {
    // A test may have stored another site, as the introduction test does with "eu". The key is
    // removed so that the choice does not reach the next test through the standard defaults, which
    // the whole process shares.
    platform::UserDefaults::standard().removeObjectForKey("oa_usersite");
    RecordingPageTest::TearDown();
  }
  std::shared_ptr<LocalRecordingSelectDevice> showPicker(int32_t mode) {
    auto page = std::dynamic_pointer_cast<LocalRecordingSelectDevice>(makeLocalRecordingSelectDevice(mode));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so can't
    // be used in a function that returns the page. The mode is passed on as a plain number, which
    // lets the mode table below use 0 to 3 directly.
    EXPECT_TRUE(page);
    show(page);
    return page;
  }
  std::shared_ptr<RecordingCamCell> camCell(LocalRecordingSelectDevice& page, int64_t row) {
    // The table makes its cells during layout, so the layout has to run before a cell is asked
    // for. The result is null when the row has no cell or when the cell is of another type.
    page.tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<RecordingCamCell>(
        page.tableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
  }
  void dismissAlert() {
    // An alert is known in two places, the string helper that raised it and the application that
    // shows it. Both are cleared, so a following alertShows check can't be satisfied by this one.
    myUIString::sharedInstance()->reSetAlert();
    Application::shared().dismissAllAlerts();
    settle();
  }
  // Opens every connection the local recording controller asks for to the camera (from the
  // `served`-th ask on) until done.
  bool serveCamera(const std::function<bool()>& done, size_t served = 0) {
    // Works by polling: each pass lets pending work run, compares the number of connection asks
    // with the number already served, and answers when it has grown. Several asks between two
    // passes get one answer: with served at 0 and two asks found, one tunnel state is sent and
    // served becomes 2. The condition is checked after the answer, so an ask already waiting is
    // served even if this pass ends the wait.
    return waitFor([&] {
      settle();
      // With the default of 0, asks made before the call are answered too. A test that wants an
      // answer for a new ask takes the count before its tap and passes it as `served`, so the old
      // ask does not trigger an answer too early.
      if (const size_t n = asked(lrtest::kCam1); n > served) {
        served = n;
        tunnelInfoDic map;
        // The simulated camera gives its port as text, while the tunnel record holds a number. The
        // entry points at the camera's own HTTP server, which makes the controller's later
        // requests arrive at the simulator.
        map["011"] = tunnelInfo{camera1.host(), std::stoull(camera1.httpPort())};
        ctrl->onGetTunnelState(lrtest::kCam1, 1, 1, map, 0, 0);
      }
      return done();
    });
  }
  // The standard account with the unpaired camera's features replaced.
  void unpairedFeatures(Value features) {
    // Entry 1 of the standard list is the unpaired camera, TC000002. The list is a fresh copy each
    // time, so features set for one case are not carried into the next. It has to be called before
    // the page is shown if the page is to list the changed camera.
    auto list = standardCloudList();
    list[1]["feature"] = std::move(features);
    setList(list);
  }
};

// ---- introduction ----

TEST_P(LocalRecordingSetup, IntroductionRowsFollowTheAccountsSite) {
  // The rows and styles run in parallel: styles[i] belongs to rows[i]. On the "us" page the two
  // links, rows 3 and 4, carry style 2, while the title carries 1 and the plain texts 0.
  struct Case {
    const char* site;
    const char* picture;
    std::vector<std::string> rows;
    std::vector<uint64_t> styles;
  };
  const std::vector<Case> cases = {
      {"eu", "support_model_sd", {"sd_intro_title", "sd_intro_content"}, {1, 0}},
      {"us",
       "support_model_sd_router",
       {"router_intro_title", "router_intro_content", "router_upgrade_reminding", "how_to_upgrade_router_link",
        "retrieve_mode_link"},
       {1, 0, 0, 2, 2}},
  };
  for (const auto& c : cases) {
    // The site is stored before the page is created, so the page finds it whichever moment it
    // reads it at, when it is built or when it loads.
    platform::UserDefaults::standard().setObject("oa_usersite", c.site);
    auto page = std::make_shared<LRIntroViewController>();
    show(page);
    EXPECT_EQ(page->title(), L("local_recording"));
    EXPECT_EQ(page->imageName, c.picture);
    std::vector<std::string> keys;
    // The page holds texts that are already localized, so the expected keys are translated the
    // same way before the two lists are compared.
    for (const auto& r : c.rows) keys.push_back(L(r.c_str()));
    EXPECT_EQ(page->arDescription, keys) << c.site;
    EXPECT_EQ(page->arStyle.value_or(std::vector<uint64_t>{}), c.styles);
    ASSERT_TRUE(page->fullButton());
    EXPECT_EQ(page->fullButton()->titleForState(StateNormal).value_or(""), L("start"));
    // The retrieve link is nowhere on a European account's page.
    EXPECT_EQ(drive().findByText(L("retrieve_mode_link")) != nullptr, std::string(c.site) == "us") << c.site;
  }
}

// The start button chooses by the account's cameras: one unpaired camera is enough for the picker,
// and a list holding just the paired camera leads to the not-supported page. The second case keeps
// entry 0, which is already paired.
TEST_P(LocalRecordingSetup, StartOpensThePickerOrTheNotSupportedPage) {
  for (bool anyUnpaired : {true, false}) {
    // The standard account's TC000002 is the one camera not yet paired.
    setList(anyUnpaired ? standardCloudList() : std::vector<Value>{standardCloudList()[0]});
    auto page = std::make_shared<LRIntroViewController>();
    show(page);
    ASSERT_TRUE(drive().tap(page->fullButton())) << drive().lastError();
    settle(1);
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->className(), anyUnpaired ? "LocalRecordingSelectDevice" : "NoSupportDeviceViewController");
    // The mode is checked in the picker case alone; for the other page the cast gives null and the
    // block is skipped. Reached from the introduction, the picker has to list cameras to pair and
    // not those to unpair or to set up.
    if (auto picker = std::dynamic_pointer_cast<LocalRecordingSelectDevice>(top())) {
      EXPECT_EQ(picker->tableListMode(), LocalRecordingSelectDevice::kPair);
    }
  }
}

// The two links share a style but not a behaviour, so the test taps both. For the first it checks
// that no page opens, no alert shows and the hub has no command running, which together rule out a
// request sent silently.
TEST_P(LocalRecordingSetup, TheHowToLinkDoesNothingAndTheRetrieveLinkAsksTheRecorder) {
  auto page = std::make_shared<LRIntroViewController>();
  show(page);
  auto d = drive();
  // Rows: picture, title, content, reminder, how-to link, retrieve link.
  ASSERT_TRUE(d.selectRow(page->tableView(), IndexPath::forRow(4, 0))) << d.lastError();
  settle(1);
  EXPECT_EQ(top(), page);
  EXPECT_FALSE(d.hasAlert());
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  // The retrieve link: the recorder's answer comes to this page.
  ASSERT_TRUE(d.selectRow(page->tableView(), IndexPath::forRow(5, 0))) << d.lastError();
  settle();
  // The answer is handed to the hub as if the recorder had sent it. It reports success but with an
  // empty list, and the page has to treat that as nothing to retrieve: an alert, and no page
  // opened.
  hub->onTSILR(0x85B, std::any(Value{{"result", "success"}, {"unmapping_list", Value::array()}}), "");
  settle();
  EXPECT_TRUE(alertShows(L("failed_title"), L("no_retrieve_videos"), 2305));
  EXPECT_EQ(top(), page);
  // The first alert has to go before the second tap, since it lies over the page and the row below
  // it could not be reached.
  dismissAlert();
  ASSERT_TRUE(d.selectRow(page->tableView(), IndexPath::forRow(5, 0)));
  settle();
  // The same answer with one entry, which names the camera, its recorder and the volume. One entry
  // is enough for the page to open the recording tabs, and isRecover tells them apart from the
  // tabs the finished setup opens.
  hub->onTSILR(0x85B,
               std::any(Value{{"result", "success"},
                              {"unmapping_list", Value::array({{{"no", lrtest::kCam1},
                                                                {"router_no", lrtest::kRouter1},
                                                                {"UID", "vol-1"}}})}}),
               "");
  settle(1);
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(top());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->getRecordingType(), 1u);
  EXPECT_TRUE(tabs->isRecover());
}

TEST_P(LocalRecordingSetup, TheIntroductionsBackEndsTheModalSetup) {
  // A plain page goes underneath first, so that there is something to present the setup from. The
  // introduction is the root of its own navigation controller; with nothing left to pop there, its
  // back button has to dismiss the whole modal.
  show(std::make_shared<ViewController>());
  auto intro = std::make_shared<LRIntroViewController>();
  auto setup = tessaraBaseNavigationController::create(intro);
  top()->presentViewController(setup, false);
  settle(1);
  ASSERT_TRUE(drive().tapBarButton(intro->navigationItem().leftBarButtonItem())) << drive().lastError();
  settle(1);
  EXPECT_FALSE(top()->presentedViewController());
}

TEST_P(LocalRecordingSetup, TheNotSupportedLinkOpensTheModelsAddress) {
  std::shared_ptr<ModelsPage> models;
  // The link finds its page by class name, so the test registers a factory under that name. The
  // factory keeps the page it made in `models`, which stays null if the link opens nothing, and
  // the later checks read from it what the page was given.
  HubPages::registerPage("ConsentsViewController", [&] {
    models = std::make_shared<ModelsPage>();
    return models;
  });
  auto page = std::make_shared<NoSupportDeviceViewController>();
  show(page);
  EXPECT_EQ(page->title(), L("local_recording"));
  EXPECT_EQ(page->imageName, "device_no_support_img");
  EXPECT_FALSE(page->buttonsView());
  ASSERT_TRUE(drive().selectRow(page->tableView(), IndexPath::forRow(2, 0))) << drive().lastError();
  settle(1);
  ASSERT_TRUE(models);
  EXPECT_EQ(top(), models);
  EXPECT_EQ(models->url, hub->getURLByType(12, std::nullopt).value_or(""));
  EXPECT_EQ(models->title(), L("local_recording"));
  EXPECT_FALSE(models->panel);
  EXPECT_FALSE(models->hiddenBack);
}

// ---- camera picker ----

TEST_P(LocalRecordingSetup, PickerModesListTheirCamerasWithTitlesHeadersAndFooter) {
  // One row per picker mode. Mode 0 lists the camera that is not paired yet and has the footer;
  // modes 1 to 3 list the paired one without a footer. Titles differ on their own: just mode 1
  // says "unpair".
  struct Case {
    int32_t mode;
    const char* title;
    const char* header;
    bool footer;
    std::string camera;
  };
  const std::vector<Case> cases = {
      {0, "settings", "local_recording_pair_model_description", true, lrtest::kCam2},
      {1, "unpair", "local_recording_select_model_description", false, lrtest::kCam1},
      {2, "settings", "local_recording_select_model_description", false, lrtest::kCam1},
      {3, "settings", "local_recording_select_model_description", false, lrtest::kCam1},
  };
  for (const auto& c : cases) {
    auto page = showPicker(c.mode);
    EXPECT_EQ(page->title(), L(c.title)) << c.mode;
    // ASSERT, because the next line reads the first record. The size of 1 also shows that the
    // filter works, since the standard account holds both cameras and each mode must leave one of
    // them out.
    ASSERT_EQ(page->deviceList().size(), 1u) << c.mode;
    EXPECT_EQ(page->deviceList()[0]->streamerTessaraNumber, c.camera);
    auto tv = page->tableView();
    EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(0, 0)), tablet() ? 87 : 76);
    auto header = tv->tableHeaderView();
    ASSERT_TRUE(header);
    // The two device kinds build the header differently. On a tablet it is an
    // UnderlinedTableViewHeader whose label can be read directly; on a phone the text is searched
    // for within the header view, so the test does not depend on how that view is put together.
    if (tablet()) {
      auto underlined = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(header);
      ASSERT_TRUE(underlined);
      EXPECT_EQ(underlined->titleLabel()->text(), L(c.header));
    } else {
      EXPECT_TRUE(drive().findByText(L(c.header), header)) << c.mode;
    }
    // Compares presence with expectation in both directions: a missing footer in mode 0 fails, and
    // so does an extra one in modes 1 to 3.
    EXPECT_EQ(page->footerStrip() != nullptr, c.footer) << c.mode;
    auto cell = camCell(*page, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->modelName->text(), "TC-5020/" + c.camera);
    EXPECT_EQ(cell->padding(), tablet() ? 192 : 0);
  }
  // The footer's note.
  auto page = showPicker(0);
  ASSERT_TRUE(drive().tap(page->footerStrip())) << drive().lastError();
  settle();
  EXPECT_TRUE(alertShows(L("cant_find_camera"), L("cant_find_camera_content"), 2305));
}

TEST_P(LocalRecordingSetup, AnOfflineCameraTakesNoTap) {
  auto list = standardCloudList();
  // The paired camera is put offline in the account's list before the page is shown, so the page
  // builds its record from that state and the cell shows status 0.
  list[0]["online"] = "0";
  setList(list);
  auto page = showPicker(LocalRecordingSelectDevice::kEventTrigger);
  ASSERT_EQ(page->deviceList().size(), 1u);
  EXPECT_EQ(camCell(*page, 0)->deviceStatus(), 0);
  // The result of the tap is not asserted: whether the driver refuses the row or the page ignores
  // it, what counts is that the same page stays on top and no alert appears.
  drive().selectRow(page->tableView(), IndexPath::forRow(0, 0));
  settle(1);
  EXPECT_EQ(top(), page);
  EXPECT_FALSE(drive().hasAlert());
}

TEST_P(LocalRecordingSetup, ARowWithoutPictureDropsThePictureAndStatusOfItsCellsLastCamera) {
  // The devices are handed to the page directly through showDevices, which decides exactly which
  // camera the single row shows first and which one takes over its cell.
  auto page = showPicker(LocalRecordingSelectDevice::kPair);
  auto tv = page->tableView();
  // The two records differ in the picture address and in the flag before the last argument. With
  // the flag true the cell shows status 2 and with false status 1, so a status left over from the
  // first camera would be noticed.
  auto withPicture = std::make_shared<LocalRecordingDevObject>("a", "TC000021", "", "TC-5020", "https://img.test/a.png",
                                                               "B0:C5:54:00:00:21", true, 1);
  auto without = std::make_shared<LocalRecordingDevObject>("b", "TC000022", "", "TC-5020", "", "B0:C5:54:00:00:22",
                                                           false, 1);
  page->showDevices({withPicture});
  auto cell = camCell(*page, 0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->deviceStatus(), 2);
  // The cover view of the first camera is kept for comparison. After the reuse there must be
  // exactly one subview, and it must be another view: this rules out both a new cover laid over
  // the old one and the old one simply left in place.
  auto first = cell->coverImageView->viewWithTag(RecordingCamCell::kCoverTag);
  page->showDevices({without});
  auto reused = camCell(*page, 0);
  ASSERT_EQ(reused, cell);  // the same cell, reused
  EXPECT_EQ(reused->deviceStatus(), 1);
  EXPECT_EQ(reused->upgradeMessage->text(), "");
  EXPECT_TRUE(reused->fwneedUpgradeBG->isHidden());
  ASSERT_EQ(reused->coverImageView->subviews().size(), 1u);
  EXPECT_NE(reused->coverImageView->viewWithTag(RecordingCamCell::kCoverTag), first);
}

TEST_P(LocalRecordingSetup, TheUpgradeOfferAddsItsNoteOnlyForCardCamerasWithoutTheNewService) {
  struct Case {
    Value features;
    bool note;
  };
  // The note needs "SDCARD" and "LR" together and no "LR-S". The first case has both and gets it.
  // The second fails on "LR-S", the third lacks the card, the fourth lacks "LR", and the empty
  // list lacks both.
  const std::vector<Case> cases = {{Value::array({"SDCARD", "LR"}), true},
                                   {Value::array({"SDCARD", "LR", "LR-S"}), false},
                                   {Value::array({"LR"}), false},
                                   {Value::array({"SDCARD"}), false},
                                   {Value::array(), false}};
  for (const auto& c : cases) {
    unpairedFeatures(c.features);
    auto page = showPicker(LocalRecordingSelectDevice::kPair);
    ASSERT_EQ(page->deviceList().size(), 1u);
    // A precondition: the offer appears for a camera that is due for an upgrade. If the record did
    // not say so, the tap would take another path and the message check below would fail for a
    // misleading reason.
    ASSERT_TRUE(page->deviceList()[0]->fwNeedUpgrade);
    drive().selectRow(page->tableView(), IndexPath::forRow(0, 0));
    settle();
    // The plain upgrade text comes in every case, and the note follows on a new line. Comparing
    // the whole message also catches a note that appears where it should not.
    std::string message = L("neutral_fw_upgrade_content");
    if (c.note) message += "\n" + L("local_recording_upgrade_content");
    EXPECT_TRUE(alertShows(L("neutral_fw_upgrade_title"), message, 2311)) << c.features.dump();
    EXPECT_EQ(top(), page);
    // Each case raises the same kind of alert, so it is cleared before the next one; otherwise the
    // next check could see the alert of the case before.
    dismissAlert();
  }
}

TEST_P(LocalRecordingSetup, AnUpgradeAcceptedIsSentAndThenOnlyTheUpgradingNoteShows) {
  // No upgrade left running by an earlier test.
  hub->setDeviceIsProgressing(0, false, lrtest::kCam2, platform::stringValue(standardCloudList()[1], "mac"), Value::object());
  auto page = showPicker(LocalRecordingSelectDevice::kPair);
  // The record is held by its own pointer, so its MAC and number can still be used at the end of
  // the test, whatever the page does with its list in between.
  const auto cam = page->deviceList().at(0);
  auto d = drive();
  d.selectRow(page->tableView(), IndexPath::forRow(0, 0));
  settle();
  ASSERT_TRUE(d.answerAlert("UI_BTN_UPGRADE")) << d.lastError();
  settle();
  // The hub keeps upgrade progress by MAC, and the cell shows it as status 3. Both are checked
  // because the second tap depends on this state: it makes the page show the progress note and not
  // the offer again.
  EXPECT_TRUE(hub->isDeviceProgressingWithMac(0, cam->mac));
  EXPECT_EQ(camCell(*page, 0)->deviceStatus(), 3);
  // Still due for an upgrade, but one runs: the running one is what the user hears of.
  d.selectRow(page->tableView(), IndexPath::forRow(0, 0));
  settle();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTitle(), "");
  EXPECT_EQ(d.alertMessage(), "\n\n" + L("INDICATOR_UPGRADING") + "\n\n");
  // Asked as 2377, the upgrade-under-way alert: its one button is "exit".
  EXPECT_TRUE(d.answerAlert("exit")) << d.lastError();
  settle();
  EXPECT_EQ(top(), page);
  // The progress mark sits in the hub and not in the page, so it is cleared here under the same
  // number and MAC; left set, it would turn the upgrade offer of a later test into the progress
  // note.
  hub->setDeviceIsProgressing(0, false, cam->streamerTessaraNumber, cam->mac, Value::object());
}

TEST_P(LocalRecordingSetup, UnpairWarnsThenUnbindsAtTheCameraAndReloadsWithTheNewList) {
  // The camera gets a pairing first, so there is something to unbind. An empty config afterwards
  // then proves that the unbinding took effect at the camera and not just that a request was sent.
  camera1.setConfig({{"UID", "vol-1"}, {"no", lrtest::kRouter1}});
  auto page = showPicker(LocalRecordingSelectDevice::kUnpair);
  ASSERT_EQ(page->deviceList().size(), 1u);
  // The record itself is kept, not just its number. Later checks compare pointers: the same
  // pointer right after the unbinding means the list was not rebuilt yet, and a different one
  // after the new list means it was.
  const auto cam = page->deviceList()[0];
  auto d = drive();
  ASSERT_TRUE(d.selectRow(page->tableView(), IndexPath::forRow(0, 0)));
  settle();
  EXPECT_TRUE(cam->selected);
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTitle(), L("warning"));
  EXPECT_EQ(d.alertTag(), 2375);
  // The message has five lines: the warning, the camera's name, model and number as
  // "TC-5020/TC000001", the second text, and the hint about retrieving videos. The full text is
  // compared so that the user is warned about the right camera.
  EXPECT_EQ(d.alertMessage(), L("unpair_text1") + "\n" + cam->name + "\nTC-5020/" + lrtest::kCam1 + "\n" +
                                  L("unpair_text2") + "\n" + L("unpair_text3_retrieve_videos"));
  ASSERT_TRUE(d.answerAlert("apply")) << d.lastError();
  // Waits for both signs, the request and the emptied config. The request count alone could rise
  // before the camera has cleared its pairing.
  ASSERT_TRUE(serveCamera([&] { return camera1.requestCount("unbindsetting.cgi") > 0 && camera1.config().empty(); }));
  // The account lists the unbinding only after the storage device applied it: the list is asked
  // for again 20 s later, and its answer reloads the page.
  settle();
  EXPECT_EQ(page->deviceList()[0], cam);
  EXPECT_TRUE(hub->isWaitingForServiceChange());
  // Clock steps on either side of the limit: after 19 seconds the hub must still be waiting, and
  // one more second makes 20 and ends the wait. A single step of 20 would not show that the wait
  // isn't shorter.
  advance(19);
  EXPECT_TRUE(hub->isWaitingForServiceChange());
  advance(1);
  settle();
  EXPECT_FALSE(hub->isWaitingForServiceChange());
  auto list = standardCloudList();
  // Without "lvr_info" the first camera no longer counts as paired in the new list, which is how
  // the account reports the finished unbinding.
  list[0].erase("lvr_info");
  Value arr = Value::array();
  // The hub takes the sign-in answer as one JSON array, while the standard list is a vector, so
  // the entries are copied over one by one.
  for (auto& e : list) arr.push_back(e);
  hub->onSignInSucceededWithDeviceArray(arr, Value{{"isAccountVerified", true}});
  settle();
  for (const auto& now : page->deviceList()) {
    EXPECT_NE(now, cam);  // fresh records
    EXPECT_FALSE(now->selected);
  }
  EXPECT_FALSE(d.hasAlert());
}

TEST_P(LocalRecordingSetup, ARefusedUnpairSaysSoAndKeepsTheList) {
  camera1.setConfig({{"UID", "vol-1"}, {"no", lrtest::kRouter1}});
  camera1.script("unbindsetting.cgi", 500, "refused", "text/plain");
  auto page = showPicker(LocalRecordingSelectDevice::kUnpair);
  // A copy of the list, so the comparison at the end is against the state before the tap. It
  // compares record pointers: the refused unbinding must leave the same records in the same order.
  const auto before = page->deviceList();
  auto d = drive();
  d.selectRow(page->tableView(), IndexPath::forRow(0, 0));
  settle();
  ASSERT_TRUE(d.answerAlert("apply"));
  // The loop goes on serving the connection until the alert is up, because the refusal reaches the
  // page only after the request has travelled to the camera and back.
  ASSERT_TRUE(serveCamera([&] { return d.hasAlert(); }));
  EXPECT_TRUE(alertShows(L("failed_title"), L("unpair_fail_content"), 2305));
  EXPECT_EQ(page->deviceList(), before);
}

// ---- volumes ----

TEST(LocalRecordingVolumeCell, BarShareColourTouchesAndRemainingTime) {
  // This test has no fixture, so it loads the strings itself before comparing labels with them.
  platform::reloadLocalizedStrings();
  struct Case {
    const char *total, *used, *threshold;
    double progress;
    bool selectable;
    std::string remaining;
  };
  // The remaining time follows total less used less threshold. In the third case 1048576 - 1000000
  // leaves 48576, but the threshold of 655360 brings it to -606784, hence "-0.7". The threshold
  // does not touch the bar, which stays used over total. Whether a volume can be chosen depends on
  // the total alone: the last case is overfull and can still be picked.
  const std::vector<Case> cases = {
      {"1048576", "524288", "0", 0.5, true, "0.6"},           // exactly one gigabyte can be chosen
      {"1048575", "0", "0", 0, false, "1.3"},                  // a kilobyte less cannot
      {"1048576", "1000000", "655360", 1000000 / 1048576.0, true, "-0.7"},  // more used than left: negative
      {"0", "10", "0", 1, false, "-0.0"},                      // used but no size: a full bar, not an endless one
      {"0", "0", "0", 0, false, "0.0"},                        // nothing at all: not a number, an empty bar
      {"2097152", "4194304", "0", 1, true, "-2.6"},            // more used than the size: a full bar
  };
  for (const auto& c : cases) {
    auto cell = LocalRecordingStorageVolumeTableViewCell::loadFromLayout();
    ASSERT_TRUE(cell);
    cell->setStyle(1);
    cell->setTotalSpaceInKByte(c.total, c.used, c.threshold);
    EXPECT_DOUBLE_EQ(cell->progress->progress(), c.progress) << c.total << "/" << c.used;
    EXPECT_EQ(cell->isUserInteractionEnabled(), c.selectable) << c.total;
    EXPECT_EQ(cell->remainSpace->text(), c.selectable ? "" : L("less_than_1g"));
    EXPECT_EQ(cell->volumeName->isEnabled(), c.selectable);
    EXPECT_EQ(cell->remainTime->text(), L("remain_time") + ": " + c.remaining) << c.total;
  }
}

class VolumePages : public LocalRecordingSetup {
 protected:
  // A record built by hand for the paired camera, with the same number as the simulated camera, so
  // the pages connect to it without a picker having run first.
  std::shared_ptr<LocalRecordingDevObject> cam1() const {
    return std::make_shared<LocalRecordingDevObject>("dev TC000001", lrtest::kCam1, lrtest::kRouter1, "TC-5020", "",
                                                     "B0:C5:54:00:00:01", false, 1);
  }
  // Shows the pairing page and lets the hub answer with the camera's volumes.
  std::shared_ptr<LocalRecordingStorageVolumeSelectionViewController> showPairing() {
    // The order matters. The page is shown first, then the camera's path is opened and the
    // connection attempt has to end before the account's devices are announced, which leads to the
    // volumes being read. Tests add their volumes to the camera before calling this, since the
    // read happens here.
    auto page = std::make_shared<LocalRecordingStorageVolumeSelectionViewController>();
    page->setDevObj(cam1());
    show(page);
    pathTo(lrtest::kCam1, camera1);
    EXPECT_TRUE(waitFor([&] { return !hub->isLRConnecting(); }));
    hub->didTriggerAccountDevices();
    EXPECT_TRUE(waitFor([&] {
      settle();
      // The list of recorders is optional: no value means that no answer has come yet, while an
      // empty list is an answer saying there are none. Waiting for a value therefore ends in both
      // the filled and the empty case.
      return page->arRecorders().has_value();
    }));
    return page;
  }
  // Each number is a recorder's count of volumes. {2, 0} gives TR000001 with vol-0 and vol-1, and
  // TR000002 with none. All volumes have a size of 2097152, twice the smallest size that can be
  // chosen.
  static std::vector<std::shared_ptr<Recorder>> recordersOf(std::vector<size_t> volumes) {
    std::vector<std::shared_ptr<Recorder>> out;
    for (size_t i = 0; i < volumes.size(); ++i) {
      auto r = std::make_shared<Recorder>();
      r->setKorvoNumber("TR00000" + std::to_string(i + 1));
      r->setName("TR-7000");
      for (size_t k = 0; k < volumes[i]; ++k) {
        auto v = std::make_shared<Volume>();
        v->setVolumeID("vol-" + std::to_string(k));
        v->setSize("2097152");
        r->volumes().push_back(v);
      }
      out.push_back(r);
    }
    return out;
  }
};

TEST_P(VolumePages, PairingListsTheRecordersVolumesAndNextWaitsForAPick) {
  // The two totals lie on either side of the limit: 1048576 can just be chosen and 1048575 is one
  // too small. Both volumes name the same recorder, so the page must show them as two rows of one
  // section.
  camera1.addVolume({{"no", lrtest::kRouter1}, {"UID", "vol-big"}, {"free", 48576}, {"total", 1048576}});
  camera1.addVolume({{"no", lrtest::kRouter1}, {"UID", "vol-small"}, {"free", 0}, {"total", 1048575}});
  auto page = showPairing();
  EXPECT_EQ(page->title(), L("settings"));
  auto tv = page->tableView();
  ASSERT_EQ(tv->numberOfSections(), 1);
  ASSERT_EQ(tv->numberOfRowsInSection(0), 2);
  EXPECT_EQ(page->heightForHeaderInSection(*tv, 0), 80);
  EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(0, 0)), 73);
  auto header = std::dynamic_pointer_cast<LocalRecordingStorageVolumeSectionHeader>(page->viewForHeaderInSection(*tv, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->tessaraNo->text(), lrtest::kRouter1);
  tv->layoutIfNeeded();
  auto big = std::dynamic_pointer_cast<LocalRecordingStorageVolumeTableViewCell>(
      tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  auto small = std::dynamic_pointer_cast<LocalRecordingStorageVolumeTableViewCell>(
      tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  ASSERT_TRUE(big && small);
  EXPECT_EQ(big->volumeName->text(), "vol-big");
  EXPECT_TRUE(big->isUserInteractionEnabled());
  EXPECT_FALSE(small->isUserInteractionEnabled());
  EXPECT_FALSE(big->leftCheckMark->isHidden());
  EXPECT_TRUE(big->rightCheckMark->isHidden());
  // "next" stays off until a volume is picked; the small one cannot be.
  auto next = page->rightButton();
  ASSERT_TRUE(next);
  EXPECT_EQ(titleOf(next), L("next"));
  EXPECT_FALSE(next->isEnabled());
  auto d = drive();
  // The driver has to refuse the tap because the cell takes no touches. The button is then checked
  // as well, so that a disabled cell that still passes on a pick would be found.
  EXPECT_FALSE(d.tap(small));
  settle();
  EXPECT_FALSE(page->rightButton()->isEnabled());
  ASSERT_TRUE(d.selectRow(tv, IndexPath::forRow(0, 0))) << d.lastError();
  settle();
  EXPECT_TRUE(page->rightButton()->isEnabled());
  EXPECT_EQ(big->leftCheckMark->text(), "\u2713");
  ASSERT_TRUE(d.tapBarButton(page->rightButton())) << d.lastError();
  settle(1);
  auto type = std::dynamic_pointer_cast<LocalRecordingTypeCtrler>(top());
  ASSERT_TRUE(type);
  // The pick has to arrive complete on the next page: camera, recorder and volume come from this
  // page's choice, and the pairing is already marked as enabled. The config is what the later
  // pages write to the camera.
  auto config = type->config();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->getStreamerKorvoNo(), lrtest::kCam1);
  EXPECT_EQ(config->getRecorderKorvoNo(), lrtest::kRouter1);
  EXPECT_EQ(config->getVolume()->getVolumeID(), "vol-big");
  EXPECT_TRUE(config->isEnable());
  EXPECT_EQ(config->getPolicy(), 0u);
}

TEST_P(VolumePages, RecordersWithoutVolumesAndNoRecorderAtAll) {
  auto page = std::make_shared<LocalRecordingStorageVolumeSelectionViewController>();
  page->setDevObj(cam1());
  show(page);
  auto tv = page->tableView();
  EXPECT_EQ(tv->numberOfSections(), 0);  // no answer yet
  // Two recorders, one with two volumes and one without.
  page->onRecordingDidReceiveData({262, std::any(recordersOf({2, 0})), "", 1});
  settle();
  ASSERT_EQ(tv->numberOfSections(), 2);
  EXPECT_EQ(tv->numberOfRowsInSection(0), 2);
  // A recorder without volumes still gets one row, which carries the "no storage" text and takes
  // no touches. Its section keeps a header of the usual height, so the user can see which recorder
  // is meant.
  EXPECT_EQ(tv->numberOfRowsInSection(1), 1);
  EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(0, 1)), 37);
  EXPECT_EQ(page->heightForHeaderInSection(*tv, 1), 80);
  tv->layoutIfNeeded();
  auto none = tv->cellForRowAtIndexPath(IndexPath::forRow(0, 1));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->textLabel()->text(), L("no_lr_storage"));
  EXPECT_FALSE(none->isUserInteractionEnabled());
  EXPECT_EQ(titleOf(page->rightButton()), L("next"));
  // No recorder: one row, no header, and "exit" ends the setup.
  auto setup = tessaraBaseNavigationController::create(std::make_shared<ViewController>());
  // The setup is a modal stack with a plain page at its root and the volume page pushed on top.
  // With two pages on the stack, an "exit" that merely popped one would leave the modal open, and
  // the last check would fail.
  nav->presentViewController(setup, false);
  settle(1);
  auto alone = std::make_shared<LocalRecordingStorageVolumeSelectionViewController>();
  alone->setDevObj(cam1());
  setup->pushViewController(alone, false);
  settle(1);
  alone->onRecordingDidReceiveData({262, std::any(std::vector<std::shared_ptr<Recorder>>{}), "", 1});
  auto atv = alone->tableView();
  EXPECT_EQ(atv->numberOfSections(), 1);
  EXPECT_EQ(atv->numberOfRowsInSection(0), 1);
  // With no recorder there is no number to put into a header, so its height is 0; the one row that
  // is left has a height of 44, unlike the 73 of a volume row and the 37 of the "no storage" row.
  EXPECT_EQ(alone->heightForHeaderInSection(*atv, 0), 0);
  EXPECT_EQ(alone->heightForRowAtIndexPath(*atv, IndexPath::forRow(0, 0)), 44);
  auto exitItem = alone->rightButton();
  EXPECT_EQ(titleOf(exitItem), L("exit"));
  EXPECT_TRUE(exitItem->isEnabled());
  ASSERT_TRUE(drive().tapBarButton(exitItem)) << drive().lastError();
  settle(1);
  EXPECT_FALSE(nav->presentedViewController());
}

TEST_P(VolumePages, TheTypePageOffersContinuousRecordingAndKeepsThePolicy) {
  // The test keeps its own pointer to the config it hands over, so at the end it can see whether
  // the page changed the policy in that same object.
  auto config = std::make_shared<LocalRecordingConfig>();
  config->setStreamerKorvoNo(lrtest::kCam1);
  auto page = std::make_shared<LocalRecordingTypeCtrler>();
  page->setConfig(config);
  page->setDevObj(cam1());
  show(page);
  EXPECT_EQ(page->title(), L("recording_type"));
  auto tv = page->tableView();
  tv->layoutIfNeeded();
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->textLabel()->text(),
            "\u2713 " + L("continuous_recording"));
  // Another type is set first, so that the tap on row 0 has something to change. The unmarked row
  // begins with a wide space in place of the check mark, which keeps the text at the same
  // position.
  page->setSelectedRecordingType(1);
  tv->reloadData();
  tv->layoutIfNeeded();
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->textLabel()->text(),
            "\u2001 " + L("continuous_recording"));
  ASSERT_TRUE(drive().selectRow(tv, IndexPath::forRow(0, 0)));
  EXPECT_EQ(page->selectedRecordingType(), 0);
  ASSERT_TRUE(drive().tapBarButton(page->navigationItem().rightBarButtonItem()));
  settle(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<EventTriggerSettingTableViewController>(top()));
  EXPECT_EQ(config->getPolicy(), 0u);
}

// ---- event triggers ----

// The trigger page with the hub's camera commands answered here: the configuration the hub holds
// for the camera (none: the page asks the camera) and whether a snapshot request is taken.
class TriggerPage : public LocalRecordingSetup {
 protected:
  void SetUp() override {
    LocalRecordingSetup::SetUp();
    // All camera commands of the page end here and not at a real handler. Each name is recorded
    // before it is answered, so a test can count asks that get no useful answer. Commands other
    // than the two named ones are answered with false, and `known` and `snapshotTaken` are read at
    // each call, so a test can change them midway.
    hub->cameraHandler()->setCommandSeam([this](std::string_view op, const std::string&, const Value&) -> Value {
      ops.emplace_back(op);
      if (op == "camGetConfigure:") return known;
      if (op == "camGetSnapshot:") return snapshotTaken;
      return false;
    });
  }
  std::shared_ptr<LocalRecordingDevObject> cam1() const {
    // Named like another model, whose features differ from its own model's.
    return std::make_shared<LocalRecordingDevObject>("TC300", lrtest::kCam1, lrtest::kRouter1, "TC-5020", "",
                                                     "B0:C5:54:00:00:01", false, 1);
  }
  // The config decides the road: with null the page stands alone and shows no "done", with a
  // pairing it is the last step of the setup and does. Both the record and the config are set
  // before the page is shown.
  std::shared_ptr<EventTriggerSettingTableViewController> showTriggers(std::shared_ptr<LocalRecordingConfig> config) {
    auto page = EventTriggerSettingTableViewController::init();
    page->setDevObj(cam1());
    page->setConfig(std::move(config));
    show(page);
    return page;
  }
  std::vector<std::string> rows(EventTriggerSettingTableViewController& page) {
    std::vector<std::string> out;
    auto tv = page.tableView();
    // Cells exist after layout, so it runs before the rows are read. An empty result means a
    // section without rows, which is a valid state for a camera with none of the three groups.
    tv->layoutIfNeeded();
    for (int64_t r = 0; r < tv->numberOfRowsInSection(0); ++r)
      out.push_back(tv->cellForRowAtIndexPath(IndexPath::forRow(r, 0))->textLabel()->text());
    return out;
  }
  void event(int64_t code) {
    // The event enters through the hub's own entry point under the camera's number, so it takes
    // the same way to the page as one sent by the camera.
    hub->didTSIEvent(lrtest::kCam1, code, "", 2, Value::object());
    settle();
  }
  // A complete pairing as the earlier pages would hand it over. Its values come back in the test
  // of "done": volume "vol-1", the recorder's number, and the full policy 0, which the camera
  // receives as "overwrite" of "0".
  static std::shared_ptr<LocalRecordingConfig> pairing() {
    auto c = std::make_shared<LocalRecordingConfig>();
    c->setStreamerKorvoNo(lrtest::kCam1);
    c->setRecorderKorvoNo(lrtest::kRouter1);
    c->setIsEnable(true);
    c->getVolume()->setVolumeID("vol-1");
    c->getVolume()->setFullPolicy(0);
    return c;
  }

  // An empty object stands for a hub that holds nothing for the camera, which is what makes the
  // page connect and ask the camera itself.
  Value known = Value::object();
  bool snapshotTaken = true;
  std::vector<std::string> ops;
};

TEST_P(TriggerPage, RowsFollowTheCamerasGroupsInAFixedOrder) {
  struct Case {
    Value config;
    std::vector<std::string> rows;
  };
  // The first case names the thermal group first, yet the rows are expected as motion, sound,
  // temperature. A group gets its row by being present and not by being switched on: "Enable" is
  // "0" there. The last case has a group without a row of its own and leaves the table empty.
  const std::vector<Case> cases = {
      {Value{{"Thermal_Detect_Config", {{"Enable", "0"}}}, {"SD", {{"SoundDetection_Status", "1"}}}, {"MD", {{"MotionDetection_Status", "1"}}}},
       {L("motion_detection_title"), L("sound_detection_title"), L("temperature_detection_title")}},
      {Value{{"SD", {{"SoundDetection_Status", "1"}}}}, {L("sound_detection_title")}},
      {Value{{"LED", {{"LED_Status", "1"}}}}, {}},
  };
  for (const auto& c : cases) {
    known = c.config;
    auto page = showTriggers(nullptr);
    EXPECT_EQ(page->title(), L("event_trigger"));
    EXPECT_EQ(rows(*page), c.rows) << c.config.dump();
    // The footer explains, with or without rows; there is no "done" off the setup road.
    auto footer = page->viewForFooterInSection(*page->tableView(), 0);
    ASSERT_TRUE(footer);
    EXPECT_TRUE(drive().findByText(L("event_trigger_description"), footer));
    EXPECT_FALSE(page->navigationItem().rightBarButtonItem());
    EXPECT_EQ(asked(lrtest::kCam1), 0u);  // the hub's configuration was enough
  }
}

TEST_P(TriggerPage, WithoutAConfigurationItAsksTheCameraAndShowsFailuresUntilARefreshIsAnswered) {
  known = Value::object();
  auto page = showTriggers(pairing());
  // Counts the feature asks in the recorded commands. The count is taken anew at each call, so the
  // same helper tells the first ask from the one that follows the refresh.
  auto configAsks = [&] { return std::count(ops.begin(), ops.end(), "camGetFeatureConfigure:"); };
  ASSERT_TRUE(serveCamera([&] { return configAsks() == 1; }));
  EXPECT_TRUE(rows(*page).empty());
  ASSERT_TRUE(page->navigationItem().rightBarButtonItem());  // "done" on the setup road
  // Both failure codes must bring up the same sheet. They come one after the other without a
  // refresh between them, so the second also shows that a sheet already on view stays usable.
  for (int64_t failure : {1294, 1295}) {
    event(failure);
    ASSERT_TRUE(page->failedView());
    EXPECT_FALSE(page->failedView()->isHidden()) << failure;
    EXPECT_TRUE(drive().findByText(L("local_recording_disconnect_to_camera"), page->failedView()));
  }
  const auto sheet = page->failedView();
  // Refresh asks the camera again.
  const size_t before = asked(lrtest::kCam1);
  // After a failure the right bar button is the refresh button, in the place where "done" was. The
  // count taken before the tap goes to serveCamera, so the connection that is answered is the new
  // one.
  ASSERT_TRUE(drive().tapBarButton(page->navigationItem().rightBarButtonItem())) << drive().lastError();
  ASSERT_TRUE(serveCamera([&] { return configAsks() == 2; }, before));
  // A notice while it is not done shows the progress; done hides it and the sheet, and parses.
  event(1297);
  // The configuration has to be in place before the closing event, because the page reads it from
  // the hub when that event arrives; the event itself carries no data.
  known = Value{{"MD", {{"MotionDetection_Status", "1"}}}};
  event(1298);
  EXPECT_TRUE(page->isConfigDone());
  EXPECT_EQ(page->failedView(), sheet);  // one sheet, shown and hidden
  EXPECT_TRUE(sheet->isHidden());
  // The setup road's "done" is back in the refresh button's place, so the pairing can be finished.
  auto right = page->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(right && right->customView());
  EXPECT_EQ(right->customView()->testId(), "lr-trigger-done");
  // The depth of the progress display is noted once the configuration is complete. The later
  // notice must leave it unchanged, since no second closing event would come to take the display
  // down again.
  const int32_t huds = hub->iProgressHUDStackCount();
  EXPECT_EQ(rows(*page), std::vector<std::string>{L("motion_detection_title")});
  // A notice after done shows nothing.
  event(1297);
  EXPECT_EQ(hub->iProgressHUDStackCount(), huds);
}

// The camera's "done" does not wait for its temperature read: that group's answer may come after
// it, and its row with it.
TEST_P(TriggerPage, AGroupAnsweredAfterTheDoneAddsItsRow) {
  known = Value::object();
  auto page = showTriggers(pairing());
  ASSERT_TRUE(serveCamera([&] { return std::count(ops.begin(), ops.end(), "camGetFeatureConfigure:") == 1; }));
  // Two of the three groups are known when the camera reports that it is done, so the page settles
  // on two rows first. Sound has the status "0" and is listed all the same.
  known = Value{{"MD", {{"MotionDetection_Status", "1"}}}, {"SD", {{"SoundDetection_Status", "0"}}}};
  event(1297);
  event(1298);
  EXPECT_EQ(rows(*page), (std::vector<std::string>{L("motion_detection_title"), L("sound_detection_title")}));
  const int32_t huds = hub->iProgressHUDStackCount();
  // The late group is added to what the hub holds, and the notice that follows makes the page read
  // it again. The third row must appear while the page stays done and no progress display is
  // opened.
  known["Thermal_Detect_Config"] = Value{{"enable", "no"}};
  event(1297);
  EXPECT_EQ(rows(*page), (std::vector<std::string>{L("motion_detection_title"), L("sound_detection_title"),
                                                   L("temperature_detection_title")}));
  EXPECT_EQ(hub->iProgressHUDStackCount(), huds);
  EXPECT_TRUE(page->isConfigDone());
}

TEST_P(TriggerPage, DetectionPagesGetTheFeaturesOfTheCamerasModelAndARefusedSnapshotOpensNothing) {
  // Two groups give two rows with different roads: row 0 needs a snapshot before its page can
  // open, row 1 opens its page at once.
  known = Value{{"MD", {{"MotionDetection_Status", "1"}}}, {"SD", {{"SoundDetection_Status", "0"}}}};
  auto page = showTriggers(nullptr);
  // Motion needs the camera's snapshot; a request the hub does not take opens nothing.
  drive().selectRow(page->tableView(), IndexPath::forRow(0, 0));
  settle(1);
  EXPECT_EQ(top(), page);
  EXPECT_FALSE(drive().hasAlert());
  // Sound: its page at once, with the camera's dictionary and settings record.
  drive().selectRow(page->tableView(), IndexPath::forRow(1, 0));
  settle(1);
  auto sound = std::dynamic_pointer_cast<StandInCameraSettingGroup>(top());
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->className(), "IPCamSetting_SDRootVC");
  const Value info = sound->pageArguments().value("infoDict", Value::object());
  EXPECT_EQ(platform::stringValue(info, "korvono"), lrtest::kCam1);
  EXPECT_EQ(platform::stringValue(info, "name"), "TC300");
  std::vector<std::string> features;
  for (const auto& f : info.value("feature", Value::array())) features.push_back(f.get<std::string>());
  // The features must be those of the model TC-5020. The record is named "TC300", like another
  // model, so a lookup by name in place of the model would give a different list and fail here.
  EXPECT_EQ(features, hub->getModelFeature("TC-5020", ""));
  EXPECT_EQ(info["device_feature"], info["feature"]);
  ASSERT_TRUE(sound->settingData());
  EXPECT_TRUE(sound->settingData()->SD_isSetting);
}

TEST_P(TriggerPage, DoneRefusedByTheCameraAsksToTryAgain) {
  known = Value{{"MD", {{"MotionDetection_Status", "1"}}}};
  // The camera is told to refuse the write, so the connection itself works and the failure comes
  // from the answer. The alert has a tag of its own, 2376, unlike the plain failure notes with
  // 2305.
  camera1.script("setconf.cgi", 500, "refused", "text/plain");
  auto page = showTriggers(pairing());
  auto d = drive();
  ASSERT_TRUE(d.tapBarButton(page->navigationItem().rightBarButtonItem())) << d.lastError();
  ASSERT_TRUE(serveCamera([&] { return d.hasAlert(); }));
  EXPECT_TRUE(alertShows(L("failed_title"), L("connection_failed_retry"), 2376));
  EXPECT_EQ(top(), page);
}

TEST_P(TriggerPage, WithNobodySignedInThePairingSendsNoMail) {
  known = Value{{"MD", {{"MotionDetection_Status", "1"}}}};
  // A former user's name is still stored: it must not receive this camera's mail.
  platform::UserDefaults::standard().setObject("username", "former@example.com");
  auto page = showTriggers(pairing());
  // The answer for the written pairing is handed to the page directly, so the test starts where
  // the mail service would be turned on. With nobody signed in, the page has to stop there with an
  // alert, and the hub must have no command running.
  page->onRecordingDidReceiveData({256, {}, "", 1});
  settle();
  EXPECT_TRUE(alertShows(L("failed_title"), L("lr_email_no_signed_in_account"), 2305));
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  EXPECT_EQ(top(), page);
}

// The same page on a signed-in account whose cloud is the simulator.
class TriggerDone : public TriggerPage {
 protected:
  // The steps depend on each other. The edition scope and the clean account come before the base
  // setup, so that the hub starts under them. The cloud is attached once the hub exists, and its
  // replies are scripted before the sign-in asks for them.
  void SetUp() override {
    edition.emplace();
    tessara::testing::clearStoredAccount();
    TriggerPage::SetUp();
    rest = std::make_unique<tessara::testing::TestCloud>("lrsetup", "wwwapi.cloud.test");
    peer = rest->peer.get();
    rest->connect(*hub->tsi());
    scriptAccount();
    auto account = std::make_shared<AccountScreen>();
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", account);
    ASSERT_TRUE(waitFor([&] { return !account->events.empty(); }));
    // The account screen must have received exactly one event, the 0x100 this test expects for a
    // sign-in. Any other or further event would mean the account is not in the state the tests
    // rely on.
    ASSERT_EQ(account->events, std::vector<uint64_t>{0x100});
    // The sign-in reply lists one camera. The standard list replaces it afterwards, so these tests
    // work with the same cameras as the other fixtures.
    setList(standardCloudList());
    known = Value{{"MD", {{"MotionDetection_Status", "1"}}}};
  }
  void TearDown() override {
    // Roughly the reverse of the setup: the base fixture goes first, while the cloud is still
    // there. `peer` is cleared before `rest` is reset because it points into the cloud object and
    // would otherwise dangle.
    TriggerPage::TearDown();
    peer = nullptr;
    rest.reset();
    tessara::testing::clearStoredAccount();
    edition.reset();
  }
  void scriptAccount() {
    using tessara::peers::CloudRestPeer;
    // Three replies belong together: the user, the list of the account's devices, and the details
    // for the device in that list. The number TC000001 appears in both device replies and is also
    // the simulated camera's, which ties the account to it.
    peer->script("/me/user/info", {CloudRestPeer::ReplyKind::Json, 200,
                                   R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200,
                                     R"({"data": [{"tessara_id": "TC000001", "mac": "B0:C5:54:00:00:01"}]})"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "TC000001", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Front door"}]})"});
  }
  // The body of the last request that set a device's services.
  std::string servicesPosted() const {
    // Runs through all requests and keeps the latest match, so earlier ones are overwritten. It
    // returns an empty string when none matched, and the caller's search for the camera's number
    // then fails and prints that empty body.
    std::string body;
    for (const auto& r : peer->requests())
      if (r.method == "POST" && r.body.find("\"email\"") != std::string::npos) body = r.body;
    return body;
  }

  std::optional<tessara::testing::LiteEditionScope> edition;
  std::unique_ptr<tessara::testing::TestCloud> rest;
  // Not owned: it is taken from `rest` in SetUp and valid as long as that object lives.
  tessara::peers::CloudRestPeer* peer = nullptr;
};

TEST_P(TriggerDone, DoneWritesThePairingTurnsOnMailForTheSignedInAccountAndEndsOnTheTabBar) {
  // Another user's name is left in the defaults on purpose. The request must carry the signed-in
  // account's address, and the check further down makes sure the stored name does not appear in
  // it.
  platform::UserDefaults::standard().setObject("username", "former@example.com");
  auto page = showTriggers(pairing());
  auto d = drive();
  ASSERT_TRUE(d.tapBarButton(page->navigationItem().rightBarButtonItem())) << d.lastError();
  ASSERT_TRUE(serveCamera([&] { return camera1.config().contains("UID"); }));
  // A copy of the camera's config, taken after the wait. It is compared with what pairing() put
  // in, so each value is followed from the config object to the camera.
  const Value held = camera1.config();
  EXPECT_EQ(held.value("UID", ""), "vol-1");
  EXPECT_EQ(held.value("no", ""), lrtest::kRouter1);
  EXPECT_EQ(held.value("overwrite", ""), "0");
  EXPECT_EQ(platform::stringValue(held, "enable"), "1") << held.dump();
  // The camera applies it for 20 s; then the mail service goes to the cloud.
  scriptAccount();
  peer->script("/me/user/services", {tessara::peers::CloudRestPeer::ReplyKind::Json, 200,
                                     R"({"data": {"list": []}})"});
  scriptAccount();
  // The camera holds the config before its answer reaches the hub, which starts the wait then.
  ASSERT_TRUE(waitFor([&] { return hub->isWaitingForServiceChange(); }));
  // One second more than the 20 the camera needs, which puts the clock safely past the end of the
  // wait and lets the page go on to the mail service.
  advance(21);
  ASSERT_TRUE(waitFor(
      [&] {
        settle();
        return std::dynamic_pointer_cast<LocalRecordingSuccessViewController>(top()) != nullptr;
      },
      std::chrono::seconds(30)))
      << (top() ? top()->className() : "") << " " << servicesPosted();
  const std::string body = servicesPosted();
  EXPECT_NE(body.find(lrtest::kCam1), std::string::npos) << body;
  EXPECT_NE(body.find("user@example.com"), std::string::npos) << body;
  EXPECT_EQ(body.find("former@example.com"), std::string::npos) << body;
  auto success = std::dynamic_pointer_cast<LocalRecordingSuccessViewController>(top());
  // The pairing is complete at this point, so the success page must not offer a way back into the
  // setup; its button is the way on, to the recording tabs.
  EXPECT_TRUE(success->navigationItem().hidesBackButton());
  ASSERT_TRUE(d.tap(success->fullButton())) << d.lastError();
  settle(1);
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(top());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->getRecordingType(), 1u);
  EXPECT_FALSE(tabs->isRecover());
}

TEST_P(TriggerDone, MotionWaitsForTheCamerasSnapshotThenOpensItsPageWithTheModelsFeatures) {
  auto page = showTriggers(nullptr);
  // The depth before the tap is the reference for two checks: it must be higher while the page
  // waits for the picture and the same again once the motion page is open, so the progress display
  // is closed as often as it was opened.
  const int32_t huds = hub->iProgressHUDStackCount();
  ASSERT_TRUE(drive().selectRow(page->tableView(), IndexPath::forRow(0, 0))) << drive().lastError();
  settle(1);
  // The account lists the camera, so the hub takes the request; the page waits for the picture.
  EXPECT_EQ(top(), page);
  EXPECT_GT(hub->iProgressHUDStackCount(), huds);
  // A small real JPEG from the camera peer, 32 by 24. The peer returns it as a string and the hub
  // takes bytes, hence the copy into a vector.
  const std::string jpegText = tessara::peers::camera::makeJpeg(32, 24, 1);
  const std::vector<uint8_t> jpeg(jpegText.begin(), jpegText.end());
  hub->didTSISnapshot(lrtest::kCam1, jpeg, Value());
  settle(1);
  auto motion = std::dynamic_pointer_cast<StandInCameraSettingGroup>(top());
  ASSERT_TRUE(motion) << (top() ? top()->className() : "");
  EXPECT_EQ(motion->className(), "IPCamSetting_MDRootVC");
  EXPECT_EQ(hub->iProgressHUDStackCount(), huds);
  const Value info = motion->pageArguments().value("infoDict", Value::object());
  EXPECT_EQ(platform::stringValue(info, "korvono"), lrtest::kCam1);
  std::vector<std::string> features;
  for (const auto& f : info.value("feature", Value::array())) features.push_back(f.get<std::string>());
  EXPECT_EQ(features, hub->getModelFeature("TC-5020", ""));
  ASSERT_TRUE(motion->settingData());
  EXPECT_TRUE(motion->settingData()->MD_isSetting);
  const auto& calls = motion->calls();
  // The picture has to be handed on to the motion page and not just serve as the signal to open
  // it.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "setSnapshotImage"), calls.end());
  // A later picture of the camera opens no second page.
  hub->didTSISnapshot(lrtest::kCam1, jpeg, Value());
  settle(1);
  EXPECT_EQ(top(), motion);
}

TEST_P(TriggerDone, ARefusedMailServiceShowsItsMessage) {
  auto page = showTriggers(pairing());
  // The refusal is given to the page directly as the cloud's answer. The alert must show the text
  // that came with it under an empty title, and the page must stay so the user can try again.
  page->onTessaraAccountDidReceiveData({270, "the service is busy", {}});
  settle();
  EXPECT_TRUE(alertShows("", "the service is busy", 2305));
  EXPECT_EQ(top(), page);
}

// ---- storage settings and the storage-full page ----

class StorageSettings : public TriggerPage {
 protected:
  // The settings page of the paired camera, with its volumes and its pairing from the camera.
  std::shared_ptr<LocalRecordingStorageSettingVolumeSelectionViewController> showSettings() {
    // Volume and pairing are placed at the camera before the page is shown, because the page reads
    // both from there. The "overwrite" value of "1" becomes the full policy 1, which the page
    // shows as "stop_recording".
    camera1.addVolume({{"no", lrtest::kRouter1}, {"UID", "vol-1"}, {"free", 1048576}, {"total", 4194304}});
    camera1.setConfig({{"UID", "vol-1"}, {"no", lrtest::kRouter1}, {"overwrite", "1"}, {"enable", "1"}, {"policy", "0"}});
    auto page = std::make_shared<LocalRecordingStorageSettingVolumeSelectionViewController>();
    page->setDevObj(cam1());
    show(page);
    pathTo(lrtest::kCam1, camera1);
    EXPECT_TRUE(waitFor([&] { return !hub->isLRConnecting(); }));
    // The first connection attempt has ended by now. Its asks are counted here and left out, so
    // serveCamera answers the ask that follows the announced devices, and the wait ends when the
    // page has its config.
    const size_t before = asked(lrtest::kCam1);
    hub->didTriggerAccountDevices();
    EXPECT_TRUE(serveCamera([&] { return page->config() != nullptr; }, before));
    return page;
  }
  std::string policyRow(LocalRecordingStorageSettingVolumeSelectionViewController& page) {
    auto tv = page.tableView();
    tv->layoutIfNeeded();
    // Row 0 is the volume and row 1 the policy, whose value stands in the detail label. A missing
    // cell or label gives an empty string, which fails a comparison instead of crashing the test.
    auto cell = tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : "";
  }
  std::shared_ptr<LocalRecordingStorageFullSolutionCtrler> openPolicy(
      LocalRecordingStorageSettingVolumeSelectionViewController& page) {
    EXPECT_TRUE(drive().selectRow(page.tableView(), IndexPath::forRow(1, 0))) << drive().lastError();
    settle(1);
    // Null when the tap opened some other page, or none; each caller asserts the result before
    // using it.
    return std::dynamic_pointer_cast<LocalRecordingStorageFullSolutionCtrler>(top());
  }
};

TEST_P(StorageSettings, ShowsTheRecorderVolumeAndPolicyAndAppliesAChangeAtTheCamera) {
  auto page = showSettings();
  ASSERT_TRUE(page->config());
  EXPECT_EQ(page->title(), L("recording_policy"));
  auto tv = page->tableView();
  ASSERT_EQ(tv->numberOfSections(), 1);
  ASSERT_EQ(tv->numberOfRowsInSection(0), 2);
  EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(0, 0)), 73);
  EXPECT_EQ(page->heightForRowAtIndexPath(*tv, IndexPath::forRow(1, 0)), 44);
  auto header = std::dynamic_pointer_cast<LocalRecordingStorageVolumeSectionHeader>(page->viewForHeaderInSection(*tv, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->tessaraNo->text(), lrtest::kRouter1);
  EXPECT_EQ(policyRow(*page), L("stop_recording"));
  auto policy = openPolicy(*page);
  ASSERT_TRUE(policy);
  auto ptv = policy->tableView();
  ptv->layoutIfNeeded();
  EXPECT_EQ(ptv->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->textLabel()->text(), "\u2713 " + L("stop_recording"));
  EXPECT_EQ(ptv->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->textLabel()->text(),
            "\u2001 " + L("continue_and_overwrite"));
  // The marked row again: no change, no panel.
  drive().selectRow(ptv, IndexPath::forRow(1, 0));
  settle(1);
  EXPECT_FALSE(policy->controlPanel()->isShow());
  ASSERT_TRUE(drive().selectRow(ptv, IndexPath::forRow(0, 0)));
  settle(1);
  // The panel appears with the first real change. Row 0 stands for policy 0 and the camera has
  // policy 1, so this tap differs from the marked row, unlike the one before it.
  EXPECT_TRUE(policy->controlPanel()->isShow());
  ASSERT_EQ(policy->controlPanel()->buttons().size(), 2u);
  const size_t before = asked(lrtest::kCam1);
  ASSERT_TRUE(drive().tap(policy->controlPanel()->buttons()[1])) << drive().lastError();  // apply
  // The choice of row 0 must reach the camera as "overwrite" of "0". The asks made before the tap
  // are left out, so the connection that is served belongs to this apply.
  ASSERT_TRUE(serveCamera([&] { return camera1.config().value("overwrite", "") == "0"; }, before))
      << camera1.config().dump();
  // Not yet confirmed: the settings still show the policy the camera had.
  EXPECT_EQ(page->config()->getVolume()->fullPolicy(), 1u);
  ASSERT_TRUE(waitFor([&] { return hub->isWaitingForServiceChange(); }));
  advance(21);
  // The policy page leaves by itself once the wait is over; the test does not press back. After
  // that the settings page must show the new policy both in its config and in its row.
  ASSERT_TRUE(waitFor([&] {
    settle(1);
    return top() == page;
  }));
  EXPECT_EQ(page->config()->getVolume()->fullPolicy(), 0u);
  EXPECT_EQ(policyRow(*page), L("continue_and_overwrite"));
}

TEST_P(StorageSettings, AFailedApplyShowsTheSheetAndKeepsTheOldPolicy) {
  auto page = showSettings();
  ASSERT_TRUE(page->config());
  auto policy = openPolicy(*page);
  ASSERT_TRUE(policy);
  // The refusal is scripted after the settings were read, so just the write fails. The old policy
  // 1 must then survive in the settings' config, although the policy page still has the new choice
  // selected.
  camera1.script("setconf.cgi", 500, "refused", "text/plain");
  drive().selectRow(policy->tableView(), IndexPath::forRow(0, 0));
  settle(1);
  const size_t before = asked(lrtest::kCam1);
  ASSERT_TRUE(drive().tap(policy->controlPanel()->buttons()[1]));
  ASSERT_TRUE(serveCamera([&] { return !policy->failedViews().empty(); }, before));
  EXPECT_EQ(top(), policy);
  EXPECT_EQ(page->config()->getVolume()->fullPolicy(), 1u);
  // Leaving without a successful refresh: the settings show what the camera has.
  ASSERT_TRUE(drive().tapBarButton(policy->navigationItem().leftBarButtonItem()));
  settle();
  // The choice was not applied, so leaving asks for confirmation here too. OK drops it, and the
  // row shows the camera's own policy again.
  ASSERT_TRUE(drive().answerAlert("UI_BTN_OK")) << drive().lastError();
  settle(1);
  EXPECT_EQ(top(), page);
  EXPECT_EQ(policyRow(*page), L("stop_recording"));
}

TEST_P(StorageSettings, BackWithAnUnappliedChangeAsksFirst) {
  auto page = showSettings();
  ASSERT_TRUE(page->config());
  auto policy = openPolicy(*page);
  ASSERT_TRUE(policy);
  drive().selectRow(policy->tableView(), IndexPath::forRow(0, 0));
  settle(1);
  auto d = drive();
  ASSERT_TRUE(d.tapBarButton(policy->navigationItem().leftBarButtonItem()));
  settle();
  EXPECT_TRUE(alertShows("", L("IPCAMSETTING_MSG_CANCEL_APPLY"), 2309));
  // Cancel keeps the page and the choice; the panel goes.
  ASSERT_TRUE(d.answerAlert("UI_BTN_CANCEL")) << d.lastError();
  settle(1);
  EXPECT_EQ(top(), policy);
  // Cancel takes back the leaving, not the choice: policy 0 is still selected although the panel
  // has gone.
  EXPECT_EQ(policy->solutionType(), 0u);
  EXPECT_FALSE(policy->controlPanel()->isShow());
  // OK discards it and leaves; nothing reached the camera.
  ASSERT_TRUE(d.tapBarButton(policy->navigationItem().leftBarButtonItem()));
  settle();
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
  settle(1);
  EXPECT_EQ(top(), page);
  // Counts the writes at the camera itself. Zero shows that neither the choice nor the two answers
  // to the alert sent anything.
  EXPECT_EQ(camera1.requestCount("setconf.cgi"), 0u);
  EXPECT_EQ(policyRow(*page), L("stop_recording"));
}

TEST_P(StorageSettings, WithoutAConfigurationThePageOnlyChoosesAThreshold) {
  // The callback would store what it is told. -1 is no possible choice, so finding it unchanged at
  // the end shows that picking a row does not call back by itself.
  int told = -1;
  // The thresholds count from 1 while the rows count from 0: the start value 2 marks row 1, and
  // tapping row 3 gives 4. With no config there is also no control panel and nothing to send to a
  // camera.
  auto page = LocalRecordingStorageFullSolutionCtrler::initWithConfig(nullptr, 2, [&](uint64_t c) { told = static_cast<int>(c); });
  show(page);
  auto tv = page->tableView();
  ASSERT_EQ(tv->numberOfRowsInSection(0), 4);
  EXPECT_EQ(page->titleForFooterInSection(*tv, 0).value_or(""), L("LR_STORAGE_FULL_SOLUTION_DESCRIPTION"));
  tv->layoutIfNeeded();
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->accessoryType(), TableViewCellAccessory::Checkmark);
  ASSERT_TRUE(drive().selectRow(tv, IndexPath::forRow(3, 0)));
  settle(1);
  EXPECT_EQ(page->solutionType(), 4u);
  tv->layoutIfNeeded();
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(3, 0))->accessoryType(), TableViewCellAccessory::Checkmark);
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->accessoryType(), TableViewCellAccessory::None);
  EXPECT_FALSE(page->controlPanel());
  EXPECT_EQ(camera1.requestCount("setconf.cgi"), 0u);
  EXPECT_EQ(asked(lrtest::kCam1), 0u);
  EXPECT_EQ(told, -1);
}

TEST_P(StorageSettings, AFailedReadCoversThePageUntilARefreshAnswers) {
  auto page = std::make_shared<LocalRecordingStorageSettingVolumeSelectionViewController>();
  page->setDevObj(cam1());
  show(page);
  // The page's own connection is served to its end first, so that its outcome does not arrive in
  // the middle of the failure the test reports next.
  ASSERT_TRUE(serveCamera([&] { return !hub->isLRConnecting(); }));
  page->onRecordingDidReceiveData({259, {}, "", 1});
  settle();
  ASSERT_EQ(page->failedViews().size(), 1u);
  auto sheet = page->failedViews()[0];
  // The last subview is drawn on top, so this shows the sheet covering the page. The final check
  // uses the same rule in reverse: after an answer the table must be the last one again.
  EXPECT_EQ(page->view()->subviews().back(), sheet);
  const size_t before = asked(lrtest::kCam1);
  // The failure comes from the test, not through the hub: the hub's own answer would close its
  // progress display, which covers the bar until then.
  hub->forceCloseProgressHUD();
  settle(1);
  auto d = drive();
  ASSERT_TRUE(d.tapBarButton(page->navigationItem().rightBarButtonItem())) << d.lastError();
  ASSERT_TRUE(waitFor([&] { return asked(lrtest::kCam1) > before; }));
  // An answer without recorders still counts as a successful read, so it is enough to bring the
  // table back in front of the sheet.
  page->onRecordingDidReceiveData({262, std::any(std::vector<std::shared_ptr<Recorder>>{}), "", 1});
  settle();
  EXPECT_EQ(page->view()->subviews().back(), page->tableView());
}

// Each suite runs twice, with false as phone and true as tablet, and the lambda turns the value
// into the end of the test's name. gtest does not carry an instantiation over to derived fixtures,
// so each fixture below needs its own; a new one without it would not run its tests.
INSTANTIATE_TEST_SUITE_P(Idioms, LocalRecordingSetup, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, VolumePages, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, TriggerPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, TriggerDone, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, StorageSettings, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
