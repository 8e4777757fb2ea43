/*
 * Lists the machine's IPv4 addresses with interface name and MAC, and keeps that list in the user
 * defaults, from where a MAC can later be looked up by name. The lookup reads the stored list, not
 * the live system, so it reflects the last call of storeNetworkInterfaceInfo().
 */
#include "platform/net/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <map>

namespace platform::net {

namespace {

std::string macText(const sockaddr_ll* ll) {
  // Only six-byte hardware addresses are written out; other lengths give an empty text.
  if (ll == nullptr || ll->sll_halen != 6) return {};
  // Six pairs of digits, five colons and the terminating zero make 18.
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1], ll->sll_addr[2],
                ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
  return buf;
}

}  // namespace

std::vector<NetworkInterfaceInfo> networkInterfaces() {
  std::vector<NetworkInterfaceInfo> out;
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) return out;
  // getifaddrs reports link-layer and IPv4 addresses as separate entries, so the MACs are gathered
  // by name in a first pass.
  std::map<std::string, std::string> macs;
  for (ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_PACKET)
      macs[a->ifa_name] = macText(reinterpret_cast<const sockaddr_ll*>(a->ifa_addr));
  }
  // An interface with several IPv4 addresses yields one entry for each, and each counts towards
  // the limit.
  for (ifaddrs* a = head; a != nullptr && out.size() < kMaxNetworkInterfaces; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    char ip[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in->sin_addr, ip, sizeof ip) == nullptr) continue;
    if (std::string(ip) == "127.0.0.1") continue;
    // An interface without a link-layer entry gets an empty MAC from the map.
    out.push_back({a->ifa_name, macs[a->ifa_name], ip});
  }
  freeifaddrs(head);
  return out;
}

Value networkInterfaceList(const std::vector<NetworkInterfaceInfo>& list) {
  Value arr = Value::array();
  for (const auto& i : list) {
    // The limit is applied again because the list may come from any caller.
    if (arr.size() >= kMaxNetworkInterfaces) break;
    arr.push_back(Value{
        {"NetworkInterfaceInfo_Name", i.name}, {"NetworkInterfaceInfo_Mac", i.mac}, {"NetworkInterfaceInfo_Ip", i.ip}});
  }
  return arr;
}

void storeNetworkInterfaceInfo(UserDefaults& defaults) {
  defaults.setObject(kNetInterfaceDefaultsKey, networkInterfaceList(networkInterfaces()));
}

std::string storedInterfaceMac(const std::string& name, const UserDefaults& defaults) {
  const Value list = defaults.objectForKey(kNetInterfaceDefaultsKey);
  // Covers a key never stored as well as a value of another kind.
  if (!list.is_array()) return {};
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    // The first entry of that name decides.
    if (stringValue(entry, "NetworkInterfaceInfo_Name") == name) return stringValue(entry, "NetworkInterfaceInfo_Mac");
  }
  return {};
}

}  // namespace platform::net
