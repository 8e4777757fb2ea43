/*
 * Holds the tunnel configuration and derives the login values that depend on it. The first reader
 * loads it from the settings unless a caller has already set one; later readers get the published
 * pointer without locking. Replacing it appends a new entry and moves the pointer, so references
 * to an older entry stay valid but keep the old values.
 */
#include "tsa_settings.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/foundation/Settings.h"
#include "x_md5.h"

namespace {

std::mutex g_cfg_lock;
// Call with g_cfg_lock held. Appending to a deque does not move its elements, which a vector would
// do.
std::deque<tsa_config_t>& store() {
  static std::deque<tsa_config_t> d;  // configurations are kept so references never dangle
  return d;
}
std::atomic<const tsa_config_t*> g_current{nullptr};

// A missing key or a non-integer value, such as 80.5 or "80", gives the fallback.
int intOr(const platform::Value& v, const char* key, int fallback) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_number_integer()) return fallback;
  return static_cast<int>(it->get<int64_t>());
}

}  // namespace

tsa_config_t tsa_config_from_settings() {
  tsa_config_t c;
  try {
    const platform::Value& v = platform::settings("tunnel");
    if (auto it = v.find("session_base"); it != v.end() && it->is_number()) c.session_base = it->get<uint32_t>();
    if (auto it = v.find("channel_marker"); it != v.end() && it->is_number()) c.channel_marker = it->get<uint32_t>();
    // Rows and bytes beyond 8 are ignored; those not supplied keep their defaults.
    if (auto it = v.find("challenge_transforms"); it != v.end() && it->is_array()) {
      for (size_t i = 0; i < 8 && i < it->size(); ++i)
        for (size_t k = 0; k < 8 && k < (*it)[i].size(); ++k)
          c.challenge_transforms[i][k] = static_cast<uint8_t>((*it)[i][k].get<int>());
    }
    if (auto it = v.find("auth_key_secret"); it != v.end() && it->is_string())
      c.auth_key_secret = it->get<std::string>();
    if (auto it = v.find("random_excluded"); it != v.end() && it->is_array()) {
      for (const auto& e : *it)
        if (e.is_array() && e.size() == 2)
          c.random_excluded.emplace_back(e[0].get<int>(), static_cast<uint8_t>(e[1].get<int>()));
    }
    c.http_relay_port = static_cast<uint16_t>(intOr(v, "http_relay_port", 80));
    c.connect_wait_ms = intOr(v, "connect_wait_ms", c.connect_wait_ms);
    c.relay_connect_idle_ms = intOr(v, "relay_connect_idle_ms", c.relay_connect_idle_ms);
    c.relay_handshake_idle_ms = intOr(v, "relay_handshake_idle_ms", c.relay_handshake_idle_ms);
    c.relay_restart_deadline_ms = intOr(v, "relay_restart_deadline_ms", c.relay_restart_deadline_ms);
    c.relay_restart_delay_ms = intOr(v, "relay_restart_delay_ms", c.relay_restart_delay_ms);
    c.relay_restart_delay_max_ms = intOr(v, "relay_restart_delay_max_ms", c.relay_restart_delay_max_ms);
    c.tunnel_idle_ms = intOr(v, "tunnel_idle_ms", c.tunnel_idle_ms);
    c.http_connect_idle_ms = intOr(v, "http_connect_idle_ms", c.http_connect_idle_ms);
    c.http_idle_ms = intOr(v, "http_idle_ms", c.http_idle_ms);
    c.http_default_upload_budget = intOr(v, "http_default_upload_budget", c.http_default_upload_budget);
    c.poll_interval_ms = intOr(v, "poll_interval_ms", c.poll_interval_ms);
    c.close_linger_ms = intOr(v, "close_linger_ms", c.close_linger_ms);
  } catch (const std::exception&) {
    // A malformed settings file leaves the defaults; the relay will refuse us, which is reported.
  }
  return c;
}

const tsa_config_t& tsa_config() {
  if (const tsa_config_t* p = g_current.load(std::memory_order_acquire)) return *p;
  std::lock_guard<std::mutex> guard(g_cfg_lock);
  // Another thread may have published while this one waited; without this check, the loaded
  // settings would override a configuration just set.
  if (const tsa_config_t* p = g_current.load(std::memory_order_acquire)) return *p;
  // Loading runs under the non-recursive lock, so it must not call tsa_config or tsa_set_config.
  store().push_back(tsa_config_from_settings());
  g_current.store(&store().back(), std::memory_order_release);
  return store().back();
}

void tsa_set_config(const tsa_config_t& cfg) {
  std::lock_guard<std::mutex> guard(g_cfg_lock);
  store().push_back(cfg);
  g_current.store(&store().back(), std::memory_order_release);
}

// Each challenge byte yields four answer bytes, using multiplier and addend pairs from its row,
// modulo 256. Byte 200 with the pair (3, 10) gives 610, stored as 98.
void tsa_challenge_answer(const uint8_t challenge[8], uint8_t answer[32]) {
  // One reference for the whole loop keeps all 32 bytes on the same configuration.
  const auto& t = tsa_config().challenge_transforms;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) answer[i * 4 + k] = static_cast<uint8_t>(challenge[i] * t[i][k * 2] + t[i][k * 2 + 1]);
}

// The nonce comes before the secret; swapping them changes the digest.
std::string tsa_auth_key(const std::string& nonce) {
  return x_md5_hex(nonce + tsa_config().auth_key_secret);
}
