// The what-is-new page when the mobile pages name no introduction chain: no load ever starts, so
// the timer started as the page appeared ends it, unrecorded, and the next start shows it again.
#include "Classes/Account/AccountPages.h"
#include "Classes/Account/NewFeatureVC.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Utility/NotificationCenterHandler.h"

using platform::Value;

class WhatsNewWithoutChainTest : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    startHub(GetParam());
    seam->mobilePages = Value{{"Help_Portrait", "https://content.example/help/index.html"}};
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    registerAccountPages();
    window = CoreGallery::installRoots(hub);
    platform::UserDefaults::standard().removeObjectForKey("Settings.LastVersionRun");
  }
};

TEST_P(WhatsNewWithoutChainTest, TheTimerFromAppearingEndsItUnrecorded) {
  auto page = std::dynamic_pointer_cast<NewFeatureVC>(HubPages::make("NewFeatureVC"));
  ASSERT_TRUE(page);
  window->rootViewController()->presentViewController(page, false);
  // The reload's answer names no chain: nothing loads.
  NotificationCenterHandler::sharedInstance().postNotificationName(kFeatureFileUpdatedNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(page->webView()->isLoading());
  EXPECT_TRUE(page->webView()->currentURL().empty());
  EXPECT_TRUE(page->hasTimer());
  advance(9.9);
  EXPECT_EQ(window->rootViewController()->presentedViewController(), page);
  advance(0.2);
  EXPECT_FALSE(window->rootViewController()->presentedViewController());
  EXPECT_FALSE(page->hasTimer());
  EXPECT_TRUE(TessaraGlobalHandler::isNewVersion());
  advance(1);
}

INSTANTIATE_TEST_SUITE_P(Idioms, WhatsNewWithoutChainTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });
