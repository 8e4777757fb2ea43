#pragma once
// The service object that both relay services (HTTP relay, TCP relay) plug into: one per service
// of a tunnel client, with its sockets, its operations and its working context.
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct tunnel_clnt;

// Where a relay service is in its exchange with the relay. One numbering for both relay services
// (the TCP relay and the HTTP relay), so that a stage value means the same whichever service set it.
enum servc_stage : int {
  ST_AUTH_SENT = 1,
  ST_AUTH_ANSWER = 2,
  ST_PEER_SENT = 3,
  ST_PAIR_ANSWER = 4,
  ST_DATA_CONN = 5,
  ST_ACK_KEY = 6,
  ST_STARTING = 9,
  ST_CONNECT_SENT = 12,
  ST_KEY_SENT = 13,
  ST_UNEXPECTED = 14,
  ST_READY = 15
};

struct servc_common;

inline constexpr int SERVC_TYPE_HTTP = 0;
inline constexpr int SERVC_TYPE_RELAY = 1;

enum : int { SERVC_STATUS_STARTING = 1, SERVC_STATUS_READY = 2, SERVC_STATUS_STOPPING = 3, SERVC_STATUS_FREED = 4 };

// Working context of a service; each service type derives its own.
struct servc_ctx_base {
  virtual ~servc_ctx_base() = default;
};

struct servc_ops {
  int (*init)(servc_common* s) = nullptr;
  int (*start)(servc_common* s, int role, const char* myid, const char* peerid) = nullptr;
  int (*stop)(servc_common* s) = nullptr;
  int (*write)(int sid, const uint8_t* bytes, size_t n) = nullptr;
  int (*read)(int sid, uint8_t* dst, size_t n, int flags) = nullptr;
  int (*get_data_sid)(servc_common* s) = nullptr;
  int (*set_sid)(servc_common* s, int sid) = nullptr;
  int (*out_room)(servc_common* s) = nullptr;
  int (*in_len)(servc_common* s) = nullptr;
};

struct servc_common {
  int serv_sid = -1;
  char host[65] = {};
  uint16_t ctrl_port = 0;
  uint16_t data_port = 0;
  int data_sid = -1;
  int status = 0;
  int servc_type = 0;
  int role = 0;
  servc_ops ops;
  // Ready notification and its owner (the tunnel client) with this service's index.
  int (*ready_cb)(tunnel_clnt* owner, int index) = nullptr;
  tunnel_clnt* owner = nullptr;
  int index = 0;
  const uint8_t* tunnel_key = nullptr;  // present when the device takes a tunnel key
  std::unique_ptr<servc_ctx_base> ctx;
  int stage = 0;  // one of servc_stage
  int last_error = 0;
  std::recursive_mutex lock;
  // What the services need of their client: device capability and offered feature bits.
  uint16_t capability = 0;
  uint32_t features = 0;
  std::vector<sockaddr_storage> addrs;  // the relay server's addresses, resolved by tsa_start
};

int tl_servc_init(servc_common* s, int type);
void tl_servc_free(std::unique_ptr<servc_common>& s);
// Announces readiness of a service to its owner once.
int servc_notify_ready(servc_common* s);

// Resolves a host to stream-socket addresses; empty on failure.
std::vector<sockaddr_storage> servc_resolve(const char* host);
socklen_t servc_addr_len(const sockaddr_storage& a);
void servc_set_port(sockaddr_storage& a, uint16_t port);
// Opens a non-blocking connection to the relay server's first address on the given port, with the
// service as the callbacks' context. Returns the socket id, or a negative error (nothing left open).
int servc_open_socket(servc_common* s, uint16_t port, int (*on_read)(int, void*), int (*on_event)(int, void*, int));

// The two service types.
void servc_relay_ops(servc_ops* ops);
void servc_relay_ht_ops(servc_ops* ops);

// Capability bits of a device.
inline constexpr uint16_t TSA_CAP_TUNNEL_KEY = 0x200;
inline constexpr uint16_t TSA_CAP_HELD_LOGIN = 0x400;
inline constexpr uint16_t TSA_CAP_CMD = 0x1000;
