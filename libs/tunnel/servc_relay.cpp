// TCP relay service ("LEAGCY" in the log): a control connection that authenticates and asks for
// the peer, and a data connection that the relay server pairs with the peer's own.
#include <algorithm>
#include <cstring>

#include "servc_common.h"
#include "tsa_error.h"
#include "tsa_settings.h"
#include "tunnel_proxy.h"
#include "x_log.h"
#include "x_sock.h"
#include "x_thread.h"
#include "x_util.h"

namespace {
constexpr const char* kTagServcRelay = "servc_relay";
using Guard = std::lock_guard<std::recursive_mutex>;

// State of one relay session, made afresh by svrc_relay_start and kept across automatic retries,
// so the ids, deadline and delay outlive the sockets. Each handshake step installs the callback of
// the next: on the control connection relay_auth_req, relay_challenge, relay_auth_answer,
// relay_pair_answer; then on the data connection relay_adopt, relay_ok and, with a tunnel key,
// relay_key_answer.
struct relay_ctx : servc_ctx_base {
  uint8_t buf[1024] = {};
  int progress = 0;
  int role = 0;
  // 32 characters at most; the last byte stays zero and ends the string.
  char myid[33] = {};
  char peerid[33] = {};
  int restart_sid = -1;  // -2: restarting switched off
  // Set once per svrc_relay_start; retries do not move it.
  int64_t deadline_ms = 0;
  int delay_ms = 0;
  // Computed on the control connection by relay_pair_answer, sent on the data connection by
  // relay_adopt.
  uint8_t pair_answer[32] = {};
  bool ready_sent = false;
};

// Null until the first start. The cast is unchecked, so it holds only for a service whose context
// svrc_relay_start made.
relay_ctx* ctx_of(servc_common* s) {
  return static_cast<relay_ctx*>(s->ctx.get());
}

int start_relay(servc_common* s);
int close_relay(servc_common* s);
int relay_eventcb(int sid, void* ctx, int err);

int handshake_idle() {
  return tsa_config().relay_handshake_idle_ms;
}

// A failed write ends the whole session through close_relay, so on a non-zero result the caller
// must return at once and leave sid alone.
int send_or_close(servc_common* s, int sid, const uint8_t* p, size_t n, const char* what) {
  int r = x_sock_write_to_buff(sid, p, n);
  if (r != 0) {
    XLOG_E(kTagServcRelay, "%s, err:%s\n", what, tsa_strerror(r));
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  return 0;
}

// Only the sockets of the session in progress may drive it; late callbacks of old ones are dropped.
bool live(servc_common* s, int sid) {
  return ctx_of(s) != nullptr && s->status != SERVC_STATUS_STOPPING && s->status != SERVC_STATUS_FREED &&
         (sid == s->serv_sid || sid == s->data_sid);
}

// Announces readiness on the path without a tunnel key. With a key, relay_key_answer announces it
// directly, since the peer's answer has already arrived by then.
int relay_ready_writecb(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  std::unique_lock<std::recursive_mutex> g(s->lock);
  relay_ctx* ctx = ctx_of(s);
  if (ctx == nullptr || ctx->ready_sent || sid != s->data_sid) return 0;
  // Set before the lock is released, so a second drain callback cannot announce again.
  ctx->ready_sent = true;
  g.unlock();  // the client's lock comes before ours
  return servc_notify_ready(s);
}

// Reads nothing, so bytes that arrive after the handshake stay in the input buffer until other
// callbacks are set.
int relay_wait_readcb(int, void*) {
  return TSA_ERR_TUNNEL_RECVLATER;
}

// Last step with a tunnel key: waits for a full 1024-byte packet, of which only the second byte is
// tested. It must be 'P' (0x50), the same code relay_ok put in the key packet.
int relay_key_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  std::unique_lock<std::recursive_mutex> g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  s->stage = ST_ACK_KEY;
  if (x_sock_buff_len(sid, X_SOCK_IN) < 1024) return TSA_ERR_TUNNEL_RECVLATER;
  x_sock_read_from_buff(sid, ctx->buf, 1024);
  // The control connection has done its work once the data connection carries the peer's answer.
  // With its id cleared, a close_relay below sends no closing packet.
  if (s->serv_sid >= 0) {
    x_sock_close(s->serv_sid);
    s->serv_sid = -1;
  }
  if (ctx->buf[1] != 'P') {
    XLOG_E(kTagServcRelay, X_TAG_ERROR " recv un-excepted response from buddy!!\n");
    x_hex_dump(ctx->buf, 32);
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  if (s->capability & TSA_CAP_CMD) {
    // Comes before the readiness call, so that it is queued ahead of what the owner writes once
    // notified.
    if (tsacmd_init(sid, s->features) != 0) {
      XLOG_E(kTagServcRelay, "failed to send TSACAP_COOKIE\n");
      close_relay(s);
      return TSA_ERR_TO_CLOSE;
    }
  }
  s->stage = ST_READY;
  x_sock_set_callbacks(sid, relay_wait_readcb, nullptr, nullptr, s);
  ctx->ready_sent = true;
  g.unlock();  // the client's lock comes before ours
  return servc_notify_ready(s);
}

// Checks the peer's OK packet, replies with AOK, then either sends the tunnel key and waits for
// relay_key_answer, or declares the tunnel ready itself.
int relay_ok(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  if (x_sock_buff_len(sid, X_SOCK_IN) < 1024) return TSA_ERR_TUNNEL_RECVLATER;
  if (x_sock_read_from_buff(sid, ctx->buf, 1024) != 1024) {
    XLOG_E(kTagServcRelay, "Failed to receive OK\n");
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  uint32_t f0 = tp_field(ctx->buf, 0);
  uint32_t ok = tsa_session_code(TSA_SC_OK);
  // The code is accepted in either byte order: a value of 0x01020304 would also match when it
  // reads as 0x04030201.
  if (f0 != ok && f0 != tsa_bswap32(ok)) {
    // Not answered: the data connection's idle time-out ends this attempt.
    XLOG_E(kTagServcRelay, "invalid OK COOKIE: %u\n", f0);
    return 0;
  }
  uint8_t aok[1024] = {};
  tp_set_field(aok, 0, tsa_session_code(TSA_SC_AOK));
  uint16_t capflag = (s->capability & TSA_CAP_CMD) ? 1 : 0;
  // Bytes 4 and 5, right after the code field, in this machine's byte order; the rest of the
  // packet stays zero.
  std::memcpy(aok + 4, &capflag, 2);
  if (send_or_close(s, sid, aok, sizeof aok, "failed to send AOK") != 0) return TSA_ERR_TO_CLOSE;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  if (s->tunnel_key != nullptr) {
    s->stage = ST_ACK_KEY;
    uint8_t key[1024] = {};
    key[0] = 0x01;
    key[1] = 0x50;
    // Exactly 16 bytes are copied, to offsets 2 to 17, so tunnel_key must point to at least that
    // many.
    std::memcpy(key + 2, s->tunnel_key, 16);
    if (send_or_close(s, sid, key, sizeof key, "failed to send OK msg") != 0) return TSA_ERR_TO_CLOSE;
    x_sock_set_params(sid, nullptr, &X_PAIR_1024);
    x_sock_set_callbacks(sid, relay_key_answer, nullptr, nullptr, s);
    return 0;
  }
  XLOG_I(kTagServcRelay, "tunnel ready without tk\n");
  if (s->capability & TSA_CAP_CMD) {
    if (tsacmd_init(sid, s->features) != 0) {
      XLOG_E(kTagServcRelay, "failed to send TSACAP_COOKIE\n");
      close_relay(s);
      return TSA_ERR_TO_CLOSE;
    }
  }
  s->stage = ST_READY;
  // Readiness is announced once the queued packets have gone out.
  x_sock_pair wr{1024, 0};
  x_sock_set_params(sid, &wr, nullptr);
  x_sock_set_callbacks(sid, relay_wait_readcb, relay_ready_writecb, nullptr, s);
  // Closed directly, not through close_relay, which would also take down the data connection that
  // now is the tunnel.
  if (s->serv_sid >= 0) {
    x_sock_close(s->serv_sid);
    s->serv_sid = -1;
  }
  return 0;
}

int relay_adopt(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  uint8_t req[34];
  req[0] = 0x00;
  req[1] = 0x3D;
  std::memcpy(req + 2, ctx->pair_answer, 32);
  // Switched before the write, so that whatever arrives next goes to relay_ok and this request is
  // not sent twice.
  x_sock_set_callbacks(sid, relay_ok, nullptr, nullptr, s);
  if (x_sock_write_to_buff(sid, req, sizeof req) != 0) {
    XLOG_E(kTagServcRelay, "failed to send ADOPT_CH_REQ_LEN: %s\n", tsa_strerror(TSA_ERR_BUFF_OUTOFMEM));
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  return 0;
}

// Expects exactly 10 bytes: a two-byte head and an eight-byte challenge. The head is only peeked
// at, so a wrong code ends the session without waiting for the rest, while a short answer stays
// buffered for the next call.
int relay_pair_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  s->stage = ST_PAIR_ANSWER;
  uint8_t head[2];
  if (x_sock_peek(sid, head, 2) < 0) return TSA_ERR_TUNNEL_RECVLATER;
  int len = x_sock_buff_len(sid, X_SOCK_IN);
  if (head[1] != 'P' || len > 10) {
    XLOG_E(kTagServcRelay, "invalid response: %d\n", head[1] != 'P' ? head[1] : len);
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  if (len < 10) return TSA_ERR_TUNNEL_RECVLATER;
  x_sock_read_from_buff(sid, ctx->buf, 10);
  tsa_challenge_answer(ctx->buf + 2, ctx->pair_answer);

  s->stage = ST_DATA_CONN;
  int dsid = servc_open_socket(s, s->data_port, relay_adopt, relay_eventcb);
  if (dsid < 0) {
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  // The lock is still held here, so relay_adopt on another thread cannot reach its live() check
  // before the id is stored and be turned away.
  s->data_sid = dsid;
  x_sock_set_flag(sid, 1);
  ctx->progress = 8;
  x_sock_setopt(dsid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  return 0;
}

int relay_auth_answer(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  s->stage = ST_AUTH_ANSWER;
  if (x_sock_buff_len(sid, X_SOCK_IN) < 2) return TSA_ERR_TUNNEL_RECVLATER;
  x_sock_read_from_buff(sid, ctx->buf, 2);
  if (ctx->buf[1] == 'Q') {
    XLOG_E(kTagServcRelay, X_TAG_ERROR " %s, RECV AUTH FAILED\n", ctx->myid);
    // Recorded for the owner; close_relay may still schedule another attempt after a refusal.
    s->last_error = TSA_ERR_RELAY_AUTHFAIL;
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  s->stage = ST_PEER_SENT;
  uint8_t req[34] = {};
  req[0] = 0x01;
  req[1] = 0x29;
  // A shorter id is padded with zeros: "abc" fills bytes 2 to 4 and leaves 5 to 33 zero.
  std::memcpy(req + 2, ctx->peerid, strnlen(ctx->peerid, 32));
  x_sock_set_callbacks(sid, relay_pair_answer, nullptr, nullptr, s);
  if (send_or_close(s, sid, req, sizeof req, "send RELAY_FETCH_REQ") != 0) return TSA_ERR_TO_CLOSE;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  ctx->progress = 4;
  return 0;
}

int relay_challenge(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  if (x_sock_buff_len(sid, X_SOCK_IN) < 10) return TSA_ERR_TUNNEL_RECVLATER;
  x_sock_read_from_buff(sid, ctx->buf, sizeof ctx->buf);  // anything after the challenge is consumed
  uint8_t rep[34];
  rep[0] = 0x01;
  rep[1] = 0x48;
  // The answer fills the 32 bytes after the two-byte head, 34 in all.
  tsa_challenge_answer(ctx->buf + 2, rep + 2);
  x_sock_set_callbacks(sid, relay_auth_answer, nullptr, nullptr, s);
  if (send_or_close(s, sid, rep, sizeof rep, "send RELAY_CHALL_REP") != 0) return TSA_ERR_TO_CLOSE;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  return 0;
}

// First step, run as the read callback that start_relay gives the control connection. It consumes
// no input and sends the two-byte request that the challenge answers.
int relay_auth_req(int sid, void* p) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  if (!live(s, sid)) return TSA_ERR_TO_CLOSE;
  relay_ctx* ctx = ctx_of(s);
  s->stage = ST_AUTH_SENT;
  static const uint8_t req[2] = {0x01, 0x0B};
  x_sock_set_callbacks(sid, relay_challenge, nullptr, nullptr, s);
  if (send_or_close(s, sid, req, sizeof req, "send AUTH_REQ") != 0) return TSA_ERR_TO_CLOSE;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, handshake_idle());
  ctx->progress = 2;
  return 0;
}

// Fires when the timer socket made by close_relay reaches its idle time-out. A timer that no
// longer matches restart_sid belongs to a replaced session and is only closed.
int relay_restart_eventcb(int sid, void* p, int) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  x_sock_close(sid);
  relay_ctx* ctx = ctx_of(s);
  if (ctx == nullptr || ctx->restart_sid != sid) return 0;
  // Cleared before the new attempt; otherwise a close_relay that gives up would close this id a
  // second time.
  ctx->restart_sid = -1;
  if (s->status == SERVC_STATUS_STOPPING || s->status == SERVC_STATUS_FREED) return 0;
  XLOG_W(kTagServcRelay, X_TAG_WARNING " restart relay session of %s\n", ctx->myid);
  start_relay(s);
  return 0;
}

int relay_eventcb(int sid, void* p, int err) {
  auto* s = static_cast<servc_common*>(p);
  Guard g(s->lock);
  XLOG_W(kTagServcRelay, "sid[%d] event: %s\n", sid, tsa_strerror(err));
  // Must be worked out before the ids are cleared below. Clearing them keeps close_relay from
  // writing to or closing the socket again, and an event of an old socket leaves the present
  // session alone.
  bool current = sid == s->serv_sid || sid == s->data_sid;
  x_sock_close(sid);
  if (sid == s->serv_sid) s->serv_sid = -1;
  if (sid == s->data_sid) s->data_sid = -1;
  if (current) close_relay(s);
  return 0;
}

// Ends the current attempt, then either arms a retry or gives up for good. The callers hold the
// service's lock. With a first delay of 500 ms and a maximum of 3000, successive waits are 500,
// 1000, 2000, 3000, 3000.
int close_relay(servc_common* s) {
  relay_ctx* ctx = ctx_of(s);
  XLOG_I(kTagServcRelay, "stop@ stage: %d\n", s->stage);
  if (s->serv_sid >= 0) {
    uint8_t pkt[34] = {};
    pkt[0] = 0x01;
    pkt[1] = 0x20;
    if (ctx) std::memcpy(pkt + 2, ctx->myid, strnlen(ctx->myid, 32));
    // A failed write is only logged; the sockets are closed all the same.
    if (x_sock_write_to_buff(s->serv_sid, pkt, sizeof pkt) != 0)
      XLOG_E(kTagServcRelay, "close relay fail cause can't write buf\n\n");
    x_sock_close(s->serv_sid);
    s->serv_sid = -1;
  }
  if (s->data_sid >= 0) {
    x_sock_close(s->data_sid);
    s->data_sid = -1;
  }
  if (ctx == nullptr) return 0;
  bool stopping = s->status == SERVC_STATUS_STOPPING || s->status == SERVC_STATUS_FREED;
  if (ctx->restart_sid != -2 && !stopping && x_now_ms() < ctx->deadline_ms) {
    // Try again after a delay that doubles with each failure, until the deadline.
    int rs = x_sock_socket(1, nullptr);
    if (rs >= 0 && rs < X_SOCK_MAX) {
      ctx->restart_sid = rs;
      // This socket is never connected: its idle time-out serves as the retry timer.
      x_sock_set_callbacks(rs, nullptr, nullptr, relay_restart_eventcb, s);
      int delay = ctx->delay_ms;
      int64_t left = ctx->deadline_ms - x_now_ms();
      // The last wait is cut to the time left: with 300 ms left and a delay of 2000, it is 300.
      // The clock is read again here, so the remainder can have reached zero; the floor of 1 keeps
      // the time-out positive.
      if (left < delay) delay = static_cast<int>(std::max<int64_t>(left, 1));
      x_sock_setopt(rs, X_SOCK_OPT_IDLE_TIMEOUT, std::max(delay, 1));
      ctx->delay_ms = std::min(ctx->delay_ms * 2, tsa_config().relay_restart_delay_max_ms);
      s->stage = ST_STARTING;
      return 0;
    }
  }
  if (ctx->restart_sid >= 0) x_sock_close(ctx->restart_sid);
  // Final for this context: later calls only close sockets, until svrc_relay_start makes a new
  // one.
  ctx->restart_sid = -2;
  XLOG_I(kTagServcRelay, "going to stop: %s\n", ctx->myid);
  return 0;
}

// Opens the control connection, for the first attempt and for each retry. The caller must hold the
// lock, so that serv_sid is stored before a callback on another thread checks it.
int start_relay(servc_common* s) {
  relay_ctx* ctx = ctx_of(s);
  ctx->ready_sent = false;
  s->stage = ST_STARTING;
  int sid = servc_open_socket(s, s->ctrl_port, relay_auth_req, relay_eventcb);
  if (sid < 0) {
    // This may arm a retry, so the error returned means that this attempt failed, not that the
    // service has given up.
    close_relay(s);
    return TSA_ERR_TO_CLOSE;
  }
  s->serv_sid = sid;
  x_sock_setopt(sid, X_SOCK_OPT_IDLE_TIMEOUT, tsa_config().relay_connect_idle_ms);
  return 0;
}

int svrc_relay_init(servc_common*) {
  return 0;
}

// Begins a session with a new retry deadline. Null ids become empty strings, and longer ones are
// cut at 32 characters.
int svrc_relay_start(servc_common* s, int role, const char* myid, const char* peerid) {
  Guard g(s->lock);
  // Must precede start_relay: live() and the retry in close_relay both refuse a stopping or freed
  // service.
  s->status = SERVC_STATUS_STARTING;
  auto ctx = std::make_unique<relay_ctx>();
  ctx->progress = 1;
  ctx->restart_sid = -1;
  ctx->role = role;
  std::strncpy(ctx->myid, myid ? myid : "", 32);
  std::strncpy(ctx->peerid, peerid ? peerid : "", 32);
  const tsa_config_t& cfg = tsa_config();
  ctx->deadline_ms = x_now_ms() + cfg.relay_restart_deadline_ms;
  ctx->delay_ms = cfg.relay_restart_delay_ms;
  if (s->ctx) {
    // A second start replaces the earlier session.
    relay_ctx* old = ctx_of(s);
    // Closed one by one because close_relay would arm a retry for the session being replaced. This
    // has to happen while the old context still holds its timer id.
    if (old->restart_sid >= 0) x_sock_close(old->restart_sid);
    if (s->serv_sid >= 0) x_sock_close(s->serv_sid);
    if (s->data_sid >= 0) x_sock_close(s->data_sid);
    s->serv_sid = s->data_sid = -1;
  }
  s->ctx = std::move(ctx);
  s->stage = ST_STARTING;
  int r = start_relay(s);
  if (r == 0)
    XLOG_I(kTagServcRelay, "end of relay thread: %s\n", tsa_strerror(r));
  else
    XLOG_W(kTagServcRelay, "end of relay thread: %s\n", tsa_strerror(r));
  return r;
}

// Cancels a pending retry and bars new ones. The two session sockets and the status are not
// touched here.
int svrc_relay_stop(servc_common* s) {
  Guard g(s->lock);
  relay_ctx* ctx = ctx_of(s);
  if (ctx == nullptr) return 0;
  if (ctx->restart_sid >= 0) x_sock_close(ctx->restart_sid);
  ctx->restart_sid = -2;
  return 0;
}

}  // namespace

// Sets only these three entries; the others keep their value, null in a fresh servc_ops, so
// callers must test them before use.
void servc_relay_ops(servc_ops* ops) {
  ops->init = svrc_relay_init;
  ops->start = svrc_relay_start;
  ops->stop = svrc_relay_stop;
}
