// The motion and sound detection forms, the active area page and the sound level page on a hub
// without devices: the rows by the camera's features and recording support, the switches and what
// they leave in the record, a refused request, the active area scripted with a finger for each
// camera family, the sound form's wait for its answers, and the level chart with its marker. What
// reaches a camera is in the home-network tests.
#include <set>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/CameraSettings/IPCamSetting_MDActiveArea.h"
#include "Classes/CameraSettings/IPCamSetting_SDThredsholdVC.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Utility/myUIString.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;
using platform::ui::Point;

// Builds the camera dictionary that the pages take as their infoDict. The two lists are separate
// inputs: the record row looks at both, while the active area page is given its camera family in
// the second list alone. The id "T1" matches the one in answer(), and the hub has no such device,
// so requests for it are refused.
Value device(std::vector<std::string> feature, std::vector<std::string> deviceFeature) {
  Value f = Value::array(), d = Value::array();
  for (auto& s : feature) f.push_back(s);
  for (auto& s : deviceFeature) d.push_back(s);
  return Value{{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}, {"feature", f}, {"device_feature", d}};
}

// Baseline that the tests vary field by field: all three groups present, both detections on,
// neither recording flag set. The 25-character mask fits only the family with one digit per cell,
// so tests for the other families replace it.
IPCamSettingData record() {
  IPCamSettingData r;
  r.MD_isSetting = r.SD_isSetting = r.recorder_isSetting = true;
  r.MD_status = true;
  r.MD_sensitivity = "55";
  r.MD_mask = std::string(25, '0');
  r.MD_supportRecording = r.SD_supportRecording = true;
  r.SD_status = true;
  r.SD_DB = 65;
  return r;
}

// Keeps each hand-back as a pair of sensitivity and mask, in order, so a test can check both the
// values and that leaving the page reported exactly once.
struct MDListener : MDSettingDelegate {
  std::vector<std::pair<std::string, std::string>> calls;
  void updateSensitivity(const std::string& s, const std::string& m) override { calls.emplace_back(s, m); }
};
struct SDListener : SDSettingDelegate {
  std::vector<int32_t> levels;
  void updateThredshold(int32_t level) override { levels.push_back(level); }
};
// Stands in for the settings root and collects the configurations passed up to it, which shows how
// many answers a form really adopted.
struct Root : IPCamSettingDelegate {
  std::vector<Value> configs;
  void updateUserSetting(const Value& c) override { configs.push_back(c); }
};

class DetectionPages : public HubOnIdiom {
 protected:
  void SetUp() override {
    HubOnIdiom::SetUp();
    registerCameraSettingsPages();
  }
  // When the hub has a root controller, the pages live in the content side of its split view;
  // otherwise they go on the hub's main navigation controller. Tests go through this method so
  // that one body serves both idioms.
  std::shared_ptr<platform::ui::NavigationController> nav() {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // Opens a page by its registered name. Returns null after a failed expectation, so callers must
  // assert the result before using it. The arguments and the record are set before the push, and
  // the record is copied, so changing r afterwards does not reach the page.
  template <class Page>
  std::shared_ptr<Page> push(const std::string& name, const Value& dict, const IPCamSettingData& r) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setPageArguments(Value{{"infoDict", dict}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(r));
    // A person comes here from the live page's Menu in its bar, so the bar shows (this hub's phone
    // root, the sign-in tab, hid it).
    nav()->setNavigationBarHidden(false);
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // Runs what is ready, moves the run loop on by a second for timers and animations, then lays
  // out. Layout comes last because the work before it can change views, and the tests read frames
  // and button lists right afterwards.
  void settle() {
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
  }
  // Returns a marker text when no alert is up, so a test can compare the result in both situations
  // without first asking whether there is one.
  std::string alertMessage() {
    platform::ui::testing::Driver d(window);
    return d.hasAlert() ? d.alertMessage() : std::string("<none>");
  }
  // Builds a camera answer for handing straight to a page. The event number goes both into the
  // field and into the data, and the payload under "Others". The code stays 0 except where a test
  // wants a configuration error.
  static CameraResponseData answer(uint64_t event, const Value& others, const Value& code = 0) {
    CameraResponseData d;
    d.event = event;
    d.data = Value{{"Device_ID", "T1"}, {"TSI Event", event}, {"TSI Error Code", code}, {"TSI Connect Type", 1},
                   {"Others", others}};
    return d;
  }
  // Empties the queue before dismissing the alert on screen, so that no waiting alert takes its
  // place, then resets the shared alert object. Needed between the cases of a loop, or the next
  // alertMessage() could read the previous case's text.
  void closeAlerts() {
    auto p = myUIString::sharedInstance();
    p->discardQueuedAlerts();
    platform::ui::Application::shared().dismissAllAlerts();
    p->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
  }
  // Reduces the rows to their keys in display order, so comparing two lists checks the order as
  // well as the presence of rows.
  std::vector<std::string> keys(const IPCamSetting_DetectionRoot::Rows& rows) {
    std::vector<std::string> out;
    for (auto& [k, v] : rows) out.push_back(k);
    return out;
  }
};

TEST_P(DetectionPages, RecordRowsByFeaturesAndSupport) {
  struct Case {
    std::vector<std::string> feature, deviceFeature;
    bool support, row;
  };
  // The record row needs four things at once: SDCARD in the first list, SDCARD in the second,
  // neither LR-M nor CNVR-A in the first, and recording support in the record. The lower and mixed
  // case entry shows that letter case does not matter. Each refused case breaks just one of the
  // conditions.
  const std::vector<Case> cases = {
      {{"SDCARD"}, {"SDCARD"}, true, true},
      {{"SDCARD"}, {}, true, false},
      {{}, {"SDCARD"}, true, false},
      {{"SDCARD", "LR-M"}, {"SDCARD"}, true, false},
      {{"SDCARD", "CNVR-A"}, {"SDCARD"}, true, false},
      {{"sdcard"}, {"SDCard"}, true, true},
      {{"SDCARD"}, {"SDCARD"}, false, false},
  };
  for (const auto& c : cases) {
    IPCamSettingData r = record();
    r.MD_supportRecording = r.SD_supportRecording = c.support;
    auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", device(c.feature, c.deviceFeature), r);
    auto sd = push<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC", device(c.feature, c.deviceFeature), r);
    ASSERT_TRUE(md && sd);
    std::vector<std::string> mdRows = {"active_area_title"}, sdRows = {"detection_level_title"};
    if (c.row) {
      mdRows.push_back("IPCAMSETMDROOTVC_TITLE_ROW_RECORD_BY_MD");
      sdRows.push_back("IPCAMSETSDROOTVC_TITLE_ROW_NOTIFICATION");
    }
    EXPECT_EQ(keys(md->settingRows()), mdRows) << ::testing::PrintToString(c.feature);
    EXPECT_EQ(keys(sd->settingRows()), sdRows) << ::testing::PrintToString(c.feature);
    // Section 1 holds the setting rows; the table must agree with the list the page computes.
    EXPECT_EQ(md->table()->numberOfRowsInSection(1), static_cast<int64_t>(mdRows.size()));
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
  // PIR speaks of PIR motion; off shows the switch alone.
  IPCamSettingData r = record();
  // With detection off the setting rows go away altogether, even though SDCARD is in both lists
  // and recording is supported, which would otherwise give two rows.
  r.MD_status = false;
  auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", device({"SDCARD"}, {"pir", "SDCARD"}), r);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(keys(md->mainRows()), std::vector<std::string>{"motion_detection_pir_switch"});
  EXPECT_TRUE(md->settingRows().empty());
  EXPECT_EQ(md->sectionTitles(), std::vector<std::string>{"IPCAMSETMDROOTVC_TITLE_SECTION_MD_PIR"});
  EXPECT_EQ(md->title(), platform::localizedString("IPCAMSETTING_MDROOTVC_TITLE_PIR"));
}

// Each turn of the detection switch, either way, sets the sensitivity to "30" (motion) or the
// level to 70 (sound): a camera that stored another value stays changed after off and on again.
TEST_P(DetectionPages, DetectionSwitchSetsTheDefaultEachTime) {
  struct Case {
    std::string stored;
    bool modifiedAfterOffAndOn;
  };
  // The flag tells whether a difference remains once everything but the sensitivity is back as it
  // was. Stored "55" ends as "30" and differs, stored "30" ends equal, and an empty value also
  // counts as different from "30".
  const std::vector<Case> motion = {{"55", true}, {"30", false}, {"", true}};
  const std::vector<std::pair<int32_t, bool>> sound = {{65, true}, {70, false}, {0, true}};
  auto dict = device({"SDCARD"}, {"SDCARD"});
  platform::ui::testing::Driver d(window);
  for (const auto& c : motion) {
    SCOPED_TRACE("motion " + c.stored);
    IPCamSettingData r = record();
    r.MD_sensitivity = c.stored;
    // Recording starts on so that switching detection off has something to clear.
    r.MD_recordingStatus = true;
    auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", dict, r);
    ASSERT_NE(md, nullptr);
    ASSERT_TRUE(d.toggleSwitch(md->enableSwitch())) << d.lastError();
    settle();
    EXPECT_FALSE(md->modifiedData().MD_status);
    EXPECT_EQ(md->modifiedData().MD_sensitivity, "30") << "switched off";
    EXPECT_FALSE(md->modifiedData().MD_recordingStatus) << "off takes recording by motion with it";
    EXPECT_TRUE(md->isModified());
    ASSERT_TRUE(d.toggleSwitch(md->enableSwitch())) << d.lastError();
    settle();
    EXPECT_TRUE(md->modifiedData().MD_status);
    EXPECT_EQ(md->modifiedData().MD_sensitivity, "30") << "switched on again";
    // Recording by motion went off with detection: the page stays changed all the same.
    EXPECT_TRUE(md->isModified());
    // Puts recording back to its stored value. From here the sensitivity is the only field that
    // can still differ, so the two checks below depend on the stored value alone.
    ASSERT_TRUE(d.toggleSwitch(md->recordSwitch())) << d.lastError();
    settle();
    EXPECT_EQ(md->isModified(), c.modifiedAfterOffAndOn);
    EXPECT_EQ(md->controlPanel()->isShow(), c.modifiedAfterOffAndOn);
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
  for (const auto& [stored, modified] : sound) {
    SCOPED_TRACE("sound " + std::to_string(stored));
    IPCamSettingData r = record();
    r.SD_DB = stored;
    // Both flags are on together, which the record switches themselves would not leave, so that
    // the test can see the sound switch clear its own flag and spare the other one.
    r.SD_recordingStatus = r.MD_recordingStatus = true;
    auto sd = push<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC", dict, r);
    ASSERT_NE(sd, nullptr);
    ASSERT_TRUE(d.toggleSwitch(sd->enableSwitch())) << d.lastError();
    settle();
    EXPECT_EQ(sd->modifiedData().SD_DB, 70) << "switched off";
    EXPECT_FALSE(sd->modifiedData().SD_recordingStatus) << "off takes recording by sound with it";
    EXPECT_TRUE(sd->modifiedData().MD_recordingStatus) << "recording by motion untouched";
    ASSERT_TRUE(d.toggleSwitch(sd->enableSwitch())) << d.lastError();
    settle();
    EXPECT_TRUE(sd->modifiedData().SD_status);
    EXPECT_EQ(sd->modifiedData().SD_DB, 70) << "switched on again";
    // Recording by sound was switched off with detection: the page stays changed all the same.
    EXPECT_TRUE(sd->isModified());
    ASSERT_TRUE(d.toggleSwitch(sd->recordSwitch())) << d.lastError();
    settle();
    // Turning recording by sound on also clears recording by motion, which was on in this record.
    // With 70 stored the page still counts as unmodified, so the sound form's comparison does not
    // take in the motion flag.
    EXPECT_EQ(sd->isModified(), modified);
    EXPECT_EQ(sd->controlPanel()->isShow(), modified);
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Each half starts with the other kind of recording on and turns on the page's own. The other flag
// must fall in the page's modified record at once, before anything is applied.
TEST_P(DetectionPages, RecordingOnMotionAndOnSoundExcludeEachOther) {
  auto dict = device({"SDCARD"}, {"SDCARD"});
  platform::ui::testing::Driver d(window);
  IPCamSettingData r = record();
  r.SD_recordingStatus = r.recorder_bySound = true;
  auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", dict, r);
  ASSERT_NE(md, nullptr);
  ASSERT_TRUE(d.toggleSwitch(md->recordSwitch())) << d.lastError();
  settle();
  EXPECT_TRUE(md->modifiedData().MD_recordingStatus);
  EXPECT_FALSE(md->modifiedData().SD_recordingStatus);
  EXPECT_TRUE(md->isModified());
  nav()->popToRootViewControllerAnimated(false);
  settle();

  r = record();
  r.MD_recordingStatus = true;
  auto sd = push<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC", dict, r);
  ASSERT_NE(sd, nullptr);
  ASSERT_TRUE(d.toggleSwitch(sd->recordSwitch())) << d.lastError();
  settle();
  EXPECT_TRUE(sd->modifiedData().SD_recordingStatus);
  EXPECT_FALSE(sd->modifiedData().MD_recordingStatus);
  EXPECT_TRUE(sd->isModified());
}

// Back asks about the motion group alone: a change of recording by motion shows the panel, but
// leaves without the question unless it moved the motion schedule as well.
TEST_P(DetectionPages, MotionBackAsksAboutTheMotionGroupOnly) {
  struct Case {
    const char* name;
    bool scheduleMode;
    bool asks;
  };
  const Case cases[] = {{"no schedule mode", false, false}, {"with schedule mode", true, true}};
  platform::ui::testing::Driver d(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPCamSettingData r = record();
    // Support and the mode itself go together here. With both set, turning recording on also
    // changes the motion group, and that is the difference Back looks for; with neither, only the
    // recording flag differs.
    r.MD_supportScheduleMode = c.scheduleMode;
    r.MD_scheduleMode = c.scheduleMode;
    auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", device({"SDCARD"}, {"SDCARD"}), r);
    ASSERT_NE(md, nullptr);
    ASSERT_TRUE(d.toggleSwitch(md->recordSwitch())) << d.lastError();
    settle();
    EXPECT_TRUE(md->isModified());
    EXPECT_TRUE(md->controlPanel()->isShow()) << "the panel shows the change";
    ASSERT_TRUE(d.tapBarButton(md->navigationItem().leftBarButtonItem())) << d.lastError();
    settle();
    if (c.asks) {
      EXPECT_EQ(alertMessage(), platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"));
      // The page must stay on the stack while the question is open; only the answer lets it go.
      EXPECT_EQ(nav()->topViewController(), md);
      ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
      settle();
    } else {
      EXPECT_EQ(alertMessage(), "<none>");
    }
    // Both paths end the same way: at once without a question, or after OK has given up the
    // change.
    EXPECT_NE(nav()->topViewController(), md) << "gone";
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

// The panel's handler: its first button's title asks to discard, any other title applies (here
// the hub refuses, which is said).
TEST_P(DetectionPages, PanelTitleOtherThanTheFirstButtonApplies) {
  struct Case {
    std::string title;
    std::string message;
  };
  const std::vector<Case> cases = {
      {platform::localizedString("cancel"), platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY")},
      {platform::localizedString("apply"), platform::localizedString("apply_failed")},
      {"whatever", platform::localizedString("apply_failed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", device({}, {}), record());
    ASSERT_NE(md, nullptr);
    ASSERT_EQ(md->controlPanel()->buttons().size(), 0u) << "hidden: no buttons laid out";
    // Called directly instead of through the switch. It makes the record differ from the original,
    // which brings up the panel and lays out its two buttons.
    md->EnableChange();
    settle();
    ASSERT_EQ(md->controlPanel()->buttons().size(), 2u);
    EXPECT_EQ(md->controlPanel()->buttons()[0]->titleForState(platform::ui::StateNormal),
              platform::localizedString("cancel"));
    // The handler receives a title and not a button, so a text that no button carries can be
    // passed in as well.
    md->onPanelClick(c.title);
    settle();
    EXPECT_EQ(alertMessage(), c.message);
    closeAlerts();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_P(DetectionPages, RefusedRequestIsSaidAndThePanelComesBack) {
  // This hub knows no device "T1": it refuses the request.
  auto md = push<IPCamSetting_MDRootVC>("IPCamSetting_MDRootVC", device({}, {}), record());
  ASSERT_NE(md, nullptr);
  md->EnableChange();
  settle();
  ASSERT_TRUE(md->isModified());
  ASSERT_TRUE(md->controlPanel()->isShow());
  // This title is not the first button's, so the handler takes the apply path.
  md->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  settle();
  EXPECT_EQ(alertMessage(), platform::localizedString("apply_failed"));
  // The change was not taken and is still to apply, so the panel has to be there for another try.
  EXPECT_TRUE(md->controlPanel()->isShow());
}

// Every request counts as an answer to wait for, a refused one too (this hub knows no camera and
// refuses them all): the refusal is said, and the answers that come are not adopted until the page
// comes into view again.
TEST_P(DetectionPages, SoundFormCountsRefusedRequests) {
  struct Case {
    const char* name;
    bool recorderGroup;
    int64_t count;
  };
  // One answer is awaited for each group sent: sound and recorder make two, and a record without
  // the recorder group leaves only the sound request.
  const Case cases[] = {{"sound and recorder", true, 2}, {"sound only", false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPCamSettingData r = record();
    r.recorder_isSetting = c.recorderGroup;
    auto sd = push<IPCamSetting_SDRootVC>("IPCamSetting_SDRootVC", device({}, {}), r);
    ASSERT_NE(sd, nullptr);
    auto root = std::make_shared<Root>();
    sd->setSettingDelegate(root);
    platform::ui::testing::Driver d(window);
    ASSERT_TRUE(d.toggleSwitch(sd->enableSwitch())) << d.lastError();
    settle();
    ASSERT_TRUE(d.tap(sd->controlPanel()->buttons()[1])) << d.lastError();
    settle();
    EXPECT_EQ(sd->callBackCount(), c.count);
    EXPECT_EQ(alertMessage(), platform::localizedString("apply_failed"));
    EXPECT_TRUE(sd->controlPanel()->isShow());
    closeAlerts();
    // The level 80 differs from both the stored 65 and the 70 set by the switch, so finding it in
    // the original record proves that it came from this answer. It arrives as text and is read as
    // a number.
    const Value config{{"TYPE", "sd"}, {"SD", Value{{"SoundDetection_Status", "1"}, {"SoundDetection_DB", "80"}}}};
    // Plays all answers but the last. With a count of 2 this runs once and the original stays at
    // 65; with a count of 1 it does not run at all.
    for (int64_t i = 1; i < c.count; ++i) {
      sd->onCameraDidReceiveData(answer(0x511, config));
      EXPECT_EQ(sd->originData().SD_DB, 65) << "still waiting";
    }
    // The answer that brings the count to zero is the one adopted, and the root hears of the
    // configuration once, not once per answer.
    sd->onCameraDidReceiveData(answer(0x511, config));
    EXPECT_EQ(sd->callBackCount(), 0);
    EXPECT_EQ(sd->originData().SD_DB, 80);
    EXPECT_EQ(root->configs.size(), 1u);
    // A configuration error is said with the camera's code.
    sd->onCameraDidReceiveData(answer(0x50F, Value::object(), "4"));
    settle();
    EXPECT_EQ(alertMessage(), "4");
    closeAlerts();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

// ---- active area ----

// The mask a family's camera must hold for the on cells, written out here independently.
std::string expectedMask(const std::string& family, const std::set<size_t>& on) {
  // Each family has its own length: 25 characters for ORVEL, 300 for TAVRA and 128 for the
  // remaining layout. Cells are numbered row by row from the top left.
  std::string out;
  if (family == "ORVEL") {
    for (size_t i = 0; i < 25; ++i) out += on.count(i) ? '1' : '0';
  } else if (family == "TAVRA") {
    // A cell is two hex digits, a line ten, and each cell row repeats its line six times: 5 x 6 x
    // 10 = 300. Cell 7 alone (row 1, column 2) gives "0000FF0000" six times, from character 60 on.
    for (size_t row = 0; row < 5; ++row) {
      std::string line;
      for (size_t c = 0; c < 5; ++c) line += on.count(row * 5 + c) ? "FF" : "00";
      for (int i = 0; i < 6; ++i) out += line;
    }
  } else {
    // The cells share a raster of 32 by 16 bits unevenly: the widths add up to 32 and the heights
    // to 16, with the middle row one line taller. That makes 512 bits, or 128 hex digits.
    const int widths[5] = {7, 6, 6, 6, 7}, heights[5] = {3, 3, 4, 3, 3};
    std::string bits;
    for (size_t row = 0; row < 5; ++row) {
      std::string line;
      for (size_t c = 0; c < 5; ++c) line += std::string(widths[c], on.count(row * 5 + c) ? '1' : '0');
      for (int i = 0; i < heights[row]; ++i) bits += line;
    }
    // Packs four bits to a digit, highest bit first, in upper case. A 32-bit line is exactly eight
    // digits, so no digit spans two lines: cell 0 alone starts each of its three lines with seven
    // ones, giving "FE000000".
    for (size_t i = 0; i < bits.size(); i += 4) out += "0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)];
  }
  return out;
}

TEST_P(DetectionPages, ActiveAreaScriptWritesEachFamilysMask) {
  for (const std::string family : {"ORVEL", "TAVRA", "GANTO"}) {
    IPCamSettingData r = record();
    // Starts from a full-length mask with every cell off. An empty string would not do, since a
    // short mask is shown with all cells on.
    r.MD_mask = expectedMask(family, {});
    auto listener = std::make_shared<MDListener>();
    auto page = std::make_shared<IPCamSetting_MDActiveArea>(device({}, {family}), r, nullptr);
    page->delegate = listener;
    nav()->pushViewController(page, false);
    settle();
    auto grid = page->mdView();
    ASSERT_EQ(grid->cells().size(), 25u) << family;
    platform::ui::testing::Driver d(window);
    auto cell = [&](size_t i) { return grid->cells()[i]->frame(); };
    auto mid = [&](size_t i) { return Point{cell(i).midX(), cell(i).midY()}; };
    auto shift = [](Point p, double dx, double dy) { return Point{p.x + dx, p.y + dy}; };
    ASSERT_TRUE(d.tap(grid, mid(0))) << d.lastError();                              // centre
    // One point inside the corner still belongs to the cell, so the hit area reaches to the cell's
    // edges and not just around its centre.
    ASSERT_TRUE(d.tap(grid, shift(cell(7).origin, 1, 1))) << d.lastError();  // near a corner
    ASSERT_TRUE(d.tap(grid, shift(cell(24).origin, cell(24).width() - 1, 1))) << d.lastError();
    auto onNow = [&] {
      std::string s;
      for (auto& v : grid->getMDAllValues()) s += v;
      return s;
    };
    // The digits follow the cell numbers, so the ones stand at positions 0, 7 and 24.
    EXPECT_EQ(onNow(), "1000000100000000000000001") << family;
    // Four drags between neighbouring cells, one for each diagonal direction, since the touched
    // rectangle must come out right whichever corner the finger starts from. Each adds its two
    // cells: 10 and 11, 3 and 4, 15 and 16, 21 and 22.
    ASSERT_TRUE(d.pan(grid, shift(mid(10), 0, -5), shift(mid(11), 0, 5))) << d.lastError();  // right-down
    ASSERT_TRUE(d.pan(grid, shift(mid(4), 0, 5), shift(mid(3), 0, -5))) << d.lastError();   // left-up
    ASSERT_TRUE(d.pan(grid, shift(mid(15), 0, 5), shift(mid(16), 0, -5))) << d.lastError();  // right-up
    ASSERT_TRUE(d.pan(grid, shift(mid(22), 0, -5), shift(mid(21), 0, 5))) << d.lastError();  // left-down
    EXPECT_EQ(onNow(), "1001100100110001100001101") << family;
    // The touches are sent by hand, in window coordinates, to end in a cancel. Cells 1 and 2 must
    // stay off, and the cancelled touch must not leave a start point behind for the next tap.
    grid->touchesBegan({platform::ui::Touch{grid->convertPointToView(mid(1), nullptr)}});
    grid->touchesCancelled({platform::ui::Touch{grid->convertPointToView(mid(2), nullptr)}});
    ASSERT_TRUE(d.tap(grid, mid(12))) << d.lastError();  // after the cancel, a fresh tap
    ASSERT_TRUE(d.slide(page->slider(), 72)) << d.lastError();
    EXPECT_EQ(page->percentageLabel()->text(), "72%");
    page->onBack();
    settle();
    ASSERT_EQ(listener->calls.size(), 1u) << family;
    // Three taps, eight dragged cells and the tap on 12 after the cancel; cells 1 and 2 are
    // missing on purpose.
    const std::set<size_t> on = {0, 7, 24, 10, 11, 3, 4, 15, 16, 21, 22, 12};
    EXPECT_EQ(listener->calls[0].second, expectedMask(family, on)) << family;
    EXPECT_EQ(listener->calls[0].first, "72") << family;
  }
}

TEST_P(DetectionPages, UntouchedAreaKeepsTheMask) {
  struct Case {
    std::string family, mask;
    size_t cellsOn;
  };
  // What is displayed and what is handed back are separate: "00FF" shows 25 cells on but must
  // return as "00FF", and the lower case digits must not return in upper case. Only a change to
  // the cells may rewrite the mask.
  const std::vector<Case> cases = {
      {"TAVRA", "", 25},                   // short: all on, and kept
      {"TAVRA", "00FF", 25},
      {"GANTO", std::string(128, 'f'), 25},  // lower case
      {"ORVEL", "1000000000000000000000001", 2},
      {"PTZ", "whatever", 0},              // no family: no cells, mask never changed
  };
  for (const auto& c : cases) {
    IPCamSettingData r = record();
    r.MD_mask = c.mask;
    auto listener = std::make_shared<MDListener>();
    auto page = std::make_shared<IPCamSetting_MDActiveArea>(device({}, {c.family}), r, nullptr);
    page->delegate = listener;
    nav()->pushViewController(page, false);
    settle();
    size_t on = 0;
    for (auto& cell : page->mdView()->cells()) on += cell->getActivation();
    EXPECT_EQ(on, c.cellsOn) << c.family << " " << c.mask;
    // With no cells there is nothing to clear, so even this call must leave the unknown text as it
    // was.
    if (c.family == "PTZ") page->ClearAll();
    page->onBack();
    settle();
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].second, c.mask) << c.family;
    EXPECT_EQ(listener->calls[0].first, "55") << "the sensitivity goes back as well";
  }
  // A change after a short TAVRA mask writes the full form.
  IPCamSettingData r = record();
  r.MD_mask = "";
  auto listener = std::make_shared<MDListener>();
  auto page = std::make_shared<IPCamSetting_MDActiveArea>(device({}, {"TAVRA"}), r, nullptr);
  page->delegate = listener;
  nav()->pushViewController(page, false);
  settle();
  // Clearing turns off the 25 cells that the short mask showed as on. This is a change, so the
  // mask is now written out in full, 300 digits, instead of going back empty.
  page->ClearAll();
  page->onBack();
  settle();
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].second, std::string(300, '0'));
}

// ---- sound level ----

TEST_P(DetectionPages, LevelChartKeepsThirtyNewestLeftAndColoursByLevel) {
  IPCamSettingData r = record();
  r.SD_DB = 60;
  auto listener = std::make_shared<SDListener>();
  auto page = std::make_shared<IPCamSetting_SDThredsholdVC>(device({}, {}), r);
  page->delegate = listener;
  nav()->pushViewController(page, false);
  settle();
  auto chart = page->chart();
  // The chart starts full of zeros, so its length is 30 from the outset and each new level pushes
  // out the oldest one.
  EXPECT_EQ(chart->samples(), std::deque<int64_t>(30, 0));
  // Sends 41 to 71 as text, one more than fits, so 42 to 71 remain. The levels further down come
  // as numbers, and both forms are accepted.
  for (int64_t i = 1; i <= 31; ++i) page->onCameraDidReceiveData(answer(0x513, Value{{"DB", std::to_string(i + 40)}}));
  ASSERT_EQ(chart->samples().size(), 30u);
  EXPECT_EQ(chart->samples().front(), 71) << "the newest is leftmost";
  EXPECT_EQ(chart->samples().back(), 42) << "the oldest (41) is gone";
  // At the level: green; above: red.
  page->onCameraDidReceiveData(answer(0x513, Value{{"DB", 60}}));
  page->onCameraDidReceiveData(answer(0x513, Value{{"DB", 61}}));
  page->onCameraDidReceiveData(answer(0x513, Value{{"DB", "loud"}}));
  // After the three levels just sent, index 0 is the unreadable one, index 1 is 61 and index 2 is
  // 60. With the limit at 60, the bar at 60 keeps the lower colour and 61 takes the upper one.
  EXPECT_EQ(chart->barFill("Bar Plot 1", 2).r, SoundThredsholdView::belowColor().r);
  EXPECT_EQ(chart->barFill("Bar Plot 1", 1).r, SoundThredsholdView::aboveColor().r);
  EXPECT_EQ(chart->samples().front(), 0) << "a level that is not a number is 0";
  // The newest bar is the leftmost one on screen.
  const auto& plot = chart->graph()->plots().at(1);
  EXPECT_LT(chart->graph()->barRect(plot, 0).x(), chart->graph()->barRect(plot, 1).x());
  // Going out of view is what hands the level to the delegate, whether or not it was dragged.
  page->viewWillDisappear(false);
  EXPECT_EQ(listener->levels, std::vector<int32_t>{60}) << "no drag: the level unchanged";
}

TEST_P(DetectionPages, MarkerDragsWithinFiftyToNinety) {
  IPCamSettingData r = record();
  // A stored level below the range that dragging allows is shown as it is, on the label and in the
  // marker's position, and not pulled up to 50.
  r.SD_DB = 30;
  auto listener = std::make_shared<SDListener>();
  auto page = std::make_shared<IPCamSetting_SDThredsholdVC>(device({}, {}), r);
  page->delegate = listener;
  nav()->pushViewController(page, false);
  settle();
  EXPECT_EQ(page->marker()->label()->text(), "30");
  const auto& g = IPCamSetting_SDThredsholdVC::geometry();
  EXPECT_DOUBLE_EQ(page->marker()->frame().midY(), IPCamSetting_SDThredsholdVC::positionOfLevel(30));
  struct Case {
    double y;
    int64_t level;  // -1: ignored
  };
  // The level falls down the chart: on the tablet, 0.4 of the height down is 60 and 0.5 is 50. A
  // hundredth of a point above a mark still gives that level, while a hundredth below the mark for
  // 90 gives 89, because fractions are cut off. Points beyond 50 or 90 are ignored.
  std::vector<Case> cases;
  if (!tablet())
    cases = {{177.6, 60}, {178, 59}, {197, 50}, {198, -1}, {100, -1}, {99, -1}};
  else
    cases = {{g.chart.y() + 0.4 * g.chart.height() - 0.01, 60}, {g.chart.y() + 0.5 * g.chart.height() - 0.01, 50},
             {g.chart.y() + 0.5 * g.chart.height() + 1, -1}, {g.chart.y() + 0.1 * g.chart.height() + 0.01, 89},
             {g.chart.y() + 0.09 * g.chart.height() - 0.01, -1}};
  for (const auto& c : cases) {
    // Taken afresh for each case, since an ignored drag must keep the level of the case before it:
    // on the phone, 198 leaves the 50 set at 197.
    const int64_t before = page->currentLevel();
    // Begin, move and end all use the same point, as the level comes from where the finger is and
    // not from how far it travelled.
    page->iconMovingBeginWithPoint({0, c.y});
    page->iconMovingWithPoint({0, c.y});
    page->iconMovingEndWithPoint({0, c.y});
    if (c.level < 0) {
      EXPECT_EQ(page->currentLevel(), before) << c.y;
    } else {
      EXPECT_EQ(page->currentLevel(), c.level) << c.y;
      EXPECT_EQ(page->chart()->limitation(), c.level) << c.y;
      // Marker and line stay exactly under the finger and do not snap to the whole level: on the
      // phone, 178 reads 59 yet both remain at 178.
      EXPECT_DOUBLE_EQ(page->marker()->frame().midY(), c.y);
      EXPECT_DOUBLE_EQ(page->line()->frame().midY(), c.y);
    }
  }
  // A finger on the marker moves it (the marker reports in the page's coordinates).
  platform::ui::testing::Driver d(window);
  // Starts from where the last accepted case left the marker, so the drag is given as a distance
  // from there.
  const double from = page->marker()->frame().midY();
  // Just below the mark for 80 the level is a little under 80, which is cut to 79.
  const double to = IPCamSetting_SDThredsholdVC::positionOfLevel(80) + 0.01;
  ASSERT_TRUE(d.pan(page->marker(), {20, page->marker()->bounds().height() / 2},
                    {20, page->marker()->bounds().height() / 2 + (to - from)}, 4))
      << d.lastError();
  EXPECT_EQ(page->currentLevel(), 79) << "truncated toward zero";
  page->viewWillDisappear(false);
  EXPECT_EQ(listener->levels.back(), 79);
}

// Runs each test for both parameter values, so the phone and the tablet layout are both covered.
INSTANTIATE_TEST_SUITE_P(Idioms, DetectionPages, ::testing::Bool(), idiomName);

}  // namespace
