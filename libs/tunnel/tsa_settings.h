#pragma once
// Protocol constants shared with the relay servers and devices, and the library's time-outs. They
// come from the "tunnel" settings group; tests replace them (short time-outs, loopback ports).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct tsa_config_t {
  uint32_t session_base = 0;    // B: session codes are B-2 .. B+5
  uint32_t channel_marker = 0;  // M: field 0 of channel packets
  // Per challenge position, four (multiplier, addend) pairs: answer byte k = c * mul + add (mod 256).
  std::array<std::array<uint8_t, 8>, 8> challenge_transforms{};
  std::string auth_key_secret;                           // 32 hex digits mixed into the HTTP Auth-Key
  std::vector<std::pair<int, uint8_t>> random_excluded;  // (position, value) never drawn
  uint16_t http_relay_port = 80;
  int connect_wait_ms = 15000;
  int relay_connect_idle_ms = 15000;
  int relay_handshake_idle_ms = 45000;
  int relay_restart_deadline_ms = 45000;
  int relay_restart_delay_ms = 1000;
  int relay_restart_delay_max_ms = 8000;
  int tunnel_idle_ms = 180000;
  int http_connect_idle_ms = 30000;
  int http_idle_ms = 180000;
  int http_default_upload_budget = 524288;
  int poll_interval_ms = 100;
  int close_linger_ms = 10000;
};

// The configuration in force (read from settings on first use). The reference stays valid for the
// life of the process, also after a later tsa_set_config.
const tsa_config_t& tsa_config();
// Replaces the configuration (tests: loopback ports, short time-outs).
void tsa_set_config(const tsa_config_t& cfg);
// The configuration as the settings file gives it.
tsa_config_t tsa_config_from_settings();

// Session codes relative to the shared base.
enum : int {
  TSA_SC_KEEPALIVE = -2,
  TSA_SC_BYE = -1,
  TSA_SC_CLOSE = 0,
  TSA_SC_OK = 1,
  TSA_SC_AOK = 2,
  TSA_SC_BYE2 = 3,
  TSA_SC_CLOSE2 = 4,
  TSA_SC_CAPCMD = 5
};
inline uint32_t tsa_session_code(int rel) {
  return tsa_config().session_base + static_cast<uint32_t>(rel);
}
inline uint32_t tsa_bswap32(uint32_t v) {
  return __builtin_bswap32(v);
}

// The 32-byte answer to an 8-byte relay challenge.
void tsa_challenge_answer(const uint8_t challenge[8], uint8_t answer[32]);
// The HTTP relay's authentication key for a nonce: MD5 of nonce + shared text, lower-case hex.
std::string tsa_auth_key(const std::string& nonce);
