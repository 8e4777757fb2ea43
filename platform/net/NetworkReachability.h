#pragma once
// The platform's network reachability handle: the flags of a target (a host name or an address)
// and a change callback on a run loop. On Linux the flags come from the routing table and the
// interface list, without any traffic: a host name is reachable when a default route exists (no
// name is resolved). Tests and diagnosis replace the readings with setFlagsProvider.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class RunLoop;
class Timer;
}  // namespace platform

namespace platform::net {

// Flag bits, with the values the mobile platform gives them.
enum ReachabilityFlag : uint32_t {
  kReachabilityTransientConnection = 1u << 0,
  kReachabilityReachable = 1u << 1,
  kReachabilityConnectionRequired = 1u << 2,
  kReachabilityConnectionOnTraffic = 1u << 3,
  kReachabilityInterventionRequired = 1u << 4,
  kReachabilityConnectionOnDemand = 1u << 5,
  kReachabilityIsLocalAddress = 1u << 16,
  kReachabilityIsDirect = 1u << 17,
  kReachabilityIsWWAN = 1u << 18,  // cellular
};

// Radio access technologies of the telephony service.
enum class RadioAccessTechnology {
  GPRS,
  Edge,
  WCDMA,
  HSDPA,
  HSUPA,
  CDMA1x,
  CDMAEVDORev0,
  CDMAEVDORevA,
  CDMAEVDORevB,
  eHRPD,
  LTE
};

struct ReachabilityTarget {
  enum class Kind { HostName, Address };
  Kind kind = Kind::Address;
  std::string name;  // the host name or the numeric address
};

using FlagsProvider = std::function<std::optional<uint32_t>(const ReachabilityTarget&)>;
// Replaces the system readings (nullptr restores them).
void setFlagsProvider(FlagsProvider provider);
using RadioProvider = std::function<std::optional<RadioAccessTechnology>()>;
void setRadioAccessTechnologyProvider(RadioProvider provider);
// The current radio kind; none when there is no cellular modem or it cannot be told.
std::optional<RadioAccessTechnology> currentRadioAccessTechnology();

// Reading of /proc/net/route: the interface of the default route, if there is one that is up.
std::optional<std::string> defaultRouteInterface(std::string_view procNetRoute);

class NetworkReachability {
 public:
  // None for an empty name.
  static std::unique_ptr<NetworkReachability> withHostName(std::string_view host);
  // None when the text is not a numeric IPv4 or IPv6 address.
  static std::unique_ptr<NetworkReachability> withAddress(std::string_view address);
  ~NetworkReachability();
  NetworkReachability(const NetworkReachability&) = delete;
  NetworkReachability& operator=(const NetworkReachability&) = delete;

  struct Private {};
  NetworkReachability(Private, ReachabilityTarget target);

  const ReachabilityTarget& target() const { return target_; }
  // None when the flags cannot be read.
  std::optional<uint32_t> flags() const;
  // Watches the flags on the loop (checked every pollSeconds) and calls back on every change.
  bool schedule(std::function<void(uint32_t flags)> onChange, RunLoop& loop, double pollSeconds = 1.0);
  void unschedule();

 private:
  ReachabilityTarget target_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::net
