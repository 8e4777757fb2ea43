// Tunnel input from a hostile relay: the byte stream is framed packet by packet as the tunnel
// proxy frames it (the first byte picks fixed or dynamic lengths), and every data packet's length
// field and every capability command is checked as the proxy checks them. Invariants: a packet
// never claims more than the largest packet, and an accepted data length always lies inside its
// packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "libs/tunnel/relay_parse.h"

namespace {
constexpr uint32_t kCapCmd = 0x5EED0005;  // any fixed session code will do
constexpr uint32_t kMarker = 0x5EED0100;

uint32_t field(const uint8_t* p, int i) {
  uint32_t v;
  std::memcpy(&v, p + i * 4, 4);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool dynamic = (data[0] & 1) != 0;
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  while (left > 0) {
    long n = rp_packet_size(p, left, dynamic, kCapCmd);
    if (n < 0) return 0;                                                     // the proxy closes the client here
    if (n == 0 || static_cast<size_t>(n) > left) return 0;                   // waits for more
    if (static_cast<size_t>(n) > RP_PKT_HDR + RP_DYN_PAYLOAD) std::abort();  // the largest packet
    const uint32_t f0 = field(p, 0);
    if (f0 == kCapCmd) {
      uint32_t features = 0;
      if (rp_capcmd_features(p, static_cast<size_t>(n), &features)) dynamic = (features & 1) != 0;
    } else if (f0 == kMarker || field(p, 2) == 2) {
      const uint32_t len = field(p, 3);
      if (rp_data_len_ok(len, dynamic, static_cast<size_t>(n))) {
        if (RP_PKT_HDR + static_cast<uint64_t>(len) > static_cast<uint64_t>(n)) std::abort();
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < len; ++i) sink = sink ^ p[RP_PKT_HDR + i];  // the payload must be readable
      }
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}
