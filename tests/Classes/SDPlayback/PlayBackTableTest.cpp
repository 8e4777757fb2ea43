// The phone's recording list and its card settings pages, opened from the device menu on the real
// hub and camera connection against the simulated camera on 127.0.0.1: days, hours and clips, the
// date jump, playing a clip, deleting chosen clips by name, the card's states as alerts, the
// format and the when-full choice. The card record's lookups and texts are tables.
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/SDPlayback/DuveRurPlaybackViewCell.h"
#include "Classes/SDPlayback/PlayBackSettingViewController.h"
#include "Classes/SDPlayback/PlayBackTableViewController.h"
#include "Classes/SDPlayback/SDCard.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "SDPlaybackChainFixture.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/SDClipMedia.h"
#include "platform/foundation/AppInfo.h"

using namespace sdplayback_test;
namespace cam = tessara::peers::camera;

namespace {

// Eight digits, year month day. The same text is the day's folder name, the request path of its
// hours and part of the file keys on the card, so a change here must also change the row text
// "2026 December 13" and the date picked in the date jump test.
constexpr const char* kTableDay = "20261213";

// ---- the card record ----

Value twoDayTree() {
  // An hour given no names still gets a "files" array, though an empty one. That is what sets the
  // existing hour 13 apart from hour 14, which the tree does not have at all.
  auto hour = [](const char* h, std::vector<std::string> files) {
    Value f = Value::array();
    for (auto& n : files) f.push_back(Value{{"Name", n}, {"URL", "http://cam/" + n}, {"URLHTTPS", "https://cam/" + n}});
    return Value{{"path", h}, {"files", f}};
  };
  return Value{{"path", ""},
               {"folders",
                Value::array({Value{{"path", "20010112"}, {"folders", Value::array({hour("20", {"old.mp4"})})}},
                              Value{{"path", "20200101"},
                                    {"folders", Value::array({hour("12", {"a.mp4", "a.jpg"}), hour("13", {})})}},
                              Value{{"path", "20200102"}, {"folders", Value::array()}}})}};
}

// An absent answer and an empty folder both come out as an empty list here. Tests that must tell
// them apart look at the optional itself as well.
std::vector<std::string> names(const std::optional<Value>& v, const char* key) {
  std::vector<std::string> out;
  if (v && v->is_array())
    for (const auto& e : *v) out.push_back(platform::stringValue(e, key));
  return out;
}

TEST(SDCardRecord, FolderLookupByWholeNames) {
  const Value tree = twoDayTree();
  using V = std::vector<std::string>;
  // No path and an empty path both mean the root, so either one answers with the days.
  EXPECT_EQ(names(SDCard::getContentFromFolder(tree, std::nullopt), "path"), (V{"20010112", "20200101", "20200102"}));
  EXPECT_EQ(names(SDCard::getContentFromFolder(tree, ""), "path"), (V{"20010112", "20200101", "20200102"}));
  EXPECT_EQ(names(SDCard::getContentFromFolder(tree, "20200101"), "path"), (V{"12", "13"}));
  EXPECT_EQ(names(SDCard::getContentFromFolder(tree, "20200101/12"), "Name"), (V{"a.mp4", "a.jpg"}));
  // A day without hours answers with its empty folder list; an hour without files with none.
  ASSERT_TRUE(SDCard::getContentFromFolder(tree, "20200102"));
  EXPECT_TRUE(SDCard::getContentFromFolder(tree, "20200102")->empty());
  EXPECT_EQ(names(SDCard::getContentFromFolder(tree, "20200101/13"), "Name"), V{});
  // Names are never matched by pieces: "20200101/12" stripped of "/" is no "20010112"+"20".
  EXPECT_FALSE(SDCard::getContentFromFolder(tree, "20200101/14"));
  // "2001011220" is the day "20010112" and its hour "20" run together. Both exist in the tree, so
  // a lookup that ignored the missing "/" would find old.mp4's hour here.
  EXPECT_FALSE(SDCard::getContentFromFolder(tree, "2001011220"));
  EXPECT_FALSE(SDCard::getContentFromFolder(tree, "20200103"));
  // A listing without "folders" has no root to answer with, so even the root lookup gives nothing,
  // not an empty list.
  EXPECT_FALSE(SDCard::getContentFromFolder(Value::object(), std::nullopt));
  EXPECT_FALSE(SDCard::getContentFromFolder(Value(), "20200101"));
}

// The card's figures are texts counted in KB. Each step up divides by 1024 and happens at 1024
// exactly: 1536 / 1024 gives "1.50 MB", 1048576 / 1024 / 1024 gives "1.00 GB", while 512 stays in
// KB.
TEST(SDCardRecord, SizesAndUsage) {
  const std::vector<std::pair<std::string, std::string>> sizes = {
      {"0", "0.00 KB"},      {"512", "512.00 KB"},     {"1024", "1.00 MB"},
      {"1536", "1.50 MB"},   {"1048576", "1.00 GB"},   {"2097152", "2.00 GB"}};
  for (const auto& [in, out] : sizes) EXPECT_EQ(SDCard::spaceUnitTransit(in), out) << in;
  EXPECT_FALSE(SDCard::spaceUnitTransit(std::nullopt));
  SDCard card;
  // A card whose status was never read has no figures, and its usage must still be a usable number
  // for the progress bar: 0.
  EXPECT_EQ(card.getSDusedPercent(), 0);
  // A total of 0 must not be divided by: 512 / 0 would put infinity in the bar.
  card.setBasicInfo(Value{{"used", "512"}, {"total", "0"}, {"free", "0"}});
  EXPECT_EQ(card.getSDusedPercent(), 0);
  card.setBasicInfo(Value{{"total", "1024"}});
  EXPECT_EQ(card.getSDusedPercent(), 0);
  card.setBasicInfo(Value{{"used", "512"}, {"total", "2048"}, {"free", "1536"}});
  // The usage is a fraction from 0 to 1, whatever the method's name suggests: 512 / 2048 is 0.25.
  // The free space is the card's own figure turned to text, 1536 / 1024 = "1.50 MB".
  EXPECT_DOUBLE_EQ(card.getSDusedPercent(), 0.25);
  EXPECT_EQ(card.getFreeSpace(), "1.50 MB");
  EXPECT_EQ(card.getTotalSpace(), "2.00 MB");
}

// Folder names become row texts. The day keeps its leading zero ("05"), while hours lose theirs
// ("1:00AM").
TEST(SDCardRecord, DayAndHourTexts) {
  EXPECT_EQ(SDCard::TransitMonth("20261213"), "2026 December 13");
  EXPECT_EQ(SDCard::TransitMonth("20260105"), "2026 January 05");
  // One digit short, one digit too many, nothing at all and a letter in the month: each gives an
  // empty text, not a half-right date.
  for (const char* bad : {"2026121", "202612130", "", "2026x213"}) EXPECT_EQ(SDCard::TransitMonth(bad), "") << bad;
  // The noon and midnight turns are the cases to watch: hour 0 starts at 12:00AM, hour 11 ends at
  // 12:00PM, hour 12 runs to 1:00PM and hour 23 ends at 12:00AM.
  const char* hours[24] = {"12:00AM - 1:00AM",  "1:00AM - 2:00AM",   "2:00AM - 3:00AM",   "3:00AM - 4:00AM",
                           "4:00AM - 5:00AM",   "5:00AM - 6:00AM",   "6:00AM - 7:00AM",   "7:00AM - 8:00AM",
                           "8:00AM - 9:00AM",   "9:00AM - 10:00AM",  "10:00AM - 11:00AM", "11:00AM - 12:00PM",
                           "12:00PM - 1:00PM",  "1:00PM - 2:00PM",   "2:00PM - 3:00PM",   "3:00PM - 4:00PM",
                           "4:00PM - 5:00PM",   "5:00PM - 6:00PM",   "6:00PM - 7:00PM",   "7:00PM - 8:00PM",
                           "8:00PM - 9:00PM",   "9:00PM - 10:00PM",  "10:00PM - 11:00PM", "11:00PM - 12:00AM"};
  for (int h = 0; h < 24; ++h) {
    // Twelve characters hold the longest text a 32-bit int can give, with its sign and the closing
    // null. "%02d" makes the two-digit form the hour folders use, so 1 is tried as "01"; a bare
    // "1" is refused further down.
    char name[12];
    std::snprintf(name, sizeof name, "%02d", h);
    EXPECT_EQ(SDCard::TransitHour(name), hours[h]) << name;
  }
  for (const char* bad : {"1", "123", ""}) EXPECT_EQ(SDCard::TransitHour(bad), "") << bad;
}

TEST(PlayBackTableRows, ClipsByExtensionAndDeleteNames) {
  Value tree = twoDayTree();
  // A reference into the tree itself, to the files of 20200101/12, so what is pushed here is part
  // of the listing read below.
  auto& files = tree["folders"][1]["folders"][0]["files"];
  // The first name holds "mp4" in its base, its host and its query as well as its extension, the
  // second holds ".mp4" but ends in ".txt". Only the extension at the end of the name makes a
  // clip, so one row is added and not two.
  files.push_back(Value{{"Name", "mp4_1.mp4"}, {"URL", "http://mp4host/x?file=mp4_1.mp4"}});
  files.push_back(Value{{"Name", "notes.mp4.txt"}, {"URL", "http://cam/notes.mp4.txt"}});
  // The last argument is the level: 2 asks for the clips of an hour, 1 for the hours of a day.
  // Clips come in the order of the listing here; the page's newest-first order is seen only in the
  // table tests.
  const auto rows = PlayBackTableViewController::getTableContent(tree, "20200101/12", 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(platform::stringValue(rows[0], "Name"), "a.mp4");
  // The thumbnail address belongs to the listed snapshot with the same base name, a.jpg for a.mp4,
  // and is taken from that file's own entry.
  EXPECT_EQ(platform::stringValue(rows[0], "Subnail"), "http://cam/a.jpg");
  EXPECT_EQ(platform::stringValue(rows[0], "SnapshotName"), "a.jpg");
  // A clip the card listed no snapshot for has no thumbnail address and no snapshot in a delete.
  EXPECT_EQ(platform::stringValue(rows[1], "Subnail"), "");
  EXPECT_FALSE(rows[1].contains("SnapshotName"));
  // The names are joined with ":", each clip followed by its snapshot if it has one. This is why a
  // name that itself holds ":" cannot be sent for deletion.
  EXPECT_EQ(PlayBackTableViewController::getDeleteString(rows), "a.mp4:a.jpg:mp4_1.mp4");
  const auto hours = PlayBackTableViewController::getTableContent(tree, "20200101", 1);
  ASSERT_EQ(hours.size(), 2u);
  // At the hour level the path begins with "/", so the day followed by it reads "20200101/12", the
  // form the lookup takes.
  EXPECT_EQ(platform::stringValue(hours[0], "path"), "/12");
  EXPECT_EQ(platform::stringValue(hours[0], "hour_data"), "12:00PM - 1:00PM");
  // A day the card does not have gives no rows, which the page can show as an empty table.
  EXPECT_TRUE(PlayBackTableViewController::getTableContent(tree, "20200109", 1).empty());
}

// Statuses 1, 3 and 5 allow a format, and 0, 2, 4, 6 and 7 do not. A recording status of "1" under
// either MD or SD overrides an allowing status, but both switched off do not rescue a refusing
// one, as the last case shows.
TEST(PlayBackSettingsRules, CanFormatByStatusAndRecording) {
  struct Case {
    int status;
    Value configuration;
    bool can;
  };
  // This configuration has no SD group, and neither has mdOff: a missing group counts as not
  // recording, so status 1 with mdOff can be formatted.
  const Value mdOn{{"MD", Value{{"MotionDetection_RecordingStatus", "1"}}}};
  const Value mdOff{{"MD", Value{{"MotionDetection_RecordingStatus", "0"}}}};
  const Value sdOn{{"MD", Value{{"MotionDetection_RecordingStatus", "0"}}},
                   {"SD", Value{{"SoundDetection_RecordingStatus", "1"}}}};
  const Value bothOff{{"MD", Value{{"MotionDetection_RecordingStatus", "0"}}},
                      {"SD", Value{{"SoundDetection_RecordingStatus", "0"}}}};
  const std::vector<Case> cases = {
      {1, Value::object(), true}, {3, Value::object(), true}, {5, Value::object(), true},
      {0, Value::object(), false}, {2, Value::object(), false}, {4, Value::object(), false},
      {6, Value::object(), false}, {7, Value::object(), false}, {1, mdOn, false},
      {1, mdOff, true},           {1, sdOn, false},           {5, bothOff, true},
      {2, bothOff, false}};
  // The status goes in as a text, as the card's record holds it. The message names status and
  // configuration, since one failing line stands for thirteen cases.
  for (const auto& c : cases)
    EXPECT_EQ(PlayBackSettingViewController::canFormatSDCard(Value{{"SDCARD_Status", std::to_string(c.status)}},
                                                             c.configuration),
              c.can)
        << c.status << " " << c.configuration.dump();
  // With no card status known the answer is no, even though nothing is recording.
  EXPECT_FALSE(PlayBackSettingViewController::canFormatSDCard(Value(), Value::object()));
}

// ---- the pages over the camera connection ----

class PlayBackTable : public SDPlaybackChain {
 protected:
  bool onTablet() const override { return false; }
  // The fixture's own set-up runs first, because the card is handed to the camera peer it
  // provides. The pages are registered before a test begins, since openList() makes the menu by
  // its class name.
  void SetUp() override {
    SDPlaybackChain::SetUp();
    registerDevicePages();
    registerSDPlaybackPages();
    settings->setCard(tableCard());
  }
  // Returns a fresh card on each call, so a test that runs several rounds can start each from full
  // content after a format or a delete has emptied it.
  static CameraSettingsPeer::Card tableCard() {
    CameraSettingsPeer::Card card;
    // c.mp4 here and d.mp4 below are listed without any content on the card. That is enough to
    // list or delete them, but a test that plays or downloads a clip must add its bytes to the
    // files as well.
    card.tree["20261212"]["18"] = {"c.mp4"};
    card.tree[kTableDay]["09"] = {"a.jpg", "a.mp4", "b.mp4", "b.jpg"};
    card.tree[kTableDay]["23"] = {"d.mp4"};
    // Content is keyed by the whole path with a leading "/", here "/20261213/09/a.jpg", while the
    // tree above holds the bare names.
    card.files["/" + std::string(kTableDay) + "/09/a.jpg"] = cam::makeJpeg(160, 120, 3);
    card.files["/" + std::string(kTableDay) + "/09/a.mp4"] = cam::makeNumberedClip(8, 4);
    // b's pictures are larger: a decoded picture tells which clip plays.
    card.files["/" + std::string(kTableDay) + "/09/b.mp4"] = cam::makeNumberedClip(8, 4, 320, 240);
    return card;
  }
  // A camera of the local list as the menu gets it: its features name the card, its applications
  // this one.
  Value phoneDevice() const {
    return Value{{"mac", kMac},
                 {"password", cameraPassword},
                 {"model", "TC-2100"},
                 {"group", "CAMERA"},
                 {"device_feature", Value::array({"SDCARD"})},
                 {"app", Value::array({platform::app::infoString("CFBundleName")})}};
  }
  // The device menu of the local camera, then its playback button: the list, laid out.
  // Opens the list on a card the camera says needs formatting, without waiting for its listing.
  std::shared_ptr<PlayBackTableViewController> openListOnACardToFormat() {
    // This is a copy, so the changed status reaches the camera only through setCard(). It leads to
    // the format question and not to a table of rows, which is why openList() is told not to wait.
    auto card = settings->card();
    card.status = "need_reinitialize";
    settings->setCard(card);
    return openList(false);
  }
  // Walks the way a person does: makes the menu, pushes it, taps its playback button and takes the
  // page that ends up on top. A null device means phoneDevice(). A null result means the list did
  // not open, so callers must assert on it before going on.
  std::shared_ptr<PlayBackTableViewController> openList(bool waitForListing = true, Value dev = Value()) {
    auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(HubPages::make("DeviceMenuViewController"));
    if (!menu) return nullptr;
    // The arguments go in before the push, as the push makes the page show and it needs its device
    // by then.
    menu->setPageArguments(Value{{"nibName", "DeviceMenuViewController"},
                                 {"tessaraDevice", dev.is_null() ? phoneDevice() : dev},
                                 {"connectType", 1},
                                 {"isLocalDevice", true}});
    nav->pushViewController(menu, false);
    platform::RunLoop::main().runUntilIdle();
    // A progress display left from the menu's own reads is closed, so the tap below does not
    // depend on when it would have gone.
    hub->forceCloseProgressHUD();
    std::shared_ptr<Button> playback;
    // The button is known by its feature tag and not by its place or text, so the menu's other
    // features may come and go.
    for (auto& b : driver->findAllOf<Button>(menu->view()))
      if (b->tag() == DeviceListViewCell::kFeaturePlayback) playback = b;
    if (!playback || !driver->tap(playback)) {
      ADD_FAILURE() << "no playback button " << driver->lastError();
      return nullptr;
    }
    // Gives the page change time to end; read too early, the top controller could still be the
    // menu.
    platform::RunLoop::main().advanceSeconds(1);
    auto list = std::dynamic_pointer_cast<PlayBackTableViewController>(nav->topViewController());
    if (!list) {
      ADD_FAILURE() << "the menu opened " << (nav->topViewController() ? nav->topViewController()->className() : "");
      return nullptr;
    }
    // On a time-out this records a failure with the request count and the configuration, and still
    // returns the list. The caller's later checks then run on a page without rows.
    if (waitForListing) {
      EXPECT_TRUE(waitFor([&] { return list->hasListing(); }))
        << "lists asked " << camera->http().requestCount("/config/sdcard_list.cgi") << " type " << list->cameraType()
        << " key " << list->deviceKey() << " config " << hub->camGetConfigureInfo(list->deviceKey()).dump().substr(0, 400);
    }
    return list;
  }
  // Reads what the cells show and not the page's data, so a table that was not reloaded is
  // noticed. A missing cell becomes "?" to keep the row count and positions true, and a page
  // without a table gives an empty list.
  std::vector<std::string> rows(const PlayBackTableViewController& p) {
    std::vector<std::string> out;
    auto t = p.mainTable;
    for (int64_t r = 0; t && r < t->numberOfRowsInSection(0); ++r) {
      auto cell = t->cellForRowAtIndexPath({0, r});
      out.push_back(cell ? cell->textLabel()->text() : "?");
    }
    return out;
  }
  // A false answer from selectRow() counts as a failure here. Where a touch should be refused or
  // should take a selection away, the tests call the driver directly, since there false is the
  // expected answer.
  bool tapRow(PlayBackTableViewController& p, int64_t row) {
    if (!driver->selectRow(p.mainTable, {0, row})) {
      ADD_FAILURE() << driver->lastError();
      return false;
    }
    return true;
  }
  // Called after a change of level or a refresh, before the rows are read. Without it a test could
  // compare the rows of the level it has just left.
  bool waitListing(PlayBackTableViewController& p) { return waitFor([&] { return p.hasListing(); }); }
  // Counts the delete requests the camera got, so a test can show that an answer of No sent
  // nothing.
  size_t deletes() const { return asked("/config/sdcard_delete.cgi"); }
  // Answers by the key of the button's text and then runs the loop dry. What the answer sets off
  // at once is thus done when this returns, and tests may check the page's state without waiting.
  bool answer(const char* key) {
    if (!driver->answerAlert(key)) {
      ADD_FAILURE() << driver->lastError() << " " << driver->alertMessage();
      return false;
    }
    platform::RunLoop::main().runUntilIdle();
    return true;
  }
  using V = std::vector<std::string>;
};

// The level runs from 0 (days) over 1 (hours) to 2 (clips), and the request path grows with it:
// none, "20261213", "20261213/09". The date button belongs to the day level alone and must come
// back when the page returns there.
TEST_F(PlayBackTable, DaysHoursClipsAndBackFromTheMenu) {
  auto list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->deviceKey(), kMac);
  EXPECT_EQ(rows(*list), (V{"2026 December 12", "2026 December 13"}));
  EXPECT_FALSE(list->dateButton->isHidden());
  ASSERT_TRUE(tapRow(*list, 1));
  // The path is set by the tap itself, before the camera has answered; only the rows have to be
  // waited for.
  EXPECT_EQ(list->requestPath(), kTableDay);
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(rows(*list), (V{"9:00AM - 10:00AM", "11:00PM - 12:00AM"}));
  EXPECT_TRUE(list->dateButton->isHidden());
  ASSERT_TRUE(tapRow(*list, 0));
  EXPECT_EQ(list->requestPath(), std::string(kTableDay) + "/09");
  ASSERT_TRUE(waitListing(*list));
  // Newest name first; snapshots are no rows.
  EXPECT_EQ(rows(*list), (V{"b.mp4", "a.mp4"}));
  EXPECT_TRUE(list->deleteButton->isEnabled());
  // The thumbnail of a: its snapshot, fetched with the account as a credential.
  auto cell = list->mainTable->cellForRowAtIndexPath({0, 1});
  auto thumb = std::dynamic_pointer_cast<AsyncImageView>(cell->accessoryView());
  ASSERT_TRUE(thumb);
  // An "@" in the address would mean the account was written into it as user and password.
  EXPECT_EQ(thumb->urlStr().find('@'), std::string::npos);
  // Asks for both the download request and the end of loading. An image view that never started
  // would also count as not loading.
  EXPECT_TRUE(waitFor([&] { return asked("/config/sdcard_download.cgi") >= 1 && !thumb->isLoading(); }));
  for (const auto& r : camera->http().requests()) EXPECT_EQ(r.target.find(cameraPassword), std::string::npos);

  // Each press goes up one level, 2 to 1 to 0, and lists that level anew. At level 0 the same
  // button leaves the page, which the last lines check.
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().leftBarButtonItem()));
  EXPECT_EQ(list->pathlv(), 1);
  EXPECT_EQ(list->requestPath(), kTableDay);
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(rows(*list).size(), 2u);
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().leftBarButtonItem()));
  EXPECT_EQ(list->pathlv(), 0);
  // Back at the days there is no path at all, just as when the page opened, and not an empty
  // leftover of the day.
  EXPECT_FALSE(list->requestPath());
  ASSERT_TRUE(waitListing(*list));
  EXPECT_FALSE(list->dateButton->isHidden());
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().leftBarButtonItem()));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(nav->topViewController(), list);
}

TEST_F(PlayBackTable, RefreshListsTheLevelAgain) {
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(rows(*list), (V{"9:00AM - 10:00AM", "11:00PM - 12:00AM"}));
  // An hour recorded since: the refresh shows it and stays on the day.
  auto card = settings->card();
  // Hour 13 falls between the two hours already shown, so the check covers its place in the order
  // as well as its presence.
  card.tree[kTableDay]["13"] = {"e.mp4"};
  settings->setCard(card);
  // Outside delete mode the right bar button refreshes; in delete mode the same place holds Done.
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(list->pathlv(), 1);
  EXPECT_EQ(list->requestPath(), kTableDay);
  EXPECT_EQ(rows(*list), (V{"9:00AM - 10:00AM", "1:00PM - 2:00PM", "11:00PM - 12:00AM"}));
}

TEST_F(PlayBackTable, DateJumpWithAndWithoutRecordings) {
  auto list = openList();
  ASSERT_TRUE(list);
  // Builds noon in local time, so a shift of an hour or two cannot move the pick to a neighbouring
  // day. std::tm counts years from 1900 and months from 0: 2026 becomes 126 and December 11. An
  // isdst of -1 leaves daylight saving to mktime.
  auto dayAt = [](int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  };
  ASSERT_TRUE(driver->tap(list->dateButton));
  ASSERT_TRUE(list->datePickerView->superview());
  // The panel's latest day is today: the recordings' day lies in the past.
  list->datePicker->setMaximumDate(std::nullopt);
  ASSERT_TRUE(driver->pickDate(list->datePicker, dayAt(2026, 12, 13)));
  ASSERT_TRUE(driver->tap(list->dateDoneButton));
  EXPECT_FALSE(list->datePickerView->superview());
  // Done goes straight to the hours of the picked day, the same level and request as a tap on its
  // row.
  EXPECT_EQ(list->pathlv(), 1);
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(rows(*list), (V{"9:00AM - 10:00AM", "11:00PM - 12:00AM"}));
  EXPECT_TRUE(list->emptylbl->isHidden());

  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(driver->tap(list->dateButton));
  list->datePicker->setMaximumDate(std::nullopt);
  // 2 November 2026 is not on the card. The jump still goes to that day's level, and the empty
  // table with its label tells the person there is nothing.
  ASSERT_TRUE(driver->pickDate(list->datePicker, dayAt(2026, 11, 2)));
  ASSERT_TRUE(driver->tap(list->dateDoneButton));
  ASSERT_TRUE(waitListing(*list));
  EXPECT_TRUE(rows(*list).empty());
  EXPECT_FALSE(list->emptylbl->isHidden());
  EXPECT_EQ(list->emptylbl->text(), L("PLAYBACK_TABLE_EMPTY_TXT"));
  // Cancel only closes the panel.
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(driver->tap(list->dateButton));
  ASSERT_TRUE(driver->tap(list->dateCancelButton));
  // The level is still that of the days, so the Cancel button took no date from the picker.
  EXPECT_EQ(list->pathlv(), 0);
  EXPECT_FALSE(list->datePickerView->superview());
}

TEST_F(PlayBackTable, AClipRowPlaysThatClip) {
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_EQ(rows(*list), (V{"b.mp4", "a.mp4"}));
  // Taken before the tap, as the address the tapped row stands for. Row 1 is a.mp4, because the
  // page shows b.mp4 first, and the rows and datalist() share one order.
  const std::string shown = platform::stringValue(list->datalist()[1], "URL");
  ASSERT_TRUE(tapRow(*list, 1));
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(list->presentedViewController());
  ASSERT_TRUE(player) << "no player presented";
  EXPECT_EQ(player->videoURL(), shown);
  EXPECT_NE(shown.find("file=a.mp4"), std::string::npos);
  // Waits for either end, playing or failed. A player that fails thus stops the wait at once and
  // the next line prints its reason, where a wait for playing alone would run to its time-out.
  ASSERT_TRUE(waitLong([&] { return player->playbackState() == PlaybackState::Playing || player->failureShown(); }));
  ASSERT_EQ(player->playbackState(), PlaybackState::Playing) << player->errorDescription();
  // Several frames show that the clip moves on and is not one still picture.
  ASSERT_TRUE(waitLong([&] { return player->framesShown() >= 3; }));
  ASSERT_TRUE(player->currentFrame());
  // a's own pictures, decoded: its size and one of its numbered frames.
  EXPECT_EQ(player->currentFrame()->width(), 160);
  EXPECT_EQ(player->currentFrame()->height(), 120);
  EXPECT_GE(cam::frameNumberOf(*player->currentFrame()), 0);
}

TEST_F(PlayBackTable, ABabyCamerasClipsShowWhatTriggeredThem) {
  auto card = settings->card();
  // The end of the base name carries the trigger: "_m" is shown as motion and "_s" as sound.
  // b_s.mp4 has no snapshot, so one row has a thumbnail and the other has none to show.
  card.tree[kTableDay]["09"] = {"a_m.jpg", "a_m.mp4", "b_s.mp4"};
  card.files["/" + std::string(kTableDay) + "/09/a_m.jpg"] = cam::makeJpeg(160, 120, 3);
  settings->setCard(card);
  Value baby = phoneDevice();
  // This entry under "feature" is all that differs from the plain device. It makes the page take
  // the camera for a baby camera and use the cells with an event label.
  baby["feature"] = Value::array({"LULLABY"});
  auto list = openList(true, baby);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isBabyCamera());
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(waitListing(*list));
  struct Row {
    std::string name, kind;
  };
  std::vector<Row> shown;
  std::vector<std::shared_ptr<DuveRurPlaybackViewCell>> cells;
  for (int64_t r = 0; r < list->mainTable->numberOfRowsInSection(0); ++r) {
    // Each row must be of this cell type, since the name and the trigger are read from its own
    // labels and not from the plain text label that rows() uses.
    auto cell = std::dynamic_pointer_cast<DuveRurPlaybackViewCell>(list->mainTable->cellForRowAtIndexPath({0, r}));
    ASSERT_TRUE(cell) << "row " << r;
    shown.push_back({cell->lblTitle->text(), cell->lblEventType->text()});
    cells.push_back(cell);
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "b_s.mp4");
  EXPECT_EQ(shown[0].kind, "Sound Detected");
  EXPECT_EQ(shown[1].name, "a_m.mp4");
  EXPECT_EQ(shown[1].kind, "Motion Detected");
  // a's snapshot, fetched with the account as a credential, never in the address.
  auto thumb = cells[1]->imgThumb;
  // The snapshot and the default picture take turns: where a snapshot is listed, the default one
  // must be hidden.
  EXPECT_FALSE(thumb->isHidden());
  EXPECT_TRUE(cells[1]->imgDefault->isHidden());
  EXPECT_EQ(thumb->urlStr().find('@'), std::string::npos);
  ASSERT_TRUE(waitFor([&] { return !thumb->isLoading(); }));
  // Counts just a request that was authorized. One for the same picture that came without the
  // account does not satisfy the wait.
  EXPECT_TRUE(waitFor([&] {
    for (const auto& r : camera->http().requests())
      if (r.authorized && r.target.find("a_m.jpg") != std::string::npos) return true;
    return false;
  }));
  for (const auto& r : camera->http().requests()) EXPECT_EQ(r.target.find(cameraPassword), std::string::npos);
}

// Covers the whole delete mode: choosing and unchoosing, the question answered No and then Yes,
// and the request sent. The names chosen from the shown listing decide what goes, never
// "everything in this hour".
TEST_F(PlayBackTable, DeleteChosenClipsByNameAndKeepANewOne) {
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(driver->tap(list->deleteButton));
  ASSERT_TRUE(list->isDeleteMode());
  EXPECT_FALSE(list->settingButton->isEnabled());
  // Cancel and Done in the bar, the title out of their way.
  EXPECT_EQ(list->navigationItem().title(), "");
  // Delete mode puts the select-all row at 0, so the clips move down by one: b.mp4 is row 1 and
  // a.mp4 row 2.
  EXPECT_EQ(rows(*list), (V{L("PLAYBACK_TABLE_SELECT_ALL"), "b.mp4", "a.mp4"}));
  // One by one up to all: the select-all row follows.
  ASSERT_TRUE(tapRow(*list, 1));
  EXPECT_EQ(list->deleteList(), V{"b.mp4"});
  ASSERT_TRUE(tapRow(*list, 2));
  EXPECT_EQ(list->deleteList(), (V{"b.mp4", "a.mp4"}));
  // Two clips chosen and three rows selected: the third is the select-all row, which is marked but
  // never part of the delete list.
  const auto selected = list->mainTable->indexPathsForSelectedRows();
  EXPECT_EQ(selected.size(), 3u);
  // Deselecting one after all: the select-all row goes, the others stay.
  EXPECT_FALSE(driver->selectRow(list->mainTable, {0, 2}));
  // The touch fell on a selected row and took its selection away, which the driver reports as
  // false. One selected row remains, b.mp4, as the select-all row may only be marked while all
  // clips are.
  EXPECT_EQ(list->deleteList(), V{"b.mp4"});
  EXPECT_EQ(list->mainTable->indexPathsForSelectedRows().size(), 1u);
  // All through row 0, then No: nothing sent.
  ASSERT_TRUE(tapRow(*list, 0));
  EXPECT_EQ(list->deleteList(), (V{"b.mp4", "a.mp4"}));
  // Counted before the question is put, so the same number serves both checks: unchanged after No,
  // one more after Yes.
  const size_t before = deletes();
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  EXPECT_EQ(driver->alertTag(), PlayBackTableViewController::kTagDelete);
  ASSERT_TRUE(answer("UI_BTN_NO"));
  EXPECT_EQ(deletes(), before);
  EXPECT_TRUE(list->isDeleteMode());

  // A clip recorded after the listing: not among the names, so it stays.
  auto card = settings->card();
  // The camera now holds c.mp4 while the page still shows the older listing, which is the state a
  // recording made meanwhile leaves behind.
  card.tree[kTableDay]["09"].push_back("c.mp4");
  settings->setCard(card);
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(answer("UI_BTN_YES"));
  EXPECT_FALSE(list->isDeleteMode());
  EXPECT_EQ(list->navigationItem().title(), L("PLAYBACK_TABLE_TITLE"));
  EXPECT_TRUE(list->settingButton->isEnabled());
  // All three are needed: the camera has the request, the page has its answer, and the new listing
  // is in. Stopping earlier could read the rows from before the delete.
  ASSERT_TRUE(waitFor([&] { return deletes() == before + 1 && !list->isDeleting() && list->hasListing(); }));
  const auto del = camera->http().lastRequest("/config/sdcard_delete.cgi");
  ASSERT_TRUE(del);
  // The names follow the order of the rows, b before a, each with its snapshot. On the card b.jpg
  // is listed after b.mp4 and a.jpg before a.mp4, so the pairing does not hang on the order of the
  // listing.
  EXPECT_EQ(del->param("name").value_or(""), "b.mp4:b.jpg:a.mp4:a.jpg");
  EXPECT_EQ(settings->card().tree.at(kTableDay).at("09"), V{"c.mp4"});
  EXPECT_EQ(rows(*list), V{"c.mp4"});
}

// An hour left without clips has nothing more to show, so the page steps up to the hours by
// itself. The camera keeps the emptied folder, and hour 23 therefore still has its row.
TEST_F(PlayBackTable, AllClipsOfAnHourDeletedGoesBackToTheHours) {
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_EQ(rows(*list), V{"d.mp4"});
  ASSERT_TRUE(driver->tap(list->deleteButton));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(answer("UI_BTN_YES"));
  // The level is part of the condition because the step up comes only after the delete is answered
  // and needs a listing of its own.
  ASSERT_TRUE(waitFor([&] { return list->pathlv() == 1 && list->hasListing(); }));
  EXPECT_EQ(list->requestPath(), kTableDay);
  EXPECT_TRUE(settings->card().tree.at(kTableDay).at("23").empty());
  EXPECT_EQ(rows(*list), (V{"9:00AM - 10:00AM", "11:00PM - 12:00AM"}));
}

// Answers handed in as the hub passes them: the whole configuration, its "TYPE" naming the group
// that came. A camera whose names hold ":" cannot list them itself, so this page is fed by hand.
class PlayBackTableByHand : public PlayBackTable {
 protected:
  // Opens the page by its name, without the menu, and has it take its answers from feed(). That is
  // set before the push, since the page may ask for its first listing as it shows. The files given
  // become hour 09 of the one day in the tree.
  std::shared_ptr<PlayBackTableViewController> openByHand(const Value& files) {
    auto page = std::dynamic_pointer_cast<PlayBackTableViewController>(HubPages::make("PlayBackTableViewController"));
    page->setAnswersByHand(true);
    page->setPageArguments(Value{{"nibName", "PlayBackTableViewController"},
                                 {"tessaraDevice", phoneDevice()},
                                 {"isLocalDevice", true}});
    nav->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    // Kept as a member so a test can change the files and feed the tree again. The whole tree is
    // fed at each level; the page picks the part that belongs to its path.
    tree =
        Value{{"path", ""},
              {"folders", Value::array({Value{{"path", kTableDay},
                                              {"folders", Value::array({Value{{"path", "09"}, {"files", files}}})}}})}};
    return page;
  }
  // Wraps one group the way the hub delivers it: device key, event number and the configuration
  // with its "TYPE". The value is taken by copy because the type is added to it. The page is
  // called directly, so its rows can be checked right after without running the loop.
  void feed(PlayBackTableViewController& page, const char* type, Value others) {
    others["TYPE"] = type;
    CameraResponseData d;
    d.event = 0x511;
    d.data = Value{{"Device_ID", kMac}, {"TSI Event", 0x511}, {"Others", std::move(others)}};
    page.onCameraDidReceiveData(d);
  }
  static Value file(const std::string& name) {
    // The address is only compared as text; the name at its end tells which row a player was
    // opened for.
    return Value{{"Name", name}, {"URL", "http://127.0.0.1:9/config/sdcard_download.cgi?file=" + name}};
  }
  Value tree;
};

TEST_F(PlayBackTableByHand, TheRowsShownAreTheRowsTapped) {
  auto page = openByHand(Value::array({file("a.mp4"), file("b.mp4")}));
  // Listings without the card's status group: the table follows each at once.
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  // One day in the tree gives one row. The next two taps and listings go down to the hour and then
  // to its clips.
  EXPECT_EQ(rows(*page), V{"2026 December 13"});
  ASSERT_TRUE(tapRow(*page, 0));
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  ASSERT_TRUE(tapRow(*page, 0));
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  ASSERT_EQ(rows(*page), (V{"b.mp4", "a.mp4"}));
  // A newer listing of the hour: what shows is what a tap plays.
  tree["folders"][0]["folders"][0]["files"] = Value::array({file("c.mp4")});
  // The level has not changed, but the rows have. If the table were reloaded without its data, or
  // the data without the table, row 0 would show one clip and play another.
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  ASSERT_EQ(rows(*page), V{"c.mp4"});
  ASSERT_TRUE(tapRow(*page, 0));
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(page->presentedViewController());
  ASSERT_TRUE(player);
  EXPECT_NE(player->videoURL().find("file=c.mp4"), std::string::npos);
  // The player is closed and the loop run dry within the test, so nothing of it is still at work
  // when the fixture is taken down.
  page->dismissViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
}

TEST_F(PlayBackTableByHand, ANameWithAColonIsShownButNeverChosen) {
  auto page = openByHand(Value::array({file("x:y.mp4"), file("b.mp4")}));
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  ASSERT_TRUE(tapRow(*page, 0));
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  ASSERT_TRUE(tapRow(*page, 0));
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", tree}});
  // Names run downwards, so "x:y.mp4" stands above "b.mp4" and takes row 1 once the select-all row
  // is in.
  ASSERT_EQ(rows(*page), (V{"x:y.mp4", "b.mp4"}));
  ASSERT_TRUE(driver->tap(page->deleteButton));
  // In the delete string "x:y.mp4" would read as two names, "x" and "y.mp4". The row is therefore
  // shown but refuses to be chosen, and the select-all row must do without it.
  EXPECT_FALSE(driver->selectRow(page->mainTable, {0, 1}));
  ASSERT_TRUE(tapRow(*page, 2));
  EXPECT_EQ(page->deleteList(), V{"b.mp4"});
  // The one choosable clip chosen: the select-all row follows; deselecting it empties the choice.
  EXPECT_EQ(page->mainTable->indexPathsForSelectedRows().size(), 2u);
  EXPECT_FALSE(driver->selectRow(page->mainTable, {0, 0}));
  EXPECT_TRUE(page->deleteList().empty());
  // Done with nothing chosen ends the mode without a question.
  ASSERT_TRUE(driver->tapBarButton(page->navigationItem().rightBarButtonItem()));
  // Ending the mode without a choice asks nothing and leaves the rows as they were, just without
  // the select-all row.
  EXPECT_FALSE(driver->hasAlert());
  EXPECT_FALSE(page->isDeleteMode());
  EXPECT_EQ(rows(*page), (V{"x:y.mp4", "b.mp4"}));
}

// A refusal by the hub comes at once and brings no answer later. The page must therefore drop its
// deleting state by itself, or it would take the next listing for the outcome of the delete.
TEST_F(PlayBackTable, ADeleteTheHubRefusesAlertsAndIsNoDeleteAnswer) {
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(driver->tap(list->deleteButton));
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  // The camera is gone from the hub: the delete is refused.
  hub->tsi()->localDevice().clear();
  ASSERT_TRUE(answer("UI_BTN_YES"));
  // Checked without a wait: the refusal is handled within the answer to the question, and no
  // request goes out to the camera.
  EXPECT_FALSE(list->isDeleting());
  EXPECT_EQ(driver->alertTag(), PlayBackTableViewController::kTagRefused);
  EXPECT_EQ(driver->alertMessage(), L("SD_REMOVE_FAILED_ALERT"));
  EXPECT_EQ(deletes(), 0u);
  // The camera back: the next listing is the hour's rows, asked once, not taken for a delete's answer.
  ASSERT_TRUE(answer("UI_BTN_OK"));
  // Puts the fixture's own device back, so the refresh below can reach the camera.
  hub->tsi()->localDevice().push_back(device);
  const size_t lists = asked("/config/sdcard_list.cgi");
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(waitListing(*list));
  EXPECT_EQ(rows(*list), (V{"b.mp4", "a.mp4"}));
  platform::RunLoop::main().advanceSeconds(1);
  // One listing for one refresh. A page still thinking of a delete would ask a second time within
  // this second.
  EXPECT_EQ(asked("/config/sdcard_list.cgi"), lists + 1);
  // Two clips and their two snapshots: nothing was removed.
  EXPECT_EQ(settings->card().tree.at(kTableDay).at("09").size(), 4u);
}

// One row of the state table: the status the camera is given and the alert tag it must lead to.
// The tag also picks the branch of the test body, which tries the answers of that alert.
struct StateCase {
  const char* status;
  int64_t tag;
};

class PlayBackCardStates : public PlayBackTable, public ::testing::WithParamInterface<StateCase> {};

TEST_P(PlayBackCardStates, AlertsAndTheirAnswers) {
  auto card = settings->card();
  card.status = GetParam().status;
  settings->setCard(card);
  auto list = openList(false);
  ASSERT_TRUE(list);
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  EXPECT_EQ(driver->alertTag(), GetParam().tag);
  // Refreshing asks the camera again, and since the card is unchanged the same kind of alert comes
  // back. Cancel then leaves the page, as there is nothing to show on it.
  if (GetParam().tag == PlayBackTableViewController::kTagNoAccess) {
    // Counted before the answer, so the wait below sees the request the refresh causes and not the
    // one from opening.
    const size_t lists = camera->http().requestCount("/config/sdcard_list.cgi");
    ASSERT_TRUE(answer("UI_BTN_REFRESH"));
    ASSERT_TRUE(waitFor([&] { return camera->http().requestCount("/config/sdcard_list.cgi") > lists; }));
    ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
    ASSERT_TRUE(answer("UI_BTN_CANCEL"));
    platform::RunLoop::main().advanceSeconds(1);
    EXPECT_NE(nav->topViewController(), list);
  } else {
    ASSERT_TRUE(answer("UI_BTN_FORMAT"));
    // The card being empty is the camera's side, the end of formatting the page's. Only after both
    // does the listing that follows belong to the formatted card, and an empty one must show the
    // label, not an alert.
    ASSERT_TRUE(waitFor([&] { return settings->card().tree.empty() && !list->isFormatting(); }));
    ASSERT_TRUE(waitListing(*list));
    EXPECT_TRUE(rows(*list).empty());
    EXPECT_FALSE(list->emptylbl->isHidden());
  }
}

// The status becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there, so a status with a space or a hyphen would need another name.
INSTANTIATE_TEST_SUITE_P(Statuses, PlayBackCardStates,
                         ::testing::Values(StateCase{"invalid", 2336}, StateCase{"over_capacity", 2336},
                                           StateCase{"formatting", 2336}, StateCase{"need_reinitialize", 2333}),
                         [](const auto& info) { return std::string(info.param.status); });

TEST_F(PlayBackTable, AFailedFormatAlertsAndLeaves) {
  auto list = openListOnACardToFormat();
  ASSERT_TRUE(list);
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  // Set only once the alert is up, and for the format request alone, so that opening the list and
  // reading the status work as usual.
  camera->http().misbehave("/config/sdcard_format.cgi", HttpPeer::Fault{.kind = HttpPeer::Misbehaviour::WrongStatus});
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(waitLong([&] { return driver->hasAlert() && driver->alertTag() == PlayBackTableViewController::kTagFormatError; }));
  EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_ERROR_PHONE"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  // Leaving takes a page change, which needs loop time. A card that could not be formatted has no
  // rows to go back to, so the page does not stay.
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(nav->topViewController(), list);
}

TEST_F(PlayBackTable, AFormatTheHubRefusesAlertsAndLeaves) {
  auto list = openListOnACardToFormat();
  ASSERT_TRUE(list);
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  ASSERT_EQ(driver->alertTag(), PlayBackTableViewController::kTagFormat);
  // The camera is gone from the hub: the format is refused, and no answer will come to it.
  auto device = hub->tsi()->localDevice();
  hub->tsi()->localDevice().clear();
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  // No wait is needed: the refusal ends the formatting state and raises its alert while the answer
  // is being handled, and the request count of 0 shows that nothing reached the camera.
  EXPECT_FALSE(list->isFormatting());
  EXPECT_EQ(driver->alertTag(), PlayBackTableViewController::kTagFormatError);
  EXPECT_EQ(camera->http().requestCount("/config/sdcard_format.cgi"), 0u);
  hub->tsi()->localDevice() = device;
  ASSERT_TRUE(answer("UI_BTN_OK"));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(nav->topViewController(), list);
}

TEST_F(PlayBackTable, AStatusReadMadeElsewhereWhileTheCardFormatsIsNoFormatsAnswer) {
  auto list = openListOnACardToFormat();
  ASSERT_TRUE(list);
  // The card's state alert, and the camera has had the opening listing.
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert() && asked("/config/sdcard_list.cgi") >= 1; }));
  // The camera takes its time over the format.
  camera->http().misbehave("/config/sdcard_format.cgi", HttpPeer::Fault{.kind = HttpPeer::Misbehaviour::Stall});
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(waitFor([&] { return camera->http().requestCount("/config/sdcard_format.cgi") == 1; }));
  // The camera has the request and is holding its answer, so what arrives from here on cannot be
  // the format's.
  ASSERT_TRUE(list->isFormatting());
  // Meanwhile the connection reads the card's status for someone else: the card, still to format.
  auto card = settings->card();
  // A figure no other card uses, as a marker: once the record reads "777", the unit dropped, the
  // foreign status answer has certainly reached this page.
  card.used = "777KB";
  settings->setCard(card);
  const size_t lists = asked("/config/sdcard_list.cgi");
  ASSERT_TRUE(hub->camGetSDCardStatus(kMac));
  ASSERT_TRUE(waitFor([&] { return platform::stringValue(list->sdObj()->basicInfo(), "used") == "777"; }));
  // Gives a wrong reaction, such as a new listing or an alert, the time to show before it is
  // checked that none came.
  platform::RunLoop::main().advanceSeconds(1);
  // No format's end: still formatting, no listing of an emptied card, no alert of its state.
  EXPECT_TRUE(list->isFormatting());
  EXPECT_EQ(asked("/config/sdcard_list.cgi"), lists);
  EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
  camera->http().behave("/config/sdcard_format.cgi");
}

// ---- card settings ----

class PlayBackSettings : public PlayBackTable {
 protected:
  // The camera's configuration as the live page leaves it read (the recorder group among it).
  void readConfiguration() {
    // Joins the camera as a delegate just long enough to have its configuration read, and leaves
    // once both groups are in. The hub keeps the configuration, so the delegate's own handler has
    // nothing to do. The member holds the object for the time it is registered.
    viewer = std::make_shared<Viewer>();
    hub->camSetDelegate(1, kMac, viewer);
    device->deviceObject.camera()->getConfigures();
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(kMac);
      return c.contains("RECORDER") && c.contains("SDCARD");
    }))
        << hub->camGetConfigureInfo(kMac).dump().substr(0, 300);
    hub->camRemoveDelegate(1, kMac, viewer.get());
    hub->forceCloseProgressHUD();
  }
  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  std::shared_ptr<CameraDelegate> viewer;
  // Reads the configuration first, since the settings page decides from it whether the card can be
  // formatted. The list is kept in a member, because tests compare its card record with the page's
  // and check that the page returns to it.
  std::shared_ptr<PlayBackSettingViewController> openSettings() {
    readConfiguration();
    list = openList();
    if (!list) return nullptr;
    if (!driver->tap(list->settingButton)) return nullptr;
    platform::RunLoop::main().advanceSeconds(1);
    auto page = std::dynamic_pointer_cast<PlayBackSettingViewController>(nav->topViewController());
    if (page) waitFor([&] { return !hub->isShowProgressHUD(); });
    return page;
  }
  // Opens the when-full page from the settings page once the camera's recorder group is in.
  std::shared_ptr<SDFormatSettingViewController> openWhenFull(const std::shared_ptr<PlayBackSettingViewController>& page) {
    // Waits for "recycle" because the when-full page starts from that value; without it there is
    // no present choice to show.
    if (!waitFor([&] { return page->sdObj()->recorder().contains("recycle"); })) return nullptr;
    if (!driver->selectRow(page->table(), {0, 1})) return nullptr;
    platform::RunLoop::main().advanceSeconds(1);
    return std::dynamic_pointer_cast<SDFormatSettingViewController>(nav->topViewController());
  }
  std::string text(const char* id) {
    auto l = std::dynamic_pointer_cast<Label>(driver->findByTestId(id));
    return l ? l->text() : "<none>";
  }
  std::shared_ptr<PlayBackTableViewController> list;
};

TEST_F(PlayBackSettings, UsageOfTheCard) {
  auto card = settings->card();
  // The camera's figures carry their unit, while the record keeps bare numbers. Followed through:
  // 1536 KB free is "1.50 MB", 2048 KB total is "2.00 MB", and 512 / 2048 fills a quarter of the
  // bar.
  card.total = "2048KB";
  card.used = "512KB";
  card.free = "1536KB";
  settings->setCard(card);
  auto page = openSettings();
  ASSERT_TRUE(page);
  // Both pages hold the very same record and not two copies, so what one page learns of the card
  // the other shows.
  EXPECT_EQ(page->sdObj(), list->sdObj());
  // The cells and their labels are made by the layout, so it is forced before anything is looked
  // up by its test id.
  page->table()->layoutIfNeeded();
  EXPECT_EQ(text("playback-settings-space"), "1.50 MB " + L("PLAYBACK_SETTING_CELL1_SUB") + " 2.00 MB");
  auto bar = std::dynamic_pointer_cast<ProgressView>(driver->findByTestId("playback-settings-usage"));
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->progress(), 0.25);
}

// The format row puts two questions, first Format and then OK. Nothing is sent before the second
// is confirmed, so both ways of cancelling are tried first on the same page.
TEST_F(PlayBackSettings, FormatAfterBothQuestionsThenLeaves) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->canFormatSDCard()) << page->sdObj()->basicInfo().dump() << page->configuration().dump();
  // Either Cancel sends nothing and starts no guard.
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_CANCEL"));
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_CANCEL"));
  // The guard that ends an unanswered format may run only for a request that was sent. Started by
  // a cancelled question, it would later report a failure for a format that never began.
  EXPECT_FALSE(page->guardRunning());
  EXPECT_EQ(camera->http().requestCount("/config/sdcard_format.cgi"), 0u);

  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  EXPECT_TRUE(page->isFormatting());
  ASSERT_TRUE(waitFor([&] { return page->finishMark().has_value(); }));
  EXPECT_EQ(page->finishMark(), "success");
  EXPECT_EQ(asked("/config/sdcard_format.cgi"), 1u);
  EXPECT_TRUE(settings->card().tree.empty());
  // The mark is set and the page is still on top: the outcome stays readable for about two seconds
  // before the page leaves, and the 2.1 seconds below step just past that.
  EXPECT_EQ(nav->topViewController(), page);
  platform::RunLoop::main().advanceSeconds(2.1);
  EXPECT_EQ(nav->topViewController(), list);
}

// A format the card takes several seconds over, and one that never ends, from the card settings
// page and from the list's own format question: the page follows the card's status to the end.
TEST_F(PlayBackSettings, AFormatIsDoneWhenTheCardSaysSo) {
  for (bool fromList : {false, true}) {
    for (int formatReads : {3, -1}) {
      SCOPED_TRACE(std::string(fromList ? "list page" : "settings page") +
                   (formatReads < 0 ? ", never ends" : ", several seconds"));
      // A new card for each round, since the round before has emptied it and left its status
      // changed.
      auto card = tableCard();
      // With 3 the card reports an end after some status reads; with -1 it stays in the formatting
      // state for good.
      card.formatReads = formatReads;
      settings->setCard(card);
      // Stays null in the list's rounds, so each use of it below is tied to fromList.
      std::shared_ptr<PlayBackSettingViewController> page;
      if (fromList) {
        list = openListOnACardToFormat();
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
        ASSERT_TRUE(answer("UI_BTN_FORMAT"));
      } else {
        page = openSettings();
        ASSERT_TRUE(page);
        ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
        ASSERT_TRUE(answer("UI_BTN_FORMAT"));
        ASSERT_TRUE(answer("UI_BTN_OK"));
      }
      auto formatting = [&] { return fromList ? list->isFormatting() : page->isFormatting(); };
      // The camera has taken the format but its card is still busy, which is the state the page
      // has to follow with reads of its own.
      ASSERT_TRUE(waitFor([&] { return settings->card().tree.empty() && settings->card().status == "formatting"; }));
      const int readsBefore = settings->statusReads();
      // Formatting still while the card says so, and the card is read again.
      ASSERT_TRUE(waitMinutes([&] { return settings->statusReads() >= readsBefore + 2; }, 10));
      EXPECT_TRUE(formatting());
      if (!fromList) EXPECT_FALSE(page->finishMark());
      if (formatReads >= 0) {
        ASSERT_TRUE(waitMinutes([&] { return !formatting(); }, 30));
        EXPECT_EQ(settings->card().status, "ready");
        if (fromList) {
          ASSERT_TRUE(waitListing(*list));
          EXPECT_TRUE(rows(*list).empty());
        } else {
          EXPECT_EQ(page->finishMark(), "success");
        }
        EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
      } else {
        ASSERT_TRUE(waitMinutes([&] { return driver->hasAlert(); }));
        EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_UNFINISHED_ALERT"));
        EXPECT_FALSE(formatting());
        if (!fromList) EXPECT_EQ(page->finishMark(), "error");
        ASSERT_TRUE(answer("UI_BTN_OK"));
        const int reads = settings->statusReads();
        // One read for each poll interval until the time-out is the most the page may ask for, so
        // the limit is time-out divided by interval. The 2 leaves room for a read at either end.
        EXPECT_LE(reads - readsBefore, static_cast<int>(PlayBackTableViewController::kFormatTimeoutSeconds /
                                                        PlayBackTableViewController::kFormatPollSeconds) +
                                           2);
        if (!fromList) {
          // The list shows again after the settings and reads the card once: still formatting, which
          // it cannot read. Its answer is awaited here, or it would reach the next round's list.
          ASSERT_TRUE(waitFor([&] { return nav->topViewController() == list && driver->hasAlert(); }));
          EXPECT_EQ(driver->alertMessage(), L("SD_ACCESS_ALERT"));
        }
        // Passes ten seconds of loop time first and then lets the loop run for 50 ms with a
        // condition that never holds, so answers already on their way can still arrive. A poll
        // timer left running would show in the count below.
        platform::RunLoop::main().advanceSeconds(10);
        platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(50));
        // No more reads for the format; the list asks once as it shows again after the settings.
        EXPECT_LE(settings->statusReads(), reads + 1) << "no reads after the format's time-out";
      }
      // Back to the root, as the next round opens a menu of its own.
      nav->popToRootViewControllerAnimated(false);
      platform::RunLoop::main().advanceSeconds(3);
      // A card still formatting is one the list cannot read: its question goes with the list.
      if (driver->hasAlert()) driver->answerAlert("UI_BTN_CANCEL");
      platform::RunLoop::main().advanceSeconds(1);
    }
  }
}

// A camera that takes the request and never answers is ended by the page's guard. Nothing shows
// after 19 seconds, and the error mark is there at 20.5, so the guard's time lies between the two.
TEST_F(PlayBackSettings, ASilentCameraEndsTheFormatWithTheErrorMark) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  camera->http().misbehave("/config/sdcard_format.cgi", HttpPeer::Fault{.kind = HttpPeer::Misbehaviour::Stall});
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  // Makes sure the camera holds the request before time is advanced, so it is the missing answer
  // that is tested and not a slow sending.
  ASSERT_TRUE(waitFor([&] { return camera->http().requestCount("/config/sdcard_format.cgi") == 1; }));
  platform::RunLoop::main().advanceSeconds(19);
  EXPECT_FALSE(page->finishMark());
  platform::RunLoop::main().advanceSeconds(1.5);
  EXPECT_EQ(page->finishMark(), "error");
  camera->http().behave("/config/sdcard_format.cgi");
}

TEST_F(PlayBackSettings, AStatusReadMadeElsewhereDuringTheFormatIsNoSuccess) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  camera->http().misbehave("/config/sdcard_format.cgi", HttpPeer::Fault{.kind = HttpPeer::Misbehaviour::Stall});
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  ASSERT_TRUE(waitFor([&] { return camera->http().requestCount("/config/sdcard_format.cgi") == 1; }));
  // The connection reads the card's status for another page while the camera formats: the card as
  // it still is, which the page shows, but the format has not ended.
  auto card = settings->card();
  card.used = "777KB";
  settings->setCard(card);
  ASSERT_TRUE(hub->camGetSDCardStatus(kMac));
  ASSERT_TRUE(waitFor([&] { return platform::stringValue(page->sdObj()->basicInfo(), "used") == "777"; }));
  EXPECT_FALSE(page->finishMark());
  // The foreign answer updated the record but must leave the guard alone. Stopped here, a format
  // that is never answered would leave the page waiting for good.
  EXPECT_TRUE(page->guardRunning());
  EXPECT_FALSE(settings->card().tree.empty());
  // The camera never answers the format: the guard ends it as failed.
  platform::RunLoop::main().advanceSeconds(20.5);
  EXPECT_EQ(page->finishMark(), "error");
  camera->http().behave("/config/sdcard_format.cgi");
}

// The choice is made on a temporary value, written when the page is left, and taken over into the
// card's record only after the camera's own value has been read back.
TEST_F(PlayBackSettings, WhenFullChoiceReadsBackAtTheCamera) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([&] { return page->sdObj()->recorder().is_object() && page->sdObj()->recorder().contains("recycle"); }))
      << page->sdObj()->recorder().dump();
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 1}));
  platform::RunLoop::main().advanceSeconds(1);
  auto full = std::dynamic_pointer_cast<SDFormatSettingViewController>(nav->topViewController());
  ASSERT_TRUE(full);
  // A "recycle" of "1" means going on when the card is full, and that is row 0. Row 1 is the
  // choice to stop.
  EXPECT_TRUE(full->tempContinue());
  EXPECT_EQ(full->table()->cellForRowAtIndexPath({0, 0})->accessoryType(), TableViewCellAccessory::Checkmark);
  // Touching the checked row moves the mark.
  ASSERT_TRUE(driver->selectRow(full->table(), {0, 0}));
  // The page has just two choices, so a touch on the one already checked switches to the other.
  EXPECT_FALSE(full->tempContinue());
  EXPECT_EQ(full->table()->cellForRowAtIndexPath({0, 1})->accessoryType(), TableViewCellAccessory::Checkmark);
  ASSERT_TRUE(driver->tapBarButton(full->navigationItem().leftBarButtonItem()));
  // The back button starts the write and the page stays until there is an outcome, so the mark can
  // be shown on it.
  EXPECT_TRUE(full->isApplying());
  // Not applied before the camera confirms.
  EXPECT_EQ(platform::stringValue(page->sdObj()->recorder(), "recycle"), "1");
  ASSERT_TRUE(waitLong([&] { return full->finishMark().has_value(); }));
  EXPECT_EQ(full->finishMark(), "success");
  std::string recycle;
  // The camera's recorder fields are a list of pairs, so the field is searched by its name. If it
  // were missing the text would stay empty and the check would fail.
  for (const auto& [k, v] : settings->recorder())
    if (k == "recycle") recycle = v;
  EXPECT_EQ(recycle, "0");
  EXPECT_EQ(platform::stringValue(page->sdObj()->recorder(), "recycle"), "0");
  platform::RunLoop::main().advanceSeconds(2.1);
  EXPECT_EQ(nav->topViewController(), page);
  // The settings page must redraw its row from the record on return, not only store the new value.
  auto row = std::dynamic_pointer_cast<DeviceListViewCell>(page->table()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row && row->detailLabel);
  EXPECT_EQ(row->detailLabel->text(), L("PLAYBACK_SETTING_CELL2_SUB_STOP"));
}

TEST_F(PlayBackSettings, WhenFullRefusedKeepsTheOldValueAndStays) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  auto full = openWhenFull(page);
  ASSERT_TRUE(full);
  // Back without a change leaves at once and sends nothing.
  ASSERT_TRUE(driver->tapBarButton(full->navigationItem().leftBarButtonItem()));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(nav->topViewController(), page);
  // Back on the page it reads the card again under its progress display: a person waits for it.
  ASSERT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 1})) << driver->lastError();
  platform::RunLoop::main().advanceSeconds(1);
  full = std::dynamic_pointer_cast<SDFormatSettingViewController>(nav->topViewController());
  ASSERT_TRUE(full);
  ASSERT_TRUE(driver->selectRow(full->table(), {0, 1}));
  hub->tsi()->localDevice().clear();
  ASSERT_TRUE(driver->tapBarButton(full->navigationItem().leftBarButtonItem()));
  // The hub refuses at once, so the alert is already up without a wait. The record keeps "1"
  // because nothing was written.
  EXPECT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_SETTING_FAILED"));
  EXPECT_EQ(platform::stringValue(page->sdObj()->recorder(), "recycle"), "1");
  ASSERT_TRUE(answer("UI_BTN_OK"));
  platform::RunLoop::main().advanceSeconds(3);
  EXPECT_EQ(nav->topViewController(), full) << "the page stays with the choice still to apply";
  // The record says go on and the page still says stop. Keeping the choice lets the person try
  // again without making it a second time.
  EXPECT_FALSE(full->tempContinue());
}

TEST_F(PlayBackSettings, WhenFullFailedAtTheCameraKeepsItsValueAndLeavesWithTheErrorMark) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  auto full = openWhenFull(page);
  ASSERT_TRUE(full);
  ASSERT_TRUE(driver->selectRow(full->table(), {0, 1}));
  // The camera fails the recorder write.
  camera->http().misbehave("/cgi/admin/recorder.cgi", HttpPeer::Fault{.kind = HttpPeer::Misbehaviour::WrongStatus});
  ASSERT_TRUE(driver->tapBarButton(full->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(waitLong([&] { return full->finishMark().has_value(); }));
  // The fault is lifted as soon as the mark is there, so the settings page underneath can read the
  // camera normally when it shows again.
  camera->http().behave("/cgi/admin/recorder.cgi");
  EXPECT_EQ(full->finishMark(), "error");
  EXPECT_EQ(platform::stringValue(page->sdObj()->recorder(), "recycle"), "1");
  platform::RunLoop::main().advanceSeconds(2.1);
  // Unlike a refusal by the hub, a write that failed at the camera does leave the page, after its
  // error mark has been seen. The settings row then shows the old choice again.
  EXPECT_EQ(nav->topViewController(), page);
  auto row = std::dynamic_pointer_cast<DeviceListViewCell>(page->table()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row && row->detailLabel);
  EXPECT_EQ(row->detailLabel->text(), L("PLAYBACK_SETTING_CELL2_SUB_CONTINUE"));
}

TEST_F(PlayBackSettings, WhenFullTheCameraDidNotTakeEndsWithTheErrorMark) {
  auto page = openSettings();
  ASSERT_TRUE(page);
  auto full = openWhenFull(page);
  ASSERT_TRUE(full);
  ASSERT_TRUE(driver->selectRow(full->table(), {0, 1}));
  // The camera answers the write but keeps recording when full: its read-back says so.
  settings->setRecorderKeepsOnWrite({"recycle"});
  ASSERT_TRUE(driver->tapBarButton(full->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(waitLong([&] { return full->finishMark().has_value(); }));
  EXPECT_EQ(full->finishMark(), "error");
  bool posted = false;
  // Looks for an authorized write, not a read, of the recorder group. This shows that the error
  // comes from the value read back and not from a request that was never made.
  for (const auto& r : camera->http().requests())
    if (r.path == "/cgi/admin/recorder.cgi" && r.method != "GET" && r.authorized) posted = true;
  EXPECT_TRUE(posted) << "the choice was written";
  EXPECT_EQ(platform::stringValue(page->sdObj()->recorder(), "recycle"), "1");
  platform::RunLoop::main().advanceSeconds(2.1);
  EXPECT_EQ(nav->topViewController(), page);
  auto row = std::dynamic_pointer_cast<DeviceListViewCell>(page->table()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row && row->detailLabel);
  EXPECT_EQ(row->detailLabel->text(), L("PLAYBACK_SETTING_CELL2_SUB_CONTINUE"));
}

// The card settings page fed by hand, as the hub passes answers: the whole configuration, its
// "TYPE" naming the group that came.
class PlayBackSettingsByHand : public PlayBackTable {
 protected:
  // The record is filled and handed over before the push, in place of the one a list page would
  // share. With answers by hand, the page hears of the card only through feed(), so each test
  // decides what arrives and in which order.
  std::shared_ptr<PlayBackSettingViewController> openByHand() {
    card = std::make_shared<SDCard>();
    card->setBasicInfo(kCard);
    card->setRecorder(Value{{"recordEnable", "1"}, {"recycle", "1"}});
    auto page = std::make_shared<PlayBackSettingViewController>();
    page->setAnswersByHand(true);
    page->setPageArguments(Value{{"nibName", "PlayBackSettingViewController"},
                                 {"tessaraDevice", phoneDevice()},
                                 {"isLocalDevice", true}});
    page->setSdObj(card);
    nav->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  // Wraps a group as the hub would and calls the page directly, so marks, guard and record can be
  // checked on the next line.
  void feed(PlayBackSettingViewController& page, const char* type, Value others) {
    others["TYPE"] = type;
    CameraResponseData d;
    d.event = 0x511;
    d.data = Value{{"Device_ID", kMac}, {"TSI Event", 0x511}, {"Others", std::move(others)}};
    page.onCameraDidReceiveData(d);
  }
  // A card that can be formatted, status "1", and whose figures add up: 512 used and 1536 free of
  // 2048. The used part differs from a formatted card's 0, which tells the two records apart.
  const Value kCard{{"SDCARD_Status", "1"}, {"total", "2048"}, {"used", "512"}, {"free", "1536"}};
  std::shared_ptr<SDCard> card;
};

TEST_F(PlayBackSettingsByHand, OnlyTheCardsStatusAnswersAFormat) {
  auto page = openByHand();
  // An answer without the card's status while not formatting: the record is what the answer
  // carries, none, and formatting waits until the card is read again.
  feed(*page, "RECORDER", Value{{"RECORDER", Value{{"recycle", "1"}}}});
  // The answer carried no card group, so the record is cleared and no longer shows figures that
  // the configuration does not hold. With it goes the right to format, because an unknown status
  // counts as no.
  EXPECT_TRUE(card->basicInfo().is_null());
  EXPECT_FALSE(page->canFormatSDCard());
  // The result is left unread on purpose: whether the row refuses the touch or merely does nothing
  // is not the point, only that no question appears.
  driver->selectRow(page->table(), {0, 2});
  EXPECT_FALSE(driver->hasAlert());
  feed(*page, "RECORDER", Value{{"RECORDER", Value{{"recycle", "1"}}}, {"SDCARD", kCard}});
  EXPECT_EQ(card->basicInfo(), kCard);
  EXPECT_TRUE(page->canFormatSDCard());
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  ASSERT_TRUE(page->isFormatting());
  // Other groups' answers say nothing of the format: no mark, the record and the guard stay.
  feed(*page, "RECORDER", Value{{"RECORDER", Value{{"recycle", "1"}}}});
  feed(*page, "SDCARD_LIST", Value{{"SDCARD_LIST", Value{{"folders", Value::array()}}}});
  // While a format runs, a missing card group must not clear the record, as it did above, and an
  // empty listing must not be taken for the emptied card.
  EXPECT_FALSE(page->finishMark());
  EXPECT_EQ(card->basicInfo(), kCard);
  EXPECT_TRUE(page->guardRunning());
  // The card's status as the format's answer: success, and the record is the formatted card's.
  const Value formatted{{"SDCARD_Status", "1"}, {"total", "2048"}, {"used", "0"}, {"free", "2048"}};
  // What makes this the format's answer is "SDCARD_FORMAT" next to the card's group. The status
  // "1" in it then says the card is ready, and only both together give success.
  feed(*page, "SDCARD", Value{{"SDCARD", formatted}, {"SDCARD_FORMAT", "1"}});
  EXPECT_EQ(page->finishMark(), "success");
  EXPECT_FALSE(page->guardRunning());
  EXPECT_EQ(card->basicInfo(), formatted);
  platform::RunLoop::main().advanceSeconds(2.1);
  EXPECT_NE(nav->topViewController(), page);
}

TEST_F(PlayBackSettingsByHand, AStatusReadsAnswerIsNoFormatsAnswer) {
  auto page = openByHand();
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  // A status read's answer, asked before the format or since, by whoever: the card as it is, no
  // format's success. The record follows it.
  const Value busy{{"SDCARD_Status", "6"}, {"total", "2048"}, {"used", "512"}, {"free", "1536"}};
  feed(*page, "SDCARD", Value{{"SDCARD", kCard}});
  feed(*page, "SDCARD", Value{{"SDCARD", busy}});
  // Two status answers have come, one for a ready card and one for a busy one. Neither carries the
  // format's mark, so the page takes over the figures and goes on waiting.
  EXPECT_FALSE(page->finishMark());
  EXPECT_TRUE(page->guardRunning());
  EXPECT_EQ(card->basicInfo(), busy);
  // The mark without the card's status group is no answer either.
  feed(*page, "RECORDER", Value{{"RECORDER", Value{{"recycle", "1"}}}, {"SDCARD_FORMAT", "1"}});
  EXPECT_FALSE(page->finishMark());
  // Here the mark and the status group come together and end the format, although the figures
  // still say 512 used. The page goes by mark and status, not by how empty the card looks.
  feed(*page, "SDCARD", Value{{"SDCARD", kCard}, {"SDCARD_FORMAT", "1"}});
  EXPECT_EQ(page->finishMark(), "success");
}

// A status read made before the format whose answer comes after the format's own: the card as it
// was then, which neither ends the format nor starts a second round of reads. Only the answer to
// the page's own read moves the format on.
TEST_F(PlayBackSettingsByHand, PastTheFormatsAnswerOnlyThePagesOwnReadMovesOn) {
  const Value busy{{"SDCARD_Status", "6"}, {"total", "2048"}, {"used", "0"}, {"free", "2048"}};
  const Value ready{{"SDCARD_Status", "1"}, {"total", "2048"}, {"used", "0"}, {"free", "2048"}};
  auto page = openByHand();
  ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
  ASSERT_TRUE(answer("UI_BTN_FORMAT"));
  ASSERT_TRUE(answer("UI_BTN_OK"));
  // The format's answer has come, but with status "6" the card is still at work. The page goes
  // over from waiting for the answer to reading the status at intervals.
  feed(*page, "SDCARD", Value{{"SDCARD", busy}, {"SDCARD_FORMAT", "1"}});
  ASSERT_TRUE(page->isFormatting());
  feed(*page, "SDCARD", Value{{"SDCARD", kCard}});
  // kCard would mean ready, but the page has not sent a read since the format's answer, so this
  // cannot be the outcome of the format.
  EXPECT_FALSE(page->finishMark());
  EXPECT_TRUE(page->isFormatting());
  auto& loop = platform::RunLoop::main();
  loop.advanceSeconds(PlayBackSettingViewController::kFormatPollSeconds);
  EXPECT_TRUE(page->guardRunning());  // the page's own read is out
  feed(*page, "SDCARD", Value{{"SDCARD", busy}});
  // The answer to the page's own read stops the guard. It stays off until the next read goes out,
  // so an answer coming between two reads has no read to belong to.
  EXPECT_FALSE(page->guardRunning());
  feed(*page, "SDCARD", Value{{"SDCARD", ready}});
  EXPECT_FALSE(page->finishMark()) << "an answer to no read of the page's";
  // The next interval sends the next read. The same ready answer that was passed over two lines
  // above now counts, because it has a read to answer.
  loop.advanceSeconds(PlayBackSettingViewController::kFormatPollSeconds);
  feed(*page, "SDCARD", Value{{"SDCARD", ready}});
  EXPECT_EQ(page->finishMark(), "success");
}

// A format the card reports as running: the page reads the status again until it is over, and a
// format that never ends is told as such once the format's time-out has passed.
TEST_F(PlayBackSettingsByHand, AFormatIsDoneWhenTheCardSaysSo) {
  // Both describe an emptied card and differ in the status alone, so the status is all that can
  // tell the page that the format is over.
  const Value busy{{"SDCARD_Status", "6"}, {"total", "2048"}, {"used", "0"}, {"free", "2048"}};
  const Value ready{{"SDCARD_Status", "1"}, {"total", "2048"}, {"used", "0"}, {"free", "2048"}};
  for (bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "takes several seconds" : "never ends");
    auto page = openByHand();
    ASSERT_TRUE(driver->selectRow(page->table(), {0, 2}));
    ASSERT_TRUE(answer("UI_BTN_FORMAT"));
    ASSERT_TRUE(answer("UI_BTN_OK"));
    feed(*page, "SDCARD", Value{{"SDCARD", busy}, {"SDCARD_FORMAT", "1"}});
    EXPECT_FALSE(page->finishMark()) << "still formatting is no success";
    EXPECT_TRUE(page->isFormatting());
    auto& loop = platform::RunLoop::main();
    // Three busy answers for the format that ends. For the other, 1000 is only a limit that keeps
    // the test from running on for ever; the loop stops as soon as the page sets its mark.
    const int reads = ends ? 3 : 1000;
    for (int i = 0; i < reads && !page->finishMark(); ++i) {
      loop.advanceSeconds(PlayBackSettingViewController::kFormatPollSeconds);
      // Each interval must have sent a new read, which the running guard shows. The busy answer is
      // fed only then, or it would belong to no read.
      EXPECT_TRUE(page->guardRunning());
      feed(*page, "SDCARD", Value{{"SDCARD", busy}});
    }
    if (ends) {
      EXPECT_FALSE(page->finishMark());
      loop.advanceSeconds(PlayBackSettingViewController::kFormatPollSeconds);
      feed(*page, "SDCARD", Value{{"SDCARD", ready}});
      EXPECT_EQ(page->finishMark(), "success");
      EXPECT_EQ(card->basicInfo(), ready);
    } else {
      // The card answered each read, so this error does not come from a silent camera but from the
      // time allowed for the whole format, and the alert says so.
      EXPECT_EQ(page->finishMark(), "error");
      ASSERT_TRUE(driver->hasAlert());
      EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_UNFINISHED_ALERT"));
      ASSERT_TRUE(answer("UI_BTN_OK"));
    }
    EXPECT_FALSE(page->isFormatting());
    loop.advanceSeconds(2.1);
    EXPECT_NE(nav->topViewController(), page);
    // Clears the pages before the next round, which pushes a new page with a new record.
    nav->popToRootViewControllerAnimated(false);
    loop.runUntilIdle();
  }
}

}  // namespace

namespace {

// What the phone's list shows and the card holds after each way a camera answers a delete.
TEST_F(PlayBackTable, DeleteOutcomesShowWhatTheCardHolds) {
  // One way the camera can answer a delete: how its card is prepared, which rows are chosen, and
  // what must be left. The card's list holds snapshots too, while the rows hold clips only, so the
  // two expected lists differ.
  struct Case {
    const char* name;
    std::function<void(CameraSettingsPeer::Card&)> card;
    std::vector<int64_t> chosen;  // rows in delete mode (0 is "All")
    const char* alert;            // the message told, or none
    V cardAfter;
    V rowsAfter;
  };
  // Row 2 in delete mode is a.mp4, so an accepted delete takes a.mp4 and a.jpg and leaves b's
  // pair. In the partly refused case both clips are sent and b.mp4 cannot go, but its snapshot
  // does. After an HTTP error all four files remain.
  const Case cases[] = {
      {"accepted", [](CameraSettingsPeer::Card&) {}, {2}, nullptr, V{"b.mp4", "b.jpg"}, V{"b.mp4"}},
      {"partly refused in the answer",
       [](CameraSettingsPeer::Card& c) { c.undeletable = {"b.mp4"}; },
       {1, 2},
       "SD_REMOVE_REFUSED_ALERT",
       V{"b.mp4"},
       V{"b.mp4"}},
      {"refused with an HTTP error",
       [](CameraSettingsPeer::Card& c) { c.deleteHttpStatus = 500; },
       {2},
       "SD_REMOVE_ERROR_ALERT",
       V{"a.jpg", "a.mp4", "b.mp4", "b.jpg"},
       V{"b.mp4", "a.mp4"}},
      {"answered after the page gave up",
       [](CameraSettingsPeer::Card& c) { c.holdDelete = true; },
       {2},
       nullptr,
       V{"b.mp4", "b.jpg"},
       V{"b.mp4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = tableCard();
    c.card(card);
    settings->setCard(card);
    auto list = openList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(tapRow(*list, 1));
    ASSERT_TRUE(waitListing(*list));
    ASSERT_TRUE(tapRow(*list, 0));
    ASSERT_TRUE(waitListing(*list));
    ASSERT_EQ(rows(*list), (V{"b.mp4", "a.mp4"}));
    ASSERT_TRUE(driver->tap(list->deleteButton));
    for (int64_t r : c.chosen) ASSERT_TRUE(tapRow(*list, r));
    ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
    // Read before the question is answered, so the wait below sees this delete and not one from an
    // earlier case.
    const int taken = settings->deletesTaken();
    ASSERT_TRUE(answer("UI_BTN_YES"));
    if (card.holdDelete) {
      ASSERT_TRUE(waitFor([&] { return settings->deletesTaken() == taken + 1; }));
      // The hub's wait runs out first; the page shows the rows it had.
      platform::RunLoop::main().advanceSeconds(41);
      // Whether the page tells of the missing answer is left open here; an alert is closed if
      // there is one. What matters are the rows, which must still be the two shown before.
      if (driver->hasAlert()) ASSERT_TRUE(answer("UI_BTN_OK"));
      EXPECT_EQ(rows(*list), (V{"b.mp4", "a.mp4"}));
      const size_t lists = asked("/config/sdcard_list.cgi");
      // The camera answers now, long after the page gave up. The late answer must make the page
      // list again, or it would go on showing a.mp4, which is no longer on the card.
      settings->releaseDelete();
      ASSERT_TRUE(waitFor([&] { return asked("/config/sdcard_list.cgi") > lists && list->hasListing(); }));
    } else {
      ASSERT_TRUE(waitFor([&] { return !list->isDeleting() && list->hasListing(); }));
    }
    if (c.alert) {
      ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
      EXPECT_EQ(driver->alertMessage(), L(c.alert));
      ASSERT_TRUE(answer("UI_BTN_OK"));
    } else {
      EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
    }
    // Waits for the expected rows and does not read them once, since another listing may still be
    // on its way when the alert is closed.
    ASSERT_TRUE(waitFor([&] { return list->hasListing() && rows(*list) == c.rowsAfter; })) << rows(*list).size();
    EXPECT_EQ(settings->card().tree.at(kTableDay).at("09"), c.cardAfter);
    // Each case opens its own menu and list, so the pages of this one are removed first.
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

}  // namespace

namespace {

// Names as the card lists them on the phone's list: listed, fetched and removed by those names.
TEST_F(PlayBackTable, NamesAreUsedExactlyAsTheCardListsThem) {
  auto card = tableCard();
  // Awkward names: an extension in capitals, a leading dot, several dots in the base, and a clip
  // without a snapshot. A page that changed case or cut at the first dot would pair or ask for the
  // wrong file.
  card.tree[kTableDay]["09"] = {"X.MP4", "X.JPG", ".hidden.mp4", "a.b.c.mp4", "a.b.c.jpg", "nosnap.mp4"};
  // Only this clip is played below, so only this one gets content.
  card.files["/" + std::string(kTableDay) + "/09/X.MP4"] = cam::makeNumberedClip(8, 4);
  settings->setCard(card);
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(tapRow(*list, 1));
  ASSERT_TRUE(waitListing(*list));
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(waitListing(*list));
  // The order runs downwards by character code and not by alphabet: "n", then "a", then the
  // capital "X", then ".". Ignoring case would put X.MP4 at the top.
  ASSERT_EQ(rows(*list), (V{"nosnap.mp4", "a.b.c.mp4", "X.MP4", ".hidden.mp4"}));
  // Thumbnails: the listed snapshot of the same base, or none.
  const V thumbs = {"", "a.b.c.jpg", "X.JPG", ""};
  for (size_t i = 0; i < thumbs.size(); ++i) {
    // The index is shared with the rows checked above, so each expected thumbnail stands at the
    // place of its clip.
    const std::string sub = platform::stringValue(list->datalist()[i], "Subnail");
    if (thumbs[i].empty()) {
      EXPECT_EQ(sub, "") << i;
    } else {
      EXPECT_NE(sub.find("file=" + thumbs[i]), std::string::npos) << sub;
    }
  }
  // Fetched: the player asks the clip by its listed name.
  ASSERT_TRUE(tapRow(*list, 2));
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(list->presentedViewController());
  ASSERT_TRUE(player);
  EXPECT_NE(player->videoURL().find("file=X.MP4"), std::string::npos) << player->videoURL();
  ASSERT_TRUE(waitLong([&] { return player->playbackState() == PlaybackState::Playing || player->failureShown(); }));
  ASSERT_EQ(player->playbackState(), PlaybackState::Playing) << player->errorDescription();
  // A local flag that hides the fixture's counting helper of the same name. The loop needs more
  // than a count: the exact file name as the camera received it, in a request that was authorized.
  bool asked = false;
  for (const auto& r : camera->http().requests())
    asked = asked || (r.path == "/config/sdcard_download.cgi" && r.param("file") == "X.MP4" && r.authorized);
  EXPECT_TRUE(asked);
  // The player covers the list, so it is closed and given loop time before the list's own buttons
  // are used again.
  player->dismissViewControllerAnimated(false);
  platform::RunLoop::main().advanceSeconds(1);
  // The list asks its level again as it shows: the delete mode opens once that listing is in.
  ASSERT_TRUE(waitFor([&] { return list->hasListing() && list->deleteButton->isEnabled(); }));
  // Removed: all of them, each clip with the snapshot the card listed.
  ASSERT_TRUE(driver->tap(list->deleteButton)) << driver->lastError() << " hud " << hub->isShowProgressHUD();
  // Row 0 chooses all four clips at once. None of these names holds a ":", so none is left out.
  ASSERT_TRUE(tapRow(*list, 0));
  ASSERT_TRUE(driver->tapBarButton(list->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(answer("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return deletes() == 1 && !list->isDeleting() && list->hasListing(); }));
  const auto del = camera->http().lastRequest("/config/sdcard_delete.cgi");
  ASSERT_TRUE(del);
  // Each name stands exactly as listed, in the order of the rows. nosnap.mp4 and .hidden.mp4 stand
  // alone, as no snapshot was listed for them, and no name was made up to fill the gap.
  EXPECT_EQ(del->param("name"), "nosnap.mp4:a.b.c.mp4:a.b.c.jpg:X.MP4:X.JPG:.hidden.mp4");
  EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
  // The hour itself is still on the card as an empty folder; at() would throw if the delete had
  // removed it.
  EXPECT_TRUE(settings->card().tree.at(kTableDay).at("09").empty());
}

}  // namespace
