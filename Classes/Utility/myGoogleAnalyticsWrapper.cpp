/*
 * Copies the caller's string views into an event that owns its text, so the views need not outlive
 * the call; an absent label is left unset instead of becoming an empty string.
 */
#include "myGoogleAnalyticsWrapper.h"

#include <string>

#include "platform/analytics/AnalyticsClient.h"

void myGoogleAnalyticsWrapper::sendEvent(std::string_view category, std::string_view action,
                                         std::optional<std::string_view> label, std::optional<int64_t> value) {
  auto tracker = platform::AnalyticsClient::sharedInstance().defaultTracker();
  if (!tracker) return;
  platform::AnalyticsEvent event;
  event.category = std::string(category);
  event.action = std::string(action);
  if (label) event.label = std::string(*label);
  event.value = value;
  tracker->send(std::move(event));
}
