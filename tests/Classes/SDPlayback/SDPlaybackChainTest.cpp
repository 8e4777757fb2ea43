// The days and hours pages of the tablet SD-card chain (fixture: SDPlaybackChainFixture.h).
#include <array>
#include <ctime>

#include "SDPlaybackChainFixture.h"

using namespace sdplayback_test;

namespace {

// Walks the three levels by touch: the days page is opened, a day row opens its hours, an hour row
// opens its clips. Each step checks that the argument handed to the next page matches the row that
// was touched.
TEST_F(SDPlaybackChain, ALocalCameraByMacListsItsDaysThenOneDaysHours) {
  auto days = openDays();
  EXPECT_EQ(days->deviceKey(), kMac);
  EXPECT_EQ(days->cameraType(), 1u) << "a MAC under \"korvono\" is a local camera";
  // openDays() noted this flag right after the push. Together with the check below that the timer
  // has stopped, it shows that the answers ended the timer and that it had been running at all.
  EXPECT_TRUE(timedWhenOpened);
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // One status request and one listing request are expected for opening the page, so a page that
  // asks twice fails here. These counts are also why the check comes before any refresh or further
  // page.
  EXPECT_EQ(asked("/config/sdcard.cgi"), 1u);
  EXPECT_EQ(asked("/config/sdcard_list.cgi"), 1u);
  EXPECT_FALSE(days->timerRunning());
  // The rows come in date order: the fixture puts 20261213 into the card before 20261212, yet Dec
  // 12 is row 0. The touch on row 1 below relies on this to reach Dec 13.
  EXPECT_EQ(rowTexts(*days, 0), (std::vector<std::string>{"Dec 12 2026", "Dec 13 2026"}));
  EXPECT_EQ(days->titleLabel()->text(), "Porch");

  ASSERT_TRUE(driver->selectRow(days->m_table, {0, 1})) << driver->lastError();
  auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
  ASSERT_TRUE(hours);
  EXPECT_EQ(hours->day(), "20261213");
  ASSERT_TRUE(waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); }));
  // Hour folder "09" becomes a span of one hour, and "23" runs over midnight, so its end reads
  // 12:00 AM.
  EXPECT_EQ(rowTexts(*hours, 0), (std::vector<std::string>{"09:00 AM - 10:00 AM", "11:00 PM - 12:00 AM"}));
  auto header = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(hours->m_table->headerViewForSection(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleLabel()->text(), "Dec 13 2026");

  // An hour opens the clip list with its folder.
  ASSERT_TRUE(driver->selectRow(hours->m_table, {0, 1})) << driver->lastError();
  auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(nav->topViewController());
  ASSERT_TRUE(clips);
  // Row 1 of the hours is folder "23", so day and hour join to "20261213/23".
  EXPECT_EQ(clips->bigPath(), "20261213/23");
  // The whole argument record is compared, so an extra key or a changed "infoDict" fails too. The
  // page below must hand on the same device record it was opened with.
  EXPECT_EQ(clips->pageArguments(), (Value{{"nibName", "SDPlayback_ThirdLevelVC_iPad"},
                                           {"infoDict", localDevice()},
                                           {"PathYMD", "20261213"},
                                           {"PathHour", "23"}}));
  platform::RunLoop::main().advanceSeconds(1);  // the push's slide ends
}

// One days page goes through all cases by refresh, so each layout also has to replace the one
// before it. The status is decisive first: "invalid", "over_capacity", "formatting" and
// "need_reinitialize" give their own layout even with recordings on the card. For the others the
// recordings choose between Normal and Empty.
TEST_F(SDPlaybackChain, TheLayoutFollowsTheCardStatusAndItsRecordings) {
  struct Case {
    const char* status;  // the camera's word
    bool recordings;
    const char* layout;
  };
  const Case cases[] = {
      {"invalid", true, "SDPlayback_FirstLevelVC_NoAccess_iPad"},
      {"ready", true, "SDPlayback_FirstLevelVC_Normal_iPad"},
      {"ready", false, "SDPlayback_FirstLevelVC_Empty_iPad"},
      {"protected", true, "SDPlayback_FirstLevelVC_Normal_iPad"},
      {"full", false, "SDPlayback_FirstLevelVC_Empty_iPad"},
      {"over_capacity", true, "SDPlayback_FirstLevelVC_NoAccess_iPad"},
      {"need_reinitialize", true, "SDPlayback_FirstLevelVC_Format_iPad"},
      {"formatting", true, "SDPlayback_FirstLevelVC_NoAccess_iPad"},
      {"recording", true, "SDPlayback_FirstLevelVC_Normal_iPad"},
  };
  auto days = openDays();
  // The first answers must be in before the loop starts, or they could be taken for the answers to
  // the first refresh.
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.recordings ? " with" : " without") + " recordings");
    // This is a copy, so the changes reach the camera only through setCard() below, before the
    // refresh asks for them.
    auto card = settings->card();
    card.status = c.status;
    if (!c.recordings) card.tree.clear();
    // The tree carries over from case to case. After "ready" without recordings it is empty, so
    // "protected" needs one clip put back to stand for a card with recordings.
    if (c.recordings && card.tree.empty()) card.tree["20261213"]["09"] = {"a.mp4"};
    settings->setCard(card);
    ASSERT_TRUE(driver->tap(button("sdplayback-refresh"))) << driver->lastError();
    // Waits for the end of the wait and not for a certain layout, so a wrong layout shows both
    // names below instead of a bare time-out. It relies on the tap having started the wait
    // already; otherwise it would return at once with the old layout.
    ASSERT_TRUE(waitFor([&] { return !days->isWaiting(); }));
    EXPECT_EQ(days->nowXIBName(), c.layout);
  }
}

// Listings in the shapes a card may send: the days and a day's hours are the card's own.
TEST_F(SDPlaybackChain, ListingShapesShowTheCardsOwnDaysAndHours) {
  // Each shape changes the same three-clip card just before the camera starts with it, so the
  // cases differ in how the listing is sent and, in the last one, in a day without hours.
  struct Case {
    const char* name;
    std::function<void(CameraSettingsPeer::Card&)> shape;
  };
  const Case cases[] = {
      {"no status line, one entry a page",
       [](CameraSettingsPeer::Card& c) {
         c.statusLine = false;
         c.pageSize = 1;
       }},
      {"items before path", [](CameraSettingsPeer::Card& c) { c.itemsBeforePath = true; }},
      {"lines in reverse order, one entry a page",
       [](CameraSettingsPeer::Card& c) {
         c.reversedLines = true;
         c.pageSize = 1;
       }},
      {"sizes 0 and 1, an empty day",
       [](CameraSettingsPeer::Card& c) {
         // Clips of zero and one byte test that the size of a file does not decide whether its day
         // or hour is listed.
         c.files["/20261213/09/a.mp4"] = "";
         c.files["/20261213/23/b.mp4"] = "b";
         c.tree["20261214"] = {};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraSettingsPeer::Card card;
    card.tree["20261213"]["09"] = {"a.mp4"};
    card.tree["20261213"]["23"] = {"b.mp4"};
    card.tree["20261212"]["18"] = {"c.mp4"};
    c.shape(card);
    // A new camera and device replace those of the previous case, so no listing shape or request
    // log is carried over.
    startCamera(kPassword, card);
    auto days = openDays();
    ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); })) << days->nowXIBName();
    std::vector<std::string> expectedDays;
    // The expected titles come from the card after its shape was applied. In the last case the
    // tree has a third key, 20261214, so "Dec 14 2026" is expected as a row although that day has
    // no hours. The dereference needs every key to be a valid date, since dayTitle() gives an
    // empty optional otherwise.
    for (const auto& [day, hours] : card.tree) expectedDays.push_back(*sdplayback::dayTitle(day));
    EXPECT_EQ(rowTexts(*days, 0), expectedDays);
    // The stored status is "1" for all four shapes, the one without a status line and the one with
    // reversed lines included.
    EXPECT_EQ(
        platform::stringValue(*days->dataKeeper().getDictWithType(SDPlayback_DataKeeper::kSDCard), "SDCARD_Status"),
        "1");
    // Row 1 is Dec 13 in every case, because the day the last case adds sorts after it. That keeps
    // the expected hours below the same for all shapes.
    ASSERT_TRUE(driver->selectRow(days->m_table, {0, 1}));
    auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
    ASSERT_TRUE(hours);
    ASSERT_TRUE(waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); })) << hours->nowXIBName();
    EXPECT_EQ(rowTexts(*hours, 0), (std::vector<std::string>{"09:00 AM - 10:00 AM", "11:00 PM - 12:00 AM"}));
    // The pages of this case leave the stack before startCamera() of the next one disconnects the
    // device they were reading.
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

// Every card status against the listing's count, fed to the days page as the hub hands answers.
TEST_F(SDPlaybackChain, TheDaysLayoutForEveryCardStatusAndCount) {
  const char* kNoAccess = "SDPlayback_FirstLevelVC_NoAccess_iPad";
  const char* kFormat = "SDPlayback_FirstLevelVC_Format_iPad";
  const char* kNormal = "SDPlayback_FirstLevelVC_Normal_iPad";
  const char* kEmpty = "SDPlayback_FirstLevelVC_Empty_iPad";
  // Rows: status 0..7; columns: "num" missing, "0", "3".
  const std::array<std::array<const char*, 3>, 8> expected = {{
      {kNoAccess, kNoAccess, kNoAccess},
      {kEmpty, kEmpty, kNormal},
      {kEmpty, kEmpty, kNormal},
      {kEmpty, kEmpty, kNormal},
      {kNoAccess, kNoAccess, kNoAccess},
      {kFormat, kFormat, kFormat},
      {kNoAccess, kNoAccess, kNoAccess},
      {kEmpty, kEmpty, kNormal},
  }};
  const std::optional<std::string> counts[] = {std::nullopt, "0", "3"};
  // Builds an answer in the form the hub delivers: "TYPE" names the request that was answered, and
  // "Others" carries the groups. The device key and connection type are filled from the page so
  // that the answer is addressed to it.
  auto answer = [](SDPlayback_RootFormVC& page, const std::string& type, Value others) {
    others["TYPE"] = type;
    CameraResponseData r;
    r.event = SDPlayback_RootFormVC::kEvConfigAnswer;
    r.connType = 1;
    r.data = Value{{"Device_ID", page.deviceKey()}, {"TSI Event", static_cast<int64_t>(r.event)},
                   {"TSI Error Code", ""}, {"TSI Connect Type", 1}, {"Others", std::move(others)}};
    page.onCameraDidReceiveData(r);
  };
  for (int status = 0; status < 8; ++status) {
    for (size_t c = 0; c < 3; ++c) {
      SCOPED_TRACE("status " + std::to_string(status) + ", num " + counts[c].value_or("missing"));
      auto days = std::make_shared<SDPlayback_FirstLevelVC>("SDPlayback_FirstLevelVC_Normal_iPad", localDevice());
      // Has to be set before the push, because a page starts its requests as it opens. The answers
      // are then those fed in below.
      days->setAnswersByHand(true);
      nav->pushViewController(days, false);
      platform::RunLoop::main().runUntilIdle();
      // The list holds one folder in every case, even with "num" at "0" or absent. Status 1
      // without "num" still expects Empty, which shows that the layout goes by the count and not
      // by the folders.
      Value list{{"sd_status", std::to_string(status)},
                 {"folders", Value::array({Value{{"path", "20261213"}}})}};
      // A missing count leaves the key out altogether, which is a different input from an empty
      // text.
      if (counts[c]) list["num"] = *counts[c];
      const Value groups{{"SDCARD", Value{{"SDCARD_Status", std::to_string(status)}}}, {"SDCARD_LIST", list}};
      answer(*days, "SDCARD_LIST", groups);
      answer(*days, "SDCARD", groups);
      // The layout follows the last completed wait: lay out again with both records in.
      days->onRefresh();
      // One answer is enough here, since its "Others" carries both groups again.
      answer(*days, "SDCARD", groups);
      platform::RunLoop::main().runUntilIdle();
      EXPECT_EQ(days->nowXIBName(), expected[static_cast<size_t>(status)][c]);
      nav->popToRootViewControllerAnimated(false);
      platform::RunLoop::main().runUntilIdle();
    }
  }
}

// Setting mode adds a section above the list: section 0 holds the space header, the "when full"
// row and the format row, and the days move to section 1. The second half changes the card's
// status and watches the format row follow.
TEST_F(SDPlaybackChain, TheSettingsSectionShowsTheCardsSpaceAndFormatsOnlyWhenAllowed) {
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // Opening the page has already made requests, so the counts are taken now and the effect of the
  // tap is measured as a difference.
  const size_t statusReads = asked("/config/sdcard.cgi");
  const size_t listReads = asked("/config/sdcard_list.cgi");
  ASSERT_TRUE(driver->tap(button("sdplayback-settings"))) << driver->lastError();
  EXPECT_TRUE(days->isSettingMode());
  EXPECT_TRUE(SDPlayback_RootFormVC::sharedIsSettingMode());
  EXPECT_EQ(days->sectionList(), 1);
  ASSERT_TRUE(waitFor([&] { return !days->isWaiting(); }));
  EXPECT_EQ(asked("/config/sdcard.cgi"), statusReads + 1) << "one status request";
  // The listing is not asked for again: the days already known are shown in their new section.
  EXPECT_EQ(asked("/config/sdcard_list.cgi"), listReads);
  ASSERT_EQ(days->m_table->numberOfSections(), 2);
  EXPECT_EQ(rowTexts(*days, 1), (std::vector<std::string>{"Dec 12 2026", "Dec 13 2026"})) << "the list in section 1";
  auto space = std::dynamic_pointer_cast<SDPlayback_SpaceVC>(days->m_table->headerViewForSection(0));
  ASSERT_TRUE(space);
  // The free space stands before the total. Both read 7.46 GB, so this card counts as unused.
  EXPECT_EQ(space->m_label_size->text(), "7.46 GB " + L("PLAYBACK_SETTING_CELL1_SUB") + " 7.46 GB");
  auto ifFull = days->m_table->cellForRowAtIndexPath({0, 0});
  EXPECT_EQ(ifFull->textLabel()->text(), L("PLAYBACK_SETTING_CELL2_MAIN"));
  auto format = days->m_table->cellForRowAtIndexPath({0, 1});
  EXPECT_TRUE(format->isUserInteractionEnabled());
  // A footer of 10 is plain spacing; when formatting is barred it grows to 60 to hold the reason.
  EXPECT_EQ(days->heightForFooterInSection(*days->m_table, 0), 10);

  // Protected, formatting or recording: the row is grey and the footer says why.
  for (const char* word : {"protected", "formatting", "recording", "ready"}) {
    SCOPED_TRACE(word);
    auto card = settings->card();
    card.status = word;
    settings->setCard(card);
    // The status is read from the camera again by the refresh; setCard() alone does not change
    // what the page shows.
    ASSERT_TRUE(driver->tap(button("sdplayback-refresh"))) << driver->lastError();
    ASSERT_TRUE(waitFor([&] { return !days->isWaiting(); }));
    if (!days->m_table) continue;  // the NoAccess layout of "formatting" has no list
    // "ready" comes last on purpose for the check: the row has to become usable again after the
    // states that barred it.
    const bool allowed = std::string(word) == "ready";
    EXPECT_EQ(days->heightForFooterInSection(*days->m_table, 0), allowed ? 10 : 60);
    EXPECT_EQ(days->m_table->cellForRowAtIndexPath({0, 1})->isUserInteractionEnabled(), allowed);
  }
}

// Sizes are given in kilobytes and shown in the largest fitting unit with two decimals. For
// 31116288 KB that is 31116288 / 1048576 = 29.67 GB. A size of zero shows as "-.- MB".
TEST_F(SDPlaybackChain, SpaceHeaderTexts) {
  struct Case {
    const char *free, *total;
    std::string text;
    double progress;
  };
  const std::string of = " " + L("PLAYBACK_SETTING_CELL1_SUB") + " ";
  const Case cases[] = {
      {"512", "1024", "512.00 KB" + of + "1.00 MB", 0.5},
      {"1536", "3072", "1.50 MB" + of + "3.00 MB", 0.5},
      {"0", "31116288", "-.- MB" + of + "29.67 GB", 1},
      {"0", "0", "-.- MB" + of + "-.- MB", 0},
  };
  for (const auto& c : cases) {
    auto header = SDPlayback_SpaceVC::create();
    const double total = std::stod(c.total), free = std::stod(c.free);
    // The bar shows used over total: with 512 free of 1024 it is 512 / 1024 = 0.5, with nothing
    // free it is 1, and with a total of zero it is 0 and not a division by zero. std::to_string
    // writes the used size with six decimals, such as "512.000000", so it is not a plain integer
    // text.
    header->setSDInfo(Value{{"total", c.total}, {"free", c.free}, {"used", std::to_string(total - free)}});
    EXPECT_EQ(header->m_label_size->text(), c.text);
    EXPECT_DOUBLE_EQ(header->m_progress->progress(), c.progress);
  }
  // 1073741824 KB is 1 TB, so twice that is 2.00 TB. The value is a power of two and therefore
  // exact as a float.
  EXPECT_EQ(SDPlayback_SpaceVC::getFormatByte(1073741824.0f * 2), "2.00 TB");
  auto empty = SDPlayback_SpaceVC::create();
  // Without any card record the header still has to carry its title.
  empty->setSDInfo(std::nullopt);
  EXPECT_EQ(empty->m_label_title->text(), L("PLAYBACK_SETTING_CELL1_MAIN"));
}

TEST_F(SDPlaybackChain, WhenFullStopIsWrittenToTheCameraAndTheRowFollows) {
  // The recorder settings reach the page with any answer once a page had them read: the camera
  // settings' read-all reads them.
  struct Watcher : CameraDelegate {
    // The answers themselves are not needed here, since the test looks at the configuration the
    // hub has gathered from them.
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  auto watcher = std::make_shared<Watcher>();
  // The watcher is registered under connection type 1, the type startCamera() gives the device.
  // The local shared pointer keeps it alive until it is removed again below.
  hub->camSetDelegate(1, kMac, watcher);
  device->deviceObject.camera()->getConfigures();
  ASSERT_TRUE(waitFor([&] { return hub->camGetConfigureInfo(kMac).contains("RECORDER"); }))
      << hub->camGetConfigureInfo(kMac).dump().substr(0, 600);
  hub->camRemoveDelegate(1, kMac, watcher.get());
  // The shared flag is set before the page is made, so the page opens with its settings section
  // and row 0 of section 0 is the "when full" row from the start.
  SDPlayback_RootFormVC::setSharedIsSettingMode(true);
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  ASSERT_TRUE(days->isSettingMode());
  EXPECT_EQ(days->m_table->cellForRowAtIndexPath({0, 0})->detailTextLabel()->text(),
            L("PLAYBACK_SETTING_CELL2_SUB_CONTINUE"));

  // Opens the "when full" sheet from its row and gives its page, or null when no such sheet came
  // up. The callers assert on the result. Inside, EXPECT is used because gtest's ASSERT macros
  // need a function that returns nothing.
  auto open = [&] {
    // The card's read ends with the progress display fading out over the page: a touch comes after.
    platform::RunLoop::main().advanceSeconds(1);
    EXPECT_TRUE(driver->selectRow(days->m_table, {0, 0})) << driver->lastError();
    // Lets the sheet finish sliding in, so that the touches that follow land on it.
    platform::RunLoop::main().advanceSeconds(1);
    auto sheet = std::dynamic_pointer_cast<NavigationController>(days->presentedViewController());
    return sheet ? std::dynamic_pointer_cast<SDPlayback_Setting_IfFullVC>(sheet->topViewController()) : nullptr;
  };
  // Gives the check marks as a pair, row 0 for going on when the card is full and row 1 for
  // stopping. Comparing the pair also shows that exactly one row is marked.
  auto checked = [](SDPlayback_Setting_IfFullVC& p) {
    std::vector<bool> out;
    for (int64_t r = 0; r < 2; ++r)
      out.push_back(p.m_table->cellForRowAtIndexPath({0, r})->accessoryType() == TableViewCellAccessory::Checkmark);
    return out;
  };
  // Starts the log afresh, so the zero counted after the next two rounds speaks for those rounds
  // and not for the earlier read-all.
  camera->http().clearLog();
  // The same row, then Done: nothing to send. Cancel after a change: nothing either.
  auto page = open();
  ASSERT_TRUE(page);
  EXPECT_EQ(checked(*page), (std::vector<bool>{true, false}));
  ASSERT_TRUE(driver->selectRow(page->m_table, {0, 0}));
  // Choosing the row that is already marked leaves the setting equal to the camera's, so there is
  // no change for Done to write.
  EXPECT_FALSE(page->check_Recorder());
  ASSERT_TRUE(driver->tap(page->m_btn_Done));
  platform::RunLoop::main().advanceSeconds(1);
  page = open();
  ASSERT_TRUE(page);
  // The sheet is opened anew and a real change is made this time; Cancel has to drop it.
  ASSERT_TRUE(driver->selectRow(page->m_table, {0, 1}));
  ASSERT_TRUE(driver->tap(page->m_btn_Cancel));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(asked("/cgi/admin/recorder.cgi"), 0u);

  // Stop, then Done: one recorder write with "recycle" 0; the row follows the camera's answer.
  page = open();
  ASSERT_TRUE(page);
  ASSERT_TRUE(driver->selectRow(page->m_table, {0, 1}));
  EXPECT_EQ(checked(*page), (std::vector<bool>{false, true}));
  ASSERT_TRUE(driver->tap(page->m_btn_Done));
  // waitLong() covers up to 30 virtual seconds (300 steps of 0.1 s), while waitFor() covers 4 (400
  // steps of 0.01 s), too short for a re-read that comes seconds after the write.
  ASSERT_TRUE(waitLong([&] { return !days->isWaiting(); }));
  // Stays empty if the camera holds no "recycle" at all, so the check below fails then as well.
  std::string recycle;
  for (const auto& [k, v] : settings->recorder())
    if (k == "recycle") recycle = v;
  EXPECT_EQ(recycle, "0");
  // The page's text is awaited separately from the camera's value, because the row changes only
  // with a later answer. The table is fetched anew on each try and tested first, as a layout
  // without a list has none.
  ASSERT_TRUE(waitLong([&] {
    return days->m_table && days->m_table->cellForRowAtIndexPath({0, 0})->detailTextLabel()->text() ==
                                L("PLAYBACK_SETTING_CELL2_SUB_STOP");
  }));
}

// A recorder record without "recycle" means the camera offers no such choice. The page is given a
// hand-filled keeper, so no camera answer takes part.
TEST_F(SDPlaybackChain, WhenFullWithoutRecycleShowsNoCheckAndCannotChange) {
  auto keeper = std::make_shared<SDPlayback_DataKeeper>();
  keeper->setDict(Value{{"recordEnable", "1"}}, SDPlayback_DataKeeper::kRecorder);
  auto page = std::make_shared<SDPlayback_Setting_IfFullVC>("SDPlayback_Setting_IfFullVC_iPad", keeper);
  auto sheet = tessaraBaseNavigationController::create(page);
  nav->presentViewController(sheet, false);
  platform::RunLoop::main().runUntilIdle();
  for (int64_t r = 0; r < 2; ++r) {
    ASSERT_TRUE(driver->selectRow(page->m_table, {0, r}));
    EXPECT_EQ(page->m_table->cellForRowAtIndexPath({0, r})->accessoryType(), TableViewCellAccessory::None);
  }
  EXPECT_FALSE(page->check_Recorder());
  // compareWithKey() tells whether the two records differ in that key. A value on one side only
  // counts as a difference, while a key absent from both does not, which is why the page above has
  // nothing to send.
  EXPECT_TRUE(SDPlayback_Setting_IfFullVC::compareWithKey("recycle", Value{{"recycle", "1"}}, Value::object()));
  EXPECT_FALSE(SDPlayback_Setting_IfFullVC::compareWithKey("recycle", Value::object(), Value::object()));
  EXPECT_TRUE(SDPlayback_Setting_IfFullVC::compareWithKey("recycle", Value{{"recycle", "1"}}, Value{{"recycle", "0"}}));
}

TEST_F(SDPlaybackChain, FormatEmptiesTheCardAndTheDaysPageShowsEmpty) {
  SDPlayback_RootFormVC::setSharedIsSettingMode(true);
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // Cancel sends nothing.
  ASSERT_TRUE(driver->selectRow(days->m_table, {0, 1}));
  ASSERT_TRUE(driver->hasAlert());
  // The tag tells the question before formatting from the alerts about its outcome, which carry
  // other tags.
  EXPECT_EQ(driver->alertTag(), 2333);
  EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_ALERT"));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(days->isFormatting());
  // This zero is also the base for the count of one after the real format below.
  EXPECT_EQ(asked("/config/sdcard_format.cgi"), 0u);
  // Format: the card empties at the camera, and 0.4 s after the answer the page asks again.
  ASSERT_TRUE(driver->selectRow(days->m_table, {0, 1}));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_FORMAT"));
  EXPECT_TRUE(days->isFormatting());
  // Both conditions are needed: the format state has to end, and the layout has to come from the
  // answers read after it.
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Empty_iPad") && !days->isFormatting(); }));
  EXPECT_EQ(asked("/config/sdcard_format.cgi"), 1u);
  // Looks at the camera itself, so the Empty layout is known to reflect an emptied card and not a
  // failed listing.
  EXPECT_TRUE(settings->card().tree.empty());
  EXPECT_EQ(days->m_empty_label_title->text(), L("PLAYBACK_TABLE_EMPTY_TITLE"));
}

// The folder shown by the hours page goes away with the format, so that page has to leave, and the
// days page below it has to read the card anew without being touched.
TEST_F(SDPlaybackChain, FormatFromTheHoursPageReturnsToTheDaysPage) {
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // The page is pushed directly with its day; the way through a day row is tested elsewhere.
  auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", localDevice(), "20261212");
  nav->pushViewController(hours, false);
  ASSERT_TRUE(waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); }));
  ASSERT_TRUE(driver->tap(button("sdplayback-settings")));
  ASSERT_TRUE(waitFor([&] { return !hours->isWaiting(); }));
  ASSERT_TRUE(driver->selectRow(hours->m_table, {0, 1}));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_FORMAT"));
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == days; }));
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Empty_iPad"); }));
  platform::RunLoop::main().advanceSeconds(1);  // the pop's slide ends
}

// A format the card takes several seconds over, and one that never ends, started from the days
// page and from the hours page: the days page follows the card's status to the end.
TEST_F(SDPlaybackChain, AFormatIsDoneWhenTheCardSaysSo) {
  struct Case {
    // "never ends" cases expect the page to give up by itself, the others expect it to follow the
    // card until it is ready.
    const char* name;
    bool fromHours;
    int formatReads;  // status reads that still say "formatting"; -1: for ever
  };
  const Case cases[] = {
      {"days page, several seconds", false, 3},
      {"days page, never ends", false, -1},
      {"hours page, several seconds", true, 3},
      {"hours page, never ends", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraSettingsPeer::Card card;
    card.tree["20261212"]["18"] = {"c.mp4"};
    card.formatReads = c.formatReads;
    startCamera(kPassword, card);
    // Decides where the format row can be reached. For the days page it must be there on opening;
    // for the hours page the mode starts off and is switched on by the settings button there.
    SDPlayback_RootFormVC::setSharedIsSettingMode(!c.fromHours);
    auto days = openDays();
    ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
    std::shared_ptr<SDPlayback_RootFormVC> from = days;
    if (c.fromHours) {
      auto hours =
          std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", localDevice(), "20261212");
      nav->pushViewController(hours, false);
      ASSERT_TRUE(waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); }));
      ASSERT_TRUE(driver->tap(button("sdplayback-settings")));
      ASSERT_TRUE(waitFor([&] { return !hours->isWaiting(); }));
      from = hours;
    }
    ASSERT_TRUE(driver->selectRow(from->m_table, {0, 1}));
    ASSERT_TRUE(driver->answerAlert("UI_BTN_FORMAT"));
    // Each case has its own camera with an empty log, so exactly one format request is the right
    // count in every round.
    ASSERT_TRUE(waitFor([&] { return asked("/config/sdcard_format.cgi") == 1; }));
    // Taken once the format request is in, so the reads counted from here on are those that follow
    // the format's progress.
    const int readsBefore = settings->statusReads();
    if (c.fromHours) ASSERT_TRUE(waitFor([&] { return nav->topViewController() == days; }));
    // While the card formats the page is formatting still, and reads the card again.
    ASSERT_TRUE(waitMinutes([&] { return settings->statusReads() >= readsBefore + 2; }, 10));
    if (c.formatReads >= 0) {
      ASSERT_TRUE(waitMinutes(
          [&] { return !days->isFormatting() && settled(*days, "SDPlayback_FirstLevelVC_Empty_iPad"); }, 30));
      EXPECT_EQ(settings->card().status, "ready");
      EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
    } else {
      EXPECT_TRUE(days->isFormatting());
      // Runs with the default limit of 180 virtual seconds, which has to be longer than the page's
      // own format time-out for the alert to appear in time.
      ASSERT_TRUE(waitMinutes([&] { return driver->hasAlert(); }));
      EXPECT_EQ(driver->alertTag(), SDPlayback_RootFormVC::kTagFormatUnfinished);
      EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_UNFINISHED_ALERT"));
      EXPECT_FALSE(days->isFormatting());
      EXPECT_EQ(days->nowXIBName(), "SDPlayback_FirstLevelVC_NoAccess_iPad");
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
      // The reads stop with the format's time-out: one every two seconds at most, then none.
      const int reads = settings->statusReads();
      // The bound is the time-out divided by the poll interval, with two reads to spare for those
      // at either end.
      EXPECT_LE(reads - readsBefore, static_cast<int>(SDPlayback_RootFormVC::kFormatTimeoutSeconds /
                                                      SDPlayback_RootFormVC::kFormatPollSeconds) +
                                         2);
      // Ten virtual seconds would be room for about five more polls. The short run after it gives
      // real time for a request already sent to arrive before the count is compared.
      platform::RunLoop::main().advanceSeconds(10);
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(50));
      EXPECT_EQ(settings->statusReads(), reads);
    }
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

TEST_F(SDPlaybackChain, AFailedFormatAlertsOnceAndClearsTheFormatState) {
  SDPlayback_RootFormVC::setSharedIsSettingMode(true);
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // The camera refuses just the format request with status 500; the status and listing requests
  // still work.
  camera->http().misbehave("/config/sdcard_format.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 500});
  ASSERT_TRUE(driver->selectRow(days->m_table, {0, 1}));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_FORMAT"));
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  // A different tag from the question's 2333, so the error is told apart from an alert that was
  // merely left standing.
  EXPECT_EQ(driver->alertTag(), 2337);
  EXPECT_EQ(driver->alertMessage(), L("SD_FORMAT_ERROR_ALERT"));
  EXPECT_FALSE(days->isFormatting());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_FALSE(driver->hasAlert()) << "shown once";
  EXPECT_FALSE(days->isWaiting());
}

TEST_F(SDPlaybackChain, SilenceEndsInNoAccessOnTheDaysPageAndBackOnTheHoursPage) {
  // The path is the common beginning of the status and the listing request, so both go unanswered.
  camera->http().misbehave("/config/sdcard", {.kind = HttpPeer::Misbehaviour::Stall});
  auto days = openDays();
  // The limit is pinned from both sides: still waiting after 19.5 s, over after 20.5 s.
  platform::RunLoop::main().advanceSeconds(19.5);
  EXPECT_TRUE(days->isWaiting());
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(days->nowXIBName(), "SDPlayback_FirstLevelVC_NoAccess_iPad");
  EXPECT_FALSE(days->isWaiting()) << "the time-out ends every group's wait";
  EXPECT_EQ(days->m_noaccess_label_title->text(), L("SD_ACCESS_ALERT_TITLE"));

  auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", localDevice(), "20261213");
  nav->pushViewController(hours, false);
  // The hours page has another page to go back to, so its time-out returns there instead of
  // showing a layout of its own.
  platform::RunLoop::main().advanceSeconds(21);
  EXPECT_EQ(nav->topViewController(), days);

  // The camera answers again: a group that timed out does not block the next wait, and answers
  // that come late (the connection gives up its silent requests first) still lay the page out.
  camera->http().behave("/config/sdcard");
  // The hub's progress display of the silent requests still covers the page until its own
  // time-out: the refresh is asked directly.
  days->onRefresh();
  auto& loop = platform::RunLoop::main();
  // Up to 150 virtual seconds, far beyond waitFor(), because the connection must first give up the
  // requests that were stalled. Each round gives the sockets a little real time before the clock
  // moves.
  for (int step = 0; step < 1500 && !settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); ++step) {
    loop.runUntil([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }, std::chrono::milliseconds(10));
    loop.advanceSeconds(0.1);
  }
  ASSERT_TRUE(settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"))
      << days->nowXIBName() << " waiting " << days->isWaiting() << " timer " << days->timerRunning() << " asked "
      << asked("/config/sdcard.cgi") << "/" << asked("/config/sdcard_list.cgi");
}

// A folder page whose wait runs out while another page is on top of it goes back only when it is
// the top page itself: the page above stays, and the folder page with it.
TEST_F(SDPlaybackChain, AWaitRunningOutUnderAnotherPageLeavesThatPageOnTop) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<SDPlayback_RootFormVC>()> make;
  };
  const Case cases[] = {
      {"hours",
       [&] {
         return std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", localDevice(), "20261213");
       }},
      {"clips",
       [&] {
         return std::make_shared<SDPlayback_ThirdLevelVC>("SDPlayback_ThirdLevelVC_iPad", localDevice(), "20261213",
                                                          "09");
       }},
  };
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // The stall starts after the days page has settled, so just the folder pages run into their
  // time-out.
  camera->http().misbehave("/config/sdcard", {.kind = HttpPeer::Misbehaviour::Stall});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = c.make();
    nav->pushViewController(folder, false);
    platform::RunLoop::main().advanceSeconds(1);
    ASSERT_TRUE(folder->isWaiting());
    auto above = std::make_shared<ViewController>();
    nav->pushViewController(above, false);
    platform::RunLoop::main().advanceSeconds(1);
    ASSERT_EQ(nav->topViewController(), above);
    // Two seconds have passed since the folder page opened, so a full wait on top of them is
    // certain to go past its limit.
    platform::RunLoop::main().advanceSeconds(SDPlayback_RootFormVC::kWaitSeconds);
    EXPECT_FALSE(folder->isWaiting()) << "its wait ended";
    EXPECT_EQ(nav->topViewController(), above);
    // The four are the root, the days page, the folder page and the one above it, which puts the
    // folder page at index 2.
    ASSERT_EQ(nav->viewControllers().size(), 4u);
    EXPECT_EQ(nav->viewControllers()[2], folder);
    // Takes both pages off again, so the next case starts from the same stack and the count of
    // four holds once more.
    nav->popToViewController(days, false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

TEST_F(SDPlaybackChain, ARefusedRequestEndsTheWaitAtOnce) {
  // A device the hub does not know: each request is refused.
  auto page = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(HubPages::make("SDPlayback_FirstLevelVC"));
  // The key is not a MAC, so the page takes the camera for type 2 instead of the local type 1.
  page->setPageArguments(Value{{"infoDict", Value{{"korvono", "10009999"}}}});
  nav->pushViewController(page, false);
  // The clock is not moved, so the end of the wait and of its timer can only come from the
  // refusal, not from the time-out.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(page->isWaiting());
  EXPECT_FALSE(page->timerRunning());
  EXPECT_EQ(page->cameraType(), 2u);
  EXPECT_EQ(page->nowXIBName(), "SDPlayback_FirstLevelVC_NoAccess_iPad");
  EXPECT_FALSE(hub->isShowProgressHUD());

  auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad",
                                                          Value{{"korvono", "10009999"}}, "20261213");
  nav->pushViewController(hours, false);
  // One second is enough for going back and far less than the wait's limit of about 20 s, so here
  // too the refusal is the cause.
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(nav->topViewController(), page) << "the hours page went back";
}

TEST_F(SDPlaybackChain, DatePickerOpensTheHoursOfTheChosenDay) {
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // The first day has a recording on the card and the second has none, so the picker is shown to
  // accept any day and leave the answer to the hours page.
  for (const char* day : {"20261212", "20261101"}) {
    SCOPED_TRACE(day);
    ASSERT_TRUE(driver->tap(button("sdplayback-quicksearch"))) << driver->lastError();
    auto picker = days->quickSearchPage();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(days->quickSearchPopover()->isPopoverVisible());
    // "20261212" splits into year 126 (counted from 1900), month 11 (counted from 0) and day 12.
    // Noon and an undecided daylight flag keep the time on the same local day, whichever way
    // mktime() settles the hour.
    std::tm t{};
    t.tm_year = std::stoi(std::string(day).substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(std::string(day).substr(4, 2)) - 1;
    t.tm_mday = std::stoi(std::string(day).substr(6, 2));
    t.tm_hour = 12;
    t.tm_isdst = -1;
    ASSERT_TRUE(driver->pickDate(picker->m_datePicker, DatePicker::Clock::from_time_t(std::mktime(&t))));
    EXPECT_EQ(picker->getDateString(), day);
    ASSERT_TRUE(driver->tapBarButton(picker->navigationItem().rightBarButtonItem())) << driver->lastError();
    EXPECT_FALSE(days->quickSearchPopover());
    auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->day(), day);
    const bool recorded = std::string(day) == "20261212";
    ASSERT_TRUE(waitFor([&] {
      // A day without recordings uses the Empty layout shared by the levels, not one named after
      // the hours page.
      return settled(*hours, recorded ? "SDPlayback_SecondLevelVC_iPad" : "SDPlayback_AnyLevelVC_Empty_iPad");
    }));
    if (recorded) {
      EXPECT_EQ(rowTexts(*hours, 0), (std::vector<std::string>{"06:00 PM - 07:00 PM"}));
    }
    nav->popViewControllerAnimated(false);
    // The days page has to be settled again before the next round touches its search button.
    ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  }
  // Cancel drops the picker.
  ASSERT_TRUE(driver->tap(button("sdplayback-quicksearch")));
  ASSERT_TRUE(driver->tapBarButton(days->quickSearchPage()->navigationItem().leftBarButtonItem()));
  EXPECT_FALSE(days->quickSearchPage());
}

TEST_F(SDPlaybackChain, ALayoutAskedDuringAPushWaitsForTheAppearanceAndOnlyTheLastApplies) {
  auto days = openDays();
  ASSERT_TRUE(waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); }));
  // The answers of an animated push's page arrive before the push has ended.
  auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", localDevice(), "20261213");
  nav->pushViewController(hours, true);
  // Without a transition under way the rest would prove nothing, so this is a condition of the
  // test and not a result.
  ASSERT_TRUE(nav->isTransitioning());
  // Lets socket work go on in real time without advancing the virtual clock, so that the answers
  // can arrive while the push is still running.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !hours->isWaiting(); }, std::chrono::seconds(10)));
  // The push may have ended by now. The held layout is checked just when it has not, so the test
  // does not depend on the speed of the machine.
  if (nav->isTransitioning()) {
    EXPECT_EQ(hours->waitingLayout(), SDPlayback_RootFormVC::kLayoutNormal);
  }
  // settled() also asks for no waiting layout, so this passes only after the held one has been
  // applied.
  ASSERT_TRUE(waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); }));
  EXPECT_EQ(rowTexts(*hours, 0).size(), 2u);
}

TEST(SDPlaybackTexts, DayAndHourNames) {
  EXPECT_EQ(sdplayback::dayTitle("20261213"), "Dec 13 2026");
  EXPECT_EQ(sdplayback::dayTitle("20240229"), "Feb 29 2024");
  // In turn: Feb 29 in a common year, seven digits, dashes, plain letters, month 13 and an empty
  // text. Each gives an empty optional, so a folder that is no date is told apart from a day.
  for (const char* bad : {"20230229", "2026121", "2026-12-13", "recordings", "20261301", ""})
    EXPECT_FALSE(sdplayback::dayTitle(bad)) << bad;
  EXPECT_EQ(SDPlayback_SecondLevelVC::hourSpan("20261213", "00"), "12:00 AM - 01:00 AM");
  EXPECT_EQ(SDPlayback_SecondLevelVC::hourSpan("20261213", "12"), "12:00 PM - 01:00 PM");
  EXPECT_EQ(SDPlayback_SecondLevelVC::hourSpan("20261213", "23"), "11:00 PM - 12:00 AM");
  // A folder name that is not two digits comes back unchanged, so the row still has a text to
  // show.
  EXPECT_EQ(SDPlayback_SecondLevelVC::hourSpan("20261213", "7"), "7") << "not an hour folder";
  // The hour is fine here but the day is not, and the result is again the bare folder name.
  EXPECT_EQ(SDPlayback_SecondLevelVC::hourSpan("2026x213", "07"), "07");
}

}  // namespace
