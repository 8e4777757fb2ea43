#pragma once
// The one road from the screens to the usage-analytics client.
#include <cstdint>
#include <optional>
#include <string_view>

class myGoogleAnalyticsWrapper {
 public:
  // One event with its four parts, unchanged, to the client's default tracker (nothing when the
  // client has no tracker). Returns at once; the client queues and dispatches. Any thread.
  static void sendEvent(std::string_view category, std::string_view action, std::optional<std::string_view> label,
                        std::optional<int64_t> value);
};
