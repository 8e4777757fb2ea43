// The clip list and remove-files pages of the tablet SD-card chain, reached from the hours page, on
// the real hub and camera connection against the simulated camera on 127.0.0.1: thumbnails fetched
// with the camera account, the player opened from a row, clips deleted from the card.
#include <filesystem>

#include "Classes/SDPlayback/SDPlayback_FileListCell.h"
#include "Classes/SDPlayback/SDPlayback_PlaybackVC.h"
#include "Classes/SDPlayback/SDPlayback_RemoveFilesVC.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "SDPlaybackChainFixture.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/SDClipMedia.h"
#include "platform/foundation/Paths.h"

using namespace sdplayback_test;
namespace cam = tessara::peers::camera;
namespace fs = std::filesystem;

namespace {

// The day folder most tests put their hours under. It serves both as the key into the card's tree
// and as part of the file paths, and the header tests expect it back as "Dec 13 2026", so changing
// it means changing those texts too.
constexpr const char* kClipListDay = "20261213";

// Adds to the shared chain fixture a way to build a card, a walk from the days page down to the
// clip list, and readers for rows, thumbnails, request log and cache paths. The tests drive the
// page through `driver` and then compare three views of the same state: the table, the requests
// the camera got, and the card itself.
class SDPlaybackClipList : public SDPlaybackChain {
 protected:
  // The hour's files on the card; each ".jpg" of the list gets a real picture.
  CameraSettingsPeer::Card cardWith(const std::map<std::string, std::vector<std::string>>& hours) {
    // Listing and contents are separate: `tree` is what the camera reports for an hour, `files` is
    // what can be downloaded. An ".mp4" is listed here without contents, so a test that plays a
    // clip adds them itself before starting the camera.
    CameraSettingsPeer::Card card;
    for (const auto& [hour, files] : hours) {
      // An hour with no files still gets its entry, which is how a test makes an empty folder.
      card.tree[kClipListDay][hour] = files;
      // The content key is the full path, so "a.jpg" in hour "09" is stored as
      // "/20261213/09/a.jpg". Both spellings of the extension are accepted because the card names
      // keep their case.
      for (const auto& f : files)
        if (f.ends_with(".jpg") || f.ends_with(".JPG"))
          card.files["/" + std::string(kClipListDay) + "/" + hour + "/" + f] = cam::makeJpeg(160, 120, 3);
    }
    return card;
  }
  // Days page → the day's row → hours page → the hour's row → the clip list, laid out.
  std::shared_ptr<SDPlayback_ThirdLevelVC> openClips(const std::string& hour, Value info = Value()) {
    // Steps that fail are reported with ADD_FAILURE and a null return, because gtest's ASSERT
    // macros work only in functions returning void. Callers therefore have to assert the returned
    // pointer before using it.
    auto days = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(HubPages::make("SDPlayback_FirstLevelVC"));
    days->setPageArguments(Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"},
                                 {"infoDict", info.is_null() ? localDevice() : info}});
    // A fresh days page goes on top of whatever is on the stack, so a test that opens clips more
    // than once pops to the root in between.
    nav->pushViewController(days, false);
    if (!waitFor([&] { return settled(*days, "SDPlayback_FirstLevelVC_Normal_iPad"); })) {
      ADD_FAILURE() << "days page " << days->nowXIBName();
      return nullptr;
    }
    // Row 0 is enough, since cardWith puts its hours under a single day.
    if (!driver->selectRow(days->m_table, {0, 0})) {
      ADD_FAILURE() << driver->lastError();
      return nullptr;
    }
    auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
    if (!hours || !waitFor([&] { return settled(*hours, "SDPlayback_SecondLevelVC_iPad"); })) {
      ADD_FAILURE() << "hours page " << (hours ? hours->nowXIBName() : "missing");
      return nullptr;
    }
    // The hours page is picked by row, not by name, so the row is worked out from the card. With
    // hours 10, 11, 12 and 23, asking for "23" passes three entries and gives row 3. This relies
    // on the page listing the hours in the tree's order; an hour that is not on the card gives a
    // row past the end.
    const auto folders = settings->card().tree.at(kClipListDay);
    int64_t row = 0;
    for (const auto& [h, files] : folders) {
      if (h == hour) break;
      ++row;
    }
    if (!driver->selectRow(hours->m_table, {0, row})) {
      ADD_FAILURE() << driver->lastError();
      return nullptr;
    }
    auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(nav->topViewController());
    if (!clips) return nullptr;
    // Waits until the page has stopped waiting and shows no waiting layout. Which layout it ends
    // on is left to the caller, because an hour without entries settles on a different one than an
    // hour with clips.
    waitFor([&] { return !clips->isWaiting() && clips->waitingLayout() == SDPlayback_RootFormVC::kLayoutNone; });
    return clips;
  }
  // Gives null when the row's cell is of another type. The table itself must not be null.
  static std::shared_ptr<SDPlayback_FileListCell> clipCell(const std::shared_ptr<TableView>& table, int64_t row) {
    return std::dynamic_pointer_cast<SDPlayback_FileListCell>(table->cellForRowAtIndexPath({0, row}));
  }
  // Reads the names as the user sees them, from the cells and not from the page's data. Pass
  // `from` = 1 on the remove page to skip its "All" row. A null table gives an empty list, and a
  // row without a clip cell or label is left out.
  static std::vector<std::string> clipRows(const std::shared_ptr<TableView>& table, int64_t from = 0) {
    std::vector<std::string> out;
    for (int64_t r = from; table && r < table->numberOfRowsInSection(0); ++r)
      if (auto c = clipCell(table, r); c && c->m_label) out.push_back(c->m_label->text());
    return out;
  }
  static std::shared_ptr<AsyncImageView_iPad> thumbnail(const SDPlayback_FileListCell& cell) {
    // Demands exactly one subview, so null can mean a placeholder of another type, an empty
    // snapshot area, or a reused cell that still holds an older picture beside the new one.
    const auto subs = cell.snapshotView()->subviews();
    return subs.size() == 1 ? std::dynamic_pointer_cast<AsyncImageView_iPad>(subs[0]) : nullptr;
  }
  // The loader drew a picture in place of its placeholder.
  static bool drawn(const AsyncImageView_iPad& v) {
    // The end of loading alone does not count: the default image must be gone and something must
    // stand in its place, so a download that ends with the placeholder still up is not taken for a
    // picture.
    if (v.isLoading()) return false;
    for (const auto& s : v.subviews())
      if (s->tag() == AsyncImageView_iPad::kDefaultImageTag) return false;
    return !v.subviews().empty();
  }
  // The download requests of a file of the hour that carried the account.
  std::vector<tessara::peers::HttpPeerRequest> fileRequests(const std::string& hour, const std::string& file) const {
    // Requests come back in the order they were logged, both those the camera challenged and those
    // it accepted, so callers look at `authorized` themselves. The hour is searched for inside the
    // path parameter, which suits "09" and "10" as neither occurs in the day's name.
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : camera->http().requests())
      if (r.path == "/config/sdcard_download.cgi" && r.param("file") == file &&
          r.param("path").value_or("").find(hour) != std::string::npos)
        out.push_back(r);
    return out;
  }
  // Dereferences the result unchecked, so the address must not be empty. The path follows from the
  // address alone and says nothing about whether the file is there; tests ask fs::exists for that.
  static fs::path cacheOf(const std::string& url) { return *SDPlayback_ThirdLevelVC::getFilePathByURL(url); }
};

TEST_F(SDPlaybackClipList, ListsClipsNewestNameFirstWithTheirSnapshotsFetchedWithTheAccount) {
  // The names are chosen to probe filtering and order: "notes.txt" must give no row, "a.jpg" must
  // join "a.mp4" instead of making a row, and the capital B shows that order ignores case. By
  // plain character codes, descending, "a" (97) would come before "B" (66).
  startCamera(kPassword, cardWith({{"09", {"a.jpg", "a.mp4", "B.mp4", "notes.txt"}}, {"23", {"z.mp4"}}}));
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  EXPECT_EQ(clips->nowXIBName(), "SDPlayback_ThirdLevelVC_iPad");
  EXPECT_EQ(clips->titleLabel()->text(), "Porch");
  EXPECT_EQ(clipRows(clips->m_table), (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(clips->m_table->rectForRowAtIndexPath({0, 0}).height(), 87);
  auto header = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(clips->m_table->headerViewForSection(0));
  ASSERT_TRUE(header);
  // The span is built from the folder names: day 20261213 and hour 09 give 9 AM to one hour later.
  EXPECT_EQ(header->titleLabel()->text(), "Dec 13 2026 09:00 AM - 10:00 AM");

  // Row 1 is "a", the clip that has a snapshot; "B" in row 0 has none.
  auto a = clipCell(clips->m_table, 1);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->m_labelDetail->isHidden()) << "no marks on a camera that is not a baby camera";
  auto thumb = thumbnail(*a);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->tag(), SDPlayback_ThirdLevelVC::kThumbnailTag);
  EXPECT_EQ(thumb->urlStr(), clips->snapshots().at("a"));
  EXPECT_EQ(thumb->urlStr().find('@'), std::string::npos) << "no account in the address";
  ASSERT_TRUE(waitFor([&] { return drawn(*thumb); }));
  // One picture takes at least two requests: the first goes out without credentials and is
  // challenged, and a later one carries the Authorization header. That is why the first and last
  // entries are expected to differ.
  const auto asked = fileRequests("09", "a.jpg");
  ASSERT_FALSE(asked.empty());
  EXPECT_TRUE(asked.back().authorized);
  EXPECT_FALSE(asked.back().header("Authorization").empty());
  EXPECT_FALSE(asked.front().authorized) << "the account answers the camera's challenge only";
  EXPECT_TRUE(fs::exists(cacheOf(clips->snapshots().at("a"))));
  EXPECT_EQ(cacheOf(clips->snapshots().at("a")).parent_path(), platform::paths::documentsDirectory());

  // A camera that redirects its downloads to the file's own address: the snapshot comes from there.
  CameraSettingsPeer::DownloadBehaviour redirect;
  redirect.mode = CameraSettingsPeer::Download::Redirect;
  settings->setDownload(redirect);
  // Refresh also drops the cached pictures, so the snapshot has to be downloaded again and meets
  // the redirect set above.
  ASSERT_TRUE(driver->tap(button("sdplayback-refresh")));
  ASSERT_TRUE(waitFor([&] { return !clips->isWaiting(); }));
  // The view is looked up again because the earlier pointer may belong to a row from before the
  // reload.
  thumb = thumbnail(*clipCell(clips->m_table, 1));
  ASSERT_TRUE(thumb);
  // The lambda is evaluated only if the assertion fails. It then prints the request log, with the
  // Authorization header cut to 12 characters, which is enough to tell which scheme was used.
  ASSERT_TRUE(waitFor([&] { return drawn(*thumb); })) << [&] {
    std::string log;
    for (const auto& r : camera->http().requests())
      log += r.target + " auth=" + r.header("Authorization").substr(0, 12) + (r.authorized ? " ok\n" : " challenged\n");
    return log;
  }();
  // The redirect target is a path of its own, and the account has to be accepted there as well as
  // at the download address.
  const auto file = camera->http().lastRequest("/sdcard/" + std::string(kClipListDay) + "/09/a.jpg");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->authorized);
}

TEST_F(SDPlaybackClipList, PasswordsThatLookLikeAddressPartsStillReachTheCamera) {
  // Each password holds characters that have a meaning in an address. Pasted into
  // "user:password@host", "%41bc" would be decoded to "Abc", a "/" would end the host part early,
  // and the last one would point the request at another loopback host on port 1.
  for (const char* password : {"p@ss", "a:b", "x/y", "%41bc", "h@127.0.0.2:1/"}) {
    SCOPED_TRACE(password);
    startCamera(password, cardWith({{"09", {"a.jpg", "a.mp4"}}}));
    auto clips = openClips("09");
    ASSERT_TRUE(clips);
    auto thumb = thumbnail(*clipCell(clips->m_table, 0));
    ASSERT_TRUE(thumb);
    ASSERT_TRUE(waitFor([&] { return drawn(*thumb); }));
    const auto asked = fileRequests("09", "a.jpg");
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().authorized);
    // Looks at the targets of all logged requests, not just the snapshot's, so a password leaking
    // into a listing address would be noticed too.
    for (const auto& r : camera->http().requests()) EXPECT_EQ(r.target.find(password), std::string::npos);
    // Leaves the stack at its root and lets pending work finish before the next password starts a
    // camera and pushes new pages.
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(SDPlaybackClipList, FolderShapesAndTheThumbnailOfAClipWithoutSnapshot) {
  // One hour for each folder shape: a clip without a snapshot, nothing at all, snapshots without a
  // clip, and the last hour of the day.
  startCamera(kPassword, cardWith({{"10", {"mp4_1.mp4"}}, {"11", {}}, {"12", {"x.jpg", "y.JPG"}}, {"23", {"late.mp4"}}}));
  settings->setFile(std::string("/") + kClipListDay + "/10", "mp4_1.jpg", cam::makeJpeg(160, 120, 5));

  // Without a listed snapshot: the placeholder, and no file the card did not list is asked for
  // (even one that happens to be there).
  auto clips = openClips("10");
  ASSERT_TRUE(clips);
  // The base name itself begins with "mp4", so cutting at the first "mp4" instead of the last dot
  // would spoil it.
  EXPECT_EQ(clipRows(clips->m_table), (std::vector<std::string>{"mp4_1"}));
  auto cell = clipCell(clips->m_table, 0);
  ASSERT_TRUE(cell);
  // The placeholder is not an AsyncImageView_iPad, so the helper returns null; the lines below
  // show that the snapshot area is nevertheless not empty.
  EXPECT_FALSE(thumbnail(*cell));
  ASSERT_EQ(cell->snapshotView()->subviews().size(), 1u);
  EXPECT_EQ(cell->snapshotView()->subviews()[0]->tag(), SDPlayback_ThirdLevelVC::kPlaceholderTag);
  // Queued work has to run first, or the absence of a request would only mean that it had not been
  // sent yet.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(fileRequests("10", "mp4_1.jpg").empty());
  nav->popToRootViewControllerAnimated(false);

  // No entries: Empty. Only snapshots: Normal with no rows and no header.
  clips = openClips("11");
  ASSERT_TRUE(clips);
  EXPECT_EQ(clips->nowXIBName(), "SDPlayback_AnyLevelVC_Empty_iPad");
  nav->popToRootViewControllerAnimated(false);
  clips = openClips("12");
  ASSERT_TRUE(clips);
  // The choice of layout depends on whether the card listed anything, not on whether clips were
  // found: two pictures without a clip give the normal page with zero rows.
  EXPECT_EQ(clips->nowXIBName(), "SDPlayback_ThirdLevelVC_iPad");
  EXPECT_EQ(clips->m_table->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(std::dynamic_pointer_cast<UnderlinedTableViewHeader>(clips->m_table->headerViewForSection(0)));
  nav->popToRootViewControllerAnimated(false);

  // The last hour's span ends at midnight.
  clips = openClips("23");
  ASSERT_TRUE(clips);
  auto header = std::dynamic_pointer_cast<UnderlinedTableViewHeader>(clips->m_table->headerViewForSection(0));
  ASSERT_TRUE(header);
  // Hour 23 plus one is 24, which has to be written as 12:00 AM and not as a 24th hour.
  EXPECT_EQ(header->titleLabel()->text(), "Dec 13 2026 11:00 PM - 12:00 AM");
}

TEST_F(SDPlaybackClipList, BabyCamerasMarkWhatTriggeredEachClip) {
  startCamera(kPassword, cardWith({{"09", {"c_m.mp4", "d_s.mp4", "e_s_m.mp4", "f.mp4"}}}));
  Value info = localDevice();
  // With this feature list the page reports itself as a baby camera, which is asserted below
  // before any row is looked at.
  info["feature"] = Value::array({"PTZ", "LULLABY"});
  auto clips = openClips("09", info);
  ASSERT_TRUE(clips);
  ASSERT_TRUE(clips->isBabyCamera());
  struct Row {
    const char* name;
    const char* detail;
  };
  // Newest name first: f, e_s_m, d_s, c_m.
  const Row rows[] = {{"f", ""}, {"e_s_m", "Motion Detected"}, {"d_s", "Sound Detected"}, {"c_m", "Motion Detected"}};
  // The mark comes from the end of the base name: "_m" gives motion and "_s" gives sound. "e_s_m"
  // holds both and shows motion, while "f" holds neither and shows an empty text.
  for (int64_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(rows[r].name);
    auto cell = clipCell(clips->m_table, r);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->m_label->text(), rows[r].name);
    // The detail label and motion image stay visible even for "f", whose text is empty. On other
    // cameras the label is hidden instead.
    EXPECT_FALSE(cell->m_labelDetail->isHidden());
    EXPECT_FALSE(cell->m_imgMotion->isHidden());
    EXPECT_EQ(cell->m_labelDetail->text(), rows[r].detail);
  }
}

TEST_F(SDPlaybackClipList, ThumbnailsStayCachedAcrossThePlayerAndTheRemovePageAndGoOnLeavingOrRefresh) {
  auto card = cardWith({{"09", {"a.jpg", "a.mp4", "b.jpg", "b.mp4"}}});
  // Only "a" gets playable contents, because it is the one clip this test opens in the player.
  card.files[std::string("/") + kClipListDay + "/09/a.mp4"] = cam::makeNumberedClip(8, 4);
  startCamera(kPassword, card);
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  // Fetches the cells anew on every call, so the same lambda can be used again after a refresh.
  auto thumbsDrawn = [&] {
    for (int64_t r = 0; r < 2; ++r)
      if (auto t = thumbnail(*clipCell(clips->m_table, r)); !t || !drawn(*t)) return false;
    return true;
  };
  ASSERT_TRUE(waitFor(thumbsDrawn));
  // The paths are kept from here on so that the same two files can be tested after the page has
  // refreshed or gone away.
  const fs::path a = cacheOf(clips->snapshots().at("a")), b = cacheOf(clips->snapshots().at("b"));
  ASSERT_TRUE(fs::exists(a) && fs::exists(b));

  // A row opens the player with that clip, which plays it.
  ASSERT_TRUE(driver->selectRow(clips->m_table, {0, 1}));
  auto player = std::dynamic_pointer_cast<SDPlayback_PlaybackVC>(nav->topViewController());
  ASSERT_TRUE(player);
  EXPECT_EQ(platform::stringValue(player->pageArguments(), "MP4URL"), clips->clips().at("a"));
  EXPECT_EQ(platform::stringValue(player->pageArguments(), "TimeString"), "a");
  // Stops on a shown failure as well as on a frame. A player that fails thus ends the wait early,
  // and the next line prints its error.
  ASSERT_TRUE(waitLong([&] { return player->currentFrame() != nullptr || player->failureShown(); }));
  ASSERT_TRUE(player->currentFrame()) << player->errorDescription();
  // Accepts whichever numbered frame is up, since playback may already be past the first one when
  // the wait ends.
  EXPECT_GE(cam::frameNumberOf(*player->currentFrame()), 0);
  EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << "kept while the player shows";
  nav->popViewControllerAnimated(false);
  ASSERT_TRUE(waitFor([&] { return !clips->isWaiting(); }));
  EXPECT_TRUE(fs::exists(a) && fs::exists(b));

  // The remove page and back.
  ASSERT_TRUE(driver->tap(button("sdplayback-remove"))) << driver->lastError();
  auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
  ASSERT_TRUE(remove);
  // Gives work started by leaving the clip list time to run, so a cleanup that fired on this page
  // change would show up in the next check.
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << "kept while the remove page shows";
  ASSERT_TRUE(driver->tapBarButton(remove->cancelButton()));
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_TRUE(fs::exists(a) && fs::exists(b));

  // Refresh deletes them first, so each is fetched anew.
  const size_t before = fileRequests("09", "a.jpg").size();
  ASSERT_TRUE(driver->tap(button("sdplayback-refresh")));
  // Tested right after the tap with no wait in between, so the deletion must happen within the tap
  // itself. Were it done later, it could remove pictures that had just been downloaded.
  EXPECT_FALSE(fs::exists(a) || fs::exists(b));
  ASSERT_TRUE(waitFor([&] { return !clips->isWaiting() && thumbsDrawn(); }));
  EXPECT_GT(fileRequests("09", "a.jpg").size(), before);
  EXPECT_TRUE(fs::exists(a));

  // Back to the hours page: gone.
  nav->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

TEST_F(SDPlaybackClipList, RemovesTheChosenClipsByNameAndGoesBack) {
  startCamera(kPassword, cardWith({{"09", {"a.jpg", "a.mp4", "b.jpg", "b.mp4", "c.jpg", "c.mp4"}}}));
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
  auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
  ASSERT_TRUE(remove);
  platform::RunLoop::main().advanceSeconds(1);
  // "All" takes row 0 and the clips follow in the clip list's order, so c, b and a are rows 1, 2
  // and 3 in the selections below.
  EXPECT_EQ(remove->rowNames(), (std::vector<std::string>{"All", "c", "b", "a"}));
  // Without the back button the page is left through Cancel or Done.
  EXPECT_TRUE(remove->navigationItem().hidesBackButton());
  EXPECT_FALSE(remove->doneButton()->isEnabled());
  EXPECT_EQ(remove->m_tips->text(), L("PLAYBACK_TABLE_REMOVE_TIP"));
  EXPECT_EQ(clipRows(remove->m_table, 1), (std::vector<std::string>{"c", "b", "a"}));
  // Reads the checkmarks from the cells, with "All" at index 0, to show that what the user sees
  // agrees with the page's own selection.
  auto checked = [&] {
    std::vector<bool> out;
    for (int64_t r = 0; r < remove->m_table->numberOfRowsInSection(0); ++r)
      out.push_back(remove->m_table->cellForRowAtIndexPath({0, r})->accessoryType() ==
                    TableViewCellAccessory::Checkmark);
    return out;
  };
  // Choose a then b (rows 3 and 2): the names go in row order.
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 3}));
  EXPECT_TRUE(remove->doneButton()->isEnabled());
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 2}));
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, true}));
  // A clip's snapshot goes before the clip itself, and names are joined with ":". Although "a" was
  // chosen first, "b" leads because it stands higher in the table.
  EXPECT_EQ(remove->getDeleteNames(), "b.jpg:b.mp4:a.jpg:a.mp4");
  // Cancel in the question sends nothing.
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), SDPlayback_RemoveFilesVC::kTagConfirm);
  EXPECT_EQ(driver->alertMessage(), L("SD_REMOVE_ALERT"));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  EXPECT_FALSE(camera->http().lastRequest("/config/sdcard_delete.cgi"));
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // Tested straight after the answer: both buttons are off while the delete is under way, so it
  // can be neither repeated nor cancelled.
  EXPECT_FALSE(remove->doneButton()->isEnabled());
  EXPECT_FALSE(remove->cancelButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));
  const auto del = camera->http().lastRequest("/config/sdcard_delete.cgi");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->param("name"), "b.jpg:b.mp4:a.jpg:a.mp4");
  EXPECT_EQ(settings->card().tree.at(kClipListDay).at("09"), (std::vector<std::string>{"c.jpg", "c.mp4"}));
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(clipRows(clips->m_table), (std::vector<std::string>{"c"})) << "the list follows";
}

TEST_F(SDPlaybackClipList, EveryClipChosenDeletesByNameSoALaterRecordingStays) {
  // Both ways of choosing the whole hour must end in the same request. The rows here are "All",
  // "b" and "a".
  for (bool throughAll : {false, true}) {
    SCOPED_TRACE(throughAll ? "through All" : "one by one");
    startCamera(kPassword, cardWith({{"09", {"a.jpg", "a.mp4", "b.mp4"}}, {"10", {"k.mp4"}}}));
    auto clips = openClips("09");
    ASSERT_TRUE(clips);
    ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
    auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
    ASSERT_TRUE(remove);
    platform::RunLoop::main().advanceSeconds(1);
    if (throughAll) {
      ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 0}));
      // Un-choosing one clears "All" and keeps the other; choosing it again marks "All".
      ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 1}));
      // "All" follows from the single rows: it drops out as soon as one clip is un-chosen and
      // returns when the last one is chosen again.
      EXPECT_FALSE(remove->isChosen("All"));
      EXPECT_TRUE(remove->isChosen("a"));
      ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 1}));
    } else {
      ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 1}));
      ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 2}));
    }
    EXPECT_TRUE(remove->isChosen("All"));
    // Counts the clips alone; "All" is chosen too but does not make it 3.
    EXPECT_EQ(remove->selectedCount(), 2);
    // The camera records another clip in the hour after the listing.
    auto card = settings->card();
    // The page's list was made before this clip existed. Deleting the folder as a whole would take
    // "new.mp4" along, whereas deleting by name leaves it.
    card.tree[kClipListDay]["09"].push_back("new.mp4");
    settings->setCard(card);
    ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    // Every clip gone: back to the hours page.
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController()) != nullptr; }));
    const auto del = camera->http().lastRequest("/config/sdcard_delete.cgi");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->param("path").value_or(""), std::string(kClipListDay) + "/09");
    // Each clip with its snapshot only where the card listed one (b has none).
    EXPECT_EQ(del->param("name"), "b.mp4:a.jpg:a.mp4");
    EXPECT_EQ(settings->card().tree.at(kClipListDay).at("09"), (std::vector<std::string>{"new.mp4"}));
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

TEST_F(SDPlaybackClipList, ANameHoldingTheSeparatorIsShownButCannotBeChosen) {
  // The camera joins names with ":": "x:y" sent as it is would name the files "x" and "y.mp4".
  startCamera(kPassword, cardWith({{"09", {"a.mp4", "x", "y.mp4"}}}));
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  // Built by hand, since the card's listing would not yield a clip called "x:y". The snapshot map
  // is empty and the clip addresses come from the real listing, so "a" can still be deleted.
  auto remove = std::make_shared<SDPlayback_RemoveFilesVC>("SDPlayback_RemoveFilesVC_iPad", localDevice(), kClipListDay,
                                                           "09", std::vector<std::string>{"x:y", "a"},
                                                           std::map<std::string, std::string>{}, clips->clips());
  nav->pushViewController(remove, false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(clipRows(remove->m_table, 1), (std::vector<std::string>{"x:y", "a"})) << "shown";
  // The driver's result is not used; what counts is that the row stays un-chosen and Done stays
  // off.
  driver->selectRow(remove->m_table, {0, 1});
  EXPECT_FALSE(remove->isChosen("x:y"));
  EXPECT_FALSE(remove->doneButton()->isEnabled());
  // "All" takes the others, and then counts as all.
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 0}));
  EXPECT_FALSE(remove->isChosen("x:y"));
  EXPECT_TRUE(remove->isChosen("a"));
  EXPECT_EQ(remove->getDeleteNames(), "a.mp4") << "no snapshot of a was listed";
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // Reaching the hours page shows that "x:y" is left out of the question whether the whole list
  // was chosen; otherwise the page would return to the clip list.
  ASSERT_TRUE(waitFor([&] {
    return std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController()) != nullptr;
  }));
  EXPECT_EQ(camera->http().lastRequest("/config/sdcard_delete.cgi")->param("name"), "a.mp4");
  // These are the two files that "x:y" would have named once split at the separator, and both are
  // still there.
  EXPECT_EQ(settings->card().tree.at(kClipListDay).at("09"), (std::vector<std::string>{"x", "y.mp4"}));
}

TEST_F(SDPlaybackClipList, DoneWithNothingChosenLeavesAtOnceAndSilenceGoesBackAt20s) {
  startCamera(kPassword, cardWith({{"09", {"a.mp4", "b.mp4"}}}));
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
  auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
  ASSERT_TRUE(remove);
  platform::RunLoop::main().advanceSeconds(1);
  // "All" then "All" again: nothing chosen, Done off; Done called anyway leaves without a question.
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 0}));
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 0}));
  EXPECT_EQ(remove->selectedCount(), 0);
  EXPECT_FALSE(remove->doneButton()->isEnabled());
  // Called directly because the button is off at this point, which lets the empty selection reach
  // the handler.
  remove->onVirtualDone();
  EXPECT_FALSE(driver->hasAlert());
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));

  // From here on the camera takes the delete but leaves it unanswered, so only the page's own time
  // limit can end the wait.
  camera->http().misbehave("/config/sdcard_delete.cgi", {.kind = HttpPeer::Misbehaviour::Stall});
  ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
  remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
  ASSERT_TRUE(remove);
  platform::RunLoop::main().advanceSeconds(1);
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 1}));
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // Makes sure the request has arrived before the clock is moved, so that the silence measured is
  // the camera's.
  ASSERT_TRUE(waitFor([&] { return camera->http().lastRequest("/config/sdcard_delete.cgi").has_value(); }));
  // The two steps bracket the limit: at 19.5 s the page must still be there, and at 20.5 s it must
  // be gone.
  platform::RunLoop::main().advanceSeconds(19.5);
  EXPECT_EQ(nav->topViewController(), remove);
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(nav->topViewController(), clips) << "back to the clip list at 20 s";
  // Puts the normal answer back for this address.
  camera->http().behave("/config/sdcard_delete.cgi");
}

TEST_F(SDPlaybackClipList, ADeleteTheHubRefusesAlertsAndLeavesThePageUsable) {
  // A camera the hub does not know: its delete is refused.
  const Value unknown{{"korvono", "10009999"}, {"password", "x"}};
  // Pushed without a clip list beneath it and with empty snapshot and clip maps, since the refusal
  // comes from the hub and needs nothing from a card.
  auto remove = std::make_shared<SDPlayback_RemoveFilesVC>(
      "SDPlayback_RemoveFilesVC_iPad", unknown, kClipListDay, "09", std::vector<std::string>{"b", "a"},
      std::map<std::string, std::string>{}, std::map<std::string, std::string>{});
  nav->pushViewController(remove, false);
  platform::RunLoop::main().runUntilIdle();
  // Without snapshot the row shows the placeholder only.
  auto cell = clipCell(remove->m_table, 1);
  ASSERT_TRUE(cell);
  ASSERT_EQ(cell->snapshotView()->subviews().size(), 1u);
  EXPECT_EQ(cell->snapshotView()->subviews()[0]->tag(), SDPlayback_ThirdLevelVC::kPlaceholderTag);
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 2}));
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // There is no wait here: the refusal must be known as soon as the question is answered, unlike a
  // refusal by the camera, which arrives with its reply.
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), SDPlayback_RemoveFilesVC::kTagRefused);
  EXPECT_EQ(driver->alertMessage(), L("SD_REMOVE_FAILED_ALERT"));
  EXPECT_TRUE(remove->doneButton()->isEnabled());
  EXPECT_TRUE(remove->cancelButton()->isEnabled());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // 25 s is beyond the 20 s limit for a silent camera, so a timer left running after the refusal
  // would have sent the page back by now.
  platform::RunLoop::main().advanceSeconds(25);
  EXPECT_EQ(nav->topViewController(), remove) << "the page stays for another try";
  EXPECT_TRUE(remove->isChosen("a"));
}

TEST(SDPlaybackClipNames, PairingAndThumbnailFallback) {
  struct Case {
    const char *name, *base, *ext;
  };
  // The extension is what follows the last dot: names that begin with or hold dots stay whole.
  for (const Case& c : {Case{"a.mp4", "a", "mp4"}, Case{"B.JPG", "B", "jpg"}, Case{"a.x.mp4", "a.x", "mp4"},
                        Case{"noext", "noext", ""}, Case{".mp4", "", "mp4"}, Case{".hidden.mp4", ".hidden", "mp4"},
                        Case{"X.MP4", "X", "mp4"}, Case{"v1.2.JPG", "v1.2", "jpg"}}) {
    // The base keeps its case while the extension is lowered: "B.JPG" gives "B" and "jpg". Without
    // a dot the extension is empty, and ".mp4" gives an empty base.
    const auto f = sdplayback::splitFileName(c.name);
    EXPECT_EQ(f.base, c.base) << c.name;
    EXPECT_EQ(f.extension, c.ext) << c.name;
  }
  // A missing address and an empty one both give no cache path, so callers must test the result
  // before dereferencing it.
  EXPECT_FALSE(SDPlayback_ThirdLevelVC::getFilePathByURL(std::nullopt));
  EXPECT_FALSE(SDPlayback_ThirdLevelVC::getFilePathByURL(""));
}

TEST(SDPlaybackFileListCell, AReusedCellShowsOnlyTheLastThumbnail) {
  // The layouts have to be registered before the cell can be loaded from one by name.
  registerSDPlaybackLayouts();
  auto cell = SDPlayback_FileListCell::load("Cell_List");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "Cell_List");
  // The picture is centred in the 87-point row: (87 - 60) / 2 puts its top at 13.5.
  EXPECT_EQ(cell->snapshotView()->frame(), (Rect{20, (87 - 60) / 2.0, 80, 60}));
  EXPECT_EQ(cell->snapshotView()->superview().get(), cell.get()) << "on the cell, not its content view";
  cell->snapshotView()->addSubview(std::make_shared<View>(Rect{0, 0, 80, 60}));
  // Stands for what happens when a cell is reused. Without it the old view would stay beneath the
  // new one and the count below would be 2.
  cell->removeAllSubViewAtSnapshot();
  auto last = std::make_shared<View>(Rect{0, 0, 80, 60});
  cell->snapshotView()->addSubview(last);
  ASSERT_EQ(cell->snapshotView()->subviews().size(), 1u);
  EXPECT_EQ(cell->snapshotView()->subviews()[0], last);
}

}  // namespace

namespace {

using V = std::vector<std::string>;

// What the tablet's clip list shows and the card holds after each way a camera answers a delete.
TEST_F(SDPlaybackClipList, DeleteOutcomesShowWhatTheCardHolds) {
  // One way a camera can answer a delete. `card` adjusts the card before the camera starts, and
  // the last two fields state what must be left on the card and in the table, which have to agree.
  struct Case {
    const char* name;
    std::function<void(CameraSettingsPeer::Card&)> card;
    std::vector<int64_t> chosen;  // rows of the remove page (0 is "All"; then c, b, a)
    const char* alert;            // the message told, or none
    V cardAfter;
    V rowsAfter;
  };
  // In the partly refused case "a" and "b" are chosen but "b.mp4" cannot go: "a.jpg", "a.mp4" and
  // "b.jpg" vanish, so "b" keeps its row without a snapshot. The HTTP error leaves everything in
  // place. The held answer still removes "a", but brings no alert because the page has already
  // gone.
  const Case cases[] = {
      {"accepted", [](CameraSettingsPeer::Card&) {}, {2, 3}, nullptr, V{"c.mp4"}, V{"c"}},
      {"partly refused in the answer",
       [](CameraSettingsPeer::Card& c) { c.undeletable = {"b.mp4"}; },
       {2, 3},
       "SD_REMOVE_REFUSED_ALERT",
       V{"b.mp4", "c.mp4"},
       V{"c", "b"}},
      {"refused with an HTTP error",
       [](CameraSettingsPeer::Card& c) { c.deleteHttpStatus = 500; },
       {3},
       "SD_REMOVE_ERROR_ALERT",
       V{"a.jpg", "a.mp4", "b.jpg", "b.mp4", "c.mp4"},
       V{"c", "b", "a"}},
      {"answered after the page gave up",
       [](CameraSettingsPeer::Card& c) { c.holdDelete = true; },
       {3},
       nullptr,
       V{"b.jpg", "b.mp4", "c.mp4"},
       V{"c", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = cardWith({{"09", {"a.jpg", "a.mp4", "b.jpg", "b.mp4", "c.mp4"}}});
    // Has to come before startCamera, which is handed the card.
    c.card(card);
    startCamera(kPassword, card);
    auto clips = openClips("09");
    ASSERT_TRUE(clips);
    ASSERT_EQ(clipRows(clips->m_table), (V{"c", "b", "a"}));
    ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
    auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
    ASSERT_TRUE(remove);
    platform::RunLoop::main().advanceSeconds(1);
    for (int64_t r : c.chosen) ASSERT_TRUE(driver->selectRow(remove->m_table, {0, r}));
    ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    if (card.holdDelete) {
      // The delete must have reached the camera before time is moved on; otherwise the page could
      // give up on a request that was not yet taken.
      ASSERT_TRUE(waitFor([&] { return settings->deletesTaken() == 1; }));
      // The page gives up after its 20 s and goes back; the clip list lists the hour as it appears.
      platform::RunLoop::main().advanceSeconds(SDPlayback_RootFormVC::kWaitSeconds + 0.1);
      ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));
      // Counted just before the answer is let go, so that a higher number afterwards can be put
      // down to the late answer.
      const size_t lists = asked("/config/sdcard_list.cgi");
      settings->releaseDelete();
      // The late answer has the clip list ask its folder again.
      ASSERT_TRUE(waitFor([&] { return asked("/config/sdcard_list.cgi") > lists && !clips->isWaiting(); }));
    } else {
      ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));
    }
    // By now the remove page has been left, so the alert appears over the clip list while still
    // carrying the remove page's tag.
    if (c.alert) {
      ASSERT_TRUE(driver->hasAlert());
      EXPECT_EQ(driver->alertTag(), SDPlayback_RemoveFilesVC::kTagNotRemoved);
      EXPECT_EQ(driver->alertMessage(), L(c.alert));
      ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    } else {
      EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
    }
    // Time for a further listing to finish before card and table are compared.
    platform::RunLoop::main().advanceSeconds(1);
    EXPECT_EQ(settings->card().tree.at(kClipListDay).at("09"), c.cardAfter);
    EXPECT_EQ(clipRows(clips->m_table), c.rowsAfter);
    nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().advanceSeconds(1);
  }
}

}  // namespace

namespace {

// Names as the card lists them: upper-case extensions, names beginning with or holding dots, a clip
// without a snapshot. Listed, their snapshots and clips fetched by those names, removed by them.
TEST_F(SDPlaybackClipList, NamesAreUsedExactlyAsTheCardListsThem) {
  const V names = {"X.MP4", "X.JPG", ".hidden.mp4", "a.b.c.mp4", "a.b.c.jpg", "nosnap.mp4"};
  auto card = cardWith({{"09", names}});
  // Contents go to the two clips that are played below; the others need just their listing.
  for (const char* clip : {"X.MP4", ".hidden.mp4"})
    card.files["/" + std::string(kClipListDay) + "/09/" + clip] = cam::makeNumberedClip(8, 4);
  startCamera(kPassword, card);
  auto clips = openClips("09");
  ASSERT_TRUE(clips);
  // Listed: each clip once, by the name before its last dot, newest name first.
  EXPECT_EQ(clipRows(clips->m_table), (V{"X", "nosnap", "a.b.c", ".hidden"}));
  // Snapshots by their listed names; a clip without one shows the placeholder and asks nothing.
  for (int64_t row : {0, 2}) {
    auto t = thumbnail(*clipCell(clips->m_table, row));
    ASSERT_TRUE(t) << row;
    // Waits for the load to end without asking for a drawn picture, since the point here is which
    // file names were requested.
    ASSERT_TRUE(waitFor([&] { return !t->isLoading(); }));
  }
  EXPECT_FALSE(fileRequests("09", "X.JPG").empty());
  EXPECT_FALSE(fileRequests("09", "a.b.c.jpg").empty());
  // Rows 1 and 3 are "nosnap" and ".hidden", which have no snapshot on the card.
  for (int64_t row : {1, 3}) EXPECT_FALSE(thumbnail(*clipCell(clips->m_table, row))) << row;
  // The listed name is "X.JPG". A request for "X.jpg" would mean the address had been rebuilt from
  // the base name and the lowered extension instead of taken from the listing.
  EXPECT_TRUE(fileRequests("09", "X.jpg").empty());
  EXPECT_TRUE(fileRequests("09", "nosnap.jpg").empty());
  EXPECT_TRUE(fileRequests("09", ".hidden.jpg").empty());
  // Fetched: the player asks the clip by its listed name.
  for (const auto& played : std::vector<std::pair<int64_t, std::string>>{{0, "X.MP4"}, {3, ".hidden.mp4"}}) {
    const int64_t row = played.first;
    const std::string file = played.second;
    SCOPED_TRACE(file);
    ASSERT_TRUE(driver->selectRow(clips->m_table, {0, row}));
    auto player = std::dynamic_pointer_cast<SDPlayback_PlaybackVC>(nav->topViewController());
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitLong([&] { return player->currentFrame() != nullptr || player->failureShown(); }));
    ASSERT_TRUE(player->currentFrame()) << player->errorDescription();
    const auto asked = fileRequests("09", file);
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().authorized);
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == clips && !clips->isWaiting(); }));
  }
  // Removed: every clip with exactly the snapshots the card listed; the card keeps nothing of them.
  ASSERT_TRUE(driver->tap(button("sdplayback-remove")));
  auto remove = std::dynamic_pointer_cast<SDPlayback_RemoveFilesVC>(nav->topViewController());
  ASSERT_TRUE(remove);
  platform::RunLoop::main().advanceSeconds(1);
  ASSERT_TRUE(driver->selectRow(remove->m_table, {0, 0}));
  // Names go back in their original case and in row order. "nosnap.mp4" and ".hidden.mp4" stand
  // alone, because no picture was listed for them and none may be made up.
  EXPECT_EQ(remove->getDeleteNames(), "X.JPG:X.MP4:nosnap.mp4:a.b.c.jpg:a.b.c.mp4:.hidden.mp4");
  ASSERT_TRUE(driver->tapBarButton(remove->doneButton()));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(waitFor(
      [&] { return std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController()) != nullptr; }));
  EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
  // The hour's folder stays in the tree with an empty list, so at("09") still finds it.
  EXPECT_TRUE(settings->card().tree.at(kClipListDay).at("09").empty());
  platform::RunLoop::main().advanceSeconds(1);
}

}  // namespace
