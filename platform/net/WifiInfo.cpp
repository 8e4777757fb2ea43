/*
 * Lists the wireless interfaces and reads the network one has joined, either through injected
 * functions or from /proc/net/wireless and wireless-extension ioctls. Each query checks for its
 * own injected function, so a provider may replace just one of them.
 */
#include "platform/net/WifiInfo.h"

#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/foundation/Paths.h"

namespace platform::net {
namespace {

std::mutex g_providerMu;
WifiInfo::Provider g_provider;

// Returns a copy, so the mutex is free again before a provider function runs and that function may
// call setProvider.
WifiInfo::Provider provider() {
  std::lock_guard lock(g_providerMu);
  return g_provider;
}

// Closes the socket on each return path; the -1 of a failed socket call is left alone.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::vector<std::string> WifiInfo::parseWirelessInterfaces(std::string_view text) {
  // Two header lines, then "  wlan0: 0000   70.  -40.  -256 ..." per interface.
  std::vector<std::string> names;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int i = 0; i < 2 && std::getline(in, line); ++i) {
  }
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || begin >= colon) continue;
    // In "  wlan0: 0000" the name begins at 2 and the colon is at 7, which gives the five
    // characters "wlan0".
    std::string name = line.substr(begin, colon - begin);
    if (!name.empty() && name.size() < IFNAMSIZ) names.push_back(name);
  }
  return names;
}

std::vector<std::string> WifiInfo::supportedInterfaces() {
  if (auto p = provider(); p.interfaces) return p.interfaces();
  std::string text;
  if (!paths::readFile("/proc/net/wireless", text)) return {};
  return parseWirelessInterfaces(text);
}

std::optional<Value> WifiInfo::currentNetworkInfo(const std::string& interfaceName) {
  if (auto p = provider(); p.networkInfo) return p.networkInfo(interfaceName);
  if (interfaceName.empty() || interfaceName.size() >= IFNAMSIZ) return std::nullopt;
  Fd sock{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (sock.fd < 0) return std::nullopt;
  char essid[IW_ESSID_MAX_SIZE + 1] = {};
  iwreq req{};
  // The zeroed request and the length check above leave the name terminated.
  std::memcpy(req.ifr_name, interfaceName.data(), interfaceName.size());
  req.u.essid.pointer = essid;
  req.u.essid.length = IW_ESSID_MAX_SIZE;
  if (ioctl(sock.fd, SIOCGIWESSID, &req) != 0) return std::nullopt;
  // The driver writes the length back; the clamp keeps the copy inside essid, and 0 counts as no
  // network.
  size_t len = std::min<size_t>(req.u.essid.length, IW_ESSID_MAX_SIZE);
  if (len == 0) return std::nullopt;
  Value info = Value::object();
  info["SSID"] = std::string(essid, len);
  iwreq ap{};
  std::memcpy(ap.ifr_name, interfaceName.data(), interfaceName.size());
  // The access point's address is optional: if this query fails, the SSID is still returned.
  if (ioctl(sock.fd, SIOCGIWAP, &ap) == 0) {
    const auto* m = reinterpret_cast<const unsigned char*>(ap.u.ap_addr.sa_data);
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    info["BSSID"] = text;
  }
  return info;
}

void WifiInfo::setProvider(Provider p) {
  std::lock_guard lock(g_providerMu);
  g_provider = std::move(p);
}

}  // namespace platform::net
