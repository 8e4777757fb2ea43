#pragma once
// One usable end point of one device service: where a device module connects to reach it. The
// values of the path map handed to the users of the tunnel worker.
#include <cstdint>
#include <map>
#include <string>

class tunnelInfo {
 public:
  std::string ip;     // the device's local or external address, or "127.0.0.1" for a relay tunnel
  uint64_t port = 0;  // the device port, or the local port of the relay tunnel
};

// The path map of a device: "%d%ld%ld" (tunnel index, connection type, service bit) → end point.
// The worker keeps one per device and hands the same live map with every answer.
using tunnelInfoDic = std::map<std::string, tunnelInfo>;
