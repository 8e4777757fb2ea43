/*
 * Sends events through the analytics wrapper and reads them back from a sink that collects each
 * batch the shared client dispatches. The client is process-wide, so the test resets it before and
 * after use.
 */
#include "myGoogleAnalyticsWrapper.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/analytics/AnalyticsClient.h"

using platform::AnalyticsClient;
using platform::AnalyticsHit;

TEST(myGoogleAnalyticsWrapper, PassesTheFourPartsToTheDefaultTracker) {
  auto& client = AnalyticsClient::sharedInstance();
  client.reset();
  myGoogleAnalyticsWrapper::sendEvent("Launch", "App_Version", "1.0", 1);  // no tracker yet: dropped
  EXPECT_EQ(client.queuedCount(), 0u);

  client.trackerWithTrackingId("prop-phone");
  std::vector<AnalyticsHit> got;
  // The lambda holds got by reference, so the sink must not be called once the test has returned.
  // Returning true reports the batch as accepted.
  client.setSink([&](std::span<const AnalyticsHit> b) {
    got.insert(got.end(), b.begin(), b.end());
    return true;
  });
  myGoogleAnalyticsWrapper::sendEvent("New_Features", "Enter_New_Features", "Enter_New_Feaures", 1);
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "PT_Control", std::nullopt, std::nullopt);
  ASSERT_TRUE(client.dispatch());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].trackingId, "prop-phone");
  EXPECT_EQ(got[0].event.category, "New_Features");
  EXPECT_EQ(got[0].event.action, "Enter_New_Features");
  EXPECT_EQ(got[0].event.label, "Enter_New_Feaures");  // passed unchanged, spelling included
  EXPECT_EQ(got[0].event.value, 1);
  // Missing label and value must arrive as absent, not as empty text or 0.
  EXPECT_FALSE(got[1].event.label);
  EXPECT_FALSE(got[1].event.value);
  client.reset();
}
