#pragma once
// One usable end point of one device service, as the tunnel worker hands it over in its path map:
// the device's own address and port for a direct path, or 127.0.0.1 and the local port of a relay
// tunnel.
#include <cstdint>
#include <map>
#include <string>

class tunnelInfo {
 public:
  std::string ip;     // "127.0.0.1" for a relay path
  uint64_t port = 0;  // device port (direct) or local port of the relay tunnel
};

// The tunnel worker's path map: keyed "%d%ld%ld" = tunnel index (0 first tunnel and direct paths,
// 1 second relay tunnel), connection type (1 local, 2 external address, 3 relay), service bit
// (1 HTTP, 2 HTTPS, 4 live view, 8 playback); "031" is the HTTP path of the first relay tunnel.
using TSIServcInfo = std::map<std::string, tunnelInfo>;
