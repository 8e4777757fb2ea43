#pragma once
// The tunnel proxy: many virtual channels over one ready relay connection, and the capability
// command by which both ends agree on packet sizes. Everything here runs on the socket thread
// under the tunnel client's lock.
#include <cstdint>

#include "x_sock.h"

struct tunnel_clnt;

inline constexpr uint32_t TP_CREATE_TAG = 0xCDAD;
enum : uint32_t { TP_STATE_CREATE = 1, TP_STATE_DATA = 2, TP_STATE_EXIT = 3, TP_STATE_HELD_LOGIN = 4 };
inline constexpr int TP_HDR = 16;
inline constexpr int TP_FIXED = 1024;
inline constexpr int TP_FIXED_PAYLOAD = 1008;
inline constexpr int TP_DYN_PAYLOAD = 8176;

// Socket callbacks of the tunnel socket (context: the client) and of listening sockets.
int tunnel_readcb(int sid, void* ctx);
int tunnel_resume_allcb(int sid, void* ctx);
int tunnel_eventcb(int sid, void* ctx, int err);
int proc_accept_clntcb(int lsid, void* rec);

// Queues a capability command with the sender's feature bits.
int tsacmd_init(int sid, uint32_t features);
// Reads the 32-bit fields of a packet header (byte order of the sender: little-endian here).
inline uint32_t tp_field(const uint8_t* p, int i) {
  uint32_t v;
  __builtin_memcpy(&v, p + i * 4, 4);
  return v;
}
inline void tp_set_field(uint8_t* p, int i, uint32_t v) {
  __builtin_memcpy(p + i * 4, &v, 4);
}
