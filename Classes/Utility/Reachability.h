#pragma once
// A reachability monitor of one target (host, address, the default route or the link-local
// network) that answers the network status of the phone and posts
// "kNetworkReachabilityChangedNotification" on changes once its notifier runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/net/NetworkReachability.h"

// Network status values.
enum NetworkStatus : int64_t {
  NotReachable = 0,
  ReachableViaWiFi = 1,  // also cellular when the radio kind cannot be told
  ReachableViaLTE = 3,
  ReachableViaGPRSOrEDGE = 4,
  ReachableViaOtherCellular = 5,
};

inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  // None when the platform cannot make a handle for the target.
  static std::shared_ptr<Reachability> reachabilityWithHostName(std::string_view hostName);
  static std::shared_ptr<Reachability> reachabilityWithAddress(std::string_view address);
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();  // 0.0.0.0
  static std::shared_ptr<Reachability> reachabilityForLocalWiFi();           // 169.254.0.0

  explicit Reachability(std::unique_ptr<platform::net::NetworkReachability> ref, bool localWiFi = false);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Watches the target on the main run loop; true when the watch is in place.
  bool startNotifier();
  void stopNotifier();
  bool connectionRequired() const;
  NetworkStatus currentReachabilityStatus() const;
  bool localWiFiRef() const { return localWiFiRef_; }

  // The status the flags give (pure). systemAtLeast7: the system tells radio kinds at all.
  static NetworkStatus networkStatusForFlags(uint32_t flags, bool systemAtLeast7,
                                             std::optional<platform::net::RadioAccessTechnology> radio);
  // With this system's answers for the last two.
  static NetworkStatus networkStatusForFlags(uint32_t flags);
  static NetworkStatus localWiFiStatusForFlags(uint32_t flags);

 private:
  std::unique_ptr<platform::net::NetworkReachability> reachabilityRef_;
  bool localWiFiRef_ = false;
};
