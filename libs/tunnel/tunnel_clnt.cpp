#include "tunnel_clnt.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <new>

#include "tsa_error.h"
#include "tsa_settings.h"
#include "tunnel_proxy.h"
#include "x_log.h"
#include "x_sock.h"

namespace {
constexpr const char* kTagTunnelClnt = "tunnel_clnt";
using Guard = std::lock_guard<std::recursive_mutex>;

// Slot allocation and look-ups by id. Lock order: dispatch lock, then this, then client locks.
std::recursive_mutex g_table_lock;
std::array<std::unique_ptr<tunnel_clnt>, TUNNEL_MAX_CLNT> g_clnts;

void copy_id(char dst[33], const char* src) {
  std::memset(dst, 0, 33);
  if (src != nullptr) std::strncpy(dst, src, 32);
}

int set_servc_info(tunnel_clnt* c, int index) {
  auto& s = c->servc[index];
  if (!s) s = std::unique_ptr<servc_common>(new (std::nothrow) servc_common());
  if (!s) return TSA_ERR_NO_MEMORY;
  Guard g(s->lock);
  s->tunnel_key = nullptr;
  if (c->capability & TSA_CAP_TUNNEL_KEY) {
    XLOG_I(kTagTunnelClnt, "set tunnel key\n");
    s->tunnel_key = c->tunnel_key;
  }
  if (c->role == TUNNEL_ROLE_CLIENT && (c->capability & TSA_CAP_CMD)) {
    c->features = TFC_DYNAMIC_LEN;
    XLOG_I(kTagTunnelClnt, "Tunnel tfc_caps [%u]\n", c->features);
  }
  tl_servc_init(s.get(), index == 1 ? SERVC_TYPE_RELAY : SERVC_TYPE_HTTP);
  std::memcpy(s->host, c->host, sizeof s->host);
  s->ctrl_port = c->ctrl_port;
  s->data_port = c->data_port;
  s->role = c->role;
  s->capability = c->capability;
  s->features = c->features;
  s->owner = c;
  s->index = index;
  int r = s->ops.init ? s->ops.init(s.get()) : 0;
  if (r == 0) {
    c->avail |= index == 1 ? 1 : 256;
    s->ready_cb = tunnel_clnt_service_readycb;
    s->status = SERVC_STATUS_STARTING;
  } else {
    s->status = SERVC_STATUS_FREED;
  }
  return r;
}

int start_service(tunnel_clnt* c, int index) {
  int bit = index == 1 ? 1 : 256;
  if (!(c->avail & bit)) return 2;
  servc_common* s = c->servc[index].get();
  if (s == nullptr) return -1;
  if (s->ops.start == nullptr) return TSA_ERR_INVALID_FORMAT;
  // Starting the service that carries the tunnel again would cut every channel: it keeps running.
  if (c->active == s) return 0;
  return s->ops.start(s, c->role, c->my_id, c->peer_id);
}

}  // namespace

int tunnel_clnt_module_init(int level) {
  x_log_init(level, nullptr);
  tunnel_clnt_module_uninit();
  return x_sock_init();
}

void tunnel_clnt_module_uninit() {
  {
    Guard d(x_sock_dispatch_lock());
    Guard t(g_table_lock);
    XLOG_I(kTagTunnelClnt, "---\n");
    for (auto& c : g_clnts) {
      if (!c) continue;
      int sst = c->servc[0] ? c->servc[0]->status : (c->servc[1] ? c->servc[1]->status : 0);
      XLOG_I(kTagTunnelClnt, "clnt: %p, myid: %s, status: %d, service status: %d\n", static_cast<void*>(c.get()), c->my_id,
             c->status.load(), sst);
    }
    XLOG_I(kTagTunnelClnt, "---\n");
    for (auto& c : g_clnts) {
      if (c) tunnel_clnt_close(c.get());
    }
  }
  // The socket thread is stopped without holding the dispatch lock: it takes that lock itself.
  x_sock_terminate();
  Guard d(x_sock_dispatch_lock());
  Guard t(g_table_lock);
  for (auto& c : g_clnts) c.reset();
}

tunnel_clnt* tunnel_clnt_find(const char* myid) {
  if (myid == nullptr || myid[0] == '\0') return nullptr;
  Guard t(g_table_lock);
  for (auto& c : g_clnts) {
    if (c && c->status.load() != TUNNEL_STATUS_OFF && std::strncmp(c->my_id, myid, 32) == 0) return c.get();
  }
  return nullptr;
}

int tunnel_clnt_create(const tsa_input_cb_t* in) {
  if (in->role != TUNNEL_ROLE_CLIENT && in->role != TUNNEL_ROLE_DEVICE) {
    XLOG_E(kTagTunnelClnt, X_TAG_ERROR " unknown role type: %d\n", in->role);
    return TSA_ERR_ATTRIBUTE;
  }
  Guard d(x_sock_dispatch_lock());
  if (tunnel_clnt* old = tunnel_clnt_find(in->myid)) tunnel_clnt_close(old);
  tunnel_clnt* c = nullptr;
  {
    Guard t(g_table_lock);
    int slot = -1;
    for (int i = 0; i < TUNNEL_MAX_CLNT; ++i) {
      if (g_clnts[i] && g_clnts[i]->status.load() == TUNNEL_STATUS_OFF) {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      for (int i = TUNNEL_MAX_CLNT - 1; i >= 0; --i) {
        if (!g_clnts[i]) {
          slot = i;
          break;
        }
      }
      if (slot < 0) {
        XLOG_E(kTagTunnelClnt, X_TAG_ERROR " too many clients.. %d\n", TUNNEL_MAX_CLNT);
        return TSA_ERR_TUNNEL_ESTFAIL;
      }
      g_clnts[slot] = std::unique_ptr<tunnel_clnt>(new (std::nothrow) tunnel_clnt());
      if (!g_clnts[slot]) {
        XLOG_W(kTagTunnelClnt, X_TAG_WARNING " allocated memory failed, index: %d\n", slot);
        return TSA_ERR_TUNNEL_ESTFAIL;
      }
    }
    c = g_clnts[slot].get();
    Guard g(c->lock);
    copy_id(c->my_id, in->myid);
    copy_id(c->peer_id, in->peerid);
    c->tunnel_sid = -1;
    c->role = in->role;
    c->status = TUNNEL_STATUS_ON;
    c->active_idx = -1;
    c->active = nullptr;
    c->avail = 0;
    c->capability = in->capability;
    c->features = 0;
    c->chan_counter = 0;
    if (in->tunnel_key)
      std::memcpy(c->tunnel_key, in->tunnel_key, 16);
    else
      std::memset(c->tunnel_key, 0, 16);
    std::memset(c->host, 0, sizeof c->host);
    if (in->host) std::strncpy(c->host, in->host, 64);
    c->ctrl_port = in->ctrl_port;
    c->data_port = in->data_port;
    c->servc[0].reset();
    c->servc[1].reset();
    for (auto& v : c->channels) v = vc_entry{};
    for (auto& l : c->listens) l = listen_entry{};
  }
  Guard g(c->lock);
  set_servc_info(c, 1);
  set_servc_info(c, 0);
  if (c->avail == 0) {
    XLOG_E(kTagTunnelClnt, "init clnt obj error: %d\n", TSA_ERR_TUNNEL_SERVER_NOT_READY);
    tunnel_clnt_close(c);
    return TSA_ERR_TUNNEL_ESTFAIL;
  }
  XLOG_I(kTagTunnelClnt, X_TAG_INFO " servc check result: %d\n", c->avail);
  return 0;
}

int tunnel_clnt_start(tunnel_clnt* c, int type) {
  Guard g(c->lock);
  XLOG_I(kTagTunnelClnt, "myid: %s, server status: %d role: %d\n", c->my_id, c->status.load(), c->role);
  if (c->status.load() == TUNNEL_STATUS_OFF) {
    XLOG_W(kTagTunnelClnt, X_TAG_WARNING " myid[%s] stop service [%d]\n", c->my_id, type);
    return TSA_ERR_TUNNEL_ESTFAIL;
  }
  int result = TSA_ERR_TUNNEL_INVALIDPARAM;
  bool started = false;
  if (type & 1) {
    result = start_service(c, 0);
    started = true;
  }
  if (type & 2) {
    result = start_service(c, 1);
    started = true;
  }
  if (!started) result = TSA_ERR_TUNNEL_INVALIDPARAM;
  XLOG_I(kTagTunnelClnt, "start result: %s\n", tsa_strerror(result));
  return result;
}

void tunnel_clnt_close(tunnel_clnt* c) {
  Guard g(c->lock);
  if (c->status.load() == TUNNEL_STATUS_OFF) {
    XLOG_I(kTagTunnelClnt, "clnt_obj->status == TUNNEL_STATUS_OFF\n");
    return;
  }
  c->status = TUNNEL_STATUS_OFF;
  for (auto& s : c->servc)
    if (s) s->status = SERVC_STATUS_STOPPING;
  XLOG_I(kTagTunnelClnt, "close tunnel of %s\n", c->my_id);
  for (auto& v : c->channels) {
    if (v.state != VC_FREE && v.local_sid >= 0) x_sock_close(v.local_sid);
    v = vc_entry{};
  }
  for (auto& l : c->listens) {
    if (l.sid >= 0) x_sock_close(l.sid);
    l = listen_entry{};
  }
  // The tunnel socket is the active service's data socket (or its pair end): the service closes it.
  tl_servc_free(c->servc[0]);
  tl_servc_free(c->servc[1]);
  c->active = nullptr;
  c->active_idx = -1;
  c->tunnel_sid = -1;
  std::memset(c->my_id, 0, sizeof c->my_id);
  std::memset(c->peer_id, 0, sizeof c->peer_id);
  std::memset(c->tunnel_key, 0, sizeof c->tunnel_key);
}

int tunnel_clnt_service_readycb(tunnel_clnt* c, int index) {
  Guard g(c->lock);
  if (c->status.load() == TUNNEL_STATUS_OFF) return TSA_ERR_TO_CLOSE;
  servc_common* s = c->servc[index].get();
  if (s == nullptr) {
    XLOG_E(kTagTunnelClnt, "servc_obj is NULL\n");
    return TSA_ERR_NULL_POINTER;
  }
  if (c->active == s) return 0;
  // Once the TCP relay is active it is kept: a later HTTP relay is ignored.
  if (c->active != nullptr && index < c->active_idx) return TSA_ERR_TO_CLOSE;
  XLOG_I(kTagTunnelClnt, X_TAG_INFO " tunnel connection is ready at service[%d][%s]\n", index, index == 1 ? "LEAGCY" : "HTTP");
  if (c->active != nullptr) {
    XLOG_W(kTagTunnelClnt, X_TAG_WARNING " Stop service: %d\n", c->active_idx);
    c->active->status = SERVC_STATUS_STOPPING;
    if (c->active->ops.stop) c->active->ops.stop(c->active);
    if (c->role == TUNNEL_ROLE_DEVICE) c->features = 0;
    // Channels ran over the old tunnel socket; they cannot continue on the new one.
    for (auto& v : c->channels) {
      if (v.state != VC_FREE && v.local_sid >= 0) x_sock_close(v.local_sid);
      v = vc_entry{};
    }
  }
  c->active = s;
  c->active_idx = static_cast<int16_t>(index);
  c->tunnel_sid = s->ops.get_data_sid(s);
  x_sock_set_callbacks(c->tunnel_sid, tunnel_readcb, tunnel_resume_allcb, tunnel_eventcb, c);
  x_sock_pair rd = (c->features & TFC_DYNAMIC_LEN) ? X_PAIR_16 : X_PAIR_1024;
  x_sock_set_params(c->tunnel_sid, &X_PAIR_NEVER, &rd);
  x_sock_setopt(c->tunnel_sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().tunnel_idle_ms);
  c->status = (c->role == TUNNEL_ROLE_CLIENT && (c->features & TFC_DYNAMIC_LEN)) ? TUNNEL_STATUS_WAIT_CAPS
                                                                                 : TUNNEL_STATUS_READY;
  s->status = SERVC_STATUS_READY;
  return 0;
}

int tunnel_clnt_add_dest_port(tunnel_clnt* c, int dport) {
  Guard g(c->lock);
  if (dport < 0 || dport > 0xFFFF) return TSA_ERR_TUNNEL_INVALIDPARAM;
  listen_entry* le = nullptr;
  for (auto& l : c->listens) {
    if (l.dport < 0) {
      le = &l;
      break;
    }
  }
  if (le == nullptr) {
    XLOG_E(kTagTunnelClnt, X_TAG_ERROR " listen table is full, add dat_port: %d failed\n", dport);
    return TSA_ERR_TUNNEL_CHANNELFULL;
  }
  le->dport = dport;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  int sid = x_sock_listen(&a);
  if (sid < 0 || sid >= X_SOCK_MAX) {
    XLOG_E(kTagTunnelClnt, X_TAG_ERROR " x_sock_listen(), err: %d\n", sid);
    return TSA_ERR_SOCK_BADSOCK;
  }
  x_sock_set_callbacks(sid, proc_accept_clntcb, nullptr, nullptr, c);
  sockaddr_in bound{};
  x_sock_get_addr(sid, &bound);
  le->sid = sid;
  le->lport = ntohs(bound.sin_port);
  XLOG_I(kTagTunnelClnt, "sid[%d] Add dest port: %d at %s:%d\n", sid, dport, "127.0.0.1", le->lport);
  return 0;
}

int tunnel_clnt_get_dest_port(tunnel_clnt* c, int dport) {
  Guard g(c->lock);
  for (auto& l : c->listens) {
    if (l.dport == dport && l.sid >= 0) return l.lport;
  }
  return TSA_ERR_TUNNEL_INVALIDPARAM;
}
