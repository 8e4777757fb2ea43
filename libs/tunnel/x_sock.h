#pragma once
// The relay library's socket layer: a table of 512 entries, each with an input and an output
// buffer of X_SOCK_BUFF_SIZE, served by one socket thread that waits on epoll (edge-triggered)
// and calls the owners back.
// Owners never touch descriptors: they queue bytes into an entry's output, take bytes from its
// input and react to callbacks. Sockets are named by their index in the table (sid, 0 to 511).
//
// Locking, in the one order every thread follows:
//   dispatch lock -> tunnel client lock -> service lock -> table lock -> entry lock -> buffer lock
// The socket thread holds the dispatch lock (and no entry lock) while it runs callbacks; every
// library entry point that creates, closes or frees clients and services holds it too. So a
// callback's context can never be freed under it, and no thread takes an entry lock before a
// client or service lock.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "x_buff.h"

inline constexpr int X_SOCK_MAX = 512;
// The socket thread refills and drains each buffer many times per cycle (an owner that finds an
// output full sends it at once), so its size bounds only how much one socket holds, not the rate.
// (Larger buffers were measured much slower on loopback: with the send buffer tsa_init is given
// (32 KiB), one 64 KiB write is a single segment that waits out the receiver's delayed
// acknowledgement.)
inline constexpr size_t X_SOCK_BUFF_SIZE = 16 * 1024;

// Entry states.
enum : int {
  X_SOCK_RESERVED = 0,
  X_SOCK_LISTENING = 2,
  X_SOCK_CONNECTING = 4,
  X_SOCK_CONNECTED = 5,
  X_SOCK_PEER_CLOSED = 6,
  X_SOCK_CLOSING = 7,
  X_SOCK_FREE = 8,
  X_SOCK_FAILED = 9,
};

// Flag bits of an entry.
inline constexpr int X_SOCK_F_READABLE = 1;
inline constexpr int X_SOCK_F_WRITABLE = 2;
inline constexpr int X_SOCK_F_PAUSE = 8;

// Buffer selectors.
inline constexpr int X_SOCK_IN = 1;
inline constexpr int X_SOCK_OUT = 2;

// Options of x_sock_setopt.
inline constexpr int X_SOCK_OPT_IDLE_TIMEOUT = 11;

using x_sock_cb = int (*)(int sid, void* ctx);
using x_sock_event_cb = int (*)(int sid, void* ctx, int err);

// What a listening entry's on-read callback receives as its context.
struct x_sock_accept_rec {
  int listen_sid;
  int new_sid;
  void* ctx;
};

// (threshold, limit): read callback at threshold bytes buffered, descriptor read while the input
// holds less than limit (0 = always); for writing, write-done when the output has threshold free.
struct x_sock_pair {
  uint64_t threshold;
  uint64_t limit;
};
inline constexpr x_sock_pair X_PAIR_DEFAULT{0, 0};
inline constexpr x_sock_pair X_PAIR_1024{1024, 0};
inline constexpr x_sock_pair X_PAIR_16{16, 0};
// Write-done once half the output is free: a paused producer then has room for many packets.
inline constexpr x_sock_pair X_PAIR_HALF{X_SOCK_BUFF_SIZE / 2, 0};
inline constexpr x_sock_pair X_PAIR_NEVER{X_SOCK_BUFF_SIZE + 1, 0};
inline constexpr x_sock_pair X_PAIR_DRAINED{X_SOCK_BUFF_SIZE, 0};  // write-done once the output is empty

int x_sock_init();
void x_sock_terminate();
bool x_sock_running();
void x_sock_set_bufsize(int send_size, int recv_size);
std::recursive_mutex& x_sock_dispatch_lock();
bool x_sock_on_socket_thread();

int x_sock_socket(int type, const sockaddr* addr);
int x_sock_add_fd(int fd, int kind);
int x_sock_socket_release(int sid);
int x_sock_close(int sid);
int x_sock_socketpair(int* sid_a, int* sid_b);
// Two connected entries without descriptors: what one end's output holds goes into the other's
// input on the socket thread (one copy, no system call), with the callbacks, thresholds, pauses
// and close events of a socket pair. Closing an end hands over what its output still holds, then
// the other end sees the close. An owner must not keep a pointer into its input (x_buff_peek)
// while writing to the partner end: that write may move bytes into the input it points into.
int x_sock_localpair(int* sid_a, int* sid_b);
int x_sock_connect(int sid, const sockaddr* addr, socklen_t len);
int connect_timeout(int sid, const sockaddr* addr, socklen_t len);
int x_sock_listen(const sockaddr_in* addr);
int x_sock_set_callbacks(int sid, x_sock_cb on_read, x_sock_cb on_write, x_sock_event_cb on_event, void* ctx);
int x_sock_set_params(int sid, const x_sock_pair* write_pair, const x_sock_pair* read_pair);
int x_sock_setopt(int sid, int option, int value);
int x_sock_set_flag(int sid, int flag);
int x_sock_clear_flag(int sid, int flag);
int x_sock_get_fd(int sid);
int x_sock_get_addr(int sid, sockaddr_in* dst);
int x_sock_get_state(int sid);
int x_sock_get_error(int sid);
int x_sock_get_flags(int sid);
x_buff* x_sock_get_buff(int sid, int which);
int x_sock_buff_len(int sid, int which);
int x_sock_buff_free(int sid, int which);
// Free bytes in the output; on the socket thread, when less than `want` is free, what it holds is
// sent first (as far as the socket takes it without blocking). Writes to the output do the same.
int x_sock_out_room(int sid, size_t want);
int x_sock_peek(int sid, uint8_t* dst, size_t n);
int x_sock_read_from_buff(int sid, uint8_t* dst, size_t n);
int x_sock_read(int sid, uint8_t* dst, size_t n, int flags);
int x_sock_write_to_buff(int sid, const uint8_t* bytes, size_t n);
int x_sock_write_some(int sid, const uint8_t* bytes, size_t n);
// Appends a header and a body as one piece: both, or neither when the output cannot hold them.
int x_sock_write2_to_buff(int sid, const uint8_t* head, size_t head_n, const uint8_t* body, size_t body_n);
// Entries in use (tests check that a released tunnel leaves none).
int x_sock_count_in_use();
