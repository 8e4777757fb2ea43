/*
 * Holds what the relay service types share: setting up and tearing down a servc_common, resolving
 * the server's name and opening a connection to it. tl_servc_init must come first, since it fills
 * the ops table through which the type-specific code is reached and marks both sockets as
 * unopened. servc_open_socket takes its target from s->addrs, which has to be filled beforehand.
 * tl_servc_free closes whatever sockets the object still records and then destroys it.
 */
#include "servc_common.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "tsa_error.h"
#include "x_log.h"
#include "x_sock.h"

namespace {
constexpr const char* kTag = "servc_common";

int generic_get_data_sid(servc_common* s) {
  return s->data_sid;
}
int generic_set_sid(servc_common* s, int sid) {
  s->data_sid = sid;
  return 0;
}
// Asks ops.get_data_sid instead of reading data_sid, so a type that supplies its own lookup is
// measured on the right socket.
int generic_out_room(servc_common* s) {
  return x_sock_buff_free(s->ops.get_data_sid(s), X_SOCK_OUT);
}
int generic_in_len(servc_common* s) {
  return x_sock_buff_len(s->ops.get_data_sid(s), X_SOCK_IN);
}
}  // namespace

int tl_servc_init(servc_common* s, int type) {
  if (s == nullptr) return TSA_ERR_TUNNEL_INVALIDPARAM;
  s->servc_type = type;
  s->ops = servc_ops{};
  if (type == SERVC_TYPE_RELAY)
    servc_relay_ops(&s->ops);
  else
    servc_relay_ht_ops(&s->ops);
  // The type's own functions are installed first and only the gaps get a default; the other way
  // round, the defaults could hide nothing but would be pointless.
  if (!s->ops.write) s->ops.write = x_sock_write_to_buff;
  if (!s->ops.read) s->ops.read = x_sock_read;
  if (!s->ops.get_data_sid) s->ops.get_data_sid = generic_get_data_sid;
  if (!s->ops.set_sid) s->ops.set_sid = generic_set_sid;
  if (!s->ops.out_room) s->ops.out_room = generic_out_room;
  if (!s->ops.in_len) s->ops.in_len = generic_in_len;
  // -1 means not open; tl_servc_free closes only ids of 0 and above, so 0 would be taken for a
  // real socket.
  s->serv_sid = -1;
  s->data_sid = -1;
  return 0;
}

void tl_servc_free(std::unique_ptr<servc_common>& s) {
  if (!s) return;
  {
    std::lock_guard<std::recursive_mutex> g(s->lock);
    s->status = SERVC_STATUS_STOPPING;
    XLOG_I(kTag, "change status to : %d\n", s->status);
    XLOG_I(kTag, "servc_obj: %p, servc_type: %d, serv_sid: %d, data_sid: %d\n", static_cast<void*>(s.get()),
           s->servc_type, s->serv_sid, s->data_sid);
    // The stop hook runs while both socket ids are still valid; they are closed and reset only
    // after it.
    if (s->ops.stop) s->ops.stop(s.get());
    if (s->serv_sid >= 0) x_sock_close(s->serv_sid);
    if (s->data_sid >= 0) x_sock_close(s->data_sid);
    s->serv_sid = s->data_sid = -1;
    s->status = SERVC_STATUS_FREED;
  }
  // Outside the locked block, because the mutex is a member of the object: the guard must release
  // it before the object is destroyed.
  s.reset();
}

// Needs both the callback and its owner to be set, and passes the callback's own result back.
int servc_notify_ready(servc_common* s) {
  if (s->ready_cb == nullptr || s->owner == nullptr) return TSA_ERR_NULL_POINTER;
  return s->ready_cb(s->owner, s->index);
}

// Returns the host's IPv4 and IPv6 addresses in the order the resolver gives them, or an empty
// list for a null host or a failed lookup. The ports are 0, since no service is passed;
// servc_set_port fills them in later.
std::vector<sockaddr_storage> servc_resolve(const char* host) {
  std::vector<sockaddr_storage> out;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_V4MAPPED;
  addrinfo* res = nullptr;
  if (host == nullptr || getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) {
    // Loopback-only test machines have no configured address: try again without that flag.
    hints.ai_flags = 0;
    if (host == nullptr || getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) return out;
  }
  for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    sockaddr_storage ss{};
    std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
    char text[INET6_ADDRSTRLEN] = {};
    const void* a = ai->ai_family == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr);
    inet_ntop(ai->ai_family, a, text, sizeof text);
    XLOG_I(kTag, "family: %d, socktype: %d, protocol: %d addr_len: %d\n\n", ai->ai_family, ai->ai_socktype,
           ai->ai_protocol, static_cast<int>(ai->ai_addrlen));
    XLOG_I(kTag, " %s: %s:%d\n\n", ai->ai_family == AF_INET ? "IPv4" : "IPv6", text, 0);
    out.push_back(ss);
  }
  freeaddrinfo(res);
  return out;
}

socklen_t servc_addr_len(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

void servc_set_port(sockaddr_storage& a, uint16_t port) {
  if (a.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&a)->sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in*>(&a)->sin_port = htons(port);
}

// Connects to the first resolved address only. On success the socket id is returned and not stored
// in s, so the caller has to keep it.
int servc_open_socket(servc_common* s, uint16_t port, int (*on_read)(int, void*), int (*on_event)(int, void*, int)) {
  if (s->addrs.empty()) {
    XLOG_E(kTag, "x_sock_socket: err: %s\n", tsa_strerror(TSA_ERR_TUNNEL_DNS_FAILED));
    return TSA_ERR_TUNNEL_DNS_FAILED;
  }
  // A copy, so the port is not written into the stored list and the same addresses can serve
  // connections to other ports.
  sockaddr_storage a = s->addrs[0];
  servc_set_port(a, port);
  int sid = x_sock_socket(1, reinterpret_cast<sockaddr*>(&a));
  if (sid < 0 || sid >= X_SOCK_MAX) {
    XLOG_E(kTag, "x_sock_socket: err: %s\n", tsa_strerror(sid));
    return TSA_ERR_SOCK_BADFD;
  }
  // Installed before connecting, so that events raised by the connection attempt already reach
  // on_event, with s as their context.
  x_sock_set_callbacks(sid, on_read, nullptr, on_event, s);
  if (x_sock_connect(sid, reinterpret_cast<sockaddr*>(&a), servc_addr_len(a)) != 0) {
    XLOG_E(kTag, "x_sock_connect(%s:%d): %s\n", s->host, port, tsa_strerror(TSA_ERR_SOCK_NOCONN));
    // The id is not returned on this path, so the socket has to be closed here or it would leak.
    x_sock_close(sid);
    return TSA_ERR_SOCK_UNCONN;
  }
  return sid;
}
