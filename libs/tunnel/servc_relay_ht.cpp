// HTTP relay service: a tunnel over plain HTTP/1.0 requests. One long GET (download) brings the
// peer's bytes as a multipart stream; successive POSTs (uploads), each with a fixed byte budget,
// carry ours. Towards the tunnel proxy it is one byte stream: an in-process pair (x_sock_localpair,
// no descriptors) whose end A is the tunnel socket and whose end B this service pumps to and from
// the HTTP connections.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "relay_parse.h"
#include "servc_common.h"
#include "tsa_error.h"
#include "tsa_settings.h"
#include "tunnel_proxy.h"
#include "x_log.h"
#include "x_sock.h"
#include "x_thread.h"
#include "x_util.h"

namespace {
constexpr const char* kTagServcRelayHt = "servc_relay_ht";
using Guard = std::lock_guard<std::recursive_mutex>;

enum : int {
  F_CONNECTING = 2,
  F_DOWNLOAD = 8,
  F_FAILED = 0x10,
  F_WAIT_POST = 0x40,
  F_WAIT_DL_ANSWER = 0x80,
  F_PART_HEADER = 0x100,
  F_UPLOAD_CONNECTING = 0x200,  // the next upload's connection is not made yet
  F_SPARE_CONNECTED = 0x400     // the spare connection (spare_sid) is made
};

struct ht_ctx : servc_ctx_base {
  std::string auth_key = "0";
  uint8_t buf[1024] = {};
  int ok_have = 0;
  std::string nonce = "0";
  std::string session_id = "0";
  char myid[33] = {};
  char peerid[33] = {};
  int flags = 0;
  int part_left = 0;
  int part_len = 0;
  int pl = 0;
  int upload_left = 0;
  std::string boundary;
  int pair_a = -1;
  int pair_b = -1;
  int upload_sid = -1;
  // The next upload's connection, opened while the current upload waits for its answer (its
  // request needs the nonce of that answer). It has sent nothing; it saves the connect and the
  // server's accept on every upload.
  int spare_sid = -1;
  std::mt19937 rng{std::random_device{}()};
};

ht_ctx* ctx_ofServcRelayHt(servc_common* s) {
  return static_cast<ht_ctx*>(s->ctx.get());
}
int svrc_relay_ht_stop(servc_common* s);
int ht_eventcb(int sid, void* p, int err);

bool failed(servc_common* s) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  return c == nullptr || (c->flags & F_FAILED) || s->status == SERVC_STATUS_STOPPING || s->status == SERVC_STATUS_FREED;
}

// Ends the service after a failure. End A of the pair stays with the tunnel proxy: it sees its
// partner close and closes the tunnel client, so the owner learns that the tunnel is gone.
void fail(servc_common* s, int err) {
  s->last_error = err;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int a = c ? c->pair_a : -1;
  if (c) c->pair_a = -1;
  svrc_relay_ht_stop(s);
  if (c) c->pair_a = a;
}

std::string ss_param(servc_common* s) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  return std::string(c->myid) + std::to_string(std::uniform_int_distribution<int>(0, 999999)(c->rng));
}

// Length of the answer header including its blank line; 0 while incomplete, -1 when too long.
int header_len(int sid) {
  int len = x_sock_buff_len(sid, X_SOCK_IN);
  if (len <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(len), RP_MAX_HEADER);
  const uint8_t* p = x_buff_peek(x_sock_get_buff(sid, X_SOCK_IN), n);
  if (p == nullptr) return 0;
  long hl = rp_header_len(p, n);
  return hl < 0 || (hl == 0 && static_cast<size_t>(len) >= RP_MAX_HEADER) ? -1 : static_cast<int>(hl);
}

std::string header_text(int sid, int hlen) {
  std::string h(static_cast<size_t>(hlen), '\0');
  x_sock_peek(sid, reinterpret_cast<uint8_t*>(h.data()), static_cast<size_t>(hlen));
  return h;
}

// The value of a header field (name found without regard to case), cut at max characters.
bool header_value(const std::string& h, const char* name, size_t max, std::string* out) {
  if (!rp_header_value(h, name, h.size(), out)) return false;
  if (out->size() > max) {
    XLOG_W(kTagServcRelayHt, X_TAG_WARNING " len of return buff (%zu) is less than value (%zu)\n", max, out->size());
    out->resize(max);
  }
  return true;
}

// Takes the next download part header: 1 when taken, 0 while incomplete, or a negative code when
// it is malformed (no boundary, no length, or a length that does not fit the part counter).
int take_part_header(ht_ctx* c, int sid) {
  int hl = header_len(sid);
  if (hl < 0) return TSA_ERR_RELAY_HTTP_INVAL;
  if (hl == 0) {
    XLOG_D(kTagServcRelayHt, "sid[%d] header not completed\n", sid);
    return 0;
  }
  std::string h = header_text(sid, hl);
  uint64_t n = 0;
  if (!rp_part_header(h, c->boundary, &n)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " sid[%d] bad part header\n", sid);
    return TSA_ERR_RELAY_HTTP_INVAL;
  }
  x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(hl));
  c->part_len = c->part_left = static_cast<int>(n);
  if (n > 0) c->flags &= ~F_PART_HEADER;
  return 1;
}

void set_auth_key(ht_ctx* c) {
  c->auth_key = tsa_auth_key(c->nonce);
}

int open_conn(servc_common* s, x_sock_cb on_connect) {
  int sid = servc_open_socket(s, s->data_port, on_connect, ht_eventcb);
  if (sid >= 0) x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_connect_idle_ms);
  return sid;
}

int send_text(int sid, const std::string& text) {
  return x_sock_write_to_buff(sid, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int ht_relay_receive(int sid, void* p);
int ht_upload_drained(int sid, void* p);
int ht_upload_connected(int sid, void* p);
void open_spare(servc_common* s);

void resume_b(ht_ctx* c) {
  if (c->pair_b < 0) return;
  x_sock_clear_flag(c->pair_b, 1);
  x_sock_set_params(c->pair_b, nullptr, &X_PAIR_DEFAULT);
}

void pause_b(ht_ctx* c) {
  if (c->pair_b < 0) return;
  x_sock_set_flag(c->pair_b, 1);
  x_sock_set_params(c->pair_b, nullptr, &X_PAIR_NEVER);
}

// Opens the next upload POST. The connect does not block: the socket thread (and every other
// tunnel with it) goes on while it is made; the configured connect wait is its idle time-out on
// the socket thread's clock. The request is queued at once and leaves when the connection is made;
// end B stays paused until then (ht_upload_connected resumes it, ht_eventcb fails the service).
int proc_upload_reqeust(servc_common* s) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int sid = c->spare_sid;
  const bool spare = sid >= 0, made = spare && (c->flags & F_SPARE_CONNECTED);
  c->spare_sid = -1;
  c->flags &= ~F_SPARE_CONNECTED;
  if (spare) {
    // A spare still connecting finishes in ht_upload_connected like a fresh one.
    x_sock_set_callbacks(sid, ht_upload_connected, nullptr, ht_eventcb, s);
  } else {
    sid = servc_open_socket(s, s->data_port, ht_upload_connected, ht_eventcb);
    if (sid < 0) {
      XLOG_E(kTagServcRelayHt, "x_sock_connect_nonblock(%s) failed, err: %d, %s:%d\n", s->host, sid, s->host, s->data_port);
      return TSA_ERR_SOCK_NOCONN;
    }
    x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().connect_wait_ms);
  }
  set_auth_key(c);
  char req[1024];
  std::snprintf(req, sizeof req,
                "POST /index.php?ss=%s HTTP/1.0\r\nHost: %s\r\nPrpl-Ver: 1\r\nAct: %s\r\nSession-Id: %s\r\nAuth-Key: "
                "%s\r\nCache-Control: no-cache\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n",
                ss_param(s).c_str(), s->host, "upload", c->session_id.c_str(), c->auth_key.c_str(), c->pl);
  if (send_text(sid, req) != 0) {
    XLOG_E(kTagServcRelayHt, "failed to send: %s\n", tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
    x_sock_close(sid);
    return TSA_ERR_TUNNEL_SENDERROR;
  }
  c->upload_left = c->pl;
  c->upload_sid = sid;
  c->flags |= F_UPLOAD_CONNECTING;
  x_sock_set_params(sid, &X_PAIR_NEVER, nullptr);
  s->serv_sid = sid;
  if (made) ht_upload_connected(sid, s);
  return 0;
}

// A spare connection made (or bytes on it before it carries a request: left for later).
int ht_spare_connected(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != ctx_ofServcRelayHt(s)->spare_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  if (!(c->flags & F_SPARE_CONNECTED)) {
    c->flags |= F_SPARE_CONNECTED;
    x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_idle_ms);
  }
  return TSA_ERR_TUNNEL_RECVLATER;
}

// Opens the next upload's connection while the current one waits for its answer. A spare that
// cannot be opened or fails is only dropped: the next upload then connects as usual and reports
// what goes wrong there.
void open_spare(servc_common* s) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  if (c->spare_sid >= 0) return;
  int sid = servc_open_socket(s, s->data_port, ht_spare_connected, ht_eventcb);
  if (sid < 0) return;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().connect_wait_ms);
  x_sock_set_params(sid, &X_PAIR_NEVER, nullptr);
  c->spare_sid = sid;
  c->flags &= ~F_SPARE_CONNECTED;
}

int ht_upload_connected(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->serv_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  c->flags &= ~F_UPLOAD_CONNECTING;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_idle_ms);
  x_sock_set_callbacks(sid, ht_relay_receive, ht_upload_drained, ht_eventcb, s);
  if (!(c->flags & F_WAIT_POST)) resume_b(c);
  return 0;
}

// Takes payload bytes of the download stream into dst (part headers are stripped); the count,
// 0 while waiting, or a negative code when the stream is malformed.
int dl_take(servc_common* s, int sid, uint8_t* dst, int max) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int got = 0;
  while (got < max) {
    if (c->flags & F_PART_HEADER) {
      int r = take_part_header(c, sid);
      if (r < 0) return r;
      if (r == 0) break;
      continue;
    }
    int avail = x_sock_buff_len(sid, X_SOCK_IN);
    if (avail <= 0) break;
    int n = std::min({avail, c->part_left, max - got});
    got += x_sock_read_from_buff(sid, dst + got, static_cast<size_t>(n));
    c->part_left -= n;
    if (c->part_left == 0) c->flags |= F_PART_HEADER;
  }
  return got;
}

// Download stream to pair end B, pausing the download while B's output is full.
int pump_download(servc_common* s, int sid) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  for (;;) {
    if (c->flags & F_PART_HEADER) {
      int r = take_part_header(c, sid);
      if (r < 0) return r;
      if (r == 0) return TSA_ERR_TUNNEL_RECVLATER;
      continue;
    }
    int avail = x_sock_buff_len(sid, X_SOCK_IN);
    if (avail <= 0) return 0;
    int n = std::min(avail, c->part_left);
    const uint8_t* p = x_buff_peek(x_sock_get_buff(sid, X_SOCK_IN), static_cast<size_t>(n));
    int w = p ? x_sock_write_some(c->pair_b, p, static_cast<size_t>(n)) : 0;
    if (w > 0) {
      x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(w));
      c->part_left -= w;
      if (c->part_left == 0) c->flags |= F_PART_HEADER;
    }
    if (w < n) {
      // End B is full: the proxy reads slowly. Resume when half its buffer is free again.
      x_sock_set_flag(sid, 1);
      x_sock_set_params(sid, nullptr, &X_PAIR_NEVER);
      x_sock_set_params(c->pair_b, &X_PAIR_HALF, nullptr);
      return TSA_ERR_TUNNEL_TUNNELNOTREADY;
    }
  }
}

int ht_pair_drained(int, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s)) return 0;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  x_sock_set_params(c->pair_b, &X_PAIR_NEVER, nullptr);
  if (s->data_sid >= 0) {
    x_sock_clear_flag(s->data_sid, 1);
    x_sock_set_params(s->data_sid, nullptr, &X_PAIR_DEFAULT);
  }
  return 0;
}

// Pair end B to the current upload, within its budget.
int ht_pair_read(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s)) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  if ((c->flags & (F_WAIT_POST | F_UPLOAD_CONNECTING)) || s->serv_sid < 0) {
    XLOG_D(kTagServcRelayHt, "sid[%d] wait for the POST response\n", sid);
    pause_b(c);
    return TSA_ERR_RELAY_HTTP_WAIT_POST_RESP;
  }
  int avail = x_sock_buff_len(sid, X_SOCK_IN);
  if (avail <= 0) return 0;
  int n = std::min(avail, c->upload_left);
  const uint8_t* data = x_buff_peek(x_sock_get_buff(sid, X_SOCK_IN), static_cast<size_t>(n));
  int w = data ? x_sock_write_some(s->serv_sid, data, static_cast<size_t>(n)) : 0;
  if (w > 0) {
    x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(w));
    c->upload_left -= w;
  }
  if (c->upload_left == 0) {
    // The POST is complete: its answer comes before the next upload may start.
    c->flags |= F_WAIT_POST;
    pause_b(c);
    open_spare(s);
    return 0;
  }
  if (w < n) {
    pause_b(c);
    x_sock_set_params(s->serv_sid, &X_PAIR_HALF, nullptr);
  }
  return 0;
}

int ht_upload_drained(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->serv_sid) return 0;
  x_sock_set_params(sid, &X_PAIR_NEVER, nullptr);
  if (!(ctx_ofServcRelayHt(s)->flags & (F_WAIT_POST | F_UPLOAD_CONNECTING))) resume_b(ctx_ofServcRelayHt(s));
  return 0;
}

int upload_answer(servc_common* s, int sid) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int hl = header_len(sid);
  if (hl < 0) {
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  if (hl == 0) return TSA_ERR_TUNNEL_RECVLATER;
  std::string h = header_text(sid, hl);
  std::string nonce;
  if (h.find("200 OK\r\n") == std::string::npos || !header_value(h, "Nonce: ", 16, &nonce)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " sid[%d], upload answer refused\n", sid);
    fail(s, h.find("408 Request Timeout\r\n") != std::string::npos ? -408 : TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(hl));
  c->nonce = nonce;
  c->flags &= ~F_WAIT_POST;
  x_sock_close(sid);
  s->serv_sid = -1;
  // End B resumes once the next upload's connection is made.
  int r = proc_upload_reqeust(s);
  if (r != 0) {
    fail(s, r);
    return TSA_ERR_TO_CLOSE;
  }
  return 0;
}

int ht_relay_receive(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " %s, %s, close HTTP relay service.\n", s->host, tsa_strerror(s->last_error));
    return TSA_ERR_TO_CLOSE;
  }
  ht_ctx* c = ctx_ofServcRelayHt(s);
  if (sid == s->data_sid) {
    int r = pump_download(s, sid);
    if (r < 0 && r != TSA_ERR_TUNNEL_RECVLATER && r != TSA_ERR_TUNNEL_TUNNELNOTREADY) {
      XLOG_E(kTagServcRelayHt, X_TAG_ERROR " sid[%d] malformed download part\n", sid);
      fail(s, r);
      return TSA_ERR_TO_CLOSE;
    }
    return r;
  }
  if (sid == s->serv_sid && (c->flags & F_WAIT_POST)) return upload_answer(s, sid);
  return TSA_ERR_TUNNEL_RECVLATER;
}

// Waits for the 1024-byte answer to our key (or hello) packet on the download stream.
int ht_ok_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  std::unique_lock<std::recursive_mutex> g(s->lock);
  if (failed(s) || sid != s->data_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int r = dl_take(s, sid, c->buf + c->ok_have, 1024 - c->ok_have);
  if (r < 0) {
    fail(s, r);
    return TSA_ERR_TO_CLOSE;
  }
  c->ok_have += r;
  if (c->ok_have < 1024) return TSA_ERR_TUNNEL_RECVLATER;
  if (c->buf[1] != 'P') {
    s->stage = ST_UNEXPECTED;
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " recv un-excepted response from buddy!!\n");
    x_hex_dump(c->buf, 32);
    fail(s, TSA_ERR_RELAY_AUTHFAIL);
    return TSA_ERR_TO_CLOSE;
  }
  int a = -1, b = -1;
  if (x_sock_localpair(&a, &b) != 0) {
    fail(s, TSA_ERR_SOCK_IMPL);
    return TSA_ERR_TO_CLOSE;
  }
  c->pair_a = a;
  c->pair_b = b;
  if (s->capability & TSA_CAP_CMD) {
    // Queued on end A so that it reaches the upload through the pump, within the budget.
    if (tsacmd_init(a, s->features) != 0) {
      XLOG_E(kTagServcRelayHt, "failed to send TSACAP_COOKIE\n");
      fail(s, TSA_ERR_TUNNEL_SENDERROR);
      return TSA_ERR_TO_CLOSE;
    }
  }
  x_sock_set_callbacks(b, ht_pair_read, ht_pair_drained, ht_eventcb, s);
  x_sock_set_params(b, &X_PAIR_NEVER, &X_PAIR_DEFAULT);
  x_sock_set_callbacks(sid, ht_relay_receive, nullptr, ht_eventcb, s);
  x_sock_set_params(sid, nullptr, &X_PAIR_DEFAULT);
  s->stage = ST_READY;
  g.unlock();  // the client's lock comes before ours
  return servc_notify_ready(s);
}

int ht_download_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->data_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int hl = header_len(sid);
  if (hl < 0) {
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  if (hl == 0) return TSA_ERR_TUNNEL_RECVLATER;
  std::string h = header_text(sid, hl);
  if (h.find("200 OK\r\n") == std::string::npos) {
    fail(s, h.find("408 Request Timeout\r\n") != std::string::npos ? -408 : -9999);
    return TSA_ERR_TO_CLOSE;
  }
  std::string nonce, boundary;
  header_value(h, "Nonce: ", 16, &nonce);
  if (!header_value(h, "boundary=", 126, &boundary) || boundary.empty()) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " [boundary] not found\n");
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  if (!nonce.empty()) c->nonce = nonce;
  c->boundary = "--" + boundary;
  XLOG_I(kTagServcRelayHt, "boundary name: %s\n", c->boundary.c_str());
  x_sock_read_from_buff(sid, nullptr, static_cast<size_t>(hl));
  c->flags = (c->flags & ~F_WAIT_DL_ANSWER) | F_PART_HEADER;
  s->stage = ST_READY;
  int r = proc_upload_reqeust(s);
  if (r != 0) {
    fail(s, r);
    return TSA_ERR_TO_CLOSE;
  }
  // Key or hello: the first bytes of the first upload.
  uint8_t pkt[1024] = {};
  pkt[0] = 0x01;
  pkt[1] = 0x50;
  if (s->tunnel_key != nullptr) {
    std::memcpy(pkt + 2, s->tunnel_key, 16);
    s->stage = ST_KEY_SENT;
  }
  int n = std::min(c->upload_left, 1024);
  if (x_sock_write_to_buff(s->serv_sid, pkt, static_cast<size_t>(n)) != 0) {
    fail(s, TSA_ERR_TUNNEL_SENDERROR);
    return TSA_ERR_TO_CLOSE;
  }
  c->upload_left -= n;
  if (c->upload_left == 0) c->flags |= F_WAIT_POST;
  c->ok_have = 0;
  x_sock_set_callbacks(sid, ht_ok_answer, nullptr, ht_eventcb, s);
  x_sock_set_params(sid, nullptr, &X_PAIR_DEFAULT);
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_idle_ms);
  return 0;
}

int ht_download_request(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->data_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  set_auth_key(c);
  char req[1024];
  std::snprintf(req, sizeof req,
                "GET /index.php?ss=%s HTTP/1.0\r\nHost: %s\r\nPrpl-Ver: 1\r\nAct: %s\r\nSession-Id: %s\r\nAuth-Key: "
                "%s\r\nCache-Control: no-cache\r\nDynamic-Chunk: %c\r\nContent-Type: text/plain\r\n\r\n",
                ss_param(s).c_str(), s->host, "download", c->session_id.c_str(), c->auth_key.c_str(),
                (s->capability & TSA_CAP_CMD) ? '1' : '0');
  x_sock_set_callbacks(sid, ht_download_answer, nullptr, ht_eventcb, s);
  if (send_text(sid, req) != 0) {
    XLOG_E(kTagServcRelayHt, "failed to send: %s\n", tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
    fail(s, TSA_ERR_TUNNEL_SENDERROR);
    return TSA_ERR_TO_CLOSE;
  }
  c->flags |= F_WAIT_DL_ANSWER;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_idle_ms);
  return 0;
}

int ht_conn_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->serv_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  int hl = header_len(sid);
  if (hl < 0) {
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  if (hl == 0) return TSA_ERR_TUNNEL_RECVLATER;
  std::string h = header_text(sid, hl);
  if (h.find("200 OK\r\n") == std::string::npos) {
    if (h.find("404 Not Found\r\n") != std::string::npos) {
      XLOG_E(kTagServcRelayHt, X_TAG_ERROR " session-id: [%.32s], buddy not found\n", c->peerid);
      fail(s, TSA_ERR_RELAY_FETCHFAIL);
    } else {
      int code = 0;
      std::sscanf(h.c_str(), "HTTP/%*d.%*d %d", &code);
      XLOG_E(kTagServcRelayHt, X_TAG_ERROR " sid[%d], relay status: %d unknown response..\n", sid, code);
      fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    }
    return TSA_ERR_TO_CLOSE;
  }
  std::string nonce, session;
  header_value(h, "Nonce: ", 16, &nonce);
  if (!header_value(h, "Session-Id: ", 32, &session)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " session id not found\n");
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  // Checked in unsigned arithmetic against what is left of the 1024 bytes after the header, so no
  // announced length can wrap around the limit.
  uint64_t body = 0;
  if (!rp_connect_body_len(h, static_cast<size_t>(hl), &body)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " recvd HTTP response larger than: %d\n", 1024);
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  int total = hl + static_cast<int>(body);
  if (x_sock_buff_len(sid, X_SOCK_IN) < total) return TSA_ERR_TUNNEL_RECVLATER;
  char all[1025] = {};
  x_sock_read_from_buff(sid, reinterpret_cast<uint8_t*>(all), static_cast<size_t>(total));
  if (!nonce.empty()) c->nonce = nonce;
  c->session_id = session;
  x_sock_close(sid);
  s->serv_sid = -1;
  uint64_t pl = 0;
  std::string_view answer_body(all + hl, static_cast<size_t>(body));
  if (!rp_upload_budget(answer_body, &pl)) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " PL too large\n");
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  if (rp_find_nocase(answer_body, "PL=") == std::string_view::npos) XLOG_E(kTagServcRelayHt, X_TAG_ERROR " PL not found\n");
  c->pl = static_cast<int>(pl);
  if (c->pl <= 0) c->pl = tsa_config().http_default_upload_budget;
  if (c->pl < 1024) {
    // Each upload must at least carry the 1024-byte key packet.
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " PL %d too small\n", c->pl);
    fail(s, TSA_ERR_RELAY_HTTP_INVAL);
    return TSA_ERR_TO_CLOSE;
  }
  c->flags = F_DOWNLOAD;
  int d = open_conn(s, ht_download_request);
  if (d < 0) {
    fail(s, d);
    return TSA_ERR_TO_CLOSE;
  }
  s->data_sid = d;
  return 0;
}

int ht_conn_request(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (failed(s) || sid != s->serv_sid) return TSA_ERR_TO_CLOSE;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  s->stage = ST_CONNECT_SENT;
  uint8_t rnd[8];
  if (x_random_bytes(rnd, sizeof rnd) != 0) {
    fail(s, TSA_ERR_AUTH_FAIL);
    return TSA_ERR_AUTH_FAIL;
  }
  char nonce[17];
  std::snprintf(nonce, sizeof nonce, "%02x%02x%02x%02x%02x%02x%02x%02x", rnd[0], rnd[1], rnd[2], rnd[3], rnd[4], rnd[5],
                rnd[6], rnd[7]);
  c->nonce = nonce;
  set_auth_key(c);
  int clen = static_cast<int>(std::strlen(c->myid) + std::strlen(c->peerid) + 17);
  char req[1024];
  std::snprintf(req, sizeof req,
                "POST /index.php?ss=%s HTTP/1.0\r\nHost: %s\r\nPrpl-Ver: 1\r\nAct: %s\r\nSession-Id: %s\r\nAuth-Key: "
                "%s\r\nCache-Control: no-cache\r\nContent-Type: text/plain\r\nNonce: %s\r\nContent-Length: "
                "%d\r\n\r\nUser-Id=%s&Peer-Id=%s",
                ss_param(s).c_str(), s->host, "connect", "0", c->auth_key.c_str(), c->nonce.c_str(), clen, c->myid,
                c->peerid);
  x_sock_set_callbacks(sid, ht_conn_answer, nullptr, ht_eventcb, s);
  if (send_text(sid, req) != 0) {
    XLOG_E(kTagServcRelayHt, "failed to send: %s\n", tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
    fail(s, TSA_ERR_TUNNEL_SENDERROR);
    return TSA_ERR_TUNNEL_SENDERROR;
  }
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().http_idle_ms);
  return 0;
}

int ht_eventcb(int sid, void* p, int err) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  x_sock_close(sid);
  if (failed(s)) return 0;
  ht_ctx* c = ctx_ofServcRelayHt(s);
  // The server closes each POST connection after answering it; the answer is read before this
  // event and the connection closed by us then, so an event on the current upload means it was
  // never made, or lost before its answer. Nothing would open the next upload or resume end B:
  // the tunnel ends instead of stalling.
  if (sid == c->spare_sid) {
    XLOG_W(kTagServcRelayHt, "sid[%d] spare upload connection dropped: %s\n", sid, tsa_strerror(err));
    c->spare_sid = -1;
    c->flags &= ~F_SPARE_CONNECTED;
    return 0;
  }
  if (sid == c->upload_sid) {
    bool connecting = (c->flags & F_UPLOAD_CONNECTING) != 0;
    if (connecting)
      XLOG_E(kTagServcRelayHt, "x_sock_connect_nonblock(%s) failed, err: %d, %s:%d\n", s->host, err, s->host, s->data_port);
    else
      XLOG_E(kTagServcRelayHt, "sid[%d] upload connection lost before its answer: %s\n", sid, tsa_strerror(err));
    if (s->serv_sid == sid) s->serv_sid = -1;
    c->upload_sid = -1;
    fail(s, connecting ? TSA_ERR_SOCK_NOCONN : TSA_ERR_SOCK_UNCONN);
    return 0;
  }
  if (sid != s->serv_sid && sid != s->data_sid && sid != c->pair_b) return 0;  // an old connection
  XLOG_E(kTagServcRelayHt, "sid[%d] event: %s, close HTTP relay service\n", sid, tsa_strerror(err));
  fail(s, TSA_ERR_SOCK_UNCONN);
  return 0;
}

int svrc_relay_ht_init(servc_common*) {
  return 0;
}

int svrc_relay_ht_start(servc_common* s, int role, const char* myid, const char* peerid) {
  Guard g(s->lock);
  s->status = SERVC_STATUS_STARTING;
  s->role = role;
  if (s->ctx) svrc_relay_ht_stop(s);
  s->status = SERVC_STATUS_STARTING;
  auto c = std::make_unique<ht_ctx>();
  std::strncpy(c->myid, myid ? myid : "", 32);
  std::strncpy(c->peerid, peerid ? peerid : "", 32);
  c->flags = F_CONNECTING;
  s->data_port = tsa_config().http_relay_port;
  s->ctx = std::move(c);
  int sid = open_conn(s, ht_conn_request);
  if (sid < 0) {
    XLOG_E(kTagServcRelayHt, X_TAG_ERROR " proc_conn_request(%s) failed, err: %s\n", s->host, tsa_strerror(sid));
    fail(s, sid);
    return sid;
  }
  s->serv_sid = sid;
  return 0;
}

int svrc_relay_ht_stop(servc_common* s) {
  Guard g(s->lock);
  ht_ctx* c = ctx_ofServcRelayHt(s);
  XLOG_I(kTagServcRelayHt, "stop@ stage: %d\n", s->stage);
  if (s->serv_sid >= 0) x_sock_close(s->serv_sid);
  if (s->data_sid >= 0) x_sock_close(s->data_sid);
  s->serv_sid = s->data_sid = -1;
  XLOG_I(kTagServcRelayHt, "going to stop %s\n", c ? c->myid : "");
  if (c != nullptr) {
    if (c->pair_a >= 0) x_sock_close(c->pair_a);
    if (c->pair_b >= 0) x_sock_close(c->pair_b);
    if (c->spare_sid >= 0) x_sock_close(c->spare_sid);
    c->pair_a = c->pair_b = c->spare_sid = -1;
    c->upload_sid = -1;
    c->flags |= F_FAILED;
  }
  return 0;
}

int ht_get_data_sid(servc_common* s) {
  ht_ctx* c = ctx_ofServcRelayHt(s);
  return c ? c->pair_a : -1;
}

}  // namespace

void servc_relay_ht_ops(servc_ops* ops) {
  ops->init = svrc_relay_ht_init;
  ops->start = svrc_relay_ht_start;
  ops->stop = svrc_relay_ht_stop;
  ops->get_data_sid = ht_get_data_sid;
}
