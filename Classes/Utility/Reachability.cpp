/*
 * Turns the platform's reachability flags for one target into a NetworkStatus and posts a
 * notification when they change. The factories wrap a platform handle, or return null when none
 * can be made. Status queries read the flags afresh and do not need the notifier. The notifier
 * posts only while a shared_ptr owns the monitor, and destruction ends the watch.
 */
#include "Classes/Utility/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace platform::net;

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string_view hostName) {
  auto ref = NetworkReachability::withHostName(hostName);
  if (!ref) return nullptr;
  return std::make_shared<Reachability>(std::move(ref));
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(std::string_view address) {
  auto ref = NetworkReachability::withAddress(address);
  if (!ref) return nullptr;
  return std::make_shared<Reachability>(std::move(ref));
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return reachabilityWithAddress("0.0.0.0");
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
  auto ref = NetworkReachability::withAddress("169.254.0.0");
  if (!ref) return nullptr;
  // The true flag makes currentReachabilityStatus judge the flags by the stricter local rule
  // instead of the general one.
  return std::make_shared<Reachability>(std::move(ref), true);
}

Reachability::Reachability(std::unique_ptr<NetworkReachability> ref, bool localWiFi)
    : reachabilityRef_(std::move(ref)), localWiFiRef_(localWiFi) {}

Reachability::~Reachability() {
  stopNotifier();
}

bool Reachability::startNotifier() {
  if (!reachabilityRef_) return false;
  // Held weakly because the callback goes to a handle this object owns; a strong capture there
  // could keep both alive.
  std::weak_ptr<Reachability> weak = weak_from_this();
  return reachabilityRef_->schedule(
      [weak](uint32_t) {
        // The monitor is the notification's object; one that is going away posts nothing.
        if (auto self = weak.lock())
          platform::NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, self);
      },
      platform::RunLoop::main());
}

void Reachability::stopNotifier() {
  if (reachabilityRef_) reachabilityRef_->unschedule();
}

bool Reachability::connectionRequired() const {
  auto flags = reachabilityRef_ ? reachabilityRef_->flags() : std::nullopt;
  return flags && (*flags & kReachabilityConnectionRequired);
}

NetworkStatus Reachability::currentReachabilityStatus() const {
  auto flags = reachabilityRef_ ? reachabilityRef_->flags() : std::nullopt;
  // A missing handle and unreadable flags both count as not reachable.
  if (!flags) return NotReachable;
  return localWiFiRef_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

NetworkStatus Reachability::networkStatusForFlags(uint32_t flags, bool systemAtLeast7,
                                                  std::optional<RadioAccessTechnology> radio) {
  if (!(flags & kReachabilityReachable)) return NotReachable;
  const bool required = flags & kReachabilityConnectionRequired;
  // A required connection counts as unreachable unless it can come up on demand or on traffic
  // without intervention. Reachable, ConnectionRequired and ConnectionOnDemand together give
  // ReachableViaWiFi; adding InterventionRequired gives NotReachable.
  NetworkStatus first = required ? NotReachable : ReachableViaWiFi;
  if ((flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic)) &&
      !(flags & kReachabilityInterventionRequired))
    first = ReachableViaWiFi;
  if (!(flags & kReachabilityIsWWAN)) return first;
  // On cellular the value in first is dropped, so a known radio kind decides even while a
  // connection is still required.
  if (systemAtLeast7 && radio) {
    switch (*radio) {
      case RadioAccessTechnology::LTE:
        return ReachableViaLTE;
      case RadioAccessTechnology::GPRS:
      case RadioAccessTechnology::Edge:
        return ReachableViaGPRSOrEDGE;
      default:
        return ReachableViaOtherCellular;
    }
  }
  if (flags & kReachabilityTransientConnection) return required ? ReachableViaGPRSOrEDGE : ReachableViaOtherCellular;
  return ReachableViaWiFi;
}

NetworkStatus Reachability::networkStatusForFlags(uint32_t flags) {
  // This system always tells radio kinds when it has a telephony service.
  return networkStatusForFlags(flags, true, currentRadioAccessTechnology());
}

NetworkStatus Reachability::localWiFiStatusForFlags(uint32_t flags) {
  // Both bits are needed: Reachable without IsDirect means the link-local network is not directly
  // attached, hence NotReachable.
  const uint32_t both = kReachabilityReachable | kReachabilityIsDirect;
  return (flags & both) == both ? ReachableViaWiFi : NotReachable;
}
