/*
 * Answers whether a target can be reached by reading local interface and routing state, and polls
 * that answer for changes. A handle holds a target; each reading goes to the installed provider if
 * there is one, otherwise to the system lookup, which settles loopback and link-local addresses
 * first and falls back to the IPv4 default route. Watching repeats the same reading on a timer and
 * compares it with the last one. The providers are shared by the whole process and guarded by one
 * mutex.
 */
#include "platform/net/NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>
#include <sstream>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Timer.h"

namespace platform::net {
namespace {

std::mutex g_mu;
FlagsProvider g_flags;
RadioProvider g_radio;

bool isCellularInterface(std::string_view name) {
  return name.starts_with("wwan") || name.starts_with("ppp") || name.starts_with("rmnet") || name.starts_with("ccmni");
}

bool hasLinkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  // Frees the list on the early return inside the loop too.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> guard(list, &freeifaddrs);
  for (auto* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK)) return true;
  }
  return false;
}

// An empty result means the routing table could not be read; 0 means it was read and offers no way
// out.
std::optional<uint32_t> systemFlags(const ReachabilityTarget& t) {
  if (t.kind == ReachabilityTarget::Kind::Address) {
    in_addr a4{};
    if (inet_pton(AF_INET, t.name.c_str(), &a4) == 1) {
      uint32_t host = ntohl(a4.s_addr);
      if ((host >> 24) == 127) return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;
      if ((host >> 16) == 0xA9FE)  // 169.254/16: the link-local network
        return hasLinkInterface() ? (kReachabilityReachable | kReachabilityIsDirect) : 0u;
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, t.name.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6))
      return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;
  }
  std::string route;
  if (!paths::readFile("/proc/net/route", route)) return std::nullopt;
  auto iface = defaultRouteInterface(route);
  if (!iface) return 0u;
  uint32_t f = kReachabilityReachable;
  if (isCellularInterface(*iface)) f |= kReachabilityIsWWAN;
  return f;
}

}  // namespace

void setFlagsProvider(FlagsProvider provider) {
  std::lock_guard lock(g_mu);
  g_flags = std::move(provider);
}

void setRadioAccessTechnologyProvider(RadioProvider provider) {
  std::lock_guard lock(g_mu);
  g_radio = std::move(provider);
}

std::optional<RadioAccessTechnology> currentRadioAccessTechnology() {
  RadioProvider p;
  {
    // Copied under the lock but called after it is released, so a provider may itself install
    // another one without deadlocking.
    std::lock_guard lock(g_mu);
    p = g_radio;
  }
  // This platform has no telephony service of its own to ask.
  return p ? p() : std::nullopt;
}

std::optional<std::string> defaultRouteInterface(std::string_view procNetRoute) {
  std::istringstream in{std::string(procNetRoute)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    // Rows with fewer than eight fields are skipped.
    if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    // The first matching row wins; metrics are not compared. Flags are hexadecimal text, so "0003"
    // has the up bit set.
    if (dest == "00000000" && mask == "00000000" && (fl & 0x1 /* RTF_UP */)) return iface;
  }
  return std::nullopt;
}

NetworkReachability::NetworkReachability(Private, ReachabilityTarget target) : target_(std::move(target)) {}

NetworkReachability::~NetworkReachability() {
  unschedule();
}

std::unique_ptr<NetworkReachability> NetworkReachability::withHostName(std::string_view host) {
  if (host.empty()) return nullptr;
  return std::make_unique<NetworkReachability>(
      Private{}, ReachabilityTarget{ReachabilityTarget::Kind::HostName, std::string(host)});
}

std::unique_ptr<NetworkReachability> NetworkReachability::withAddress(std::string_view address) {
  std::string text(address);
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, text.c_str(), &a4) != 1 && inet_pton(AF_INET6, text.c_str(), &a6) != 1) return nullptr;
  return std::make_unique<NetworkReachability>(Private{}, ReachabilityTarget{ReachabilityTarget::Kind::Address, text});
}

std::optional<uint32_t> NetworkReachability::flags() const {
  FlagsProvider p;
  {
    std::lock_guard lock(g_mu);
    p = g_flags;
  }
  return p ? p(target_) : systemFlags(target_);
}

bool NetworkReachability::schedule(std::function<void(uint32_t)> onChange, RunLoop& loop, double pollSeconds) {
  // Rejected arguments leave an earlier watch running, since it is only replaced below.
  if (!onChange || pollSeconds <= 0) return false;
  unschedule();
  // The starting flags are the baseline, so the first callback comes with the first difference,
  // not with the current state.
  auto last = std::make_shared<std::optional<uint32_t>>(flags());
  // The callback holds a bare this, which is why the destructor must unschedule.
  timer_ = Timer::scheduledUnowned(
      pollSeconds, true,
      [this, last, onChange = std::move(onChange)](Timer&) {
        auto now = flags();
        if (now == *last) return;
        *last = now;
        // Unreadable flags are passed on as 0, so a change from unreadable to unreachable also
        // calls back, with 0.
        onChange(now.value_or(0));
      },
      loop);
  return timer_ != nullptr;
}

void NetworkReachability::unschedule() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

}  // namespace platform::net
