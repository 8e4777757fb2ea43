#pragma once
// The events the live pages hand to the analytics client, as (category, action, label, value).
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/analytics/AnalyticsClient.h"

namespace livetests {

using AnalyticsRow = std::tuple<std::string, std::string, std::string, int64_t>;

class AnalyticsCapture {
 public:
  AnalyticsCapture() {
    auto& client = platform::AnalyticsClient::sharedInstance();
    client.reset();
    client.trackerWithTrackingId("prop-live-test");
    client.setSink([this](std::span<const platform::AnalyticsHit> batch) {
      for (const auto& h : batch)
        rows_.emplace_back(h.event.category, h.event.action, h.event.label.value_or("(none)"),
                           h.event.value.value_or(-1));
      return true;
    });
  }
  ~AnalyticsCapture() { platform::AnalyticsClient::sharedInstance().reset(); }
  AnalyticsCapture(const AnalyticsCapture&) = delete;
  AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

  // The events sent since the last call.
  std::vector<AnalyticsRow> take() {
    platform::AnalyticsClient::sharedInstance().dispatch();
    return std::exchange(rows_, {});
  }

 private:
  std::vector<AnalyticsRow> rows_;
};

}  // namespace livetests
