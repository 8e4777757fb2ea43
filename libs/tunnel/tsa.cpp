#include "tsa.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "x_log.h"
#include "x_sock.h"

namespace {
constexpr const char* kTagTsa = "tunnel_clnt";
using Guard = std::lock_guard<std::recursive_mutex>;

// Users of the library (each relay connection) are counted so that one user's release does not
// tear down the tunnels of another.
std::mutex g_init_lock;
int g_users = 0;

// Exiting with users left: the library is released for all of them.
void release_at_exit() {
  std::lock_guard<std::mutex> g(g_init_lock);
  if (g_users == 0) return;
  g_users = 0;
  if (x_sock_on_socket_thread()) return;  // the socket layer's own handler deals with this case
  tunnel_clnt_module_uninit();
}
}  // namespace

int tsa_init(int log_level, int sock_send_size, int sock_recv_size) {
  std::lock_guard<std::mutex> g(g_init_lock);
  if (g_users > 0) {
    ++g_users;
    return 0;
  }
  std::signal(SIGPIPE, SIG_IGN);
  x_log_set_level(log_level);
  x_sock_set_bufsize(sock_send_size, sock_recv_size);
  int r = tunnel_clnt_module_init(log_level);
  if (r == 0) {
    g_users = 1;
    // Registered after the socket layer's own handler, so it runs first: clients are closed
    // (close packets queued, listening ports released) before the socket thread stops.
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(release_at_exit); });
  }
  return r;
}

void tsa_uninit() {
  std::lock_guard<std::mutex> g(g_init_lock);
  if (g_users == 0) return;
  if (--g_users > 0) return;
  tunnel_clnt_module_uninit();
}

int tsa_create_clnt(const tsa_input_cb_t* in) {
  if (in == nullptr) return TSA_ERR_TUNNEL_INVALIDPARAM;
  if (in->role != TUNNEL_ROLE_CLIENT && in->role != TUNNEL_ROLE_DEVICE) {
    XLOG_E(kTagTsa, X_TAG_ERROR " unknown role type: %d\n", in->role);
    return TSA_ERR_ATTRIBUTE;
  }
  if (!x_sock_running()) return TSA_ERR_TUNNEL_ESTFAIL;
  return tunnel_clnt_create(in) == 0 ? 0 : TSA_ERR_TUNNEL_ESTFAIL;
}

void tsa_free_clnt(const char* myid) {
  Guard d(x_sock_dispatch_lock());
  if (tunnel_clnt* c = tunnel_clnt_find(myid)) tunnel_clnt_close(c);
}

int tsa_start(const char* myid, int type) {
  std::string host;
  {
    Guard d(x_sock_dispatch_lock());
    tunnel_clnt* c = tunnel_clnt_find(myid);
    if (c == nullptr) return TSA_ERR_TUNNEL_INVALIDPARAM;
    host = c->host;
  }
  // Name resolution may block: it runs before the dispatch lock is taken so that the socket
  // thread keeps serving every other tunnel meanwhile.
  std::vector<sockaddr_storage> addrs = servc_resolve(host.c_str());
  Guard d(x_sock_dispatch_lock());
  tunnel_clnt* c = tunnel_clnt_find(myid);
  if (c == nullptr) return TSA_ERR_TUNNEL_INVALIDPARAM;
  if (addrs.empty()) return TSA_ERR_TUNNEL_DNS_FAILED;
  {
    Guard g(c->lock);
    for (auto& s : c->servc)
      if (s) s->addrs = addrs;
  }
  return tunnel_clnt_start(c, type);
}

int tsa_get_status(const char* myid) {
  Guard d(x_sock_dispatch_lock());
  tunnel_clnt* c = tunnel_clnt_find(myid);
  if (c == nullptr) {
    XLOG_E(kTagTsa, X_TAG_ERROR " myid[%s] clnt obj not found\n", myid ? myid : "");
    return TSA_ERR_TUNNEL_INVALIDPARAM;
  }
  std::lock_guard<std::recursive_mutex> g(c->lock);
  servc_common* s = c->servc[0] ? c->servc[0].get() : c->servc[1].get();
  int stage = s ? (s->stage & 0xFF) : 0;
  return (c->status.load() << 8) | stage;
}

int tsa_add_dest_port(const char* myid, int dport) {
  Guard d(x_sock_dispatch_lock());
  tunnel_clnt* c = tunnel_clnt_find(myid);
  if (c == nullptr) {
    XLOG_E(kTagTsa, X_TAG_ERROR " myid[%s] clnt obj not found\n", myid ? myid : "");
    return TSA_ERR_TUNNEL_INVALIDPARAM;
  }
  int r = tunnel_clnt_add_dest_port(c, dport);
  XLOG_I(kTagTsa, "add dest port: %s\n", tsa_strerror(r));
  return r;
}

int tsa_get_dest_port(const char* myid, int dport) {
  Guard d(x_sock_dispatch_lock());
  tunnel_clnt* c = tunnel_clnt_find(myid);
  if (c == nullptr) return TSA_ERR_TUNNEL_INVALIDPARAM;
  return tunnel_clnt_get_dest_port(c, dport);
}
