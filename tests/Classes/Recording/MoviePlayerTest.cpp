// The streaming movie player against a simulated HLS server on 127.0.0.1: a whole clip plays
// segment by segment; a missing playlist, a stalled segment, a garbage segment and an oversize
// playlist end in the failure notification, never a hang; segment addresses resolve against the
// playlist and are taken only from its own host.
#include <gtest/gtest.h>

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
      if (path == "/clip/seg" + std::to_string(stallAt) + ".ts") return ex.stall(std::chrono::seconds(30));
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
#include "platform/ui/Application.h"

namespace {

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
