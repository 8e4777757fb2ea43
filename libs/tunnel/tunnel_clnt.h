#pragma once
// Tunnel clients: one per relay session, in a table of 100 slots. A client connects to a relay
// server through one of its two services and exposes device ports as listening ports on
// 127.0.0.1, served by the tunnel proxy.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "servc_common.h"

inline constexpr int TUNNEL_MAX_CLNT = 100;
inline constexpr int TUNNEL_MAX_CHANNEL = 32;
inline constexpr int TUNNEL_MAX_LISTEN = 8;

enum : int { TUNNEL_STATUS_OFF = 0, TUNNEL_STATUS_ON = 1, TUNNEL_STATUS_READY = 2, TUNNEL_STATUS_WAIT_CAPS = 5 };
enum : int { TUNNEL_ROLE_DEVICE = 1, TUNNEL_ROLE_CLIENT = 2 };
enum : int { VC_FREE = 0, VC_OPEN = 1, VC_CLOSING = 2 };

// Feature bits agreed by the capability command.
inline constexpr uint32_t TFC_DYNAMIC_LEN = 1;
inline constexpr uint32_t TFC_QUERY_INFO = 2;

struct tunnel_clnt;

struct vc_entry {
  int state = VC_FREE;
  uint32_t id = 0;
  int tunnel_sid = -1;
  int local_sid = -1;
  uint16_t dport = 0;
  tunnel_clnt* owner = nullptr;
};

struct listen_entry {
  int lport = 0;
  int dport = -1;  // -1: entry free
  int sid = -1;
};

struct tunnel_clnt {
  std::recursive_mutex lock;
  uint16_t capability = 0;
  int16_t active_idx = -1;
  std::atomic<uint16_t> status{TUNNEL_STATUS_OFF};
  int tunnel_sid = -1;
  int role = TUNNEL_ROLE_CLIENT;
  char peer_id[33] = {};
  char my_id[33] = {};
  vc_entry channels[TUNNEL_MAX_CHANNEL];
  listen_entry listens[TUNNEL_MAX_LISTEN];
  uint8_t tunnel_key[16] = {};
  std::unique_ptr<servc_common> servc[2];
  servc_common* active = nullptr;
  int avail = 0;
  uint32_t chan_counter = 0;
  uint32_t features = 0;
  char host[65] = {};
  uint16_t ctrl_port = 0;
  uint16_t data_port = 0;
};

// Input of tsa_create_clnt.
struct tsa_input_cb_t {
  const char* myid = nullptr;
  const char* peerid = nullptr;
  int role = TUNNEL_ROLE_CLIENT;
  const char* host = nullptr;  // relay server, up to 64 characters
  uint16_t ctrl_port = 0;
  uint16_t data_port = 0;
  uint16_t capability = 0;
  const uint8_t* tunnel_key = nullptr;  // 16 bytes, or none for zeros
};

int tunnel_clnt_module_init(int level);
void tunnel_clnt_module_uninit();
// The client with this own id (32 characters compared), or none. Callers hold the dispatch lock.
tunnel_clnt* tunnel_clnt_find(const char* myid);
int tunnel_clnt_create(const tsa_input_cb_t* in);
int tunnel_clnt_start(tunnel_clnt* c, int type);
void tunnel_clnt_close(tunnel_clnt* c);
int tunnel_clnt_service_readycb(tunnel_clnt* c, int index);
int tunnel_clnt_add_dest_port(tunnel_clnt* c, int dport);
int tunnel_clnt_get_dest_port(tunnel_clnt* c, int dport);
