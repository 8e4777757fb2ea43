#pragma once
// The phone's network interfaces with an IPv4 address: name, hardware address and address text.
// At start-up the application stores them under the user default "net_interface", which device
// modules read (the discovery controller takes its own hardware address from there).
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace platform::net {

struct NetworkInterfaceInfo {
  std::string name;
  std::string mac;  // colon-separated two-digit hex groups; "" when the interface has none
  std::string ip;   // IPv4 text
};

// At most this many interfaces are listed.
inline constexpr size_t kMaxNetworkInterfaces = 32;
inline constexpr const char* kNetInterfaceDefaultsKey = "net_interface";

// Every interface with an IPv4 address other than 127.0.0.1, in the system's order.
std::vector<NetworkInterfaceInfo> networkInterfaces();
// The stored form: one dictionary per interface with "NetworkInterfaceInfo_Name",
// "NetworkInterfaceInfo_Mac" and "NetworkInterfaceInfo_Ip".
Value networkInterfaceList(const std::vector<NetworkInterfaceInfo>& list);
// Lists the interfaces and stores them under "net_interface".
void storeNetworkInterfaceInfo(UserDefaults& defaults = UserDefaults::standard());
// The MAC text stored for the interface of that name, or "" when there is none.
std::string storedInterfaceMac(const std::string& name, const UserDefaults& defaults = UserDefaults::standard());

}  // namespace platform::net
