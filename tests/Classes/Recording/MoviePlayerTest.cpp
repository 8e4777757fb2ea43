// The streaming movie player against a simulated HLS server on 127.0.0.1: a whole clip plays
// segment by segment; a missing playlist, a stalled segment, a garbage segment and an oversize
// playlist end in the failure notification, never a hang; segment addresses resolve against the
// playlist and are taken only from its own host. The clip page shown full screen is left by its
// Done, which stops the fetches.
#include <gtest/gtest.h>

#include <atomic>

#include "peers/HlsMedia.h"
#include "peers/HttpPeer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MoviePlayerController.h"

namespace {

using namespace platform::ui;
using tessara::peers::HttpExchange;
using tessara::peers::HttpPeer;

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, MoviePlayerController::kPlaybackDidFinish, [this](const platform::Notification& n) {
          reasons.push_back(platform::intValue(n.userInfo.value("reason", platform::Value())));
        });
    peer.handle("/clip/index.m3u8", [](HttpExchange& ex) {
      ex.respond(200, tessara::peers::hlsPlaylist("seg", 3, "?token=abc"), "application/vnd.apple.mpegurl");
    });
    peer.handlePrefix("/clip/seg", [this](HttpExchange& ex) {
      const std::string path = ex.request().path;
      if (path == "/clip/seg" + std::to_string(stallAt) + ".ts") {
        ex.stall(std::chrono::seconds(30));
        if (ex.clientGone()) heldFetchDropped = true;
        return;
      }
      if (path == "/clip/seg" + std::to_string(garbageAt) + ".ts")
        return void(ex.respond(200, std::string(4000, 'x'), "video/MP2T"));
      ex.respond(200, tessara::peers::mpegTsSegment(), "video/MP2T");
    });
  }
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    player.reset();
    platform::RunLoop::main().runUntilIdle();
  }
  // Runs the player (network in real time, its clock virtual) until it finished or gave up.
  bool run(const std::shared_ptr<MoviePlayerController>& p) {
    for (int i = 0; i < 600; ++i) {
      if (!reasons.empty()) return true;
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(5));
      platform::RunLoop::main().advanceSeconds(0.1);
    }
    (void)p;
    return false;
  }
  std::shared_ptr<MoviePlayerController> play(const std::string& path) {
    player = std::make_shared<MoviePlayerController>(peer.url(path));
    player->view();
    player->play();
    return player;
  }

  HttpPeer peer;
  int stallAt = -1, garbageAt = -1;
  // The held segment's fetch was given up by the player (the peer saw its client go).
  std::atomic<bool> heldFetchDropped{false};
  std::vector<int64_t> reasons;
  std::shared_ptr<MoviePlayerController> player;
};

TEST_F(MoviePlayerTest, PlaysEverySegmentInTurn) {
  auto p = play("/clip/index.m3u8");
  ASSERT_TRUE(run(p));
  EXPECT_EQ(reasons, std::vector<int64_t>{MoviePlayerController::kEnded});
  EXPECT_EQ(p->segmentsLoaded(), 3);
  EXPECT_EQ(p->framesShown(), 18);
  EXPECT_TRUE(p->currentFrame());
}

TEST_F(MoviePlayerTest, FailuresEndInTheErrorAndNeverHang) {
  struct Case {
    const char* name;
    std::string path;
    int stall, garbage, framesBefore;
  };
  for (const Case& c :
       {Case{"missing playlist", "/clip/none.m3u8", -1, -1, 0}, Case{"stalled segment", "/clip/index.m3u8", 1, -1, 6},
        Case{"garbage segment", "/clip/index.m3u8", -1, 2, 12},
        Case{"garbage first segment", "/clip/index.m3u8", -1, 0, 0}}) {
    reasons.clear();
    stallAt = c.stall;
    garbageAt = c.garbage;
    auto p = play(c.path);
    ASSERT_TRUE(run(p)) << c.name;
    EXPECT_EQ(reasons, std::vector<int64_t>{MoviePlayerController::kPlaybackError}) << c.name;
    EXPECT_EQ(p->playbackState(), MoviePlaybackState::Failed) << c.name;
    EXPECT_LE(p->framesShown(), c.framesBefore) << c.name;
    // The reason never quotes the address (a recorder's carries its session).
    EXPECT_EQ(p->errorDescription().find("token"), std::string::npos) << p->errorDescription();
    EXPECT_EQ(p->errorDescription().find("127.0.0.1"), std::string::npos) << p->errorDescription();
    player.reset();
  }
}

TEST_F(MoviePlayerTest, PlaylistAddressesResolveAgainstThePlaylistAndStayOnItsHost) {
  const std::string text =
      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nrel0.ts?s=1\n#EXTINF:1.0,\n/abs/1.ts\n"
      "#EXTINF:1.0,\nhttp://127.0.0.1:8080/same/2.ts\n#EXTINF:1.0,\nhttp://evil.test/3.ts\n"
      "#EXTINF:1.0,\nhttp://127.0.0.1:9999/otherport.ts\n#EXTINF:0.5,\nrel5%20x.ts\n#EXT-X-ENDLIST\n";
  auto list = MoviePlayerController::parsePlaylist(text, "http://127.0.0.1:8080/a/b/list.m3u8?session=1");
  ASSERT_TRUE(list);
  std::vector<std::string> urls;
  for (const auto& s : *list) urls.push_back(s.url);
  EXPECT_EQ(urls,
            (std::vector<std::string>{"http://127.0.0.1:8080/a/b/rel0.ts?s=1", "http://127.0.0.1:8080/abs/1.ts",
                                      "http://127.0.0.1:8080/same/2.ts", "http://127.0.0.1:8080/a/b/rel5%20x.ts"}));
  EXPECT_EQ(list->back().duration, 0.5);
  EXPECT_FALSE(MoviePlayerController::parsePlaylist("<html>", "http://127.0.0.1:8080/x.m3u8"));
  EXPECT_FALSE(MoviePlayerController::parsePlaylist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n",
                                                    "http://127.0.0.1:8080/x.m3u8"));
}

}  // namespace

#include "Classes/Recording/tessaraMPMoviePlayerViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

namespace {

// The clip page shown full screen as a phone's timeline shows it: a person leaves it by its Done,
// drawn at the top left over the picture, while a segment is still being fetched.
TEST_F(MoviePlayerTest, DoneClosesTheFullScreenPageAndStopsItsFetches) {
  Application::shared().setIdiom(UserInterfaceIdiom::Phone);
  stallAt = 1;
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto page = tessaraMPMoviePlayerViewController::initWithContentURL(peer.url("/clip/index.m3u8"));
  root->presentViewController(page, true);
  const auto& movie = page->moviePlayer();
  auto& loop = platform::RunLoop::main();
  // The first segment's pictures show while the second one's fetch is held by the peer.
  for (int i = 0; i < 600 && !(movie->framesShown() > 0 && peer.requestCount("/clip/seg1.ts") == 1); ++i) {
    loop.runUntil([] { return false; }, std::chrono::milliseconds(5));
    loop.advanceSeconds(0.05);
  }
  ASSERT_GT(movie->framesShown(), 0) << movie->errorDescription();
  ASSERT_EQ(peer.requestCount("/clip/seg1.ts"), 1u);
  ASSERT_EQ(root->presentedViewController(), page);

  platform::ui::testing::Driver driver(window);
  auto done = driver.findByText(platform::localizedString("UI_BTN_DONE"), page->view());
  ASSERT_TRUE(done) << driver.dump(page->view());
  const Rect at = done->convertRectToView(done->bounds(), window.get());
  EXPECT_LT(at.maxX(), window->bounds().width() / 2);
  EXPECT_LE(at.maxY(), 44);
  ASSERT_TRUE(driver.tap(done)) << driver.lastError();

  // The person left the clip: the page goes, the held fetch is given up and nothing more comes.
  EXPECT_EQ(reasons, std::vector<int64_t>{MoviePlayerController::kUserExited});
  EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Stopped);
  loop.advanceSeconds(1);
  loop.runUntilIdle();
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(page->view()->window());
  EXPECT_TRUE(loop.runUntil([&] { return heldFetchDropped.load(); }, std::chrono::seconds(20)));
  const size_t asked = peer.requestCount();
  const int shown = movie->framesShown();
  loop.advanceSeconds(5);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(peer.requestCount(), asked);
  EXPECT_EQ(movie->framesShown(), shown);
  EXPECT_EQ(reasons.size(), 1u);
  Application::shared().reset();
}

// Embedded in a tablet's page the player has no Done: the page takes it away.
TEST_F(MoviePlayerTest, TheEmbeddedPlayerDrawsNoDone) {
  auto window = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  window->makeKeyAndVisible();
  auto page = tessaraMPMoviePlayerViewController::initWithContentURL(peer.url("/clip/index.m3u8"));
  const auto& movie = page->moviePlayer();
  movie->setControlStyle(MovieControlStyle::Embedded);
  movie->view()->setFrame({36, 96, 588, 518});
  window->addSubview(movie->view());
  platform::ui::testing::Driver driver(window);
  EXPECT_FALSE(driver.findByText(platform::localizedString("UI_BTN_DONE")));
  if (auto done = driver.findByTestId("moviePlayerDone")) EXPECT_FALSE(driver.tap(done));
  // Back to the full-screen style, the Done shows again.
  movie->setControlStyle(MovieControlStyle::Fullscreen);
  auto done = driver.findByTestId("moviePlayerDone");
  ASSERT_TRUE(done);
  EXPECT_TRUE(driver.tap(done)) << driver.lastError();
  EXPECT_EQ(reasons, std::vector<int64_t>{MoviePlayerController::kUserExited});
}

// A tablet's embedded clip made full screen (the page's double tap) covers the whole window: its
// Done puts it back in its page, where it plays on.
TEST_F(MoviePlayerTest, AnEmbeddedPlayerMadeFullScreenGoesBackByItsDone) {
  stallAt = 1;
  auto window = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  window->makeKeyAndVisible();
  auto page = std::make_shared<View>(Rect{0, 0, 1024, 768});
  window->addSubview(page);
  auto movie = play("/clip/index.m3u8");
  movie->setControlStyle(MovieControlStyle::Embedded);
  const Rect frame{36, 96, 588, 518};
  movie->view()->setFrame(frame);
  page->addSubview(movie->view());
  movie->setFullscreen(true, true);
  ASSERT_EQ(movie->view()->superview().get(), window.get());

  platform::ui::testing::Driver driver(window);
  auto done = driver.findByTestId("moviePlayerDone");
  ASSERT_TRUE(done) << driver.dump(window);
  ASSERT_TRUE(driver.tap(done)) << driver.lastError();
  EXPECT_FALSE(movie->isFullscreen());
  EXPECT_EQ(movie->view()->superview().get(), page.get());
  EXPECT_EQ(movie->view()->frame(), frame);
  EXPECT_TRUE(reasons.empty());
  EXPECT_NE(movie->playbackState(), MoviePlaybackState::Stopped);
  // Back in the page the embedded player draws no Done again.
  EXPECT_FALSE(driver.tap(done));
}

TEST(ClipPlayerPage, TurnsToPortraitAndBothLandscapesButNotUpsideDown) {
  for (bool tablet : {false, true}) {
    platform::ui::Application::shared().setIdiom(tablet ? platform::ui::UserInterfaceIdiom::Pad
                                                        : platform::ui::UserInterfaceIdiom::Phone);
    auto page = tessaraMPMoviePlayerViewController::initWithContentURL("http://127.0.0.1:9/list.m3u8");
    EXPECT_TRUE(page->shouldAutorotate());
    EXPECT_EQ(page->supportedInterfaceOrientations(), platform::ui::MaskPortrait | platform::ui::MaskLandscape);
    EXPECT_EQ(page->moviePlayer()->movieSourceType(), platform::ui::MovieSourceType::Streaming);
  }
  platform::ui::Application::shared().reset();
}

}  // namespace
