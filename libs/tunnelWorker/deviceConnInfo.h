#pragma once
// The progress and result of the path request of one registered device.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "tunnelInfo.h"

class deviceConnInfo {
 public:
  // Path states.
  enum : int64_t { kStateNone = 0, kStateReady = 1, kStateInfoFailed = -1, kStateFailed = -2 };
  // Connection types (also the index of servcType).
  enum : int64_t { kConnLocal = 1, kConnExternal = 2, kConnRelay = 3 };
  static constexpr int64_t kInitialErrorCode = 0x100030000;

  deviceConnInfo() = default;
  deviceConnInfo(const deviceConnInfo&) = delete;
  deviceConnInfo& operator=(const deviceConnInfo&) = delete;
  ~deviceConnInfo() {
    if (timeoutTimer) timeoutTimer->invalidate();
  }

  std::string tessaraNo;
  int64_t State = kStateNone;
  int64_t connType = 0;
  // Services found usable per connection type 1 to 3 (index 0 unused).
  std::array<int64_t, 4> servcType{};
  int64_t targetServc = 0;
  int64_t hightTargetServc = 0;
  // Every end point found so far; handed to the user as the live map.
  std::shared_ptr<tunnelInfoDic> servcInfoDic = std::make_shared<tunnelInfoDic>();
  int64_t event = 0;
  int64_t errorCode = kInitialErrorCode;
  bool triggerRelay = false;
  bool needToReply = false;
  bool replied = false;
  bool capReplied = false;
  std::shared_ptr<platform::Timer> timeoutTimer;
  bool seamless = false;
  uint64_t tunnels = 1;
  uint64_t tunnelIndex = 0;
  uint64_t createdTunnelCount = 0;
  // The keys of servcInfoDic that lead into the current relay tunnels (dropped with the relay).
  std::vector<std::string> relayKeys;
};
