#include "tunnel_proxy.h"

#include <algorithm>
#include <cstring>

#include "relay_parse.h"
#include "tsa_error.h"
#include "tsa_settings.h"
#include "tunnel_clnt.h"
#include "x_log.h"
#include "x_util.h"

namespace {
constexpr const char* kTagTunnelProxy = "tunnel_proxy";
constexpr const char* kCmdTag = "tsa_p2pcmd";
using Guard = std::lock_guard<std::recursive_mutex>;

bool dynamic(const tunnel_clnt* c) {
  return (c->features & TFC_DYNAMIC_LEN) != 0;
}
int max_payload(const tunnel_clnt* c) {
  return dynamic(c) ? TP_DYN_PAYLOAD : TP_FIXED_PAYLOAD;
}
x_sock_pair tunnel_read_pair(const tunnel_clnt* c) {
  return dynamic(c) ? X_PAIR_16 : X_PAIR_1024;
}
bool is_code(uint32_t f0, int rel) {
  return f0 == tsa_session_code(rel);
}
bool is_code_or_swapped(uint32_t f0, int rel) {
  return f0 == tsa_session_code(rel) || f0 == tsa_bswap32(tsa_session_code(rel));
}

void pause_sock(int sid) {
  x_sock_set_flag(sid, 1);
  x_sock_set_params(sid, nullptr, &X_PAIR_NEVER);
}
void resume_sock(int sid) {
  x_sock_clear_flag(sid, 1);
  x_sock_set_params(sid, nullptr, &X_PAIR_DEFAULT);
}

// Local programs and new connections wait until half the tunnel's output is free again.
void pause_all(tunnel_clnt* c) {
  for (auto& v : c->channels)
    if (v.state == VC_OPEN && v.local_sid >= 0) pause_sock(v.local_sid);
  for (auto& l : c->listens)
    if (l.sid >= 0) pause_sock(l.sid);
  if (c->tunnel_sid >= 0) x_sock_set_params(c->tunnel_sid, &X_PAIR_HALF, nullptr);
}

// Room in the tunnel's output for a packet of `want` bytes: what it holds is sent first when the
// packet would not fit, so producers pause only while the relay connection itself is full.
int tunnel_room(tunnel_clnt* c, int want = TP_FIXED) {
  return x_sock_out_room(c->tunnel_sid, static_cast<size_t>(want));
}

// Builds and queues one packet; payload may be none. Fixed lengths pad to 1024 bytes; a dynamic
// packet's payload goes into the output straight from where it is, behind its header.
int send_packet(tunnel_clnt* c, uint32_t f0, uint32_t id, uint32_t state, const uint8_t* payload, int n) {
  uint8_t pkt[TP_FIXED];
  if (!dynamic(c)) std::memset(pkt, 0, TP_FIXED);
  tp_set_field(pkt, 0, f0);
  tp_set_field(pkt, 1, id);
  tp_set_field(pkt, 2, state);
  tp_set_field(pkt, 3, static_cast<uint32_t>(n));
  if (dynamic(c)) {
    return x_sock_write2_to_buff(c->tunnel_sid, pkt, TP_HDR, payload, payload != nullptr ? static_cast<size_t>(n) : 0);
  }
  if (n > 0 && payload != nullptr) std::memcpy(pkt + TP_HDR, payload, static_cast<size_t>(n));
  return x_sock_write_to_buff(c->tunnel_sid, pkt, TP_FIXED);
}

void resume_tunnel(tunnel_clnt* c);

// The tunnel may be paused waiting for this channel's local output to drain (a full local output,
// or an exit packet held back until its data is delivered); that wait ends with the channel, so
// the tunnel reads again. Another slow channel just pauses it again at its next packet.
void free_channel(vc_entry* v) {
  if (v->local_sid >= 0) x_sock_close(v->local_sid);
  tunnel_clnt* owner = v->owner;
  *v = vc_entry{};
  v->owner = owner;
  if (owner != nullptr) resume_tunnel(owner);
}

// Ends a channel from our side: an exit packet when the tunnel is ready, then the local socket.
void exit_channel(tunnel_clnt* c, vc_entry* v) {
  if (c->status.load() == TUNNEL_STATUS_READY && v->state == VC_OPEN) {
    int r = send_packet(c, tsa_config().channel_marker, v->id, TP_STATE_EXIT, nullptr, 0);
    if (r != 0)
      XLOG_E(kTagTunnelProxy, "lo sid[%d] -> rm sid[%d], send CHANNEL_STATE_EXIT ERROR: %d\n", v->local_sid, c->tunnel_sid, r);
    else
      XLOG_I(kTagTunnelProxy, "send channel[%2u] exit through sid[%2d], err: %d\n", v->id, c->tunnel_sid, r);
    v->state = VC_CLOSING;
    if (tunnel_room(c) < TP_FIXED) pause_all(c);
  }
  free_channel(v);
}

vc_entry* find_channel(tunnel_clnt* c, uint32_t id) {
  for (auto& v : c->channels)
    if (v.state == VC_OPEN && v.id == id) return &v;
  return nullptr;
}

int local_readcb(int sid, void* ctx);
int local_drainedcb(int sid, void* ctx);
int local_eventcb(int sid, void* ctx, int err);

// The peer's capability command: agree on packet sizes, then the tunnel is ready.
int tfc_tsa_cmd_feature(tunnel_clnt* c, const uint8_t* pkt) {
  XLOG_I(kCmdTag, "P2P_COOKIE is:%u State:%u  CID:%u td->Data %u\n", tp_field(pkt, 0), tp_field(pkt, 2),
         tp_field(pkt, 1), tp_field(pkt, 4));
  uint32_t caps = 0;
  if (!rp_capcmd_features(pkt, TP_FIXED, &caps)) return TSA_ERR_TUNNEL_INVALIDPARAM;
  XLOG_I(kCmdTag, "cmd_feature_caps %u\n", caps);
  Guard g(c->lock);
  if (caps & TFC_DYNAMIC_LEN) {
    c->features |= TFC_DYNAMIC_LEN;
    XLOG_I(kCmdTag, "tsa_cmd_feature : Enable Dynamic Length\n");
  } else {
    c->features &= ~TFC_DYNAMIC_LEN;
    XLOG_I(kCmdTag, "tsa_cmd_feature : Disable Dynamic Length\n");
  }
  if (caps & TFC_QUERY_INFO) {
    c->features |= TFC_QUERY_INFO;
    XLOG_I(kCmdTag, "tsa_cmd_feature : Enable Query Info\n");
  } else {
    c->features &= ~TFC_QUERY_INFO;
    XLOG_I(kCmdTag, "tsa_cmd_feature : Disable Query Info\n");
  }
  x_sock_pair rd = tunnel_read_pair(c);
  x_sock_set_params(c->tunnel_sid, nullptr, &rd);
  c->status = TUNNEL_STATUS_READY;
  return 0;
}

enum class Take { Taken, Left, Close };

Take handle_channel_msg(tunnel_clnt* c, const uint8_t* pkt, int total) {
  uint32_t id = tp_field(pkt, 1);
  uint32_t state = tp_field(pkt, 2);
  uint32_t len = tp_field(pkt, 3);
  switch (state) {
    case TP_STATE_EXIT: {
      vc_entry* v = find_channel(c, id);
      if (v == nullptr) {
        XLOG_I(kTagTunnelProxy, "CHANNEL_STATE_EXIT, invalid channel[%u]\n", id);
        return Take::Taken;
      }
      if (x_sock_buff_len(v->local_sid, X_SOCK_OUT) > 0) {
        // Deliver what the local program has not read yet before closing: look again once its
        // output has drained.
        x_sock_set_params(v->local_sid, &X_PAIR_DRAINED, nullptr);
        pause_sock(c->tunnel_sid);
        return Take::Left;
      }
      v->state = VC_CLOSING;
      free_channel(v);
      return Take::Taken;
    }
    case TP_STATE_DATA: {
      // Compared unsigned: a length of 2^31 or more must not pass as a negative number.
      if (!rp_data_len_ok(len, dynamic(c), static_cast<size_t>(total))) {
        XLOG_E(kTagTunnelProxy, X_TAG_ERROR " packet length %u is over range[%d]\n", len, max_payload(c));
        return Take::Close;
      }
      vc_entry* v = find_channel(c, id);
      if (v == nullptr) {
        XLOG_I(kTagTunnelProxy, "CHANNEL_STATE_DATA, invalid channel[%u] lens [%u] input [%d]\n", id, len,
               x_sock_buff_len(c->tunnel_sid, X_SOCK_IN));
        return Take::Taken;
      }
      int r = x_sock_write_to_buff(v->local_sid, pkt + TP_HDR, len);
      if (r != 0) {
        XLOG_I(kTagTunnelProxy, "remote[%d] send to local[%d] failed: %d\n", c->tunnel_sid, v->local_sid, r);
        if (r != TSA_ERR_BUFF_OUTOFMEM) return Take::Taken;  // the local program is gone
        x_sock_set_params(c->tunnel_sid, nullptr, &X_PAIR_NEVER);
        x_sock_set_flag(c->tunnel_sid, 1);
        x_sock_set_params(v->local_sid, &X_PAIR_HALF, nullptr);
        return Take::Left;
      }
      // Room for the next packet, sending what the local program has not taken yet first.
      int room = x_sock_out_room(v->local_sid, static_cast<size_t>(max_payload(c)));
      if (dynamic(c) ? room <= TP_DYN_PAYLOAD - 1 : room < TP_FIXED_PAYLOAD) {
        // The local program reads slowly: stop reading the tunnel until it has drained.
        x_sock_set_flag(c->tunnel_sid, 1);
        x_sock_set_params(c->tunnel_sid, nullptr, &X_PAIR_NEVER);
        x_sock_set_params(v->local_sid, &X_PAIR_HALF, nullptr);
      }
      return Take::Taken;
    }
    case TP_STATE_CREATE:
      // Channels are opened by this end only: a peer that asks for one is refused with an exit.
      XLOG_W(kTagTunnelProxy, X_TAG_WARNING " channel creation from the peer refused, channel[%u]\n", id);
      if (c->status.load() == TUNNEL_STATUS_READY)
        send_packet(c, tsa_config().channel_marker, id, TP_STATE_EXIT, nullptr, 0);
      return Take::Taken;
    default:
      XLOG_E(kTagTunnelProxy, "unknown data, state %u\n", state);
      x_hex_dump(pkt, TP_HDR);
      return Take::Close;
  }
}

int local_readcb(int sid, void* ctx) {
  auto* v = static_cast<vc_entry*>(ctx);
  tunnel_clnt* c = v->owner;
  Guard g(c->lock);
  uint16_t st = c->status.load();
  if (st != TUNNEL_STATUS_READY && st != TUNNEL_STATUS_WAIT_CAPS) {
    XLOG_E(kTagTunnelProxy, X_TAG_ERROR " tunnel [%.32s] is down\n", c->my_id);
    tunnel_clnt_close(c);
    return TSA_ERR_TO_CLOSE;
  }
  if (v->state != VC_OPEN || v->local_sid != sid) return TSA_ERR_TUNNEL_INVALIDPARAM;
  uint8_t payload[TP_FIXED_PAYLOAD];
  for (;;) {
    int have = x_sock_buff_len(sid, X_SOCK_IN);
    if (have <= 0) return 0;
    int room = tunnel_room(c, dynamic(c) ? TP_HDR + std::min(have, TP_DYN_PAYLOAD) : TP_FIXED);
    if (room < TP_FIXED) {
      pause_all(c);
      return TSA_ERR_TUNNEL_TUNNELNOTREADY;
    }
    int n;
    if (dynamic(c)) {
      n = std::min({room - TP_HDR, have, TP_DYN_PAYLOAD});
    } else {
      n = std::min(have, TP_FIXED_PAYLOAD);
    }
    if (n <= 0) {
      pause_all(c);
      return TSA_ERR_TUNNEL_TUNNELNOTREADY;
    }
    // Dynamic packets take the payload from the input as it lies (nothing writes to this input
    // before it is read below); fixed ones copy it, as the login check reads it.
    const uint8_t* data = payload;
    if (dynamic(c))
      data = x_buff_peek(x_sock_get_buff(sid, X_SOCK_IN), static_cast<size_t>(n));
    else
      x_sock_peek(sid, payload, static_cast<size_t>(n));
    if (data == nullptr) return TSA_ERR_TUNNEL_RECVLATER;
    if (!dynamic(c) && (c->capability & TSA_CAP_HELD_LOGIN) &&
        x_strcasestr_n(reinterpret_cast<const char*>(payload), "/goform/form_login", static_cast<size_t>(n))) {
      // The router's login form never crosses the tunnel. The whole local connection is aborted:
      // forwarding the rest of a request whose start was dropped would hand the router a torn one.
      send_packet(c, tsa_config().channel_marker, v->id, TP_STATE_HELD_LOGIN, nullptr, 0);
      XLOG_W(kTagTunnelProxy, X_TAG_WARNING " held login on channel[%u], local connection aborted\n", v->id);
      exit_channel(c, v);
      return 0;
    }
    int r = send_packet(c, tsa_config().channel_marker, v->id, TP_STATE_DATA, data, n);
    if (r != 0) {
      pause_all(c);
      return TSA_ERR_TUNNEL_TUNNELNOTREADY;
    }
    if (x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(n)) != n) {
      XLOG_E(kTagTunnelProxy, X_TAG_ERROR " tunnel get obj local sid fail %d\n", sid);
      tunnel_clnt_close(c);
      return TSA_ERR_TO_CLOSE;
    }
    if (tunnel_room(c) < TP_FIXED) {
      pause_all(c);
      return TSA_ERR_TUNNEL_TUNNELNOTREADY;
    }
  }
}

void resume_tunnel(tunnel_clnt* c) {
  if (c->tunnel_sid < 0 || !(x_sock_get_flags(c->tunnel_sid) & X_SOCK_F_PAUSE)) return;
  x_sock_clear_flag(c->tunnel_sid, 1);
  x_sock_pair rd = tunnel_read_pair(c);
  x_sock_set_params(c->tunnel_sid, nullptr, &rd);
}

int local_drainedcb(int sid, void* ctx) {
  auto* v = static_cast<vc_entry*>(ctx);
  tunnel_clnt* c = v->owner;
  Guard g(c->lock);
  x_sock_set_params(sid, &X_PAIR_NEVER, nullptr);
  if (c->tunnel_sid >= 0) {
    x_sock_clear_flag(c->tunnel_sid, 1);
    x_sock_pair rd = tunnel_read_pair(c);
    x_sock_set_params(c->tunnel_sid, nullptr, &rd);
  }
  return 0;
}

int local_eventcb(int sid, void* ctx, int err) {
  auto* v = static_cast<vc_entry*>(ctx);
  tunnel_clnt* c = v->owner;
  Guard g(c->lock);
  XLOG_I(kTagTunnelProxy, "local sid[%d] event: %s\n", sid, tsa_strerror(err));
  if (v->local_sid != sid) {
    x_sock_close(sid);
    return 0;
  }
  exit_channel(c, v);
  return 0;
}

}  // namespace

int tsacmd_init(int sid, uint32_t features) {
  XLOG_I(kCmdTag, "tsa init feature caps : [%u]\n", features);
  uint8_t pkt[TP_FIXED] = {};
  tp_set_field(pkt, 0, tsa_session_code(TSA_SC_CAPCMD));
  tp_set_field(pkt, 1, 1);
  tp_set_field(pkt, 2, 1);
  tp_set_field(pkt, 3, 4);
  tp_set_field(pkt, 4, features);
  return x_sock_write_to_buff(sid, pkt, sizeof pkt);
}

int proc_accept_clntcb(int lsid, void* p) {
  auto* rec = static_cast<x_sock_accept_rec*>(p);
  auto* c = static_cast<tunnel_clnt*>(rec->ctx);
  int nsid = rec->new_sid;
  Guard g(c->lock);
  int r = 0;
  do {
    if (c->active == nullptr || c->tunnel_sid < 0) {
      r = TSA_ERR_TUNNEL_TUNNELNOTREADY;
      x_sock_close(nsid);
      break;
    }
    int dport = -1;
    for (auto& l : c->listens)
      if (l.sid == lsid) dport = l.dport;
    if (dport < 0) {
      XLOG_E(kTagTunnelProxy, X_TAG_ERROR " listened [%d] sid not found\n", lsid);
      x_sock_close(nsid);
      r = TSA_ERR_TUNNEL_INVALIDPARAM;
      break;
    }
    vc_entry* v = nullptr;
    for (auto& e : c->channels)
      if (e.state == VC_FREE) {
        v = &e;
        break;
      }
    if (v == nullptr) {
      // Checked before the creation packet goes out, so the peer never opens a channel we drop.
      x_sock_close(nsid);
      r = TSA_ERR_TUNNEL_CHANNELFULL;
      break;
    }
    uint32_t id = c->chan_counter++;
    uint32_t f0 = (TP_CREATE_TAG << 16) | static_cast<uint32_t>(dport & 0xFFFF);
    int s = send_packet(c, f0, id, TP_STATE_CREATE, nullptr, 0);
    if (s != 0) {
      XLOG_E(kTagTunnelProxy, "sid[%d] send create channel request for acpt[%d] failed: %d\n", c->tunnel_sid, nsid, s);
      x_sock_close(nsid);
      r = TSA_ERR_TUNNEL_TUNNELNOTREADY;
      break;
    }
    v->state = VC_OPEN;
    v->id = id;
    v->dport = static_cast<uint16_t>(dport);
    v->tunnel_sid = c->tunnel_sid;
    v->local_sid = nsid;
    v->owner = c;
    x_sock_set_callbacks(nsid, local_readcb, local_drainedcb, local_eventcb, v);
    x_sock_set_params(nsid, &X_PAIR_NEVER, &X_PAIR_DEFAULT);
    XLOG_I(kTagTunnelProxy, "Create virtual channel dst_port : %d\n", dport);
    if (tunnel_room(c) < TP_FIXED) pause_all(c);
  } while (false);
  if (r == TSA_ERR_TUNNEL_TUNNELNOTREADY && c->tunnel_sid >= 0) pause_all(c);
  XLOG_I(kTagTunnelProxy, "\t\t\t ...... %s [%4d]\n", r == 0 ? X_TAG_OK : X_TAG_ERROR, r);
  return r;
}

int tunnel_resume_allcb(int sid, void* ctx) {
  auto* c = static_cast<tunnel_clnt*>(ctx);
  Guard g(c->lock);
  for (auto& v : c->channels)
    if (v.state == VC_OPEN && v.local_sid >= 0) resume_sock(v.local_sid);
  for (auto& l : c->listens)
    if (l.sid >= 0) resume_sock(l.sid);
  x_sock_set_params(sid, &X_PAIR_NEVER, nullptr);
  return 0;
}

int tunnel_eventcb(int sid, void* ctx, int err) {
  auto* c = static_cast<tunnel_clnt*>(ctx);
  Guard g(c->lock);
  XLOG_W(kTagTunnelProxy, "my sid[%.32s] got eventcb for sid[%d]: %s\n", c->my_id, sid, tsa_strerror(err));
  if (c->tunnel_sid == sid) tunnel_clnt_close(c);
  x_sock_close(sid);
  return 0;
}

int tunnel_readcb(int sid, void* ctx) {
  auto* c = static_cast<tunnel_clnt*>(ctx);
  Guard g(c->lock);
  if (c->tunnel_sid != sid) return TSA_ERR_TUNNEL_INVALIDPARAM;
  uint8_t hdr[TP_HDR];
  for (;;) {
    uint16_t st = c->status.load();
    if (st != TUNNEL_STATUS_READY && st != TUNNEL_STATUS_WAIT_CAPS) {
      XLOG_E(kTagTunnelProxy, X_TAG_ERROR " tunnel [%.32s] is down\n", c->my_id);
      tunnel_clnt_close(c);
      return TSA_ERR_TO_CLOSE;
    }
    int total = TP_FIXED;
    if (dynamic(c)) {
      if (x_sock_peek(sid, hdr, TP_HDR) < 0) return TSA_ERR_TUNNEL_RECVLATER;
      long size = rp_packet_size(hdr, TP_HDR, true, tsa_session_code(TSA_SC_CAPCMD));
      if (size < 0) {
        // With dynamic lengths the length field frames the stream: past the largest packet nothing
        // after it can be found again.
        XLOG_E(kTagTunnelProxy, X_TAG_ERROR " packet length %u is over range[%d]\n", tp_field(hdr, 3), TP_DYN_PAYLOAD);
        tunnel_clnt_close(c);
        return TSA_ERR_TO_CLOSE;
      }
      total = static_cast<int>(size);
    }
    // The packet is read where it lies in the input: handling it writes to other sockets only.
    const uint8_t* pkt = x_buff_peek(x_sock_get_buff(sid, X_SOCK_IN), static_cast<size_t>(total));
    if (pkt == nullptr) return TSA_ERR_TUNNEL_RECVLATER;
    uint32_t f0 = tp_field(pkt, 0);
    if (is_code_or_swapped(f0, TSA_SC_KEEPALIVE)) {
      x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(total));
      continue;
    }
    if (is_code(f0, TSA_SC_BYE) || is_code(f0, TSA_SC_BYE2) || f0 == tsa_bswap32(tsa_session_code(TSA_SC_BYE))) {
      XLOG_W(kTagTunnelProxy, "\nTunnel to CLOSE: [%.32s] (0x%x), ST:(%d) sid[%d]\n\n", c->my_id, f0, c->status.load(), sid);
      XLOG_W(kTagTunnelProxy, X_TAG_WARNING " receive bye message from server, going to release [%s]\n", c->my_id);
      x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(total));
      tunnel_clnt_close(c);
      return TSA_ERR_TO_CLOSE;
    }
    if (is_code(f0, TSA_SC_CLOSE) || is_code(f0, TSA_SC_CLOSE2)) {
      x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(total));
      tunnel_clnt_close(c);
      return TSA_ERR_TO_CLOSE;
    }
    if (is_code(f0, TSA_SC_OK) || is_code(f0, TSA_SC_AOK)) {
      x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(total));
      continue;
    }
    if (is_code(f0, TSA_SC_CAPCMD)) {
      int r = tfc_tsa_cmd_feature(c, pkt);
      if (r != 0) XLOG_E(kCmdTag, "capability command: %s\n", tsa_strerror(r));
      x_sock_read_from_buff(sid, nullptr, TP_FIXED);
      continue;
    }
    Take t = handle_channel_msg(c, pkt, total);
    if (t == Take::Close) {
      tunnel_clnt_close(c);
      return TSA_ERR_INVALID_FORMAT;
    }
    if (t == Take::Left) return TSA_ERR_TUNNEL_RECVLATER;
    x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(total));
    // A pause decided while handling the packet (slow local reader) stops this loop too.
    if (x_sock_buff_len(sid, X_SOCK_IN) <= 0) return 0;
    if (x_sock_get_flags(sid) & X_SOCK_F_PAUSE) return 0;
  }
}
